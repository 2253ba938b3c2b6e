/*
 * Turns an exception thrown while the calendar file is in use into one message for the user and
 * one line for the log. The exception is first reduced to a FailureCause, and that cause alone
 * picks the reason and the advice, so the database's own text reaches only the log. Both show
 * functions join a head naming the file, the reason, and an outcome with the advice after it.
 * Causes without words of their own give empty strings, which drop out of the message. Nothing is
 * kept between calls; only the file's path may come from the open data module.
 */
#include "store/DatabaseFailure.h"

#include "app/Localization.h"
#include "store/DatabasesDM.h"

#include <QDir>
#include <QLoggingCategory>

using qv::db::FailureCause;

namespace {

Q_LOGGING_CATEGORY(lcStore, "qv.store")

} // namespace

QString DatabaseFailureAdvice(FailureCause cause) {
    switch (cause) {
    // Both causes share one piece of advice; DatabaseFailureReason tells the user which disk is
    // full.
    case FailureCause::DiskFull:
    case FailureCause::TempFull:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message60"),
                               QStringLiteral("Free some space on the disk, then try again."));
    case FailureCause::ReadOnly:
        return GetLanguageText(
            QStringLiteral("Messages"), QStringLiteral("Database message61"),
            QStringLiteral("Give your user permission to write the file and its folder, then try again."));
    case FailureCause::Missing:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message62"),
                               QStringLiteral("Put the file and its folder back where they were, then try again."));
    case FailureCause::InputOutput:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message63"),
                               QStringLiteral("Check the disk, then try again."));
    case FailureCause::Damaged:
    case FailureCause::NotDatabase:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message64"),
                               QStringLiteral("Restore the calendar from a backup."));
    // Listed by name with no default label, so that a compiler can warn when FailureCause gains a
    // value this switch does not handle.
    case FailureCause::InUse:
    case FailureCause::Other:
        break;
    }
    // The show functions test for this empty string and then leave the outcome sentence without a
    // trailing space.
    return {};
}

namespace {

// The calendar was sound when it opened: a file that no longer reads as one has been damaged since.
FailureCause calendarCause(const std::exception& error) {
    const FailureCause cause = DatabaseFailureCause(error);
    // Changes the reason shown from "It is not a Quorvel calendar file." to "The file is
    // damaged."; the advice is the same for both causes. ShowExceptionMessage calls
    // DatabaseFailureCause directly and so keeps the distinction.
    return cause == FailureCause::NotDatabase ? FailureCause::Damaged : cause;
}

// The path carried by the error wins; otherwise it is the file the module last opened. With
// neither, the result is empty and the message names no file.
QString calendarPath(const std::exception& error) {
    const auto* dbError = dynamic_cast<const qv::db::DbError*>(&error);
    if (dbError && !dbError->path().isEmpty())
        return dbError->path();
    const TDatabasesDM* module = databasesDM();
    return module ? module->FDatabaseFile : QString();
}

} // namespace

// Keeps the order of the parts. {head, "", outcome} gives two paragraphs with one blank line
// between them, not a gap where the reason would be; a list of empty parts gives an empty string.
QString MessageParagraphs(const QStringList& parts) {
    QStringList shown;
    for (const QString& part : parts)
        if (!part.isEmpty())
            shown << part;
    return shown.join(QStringLiteral("\n\n"));
}

// The cast looks at the object's real type, so callers must catch by reference: a DbError copied
// into a plain std::exception would come out as Other.
FailureCause DatabaseFailureCause(const std::exception& error) {
    const auto* dbError = dynamic_cast<const qv::db::DbError*>(&error);
    return dbError ? dbError->cause() : FailureCause::Other;
}

// ShowExceptionMessage also relies on the empty result: it then shows the exception's own text. A
// sentence added here for InUse or Other would replace that text there.
QString DatabaseFailureReason(FailureCause cause) {
    switch (cause) {
    case FailureCause::DiskFull:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message52"),
                               QStringLiteral("The disk is full."));
    case FailureCause::TempFull:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message68"),
                               QStringLiteral("The disk that holds the temporary files is full."));
    case FailureCause::ReadOnly:
        return GetLanguageText(
            QStringLiteral("Messages"), QStringLiteral("Database message53"),
            QStringLiteral("The file or its folder is read-only, or you have no permission to write there."));
    case FailureCause::Missing:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message54"),
                               QStringLiteral("The file or its folder no longer exists."));
    case FailureCause::InputOutput:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message55"),
                               QStringLiteral("The disk reported an error while reading or writing the file."));
    case FailureCause::Damaged:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message56"),
                               QStringLiteral("The file is damaged."));
    case FailureCause::NotDatabase:
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message57"),
                               QStringLiteral("It is not a Quorvel calendar file."));
    case FailureCause::InUse:
    case FailureCause::Other:
        break;
    }
    return {};
}

void ShowEntryWriteFailure(const std::exception& error, bool deleting) {
    const QString path = calendarPath(error);
    // Logged before the lock is singled out, so a blocked save or deletion leaves its trace too.
    qCWarning(lcStore).noquote() << (deleting ? "Cannot delete an entry from" : "Cannot save an entry in") << path
                                 << ":" << error.what();
    const FailureCause cause = calendarCause(error);
    if (cause == FailureCause::InUse) {
        // Only a lock held elsewhere goes away by waiting.
        if (deleting)
            ShowStoreMessage(QStringLiteral("Database message4"),
                             QStringLiteral("Cannot delete entry. Database has been blocked by another user. Please "
                                            "retry this operation in few seconds."),
                             MessageIcon::Warning);
        else
            ShowStoreMessage(QStringLiteral("Database message3"),
                             QStringLiteral("Cannot save entry. Database has been blocked by another user. Please "
                                            "retry this operation in few seconds."),
                             MessageIcon::Warning);
        // The lock message is complete in itself; going on would show a second message for the
        // same failure.
        return;
    }
    const QString head = deleting
                             ? GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message51"),
                                               QStringLiteral("Cannot delete the entry from the calendar file %1."))
                             : GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message50"),
                                               QStringLiteral("Cannot save the entry in the calendar file %1."));
    const QString outcome = deleting ? GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message59"),
                                                       QStringLiteral("The entry has not been deleted."))
                                     : GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message58"),
                                                       QStringLiteral("The change has not been saved."));
    const QString next = DatabaseFailureAdvice(cause);
    // A save on a full disk gives three paragraphs: the head with the path, "The disk is full.",
    // and "The change has not been saved. Free some space on the disk, then try again." For Other
    // only the head and the bare outcome remain. The path is put into the head alone and in one
    // pass, so a "%1" within a file name stays as it is.
    ShowStoreText(MessageParagraphs({head.arg(QDir::toNativeSeparators(path)), DatabaseFailureReason(cause),
                                     next.isEmpty() ? outcome : outcome + QLatin1Char(' ') + next}),
                  MessageIcon::Warning);
}

// FinishEntriesLoad comes here when the read behind the first wallpaper stopped and opening the
// file again threw. A lock gets no message of its own here: InUse has neither reason nor advice,
// so only the head and the outcome are shown.
void ShowCalendarReadFailure(const QString& path, const std::exception& error) {
    qCWarning(lcStore).noquote() << "Cannot read the rest of" << path << ":" << error.what();
    const FailureCause cause = calendarCause(error);
    const QString head = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message65"),
                                         QStringLiteral("Quorvel could not read the whole calendar file %1."));
    const QString outcome =
        GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Database message66"),
                        QStringLiteral("The entries read so far are shown; others may be missing, and changes may "
                                       "not be saved."));
    const QString next = DatabaseFailureAdvice(cause);
    ShowStoreText(MessageParagraphs({head.arg(QDir::toNativeSeparators(path)), DatabaseFailureReason(cause),
                                     next.isEmpty() ? outcome : outcome + QLatin1Char(' ') + next}),
                  MessageIcon::Warning);
}
