#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TRecurrenceSelectionFrm;
}
namespace qv {
class SchedulerEvent;
}
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// "Recurring Item": whether opening or deleting applies to one occurrence or to the whole series.
// It only reports the choice; the caller opens or deletes. One dialog per question.
class TRecurrenceSelectionFrm : public QDialog {
    Q_OBJECT
public:
    explicit TRecurrenceSelectionFrm(QWidget* parent = nullptr);
    ~TRecurrenceSelectionFrm() override;

    bool FDeleteMode = false;
    qv::SchedulerEvent* FEvent = nullptr; // borrowed for the question

    QWidget* Panel1;
    QLabel* Image4;
    QLabel* Label1;
    QRadioButton* cxRadioButton1;
    QRadioButton* cxRadioButton2;
    QFrame* Shape4;
    QPushButton* cxButton1;
    QPushButton* cxButton2;

    void ApplyColorScheme();
    // Builds the mode's texts with the entry's title in the prompt.
    void ApplyLanguage();

protected:
    void setVisible(bool visible) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void FormClose();
    std::unique_ptr<Ui::TRecurrenceSelectionFrm> ui;
    bool FRaisedModalFlag = false;
};

extern TRecurrenceSelectionFrm* RecurrenceSelectionFrm;

// The prompt of a mode with the title in place of the template's first "%s"; a translation without
// "%s" is not used.
QString RecurrencePrompt(bool deleteMode, const QString& title);

// Installs the question into the main window's commands.
void RegisterRecurrenceQuestion();
