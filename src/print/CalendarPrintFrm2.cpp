/*
 * Runs a print dialog with two modes: a month drawn onto one landscape page, or a date range of
 * records built into a report document. Showing the dialog fills the captions, the default dates
 * and the template list, and OK branches on the checked radio button. The wall path stores the
 * margins, asks for a printer and draws through a callback from the page routine. The list path
 * checks the dates and the template, then builds and shows the report. Both paths share one
 * progress bar, and closing or destroying the dialog ends in FormClose, which does its work once.
 */
#include "print/CalendarPrintFrm2.h"

#include "app/CalendarState.h"
#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Settings.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "desktop/CalendarEntries.h"
#include "desktop/DesktopCalendar.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/DateEditButtons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TypedDateEdit.h"
#include "platform/winmsg/ModalDialog.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintSettings.h"
#include "print/RecordsReport.h"
#include "print/WallCalendar.h"
#include "store/DatabasesDM.h"
#include "ui_CalendarPrintFrm2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextDocument>

#include <cmath>

TCalendarPrintFrm2::TCalendarPrintFrm2(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TCalendarPrintFrm2>()) {
    SetUpDialog(this, QStringLiteral("CalendarPrintFrm2"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    // With auto-default off, a button that merely has the focus does not become the one Enter
    // presses.
    m_ui->okButton->setAutoDefault(false);
    m_ui->cancelButton->setAutoDefault(false);
    m_ui->progressBar->setRange(0, 42);

    for (qv::TypedDateEdit* edit : {m_ui->fromDateEdit, m_ui->toDateEdit}) {
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        edit->setDate(QDate::currentDate());
        qv::addNowTodayButtons(edit, {});
        // Never blank, never before the date scale's first day.
        connect(edit->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [edit](const QString& t) {
            // textEdited fires for the user's typing and not for setDate, so filling in today does
            // not call this handler again.
            if (t.trimmed().isEmpty())
                edit->setDate(QDate::currentDate());
        });
        // 31 December 1899 is turned back to today and 1 January 1900 is kept. The setDate inside
        // emits dateChanged once more, but today's date passes the test, so the recursion stops
        // there.
        connect(edit, &qv::TypedDateEdit::dateChanged, this, [edit](const QDate& d) {
            if (!d.isValid() || d <= QDate(1899, 12, 31))
                edit->setDate(QDate::currentDate());
        });
    }
    connect(m_ui->okButton, &QPushButton::clicked, this, &TCalendarPrintFrm2::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &TCalendarPrintFrm2::cxButton2Click);
    // Whatever checks a button (mouse, arrow keys, an assistive tool's action), the page follows.
    connect(m_ui->wallCalendarButton, &QRadioButton::toggled, this, &TCalendarPrintFrm2::cxRadioButton1Click);
    connect(m_ui->recordsListButton, &QRadioButton::toggled, this, &TCalendarPrintFrm2::cxRadioButton1Click);
    connect(m_ui->templateCombo, &QComboBox::currentIndexChanged, this,
            &TCalendarPrintFrm2::cxComboBox1PropertiesChange);
    RegisterColorSchemeWindow(QStringLiteral("CalendarPrintFrm2"), this, [this] { ApplyColorScheme(); });
    FormCreate();
}

TCalendarPrintFrm2::~TCalendarPrintFrm2() {
    // Covers a dialog destroyed without passing through done(); after done() this call finds
    // m_closed set and returns.
    FormClose();
}

void TCalendarPrintFrm2::FormCreate() {
    // The margins belong to the notes print engine, which the report window shares.
    if (RichTextActionsDM) {
        // The spin boxes take whole millimetres, so a stored 12.7 would show as 13. Printing a
        // wall calendar writes the whole number back to the shared margin.
        m_ui->marginTopSpin->setValue(int(std::lround(RichTextActionsDM->FPrintMarginTop)));
        m_ui->marginBottomSpin->setValue(int(std::lround(RichTextActionsDM->FPrintMarginBottom)));
        m_ui->marginLeftSpin->setValue(int(std::lround(RichTextActionsDM->FPrintMarginLeft)));
        m_ui->marginRightSpin->setValue(int(std::lround(RichTextActionsDM->FPrintMarginRight)));
    }
    ApplyColorScheme();
}

void TCalendarPrintFrm2::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->contentPanel);
    for (QFrame* shape : {m_ui->modeSeparator, m_ui->progressSeparator, m_ui->marginsSeparator, m_ui->templateSeparator,
                          m_ui->buttonsSeparator}) {
        // The colour is set on a copy of the shape's own palette, so the other palette roles keep
        // their values.
        QPalette pal = shape->palette();
        pal.setColor(QPalette::Window, paletteColor(colorPalette().ShadowColor));
        shape->setPalette(pal);
    }
}

void TCalendarPrintFrm2::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would throw away the mode, dates and month the user has
    // already chosen.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TCalendarPrintFrm2::FormShow() {
    // The guard is made on the first show rather than in the constructor, so a dialog that is
    // built but not shown holds none. It stays until FormClose resets it.
    if (!m_modal)
        m_modal.emplace();
    m_ui->wallCalendarButton->setChecked(true);
    // setChecked emits toggled only when the state changes. If the form already has this button
    // checked, no signal comes, so the page and the OK button are set by a direct call.
    cxRadioButton1Click();
    ApplyLanguage();
    // Must follow ApplyLanguage, which empties and refills the month box; the month index chosen
    // here needs those twelve items in place.
    SetDefaultsFromSelection();
}

void TCalendarPrintFrm2::ApplyLanguage() {
    // These English captions go in first so that a report has its column titles even without a
    // language file. With one, all but FReportTitle are replaced further down; the report title is
    // the same in every language.
    FReportTitle = QStringLiteral("Quorvel");
    FTitleCaption = QStringLiteral("Title");
    FStartDateCaption = QStringLiteral("Start Date");
    FStartTimeCaption = QStringLiteral("Start Time");
    FEndDateCaption = QStringLiteral("End Date");
    FEndTimeCaption = QStringLiteral("End Time");
    FRecurrenceCaption = QStringLiteral("Recurrence");
    FCompletionCaption = QStringLiteral("Completion");
    FDescriptionCaption = QStringLiteral("Description");

    // clear() drops the selection, so the index is remembered and put back after the refill: March
    // is index 2 before and after. A box with nothing selected gives -1, which becomes 0, January.
    const int month = m_ui->monthCombo->currentIndex();
    m_ui->monthCombo->clear();
    const QLocale locale;
    // Month names come from the locale and not from the language file. The standalone form is the
    // one for a month named without a day, which differs from the in-date form in some languages.
    for (int m = 1; m <= 12; ++m)
        m_ui->monthCombo->addItem(locale.standaloneMonthName(m, QLocale::LongFormat).left(50));
    m_ui->monthCombo->setCurrentIndex(std::max(month, 0));

    // The year box shares the month's label.
    const auto nameYear = [this] { m_ui->yearSpin->setAccessibleName(qv::spokenCaption(m_ui->monthLabel->text())); };
    // Without a language file the controls keep the form's own texts. The year box still needs its
    // spoken name, so nameYear runs on this way out as well.
    if (!LanguageFile()) {
        nameYear();
        return;
    }
    setWindowTitle(GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Calendar"), QStringLiteral("Calendar")) +
                   QStringLiteral(" - ") +
                   GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Print"), QStringLiteral("Print")));
    m_ui->okButton->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(
        GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    m_ui->printWhatLabel->setText(
        AddColon(GetLanguageText(QStringLiteral("Print"), QStringLiteral("What do you want to print"),
                                 QStringLiteral("What do you want to print"))));
    m_ui->wallCalendarButton->setText(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Monthly wall calendar"),
                                                      QStringLiteral("Monthly wall calendar")));
    m_ui->recordsListButton->setText(
        GetLanguageText(QStringLiteral("Options"), QStringLiteral("Records list"), QStringLiteral("Records list")));
    m_ui->progressLabel->setText(
        AddColon(GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Print"), QStringLiteral("Print"))));
    m_ui->monthLabel->setText(AddColon(
        GetLanguageText(QStringLiteral("Print"), QStringLiteral("Month and Year"), QStringLiteral("Month and Year"))));
    m_ui->fullSizeBox->setText(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Full size calendar"),
                                               QStringLiteral("Full size calendar")));
    m_ui->backgroundBox->setText(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Print background"),
                                                 QStringLiteral("Print background")));
    m_ui->blankBox->setText(
        GetLanguageText(QStringLiteral("Print"), QStringLiteral("Blank calendar"), QStringLiteral("Blank calendar")));
    m_ui->blackFontBox->setText(
        GetLanguageText(QStringLiteral("Print"), QStringLiteral("Black font"), QStringLiteral("Black font")));
    m_ui->marginsLabel->setText(GetLanguageText(QStringLiteral("Page Setup"), QStringLiteral("Margins (millimeters)"),
                                                QStringLiteral("Margins (millimeters):")));
    m_ui->marginTopLabel->setText(
        AddColon(GetLanguageText(QStringLiteral("Options"), QStringLiteral("Top"), QStringLiteral("Top"))));
    m_ui->marginLeftLabel->setText(
        AddColon(GetLanguageText(QStringLiteral("Options"), QStringLiteral("Left"), QStringLiteral("Left"))));
    m_ui->marginBottomLabel->setText(
        AddColon(GetLanguageText(QStringLiteral("Options"), QStringLiteral("Bottom"), QStringLiteral("Bottom"))));
    m_ui->marginRightLabel->setText(
        AddColon(GetLanguageText(QStringLiteral("Options"), QStringLiteral("Right"), QStringLiteral("Right"))));
    m_ui->fromDateLabel->setText(
        AddColon(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Print From"), QStringLiteral("Print From"))));
    m_ui->toDateLabel->setText(
        AddColon(GetLanguageText(QStringLiteral("Print"), QStringLiteral("To"), QStringLiteral("To"))));
    m_ui->groupByDateBox->setText(
        GetLanguageText(QStringLiteral("Print"), QStringLiteral("Group by date"), QStringLiteral("Group by date")));
    m_ui->templateLabel->setText(AddColon(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Report template"),
                                                          QStringLiteral("Report template"))));
    // The current English caption is passed as the third argument, so the assignments at the top
    // of this method have to come before these lines.
    FTitleCaption = GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Title"), FTitleCaption);
    FStartDateCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Start Date"), FStartDateCaption);
    FStartTimeCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Start Time"), FStartTimeCaption);
    FEndDateCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("End Date"), FEndDateCaption);
    FEndTimeCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("End Time"), FEndTimeCaption);
    FRecurrenceCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Recurrence"), FRecurrenceCaption);
    FCompletionCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Completion"), FCompletionCaption);
    FDescriptionCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Description"), FDescriptionCaption);
    // Waits until the end because it reads the text of monthLabel, which was replaced above.
    nameYear();
}

void TCalendarPrintFrm2::SetDefaultsFromSelection() {
    // A first day of 0 or less means the grid offers no range; the date fields then keep what they
    // hold, which on the first show is today from the constructor.
    if (mainFrm() && mainFrm()->gridFirstDay() > 0) {
        m_ui->fromDateEdit->setDate(qv::dateFromSerial(mainFrm()->gridFirstDay()));
        m_ui->toDateEdit->setDate(qv::dateFromSerial(mainFrm()->gridLastDay()));
    }
    // Turns a month number into a box index: month 3 gives 2. Out-of-range values are pulled in
    // first, so 0 gives index 0 and 13 gives index 11. DrawPrintCalendar adds the 1 back.
    m_ui->monthCombo->setCurrentIndex(std::clamp(ShownMonth, 1, 12) - 1);
    m_ui->yearSpin->setValue(ShownYear);
    LoadTemplateList(0);
}

void TCalendarPrintFrm2::LoadTemplateList(int id) {
    // clear() and addItem() would fire currentIndexChanged while the list is half filled. The
    // signals are held back, and the handler is called once by hand at the end, when the selection
    // is final.
    const QSignalBlocker block(m_ui->templateCombo);
    m_ui->templateCombo->clear();
    int select = -1;
    if (databasesDM() && databasesDM()->ADOConnectionTemplates.isConnected()) {
        for (const qv::print::TemplateItem& t : qv::print::templateList(databasesDM()->ADOConnectionTemplates)) {
            // The template's id travels as the item's data; printRecordsList reads it back to find
            // the template, so the shown name does not have to be unique.
            m_ui->templateCombo->addItem(t.name, t.id);
            if (t.id == id)
                select = m_ui->templateCombo->count() - 1;
        }
    }
    // When no template has the wanted id, the first one is taken. With no connection or no
    // templates the index stays -1, which keeps OK disabled in records list mode.
    if (select < 0 && m_ui->templateCombo->count() > 0)
        select = 0;
    m_ui->templateCombo->setCurrentIndex(select);
    cxComboBox1PropertiesChange();
}

// Switching modes toggles both radio buttons, so this can run twice for one click. It works from
// the buttons' present state and not from the signal's argument, so the second run gives the same
// result.
void TCalendarPrintFrm2::cxRadioButton1Click() {
    m_ui->modePages->setCurrentWidget(m_ui->wallCalendarButton->isChecked() ? m_ui->wallCalendarPage
                                                                            : m_ui->recordsListPage);
    // The wall calendar needs no template, so OK is enabled for it even when the template list is
    // empty.
    m_ui->okButton->setEnabled(m_ui->wallCalendarButton->isChecked() || m_ui->templateCombo->currentIndex() >= 0);
}

void TCalendarPrintFrm2::cxComboBox1PropertiesChange() {
    // The check keeps a reload of the templates from disabling OK while the wall calendar is
    // selected; cxRadioButton1Click looks at the template again when the mode changes.
    if (m_ui->recordsListButton->isChecked())
        m_ui->okButton->setEnabled(m_ui->templateCombo->currentIndex() >= 0);
}

void TCalendarPrintFrm2::keyPressEvent(QKeyEvent* event) {
    // Only a plain F1 opens the help. Other keys go to QDialog, which among other things closes
    // the dialog on Escape.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelpTopic(12);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCalendarPrintFrm2::cxButton1Click() {
    if (m_ui->wallCalendarButton->isChecked())
        printWallCalendar();
    else
        printRecordsList();
}

void TCalendarPrintFrm2::printWallCalendar() {
    // The margins are stored and saved before the printer is chosen, so they stay changed even if
    // the user cancels the printer dialog and then this one.
    if (RichTextActionsDM) {
        RichTextActionsDM->FPrintMarginTop = m_ui->marginTopSpin->value();
        RichTextActionsDM->FPrintMarginBottom = m_ui->marginBottomSpin->value();
        RichTextActionsDM->FPrintMarginLeft = m_ui->marginLeftSpin->value();
        RichTextActionsDM->FPrintMarginRight = m_ui->marginRightSpin->value();
        SavePrintSettings(*RichTextActionsDM);
    }
    QPrinter printer(QPrinter::HighResolution);
    // Set before the printer dialog opens, so that the dialog starts from landscape.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Quorvel"));
    // Cancelling the printer choice comes back to this dialog with its settings intact. Once a
    // printer is chosen the dialog closes, after a message if the page could not be printed.
    if (!qv::execPrintDialog(&printer, this))
        return;
    if (!PrintWallCalendar(&printer))
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Print message1"),
                                       QStringLiteral("The page could not be printed.")),
                       MB_OK | MB_ICONERROR);
    accept();
}

bool TCalendarPrintFrm2::PrintWallCalendar(QPrinter* printer) {
    // Only the margins are filled in here. The month and the drawing options are read from the
    // controls later, in DrawPrintCalendar, which makes its own options object.
    qv::print::WallCalendarOptions o;
    o.marginsMm = QMarginsF(m_ui->marginLeftSpin->value(), m_ui->marginTopSpin->value(), m_ui->marginRightSpin->value(),
                            m_ui->marginBottomSpin->value());
    // The background is painted first because the calendar goes over it. The edges are passed as
    // left plus width, since QRect::right() is one less: for left 100 and width 500 it returns
    // 599, while 600 is passed here, so the subtraction in DrawPrintCalendar gives 500 again.
    return qv::print::PrintWallCalendarPage(printer, logicalDpiX(), o, [this](QImage& page, const QRect& r) {
        DrawPrintBackground(page);
        DrawPrintCalendar(page, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    });
}

void TCalendarPrintFrm2::DrawPrintBackground(QImage& page) {
    const bool withBackground = m_ui->backgroundBox->isChecked();
    const qv::settings::Settings& model = qv::settings::instance();
    // The picture file is looked up only when the background box is ticked; the flag is passed
    // along as well, so the drawing routine need not judge by the file name.
    const QString file = withBackground ? GetBackgroundPictureFile(false) : QString();
    qv::print::DrawPrintBackground(page, withBackground, file,
                                   model.intValue(qv::settings::Key::BackgroundPicturePosition),
                                   model.intValue(qv::settings::Key::DesktopBackgroundColor));
}

void TCalendarPrintFrm2::DrawPrintCalendar(QImage& page, int left, int top, int right, int bottom) {
    qv::print::WallCalendarOptions o;
    o.year = m_ui->yearSpin->value();
    // The box index starts at 0, so index 2 is month 3. ApplyLanguage leaves the index at 0 or
    // above, which keeps the month from becoming 0.
    o.month = m_ui->monthCombo->currentIndex() + 1;
    o.fullSize = m_ui->fullSizeBox->isChecked();
    o.blank = m_ui->blankBox->isChecked();
    o.blackFont = m_ui->blackFontBox->isChecked();
    // A local copy of the applied settings: the cell picture is loaded into this copy, for this
    // one drawing.
    CalendarSettings s = CalendarSettingsFromOptions(AppliedSettings());
    if (s.cellMode == 1)
        LoadCellPicture(s, qv::settings::instance().textValue(qv::settings::Key::CellPicturePath), true);
    // A records report that failed leaves the dialog open with its own maximum on the bar, so the
    // range is set again before each drawing.
    m_ui->progressBar->setRange(0, 42);
    m_ui->progressBar->setValue(0);
    qv::print::DrawPrintCalendar(page, QRect(left, top, right - left, bottom - top), o, s, calendarEntrySource(),
                                 [this](int done) {
                                     m_ui->progressBar->setValue(done);
                                     // Drawing runs on the GUI thread and holds up the event loop.
                                     // repaint() paints at once, whereas update() would wait until
                                     // the drawing was over.
                                     m_ui->progressBar->repaint();
                                 });
    m_ui->progressBar->setValue(42);
}

QDate TCalendarPrintFrm2::CellDate(int column, int row, const QDate& first) const {
    // The week start comes from ShownWeek(), so the printed columns begin on the same weekday
    // setting as the calendar on screen.
    return qv::print::CellDate(column, row, first, ShownWeek().startsSunday);
}

void TCalendarPrintFrm2::printRecordsList() {
    // Take what was typed, not what the field held before; a date that cannot be read prints nothing.
    if (!m_ui->fromDateEdit->takeTypedText() || !m_ui->toDateEdit->takeTypedText())
        return;
    if (m_ui->templateCombo->currentIndex() < 0)
        return;
    const QDate from = m_ui->fromDateEdit->date(), to = m_ui->toDateEdit->date();
    // QDateTime turns the null QTime into midnight for a valid date, so the two ends are compared
    // as days, without a time of day playing a part.
    if (!CheckDateOrder(QDateTime(from, QTime()), QDateTime(to, QTime())))
        return;
    // BuildRecordsReport uses databasesDM() without testing it, so this check must stay ahead of
    // that call.
    if (!databasesDM() || !databasesDM()->ADOConnectionTemplates.isConnected())
        return;
    qv::print::ReportParts parts;
    if (!qv::print::readTemplate(databasesDM()->ADOConnectionTemplates, m_ui->templateCombo->currentData().toInt(),
                                 &parts))
        return;
    if (!BuildRecordsReport(parts, from, to))
        return;
    accept();
}

bool TCalendarPrintFrm2::BuildRecordsReport(const qv::print::ReportParts& parts, const QDate& from, const QDate& to) {
    qv::print::RecordsReportBuilder builder(databasesDM()->ADOConnectionTemplates, databasesDM()->ADOConnection1);
    // Filled by position, not by name: a caption added or moved here needs the same change in the
    // builder's captions member, or the titles land on the wrong fields.
    builder.captions = {FReportTitle,    FTitleCaption,      FStartDateCaption,  FStartTimeCaption,  FEndDateCaption,
                        FEndTimeCaption, FRecurrenceCaption, FCompletionCaption, FDescriptionCaption};
    // The report takes over the main grid's sort keys in the grid's order, with true marking a
    // descending column. Without a main window no keys are added.
    if (mainFrm())
        for (const TGridSortKey& key : mainFrm()->gridSortKeys())
            builder.sort << qv::print::ReportSort{key.column, key.order == Qt::DescendingOrder};
    builder.groupByDate = m_ui->groupByDateBox->isChecked();
    // The number of steps is known only inside the build, so the builder calls back with the
    // maximum before it reports progress. The references to this dialog last long enough, as the
    // builder is local to this method.
    builder.progressRange = [this](int maximum) {
        m_ui->progressBar->setRange(0, maximum);
        m_ui->progressBar->setValue(0);
    };
    builder.progress = [this](int value) {
        m_ui->progressBar->setValue(value);
        m_ui->progressBar->repaint();
    };
    QTextDocument report;
    try {
        builder.build(parts, from, to, &report);
    } catch (const std::exception& e) {
        // Nothing was shown yet: the dialog stays, and the next build starts from an empty scratch table.
        qWarning("qv.print: the records report failed: %s", e.what());
        ShowExceptionMessage(e);
        return false;
    }
    // Reached only when the build came through without an exception, so a half-built document is
    // not shown.
    qv::print::ShowReportDocument(report);
    return true;
}

void TCalendarPrintFrm2::cxButton2Click() {
    reject();
}

void TCalendarPrintFrm2::done(int result) {
    // accept(), reject() and the window's close button all come through done(). Deletion on close
    // is deferred to the event loop, so the members are still there for FormClose.
    QDialog::done(result);
    FormClose();
}

void TCalendarPrintFrm2::FormClose() {
    // Both done() and the destructor call this; the flag makes the second call do nothing.
    if (m_closed)
        return;
    m_closed = true;
    m_modal.reset();
}
