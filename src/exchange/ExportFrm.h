#pragma once

#include "exchange/ExportRows.h"

#include <QDialog>

#include <memory>

class TDatabasesEx;
namespace Ui {
class TExportFrm;
}

// Writes the entries of a range of days to a CSV or XML file, or the whole calendar to a new
// database of this program or of Drevant.
class TExportFrm : public QDialog {
    Q_OBJECT
public:
    explicit TExportFrm(QWidget* parent = nullptr);
    ~TExportFrm() override;

    QString FDailyText, FWeeklyText, FMonthlyText, FAnnuallyText, FOneTimeText;

    void ApplyColorScheme();
    void ApplyLanguage();
    void SetRangeFromNavigator();
    void cxComboBox1PropertiesChange();
    void cxButtonEdit1PropertiesButtonClick();
    void cxButton1Click();

    // The writers; the dialog has checked its fields. ExportToDatabase is false when the new file
    // could not be opened (the user has been told).
    void ExportToTextFile();
    bool ExportToDatabase();

    // The folder remembered between exports and imports: the main window's when there is one.
    static QString lastDataFolder();
    static void setLastDataFolder(const QString& folder);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString extension() const;
    QString filter() const;
    void blankRange(bool blank);
    // Gives the window its turn now and then, so it repaints and answers while rows are written.
    void step(int done);
    qv::exchange::RecurrenceNames names() const;

    std::unique_ptr<Ui::TExportFrm> m_ui;
    // The export scratch file and the written database, for this dialog's exports.
    std::unique_ptr<TDatabasesEx> m_databases;
    bool m_busy = false;
    qint64 m_lastPump = 0;
};
