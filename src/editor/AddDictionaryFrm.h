#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAddDictionaryFrm;
}
class TSpellChecker;

// "Add Dictionary": an affix file, a word file and the language they check. OK adds the pair to the
// spell checker; it is loaded on its own thread and the list is saved once Hunspell has loaded it.
class TAddDictionaryFrm : public QDialog {
    Q_OBJECT
public:
    explicit TAddDictionaryFrm(QWidget* parent = nullptr);
    ~TAddDictionaryFrm() override;

    TSpellChecker* FSpellChecker = nullptr; // not owned

    // The language chosen in the language box (0 when the text names no entry).
    int ChosenLanguage() const;
    void AddDictionary(TSpellChecker* SpellChecker);
    // The download pages: the Russian one for the Russian interface.
    static QString DownloadPage(const QString& LanguageName);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void ApplyLanguageTexts();
    void browse(bool Affix);
    void beAffFilePropertiesChange();
    void btnAddClick();

    std::unique_ptr<Ui::TAddDictionaryFrm> m_ui;
};

// The main window's "Add Dictionary..." command.
void RunAddDictionary(TSpellChecker* Checker, QWidget* MainWindow);
