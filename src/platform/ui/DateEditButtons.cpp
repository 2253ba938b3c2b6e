#include "platform/ui/DateEditButtons.h"

#include "platform/ui/PlatformTexts.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateTimeEdit>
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

} // namespace

void addNowTodayButtons(QDateTimeEdit* edit, std::function<void()> picked) {
    QCalendarWidget* calendar = edit->calendarWidget();
    auto* box = calendar ? qobject_cast<QBoxLayout*>(calendar->layout()) : nullptr;
    if (!box)
        return;
    auto* bar = new NowTodayBar(calendar);
    box->addWidget(bar);
    auto take = [edit, calendar, picked](const QDateTime& value) {
        // The drop-down puts back the day it opened with when it closes without a day clicked, so it
        // closes before the new value goes in.
        if (calendar->window() != edit->window())
            calendar->window()->hide();
        edit->setDateTime(value);
        if (picked)
            picked();
    };
    QObject::connect(bar->now, &QPushButton::clicked, edit, [edit, take] {
        const QDateTime now = QDateTime::currentDateTime();
        const bool timeShown = edit->displayedSections() & QDateTimeEdit::TimeSections_Mask;
        take(QDateTime(now.date(), timeShown ? QTime(now.time().hour(), now.time().minute()) : QTime(0, 0)));
    });
    QObject::connect(bar->today, &QPushButton::clicked, edit,
                     [edit, take] { take(QDateTime(QDate::currentDate(), edit->time())); });
}

} // namespace qv
