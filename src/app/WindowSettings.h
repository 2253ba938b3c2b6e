#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// How the user left the windows, in the settings model's window keys. Every function
// opens its own registry object; absent values (or values of another type) give the defaults,
// and registry failures are not reported.

// MainForm: colour scheme, interface style, ribbon and quick access toolbar.
struct TInterfaceSettings {
    QString InterfaceColor = QStringLiteral("iMaginary");
    bool NativeColors = false;
    int Interface = 0; // 1 Ribbon, 2 Mixed, anything else Standard
    bool MinimizedRibbon = false;
    bool QATVisible = true;
    bool QATAbove = true;
};
TInterfaceSettings ReadInterfaceSettings();
// The stored skin when it is installed, else "iMaginary".
QString ResolveSkinName(const QString& Stored);

// MainForm (and CalendarForm for the entry editor): restored bounds and the maximized state.
struct TFormBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
};
enum class TBoundsKey { MainForm, CalendarForm };
TFormBounds ReadFormBounds(TBoundsKey Key);
void WriteFormBounds(TBoundsKey Key, const TFormBounds& Bounds);
// Stored bounds are used only with both sizes non-zero, left and top not negative and left + 100
// and top + 100 inside the primary screen.
bool FormBoundsUsable(const TFormBounds& Bounds, const QSize& Screen);
QPoint CenteredOnScreen(const QSize& Window, const QSize& Screen);

// Writes the eight interface values and the main window's bounds.
void WriteInterfaceSettings(const TInterfaceSettings& Settings, const TFormBounds& Bounds);

// MainForm: the view switches.
struct TViewSettings {
    bool ShowCompletedAppointments = true;
    bool CalendarDateVisible = true;
};
TViewSettings ReadViewSettings();
void WriteViewSettings(const TViewSettings& Settings);

// MainForm: the navigation panel.
struct TNavigationBarSettings {
    bool AutoHideBar = false;
    int BarAlign = 0; // 1 right, anything else left
    int BarWidth = 0;
};
TNavigationBarSettings ReadNavigationBarSettings(int CurrentWidth);
void WriteNavigationBarSettings(const TNavigationBarSettings& Settings);

// MainForm\Calendar (main grid) or EntriesForm (day list): column order, widths and sort order.
struct TGridLayout {
    QStringList Columns;
    QStringList Sizes;
    QStringList Sort;
};
TGridLayout ReadGridLayout(bool IsMain);
void WriteGridLayout(bool IsMain, const TGridLayout& Layout);
// Every non-empty item followed by ";".
QString JoinSemicolonList(const QStringList& List);
// The items between the ";" separators, empty ones dropped; an empty text leaves the list as it is.
void SplitSemicolonList(const QString& Text, QStringList& List);

// EntriesForm: the day list's size. A stored size below the window's minimum is raised to it, so
// a damaged value cannot make the list vanish.
QSize ReadEntriesListSize(const QSize& Current, const QSize& Minimum);
void WriteEntriesListSize(const QSize& Size);
// The day list's size on its creation and its close; a null list does nothing.
void LoadEntriesListSize(QWidget* List);
void SaveEntriesListSize(const QWidget* List);

// A window's restored bounds (whatever its state) and whether it is maximized.
TFormBounds FormPlacement(const QWidget* Window);

// CalendarForm: the entry editor's bounds. Loading centres the editor over the main window (or the
// screen) when the stored bounds are unusable; with nothing stored the editor takes at least
// FirstSize, when given, within the screen.
void LoadEntryFormBounds(QWidget* Editor, const std::function<QSize()>& FirstSize = {});
void SaveEntryFormBounds(const QWidget* Editor);
// CalendarForm\Toolbars: the entry editor's toolbar layout as its bars' dock saved it; empty when
// none is stored.
QByteArray ReadEntryToolbarsLayout();
void WriteEntryToolbarsLayout(const QByteArray& Layout);
