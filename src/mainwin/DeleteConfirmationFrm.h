#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TDeleteConfirmationFrm;
}
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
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

    QWidget* Panel1;
    QLabel* Image4;
    QLabel* Label1;
    QFrame* Shape4;
    QPushButton* cxButton1;
    QPushButton* cxButton2;
    QFrame* Shape1;
    QCheckBox* cxCheckBox1;

    void ApplyColorScheme();
    void ApplyLanguage();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormClose();
    std::unique_ptr<Ui::TDeleteConfirmationFrm> ui;
    bool FRaisedModalFlag = false;
    bool m_closed = false;
};

extern TDeleteConfirmationFrm* DeleteConfirmationFrm;

// Runs the confirmation over the window (centred over it when visible); true only on OK.
bool ConfirmEntryDeletion(QWidget* over);
