#pragma once

#include <QDate>
#include <QDateEdit>
#include <QLocale>
#include <QString>

namespace qv {

// The day a typed text names: the field's own format first, then the locale's formats and the usual
// written forms ("01 Dec 2026", "December 1, 2026", "2026-12-01", "1.12.26"), with the day and month
// in the locale's order. English month names are understood in every language. Invalid when none fits.
QDate parseTypedDate(const QString& text, const QString& displayFormat, const QLocale& locale, const QDate& today);

// A date field that takes a whole typed date, not only one digit at a time in each section: what was
// typed is read when the field loses the focus or Enter is pressed. Text that names no day gives the
// field its previous date back.
class TypedDateEdit : public QDateEdit {
public:
    explicit TypedDateEdit(QWidget* parent = nullptr);

    // Takes what was typed now, as leaving the field would; false when it names no day.
    bool takeTypedText();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace qv
