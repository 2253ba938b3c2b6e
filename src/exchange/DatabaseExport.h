#pragma once

#include "exchange/ExportRows.h"

#include <QString>

class TDatabasesEx;
namespace qv::db {
class Connection;
}

namespace qv::exchange {

// Copies every entry of the source Calendar table (each series with its changed and deleted
// occurrences when it has any) into a new database made from templatePath, written as target.
// The copy is built in one transaction in a temporary file of the program's TmpFiles folder and
// renamed over the target only when it is complete, so a failure leaves the target as it was and a
// crash leaves nothing in the target's folder. Hidden copies that an interrupted export left beside
// an earlier target are removed first. The new file is
// opened through the foreign connection of module, with the password prompt when drevant.
// Returns false when that open failed (the opener has told the user why); throws on other errors.
// progress counts the rows copied; setMaximum is told their number first.
bool exportToDatabase(qv::db::Connection& source, TDatabasesEx& module, const QString& templatePath,
                      const QString& target, bool drevant, const std::function<void(int)>& setMaximum = {},
                      const Progress& progress = {});

} // namespace qv::exchange
