#pragma once

#include <QDate>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace qv {

// The day a typed text names: the field's own format first, then the locale's formats and the usual
// written forms ("01 Dec 2026", "December 1, 2026", "2026-12-01", "1.12.26"), with the day and month
// in the locale's order. English month names are understood in every language. Invalid when none fits.
QDate parseTypedDate(const QString& text, const QString& displayFormat, const QLocale& locale, const QDate& today);

// A day and, when one was typed after it, a time of day ("28 Dec 2026 14:30", "12/28/26 2:30 PM").
struct TypedDateTime {
    QDate date; // invalid: the text names no day
    QTime time; // invalid: no time was typed
};
// The date is read as parseTypedDate reads it (with the date part of a date-and-time format), the
// time in that format's time part, the locale's forms, 24-hour "14:30" or "2:30 PM".
TypedDateTime parseTypedDateTime(const QString& text, const QString& displayFormat, const QLocale& locale,
                                 const QDate& today);

// The one field for a date, or a date and time, everywhere in the program; a display format without
// a time makes it a date field. A whole date may be typed over the text, in the shown format or the
// locale's other usual forms: it is read when the field is left or Enter is pressed. A text that
// names no date (or one out of range) is refused: the field shows its value again and says so.
class TypedDateEdit : public QDateTimeEdit {
    Q_OBJECT
    // Item views take an editor's value from its user property: this one reads what was typed, so a
    // cell edit left with a typed date commits that date.
    Q_PROPERTY(QDateTime dateTime READ typedDateTime WRITE setDateTime USER true)

public:
    explicit TypedDateEdit(QWidget* parent = nullptr);

    // Takes what was typed now, as leaving the field would. False when the text was refused, now or
    // by the leaving that the current click or key follows; the field keeps its value then.
    bool takeTypedText();
    // What taking the text would give, without taking it: the value itself when nothing was typed or
    // the text would be refused.
    QDateTime typedDateTime() const;

    // A stored date serial shown in the field (a time the clocks skip shows as the first one after it),
    // and given back unchanged by serial() until the value shown is changed. A date field gives its day.
    void setSerial(double serial);
    double serial() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool showsTime() const;
    QString shownText() const;
    std::optional<QDateTime> readText() const;
    void refuse();

    std::optional<double> m_serial;
    QDateTime m_serialShown;
    bool m_refused = false;
};

} // namespace qv
