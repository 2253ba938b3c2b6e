/*
 * Keeps one global pointer for each service interface, so that subsystems can call each other
 * without knowing the implementing classes. A part is installed through its setter and fetched
 * through the matching getter, which gives nullptr before that and after removal. The entry views
 * also have a waiting list: work handed in before they exist is stored and run from the event loop
 * once they are installed. Two reports read the same pointers, one naming absent parts and one
 * giving the class behind each.
 */
#include "app/Services.h"

#include <QCoreApplication>
#include <QVariant>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// Nothing here deletes these objects or notices their destruction. A part that goes away earlier
// than its callers must first be replaced or set to nullptr, or the getter returns a dangling
// pointer.
MainWindowServices* g_mainWindow = nullptr;
EntryViewServices* g_entryViews = nullptr;
DesktopServices* g_desktop = nullptr;
StoreServices* g_store = nullptr;
StoreMessageServices* g_storeMessages = nullptr;
EditorServices* g_editor = nullptr;
InfoServices* g_info = nullptr;
PrintServices* g_print = nullptr;
MainWindowPart* g_mainWindowPart = nullptr;
ExchangeServices* g_exchange = nullptr;
StoreViewServices* g_storeViews = nullptr;
EntryEditorServices* g_entryEditors = nullptr;
RecurrenceQuestion* g_recurrenceQuestion = nullptr;
EntryPreviewServices* g_entryPreview = nullptr;
FindWindowServices* g_findWindow = nullptr;
ReportServices* g_report = nullptr;
// Grows only while g_entryViews is null, and is emptied by the call that setEntryViews queues.
std::vector<std::function<void(EntryViewServices&)>> g_whenEntryViews;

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
StoreMessageServices* storeMessages() {
    return g_storeMessages;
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
MainWindowPart* mainWindowPart() {
    return g_mainWindowPart;
}
ExchangeServices* exchange() {
    return g_exchange;
}
StoreViewServices* storeViews() {
    return g_storeViews;
}
EntryEditorServices* entryEditors() {
    return g_entryEditors;
}
RecurrenceQuestion* recurrenceQuestion() {
    return g_recurrenceQuestion;
}
EntryPreviewServices* entryPreview() {
    return g_entryPreview;
}
FindWindowServices* findWindow() {
    return g_findWindow;
}
ReportServices* report() {
    return g_report;
}

void setMainWindow(MainWindowServices* services) {
    g_mainWindow = services;
}
void whenEntryViews(std::function<void(EntryViewServices&)> done) {
    if (g_entryViews)
        done(*g_entryViews);
    else
        g_whenEntryViews.push_back(std::move(done));
}

// The pointer is set before anything is queued, so entryViews() answers at once while the waiting
// callbacks run later. Passing nullptr leaves the waiting list untouched for the next
// installation.
void setEntryViews(EntryViewServices* services) {
    g_entryViews = services;
    if (!services || g_whenEntryViews.empty())
        return;
    // Not from inside the constructor that installs them.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // The list is swapped for an empty one before the loop, so a callback that calls
            // whenEntryViews can't grow the vector being walked, and a second queued run finds
            // nothing to repeat. The pointer is tested again for each callback because the views
            // may have been removed since the call was queued, or by the callback before;
            // callbacks reached while it is null are dropped.
            for (std::function<void(EntryViewServices&)>& done : std::exchange(g_whenEntryViews, {}))
                if (g_entryViews)
                    done(*g_entryViews);
        },
        Qt::QueuedConnection);
}
void setDesktop(DesktopServices* services) {
    g_desktop = services;
}
void setStore(StoreServices* services) {
    g_store = services;
}
void setStoreMessages(StoreMessageServices* services) {
    g_storeMessages = services;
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
void setMainWindowPart(MainWindowPart* part) {
    g_mainWindowPart = part;
}
void setExchange(ExchangeServices* services) {
    g_exchange = services;
}
void setStoreViews(StoreViewServices* services) {
    g_storeViews = services;
}
void setEntryEditors(EntryEditorServices* services) {
    g_entryEditors = services;
}
void setRecurrenceQuestion(RecurrenceQuestion* question) {
    g_recurrenceQuestion = question;
}
void setEntryPreview(EntryPreviewServices* services) {
    g_entryPreview = services;
}
void setFindWindow(FindWindowServices* services) {
    g_findWindow = services;
}
void setReport(ReportServices* services) {
    g_report = services;
}

TRecurrenceChoice askRecurrence(qv::SchedulerEvent* event, bool deleteMode, QWidget* over) {
    return g_recurrenceQuestion ? g_recurrenceQuestion->AskRecurrence(event, deleteMode, over)
                                : TRecurrenceChoice::Cancelled;
}

// The interfaces share no base class, so each pointer is reduced to const void*, which is enough
// for a null test. Names come out in table order: with only print and store absent the result is
// "store", "print". A new part that start-up must have needs a row here as well as its getter and
// setter.
QStringList missingServices() {
    // The main window's own services come with the window, after this check.
    const std::pair<const char*, const void*> registered[] = {
        {"store", g_store},
        {"desktop", g_desktop},
        {"mainWindowPart", g_mainWindowPart},
        {"editor", g_editor},
        {"print", g_print},
        {"exchange", g_exchange},
        {"info", g_info},
        {"entryEditors", g_entryEditors},
        {"recurrenceQuestion", g_recurrenceQuestion},
        {"entryPreview", g_entryPreview},
        {"findWindow", g_findWindow},
        {"report", g_report},
        {"storeMessages", g_storeMessages},
    };
    QStringList missing;
    for (const auto& [name, part] : registered)
        if (!part)
            missing.append(QString::fromLatin1(name));
    return missing;
}

QString untitledText() {
    return g_editor ? g_editor->untitledText() : QStringLiteral("Untitled");
}

// The mark is a dynamic property on the action itself, so it needs no separate table and
// disappears with the action.
void markCommandHandled(QObject* action) {
    action->setProperty("qvCommandHandled", true);
}

// An action that was never marked yields an invalid QVariant, which toBool() turns into false.
bool commandHandled(const QObject* action) {
    return action->property("qvCommandHandled").toBool();
}

// The C++ ABI call turns a type's encoded name into the readable one, for example
// "16TDesktopCalendar" into "TDesktopCalendar". If it fails, the encoded name is returned instead.
// The buffer it returns comes from malloc, so it is released with std::free after QString has
// copied it; freeing nullptr does nothing.
QString className(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

QStringList installedParts() {
    // A generic lambda keeps each pointer's interface type, which typeid needs: the interfaces
    // have virtual functions, so typeid(*part) gives the implementing class and not the interface.
    // The null test has to come first, as typeid on a dereferenced null pointer throws
    // std::bad_typeid.
    auto row = [](const char* seam, const auto* part) {
        return QString::fromLatin1(seam) + QLatin1Char('=') + (part ? className(typeid(*part)) : QString());
    };
    // Unlike missingServices(), this also lists mainWindow, entryViews and storeViews, so their
    // rows end at the equals sign until the main window has installed them.
    return {row("mainWindow", g_mainWindow),
            row("entryViews", g_entryViews),
            row("desktop", g_desktop),
            row("store", g_store),
            row("editor", g_editor),
            row("info", g_info),
            row("print", g_print),
            row("mainWindowPart", g_mainWindowPart),
            row("exchange", g_exchange),
            row("storeViews", g_storeViews),
            row("entryEditors", g_entryEditors),
            row("recurrenceQuestion", g_recurrenceQuestion),
            row("entryPreview", g_entryPreview),
            row("findWindow", g_findWindow),
            row("report", g_report),
            row("storeMessages", g_storeMessages)};
}

} // namespace qv::app
