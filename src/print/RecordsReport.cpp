#include "print/RecordsReport.h"

#include "platform/db/Database.h"

namespace qv::print {

QList<TemplateItem> templateList(qv::db::Connection& templates) {
    QList<TemplateItem> items;
    qv::db::Query q(templates,
                    QStringLiteral("Select [ID], [TemplateName] from [PrintTemplates] where [OwnerID] = 0 "));
    while (q.next())
        items.append({int(q.intValue(0)), q.textValue(1)});
    return items;
}

} // namespace qv::print
