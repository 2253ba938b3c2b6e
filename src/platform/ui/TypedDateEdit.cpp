#include "platform/ui/TypedDateEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>

namespace qv {

namespace {

// "yy" reads into the hundred years from 80 before to 19 after today.
QDate withCentury(QDate d, const QString& format, const QDate& today) {
    if (!d.isValid() || format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("yy")))
        return d;
    const int yy = d.year() % 100;
    int year = today.year() - today.year() % 100 + yy;
    if (year > today.year() + 19)
        year -= 100;
    else if (year < today.year() - 80)
        year += 100;
    return QDate(year, d.month(), d.day());
}

QStringList candidateFormats(const QString& displayFormat, const QLocale& locale) {
    QStringList formats = {displayFormat, locale.dateFormat(QLocale::ShortFormat),
                           locale.dateFormat(QLocale::LongFormat), locale.dateFormat(QLocale::NarrowFormat)};
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const bool monthFirst = shortFormat.indexOf(QLatin1Char('M')) < shortFormat.indexOf(QLatin1Char('d'));
    for (const char* year : {"yyyy", "yy"}) {
        const QString y = QString::fromLatin1(year);
        for (const char* sep : {"/", ".", "-", " "}) {
            const QString s = QString::fromLatin1(sep);
            formats << (monthFirst ? QStringLiteral("M%1d%1%2") : QStringLiteral("d%1M%1%2")).arg(s, y);
        }
        formats << QStringLiteral("d MMM %1").arg(y) << QStringLiteral("d MMMM %1").arg(y)
                << QStringLiteral("MMM d %1").arg(y) << QStringLiteral("MMMM d %1").arg(y)
                << QStringLiteral("MMM d, %1").arg(y) << QStringLiteral("MMMM d, %1").arg(y)
                << QStringLiteral("d. MMMM %1").arg(y) << QStringLiteral("d-MMM-%1").arg(y);
    }
    formats << QStringLiteral("yyyy-M-d") << QStringLiteral("yyyy/M/d") << QStringLiteral("yyyy.M.d");
    formats.removeDuplicates();
    return formats;
}

} // namespace

QDate parseTypedDate(const QString& text, const QString& displayFormat, const QLocale& locale, const QDate& today) {
    const QString typed = text.simplified();
    if (typed.isEmpty())
        return {};
    const QStringList formats = candidateFormats(displayFormat, locale);
    for (const QLocale& l : {locale, QLocale::c()}) {
        for (const QString& format : formats) {
            const QDate d = withCentury(l.toDate(typed, format), format, today);
            if (d.isValid())
                return d;
        }
    }
    return {};
}

TypedDateEdit::TypedDateEdit(QWidget* parent) : QDateEdit(parent) {}

bool TypedDateEdit::takeTypedText() {
    const QString text = lineEdit()->text();
    QString copy = text;
    int pos = 0;
    if (QDateEdit::validate(copy, pos) != QValidator::Acceptable) {
        const QDate d = parseTypedDate(text, displayFormat(), locale(), QDate::currentDate());
        if (d.isValid() && d >= minimumDate() && d <= maximumDate()) {
            setDate(d);
            return true;
        }
    }
    interpretText();
    QString shown = lineEdit()->text();
    return QDateEdit::validate(shown, pos) == QValidator::Acceptable;
}

QValidator::State TypedDateEdit::validate(QString& input, int& pos) const {
    // Anything may be typed; it is read as a whole when the field is left.
    // The sectioned check rewrites half-typed text; it may only take a text it fully accepts.
    QString copy = input;
    int at = pos;
    if (QDateEdit::validate(copy, at) != QValidator::Acceptable)
        return QValidator::Intermediate;
    input = copy;
    pos = at;
    return QValidator::Acceptable;
}

void TypedDateEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeTypedText();
        QDateEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (event == QKeySequence::SelectAll) {
        // The whole text, not the section at the caret: what follows is typed over it.
        lineEdit()->selectAll();
        return;
    }
    const QString t = event->text();
    const bool typing = !t.isEmpty() && t.at(0).isPrint() &&
                        !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier));
    if (typing) {
        // Straight into the text: the sectioned field would take a blank or a separator as a jump to
        // its next section and drop letters.
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void TypedDateEdit::focusOutEvent(QFocusEvent* event) {
    takeTypedText();
    QDateEdit::focusOutEvent(event);
}

} // namespace qv
