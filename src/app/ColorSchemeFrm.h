#pragma once

#include "platform/winmsg/ModalDialog.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QWidget;
namespace Ui {
class TColorSchemeFrm;
}

// The Color Scheme dialog: a skin or the system colours, previewed on every window at once.
// Cancel puts the scheme back as it was and writes nothing; OK applies and saves. It releases
// itself when it closes.
class TColorSchemeFrm : public QDialog {
    Q_OBJECT
public:
    explicit TColorSchemeFrm(QWidget* parent = nullptr);
    ~TColorSchemeFrm() override;

    void FillSkinList();
    void ApplySkin(bool Native, const QString& SkinName);
    void ApplyColorScheme();
    void ApplyLanguage();
    void cxButton1Click();
    void cxButton2Click();
    void cxRadioButton1Click();
    void cxComboBox1PropertiesChange();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormClose();
    std::unique_ptr<Ui::TColorSchemeFrm> m_ui; // the layout (ColorSchemeFrm.ui)
    bool m_nativeAtStart = false;
    QString m_skinAtStart;
    bool m_ok = false;
    bool m_closed = false;
    std::optional<qv::ModalDialogGuard> m_modal;
};
