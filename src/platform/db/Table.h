#pragma once

#include "platform/db/Database.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace qv::db {

// A table cursor in the ADO manner over one table with an integer key: open, first/next/eof,
// locate by key, and append/edit/post/cancel of the current row. Rows are read on demand, so a
// locate or a post costs one statement however large the table is.
class Table {
public:
    Table(Connection& connection, const QString& tableName, const QString& keyColumn = QStringLiteral("ID"));

    void open();
    void close();
    bool isActive() const { return m_active; }
    // Forgets the cached row and key list, so the next read sees the file as it is now.
    void refresh();

    // Navigation in key order.
    void first();
    void next();
    bool eof() const;
    int recordCount();

    // Makes the row with that key current; false (no current row) when there is none.
    bool locate(qint64 key);
    bool hasCurrentRow() const { return m_currentKey.has_value(); }

    void append();
    void edit();
    // Writes the pending insert or update; the cursor then stands on the written row.
    void post();
    void cancel();
    bool isEditing() const { return m_state != State::Browse; }

    // A large blob (a note with a photo) is not read with its row but here, each time it is asked for.
    QVariant value(const QString& column) const;
    bool isNull(const QString& column) const;
    // NULL, or text or a blob of no bytes; reads no large blob.
    bool isEmpty(const QString& column) const;
    void setValue(const QString& column, const QVariant& value);
    void setNull(const QString& column) { setValue(column, QVariant()); }
    qint64 key() const { return m_currentKey.value_or(0); }
    // Removes the current row.
    void deleteRow();

    const QStringList& columns() const { return m_columns; }
    const QString& tableName() const { return m_table; }

private:
    enum class State { Browse, Insert, Edit };
    void requireActive() const;
    QString checkedColumn(const QString& column) const;
    void loadKeys();
    void loadRow();
    QVariant readDeferred(const QString& column) const;

    Connection& m_connection;
    QString m_table;
    QString m_key;
    QStringList m_columns;
    QStringList m_blobColumns; // declared BLOB
    bool m_keyIsRowid = false;
    QString m_rowSql;
    bool m_active = false;
    State m_state = State::Browse;
    std::optional<qint64> m_currentKey;
    QHash<QString, QVariant> m_row;     // current row, by lower-case column name
    QStringList m_deferred;             // its large blobs, by lower-case name: read when asked for
    QHash<QString, QVariant> m_pending; // edits not yet posted
    QStringList m_pendingOrder;
    std::vector<qint64> m_keys;
    bool m_keysLoaded = false;
    std::size_t m_position = 0;
};

} // namespace qv::db
