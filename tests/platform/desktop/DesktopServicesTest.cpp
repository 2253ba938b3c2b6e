// The desktop wallpaper backends against the real services on a private session bus: GNOME's
// settings through dconf, XFCE's through xfconfd, and plasmashell's protocol through a recording
// stand-in (plasmashell itself cannot run here).
#include "platform/core/ProgramFolder.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/desktop/WallpaperBackends.h"

#include "DesktopBus.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

// Failures show the text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* out) {
    *out << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using qv::CurrentWallpaper;
using qv::WallpaperStyle;
using namespace qv::test;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString makePicture(const QString& path, QRgb colour) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    EXPECT_TRUE(img.save(path, "PNG")) << qPrintable(path);
    return path;
}

QStringList copies() {
    return QDir(qv::programPath(QStringLiteral("DesktopCopies"))).entryList(QDir::Files);
}

class DesktopServices : public ::testing::Test {
protected:
    void SetUp() override {
        shareDconf(env);
        // Quotes, spaces and a line break: a path stays a path.
        tricky = makePicture(env.root() + QStringLiteral("/it's a \"quoted\"\nname.png"), qRgb(200, 30, 30));
        previous = makePicture(env.root() + QStringLiteral("/previous 'one'.png"), qRgb(30, 200, 30));
        own = qv::programPath(QStringLiteral("Quorvel.bmp"));
        QImage ours(64, 48, QImage::Format_RGB32);
        ours.fill(qRgb(1, 2, 3));
        ASSERT_TRUE(ours.save(own, "BMP"));
    }

    TestEnvironment env;
    QString tricky, previous, own;
};

const WallpaperStyle kStyles[] = {WallpaperStyle::Center, WallpaperStyle::Tile, WallpaperStyle::Stretch,
                                  WallpaperStyle::KeepAspect, WallpaperStyle::CropToFit};

// --- GNOME ---------------------------------------------------------------------------------------

TEST_F(DesktopServices, GnomeKeysAreWrittenAndReadBack) {
    ASSERT_TRUE(resetGnome());
    auto gnome = qv::makeGnomeWallpaper();
    const QString uri = QUrl::fromLocalFile(tricky).toString(QUrl::FullyEncoded);
    const char* names[] = {"'centered'", "'wallpaper'", "'stretched'", "'scaled'", "'zoom'"};
    for (const WallpaperStyle style : kStyles) {
        QString error;
        ASSERT_TRUE(gnome->setWallpaper(tricky, style, nullptr, &error)) << qPrintable(error);
        settle();
        EXPECT_EQ(qv::parseGVariantString(gsettingsGet(QStringLiteral("picture-uri"))), uri);
        EXPECT_EQ(qv::parseGVariantString(gsettingsGet(QStringLiteral("picture-uri-dark"))), uri);
        EXPECT_EQ(gsettingsGet(QStringLiteral("picture-options")), QLatin1String(names[int(style)]));
        const CurrentWallpaper now = gnome->current();
        EXPECT_EQ(now.kind, CurrentWallpaper::Kind::File);
        EXPECT_EQ(now.path, tricky); // the user's own file is used where it is, never copied
        EXPECT_EQ(now.style, style);
    }
    EXPECT_TRUE(copies().isEmpty());
    QString error;
    ASSERT_TRUE(gnome->setDesktopColor(qv::rgbColor(10, 20, 30), &error));
    settle();
    EXPECT_EQ(gsettingsGet(QStringLiteral("primary-color")), QStringLiteral("'#0a141e'"));
    EXPECT_EQ(gnome->desktopColor(), qv::rgbColor(10, 20, 30));
    ASSERT_TRUE(gnome->setNoPicture(&error));
    EXPECT_EQ(gnome->current().kind, CurrentWallpaper::Kind::None);
    settle(); // before another process writes the same keys

    // A picture given by another kind of address is unknown, never "no picture".
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-options"), QStringLiteral("'zoom'")));
    for (const char* uri : {"'resource:///org/x/y.jpg'", "'file:///usr/share/backgrounds/slides.xml'"}) {
        ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri"), QString::fromLatin1(uri)));
        EXPECT_EQ(gnome->current().kind, CurrentWallpaper::Kind::Unknown) << uri;
    }
}

TEST_F(DesktopServices, GnomeGetsAFreshCopyOfOursAndItsOwnSettingsBack) {
    ASSERT_TRUE(resetGnome());
    const QString previousUri = qv::gvariantString(QUrl::fromLocalFile(previous).toString(QUrl::FullyEncoded));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri"), previousUri));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri-dark"), QStringLiteral("'file:///dark/one.png'")));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-options"), QStringLiteral("'zoom'")));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("primary-color"), QStringLiteral("'#112233'")));
    const QStringList before = gnomeWallpaperKeys();

    auto gnome = qv::makeGnomeWallpaper();
    const QByteArray ownBytes = bytesOf(own);
    const QByteArray previousBytes = bytesOf(previous);
    QString error;
    ASSERT_TRUE(gnome->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
    ASSERT_TRUE(gnome->setDesktopColor(qv::rgbColor(9, 9, 9), &error));
    settle();
    const QString first = QUrl(qv::parseGVariantString(gsettingsGet(QStringLiteral("picture-uri")))).toLocalFile();
    ASSERT_TRUE(gnome->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error));
    settle();
    const QString second = QUrl(qv::parseGVariantString(gsettingsGet(QStringLiteral("picture-uri")))).toLocalFile();
    // A new name each time (GNOME keeps pictures by name), the old copy gone, ours untouched.
    EXPECT_NE(first, second);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(bytesOf(second), ownBytes);
    EXPECT_EQ(copies().size(), 1);
    EXPECT_EQ(bytesOf(own), ownBytes);
    EXPECT_EQ(bytesOf(previous), previousBytes); // the user's picture is never written
    const CurrentWallpaper now = gnome->current();
    EXPECT_EQ(now.kind, CurrentWallpaper::Kind::File);
    EXPECT_EQ(now.path, own);

    // Only the very picture and style that were there come back, and then exactly.
    EXPECT_FALSE(gnome->restorePrevious(tricky, WallpaperStyle::CropToFit, &error));
    EXPECT_FALSE(gnome->restorePrevious(previous, WallpaperStyle::Stretch, &error));
    EXPECT_EQ(gnome->current().path, own);
    ASSERT_TRUE(gnome->restorePrevious(previous, WallpaperStyle::CropToFit, &error)) << qPrintable(error);
    settle();
    EXPECT_EQ(gnomeWallpaperKeys(), before);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_FALSE(gnome->restorePrevious(previous, WallpaperStyle::CropToFit, &error)); // not ours any more

    // Another process (the "/uninstall" run) knows the copy for ours and finds what to put back.
    ASSERT_TRUE(gnome->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error));
    settle();
    auto later = qv::makeGnomeWallpaper();
    EXPECT_EQ(later->current().path, own);
    EXPECT_TRUE(later->restorePrevious(previous, WallpaperStyle::CropToFit, &error));
    settle();
    EXPECT_EQ(gsettingsGet(QStringLiteral("picture-uri")), before[0]);
}

// What the desktop showed is kept for Exit before anything of ours goes up; where it cannot be
// kept, the desktop is left as it is and the file and the reason are given.
TEST_F(DesktopServices, GnomeIsLeftAsItIsWhenItsSettingCannotBeKept) {
    ASSERT_TRUE(resetGnome());
    const QString previousUri = qv::gvariantString(QUrl::fromLocalFile(previous).toString(QUrl::FullyEncoded));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri"), previousUri));
    settle();
    const QStringList before = gnomeWallpaperKeys();
    SmallDisk disk(env.configHome() + QStringLiteral("/Velmora"));
    QV_SKIP_WITHOUT(disk);
    ASSERT_TRUE(disk.fill());
    const QString expected =
        QStringLiteral("Cannot write the file %1/QuorvelDesktopBefore.json.\nThe disk is full.").arg(disk.path());

    auto gnome = qv::makeGnomeWallpaper();
    QString error;
    EXPECT_FALSE(gnome->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error));
    EXPECT_EQ(error, expected);
    error.clear();
    EXPECT_FALSE(gnome->setDesktopColor(qv::rgbColor(9, 9, 9), &error));
    EXPECT_EQ(error, expected);
    error.clear();
    EXPECT_FALSE(gnome->setNoPicture(&error));
    EXPECT_EQ(error, expected);
    settle();
    EXPECT_EQ(gnomeWallpaperKeys(), before);
    EXPECT_TRUE(copies().isEmpty());
}

// --- Leaving a GSettings desktop: every key back, but for what the background needs ----------

// GNOME and Cinnamon keep the same keys, each in a schema of its own (Cinnamon's lacks the dark
// picture; it cannot run here, so its keys live in a schema of the test's, on the same dconf).
struct GSettingsDesktop {
    const char* backend;
    QString schema;
    QStringList keys;
};

const GSettingsDesktop kGSettingsDesktops[] = {
    {"gnome",
     QStringLiteral("org.gnome.desktop.background"),
     {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark"), QStringLiteral("picture-options"),
      QStringLiteral("primary-color")}},
    {"cinnamon",
     QStringLiteral("org.cinnamon.desktop.background"),
     {QStringLiteral("picture-uri"), QStringLiteral("picture-options"), QStringLiteral("primary-color")}},
};

using KeyValues = QMap<QString, QString>; // key -> GVariant text as gsettings prints it

KeyValues keysOf(const GSettingsDesktop& d) {
    KeyValues values;
    for (const QString& key : d.keys)
        values.insert(
            key,
            QString::fromUtf8(tool(QStringLiteral("gsettings"), {QStringLiteral("get"), d.schema, key}).out).trimmed());
    return values;
}

// Sets the keys given, and puts every other one back to its default.
::testing::AssertionResult setKeys(const GSettingsDesktop& d, const KeyValues& values) {
    if (!tool(QStringLiteral("gsettings"), {QStringLiteral("reset-recursively"), d.schema}).ok)
        return ::testing::AssertionFailure() << "cannot reset " << qPrintable(d.schema);
    for (auto it = values.begin(); it != values.end(); ++it)
        if (d.keys.contains(it.key()) &&
            !tool(QStringLiteral("gsettings"), {QStringLiteral("set"), d.schema, it.key(), it.value()}).ok)
            return ::testing::AssertionFailure() << "cannot set " << qPrintable(it.key());
    return ::testing::AssertionSuccess();
}

// Success when no key names a picture of ours or a file that is not there.
::testing::AssertionResult namesNothingGone(const KeyValues& values) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QUrl url(qv::parseGVariantString(it.value()));
        if (url.isLocalFile() &&
            (url.toLocalFile().contains(QLatin1String("/DesktopCopies/")) || !QFile::exists(url.toLocalFile())))
            return ::testing::AssertionFailure() << qPrintable(it.key()) << " names " << qPrintable(url.toLocalFile());
    }
    return ::testing::AssertionSuccess();
}

QString uriText(const QString& path) {
    return QStringLiteral("'%1'").arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

// Exit, the end of the session and "/uninstall" against the real dconf: whatever background the
// program ends with, each key ends as the user had it, but for the picture keys and the options
// that the background itself needs; nothing names a copy of ours.
TEST_F(DesktopServices, GSettingsDesktopsGetEveryKeyBackButWhatTheBackgroundNeeds) {
    const QString light = makePicture(env.root() + QStringLiteral("/light.png"), qRgb(200, 200, 30));
    const QString dark = makePicture(env.root() + QStringLiteral("/dark.png"), qRgb(20, 20, 90));
    const QString other = makePicture(env.root() + QStringLiteral("/other.png"), qRgb(90, 20, 20));
    // The picture a start recovers from our own wallpaper lives in the program folder: shown as
    // itself, never as a copy that goes with us.
    const QString recovered = makePicture(qv::programPath(QStringLiteral("Calendar.bmp")), qRgb(9, 90, 9));
    const KeyValues user = {{QStringLiteral("picture-uri"), uriText(light)},
                            {QStringLiteral("picture-uri-dark"), uriText(dark)},
                            {QStringLiteral("picture-options"), QStringLiteral("'zoom'")},
                            {QStringLiteral("primary-color"), QStringLiteral("'#112233'")}};
    const struct {
        const char* name;
        QString picture;
        WallpaperStyle style;
        bool ownColour;    // the program's background has a colour of its own
        KeyValues changed; // the keys that differ from the user's at the end
    } cases[] = {
        {"no picture",
         {},
         WallpaperStyle::Stretch,
         false,
         {{QStringLiteral("picture-options"), QStringLiteral("'none'")}}},
        {"no picture in a colour of its own",
         {},
         WallpaperStyle::Stretch,
         true,
         {{QStringLiteral("picture-options"), QStringLiteral("'none'")},
          {QStringLiteral("primary-color"), QStringLiteral("'#405060'")}}},
        {"the user's picture", light, WallpaperStyle::CropToFit, false, {}},
        {"the user's picture in another style",
         light,
         WallpaperStyle::Center,
         false,
         {{QStringLiteral("picture-uri-dark"), uriText(light)},
          {QStringLiteral("picture-options"), QStringLiteral("'centered'")}}},
        {"another picture",
         other,
         WallpaperStyle::Tile,
         true,
         {{QStringLiteral("picture-uri"), uriText(other)},
          {QStringLiteral("picture-uri-dark"), uriText(other)},
          {QStringLiteral("picture-options"), QStringLiteral("'wallpaper'")},
          {QStringLiteral("primary-color"), QStringLiteral("'#405060'")}}},
        {"a picture of the program folder",
         recovered,
         WallpaperStyle::Stretch,
         false,
         {{QStringLiteral("picture-uri"), uriText(recovered)},
          {QStringLiteral("picture-uri-dark"), uriText(recovered)},
          {QStringLiteral("picture-options"), QStringLiteral("'stretched'")}}},
    };
    for (const GSettingsDesktop& d : kGSettingsDesktops) {
        SCOPED_TRACE(d.backend);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(setKeys(d, user));
            KeyValues expected = keysOf(d);
            for (auto it = c.changed.begin(); it != c.changed.end(); ++it)
                if (expected.contains(it.key()))
                    expected[it.key()] = it.value();
            auto desktop = qv::makeWallpaperBackend(QString::fromLatin1(d.backend));
            QString error;
            ASSERT_TRUE(desktop->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
            if (c.ownColour) {
                ASSERT_TRUE(desktop->setDesktopColor(qv::rgbColor(0x40, 0x50, 0x60), &error));
            }
            ASSERT_TRUE(desktop->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error));
            ASSERT_TRUE(desktop->leave(c.picture, c.style, &error)) << qPrintable(error);
            // Read by another process the moment leave() returns.
            const KeyValues after = keysOf(d);
            EXPECT_EQ(after, expected);
            EXPECT_TRUE(namesNothingGone(after));
            EXPECT_TRUE(copies().isEmpty());
        }
    }
}

// What the user had, as they last had it: keys at their defaults stay defaults, a picture turned
// off outside while ours showed keeps the user's picture named, and a copy an earlier run left
// named goes for the default.
TEST_F(DesktopServices, GSettingsDesktopsGiveBackDefaultsAndNoNameOfOurs) {
    const QString light = makePicture(env.root() + QStringLiteral("/light.png"), qRgb(200, 200, 30));
    const QString dark = makePicture(env.root() + QStringLiteral("/dark.png"), qRgb(20, 20, 90));
    const QString leftBehind = qv::programPath(QStringLiteral("DesktopCopies/Quorvel-1700000000000-1.bmp"));
    for (const GSettingsDesktop& d : kGSettingsDesktops) {
        SCOPED_TRACE(d.backend);
        auto settings = qv::gio::Settings::open(d.schema.toStdString());
        ASSERT_TRUE(settings);
        const auto setKeys_ = [&](const KeyValues& values) { return setKeys(d, values); };
        QString error;

        // Nothing of the user's: every key ends at its default, not merely at its text.
        ASSERT_TRUE(setKeys_({}));
        const KeyValues defaults = keysOf(d);
        {
            auto desktop = qv::makeWallpaperBackend(QString::fromLatin1(d.backend));
            ASSERT_TRUE(desktop->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
            ASSERT_TRUE(desktop->leave(QString(), WallpaperStyle::Stretch, &error)) << qPrintable(error);
        }
        KeyValues expected = defaults;
        expected[QStringLiteral("picture-options")] = QStringLiteral("'none'");
        EXPECT_EQ(keysOf(d), expected);
        for (const QString& key : {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")})
            EXPECT_FALSE(settings->isSet(key.toStdString())) << qPrintable(key);

        // The user turns the picture off outside while ours shows; the program composes again.
        const KeyValues user = {{QStringLiteral("picture-uri"), uriText(light)},
                                {QStringLiteral("picture-uri-dark"), uriText(dark)},
                                {QStringLiteral("picture-options"), QStringLiteral("'scaled'")}};
        ASSERT_TRUE(setKeys_(user));
        expected = keysOf(d);
        expected[QStringLiteral("picture-options")] = QStringLiteral("'none'");
        {
            auto desktop = qv::makeWallpaperBackend(QString::fromLatin1(d.backend));
            ASSERT_TRUE(desktop->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
            settle();
            ASSERT_TRUE(tool(QStringLiteral("gsettings"), {QStringLiteral("set"), d.schema,
                                                           QStringLiteral("picture-options"), QStringLiteral("'none'")})
                            .ok);
            ASSERT_TRUE(desktop->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
            ASSERT_TRUE(desktop->leave(QString(), WallpaperStyle::Stretch, &error)) << qPrintable(error);
        }
        EXPECT_EQ(keysOf(d), expected);

        // An earlier run ended with its copy named and deleted; this one shows its calendar, or
        // only takes ours down ("/uninstall" while the desktop shows no picture).
        expected = defaults;
        expected[QStringLiteral("picture-options")] = QStringLiteral("'none'");
        for (const bool showsOurs : {true, false}) {
            SCOPED_TRACE(showsOurs ? "shows ours" : "shows no picture");
            ASSERT_TRUE(setKeys_({{QStringLiteral("picture-uri"), uriText(leftBehind)},
                                  {QStringLiteral("picture-uri-dark"), uriText(leftBehind)},
                                  {QStringLiteral("picture-options"), QStringLiteral("'none'")}}));
            auto desktop = qv::makeWallpaperBackend(QString::fromLatin1(d.backend));
            if (showsOurs) {
                ASSERT_TRUE(desktop->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
            }
            ASSERT_TRUE(desktop->leave(QString(), WallpaperStyle::Stretch, &error)) << qPrintable(error);
            EXPECT_EQ(keysOf(d), expected);
            EXPECT_TRUE(copies().isEmpty());
        }
    }
}

// --- XFCE ----------------------------------------------------------------------------------------

const QStringList kBackdrops = {QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/"),
                                QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace1/"),
                                QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/")};

TEST_F(DesktopServices, XfceEveryBackdropIsWrittenAndReadBack) {
    resetXfce();
    for (const QString& b : kBackdrops)
        ASSERT_TRUE(xfconfSet(b + QStringLiteral("last-image"), QStringLiteral("string"), previous));
    auto xfce = qv::makeXfceWallpaper();
    const int xfceStyle[] = {1, 2, 3, 4, 5};
    for (const WallpaperStyle style : kStyles) {
        QString error;
        ASSERT_TRUE(xfce->setWallpaper(tricky, style, nullptr, &error)) << qPrintable(error);
        for (const QString& b : kBackdrops) {
            EXPECT_EQ(QString::fromUtf8(xfconfGet(b + QStringLiteral("last-image")).out), tricky) << qPrintable(b);
            EXPECT_EQ(xfconfGet(b + QStringLiteral("image-style")).out.toInt(), xfceStyle[int(style)]);
        }
        const CurrentWallpaper now = xfce->current();
        EXPECT_EQ(now.kind, CurrentWallpaper::Kind::File);
        EXPECT_EQ(now.path, tricky);
        EXPECT_EQ(now.style, style);
    }
    QString error;
    ASSERT_TRUE(xfce->setDesktopColor(qv::rgbColor(255, 0, 51), &error)) << qPrintable(error);
    EXPECT_EQ(xfce->desktopColor(), qv::rgbColor(255, 0, 51));
    ASSERT_TRUE(xfce->setNoPicture(&error));
    EXPECT_EQ(xfce->current().kind, CurrentWallpaper::Kind::None);
    for (const QString& b : kBackdrops)
        EXPECT_EQ(xfconfGet(b + QStringLiteral("image-style")).out, QByteArray("0"));
}

TEST_F(DesktopServices, XfceGetsAFreshCopyOfOursAndItsOwnSettingsBack) {
    resetXfce();
    for (const QString& b : kBackdrops)
        ASSERT_TRUE(xfconfSet(b + QStringLiteral("last-image"), QStringLiteral("string"), previous));
    // One backdrop has a style, the others take xfdesktop's default (zoomed).
    ASSERT_TRUE(xfconfSet(kBackdrops[0] + QStringLiteral("image-style"), QStringLiteral("int"), QStringLiteral("5")));
    auto xfce = qv::makeXfceWallpaper();
    QString error;
    ASSERT_TRUE(xfce->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
    ASSERT_TRUE(xfce->setDesktopColor(qv::rgbColor(9, 9, 9), &error));
    const QString first = QString::fromUtf8(xfconfGet(kBackdrops[2] + QStringLiteral("last-image")).out);
    ASSERT_TRUE(xfce->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error));
    const QString second = QString::fromUtf8(xfconfGet(kBackdrops[2] + QStringLiteral("last-image")).out);
    EXPECT_NE(first, second);
    EXPECT_EQ(bytesOf(second), bytesOf(own));
    EXPECT_EQ(copies().size(), 1);
    EXPECT_EQ(xfce->current().path, own);

    EXPECT_FALSE(xfce->restorePrevious(previous, WallpaperStyle::Stretch, &error));
    ASSERT_TRUE(xfce->restorePrevious(previous, WallpaperStyle::CropToFit, &error)) << qPrintable(error);
    for (const QString& b : kBackdrops) {
        EXPECT_EQ(QString::fromUtf8(xfconfGet(b + QStringLiteral("last-image")).out), previous);
        EXPECT_FALSE(xfconfGet(b + QStringLiteral("rgba1")).ok) << "a colour we added stays";
    }
    EXPECT_EQ(xfconfGet(kBackdrops[0] + QStringLiteral("image-style")).out, QByteArray("5"));
    EXPECT_FALSE(xfconfGet(kBackdrops[1] + QStringLiteral("image-style")).ok) << "a style we added stays";
    EXPECT_TRUE(copies().isEmpty());
}

// Exit and "/uninstall" where the desktop showed something else before ours: it gets the user's
// picture with its style, or no picture, and keeps no copy of ours; a picture not ours stays.
TEST_F(DesktopServices, LeavingHandsTheUsersBackgroundBackAndNoCopyOfOurs) {
    ASSERT_TRUE(resetGnome());
    resetXfce();
    for (const QString& b : kBackdrops)
        ASSERT_TRUE(xfconfSet(b + QStringLiteral("last-image"), QStringLiteral("string"), previous));
    const struct {
        const char* name;
        std::unique_ptr<qv::WallpaperBackend> backend;
    } desktops[] = {{"gnome", qv::makeGnomeWallpaper()}, {"xfce", qv::makeXfceWallpaper()}};
    for (const auto& d : desktops) {
        SCOPED_TRACE(d.name);
        qv::WallpaperBackend& desktop = *d.backend;
        QString error;
        ASSERT_TRUE(desktop.setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
        ASSERT_TRUE(desktop.leave(tricky, WallpaperStyle::Tile, &error)) << qPrintable(error);
        CurrentWallpaper now = desktop.current();
        EXPECT_EQ(now.kind, CurrentWallpaper::Kind::File);
        EXPECT_EQ(now.path, tricky);
        EXPECT_EQ(now.style, WallpaperStyle::Tile);
        EXPECT_TRUE(copies().isEmpty());

        ASSERT_TRUE(desktop.leave(QString(), WallpaperStyle::Stretch, &error));
        EXPECT_EQ(desktop.current().path, tricky);

        ASSERT_TRUE(desktop.setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error));
        ASSERT_TRUE(desktop.leave(QString(), WallpaperStyle::Stretch, &error)) << qPrintable(error);
        EXPECT_EQ(desktop.current().kind, CurrentWallpaper::Kind::None);
        EXPECT_TRUE(copies().isEmpty());
    }
    // Written through to dconf before leave() returned: another process reads it at once.
    EXPECT_EQ(gsettingsGet(QStringLiteral("picture-options")), QStringLiteral("'none'"));
}

// The same on XFCE, backdrop by backdrop: a property we added goes again, the colour is the
// background's, and a picture turned off outside keeps the user's picture named.
TEST_F(DesktopServices, XfceGetsEveryPropertyBackButWhatTheBackgroundNeeds) {
    const QString light = makePicture(env.root() + QStringLiteral("/light.png"), qRgb(200, 200, 30));
    const QString other = makePicture(env.root() + QStringLiteral("/other.png"), qRgb(90, 20, 20));
    const QString recovered = makePicture(qv::programPath(QStringLiteral("Calendar.bmp")), qRgb(9, 90, 9));
    const QByteArray none; // the property is not there
    const struct {
        const char* name;
        QString picture;
        WallpaperStyle style;
        bool ownColour;
        bool turnedOffOutside; // the user turns the picture off while ours shows
        QString image;         // every backdrop's at the end
        QList<QByteArray> styles;
    } cases[] = {
        {"no picture", {}, WallpaperStyle::Stretch, false, false, light, {"0", "0", "0"}},
        {"no picture in a colour of its own", {}, WallpaperStyle::Stretch, true, false, light, {"0", "0", "0"}},
        {"the picture turned off outside", {}, WallpaperStyle::Stretch, false, true, light, {"0", "0", "0"}},
        {"the user's picture", light, WallpaperStyle::CropToFit, false, false, light, {"5", none, none}},
        {"another picture", other, WallpaperStyle::Tile, true, false, other, {"2", "2", "2"}},
        {"a picture of the program folder",
         recovered,
         WallpaperStyle::Stretch,
         false,
         false,
         recovered,
         {"3", "3", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetXfce();
        for (const QString& b : kBackdrops)
            ASSERT_TRUE(xfconfSet(b + QStringLiteral("last-image"), QStringLiteral("string"), light));
        ASSERT_TRUE(
            xfconfSet(kBackdrops[0] + QStringLiteral("image-style"), QStringLiteral("int"), QStringLiteral("5")));
        auto xfce = qv::makeXfceWallpaper();
        QString error;
        ASSERT_TRUE(xfce->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
        if (c.ownColour) {
            ASSERT_TRUE(xfce->setDesktopColor(qv::rgbColor(0x40, 0x50, 0x60), &error));
        }
        if (c.turnedOffOutside) {
            for (const QString& b : kBackdrops)
                ASSERT_TRUE(xfconfSet(b + QStringLiteral("image-style"), QStringLiteral("int"), QStringLiteral("0")));
        }
        ASSERT_TRUE(xfce->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error));
        ASSERT_TRUE(xfce->leave(c.picture, c.style, &error)) << qPrintable(error);
        for (int i = 0; i < kBackdrops.size(); ++i) {
            SCOPED_TRACE(qPrintable(kBackdrops[i]));
            EXPECT_EQ(QString::fromUtf8(xfconfGet(kBackdrops[i] + QStringLiteral("last-image")).out), c.image);
            const ToolOutput style = xfconfGet(kBackdrops[i] + QStringLiteral("image-style"));
            EXPECT_EQ(style.ok ? style.out : none, c.styles[i]);
            EXPECT_EQ(xfconfGet(kBackdrops[i] + QStringLiteral("rgba1")).ok, c.ownColour);
        }
        EXPECT_TRUE(copies().isEmpty());
    }
}

TEST_F(DesktopServices, XfceChangesMadeOutsideAreReported) {
    resetXfce();
    auto xfce = qv::makeXfceWallpaper();
    QObject context;
    int changes = 0;
    xfce->watchChanges(&context, [&] { ++changes; });
    ASSERT_TRUE(xfconfSet(QStringLiteral("/desktop-icons/style"), QStringLiteral("int"), QStringLiteral("0")));
    ASSERT_TRUE(xfconfSet(kBackdrops[0] + QStringLiteral("last-image"), QStringLiteral("string"), previous));
    ASSERT_TRUE(waitFor([&] { return changes > 0; }, kProgramWaitMs));
    EXPECT_EQ(changes, 1); // the icon setting was no wallpaper change
}

// --- KDE Plasma, by its protocol -------------------------------------------------------------------

QList<QJsonObject> calls(const QString& log) {
    QList<QJsonObject> out;
    for (const QByteArray& line : bytesOf(log).split('\n'))
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    return out;
}

TEST_F(DesktopServices, PlasmaGetsTypedValuesAndAFixedScript) {
    const QString log = env.root() + QStringLiteral("/plasma.jsonl");
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral(RECORDING_PLASMASHELL), {log, QStringLiteral("0,1"), previous});
    ASSERT_TRUE(shell.waitForStarted(kProgramWaitMs));
    ASSERT_TRUE(waitForBusName(QStringLiteral("org.kde.plasmashell")));

    auto plasma = qv::makePlasmaWallpaper();
    CurrentWallpaper now = plasma->current();
    EXPECT_EQ(now.kind, CurrentWallpaper::Kind::File);
    EXPECT_EQ(now.path, previous);
    EXPECT_EQ(now.style, WallpaperStyle::CropToFit);
    EXPECT_EQ(plasma->desktopColor(), qv::rgbColor(0x1e, 0x90, 0xff));

    QString error;
    ASSERT_TRUE(plasma->setWallpaper(tricky, WallpaperStyle::Center, nullptr, &error)) << qPrintable(error);
    ASSERT_TRUE(plasma->setWallpaper(own, WallpaperStyle::Tile, nullptr, &error)) << qPrintable(error);
    ASSERT_TRUE(plasma->setDesktopColor(qv::rgbColor(1, 2, 3), &error));
    now = plasma->current();
    EXPECT_EQ(now.path, own);
    EXPECT_EQ(now.style, WallpaperStyle::Tile);

    QList<QJsonObject> sets;
    QSet<QString> scripts;
    for (const QJsonObject& c : calls(log)) {
        if (c[QStringLiteral("method")] == QStringLiteral("evaluateScript"))
            scripts.insert(c[QStringLiteral("args")][0].toString());
        if (c[QStringLiteral("method")] == QStringLiteral("setWallpaper"))
            sets.append(c);
    }
    // One fixed script, with nothing of ours in it; the values go as typed arguments.
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_FALSE(scripts.values().constFirst().contains(QStringLiteral("name.png")));
    ASSERT_EQ(sets.size(), 6); // two pictures and a colour, on both screens
    const QString trickyUri = QUrl::fromLocalFile(tricky).toString(QUrl::FullyEncoded);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject c = sets[i];
        EXPECT_EQ(c[QStringLiteral("signature")].toString(), QStringLiteral("sa{sv}u"));
        const QJsonArray args = c[QStringLiteral("args")].toArray();
        EXPECT_EQ(args[0].toString(), QStringLiteral("org.kde.image"));
        EXPECT_EQ(args[1][QStringLiteral("Image")][QStringLiteral("type")].toString(), QStringLiteral("QString"));
        EXPECT_EQ(args[1][QStringLiteral("Image")][QStringLiteral("value")].toString(), trickyUri);
        EXPECT_EQ(args[1][QStringLiteral("FillMode")][QStringLiteral("type")].toString(), QStringLiteral("int"));
        EXPECT_EQ(args[1][QStringLiteral("FillMode")][QStringLiteral("value")].toInt(), 6);
        EXPECT_EQ(args[2].toInt(), i);
    }
    EXPECT_EQ(sets[4][QStringLiteral("args")][1][QStringLiteral("Color")][QStringLiteral("value")].toString(),
              QStringLiteral("#010203"));

    // Put back: what the shell showed just before ours, with its own fill mode and colour.
    EXPECT_FALSE(plasma->restorePrevious(previous, WallpaperStyle::CropToFit, &error));
    ASSERT_TRUE(plasma->restorePrevious(tricky, WallpaperStyle::Center, &error)) << qPrintable(error);
    now = plasma->current();
    EXPECT_EQ(now.path, tricky);
    EXPECT_EQ(now.style, WallpaperStyle::Center);
    EXPECT_EQ(plasma->desktopColor(), qv::rgbColor(0x1e, 0x90, 0xff));
    EXPECT_TRUE(copies().isEmpty());
    shell.kill();
    shell.waitForFinished(qv::test::kProgramWaitMs);
}

// Leaving Plasma: each screen ends as the user had it but for what the background needs, and the
// image plugin, which keeps its settings while the colour plugin shows, names no copy of ours.
TEST_F(DesktopServices, PlasmaGetsItsWallpaperBackButWhatTheBackgroundNeeds) {
    const QString other = makePicture(env.root() + QStringLiteral("/other.png"), qRgb(90, 20, 20));
    const QString previousUri = QUrl::fromLocalFile(previous).toString();
    const struct {
        const char* name;
        QString picture;
        WallpaperStyle style;
        bool ownColour;
        QString plugin, image; // each screen's at the end; the image plugin's picture
        int fillMode;
        QString colour;
    } cases[] = {
        {"no picture",
         {},
         WallpaperStyle::Stretch,
         true,
         QStringLiteral("org.kde.color"),
         previousUri,
         2,
         QStringLiteral("#405060")},
        {"the user's picture", previous, WallpaperStyle::CropToFit, false, QStringLiteral("org.kde.image"), previousUri,
         2, QStringLiteral("#1e90ff")},
        {"another picture", other, WallpaperStyle::Center, true, QStringLiteral("org.kde.image"),
         QUrl::fromLocalFile(other).toString(QUrl::FullyEncoded), 6, QStringLiteral("#405060")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = env.root() + QStringLiteral("/plasma-%1.jsonl").arg(int(&c - cases));
        QProcess shell;
        shell.setProcessChannelMode(QProcess::ForwardedChannels);
        shell.start(QStringLiteral(RECORDING_PLASMASHELL), {log, QStringLiteral("0,1"), previous});
        ASSERT_TRUE(shell.waitForStarted(kProgramWaitMs));
        ASSERT_TRUE(waitForBusName(QStringLiteral("org.kde.plasmashell")));
        auto plasma = qv::makePlasmaWallpaper();
        QString error;
        ASSERT_TRUE(plasma->setWallpaper(own, WallpaperStyle::Stretch, nullptr, &error)) << qPrintable(error);
        if (c.ownColour) {
            ASSERT_TRUE(plasma->setDesktopColor(qv::rgbColor(0x40, 0x50, 0x60), &error));
        }
        ASSERT_TRUE(plasma->leave(c.picture, c.style, &error)) << qPrintable(error);

        // The last settings each plugin was given on each screen, merged as the shell keeps them.
        QMap<int, QMap<QString, QJsonObject>> configs;
        QMap<int, QString> shown;
        for (const QJsonObject& call : calls(log)) {
            if (call[QStringLiteral("method")] != QStringLiteral("setWallpaper"))
                continue;
            const QJsonArray args = call[QStringLiteral("args")].toArray();
            const int screen = args[2].toInt();
            shown[screen] = args[0].toString();
            QJsonObject& config = configs[screen][args[0].toString()];
            const QJsonObject params = args[1].toObject();
            for (auto it = params.begin(); it != params.end(); ++it)
                config.insert(it.key(), it.value()[QStringLiteral("value")]);
        }
        for (int screen : {0, 1}) {
            SCOPED_TRACE(screen);
            EXPECT_EQ(shown.value(screen), c.plugin);
            const QJsonObject image = configs[screen][QStringLiteral("org.kde.image")];
            EXPECT_EQ(image[QStringLiteral("Image")].toString(), c.image);
            EXPECT_EQ(configs[screen][c.plugin][QStringLiteral("Color")].toString(), c.colour);
            if (c.plugin == QStringLiteral("org.kde.image")) {
                EXPECT_EQ(image[QStringLiteral("FillMode")].toInt(), c.fillMode);
            }
        }
        EXPECT_TRUE(copies().isEmpty());
        shell.kill();
        shell.waitForFinished(kProgramWaitMs);
        // The next case's shell is the one that answers.
        ASSERT_TRUE(waitFor(
            [] {
                return tool(QStringLiteral("dbus-send"),
                            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                             QStringLiteral("string:org.kde.plasmashell")})
                    .out.contains("boolean false");
            },
            kProgramWaitMs));
    }
}

} // namespace
