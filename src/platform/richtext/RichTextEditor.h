#pragma once

#include "platform/richtext/RichText.h"

#include <QLineF>
#include <QPointer>
#include <QUrl>
#include <QTextEdit>
#include <QWidget>

#include <optional>

namespace qv {

// The characters that end a word in a note editor: tab and the usual set of 35 blanks and punctuation.
bool isWordDelimiter(QChar c);

// Live spelling asks this for each paragraph it shows; the spelling layer answers.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    // The misspelt ranges (start, length) of one paragraph's text.
    virtual QList<QPair<int, int>> misspellings(const QString& paragraph) const = 0;
};

// MIME type of the native note stream on the clipboard (lossless between our editors).
inline constexpr char NoteMimeType[] = "application/x-quorvel-note";

// The note editor. Mechanisms only; what to do with them (AutoCorrect, link detection, picture fitting)
// belongs to the command module, which listens to the signals.
class RichTextEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextEditor(QWidget* parent = nullptr);
    ~RichTextEditor() override;

    // Replaces the document by a note stream; false (and an empty document) when it cannot be read.
    bool loadNoteStream(const QByteArray& data, QString* error = nullptr);
    // Shows doc, a note read elsewhere (rt::readNoteStream into a document of its own, since moved to
    // this editor's thread), in place of the current document, as loadNoteStream would have shown it.
    // The editor owns it; a current document the editor owned is deleted.
    void adoptDocument(QTextDocument* doc);
    QByteArray noteStream() const;

    // One undo step for everything done while it lives.
    class UndoGroup {
    public:
        explicit UndoGroup(QTextEdit* editor) : m_cursor(editor->textCursor()) { m_cursor.beginEditBlock(); }
        ~UndoGroup() { m_cursor.endEditBlock(); }
        UndoGroup(const UndoGroup&) = delete;
        UndoGroup& operator=(const UndoGroup&) = delete;

    private:
        QTextCursor m_cursor;
    };

    // Soft page-break marks: dashed lines above the given positions (Paginator::pageStarts) until the
    // document is edited or replaced, since any edit moves the pages.
    void setSoftPageBreaks(const QList<int>& positions);
    QList<int> softPageBreaks() const;
    void clearSoftPageBreaks();

    // Dotted lines where a table draws no border of its own; on by default, never printed.
    void setShowGridLines(bool on);
    bool showGridLines() const { return m_showGridLines; }

    // The hint shown over links ("CTRL + Click to follow link").
    void setLinkHint(const QString& hint) { m_linkHint = hint; }
    QString linkHint() const { return m_linkHint; }

    // Live spelling: marks from the checker, kept up to date paragraph by paragraph as the text changes;
    // nullptr removes every mark at once. Setting it again re-checks the whole document.
    void setSpellChecker(const SpellChecker* checker);
    // The live-spelling marks (start, length) in document positions.
    QList<QPair<int, int>> spellingMarks() const;
    const SpellChecker* spellChecker() const { return m_spell; }

    // The document position under a viewport point, or -1.
    int positionAt(const QPoint& viewportPos) const;
    // Link target (tag, else href) at a viewport point, or "".
    QString linkAt(const QPoint& viewportPos) const;
    // The picture character at a viewport point, or -1.
    int pictureAt(const QPoint& viewportPos) const;

    // A caret at the end (or start) of a link takes the format of the text around the link, so that
    // what is typed next is no part of it. Typing, pasting text and input methods do this themselves.
    void leaveLinkAtCaret();

    // Pastes what the data holds, as a paste from the clipboard would, in one undo step.
    void pasteMimeData(const QMimeData* source) { insertFromMimeData(source); }

    // The target of the link under the mouse (for tests and the status bar).
    QString hoveredLink() const { return m_hoverTarget; }

signals:
    // A word delimiter or Enter was typed; emitted before it is inserted. Enter gives '\r'.
    void wordEnded(QChar delimiter);
    // Ctrl+click on a link in an editor, a plain click in a read-only viewer.
    void linkActivated(const QString& target);
    void checkBoxToggled(int position);
    // Pictures were inserted by a paste or a drop, in [first, last] document positions.
    void picturesInserted(int first, int last);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

    // Links open on a plain click (viewer) or Ctrl+click (editor).
    bool m_plainClickOpensLinks = false;

private:
    // Pasted picture bytes (image/gif, image/jpeg, image/png), taken as they are.
    static bool insertPictureBytes(QTextCursor& c, const QMimeData* source);
    // Local pictures by their file's bytes, anything else as a link.
    static bool insertUrls(QTextCursor& c, const QList<QUrl>& urls);
    void attachDocument();
    // Our pictures and check boxes in doc's layout, and the horizontal bar following its size.
    void attachLayout(QTextDocument* doc);
    void setHover(const QString& target, int start, int end, TColor color);
    // Checks the paragraphs a change touched (all of them for the whole document) and repaints when
    // their marks changed.
    void recheckSpelling(int from, int removed, int added);
    // The wavy lines under the marks in a clip, in document coordinates.
    QList<QLineF> spellingLines(const QRectF& clip) const;
    void keepCaretLayout();
    void fitHorizontalBar(const QSizeF& documentSize);

    QString m_linkHint;
    const SpellChecker* m_spell = nullptr;
    QMetaObject::Connection m_spellWatch;
    QTextCursor m_caretLayout; // in the paragraph whose shaped text is kept
    QString m_hoverTarget;
    QPointer<QTextDocument> m_attached;
    QList<int> m_softBreaks;
    QPointer<QTextDocument> m_softBreaksDoc;
    QMetaObject::Connection m_softBreaksEdit;
    QMetaObject::Connection m_sizeWatch;
    bool m_roundingBarHidden = false;
    bool m_showGridLines = true;
};

// The read-only viewer: no caret, a click follows a link, and a right click remembers the picture under
// it. The remembered picture is a copy that is dropped whenever the document changes, so it can never
// refer into a document that is gone.
class RichTextViewer : public RichTextEditor {
    Q_OBJECT
public:
    explicit RichTextViewer(QWidget* parent = nullptr);
    ~RichTextViewer() override;

    const std::optional<rt::Picture>& rememberedPicture() const { return m_picture; }
    void forgetPicture() { m_picture.reset(); }

signals:
    // A right press: where, and whether it remembered a picture.
    void contextMenuRequested(const QPoint& globalPos, bool onPicture);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::optional<rt::Picture> m_picture;
};

// The format painter: takes the character and paragraph format at one place and puts them on another.
class FormatPainter {
public:
    void pick(const QTextCursor& at);
    // Applies the held formats to the selection (character) and its paragraphs; false when none is held.
    bool apply(QTextCursor& target) const;
    bool holds() const { return m_holds; }
    void clear() { m_holds = false; }

private:
    bool m_holds = false;
    QTextCharFormat m_char;
    QTextBlockFormat m_block;
};

// A ruler above an editor showing the current paragraph's tab stops. A click adds a left tab there; a
// marker dragged off the ruler is removed. Changes are undoable edits of the paragraph.
class TabRuler : public QWidget {
    Q_OBJECT
public:
    enum class TabAlign { Left, Center, Right, Decimal, Bar };
    struct TabStop {
        double position = 0;
        TabAlign align = TabAlign::Left;
    };

    explicit TabRuler(RichTextEditor* editor, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Ruler x (widget pixels) of a tab position, and back.
    double toRuler(double tabPos) const;
    double toTab(double rulerX) const;

    // The current paragraph's stops, bar tabs included, by position; indexes below count in this list.
    QList<TabStop> tabStops() const;
    // The stop whose marker is at ruler x (within 3 pixels), or -1.
    int tabAt(double rulerX) const;
    // False (nothing changed) for an index that names no stop or a read-only editor.
    bool setTabAlignment(int index, TabAlign align);
    bool removeTab(int index);
    // The stop the user right-clicked last (-1: none); a right click elsewhere clears it.
    int clickedTab() const { return m_clickedTab; }
    void setClickedTab(int index) { m_clickedTab = index; }

signals:
    void tabsChanged();
    // A right click on the ruler, after clickedTab() was set; the window opens its tab menu here.
    void tabMenuRequested(int index, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool setStops(QList<TabStop> stops);
    QPointer<RichTextEditor> m_editor;
    int m_dragging = -1;
    int m_clickedTab = -1;
};

} // namespace qv
