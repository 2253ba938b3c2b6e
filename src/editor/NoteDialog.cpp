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

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

TNoteDialog::TNoteDialog(qv::RichTextEditor* Editor, QWidget* parent) : QDialog(parent), FTargetEditor(Editor) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void TNoteDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(15);
        return;
    }
    QDialog::keyPressEvent(e);
}

QString TNoteDialog::Text(const QString& Section, const QString& Key) {
    return ReadLanguageText(Section, Key, Key);
}

void TNoteDialog::NameControls() {
    setAccessibleName(windowTitle());
    QHash<QWidget*, QString> labelled;
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy())
            labelled.insert(l->buddy(), l->text());
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QString name;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            name = b->text().isEmpty() ? b->toolTip() : b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            name = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            name = g->title();
        if (name.isEmpty())
            name = labelled.value(w);
        if (name.isEmpty())
            name = w->objectName();
        name.remove(QLatin1Char('&'));
        w->setAccessibleName(name);
    }
}

void RegisterNoteDialogs() {
    RegisterEditorDialog(QStringLiteral("TInsertTableFrm"),
                         [](qv::RichTextEditor* e) -> QDialog* { return new TInsertTableFrm(e); });
    RegisterEditorDialog(QStringLiteral("THorizontalLineFrm"),
                         [](qv::RichTextEditor* e) -> QDialog* { return new THorizontalLineFrm(e); });
    RegisterEditorDialog(QStringLiteral("THyperlinkFrm"),
                         [](qv::RichTextEditor* e) -> QDialog* { return new THyperlinkFrm(e); });
    RegisterEditorDialog(QStringLiteral("TParagraphFrm"),
                         [](qv::RichTextEditor* e) -> QDialog* { return new TParagraphFrm(e); });
    RegisterEditorDialog(QStringLiteral("TBackgroundFrm"),
                         [](qv::RichTextEditor* e) -> QDialog* { return new TBackgroundFrm(e); });
    RegisterEditorDialog(QStringLiteral("TPasteSpecialFrm"),
                         [](qv::RichTextEditor* e) -> QDialog* { return new TPasteSpecialFrm(e); });
}
