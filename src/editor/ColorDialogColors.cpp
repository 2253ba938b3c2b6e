/*
 * Moves the colour dialog's custom colours between a list and the registry, keeping stored lines
 * it cannot turn into a colour. Loading fills two file-wide lists: g_loaded, the stored state as
 * text, and g_other, the lines without a usable colour. Saving builds the new lines from the
 * colours plus g_other and compares them with g_loaded, so a load has to come before the first
 * save. Registry errors are logged and end the load or save without reaching the caller.
 */
#include "editor/ColorDialogColors.h"

#include "app/Settings.h"
#include "platform/core/Colors.h"
#include "platform/registry/Registry.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCustomColors, "qv.settings")

namespace {

const QString kCustomColorsKey = qv::settings::pathOf(qv::settings::Path::CustomColors);
constexpr int kSlots = 16;

// What was loaded: every line, and the lines that name no colour slot.
QStringList g_loaded;
QStringList g_other;

// ColorA .. ColorP -> 0 .. 15, else -1.
int slotOf(const QString& name) {
    if (name.size() != 6 || !name.startsWith(QLatin1String("Color"), Qt::CaseInsensitive))
        return -1;
    // "ColorC" gives 2; "Color1" gives a negative number and so -1, as does a letter past P.
    const int slot = name.at(5).toUpper().unicode() - 'A';
    return slot >= 0 && slot < kSlots ? slot : -1;
}

QString slotName(int slot) {
    return QStringLiteral("Color") + QChar('A' + slot);
}

} // namespace

void LoadColorDialogColors(QList<QColor>& Colors) {
    Colors.clear();
    g_loaded.clear();
    g_other.clear();
    try {
        qv::Registry reg;
        // A read creates no key; the first save of a colour does.
        if (!reg.keyExists(kCustomColorsKey) || !reg.openKeyReadOnly(kCustomColorsKey))
            return;
        for (const QString& name : reg.getValueNames()) {
            // A value that is not text is no line of ours.
            const QString text = qv::settings::read(reg, name, qv::settings::Type::Text).toString();
            if (name.isEmpty() || text.isEmpty())
                continue;
            const QString line = name + QLatin1Char('=') + text;
            g_loaded << line;
            bool ok = false;
            const uint value = text.toUInt(&ok, 16);
            const int slot = slotOf(name);
            const QColor color = ok ? qv::toQColor(static_cast<TColor>(value)) : QColor();
            if (slot < 0 || !color.isValid()) {
                g_other << line;
                continue;
            }
            // Skipped slots become white: with just ColorA and ColorD stored, the list has four
            // entries, the middle two white.
            while (Colors.size() <= slot)
                Colors.append(Qt::white);
            Colors[slot] = color;
        }
    } catch (const qv::RegistryError& e) {
        qCWarning(lcCustomColors) << "custom colours not read:" << e.what();
    }
}

QStringList ColorDialogLines(const QList<QColor>& Colors) {
    QStringList lines;
    // The mask drops the byte above the three colour bytes, so the text has exactly six digits; a
    // value of ff becomes "0000ff".
    for (int i = 0; i < Colors.size() && i < kSlots; ++i)
        lines
            << slotName(i) + QLatin1Char('=') +
                   QString::number(static_cast<uint>(qv::fromQColor(Colors[i])) & 0xFFFFFF, 16).rightJustified(6, '0');
    // A kept line yields to a colour of the same slot.
    for (const QString& line : g_other)
        if (const int slot = slotOf(line.section(QLatin1Char('='), 0, 0)); slot < 0 || slot >= Colors.size())
            lines << line;
    return lines;
}

void SaveColorDialogColors(const QList<QColor>& Colors) {
    const QStringList lines = ColorDialogLines(Colors);
    // Order counts here: the same lines stored in another order are rewritten, colours first.
    if (lines == g_loaded)
        return;
    try {
        qv::RegistryBatch batch;
        qv::Registry reg;
        if (!reg.openKey(kCustomColorsKey, true))
            return;
        // Old names go first, so a colour no longer in the list leaves no value behind.
        for (const QString& name : reg.getValueNames())
            reg.deleteValue(name);
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0 || eq == line.size() - 1)
                continue;
            reg.writeString(line.left(eq), line.mid(eq + 1));
        }
        batch.commit();
        // Set after the commit: if a write throws, the next save still compares with the earlier
        // state and tries again.
        g_loaded = lines;
    } catch (const qv::RegistryError& e) {
        qCWarning(lcCustomColors) << "custom colours not written:" << e.what();
    }
}
