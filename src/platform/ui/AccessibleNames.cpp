#include "platform/ui/AccessibleNames.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace qv {

QString spokenCaption(const QString& caption) {
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    return QString(caption).replace(mnemonic, QStringLiteral("\\1"));
}

void nameByBuddies(QWidget* form) {
    for (QLabel* label : form->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (!buddy)
            continue;
        const QString name = spokenCaption(label->text());
        if (qobject_cast<QAbstractItemView*>(buddy))
            buddy->setAccessibleName(name);
        if (QWidget* inner = buddy->focusProxy())
            inner->setAccessibleName(name);
    }
}

} // namespace qv
