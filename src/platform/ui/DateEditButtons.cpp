#include "platform/ui/DateEditButtons.h"

#include "platform/core/DateSerial.h"
#include "platform/ui/PlatformTexts.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace qv {

namespace {

// The buttons take the interface language's texts each time the drop-down opens.
class NowTodayBar : public QWidget {
public:
    explicit NowTodayBar(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 2, 4, 4);
        now = new QPushButton(this);
        now->setObjectName(QStringLiteral("NowButton"));
        today = new QPushButton(this);
        today->setObjectName(QStringLiteral("TodayButton"));
        for (QPushButton* b : {now, today}) {
            b->setAutoDefault(false);
            b->setFocusPolicy(Qt::NoFocus);
        }
        row->addStretch();
        row->addWidget(today);
        row->addWidget(now);
        row->addStretch();
        retranslate();
    }
    QPushButton* now = nullptr;
    QPushButton* today = nullptr;

protected:
    void showEvent(QShowEvent* event) override {
        retranslate();
        QWidget::showEvent(event);
    }

private:
    void retranslate() {
        now->setText(platformText(TextOwner::DateEditor, QStringLiteral("Now")));
        today->setText(platformText(TextOwner::DateEditor, QStringLiteral("Today")));
        now->setAccessibleName(now->text());
        today->setAccessibleName(today->text());
    }
};

// Makes the drop-down the first time it may open (a press or a key on the field): making it with
// every window would cost more than the rest of the field.
class CalendarExtras : public QObject {
public:
    CalendarExtras(QDateTimeEdit* edit, std::function<void()> picked)
        : QObject(edit), m_edit(edit), m_picked(std::move(picked)) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
            m_edit->removeEventFilter(this);
            install();
        }
        return false;
    }

private:
    void install() {
        QCalendarWidget* calendar = m_edit->calendarWidget();
        QObject::connect(
            calendar, &QCalendarWidget::clicked, m_edit, [picked = m_picked] { picked(); }, Qt::QueuedConnection);
        // The bar goes under the calendar in the drop-down, not into the calendar: the calendar's size
        // is that of its month alone, and a bar inside it would cover its last weeks.
        QWidget* popup = calendar->parentWidget();
        auto* box = popup ? qobject_cast<QBoxLayout*>(popup->layout()) : nullptr;
        if (!box)
            return;
        auto* bar = new NowTodayBar(popup);
        box->addWidget(bar);
        popup->adjustSize();
        QDateTimeEdit* edit = m_edit;
        auto take = [edit, calendar, picked = m_picked](const QDateTime& value) {
            // The drop-down puts back the day it opened with when it closes without a day clicked, so
            // it closes before the new value goes in.
            if (calendar->window() != edit->window())
                calendar->window()->hide();
            edit->setDateTime(value);
            picked();
        };
        QObject::connect(bar->now, &QPushButton::clicked, edit, [edit, take] {
            const QDateTime now = QDateTime::currentDateTime();
            const bool timeShown = edit->displayedSections() & QDateTimeEdit::TimeSections_Mask;
            take(QDateTime(now.date(), timeShown ? QTime(now.time().hour(), now.time().minute()) : QTime(0, 0)));
        });
        QObject::connect(bar->today, &QPushButton::clicked, edit,
                         [edit, take] { take(localDateTime(QDate::currentDate(), edit->time())); });
    }

    QDateTimeEdit* m_edit;
    std::function<void()> m_picked;
};

} // namespace

void addNowTodayButtons(QDateTimeEdit* edit, std::function<void()> picked) {
    new CalendarExtras(
        edit, picked ? std::move(picked) : [] {});
}

} // namespace qv
