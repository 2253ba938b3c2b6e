#pragma once

#include "platform/winmsg/ModalDialog.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TRecurrenceSelectionFrm;
}
namespace qv {
class SchedulerEvent;
}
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

    // The answer: one occurrence, or else the whole series.
    bool occurrenceChosen() const;

    void ApplyColorScheme();
    // Builds the mode's texts with the entry's title in the prompt.
    void ApplyLanguage();

protected:
    void setVisible(bool visible) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void FormClose();
    std::unique_ptr<Ui::TRecurrenceSelectionFrm> m_ui;
    std::optional<qv::ModalDialogGuard> m_modal;
};

// The prompt of a mode with the title in place of the template's first "%s"; a translation without
// "%s" is not used.
QString RecurrencePrompt(bool deleteMode, const QString& title);

// Installs the question into the main window's commands.
void RegisterRecurrenceQuestion();
