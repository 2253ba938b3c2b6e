/*
 * Runs one update check at a time and decides what the user gets to see of it. StartUpdateCheck
 * fills an updater from the settings and starts it; its end is queued to UpdateCheckFinished,
 * which notes the date, shows a result or a failure, and releases the updater. FUpdater marks the
 * running check, and while it is set or the result window is open a new start does nothing.
 */
#include "info/UpdateCheck.h"

#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Settings.h"
#include "info/InfoCommon.h"
#include "info/UpdateCheckerFrm.h"
#include "info/Updater.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

namespace qv::info {
namespace {

// The updater belongs to its QObject parent and may go with it; the QPointer then turns null and
// no longer counts as busy.
QPointer<TMyUpdater> FUpdater;
// Copied into the updater at the start, so a change affects the next check and not a running one.
int g_timeoutMs = TMyUpdater::DefaultTimeoutMs;

} // namespace

TMyUpdater* RunningUpdateCheck() {
    return FUpdater;
}

bool UpdateCheckBusy() {
    return FUpdater || updateCheckerFrm();
}

// A setting that is empty or only spaces counts as not set.
QString UpdateListUrl() {
    const QString url = qv::settings::instance().textValue(qv::settings::Key::UpdateListUrl).trimmed();
    return url.isEmpty() ? DefaultUpdateListUrl : url;
}

void SetUpdateCheckTimeout(int Ms) {
    g_timeoutMs = Ms;
}

void StartUpdateCheck(bool Silent) {
    if (UpdateCheckBusy())
        return;
    // The main window frees a check still running when it goes.
    QObject* owner = MainWidget();
    auto* updater = new TMyUpdater(owner ? owner : QCoreApplication::instance());
    // UpdateCheckFinished ignores an updater that is not FUpdater, so this must be set before the
    // check starts.
    FUpdater = updater;
    updater->CurrentVersion = ProgramBuildNumber;
    updater->Url = UpdateListUrl();
    updater->Silent = Silent;
    updater->TimeoutMs = g_timeoutMs;
    using qv::settings::Key;
    const qv::settings::Settings& options = qv::settings::instance();
    if (options.boolValue(Key::UseProxy)) {
        const QString host = options.textValue(Key::ProxyAddress).trimmed();
        const int port = options.intValue(Key::ProxyPort);
        // With a blank host or port 0 the proxy fields are left untouched, even though the option
        // is on.
        if (!host.isEmpty() && port != 0) {
            updater->UseProxy = true;
            updater->ProxyAddress = host;
            updater->ProxyPort = port;
        }
    }
    // The end is handled from the event loop, outside the network reply's own signal.
    updater->OnDone = [](TMyUpdater* u) {
        // The updater is the context object, so the queued call is dropped if it is deleted first.
        QMetaObject::invokeMethod(
            u, [u] { UpdateCheckFinished(u); }, Qt::QueuedConnection);
    };
    updater->CheckVersion();
}

QString UpdateFailureText(const TMyUpdater& Updater) {
    const QString url = Updater.Url.trimmed();
    switch (Updater.Failure) {
    case TUpdateFailure::None:
        break;
    case TUpdateFailure::Address:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Update message1"),
                               QStringLiteral("%1 is not a web address."))
            .arg(url);
    case TUpdateFailure::Unreachable:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Update message2"),
                               QStringLiteral("The server of %1 cannot be reached. Check the connection to the "
                                              "internet."))
            .arg(url);
    case TUpdateFailure::NoAnswer:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Update message3"),
                               QStringLiteral("The server of %1 did not answer in time."))
            .arg(url);
    case TUpdateFailure::ServerAnswer:
        // Both values go in with a single arg call, so a "%2F" inside the address is not taken for
        // the second placeholder. The trim removes the space left when the server gave no reason
        // text.
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Update message4"),
                               QStringLiteral("The server has no version list at %1 (it answered %2)."))
            .arg(url, (QString::number(Updater.ResponseCode) + QLatin1Char(' ') + Updater.ResponseReason).trimmed());
    case TUpdateFailure::TooLarge:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Update message5"),
                               QStringLiteral("The file at %1 is too large to be a version list."))
            .arg(url);
    case TUpdateFailure::NotVersionList:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Update message6"),
                               QStringLiteral("The file at %1 is not a readable version list."))
            .arg(url);
    }
    // Reached for None; the caller then shows its lead sentence alone.
    return {};
}

void UpdateCheckFinished(TMyUpdater* Updater) {
    // Drops a late or repeated call: after the first one FUpdater is null.
    if (!FUpdater || FUpdater != Updater)
        return;
    bool skip = false;
    if (!Updater->Failed) {
        // A failed check leaves the stored date as it was.
        qv::settings::instance().setValue(qv::settings::Key::UpdateChecked,
                                          int(qv::toDateSerial(QDate::currentDate())));
        SaveUpdateCheckDate();
        // Only a silent check honours the skipped version; one the user asked for shows it all the
        // same.
        skip = Updater->Silent && qv::settings::instance().intValue(qv::settings::Key::NotRemindVersion) ==
                                      Updater->VersionInfo.VersionNumber;
    }
    if (!skip) {
        if (!Updater->Silent && Updater->Failed) {
            // The client's own text is in the log; the user is told why in words.
            const QString lead =
                GetLanguageText(QStringLiteral("Update Checker"), QStringLiteral("Update Checker text4"),
                                QStringLiteral("Cannot load versions information."));
            const QString reason = UpdateFailureText(*Updater);
            qv::messageBox(reason.isEmpty() ? lead : lead + QStringLiteral("\n\n") + reason, MB_OK | MB_ICONWARNING);
        } else if (!Updater->Silent || Updater->IsNewer) {
            TUpdateCheckerFrm::ShowUpdateResult(*Updater);
        }
    }
    // Cleared only after the message or window, so no second check can start while the message box
    // is open. The updater is released later because this runs in a call queued on it.
    FUpdater = nullptr;
    Updater->deleteLater();
}

} // namespace qv::info
