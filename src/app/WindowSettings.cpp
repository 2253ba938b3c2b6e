#include "app/WindowSettings.h"

#include "app/Services.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Skins.h"
#include "platform/ui/WindowFit.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <exception>

namespace {

const QString kRoot = QStringLiteral("\\Software\\Velmora\\Quorvel\\");

// Opens the key (creating it, also for reads) and runs f; registry trouble is swallowed.
template <typename F> void withKey(const QString& key, F&& f) {
    try {
        qv::Registry reg;
        if (reg.openKey(kRoot + key, true))
            f(reg);
    } catch (const std::exception&) {
        // Window settings are a convenience: a registry that cannot be written costs only them.
    }
}

bool readBool(const qv::Registry& reg, const QString& name, bool def) {
    return reg.getDataType(name) == qv::RegDataType::Integer ? reg.readBool(name) : def;
}
int readInt(const qv::Registry& reg, const QString& name, int def) {
    return reg.getDataType(name) == qv::RegDataType::Integer ? reg.readInteger(name) : def;
}
QString readText(const qv::Registry& reg, const QString& name, const QString& def) {
    return reg.getDataType(name) == qv::RegDataType::String ? reg.readString(name) : def;
}

QString gridKey(bool isMain) {
    return isMain ? QStringLiteral("MainForm\\Calendar") : QStringLiteral("EntriesForm");
}

} // namespace

TInterfaceSettings ReadInterfaceSettings() {
    TInterfaceSettings s;
    withKey(QStringLiteral("MainForm"), [&](qv::Registry& reg) {
        s.InterfaceColor = readText(reg, QStringLiteral("InterfaceColor"), s.InterfaceColor);
        s.NativeColors = readBool(reg, QStringLiteral("NativeColors"), s.NativeColors);
        s.Interface = readInt(reg, QStringLiteral("Interface"), s.Interface);
        s.MinimizedRibbon = readBool(reg, QStringLiteral("MinimizedRibbon"), s.MinimizedRibbon);
        s.QATVisible = readBool(reg, QStringLiteral("QATVisible"), s.QATVisible);
        s.QATAbove = readBool(reg, QStringLiteral("QATAbove"), s.QATAbove);
    });
    return s;
}

QString ResolveSkinName(const QString& Stored) {
    if (!Stored.isEmpty())
        if (const qv::Skin* skin = qv::SkinLibrary::find(Stored))
            return skin->name();
    return QStringLiteral("iMaginary");
}

TFormBounds ReadFormBounds(const QString& Key) {
    TFormBounds b;
    withKey(Key, [&](qv::Registry& reg) {
        b.Left = readInt(reg, QStringLiteral("Left"), 0);
        b.Top = readInt(reg, QStringLiteral("Top"), 0);
        b.Width = readInt(reg, QStringLiteral("Width"), 0);
        b.Height = readInt(reg, QStringLiteral("Height"), 0);
        b.Maximized = readBool(reg, QStringLiteral("Maximized"), false);
    });
    return b;
}

void WriteFormBounds(const QString& Key, const TFormBounds& Bounds) {
    withKey(Key, [&](qv::Registry& reg) {
        reg.writeInteger(QStringLiteral("Left"), Bounds.Left);
        reg.writeInteger(QStringLiteral("Top"), Bounds.Top);
        reg.writeInteger(QStringLiteral("Width"), Bounds.Width);
        reg.writeInteger(QStringLiteral("Height"), Bounds.Height);
        reg.writeBool(QStringLiteral("Maximized"), Bounds.Maximized);
    });
}

bool FormBoundsUsable(const TFormBounds& Bounds, const QSize& Screen) {
    return Bounds.Width != 0 && Bounds.Height != 0 && Bounds.Left >= 0 && Bounds.Top >= 0 &&
           Bounds.Left + 100 < Screen.width() && Bounds.Top + 100 < Screen.height();
}

QPoint CenteredOnScreen(const QSize& Window, const QSize& Screen) {
    return QPoint((Screen.width() - Window.width()) / 2, (Screen.height() - Window.height()) / 2);
}

void WriteInterfaceSettings(const TInterfaceSettings& Settings, const TFormBounds& Bounds) {
    withKey(QStringLiteral("MainForm"), [&](qv::Registry& reg) {
        reg.writeString(QStringLiteral("InterfaceColor"), Settings.InterfaceColor);
        reg.writeBool(QStringLiteral("NativeColors"), Settings.NativeColors);
        reg.writeInteger(QStringLiteral("Interface"), Settings.Interface);
        reg.writeInteger(QStringLiteral("Left"), Bounds.Left);
        reg.writeInteger(QStringLiteral("Top"), Bounds.Top);
        reg.writeInteger(QStringLiteral("Width"), Bounds.Width);
        reg.writeInteger(QStringLiteral("Height"), Bounds.Height);
        reg.writeBool(QStringLiteral("Maximized"), Bounds.Maximized);
        reg.writeBool(QStringLiteral("MinimizedRibbon"), Settings.MinimizedRibbon);
        reg.writeBool(QStringLiteral("QATVisible"), Settings.QATVisible);
        reg.writeBool(QStringLiteral("QATAbove"), Settings.QATAbove);
    });
}

TViewSettings ReadViewSettings() {
    TViewSettings s;
    withKey(QStringLiteral("MainForm"), [&](qv::Registry& reg) {
        s.ShowCompletedAppointments = readBool(reg, QStringLiteral("ShowCompletedAppointments"), true);
        s.CalendarDateVisible = readBool(reg, QStringLiteral("CalendarDateVisible"), true);
    });
    return s;
}

void WriteViewSettings(const TViewSettings& Settings) {
    withKey(QStringLiteral("MainForm"), [&](qv::Registry& reg) {
        reg.writeBool(QStringLiteral("ShowCompletedAppointments"), Settings.ShowCompletedAppointments);
        reg.writeBool(QStringLiteral("CalendarDateVisible"), Settings.CalendarDateVisible);
    });
}

TNavigationBarSettings ReadNavigationBarSettings(int CurrentWidth) {
    TNavigationBarSettings s;
    s.BarWidth = CurrentWidth;
    withKey(QStringLiteral("MainForm"), [&](qv::Registry& reg) {
        s.AutoHideBar = readBool(reg, QStringLiteral("AutoHideBar"), false);
        s.BarAlign = readInt(reg, QStringLiteral("BarAlign"), 0);
        s.BarWidth = readInt(reg, QStringLiteral("BarWidth"), CurrentWidth);
    });
    return s;
}

void WriteNavigationBarSettings(const TNavigationBarSettings& Settings) {
    withKey(QStringLiteral("MainForm"), [&](qv::Registry& reg) {
        reg.writeBool(QStringLiteral("AutoHideBar"), Settings.AutoHideBar);
        reg.writeInteger(QStringLiteral("BarAlign"), Settings.BarAlign == 1 ? 1 : 0);
        reg.writeInteger(QStringLiteral("BarWidth"), Settings.BarWidth);
    });
}

TGridLayout ReadGridLayout(bool IsMain) {
    TGridLayout l;
    withKey(gridKey(IsMain), [&](qv::Registry& reg) {
        SplitSemicolonList(readText(reg, QStringLiteral("CalendarColumnsList"), {}), l.Columns);
        SplitSemicolonList(readText(reg, QStringLiteral("CalendarSizeList"), {}), l.Sizes);
        SplitSemicolonList(readText(reg, QStringLiteral("CalendarSortList"), {}), l.Sort);
    });
    return l;
}

void WriteGridLayout(bool IsMain, const TGridLayout& Layout) {
    withKey(gridKey(IsMain), [&](qv::Registry& reg) {
        reg.writeString(QStringLiteral("CalendarColumnsList"), JoinSemicolonList(Layout.Columns));
        reg.writeString(QStringLiteral("CalendarSizeList"), JoinSemicolonList(Layout.Sizes));
        reg.writeString(QStringLiteral("CalendarSortList"), JoinSemicolonList(Layout.Sort));
    });
}

QString JoinSemicolonList(const QStringList& List) {
    QString out;
    for (const QString& item : List)
        if (!item.isEmpty())
            out += item + QLatin1Char(';');
    return out;
}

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
    withKey(QStringLiteral("EntriesForm"), [&](qv::Registry& reg) {
        s.setWidth(readInt(reg, QStringLiteral("Width"), Current.width()));
        s.setHeight(readInt(reg, QStringLiteral("Height"), Current.height()));
    });
    return s.expandedTo(Minimum);
}

void WriteEntriesListSize(const QSize& Size) {
    withKey(QStringLiteral("EntriesForm"), [&](qv::Registry& reg) {
        reg.writeInteger(QStringLiteral("Width"), Size.width());
        reg.writeInteger(QStringLiteral("Height"), Size.height());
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

TFormBounds FormPlacement(const QWidget* Window) {
    const bool restored = !(Window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QRect r = restored ? Window->geometry() : Window->normalGeometry();
    TFormBounds b;
    b.Left = r.x();
    b.Top = r.y();
    b.Width = r.width();
    b.Height = r.height();
    b.Maximized = (Window->windowState() & Qt::WindowMaximized) != 0;
    return b;
}

namespace {

const QString kEntryFormKey = QStringLiteral("CalendarForm");
const QString kEntryFormToolbars = QStringLiteral("CalendarForm\\Toolbars");
const QString kToolbarsLayout = QStringLiteral("Layout");

// The editor keeps its toolbars in a dock window of their own on the note's tab.
template <typename Window> Window* toolbarHolder(Window* Editor) {
    Window* dock = Editor->template findChild<QMainWindow*>(QStringLiteral("dxBarDockControl1"));
    return dock ? dock : Editor;
}

} // namespace

void LoadEntryToolbars(QMainWindow* Editor) {
    if (!Editor || !Editor->findChild<QToolBar*>())
        return;
    withKey(kEntryFormToolbars, [&](qv::Registry& reg) {
        if (reg.getDataType(kToolbarsLayout) == qv::RegDataType::Binary)
            toolbarHolder(Editor)->restoreState(reg.readBinaryData(kToolbarsLayout));
    });
    auto* standard = Editor->findChild<QToolBar*>(QStringLiteral("dxBarManagerRTFStandardBar"));
    if (standard && standard->actions().isEmpty())
        for (QToolBar* bar : Editor->findChildren<QToolBar*>())
            bar->setVisible(true);
}

void LoadEntryFormBounds(QMainWindow* Editor, const std::function<QSize()>& FirstSize) {
    if (!Editor)
        return;
    LoadEntryToolbars(Editor);
    const TFormBounds b = ReadFormBounds(kEntryFormKey);
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    if (FormBoundsUsable(b, screen)) {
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
    if (main && frame->isMainWindowVisible()) {
        const QRect m = main->geometry();
        Editor->move(m.left() + (m.width() - Editor->width()) / 2, m.top() + (m.height() - Editor->height()) / 2);
    } else {
        Editor->move(CenteredOnScreen(Editor->size(), screen));
    }
    qv::fitToScreen(Editor);
}

void SaveEntryFormBounds(const QMainWindow* Editor) {
    if (!Editor)
        return;
    const TFormBounds b = FormPlacement(Editor);
    // Toolbars never made have kept the stored layout; an empty one would lose it.
    if (Editor->findChild<QToolBar*>()) {
        const QByteArray layout = toolbarHolder(Editor)->saveState();
        withKey(kEntryFormToolbars, [&](qv::Registry& reg) { reg.writeBinaryData(kToolbarsLayout, layout); });
    }
    WriteFormBounds(kEntryFormKey, b);
}

void SaveWindowSettings() {
    qv::RegistryBatch batch; // one write of the file for the whole save
    if (MainWindowServices* main = qv::app::mainWindow())
        main->SaveWindowSettings();
    if (EditorServices* editor = qv::app::editor())
        editor->SaveSpellSettings();
}
