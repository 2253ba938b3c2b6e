// The real program under Xvfb in German, as a screen reader hears it: Qt's own texts (a question's
// buttons, a text field's menu and its key names, the file dialog) are German beside the program's.
#include "platform/registry/Registry.h"
#include "Accessibility.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDBusMessage>
#include <QObject>

#include <gtest/gtest.h>

namespace {

using qv::test::AccessibleNode;
using qv::test::focusWindow;
using qv::test::programWindow;
using qv::test::xdotool;

const QString kEditor = QStringLiteral("Zahnarzt - Quorvel");

// The names of the nodes of a role under a node, as a reader lists them.
QStringList namesOf(const AccessibleNode& node, const QString& role) {
    return node.isNull() ? QStringList() : node.namesBelow(role);
}

// A popup menu is no child of the program's node: a reader learns of it when it shows. This
// listens for that as a reader does (registered with the bus's registry) and keeps the last menu.
class ShownMenus : public QObject {
    Q_OBJECT
public:
    explicit ShownMenus(QDBusConnection bus) : m_bus(std::move(bus)) {
        QDBusMessage m = QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                        "org.a11y.atspi.Registry", "RegisterEvent");
        m.setArguments({QStringLiteral("object:state-changed:showing")});
        m_registered = m_bus.call(m, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
        m_bus.connect({}, {}, "org.a11y.atspi.Event.Object", "StateChanged", this, SLOT(stateChanged(QDBusMessage)));
    }
    bool registered() const { return m_registered; }
    AccessibleNode last() const { return m_last; }

private slots:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        if (args.value(0).toString() != QLatin1String("showing") || args.value(1).toInt() != 1)
            return;
        const AccessibleNode node(m_bus, message.service(), message.path());
        if (node.role() == QLatin1String("popup menu"))
            m_last = node;
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    AccessibleNode m_last;
};

TEST(QtLanguageX11, QtsOwnTextsAreHeardInGerman) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    {
        qv::Registry reg;
        reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options"), true);
        reg.writeString(QStringLiteral("Language"), QStringLiteral("German"));
    }
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ShownMenus menus(bus);
    ASSERT_TRUE(menus.registered());
    ASSERT_TRUE(program.start());

    ASSERT_TRUE(focusWindow(QStringLiteral("Quorvel")));
    xdotool({"key", "--clearmodifiers", "ctrl+n"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Unbenannt - Quorvel")));
    xdotool({"type", "--delay", "10", "Zahnarzt"});
    ASSERT_TRUE(focusWindow(kEditor));
    const auto editor = [&] { return programWindow(bus, kEditor); };

    // The title field's own menu: Qt's labels and key names.
    AccessibleNode title;
    ASSERT_TRUE(qv::test::waitFor([&] {
        title = editor().find([](const AccessibleNode& n) {
            return n.role() == QLatin1String("text") && n.hasState(AccessibleNode::Focused);
        });
        return !title.isNull() && title.extents().width() > 0;
    }));
    const QPoint at = title.extents().center();
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
    AccessibleNode menu;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(menu = menus.last()).isNull(); })) << "no menu shown";
    QStringList labels, keys;
    for (const QString& item : namesOf(menu, QStringLiteral("menu item"))) {
        labels << item.section(QLatin1Char('\t'), 0, 0);
        if (item.contains(QLatin1Char('\t')))
            keys << item.section(QLatin1Char('\t'), 1);
    }
    for (const char* german :
         {"Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles auswählen"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(german))) << german << " in " << qPrintable(labels.join('|'));
    for (const QString& key : keys)
        EXPECT_TRUE(key.startsWith(QLatin1String("Strg+"))) << qPrintable(key);
    xdotool({"key", "Escape"});

    // The note's picture command asks for a file in Qt's own dialog.
    ASSERT_TRUE(focusWindow(kEditor));
    ASSERT_TRUE(qv::test::clickNode(editor, QStringLiteral("page tab"), QStringLiteral("Beschreibung")));
    ASSERT_TRUE(qv::test::clickNode(editor, QStringLiteral("text"), QStringLiteral("Beschreibung")));
    xdotool({"key", "--clearmodifiers", "ctrl+shift+i"});
    ASSERT_TRUE(focusWindow(QString::fromUtf8("Öffnen"))) << qPrintable(qv::test::windowNames(bus).join('|'));
    AccessibleNode files;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(files = programWindow(bus, QString::fromUtf8("Öffnen"))).isNull(); }));
    const QStringList fileLabels = namesOf(files, QStringLiteral("label"));
    const QStringList fileButtons = namesOf(files, QStringLiteral("push button"));
    for (const char* label : {"Suchen in:", "Dateiname:", "Dateien des Typs:"})
        EXPECT_TRUE(fileLabels.contains(QString::fromUtf8(label)))
            << label << " in " << qPrintable(fileLabels.join('|'));
    for (const char* button : {"Öffnen", "Abbrechen"})
        EXPECT_TRUE(fileButtons.contains(QString::fromUtf8(button)))
            << button << " in " << qPrintable(fileButtons.join('|'));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(focusWindow(kEditor));

    // Leaving the changed entry asks in German, with Qt's buttons in German too.
    xdotool({"key", "Escape"});
    const QString question = QString::fromUtf8("Der Eintrag wurde geändert. Änderungen speichern?");
    AccessibleNode box;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(box = qv::test::windowWithLabel(bus, question)).isNull(); }))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    EXPECT_EQ(namesOf(box, QStringLiteral("push button")), (QStringList{"Ja", "Nein", "Abbrechen"}));
    ASSERT_TRUE(qv::test::clickNode([&] { return qv::test::windowWithLabel(bus, question); },
                                    QStringLiteral("push button"), QStringLiteral("Nein")));
    EXPECT_TRUE(qv::test::waitFor([] { return qv::test::windowsTitled(kEditor).isEmpty(); }));
    ASSERT_TRUE(program.end());
}

} // namespace

#include "QtLanguageX11Test.moc"
