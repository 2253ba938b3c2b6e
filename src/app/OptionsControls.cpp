#include "app/OptionsControls.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

TColorComboBox::TColorComboBox(QWidget* parent) : QToolButton(parent) {
    setMinimumSize(60, 22);
    setPopupMode(QToolButton::InstantPopup);
    connect(this, &QToolButton::clicked, this, &TColorComboBox::popupRequested);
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
    const QRect swatch = rect().adjusted(4, 4, -16, -4);
    p.fillRect(swatch, c);
    p.setPen(palette().color(QPalette::WindowText));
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
    m_edit->setReadOnly(readOnly);
    connect(m_button, &QToolButton::clicked, this, &TButtonEdit::buttonClicked);
    connect(m_edit, &QLineEdit::textChanged, this, &TButtonEdit::textChanged);
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (m_edit->text() != m_posted) {
            m_posted = m_edit->text();
            emit editValueChanged();
        }
    });
}

QString TButtonEdit::text() const {
    return m_edit->text();
}

void TButtonEdit::setText(const QString& text) {
    m_posted = text;
    m_edit->setText(text);
}

void TButtonEdit::setValueByUser(const QString& text) {
    setText(text);
    emit editValueChanged();
}

TOptionsPaintBox::TOptionsPaintBox(QWidget* parent, int number) : QWidget(parent), m_number(number) {
    setMinimumHeight(24);
    setAttribute(Qt::WA_Hover);
}

void TOptionsPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (Tag == 1)
        p.fillRect(r, palette().color(QPalette::Highlight).lighter(170));
    else if (Tag == 2)
        p.fillRect(r, palette().color(QPalette::Midlight));
    p.setPen(palette().color(QPalette::WindowText));
    QFont f = font();
    f.setBold(m_number > 0);
    p.setFont(f);
    p.drawText(r.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, toolTip());
    if (m_number > 0)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void TOptionsPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TOptionsPaintBox::enterEvent(QEnterEvent*) {
    emit entered();
}
void TOptionsPaintBox::leaveEvent(QEvent*) {
    emit left();
}
