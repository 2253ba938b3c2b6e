/*
 * Keeps a cursor on one row of a table and builds its SQL from the column list that open() reads.
 * first(), next() and locate() set m_currentKey and let loadRow() fill m_row; large blobs are only
 * noted in m_deferred, and value() fetches them on request. Edits gather in m_pending until post()
 * turns them into one INSERT or UPDATE and reads the row back. An empty m_currentKey means there
 * is no current row, which is all that eof() tests. Moving, editing or posting before open()
 * throws.
 */
#include "platform/db/Table.h"

#include <algorithm>

namespace qv::db {

namespace {
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}
// Blobs from this size on are left out of a row's read.
constexpr int DeferredBlobBytes = 1024 * 1024;
} // namespace

Table::Table(Connection& connection, const QString& tableName, const QString& keyColumn)
    : m_connection(connection), m_table(tableName), m_key(keyColumn) {}

void Table::open() {
    close();
    m_columns.clear();
    m_blobColumns.clear();
    m_keyIsRowid = false;
    Query info(m_connection, QStringLiteral("PRAGMA table_info(") + quoted(m_table) + QLatin1Char(')'));
    int keyParts = 0;
    while (info.next()) {
        const QString name = info.textValue(1);
        const QString type = info.textValue(2);
        m_columns << name;
        if (type.contains(QLatin1String("BLOB"), Qt::CaseInsensitive))
            m_blobColumns << name;
        // Field 5 is the column's place in the primary key, counted from 1, and 0 for a column
        // outside it.
        if (info.intValue(5) > 0) {
            ++keyParts;
            // SQLite makes a key column the row number itself only when its declared type is
            // exactly INTEGER; INT does not count. readDeferred() depends on this, because
            // readBlob() takes a row number.
            m_keyIsRowid = name.compare(m_key, Qt::CaseInsensitive) == 0 &&
                           type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    if (m_columns.isEmpty())
        throw DbError(QStringLiteral("Table not found: ") + m_table);
    // In a key of several parts no single column is the row number, whatever the loop found for
    // the last part.
    m_keyIsRowid = m_keyIsRowid && keyParts == 1;
    // A row is read without its large blobs (SQLite tells a blob's type and length without reading its
    // bytes); a flag for each says whether it was left out.
    auto large = [](const QString& c) {
        // The stored type is tested because SQLite lets a column declared BLOB hold text or
        // numbers, and length() counts characters for text. A blob of 1048576 bytes is left out,
        // one of 1048575 is read with the row.
        return QStringLiteral("(typeof(%1) = 'blob' AND length(%1) >= %2)").arg(quoted(c)).arg(DeferredBlobBytes);
    };
    QStringList select;
    for (const QString& c : m_columns) {
        if (m_blobColumns.contains(c))
            select << QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(large(c), quoted(c));
        else
            select << quoted(c);
    }
    // The flags come after all the columns, in the order of m_blobColumns, and loadRow() counts on
    // that. With columns ID, TITLE and PHOTO, where PHOTO is a BLOB, results 0 to 2 are the values
    // and result 3 is PHOTO's flag.
    for (const QString& c : m_blobColumns)
        select << large(c);
    m_rowSql = QStringLiteral("SELECT ") + select.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + quoted(m_table) +
               QStringLiteral(" WHERE ") + quoted(m_key) + QStringLiteral(" = ?");
    m_active = true;
}

// The column list stays, so value() still accepts known names after closing but returns null for
// them.
void Table::close() {
    m_active = false;
    m_state = State::Browse;
    m_currentKey.reset();
    m_row.clear();
    m_deferred.clear();
    m_pending.clear();
    m_pendingOrder.clear();
    m_keys.clear();
    m_keysLoaded = false;
    m_position = 0;
}

// Edits not yet posted are dropped. If the current row has gone from the file, loadRow() clears
// the key and no row is current.
void Table::refresh() {
    requireActive();
    m_state = State::Browse;
    m_pending.clear();
    m_pendingOrder.clear();
    m_keysLoaded = false;
    m_keys.clear();
    if (m_currentKey)
        loadRow();
}

void Table::requireActive() const {
    if (!m_active)
        throw DbError(QStringLiteral("The table ") + m_table + QStringLiteral(" is not open."));
}

// Returns the name as the schema spells it, so "title" and "TITLE" share one entry in m_pending,
// and only names from the schema get into the SQL that post() builds.
QString Table::checkedColumn(const QString& column) const {
    for (const QString& c : m_columns) {
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    }
    throw DbError(QStringLiteral("No column ") + column + QStringLiteral(" in ") + m_table);
}

void Table::loadKeys() {
    m_keys.clear();
    Query q(m_connection, QStringLiteral("SELECT ") + quoted(m_key) + QStringLiteral(" FROM ") + quoted(m_table) +
                              QStringLiteral(" ORDER BY ") + quoted(m_key));
    while (q.next())
        m_keys.push_back(q.intValue(0));
    m_keysLoaded = true;
}

// m_currentKey must be set on entry. When no row has that key it is cleared again, which is how
// locate() learns that the search failed.
void Table::loadRow() {
    m_row.clear();
    m_deferred.clear();
    // Every locate runs this; preparing it each time cost more than the read.
    CachedQuery q = m_connection.cachedQuery(m_rowSql);
    q->bindInt(1, *m_currentKey);
    if (!q->next()) {
        m_currentKey.reset();
        return;
    }
    for (int i = 0; i < m_columns.size(); ++i)
        m_row.insert(m_columns[i].toLower(), q->value(i));
    // A deferred blob stands in m_row as null, so isNull() and isEmpty() must look in m_deferred
    // before they trust that null.
    for (int i = 0; i < m_blobColumns.size(); ++i)
        if (q->intValue(int(m_columns.size()) + i) != 0)
            m_deferred << m_blobColumns[i].toLower();
}

QVariant Table::readDeferred(const QString& column) const {
    if (m_keyIsRowid) {
        if (std::optional<QByteArray> bytes = m_connection.readBlob(m_table, column, *m_currentKey))
            return QVariant(*bytes);
    }
    // No row number to reach it by, or the row changed since.
    Query q(m_connection, QStringLiteral("SELECT ") + quoted(column) + QStringLiteral(" FROM ") + quoted(m_table) +
                              QStringLiteral(" WHERE ") + quoted(m_key) + QStringLiteral(" = ?"));
    q.bindInt(1, *m_currentKey);
    return q.next() ? q.value(0) : QVariant();
}

void Table::first() {
    requireActive();
    if (!m_keysLoaded)
        loadKeys();
    m_position = 0;
    m_currentKey.reset();
    m_row.clear();
    m_deferred.clear();
    if (!m_keys.empty()) {
        m_currentKey = m_keys.front();
        loadRow();
    }
}

// Relies on first() having put m_position at 0; called straight after open() it would start at the
// second key. With three keys, the third next() after first() reaches position 3 and leaves no
// current row.
void Table::next() {
    requireActive();
    if (!m_keysLoaded)
        loadKeys();
    ++m_position;
    m_currentKey.reset();
    m_row.clear();
    m_deferred.clear();
    if (m_position < m_keys.size()) {
        m_currentKey = m_keys[m_position];
        loadRow();
    }
}

bool Table::eof() const {
    return !m_currentKey.has_value();
}

int Table::recordCount() {
    requireActive();
    Query q(m_connection, QStringLiteral("SELECT count(*) FROM ") + quoted(m_table));
    return q.next() ? int(q.intValue(0)) : 0;
}

// Drops unposted edits without writing them. It goes straight to the row and needs no key list.
bool Table::locate(qint64 key) {
    requireActive();
    m_state = State::Browse;
    m_pending.clear();
    m_pendingOrder.clear();
    m_currentKey = key;
    loadRow();
    return m_currentKey.has_value();
}

// Nothing reaches the file before post(). Until then columns not set read as null, even those with
// a default in the schema.
void Table::append() {
    requireActive();
    m_currentKey.reset();
    m_row.clear();
    m_deferred.clear();
    m_state = State::Insert;
    m_pending.clear();
    m_pendingOrder.clear();
}

void Table::edit() {
    requireActive();
    if (!m_currentKey)
        throw DbError(QStringLiteral("No current row to edit in ") + m_table);
    m_state = State::Edit;
    m_pending.clear();
    m_pendingOrder.clear();
}

void Table::setValue(const QString& column, const QVariant& value) {
    if (m_state == State::Browse)
        throw DbError(QStringLiteral("The table ") + m_table + QStringLiteral(" is not in edit mode."));
    const QString name = checkedColumn(column);
    // Setting A, B and then A again keeps the order A, B with the last value for A, so a column
    // appears once in the statement.
    if (!m_pending.contains(name))
        m_pendingOrder << name;
    m_pending.insert(name, value);
}

QVariant Table::value(const QString& column) const {
    const QString name = checkedColumn(column);
    auto pending = m_pending.constFind(name);
    if (pending != m_pending.constEnd())
        return *pending;
    if (m_currentKey && m_deferred.contains(name.toLower()))
        return readDeferred(name);
    return m_row.value(name.toLower());
}

bool Table::isNull(const QString& column) const {
    const QString name = checkedColumn(column);
    auto pending = m_pending.constFind(name);
    if (pending != m_pending.constEnd())
        return pending->isNull();
    // A deferred value is a blob of at least DeferredBlobBytes, so it cannot be null and need not
    // be read.
    return !m_deferred.contains(name.toLower()) && m_row.value(name.toLower()).isNull();
}

bool Table::isEmpty(const QString& column) const {
    const QString name = checkedColumn(column);
    auto pending = m_pending.constFind(name);
    if (pending == m_pending.constEnd() && m_deferred.contains(name.toLower()))
        return false;
    const QVariant v = pending != m_pending.constEnd() ? *pending : m_row.value(name.toLower());
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    return false;
}

// If the statement throws, the state and the pending values are still there, so the caller can
// correct them and post again, or cancel.
void Table::post() {
    requireActive();
    if (m_state == State::Browse)
        return;
    QString sql;
    if (m_state == State::Insert) {
        if (m_pendingOrder.isEmpty()) {
            // SQL has no INSERT with an empty column list, so a row without any set value needs
            // this form.
            sql = QStringLiteral("INSERT INTO ") + quoted(m_table) + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (const QString& c : m_pendingOrder) {
                names << quoted(c);
                marks << QStringLiteral("?");
            }
            sql = QStringLiteral("INSERT INTO ") + quoted(m_table) + QStringLiteral(" (") + names.join(',') +
                  QStringLiteral(") VALUES (") + marks.join(',') + QLatin1Char(')');
        }
    } else if (!m_pendingOrder.isEmpty()) {
        QStringList sets;
        for (const QString& c : m_pendingOrder)
            sets << quoted(c) + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE ") + quoted(m_table) + QStringLiteral(" SET ") + sets.join(',') +
              QStringLiteral(" WHERE ") + quoted(m_key) + QStringLiteral(" = ?");
    }
    if (!sql.isEmpty()) {
        Query q(m_connection, sql);
        // Values are bound in the order the names were written. For an update of two columns they
        // take parameters 1 and 2, and i is then 3, the key in the WHERE clause.
        int i = 1;
        for (const QString& c : m_pendingOrder)
            q.bind(i++, m_pending.value(c));
        if (m_state == State::Edit)
            q.bindInt(i, *m_currentKey);
        q.exec();
        if (m_state == State::Insert)
            m_currentKey = m_connection.lastInsertId();
    }
    m_state = State::Browse;
    m_pending.clear();
    m_pendingOrder.clear();
    m_keysLoaded = false;
    // Reading the row back brings in schema defaults and values as SQLite stored them. After an
    // edit with nothing set this is the only statement run.
    loadRow();
}

// After edit() the row reads as it was loaded, since setValue() never touches m_row. After
// append() no row is current, because append() had already given up the key.
void Table::cancel() {
    m_state = State::Browse;
    m_pending.clear();
    m_pendingOrder.clear();
}

// The cursor does not move to a neighbour: no row is current afterwards, and the key list is read
// anew when next needed.
void Table::deleteRow() {
    requireActive();
    if (!m_currentKey)
        throw DbError(QStringLiteral("No current row to delete in ") + m_table);
    Query q(m_connection, QStringLiteral("DELETE FROM ") + quoted(m_table) + QStringLiteral(" WHERE ") + quoted(m_key) +
                              QStringLiteral(" = ?"));
    q.bindInt(1, *m_currentKey);
    q.exec();
    m_currentKey.reset();
    m_row.clear();
    m_deferred.clear();
    m_keysLoaded = false;
}

} // namespace qv::db
