/*
 * Moves the search options and both search histories between the registry and the fields of
 * RichTextActionsDM, and keeps a history in order when a text is used. Loading and saving walk the
 * same option table. Loading starts from the defaults and lets stored values replace them; saving
 * gathers its writes in one batch that is committed last. A RegistryError ends as a log warning
 * and does not reach the caller.
 */
#include "editor/SearchSettings.h"

#include "app/Settings.h"
#include "editor/RichTextActionsDM.h"
#include "platform/registry/Registry.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSearchSettings, "qv.editor")

namespace {

const QString kSearchKey = qv::settings::pathOf(qv::settings::Path::Search);
const QString kSearchStrings = qv::settings::pathOf(qv::settings::Path::SearchStrings);
const QString kReplaceStrings = qv::settings::pathOf(qv::settings::Path::ReplaceStrings);

// The three options, in the order they are written.
struct OptionRow {
    qv::settings::Key key;
    // A pointer to member lets the load and save loops reach the matching field without naming it.
    bool TRichTextActionsDM::*member;
};
const OptionRow kOptions[] = {
    {qv::settings::Key::CaseSensitive, &TRichTextActionsDM::FMatchCase},
    {qv::settings::Key::WholeWords, &TRichTextActionsDM::FWholeWords},
    {qv::settings::Key::SearchDescription, &TRichTextActionsDM::FSearchDescription},
};

// A value of another type is as good as absent: the default holds.
void readOption(const qv::Registry& reg, qv::settings::Key key, bool& value) {
    // The caller has already put the default into value. A missing name stays silent; only one
    // that exists but gives no valid value is logged.
    if (const QVariant stored = qv::settings::read(reg, key); stored.isValid())
        value = stored.toBool();
    else if (reg.valueExists(qv::settings::nameOf(key)))
        qCWarning(lcSearchSettings) << "value of the wrong type, default used:" << reg.currentPath()
                                    << qv::settings::nameOf(key);
}

// Every text value of the key, in the order the registry keeps them; the names mean nothing.
void readHistory(const QString& key, QStringList& list) {
    qv::Registry reg;
    if (!reg.keyExists(key) || !reg.openKeyReadOnly(key))
        return;
    for (const QString& name : reg.getValueNames())
        if (const QVariant text = qv::settings::read(reg, name, qv::settings::Type::Text); text.isValid())
            list.append(text.toString());
}

void writeHistory(const QString& key, const QStringList& list) {
    qv::Registry reg;
    if (!reg.openKey(key, true))
        return;
    // readHistory takes every text value it finds, so old ones go first: when a list shrinks from
    // five entries to three, String3 and String4 would otherwise come back at the next load.
    for (const QString& name : reg.getValueNames())
        reg.deleteValue(name);
    for (int i = 0; i < list.size(); ++i)
        qv::settings::write(reg, QStringLiteral("String%1").arg(i), qv::settings::Type::Text, list[i]);
}

} // namespace

void LoadSearchSettings() {
    TRichTextActionsDM* dm = RichTextActionsDM;
    if (!dm)
        return;
    dm->FSearchHistory.clear();
    dm->FReplaceHistory.clear();
    // Copied to the module after the try block, so each option field gets at least its default
    // even when the registry throws.
    bool values[std::size(kOptions)];
    for (std::size_t i = 0; i < std::size(kOptions); ++i)
        values[i] = qv::settings::row(kOptions[i].key).firstRun.toBool();
    try {
        qv::Registry reg;
        if (reg.keyExists(kSearchKey) && reg.openKeyReadOnly(kSearchKey))
            for (std::size_t i = 0; i < std::size(kOptions); ++i)
                readOption(reg, kOptions[i].key, values[i]);
        readHistory(kSearchStrings, dm->FSearchHistory);
        readHistory(kReplaceStrings, dm->FReplaceHistory);
    } catch (const qv::RegistryError& e) {
        qCWarning(lcSearchSettings) << "search settings not read:" << e.what();
    }
    dm->FLastSearchText.clear();
    dm->FLastReplaceText.clear();
    for (std::size_t i = 0; i < std::size(kOptions); ++i)
        dm->*kOptions[i].member = values[i];
}

void SaveSearchSettings() {
    TRichTextActionsDM* dm = RichTextActionsDM;
    if (!dm)
        return;
    try {
        qv::RegistryBatch batch;
        qv::Registry reg;
        if (reg.openKey(kSearchKey, true))
            for (const OptionRow& o : kOptions)
                qv::settings::write(reg, o.key, dm->*o.member);
        writeHistory(kSearchStrings, dm->FSearchHistory);
        writeHistory(kReplaceStrings, dm->FReplaceHistory);
        // An exception in any write above skips the commit.
        batch.commit();
    } catch (const qv::RegistryError& e) {
        // Settings that cannot be written are not worth a message.
        qCWarning(lcSearchSettings) << "search settings not written:" << e.what();
    }
}

bool AddToHistory(QStringList& List, const QString& Text) {
    int found = -1;
    for (int i = 0; i < List.size() && found < 0; ++i)
        if (List[i].compare(Text, Qt::CaseInsensitive) == 0)
            found = i;
    if (found < 0) {
        List.prepend(Text);
        // A loop, because readHistory sets no limit: twelve loaded entries plus the new one make
        // thirteen, and three must go.
        while (List.size() > kSearchHistorySize)
            List.removeLast();
        return true;
    }
    if (found == 0)
        return false;
    // Trades places with the first entry; the ones between stay where they are.
    List[found] = List[0];
    // With a, b, c in the list, the text C gives C, b, a: the entry also takes the new spelling.
    List[0] = Text;
    return true;
}
