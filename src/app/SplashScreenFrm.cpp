#include "app/SplashScreenFrm.h"

#include "app/Settings.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {
// Not a smart pointer: a splash left at exit must not be deleted after the application.
TSplashScreenFrm* g_splash = nullptr;
} // namespace

TSplashScreenFrm* splashScreenFrm() {
    return g_splash;
}

TSplashScreenFrm::TSplashScreenFrm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashScreenFrm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(364, 246);
    BetaLabel = new QLabel(tr("Beta version"), this);
    QFont bold = BetaLabel->font();
    bold.setBold(true);
    BetaLabel->setFont(bold);
    BetaLabel->move(12, 220);
    BetaLabel->hide();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplashScreenFrm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x2b, 0x57, 0x9a));
    g.setColorAt(1, QColor(0x12, 0x2a, 0x4f));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(std::max(1, height() / 6));
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Quorvel"));
}

bool ReadSplashSwitch() {
    // A damaged value must not keep the program from starting: it reads as its default, on.
    return qv::settings::readValue(qv::settings::Key::Splash).toBool();
}

TSplashScreenFrm* ShowSplashScreen() {
    FreeSplashScreen();
    g_splash = new TSplashScreenFrm;
    if (!ReadSplashSwitch()) {
        // Switched off it still exists, at zero size; a window of no size is never mapped, so
        // showing and painting it would only cost the start time.
        g_splash->setFixedSize(0, 0);
        return g_splash;
    }
    g_splash->show();
    g_splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return g_splash;
}

void FreeSplashScreen() {
    delete g_splash;
    g_splash = nullptr;
}
