// The settings table against a real registry file: every key keeps its default, heals by its own
// rule and carries a changed value through a save and a load.
#include "app/Settings.h"
#include "TestEnvironment.h"
#include "platform/registry/Registry.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace s = qv::settings;

std::vector<s::Key> allKeys() {
    std::vector<s::Key> keys;
    for (const s::Row& r : s::table())
        keys.push_back(r.key);
    return keys;
}

// Tells which rows a save is expected to put in the file. ReadOnly and Remove rows are left out,
// so the tests set up or expect those two kinds separately.
bool written(const s::Row& r) {
    return r.healing != s::Healing::ReadOnly && r.healing != s::Healing::Remove;
}

// The rows that load() is expected to report when the stored value is missing or has the wrong
// type. The tests collect the keys in table order and compare whole vectors, so the order of the
// reported keys is checked too.
bool healsOnLoad(const s::Row& r) {
    return r.healing == s::Healing::WriteBack || r.healing == s::Healing::KeepFont;
}

// A value away from the default, of the row's type.
QVariant changedValue(const s::Row& r) {
    switch (r.type) {
    case s::Type::Bool:
        return !r.firstRun.toBool();
    case s::Type::Int:
        // A row without a default still gets a usable value, because an invalid QVariant reads as
        // 0 or false: an Int row then yields 7 and a Bool row true.
        return r.firstRun.toInt() + 7;
    case s::Type::Text:
        // The quotes, the backslash and the non-ASCII letter have to survive the file's escaping
        // and encoding, and the row's name makes the texts differ between rows.
        return QStringLiteral("changed \"%1\" \\ ü").arg(QLatin1String(r.name));
    case s::Type::Double:
        return 45000.25;
    case s::Type::Binary:
        return QByteArray::fromHex("0102ff");
    }
    return {};
}

// A stored value of another type than the row's.
void writeWrongType(qv::Registry& reg, const s::Row& r) {
    const QString name = QString::fromLatin1(r.name);
    // Text rows get an integer and all other types a string, so an Int row is handed "3", which
    // looks like a number but is stored as text.
    if (r.type == s::Type::Text)
        reg.writeInteger(name, 3);
    else
        reg.writeString(name, QStringLiteral("3"));
}

class SettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override { env = std::make_unique<qv::test::TestEnvironment>(false); }
    std::unique_ptr<qv::test::TestEnvironment> env;
};

TEST_F(SettingsModelTest, EveryValueHasOneRowUnderTheProductOrASiblingKey) {
    QSet<QString> seen;
    for (const s::Row& r : s::table()) {
        const QString where = s::keyPathOf(r.key) + QLatin1Char('\\') + QLatin1String(r.name);
        SCOPED_TRACE(where.toStdString());
        // Paths are compared in lower case, so two rows that differ only in case count as
        // duplicates.
        EXPECT_FALSE(seen.contains(where.toLower()));
        seen.insert(where.toLower());
        EXPECT_TRUE(where.startsWith(s::rootPath() + QLatin1Char('\\')));
        // The equality works both ways: a ReadOnly row must lie outside the product path and any
        // other row inside it. The added backslash keeps a sibling key whose name merely begins
        // with the product's from matching.
        EXPECT_EQ(where.startsWith(s::productPath() + QLatin1Char('\\')), r.healing != s::Healing::ReadOnly);
        // Only values the program writes back must have a default of their own.
        if (healsOnLoad(r)) {
            EXPECT_TRUE(r.firstRun.isValid());
        }
    }
}

TEST_F(SettingsModelTest, AnEmptyFileLoadsTheDefaultsAndSavesThem) {
    s::Settings settings;
    std::vector<s::Key> expectHealed;
    for (const s::Row& r : s::table())
        if (healsOnLoad(r))
            expectHealed.push_back(r.key);
    EXPECT_EQ(settings.load(), expectHealed);
    settings.save();

    qv::Registry reg;
    for (const s::Row& r : s::table()) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(settings.value(r.key), r.firstRun);
        const bool inFile = reg.keyExists(s::keyPathOf(r.key)) && reg.openKeyReadOnly(s::keyPathOf(r.key)) &&
                            reg.valueExists(QString::fromLatin1(r.name));
        // A row whose default is invalid must stay out of the file even if its rule allows
        // writing.
        EXPECT_EQ(inFile, written(r) && r.firstRun.isValid());
        if (inFile) {
            EXPECT_EQ(s::read(reg, r.key), r.firstRun);
        }
    }
}

TEST_F(SettingsModelTest, WrongTypedValuesHealByTheirRule) {
    {
        qv::RegistryBatch batch;
        qv::Registry reg;
        for (const s::Row& r : s::table())
            if (reg.openKey(s::keyPathOf(r.key), true))
                writeWrongType(reg, r);
    }
    s::Settings settings;
    // The model is moved off its defaults before the load. Otherwise a font that keeps its value
    // and a row that falls back would end up equal, and the check below could not tell them apart.
    for (const s::Row& r : s::table())
        settings.setValue(r.key, changedValue(r));
    std::vector<s::Key> expectHealed;
    for (const s::Row& r : s::table())
        if (healsOnLoad(r))
            expectHealed.push_back(r.key);
    EXPECT_EQ(settings.load(), expectHealed);
    for (const s::Row& r : s::table()) {
        SCOPED_TRACE(r.name);
        // A font keeps what it holds; everything else falls back to its default.
        EXPECT_EQ(settings.value(r.key), r.healing == s::Healing::KeepFont ? changedValue(r) : r.firstRun);
    }
}

TEST_F(SettingsModelTest, ChangedValuesRoundTripAndSignalOncePerChange) {
    s::Settings settings;
    QSignalSpy spy(&settings, &s::Settings::changed);
    for (const s::Row& r : s::table()) {
        settings.setValue(r.key, changedValue(r));
        settings.setValue(r.key, changedValue(r)); // the same value again is no change
    }
    // One signal for each row also means that changedValue() must differ from the starting value
    // in every row.
    EXPECT_EQ(spy.count(), int(s::table().size()));
    settings.save();
    {
        // A sibling program's values are written by that program.
        qv::Registry reg;
        for (const s::Row& r : s::table())
            if (r.healing == s::Healing::ReadOnly && reg.openKey(s::keyPathOf(r.key), true))
                s::write(reg, r.key, changedValue(r));
    }

    s::Settings again;
    const std::vector<s::Key> healed = again.load();
    for (const s::Row& r : s::table()) {
        SCOPED_TRACE(r.name);
        // Remove rows took the changed value in memory, but a new object must find nothing stored
        // for them and show the default.
        EXPECT_EQ(again.value(r.key), r.healing == s::Healing::Remove ? r.firstRun : changedValue(r));
        EXPECT_EQ(s::readValue(r.key), again.value(r.key));
    }
    EXPECT_TRUE(healed.empty());
    // A key added before Count without a row in the table fails here.
    EXPECT_EQ(allKeys().size(), size_t(s::Key::Count));
}

} // namespace
