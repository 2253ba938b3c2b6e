#include "app/OptionSettings.h"

#include "app/OptionsFrm.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>

namespace {
const QString kProductKey = QStringLiteral("\\Software\\Velmora\\Quorvel");
}

bool InitDefaultOptions() {
    qv::Registry reg;
    if (reg.keyExists(kProductKey + QStringLiteral("\\MainForm")))
        return false;
    if (reg.openKey(kProductKey + QStringLiteral("\\MainForm"), true))
        reg.writeInteger(QStringLiteral("ToolbarsVersion"), 4);
    return true;
}

void LoadAllOptions() {
    if (!OptionsFrm)
        return;
    qv::Registry reg;
    if (!reg.openKeyReadOnly(kProductKey + QStringLiteral("\\Options")))
        return;
    const auto loadBool = [&reg](const QString& name, QCheckBox* box) {
        if (reg.getDataType(name) == qv::RegDataType::Integer)
            box->setChecked(reg.readBool(name));
    };
    loadBool(QStringLiteral("Splash"), OptionsFrm->cxCheckBox2);
    loadBool(QStringLiteral("Open"), OptionsFrm->cxCheckBox3);
}

void SaveBackgroundSettings() {}
