#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TSpellingOptionsDialog;
class TAutoCorrectOptionsDialog;
class TAutoCorrectExceptionsDialog;
} // namespace Ui
class TAutoCorrect;
class TSpellChecker;

// What spelling leaves alone and which dictionaries take part. OK applies and stores both.
class TSpellingOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TSpellingOptionsDialog(TSpellChecker* Checker, QWidget* Parent = nullptr);
    ~TSpellingOptionsDialog() override;

private:
    void OKClick();
    std::unique_ptr<Ui::TSpellingOptionsDialog> m_ui;
    TSpellChecker* m_checker;
};

// The AutoCorrect switches and the replacement list; the exceptions have a dialog of their own. OK
// applies and stores the switches and the three lists.
class TAutoCorrectOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TAutoCorrectOptionsDialog(TSpellChecker* Checker, QWidget* Parent = nullptr);
    ~TAutoCorrectOptionsDialog() override;

private:
    void AddClick();
    void DeleteClick();
    void ExceptionsClick();
    void OKClick();
    std::unique_ptr<Ui::TAutoCorrectOptionsDialog> m_ui;
    TSpellChecker* m_checker;
    QStringList m_firstLetter;
    QStringList m_initialCaps;
};

// The two exception lists of AutoCorrect, edited as copies until OK.
class TAutoCorrectExceptionsDialog : public QDialog {
    Q_OBJECT
public:
    TAutoCorrectExceptionsDialog(const QStringList& FirstLetter, const QStringList& InitialCaps,
                                 QWidget* Parent = nullptr);
    ~TAutoCorrectExceptionsDialog() override;
    QStringList FirstLetter() const;
    QStringList InitialCaps() const;

private:
    std::unique_ptr<Ui::TAutoCorrectExceptionsDialog> m_ui;
};

// The main window's commands: each dialog modal under the modal flag (left as found when set).
void RunSpellingOptionsDialog(TSpellChecker* Checker, QWidget* Owner);
void RunAutoCorrectOptionsDialog(TSpellChecker* Checker, QWidget* Owner);
