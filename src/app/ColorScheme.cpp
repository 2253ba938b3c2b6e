/*
 * Keeps the chosen colour scheme and the list of windows that can recolour themselves. A window
 * registers a callback under a name; ApplyColorSchemeToForms sorts a copy of the list and runs the
 * callbacks, which can use the content colour helpers here. The scheme and the list are
 * function-level statics, created on first use and shared by the whole program. Writing to the
 * controller recolours nothing by itself: the callbacks have to be run afterwards.
 */
#include "app/ColorScheme.h"

#include "app/Palette.h"

#include <QApplication>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>

TcxLookAndFeelController& lookAndFeelController() {
    static TcxLookAndFeelController controller;
    return controller;
}

namespace {

struct Registration {
    QString name;
    QPointer<QObject> window;
    std::function<void()> apply;
};

QList<Registration>& registrations() {
    static QList<Registration> list;
    return list;
}

// The order in which the other windows are recoloured.
const char* const kWindowOrder[] = {
    "OptionsFrm",       "EntriesListFrm", "BackgroundFrm", "HorizontalLineFrm",      "HyperlinkFrm",
    "InsertTableFrm",   "PageSetupFrm",   "ParagraphFrm",  "PasteSpecialFrm",        "PrintPreviewFrm1",
    "PrintPreviewFrm2", "RVFindFrm",      "SymbolFrm",     "TablePropertiesFrm",     "DeleteConfirmationFrm",
    "GoToDateFrm",      "PasswordFrm",    "FindFrm",       "CalendarPrintFrm2",      "BackupFrm",
    "RestoreFrm",       "ExportFrm",      "ImportFrm",     "TipOfTheDayFrm",         "NewsletterFrm",
    "AboutFrm",         "ProgramFrm",     "RecurrenceFrm", "RecurrenceSelectionFrm", "TextWrappingFrm",
    "UpdateCheckerFrm", "ColorSchemeFrm",
};

// Entry editors get -1 and come first, a listed name gets its position, and an unlisted name gets
// the array's length, so it sorts after the listed ones.
int rank(const QString& name) {
    if (name == QLatin1String("AppointmentsFrm"))
        return -1;
    for (int i = 0; i < int(std::size(kWindowOrder)); ++i)
        if (name == QLatin1String(kWindowOrder[i]))
            return i;
    return int(std::size(kWindowOrder));
}

} // namespace

QString CurrentSkinForPainting() {
    return lookAndFeelController().NativeStyle ? QStringLiteral("Office2007Silver") : lookAndFeelController().SkinName;
}

void RegisterColorSchemeWindow(const QString& GlobalName, QObject* Window, std::function<void()> Apply) {
    // Removing first keeps one entry per window: registering again replaces the callback and moves
    // the window to the end of the list.
    UnregisterColorSchemeWindow(Window);
    registrations().append({GlobalName, Window, std::move(Apply)});
    if (Window)
        QObject::connect(Window, &QObject::destroyed, Window, [Window] { UnregisterColorSchemeWindow(Window); });
}

void UnregisterColorSchemeWindow(QObject* Window) {
    auto& list = registrations();
    // A QPointer already reads null when destroyed is emitted, so the isNull test is what drops a
    // dying window.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [Window](const Registration& r) { return r.window.isNull() || r.window == Window; }),
               list.end());
}

void ApplyColorSchemeToForms() {
    // A copy: an apply step may open or close windows.
    QList<Registration> list = registrations();
    // The sort has to be stable so that windows of equal rank, such as several entry editors, keep
    // their registration order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Registration& a, const Registration& b) { return rank(a.name) < rank(b.name); });
    // The copy's QPointers turn null if an earlier callback destroys a window, which is then
    // skipped; a window registered during the loop is not called in this pass.
    for (const Registration& r : list)
        if (!r.window.isNull() && r.apply)
            r.apply();
}

void ApplyContentColor(QWidget* Window) {
    if (!Window)
        return;
    QPalette pal = Window->palette();
    pal.setColor(QPalette::Window, paletteColor(colorPalette().ContentColor));
    Window->setPalette(pal);
    // Child widgets such as panels do not fill their background by default, so the palette colour
    // alone would not show.
    Window->setAutoFillBackground(true);
}

void ApplyContentColorToClass(const char* ClassName) {
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, paletteColor(colorPalette().ContentColor));
    // With no roles marked as its own, each window takes this palette as it is instead of a copy.
    pal.setResolveMask(0);
    // Setting it again, even unchanged, would give the windows a new palette.
    if (QApplication::palette(ClassName) == pal)
        return;
    QApplication::setPalette(pal, ClassName);
    // Qt tells only the controls of such a class; the open windows take it here.
    QEvent changed(QEvent::ApplicationPaletteChange);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(ClassName))
            QCoreApplication::sendEvent(w, &changed);
}

void SetHandCursor(QWidget* Widget) {
    if (Widget)
        Widget->setCursor(Qt::PointingHandCursor);
}

void SetBrushCursor(QWidget* Widget) {
    if (!Widget)
        return;
    // Drawn once on first use, then shared. The hot spot (16, 30) lies just below the handle,
    // which spans y 12 to 28.
    static const QCursor brush = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(250, 220, 90));
        p.drawRect(10, 2, 12, 10);
        p.setBrush(QColor(120, 80, 40));
        p.drawRect(14, 12, 4, 16);
        p.end();
        return QCursor(pm, 16, 30);
    }();
    Widget->setCursor(brush);
}
