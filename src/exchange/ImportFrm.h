#pragma once

#include "exchange/ImportRules.h"

#include <QDialog>

#include <array>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class TButtonEdit;
namespace Ui {
class TImportFrm;
}
namespace qv::exchange {
class CsvPreviewModel;
class ImportResultsModel;
struct ImportCounts;
} // namespace qv::exchange

// The import wizard: a text file through preview and field mapping, or a database of this program
// or of Drevant straight to the results, into the open calendar.
class TImportFrm : public QDialog {
    Q_OBJECT
public:
    explicit TImportFrm(QWidget* parent = nullptr);
    ~TImportFrm() override;

    QStackedWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QWidget* cxTabSheet3 = nullptr;
    QWidget* cxTabSheet4 = nullptr;
    QPushButton* cxButton1 = nullptr; // Next / Import
    QPushButton* cxButton2 = nullptr; // Cancel / Close
    QPushButton* cxButton3 = nullptr; // Back
    QComboBox* cxComboBox1 = nullptr; // source format
    TButtonEdit* cxButtonEdit1 = nullptr;
    QComboBox* cxComboBox3 = nullptr;  // separator
    QTableView* cxGrid1 = nullptr;     // preview
    QListWidget* cxListBox1 = nullptr; // source fields
    QListWidget* cxListBox2 = nullptr; // destination fields
    QListWidget* cxListBox3 = nullptr; // mapping rows
    QPushButton* cxButton7 = nullptr;  // Map
    QToolButton* cxButton4 = nullptr;  // Delete, with the fields menu
    QPushButton* cxButton5 = nullptr;  // Clear
    QTableView* cxGrid2 = nullptr;     // results
    QProgressBar* cxProgressBar1 = nullptr;
    QMenu* ButtonFieldsMenu = nullptr;

    QString FNextText, FImportText, FCloseText, FDoneText, FFailedText;
    QString FTitleName, FStartName, FEndName, FCompletionName, FDescriptionName;

    void ApplyColorScheme();
    void ApplyLanguage();
    void LoadPreview();
    void ClearMapping();
    void ImportTextRecords();
    void ImportDatabaseRecords();

    void cxButton1Click();
    void cxButton3Click();
    void cxComboBox1PropertiesChange();
    void cxButtonEdit1PropertiesButtonClick();
    void cxButtonEdit1PropertiesEditValueChanged();
    void cxComboBox3PropertiesChange();
    void cxListBox1Click();
    void cxListBox3Click();
    void cxButton7Click();
    void cxButton4Click();
    void cxButton4DropDownMenuPopup();
    void cxButton5Click();
    void FieldsMenuItemClick(const QString& name);

    // The preview and the results, for tests and the runs.
    qv::exchange::CsvPreviewModel* previewModel() const { return m_preview; }
    qv::exchange::ImportResultsModel* resultsModel() const { return m_results; }
    // Source names per destination, in mapping order.
    const std::array<QStringList, qv::exchange::DestCount>& destinationFields() const { return m_mapped; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showPage(int page);
    void setMainButton(bool importing);
    void updateMappingButtons();
    void unmapAll(int destination);
    void setMappingRow(int destination);
    void repaintDestinations();
    void refreshEntries();
    void runStarted();
    void runFinished(const qv::exchange::ImportCounts& counts, bool failed, bool refresh);
    // Shows the rows done so far and lets the window paint, at most every few dozen milliseconds.
    void pump(bool force);
    QChar separator() const;
    QString filter() const;
    qv::exchange::ImportMapping mapping() const;

    std::unique_ptr<Ui::TImportFrm> m_ui;
    qv::exchange::CsvPreviewModel* m_preview;
    qv::exchange::ImportResultsModel* m_results;
    std::array<QStringList, qv::exchange::DestCount> m_mapped;
    qv::exchange::DateTextReader m_dates;
    bool m_running = false;
    qint64 m_lastPump = 0;
    int m_progress = 0;
    std::vector<std::uint8_t> m_pendingStates;
};
