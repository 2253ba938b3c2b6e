#pragma once

#include <QString>

class TMyUpdater;

// Starting and ending an update check on behalf of the main window, which owns the timer.
namespace qv::info {

// The running check, or nullptr.
TMyUpdater* RunningUpdateCheck();
// A check runs or the update window is open: a new start would do nothing.
bool UpdateCheckBusy();
// Starts a check and returns at once. A silent check (the daily timer's) shows only a newer
// version that the user has not asked to skip.
void StartUpdateCheck(bool Silent);
// The end of a check: records the day of a successful one, then shows what there is to show.
void UpdateCheckFinished(TMyUpdater* Updater);
// Why the check failed, in the user's words and naming the list's address; empty when it did not.
QString UpdateFailureText(const TMyUpdater& Updater);
// Where the version list is fetched from: the UpdateListUrl setting, or the project's own address.
QString UpdateListUrl();
// How long a check may take before it counts as failed.
void SetUpdateCheckTimeout(int Ms);

} // namespace qv::info
