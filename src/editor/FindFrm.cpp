/*
 * Searches the stored entries in short slices on the window's own thread and lists the hits, which
 * can then be opened, selected in the main window or printed. cxButton1Click saves the options,
 * creates m_search and starts a timer; SearchSlice then reads rows and appends the new hits until
 * the rows run out, the user stops it or an error is thrown, and all three end in FinishSearch.
 * m_search doubles as the running flag, so the state of the buttons depends on when it is reset. A
 * listed row keeps the entry's id, and OpenFoundRecord looks the record up afresh. The window
 * deletes itself on closing, so the pointer kept at the end is a QPointer.
 */
#include "editor/FindFrm.h"

#include "app/ColorScheme.h"
#include "app/FittedTextDelegate.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "editor/EntrySearch.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SearchSettings.h"
#include "mainwin/MainFrm.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WholeText.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "ui_FindFrm.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <cmath>

Q_LOGGING_CATEGORY(lcFindFrm, "qv.editor")

namespace {

// Both roles are set on column 0 of a row. With the id stored there a row can still be opened
// after the search object, and the hits it held, have been freed.
constexpr int kIdRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectColumnWidth = 20;
// Rows read per slice, and how long a slice may keep the window from answering.
constexpr int kRowsPerStep = 256;
constexpr int kSliceMs = 30;

// Spaces and control characters off both ends.
QString trimmedText(const QString& s) {
    // The two ends close in on each other and b stops at e, so a string of blanks gives an empty
    // result. For "  ab " b stops at 2 and e at 4, and mid(2, 2) is "ab". QString::trimmed would
    // differ: it leaves control characters such as a NUL in place.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// The row icons: 0 an entry, 6 "select it in the grid"; the others are not used.
QIcon listImage(const QWidget* w, int index) {
    return w->style()->standardIcon(index == 6 ? QStyle::SP_ArrowRight : QStyle::SP_FileIcon);
}

// Serves two cases in OpenFoundRecord: the id has no row in the table, or its series has no
// occurrence left to show.
void recordNotFound() {
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Records message4"),
                                   QStringLiteral("Record not found.")),
                   MB_OK | MB_ICONWARNING);
}

} // namespace

TFindFrm::TFindFrm(QWidget* parent) : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::TFindFrm>()) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    // Closing destroys the window, so code that keeps a pointer to it needs one that clears
    // itself.
    setAttribute(Qt::WA_DeleteOnClose);
    m_sliceTimer = new QTimer(this);
    // A zero interval fires as soon as the event loop has dealt with its waiting events. That gap
    // between two slices is where clicks on Stop, typing and repaints get their turn.
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &TFindFrm::SearchSlice);
    // One button does both jobs: its caption is Find when idle and Stop during a search, and
    // Searching() decides which of the two a click means.
    connect(m_ui->findButton, &QPushButton::clicked, this, [this] {
        if (Searching())
            StopSearch();
        else
            cxButton1Click();
    });
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->printButton, &QPushButton::clicked, this, &TFindFrm::cxButton3Click);
    connect(m_ui->searchCombo, &QComboBox::editTextChanged, this, &TFindFrm::cxComboBox3PropertiesChange);
    connect(m_ui->resultsList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenItem(item, 1); });
    // Keys and focus changes go to the list itself, but mouse events go to its viewport, so
    // eventFilter has to watch both.
    m_ui->resultsList->installEventFilter(this);
    m_ui->resultsList->viewport()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and the hand cursor over the
    // right-hand icon would not show.
    m_ui->resultsList->viewport()->setMouseTracking(true);
    // A title is drawn as far as its row shows it: it may be a million characters long.
    m_ui->resultsList->setItemDelegate(new TFittedTextDelegate(m_ui->resultsList));
    QHeaderView* header = m_ui->resultsList->header();
    // A stretched last section would override the fixed width of the icon column; the title column
    // is to take all the spare width instead.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, kSelectColumnWidth);
    FormCreate();
    // The callbacks registered here and below capture this, so the destructor has to take both out
    // again.
    qv::app::registerForm(this, qv::app::FormRank::FindFrm, [this] { ApplyLanguage(); });
    RegisterColorSchemeWindow(QStringLiteral("FindFrm"), this, [this] { ApplyColorScheme(); });
    if (mainFrm()) {
        // The main window's Show Completed sets this window's box while it is open.
        if (QAction* showCompleted = mainFrm()->showCompletedAction())
            connect(showCompleted, &QAction::toggled, m_ui->showCompletedBox, &QCheckBox::setChecked);
        // The program creates this window without a parent, so Qt would not delete it along with
        // the main window. Passing this as the context drops the connection if the Find window is
        // closed first.
        connect(mainFrm(), &QObject::destroyed, this, [this] { delete this; });
    }
}

// Runs on closing and on the deletion that follows the main window's end, so neither path leaves a
// registered callback that points to a destroyed window.
TFindFrm::~TFindFrm() {
    qv::app::unregisterForm(this);
    UnregisterColorSchemeWindow(this);
}

// Puts the window in its starting state: the text and options of the last search, then the
// captions, then the buttons that depend on them.
void TFindFrm::FormCreate() {
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_ui->findIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    ApplyColorScheme();
    // Opens at least this large; the layout keeps the minimum, so that a longer translation widens it.
    resize(minimumSizeHint().expandedTo(QSize(359, 320)));
    // The last search is kept in RichTextActionsDM, which is how it survives this window's
    // deletion on closing. Without that object the boxes keep the layout's state, except that
    // searching in descriptions is switched on.
    if (TRichTextActionsDM* dm = RichTextActionsDM) {
        m_ui->searchCombo->addItems(dm->FSearchHistory);
        m_ui->searchCombo->setEditText(dm->FLastSearchText);
        m_ui->wholeWordsBox->setChecked(dm->FWholeWords);
        m_ui->matchCaseBox->setChecked(dm->FMatchCase);
        m_ui->searchDescriptionBox->setChecked(dm->FSearchDescription);
    } else {
        m_ui->searchDescriptionBox->setChecked(true);
    }
    m_ui->showCompletedBox->setChecked(mainFrm() ? mainFrm()->showCompleted() : true);
    ApplyLanguage();
    // If no text was restored, the combo may have sent no change signal, so the Find button's
    // state is set here directly.
    cxComboBox3PropertiesChange();
    m_ui->printButton->setEnabled(false);
}

void TFindFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    m_ui->contentPanel->SetColor(palette().color(QPalette::Window));
    m_ui->contentPanel->SetBorders(false);
    QPalette shadow = m_ui->resultsDivider->palette();
    shadow.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    m_ui->resultsDivider->setPalette(shadow);
    m_ui->searchDivider->setPalette(shadow);
}

// Can run at any time, also during a search. It first sets the English texts and then overwrites
// them if a language file is loaded, so going back to no language file restores English.
void TFindFrm::ApplyLanguage() {
    // Has to be read before FResultsHeading is replaced, as it compares the label with the heading
    // in the old language. A label that shows a finished count is left as it is, and the next
    // search writes it in the new language.
    const bool showingHeading = m_ui->resultsLabel->text() == FResultsHeading;
    FResultsHeading = QStringLiteral("Search results:");
    FFoundText = QStringLiteral("Found %s record(s)");
    FSearchingText = QStringLiteral("Search...");
    m_stopText = QStringLiteral("Stop");
    m_unreadNotesText = QStringLiteral("%s note(s) could not be read.");
    m_showInRecordsText = QStringLiteral("Show in Records");
    setWindowTitle(QStringLiteral("Find"));
    QString showCompleted = QStringLiteral("Show Completed");
    if (mainFrm())
        if (QAction* a = mainFrm()->showCompletedAction())
            showCompleted = a->toolTip();
    m_ui->showCompletedBox->setText(showCompleted);
    if (LanguageFile()) {
        const auto text = [](const char* section, const char* key) {
            return ReadLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
        };
        setWindowTitle(text("Toolbars", "Find"));
        m_ui->findButton->setText(text("Toolbars", "Find"));
        m_ui->printButton->setText(text("Toolbars", "Print"));
        m_ui->closeButton->setText(text("Buttons", "Close"));
        m_ui->searchLabel->setText(AddColon(text("Find and Replace", "Text to find")));
        m_ui->wholeWordsBox->setText(text("Find and Replace", "Whole words only"));
        m_ui->matchCaseBox->setText(text("Find and Replace", "Case sensitive"));
        m_ui->searchDescriptionBox->setText(text("Find and Replace", "Search in description"));
        FResultsHeading = AddColon(text("Find and Replace", "Search results"));
        const QString found =
            GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message6"), FFoundText);
        // A translation that lost its place for the number would hide the count.
        if (found.contains(QLatin1String("%s")))
            FFoundText = found;
        FSearchingText = AddEllipsis(text("Toolbars", "Search"));
        m_stopText = text("Buttons", "Stop");
        const QString unread =
            GetLanguageText(QStringLiteral("Find and Replace"), QStringLiteral("Notes not read"), m_unreadNotesText);
        if (unread.contains(QLatin1String("%s")))
            m_unreadNotesText = unread;
        m_showInRecordsText = text("Find and Replace", "Show in Records");
    } else {
        m_ui->findButton->setText(QStringLiteral("Find"));
        m_ui->printButton->setText(QStringLiteral("Print"));
        m_ui->closeButton->setText(QStringLiteral("Close"));
        m_ui->searchLabel->setText(QStringLiteral("Text to find:"));
        m_ui->wholeWordsBox->setText(QStringLiteral("Whole words only"));
        m_ui->matchCaseBox->setText(QStringLiteral("Case sensitive"));
        m_ui->searchDescriptionBox->setText(QStringLiteral("Search in description"));
    }
    if (showingHeading || m_ui->resultsLabel->text().isEmpty())
        m_ui->resultsLabel->setText(FResultsHeading);
    // The code above has just given the button its Find caption, so a running search needs its
    // Stop and progress texts put back.
    if (Searching()) {
        m_ui->findButton->setText(m_stopText);
        m_ui->resultsLabel->setText(FSearchingText);
    }
    setAccessibleName(windowTitle());
    // The names are copied from the captions, so this has to follow all the setText calls above.
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(m_ui->findButton), static_cast<QAbstractButton*>(m_ui->closeButton),
          static_cast<QAbstractButton*>(m_ui->printButton), static_cast<QAbstractButton*>(m_ui->searchDescriptionBox),
          static_cast<QAbstractButton*>(m_ui->wholeWordsBox), static_cast<QAbstractButton*>(m_ui->matchCaseBox),
          static_cast<QAbstractButton*>(m_ui->showCompletedBox)})
        b->setAccessibleName(b->text());
    m_ui->searchLabel->setAccessibleName(m_ui->searchLabel->text());
    qv::setBoxName(m_ui->searchCombo, m_ui->searchLabel->text());
    m_ui->resultsList->setAccessibleName(FResultsHeading);
    // The header is not drawn, but a screen reader names the columns by it.
    m_ui->resultsList->setHeaderLabels(
        {ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Title"), QStringLiteral("Title")),
         m_showInRecordsText});
    // Each row holds its own copy of the icon's spoken text, so rows already listed have to be
    // updated one by one.
    for (int i = 0; i < m_ui->resultsList->topLevelItemCount(); ++i)
        m_ui->resultsList->topLevelItem(i)->setData(1, Qt::AccessibleTextRole, m_showInRecordsText);
}

// Only the first place is filled, and a pattern without one comes back unchanged. With "Found %s
// record(s)" and 12 the place is at index 6, and its two characters give way to "12": "Found 12
// record(s)".
QString TFindFrm::FoundCountText(const QString& Pattern, int Count) {
    QString text = Pattern;
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, QString::number(Count));
    return text;
}

// Does nothing during a search: the button means Stop then, and has to stay enabled even if the
// user empties the text box.
void TFindFrm::cxComboBox3PropertiesChange() {
    if (!Searching())
        m_ui->findButton->setEnabled(!trimmedText(m_ui->searchCombo->currentText()).isEmpty());
}

void TFindFrm::UpdateSearchHistory(QStringList& List, QComboBox* Combo) {
    const QString typed = Combo->currentText();
    if (!AddToHistory(List, typed))
        return;
    // Clearing the combo also clears its edit line, and adding items can put the first of them
    // there. The text was therefore saved beforehand and is put back if it differs.
    Combo->clear();
    Combo->addItems(List);
    if (Combo->currentText() != typed)
        Combo->setEditText(typed);
}

// Passing the list as the parent appends the row at the end, so rows stand in the order of the
// hits. OpenItem accepts only rows whose ImageIndex is 0.
void TFindFrm::AddResultItem(int ImageIndex, const QString& Title, qint64 Id) {
    auto* item = new QTreeWidgetItem(m_ui->resultsList);
    item->setText(0, Title);
    item->setIcon(0, listImage(this, ImageIndex));
    item->setData(0, kIdRole, Id);
    item->setData(0, kImageRole, ImageIndex);
    item->setIcon(1, listImage(this, 6));
    item->setData(1, Qt::AccessibleTextRole, m_showInRecordsText);
}

void TFindFrm::cxButton1Click() {
    const QString typed = m_ui->searchCombo->currentText();
    // Trimming serves this test alone. The search receives the text as typed, with its leading and
    // trailing spaces.
    if (trimmedText(typed).isEmpty() || Searching())
        return;
    // Saved before the search starts, so the text and options are remembered even if it cannot
    // start.
    if (TRichTextActionsDM* dm = RichTextActionsDM) {
        dm->FLastSearchText = typed;
        UpdateSearchHistory(dm->FSearchHistory, m_ui->searchCombo);
        dm->FMatchCase = m_ui->matchCaseBox->isChecked();
        dm->FWholeWords = m_ui->wholeWordsBox->isChecked();
        dm->FSearchDescription = m_ui->searchDescriptionBox->isChecked();
        SaveSearchSettings();
    }
    m_ui->resultsList->clear();
    // Counts how many of the search's hits are already listed, so it has to return to 0 together
    // with the list. Left at 5, it would make the next search skip its first five hits.
    m_shownHits = 0;
    m_ui->printButton->setEnabled(false);
    m_ui->resultsLabel->setText(FSearchingText);
    TEntrySearchOptions options;
    options.text = typed;
    options.matchCase = m_ui->matchCaseBox->isChecked();
    options.wholeWords = m_ui->wholeWordsBox->isChecked();
    options.searchDescription = m_ui->searchDescriptionBox->isChecked();
    options.showCompleted = m_ui->showCompletedBox->isChecked();
    // Without an open database the search ends at once, with no search object, and the label
    // reports 0 records.
    if (!databasesDM() || !databasesDM()->ADOConnection1.isConnected()) {
        FinishSearch(false);
        return;
    }
    try {
        m_search = std::make_unique<TEntrySearch>(databasesDM()->ADOConnection1, EntriesStorage(), options);
    } catch (const std::exception& e) {
        // A constructor that throws leaves m_search null. FinishSearch then sets the label and the
        // buttons before the message appears.
        qCWarning(lcFindFrm) << "search not started:" << e.what();
        FinishSearch(false);
        ShowExceptionMessage(e);
        return;
    }
    setCursor(Qt::BusyCursor);
    // With no rows the range still ends at 1, because a range from 0 to 0 turns a Qt progress bar
    // into a busy indicator.
    m_ui->searchProgress->setRange(0, std::max(1, m_search->Total()));
    m_ui->searchProgress->setValue(0);
    m_ui->findButton->setText(m_stopText);
    m_ui->findButton->setAccessibleName(m_stopText);
    m_ui->findButton->setEnabled(true);
    m_sliceTimer->start();
}

void TFindFrm::SearchSlice() {
    if (!m_search)
        return;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    try {
        // The clock is read only between steps, so a slice does at least one step and can overrun
        // the limit by part of one. If a step takes 12 ms, steps start at 0, 12 and 24 ms and the
        // slice ends at 36.
        while (more && clock.elapsed() < kSliceMs)
            more = m_search->Step(kRowsPerStep);
    } catch (const std::exception& e) {
        qCWarning(lcFindFrm) << "search ended by an error:" << e.what();
        // Stops the timer before the message is shown: should the message run an event loop of its
        // own, another slice would otherwise start meanwhile. Rows listed by earlier slices stay
        // and are counted.
        FinishSearch(true);
        ShowExceptionMessage(e);
        return;
    }
    // Hits() grows over the whole search, and m_shownHits marks where the last slice stopped: with
    // 3 listed and 5 found, items 3 and 4 are added. The reference points into m_search, so it
    // must not be used after FinishSearch.
    const auto& hits = m_search->Hits();
    // Painting is held back while rows are added, so a slice with many hits repaints the list once
    // and not row by row.
    m_ui->resultsList->setUpdatesEnabled(false);
    for (; m_shownHits < int(hits.size()); ++m_shownHits)
        AddResultItem(0, hits[std::size_t(m_shownHits)].title, hits[std::size_t(m_shownHits)].id);
    m_ui->resultsList->setUpdatesEnabled(true);
    // Capped at the maximum, so a row count above the total taken at the start leaves the bar full
    // and not out of range.
    m_ui->searchProgress->setValue(std::min(m_search->RowsRead(), m_ui->searchProgress->maximum()));
    if (!more)
        FinishSearch(false);
}

void TFindFrm::StopSearch() {
    if (Searching())
        FinishSearch(true);
}

// The common end of every search, including one that could not start, in which case m_search is
// null.
void TFindFrm::FinishSearch(bool Stopped) {
    Q_UNUSED(Stopped);
    m_sliceTimer->stop();
    // The number of unread notes has to be fetched before the reset frees the search. The reset in
    // turn has to precede the two button updates below, as both test Searching(): otherwise Find
    // would keep its old state and Print would stay disabled.
    const int unread = m_search ? m_search->UnreadNotes() : 0;
    m_search.reset();
    m_ui->searchProgress->setValue(m_ui->searchProgress->maximum());
    unsetCursor();
    // The count is that of the rows listed. With 12 rows and 2 unread notes the English label is
    // "Found 12 record(s) 2 note(s) could not be read."
    QString label = FoundCountText(FFoundText, m_ui->resultsList->topLevelItemCount());
    if (unread > 0)
        label += QLatin1Char(' ') + FoundCountText(m_unreadNotesText, unread);
    m_ui->resultsLabel->setText(label);
    m_ui->searchProgress->setValue(0);
    m_ui->findButton->setText(
        LanguageFile() ? ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Find"), QStringLiteral("Find"))
                       : QStringLiteral("Find"));
    m_ui->findButton->setAccessibleName(m_ui->findButton->text());
    cxComboBox3PropertiesChange();
    UpdatePrintButton();
    // Moving the focus to the first row lets Enter open it straight away; eventFilter takes the
    // default mark off the Find button when the list gains the focus.
    if (m_ui->resultsList->topLevelItemCount() > 0) {
        m_ui->resultsList->setCurrentItem(m_ui->resultsList->topLevelItem(0));
        m_ui->resultsList->setFocus();
    }
}

// Item is null when Enter is pressed in a list without a current row.
void TFindFrm::OpenItem(QTreeWidgetItem* Item, int Mode) {
    if (!Item || Item->data(0, kImageRole).toInt() != 0)
        return;
    OpenFoundRecord(QString::number(Item->data(0, kIdRole).toLongLong()), Mode);
}

void TFindFrm::OpenFoundRecord(const QString& Id, int Mode) {
    if (!databasesDM() || !mainFrm())
        return;
    try {
        // This is the program's own calendar table and not a copy, so locating a record here moves
        // the current row for its other users too.
        qv::db::Table& table = databasesDM()->ADOTableCalendar;
        bool numeric = false;
        const qint64 key = Id.toLongLong(&numeric);
        // The list may be older than the data: refreshing before the lookup lets an entry deleted
        // since the search be reported as not found.
        if (table.isActive())
            table.refresh();
        // The order matters: locate() comes last, so it runs only with a numeric id and an open
        // table. When it succeeds it also makes the record current, and the value() calls below
        // read from that row.
        if (Id.isEmpty() || !numeric || !table.isActive() || !table.locate(key)) {
            recordNotFound();
            return;
        }
        // GoToEntry is given whole days: floor drops the fraction, so 45000.75 becomes 45000.
        const double first = std::floor(table.value(QStringLiteral("B_Date")).toDouble());
        const double last = std::floor(table.value(QStringLiteral("End_Date")).toDouble());
        // There are three kinds of record: one that does not repeat, one occurrence stored
        // separately under its owner with its own index, and the series itself. The series row
        // alone does not say which occurrence to show, so the last branch works that out.
        if (table.value(QStringLiteral("Repeat")).toString() == QLatin1String("0")) {
            mainFrm()->GoToEntry(Id, false, 0, first, last, Mode, true);
        } else if (table.value(QStringLiteral("OwnerID")).toLongLong() != 0) {
            mainFrm()->GoToEntry(Id, true, table.value(QStringLiteral("RecurrenceIndex")).toInt(), first, last, Mode,
                                 true);
        } else {
            const TSeriesRow row{key, table.value(QStringLiteral("Per_Type")).toString(),
                                 table.value(QStringLiteral("Repeat_Count")).toInt()};
            qv::SchedulerEvent* series = nullptr;
            // n counts from 0 while occurrence() counts from 1, so n = 0 asks for occurrence 1. A
            // negative n means that no occurrence is left.
            const int n = FindFirstLiveOccurrence(EntriesStorage(), row, &series);
            double start = 0;
            if (n < 0 || !series || !series->calculator().occurrence(n + 1, &start)) {
                recordNotFound();
                return;
            }
            // The end follows from the occurrence's own start: a start of 45000.5 and a duration
            // of 0.75 give 45001.25, so the entry covers days 45000 to 45001.
            const double finish = start + series->calculator().duration();
            mainFrm()->GoToEntry(Id, true, n, std::floor(start), std::floor(finish), Mode, true);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

void TFindFrm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    UpdatePrintButton();
}

void TFindFrm::UpdatePrintButton() {
    // Without the report window there is nowhere to print the list to.
    m_ui->printButton->setEnabled(!Searching() && m_ui->resultsList->topLevelItemCount() > 0 && qv::app::report());
}

// Builds the report in a local document: a heading, an empty line and a table with one row per
// listed entry. The document lasts only until ShowReport returns.
void TFindFrm::cxButton3Click() {
    ReportServices* report = qv::app::report();
    if (!report || report->ReportWindowBusy())
        return;
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat keywords;
    keywords.setFontFamilies({QStringLiteral("Arial")});
    keywords.setFontPointSize(10);
    keywords.setFontWeight(QFont::Bold);
    keywords.setFontItalic(true);
    keywords.setForeground(QColor(0x03, 0x7E, 0xE2));
    c.setBlockCharFormat(keywords);
    c.insertText(FResultsHeading, keywords);
    c.insertBlock(QTextBlockFormat(), keywords);
    c.insertBlock(QTextBlockFormat(), keywords);
    const int rows = m_ui->resultsList->topLevelItemCount();
    qv::rt::TableStyle style;
    style.color = clWhite;
    style.borderColor = style.cellBorderColor = qv::rgbColor(0xF4, 0xF4, 0xF4);
    style.borderWidth = style.cellBorderWidth = 1;
    style.widthPercent = 100;
    style.cellPadding = 2;
    // Row 0 is the header, so there is one row more than there are results, and result i goes into
    // row i + 1. An empty list would still give the header row.
    QTextTable* table = qv::rt::insertTable(c, rows + 1, 2, style);
    QTextTableFormat tf = table->format();
    // Fixes the icon column at 20 and leaves the title column the remaining width. format()
    // returns a copy, so the change counts only once setFormat is called.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 20), QTextLength()});
    table->setFormat(tf);
    QTextCharFormat subheading = keywords;
    subheading.setForeground(Qt::black);
    for (int col = 0; col < 2; ++col) {
        QTextTableCell cell = table->cellAt(0, col);
        QTextCharFormat f = cell.format();
        f.setBackground(QColor(0xF4, 0xF4, 0xF4));
        cell.setFormat(f);
    }
    QTextCursor title = table->cellAt(0, 1).firstCursorPosition();
    title.insertText(QStringLiteral("Title"), subheading);
    qv::rt::setCellVerticalAlignment(table, 0, 1, Qt::AlignVCenter);
    // The icon is encoded as PNG once and the same bytes are used for all rows. The inner block
    // closes the buffer before they are read.
    QByteArray icon;
    {
        QBuffer buffer(&icon);
        buffer.open(QIODevice::WriteOnly);
        listImage(this, 0).pixmap(16, 16).toImage().save(&buffer, "PNG");
    }
    for (int i = 0; i < rows; ++i) {
        QTextCursor picture = table->cellAt(i + 1, 0).firstCursorPosition();
        qv::rt::insertPicture(picture, icon);
        QTextCursor text = table->cellAt(i + 1, 1).firstCursorPosition();
        // The empty format keeps the titles from inheriting the bold, italic, coloured style of
        // the heading.
        text.insertText(m_ui->resultsList->topLevelItem(i)->text(0), QTextCharFormat());
        qv::rt::setCellVerticalAlignment(table, i + 1, 1, Qt::AlignVCenter);
    }
    doc.setModified(false);
    report->ShowReport(doc);
}

// A key arrives here when the focused control has not used it. Enter in the list does not come
// this far, because eventFilter consumes it. Enter is also ignored during a search, as the click
// would then mean Stop.
void TFindFrm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F1:
        ShowHelpTopic(14);
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Find is the default button, except while the list has the focus (Enter opens there).
        if (!m_ui->resultsList->hasFocus() && m_ui->findButton->isEnabled() && !Searching()) {
            m_ui->findButton->click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

bool TFindFrm::eventFilter(QObject* Watched, QEvent* Event) {
    QTreeWidget* list = m_ui->resultsList;
    if (Watched == list) {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                OpenItem(list->currentItem(), 1);
                // Consuming the key keeps the tree from acting on it as well.
                return true;
            }
        } else if (Event->type() == QEvent::FocusIn) {
            m_ui->findButton->setDefault(false);
        } else if (Event->type() == QEvent::FocusOut) {
            m_ui->findButton->setDefault(true);
        }
    } else if (Watched == list->viewport()) {
        if (Event->type() == QEvent::MouseMove || Event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(Event);
            const QPoint p = me->position().toPoint();
            QTreeWidgetItem* item = list->itemAt(p);
            // The header is hidden but still keeps the column positions. With column 1 starting at
            // 300, a click at x = 299 belongs to the title and one at 300 to the icon.
            const bool onSelectIcon =
                item && p.x() >= list->header()->sectionViewportPosition(1) && item->data(0, kImageRole).toInt() == 0;
            if (Event->type() == QEvent::MouseMove) {
                if (onSelectIcon)
                    SetHandCursor(list->viewport());
                else
                    list->viewport()->unsetCursor();
            } else if (onSelectIcon && me->button() == Qt::LeftButton) {
                // The press is consumed below, so the tree does not see it and the row has to be
                // made current here.
                list->setCurrentItem(item);
                OpenItem(item, 2);
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Ends a running search while the controls that FinishSearch writes to still exist.
void TFindFrm::closeEvent(QCloseEvent* e) {
    StopSearch();
    QWidget::closeEvent(e);
}

namespace {

// The program's one Find window, while it is open.
QPointer<TFindFrm>& programFindForm() {
    // Becomes null by itself when the window is destroyed, so the next Find command creates a new
    // window and does not reuse a dead pointer.
    static QPointer<TFindFrm> form;
    return form;
}

} // namespace

TFindFrm* findForm() {
    return programFindForm().data();
}

void RegisterFindWindow() {
    class TFindWindow : public FindWindowServices {
    public:
        QWidget* openFindWindow() override { return findForm(); }
        QWidget* createFindWindow() override {
            // An open window is returned as it is, which is what keeps it to one at a time.
            if (!programFindForm())
                programFindForm() = new TFindFrm;
            return programFindForm().data();
        }
    };
    // Static because only its address is handed over, and that has to stay valid after this
    // function returns.
    static TFindWindow window;
    qv::app::setFindWindow(&window);
}
