#pragma once

#include "platform/desktop/Wallpaper.h"

#include <QColor>
#include <QDBusMessage>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv::desktop {

// How long any desktop service may take to answer before we give up on it.
constexpr int kServiceTimeoutMs = 5000;

// How many bus calls are waiting now. Change notifications wait for none to be left, so
// no handler runs in the middle of a half-applied wallpaper.
int callsInFlight();

// A D-Bus call on the session bus with a time-out. The GUI thread keeps painting while it waits;
// user input waits until the answer or the time-out.
QDBusMessage callBus(const QDBusMessage& message, int timeoutMs = kServiceTimeoutMs);
// Whether a name has an owner on the session bus.
bool busNameHasOwner(const QString& name);

// Desktops that cache a picture by its path get a fresh copy of our own file for every apply.
// Copies live in one folder of the program folder; older ones go when a new one is shown.
bool isProgramFile(const QString& path);
QString freshCopyPath(const QString& programFile);
// The program file a copy was made from, or path itself when it is no copy of ours.
QString originalOfCopy(const QString& path);
// Whether path is the composed wallpaper of a program folder, this one or another (its own file or
// a copy made for a caching desktop): never a picture of the user's.
bool isComposedWallpaper(const QString& path);
void removeCopiesExcept(const QStringList& keep);
// Whether path names a picture of a program folder, this one or another, that is no user's: a
// composed wallpaper or a copy made for a caching desktop. Such a name is never left behind.
bool isOurPicture(const QString& path);

// The file a caching desktop is given for path: path itself for a file of the user's, else a fresh
// copy. With several monitors and the tile style our desktop-wide picture is laid out as the whole
// desktop shows it (spanned is then set), since these desktops tile each monitor on its own.
struct ShownFile {
    QString path;
    bool copy = false;
    bool spanned = false;
};
bool prepareShownFile(const QString& path, WallpaperStyle style, const QImage* image, ShownFile* shown, QString* error);
// Keeps a new copy and drops the older ones once the desktop took it; drops it otherwise.
void settleCopy(const ShownFile& shown, bool taken);
// Whether a desktop's current picture is one of ours (the program's file or a copy of it).
bool isOurs(const CurrentWallpaper& current);
// A desktop that did not answer: its picture is unknown, never "none".
CurrentWallpaper unknownWallpaper();
// Whether a saved desktop showed picture with style (an empty picture: no picture at all).
bool showed(const CurrentWallpaper& saved, const QString& picture, WallpaperStyle style);
// A colour as the desktops take it: an invalid one is black.
QColor solidColour(TColor colour);

// A dictionary (a{sv}) from a D-Bus reply argument, whichever way QtDBus handed it over.
QVariantMap mapFromBus(const QVariant& value);
// A value kept as text with its exact type, for putting it back later.
QString variantToText(const QVariant& value);
QVariant variantFromText(const QString& text);

// Hands a D-Bus signal on to a function (QtDBus connects signals to slots only).
class BusSignalRelay : public QObject {
    Q_OBJECT
public:
    BusSignalRelay(QObject* parent, std::function<void(const QDBusMessage&)> onSignal)
        : QObject(parent), m_onSignal(std::move(onSignal)) {}
public slots:
    void relay(const QDBusMessage& message) { m_onSignal(message); }

private:
    std::function<void(const QDBusMessage&)> m_onSignal;
};

// What a desktop showed before our first wallpaper, kept per backend across runs so that Exit
// and "/uninstall" can put it back. A failed write keeps the file as it was: false, with the file
// and the reason in *error.
QJsonObject savedDesktop(const QString& backend);
[[nodiscard]] bool saveDesktop(const QString& backend, const QJsonObject& state, QString* error);
bool forgetDesktop(const QString& backend);

} // namespace qv::desktop
