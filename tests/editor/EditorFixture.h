/*
 * Shows a focused rich text editor in its own window for each test, attached to the command module
 * before it appears. Tests run commands by name and read back the text. A second class ties a
 * temporary directory to a scope.
 */
#pragma once

#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

// A notes window as the user sees it: one focused note editor, the command module and the palette.
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        module = std::make_unique<TRichTextActionsDM>();
        palette = std::make_unique<TPopupMenuControlsFrm>();
        form = std::make_unique<QWidget>();
        form->setGeometry(100, 80, 800, 600);
        auto* layout = new QVBoxLayout(form.get());
        editor = new qv::RichTextEditor(form.get());
        // Keeps the viewport width from changing as text grows.
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        layout->addWidget(editor);
        module->AttachEditor(editor);
        form->show();
        QApplication::setActiveWindow(form.get());
        editor->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Deletes the editor too, its child, while the module still exists.
        form.reset();
        palette.reset();
        module.reset();
    }
    // Gives the editor the usable width asked for.
    void setUsableWidth(int width) {
        // Resizes by the difference: usable 740, wanted 700, an 800 wide form becomes 760. Layout
        // may need another pass.
        for (int i = 0; i < 3 && TRichTextActionsDM::UsableWidth(editor) != width; ++i) {
            form->resize(form->width() + width - TRichTextActionsDM::UsableWidth(editor), form->height());
            QApplication::processEvents();
        }
        // A failure leaves only this helper; the calling test runs on.
        ASSERT_EQ(TRichTextActionsDM::UsableWidth(editor), width);
    }
    void trigger(const char* action) {
        QAction* a = module->Action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        // QAction ignores trigger() while disabled.
        module->UpdateActions();
        a->trigger();
    }
    QString text() const { return editor->toPlainText(); }

    std::unique_ptr<TRichTextActionsDM> module;
    std::unique_ptr<TPopupMenuControlsFrm> palette;
    std::unique_ptr<QWidget> form;
    // Owned by form; dangles after TearDown.
    qv::RichTextEditor* editor = nullptr;
};

// A language file for the length of a test.
class LanguageFileScope {
public:
    explicit LanguageFileScope(const QByteArray& ini);
    ~LanguageFileScope();

private:
    // Deleted with its contents after the destructor body.
    QTemporaryDir m_dir;
};
