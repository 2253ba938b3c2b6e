/*
 * Builds a new database from a template and moves it into place once it holds the source's
 * Calendar rows. The main function checks the target, copies the template to a scratch file, opens
 * that through the module's foreign connection and writes each master row, followed by its
 * exceptions when it is marked as having them. The statement text and the row binding follow the
 * same column lists, so their order is the contract between them. Commit, close and move must come
 * in that order, and a guard disposes of the scratch file.
 */
#include "exchange/DatabaseExport.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Leftovers.h"
#include "platform/core/ProgramFolder.h"
#include "platform/db/Compaction.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesDM.h"
#include "store/DatabasesExp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcExport, "qv.exchange")

namespace qv::exchange {

namespace {

// The columns a copy writes, in statement order.
const QStringList kTextColumns{
    QStringLiteral("Type"),       QStringLiteral("HasException"), QStringLiteral("Title"),
    QStringLiteral("All_Day"),    QStringLiteral("Remind_Check"), QStringLiteral("Play_Sound"),
    QStringLiteral("Sound_File"), QStringLiteral("Repeat"),       QStringLiteral("Per_Type"),
    QStringLiteral("Week_Days"),  QStringLiteral("Alarm_Tasks")};
const QStringList kIntegerColumns{QStringLiteral("Completion"),
                                  QStringLiteral("Remind_Before"),
                                  QStringLiteral("Remind_Before_Val"),
                                  QStringLiteral("Alarm_Action"),
                                  QStringLiteral("RecurrenceIndex"),
                                  QStringLiteral("Repeat_Count"),
                                  QStringLiteral("Count_Val"),
                                  QStringLiteral("Day_M"),
                                  QStringLiteral("Month_Y"),
                                  QStringLiteral("W_NUM"),
                                  QStringLiteral("DOW")};
const QStringList kDateColumns{QStringLiteral("B_Date"),   QStringLiteral("End_Date"),    QStringLiteral("Remind"),
                               QStringLiteral("Per_Date"), QStringLiteral("DismissDate"), QStringLiteral("Modified")};

// The placeholders are positional, so the names must stay in the order copyRow binds them: 4 fixed
// columns, 11 text, 11 integer and 6 date make 32 marks, with the dates at 27 to 32. ID is left
// out, so the target numbers its own rows.
QString insertStatement() {
    QStringList names{QStringLiteral("OwnerID"), QStringLiteral("HasAttachment"), QStringLiteral("Priority"),
                      QStringLiteral("Description")};
    names << kTextColumns << kIntegerColumns << kDateColumns;
    QStringList quoted, marks;
    for (const QString& n : names) {
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO Calendar (") + quoted.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
           marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Fills one target row from the source row the query stands on.
void copyRow(qv::db::Query& from, qv::db::Query& into, qint64 ownerId, bool master) {
    into.reset();
    int at = 1;
    into.bindInt(at++, ownerId);
    into.bindText(at++, QStringLiteral("N"));
    // Every value keeps its stored type and bytes; only an empty one takes the column's stand-in.
    const int priority = from.columnIndex(QStringLiteral("Priority"));
    // A master gets 2 whatever the source holds; an exception keeps its own priority, or gets 0
    // when that is NULL.
    if (master || from.isNull(priority))
        into.bindInt(at++, master ? 2 : 0);
    else
        into.bindColumn(at++, from, priority);
    const int note = from.columnIndex(QStringLiteral("Description"));
    from.isEmpty(note) ? into.bindNull(at++) : into.bindColumn(at++, from, note);
    for (const QString& c : kTextColumns) {
        const int i = from.columnIndex(c);
        from.isNull(i) ? into.bindText(at++, QString(QLatin1String(""))) : into.bindColumn(at++, from, i);
    }
    for (const QString& c : kIntegerColumns) {
        const int i = from.columnIndex(c);
        from.isNull(i) ? into.bindInt(at++, 0) : into.bindColumn(at++, from, i);
    }
    // Dates, like the note, go the other way from the text and integer columns: an empty value
    // becomes NULL, not a filler.
    for (const QString& c : kDateColumns) {
        const int i = from.columnIndex(c);
        from.isEmpty(i) ? into.bindNull(at++) : into.bindColumn(at++, from, i);
    }
    into.exec();
}

// Whether another connection holds the file: the copy must not be renamed away under it.
bool heldElsewhere(const QString& path) {
    if (!QFileInfo::exists(path))
        return false;
    qv::db::Connection probe;
    try {
        probe.open(path, qv::db::OpenMode::Exclusive);
    } catch (const qv::db::DbError& e) {
        // Only the in-use error counts as held. Other open failures let the export go on, since
        // the target is replaced whole and its old contents do not matter.
        return e.helpContext() == qv::db::kHelpContextInUse;
    }
    return false;
}

// Puts the finished copy at target in one rename; across file systems it is copied there whole
// first.
void placeFile(const QString& scratch, const QString& target) {
    if (::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData()) == 0) {
        qv::syncFolder(QFileInfo(target).absolutePath());
        return;
    }
    // EXDEV means that the scratch folder and the target lie on different file systems, which
    // rename cannot bridge; only that failure leads on to the copy.
    if (errno != EXDEV)
        throw std::runtime_error(
            qv::FileWriteError{target, QFileInfo(target).absolutePath(), errno}.message().toStdString());
    qv::FileWriteError failure;
    // A failure code of 0 is reported as trouble reading the scratch file. Removing that file is
    // left to the caller's guard.
    if (!qv::copyFileAtomically(scratch, target, &failure))
        throw std::runtime_error(failure.code ? failure.message().toStdString()
                                              : ("Cannot read " + scratch).toStdString());
}

} // namespace

bool exportToDatabase(qv::db::Connection& source, TDatabasesEx& module, const QString& templatePath,
                      const QString& target, bool drevant, const std::function<void(int)>& setMaximum,
                      const Progress& progress) {
    if (heldElsewhere(target)) {
        ShowStoreMessage(QStringLiteral("Database message13"),
                         QStringLiteral("Database is already opened by another user."), MessageIcon::Warning);
        return false;
    }
    // What an interrupted export left beside an earlier target goes first.
    qv::sweepLeftovers(QFileInfo(target).absolutePath(), {qv::exportScratch()}, lcExport());
    // The copy is built in the program's own scratch folder, emptied at every start, so that a
    // crash strands nothing (not even SQLite's journal of it) in the user's folder.
    QString scratch;
    {
        const QString folder = qv::programPath(QStringLiteral("TmpFiles"));
        QDir().mkpath(folder);
        QTemporaryFile reserve(folder + QStringLiteral("/export-XXXXXX"));
        // The file must outlast this object: it is closed at the end of the block and then opened
        // by name as a database.
        reserve.setAutoRemove(false);
        QFile from(templatePath);
        // Comparing with the template's size catches a short read as well as a short write, and
        // the flush brings a write error to light before the file is opened as a database.
        if (!reserve.open() || !from.open(QIODevice::ReadOnly) || reserve.write(from.readAll()) != from.size() ||
            !reserve.flush()) {
            qCWarning(lcExport) << "cannot copy" << templatePath << "into" << folder << reserve.errorString()
                                << from.errorString();
            if (!reserve.fileName().isEmpty())
                QFile::remove(reserve.fileName());
            throw std::runtime_error(("Cannot create " + target + ": " + reserve.errorString()).toStdString());
        }
        scratch = reserve.fileName();
    }
    // Declared before the transaction and the queries, so it is destroyed after them. The
    // connection is closed before its file is deleted. After a successful rename the path names
    // nothing and the removal has no effect; after a copy across file systems it deletes the
    // scratch file.
    struct Cleanup {
        TDatabasesEx& module;
        QString path;
        ~Cleanup() {
            module.CloseForeignDatabase();
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{module, scratch};

    const bool opened = drevant ? module.OpenForeignDatabaseWithPassword(scratch) : module.OpenForeignDatabase(scratch);
    if (!opened)
        return false;

    qv::db::Connection& into = module.ADOConnectionDVT;
    {
        // The count takes in every row, while the loop skips exceptions whose master is not marked
        // for them, so progress can end short: 10 rows with one such exception stop at 9 of 10.
        qv::db::Query count(source, QStringLiteral("SELECT count(*) FROM Calendar"));
        if (setMaximum)
            setMaximum(count.next() ? int(count.intValue(0)) : 0);
    }
    int done = 0;
    qv::db::Transaction transaction(into);
    qv::db::Query insert(into, insertStatement());
    qv::db::Query masters(source, QStringLiteral("SELECT * FROM Calendar WHERE OwnerID = 0 ORDER BY ID"));
    qv::db::Query exceptions(source, QStringLiteral("SELECT * FROM Calendar WHERE OwnerID = ? ORDER BY ID"));
    const int idColumn = masters.columnIndex(QStringLiteral("ID"));
    const int repeatColumn = masters.columnIndex(QStringLiteral("Repeat"));
    const int hasExceptionColumn = masters.columnIndex(QStringLiteral("HasException"));
    while (masters.next()) {
        copyRow(masters, insert, 0, true);
        // Read before any exception goes in, since each insert changes it. If source master 7
        // becomes row 3, its exceptions, found by OwnerID 7, are written with OwnerID 3.
        const qint64 newId = into.lastInsertId();
        if (progress)
            progress(++done);
        if (masters.textValue(repeatColumn) != QLatin1String("0") &&
            masters.textValue(hasExceptionColumn) == QLatin1String("Y")) {
            exceptions.reset();
            exceptions.bindInt(1, masters.intValue(idColumn));
            while (exceptions.next()) {
                copyRow(exceptions, insert, newId, false);
                if (progress)
                    progress(++done);
            }
        }
    }
    transaction.commit();
    // The file is let go before it is moved by name. The guard closes the connection a second time
    // on the way out.
    module.CloseForeignDatabase();
    placeFile(scratch, target);
    return true;
}

} // namespace qv::exchange
