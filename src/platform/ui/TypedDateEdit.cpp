#include "platform/ui/TypedDateEdit.h"

#include "platform/core/DateSerial.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PlatformTexts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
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

// The date and the time part of a display format: the date comes first in every locale's format.
std::pair<QString, QString> splitFormat(const QString& format) {
    static const QRegularExpression timeSection(QStringLiteral("[hHmszaApt]"));
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && timeSection.match(QString(c)).hasMatch())
            return {format.left(i).trimmed(), format.mid(i).trimmed()};
    }
    return {format.trimmed(), QString()};
}

QTime parseTypedTime(const QString& text, const QString& timeFormat, const QLocale& locale) {
    QStringList formats = {timeFormat,
                           locale.timeFormat(QLocale::ShortFormat),
                           locale.timeFormat(QLocale::LongFormat),
                           QStringLiteral("H:mm"),
                           QStringLiteral("H:mm:ss"),
                           QStringLiteral("h:mm AP"),
                           QStringLiteral("h:mm ap"),
                           QStringLiteral("h:mmAP"),
                           QStringLiteral("h:mm:ss AP"),
                           QStringLiteral("h AP"),
                           QStringLiteral("hAP")};
    formats.removeAll(QString());
    formats.removeDuplicates();
    for (const QLocale& l : {locale, QLocale::c()})
        for (const QString& format : formats) {
            const QTime t = l.toTime(text, format);
            if (t.isValid())
                return t;
        }
    return {};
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

TypedDateTime parseTypedDateTime(const QString& text, const QString& displayFormat, const QLocale& locale,
                                 const QDate& today) {
    const auto [dateFormat, timeFormat] = splitFormat(displayFormat);
    const QString typed = text.simplified();
    if (const QDate day = parseTypedDate(typed, dateFormat, locale, today); day.isValid())
        return {day, QTime()};
    // A time takes the last one to three words ("14:30", "2:30 PM", "2:30:00 p. m.").
    const QStringList words = typed.split(QLatin1Char(' '));
    for (int n = 1; n <= 3 && n < words.size(); ++n) {
        const QTime time = parseTypedTime(words.mid(words.size() - n).join(QLatin1Char(' ')), timeFormat, locale);
        if (!time.isValid())
            continue;
        const QDate day =
            parseTypedDate(words.mid(0, words.size() - n).join(QLatin1Char(' ')), dateFormat, locale, today);
        if (day.isValid())
            return {day, time};
    }
    return {};
}

TypedDateEdit::TypedDateEdit(QWidget* parent) : QDateTimeEdit(parent) {}

bool TypedDateEdit::showsTime() const {
    return displayedSections() & QDateTimeEdit::TimeSections_Mask;
}

QString TypedDateEdit::shownText() const {
    if (!specialValueText().isEmpty() && dateTime() == minimumDateTime())
        return specialValueText();
    return textFromDateTime(dateTime());
}

std::optional<QDateTime> TypedDateEdit::readText() const {
    const QString text = lineEdit()->text();
    if (text == shownText())
        return dateTime();
    const TypedDateTime typed = parseTypedDateTime(text, displayFormat(), locale(), QDate::currentDate());
    if (!typed.date.isValid())
        return std::nullopt;
    // A date typed alone keeps the time the field shows.
    const QTime time = !showsTime() ? QTime(0, 0) : typed.time.isValid() ? typed.time : this->time();
    const QDateTime value = localDateTime(typed.date, time);
    if (value < minimumDateTime() || value > maximumDateTime())
        return std::nullopt;
    return value;
}

QDateTime TypedDateEdit::typedDateTime() const {
    return readText().value_or(dateTime());
}

bool TypedDateEdit::takeTypedText() {
    if (lineEdit()->text() == shownText())
        return !m_refused;
    if (const std::optional<QDateTime> value = readText()) {
        setDateTime(*value);
        return true;
    }
    refuse();
    return false;
}

void TypedDateEdit::refuse() {
    // The value shown again, whatever was typed over it.
    setDateTime(dateTime());
    if (m_refused)
        return;
    m_refused = true;
    // Told once the event loop runs again: the refusal may come while the focus moves, or from the
    // press of a button whose click is still on its way (that click is refused with it).
    QPointer<TypedDateEdit> field(this);
    QPointer<QWidget> owner(window());
    QMetaObject::invokeMethod(
        qApp,
        [field, owner] {
            qv::messageBox(platformText(TextOwner::DateEditor, QStringLiteral("Invalid Date")), MB_OK | MB_ICONWARNING,
                           owner);
            if (field)
                field->m_refused = false;
        },
        Qt::QueuedConnection);
}

void TypedDateEdit::setSerial(double serial) {
    setDateTime(fromDateSerial(serial));
    m_serial = serial;
    m_serialShown = dateTime();
}

double TypedDateEdit::serial() const {
    const QDateTime shown = dateTime();
    if (m_serial && shown == m_serialShown)
        return *m_serial;
    return showsTime() ? toDateSerial(shown) : toDateSerial(shown.date());
}

QValidator::State TypedDateEdit::validate(QString& input, int&) const {
    // Anything may be typed; it is read as a whole when the field is left. The sectioned reading would
    // take it while it is typed, clamp 31/02 to 28/02 and bring back a day typed before.
    return input == shownText() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TypedDateEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A refused date keeps the window open: Enter does not reach its default button.
        if (!takeTypedText()) {
            event->accept();
            return;
        }
        QDateTimeEdit::keyPressEvent(event);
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
    QDateTimeEdit::keyPressEvent(event);
}

void TypedDateEdit::focusOutEvent(QFocusEvent* event) {
    takeTypedText();
    QDateTimeEdit::focusOutEvent(event);
}

} // namespace qv
