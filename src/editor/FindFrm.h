#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class TFindFrm;
}
class QComboBox;

class QTimer;
class QTreeWidgetItem;
class TEntrySearch;

// The Find window: searches every entry's title and, on request, its note, and lists the entries
// found. A double click (or Enter) opens an entry's editor, a click on a row's right-hand icon
// selects it in the main window's grid. Non-modal, with its own taskbar button; at most one.
class TFindFrm : public QWidget {
    Q_OBJECT
public:
    explicit TFindFrm(QWidget* parent = nullptr);
    ~TFindFrm() override;

    QString FResultsHeading = QStringLiteral("Search results:");
    QString FFoundText = QStringLiteral("Found %s record(s)");
    QString FSearchingText = QStringLiteral("Search...");

    void ApplyColorScheme();
    void ApplyLanguage();
    // Starts the search; it runs a slice of rows at a time, so the window stays live and Stop ends it.
    void cxButton1Click();
    bool Searching() const { return m_search != nullptr; }
    void StopSearch();
    void UpdateSearchHistory(QStringList& List, QComboBox* Combo);
    void AddResultItem(int ImageIndex, const QString& Title, qint64 Id);
    // Mode 1 opens the entry's editor, mode 2 selects it in the main window's grid.
    void OpenFoundRecord(const QString& Id, int Mode);
    // Print: the results as a table in the report window.
    void cxButton3Click();
    // The count text with its first "%s" replaced.
    static QString FoundCountText(const QString& Pattern, int Count);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void cxComboBox3PropertiesChange();
    void SearchSlice();
    void FinishSearch(bool Stopped);
    void OpenItem(QTreeWidgetItem* Item, int Mode);
    void UpdatePrintButton();

    std::unique_ptr<Ui::TFindFrm> m_ui;
    std::unique_ptr<TEntrySearch> m_search;
    QTimer* m_sliceTimer = nullptr;
    int m_shownHits = 0;
    QString m_stopText = QStringLiteral("Stop");
    QString m_unreadNotesText = QStringLiteral("%s note(s) could not be read.");
    // What a reader hears for a row's icon that selects the entry in the main window's grid.
    QString m_showInRecordsText = QStringLiteral("Show in Records");
};

// The program's Find window while it is open, else null.
TFindFrm* findForm();

// Installs how the main window's Find command makes the window.
void RegisterFindWindow();
