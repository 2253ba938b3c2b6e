#pragma once

#include "exchange/ExportRows.h"

#include <QString>

namespace qv::db {
class Connection;
}

namespace qv::exchange {

// Writes the rows of the scratch table CalendarExp, in key order, as an XML rowset: the persisted
// form of a recordset, with the schema of every column (the key included), then one z:row element
// a row with its empty values left out. UTF-8. The file is replaced only once it is whole.
// progress counts the rows written. Throws std::runtime_error.
void writeXmlFile(qv::db::Connection& scratch, const QString& path, const Progress& progress = {});

} // namespace qv::exchange
