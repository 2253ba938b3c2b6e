/*
 * Holds what the wallpaper backends share: bus calls that keep the event loop turning, uniquely
 * named copies of the program's pictures, and a JSON file of earlier desktops keyed by backend. A
 * backend calls prepareShownFile(), gives the resulting path to its desktop, then calls
 * settleCopy() with the outcome. Copy names carry enough to find the program file again, so
 * freshCopyPath() and the patterns that read such names must change together.
 */
#include "platform/desktop/DesktopService.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/ProgramFolder.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcDesktopService, "qv.desktop")

namespace qv::desktop {

namespace {

const QString kCopyFolder = QStringLiteral("DesktopCopies");

QString savedFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmora/QuorvelDesktopBefore.json");
}

// A file that is absent, unreadable or not a JSON object gives an empty object, the same as
// nothing saved.
QJsonObject readSaved() {
    QFile f(savedFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool writeSaved(const QJsonObject& all, QString* error) {
    QDir().mkpath(QFileInfo(savedFile()).absolutePath());
    FileWriteError failure;
    if (writeFileAtomically(savedFile(), QJsonDocument(all).toJson(), &failure))
        return true;
    if (error)
        *error = failure.message();
    return false;
}

int g_inFlight = 0;

// Counts by scope, so nested calls add up: a callBus() made by a handler inside another's event
// loop brings the count to 2, and each return takes one off.
struct InFlight {
    InFlight() { ++g_inFlight; }
    ~InFlight() { --g_inFlight; }
};

} // namespace

int callsInFlight() {
    return g_inFlight;
}

QDBusMessage callBus(const QDBusMessage& message, int timeoutMs) {
    const InFlight busy;
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, timeoutMs);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // Asked again once the signal is connected, so the loop is not entered for a reply that is
        // already there.
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    pending.waitForFinished(); // bounded by the call's own time-out
    return pending.reply();
}

bool busNameHasOwner(const QString& name) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    m << name;
    const QDBusMessage reply = callBus(m, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

bool isProgramFile(const QString& path) {
    // Only files directly in the program folder match. A copy sits one folder further down and
    // does not, so its path must go through originalOfCopy() first if it is to count as its
    // source.
    return !path.isEmpty() && QFileInfo(path).absolutePath() == QFileInfo(qv::programFolder()).absoluteFilePath();
}

QString freshCopyPath(const QString& programFile) {
    static int serial = 0;
    const QFileInfo info(programFile);
    const QString folder = qv::programPath(kCopyFolder);
    QDir().mkpath(folder);
    // The time separates copies of different runs and the serial those made within one
    // millisecond: Quorvel.bmp may become Quorvel-1700000000000-1.bmp.
    return folder + QStringLiteral("/%1-%2-%3.%4")
                        .arg(info.completeBaseName())
                        .arg(QDateTime::currentMSecsSinceEpoch())
                        .arg(++serial)
                        .arg(info.suffix().isEmpty() ? QStringLiteral("bmp") : info.suffix());
}

QString originalOfCopy(const QString& path) {
    const QFileInfo info(path);
    if (info.absolutePath() != QFileInfo(qv::programPath(kCopyFolder)).absoluteFilePath())
        return path;
    // The first group is greedy, so just the last two numbers are cut off: a-5-1700000000000-2.png
    // leads back to a-5.png.
    static const QRegularExpression name(QStringLiteral("^(.+)-\\d+-\\d+\\.([^.]+)$"));
    const QRegularExpressionMatch m = name.match(info.fileName());
    if (!m.hasMatch())
        return path;
    return qv::programPath(m.captured(1) + QLatin1Char('.') + m.captured(2));
}

bool isComposedWallpaper(const QString& path) {
    const QFileInfo info(path);
    if (info.fileName() == QLatin1String("Quorvel.bmp"))
        return true;
    static const QRegularExpression copy(QStringLiteral("^Quorvel-\\d+-\\d+\\.bmp$"));
    // Only the folder's name is compared, not its full path, so copies in another program folder
    // match too.
    return info.dir().dirName() == kCopyFolder && copy.match(info.fileName()).hasMatch();
}

bool isOurPicture(const QString& path) {
    if (path.isEmpty())
        return false;
    if (isComposedWallpaper(path))
        return true;
    const QFileInfo info(path);
    static const QRegularExpression copy(QStringLiteral("^.+-\\d+-\\d+\\.[^.]+$"));
    return info.dir().dirName() == kCopyFolder && copy.match(info.fileName()).hasMatch();
}

void removeCopiesExcept(const QStringList& keep) {
    QDir dir(qv::programPath(kCopyFolder));
    QStringList kept;
    // Matching is by bare file name, so keep may hold full paths; an empty list clears the folder.
    for (const QString& k : keep)
        kept.append(QFileInfo(k).fileName());
    for (const QString& name : dir.entryList(QDir::Files))
        if (!kept.contains(name))
            dir.remove(name);
}

bool prepareShownFile(const QString& path, WallpaperStyle style, const QImage* image, ShownFile* shown,
                      QString* error) {
    *shown = ShownFile{path, false, false};
    if (!isProgramFile(path))
        return true;
    shown->path = freshCopyPath(path);
    shown->copy = true;
    // Made again for every change: never waited on to reach the disk.
    constexpr auto kUnsynced = AtomicFile::Durability::Unsynced;
    constexpr auto kReplace = AtomicFile::Links::Replace;
    bool ok = false;
    FileWriteError failure;
    // Only a tiled picture on several monitors is laid out anew; otherwise the file is copied as
    // it is. Without a usable image the picture is read from path, and if that fails too, ok stays
    // false.
    if (style == WallpaperStyle::Tile && QGuiApplication::screens().size() > 1) {
        QImage picture = image && !image->isNull() ? *image : QImage(path);
        if (!picture.isNull()) {
            shown->spanned = true;
            AtomicFile file(shown->path, kUnsynced, kReplace);
            ok = file.open() && layoutForRoot(picture, style, clBlack).save(&file, "BMP") && file.commit();
            failure = file.error();
        }
    } else {
        ok = copyFileAtomically(path, shown->path, &failure, kUnsynced, kReplace);
    }
    if (!ok && error)
        *error = failure.code ? failure.message() : QStringLiteral("Cannot write %1.").arg(shown->path);
    return ok;
}

void settleCopy(const ShownFile& shown, bool taken) {
    if (!shown.copy)
        return;
    // Older copies go only once the new one is taken, since until then the desktop may still be
    // showing one of them.
    if (taken)
        removeCopiesExcept({shown.path});
    else
        QFile::remove(shown.path);
}

bool isOurs(const CurrentWallpaper& current) {
    return current.kind == CurrentWallpaper::Kind::File && isProgramFile(current.path);
}

CurrentWallpaper unknownWallpaper() {
    CurrentWallpaper w;
    w.kind = CurrentWallpaper::Kind::Unknown;
    return w;
}

bool showed(const CurrentWallpaper& saved, const QString& picture, WallpaperStyle style) {
    // Style counts only for a file. An Unknown desktop matches nothing, not even an empty picture.
    return (saved.kind == CurrentWallpaper::Kind::None && picture.isEmpty()) ||
           (saved.kind == CurrentWallpaper::Kind::File && saved.path == picture && saved.style == style);
}

QColor solidColour(TColor colour) {
    const QColor c = toQColor(colour);
    return c.isValid() ? c : QColor(Qt::black);
}

QVariantMap mapFromBus(const QVariant& value) {
    QVariantMap map;
    // QtDBus can leave a nested dictionary as an undecoded QDBusArgument, which has to be streamed
    // out because toMap() does not unpack it.
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        value.value<QDBusArgument>() >> map;
    else
        map = value.toMap();
    return map;
}

QString variantToText(const QVariant& value) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream writes the type ahead of the value, so an int 5 and a uint 5 come back distinct.
    // Base64 then makes the bytes fit a JSON string.
    out << value;
    return QString::fromLatin1(bytes.toBase64());
}

QVariant variantFromText(const QString& text) {
    QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QDataStream in(&bytes, QIODevice::ReadOnly);
    QVariant value;
    in >> value;
    return value;
}

QJsonObject savedDesktop(const QString& backend) {
    return readSaved().value(backend).toObject();
}

bool saveDesktop(const QString& backend, const QJsonObject& state, QString* error) {
    // The whole file is read and written again, so the entries of other backends survive.
    QJsonObject all = readSaved();
    all.insert(backend, state);
    return writeSaved(all, error);
}

bool forgetDesktop(const QString& backend) {
    QJsonObject all = readSaved();
    if (!all.contains(backend))
        return true;
    all.remove(backend);
    return writeSaved(all, nullptr);
}

} // namespace qv::desktop
