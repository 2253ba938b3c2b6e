#pragma once

#include "platform/core/Colors.h"
#include "platform/ui/PaintBox.h"

#include <QToolButton>
#include <QWidget>

class QLineEdit;

// The small controls the Options dialog is built from.

// A box that shows and holds one colour. Its own drop-down is never used: a click asks the form
// for its colour pop-up (popupRequested). clNone shows as an empty box.
class TColorComboBox : public QToolButton {
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget* parent = nullptr);
    TColor colorValue() const { return m_color; }
    // Setting the colour never emits colorChanged; only a choice made in the pop-up does.
    void setColorValue(TColor color);
    // The colour display style (false: the "clear" style, used for no colour).
    bool colorStyle() const { return m_colorStyle; }
    void setColorStyle(bool on);
    // A swatch and the arrow, as tall as a line of text in a box.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void popupRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor m_color = clNone;
    bool m_colorStyle = true;
};

// A line edit with a browse button.
class TButtonEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
public:
    explicit TButtonEdit(QWidget* parent = nullptr, bool readOnly = false);
    bool isReadOnly() const;
    void setReadOnly(bool on);
    QString text() const;
    // Sets the text as code does: textChanged fires, editValueChanged does not.
    void setText(const QString& text);
    // Sets the text as a user's choice does: both fire.
    void setValueByUser(const QString& text);
    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* button() const { return m_button; }

signals:
    void buttonClicked();
    void textChanged(const QString& text);
    // The user changed the value (finished typing, or chose one with the button).
    void editValueChanged();

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    QString m_posted;
};

// A paint box that draws its tool tip as its text: page titles (number 1 to 4), the two painted
// tabs (number -1; tag 0 normal, 1 selected, 2 hot) and the calendar-area box (number 0).
class TOptionsPaintBox : public qv::PaintBox {
    Q_OBJECT
    Q_PROPERTY(int number READ number WRITE setNumber)
public:
    static constexpr int kTab = -1;
    explicit TOptionsPaintBox(QWidget* parent = nullptr, int number = 0);
    int number() const { return m_number; }
    void setNumber(int number);
    // Room for the text it draws.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int m_number;
};
