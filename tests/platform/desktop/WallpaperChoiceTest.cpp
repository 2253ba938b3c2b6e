// Which wallpaper backend a session gets, the GVariant text of GNOME's settings, and which
// pictures are composed wallpapers of ours.
#include "platform/desktop/DesktopService.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/desktop/WallpaperBackends.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(WallpaperChoice, FromTheSessionAndItsServices) {
    // One session and the backend it must get. The rows fix the precedence: a known forced name
    // wins in any letter case, an unknown one such as "bogus" is ignored, then the desktop's name
    // counts, then the running services. Plain X11 is the fallback, and without it the answer is
    // empty.
    struct Row {
        const char* forced;
        const char* desktop;
        QSet<QString> running;
        bool x11;
        const char* expected;
    };
    const QSet<QString> none;
    const QSet<QString> plasmashell = {QStringLiteral("org.kde.plasmashell")};
    const Row rows[] = {
        {"", "GNOME", none, true, "gnome"},
        {"", "ubuntu:GNOME", none, true, "gnome"},
        {"", "Budgie:GNOME", none, false, "gnome"},
        {"", "Unity", none, true, "gnome"},
        {"", "X-Cinnamon", none, true, "cinnamon"},
        {"", "XFCE", none, true, "xfce"},
        {"", "KDE", plasmashell, true, "plasma"},
        {"", "KDE", none, true, "x11"}, // no shell to answer
        {"", "", plasmashell, true, "plasma"},
        {"", "", {QStringLiteral("org.gnome.Shell")}, true, "gnome"},
        {"", "", {QStringLiteral("org.xfce.xfdesktop")}, true, "xfce"},
        {"", "LXQt", none, true, "x11"},
        {"", "", none, false, ""},
        {"x11", "GNOME", none, true, "x11"},
        {"XFCE", "GNOME", none, true, "xfce"},
        {"plasma", "", none, true, "plasma"},
        {"bogus", "GNOME", none, true, "gnome"},
    };
    for (const Row& r : rows) {
        // The lambda answers from the row's set instead of a real bus, so the result does not
        // depend on the desktop the test runs on.
        const QString chosen = qv::chooseWallpaperBackend(
            r.forced, r.desktop, [&](const QString& name) { return r.running.contains(name); }, r.x11);
        EXPECT_EQ(chosen, QLatin1String(r.expected)) << r.forced << " / " << r.desktop;
    }
}

TEST(WallpaperChoice, GVariantStringsKeepEveryCharacter) {
    // Both kinds of quote, a line feed, a backslash, a control character and one outside the
    // 16-bit range: each must come back unchanged from its quoted text.
    const QString values[] = {QStringLiteral("file:///home/a b/it's \"x\"\nnew\tline\\end.png"), QStringLiteral("'"),
                              QString(), QStringLiteral("caf\u00e9 \U0001F600 \x01")};
    for (const QString& v : values) {
        const QString text = qv::gvariantString(v);
        EXPECT_FALSE(text.contains(QLatin1Char('\n')));
        EXPECT_EQ(qv::parseGVariantString(text), v) << qPrintable(text);
    }
    // As gsettings prints them.
    EXPECT_EQ(qv::parseGVariantString(QStringLiteral("\"it's \\\"q\\\"\\nx.png\"")),
              QStringLiteral("it's \"q\"\nx.png"));
    EXPECT_EQ(qv::parseGVariantString(QStringLiteral("'#023c88'")), QStringLiteral("#023c88"));
    // An empty array is no string, so the parser gives an empty result rather than the raw text.
    EXPECT_EQ(qv::parseGVariantString(QStringLiteral("@as []")), QString());
}

TEST(WallpaperChoice, StoredPositionsMapToStyles) {
    EXPECT_EQ(qv::styleForPosition(0), qv::WallpaperStyle::Stretch);
    EXPECT_EQ(qv::styleForPosition(1), qv::WallpaperStyle::Center);
    EXPECT_EQ(qv::styleForPosition(2), qv::WallpaperStyle::KeepAspect);
    EXPECT_EQ(qv::styleForPosition(3), qv::WallpaperStyle::CropToFit);
    EXPECT_EQ(qv::styleForPosition(4), qv::WallpaperStyle::Tile);
    // A number outside 0 to 4 falls back to the same style as 0.
    EXPECT_EQ(qv::styleForPosition(9), qv::WallpaperStyle::Stretch);
}

} // namespace

// A composed wallpaper of any program folder is never taken for a picture of the user's.
TEST(WallpaperChoice, ComposedWallpapersOfAnyProgramFolder) {
    // The file name alone does not decide. A numbered copy counts only inside DesktopCopies and
    // only with digits in both places: "Quorvel-1734250000000-3.bmp" passes there,
    // "Quorvel-x-3.bmp" does not.
    const struct {
        const char* path;
        bool composed;
    } rows[] = {
        {"/opt/other folder/Quorvel.bmp", true},
        {"/opt/other folder/DesktopCopies/Quorvel-1734250000000-3.bmp", true},
        {"/opt/other folder/DesktopCopies/Quorvel-x-3.bmp", false},
        {"/home/me/Pictures/Quorvel-1734250000000-3.bmp", false}, // not in a folder of copies
        {"/home/me/Pictures/quorvel.bmp", false},
        {"/opt/other folder/Calendar.bmp", false}, // a recovered background is the user's picture
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(qv::desktop::isComposedWallpaper(QString::fromUtf8(row.path)), row.composed) << row.path;
}
