#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TProgramFrm;
}

// Shown when one of the maker's other programs could not be started: offers its download page.
class TProgramFrm : public QDialog {
    Q_OBJECT

public:
    explicit TProgramFrm(QWidget* parent = nullptr);
    ~TProgramFrm() override;

    void ApplyColorScheme();
    void ApplyLanguage();
    void Label2Click();

    // Set by the opener before the dialog is shown.
    QString FProgramName;
    QString FProgramPage;

    // Starts the sibling program, or offers its page when it cannot be started.
    static void RunDrevant();
    static void RunFerrolin();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static void ShowProgram(const QString& Name, const QString& Page);

    std::unique_ptr<Ui::TProgramFrm> m_ui;
};
