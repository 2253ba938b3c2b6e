#pragma once

#include <QDateTime>
#include <QLocale>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <functional>

class QTableView;
class QWidget;

// Small services that many windows call.

// Opens the help page of a context number (0: the contents) in the user's browser. A page that
// is missing, or a browser that cannot be started, gives "Cannot open Help file.".
void ShowHelpTopic(int Context);
// The page of a context inside the program folder's Help folder; empty for an unknown context.
QString HelpTopicFile(int Context);

// Where a window of that size goes when a command opens it: centred over the main window (Main),
// or on the screen while Main is hidden or absent (the program lives in the tray).
QPoint CentredOverMainWindow(const QWidget* Main, const QSize& Size);
// Moves the window there. A window never sized yet takes its size hint first, as its show would.
void PlaceOverMainWindow(const QWidget* Main, QWidget* Window);
// The size a placement goes by: the frame's once shown.
QSize PlacedSize(QWidget* Window);

// True when Start is not later than Finish; otherwise tells the user and gives false.
bool CheckDateOrder(const QDateTime& Start, const QDateTime& Finish);
bool CheckDateOrder(double Start, double Finish); // date serials

// Opens a link or a file with the desktop's handler: web and mail links (IsWebLinkScheme), and
// existing local files and folders (never run). Anything else is ignored, and so are failures.
void ShellOpen(const QString& Target, const QString& Parameters = {});
// The link schemes handed straight to the desktop's handler: http, https, ftp and mailto. Every
// opener of links uses this one rule, so that whatever a note makes a link can also be opened.
bool IsWebLinkScheme(const QString& Scheme);

// A month's title as the calendars show it: "January, 2026". The name is the standalone (nominative)
// form, which in Russian or Polish differs from the one used inside a date.
QString MonthTitle(int Year, int Month, const QLocale& Locale = QLocale::system());

// Deletes every file of TmpFiles in the program folder; sub-folders stay, failures are ignored.
void ClearTmpFiles();

// Moves the main window's date navigator to the date and refills the grid once.
void GoToNavigatorDate(const QDate& Date);
// Shows the date's month on the desktop calendar; redraws only when month or year change.
void ChangeDesktopMonth(const QDate& Date);
// The calendar font to the date navigator and the records-list font to the grid, with header
// and row heights to match.
void ApplyGridFonts(bool Apply, bool WidenNavigator);
// The entries grids show the columns the stored options choose (the title always).
void ApplyStoredGridColumns(bool MainGrid, bool DayList);

// The view's client width less the widths of its visible columns other than Column (a logical
// index); what that column can take to fill the view. May be negative.
int GetFreeColumnWidth(const QTableView* View, int Column);
// The lower-left corner of the current cell, in coordinates of the view's window: where the notes
// preview opens. With Column >= 0 that column of the current row is measured instead (the day
// list's Info column). (-1, -1) when there is no current row, or the row or the cell is hidden or
// scrolled out of sight.
QPoint GetFocusedCellPos(const QTableView* View, int Column = -1);

// Hands a web address, or a local document or folder, to the desktop. When nothing could be started
// for it (no browser, no opener), says so once, naming Shown (the address as the user knows it).
bool OpenUrlOrSay(const QUrl& Url, const QString& Shown);

namespace qv::app {
// Where links, files and help pages are handed to the desktop. Tests install their own to see
// what would be opened; an empty function restores the default (QDesktopServices).
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
} // namespace qv::app
