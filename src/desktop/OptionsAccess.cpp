/*
 * Reads and writes the controls of the Options dialog by object name. Every call looks the control
 * up afresh and picks the access by its actual type, so callers need not know which widget class
 * stands behind a name. Reads give the fallback, and writes do nothing, when the dialog or the
 * control is absent or of an unsuitable type.
 */
#include "desktop/OptionsAccess.h"

#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "platform/core/Colors.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace optionsctl {

namespace {

QObject* find(const QString& name) {
    return OptionsFrm ? OptionsFrm->findChild<QObject*>(name) : nullptr;
}

const char* colourProperty(const QObject* o) {
    // The order matters: an object that declares both properties is accessed through colorValue.
    for (const char* p : {"colorValue", "color"})
        if (o->metaObject()->indexOfProperty(p) >= 0)
            return p;
    return nullptr;
}

} // namespace

bool exists(const QString& name) {
    return find(name) != nullptr;
}

bool checked(const QString& name, bool fallback) {
    if (auto* b = qobject_cast<QAbstractButton*>(find(name)))
        return b->isChecked();
    return fallback;
}

QString text(const QString& name, const QString& fallback) {
    QObject* o = find(name);
    if (auto* b = qobject_cast<TButtonEdit*>(o))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(o))
        return c->currentText();
    if (o) {
        // An object without a text property gives an invalid variant and so falls through to the
        // fallback, while an empty text is returned as it is.
        const QVariant v = o->property("text");
        if (v.isValid())
            return v.toString();
    }
    return fallback;
}

int index(const QString& name, int fallback) {
    // A combo box with nothing selected returns -1 here, not the fallback.
    if (auto* c = qobject_cast<QComboBox*>(find(name)))
        return c->currentIndex();
    return fallback;
}

int value(const QString& name, int fallback) {
    QObject* o = find(name);
    if (auto* s = qobject_cast<QSpinBox*>(o))
        return s->value();
    if (auto* c = qobject_cast<QComboBox*>(o)) {
        // The text is parsed, not the index: "12" gives 12, while "abc" or an empty box gives 10
        // whatever the fallback is.
        bool ok = false;
        const int v = c->currentText().toInt(&ok);
        return ok ? v : 10; // a size that is not a number counts as 10
    }
    return fallback;
}

void setChecked(const QString& name, bool on) {
    if (auto* b = qobject_cast<QAbstractButton*>(find(name)))
        b->setChecked(on);
}

void setText(const QString& name, const QString& text) {
    QObject* o = find(name);
    if (auto* b = qobject_cast<TButtonEdit*>(o))
        b->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setText(text);
    else if (o && o->metaObject()->indexOfProperty("text") >= 0)
        o->setProperty("text", text);
}

void setIndex(const QString& name, int i) {
    if (auto* c = qobject_cast<QComboBox*>(find(name)))
        c->setCurrentIndex(i);
}

void setColour(const QString& name, int colour) {
    QObject* o = find(name);
    if (!o)
        return;
    if (auto* c = qobject_cast<TColorComboBox*>(o)) {
        c->setColorValue(colour);
        return;
    }
    if (const char* p = colourProperty(o)) {
        const QVariant current = o->property(p);
        // The property's current type decides the form written, as a QColor property does not
        // accept a plain integer.
        if (current.metaType().id() == QMetaType::QColor)
            o->setProperty(p, qv::toQColor(colour));
        else
            o->setProperty(p, colour);
    }
}

int colour(const QString& name, int fallback) {
    QObject* o = find(name);
    if (!o)
        return fallback;
    if (auto* c = qobject_cast<TColorComboBox*>(o))
        return c->colorValue();
    if (const char* p = colourProperty(o)) {
        const QVariant v = o->property(p);
        // The reverse of setColour: a QColor is converted back to the integer form, and other
        // types count only if they convert to an integer.
        if (v.metaType().id() == QMetaType::QColor)
            return qv::fromQColor(v.value<QColor>());
        bool ok = false;
        const int c = v.toInt(&ok);
        if (ok)
            return c;
    }
    return fallback;
}

} // namespace optionsctl
