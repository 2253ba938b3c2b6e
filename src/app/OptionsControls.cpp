#include "app/OptionsControls.h"

#include "app/PaintHelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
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

TOptionsPaintBox::TOptionsPaintBox(QWidget* parent, int number) : qv::PaintBox(parent), m_number(number) {
    setMinimumHeight(24);
    setAttribute(Qt::WA_Hover);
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
