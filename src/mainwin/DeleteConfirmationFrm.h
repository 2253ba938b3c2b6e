#pragma once

#include "platform/winmsg/ModalDialog.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TDeleteConfirmationFrm;
}
class QWidget;

// "Are you sure ...?" before entries are deleted, with a "Don't show this message again" box that
// switches the confirmation off, on Cancel as well as on OK. Created for one question; it releases
// itself when it closes.
class TDeleteConfirmationFrm : public QDialog {
    Q_OBJECT
public:
    explicit TDeleteConfirmationFrm(QWidget* parent = nullptr);
    ~TDeleteConfirmationFrm() override;

    bool FShowCheckBox = false;

    void ApplyColorScheme();
    void ApplyLanguage();
    // Shows or hides the "Don't show" box as FShowCheckBox says, and fits the dialog to it.
    void ShowCheckBox();
    void done(int result) override;
    // True once the dialog has closed and counted its box.
    bool isClosed() const { return m_closed; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormClose();
    std::unique_ptr<Ui::TDeleteConfirmationFrm> m_ui;
    std::optional<qv::ModalDialogGuard> m_modal;
    bool m_closed = false;
};

// Runs the confirmation over the window (centred over it when visible); true only on OK.
bool ConfirmEntryDeletion(QWidget* over);
