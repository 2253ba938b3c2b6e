#pragma once

#include <QString>

#include <functional>

class QDialog;
class QFrame;
class QLabel;
class QWidget;

// What the information windows share: link labels, frame colours and placement.
namespace qv::info {

// The product name that every "%s" of these windows stands for.
inline const QString kProductName = QStringLiteral("Quorvel");
// The project's web site, the home page of the Help menu and About.
inline const QString kHomePage = QStringLiteral("https://www.velmora.example/");

// A label that acts as a link: bold, in the link colour, the hover colour (underlined) while the
// mouse is over it, a hand cursor, OnClick on a left click.
void MakeLinkLabel(QLabel* Label, std::function<void()> OnClick, bool AlwaysUnderlined);

// The frame lines of a window in the colour scheme's frame colour.
void SetFrameColor(QFrame* Frame);

// The main window, when there is one.
QWidget* MainWidget();

// Centres the window over the main window when that is visible, otherwise on the screen.
void CenterOverMainWindow(QWidget* Window);

// Places the dialog, runs it modally and releases it.
void ExecAndRelease(QDialog* Dialog, const QString& Name);

// Replaces the first "%s" (or every one) by Name; a text without one stays as it is.
QString ReplaceFirst(QString Text, const QString& Name);
QString ReplaceAll(QString Text, const QString& Name);

} // namespace qv::info
