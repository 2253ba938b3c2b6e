#pragma once

#include <QList>
#include <QString>

namespace qv::db {
class Connection;
}

namespace qv::print {

// A report template as the Print dialog offers it.
struct TemplateItem {
    int id = 0;
    QString name;
};
// The templates of the file (owner 0), in the order the file gives them.
QList<TemplateItem> templateList(qv::db::Connection& templates);

} // namespace qv::print
