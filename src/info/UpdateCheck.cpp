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

QPointer<TMyUpdater> FUpdater;
int g_timeoutMs = TMyUpdater::DefaultTimeoutMs;

} // namespace

TMyUpdater* RunningUpdateCheck() {
    return FUpdater;
}

bool UpdateCheckBusy() {
    return FUpdater || updateCheckerFrm();
}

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
        if (!host.isEmpty() && port != 0) {
            updater->UseProxy = true;
            updater->ProxyAddress = host;
            updater->ProxyPort = port;
        }
    }
    // The end is handled from the event loop, outside the network reply's own signal.
    updater->OnDone = [](TMyUpdater* u) {
        QMetaObject::invokeMethod(
            u, [u] { UpdateCheckFinished(u); }, Qt::QueuedConnection);
    };
    updater->CheckVersion();
}

void UpdateCheckFinished(TMyUpdater* Updater) {
    if (!FUpdater || FUpdater != Updater)
        return;
    bool skip = false;
    if (!Updater->Failed) {
        qv::settings::instance().setValue(qv::settings::Key::UpdateChecked,
                                          int(qv::toDateSerial(QDate::currentDate())));
        SaveUpdateCheckDate();
        skip = Updater->Silent && qv::settings::instance().intValue(qv::settings::Key::NotRemindVersion) ==
                                      Updater->VersionInfo.VersionNumber;
    }
    if (!skip) {
        if (!Updater->Silent && Updater->Failed) {
            const QString message =
                !Updater->ErrorText.isEmpty()
                    ? Updater->ErrorText
                    : GetLanguageText(QStringLiteral("Update Checker"), QStringLiteral("Update Checker text4"),
                                      QStringLiteral("Cannot load versions information."));
            qv::messageBox(message, MB_OK | MB_ICONWARNING);
        } else if (!Updater->Silent || Updater->IsNewer) {
            TUpdateCheckerFrm::ShowUpdateResult(*Updater);
        }
    }
    FUpdater = nullptr;
    Updater->deleteLater();
}

} // namespace qv::info
