/*
 * Asks whether opening or deleting a recurring entry is meant for one occurrence or for the whole
 * series, and returns the answer without acting on it. AskRecurrence makes a new dialog per
 * question, sets the mode and the borrowed event, centres the dialog and runs it. Mode and event
 * have to be set before ApplyLanguage, because the texts are built from both. The modal guard is
 * held from the constructor until the dialog is done. RegisterRecurrenceQuestion hands the
 * application the object through which the question is asked.
 */
#include "editor/RecurrenceSelectionFrm.h"

#include "ui_RecurrenceSelectionFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "platform/scheduler/SchedulerEvent.h"
#include "platform/ui/Dialogs.h"
#include "platform/winmsg/ModalDialog.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

const QString kSection = QStringLiteral("Recurring Item");

QString text(const char* key, const char* english) {
    return ReadLanguageText(kSection, QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

QString RecurrencePrompt(bool deleteMode, const QString& title) {
    const QString english = deleteMode ? QStringLiteral("\"%s\" is a recurring appointment. Do you want to delete only "
                                                        "this occurrence or the series?")
                                       : QStringLiteral("\"%s\" is a recurring appointment. Do you want to open only "
                                                        "this occurrence or the series?");
    QString prompt = GetLanguageText(kSection,
                                     deleteMode ? QStringLiteral("Delete recurring item text")
                                                : QStringLiteral("Open recurring item text"),
                                     english);
    // Without the placeholder the prompt could not say which entry is meant.
    if (!prompt.contains(QLatin1String("%s")))
        prompt = english;
    const qsizetype at = prompt.indexOf(QLatin1String("%s"));
    // The title is joined in, not formatted, so a "%s" inside the title stays as it is. In the
    // English text the placeholder is at index 1: left(1) keeps the opening quote and mid(3) goes
    // on with the closing one.
    return prompt.left(at) + title + prompt.mid(at + 2);
}

TRecurrenceSelectionFrm::TRecurrenceSelectionFrm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TRecurrenceSelectionFrm>()) {
    m_ui->setupUi(this);
    m_ui->questionIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    RegisterColorSchemeWindow(QStringLiteral("RecurrenceSelectionFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    m_modal.emplace();
}

TRecurrenceSelectionFrm::~TRecurrenceSelectionFrm() {
    FormClose();
}

bool TRecurrenceSelectionFrm::occurrenceChosen() const {
    return m_ui->occurrenceRadio->isChecked();
}

void TRecurrenceSelectionFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->contentPanel);
    QPalette pal = m_ui->buttonDivider->palette();
    pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    m_ui->buttonDivider->setPalette(pal);
}

void TRecurrenceSelectionFrm::ApplyLanguage() {
    setWindowTitle(text("Recurring Item", "Recurring Item"));
    // Without an event the prompt is built with an empty title.
    m_ui->promptLabel->setText(RecurrencePrompt(FDeleteMode, FEvent ? FEvent->caption() : QString()));
    if (FDeleteMode) {
        m_ui->occurrenceRadio->setText(text("Delete this occurrence", "Delete this occurrence"));
        m_ui->seriesRadio->setText(text("Delete the series", "Delete the series"));
    } else {
        m_ui->occurrenceRadio->setText(text("Open this occurrence", "Open this occurrence"));
        m_ui->seriesRadio->setText(text("Open the series", "Open the series"));
    }
    m_ui->okButton->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    setAccessibleName(windowTitle());
    m_ui->promptLabel->setAccessibleName(m_ui->promptLabel->text());
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_ui->occurrenceRadio, m_ui->seriesRadio,
                                                                      m_ui->okButton, m_ui->cancelButton})
        b->setAccessibleName(b->text());
    // The prompt's length depends on the title and the language, so the size is fitted after the
    // texts.
    adjustSize();
}

// The texts, and with them the size, are set before the dialog is placed and mapped: a resize
// from within the show event leaves the X server's window where the old size was centred.
void TRecurrenceSelectionFrm::setVisible(bool visible) {
    if (visible && !isVisible())
        ApplyLanguage();
    QDialog::setVisible(visible);
}

void TRecurrenceSelectionFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(FDeleteMode ? 11 : 3);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRecurrenceSelectionFrm::done(int result) {
    QDialog::done(result);
    // Accepting and rejecting both end in done(), so the guard goes when the answer is given and
    // not only when the dialog is destroyed.
    FormClose();
}

void TRecurrenceSelectionFrm::FormClose() {
    // Resetting an empty optional does nothing, so the destructor may call this again after
    // done().
    m_modal.reset();
}

namespace {

class TRecurrenceQuestion : public RecurrenceQuestion {
public:
    TRecurrenceChoice AskRecurrence(qv::SchedulerEvent* event, bool deleteMode, QWidget* over) override;
};

TRecurrenceChoice TRecurrenceQuestion::AskRecurrence(qv::SchedulerEvent* event, bool deleteMode, QWidget* over) {
    const auto owned = std::make_unique<TRecurrenceSelectionFrm>(over);
    TRecurrenceSelectionFrm* dlg = owned.get();
    dlg->FDeleteMode = deleteMode;
    dlg->FEvent = event;
    // Centring below uses the dialog's size, which is right only once the texts are in. Over a
    // window at left 100 with width 800, a dialog 300 wide goes to 100 + (800 - 300) / 2 = 350.
    dlg->ApplyLanguage();
    if (over && over->isVisible()) {
        const QRect o = over->frameGeometry();
        dlg->move(o.left() + (o.width() - dlg->width()) / 2, o.top() + (o.height() - dlg->height()) / 2);
    }
    const int result = qv::execDialog(dlg, QStringLiteral("RecurrenceSelectionFrm"));
    const bool occurrence = dlg->occurrenceChosen();
    dlg->FEvent = nullptr;
    // Whichever radio button is checked, it counts only after OK.
    if (result != QDialog::Accepted)
        return TRecurrenceChoice::Cancelled;
    return occurrence ? TRecurrenceChoice::Occurrence : TRecurrenceChoice::Series;
}

} // namespace

void RegisterRecurrenceQuestion() {
    // Static, because only its address is handed over and it has to outlive this call.
    static TRecurrenceQuestion question;
    qv::app::setRecurrenceQuestion(&question);
}
