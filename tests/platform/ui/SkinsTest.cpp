/*
 * Tests the skin library against the skin files in QV_SKINS_DIR, then two widgets, a drawn panel
 * and a date navigator. SkinLibrary holds one shared set of skins, which reload fills from a
 * directory and which lookups by skin, group and element name then search. Skin::parse is also
 * tried alone on short texts, good and damaged. The widget tests do not use the fixture: they
 * check grabbed pixels, paint counts and simulated mouse clicks.
 */
#include "platform/ui/DateNavigator.h"
#include "TestEnvironment.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/Skins.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SkinsTest : public ::testing::Test {
protected:
    // Loaded anew for each test, since one of them points the library at a temporary directory
    // that is gone when it ends.
    void SetUp() override { qv::SkinLibrary::reload(QStringLiteral(QV_SKINS_DIR)); }
};

TEST_F(SkinsTest, EveryShippedSkinHasWhatThePaintersUse) {
    const QList<qv::Skin>& skins = qv::SkinLibrary::skins();
    // Nine is the number of names looked up at the end of this test; further skins may be added,
    // but they must pass the same checks.
    ASSERT_GE(skins.size(), 9);
    // Pairs of group and element name; each loaded skin must have all of them.
    const char* const elements[][2] = {
        {"Common", "Button"},       {"NavPane", "Caption"},           {"Editors", "EditorButton"},
        {"Form", "FormCaption"},    {"Form", "FormFrameBottom"},      {"Form", "FormFrameLeft"},
        {"Form", "FormFrameRight"}, {"Form", "SmallFormButtonClose"}, {"Docking", "TabHeader"}};
    for (const qv::Skin& s : skins) {
        SCOPED_TRACE(s.name().toStdString());
        EXPECT_TRUE(s.color(QStringLiteral("ContentColor")).has_value());
        for (const char* p : {"BackgroundColor", "BackgroundDisabledColor", "BevelShapeColor1", "BevelShapeColor2",
                              "CalendarDayTextColor", "TrackBarTickColor", "BreadcrumbEditBorderFocusedColor"})
            EXPECT_TRUE(s.property(QStringLiteral("Editors"), QLatin1String(p)).has_value()) << p;
        for (const auto& e : elements)
            EXPECT_NE(s.element(QLatin1String(e[0]), QLatin1String(e[1])), nullptr) << e[0] << "/" << e[1];
    }
    for (const char* name : {"iMaginary", "Office2007Blue", "Office2007Black", "Office2007Silver", "Office2010Blue",
                             "Office2010Silver", "Coffee", "MoneyTwins", "Foggy"})
        EXPECT_NE(qv::SkinLibrary::find(QLatin1String(name)), nullptr) << name;
}

TEST_F(SkinsTest, LookupIgnoresCaseAndAnswersNoneForWhatIsMissing) {
    const qv::SkinElement* e =
        GetSkinElement(QStringLiteral("imaginary"), QStringLiteral("common"), QStringLiteral("BUTTON"));
    ASSERT_NE(e, nullptr);
    // The pointers are compared, so both spellings must lead to the very same element and not just
    // to an equal one.
    EXPECT_EQ(e, GetSkinElement(QStringLiteral("iMaginary"), QStringLiteral("Common"), QStringLiteral("Button")));
    // One miss at each level: the skin, then the group, then the element. Each gives null, and
    // rendering from an unknown skin gives a null image, so a caller can test for it.
    EXPECT_EQ(GetSkinElement(QStringLiteral("NoSuchSkin"), QStringLiteral("Common"), QStringLiteral("Button")),
              nullptr);
    EXPECT_EQ(GetSkinElement(QStringLiteral("iMaginary"), QStringLiteral("NoGroup"), QStringLiteral("Button")),
              nullptr);
    EXPECT_EQ(GetSkinElement(QStringLiteral("iMaginary"), QStringLiteral("Common"), QStringLiteral("Nope")), nullptr);
    EXPECT_TRUE(RenderSkinElement(QStringLiteral("NoSuchSkin"), QStringLiteral("Common"), QStringLiteral("Button"),
                                  QSize(10, 10))
                    .isNull());
}

TEST_F(SkinsTest, RenderedElementFillsAnArgbPictureOfAnySize) {
    // From a single pixel, which leaves no room for separate borders, to a wide stretch. The
    // centre is found by integer division: (0, 0) for 1x1 and (18, 10) for 37x21.
    for (const QSize size : {QSize(1, 1), QSize(37, 21), QSize(300, 120)}) {
        const QImage img =
            RenderSkinElement(QStringLiteral("Coffee"), QStringLiteral("Common"), QStringLiteral("Button"), size);
        ASSERT_EQ(img.size(), size);
        EXPECT_TRUE(img.hasAlphaChannel());
        // The centre is painted and opaque.
        EXPECT_EQ(qAlpha(img.pixel(size.width() / 2, size.height() / 2)), 255);
    }
    const qv::SkinElement* b =
        GetSkinElement(QStringLiteral("Coffee"), QStringLiteral("Common"), QStringLiteral("Button"));
    // States look different from one another.
    const QImage normal = b->render(QSize(40, 20), qv::SkinState::Normal);
    EXPECT_NE(normal, b->render(QSize(40, 20), qv::SkinState::Hot));
    EXPECT_NE(normal, b->render(QSize(40, 20), qv::SkinState::Pressed));
    // A size without width has nothing to paint and gives a null image.
    EXPECT_TRUE(b->render(QSize(0, 5)).isNull());
}

TEST_F(SkinsTest, DamagedFilesAreRefusedAndUserSkinIsNotOffered) {
    QString error;
    EXPECT_FALSE(qv::Skin::parse(QStringLiteral("[Editors]\nBackgroundColor=#fff\n"), &error)) << "no name";
    // A colour given as a word is refused, and so is #zzz below, whose digits are not hexadecimal.
    // Here the reason must also reach the error text; that argument may be left out, as the next
    // parse does.
    EXPECT_FALSE(qv::Skin::parse(QStringLiteral("[Skin]\nName=X\n[Editors]\nBackgroundColor=red\n"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(qv::Skin::parse(QStringLiteral("[Skin]\nName=X\n[Element Common/Button]\nFill=#zzz\n")));
    // These two words are the exceptions to the colour form: they are accepted and stand for
    // clDefault and clNone.
    auto special =
        qv::Skin::parse(QStringLiteral("[Skin]\nName=X\n[Editors]\nBevelShapeColor2=default\nBevelShapeColor1=none\n"));
    ASSERT_TRUE(special);
    EXPECT_EQ(special->property(QStringLiteral("Editors"), QStringLiteral("BevelShapeColor2")), clDefault);
    EXPECT_EQ(special->property(QStringLiteral("Editors"), QStringLiteral("BevelShapeColor1")), clNone);

    QTemporaryDir dir;
    // The shipped skins are copied beside the two files made below, so the reload has good files
    // to load along with the broken one.
    for (const QString& f : QDir(QStringLiteral(QV_SKINS_DIR)).entryList({QStringLiteral("*.skin")}))
        QFile::copy(QStringLiteral(QV_SKINS_DIR "/") + f, dir.filePath(f));
    QFile user(dir.filePath(QStringLiteral("UserSkin.skin")));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("[Skin]\nName=UserSkin\nOrder=1\n");
    user.close();
    QFile broken(dir.filePath(QStringLiteral("Broken.skin")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("garbage without sections\n");
    broken.close();
    // The files are closed by now, so their contents are on disk when the library reads them. The
    // broken one must not keep the others from loading.
    qv::SkinLibrary::reload(dir.path());
    // UserSkin can still be found by name although names() leaves it out.
    EXPECT_NE(qv::SkinLibrary::find(QStringLiteral("UserSkin")), nullptr);
    const QStringList names = qv::SkinLibrary::names();
    EXPECT_FALSE(names.contains(QStringLiteral("UserSkin")));
    EXPECT_EQ(names.first(), QStringLiteral("iMaginary")); // the library keeps the skins' own order
}

TEST(DrawPanelTest, FillsAndOutlinesAndRepaintsOnlyOnChange) {
    TMyDrawPanel panel;
    panel.resize(20, 10);
    panel.SetColor(QColor(10, 20, 30));
    panel.SetBorderColor(QColor(200, 0, 0));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, qv::test::kStateWaitMs));
    QImage img = panel.grab().toImage();
    // In a 20x10 panel, (0, 0) and (19, 9) are opposite corners on the outline, and (10, 5) lies
    // well inside.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(200, 0, 0));
    EXPECT_EQ(img.pixelColor(19, 9), QColor(200, 0, 0));
    EXPECT_EQ(img.pixelColor(10, 5), QColor(10, 20, 30));
    panel.SetBorders(false);
    img = panel.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(10, 20, 30)); // flat, no outline

    // Read after the last grab, because grabbing paints the panel as well.
    const int before = panel.paintCount();
    panel.SetColor(QColor(10, 20, 30));
    panel.SetBorders(false);
    EXPECT_EQ(panel.paintCount(), before);
    panel.SetColor(QColor(1, 2, 3));
    // No events are processed between the change and this check, so SetColor has to repaint at
    // once; a queued update would not be counted yet.
    EXPECT_EQ(panel.paintCount(), before + 1);
}

TEST(DateNavigatorTest, SelectsDaysRangesAndTogglesWithControl) {
    qv::DateNavigator nav;
    // Room for exactly one month, so March 2026 is the only one in view and the days clicked below
    // are on screen.
    nav.resize(nav.monthSize());
    nav.show();
    nav.setDate(QDate(2026, 3, 10));
    EXPECT_EQ(nav.firstVisibleMonth(), QDate(2026, 3, 1));
    // Counted from after setDate, so only the clicks add to it.
    int changes = 0;
    QObject::connect(&nav, &qv::DateNavigator::selectionChanged, [&] { ++changes; });

    // Clicks are aimed through dayRect, so they hit the right day whatever the font and cell size.
    auto centre = [&](const QDate& d) { return nav.dayRect(d).center(); };
    QTest::mouseClick(&nav, Qt::LeftButton, {}, centre(QDate(2026, 3, 12)));
    EXPECT_EQ(nav.selectedDays(), QList<QDate>{QDate(2026, 3, 12)});
    // Shift extends from the 12th to the 14th: three days. Control then takes the 13th out again,
    // leaving two, and adds the 20th, three once more. Four clicks make four changes.
    QTest::mouseClick(&nav, Qt::LeftButton, Qt::ShiftModifier, centre(QDate(2026, 3, 14)));
    EXPECT_EQ(nav.selectedDays().size(), 3);
    QTest::mouseClick(&nav, Qt::LeftButton, Qt::ControlModifier, centre(QDate(2026, 3, 13)));
    EXPECT_EQ(nav.selectedDays(), (QList<QDate>{QDate(2026, 3, 12), QDate(2026, 3, 14)}));
    QTest::mouseClick(&nav, Qt::LeftButton, Qt::ControlModifier, centre(QDate(2026, 3, 20)));
    EXPECT_EQ(nav.selectedDays().size(), 3);
    EXPECT_EQ(changes, 4);
    // Still the 12th, although the 20th was clicked last.
    EXPECT_EQ(nav.date(), QDate(2026, 3, 12));
    EXPECT_EQ(nav.dayAt(centre(QDate(2026, 3, 20))), QDate(2026, 3, 20));
}

TEST(DateNavigatorTest, ShowsAsManyMonthsAsFit) {
    qv::DateNavigator nav;
    const QSize m = nav.monthSize();
    nav.resize(m);
    EXPECT_EQ(nav.visibleMonthCount(), 1);
    // Two columns by three rows make six; the 5 spare pixels are not enough for a third column.
    nav.resize(m.width() * 2 + 5, m.height() * 3);
    EXPECT_EQ(nav.visibleMonthCount(), 6);
    nav.setDate(QDate(2026, 1, 15));
    // Six months from January reach to June, so 1 June moves nothing, while 1 July lies outside
    // and becomes the new first month.
    nav.setDate(QDate(2026, 6, 1)); // in view: no scrolling
    EXPECT_EQ(nav.firstVisibleMonth(), QDate(2026, 1, 1));
    nav.setDate(QDate(2026, 7, 1));
    EXPECT_EQ(nav.firstVisibleMonth(), QDate(2026, 7, 1));
}

} // namespace
