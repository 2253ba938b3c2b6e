#include "editor/RecordPreviewFrm.h"

#include "ui_RecordPreviewFrm.h"

#include "app/Localization.h"
#include "app/PaintHelpers.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/richtext/NoteStream.h"
#include "platform/ui/PaintBox.h"
#include "store/DatabasesDM.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QWindow>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcEditor)

TRecordPreviewFrm* RecordPreviewFrm = nullptr;

TPreviewViewer::TPreviewViewer(QWidget* parent) : qv::RichTextViewer(parent) {
    m_plainClickOpensLinks = false;
}

QRect PlaceEntryPreview(int x, int y, int width, int formHeight, int overflow, int screenHeight, int minHeight) {
    int height = formHeight;
    if (overflow > 0) {
        height += overflow;
        const int room = screenHeight - y;
        if (height > room && room > minHeight) {
            height = room;
        } else if (height > room) {
            if (y - height < 0) {
                height = y;
                y = 0;
            } else {
                y -= height;
            }
        }
    }
    return QRect(x, y, width, height);
}

Qt::CursorShape PreviewSizeCursor(const QPoint& p, const QSize& form, Qt::MouseButtons held) {
    const int W = form.width(), H = form.height(), X = p.x(), Y = p.y();
    if ((held & Qt::LeftButton) && (held & Qt::RightButton) && (held & Qt::MiddleButton))
        return Qt::ArrowCursor;
    Qt::CursorShape c = Qt::ArrowCursor;
    if (((X >= W - 4 && X <= W) || (X >= 0 && X <= 4)) && Y > 20)
        c = Qt::SizeHorCursor;
    if (Y >= H - 4 && Y <= H)
        c = Qt::SizeVerCursor;
    if (Y > H - 10 && X < 10)
        c = Qt::SizeBDiagCursor;
    if (X > W - 10 && Y > H - 10)
        c = Qt::SizeFDiagCursor;
    return c;
}

QString PreviewResizeEdge(Qt::CursorShape shown, const QPoint& p, const QRect& viewer, const QSize& minimum) {
    switch (shown) {
    case Qt::SizeHorCursor:
        if (p.x() >= viewer.left() + viewer.width())
            return QStringLiteral("R");
        if (p.x() < viewer.left())
            return QStringLiteral("L");
        break;
    case Qt::SizeVerCursor:
        if (p.y() >= minimum.height())
            return QStringLiteral("D");
        break;
    case Qt::SizeFDiagCursor:
        if (p.y() >= minimum.height() && p.x() >= minimum.width())
            return QStringLiteral("RD");
        break;
    case Qt::SizeBDiagCursor:
        if (p.y() >= minimum.height() && p.x() < minimum.width())
            return QStringLiteral("LD");
        break;
    default:
        break;
    }
    return {};
}

TRecordPreviewFrm::TRecordPreviewFrm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TRecordPreviewFrm>()) {
    RecordPreviewFrm = this;
    ui->setupUi(this);
    setObjectName(QStringLiteral("RecordPreviewFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    Shape2 = ui->Shape2;
    PaintBox1 = ui->PaintBox1;
    PaintBox2 = ui->PaintBox2;
    Label3 = ui->Label3;
    Image1 = ui->Image1;
    Image7 = ui->Image7;
    cxRichView1 = ui->cxRichView1;

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(pal);
    setAutoFillBackground(true);
    QPalette framePal = Shape2->palette();
    framePal.setColor(QPalette::WindowText, Qt::gray);
    Shape2->setPalette(framePal);
    PaintBox1->onPaint = [this](QPainter& p) { PaintPreviewCaptionBand(p, PaintBox1->rect()); };
    PaintBox2->onPaint = [this](QPainter& p) { PaintPreviewLowerBand(p, PaintBox2->rect()); };
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(12);
    title.setBold(true);
    Label3->setFont(title);
    QPalette titlePal = Label3->palette();
    titlePal.setColor(QPalette::WindowText, QColor(3, 126, 226));
    Label3->setPalette(titlePal);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    Image7->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));

    cxRichView1->setFrameShape(QFrame::NoFrame);
    cxRichView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxRichView1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cxRichView1->setCursorWidth(0);
    QFont body(QStringLiteral("Arial"));
    body.setPixelSize(11);
    cxRichView1->document()->setDefaultFont(body);

    dxBarPopupMenuRTF = new QMenu(this);
    dxBarPopupMenuRTF->setObjectName(QStringLiteral("dxBarPopupMenuRTF"));
    const auto add = [this](const char* name, const QKeySequence& key) {
        QAction* a = dxBarPopupMenuRTF->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut); // the viewer's key filter finds it
        return a;
    };
    dxBarButtonRTFCopy = add("dxBarButtonRTFCopy", QKeySequence(Qt::CTRL | Qt::Key_C));
    dxBarPopupMenuRTF->addSeparator();
    dxBarButtonRTFSaveToFile = add("dxBarButtonRTFSaveToFile", {});
    dxBarButtonRTFSavePicture = add("dxBarButtonRTFSavePicture", {});
    dxBarButtonSaveBackground = add("dxBarButtonSaveBackground", {});
    dxBarPopupMenuRTF->addSeparator();
    dxBarButtonRTFSelectAll = add("dxBarButtonRTFSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(dxBarButtonRTFCopy, &QAction::triggered, this, [this] {
        if (RichTextActionsDM)
            RichTextActionsDM->ViewerCopy(cxRichView1);
    });
    connect(dxBarButtonRTFSaveToFile, &QAction::triggered, this, [this] {
        if (RichTextActionsDM)
            RichTextActionsDM->SaveDocumentAs(cxRichView1);
    });
    connect(dxBarButtonRTFSavePicture, &QAction::triggered, this, [this] {
        if (RichTextActionsDM)
            RichTextActionsDM->SavePictureAs(cxRichView1);
    });
    connect(dxBarButtonSaveBackground, &QAction::triggered, this, [this] {
        if (RichTextActionsDM)
            RichTextActionsDM->SaveBackgroundAs(cxRichView1);
    });
    connect(dxBarButtonRTFSelectAll, &QAction::triggered, this, [this] {
        if (RichTextActionsDM)
            RichTextActionsDM->ViewerSelectAll(cxRichView1);
        else
            cxRichView1->selectAll();
    });
    connect(cxRichView1, &qv::RichTextViewer::contextMenuRequested, this,
            [this](const QPoint& at, bool) { showViewerMenu(at); });
    connect(cxRichView1, &qv::RichTextEditor::linkActivated, this, [](const QString& target) {
        if (RichTextActionsDM)
            RichTextActionsDM->ViewerJump(target);
    });

    setMouseTracking(true);
    Shape2->setMouseTracking(true);
    for (QWidget* w : {static_cast<QWidget*>(Shape2), static_cast<QWidget*>(PaintBox1), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image7)})
        w->installEventFilter(this);
    cxRichView1->installEventFilter(this);
    ApplyLanguage();
}

TRecordPreviewFrm::~TRecordPreviewFrm() {
    releaseCapture();
    if (RecordPreviewFrm == this)
        RecordPreviewFrm = nullptr;
}

void TRecordPreviewFrm::ApplyLanguage() {
    setWindowTitle(ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Details"), QStringLiteral("Details")));
    Label3->setText(windowTitle());
    Label3->setAccessibleName(windowTitle());
    setAccessibleName(windowTitle());
    const QString close = ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Close"), QStringLiteral("Close"));
    Image7->setToolTip(close);
    Image7->setAccessibleName(close);
    const QString section = QStringLiteral("Text Editor Toolbars");
    dxBarButtonRTFCopy->setText(QStringLiteral("&") +
                                ReadLanguageText(section, QStringLiteral("Copy"), QStringLiteral("Copy")));
    dxBarButtonRTFSaveToFile->setText(
        AddEllipsis(ReadLanguageText(section, QStringLiteral("Save To File"), QStringLiteral("Save To File"))));
    dxBarButtonRTFSavePicture->setText(
        AddEllipsis(ReadLanguageText(section, QStringLiteral("Save Picture As"), QStringLiteral("Save Picture As"))));
    dxBarButtonSaveBackground->setText(AddEllipsis(
        ReadLanguageText(section, QStringLiteral("Save Background As"), QStringLiteral("Save Background As"))));
    dxBarButtonRTFSelectAll->setText(
        ReadLanguageText(section, QStringLiteral("Select All"), QStringLiteral("Select All")));
}

void TRecordPreviewFrm::ShowNote(const QByteArray& note, int width, int x, int y) {
    cxRichView1->clear();
    QString error;
    if (!note.isEmpty() && !qv::rt::readNoteStream(cxRichView1->document(), note, &error))
        qCWarning(lcEditor) << "the note cannot be shown:" << error;
    // Lay the note out at the width it will be shown at, then grow by what does not fit.
    resize(std::max(width, minimumWidth()), height());
    // Hidden widgets lay out only when shown: lay out the frame and the viewer's row now.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Shape2)}) {
        w->layout()->invalidate();
        w->layout()->activate();
    }
    // The viewer's own rectangle: its viewport follows only once it is shown.
    const QRect room = cxRichView1->contentsRect();
    QTextDocument* doc = cxRichView1->document();
    doc->setTextWidth(room.width());
    const int overflow = int(std::ceil(doc->size().height())) - room.height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenBottom = screen ? screen->geometry().bottom() + 1 : y + height();
    setGeometry(PlaceEntryPreview(x, y, width, height(), overflow, screenBottom, minimumHeight()));
    show();
    grabMouse();
    m_captured = true;
}

void TRecordPreviewFrm::showEvent(QShowEvent* event) {
    ApplyLanguage();
    FActivated = false;
    QWidget::showEvent(event);
}

void TRecordPreviewFrm::releaseCapture() {
    if (m_captured || m_moving) {
        m_captured = false;
        releaseMouse();
    }
}

void TRecordPreviewFrm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FActivated = true;
        else if (FActivated)
            close();
    }
    QWidget::changeEvent(event);
}

void TRecordPreviewFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TRecordPreviewFrm::mousePressEvent(QMouseEvent* event) {
    if (!m_captured) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) {
        close();
        return;
    }
    // The first press inside ends the capture and goes on to the control under it.
    releaseCapture();
    QWidget* target = childAt(p);
    if (!target)
        return;
    QMouseEvent forwarded(QEvent::MouseButtonPress, target->mapFrom(this, p), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers());
    QApplication::sendEvent(target, &forwarded);
}

void TRecordPreviewFrm::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (m_moving) {
        if (event->buttons() & Qt::LeftButton) {
            move(event->globalPosition().toPoint() - m_moveOffset);
        } else {
            m_moving = false;
            releaseMouse();
        }
        return;
    }
    if (m_captured) {
        const QRect viewer(cxRichView1->mapTo(this, QPoint(0, 0)), cxRichView1->size());
        if (p.x() > viewer.left() && p.y() > viewer.top() && p.x() < viewer.right() && p.y() < viewer.bottom()) {
            // The viewer takes the mouse from here on.
            releaseCapture();
            raise();
            return;
        }
    }
    setCursor(PreviewSizeCursor(p, size(), event->buttons()));
    QWidget::mouseMoveEvent(event);
}

void TRecordPreviewFrm::mouseReleaseEvent(QMouseEvent* event) {
    if (m_moving && event->button() == Qt::LeftButton) {
        m_moving = false;
        releaseMouse();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TRecordPreviewFrm::startMove(const QPoint& globalPos) {
    releaseCapture();
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // Without a window manager that moves windows for us, follow the pointer ourselves.
    m_moving = true;
    m_moveOffset = globalPos - pos();
    grabMouse();
}

bool TRecordPreviewFrm::frameMouse(QMouseEvent* event) {
    const QPoint p = Shape2->mapTo(this, event->position().toPoint());
    const int minW = minimumWidth(), minH = minimumHeight();
    switch (event->type()) {
    case QEvent::MouseMove:
        if ((event->buttons() & Qt::LeftButton) && !FResizeEdge.isEmpty()) {
            QRect g = geometry();
            const QString& edge = FResizeEdge;
            if (edge == QLatin1String("R"))
                g.setWidth(p.x());
            if (edge == QLatin1String("D"))
                g.setHeight(p.y());
            if (edge == QLatin1String("RD") && p.x() >= minW)
                g.setWidth(p.x());
            if ((edge == QLatin1String("RD") || edge == QLatin1String("LD")) && p.y() >= minH)
                g.setHeight(p.y());
            if ((edge == QLatin1String("L") || edge == QLatin1String("LD")) && g.width() - p.x() >= minW)
                g.setLeft(g.left() + p.x());
            g.setWidth(std::max(g.width(), minW));
            g.setHeight(std::max(g.height(), minH));
            setGeometry(g);
            return true;
        }
        Shape2->setCursor(PreviewSizeCursor(p, size(), event->buttons()));
        return false;
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) {
            const QRect viewer(cxRichView1->mapTo(this, QPoint(0, 0)), cxRichView1->size());
            const QString edge = PreviewResizeEdge(Shape2->cursor().shape(), p, viewer, minimumSize());
            if (!edge.isEmpty())
                FResizeEdge = edge;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TRecordPreviewFrm::viewerKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_F1) {
        keyPressEvent(event);
        return true;
    }
    const bool fKey = key >= Qt::Key_F1 && key <= Qt::Key_F12;
    if (!fKey && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    QAction* a = TRichTextActionsDM::FindShortcutButton(dxBarPopupMenuRTF->actions(), key, event->modifiers());
    if (!a)
        return false;
    if (RichTextActionsDM)
        RichTextActionsDM->UpdateViewerMenu(cxRichView1, dxBarButtonRTFSaveToFile, dxBarButtonSaveBackground,
                                            dxBarButtonRTFSavePicture, dxBarButtonRTFCopy);
    if (a->isEnabled())
        a->trigger();
    return true;
}

void TRecordPreviewFrm::showViewerMenu(const QPoint& globalPos) {
    if (RichTextActionsDM)
        RichTextActionsDM->UpdateViewerMenu(cxRichView1, dxBarButtonRTFSaveToFile, dxBarButtonSaveBackground,
                                            dxBarButtonRTFSavePicture, dxBarButtonRTFCopy);
    dxBarPopupMenuRTF->popup(globalPos);
}

bool TRecordPreviewFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == cxRichView1) {
        if (t == QEvent::KeyPress)
            return viewerKey(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (watched == Shape2)
        return frameMouse(me);
    if (t != QEvent::MouseButtonPress || me->button() != Qt::LeftButton)
        return false;
    if (watched == Image7) {
        close();
        return true;
    }
    startMove(me->globalPosition().toPoint()); // the caption band, its title and picture
    return true;
}

void ShowEntryPreviewOfRow(QTableView* view, int x, int y) {
    auto* grid = qobject_cast<TGridView*>(view);
    const bool known =
        grid && ((mainFrm() && grid == mainFrm()->cxGrid1) || (entriesListFrm() && grid == entriesListFrm()->cxGrid1));
    if (!known || !grid->currentIndex().isValid())
        return;
    const QString id = entries::rowKey(grid, grid->currentIndex().row()).DatabaseID;
    if (id.isEmpty() || !databasesDM())
        return;
    QByteArray note;
    try {
        qv::db::Table& t = databasesDM()->ADOTableCalendar;
        t.refresh();
        bool ok = false;
        const qint64 key = id.toLongLong(&ok);
        if (!ok || !t.locate(key))
            return;
        note = t.value(QStringLiteral("Description")).toByteArray();
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "cannot read the note of entry" << id << ":" << e.what();
        return;
    }
    if (!RecordPreviewFrm)
        new TRecordPreviewFrm;
    RecordPreviewFrm->ShowNote(note, grid->contentsRect().width(), x, y);
}

void RegisterEntryPreview() {
    class TEntryPreview : public EntryPreviewServices {
    public:
        void ShowEntryPreview(QTableView* view, int x, int y) override { ShowEntryPreviewOfRow(view, x, y); }
    };
    static TEntryPreview preview;
    qv::app::setEntryPreview(&preview);
}
