#pragma once

#include <QDate>
#include <QString>

#include <functional>

// Backups of the calendar: one cabinet "<name><yyyy-mm-dd>[(n)].qvd.copy" holding the compacted
// database, and the restore that puts such a file back in place of the open database.

// The first free backup name for the database in the folder on the day: the date, then (1), (2)...
QString BackupFileName(const QString& databasePath, const QString& folder, const QDate& day);

// Why a file cannot be restored; None when it can.
// NotCalendar, OtherLayout and DamagedCalendar are found only once the calendar is unpacked.
enum class TRestoreRefusal {
    None,
    NotFound,
    NotBackup,
    Truncated,
    Damaged,
    TooLarge,
    NotCalendar,
    OtherLayout, // its Calendar table lacks a column the program uses, or declares one of another type
    DamagedCalendar,
    TakesNoEntry // its Calendar table refuses, drops or leaves without an ID a new entry
};
// Checks the file's name and its cabinet: whole, every block's checksum right, exactly one member
// with a plain name ending ".qvd" and no larger than a calendar we restore.
TRestoreRefusal CheckBackupFile(const QString& path);
// What the user is told for a refusal: the reason, then the file in brackets.
QString RestoreRefusalText(TRestoreRefusal refusal, const QString& path);

// Why the folder cannot take a backup: empty when it can, else the reason in the user's words with
// the folder. A folder the program empties (its scratch folder, and what lies inside it) would
// lose the backup right after it was written; links are followed to where they lead.
QString BackupFolderRefusal(const QString& folder);

// Removes what interrupted backups, restores, compactions and exports left in the folders the
// program knows (its scratch folders, the remembered backup folder, the default export folder).
// Run at start, once this is the only running copy.
void SweepLeftoversAtStart();

// The steps of a restore after the checks, for the tests that interrupt it. Copying comes between
// chunks of the backup's pages, before they are committed into the calendar.
enum class TRestoreStep { Extracted, Tested, Copying, Replaced, Reloaded, Done };
void SetRestoreStepHook(std::function<void(TRestoreStep)> hook);
