/*
 * Opens and closes two database connections for a caller, which then works through the public
 * table members. Both open methods close what their connection held before, tables ahead of
 * connections, and report failures to the user themselves, so a caller only needs the bool. The
 * two foreign-database methods share one routine and differ only in whether a password may be
 * asked for.
 */
#include "store/DatabasesExp.h"

#include "platform/core/ProgramFolder.h"
#include "store/DatabasesDM.h"

#include <QFileInfo>

TDatabasesEx::TDatabasesEx(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatabasesEx"));
}

TDatabasesEx::~TDatabasesEx() {
    ADOTableCalendarExp.close();
    ADOTableCalendarDVT.close();
}

// Opens the connection but not ADOTableCalendarExp. The result is read from the connection, so an
// error already shown to the user comes back as false.
bool TDatabasesEx::OpenExportTable() {
    ADOTableCalendarExp.close();
    ADOConnectionExport.close();
    try {
        ADOConnectionExport.open(qv::programPath(QStringLiteral("Templates/export.tdb")), qv::db::OpenMode::Exclusive);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    return ADOConnectionExport.isConnected();
}

// Does nothing without an open connection, so a second call is harmless. Compaction needs a closed
// database, hence it comes last.
void TDatabasesEx::CloseExportTable() {
    if (!ADOConnectionExport.isConnected())
        return;
    ADOTableCalendarExp.close();
    ADOConnectionExport.close();
    CompactProgramDatabase(QStringLiteral("Templates/export.tdb"), QStringLiteral("Templates/export.tmp"));
}

bool TDatabasesEx::openForeign(const QString& path, bool askPassword) {
    if (!QFileInfo::exists(path)) {
        ShowStoreMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."),
                         MessageIcon::Warning);
        return false;
    }
    // Comes after the existence check: a missing path leaves an earlier foreign database open.
    ADOTableCalendarDVT.close();
    ADOConnectionDVT.close();
    // The exclusive lock comes with an empty write transaction, which gives a file of no bytes a
    // database header: such a file is only read, and found empty, and the user's file stays as it was.
    const qv::db::OpenMode mode = QFileInfo(path).size() == 0 ? qv::db::OpenMode::Shared : qv::db::OpenMode::Exclusive;
    try {
        ADOConnectionDVT.open(path, mode);
        return true;
    } catch (const qv::db::DbError& e) {
        if (e.helpContext() == qv::db::kHelpContextInUse) {
            ShowStoreMessage(QStringLiteral("Database message13"),
                             QStringLiteral("Database is already opened by another user."), MessageIcon::Warning);
            ADOConnectionDVT.close();
            return false;
        }
        // Only a password failure, with asking allowed and a database module to ask through, goes
        // on to the loop below.
        if (!askPassword || e.helpContext() != qv::db::kHelpContextBadPassword || !databasesDM()) {
            ADOConnectionDVT.close();
            ShowExceptionMessage(e);
            return false;
        }
    }
    // With one mistyped password the prompt is called with false, then with true; an empty answer
    // ends the loop.
    bool wrong = false;
    for (;;) {
        QString password = databasesDM()->AskDatabasePassword(wrong);
        if (password.isEmpty()) {
            ADOConnectionDVT.close();
            return false;
        }
        try {
            ADOConnectionDVT.open(path, qv::db::OpenMode::Exclusive, password);
            // The typed characters are overwritten on success and failure alike, before the string
            // goes.
            password.fill(QLatin1Char('\0'));
            return true;
        } catch (const qv::db::DbError& e) {
            password.fill(QLatin1Char('\0'));
            if (e.helpContext() != qv::db::kHelpContextBadPassword) {
                // Asking again cannot help with any other failure.
                ADOConnectionDVT.close();
                ShowExceptionMessage(e);
                return false;
            }
            wrong = true;
        }
    }
}

bool TDatabasesEx::OpenForeignDatabase(const QString& path) {
    return openForeign(path, false);
}

bool TDatabasesEx::OpenForeignDatabaseWithPassword(const QString& path) {
    return openForeign(path, true);
}

void TDatabasesEx::CloseForeignDatabase() {
    ADOTableCalendarDVT.close();
    ADOConnectionDVT.close();
}
