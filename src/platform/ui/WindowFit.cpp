#include "platform/ui/WindowFit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace qv {

namespace {

const char kBodyName[] = "qvScrolledBody";

// The screen a window opens on: where it was placed, else where its parent stands.
QScreen* screenOf(const QWidget* window) {
    if (window->testAttribute(Qt::WA_Moved))
        if (QScreen* s = QGuiApplication::screenAt(window->geometry().center()))
            return s;
    if (const QWidget* parent = window->parentWidget())
        return parent->window()->screen();
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

QMargins knownFrame(const QWidget* window) {
    if (const QWindow* handle = window ? window->windowHandle() : nullptr)
        return handle->frameMargins();
    return {};
}

// The window manager tells a window's frame only once it is mapped; until then a shown window of
// the program (its parent first) tells what the frame will be.
QMargins frameOf(const QWidget* window) {
    QMargins frame = knownFrame(window);
    if (frame.isNull() && window->parentWidget())
        frame = knownFrame(window->parentWidget()->window());
    if (frame.isNull())
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != window && other->isVisible() && !(frame = knownFrame(other)).isNull())
                break;
    return frame;
}

// The innermost layout under `layout` that holds `w` as an item, or nullptr.
QLayout* holderOf(QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w)
            return layout;
        if (item->layout())
            if (QLayout* inner = holderOf(item->layout(), w))
                return inner;
    }
    return nullptr;
}

int indexIn(const QLayout* layout, const QLayoutItem* item) {
    for (int i = 0; i < layout->count(); ++i)
        if (layout->itemAt(i) == item)
            return i;
    return -1;
}

// The dialog's button row: its button box, else the row of its default button.
QWidget* buttonAnchor(QWidget* window) {
    if (auto* box = window->findChild<QDialogButtonBox*>())
        return box;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isDefault() && !b->isHidden())
            return b;
    return nullptr;
}

// Climbs from the button row to the first vertical layout that holds it: the column whose items
// above the row are the body.
bool findColumn(QWidget* window, QBoxLayout** column, int* row) {
    QWidget* anchor = buttonAnchor(window);
    if (!anchor)
        return false;
    QObject* current = anchor;
    QLayoutItem* currentItem = nullptr;
    while (current && current != window) {
        QLayout* holder = nullptr;
        if (auto* w = qobject_cast<QWidget*>(current)) {
            QWidget* parent = w->parentWidget();
            if (!parent || !parent->layout())
                return false;
            holder = holderOf(parent->layout(), w);
            if (!holder)
                return false;
            for (int i = 0; i < holder->count(); ++i)
                if (holder->itemAt(i)->widget() == w)
                    currentItem = holder->itemAt(i);
        } else {
            auto* inner = static_cast<QLayout*>(current);
            holder = qobject_cast<QLayout*>(inner->parent());
            if (!holder) {
                current = inner->parentWidget();
                continue;
            }
            currentItem = inner;
        }
        auto* box = qobject_cast<QBoxLayout*>(holder);
        if (box && box->direction() == QBoxLayout::TopToBottom) {
            *column = box;
            *row = indexIn(box, currentItem);
            return *row > 0;
        }
        current = holder;
    }
    return false;
}

bool wrapBody(QWidget* window) {
    if (scrolledBody(window))
        return false;
    QBoxLayout* column = nullptr;
    int row = -1;
    if (!findColumn(window, &column, &row))
        return false;
    // Reparenting hides a widget; those shown now are shown again inside the scroll area.
    QList<QPointer<QWidget>> shown;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->isHidden())
            shown << w;
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(column->spacing());
    for (int i = 0; i < row; ++i) {
        const int stretch = column->stretch(0);
        QLayoutItem* item = column->takeAt(0);
        if (QWidget* w = item->widget()) {
            bodyLayout->addWidget(w, stretch, item->alignment());
            delete item;
        } else if (QLayout* l = item->layout()) {
            bodyLayout->addLayout(l, stretch);
        } else {
            bodyLayout->addItem(item);
            bodyLayout->setStretch(bodyLayout->count() - 1, stretch);
        }
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(kBodyName));
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: it would be heard without a name. The area scrolls to a control only
    // when Tab moves within it, so focus arriving from outside (Tab from the buttons, a mnemonic)
    // brings the control into view here; a click leaves the view where the pointer is.
    scroll->setFocusPolicy(Qt::NoFocus);
    QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
        if (now && QGuiApplication::mouseButtons() == Qt::NoButton && scroll->widget() &&
            scroll->widget()->isAncestorOf(now))
            scroll->ensureWidgetVisible(now);
    });
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    column->insertWidget(0, scroll, 1);
    if (QLayout* top = window->layout())
        top->setSizeConstraint(QLayout::SetDefaultConstraint);
    for (const QPointer<QWidget>& w : shown)
        if (w && w->isHidden())
            w->show();
    scroll->show();
    if (QLayout* top = window->layout())
        top->activate();
    return true;
}

} // namespace

QRect fitInside(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum) {
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = client.size().expandedTo(minimum).boundedTo(room);
    QRect outer(client.topLeft() - QPoint(frame.left(), frame.top()), size.grownBy(frame));
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    return outer.marginsRemoved(frame);
}

QScrollArea* scrolledBody(const QWidget* window) {
    return window ? window->findChild<QScrollArea*>(QString::fromLatin1(kBodyName)) : nullptr;
}

void fitToScreen(QWidget* window) {
    if (!window || !window->isWindow())
        return;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize room = area.size().shrunkBy(frame);
    QSize wanted = window->size();
    const QSize needed = window->minimumSizeHint().expandedTo(window->minimumSize());
    if ((needed.width() > room.width() || needed.height() > room.height()) && wrapBody(window)) {
        // The window grows to the screen before its body scrolls: it takes what its controls need,
        // and the scroll bar takes its width beside them, not from them.
        wanted = wanted.expandedTo(needed);
        if (const QScrollArea* scroll = scrolledBody(window))
            wanted.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
    }
    // A minimum larger than the screen (a fixed size, a designed minimum) gives way to the screen.
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    const QRect fitted = fitInside(QRect(window->geometry().topLeft(), wanted), frame, area);
    if (fitted != window->geometry())
        window->setGeometry(fitted);
}

namespace {

class WindowFitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow())
                fitToScreen(w);
        }
        return false;
    }
};

} // namespace

void installWindowFit(QApplication* app) {
    const QString name = QStringLiteral("qvWindowFit");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new WindowFitFilter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

} // namespace qv
