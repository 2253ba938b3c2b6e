#include "app/OptionsFrm.h"

#include "app/DisplayState.h"
#include "app/GridEditValues.h"
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "app/WinMain.h"
#include "platform/core/ProgramFolder.h"
#include "platform/winmsg/WinMessage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

TOptionsFrm* OptionsFrm = nullptr;

namespace {

// Sets FUpdating for a scope and clears it on every way out.
class UpdatingGuard {
public:
    explicit UpdatingGuard(TOptionsFrm* form) : m_form(form) { m_form->FUpdating = true; }
    ~UpdatingGuard() { m_form->FUpdating = false; }
    UpdatingGuard(const UpdatingGuard&) = delete;
    UpdatingGuard& operator=(const UpdatingGuard&) = delete;

private:
    TOptionsFrm* m_form;
};

} // namespace

TOptionsFrm::TOptionsFrm(QWidget* parent) : QDialog(parent) {
    OptionsFrm = this;
    setObjectName(QStringLiteral("OptionsFrm"));
    setWindowTitle(tr("Options"));
    buildControls();
    FormCreate();
}

TOptionsFrm::~TOptionsFrm() {
    FormDestroy();
    if (OptionsFrm == this)
        OptionsFrm = nullptr;
}

void TOptionsFrm::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* previewFrame = new QWidget(this);
    previewFrame->setObjectName(QStringLiteral("MyDrawPanel1"));
    previewFrame->setFixedSize(388, 244);
    PreviewImage = new QLabel(previewFrame);
    PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
    PreviewImage->setGeometry(2, 2, 384, 240);
    CalendarAreaPB = new QWidget(previewFrame);
    CalendarAreaPB->setObjectName(QStringLiteral("CalendarAreaPB"));
    CalendarAreaPB->hide();
    layout->addWidget(previewFrame, 0, Qt::AlignHCenter);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    cxTabSheet3 = new QWidget;
    cxTabSheet3->setObjectName(QStringLiteral("cxTabSheet3"));
    cxTabSheet4 = new QWidget;
    cxTabSheet4->setObjectName(QStringLiteral("cxTabSheet4"));
    cxPageControl1->addTab(cxTabSheet1, tr("General"));
    cxPageControl1->addTab(cxTabSheet2, tr("Desktop"));
    cxPageControl1->addTab(cxTabSheet3, tr("Calendar"));
    cxPageControl1->addTab(cxTabSheet4, tr("Fonts"));
    layout->addWidget(cxPageControl1);

    auto* general = new QVBoxLayout(cxTabSheet1);
    cxCheckBox2 = new QCheckBox(tr("Show splash screen at startup"), cxTabSheet1);
    cxCheckBox2->setObjectName(QStringLiteral("cxCheckBox2"));
    cxCheckBox2->setChecked(true);
    cxCheckBox3 = new QCheckBox(tr("Open Quorvel at run"), cxTabSheet1);
    cxCheckBox3->setObjectName(QStringLiteral("cxCheckBox3"));
    cxCheckBox3->setChecked(true);
    general->addWidget(cxCheckBox2);
    general->addWidget(cxCheckBox3);
    general->addStretch();

    auto* desktop = new QVBoxLayout(cxTabSheet2);
    cxRadioButton4 = new QRadioButton(tr("Show on primary monitor"), cxTabSheet2);
    cxRadioButton4->setObjectName(QStringLiteral("cxRadioButton4"));
    cxRadioButton4->setChecked(true);
    cxRadioButton5 = new QRadioButton(tr("Show on secondary monitor"), cxTabSheet2);
    cxRadioButton5->setObjectName(QStringLiteral("cxRadioButton5"));
    desktop->addWidget(cxRadioButton4);
    desktop->addWidget(cxRadioButton5);
    desktop->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cxButton1 = new QPushButton(tr("OK"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(tr("Cancel"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton3 = new QPushButton(tr("Apply"), this);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    buttons->addWidget(cxButton3);
    layout->addLayout(buttons);
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptionsFrm::FormCreate() {
    FFolderPictureCount = 0;
    FFolderPictureIndex = -1;
    FFolderThread = nullptr;
    FHotkeyAtom = 0;
    FSettingWallpaper = false;
    FChangerTime = -700000.0;
    FRestartChanger = false;

    new qv::ApplicationHook([this](qv::Message& msg, bool& handled) { AppMessage(msg, handled); }, this);

    UpdatingGuard updating(this);
    const QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    cxRadioButton4->setEnabled(monitors.size() == 2);
    cxRadioButton5->setEnabled(monitors.size() == 2);
    FFirstRun = InitDefaultOptions();
    LoadAllOptions();
    cxButton3->setEnabled(false);
}

void TOptionsFrm::FormDestroy() {
    // Hotkey unregistration comes with the hotkey itself.
    FHotkeyAtom = 0;
    if (FDesktopCalendarShown) {
        // The calendar leaves the desktop with the program.
        qv::app::desktop().UpdateDesktopWallpaper(qv::app::desktop().GetBackgroundPictureFile(false), false, false);
    }
    if (FFolderThread) {
        FFolderThread->requestInterruption();
        FFolderThread = nullptr;
    }
}

void TOptionsFrm::AppMessage(qv::Message& Msg, bool& Handled) {
    if (FHotkeyAtom != 0 && Msg.message == WM_HOTKEY && Msg.wParam == static_cast<quintptr>(FHotkeyAtom)) {
        qv::app::mainWindow().dxBarButtonOpenCalendar();
        Handled = true;
    } else if (Msg.message == WM_ACTIVATE_INSTANCE) {
        qv::app::mainWindow().dxBarButtonOpenCalendar();
        Handled = true;
    } else if (Msg.message == WM_CLOSE_INSTANCE) {
        qv::app::mainWindow().dxBarButtonExit();
        Handled = true;
    } else if (Msg.message == WM_GRID_EDIT) {
        Handled = true;
        if (Msg.wParam != 1)
            return; // not ours to touch
        std::unique_ptr<TEditAppGridValues> values(reinterpret_cast<TEditAppGridValues*>(Msg.lParam));
        if (!values)
            return;
        MainWindowServices& main = qv::app::mainWindow();
        main.hideGridInplaceEditor(values->HideEditAccept);
        if (!values->IsNewRow) {
            main.postGridCurrentRow();
            QCoreApplication::processEvents();
        }
        if (values->Apply)
            qv::app::store().UpdateEntry(*values);
    }
}

void TOptionsFrm::AppSettingChange(int /*Flag*/, const QString& /*Section*/) {
    if (FSettingWallpaper)
        return; // our own wallpaper change
    const int firstCount = qv::app::currentMonitors().size();
    QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    if (QWidget* palette = qv::app::paletteWindow())
        palette->move(qv::app::virtualDesktop(monitors).right() + 1, palette->y());
    monitors = qv::app::currentMonitors();

    qv::app::SavedDisplayState saved;
    saved.primaryWidth = FPrimaryWidth;
    saved.primaryHeight = FPrimaryHeight;
    saved.secondaryWidth = FSecondaryWidth;
    saved.secondaryHeight = FSecondaryHeight;
    saved.secondaryLeft = FSecondaryLeft;
    saved.secondaryTop = FSecondaryTop;
    saved.primaryMonitor = FPrimaryMonitor;
    QSize screenSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenSize = screen->size();
    const bool changed = qv::app::displayChanged(firstCount, monitors, saved, screenSize);
    if (monitors.size() != firstCount) {
        FUpdating = true;
        if (monitors.size() == 2) {
            cxRadioButton4->setEnabled(true);
            cxRadioButton5->setEnabled(true);
        } else {
            cxRadioButton4->setChecked(true);
            FShowOnPrimaryMonitor = true;
            cxRadioButton4->setEnabled(false);
            cxRadioButton5->setEnabled(false);
        }
        FUpdating = false;
    }

    const TColor rememberedColor = FDesktopBackgroundColor;
    const bool applyWasEnabled = cxButton3->isEnabled();
    UpdatingGuard updating(this);
    DesktopServices& desktop = qv::app::desktop();
    desktop.ImportDesktopWallpaperSettings();

    const int count = monitors.size();
    const bool recompose = FWallpaperFile != qv::programPath(QStringLiteral("Quorvel.bmp")) || changed ||
                           (!FWallpaperStretched && count != 2) || (!FWallpaperTiled && count == 2) ||
                           FDesktopColor != rememberedColor;
    if (recompose) {
        desktop.LayoutPreviewArea(false);
        desktop.UpdateDesktopWallpaper(desktop.GetBackgroundPictureFile(false), true, true);
        desktop.DrawOptionsPreview(desktop.GetBackgroundPictureFile(true), cxPageControl1->currentIndex());
        SaveBackgroundSettings();
        if (!applyWasEnabled)
            cxButton3->setEnabled(false);
    }
}

void TOptionsFrm::WMQueryEndSession() {
    DesktopServices& desktop = qv::app::desktop();
    desktop.UpdateDesktopWallpaper(desktop.GetBackgroundPictureFile(false), false, false);
    FDesktopCalendarShown = false; // the plain background is already there
    ApplicationTerminate();
}
