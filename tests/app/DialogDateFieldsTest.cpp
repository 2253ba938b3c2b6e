// The date fields of every dialog: each is the program's typed-date field, and where the dialog offers
// a drop-down calendar with Now and Today, Today picks today.
#include "platform/ui/TypedDateEdit.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "dialogs/DialogTable.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens each dialog in the table and skips those without a date-time field. Every field found is
// checked for its type, but only the three dialogs named below go on to the drop-down. The names
// gathered in `seen` keep the test from passing just because a dialog has lost its fields.
TEST(DialogDateFields, EveryDateFieldIsTheTypedDateFieldAndTodayIsOneClickAway) {
    const qv::test::TestEnvironment env(false);
    qv::test::DialogRecorder recorder;
    // The dialogs whose date fields have the Now and Today buttons under their drop-down.
    const QSet<QString> withButtons = {QStringLiteral("Go To Date"), QStringLiteral("Export"), QStringLiteral("Print")};
    QSet<QString> seen;
    for (const qv::test::DialogRow& row : qv::test::dialogTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> dialog = row.open();
        ASSERT_TRUE(dialog);
        // The unique_ptr owns the dialog, so a close must not delete it as well.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        const QList<QDateTimeEdit*> fields = dialog->findChildren<QDateTimeEdit*>();
        if (fields.isEmpty())
            continue;
        seen << QString::fromLatin1(row.name);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), qv::test::kStateWaitMs));
        for (QDateTimeEdit* field : fields) {
            SCOPED_TRACE(field->objectName().toStdString());
            EXPECT_TRUE(qobject_cast<qv::TypedDateEdit*>(field));
            if (!withButtons.contains(QString::fromLatin1(row.name)))
                continue;
            qv::test::revealPage(dialog.get(), field);
            // A disabled field would ignore the click, whatever state the dialog opened in.
            field->setEnabled(true);
            // A date in the past, so the last comparison holds only if Today really changed the
            // field.
            field->setDate(QDate(2020, 1, 15));
            // Clicks near the right edge, where the drop-down arrow sits: a field 120 wide and 24
            // high is clicked at (114, 12).
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, field->height() / 2));
            QCalendarWidget* calendar = field->calendarWidget();
            ASSERT_TRUE(calendar);
            ASSERT_TRUE(qv::test::waitFor([&] { return calendar->isVisible(); }));
            // Searching from the popup's window also finds buttons that lie beside the calendar
            // instead of inside it.
            auto* today = calendar->window()->findChild<QPushButton*>(QStringLiteral("TodayButton"));
            ASSERT_TRUE(today);
            EXPECT_TRUE(calendar->window()->findChild<QPushButton*>(QStringLiteral("NowButton")));
            QTest::mouseClick(today, Qt::LeftButton);
            EXPECT_FALSE(calendar->window()->isVisible());
            EXPECT_EQ(field->date(), QDate::currentDate());
        }
    }
    // Recurrence has date fields but is not in `withButtons`, so the loop below would not notice
    // its absence.
    EXPECT_TRUE(seen.contains(QStringLiteral("Recurrence")));
    for (const QString& name : withButtons)
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
}

} // namespace
