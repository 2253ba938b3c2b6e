#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <exception>

// What the user is told when the calendar file fails under an operation: the file, the reason in
// the user's words and what to do. The database's own text goes to the log.

// The parts of a message as its paragraphs, the empty ones left out.
QString MessageParagraphs(const QStringList& parts);

// The cause of any exception; one that is no database error is Other.
qv::db::FailureCause DatabaseFailureCause(const std::exception& error);
// One sentence on what is wrong with the file; empty for Other and InUse, which have none to give.
QString DatabaseFailureReason(qv::db::FailureCause cause);
// What the user can do about it; empty when nothing.
QString DatabaseFailureAdvice(qv::db::FailureCause cause);

// A change of an entry (or its deletion) that was not stored: the lock message for a real lock,
// else the calendar file, the reason and what to do.
void ShowEntryWriteFailure(const std::exception& error, bool deleting = false);
// The calendar, sound at the start, failed while the rest of it was read: the entries read so far
// stay, and the user is told so and what to do.
void ShowCalendarReadFailure(const QString& path, const std::exception& error);
