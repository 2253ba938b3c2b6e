/*
 * Loads and stores how the user left the windows: bounds, interface style, view switches, grid
 * layouts and the entry editor's toolbars. Readers begin with a result holding defaults, open one
 * registry key through withKey and overwrite it with what they find. Writers open the same key and
 * store their values one by one. The widget functions build on these: FormPlacement turns a window
 * into plain bounds for saving, and LoadEntryFormBounds turns stored bounds back into a placed
 * window.
 */
#include "app/WindowSettings.h"

#include "app/Services.h"
#include "app/Settings.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Skins.h"
#include "platform/ui/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace {

namespace settings = qv::settings;
using S = settings::Key;
using settings::Path;

// Opens the key (creating it, also for reads) and runs f; registry trouble is swallowed. A read creates
// the key on purpose: it takes its place among its siblings in the file when the window opens, not when
// it closes, and the files users keep have that order.
template <typename F> void withKey(Path path, F&& f) {
    try {
        qv::Registry reg;
        // When the key does not open, f never runs and the caller's variables keep what they held,
        // which is why readers set them up first. An exception inside f keeps the values already
        // assigned and skips the rest.
        if (reg.openKey(settings::pathOf(path), true))
            f(reg);
    } catch (const std::exception&) {
        // Window settings are a convenience: a registry that cannot be written costs only them.
    }
}

// Only an invalid variant brings in def; a stored false is valid and wins over a default of true.
bool readBool(const qv::Registry& reg, S key, bool def) {
    const QVariant v = settings::read(reg, key);
    return v.isValid() ? v.toBool() : def;
}
int readInt(const qv::Registry& reg, S key, int def) {
    const QVariant v = settings::read(reg, key);
    return v.isValid() ? v.toInt() : def;
}
QString readText(const qv::Registry& reg, S key, const QString& def) {
    const QVariant v = settings::read(reg, key);
    return v.isValid() ? v.toString() : def;
}
// The first-run value in the settings table doubles as the default for reading, so the two cannot
// drift apart.
bool defaultBool(S key) {
    return settings::row(key).firstRun.toBool();
}
int defaultInt(S key) {
    return settings::row(key).firstRun.toInt();
}

// The values of one window's bounds.
struct BoundsKeys {
    Path path;
    S left, top, width, height, maximized;
};
BoundsKeys boundsKeys(TBoundsKey Key) {
    if (Key == TBoundsKey::MainForm)
        return {Path::MainForm, S::MainLeft, S::MainTop, S::MainWidth, S::MainHeight, S::MainMaximized};
    return {Path::EditorForm, S::EditorLeft, S::EditorTop, S::EditorWidth, S::EditorHeight, S::EditorMaximized};
}

// Takes an open registry object so that WriteInterfaceSettings can store the bounds among its own
// values without opening the key again. The open key must be the one in k.path, which is not
// checked here.
void writeBounds(qv::Registry& reg, const BoundsKeys& k, const TFormBounds& Bounds) {
    settings::write(reg, k.left, Bounds.Left);
    settings::write(reg, k.top, Bounds.Top);
    settings::write(reg, k.width, Bounds.Width);
    settings::write(reg, k.height, Bounds.Height);
    settings::write(reg, k.maximized, Bounds.Maximized);
}

struct GridKeys {
    Path path;
    S columns, sizes, sort;
};
GridKeys gridKeys(bool isMain) {
    if (isMain)
        return {Path::MainGrid, S::MainGridColumns, S::MainGridSizes, S::MainGridSort};
    return {Path::EntriesForm, S::ListGridColumns, S::ListGridSizes, S::ListGridSort};
}

} // namespace

// The defaults are the member initialisers of TInterfaceSettings, not the settings table that
// ReadFormBounds uses.
TInterfaceSettings ReadInterfaceSettings() {
    TInterfaceSettings s;
    withKey(Path::MainForm, [&](qv::Registry& reg) {
        s.InterfaceColor = readText(reg, S::InterfaceColor, s.InterfaceColor);
        s.NativeColors = readBool(reg, S::NativeColors, s.NativeColors);
        s.Interface = readInt(reg, S::Interface, s.Interface);
        s.MinimizedRibbon = readBool(reg, S::MinimizedRibbon, s.MinimizedRibbon);
        s.QATVisible = readBool(reg, S::QATVisible, s.QATVisible);
        s.QATAbove = readBool(reg, S::QATAbove, s.QATAbove);
    });
    return s;
}

// Hands back the name held by the library's skin, not the stored text. The fallback name is not
// looked up.
QString ResolveSkinName(const QString& Stored) {
    if (!Stored.isEmpty())
        if (const qv::Skin* skin = qv::SkinLibrary::find(Stored))
            return skin->name();
    return QStringLiteral("iMaginary");
}

// Each value falls back to its own table default. If the key cannot be opened the bounds stay
// zero, which FormBoundsUsable rejects.
TFormBounds ReadFormBounds(TBoundsKey Key) {
    TFormBounds b;
    const BoundsKeys k = boundsKeys(Key);
    withKey(k.path, [&](qv::Registry& reg) {
        b.Left = readInt(reg, k.left, defaultInt(k.left));
        b.Top = readInt(reg, k.top, defaultInt(k.top));
        b.Width = readInt(reg, k.width, defaultInt(k.width));
        b.Height = readInt(reg, k.height, defaultInt(k.height));
        b.Maximized = readBool(reg, k.maximized, defaultBool(k.maximized));
    });
    return b;
}

void WriteFormBounds(TBoundsKey Key, const TFormBounds& Bounds) {
    const BoundsKeys k = boundsKeys(Key);
    withKey(k.path, [&](qv::Registry& reg) { writeBounds(reg, k, Bounds); });
}

// The top left corner must keep more than 100 pixels of screen to its right and below it. On a
// screen 1920 wide, Left 1819 passes because 1919 is below 1920, and 1820 fails.
bool FormBoundsUsable(const TFormBounds& Bounds, const QSize& Screen) {
    return Bounds.Width != 0 && Bounds.Height != 0 && Bounds.Left >= 0 && Bounds.Top >= 0 &&
           Bounds.Left + 100 < Screen.width() && Bounds.Top + 100 < Screen.height();
}

// An 800 x 600 window on a 1920 x 1080 screen goes to (560, 240). A window larger than the screen
// gets negative coordinates.
QPoint CenteredOnScreen(const QSize& Window, const QSize& Screen) {
    return QPoint((Screen.width() - Window.width()) / 2, (Screen.height() - Window.height()) / 2);
}

void WriteInterfaceSettings(const TInterfaceSettings& Settings, const TFormBounds& Bounds) {
    withKey(Path::MainForm, [&](qv::Registry& reg) {
        settings::write(reg, S::InterfaceColor, Settings.InterfaceColor);
        settings::write(reg, S::NativeColors, Settings.NativeColors);
        settings::write(reg, S::Interface, Settings.Interface);
        writeBounds(reg, boundsKeys(TBoundsKey::MainForm), Bounds);
        settings::write(reg, S::MinimizedRibbon, Settings.MinimizedRibbon);
        settings::write(reg, S::QATVisible, Settings.QATVisible);
        settings::write(reg, S::QATAbove, Settings.QATAbove);
    });
}

TViewSettings ReadViewSettings() {
    TViewSettings s;
    withKey(Path::MainForm, [&](qv::Registry& reg) {
        s.ShowCompletedAppointments =
            readBool(reg, S::ShowCompletedAppointments, defaultBool(S::ShowCompletedAppointments));
        s.CalendarDateVisible = readBool(reg, S::CalendarDateVisible, defaultBool(S::CalendarDateVisible));
    });
    return s;
}

void WriteViewSettings(const TViewSettings& Settings) {
    withKey(Path::MainForm, [&](qv::Registry& reg) {
        settings::write(reg, S::ShowCompletedAppointments, Settings.ShowCompletedAppointments);
        settings::write(reg, S::CalendarDateVisible, Settings.CalendarDateVisible);
    });
}

TNavigationBarSettings ReadNavigationBarSettings(int CurrentWidth) {
    TNavigationBarSettings s;
    // Set before the key is opened, because the default given to readInt below only helps when the
    // key opens.
    s.BarWidth = CurrentWidth;
    withKey(Path::MainForm, [&](qv::Registry& reg) {
        s.AutoHideBar = readBool(reg, S::AutoHideBar, defaultBool(S::AutoHideBar));
        s.BarAlign = readInt(reg, S::BarAlign, defaultInt(S::BarAlign));
        s.BarWidth = readInt(reg, S::BarWidth, CurrentWidth);
    });
    return s;
}

void WriteNavigationBarSettings(const TNavigationBarSettings& Settings) {
    withKey(Path::MainForm, [&](qv::Registry& reg) {
        settings::write(reg, S::AutoHideBar, Settings.AutoHideBar);
        // Anything but 1 is stored as 0, while reading passes the stored number through unchanged.
        settings::write(reg, S::BarAlign, Settings.BarAlign == 1 ? 1 : 0);
        settings::write(reg, S::BarWidth, Settings.BarWidth);
    });
}

// An absent value reads as an empty text, which leaves the list empty as constructed.
TGridLayout ReadGridLayout(bool IsMain) {
    TGridLayout l;
    const GridKeys k = gridKeys(IsMain);
    withKey(k.path, [&](qv::Registry& reg) {
        SplitSemicolonList(readText(reg, k.columns, {}), l.Columns);
        SplitSemicolonList(readText(reg, k.sizes, {}), l.Sizes);
        SplitSemicolonList(readText(reg, k.sort, {}), l.Sort);
    });
    return l;
}

void WriteGridLayout(bool IsMain, const TGridLayout& Layout) {
    const GridKeys k = gridKeys(IsMain);
    withKey(k.path, [&](qv::Registry& reg) {
        settings::write(reg, k.columns, JoinSemicolonList(Layout.Columns));
        settings::write(reg, k.sizes, JoinSemicolonList(Layout.Sizes));
        settings::write(reg, k.sort, JoinSemicolonList(Layout.Sort));
    });
}

// The items "a", "" and "b" give "a;b;". An item must not contain a semicolon, since
// SplitSemicolonList would read it back as two.
QString JoinSemicolonList(const QStringList& List) {
    QString out;
    for (const QString& item : List)
        if (!item.isEmpty())
            out += item + QLatin1Char(';');
    return out;
}

// Splitting "a;b;" yields "a", "b" and an empty piece after the last semicolon, which is dropped.
// The early return comes before the clear, so a filled list survives an empty text, whereas ";"
// empties it.
void SplitSemicolonList(const QString& Text, QStringList& List) {
    if (Text.isEmpty())
        return;
    List.clear();
    // A last item without its ";" is kept: it can only come from a hand-edited file.
    for (const QString& item : Text.split(QLatin1Char(';')))
        if (!item.isEmpty())
            List << item;
}

QSize ReadEntriesListSize(const QSize& Current, const QSize& Minimum) {
    QSize s = Current;
    withKey(Path::EntriesForm, [&](qv::Registry& reg) {
        s.setWidth(readInt(reg, S::ListWidth, Current.width()));
        s.setHeight(readInt(reg, S::ListHeight, Current.height()));
    });
    // Width and height are raised separately: a stored 50 x 400 with a minimum of 200 x 150
    // becomes 200 x 400.
    return s.expandedTo(Minimum);
}

void WriteEntriesListSize(const QSize& Size) {
    withKey(Path::EntriesForm, [&](qv::Registry& reg) {
        settings::write(reg, S::ListWidth, Size.width());
        settings::write(reg, S::ListHeight, Size.height());
    });
}

void LoadEntriesListSize(QWidget* List) {
    if (!List)
        return;
    // Each value only when present; the window's own minimum keeps a damaged value visible.
    List->resize(ReadEntriesListSize(List->size(), List->minimumSize()));
}

void SaveEntriesListSize(const QWidget* List) {
    if (!List)
        return;
    const TFormBounds b = FormPlacement(List);
    WriteEntriesListSize(QSize(b.Width, b.Height));
}

// Window must not be null; the callers here check first. The rectangle leaves out the window
// frame, which matches the setGeometry call in LoadEntryFormBounds.
TFormBounds FormPlacement(const QWidget* Window) {
    const bool restored = !(Window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QRect r = restored ? Window->geometry() : Window->normalGeometry();
    TFormBounds b;
    b.Left = r.x();
    b.Top = r.y();
    b.Width = r.width();
    b.Height = r.height();
    // Tested on its own, since a window can be minimized and maximized at once.
    b.Maximized = (Window->windowState() & Qt::WindowMaximized) != 0;
    return b;
}

QByteArray ReadEntryToolbarsLayout() {
    QByteArray layout;
    withKey(Path::EditorToolbars,
            [&](qv::Registry& reg) { layout = settings::read(reg, S::EditorToolbarsLayout).toByteArray(); });
    return layout;
}

void WriteEntryToolbarsLayout(const QByteArray& Layout) {
    withKey(Path::EditorToolbars, [&](qv::Registry& reg) { settings::write(reg, S::EditorToolbarsLayout, Layout); });
}

// Usable stored bounds are applied directly. Otherwise the editor is sized first and centred
// second, because centring needs its final size.
void LoadEntryFormBounds(QWidget* Editor, const std::function<QSize()>& FirstSize) {
    if (!Editor)
        return;
    const TFormBounds b = ReadFormBounds(TBoundsKey::CalendarForm);
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    if (FormBoundsUsable(b, screen)) {
        // The restored bounds go in before the maximized state, so that leaving that state returns
        // the window to them.
        Editor->setGeometry(b.Left, b.Top, b.Width, b.Height);
        // Bounds saved on a larger screen give way to this one, the restored ones too.
        qv::fitToScreen(Editor);
        if (b.Maximized)
            Editor->setWindowState(Editor->windowState() | Qt::WindowMaximized);
        return;
    }
    if (FirstSize)
        Editor->resize(Editor->size().expandedTo(FirstSize()));
    MainWindowServices* frame = qv::app::mainWindow();
    const QWidget* main = frame ? frame->mainWidget() : nullptr;
    // A hidden main window does not serve as an anchor; the screen takes its place. With the main
    // window at (100, 50) sized 1200 x 800, a 600 x 400 editor moves to (400, 250).
    if (main && frame->isMainWindowVisible()) {
        const QRect m = main->geometry();
        Editor->move(m.left() + (m.width() - Editor->width()) / 2, m.top() + (m.height() - Editor->height()) / 2);
    } else {
        Editor->move(CenteredOnScreen(Editor->size(), screen));
    }
    qv::fitToScreen(Editor);
}

void SaveEntryFormBounds(const QWidget* Editor) {
    if (!Editor)
        return;
    WriteFormBounds(TBoundsKey::CalendarForm, FormPlacement(Editor));
}
