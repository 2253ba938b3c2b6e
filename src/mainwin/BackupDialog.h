#pragma once

#include <QDialog>
#include <QStyle>
#include <QString>

#include <memory>

class QProgressBar;
class TButtonEdit;
namespace Ui {
class BackupDialog;
}

// The layout and behaviour the backup and the restore dialogs share: a text, a path with its
// browse button, a progress bar, OK and Cancel. The subclass names the path and does the work.
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    ~BackupDialog() override;

    void ApplyColorScheme();
    // OK: does the work on the path, or asks for one while it is empty.
    virtual void cxButton1Click() = 0;
    // The path's browse button.
    virtual void cxButtonEdit1PropertiesButtonClick() = 0;

protected:
    // formName is the window's name for its colours and position.
    BackupDialog(QWidget* parent, const QString& formName, QStyle::StandardPixmap icon, int helpTopic);

    void setTexts(const QString& title, const QString& intro, const QString& pathCaption);
    TButtonEdit* pathEdit() const;
    QProgressBar* progressBar() const;
    // OK and Cancel are off while the work runs.
    void setButtonsEnabled(bool enabled);

    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::BackupDialog> m_ui;
    int m_helpTopic;
};
