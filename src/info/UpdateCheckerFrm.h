#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QMenu;
class TMyUpdater;

namespace Ui {
class TUpdateCheckerFrm;
}

// The result of an update check: our version and the latest, a short message, the download and
// history links and "Do not remind about this version". Not modal, with its own taskbar button;
// it releases itself on close.
class TUpdateCheckerFrm : public QDialog {
    Q_OBJECT

public:
    explicit TUpdateCheckerFrm(QWidget* parent = nullptr);
    ~TUpdateCheckerFrm() override;

    void ApplyColorScheme();
    void ApplyLanguage();
    // Fills the window from a check that did not fail (or a newer version of a silent one).
    void ShowResult(const TMyUpdater& Updater);

    void cxButton1Click();
    void cxButton3Click();
    void cxButton4Click();
    void RichView1Jump(const QString& Target);

    QString FDownloadLink;
    QString FChangesLink;
    int FVersionNumber = 0;

    // Creates the window when there is none and shows the check's result in it.
    static void ShowUpdateResult(const TMyUpdater& Updater);

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitToText();
    QMenu* m_menu = nullptr;
    bool FClosed = false;
    std::unique_ptr<Ui::TUpdateCheckerFrm> m_ui;
};

// The open Update Checker window; there is at most one.
TUpdateCheckerFrm* updateCheckerFrm();

namespace qv::info {

// An http or https address with a host.
bool IsWebLink(const QString& Target);
// Opens a link taken from the version list: http and https only, mailto as well when allowMail;
// anything else is ignored. True when something was opened.
bool OpenListLink(const QString& Target, bool AllowMail);

} // namespace qv::info
