#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TTipOfTheDayFrm;
}

// The Tip of the Day window: one of nine tips, previous and next, the tip's help page and whether
// the window opens at start-up. Non-modal with its own taskbar button; it releases itself on close
// and stores the tip after the one shown.
class TTipOfTheDayFrm : public QDialog {
    Q_OBJECT

public:
    static constexpr int TipCount = 9;

    explicit TTipOfTheDayFrm(QWidget* parent = nullptr);
    ~TTipOfTheDayFrm() override;

    void ApplyColorScheme();
    void ApplyLanguage();

    int FTipIndex = 0;
    QStringList FTips;

    // The help page that "More info..." opens for a tip.
    static int HelpTopic(int Index);
    // Creates the window when there is none, places it and shows it.
    static void ShowTipOfTheDay();

    void BtnPrevClick();
    void BtnNextClick();
    void Label1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void done(int result) override;

private:
    void ShowTip();
    bool FClosed = false;
    std::unique_ptr<Ui::TTipOfTheDayFrm> m_ui;
};

// The open Tip of the Day window; there is at most one.
TTipOfTheDayFrm* tipOfTheDayFrm();
