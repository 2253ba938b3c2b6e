#pragma once

#include "exchange/CsvReader.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QFile>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv::exchange {

// The preview of a delimited text file. Only the offsets of some records are kept; rows are read
// from the file when the view asks for them, so whatever the file, the preview stays small: at most
// kMaxCsvColumns columns, kMaxPreviewLineLength characters of a line or record and kMaxPreviewRows
// rows are shown.
class CsvPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxPreviewLineLength = 1000000;
    static constexpr int kMaxPreviewRows = 1000000;

    using QAbstractTableModel::QAbstractTableModel;
    ~CsvPreviewModel() override;

    // Reads the file's header and finds its records. Throws std::runtime_error when it cannot be read;
    // the model is then empty.
    void load(const QString& path, QChar separator);
    void clear();
    const QStringList& columns() const { return m_columns; }
    // The fields that a record reached (see CsvReader::readRecord), for any record of the file, shown
    // or not.
    QStringList record(int row) const;
    // Records in the file; more than the rows shown when there are over kMaxPreviewRows.
    int recordCount() const { return m_records; }
    // Which bounds the file went past at the last load.
    bool columnsCut() const { return m_columnsCut; }
    bool linesCut() const { return m_linesCut; }
    bool rowsCut() const { return m_records > kMaxPreviewRows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<CsvReader> m_reader;
    QStringList m_columns;
    // The offset of every m_stride-th record; the stride doubles whenever the marks fill up, so
    // their memory stays bounded however many records the file has.
    std::vector<qint64> m_marks;
    int m_stride = 1;
    int m_records = 0;
    bool m_columnsCut = false;
    bool m_linesCut = false;
    // Rows by their size in bytes.
    mutable QCache<int, QStringList> m_rows{16 * 1024 * 1024};
};

// One row per processed text row (or per imported database): a title and a state.
class ImportResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum State : std::uint8_t { Pending, Done, Failed };
    using QAbstractTableModel::QAbstractTableModel;

    // Titles are built when shown, from the row number, so a long run keeps one byte per row.
    void setTitleSource(std::function<QString(int row, State state)> title) { m_title = std::move(title); }
    void setHeaders(const QString& title, const QString& state);
    void setStateTexts(const QString& done, const QString& failed);
    void clear();
    void append(State state);
    void appendMany(const std::vector<State>& states);
    void setState(int row, State state);
    // Every row to one state (a run that was rolled back).
    void setAllStates(State state);
    State state(int row) const { return State(m_states.at(std::size_t(row))); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::uint8_t> m_states;
    std::function<QString(int, State)> m_title;
    QString m_titleHeader = QStringLiteral("Title"), m_stateHeader = QStringLiteral("State");
    QString m_done = QStringLiteral("Done"), m_failed = QStringLiteral("Failed");
};

} // namespace qv::exchange
