/*
 * Draws and runs the dialog's own controls: a colour box, an edit with a browse button and a box
 * that paints its tool tip. The colour box just holds and paints its colour; a click leaves it as
 * popupRequested, and the form answers through setColorValue. The edit keeps the last text it has
 * announced or been given by code, and so can tell a user's edit from a set value. The painted box
 * chooses its drawing by its number.
 */
#include "app/OptionsControls.h"

#include "app/PaintHelpers.h"
#include "platform/ui/WholeText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

TColorComboBox::TColorComboBox(QWidget* parent) : QToolButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setPopupMode(QToolButton::InstantPopup);
    connect(this, &QToolButton::clicked, this, &TColorComboBox::popupRequested);
}

// With a text height of 16 this gives 64 by 28; small fonts stop at 60 by 22.
QSize TColorComboBox::sizeHint() const {
    const int line = fontMetrics().height();
    return {qMax(60, 4 * line), qMax(22, line + 12)};
}

QSize TColorComboBox::minimumSizeHint() const {
    return sizeHint();
}

void TColorComboBox::setColorValue(TColor color) {
    m_color = color;
    update();
}

void TColorComboBox::setColorStyle(bool on) {
    m_colorStyle = on;
    update();
}

void TColorComboBox::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    const QColor c = qv::toQColor(m_color);
    if (!c.isValid() || !m_colorStyle)
        return; // no colour: an empty box
    QPainter p(this);
    // The wider right margin keeps the arrow clear of the swatch.
    const QRect swatch = rect().adjusted(4, 4, -16, -4);
    p.fillRect(swatch, c);
    p.setPen(palette().color(QPalette::WindowText));
    // drawRect with a thin pen reaches one pixel past the rectangle's width and height, so the
    // outline is drawn one smaller to stay on the swatch.
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

TButtonEdit::TButtonEdit(QWidget* parent, bool readOnly)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    // A label's mnemonic lands in the edit, and the edit is heard by that label.
    setFocusProxy(m_edit);
    m_edit->setReadOnly(readOnly);
    qv::holdWholeText(m_edit);
    connect(m_button, &QToolButton::clicked, this, &TButtonEdit::buttonClicked);
    connect(m_edit, &QLineEdit::textChanged, this, &TButtonEdit::textChanged);
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the focus leaves an unchanged edit; comparing with the
        // last announced text keeps that from counting as a change.
        if (m_edit->text() != m_posted) {
            m_posted = m_edit->text();
            emit editValueChanged();
        }
    });
}

bool TButtonEdit::isReadOnly() const {
    return m_edit->isReadOnly();
}

void TButtonEdit::setReadOnly(bool on) {
    m_edit->setReadOnly(on);
}

QString TButtonEdit::text() const {
    return m_edit->text();
}

void TButtonEdit::setText(const QString& text) {
    // Noted before the edit is changed, so a later editingFinished finds the text already known
    // and does not report it as the user's.
    m_posted = text;
    m_edit->setText(text);
}

// Emits even when the text is the same as before, so choosing the same file again still counts as
// a choice.
void TButtonEdit::setValueByUser(const QString& text) {
    setText(text);
    emit editValueChanged();
}

TOptionsPaintBox::TOptionsPaintBox(QWidget* parent, int number) : qv::PaintBox(parent), m_number(number) {
    setMinimumHeight(24);
    setAttribute(Qt::WA_Hover);
}

QSize TOptionsPaintBox::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(toolTip()) + 2 * fm.height(), qMax(24, fm.height() + 8)};
}

QSize TOptionsPaintBox::minimumSizeHint() const {
    // The calendar-area box is placed by hand; the headers and tabs need their text.
    return m_number == 0 ? QSize(40, 40) : sizeHint();
}

bool TOptionsPaintBox::event(QEvent* event) {
    // The text it draws is its tool tip: a new one (a new language) needs new room.
    if (event->type() == QEvent::ToolTipChange || event->type() == QEvent::FontChange)
        updateGeometry();
    return qv::PaintBox::event(event);
}

void TOptionsPaintBox::setNumber(int number) {
    m_number = number;
    update();
}

void TOptionsPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_number > 0) {
        DrawOptionsHeader(p, rect(), toolTip(), font(), QPixmap());
    } else if (m_number == kTab) {
        DrawTabHeader(p, rect(), tag(), toolTip(), font(), palette().color(QPalette::WindowText));
    } else {
        // The calendar-area box: an outline and its label until its editor takes over.
        p.setPen(palette().color(QPalette::Highlight));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawText(rect(), Qt::AlignCenter, toolTip());
    }
}
