// Every dialog and window of the program on a real X server, at the screen and scale the run asks
// for (see windowfit.cmake): each stands inside the screen's available area, the buttons of its
// button row can be pressed there, at 1366x768 and above the main window shows its Records bar
// whole, and the entry editor opens with its note toolbars whole.
#include "app/OptionsFrm.h"
#include "app/WinMain.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/Skins.h"
#include "platform/ui/WindowFit.h"
#include "store/DatabasesDM.h"
#include "Controls.h"
#include "ProgramX11.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "dialogs/DialogTable.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

QString describe(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return QStringLiteral("\"%1\"").arg(b->text());
    return w->objectName();
}

QRect available(const QWidget* w) {
    return w->screen()->availableGeometry();
}

// The window as the X server has it, in device pixels; empty with what xdotool said when it does not
// know the window.
QRect serverGeometry(const QWidget* window, QString* said = nullptr) {
    const QString out = qv::test::xdotool({"getwindowgeometry", QString::number(window->winId())});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(out);
    if (said)
        *said = out;
    if (!m.hasMatch())
        return {};
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

// The window as the X server has it, in device pixels, inside the screen.
QStringList misplacedOnServer(const QWidget* window) {
    QString out;
    const QRect onServer = serverGeometry(window, &out);
    if (onServer.isEmpty())
        return {QStringLiteral("the X server does not know the window: ") + out};
    const QSize screen = window->screen()->geometry().size() * window->devicePixelRatioF();
    if (!QRect(QPoint(0, 0), screen).contains(onServer))
        return {QStringLiteral("on the X server at %1,%2 %3x%4, screen %5x%6")
                    .arg(onServer.x())
                    .arg(onServer.y())
                    .arg(onServer.width())
                    .arg(onServer.height())
                    .arg(screen.width())
                    .arg(screen.height())};
    return {};
}

bool scrolled(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

// A user presses the mouse on the button and lets go away from it: the button feels the press, and
// nothing is clicked.
bool pressable(QAbstractButton* button) {
    // The X server may still be placing the window it was just asked to move: the press waits until
    // the server has the window where Qt has it, and the button stands where Qt draws it. Asking Qt
    // alone is not enough: it finds the window on the server but the button by its own geometry, so a
    // window still moving onto an overlapping place passes.
    // Ask afresh each time: the window may move while we wait.
    const QWidget* window = button->window();
    const auto placed = [&] {
        const qreal ratio = window->devicePixelRatioF();
        const QRect wanted(QPoint(qRound(window->x() * ratio), qRound(window->y() * ratio)),
                           QSize(qRound(window->width() * ratio), qRound(window->height() * ratio)));
        const QRect there = serverGeometry(window);
        const auto near = [](int a, int b) { return std::abs(a - b) <= 1; }; // the scale rounds
        return near(there.x(), wanted.x()) && near(there.y(), wanted.y()) && near(there.width(), wanted.width()) &&
               near(there.height(), wanted.height()) &&
               QApplication::widgetAt(button->mapToGlobal(button->rect().center())) == button;
    };
    if (!QTest::qWaitFor(placed, 30000))
        return false;
    QSignalSpy pressed(button, &QAbstractButton::pressed);
    QSignalSpy released(button, &QAbstractButton::released);
    const QPointF at = QPointF(button->mapToGlobal(button->rect().center())) * button->devicePixelRatioF();
    qv::test::xdotool(
        {"mousemove", QString::number(qRound(at.x())), QString::number(qRound(at.y())), "mousedown", "1"});
    const bool felt = pressed.count() > 0 || pressed.wait(10000);
    qv::test::xdotool({"mousemove", "0", "0", "mouseup", "1"});
    if (felt && released.count() == 0)
        released.wait(10000);
    return felt;
}

// What keeps a user from the window: it reaches outside the screen, or a button of its button row
// (every button outside a scrolled body) lies off the screen or cannot be pressed.
QStringList unreachable(QWidget* window) {
    QStringList found;
    const QRect area = available(window);
    if (!area.contains(window->frameGeometry()))
        found << QStringLiteral("the window %1,%2 %3x%4 reaches outside %5x%6")
                     .arg(window->frameGeometry().x())
                     .arg(window->frameGeometry().y())
                     .arg(window->frameGeometry().width())
                     .arg(window->frameGeometry().height())
                     .arg(area.width())
                     .arg(area.height());
    found << misplacedOnServer(window);
    // A body scrolls sideways only when the window already takes the screen's whole width.
    if (const QScrollArea* body = qv::scrolledBody(window);
        body && body->horizontalScrollBar()->isVisible() && window->frameGeometry().width() < area.width() - 1)
        found << QStringLiteral("the body scrolls sideways in a window %1 wide, with %2 free")
                     .arg(window->frameGeometry().width())
                     .arg(area.width());
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisible() || scrolled(b))
            continue;
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!area.contains(onScreen))
            found << describe(b) + QStringLiteral(" lies outside the screen");
        else if (b->isEnabled() && !pressable(b))
            found << describe(b) + QStringLiteral(" at %1,%2 cannot be pressed: %3 is there")
                                       .arg(onScreen.x())
                                       .arg(onScreen.y())
                                       .arg(QApplication::widgetAt(onScreen.center())
                                                ? describe(QApplication::widgetAt(onScreen.center()))
                                                : QStringLiteral("nothing"));
    }
    return found;
}

// The commands of a toolbar that it does not show, hidden behind its extension button.
QStringList hiddenCommands(QToolBar* bar) {
    QStringList hidden;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        QWidget* w = bar->widgetForAction(a);
        if (!w || !w->isVisible() || !bar->rect().contains(QRect(w->mapTo(bar, QPoint(0, 0)), w->size())))
            hidden << a->text();
    }
    return hidden;
}

bool screenAtLeast(const QWidget* w, int width, int height) {
    const QRect area = available(w);
    return area.width() >= width && area.height() >= height;
}

// The texts are measured in English, and every window is fitted as the program fits it.
void fitAsTheProgramDoes() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qv::installWindowFit(qApp);
}

class WindowFitX11 : public ::testing::Test {
protected:
    void SetUp() override {
        fitAsTheProgramDoes();
        env = std::make_unique<qv::test::TestEnvironment>();
        dialogs = std::make_unique<qv::test::DialogRecorder>();
    }
    void TearDown() override { dialogs.reset(); }

    std::unique_ptr<qv::test::TestEnvironment> env;
    std::unique_ptr<qv::test::DialogRecorder> dialogs;
};

TEST_F(WindowFitX11, EveryDialogStandsInsideTheScreenWithItsButtonsWithinReach) {
    SCOPED_TRACE(qPrintable(QStringLiteral("scale %1").arg(qgetenv("QT_SCALE_FACTOR").constData())));
    for (const qv::test::DialogRow& row : qv::test::dialogTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> dialog = row.open();
        ASSERT_TRUE(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), qv::test::kStateWaitMs));
        const QStringList wrong = unreachable(dialog.get());
        EXPECT_TRUE(wrong.isEmpty()) << "\n  " << wrong.join(QStringLiteral("\n  ")).toStdString();
        dialog->hide();
    }
}

// The main window and the entry editor on a real calendar.
class MainWindowsFitX11 : public qv::test::ProgramFixture {
protected:
    MainWindowsFitX11() : ProgramFixture({.commandModule = true, .palette = true, .entryEditors = true}) {}
    void SetUp() override {
        fitAsTheProgramDoes();
        ProgramFixture::SetUp();
        ASSERT_TRUE(startMain().created());
    }
    TAppointmentsFrm* openEditor() {
        main->action("dxBarButtonNew")->trigger();
        const QList<TAppointmentsFrm*> all = EntryEditorForms().FEditorForms();
        if (all.isEmpty())
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(all.last(), qv::test::kStateWaitMs));
        return all.last();
    }
};

TEST_F(MainWindowsFitX11, TheMainWindowShowsEveryRecordsCommandAndStandsInsideTheScreen) {
    EXPECT_TRUE(unreachable(main.get()).isEmpty()) << unreachable(main.get()).join(QLatin1Char('\n')).toStdString();
    if (!screenAtLeast(main.get(), 1366, 768))
        GTEST_SKIP() << "toolbars are whole from 1366x768 on";
    QToolBar* bar = main->dxBarManagerMainBarRecords;
    EXPECT_TRUE(hiddenCommands(bar).isEmpty()) << hiddenCommands(bar).join(QStringLiteral(", ")).toStdString();
}

TEST_F(MainWindowsFitX11, TheEntryEditorStandsInsideTheScreenWithItsNoteToolbarsWhole) {
    TAppointmentsFrm* editor = openEditor();
    ASSERT_TRUE(editor);
    const QStringList wrong = unreachable(editor);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    // 1280 logical pixels: 1366x768, and 1920x1080 at 1.5.
    if (!screenAtLeast(editor, 1280, 720))
        GTEST_SKIP() << "the note toolbars are whole from 1280x720 on";
    qv::test::control<QTabWidget>(editor, "pages")->setCurrentIndex(1); // the note's toolbars
    for (const char* name : {"dxBarManagerRTFStandardBar", "dxBarManagerRTFFormatBar"}) {
        SCOPED_TRACE(name);
        auto* bar = editor->findChild<QToolBar*>(QString::fromLatin1(name));
        ASSERT_TRUE(bar);
        (void)QTest::qWaitFor([bar] { return bar->isVisible() && hiddenCommands(bar).isEmpty(); },
                              qv::test::kStateWaitMs);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(hiddenCommands(bar).isEmpty()) << hiddenCommands(bar).join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
