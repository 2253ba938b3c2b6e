#pragma once

#include <QDialog>
#include <QFont>

#include <memory>

class QAbstractButton;
class QLineEdit;

namespace Ui {
class TPageSetupFrm;
}

// Margins, header and footer of the report's pages. Built anew from the print settings each time it
// opens; OK writes them back, lays the report out again and stores them; Cancel keeps everything.
class TPageSetupFrm : public QDialog {
    Q_OBJECT
public:
    explicit TPageSetupFrm(QWidget* parent = nullptr);
    ~TPageSetupFrm() override;

    // Working copies of the fonts; the text boxes never show them larger than 10 points.
    QFont FHeaderFont;
    QFont FFooterFont;

    void ApplyColorScheme();
    void ApplyLanguage();
    void LoadPageSetup();
    void StorePageSetup();

    void cxButtonFontClick(QAbstractButton* Sender);
    void cxButton5Click(); // Paper...
    void cxButton3Click(); // OK
    void cxButton4Click(); // Cancel

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static void showFont(QLineEdit* Edit, const QFont& Font);

    std::unique_ptr<Ui::TPageSetupFrm> m_ui;
};
