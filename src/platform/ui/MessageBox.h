#pragma once

#include "platform/winmsg/ModalDialog.h"

#include <QString>

class QWidget;

// Button sets, icons and default-button choice, and the results, as the program's code spells them.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
// Our own: the box leaves ModalDialogActive alone, so desktop and tray clicks still reach the
// program while it is up.
inline constexpr unsigned MB_NOMODALFLAG = 0x80000000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

namespace qv {

// Shows an application-modal message box (or hands it to the dialog seam) and returns IDOK, IDCANCEL,
// IDYES or IDNO. Callers pass already translated text.
int messageBox(const QString& text, unsigned flags, QWidget* owner = nullptr,
               const QString& caption = QStringLiteral("Quorvel"));

// A message box that neither waits nor blocks the other windows: shown and left to the user.
void noticeBox(const QString& text, unsigned flags, const QString& caption = QStringLiteral("Quorvel"));

// The result the box gives when the user just presses Enter: its default button.
int messageBoxDefaultResult(unsigned flags);

} // namespace qv
