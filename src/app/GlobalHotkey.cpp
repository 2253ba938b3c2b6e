/*
 * Turns a hotkey text into an X11 key grab, passes its presses on as window messages, and writes
 * or removes the autostart entry. RegisterGlobalHotkey parses the text, grabs the key through one
 * long-lived listener and ties that listener's socket to the event loop; when the socket becomes
 * readable, deliver posts one WM_HOTKEY per press. g_atom gates delivery: once
 * UnregisterGlobalHotkey has set it to 0, presses still waiting are read but dropped.
 */
#include "app/GlobalHotkey.h"

#include "app/OptionsFrm.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ProgramFolder.h"
#include "platform/desktop/X11Input.h"
#include "platform/ui/MessageBox.h"
#include "platform/winmsg/WinMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>

#include <memory>

namespace {

constexpr int kVkF1 = 112;
constexpr unsigned long kXkF1 = 0xffbe; // keysym of F1; F2.. follow it
constexpr unsigned long kXk0 = 0x0030;
constexpr unsigned long kXkA = 0x0061; // keysym of the lower-case letter names the key

// The identifier a press is posted with; 0 while no hotkey is ours.
int g_atom = 0;

// The grab lives on a connection of its own; its socket wakes the GUI thread.
struct HotkeyListener {
    qv::x11::KeyGrabber grabber;
    QPointer<QSocketNotifier> notifier; // a child of the application, which ends it

    void deliver() {
        // Taken before the check for a broken connection, so presses that arrived ahead of the
        // break are still posted below.
        const int presses = grabber.takePresses();
        if (grabber.broken() && notifier) {
            // Another client cut the connection; its socket would wake us for nothing from now on.
            qWarning("The hotkey's X connection was closed; the hotkey works again once it is set anew.");
            notifier->setEnabled(false);
            // This runs inside the notifier's own activated signal, so deleting it at once would
            // destroy the sender while it is emitting. With the pointer cleared, the next
            // RegisterGlobalHotkey can make a new notifier.
            notifier->deleteLater();
            notifier = nullptr;
        }
        for (int i = 0; i < presses; ++i)
            if (optionsFrm() && g_atom != 0)
                qv::postMessage(optionsFrm(), WM_HOTKEY, quintptr(g_atom), 0);
    }
};

std::unique_ptr<HotkeyListener> g_listener;

int hotkeyAtom() {
    const unsigned long atom = qv::x11::KeyGrabber::atom("QuorvelHotkey");
    // The fallback must not be 0, because deliver takes 0 to mean that no hotkey is set.
    return atom ? int(atom) : 0xC000;
}

unsigned long keysymOf(int key) {
    // F5 is 116 here and gives 0xffbe + 4 = 0xffc2; 'B' is 66 and gives 0x61 + 1 = 0x62. Anything
    // outside the three ranges gives 0.
    if (key >= kVkF1 && key < kVkF1 + 12)
        return kXkF1 + unsigned(key - kVkF1);
    if (key >= '0' && key <= '9')
        return kXk0 + unsigned(key - '0');
    if (key >= 'A' && key <= 'Z')
        return kXkA + unsigned(key - 'A');
    return 0;
}

QString desktopEntryQuote(const QString& s) {
    QString out;
    for (const QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    // A percent sign starts a field code in an Exec line, so a literal one is doubled: /opt/50%
    // becomes "/opt/50%%".
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

HotkeyKey ParseHotkeyText(const QString& Text) {
    HotkeyKey k;
    if (Text.isEmpty() || Text == QLatin1String("Ctrl+Alt+"))
        return k;
    if (Text.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = Text.mid(1).toInt(&ok);
        // Comparing with the rebuilt text refuses spellings that toInt accepts, such as "F05" or
        // "F+5". "F5" gives 112 + 5 - 1 = 116.
        if (ok && n >= 1 && n <= 12 && Text == QStringLiteral("F%1").arg(n))
            k.key = kVkF1 + n - 1;
        return k;
    }
    // The tenth character is the key; anything after it is ignored.
    if (Text.startsWith(QLatin1String("Ctrl+Alt+")) && Text.size() >= 10) {
        // A hand-edited lower-case letter means the same key.
        const QChar c = Text.at(9).toUpper();
        // "Ctrl+Alt+k" has k at index 9 and gives key 75, the code of 'K'. Any other character
        // leaves key at 0.
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            k.key = c.unicode();
            k.ctrlAlt = true;
        }
    }
    return k;
}

HotkeyResult RegisterGlobalHotkey(const QString& Text) {
    if (Text.isEmpty() || Text == QLatin1String("Ctrl+Alt+"))
        return HotkeyResult::Nothing;
    const bool functionKey = Text.startsWith(QLatin1Char('F'));
    const bool ctrlAlt = Text.startsWith(QLatin1String("Ctrl+Alt+"));
    if (!functionKey && !ctrlAlt)
        return HotkeyResult::Nothing;
    g_atom = hotkeyAtom();
    const HotkeyKey key = ParseHotkeyText(Text);
    // Texts with a valid start but no usable key, such as "F13", end here before any grab is
    // tried.
    if (key.key == 0)
        return HotkeyResult::Nothing;
    if (!g_listener)
        g_listener = std::make_unique<HotkeyListener>();
    switch (g_listener->grabber.grab(keysymOf(key.key), key.ctrlAlt)) {
    case qv::x11::KeyGrabber::Result::Ok:
        break;
    case qv::x11::KeyGrabber::Result::Taken:
        qWarning("The hotkey %s is held by another program.", qPrintable(Text));
        return HotkeyResult::Taken;
    default:
        return HotkeyResult::Unavailable;
    }
    // One notifier serves later registrations too; a new one is made only if deliver dropped the
    // old one or the application deleted it.
    if (!g_listener->notifier && g_listener->grabber.fd() >= 0 && QCoreApplication::instance()) {
        // g_listener is filled once and not reset, so the plain pointer held by the lambda stays
        // good across later registrations.
        HotkeyListener* listener = g_listener.get();
        listener->notifier =
            new QSocketNotifier(listener->grabber.fd(), QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(listener->notifier, &QSocketNotifier::activated, listener->notifier,
                         [listener] { listener->deliver(); });
    }
    // Events already in Xlib's queue no longer make the socket readable, so the notifier alone
    // would not report them.
    g_listener->deliver(); // anything Xlib already read while grabbing
    return HotkeyResult::Registered;
}

void UnregisterGlobalHotkey() {
    g_atom = 0;
    if (g_listener)
        g_listener->grabber.ungrab();
}

int GlobalHotkeyAtom() {
    return g_atom;
}

QString StartupEntryPath() {
    return qv::configFolder() + QStringLiteral("/autostart/Quorvel.desktop");
}

QString StartupEntryText(const QString& Executable) {
    const QFileInfo info(Executable);
    // One arg call fills both places in a single pass. Two chained calls would take a "%2" inside
    // the executable's path for the second marker.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quorvel\n"
                          "Exec=%1\n"
                          "Path=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktopEntryQuote(info.absoluteFilePath()), info.absolutePath());
}

bool IsRunAtStartup() {
    // Only the presence of the file counts; its contents are not read.
    return QFileInfo::exists(StartupEntryPath());
}

void SetRunAtStartup(bool Enable) {
    const QString path = StartupEntryPath();
    if (!Enable) {
        QFile::remove(path);
        return;
    }
    // The autostart folder may not exist yet, and the file cannot be written without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    qv::FileWriteError error;
    if (!qv::writeFileAtomically(path, StartupEntryText(QCoreApplication::applicationFilePath()).toUtf8(), &error))
        qv::messageBox(error.message(), MB_OK | MB_ICONWARNING);
}
