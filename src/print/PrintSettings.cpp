#include "print/PrintSettings.h"

#include "app/OptionSettings.h"
#include "app/Settings.h"
#include "editor/RichTextActionsDM.h"
#include "platform/registry/Registry.h"

#include <QLoggingCategory>

#include <cmath>
#include <functional>

namespace {

const QString kPrintKey = qv::settings::pathOf(qv::settings::Path::Print);

enum class Type { Int, Text, Bool, Font };

// One stored value: its name, its type and the module member it feeds.
struct PrintRow {
    qv::settings::Key key;
    const char* name;
    Type type;
    std::function<QVariant(const TRichTextActionsDM&)> get;
    std::function<void(TRichTextActionsDM&, const QVariant&)> set;
};

template <double TRichTextActionsDM::*Member> PrintRow margin(qv::settings::Key key) {
    return {key, qv::settings::row(key).name, Type::Int,
            [](const TRichTextActionsDM& m) { return QVariant(int(std::lround(m.*Member))); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toInt(); }};
}
template <QString TRichTextActionsDM::*Member> PrintRow textValue(qv::settings::Key key) {
    return {key, qv::settings::row(key).name, Type::Text,
            [](const TRichTextActionsDM& m) { return QVariant(m.*Member); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toString(); }};
}
template <bool TRichTextActionsDM::*Member> PrintRow flag(qv::settings::Key key) {
    return {key, qv::settings::row(key).name, Type::Bool,
            [](const TRichTextActionsDM& m) { return QVariant(m.*Member); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toBool(); }};
}
template <QFont TRichTextActionsDM::*Member> PrintRow font(qv::settings::Key key) {
    return {key, qv::settings::row(key).name, Type::Font,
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
        margin<&M::FPrintMarginTop>(qv::settings::Key::TopMargin),
        margin<&M::FPrintMarginBottom>(qv::settings::Key::BottomMargin),
        margin<&M::FPrintMarginLeft>(qv::settings::Key::LeftMargin),
        margin<&M::FPrintMarginRight>(qv::settings::Key::RightMargin),
        font<&M::FPrintHeaderFont>(qv::settings::Key::HeaderFont),
        font<&M::FPrintFooterFont>(qv::settings::Key::FooterFont),
        textValue<&M::FPrintHeaderAlignment>(qv::settings::Key::HeaderAlignment),
        textValue<&M::FPrintHeaderText>(qv::settings::Key::HeaderText),
        flag<&M::FPrintHeaderOnFirstPage>(qv::settings::Key::PrintHeader),
        textValue<&M::FPrintFooterAlignment>(qv::settings::Key::FooterAlignment),
        textValue<&M::FPrintFooterText>(qv::settings::Key::FooterText),
        flag<&M::FPrintFooterOnFirstPage>(qv::settings::Key::PrintFooter),
    };
    return rows;
}

void writeRows(qv::Registry& reg, const TRichTextActionsDM& Module);
Q_LOGGING_CATEGORY(lcPrint, "qv.print")

} // namespace

void LoadPrintSettings(TRichTextActionsDM& Module) {
    // Every value starts from its default: the fonts from the main window's font, so that a stored
    // font with fields missing keeps that font's.
    TFont headerFont, footerFont;
    StringToFont(qv::settings::row(qv::settings::Key::HeaderFont).firstRun.toString(), headerFont, true);
    StringToFont(qv::settings::row(qv::settings::Key::FooterFont).firstRun.toString(), footerFont, true);
    Module.FPrintHeaderFont = headerFont;
    Module.FPrintFooterFont = footerFont;
    for (const PrintRow& r : printTable())
        if (r.type != Type::Font)
            r.set(Module, qv::settings::row(r.key).firstRun);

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
