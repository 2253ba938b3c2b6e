#pragma once

#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QObject>

// The export scratch file and one foreign database (another file of this program, or of Drevant).
// Owned by the dialog that exports or imports through it.
class TDatabasesEx : public QObject {
    Q_OBJECT
public:
    explicit TDatabasesEx(QObject* parent = nullptr);
    ~TDatabasesEx() override;

    bool OpenExportTable();
    void CloseExportTable();
    bool OpenForeignDatabase(const QString& path);
    bool OpenForeignDatabaseWithPassword(const QString& path);
    void CloseForeignDatabase();

    qv::db::Connection ADOConnectionExport;
    qv::db::Table ADOTableCalendarExp{ADOConnectionExport, QStringLiteral("CalendarExp")};
    qv::db::Connection ADOConnectionDVT;
    qv::db::Table ADOTableCalendarDVT{ADOConnectionDVT, QStringLiteral("Calendar")};

private:
    bool openForeign(const QString& path, bool askPassword);
};
