#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutFrm;
}

// The About dialog: the banner, the maker's mail and web links and the translator of the
// interface language.
class TAboutFrm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutFrm(QWidget* parent = nullptr);
    ~TAboutFrm() override;

    void ApplyColorScheme();
    void ApplyLanguage();

    void Label7Click();
    void Label8Click();

    // Creates, places and shows the dialog modally; it is released when it closes.
    static void ShowAbout();

private:
    std::unique_ptr<Ui::TAboutFrm> m_ui;
};
