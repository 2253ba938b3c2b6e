/*
 * Free functions shared by the windows: they open help pages, links and files, compare dates, push
 * month, font and column choices to the windows, and work out positions and sizes. Whatever goes
 * to the desktop's handler passes through openUrl(), which uses the replaceable g_opener when one
 * is set. Functions that act on the main window, the desktop calendar or the entry grids fetch
 * that service anew on each call and skip it when it is null. The measuring functions work from
 * the live widgets, so their results hold only until the layout changes.
 */
#include "app/SharedFunctions.h"

#include "app/CalendarState.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "platform/core/DateSerial.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QTableView>
#include <QWidget>

#include <array>

namespace {

Q_LOGGING_CATEGORY(lcShared, "qv.app")

qv::app::UrlOpener g_opener;

bool openUrl(const QUrl& url) {
    return g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
}

// One page per help context, in context order.
constexpr std::array<const char*, 25> kHelpPages = {"index.html",
                                                    "main-window.html",
                                                    "day-list.html",
                                                    "entry-editor.html",
                                                    "options-general.html",
                                                    "options-calendar-page.html",
                                                    "options-text-editor.html",
                                                    "options-fonts-page.html",
                                                    "options-desktop.html",
                                                    "options-calendar.html",
                                                    "options-fonts.html",
                                                    "delete-confirmation.html",
                                                    "print.html",
                                                    "page-setup.html",
                                                    "find.html",
                                                    "note-dialogs.html",
                                                    "backup.html",
                                                    "restore.html",
                                                    "import.html",
                                                    "export.html",
                                                    "newsletter.html",
                                                    "tips-entries.html",
                                                    "tips-desktop.html",
                                                    "recurrence.html",
                                                    "dictionaries.html"};

} // namespace

namespace qv::app {
void setUrlOpener(UrlOpener opener) {
    g_opener = std::move(opener);
}
} // namespace qv::app

// The context is the position in kHelpPages, so a page inserted in the middle shifts every later
// context. Context 4 gives Help/options-general.html; 25 is one past the end and gives an empty
// string.
QString HelpTopicFile(int Context) {
    if (Context < 0 || Context >= int(kHelpPages.size()))
        return {};
    return qv::programPath(QStringLiteral("Help/") + QString::fromLatin1(kHelpPages[Context]));
}

void ShowHelpTopic(int Context) {
    const QString page = HelpTopicFile(Context);
    // The opener is reached only for an existing regular file. An unknown context, a missing page
    // and a failed open all fall through to the same message.
    if (!page.isEmpty() && QFileInfo(page).isFile() && openUrl(QUrl::fromLocalFile(page)))
        return;
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message11"),
                                   QStringLiteral("Cannot open Help file.")),
                   MB_OK | MB_ICONWARNING | MB_NOMODALFLAG);
}

bool CheckDateOrder(const QDateTime& Start, const QDateTime& Finish) {
    return CheckDateOrder(qv::toDateSerial(Start), qv::toDateSerial(Finish));
}

bool CheckDateOrder(double Start, double Finish) {
    // Equal values pass. A NaN on either side makes the comparison false and so counts as a wrong
    // order.
    if (Start <= Finish)
        return true;
    // The box raises the modal flag only when it was clear, and lowers only what it raised.
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Controls message2"),
                                   QStringLiteral("The end date you entered occurs before the start date.")),
                   MB_OK | MB_ICONWARNING);
    return false;
}

bool OpenUrlOrSay(const QUrl& Url, const QString& Shown) {
    if (openUrl(Url))
        return true;
    qCWarning(lcShared).noquote() << "Nothing could be started to open" << Url.toString();
    // A translated text has to keep the %1 marker, since arg() has nowhere else to put the
    // address.
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message23"),
                                   QStringLiteral("Cannot open %1: no web browser or other program to open it "
                                                  "could be started."))
                       .arg(Shown),
                   MB_OK | MB_ICONWARNING);
    return false;
}

// Sorts the target into web link, local path or neither. An unrecognised target returns silently,
// while a failed open is reported by OpenUrlOrSay(). Folders usually carry the execute permission
// too, which is why the executable test also asks isFile(); without that, folders would be
// refused.
void ShellOpen(const QString& Target, const QString& Parameters) {
    Q_UNUSED(Parameters); // links and documents take none; nothing is ever run with arguments
    // Strict parsing makes a malformed address invalid; it is then tried as a local path and
    // dropped if no such file exists.
    const QUrl url(Target, QUrl::StrictMode);
    if (url.isValid() && IsWebLinkScheme(url.scheme())) {
        OpenUrlOrSay(url, Target);
        return;
    }
    // A file: URL is turned into its path; a plain path has no scheme and is used as it stands.
    const QString local = url.isLocalFile() ? url.toLocalFile() : Target;
    const QFileInfo info(local);
    if (!info.exists())
        return;
    // Documents and folders only: an executable is never started from here.
    if (info.isFile() && info.isExecutable())
        return;
    OpenUrlOrSay(QUrl::fromLocalFile(info.absoluteFilePath()), info.absoluteFilePath());
}

bool IsWebLinkScheme(const QString& Scheme) {
    static const QStringList web = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                    QStringLiteral("mailto")};
    // Lower-casing lets "HTTPS" match; an empty scheme matches nothing.
    return web.contains(Scheme.toLower());
}

QString MonthTitle(int Year, int Month, const QLocale& Locale) {
    // QString::number() keeps the year free of digit grouping, which a locale's own formatting
    // could add. A month outside 1 to 12 has no name and leaves only ", " and the year.
    return Locale.standaloneMonthName(Month, QLocale::LongFormat) + QStringLiteral(", ") + QString::number(Year);
}

void ClearTmpFiles() {
    QDir dir(qv::programPath(QStringLiteral("TmpFiles")));
    if (!dir.exists())
        return;
    // QDir leaves hidden and system entries out unless asked, so without these flags they would
    // stay behind.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

void GoToNavigatorDate(const QDate& Date) {
    if (MainWindowServices* main = qv::app::mainWindow())
        main->GoToNavigatorDate(Date);
}

void ChangeDesktopMonth(const QDate& Date) {
    // The day plays no part: going from 3 May to 20 May of the same year redraws nothing.
    if (!Date.isValid() || (Date.month() == ShownMonth && Date.year() == ShownYear))
        return;
    // The month is stored even without a desktop service, so a repeated call for it returns early.
    ShownMonth = Date.month();
    ShownYear = Date.year();
    if (DesktopServices* desktop = qv::app::desktop()) {
        desktop->NormalizeShownMonth();
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    }
}

void ApplyGridFonts(bool Apply, bool WidenNavigator) {
    MainWindowServices* main = qv::app::mainWindow();
    if (!Apply || !main || !main->mainWidget())
        return;
    const TFont records = AppliedFont(qv::settings::Key::RecordsListFont);
    // The height of sample digits in the records font decides both sizes. At 13 pixels the sums
    // are 23 and 20, not above their limits, so both heights are passed as 0; at 14 they become 24
    // and 21.
    const int h = QFontMetrics(records).boundingRect(QStringLiteral("100")).height();
    const int header = h + 10 > 23 ? h + 10 : 0;
    const int row = h + 7 > 20 ? h + 7 : 0;
    main->ApplyGridFonts(AppliedFont(qv::settings::Key::CalendarFont), records, header, row, WidenNavigator);
}

void ApplyStoredGridColumns(bool MainGrid, bool DayList) {
    EntryViewServices* views = qv::app::entryViews();
    if (!views)
        return;
    using qv::settings::Key;
    const qv::settings::Settings& options = qv::settings::instance();
    EntryViewServices::Columns columns;
    columns.title = true;
    columns.start = options.boolValue(Key::Column1);
    columns.end = options.boolValue(Key::Column2);
    columns.completion = options.boolValue(Key::Column3);
    views->ShowGridColumns(MainGrid, DayList, columns);
}

int GetFreeColumnWidth(const QTableView* View, int Column) {
    if (!View)
        return 0;
    const QHeaderView* h = View->horizontalHeader();
    // The viewport already excludes the scroll bar and row header. With 500 pixels and other
    // visible columns of 120 and 80, the result is 300.
    int free = View->viewport()->width();
    for (int logical = 0; logical < h->count(); ++logical)
        if (logical != Column && !h->isSectionHidden(logical))
            free -= h->sectionSize(logical);
    return free;
}

QPoint GetFocusedCellPos(const QTableView* View, int Column) {
    const QPoint none(-1, -1);
    if (!View || !View->model())
        return none;
    const QModelIndex current = View->currentIndex();
    if (!current.isValid())
        return none;
    const int column = Column >= 0 ? Column : current.column();
    if (column >= View->model()->columnCount(current.parent()) || View->isColumnHidden(column) ||
        View->isRowHidden(current.row()))
        return none;
    // visualRect() leaves out the grid lines, a pixel short of the row's lower edge.
    const QRect cell(View->columnViewportPosition(column), View->rowViewportPosition(current.row()),
                     View->columnWidth(column), View->rowHeight(current.row()));
    // A partly visible cell still counts; only one wholly outside the viewport is refused.
    if (!cell.intersects(View->viewport()->rect()))
        return none;
    // Top plus height is one pixel below QRect::bottom(): a cell at 40 with height 20 gives 60,
    // not 59.
    return View->viewport()->mapTo(View->window(), QPoint(cell.left(), cell.top() + cell.height()));
}

QPoint CentredOverMainWindow(const QWidget* Main, const QSize& Size) {
    QRect over;
    if (Main && Main->isVisible())
        over = Main->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->geometry();
    // A main window at 100, 800 wide, puts a 300-wide window at 350. A window larger than the area
    // starts left of or above it, as nothing is clamped.
    return {over.left() + (over.width() - Size.width()) / 2, over.top() + (over.height() - Size.height()) / 2};
}

// May resize Window, which must not be null. Without adjustSize() a window never sized would be
// measured at Qt's default size instead of its contents'. Before the first show the frame is
// unknown, so the plain size is used.
QSize PlacedSize(QWidget* Window) {
    if (!Window->testAttribute(Qt::WA_Resized) && !Window->isVisible())
        Window->adjustSize();
    return Window->isVisible() ? Window->frameGeometry().size() : Window->size();
}

void PlaceOverMainWindow(const QWidget* Main, QWidget* Window) {
    // PlacedSize() runs before the move, so any resize is already included in the centring.
    Window->move(CentredOverMainWindow(Main, PlacedSize(Window)));
}
