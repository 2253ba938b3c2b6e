#include "print/PrintSettings.h"

#include "app/OptionSettings.h"
#include "editor/RichTextActionsDM.h"
#include "platform/registry/Registry.h"

#include <QLoggingCategory>

#include <cmath>
#include <functional>

namespace {

const QString kPrintKey = QStringLiteral("\\Software\\Velmora\\Quorvel\\Print");
// The main window's font as the settings write fonts.
const QString kMainFont = QStringLiteral("Tahoma,8,0000,-16777208,1");

enum class Type { Int, Text, Bool, Font };

// One stored value: its name, its type and the module member it feeds.
struct PrintRow {
    const char* name;
    Type type;
    std::function<QVariant(const TRichTextActionsDM&)> get;
    std::function<void(TRichTextActionsDM&, const QVariant&)> set;
};

template <double TRichTextActionsDM::*Member> PrintRow margin(const char* name) {
    return {name, Type::Int, [](const TRichTextActionsDM& m) { return QVariant(int(std::lround(m.*Member))); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toInt(); }};
}
template <QString TRichTextActionsDM::*Member> PrintRow textValue(const char* name) {
    return {name, Type::Text, [](const TRichTextActionsDM& m) { return QVariant(m.*Member); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toString(); }};
}
template <bool TRichTextActionsDM::*Member> PrintRow flag(const char* name) {
    return {name, Type::Bool, [](const TRichTextActionsDM& m) { return QVariant(m.*Member); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toBool(); }};
}
template <QFont TRichTextActionsDM::*Member> PrintRow font(const char* name) {
    return {name, Type::Font,
            [](const TRichTextActionsDM& m) {
                TFont f;
                static_cast<QFont&>(f) = m.*Member;
                return QVariant(FontToString(f));
            },
            [](TRichTextActionsDM& m, const QVariant& v) {
                TFont f;
                static_cast<QFont&>(f) = m.*Member;
                StringToFont(v.toString(), f, true);
                m.*Member = f;
            }};
}

// In the order the values are written.
const QList<PrintRow>& printTable() {
    using M = TRichTextActionsDM;
    static const QList<PrintRow> rows = {
        margin<&M::FPrintMarginTop>("TopMargin"),
        margin<&M::FPrintMarginBottom>("BottomMargin"),
        margin<&M::FPrintMarginLeft>("LeftMargin"),
        margin<&M::FPrintMarginRight>("RightMargin"),
        font<&M::FPrintHeaderFont>("HeaderFont"),
        font<&M::FPrintFooterFont>("FooterFont"),
        textValue<&M::FPrintHeaderAlignment>("HeaderAlignment"),
        textValue<&M::FPrintHeaderText>("HeaderText"),
        flag<&M::FPrintHeaderOnFirstPage>("PrintHeader"),
        textValue<&M::FPrintFooterAlignment>("FooterAlignment"),
        textValue<&M::FPrintFooterText>("FooterText"),
        flag<&M::FPrintFooterOnFirstPage>("PrintFooter"),
    };
    return rows;
}

void writeRows(qv::Registry& reg, const TRichTextActionsDM& Module);
Q_LOGGING_CATEGORY(lcPrint, "qv.print")

} // namespace

void LoadPrintSettings(TRichTextActionsDM& Module) {
    Module.FPrintMarginTop = Module.FPrintMarginBottom = Module.FPrintMarginLeft = Module.FPrintMarginRight = 20;
    TFont mainFont;
    StringToFont(kMainFont, mainFont, true);
    Module.FPrintHeaderFont = mainFont;
    Module.FPrintFooterFont = mainFont;
    Module.FPrintHeaderAlignment = QStringLiteral("Center");
    Module.FPrintHeaderText = QStringLiteral("- &p -");
    Module.FPrintHeaderOnFirstPage = true;
    Module.FPrintFooterAlignment = QStringLiteral("Right");
    Module.FPrintFooterText = QStringLiteral("&d");
    Module.FPrintFooterOnFirstPage = true;

    qv::Registry reg;
    if (!reg.keyExists(kPrintKey) || !reg.openKeyReadOnly(kPrintKey))
        return;
    for (const PrintRow& r : printTable()) {
        const QString name = QString::fromLatin1(r.name);
        const qv::RegDataType t = reg.getDataType(name);
        const bool text = t == qv::RegDataType::String || t == qv::RegDataType::ExpandString;
        switch (r.type) {
        case Type::Int:
        case Type::Bool:
            if (t == qv::RegDataType::Integer)
                r.set(Module, reg.readInteger(name));
            break;
        case Type::Text:
        case Type::Font:
            if (text)
                r.set(Module, reg.readString(name));
            break;
        }
    }
}

void SavePrintSettings(const TRichTextActionsDM& Module) {
    // One file write for all twelve values; a registry that cannot be written goes to the log only.
    try {
        qv::RegistryBatch batch;
        qv::Registry reg;
        if (!reg.openKey(kPrintKey, true))
            return;
        writeRows(reg, Module);
        batch.commit();
    } catch (const qv::RegistryError& e) {
        qCWarning(lcPrint) << "print settings not stored:" << e.what();
    }
}

namespace {
void writeRows(qv::Registry& reg, const TRichTextActionsDM& Module) {
    for (const PrintRow& r : printTable()) {
        const QString name = QString::fromLatin1(r.name);
        const QVariant v = r.get(Module);
        switch (r.type) {
        case Type::Int:
            reg.writeInteger(name, v.toInt());
            break;
        case Type::Bool:
            reg.writeBool(name, v.toBool());
            break;
        case Type::Text:
        case Type::Font:
            reg.writeString(name, v.toString());
            break;
        }
    }
}
} // namespace
