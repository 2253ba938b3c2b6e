#include "store/DatabasesDM.h"

#include "app/Services.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/MessageBox.h"

#include <QFileInfo>

TDatabasesDM* DatabasesDM = nullptr;

TDatabasesDM::TDatabasesDM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatabasesDM"));
    DatabasesDM = this;
}

TDatabasesDM::~TDatabasesDM() {
    if (DatabasesDM == this)
        DatabasesDM = nullptr;
}

bool TDatabasesDM::OpenDatabase() {
    if (!QFileInfo::exists(qv::programPath(QStringLiteral("calendar.qvd")))) {
        qv::messageBox(QStringLiteral("Database not found."), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

void RegisterStorePart() {
    qv::app::programParts().createDatabasesDM = [] { return static_cast<QObject*>(new TDatabasesDM); };
}
