/*
 * Gives the note dialogs their common behaviour and maps each dialog kind to its dialog, its form
 * name and its one-at-a-time rule. The base class handles F1 and deletion on close, and offers
 * derived dialogs NameControls for screen-reader names. The mappings do not consult one another,
 * so a new kind has to be added to both switches, and to NoteDialogIsSingle if only one may be
 * open.
 */
#include "editor/NoteDialog.h"

#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "editor/BackgroundFrm.h"
#include "editor/HorizontalLineFrm.h"
#include "editor/HyperlinkFrm.h"
#include "editor/InsertTableFrm.h"
#include "editor/ParagraphFrm.h"
#include "editor/PasteSpecialFrm.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SymbolFrm.h"
#include "editor/TablePropertiesFrm.h"
#include "editor/TextWrappingFrm.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>

// Closing deletes the dialog, so it must be created with new, and a pointer kept past the close
// must be a guarded one. The editor is held by a QPointer, which turns null if the editor is
// destroyed first.
TNoteDialog::TNoteDialog(qv::RichTextEditor* Editor, QWidget* parent) : QDialog(parent), FTargetEditor(Editor) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void TNoteDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(15);
        return;
    }
    // Other keys must reach QDialog, which closes on Escape and presses the default button on
    // Enter.
    QDialog::keyPressEvent(e);
}

QString TNoteDialog::Text(const QString& Section, const QString& Key) {
    return ReadLanguageText(Section, Key, Key);
}

// Reads the captions as they stand, so call it once the controls, tabs and texts are in place.
// Names already set are kept, which means a second call does not follow a changed caption.
void TNoteDialog::NameControls() {
    setAccessibleName(windowTitle());
    QHash<QWidget*, QString> labelled;
    // A label knows its buddy but the buddy does not know its label, so the links are turned round
    // here for lookup by control. If two labels share a buddy, the later one found wins.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy())
            labelled.insert(l->buddy(), l->text());
    for (QWidget* w : findChildren<QWidget*>()) {
        // Controls without an object name and Qt's own inner widgets, whose names begin with
        // "qt_", are passed over.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || IsDecoration(w) ||
            !w->accessibleName().isEmpty())
            continue;
        QString name;
        // An icon-only button falls back on its tooltip. A tab page sits in the tab widget's inner
        // stack, so the tab widget is its grandparent; for a widget that is not a page, indexOf
        // gives -1 and the tab text comes back empty.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            name = b->text().isEmpty() ? b->toolTip() : b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            name = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            name = g->title();
        else if (auto* tabs =
                     w->parentWidget() ? qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()) : nullptr)
            name = tabs->tabText(tabs->indexOf(w));
        // Reached by controls without a caption of their own, such as edit boxes, which take the
        // text of the label pointing at them.
        if (name.isEmpty())
            name = labelled.value(w);
        // Drops the shortcut marker, so "&Width" is read as "Width".
        name.remove(QLatin1Char('&'));
        w->setAccessibleName(name);
    }
}

bool TNoteDialog::IsDecoration(const QWidget* w) {
    // QLabel is itself a QFrame, so labels are settled here by their text alone and never reach
    // the line test below.
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text().isEmpty();
    const auto* f = qobject_cast<const QFrame*>(w);
    return f && (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine);
}

QDialog* CreateNoteDialog(NoteDialogKind Kind, qv::RichTextEditor* Editor) {
    switch (Kind) {
    case NoteDialogKind::Hyperlink:
        return new THyperlinkFrm(Editor);
    case NoteDialogKind::HorizontalLine:
        return new THorizontalLineFrm(Editor);
    case NoteDialogKind::Paragraph:
        return new TParagraphFrm(Editor);
    case NoteDialogKind::InsertTable:
        return new TInsertTableFrm(Editor);
    case NoteDialogKind::TableProperties:
        return CreateTablePropertiesDialog(Editor);
    case NoteDialogKind::Symbol:
        return CreateSymbolDialog(Editor);
    case NoteDialogKind::Background:
        return new TBackgroundFrm(Editor);
    case NoteDialogKind::PasteSpecial:
        return new TPasteSpecialFrm(Editor);
    case NoteDialogKind::TextWrapping:
        return CreateTextWrappingDialog(Editor);
    }
    // The switch has no default, which lets a compiler warn about a kind left out; a value outside
    // the enum ends here.
    return nullptr;
}

QString NoteDialogName(NoteDialogKind Kind) {
    switch (Kind) {
    case NoteDialogKind::Hyperlink:
        return QStringLiteral("THyperlinkFrm");
    case NoteDialogKind::HorizontalLine:
        return QStringLiteral("THorizontalLineFrm");
    case NoteDialogKind::Paragraph:
        return QStringLiteral("TParagraphFrm");
    case NoteDialogKind::InsertTable:
        return QStringLiteral("TInsertTableFrm");
    case NoteDialogKind::TableProperties:
        return QStringLiteral("TTablePropertiesFrm");
    case NoteDialogKind::Symbol:
        return QStringLiteral("TSymbolFrm");
    case NoteDialogKind::Background:
        return QStringLiteral("TBackgroundFrm");
    case NoteDialogKind::PasteSpecial:
        return QStringLiteral("TPasteSpecialFrm");
    case NoteDialogKind::TextWrapping:
        return QStringLiteral("TTextWrappingFrm");
    }
    return {};
}

// Only answers the question: CreateNoteDialog does not ask it, so the caller has to check before
// creating a second dialog.
bool NoteDialogIsSingle(NoteDialogKind Kind) {
    return Kind == NoteDialogKind::TableProperties || Kind == NoteDialogKind::Symbol;
}
