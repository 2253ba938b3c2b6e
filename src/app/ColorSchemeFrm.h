#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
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

    QWidget* Panel1 = nullptr;
    QLabel* cxLabel1 = nullptr;
    QRadioButton* cxRadioButton1 = nullptr; // a skin
    QComboBox* cxComboBox1 = nullptr;
    QRadioButton* cxRadioButton2 = nullptr; // native colours
    QFrame* Shape3 = nullptr;
    QPushButton* cxButton1 = nullptr; // OK
    QPushButton* cxButton2 = nullptr; // Cancel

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
    bool m_raisedModal = false;
};

extern TColorSchemeFrm* ColorSchemeFrm;
