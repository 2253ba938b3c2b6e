#pragma once

#include "platform/winmsg/ModalDialog.h"

#include <QDate>
#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TGoToDateFrm;
}

// Picks a date: for the main window's date navigator (mode 0) or for the month the desktop
// calendar shows (mode 1). Created on demand; it releases itself when it closes.
class TGoToDateFrm : public QDialog {
    Q_OBJECT
public:
    explicit TGoToDateFrm(QWidget* parent = nullptr);
    // The one open over parent, or a new one.
    static TGoToDateFrm* openFor(QWidget* parent);
    ~TGoToDateFrm() override;

    quint8 FMode = 0;

    QDate date() const;
    void setDate(const QDate& date);

    void ApplyColorScheme();
    void ApplyLanguage();
    void cxButton1Click();
    void cxButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormClose();
    std::unique_ptr<Ui::TGoToDateFrm> m_ui; // the layout (GoToDateFrm.ui)
    std::optional<qv::ModalDialogGuard> m_modal;
    bool m_closed = false;
};
