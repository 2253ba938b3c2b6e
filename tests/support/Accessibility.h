#pragma once

// The program as an outside driver sees it: the accessibility bus (AT-SPI over D-Bus). Tests that
// use it run on a private session bus and start the program with QT_LINUX_ACCESSIBILITY_ALWAYS_ON.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include "TestEnvironment.h"

#include <functional>

namespace qv::test {

class AccessibleNode {
public:
    AccessibleNode() = default;
    AccessibleNode(QDBusConnection bus, QString service, QString path)
        : m_bus(std::move(bus)), m_service(std::move(service)), m_path(std::move(path)) {}
    bool isNull() const { return m_service.isEmpty(); }

    QString name() const { return property(QStringLiteral("Name")).toString(); }
    QString description() const { return property(QStringLiteral("Description")).toString(); }
    QString role() const { return call("org.a11y.atspi.Accessible", "GetRoleName").value(0).toString(); }
    // What a text field holds.
    QString text() const {
        return call("org.a11y.atspi.Text", "GetText", {QVariant::fromValue(0), QVariant::fromValue(-1)})
            .value(0)
            .toString();
    }
    QList<AccessibleNode> children() const {
        const QVariantList reply = call("org.a11y.atspi.Accessible", "GetChildren");
        return reply.isEmpty() ? QList<AccessibleNode>() : nodesIn(reply.at(0).value<QDBusArgument>());
    }
    // The AT-SPI state bits (Focusable, Showing, Checked, ...).
    enum State { Checked = 4, Enabled = 8, Focusable = 11, Focused = 12, Selected = 23, Showing = 25, Visible = 30 };
    bool hasState(State s) const {
        const QVariantList reply = call("org.a11y.atspi.Accessible", "GetState");
        if (reply.isEmpty())
            return false;
        QList<uint> words;
        if (reply.at(0).canConvert<QDBusArgument>())
            reply.at(0).value<QDBusArgument>() >> words;
        else
            words = reply.at(0).value<QList<uint>>();
        return words.size() > int(s) / 32 && (words.at(int(s) / 32) >> (int(s) % 32)) & 1u;
    }
    // The AT-SPI relation types this node has targets for (2 is "labelled-by").
    enum Relation { LabelledBy = 2 };
    bool hasRelation(Relation r) const {
        const QVariantList reply = call("org.a11y.atspi.Accessible", "GetRelationSet");
        if (reply.isEmpty())
            return false;
        const QDBusArgument arg = reply.at(0).value<QDBusArgument>();
        bool found = false;
        arg.beginArray();
        while (!arg.atEnd()) {
            uint type = 0;
            arg.beginStructure();
            arg >> type;
            const bool targets = !nodesIn(arg).isEmpty();
            arg.endStructure();
            found = found || (type == uint(r) && targets);
        }
        arg.endArray();
        return found;
    }
    // Qt's bridge puts QAccessible::uniqueId in the object path; 0 for the root or another toolkit.
    uint qtId() const { return m_path.section(QLatin1Char('/'), -1).toUInt(); }
    // What an assistive tool can do to the control ("Press", "Toggle", ...).
    QStringList actionNames() const {
        QStringList out;
        const int n = call("org.freedesktop.DBus.Properties", "Get",
                           {QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")})
                          .value(0)
                          .value<QDBusVariant>()
                          .variant()
                          .toInt();
        for (int i = 0; i < n; ++i)
            out << call("org.a11y.atspi.Action", "GetName", {QVariant::fromValue(i)}).value(0).toString();
        return out;
    }
    bool doAction(const QString& action) const {
        const int i = actionNames().indexOf(action);
        return i >= 0 && call("org.a11y.atspi.Action", "DoAction", {QVariant::fromValue(i)}).value(0).toBool();
    }
    // On-screen rectangle.
    QRect extents() const {
        const QVariantList reply = call("org.a11y.atspi.Component", "GetExtents", {QVariant::fromValue(0u)});
        if (reply.isEmpty())
            return {};
        const QDBusArgument arg = reply.at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return QRect(x, y, w, h);
    }
    // A table as a reader moves through it: its size, the cell at a row and column, what a column
    // holds, and a child's row and column by its index among the table's children.
    int rowCount() const { return tableProperty("NRows"); }
    int columnCount() const { return tableProperty("NColumns"); }
    AccessibleNode cellAt(int row, int column) const {
        return objectIn(
            call("org.a11y.atspi.Table", "GetAccessibleAt", {QVariant::fromValue(row), QVariant::fromValue(column)}));
    }
    // The object that heads a column, as a reader asks the table for it.
    AccessibleNode columnHeader(int column) const {
        return objectIn(call("org.a11y.atspi.Table", "GetColumnHeader", {QVariant::fromValue(column)}));
    }
    // The object a reply names by its service and path; none for the null path.
    AccessibleNode objectIn(const QVariantList& reply) const {
        if (reply.isEmpty() || !reply.at(0).canConvert<QDBusArgument>())
            return {};
        const QDBusArgument arg = reply.at(0).value<QDBusArgument>();
        QString service;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        return path.path().endsWith(QLatin1String("/null")) ? AccessibleNode()
                                                            : AccessibleNode(m_bus, service, path.path());
    }
    QString columnDescription(int column) const {
        return call("org.a11y.atspi.Table", "GetColumnDescription", {QVariant::fromValue(column)}).value(0).toString();
    }
    int rowAtIndex(int index) const {
        return call("org.a11y.atspi.Table", "GetRowAtIndex", {QVariant::fromValue(index)}).value(0).toInt();
    }
    int columnAtIndex(int index) const {
        return call("org.a11y.atspi.Table", "GetColumnAtIndex", {QVariant::fromValue(index)}).value(0).toInt();
    }
    int indexInParent() const {
        const QVariantList reply = call("org.a11y.atspi.Accessible", "GetIndexInParent");
        return reply.isEmpty() ? -1 : reply.at(0).toInt();
    }
    bool operator==(const AccessibleNode& other) const {
        return m_service == other.m_service && m_path == other.m_path;
    }

    // Depth-first, this node included.
    AccessibleNode find(const std::function<bool(const AccessibleNode&)>& pred, int depth = 12) const {
        if (pred(*this))
            return *this;
        if (depth == 0)
            return {};
        for (const AccessibleNode& c : children()) {
            const AccessibleNode hit = c.find(pred, depth - 1);
            if (!hit.isNull())
                return hit;
        }
        return {};
    }
    AccessibleNode findNamed(const QString& role, const QString& name) const {
        return find([&](const AccessibleNode& n) { return n.name() == name && n.role() == role; });
    }
    QStringList namesBelow(const QString& role) const {
        QStringList out;
        collect(role, out);
        return out;
    }

private:
    // An array of object references, (service, path) each, as GetChildren and the relation targets
    // carry them.
    QList<AccessibleNode> nodesIn(const QDBusArgument& arg) const {
        QList<AccessibleNode> out;
        arg.beginArray();
        while (!arg.atEnd()) {
            QString service;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> service >> path;
            arg.endStructure();
            out.append(AccessibleNode(m_bus, service, path.path()));
        }
        arg.endArray();
        return out;
    }
    void collect(const QString& role, QStringList& out) const {
        for (const AccessibleNode& c : children()) {
            if (c.role() == role)
                out << c.name();
            c.collect(role, out);
        }
    }
    QVariantList call(const char* interface, const char* method, const QVariantList& args = {}) const {
        QDBusMessage m =
            QDBusMessage::createMethodCall(m_service, m_path, QLatin1String(interface), QLatin1String(method));
        m.setArguments(args);
        const QDBusMessage reply = m_bus.call(m, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QVariantList();
    }
    int tableProperty(const char* name) const {
        return call("org.freedesktop.DBus.Properties", "Get",
                    {QStringLiteral("org.a11y.atspi.Table"), QString::fromLatin1(name)})
            .value(0)
            .value<QDBusVariant>()
            .variant()
            .toInt();
    }
    QVariant property(const QString& name) const {
        const QVariantList reply =
            call("org.freedesktop.DBus.Properties", "Get", {QStringLiteral("org.a11y.atspi.Accessible"), name});
        return reply.isEmpty() ? QVariant() : reply.at(0).value<QDBusVariant>().variant();
    }

    QDBusConnection m_bus{QString()};
    QString m_service, m_path;
};

// The accessibility bus of the test's private session, started on first use.
// A test that walks its own windows passes a name apart from the one Qt's bridge uses.
inline QDBusConnection accessibilityBus(const QString& connectionName = QStringLiteral("a11y")) {
    QDBusMessage m = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    const QString address = reply.arguments().value(0).toString();
    return QDBusConnection::connectToBus(address, connectionName);
}

// Every application on the bus; an open menu is a window of its own below it.
inline AccessibleNode accessibleDesktop(const QDBusConnection& bus) {
    return AccessibleNode(bus, QStringLiteral("org.a11y.atspi.Registry"),
                          QStringLiteral("/org/a11y/atspi/accessible/root"));
}

// Top-level windows of the running program, by name.
inline AccessibleNode programWindow(const QDBusConnection& bus, const QString& name) {
    const AccessibleNode desktop = accessibleDesktop(bus);
    for (const AccessibleNode& app : desktop.children()) {
        if (app.name() != QLatin1String("Quorvel"))
            continue;
        for (const AccessibleNode& w : app.children())
            if (w.name() == name)
                return w;
    }
    return {};
}

inline QStringList windowNames(const QDBusConnection& bus) {
    QStringList out;
    for (const AccessibleNode& app : accessibleDesktop(bus).children())
        for (const AccessibleNode& w : app.children())
            out << app.name() + QLatin1Char('/') + w.name();
    return out;
}

// The window of the program that shows this label (a message box, whatever its title).
inline AccessibleNode windowWithLabel(const QDBusConnection& bus, const QString& text) {
    for (const AccessibleNode& app : accessibleDesktop(bus).children())
        if (app.name() == QLatin1String("Quorvel"))
            for (const AccessibleNode& w : app.children())
                if (!w.findNamed(QStringLiteral("label"), text).isNull())
                    return w;
    return {};
}

// The mouse, as xdotool moves and clicks it.
inline void clickAt(const QPoint& p) {
    QProcess x;
    x.start(QStringLiteral("xdotool"),
            {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--delay", "60", "1"});
    x.waitForFinished(qv::test::kProgramWaitMs);
}

// Waits for a node under the window and clicks it.
inline bool clickNode(const std::function<AccessibleNode()>& window, const QString& role, const QString& name) {
    AccessibleNode node;
    if (!waitFor([&] {
            const AccessibleNode w = window();
            // A button that stays down reads as a toggle button.
            node = w.isNull() ? AccessibleNode() : w.find([&](const AccessibleNode& n) {
                if (n.name() != name)
                    return false;
                const QString r = n.role();
                return r == role || (role == QLatin1String("push button") && r == QLatin1String("toggle button"));
            });
            return !node.isNull() && node.extents().width() > 0;
        }))
        return false;
    clickAt(node.extents().center());
    return true;
}

// Opens a menu of the window's menu bar and chooses an item of it.
inline bool chooseMenuItem(const QDBusConnection& bus, const std::function<AccessibleNode()>& window,
                           const QString& menu, const QString& item) {
    if (!clickNode(window, QStringLiteral("menu item"), menu))
        return false;
    const AccessibleNode desktop = accessibleDesktop(bus);
    return clickNode([&] { return desktop; }, QStringLiteral("menu item"), item);
}

} // namespace qv::test
