#include "platform/ui/AccessibleNames.h"

#include "platform/ui/PlatformTexts.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

namespace qv {

QString spokenCaption(const QString& caption) {
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    return QString(caption).replace(mnemonic, QStringLiteral("\\1"));
}

void nameByBuddies(QWidget* form) {
    for (QLabel* label : form->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (!buddy)
            continue;
        const QString name = spokenCaption(label->text());
        if (qobject_cast<QAbstractItemView*>(buddy))
            buddy->setAccessibleName(name);
        if (QWidget* inner = buddy->focusProxy())
            inner->setAccessibleName(name);
        if (auto* box = qobject_cast<QComboBox*>(buddy); box && box->lineEdit())
            box->lineEdit()->setAccessibleName(name);
    }
}

void setBoxName(QComboBox* box, const QString& name) {
    box->setAccessibleName(name);
    if (box->lineEdit())
        box->lineEdit()->setAccessibleName(name);
}

namespace {

// Qt names a toolbar by its title once, when first asked; a bar's title stays its name among the
// bars, and a reader hears the name given to it in the interface language.
class ToolBarAccessible : public QAccessibleWidget {
public:
    explicit ToolBarAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        return widget()->accessibleName().isEmpty() ? widget()->windowTitle() : widget()->accessibleName();
    }
};

constexpr const char* kHeardAsButton = "qvHeardAsButton";

class DrawnButtonAccessible : public QAccessibleWidget {
public:
    explicit DrawnButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // After the reply, as a button's animated click comes.
        if (name == pressAction() && widget()->isEnabled())
            QMetaObject::invokeMethod(widget(), "clicked", Qt::QueuedConnection);
    }
};

// The buttons Qt makes inside its controls, with English names or none.
void nameQtButton(QWidget* w) {
    if (w->inherits("QToolBarExtension")) {
        w->setAccessibleName(platformText(TextOwner::Bars, QStringLiteral("More Buttons")));
        return;
    }
    // A tab bar's scroll arrows.
    if (!qobject_cast<QTabBar*>(w->parentWidget()))
        return;
    if (w->objectName() == QLatin1String("ScrollLeftButton"))
        w->setAccessibleName(platformText(TextOwner::Bars, QStringLiteral("Scroll Left")));
    else if (w->objectName() == QLatin1String("ScrollRightButton"))
        w->setAccessibleName(platformText(TextOwner::Bars, QStringLiteral("Scroll Right")));
}

// Qt hears a plain QWidget as a filler, also when it is a window of its own.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (object->property(kHeardAsButton).toBool())
        return new DrawnButtonAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("QToolBar"))
        return new ToolBarAccessible(static_cast<QWidget*>(object));
    if (className != QLatin1String("QWidget"))
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (!w->isWindow())
        return nullptr;
    switch (w->windowType()) {
    case Qt::Dialog:
        return new QAccessibleWidget(w, QAccessible::Dialog);
    case Qt::Window:
    case Qt::Tool:
        return new QAccessibleWidget(w, QAccessible::Window);
    default:
        return nullptr;
    }
}

// An accessibility action toggles a tool button itself (QAbstractButton::toggle), and the button
// hands its check to its command without triggering it: the command would look changed and do
// nothing. A check that comes from the command reaches the button after the command changed; one
// set on the button itself is ahead of the command when the command tells the button it changed.
// Such a toggle is undone and replaced by a trigger, as a click from the old state would give (an
// exclusive group keeping its checked command), so the command runs once and its buttons show
// what it did.
constexpr const char* kShownCheck = "qvShownCheck";       // the check the button last reported
constexpr const char* kToggledItself = "qvToggledItself"; // set on the button, not by its command

void followCommand(QToolButton* button) {
    if (button->property(kShownCheck).isValid())
        return;
    button->setProperty(kShownCheck, button->isChecked());
    QObject::connect(button, &QAbstractButton::toggled, button, [button](bool on) {
        button->setProperty(kShownCheck, on);
        QAction* command = button->defaultAction();
        if (!button->property(kToggledItself).toBool())
            return;
        button->setProperty(kToggledItself, false);
        if (!command || !command->isCheckable() || command->isChecked() != on)
            return;
        command->setChecked(!on);
        command->trigger();
        if (button->isChecked() != command->isChecked())
            button->setChecked(command->isChecked());
    });
}

// Called as the command tells its button that it changed, before the button follows.
void commandChanged(QToolButton* button, QAction* command) {
    if (command != button->defaultAction() || !command->isCheckable())
        return;
    const QVariant shown = button->property(kShownCheck);
    if (shown.isValid() && shown.toBool() != command->isChecked() && button->isChecked() == command->isChecked())
        button->setProperty(kToggledItself, true);
}

class AccessibilityFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ActionAdded:
            // A tool button gets its command as an action of its own.
            if (auto* button = qobject_cast<QToolButton*>(watched))
                followCommand(button);
            break;
        case QEvent::ActionChanged:
            if (auto* button = qobject_cast<QToolButton*>(watched))
                commandChanged(button, static_cast<QActionEvent*>(event)->action());
            break;
        case QEvent::WindowTitleChange:
            // Qt names a minimized window by its icon text, which nothing else sets: the window
            // would lose its name when it goes to the taskbar.
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow())
                w->setWindowIconText(w->windowTitle());
            break;
        case QEvent::Polish:
        case QEvent::Show:
            // Named when they come, in the language of the moment; nameQtButtons renames them
            // when the language changes.
            if (auto* w = qobject_cast<QToolButton*>(watched))
                nameQtButton(w);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void hearAsButton(QWidget* widget) {
    widget->setProperty(kHeardAsButton, true);
}

void nameQtButtons() {
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QToolButton*>(w))
            nameQtButton(w);
}

void installAccessibility(QApplication* app) {
    const QString name = QStringLiteral("qvAccessibility");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    QAccessible::installFactory(windowAccessible);
    auto* filter = new AccessibilityFilter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

} // namespace qv
