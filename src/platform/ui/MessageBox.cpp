/*
 * Turns flag bits into a Qt message box, and the clicked button back into a result code. Button
 * set, icon and default button are read from separate nibbles of the flags, and
 * messageBoxDefaultResult uses the same decoding as the box on screen, so both agree on the
 * default. messageBox and noticeBox each fill a DialogRequest and hand DialogSeam a lambda that
 * builds the real box.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/Dialogs.h"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace qv {

namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

// The order matters: defaultIndex counts along it, and showBox takes the last entry as the answer
// when no button was clicked.
std::vector<ButtonSpec> buttonsOf(unsigned flags) {
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

// MB_DEFBUTTON2 and its neighbours pick the n-th button; one past the last falls back to the first.
std::size_t defaultIndex(unsigned flags, std::size_t buttonCount) {
    // MB_DEFBUTTON2 (0x100) gives index 1: No for MB_YESNO, but with MB_OK's single button it
    // falls back to 0.
    const std::size_t index = (flags >> 8) & 0xF;
    return index < buttonCount ? index : 0;
}

QMessageBox::Icon iconOf(unsigned flags) {
    // Compared as a whole number, not bit by bit: MB_ICONWARNING (0x30) contains the bits of both
    // MB_ICONERROR and MB_ICONQUESTION.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int showBox(const QString& text, unsigned flags, QWidget* owner, const QString& caption) {
    const std::vector<ButtonSpec> buttons = buttonsOf(flags);
    QMessageBox box(iconOf(flags), caption, text, QMessageBox::NoButton, owner);
    box.setWindowModality(Qt::ApplicationModal);
    for (const ButtonSpec& spec : buttons)
        box.addButton(spec.button);
    box.setDefaultButton(buttons[defaultIndex(flags, buttons.size())].button);
    box.exec();
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const ButtonSpec& spec : buttons) {
        if (spec.button == clicked)
            return spec.result;
    }
    // Closed without a button (only possible where Qt found an escape button): cancel, else no.
    return buttons.size() > 1 ? buttons.back().result : IDOK;
}

} // namespace

int messageBoxDefaultResult(unsigned flags) {
    const std::vector<ButtonSpec> buttons = buttonsOf(flags);
    return buttons[defaultIndex(flags, buttons.size())].result;
}

int messageBox(const QString& text, unsigned flags, QWidget* owner, const QString& caption) {
    DialogRequest request;
    request.kind = DialogKind::MessageBox;
    request.parent = owner;
    request.caption = caption;
    request.text = text;
    request.flags = flags;
    request.raisesModalFlag = !(flags & MB_NOMODALFLAG);
    // The lambda borrows the arguments by reference, so it may only run during this call.
    return DialogSeam::run(request, [&] { return DialogAnswer::code(showBox(text, flags, owner, caption)); }).result;
}

void noticeBox(const QString& text, unsigned flags, const QString& caption) {
    DialogRequest request;
    request.kind = DialogKind::MessageBox;
    request.caption = caption;
    request.text = text;
    request.flags = flags;
    request.raisesModalFlag = false;
    DialogSeam::run(request, [&] {
        // On the heap because the box outlives the call; WA_DeleteOnClose frees it. IDOK is
        // returned before the user has reacted, and the button set in flags is ignored.
        auto* box = new QMessageBox(iconOf(flags), caption, text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
        return DialogAnswer::code(IDOK);
    });
}

} // namespace qv
