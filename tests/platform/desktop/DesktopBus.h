#pragma once

// Helpers for tests that run on a private session bus (dbus-run-session): the real dconf and
// xfconfd start there on demand, with this process's starting $XDG_CONFIG_HOME as their home.

#include "platform/desktop/GSettings.h"

#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qv::test {

// Where the bus's services keep their files: the config folder the test process started with
// (read before main, ahead of any test environment).
inline const QString g_busHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
inline QString busHome() {
    return g_busHome;
}

// Where dconf flags a changed database to its readers (shared memory files), likewise.
inline const QString g_busRuntime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));

// GLib takes its folders once, at their first use: this process reads the settings where the
// bus's dconf keeps them, before any test environment moves $XDG_CONFIG_HOME and $XDG_RUNTIME_DIR.
inline const bool g_readsBusDconf = [] {
    if (!g_busRuntime.isEmpty()) {
        QDir().mkpath(g_busRuntime);
        QFile::setPermissions(g_busRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (auto settings = qv::gio::Settings::open("org.gnome.desktop.background"))
        settings->text("picture-uri");
    return true;
}();

// dconf's writer (started by the bus) and its readers (gsettings and the program, started by us)
// must see one database and one change flag, whatever folders the test environment chose.
inline void shareDconf(const TestEnvironment& env) {
    QDir().mkpath(busHome() + QStringLiteral("/dconf"));
    QFile::link(busHome() + QStringLiteral("/dconf"), env.configHome() + QStringLiteral("/dconf"));
    QDir().mkpath(g_busRuntime + QStringLiteral("/dconf"));
    QFile::link(g_busRuntime + QStringLiteral("/dconf"), env.runtimeFolder() + QStringLiteral("/dconf"));
}

struct ToolOutput {
    bool ok = false;
    QByteArray out;
};

inline ToolOutput tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ToolOutput r;
    r.ok = p.waitForFinished(kProgramWaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = p.readAllStandardOutput();
    return r;
}

inline const QString kBackground = QStringLiteral("org.gnome.desktop.background");

inline QString gsettingsGet(const QString& key) {
    return QString::fromUtf8(tool(QStringLiteral("gsettings"), {QStringLiteral("get"), kBackground, key}).out)
        .trimmed();
}

inline bool gsettingsSet(const QString& key, const QString& gvariantText) {
    return tool(QStringLiteral("gsettings"), {QStringLiteral("set"), kBackground, key, gvariantText}).ok;
}

// Returns once every settings write of this process has reached dconf, where gsettings reads.
inline void settle() {
    if (auto settings = qv::gio::Settings::open("org.gnome.desktop.background"))
        settings->sync();
}

// The four keys the wallpaper backend writes, as gsettings prints them.
inline QStringList gnomeWallpaperKeys() {
    QStringList values;
    for (const char* key : {"picture-uri", "picture-uri-dark", "picture-options", "primary-color"})
        values.append(gsettingsGet(QString::fromLatin1(key)));
    return values;
}

inline bool resetGnome() {
    return tool(QStringLiteral("gsettings"), {QStringLiteral("reset-recursively"), kBackground}).ok;
}

// One xfce4-desktop property as xfconf-query prints it, without the line end it adds; nullopt-like
// empty ok when missing.
inline ToolOutput xfconfGet(const QString& property) {
    ToolOutput r = tool(QStringLiteral("xfconf-query"),
                        {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), property});
    if (r.out.endsWith('\n'))
        r.out.chop(1);
    return r;
}

inline bool xfconfSet(const QString& property, const QString& type, const QString& value) {
    return tool(QStringLiteral("xfconf-query"),
                {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), property,
                 QStringLiteral("-n"), QStringLiteral("-t"), type, QStringLiteral("-s"), value})
        .ok;
}

inline bool resetXfce() {
    tool(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                                          QStringLiteral("/backdrop"), QStringLiteral("-r"), QStringLiteral("-R")});
    return true;
}

// Waits until a name is taken on the session bus (a service of ours has started).
inline bool waitForBusName(const QString& name) {
    return waitFor(
        [&] {
            return tool(QStringLiteral("dbus-send"),
                        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                         QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                         QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:") + name})
                .out.contains("boolean true");
        },
        kProgramWaitMs);
}

} // namespace qv::test
