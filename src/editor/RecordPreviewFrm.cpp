/*
 * Shows the note of the selected grid row in a frameless popup that sizes itself to the text.
 * ShowEntryPreviewOfRow reads the note from the table and hands it to the one open window,
 * creating that window when there is none. ShowNote then measures the text, shortens very long
 * paragraphs, places the window in the room above or below the row, shows it and grabs the mouse.
 * While that grab lasts, a press outside closes the popup; afterwards losing activation does. The
 * frame, caption and viewer pass their mouse and key events through eventFilter, which turns them
 * into resizing, moving, closing or menu commands.
 */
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
#include "platform/richtext/RichText.h"
#include "platform/ui/PaintBox.h"
#include "store/DatabasesDM.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QPointer>
#include <QTableView>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>

#include <cmath>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcEditor)

namespace {

// The program's one preview while it is open.
QPointer<TRecordPreviewFrm>& openPreview() {
    // A QPointer turns null by itself when the window is deleted on close, so the next request
    // builds a new window instead of using a dangling pointer.
    static QPointer<TRecordPreviewFrm> preview;
    return preview;
}

} // namespace

// Null while no preview is open, so callers have to test the result.
TRecordPreviewFrm* recordPreviewForm() {
    return openPreview().data();
}

TPreviewViewer::TPreviewViewer(QWidget* parent) : qv::RichTextViewer(parent) {
    m_plainClickOpensLinks = false;
}

// The popup starts at row position y and grows by overflow; with no overflow the rectangle comes
// back as given. Take formHeight 200, overflow 300, screenHeight 1000 and minHeight 100. At y 700
// the wanted 500 exceeds the 300 left, which is still above the minimum, so the height becomes
// 300. At y 950 just 50 is left, so the popup goes above: y becomes 450 and the height stays 500.
QRect PlaceEntryPreview(int x, int y, int width, int formHeight, int overflow, int screenHeight, int minHeight) {
    int height = formHeight;
    if (overflow > 0) {
        height += overflow;
        const int room = screenHeight - y;
        if (height > room && room > minHeight) {
            height = room;
        } else if (height > room) {
            // Above the row there are y pixels. A taller popup is cut to those and starts at the
            // top of the screen, so its lower edge still meets the row.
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

// Later tests override earlier ones, so the order matters: sides, then bottom, then the two lower
// corners. On a 300 x 200 form, (2, 100) gives the horizontal cursor, (150, 198) the vertical one,
// and (5, 195), which also passes the bottom test's neighbourhood, ends as the left diagonal.
Qt::CursorShape PreviewSizeCursor(const QPoint& p, const QSize& form, Qt::MouseButtons held) {
    const int W = form.width(), H = form.height(), X = p.x(), Y = p.y();
    if ((held & Qt::LeftButton) && (held & Qt::RightButton) && (held & Qt::MiddleButton))
        return Qt::ArrowCursor;
    Qt::CursorShape c = Qt::ArrowCursor;
    // The top 20 pixels are left out, so the sides of the caption do not offer resizing.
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

// Turns the cursor on show into the edge letters that frameMouse drags by: L, R, D, or a pair for
// a corner. Empty means the press starts no resize. The vertical and corner cases also compare the
// point with the minimum size.
QString PreviewResizeEdge(Qt::CursorShape shown, const QPoint& p, const QRect& viewer, const QSize& minimum) {
    switch (shown) {
    case Qt::SizeHorCursor:
        // left() + width() is the first column past the viewer; QRect::right() would be one less.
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
      m_ui(std::make_unique<Ui::TRecordPreviewFrm>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("RecordPreviewFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The popup must not take the focus from the grid when it appears. It therefore starts
    // inactive, which is why changeEvent waits for a first activation before it closes on losing
    // it.
    setAttribute(Qt::WA_ShowWithoutActivating);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(pal);
    setAutoFillBackground(true);
    QPalette framePal = m_ui->frame->palette();
    framePal.setColor(QPalette::WindowText, Qt::gray);
    m_ui->frame->setPalette(framePal);
    m_ui->captionBand->onPaint = [this](QPainter& p) { PaintPreviewCaptionBand(p, m_ui->captionBand->rect()); };
    m_ui->lowerBand->onPaint = [this](QPainter& p) { PaintPreviewLowerBand(p, m_ui->lowerBand->rect()); };
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(12);
    title.setBold(true);
    m_ui->titleLabel->setFont(title);
    QPalette titlePal = m_ui->titleLabel->palette();
    titlePal.setColor(QPalette::WindowText, QColor(3, 126, 226));
    m_ui->titleLabel->setPalette(titlePal);
    m_ui->noteIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    m_ui->closeIcon->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));

    m_ui->noteViewer->setFrameShape(QFrame::NoFrame);
    m_ui->noteViewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ui->noteViewer->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A width of zero hides the text caret.
    m_ui->noteViewer->setCursorWidth(0);
    QFont body(QStringLiteral("Arial"));
    body.setPixelSize(11);
    m_ui->noteViewer->document()->setDefaultFont(body);

    dxBarPopupMenuRTF = new QMenu(this);
    dxBarPopupMenuRTF->setObjectName(QStringLiteral("dxBarPopupMenuRTF"));
    // Actions are created without text; ApplyLanguage fills it in. The object name and shortcut
    // are set here because they do not depend on the language.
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
            RichTextActionsDM->ViewerCopy(m_ui->noteViewer);
    });
    connect(dxBarButtonRTFSaveToFile, &QAction::triggered, this, &TRecordPreviewFrm::saveNote);
    connect(dxBarButtonRTFSavePicture, &QAction::triggered, this, [this] {
        if (RichTextActionsDM)
            RichTextActionsDM->SavePictureAs(m_ui->noteViewer);
    });
    connect(dxBarButtonSaveBackground, &QAction::triggered, this, [this] {
        if (RichTextActionsDM)
            RichTextActionsDM->SaveBackgroundAs(m_ui->noteViewer);
    });
    connect(dxBarButtonRTFSelectAll, &QAction::triggered, this, [this] {
        if (RichTextActionsDM)
            RichTextActionsDM->ViewerSelectAll(m_ui->noteViewer);
        else
            m_ui->noteViewer->selectAll();
    });
    connect(m_ui->noteViewer, &qv::RichTextViewer::contextMenuRequested, this,
            [this](const QPoint& at, bool) { showViewerMenu(at); });
    connect(m_ui->noteViewer, &qv::RichTextEditor::linkActivated, this, [](const QString& target) {
        if (RichTextActionsDM)
            RichTextActionsDM->ViewerJump(target);
    });

    // Without tracking, move events arrive only while a button is held, and the resize cursor
    // could not follow a pointer that merely hovers.
    setMouseTracking(true);
    m_ui->frame->setMouseTracking(true);
    for (QWidget* w : {static_cast<QWidget*>(m_ui->frame), static_cast<QWidget*>(m_ui->captionBand),
                       static_cast<QWidget*>(m_ui->titleLabel), static_cast<QWidget*>(m_ui->noteIcon),
                       static_cast<QWidget*>(m_ui->closeIcon)})
        w->installEventFilter(this);
    m_ui->noteViewer->installEventFilter(this);
    // Has to come after the menu is built, since it writes to the action pointers.
    ApplyLanguage();
}

// Gives the mouse back if the window goes while it still holds the grab.
TRecordPreviewFrm::~TRecordPreviewFrm() {
    releaseCapture();
}

// Runs at the end of the constructor and again on each show, so a window that is shown again picks
// up the current language.
void TRecordPreviewFrm::ApplyLanguage() {
    setWindowTitle(ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Details"), QStringLiteral("Details")));
    m_ui->titleLabel->setText(windowTitle());
    m_ui->titleLabel->setAccessibleName(windowTitle());
    setAccessibleName(windowTitle());
    const QString close = ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Close"), QStringLiteral("Close"));
    m_ui->closeIcon->setToolTip(close);
    m_ui->closeIcon->setAccessibleName(close);
    // The note and the icon that marks it, heard in the language too.
    const QString note = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Note"), QStringLiteral("Note"));
    m_ui->noteViewer->setAccessibleName(note);
    m_ui->noteIcon->setAccessibleName(note);
    const QString section = QStringLiteral("Text Editor Toolbars");
    // The ampersand makes the first letter of the translated word the menu mnemonic: "Copy"
    // becomes "&Copy".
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

namespace {

// What marks the end of a paragraph cut short in the preview.
constexpr char16_t kCutMark = u'\u2026';

// The end of the last whole cluster of text within its first keep characters.
qsizetype clusterEnd(const QString& text, qsizetype keep) {
    // A window around the cut is enough to find a cluster's end: none is longer than that.
    constexpr qsizetype kReach = 64;
    // For keep 4096 the window starts at 4032 and holds up to 128 characters, with the cut at
    // position 64 in it. For keep 10 it starts at 0. The boundary search thus costs the same
    // however long the paragraph is.
    const qsizetype from = std::max<qsizetype>(0, keep - kReach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(from, 2 * kReach));
    finder.setPosition(keep - from);
    // The position may fall inside a surrogate pair or between a letter and its combining mark.
    // Stepping back keeps the cluster out whole rather than leaving half of it before the cut
    // mark.
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return from + std::max<qsizetype>(0, finder.position());
}

// Cuts every paragraph of doc after its first keep characters and marks the cut; true when one was
// cut. Nothing is laid out while it cuts.
bool cutParagraphs(QTextDocument* doc, qsizetype keep) {
    bool cut = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // QTextBlock::length() counts the paragraph separator too, so one is taken off to get the
        // length of the text.
        const int length = b.length() - 1;
        if (length <= keep)
            continue;
        QTextCursor c(b);
        c.setPosition(b.position() + int(clusterEnd(b.text(), keep)));
        // The selection ends before the paragraph separator. Removing that as well would join this
        // paragraph to the next one.
        c.setPosition(b.position() + length, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        // In the look of the text it follows.
        c.insertText(QString(QChar(kCutMark)));
        cut = true;
    }
    return cut;
}

// Uses the same measure as cutParagraphs, so a false result means that cutParagraphs would leave
// the document as it is. PreviewCopy relies on this to skip the clone.
bool hasParagraphLongerThan(const QTextDocument& doc, qsizetype keep) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.length() - 1 > keep)
            return true;
    return false;
}

// The height doc takes at width, counted only as far as limit (below it, exact).
double boundedHeight(QTextDocument* doc, double width, double limit) {
    // Done before the first layout, because the handlers supply the sizes of the embedded objects
    // that the layout asks for.
    qv::rt::registerObjectHandlers(doc);
    doc->setTextWidth(width);
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // The layout works on demand, as far as the block asked about, so stopping early spares the
    // rest. With limit 800 and paragraphs ending at 300, 620 and 900, the result is 900 and what
    // follows is not measured. The result may therefore exceed limit.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (layout->blockBoundingRect(b).bottom() >= limit)
            return layout->blockBoundingRect(b).bottom();
    return doc->size().height();
}

} // namespace

// Takes ownership of the note and returns either that same document, uncut, or a shortened clone.
// For width 400 and limit 900 the first keep is 400 * 900 / 16 = 22500, then 90000, and so on.
// Each round clones from the uncut note, so a longer keep recovers text that the previous round
// dropped. The loop ends when the height reaches limit or no paragraph is longer than keep.
std::unique_ptr<QTextDocument> PreviewCopy(std::unique_ptr<QTextDocument> note, double width, double limit,
                                           double* height, bool* cut) {
    *cut = false;
    // A letter takes some 3 x 13 pixels at the least: a paragraph cut to this many fills the room
    // when it is unbroken. The cut is made longer until what is left reaches limit or nothing is cut.
    for (qsizetype keep = std::max<qsizetype>(4096, qsizetype(width * limit / 16));; keep *= 4) {
        if (!hasParagraphLongerThan(*note, keep)) {
            // Measured as it will be shown: from here on, the viewer's width and layout.
            *height = boundedHeight(note.get(), width, limit);
            // boundedHeight stored its width as the page size. Clearing it lets the viewer set the
            // width of its own viewport.
            note->setPageSize(QSizeF(0, 0));
            return note;
        }
        std::unique_ptr<QTextDocument> copy(qv::rt::cloneDocument(note.get()));
        // The clone is measured in place of the note, so it needs the same font and text option;
        // other metrics would give the popup a wrong height.
        copy->setDefaultFont(note->defaultFont());
        copy->setDefaultTextOption(note->defaultTextOption());
        cutParagraphs(copy.get(), keep);
        *height = boundedHeight(copy.get(), width, limit);
        if (*height >= limit) {
            *cut = true;
            copy->setPageSize(QSizeF(0, 0));
            return copy;
        }
    }
}

// The order of steps matters: the width is settled first because the note's height depends on it,
// the place follows from that height, and the document goes into the viewer after the window has
// its final size. The point x, y is where the popup's top left corner goes unless it has to open
// above the row.
void TRecordPreviewFrm::ShowNote(const QByteArray& note, int width, int x, int y) {
    TPreviewViewer* viewer = m_ui->noteViewer;
    // The note is read into a document of its own, laid out by nothing until it is measured.
    auto whole = std::make_unique<QTextDocument>();
    whole->setDefaultFont(viewer->document()->defaultFont());
    whole->setDefaultTextOption(viewer->document()->defaultTextOption());
    whole->setPageSize(QSizeF(0, 0));
    QString error;
    // An empty note skips the reader and shows an empty page. A failed read is logged and cleared,
    // so that a half-read note is not shown as if it were complete.
    if (!note.isEmpty() && !qv::rt::readNoteStream(whole.get(), note, &error)) {
        qCWarning(lcEditor) << "the note cannot be shown:" << error;
        whole->clear();
    }
    // Sized at the width it will be shown at: grown by what does not fit.
    resize(std::max(width, minimumWidth()), height());
    // Hidden widgets lay out only when shown: lay out the frame and the viewer's row now.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_ui->frame)}) {
        w->layout()->invalidate();
        w->layout()->activate();
    }
    // The viewer's own rectangle: its viewport follows only once it is shown.
    const QRect room = viewer->contentsRect();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // QRect::bottom() is the last row inside the rectangle, so one is added: a screen 1080 high
    // starting at 0 gives 1080, not 1079. Without a screen the popup's own lower edge stands in,
    // which leaves no room to grow downwards.
    const int screenBottom = screen ? screen->geometry().bottom() + 1 : y + height();
    // No popup is taller than the room above or below the row: a note past that is measured no further.
    const double limit = std::max(screenBottom - y, y) - height() + room.height() + 1;
    // A popup that shows a screen lays out a screen: the viewer gets a copy with each paragraph cut to
    // what could fill it, the note itself stays whole in the editor.
    double noteHeight = 0;
    bool cut = false;
    std::unique_ptr<QTextDocument> shown = PreviewCopy(std::move(whole), room.width(), limit, &noteHeight, &cut);
    // The original bytes are kept just for a shortened note. An empty m_wholeNote tells saveNote
    // that the viewer holds everything.
    m_wholeNote = cut ? note : QByteArray();
    // With screen 1080, y 300, form 200 and viewer 150 high, limit is 780 - 200 + 150 + 1 = 731. A
    // note that reaches it overflows by 581 and asks for 781, one more than the 780 available, so
    // a measurement stopped at limit still makes the popup fill its room.
    const int overflow = int(std::ceil(noteHeight)) - room.height();
    const QRect placed = PlaceEntryPreview(x, y, width, height(), overflow, screenBottom, minimumHeight());
    // A note that does not fit shows the scroll bar from the first, so that its coming does not have the
    // note laid out a second time.
    const bool scrolls = placed.height() - height() < overflow;
    viewer->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    setGeometry(placed);
    show();
    // Ownership leaves the unique_ptr here and passes to the viewer.
    QTextDocument* doc = shown.release();
    viewer->adoptDocument(doc);
    // It opens at the note's start.
    viewer->setTextCursor(QTextCursor(doc));
    viewer->verticalScrollBar()->setValue(0);
    // Back to showing the bar on demand, so it can go when the user makes the window large enough.
    viewer->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt lets only a visible widget grab the mouse, so this follows show(). The grab is what
    // brings presses outside the window to mousePressEvent.
    grabMouse();
    m_captured = true;
}

// Saves the viewer's document, or a fresh reading of m_wholeNote when the viewer holds a shortened
// copy. If that reading fails, it is logged and nothing is saved, rather than writing the cut
// text.
void TRecordPreviewFrm::saveNote() {
    if (!RichTextActionsDM)
        return;
    if (m_wholeNote.isEmpty()) {
        RichTextActionsDM->SaveDocumentAs(m_ui->noteViewer);
        return;
    }
    // What the viewer shows is cut; the file gets the note whole.
    QTextDocument whole;
    QString error;
    if (!qv::rt::readNoteStream(&whole, m_wholeNote, &error)) {
        qCWarning(lcEditor) << "the note cannot be read to be saved:" << error;
        return;
    }
    RichTextActionsDM->SaveDocumentAs(m_ui->noteViewer, &whole);
}

void TRecordPreviewFrm::showEvent(QShowEvent* event) {
    ApplyLanguage();
    FActivated = false;
    QWidget::showEvent(event);
}

// Does nothing unless this window holds the mouse for the popup capture or for a move, so it can
// be called at any point.
void TRecordPreviewFrm::releaseCapture() {
    if (m_captured || m_moving) {
        m_captured = false;
        releaseMouse();
    }
}

// A popup that has not been active yet ignores deactivation. Once it has been active, switching to
// another window closes it.
void TRecordPreviewFrm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FActivated = true;
        else if (FActivated)
            close();
    }
    // close() deletes the window later, from the event loop, so the event can still go to the base
    // class here.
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

// While the mouse is captured, presses anywhere come here in window coordinates, so negative or
// oversized values mean outside.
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
    // The grab sent the press to the window instead of the control, so it is sent again with its
    // position mapped to that control. It passes through eventFilter like a direct press: a first
    // click on the close icon closes, and one on the caption starts a move.
    QMouseEvent forwarded(QEvent::MouseButtonPress, target->mapFrom(this, p), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers());
    QApplication::sendEvent(target, &forwarded);
}

void TRecordPreviewFrm::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (m_moving) {
        if (event->buttons() & Qt::LeftButton) {
            // The offset from startMove keeps the same spot of the window under the pointer.
            move(event->globalPosition().toPoint() - m_moveOffset);
        } else {
            // The button is already up although no release was seen, so the move ends here;
            // otherwise the window would keep the mouse.
            m_moving = false;
            releaseMouse();
        }
        return;
    }
    // The capture lasts until the pointer first enters the viewer. From then on the viewer gets
    // its own mouse events for selecting, scrolling and links.
    if (m_captured) {
        const QRect viewer(m_ui->noteViewer->mapTo(this, QPoint(0, 0)), m_ui->noteViewer->size());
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

// The popup's capture has to go first, or it would keep the mouse from the system move.
void TRecordPreviewFrm::startMove(const QPoint& globalPos) {
    releaseCapture();
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // Without a window manager that moves windows for us, follow the pointer ourselves.
    m_moving = true;
    // With the pointer at (520, 310) and the window at (500, 300) the offset is (20, 10); moving
    // the pointer to (600, 400) puts the window at (580, 390).
    m_moveOffset = globalPos - pos();
    grabMouse();
}

// Handles the frame's mouse events; true means the event is used up. Positions are mapped to
// window coordinates, which the cursor and edge functions expect. A press picks the edge and later
// moves with the left button down resize by it.
bool TRecordPreviewFrm::frameMouse(QMouseEvent* event) {
    const QPoint p = m_ui->frame->mapTo(this, event->position().toPoint());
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
            // setLeft moves the left edge and leaves the right one in place. For a window at 500
            // and 300 wide, p.x() of -20 moves the left edge to 480 and makes the width 320.
            if ((edge == QLatin1String("L") || edge == QLatin1String("LD")) && g.width() - p.x() >= minW)
                g.setLeft(g.left() + p.x());
            // Brings a size dragged below the minimum back up to it, keeping the top left corner.
            g.setWidth(std::max(g.width(), minW));
            g.setHeight(std::max(g.height(), minH));
            setGeometry(g);
            return true;
        }
        m_ui->frame->setCursor(PreviewSizeCursor(p, size(), event->buttons()));
        return false;
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) {
            const QRect viewer(m_ui->noteViewer->mapTo(this, QPoint(0, 0)), m_ui->noteViewer->size());
            // The edge depends on the cursor that the last hover move set on the frame, so the
            // press does what the cursor announced.
            const QString edge = PreviewResizeEdge(m_ui->frame->cursor().shape(), p, viewer, minimumSize());
            if (!edge.isEmpty())
                FResizeEdge = edge;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Runs the popup menu's shortcuts from the viewer, since their widget context keeps Qt from firing
// them there. Plain keys without Ctrl or Shift go on to the viewer, except Escape and the function
// keys.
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
    // The menu may not have been opened since the selection changed, so the enabled states are
    // brought up to date before one is tested.
    if (RichTextActionsDM)
        RichTextActionsDM->UpdateViewerMenu(m_ui->noteViewer, dxBarButtonRTFSaveToFile, dxBarButtonSaveBackground,
                                            dxBarButtonRTFSavePicture, dxBarButtonRTFCopy);
    // A disabled action does not run, yet its key still counts as handled and does not reach the
    // viewer.
    if (a->isEnabled())
        a->trigger();
    return true;
}

void TRecordPreviewFrm::showViewerMenu(const QPoint& globalPos) {
    if (RichTextActionsDM)
        RichTextActionsDM->UpdateViewerMenu(m_ui->noteViewer, dxBarButtonRTFSaveToFile, dxBarButtonSaveBackground,
                                            dxBarButtonRTFSavePicture, dxBarButtonRTFCopy);
    dxBarPopupMenuRTF->popup(globalPos);
}

// True stops the event from reaching the watched widget. Keys of the viewer go to viewerKey and
// mouse events of the frame to frameMouse; on the remaining widgets just a left press acts.
bool TRecordPreviewFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == m_ui->noteViewer) {
        if (t == QEvent::KeyPress)
            return viewerKey(static_cast<QKeyEvent*>(event));
        return false;
    }
    // The cast below is valid for mouse events alone, so other types have to leave here.
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (watched == m_ui->frame)
        return frameMouse(me);
    if (t != QEvent::MouseButtonPress || me->button() != Qt::LeftButton)
        return false;
    if (watched == m_ui->closeIcon) {
        close();
        return true;
    }
    startMove(me->globalPosition().toPoint()); // the caption band, its title and picture
    return true;
}

// Answers for the main window's grid and the entries list's grid; another view, no current row or
// an empty key shows nothing.
void ShowEntryPreviewOfRow(QTableView* view, int x, int y) {
    auto* grid = qobject_cast<TGridView*>(view);
    const bool known = grid && ((mainFrm() && grid == mainFrm()->gridView()) ||
                                (entriesListFrm() && grid == entriesListFrm()->gridView()));
    if (!known || !grid->currentIndex().isValid())
        return;
    const QString id = entries::rowKey(grid, grid->currentIndex().row()).DatabaseID;
    if (id.isEmpty() || !databasesDM())
        return;
    QByteArray note;
    try {
        qv::db::Table& t = databasesDM()->ADOTableCalendar;
        // The table is refreshed before the lookup, so the preview shows the stored note as it is
        // now. value() reads the row that locate() found, so the order has to stay.
        t.refresh();
        bool ok = false;
        const qint64 key = id.toLongLong(&ok);
        // A key that is not a number, or one that is no longer in the table, leaves the screen as
        // it was.
        if (!ok || !t.locate(key))
            return;
        note = t.value(QStringLiteral("Description")).toByteArray();
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "cannot read the note of entry" << id << ":" << e.what();
        return;
    }
    // An open preview is reused for the new note. A new one has no parent and deletes itself on
    // closing.
    if (!openPreview())
        openPreview() = new TRecordPreviewFrm;
    openPreview()->ShowNote(note, grid->contentsRect().width(), x, y);
}

void RegisterEntryPreview() {
    class TEntryPreview : public EntryPreviewServices {
    public:
        void ShowEntryPreview(QTableView* view, int x, int y) override { ShowEntryPreviewOfRow(view, x, y); }
    };
    // The service keeps a bare pointer to this object, so it is static and outlives the call.
    static TEntryPreview preview;
    qv::app::setEntryPreview(&preview);
}
