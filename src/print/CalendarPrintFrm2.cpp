#include "print/CalendarPrintFrm2.h"

#include "app/CalendarState.h"
#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsFrm.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "desktop/CalendarEntries.h"
#include "desktop/DesktopCalendar.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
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
    Panel1 = m_ui->Panel1;
    Label1 = m_ui->Label1;
    cxRadioButton1 = m_ui->cxRadioButton1;
    cxRadioButton2 = m_ui->cxRadioButton2;
    cxPageControl1 = m_ui->cxPageControl1;
    cxTabSheet1 = m_ui->cxTabSheet1;
    cxTabSheet2 = m_ui->cxTabSheet2;
    Label6 = m_ui->Label6;
    cxComboBox6 = m_ui->cxComboBox6;
    cxSpinEdit5 = m_ui->cxSpinEdit5;
    cxCheckBox2 = m_ui->cxCheckBox2;
    cxCheckBox3 = m_ui->cxCheckBox3;
    cxCheckBox4 = m_ui->cxCheckBox4;
    cxCheckBox5 = m_ui->cxCheckBox5;
    Label7 = m_ui->Label7;
    Label12 = m_ui->Label12;
    Label13 = m_ui->Label13;
    Label14 = m_ui->Label14;
    Label15 = m_ui->Label15;
    cxSpinEdit8 = m_ui->cxSpinEdit8;
    cxSpinEdit9 = m_ui->cxSpinEdit9;
    cxSpinEdit10 = m_ui->cxSpinEdit10;
    cxSpinEdit11 = m_ui->cxSpinEdit11;
    Label2 = m_ui->Label2;
    Label3 = m_ui->Label3;
    cxDateEdit1 = m_ui->cxDateEdit1;
    cxDateEdit2 = m_ui->cxDateEdit2;
    cxCheckBox1 = m_ui->cxCheckBox1;
    Label4 = m_ui->Label4;
    cxComboBox1 = m_ui->cxComboBox1;
    Label5 = m_ui->Label5;
    cxProgressBar1 = m_ui->cxProgressBar1;
    cxButton1 = m_ui->cxButton1;
    cxButton2 = m_ui->cxButton2;
    Shape1 = m_ui->Shape1;
    Shape2 = m_ui->Shape2;
    Shape3 = m_ui->Shape3;
    Shape4 = m_ui->Shape4;
    Shape5 = m_ui->Shape5;
    cxButton1->setAutoDefault(false);
    cxButton2->setAutoDefault(false);
    cxProgressBar1->setRange(0, 42);

    for (QDateEdit* edit : {cxDateEdit1, cxDateEdit2}) {
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        edit->setDate(QDate::currentDate());
        // Never blank, never before the date scale's first day.
        connect(edit->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [edit](const QString& t) {
            if (t.trimmed().isEmpty())
                edit->setDate(QDate::currentDate());
        });
        connect(edit, &QDateEdit::dateChanged, this, [edit](const QDate& d) {
            if (!d.isValid() || d <= QDate(1899, 12, 31))
                edit->setDate(QDate::currentDate());
        });
    }
    connect(cxButton1, &QPushButton::clicked, this, &TCalendarPrintFrm2::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TCalendarPrintFrm2::cxButton2Click);
    // Whatever checks a button (mouse, arrow keys, an assistive tool's action), the page follows.
    connect(cxRadioButton1, &QRadioButton::toggled, this, &TCalendarPrintFrm2::cxRadioButton1Click);
    connect(cxRadioButton2, &QRadioButton::toggled, this, &TCalendarPrintFrm2::cxRadioButton1Click);
    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, &TCalendarPrintFrm2::cxComboBox1PropertiesChange);
    RegisterColorSchemeWindow(QStringLiteral("CalendarPrintFrm2"), this, [this] { ApplyColorScheme(); });
    FormCreate();
}

TCalendarPrintFrm2::~TCalendarPrintFrm2() {
    FormClose();
}

void TCalendarPrintFrm2::FormCreate() {
    // The margins belong to the notes print engine, which the report window shares.
    if (RichTextActionsDM) {
        cxSpinEdit8->setValue(int(std::lround(RichTextActionsDM->FPrintMarginTop)));
        cxSpinEdit9->setValue(int(std::lround(RichTextActionsDM->FPrintMarginBottom)));
        cxSpinEdit10->setValue(int(std::lround(RichTextActionsDM->FPrintMarginLeft)));
        cxSpinEdit11->setValue(int(std::lround(RichTextActionsDM->FPrintMarginRight)));
    }
    ApplyColorScheme();
}

void TCalendarPrintFrm2::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(Panel1);
    for (QFrame* shape : {Shape1, Shape2, Shape3, Shape4, Shape5}) {
        QPalette pal = shape->palette();
        pal.setColor(QPalette::Window, paletteColor(colorPalette().ShadowColor));
        shape->setPalette(pal);
    }
}

void TCalendarPrintFrm2::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TCalendarPrintFrm2::FormShow() {
    FRaisedModalFlag = !ModalDialogActive;
    if (FRaisedModalFlag)
        ModalDialogActive = true;
    cxRadioButton1->setChecked(true);
    cxRadioButton1Click();
    ApplyLanguage();
    SetDefaultsFromSelection();
}

void TCalendarPrintFrm2::ApplyLanguage() {
    FReportTitle = QStringLiteral("Quorvel");
    FTitleCaption = QStringLiteral("Title");
    FStartDateCaption = QStringLiteral("Start Date");
    FStartTimeCaption = QStringLiteral("Start Time");
    FEndDateCaption = QStringLiteral("End Date");
    FEndTimeCaption = QStringLiteral("End Time");
    FRecurrenceCaption = QStringLiteral("Recurrence");
    FCompletionCaption = QStringLiteral("Completion");
    FDescriptionCaption = QStringLiteral("Description");

    const int month = cxComboBox6->currentIndex();
    cxComboBox6->clear();
    const QLocale locale;
    for (int m = 1; m <= 12; ++m)
        cxComboBox6->addItem(locale.standaloneMonthName(m, QLocale::LongFormat).left(50));
    cxComboBox6->setCurrentIndex(std::max(month, 0));

    // The year box shares the month's label.
    const auto nameYear = [this] { cxSpinEdit5->setAccessibleName(qv::spokenCaption(Label6->text())); };
    if (!LanguageFile()) {
        nameYear();
        return;
    }
    setWindowTitle(GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Calendar"), QStringLiteral("Calendar")) +
                   QStringLiteral(" - ") +
                   GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Print"), QStringLiteral("Print")));
    cxButton1->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cxButton2->setText(GetLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    Label1->setText(AddColon(GetLanguageText(QStringLiteral("Print"), QStringLiteral("What do you want to print"),
                                             QStringLiteral("What do you want to print"))));
    cxRadioButton1->setText(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Monthly wall calendar"),
                                            QStringLiteral("Monthly wall calendar")));
    cxRadioButton2->setText(
        GetLanguageText(QStringLiteral("Options"), QStringLiteral("Records list"), QStringLiteral("Records list")));
    Label5->setText(
        AddColon(GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Print"), QStringLiteral("Print"))));
    Label6->setText(AddColon(
        GetLanguageText(QStringLiteral("Print"), QStringLiteral("Month and Year"), QStringLiteral("Month and Year"))));
    cxCheckBox2->setText(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Full size calendar"),
                                         QStringLiteral("Full size calendar")));
    cxCheckBox3->setText(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Print background"),
                                         QStringLiteral("Print background")));
    cxCheckBox4->setText(
        GetLanguageText(QStringLiteral("Print"), QStringLiteral("Blank calendar"), QStringLiteral("Blank calendar")));
    cxCheckBox5->setText(
        GetLanguageText(QStringLiteral("Print"), QStringLiteral("Black font"), QStringLiteral("Black font")));
    Label7->setText(GetLanguageText(QStringLiteral("Page Setup"), QStringLiteral("Margins (millimeters)"),
                                    QStringLiteral("Margins (millimeters):")));
    Label12->setText(
        AddColon(GetLanguageText(QStringLiteral("Options"), QStringLiteral("Top"), QStringLiteral("Top"))));
    Label14->setText(
        AddColon(GetLanguageText(QStringLiteral("Options"), QStringLiteral("Left"), QStringLiteral("Left"))));
    Label13->setText(
        AddColon(GetLanguageText(QStringLiteral("Options"), QStringLiteral("Bottom"), QStringLiteral("Bottom"))));
    Label15->setText(
        AddColon(GetLanguageText(QStringLiteral("Options"), QStringLiteral("Right"), QStringLiteral("Right"))));
    Label2->setText(
        AddColon(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Print From"), QStringLiteral("Print From"))));
    Label3->setText(AddColon(GetLanguageText(QStringLiteral("Print"), QStringLiteral("To"), QStringLiteral("To"))));
    cxCheckBox1->setText(
        GetLanguageText(QStringLiteral("Print"), QStringLiteral("Group by date"), QStringLiteral("Group by date")));
    Label4->setText(AddColon(GetLanguageText(QStringLiteral("Print"), QStringLiteral("Report template"),
                                             QStringLiteral("Report template"))));
    FTitleCaption = GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Title"), FTitleCaption);
    FStartDateCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Start Date"), FStartDateCaption);
    FStartTimeCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Start Time"), FStartTimeCaption);
    FEndDateCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("End Date"), FEndDateCaption);
    FEndTimeCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("End Time"), FEndTimeCaption);
    FRecurrenceCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Recurrence"), FRecurrenceCaption);
    FCompletionCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Completion"), FCompletionCaption);
    FDescriptionCaption = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Description"), FDescriptionCaption);
    nameYear();
}

void TCalendarPrintFrm2::SetDefaultsFromSelection() {
    if (mainFrm() && mainFrm()->FFirstDay > 0) {
        cxDateEdit1->setDate(qv::fromDateSerial(mainFrm()->FFirstDay).date());
        cxDateEdit2->setDate(qv::fromDateSerial(mainFrm()->FLastDay).date());
    }
    cxComboBox6->setCurrentIndex(std::clamp(ShownMonth, 1, 12) - 1);
    cxSpinEdit5->setValue(ShownYear);
    LoadTemplateList(0);
}

void TCalendarPrintFrm2::LoadTemplateList(int id) {
    const QSignalBlocker block(cxComboBox1);
    cxComboBox1->clear();
    int select = -1;
    if (DatabasesDM && DatabasesDM->ADOConnectionTemplates.isConnected()) {
        for (const qv::print::TemplateItem& t : qv::print::templateList(DatabasesDM->ADOConnectionTemplates)) {
            cxComboBox1->addItem(t.name, t.id);
            if (t.id == id)
                select = cxComboBox1->count() - 1;
        }
    }
    if (select < 0 && cxComboBox1->count() > 0)
        select = 0;
    cxComboBox1->setCurrentIndex(select);
    cxComboBox1PropertiesChange();
}

void TCalendarPrintFrm2::cxRadioButton1Click() {
    cxPageControl1->setCurrentWidget(cxRadioButton1->isChecked() ? cxTabSheet1 : cxTabSheet2);
    cxButton1->setEnabled(cxRadioButton1->isChecked() || cxComboBox1->currentIndex() >= 0);
}

void TCalendarPrintFrm2::cxComboBox1PropertiesChange() {
    if (cxRadioButton2->isChecked())
        cxButton1->setEnabled(cxComboBox1->currentIndex() >= 0);
}

void TCalendarPrintFrm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelpTopic(12);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCalendarPrintFrm2::cxButton1Click() {
    if (cxRadioButton1->isChecked())
        printWallCalendar();
    else
        printRecordsList();
}

void TCalendarPrintFrm2::printWallCalendar() {
    if (RichTextActionsDM) {
        RichTextActionsDM->FPrintMarginTop = cxSpinEdit8->value();
        RichTextActionsDM->FPrintMarginBottom = cxSpinEdit9->value();
        RichTextActionsDM->FPrintMarginLeft = cxSpinEdit10->value();
        RichTextActionsDM->FPrintMarginRight = cxSpinEdit11->value();
        SavePrintSettings(*RichTextActionsDM);
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Quorvel"));
    if (!qv::execPrintDialog(&printer, this))
        return;
    if (!PrintWallCalendar(&printer))
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Print message1"),
                                       QStringLiteral("The page could not be printed.")),
                       MB_OK | MB_ICONERROR);
    accept();
}

bool TCalendarPrintFrm2::PrintWallCalendar(QPrinter* printer) {
    qv::print::WallCalendarOptions o;
    o.marginsMm = QMarginsF(cxSpinEdit10->value(), cxSpinEdit8->value(), cxSpinEdit11->value(), cxSpinEdit9->value());
    return qv::print::PrintWallCalendarPage(printer, logicalDpiX(), o, [this](QImage& page, const QRect& r) {
        DrawPrintBackground(page);
        DrawPrintCalendar(page, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    });
}

void TCalendarPrintFrm2::DrawPrintBackground(QImage& page) {
    const bool withBackground = cxCheckBox3->isChecked();
    const QString file = withBackground && OptionsFrm ? GetBackgroundPictureFile(false) : QString();
    qv::print::DrawPrintBackground(page, withBackground, file, OptionsFrm ? OptionsFrm->FBackgroundPicturePosition : 0,
                                   OptionsFrm ? OptionsFrm->FDesktopBackgroundColor : clWhite);
}

void TCalendarPrintFrm2::DrawPrintCalendar(QImage& page, int left, int top, int right, int bottom) {
    qv::print::WallCalendarOptions o;
    o.year = cxSpinEdit5->value();
    o.month = cxComboBox6->currentIndex() + 1;
    o.fullSize = cxCheckBox2->isChecked();
    o.blank = cxCheckBox4->isChecked();
    o.blackFont = cxCheckBox5->isChecked();
    CalendarSettings s = CalendarSettingsFromOptions(false);
    if (s.cellMode == 1 && OptionsFrm)
        LoadCellPicture(s, OptionsFrm->FCellPicturePath, true);
    cxProgressBar1->setRange(0, 42);
    cxProgressBar1->setValue(0);
    qv::print::DrawPrintCalendar(page, QRect(left, top, right - left, bottom - top), o, s, calendarEntrySource(),
                                 [this](int done) {
                                     cxProgressBar1->setValue(done);
                                     cxProgressBar1->repaint();
                                 });
    cxProgressBar1->setValue(42);
}

QDate TCalendarPrintFrm2::CellDate(int column, int row, const QDate& first) const {
    return qv::print::CellDate(column, row, first, ShownWeek().startsSunday);
}

void TCalendarPrintFrm2::printRecordsList() {
    // Take what was typed, not what the field held before.
    cxDateEdit1->takeTypedText();
    cxDateEdit2->takeTypedText();
    if (cxComboBox1->currentIndex() < 0)
        return;
    const QDate from = cxDateEdit1->date(), to = cxDateEdit2->date();
    if (!CheckDateOrder(QDateTime(from, QTime()), QDateTime(to, QTime())))
        return;
    if (!DatabasesDM || !DatabasesDM->ADOConnectionTemplates.isConnected())
        return;
    qv::print::ReportParts parts;
    if (!qv::print::readTemplate(DatabasesDM->ADOConnectionTemplates, cxComboBox1->currentData().toInt(), &parts))
        return;
    if (!BuildRecordsReport(parts, from, to))
        return;
    accept();
}

bool TCalendarPrintFrm2::BuildRecordsReport(const qv::print::ReportParts& parts, const QDate& from, const QDate& to) {
    qv::print::RecordsReportBuilder builder(DatabasesDM->ADOConnectionTemplates, DatabasesDM->ADOConnection1);
    builder.captions = {FReportTitle,    FTitleCaption,      FStartDateCaption,  FStartTimeCaption,  FEndDateCaption,
                        FEndTimeCaption, FRecurrenceCaption, FCompletionCaption, FDescriptionCaption};
    if (mainFrm() && mainFrm()->cxGrid1)
        builder.sort = {{mainFrm()->cxGrid1->model()->sortColumn(),
                         mainFrm()->cxGrid1->model()->sortOrder() == Qt::DescendingOrder}};
    builder.groupByDate = cxCheckBox1->isChecked();
    builder.progressRange = [this](int maximum) {
        cxProgressBar1->setRange(0, maximum);
        cxProgressBar1->setValue(0);
    };
    builder.progress = [this](int value) {
        cxProgressBar1->setValue(value);
        cxProgressBar1->repaint();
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
    qv::print::ShowReportDocument(report);
    return true;
}

void TCalendarPrintFrm2::cxButton2Click() {
    reject();
}

void TCalendarPrintFrm2::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TCalendarPrintFrm2::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    if (FRaisedModalFlag) {
        ModalDialogActive = false;
        FRaisedModalFlag = false;
    }
}
