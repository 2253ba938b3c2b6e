/*
 * Runs the export dialog: it takes a format, a file and a range of days, checks them and hands the
 * work to the CSV, XML or database writer. The format's index in the combo box drives the rest:
 * extension, filter, default name, whether the dates apply and which writer runs. An export runs
 * inside the click handler while step lets the window repaint. m_busy is set for that time, and
 * the cancel and close paths test it so that the dialog outlives its writer. Dates and file name
 * are set afresh whenever the program shows the dialog.
 */
#include "exchange/ExportFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/Localization.h"
#include "app/OptionsControls.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "exchange/CsvWriter.h"
#include "exchange/DatabaseExport.h"
#include "exchange/OwnFiles.h"
#include "exchange/XmlWriter.h"
#include "mainwin/MainFrm.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DateSerial.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/DateEditButtons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TypedDateEdit.h"
#include "store/DatabasesDM.h"
#include "store/DatabasesExp.h"
#include "store/EntryStorage.h"
#include "ui_ExportFrm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>

#include <cerrno>

// The category is defined in DatabaseExport.cpp at global scope, so this declaration has to stay
// outside any namespace.
Q_DECLARE_LOGGING_CATEGORY(lcExport)

namespace {

// These are positions in the format combo box and in the two arrays below; the order of all of
// them must change together.
constexpr int kCsv = 0, kXml = 1, kQvd = 2, kDvt = 3;
const char* const kExtensions[] = {".csv", ".xml", ".qvd", ".dvt"};
// Each pattern ends its combo box item, and filter() cuts it off again by length, so an item must
// not end in anything else.
const char* const kPatterns[] = {" (*.CSV)", " (*.XML)", " (*.QVD)", " (*.DVT)"};
// The day before which a date field holds no date.
const QDate kNoDate(1899, 12, 31);

// Without a main window (the dialog on its own) the folder lives here.
QString g_lastDataFolder;

// Everything up to and including the last separator; empty for a bare name.
QString folderPart(const QString& path) {
    // The separator is kept, so a file name can be appended directly: "/home/a/Calendar.csv" gives
    // "/home/a/".
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : path.left(at + 1);
}

QString filePart(const QString& path) {
    return path.mid(folderPart(path).size());
}

} // namespace

// The combo box is filled and the dates are set before any signal is connected, so the handlers do
// not run on a half-built dialog. ApplyLanguage comes last and replaces the item texts in place,
// for which the four items must already exist.
TExportFrm::TExportFrm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TExportFrm>()), m_databases(std::make_unique<TDatabasesEx>()) {
    SetUpDialog(this, QStringLiteral("ExportFrm"));
    m_ui->setupUi(this);
    m_ui->exportIcon->setPixmap(style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(32, 32));
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    m_ui->formatCombo->addItems({QStringLiteral("Text files (*.CSV)"), QStringLiteral("XML documents (*.XML)"),
                                 QStringLiteral("Quorvel databases (*.QVD)"),
                                 QStringLiteral("Drevant databases (*.DVT)")});
    for (qv::TypedDateEdit* field : {m_ui->startDateEdit, m_ui->endDateEdit}) {
        field->setDisplayFormat(qv::exchange::fourDigitYearFormat(QLocale().dateFormat(QLocale::ShortFormat)));
        // The least date shows as a blank field: what the database formats leave in it.
        field->setMinimumDate(kNoDate);
        // A space, because Qt takes an empty special text as having none and would show the least
        // date itself.
        field->setSpecialValueText(QStringLiteral(" "));
        field->setDate(QDate::currentDate());
        qv::addNowTodayButtons(field, {});
        // textEdited reports only what the user types, so the date set here does not call this
        // handler again.
        connect(field->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [field](const QString& text) {
            if (text.trimmed().isEmpty())
                field->setDate(QDate::currentDate());
        });
        connect(field, &qv::TypedDateEdit::editingFinished, this, [field] {
            // A disabled field is left blank on purpose, as the database formats have no range; an
            // enabled one must hold a real date.
            if (field->isEnabled() && field->date() <= kNoDate)
                field->setDate(QDate::currentDate());
        });
    }

    connect(m_ui->formatCombo, &QComboBox::currentIndexChanged, this, &TExportFrm::cxComboBox1PropertiesChange);
    connect(m_ui->fileEdit, &TButtonEdit::buttonClicked, this, &TExportFrm::cxButtonEdit1PropertiesButtonClick);
    // A bare file name stores an empty folder, which makes the next change of format fall back to
    // the program's Export folder.
    connect(m_ui->fileEdit, &TButtonEdit::editValueChanged, this,
            [this] { setLastDataFolder(folderPart(m_ui->fileEdit->text())); });
    connect(m_ui->exportButton, &QPushButton::clicked, this, &TExportFrm::cxButton1Click);
    // Goes to the override, so the busy check also covers this button and the Escape key.
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &TExportFrm::reject);
    RegisterColorSchemeWindow(QStringLiteral("ExportFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    ApplyLanguage();
}

TExportFrm::~TExportFrm() {
    // The base class hides the window as it goes, which takes the focus out of the file box: its
    // last edit must not reach this window, half gone by then.
    m_ui->fileEdit->disconnect(this);
}

QString TExportFrm::lastDataFolder() {
    return mainFrm() ? mainFrm()->lastDataFolder() : g_lastDataFolder;
}

// Must choose between the main window and the local variable just as lastDataFolder() does, or a
// stored folder would not be read back.
void TExportFrm::setLastDataFolder(const QString& folder) {
    if (mainFrm())
        mainFrm()->setLastDataFolder(folder);
    else
        g_lastDataFolder = folder;
}

void TExportFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->contentPanel);
    for (QFrame* shape : {m_ui->fileSeparator, m_ui->rangeSeparator, m_ui->buttonsSeparator}) {
        QPalette pal = shape->palette();
        pal.setColor(QPalette::Window, paletteColor(colorPalette().ShadowColor));
        shape->setPalette(pal);
    }
}

void TExportFrm::ApplyLanguage() {
    // The English names are put back first because they serve as fallbacks in the lookups at the
    // end. Without this, a second call for a language lacking one of them would keep the name from
    // the previous language.
    FDailyText = QStringLiteral("Daily");
    FWeeklyText = QStringLiteral("Weekly");
    FMonthlyText = QStringLiteral("Monthly");
    FAnnuallyText = QStringLiteral("Annually");
    FOneTimeText = QStringLiteral("One time");
    const QString exportText =
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Export"), QStringLiteral("Export"));
    setWindowTitle(
        exportText + QStringLiteral(" - ") +
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Calendar"), QStringLiteral("Calendar")));
    m_ui->exportButton->setText(exportText);
    m_ui->cancelButton->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    const QString format = ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Data format"),
                                            QStringLiteral("Data format"));
    const QString file =
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Data file"), QStringLiteral("Data file"));
    m_ui->formatLabel->setText(AddColon(format));
    m_ui->fileLabel->setText(AddColon(file));
    // The array follows the combo box, not the numbers in the keys: Format4 comes third and
    // Format3 fourth.
    const QString formats[] = {
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Format1"), QStringLiteral("Text files")),
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Format2"),
                         QStringLiteral("XML documents")),
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Format4"),
                         QStringLiteral("Quorvel databases")),
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Format3"),
                         QStringLiteral("Drevant databases"))};
    // Changing an item's text leaves the current index alone, so the file name and dates are not
    // reset by a change of language.
    for (int i = 0; i < 4; ++i)
        m_ui->formatCombo->setItemText(i, formats[i] + QLatin1String(kPatterns[i]));
    m_ui->rangeLabel->setText(AddColon(ReadLanguageText(
        QStringLiteral("Import and Export"), QStringLiteral("Export range"), QStringLiteral("Export range"))));
    const QString start = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Start"), QStringLiteral("Start"));
    const QString end = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("End"), QStringLiteral("End"));
    m_ui->startDateLabel->setText(AddColon(start));
    m_ui->endDateLabel->setText(AddColon(end));
    m_ui->progressLabel->setText(AddColon(exportText));
    m_ui->formatCombo->setAccessibleName(format);
    m_ui->fileEdit->setAccessibleName(file);
    m_ui->fileEdit->button()->setAccessibleName(ReadLanguageText(
        QStringLiteral("Common"), QStringLiteral("Browse for file"), QStringLiteral("Browse for file")));
    m_ui->startDateEdit->setAccessibleName(start);
    m_ui->endDateEdit->setAccessibleName(end);
    m_ui->progressBar->setAccessibleName(exportText);
    // The file box's own edit is what takes the focus.
    qv::nameByBuddies(this);
    FOneTimeText = ReadLanguageText(QStringLiteral("Recurrence"), QStringLiteral("One time"), FOneTimeText);
    FDailyText = ReadLanguageText(QStringLiteral("Recurrence"), QStringLiteral("Daily"), FDailyText);
    FWeeklyText = ReadLanguageText(QStringLiteral("Recurrence"), QStringLiteral("Weekly"), FWeeklyText);
    FMonthlyText = ReadLanguageText(QStringLiteral("Recurrence"), QStringLiteral("Monthly"), FMonthlyText);
    FAnnuallyText = ReadLanguageText(QStringLiteral("Recurrence"), QStringLiteral("Annually"), FAnnuallyText);
}

// The values are positional, with one time first and annually last; two of them swapped would
// label exported rows with the wrong recurrence.
qv::exchange::RecurrenceNames TExportFrm::names() const {
    return {FOneTimeText, FDailyText, FWeeklyText, FMonthlyText, FAnnuallyText};
}

void TExportFrm::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, as when a minimized window is restored;
    // resetting the range then would throw away the dates the user has entered.
    if (!event->spontaneous()) {
        ApplyLanguage();
        SetRangeFromNavigator();
    }
    QDialog::showEvent(event);
}

void TExportFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(19);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TExportFrm::reject() {
    // Rows are being written: the dialog stays until they are.
    if (!m_busy)
        QDialog::reject();
}

// The window's own close button arrives here without passing through the Cancel button, so
// disabling that button is not enough.
void TExportFrm::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Takes only the ends of the selection, so days 3 and 7 picked alone give the range 3 to 7. With
// no main window or no selection it is today. The format handler runs last, to blank the dates
// again for a database format.
void TExportFrm::SetRangeFromNavigator() {
    QList<QDate> days;
    if (mainFrm())
        days = mainFrm()->selectedDays();
    if (days.isEmpty())
        days << QDate::currentDate();
    m_ui->startDateEdit->setDate(days.first());
    m_ui->endDateEdit->setDate(days.last());
    cxComboBox1PropertiesChange();
}

QString TExportFrm::extension() const {
    // With nothing selected the index is -1, which the bound turns into 0, the CSV extension.
    return QLatin1String(kExtensions[qBound(0, m_ui->formatCombo->currentIndex(), 3)]);
}

QString TExportFrm::filter() const {
    const int index = qBound(0, m_ui->formatCombo->currentIndex(), 3);
    QString name = m_ui->formatCombo->itemText(index);
    // Swaps the capital pattern for the real extension: "Text files (*.CSV)" loses its last 8
    // characters and becomes "Text files (*.csv)".
    name.chop(int(qstrlen(kPatterns[index])));
    return name + QStringLiteral(" (*") + extension() + QLatin1Char(')');
}

// Enabling does not bring a date back: a field blanked earlier still holds kNoDate until the
// caller sets the range.
void TExportFrm::blankRange(bool blank) {
    for (qv::TypedDateEdit* field : {m_ui->startDateEdit, m_ui->endDateEdit}) {
        const QSignalBlocker quiet(field);
        field->setEnabled(!blank);
        if (blank)
            field->setDate(kNoDate);
    }
}

// Proposes a new path on each call, replacing a name the user typed: with the folder "/home/a/"
// and XML it is "/home/a/Calendar.xml". It relies on the remembered folder ending in a separator.
void TExportFrm::cxComboBox1PropertiesChange() {
    QString folder = lastDataFolder();
    if (folder.isEmpty())
        folder = qv::programPath(QStringLiteral("Export/"));
    m_ui->fileEdit->setText(folder + QStringLiteral("Calendar") + extension());
    const int index = m_ui->formatCombo->currentIndex();
    // Read before blankRange changes it. A move from a database format to a text one finds the
    // fields disabled and refills them through SetRangeFromNavigator, which calls this method
    // again; by then they are enabled, so the second call stops there.
    const bool wasEnabled = m_ui->startDateEdit->isEnabled();
    if (index == kCsv || index == kXml) {
        blankRange(false);
        if (!wasEnabled)
            SetRangeFromNavigator();
    } else {
        blankRange(true);
    }
}

void TExportFrm::cxButtonEdit1PropertiesButtonClick() {
    const QString current = m_ui->fileEdit->text();
    const QString preset = filePart(current).isEmpty() ? folderPart(current) : current;
    QString chosen = qv::getSaveFileName(this, {}, preset, filter());
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString wanted = extension();
    const QString suffix = info.suffix();
    // Whatever follows the last dot counts as the suffix, and the comparison minds case. For CSV,
    // "notes" becomes "notes.csv", "notes.txt" loses 4 characters and becomes "notes.csv", and so
    // does "notes.CSV".
    if (suffix.isEmpty())
        chosen += wanted;
    else if (QLatin1Char('.') + suffix != wanted)
        chosen = chosen.left(chosen.size() - suffix.size() - 1) + wanted;
    m_ui->fileEdit->setText(chosen);
    setLastDataFolder(folderPart(chosen));
}

void TExportFrm::step(int done) {
    m_ui->progressBar->setValue(done);
    // A long export keeps the window painted and answering, without letting input in.
    static QElapsedTimer clock;
    // The clock is started once and runs on across exports. Restarting it would put it behind
    // m_lastPump, and the window would get no turn until it had caught up.
    if (!clock.isValid())
        clock.start();
    if (clock.elapsed() - m_lastPump >= 40) {
        // Noted before the events are handled, so the time they take counts toward the next 40 ms.
        // At most about 25 turns a second are given, however fast the rows come.
        m_lastPump = clock.elapsed();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Checks everything that can be refused before m_busy is set, then runs the writer for the chosen
// format. An empty path, or one that ends in a separator, only opens the file chooser; the user
// has to press Export again afterwards.
void TExportFrm::cxButton1Click() {
    if (m_busy)
        return;
    // A date that cannot be read exports nothing.
    if (!m_ui->startDateEdit->takeTypedText() || !m_ui->endDateEdit->takeTypedText())
        return;
    const QString path = m_ui->fileEdit->text();
    if (path.isEmpty()) {
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    const QString folder = folderPart(path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        QString text = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Export message1"),
                                       QStringLiteral("Cannot find specified path."));
        // Which folder, and whether it is missing or a file stands in its place.
        if (!folder.isEmpty()) {
            // The trailing separator has to go: with it, a plain file standing in the folder's
            // place would be looked up as a folder and reported as missing.
            const QString shown = QDir::cleanPath(folder);
            const int cause = QFileInfo::exists(shown) ? ENOTDIR : ENOENT;
            text += QLatin1Char('\n') + qv::FileWriteError{path, shown, cause}.reason();
        }
        ShowStoreText(text, MessageIcon::Warning);
        m_ui->fileEdit->lineEdit()->setFocus();
        return;
    }
    if (filePart(path).isEmpty()) {
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    const int index = m_ui->formatCombo->currentIndex();
    // The target must be none of the files the program itself keeps open or copies from, however
    // its path is spelled; writing over one of them would destroy it.
    switch (qv::exchange::ownFileAt(path)) {
    case qv::exchange::OwnFile::OpenDatabase:
        ShowStoreMessage(QStringLiteral("Export message2"), QStringLiteral("Cannot export database to itself."),
                         MessageIcon::Warning);
        m_ui->fileEdit->lineEdit()->setFocus();
        return;
    case qv::exchange::OwnFile::Template:
        ShowStoreMessage(QStringLiteral("Database message6"), QStringLiteral("Cannot create a new database."),
                         MessageIcon::Warning);
        m_ui->fileEdit->lineEdit()->setFocus();
        return;
    case qv::exchange::OwnFile::None:
        break;
    }
    // The database formats copy the whole calendar, and both their date fields hold kNoDate, so
    // there is no order to check.
    if (index != kQvd && index != kDvt &&
        !CheckDateOrder(qv::toDateSerial(m_ui->startDateEdit->date()), qv::toDateSerial(m_ui->endDateEdit->date())))
        return;

    m_busy = true;
    m_ui->exportButton->setEnabled(false);
    m_ui->cancelButton->setEnabled(false);
    // Undoes the busy state on every way out, early returns and exceptions included; otherwise the
    // dialog could no longer be closed.
    struct Idle {
        TExportFrm* f;
        ~Idle() {
            f->m_busy = false;
            f->m_ui->exportButton->setEnabled(true);
            f->m_ui->cancelButton->setEnabled(true);
        }
    } idle{this};
    try {
        if (index == kQvd || index == kDvt) {
            const QString templ = qv::programPath(index == kQvd ? QStringLiteral("Templates/bases.tdb")
                                                                : QStringLiteral("Templates/dv_bases.tdb"));
            if (!QFileInfo::exists(templ)) {
                ShowStoreMessage(QStringLiteral("Database message6"), QStringLiteral("Cannot create a new database."),
                                 MessageIcon::Warning);
                return;
            }
            if (!ExportToDatabase())
                return;
        } else if (index == kCsv) {
            // Written straight from the events: the scratch file is not needed.
            ExportToTextFile();
        } else {
            if (!m_databases->OpenExportTable())
                return;
            // Closes the table only after ExportToTextFile has returned, since that method empties
            // the table on its own way out and needs the connection for it.
            struct Close {
                TDatabasesEx& module;
                ~Close() { module.CloseExportTable(); }
            } close{*m_databases};
            ExportToTextFile();
        }
    } catch (const std::exception& e) {
        qCWarning(lcExport) << "export to" << path << "failed:" << e.what();
        ShowExceptionMessage(e);
        return;
    }
    ShowStoreMessage(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully."),
                     MessageIcon::Information);
    // The guard above runs only when this method returns, which is after accept(). Clearing the
    // flag now keeps closeEvent from refusing a close event that accept() sets off.
    m_busy = false;
    accept();
}

// Counts the events first to size the progress bar, then writes them. CSV goes straight to the
// file; XML goes through the scratch table, which is emptied before and after.
void TExportFrm::ExportToTextFile() {
    const bool csv = m_ui->formatCombo->currentIndex() == kCsv;
    if (!databasesDM())
        return;
    const QDate first = m_ui->startDateEdit->date(), last = m_ui->endDateEdit->date();
    int events = 0;
    // One millisecond as a fraction of a day, the unit of the date serials. For days 5 to 7 the
    // window runs from 00:00:00.001 on day 5 to 23:59:59.999 on day 7. It must match the window in
    // forEachExportEvent, or the count would not fit the rows exported.
    constexpr double kOneMs = 1.0 / 86400000.0;
    EntriesStorage().visitEvents(qv::toDateSerial(first) + kOneMs, qv::toDateSerial(last) + 1.0 - kOneMs, {},
                                 [&events](const qv::SchedulerEvent&) { ++events; });
    // CSV reports each event twice, once when noted and once when written: 10 events give a range
    // of 20, with the writing at 11 to 20. The least maximum is 1 because a range of 0 to 0 turns
    // the bar into a busy indicator.
    m_ui->progressBar->setRange(0, qMax(1, csv ? 2 * events : events));
    m_ui->progressBar->setValue(0);

    const QString path = m_ui->fileEdit->text();
    auto progress = [this](int done) { step(done); };
    if (csv) {
        qv::exchange::writeCsvExport(EntriesStorage(), databasesDM()->ADOConnection1, first, last, names(), path,
                                     progress, [&](int written) { step(events + written); });
        // Events deleted during the export are left out, so the count may stop short of the
        // maximum.
        m_ui->progressBar->setValue(m_ui->progressBar->maximum());
        m_ui->progressBar->repaint();
        return;
    }
    qv::db::Connection& scratch = m_databases->ADOConnectionExport;
    // Also restarts the numbering, so the keys shown in the XML begin at 1 for each export.
    qv::exchange::clearScratchTable(scratch);
    struct Empty {
        qv::db::Connection& scratch;
        ~Empty() {
            // An exception leaving a destructor would end the program, so a failure to empty the
            // table is only logged; the next XML export clears it again before use.
            try {
                qv::exchange::clearScratchTable(scratch);
            } catch (const std::exception& e) {
                qCWarning(lcExport) << "cannot empty the export table:" << e.what();
            }
        }
    } empty{scratch};
    // The XML shows the table itself, its keys included.
    qv::exchange::fillScratchTable(scratch,
                                   qv::exchange::collectExportRows(EntriesStorage(), databasesDM()->ADOConnection1,
                                                                   first, last, names(), progress));
    qv::exchange::writeXmlFile(scratch, path);
    m_ui->progressBar->setValue(m_ui->progressBar->maximum());
    m_ui->progressBar->repaint();
}

// Ignores the date fields. The row count arrives through the first callback before any row is
// copied, so the bar has its range by the time step is called.
bool TExportFrm::ExportToDatabase() {
    if (!databasesDM())
        return false;
    const bool drevant = m_ui->formatCombo->currentIndex() == kDvt;
    const QString templ =
        qv::programPath(drevant ? QStringLiteral("Templates/dv_bases.tdb") : QStringLiteral("Templates/bases.tdb"));
    m_ui->progressBar->setValue(0);
    const bool made = qv::exchange::exportToDatabase(
        databasesDM()->ADOConnection1, *m_databases, templ, m_ui->fileEdit->text(), drevant,
        [this](int rows) { m_ui->progressBar->setRange(0, qMax(1, rows)); }, [this](int done) { step(done); });
    // Rows the copy skips were still counted in the maximum, so the bar is filled by hand.
    if (made)
        m_ui->progressBar->setValue(m_ui->progressBar->maximum());
    return made;
}
