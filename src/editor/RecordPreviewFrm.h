#pragma once

#include "platform/richtext/RichTextEditor.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TRecordPreviewFrm;
}
class QAction;
class QMenu;
class QTableView;
class QTextDocument;

// The preview's note viewer: links follow only a Ctrl+click.
class TPreviewViewer : public qv::RichTextViewer {
    Q_OBJECT
public:
    explicit TPreviewViewer(QWidget* parent = nullptr);
};

// Where the preview stands: it grows by the note's overflow, then fits under the point on a screen
// screenHeight high, or above it when the room below is too small, or from the screen's top down to
// the point when even that is too small.
QRect PlaceEntryPreview(int x, int y, int width, int formHeight, int overflow, int screenHeight, int minHeight);

// The document the preview shows of note, and its height at width counted as far as limit: note
// itself, or when a paragraph is too long to be laid out quickly, a copy of it with each paragraph cut
// to what could fill limit at width, the cut marked with an ellipsis (*cut true then).
std::unique_ptr<QTextDocument> PreviewCopy(std::unique_ptr<QTextDocument> note, double width, double limit,
                                           double* height, bool* cut);

// The cursor a point of the preview's frame shows, and the edge a left press there picks ("" when
// none; the previous edge then stays).
Qt::CursorShape PreviewSizeCursor(const QPoint& p, const QSize& form, Qt::MouseButtons held);
QString PreviewResizeEdge(Qt::CursorShape shown, const QPoint& p, const QRect& viewer, const QSize& minimum);

// The notes preview popup: an entry's note read-only under a grid row, without taking the focus.
// One at a time; it deletes itself when it closes.
class TRecordPreviewFrm : public QWidget {
    Q_OBJECT
public:
    explicit TRecordPreviewFrm(QWidget* parent = nullptr);
    ~TRecordPreviewFrm() override;

    // Loads the note, sizes the popup to it at the grid's width and shows it at (x, y) on the screen
    // with the mouse captured.
    void ShowNote(const QByteArray& note, int width, int x, int y);
    void ApplyLanguage();
    bool capturesMouse() const { return m_captured; }
    QMenu* popupMenu() const { return dxBarPopupMenuRTF; }

    bool FActivated = false;
    QString FResizeEdge;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void releaseCapture();
    void startMove(const QPoint& globalPos);
    bool frameMouse(QMouseEvent* event);
    bool viewerKey(QKeyEvent* event);
    void showViewerMenu(const QPoint& globalPos);
    void saveNote();

    std::unique_ptr<Ui::TRecordPreviewFrm> m_ui;
    // The viewer's right-click menu.
    QMenu* dxBarPopupMenuRTF;
    QAction* dxBarButtonRTFCopy;
    QAction* dxBarButtonRTFSaveToFile;
    QAction* dxBarButtonRTFSavePicture;
    QAction* dxBarButtonSaveBackground;
    QAction* dxBarButtonRTFSelectAll;
    // The stored note when the viewer shows it cut, else empty.
    QByteArray m_wholeNote;
    bool m_captured = false;
    bool m_moving = false;
    QPoint m_moveOffset;
};

// The program's preview while it is open, else null.
TRecordPreviewFrm* recordPreviewForm();

// Opens the preview of the focused row of the main grid or the day list at the screen point.
void ShowEntryPreviewOfRow(QTableView* view, int x, int y);
// Installs the preview into the grids.
void RegisterEntryPreview();
