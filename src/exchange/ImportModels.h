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

// The preview of a delimited text file. Only the offsets of the records are kept; rows are read
// from the file when the view asks for them, so a large file costs little memory.
class CsvPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~CsvPreviewModel() override;

    // Reads the file's header and finds its records. Throws std::runtime_error when it cannot be read;
    // the model is then empty.
    void load(const QString& path, QChar separator);
    void clear();
    const QStringList& columns() const { return m_columns; }
    // The fields that a record reached (see CsvReader::readRecord).
    QStringList record(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<CsvReader> m_reader;
    QStringList m_columns;
    std::vector<qint64> m_offsets;
    mutable QCache<int, QStringList> m_rows{512};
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
