#pragma once

#include <QDate>
#include <QWidget>

#include <memory>

namespace Ui {
class TEntriesListFrm;
}
namespace qv {
class PaintButton;
}
class QAction;
class QLabel;
class QToolBar;
class TGridView;

// The day list: a small borderless window over a day cell of the wallpaper calendar with that
// day's entries and New, Edit, Delete and Mark as Completed. At most one is open; it releases
// itself when it closes.
class TEntriesListFrm : public QWidget {
    Q_OBJECT
public:
    explicit TEntriesListFrm(QWidget* parent = nullptr);
    ~TEntriesListFrm() override;
    // The open day list, made when there is none.
    static TEntriesListFrm* Open();

    double FDay = 0; // the day shown (date serial)
    QString FResizeEdge;

    // The day's grid, for windows that tell it from the main window's.
    TGridView* gridView() const { return entriesGrid; }
    // The bar of the list's commands, for the list of every command the program offers.
    const QToolBar* recordsBar() const { return m_recordsBar; }

    // Rebuilds the rows from the day's entries; closes the list when none is left.
    void Refill();
    void GetDayListSelectedCount();
    void ApplyColorScheme();
    void ApplyLanguage();

    void dxBarButtonNewClick();
    void dxBarButtonEditClick();
    void dxBarButtonDeleteClick();
    void dxBarButtonMarkCompletedClick();
    void tvAppointmentsCellClick(const QModelIndex& cell);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadGridLayout();
    void SaveGridLayout();
    Qt::CursorShape cursorAt(const QPoint& pos) const;
    QMargins frameMargins() const;

    std::unique_ptr<Ui::TEntriesListFrm> ui;
    TGridView* entriesGrid = nullptr;
    QToolBar* m_recordsBar = nullptr;
    qv::PaintButton* m_closeButton = nullptr; // close button, drawn from the skin
    qv::PaintButton* m_closeGlyph = nullptr;  // close glyph under native colours
    QAction* m_newAction = nullptr;
    QAction* m_editAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_markCompletedAction = nullptr;
    bool m_closeHot = false;
    bool m_closePressed = false;
    QPoint m_dragOffset;
    bool m_moving = false;
    bool m_resizing = false;
    QRect m_pressGeometry;
    QPoint m_pressGlobal;
};

// The open day list, if any.
TEntriesListFrm* entriesListFrm();
