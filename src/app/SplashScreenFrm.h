#pragma once

#include <QWidget>

class QLabel;

// The start-up splash: borderless, on top, centred, one stretched picture.
class TSplashScreenFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashScreenFrm(QWidget* parent = nullptr);
    QLabel* BetaLabel = nullptr; // "Beta version", kept hidden

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The splash while it lives, from ShowSplashScreen to FreeSplashScreen.
TSplashScreenFrm* splashScreenFrm();

// Whether the splash is wanted: true unless Options holds a value Splash that says no.
bool ReadSplashSwitch();
// Creates the splash, at zero size when it is switched off, and shows it.
TSplashScreenFrm* ShowSplashScreen();
void FreeSplashScreen();
