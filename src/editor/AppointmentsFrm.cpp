#include "editor/AppointmentsFrm.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/PaintHelpers.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "app/WindowSettings.h"
#include "editor/EntryEditors.h"
#include "editor/NoteBars.h"
#include "editor/NoteReadAhead.h"
#include "editor/RecurrenceFrm.h"
#include "editor/RichTextActionsDM.h"
#include "platform/core/DateSerial.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/scheduler/SchedulerEvent.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"
#include "platform/ui/DateEditButtons.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/TypedDateEdit.h"
#include "platform/ui/WholeText.h"
#include "ui_AppointmentsFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcEditor)

namespace {

constexpr double kHalfHour = 30.0 / 1440.0;

QString dateFormat() {
    return QLocale().dateFormat(QLocale::ShortFormat);
}
QString dateTimeFormat() {
    return dateFormat() + QLatin1Char(' ') + QLocale().timeFormat(QLocale::ShortFormat);
}

bool atMidnight(double v) {
    return std::fabs(v - std::round(v)) < 0.5 / 86400000.0;
}

// Keeps a flag set for a scope and puts back the value it found.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_old(flag) { flag = true; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

} // namespace

TAppointmentsFrm::TAppointmentsFrm(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TAppointmentsFrm>()) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    setObjectName(QStringLiteral("AppointmentsFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
}

TAppointmentsFrm::~TAppointmentsFrm() {
    FormClose();
    // The children outlive this part of the object while QObject tears them down (the spelling
    // highlighter still edits its document then); none of their signals may reach it any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TAppointmentsFrm::makeNoteBars() {
    // The Description tab: toolbars over the ruler over the editor, in a dock area of its own so
    // that the bars can only sit there.
    auto* dock = m_barsDock = new QMainWindow(m_ui->descriptionTab);
    dock->setObjectName(QStringLiteral("dxBarDockControl1"));
    dock->setWindowFlags(Qt::Widget);
    auto* central = new QWidget(dock);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* ruler = new qv::TabRuler(m_ui->descriptionNoteEdit, central);
    ruler->setObjectName(QStringLiteral("RVRuler1"));
    m_ui->descriptionTab->layout()->removeWidget(m_ui->descriptionNoteEdit);
    column->addWidget(ruler);
    column->addWidget(m_ui->descriptionNoteEdit);
    dock->setCentralWidget(central);
    m_ui->descriptionTab->layout()->addWidget(dock);
    TNoteBarsHost host;
    host.Form = this;
    host.Dock = dock;
    host.Ruler = ruler;
    host.FocusAway = m_ui->pages;
    host.ActiveEditor = [this] { return GetActiveEditor(); };
    host.Editors = {m_ui->generalNoteEdit, m_ui->descriptionNoteEdit};
    host.BarsWhenShown = true;
    host.BarsMade = [this] { loadToolbars(); };
    m_bars = new TNoteBars(this, host);
}

void TAppointmentsFrm::loadToolbars() {
    // Toolbars not made yet take it when they are.
    if (findChild<QToolBar*>())
        RestoreNoteToolbars(m_barsDock, ReadEntryToolbarsLayout());
}

void TAppointmentsFrm::FormCreate() {
    FKeyHandled = false;
    for (qv::RichTextEditor* e : {m_ui->generalNoteEdit, m_ui->descriptionNoteEdit}) {
        e->clear();
        e->document()->setModified(false);
        // Text wraps at the window edge.
        e->setLineWrapMode(QTextEdit::WidgetWidth);
    }
    makeNoteBars();
    m_ui->pages->setCurrentIndex(0);
    m_lastTab = 0;

    const QString format = dateTimeFormat();
    for (qv::TypedDateEdit* d : {m_ui->startEdit, m_ui->endEdit}) {
        // The field starts in the locale's short format, most often this very one; setting it
        // again would parse and redraw the field for nothing.
        if (d->displayFormat() != format)
            d->setDisplayFormat(format);
        d->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
        d->setTimeSpec(Qt::LocalTime);
    }

    connect(m_ui->subjectEdit, &QLineEdit::textChanged, this,
            [this] { cxTextEdit1PropertiesChange(m_ui->subjectEdit); });
    connect(m_ui->subjectEdit, &QLineEdit::returnPressed, this, &TAppointmentsFrm::cxButton1Click);
    connect(m_ui->completedBox, &QCheckBox::toggled, this, [this] { cxTextEdit1PropertiesChange(m_ui->completedBox); });
    connect(m_ui->allDayBox, &QCheckBox::toggled, this, &TAppointmentsFrm::cxCheckBox1PropertiesChange);
    connect(m_ui->startEdit, &qv::TypedDateEdit::editingFinished, this,
            &TAppointmentsFrm::cxDateEdit1PropertiesEditValueChanged);
    connect(m_ui->endEdit, &qv::TypedDateEdit::editingFinished, this,
            &TAppointmentsFrm::cxDateEdit2PropertiesEditValueChanged);
    // A day picked in the drop-down calendar, Now or Today counts as soon as it is picked.
    qv::addNowTodayButtons(m_ui->startEdit, [this] { cxDateEdit1PropertiesEditValueChanged(); });
    qv::addNowTodayButtons(m_ui->endEdit, [this] { cxDateEdit2PropertiesEditValueChanged(); });
    connect(m_ui->recurrenceCombo, &QComboBox::currentIndexChanged, this,
            &TAppointmentsFrm::cxComboBox2PropertiesChange);
    connect(m_ui->customizeButton, &QPushButton::clicked, this, &TAppointmentsFrm::cxButton5Click);
    connect(m_ui->pages, &QTabWidget::currentChanged, this, &TAppointmentsFrm::cxPageControl1PageChanging);
    connect(m_ui->okButton, &QPushButton::clicked, this, &TAppointmentsFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &TAppointmentsFrm::cxButton2Click);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &TAppointmentsFrm::cxButton3Click);
    for (qv::RichTextEditor* e : {m_ui->generalNoteEdit, m_ui->descriptionNoteEdit}) {
        watchNote(e);
        connect(e, &qv::RichTextEditor::checkBoxToggled, this, [this, e] { cxTextEdit1PropertiesChange(e); });
    }

    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("AppointmentsFrm"), this, [this] { ApplyColorScheme(); });
    qv::app::registerForm(this, qv::app::FormRank::AppointmentsFrm, [this] { ApplyLanguage(); });

    // Keys reach the window before its controls.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void TAppointmentsFrm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TAppointmentsFrm::FormShow() {
    setMinimumSize(size().boundedTo(QSize(549, 399)));
    loadToolbars();
    LoadEntryFormBounds(this, [this] {
        // A first open shows the note bars whole: their width plus what frames the note's tab.
        const QMargins sheet = m_ui->descriptionTab->layout()->contentsMargins();
        const int frame = width() - m_ui->pages->currentWidget()->width() + sheet.left() + sheet.right();
        return QSize(m_bars->WholeBarsWidth() + frame, 0);
    });
    ApplyLanguage();
    if (!m_storedNote.isEmpty()) {
        QString error;
        if (!LoadNote(m_storedNote, &error))
            qCWarning(lcEditor) << "the note of entry" << FEntryID << "cannot be read:" << error;
        m_storedNote.clear();
    }
    m_bars->UpdateRuler();
    if (RichTextActionsDM && !TRichTextActionsDM::HasContent(GetActiveEditor())) {
        FlagScope syncing(m_noteSyncing);
        RichTextActionsDM->ApplyEditorDefaults(m_ui->generalNoteEdit, false);
        RichTextActionsDM->ApplyEditorDefaults(m_ui->descriptionNoteEdit, false);
    }
    m_bars->UpdateDropDownMenus();
    cxTextEdit1PropertiesChange(m_ui->subjectEdit);
    m_ui->applyButton->setEnabled(false);
    m_ui->subjectEdit->setFocus();
}

// ---- Texts and colours --------------------------------------------------------------------------------

void TAppointmentsFrm::ApplyLanguage() {
    showSubjectInCaption(m_ui->subjectEdit->text());

    auto text = [](const char* section, const char* key) {
        return GetLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    if (LanguageFile()) {
        m_ui->pages->setTabText(0, text("Toolbars", "General"));
        m_ui->pages->setTabText(1, text("Common", "Description"));
        m_ui->okButton->setText(text("Buttons", "OK"));
        m_ui->cancelButton->setText(text("Buttons", "Cancel"));
        m_ui->applyButton->setText(text("Buttons", "Apply"));
        m_ui->customizeButton->setText(text("Buttons", "Customize"));
        m_ui->subjectLabel->setText(AddColon(text("Common", "Subject")));
        m_ui->startLabel->setText(AddColon(text("Common", "Start")));
        m_ui->endLabel->setText(AddColon(text("Common", "End")));
        m_ui->recurrenceLabel->setText(AddColon(text("Common", "Recurrence")));
        m_ui->allDayBox->setText(text("Common", "All day event"));
        m_ui->completedBox->setText(text("Common", "Completed"));
        const int index = m_ui->recurrenceCombo->currentIndex();
        const QSignalBlocker detached(m_ui->recurrenceCombo);
        const char* items[] = {"One time", "Daily", "Weekly", "Monthly", "Annually"};
        for (int i = 0; i < 5; ++i)
            m_ui->recurrenceCombo->setItemText(i, text("Recurrence", items[i]));
        m_ui->recurrenceCombo->setCurrentIndex(index);
        m_bars->ApplyLanguage();
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui->subjectEdit, m_ui->startEdit, m_ui->endEdit, m_ui->recurrenceCombo})
        for (QLabel* l : {m_ui->subjectLabel, m_ui->startLabel, m_ui->endLabel, m_ui->recurrenceLabel})
            if (l->buddy() == w)
                w->setAccessibleName(QString(l->text()).remove(QLatin1Char(':')).remove(QLatin1Char('&')));
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{m_ui->allDayBox, m_ui->completedBox, m_ui->customizeButton,
                                                 m_ui->okButton, m_ui->cancelButton, m_ui->applyButton})
        b->setAccessibleName(QString(b->text()).remove(QLatin1Char('&')));
    m_ui->generalNoteEdit->setAccessibleName(m_ui->pages->tabText(0));
    m_ui->descriptionNoteEdit->setAccessibleName(m_ui->pages->tabText(1));
}

void TAppointmentsFrm::ApplyColorScheme() {
    // The window's background shows through the panel: a fill of its own would paint the same pixels.
    ApplyContentColorToClass("TAppointmentsFrm");
    ApplyContentColor(m_ui->descriptionTab);
    if (isVisible())
        m_bars->UpdateDropDownMenus();
}

// ---- Recurrence values --------------------------------------------------------------------------------

void TAppointmentsFrm::LoadRecurrenceValues(const qv::SchedulerEvent* Event) {
    EventToRecurrence(Event && Event->isRecurring() ? Event : nullptr, FRecurrence);
    FIsRecurring = FRecurrence.Repeat != QLatin1String("0");
}

void TAppointmentsFrm::StoreRecurrenceValues(qv::SchedulerEvent* Event) {
    RecurrenceToEvent(Event, FRecurrence);
}

int TAppointmentsFrm::RecurrenceItem(const QString& Repeat) {
    if (Repeat == QLatin1String("11") || Repeat == QLatin1String("12"))
        return 1;
    if (Repeat == QLatin1String("2"))
        return 2;
    if (Repeat == QLatin1String("31") || Repeat == QLatin1String("32"))
        return 3;
    if (Repeat == QLatin1String("41") || Repeat == QLatin1String("42"))
        return 4;
    return 0;
}

qv::RichTextEditor* TAppointmentsFrm::GetActiveEditor() const {
    return m_ui->pages->currentIndex() == 0 ? m_ui->generalNoteEdit : m_ui->descriptionNoteEdit;
}

// ---- Modified state and the caption -------------------------------------------------------------------

bool TAppointmentsFrm::isModified() const {
    return m_ui->applyButton->isEnabled();
}

void TAppointmentsFrm::setModified() {
    ++m_changes;
    m_ui->applyButton->setEnabled(true);
}

void TAppointmentsFrm::clearModified() {
    m_ui->applyButton->setEnabled(false);
}

void TAppointmentsFrm::setRecurrenceItem(int Item) {
    m_ui->recurrenceCombo->setCurrentIndex(Item);
}

void TAppointmentsFrm::disableRecurrence() {
    m_ui->recurrenceCombo->setEnabled(false);
    m_ui->customizeButton->setEnabled(false);
}

void TAppointmentsFrm::cxTextEdit1PropertiesChange(QObject* Sender) {
    if (Sender == m_ui->subjectEdit) {
        showSubjectInCaption(m_ui->subjectEdit->text());
    } else if (Sender == m_ui->generalNoteEdit || Sender == m_ui->descriptionNoteEdit) {
        ++m_noteChanges;
    }
    setModified();
}

// ---- Dates --------------------------------------------------------------------------------------------

// The stored serial while the field shows it unchanged: a time the clocks skip stays as stored.
double TAppointmentsFrm::fieldValue(const qv::TypedDateEdit* Edit) const {
    return Edit->serial();
}

// The field's day as stored.
double TAppointmentsFrm::dayValue(const qv::TypedDateEdit* Edit) const {
    return qv::toDateSerial(qv::dateFromSerial(fieldValue(Edit)));
}

void TAppointmentsFrm::setDateFieldsAllDay(bool AllDay) {
    const int width = fontMetrics().averageCharWidth();
    const QString format = AllDay ? dateFormat() : dateTimeFormat();
    for (qv::TypedDateEdit* d : {m_ui->startEdit, m_ui->endEdit}) {
        // A new format is parsed and the field redrawn; the same one again would change nothing.
        if (d->displayFormat() != format) {
            const double v = fieldValue(d);
            d->setDisplayFormat(format);
            d->setSerial(v);
        }
        d->setMinimumWidth(width * (AllDay ? 16 : 24));
    }
}

void TAppointmentsFrm::ShowDates(double Start, double Finish) {
    FlagScope loading(FLoading);
    setDateFieldsAllDay(m_ui->allDayBox->isChecked());
    m_ui->startEdit->setSerial(Start);
    m_ui->endEdit->setSerial(Finish);
}

void TAppointmentsFrm::cxCheckBox1PropertiesChange() {
    if (m_ui->allDayBox->isChecked()) {
        FStart = dayValue(m_ui->startEdit);
        FFinish = dayValue(m_ui->endEdit);
    } else {
        FStart = qv::toDateSerial(qv::dateFromSerial(fieldValue(m_ui->startEdit)), QTime(12, 0));
        FFinish = FStart + kHalfHour;
    }
    ShowDates(FStart, FFinish);
    setModified();
}

void TAppointmentsFrm::cxDateEdit1PropertiesEditValueChanged() {
    if (FLoading)
        return;
    const double v = fieldValue(m_ui->startEdit);
    if (v <= 1.0) {
        FlagScope loading(FLoading);
        m_ui->startEdit->setSerial(FStart);
        return;
    }
    if (std::fabs(v - FStart) < 0.5 / 86400000.0)
        return;
    const double duration = FFinish - FStart;
    FStart = v;
    FFinish = v + duration;
    {
        FlagScope loading(FLoading);
        m_ui->endEdit->setSerial(FFinish);
    }
    if (!m_ui->allDayBox->isChecked() && atMidnight(fieldValue(m_ui->startEdit)) &&
        atMidnight(fieldValue(m_ui->endEdit)))
        m_ui->allDayBox->setChecked(true);
    setModified();
}

void TAppointmentsFrm::cxDateEdit2PropertiesEditValueChanged() {
    if (FLoading)
        return;
    const double v = fieldValue(m_ui->endEdit);
    if (v <= 1.0) {
        FlagScope loading(FLoading);
        m_ui->endEdit->setSerial(FFinish);
        return;
    }
    if (std::fabs(v - FFinish) < 0.5 / 86400000.0)
        return;
    FFinish = v;
    if (!m_ui->allDayBox->isChecked() && atMidnight(fieldValue(m_ui->startEdit)) &&
        atMidnight(fieldValue(m_ui->endEdit)))
        m_ui->allDayBox->setChecked(true);
    setModified();
}

// ---- Recurrence -----------------------------------------------------------------------------------------

void TAppointmentsFrm::setSeriesFieldsEnabled() {
    if (FIsRecurring && FSeriesID.isEmpty()) {
        const bool oneTime = m_ui->recurrenceCombo->currentIndex() == 0;
        m_ui->startEdit->setEnabled(oneTime);
        m_ui->endEdit->setEnabled(oneTime);
        m_ui->allDayBox->setEnabled(oneTime);
    }
}

void TAppointmentsFrm::setComboSilently(int Index) {
    FlagScope loading(FLoading);
    if (m_ui->recurrenceCombo->currentIndex() != Index)
        m_ui->recurrenceCombo->setCurrentIndex(Index);
}

void TAppointmentsFrm::cxComboBox2PropertiesChange() {
    if (!CheckDateOrder(fieldValue(m_ui->startEdit), fieldValue(m_ui->endEdit))) {
        m_ui->endEdit->setFocus();
        return;
    }
    setSeriesFieldsEnabled();
    if (FLoading)
        return;
    if (m_ui->recurrenceCombo->currentIndex() != 0) {
        cxButton5Click();
        return;
    }
    const double perDate = FRecurrence.Per_Date;
    FRecurrence = TRecurrenceValues();
    FRecurrence.Repeat = QStringLiteral("0");
    FRecurrence.Per_Type = QStringLiteral("0");
    FRecurrence.Per_Date = perDate;
    FRecurrenceChanged = true;
    setModified();
}

void TAppointmentsFrm::cxButton5Click() {
    if (!CheckDateOrder(fieldValue(m_ui->startEdit), fieldValue(m_ui->endEdit))) {
        m_ui->endEdit->setFocus();
        return;
    }
    // The dialog works on a scratch copy; the entry changes only when the window is saved.
    qv::SchedulerEvent* source = FEntryID.isEmpty() ? nullptr : FindEventByID(FEntryID);
    qv::SchedulerEvent* scratch = EntriesStorage().createEvent();
    if (source) {
        scratch->setCaption(source->caption());
        scratch->setEventType(source->eventType());
        scratch->recurrenceInfo() = std::as_const(*source).recurrenceInfo();
    }
    const bool allDay = m_ui->allDayBox->isChecked();
    scratch->setAllDay(allDay);
    scratch->setStart(allDay ? dayValue(m_ui->startEdit) : fieldValue(m_ui->startEdit));
    scratch->setFinish(allDay ? dayValue(m_ui->endEdit) + 1.0 : fieldValue(m_ui->endEdit));

    const int item = m_ui->recurrenceCombo->currentIndex();
    if (item != 0) {
        StoreRecurrenceValues(scratch);
        scratch->setEventType(qv::EventType::Pattern);
    } else {
        scratch->setEventType(qv::EventType::Pattern);
    }
    qv::RecurrenceInfo& r = scratch->recurrenceInfo();
    const QDate start = qv::dateFromSerial(fieldValue(m_ui->startEdit));
    auto preset = [&](qv::RecurrenceKind kind) {
        r = qv::RecurrenceInfo();
        r.recurrence = kind;
        r.periodicity = 1;
        r.count = -1;
    };
    using K = qv::RecurrenceKind;
    if (item == 0 || (item == 1 && r.recurrence != K::Daily)) {
        preset(K::Daily);
        r.dayType = qv::DayType::EveryDay;
    } else if (item == 2 && (r.recurrence != K::Weekly || FRecurrence.Repeat != QLatin1String("2"))) {
        preset(K::Weekly);
        r.occurDays = 1u << (start.dayOfWeek() % 7);
    } else if (item == 3 && r.recurrence != K::Monthly) {
        preset(K::Monthly);
        r.dayType = qv::DayType::Day;
        r.dayNumber = start.day();
    } else if (item == 4 && r.recurrence != K::Yearly) {
        preset(K::Yearly);
        r.dayType = qv::DayType::Day;
        r.dayNumber = start.day();
        r.periodicity = start.month();
    }

    const bool hasExceptions =
        !FExceptionsAccepted && source && (source->hasExceptions() || EntryEditorForms().IsEntryEditorOpen(source));
    bool confirmed = false;
    if (EditRecurrence(*scratch, this, hasExceptions, &confirmed)) {
        LoadRecurrenceValues(scratch);
        {
            FlagScope loading(FLoading);
            {
                const QSignalBlocker quiet(m_ui->allDayBox);
                m_ui->allDayBox->setChecked(scratch->allDay());
            }
            ShowDates(scratch->start(), scratch->allDay() ? scratch->finish() - 1.0 : scratch->finish());
            FStart = fieldValue(m_ui->startEdit);
            FFinish = fieldValue(m_ui->endEdit);
            const int kind = RecurrenceItem(FRecurrence.Repeat);
            if (m_ui->recurrenceCombo->currentIndex() != kind)
                m_ui->recurrenceCombo->setCurrentIndex(kind);
            else
                cxComboBox2PropertiesChange();
        }
        if (confirmed)
            FExceptionsAccepted = true;
        FRecurrenceChanged = true;
        setModified();
    } else {
        setComboSilently(RecurrenceItem(FRecurrence.Repeat));
    }
    EntriesStorage().discard(scratch);
}

// ---- The note in two editors ----------------------------------------------------------------------------

void TAppointmentsFrm::SetStoredNote(const QByteArray& Stream, std::unique_ptr<NoteReadAhead> Reading) {
    m_storedNote = Stream;
    m_noteReading = std::move(Reading);
}

void TAppointmentsFrm::watchNote(qv::RichTextEditor* Editor) {
    QTextDocument* doc = Editor->document();
    // A user's edit leaves the document modified; the live spelling marks and the window's palette and
    // font reach the document too, but leave that flag alone.
    connect(doc, &QTextDocument::contentsChange, this, [this, Editor, doc] {
        if (!FLoading && !m_noteSyncing && doc->isModified())
            cxTextEdit1PropertiesChange(Editor);
    });
    connect(doc, &QTextDocument::modificationChanged, this, [this, Editor](bool modified) {
        if (modified && !FLoading && !m_noteSyncing)
            cxTextEdit1PropertiesChange(Editor);
    });
}

bool TAppointmentsFrm::LoadNote(const QByteArray& Stream, QString* Error) {
    FlagScope syncing(m_noteSyncing);
    qv::RichTextEditor* e = m_ui->generalNoteEdit;
    const bool shown = isVisible();
    // The scroll bar a note needs is put in place before the note, so that its coming does not
    // narrow the editor and have the note laid out a second time; a note that needs none gives
    // it back.
    if (shown)
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bool read = false;
    const std::unique_ptr<NoteReadAhead> reading = std::move(m_noteReading);
    if (reading && reading->stream().isSharedWith(Stream)) {
        // Read while the window was built; the editor takes its width, laying it out from its start
        // as far as it shows, and opens it at its start.
        QTextDocument* prepared = reading->take(Error);
        read = prepared;
        if (prepared) {
            e->adoptDocument(prepared);
            watchNote(e);
        }
    } else {
        QTextDocument* doc = e->document();
        // Read without a width the note is not laid out as it grows; given its width back it is laid
        // out as a whole document is, from its start and only as far as it is shown.
        doc->setPageSize(QSizeF(0, 0));
        read = e->loadNoteStream(Stream, Error);
        // The note opens at its start; the caret left at its end would also have the whole note laid
        // out to show it.
        e->setTextCursor(QTextCursor(doc));
        if (shown)
            e->setLineWrapColumnOrWidth(e->lineWrapColumnOrWidth()); // takes the width
    }
    if (shown)
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!read) {
        FUnreadableNote = Stream;
        return false;
    }
    // The Description tab's editor takes it only when the tab is first shown.
    m_pendingNote = Stream;
    m_descriptionFromGeneral = false;
    m_savedNote = Stream;
    m_savedNoteAt = m_noteChanges;
    return true;
}

void TAppointmentsFrm::copyNote(qv::RichTextEditor* From, qv::RichTextEditor* To) {
    // A copy of the document as it stands, never written out and read again, laid out once at the
    // editor's width: its scroll bar is put in place first, so that its coming does not narrow the
    // editor and have the note laid out a second time. It opens at its start.
    FlagScope syncing(m_noteSyncing);
    const bool shown = To->isVisible();
    if (shown) {
        // The tab's page has its size before the editor takes the note's width from it.
        if (QLayout* page = m_ui->pages->currentWidget()->layout())
            page->activate();
        To->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    To->adoptDocument(qv::rt::cloneDocument(From->document()));
    watchNote(To);
    To->setTextCursor(QTextCursor(To->document()));
    if (shown)
        To->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (To == m_ui->descriptionNoteEdit) {
        m_pendingNote.clear();
        m_descriptionFromGeneral = false;
    }
}

void TAppointmentsFrm::cxPageControl1PageChanging(int NewIndex) {
    const int old = m_lastTab;
    m_lastTab = NewIndex;
    if (old == NewIndex || NewIndex > 1 || old > 1)
        return;
    qv::RichTextEditor* from = old == 0 ? m_ui->generalNoteEdit : m_ui->descriptionNoteEdit;
    qv::RichTextEditor* to = old == 0 ? m_ui->descriptionNoteEdit : m_ui->generalNoteEdit;
    // The Description editor takes the note when its tab first shows, from the General editor that
    // read it.
    if (from->document()->isModified() ||
        (to == m_ui->descriptionNoteEdit && (!m_pendingNote.isEmpty() || m_descriptionFromGeneral)))
        copyNote(from, to);
    m_ui->generalNoteEdit->document()->setModified(false);
    m_ui->descriptionNoteEdit->document()->setModified(false);
    m_bars->UpdateRuler();
}

// ---- Buttons and closing --------------------------------------------------------------------------------

void TAppointmentsFrm::cxButton1Click() {
    SaveFromEditor(m_ui->okButton);
}

void TAppointmentsFrm::cxButton2Click() {
    m_ui->applyButton->setEnabled(false);
    m_closing = true;
    close();
}

void TAppointmentsFrm::cxButton3Click() {
    qv::RichTextEditor* editor = GetActiveEditor();
    const bool hadFocus = editor->hasFocus();
    const int caret = editor->textCursor().position();
    if (hadFocus)
        m_ui->applyButton->setFocus();
    SaveFromEditor(m_ui->applyButton);
    if (hadFocus) {
        QTextCursor c = editor->textCursor();
        c.setPosition(std::min(caret, editor->document()->characterCount() - 1));
        editor->setTextCursor(c);
        editor->setFocus();
    }
}

bool TAppointmentsFrm::AskToClose(bool AssumeYes) {
    if (!isModified())
        return true;
    int answer = IDYES;
    if (!AssumeYes) {
        const QString text = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Records message9"),
                                             QStringLiteral("The record was modified. Save changes?"));
        answer = qv::messageBox(text, MB_YESNOCANCEL | MB_ICONWARNING, this);
    }
    if (answer == IDYES && !SaveFromEditor(nullptr)) {
        // An entry that is gone can never take the changes, as the save said: the close goes on.
        if (!m_entryGone)
            return false;
        answer = IDNO;
    }
    if (answer == IDYES)
        return true;
    if (answer == IDNO) {
        m_ui->applyButton->setEnabled(false);
        return true;
    }
    return false;
}

void TAppointmentsFrm::closeEvent(QCloseEvent* event) {
    if (m_saving) {
        m_closeAfterSave = true;
        event->ignore();
        return;
    }
    if (!m_closing) {
        const qv::CloseQuestionScope asking(this);
        if (!AskToClose()) {
            event->ignore();
            return;
        }
    }
    m_closing = false;
    event->accept();
    FormClose();
    QMainWindow::closeEvent(event);
}

void TAppointmentsFrm::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_bars)
        m_bars->StoreLastColors();
    hide();
    if (m_shownOnce) {
        // Toolbars never made have kept the stored layout; an empty one would lose it.
        if (findChild<QToolBar*>())
            WriteEntryToolbarsLayout(m_barsDock->saveState());
        SaveEntryFormBounds(this);
    }
    qv::app::unregisterForm(this);
    UnregisterColorSchemeWindow(this);
    emit editorClosed(this);
}

// ---- Keys -----------------------------------------------------------------------------------------------

bool TAppointmentsFrm::eventFilter(QObject* watched, QEvent* event) {
    // The filter also sits on the dialogs, message boxes and drop-downs this window opens (they are
    // its children); a key pressed in one of them belongs to that window, not to this one.
    const auto* widget = qobject_cast<QWidget*>(watched);
    const bool ownWindow = widget && widget->window() == this;
    if (event->type() == QEvent::ShortcutOverride && ownWindow) {
        // The window's own keys come before any shortcut of the same keys.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        const bool own = (mods == Qt::ControlModifier && (key->key() == Qt::Key_S || key->key() == Qt::Key_Tab)) ||
                         (mods == Qt::NoModifier && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F1));
        if (own && !QApplication::activePopupWidget())
            event->accept();
    } else if (event->type() == QEvent::KeyPress && ownWindow && watched == QApplication::focusWidget()) {
        // Once, where the key arrives; not again as it travels up to the parents.
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key))
            return true;
        if (watched == m_ui->generalNoteEdit && m_bars->RunShortcut(key))
            return true;
    } else if (event->type() == QEvent::ChildAdded) {
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            w->installEventFilter(this);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TAppointmentsFrm::FormKeyDown(QKeyEvent* event) {
    FKeyHandled = false;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Tab && mods == Qt::ControlModifier) {
        m_ui->okButton->setFocus();
        return true;
    }
    if (event->key() == Qt::Key_S && mods == Qt::ControlModifier) {
        if (!m_ui->applyButton->isEnabled())
            return false;
        FKeyHandled = true;
        cxButton3Click();
        return true;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // A drop-down of a field closes first.
        if (QApplication::activePopupWidget())
            return false;
        FKeyHandled = true;
        close();
        return true;
    }
    if (event->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        ShowHelpTopic(3);
        return true;
    }
    return false;
}

// ---- What the main window writes into an open editor ------------------------------------------------------

bool TAppointmentsFrm::startDateEnabled() const {
    return m_ui->startEdit->isEnabled();
}

void TAppointmentsFrm::restoreAndRaise() {
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)));
    showNormal();
    raise();
    activateWindow();
}

void TAppointmentsFrm::setSubject(const QString& text) {
    const QSignalBlocker quiet(m_ui->subjectEdit);
    m_ui->subjectEdit->setText(text);
    showSubjectInCaption(text);
}

// The caption names the entry as far as a title bar can show it: a title of any length costs the
// window manager and every keystroke in the Subject no more than a short one.
void TAppointmentsFrm::showSubjectInCaption(const QString& subject) {
    const QString untitled = RichTextActionsDM ? RichTextActionsDM->FUntitledText : QStringLiteral("Untitled");
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const int room = shownOn ? shownOn->availableGeometry().width() : 1920;
    setWindowTitle(FitTextToWidth(subject.isEmpty() ? untitled : subject, font(), room) +
                   QStringLiteral(" - Quorvel"));
}

void TAppointmentsFrm::setCompleted(bool completed) {
    const QSignalBlocker quiet(m_ui->completedBox);
    m_ui->completedBox->setChecked(completed);
}

void TAppointmentsFrm::setDates(bool allDay, double start, double finish) {
    FlagScope loading(FLoading);
    {
        const QSignalBlocker quiet(m_ui->allDayBox);
        m_ui->allDayBox->setChecked(allDay);
    }
    FStart = start;
    FFinish = finish;
    ShowDates(start, finish);
}

void TAppointmentsFrm::setOccurrenceRow(const QString& entryID) {
    FEntryID = entryID;
    FIsNewRecord = false;
}
