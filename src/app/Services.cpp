#include "app/Services.h"

#include <QVariant>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

ProgramParts g_parts;
MainWindowServices* g_mainWindow = nullptr;
EntryViewServices* g_entryViews = nullptr;
DesktopServices* g_desktop = nullptr;
StoreServices* g_store = nullptr;
EditorServices* g_editor = nullptr;
InfoServices* g_info = nullptr;
PrintServices* g_print = nullptr;

} // namespace

namespace qv::app {

MainWindowServices* mainWindow() {
    return g_mainWindow;
}
EntryViewServices* entryViews() {
    return g_entryViews;
}
DesktopServices* desktop() {
    return g_desktop;
}
StoreServices* store() {
    return g_store;
}
EditorServices* editor() {
    return g_editor;
}
InfoServices* info() {
    return g_info;
}
PrintServices* print() {
    return g_print;
}
ProgramParts& programParts() {
    return g_parts;
}

void setMainWindow(MainWindowServices* services) {
    g_mainWindow = services;
}
void setEntryViews(EntryViewServices* services) {
    g_entryViews = services;
}
void setDesktop(DesktopServices* services) {
    g_desktop = services;
}
void setStore(StoreServices* services) {
    g_store = services;
}
void setEditor(EditorServices* services) {
    g_editor = services;
}
void setInfo(InfoServices* services) {
    g_info = services;
}
void setPrint(PrintServices* services) {
    g_print = services;
}

QString untitledText() {
    return g_editor ? g_editor->untitledText() : QStringLiteral("Untitled");
}

void markCommandHandled(QObject* action) {
    action->setProperty("qvCommandHandled", true);
}

bool commandHandled(const QObject* action) {
    return action->property("qvCommandHandled").toBool();
}

QString className(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

QStringList installedParts() {
    auto row = [](const char* seam, const auto* part) {
        return QString::fromLatin1(seam) + QLatin1Char('=') + (part ? className(typeid(*part)) : QString());
    };
    return {row("mainWindow", g_mainWindow),
            row("entryViews", g_entryViews),
            row("desktop", g_desktop),
            row("store", g_store),
            row("editor", g_editor),
            row("info", g_info),
            row("print", g_print)};
}

} // namespace qv::app
