// Every dialog of the program, opened offscreen in English and German, must show each control at
// least at its minimum size and every label's text whole. The test runs at 96 and at 144 dots per
// inch (see dialogfit.cmake).
#include "app/Localization.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "dialogs/DialogTable.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qv::test::DialogRow;

// Searches nested layouts depth first. An item holding a spacer or another layout has a null
// widget, so it never matches `w` itself.
bool layoutHolds(const QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && layoutHolds(item->layout(), w)))
            return true;
    }
    return false;
}

// Widgets that a layout places: those placed by hand (the preview's picture) and the inner parts
// of Qt's own controls are not ours to check.
bool placedByLayout(const QWidget* w) {
    // Only the direct parent's layout counts, since a layout places children of the widget it is
    // installed on.
    const QWidget* parent = w->parentWidget();
    return parent && parent->layout() && layoutHolds(parent->layout(), w);
}

// With a buddy, an ampersand marks the shortcut letter and is not drawn, so "&Name" is measured as
// "Name" and "A && B" as "A & B". Without one the text is shown as it stands.
QString shownText(const QLabel* label) {
    QString text = label->text();
    if (label->buddy())
        text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    return text;
}

QString describe(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What does not fit on the dialog as it stands.
QStringList misfits(QWidget* dialog) {
    // Gathers every misfit instead of stopping at the first. Hidden widgets are passed over, so a
    // page has to be revealed before its controls are checked.
    QStringList found;
    const QRect inside = dialog->rect();
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisible() || !placedByLayout(w))
            continue;
        // Takes the larger of the two minimums in each direction: a hint of 80x20 with a set
        // minimum of 100x10 needs 100x20.
        const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (w->width() < min.width() || w->height() < min.height())
            found << QStringLiteral("%1 is %2x%3, needs %4x%5")
                         .arg(describe(w))
                         .arg(w->width())
                         .arg(w->height())
                         .arg(min.width())
                         .arg(min.height());
        // A widget's own position is relative to its parent, so it is mapped to the dialog before
        // the two rectangles are compared.
        const QRect onDialog(w->mapTo(dialog, QPoint(0, 0)), w->size());
        if (!inside.contains(onDialog))
            found << describe(w) + QStringLiteral(" reaches outside the dialog");
        // Pictures have no text to cut, and text declared as rich would be measured with its
        // markup.
        if (auto* label = qobject_cast<QLabel*>(w);
            label && label->pixmap().isNull() && !label->text().isEmpty() && label->textFormat() != Qt::RichText) {
            const QRect room = label->contentsRect();
            // Wrapped text is cut when it needs more height than it has at this width; unwrapped
            // text is cut when its line is too wide.
            const bool whole = label->wordWrap()
                                   ? label->heightForWidth(room.width()) <= room.height()
                                   : label->fontMetrics().horizontalAdvance(shownText(label)) <= room.width();
            if (!whole)
                found << QStringLiteral("the text of %1 (\"%2\") is cut").arg(describe(w), label->text());
        }
    }
    return found;
}

class DialogFit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env = std::make_unique<qv::test::TestEnvironment>(false);
        // The environment must exist first, since it supplies the program folder that the language
        // files are copied to.
        ASSERT_TRUE(qv::test::copyTree(QStringLiteral(QUORVEL_SHARE_DIR "/Language"),
                                       env->programFolder() + QStringLiteral("/Language")));
    }
    // The default locale belongs to the whole process, so it is put back to English for whatever
    // test runs next.
    void TearDown() override {
        CloseLanguageFile();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    std::unique_ptr<qv::test::TestEnvironment> env;
    qv::test::DialogRecorder recorder;
};

// The check itself: a dialog held smaller than its layout needs is caught, label and all.
TEST(DialogFitCheck, ASqueezedDialogIsCaught) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("A label far too long for the room it is given"), &dialog);
    label->setObjectName(QStringLiteral("LongLabel"));
    layout->addWidget(label);
    // A fixed size overrides the minimum that the layout would otherwise impose on the window,
    // which lets the label be squeezed.
    dialog.setFixedSize(60, 20);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qv::test::kStateWaitMs));
    const QStringList wrong = misfits(&dialog);
    EXPECT_EQ(wrong.size(), 2) << wrong.join(QLatin1Char('\n')).toStdString(); // too small, text cut
    EXPECT_TRUE(wrong.join(QLatin1Char(' ')).contains(QStringLiteral("LongLabel")));
    // The run has the resolution it asks for.
    if (qEnvironmentVariableIsSet("QUORVEL_EXPECTED_DPI")) {
        EXPECT_EQ(dialog.logicalDpiY(), qEnvironmentVariableIntValue("QUORVEL_EXPECTED_DPI"));
    }
}

TEST_P(DialogFit, EveryControlHasItsRoomInEnglishAndGerman) {
    const QString language = QString::fromLatin1(GetParam());
    if (language == QLatin1String("German")) {
        // The locale changes along with the strings, since dates and numbers formatted by Qt also
        // vary in width.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
    }
    for (const DialogRow& row : qv::test::dialogTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> dialog = row.open();
        ASSERT_TRUE(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // Loaded again between opening and showing, so the German strings are in force for this
        // dialog whatever opening it did to them.
        if (language == QLatin1String("German"))
            LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), qv::test::kStateWaitMs));
        // The dialog is checked first as it opens, then once per stacked page. A QTabWidget keeps
        // its pages in an inner QStackedWidget, so tabs are covered too: a dialog whose only stack
        // is a three-page tab widget gets four passes.
        std::vector<QWidget*> pages{dialog.get()};
        for (QStackedWidget* stack : dialog->findChildren<QStackedWidget*>())
            for (int i = 0; i < stack->count(); ++i)
                pages.push_back(stack->widget(i));
        for (QWidget* page : pages) {
            qv::test::revealPage(dialog.get(), page);
            const QStringList wrong = misfits(dialog.get());
            EXPECT_TRUE(wrong.isEmpty()) << describe(page).toStdString() << " at " << dialog->logicalDpiY()
                                         << " dpi:\n  " << wrong.join(QStringLiteral("\n  ")).toStdString();
        }
        dialog->hide();
    }
}

// Runs the test once per language, each with a fresh environment. Any value other than "German"
// leaves the English set in SetUp.
INSTANTIATE_TEST_SUITE_P(Languages, DialogFit, ::testing::Values("English", "German"));

} // namespace
