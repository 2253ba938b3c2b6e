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

// One stored value and the module member it feeds; the settings table has its name and type.
struct PrintRow {
    qv::settings::Key key;
    bool font; // read over its default font, so a stored one with fields missing keeps the default's
    std::function<QVariant(const TRichTextActionsDM&)> get;
    std::function<void(TRichTextActionsDM&, const QVariant&)> set;
};

template <double TRichTextActionsDM::*Member> PrintRow margin(qv::settings::Key key) {
    return {key, false, [](const TRichTextActionsDM& m) { return QVariant(int(std::lround(m.*Member))); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toInt(); }};
}
template <QString TRichTextActionsDM::*Member> PrintRow textValue(qv::settings::Key key) {
    return {key, false, [](const TRichTextActionsDM& m) { return QVariant(m.*Member); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toString(); }};
}
template <bool TRichTextActionsDM::*Member> PrintRow flag(qv::settings::Key key) {
    return {key, false, [](const TRichTextActionsDM& m) { return QVariant(m.*Member); },
            [](TRichTextActionsDM& m, const QVariant& v) { m.*Member = v.toBool(); }};
}
template <QFont TRichTextActionsDM::*Member> PrintRow font(qv::settings::Key key) {
    return {key, true,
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
        if (!r.font)
            r.set(Module, qv::settings::row(r.key).firstRun);

    qv::Registry reg;
    if (!reg.keyExists(kPrintKey) || !reg.openKeyReadOnly(kPrintKey))
        return;
    // A value missing or of another type keeps its default.
    for (const PrintRow& r : printTable())
        if (const QVariant stored = qv::settings::read(reg, r.key); stored.isValid())
            r.set(Module, stored);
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
    for (const PrintRow& r : printTable())
        qv::settings::write(reg, r.key, r.get(Module));
}
} // namespace
