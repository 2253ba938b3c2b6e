#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// The program's current colour scheme: native system colours, or a skin by name.
struct TcxLookAndFeelController {
    bool NativeStyle = false;
    QString SkinName = QStringLiteral("iMaginary");
};
// The program's one colour scheme.
TcxLookAndFeelController& lookAndFeelController();

// The skin the program draws with: the chosen one, or "Office2007Silver" under native colours.
QString CurrentSkinForPainting();

// Every window with its own ApplyColorScheme registers it here under its global name
// ("OptionsFrm", "GoToDateFrm", "AppointmentsFrm" for entry editors...). The registration ends
// with the window.
void RegisterColorSchemeWindow(const QString& GlobalName, QObject* Window, std::function<void()> Apply);
void UnregisterColorSchemeWindow(QObject* Window);

// Calls ApplyColorScheme of every open window: entry editors first, in the order they opened,
// then the other windows in a fixed order. The main window colours itself and is not in it.
void ApplyColorSchemeToForms();

// The common rule of every window's ApplyColorScheme: the window and its panels in
// colorPalette().ContentColor. Frame shapes take colorPalette().ShadowColor through their own code.
void ApplyContentColor(QWidget* Window);
// The same for every window of a class (and their controls) through one palette kept by the
// application. Windows that open often take this: a palette set on each window is a new palette
// each time, and the style then draws its cached pictures of the controls again for every window.
void ApplyContentColorToClass(const char* ClassName);

// Cursors for link labels and the format painter.
void SetHandCursor(QWidget* Widget);
void SetBrushCursor(QWidget* Widget);
