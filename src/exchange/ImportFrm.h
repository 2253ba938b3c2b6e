#pragma once

#include "exchange/ImportRules.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <exception>
#include <memory>

class QMenu;
class TDatabasesEx;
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
    // True while an import writes the calendar; Cancel and Escape then stop it.
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
public:
    explicit TImportFrm(QWidget* parent = nullptr);
    ~TImportFrm() override;

    QMenu* ButtonFieldsMenu = nullptr;

    QString FNextText, FImportText, FCloseText, FCancelText, FDoneText, FFailedText;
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
    bool isRunning() const { return m_running; }

signals:
    void runningChanged(bool running);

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
    void setRunning(bool running);
    // Cancel, Escape or the window's close while a run goes on: it stops before its next row.
    void requestCancel();
    void cancelButtonClick();
    // The user's words for why a run was stopped by the error.
    QString failureText(const std::exception& error) const;
    // failure is empty when the run was not stopped by an error.
    void runFinished(const qv::exchange::ImportCounts& counts, const QString& failure, bool refresh);
    // Shows the rows done so far and lets the window paint, at most every few dozen milliseconds.
    void pump(bool force);
    QChar separator() const;
    QString filter() const;
    qv::exchange::ImportMapping mapping() const;

    std::unique_ptr<Ui::TImportFrm> m_ui;
    // The foreign database being read, for this wizard's imports.
    std::unique_ptr<TDatabasesEx> m_databases;
    qv::exchange::CsvPreviewModel* m_preview;
    qv::exchange::ImportResultsModel* m_results;
    std::array<QStringList, qv::exchange::DestCount> m_mapped;
    qv::exchange::DateTextReader m_dates;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    qint64 m_lastPump = 0;
    int m_progress = 0;
    std::vector<std::uint8_t> m_pendingStates;
};
