#pragma once

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

// A spin box that can show no value: a value that differs across a selection. It stays blank until the
// user types or steps a value; clearing the text makes it blank again.
template <class Base> class TBlankable : public Base {
public:
    explicit TBlankable(QWidget* parent = nullptr) : Base(parent) {
        QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this,
                         [this](const QString& text) { m_blank = text.trimmed().isEmpty(); });
    }
    bool isBlank() const { return m_blank; }
    void setBlank() {
        m_blank = true;
        this->lineEdit()->clear();
    }
    void setValueShown(decltype(Base().value()) v) {
        m_blank = false;
        this->setValue(v);
        this->lineEdit()->setText(this->textFromValue(this->value()));
    }
    void stepBy(int steps) override {
        m_blank = false;
        Base::stepBy(steps);
        this->lineEdit()->setText(this->textFromValue(this->value()));
    }

protected:
    QAbstractSpinBox::StepEnabled stepEnabled() const override {
        return m_blank ? (QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled) : Base::stepEnabled();
    }
    void fixup(QString& input) const override {
        if (!m_blank)
            Base::fixup(input);
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        if (m_blank)
            this->lineEdit()->clear();
    }

private:
    bool m_blank = false;
};

class TBlankSpinEdit : public TBlankable<QSpinBox> {
public:
    using TBlankable<QSpinBox>::TBlankable;
};

class TBlankFloatEdit : public TBlankable<QDoubleSpinBox> {
public:
    using TBlankable<QDoubleSpinBox>::TBlankable;
};
