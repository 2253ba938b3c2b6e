#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;

namespace Ui {
class TPrintPreviewFrm2;
}

// The modal page preview of the report: its pages as they will print, header and footer included,
// with zoom, page navigation, Page Setup and Print.
class TPrintPreviewFrm2 : public QDialog {
    Q_OBJECT
public:
    explicit TPrintPreviewFrm2(QWidget* parent = nullptr);
    ~TPrintPreviewFrm2() override;

    // "n of m": the page shown and the page count.
    QLabel* pageNumberLabel() const { return m_pageNumber; }

    QString FPageWidthText = QStringLiteral("Page width");
    QString FWholePageText = QStringLiteral("Whole page");
    QString FOfText = QStringLiteral("of");
    bool FUpdatingZoom = false;
    // Print was chosen: the opener prints once the preview has closed.
    bool FPrintRequested = false;

    // Shows the pages of the print engine, page 1 first, in the whole-page zoom.
    void Connect();
    void ApplyZoomText();
    void UpdatePageNavigation();
    void ApplyColorScheme();
    void ApplyLanguage();

    void dxBarButtonFirstClick();
    void dxBarButtonPreviousClick();
    void dxBarButtonNextClick();
    void dxBarButtonLastClick();
    void dxBarButtonPrintClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RVPrintPreview1ZoomChanged();
    void goTo(int page);

    std::unique_ptr<Ui::TPrintPreviewFrm2> m_ui;
    QAction* m_printAction = nullptr;
    QAction* m_pageSetupAction = nullptr; // the notes' Page Setup, where it works
    QComboBox* m_zoomCombo = nullptr;
    QAction* m_firstPageAction = nullptr;
    QAction* m_previousPageAction = nullptr;
    QAction* m_nextPageAction = nullptr;
    QAction* m_lastPageAction = nullptr;
    QAction* m_closeAction = nullptr;
    QPrintPreviewWidget* m_pages = nullptr;
    QLabel* m_pageNumber = nullptr;
    int m_shownPercent = -1;
};
