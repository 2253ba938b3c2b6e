#include "platform/db/Table.h"

#include <algorithm>

namespace qv::db {

namespace {
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

Table::Table(Connection& connection, const QString& tableName, const QString& keyColumn)
    : m_connection(connection), m_table(tableName), m_key(keyColumn) {}

void Table::open() {
    close();
    m_columns.clear();
    Query info(m_connection, QStringLiteral("PRAGMA table_info(") + quoted(m_table) + QLatin1Char(')'));
    while (info.next())
        m_columns << info.textValue(1);
    if (m_columns.isEmpty())
        throw DbError(QStringLiteral("Table not found: ") + m_table);
    m_active = true;
}

void Table::close() {
    m_active = false;
    m_state = State::Browse;
    m_currentKey.reset();
    m_row.clear();
    m_pending.clear();
    m_pendingOrder.clear();
    m_keys.clear();
    m_keysLoaded = false;
    m_position = 0;
}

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

void Table::loadRow() {
    m_row.clear();
    // Every locate runs this; preparing it each time cost more than the read.
    CachedQuery q = m_connection.cachedQuery(QStringLiteral("SELECT * FROM ") + quoted(m_table) +
                                             QStringLiteral(" WHERE ") + quoted(m_key) + QStringLiteral(" = ?"));
    q->bindInt(1, *m_currentKey);
    if (!q->next()) {
        m_currentKey.reset();
        return;
    }
    for (int i = 0; i < q->columnCount(); ++i)
        m_row.insert(q->columnName(i).toLower(), q->value(i));
}

void Table::first() {
    requireActive();
    if (!m_keysLoaded)
        loadKeys();
    m_position = 0;
    m_currentKey.reset();
    m_row.clear();
    if (!m_keys.empty()) {
        m_currentKey = m_keys.front();
        loadRow();
    }
}

void Table::next() {
    requireActive();
    if (!m_keysLoaded)
        loadKeys();
    ++m_position;
    m_currentKey.reset();
    m_row.clear();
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

bool Table::locate(qint64 key) {
    requireActive();
    m_state = State::Browse;
    m_pending.clear();
    m_pendingOrder.clear();
    m_currentKey = key;
    loadRow();
    return m_currentKey.has_value();
}

void Table::append() {
    requireActive();
    m_currentKey.reset();
    m_row.clear();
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
    if (!m_pending.contains(name))
        m_pendingOrder << name;
    m_pending.insert(name, value);
}

QVariant Table::value(const QString& column) const {
    const QString name = checkedColumn(column);
    auto pending = m_pending.constFind(name);
    if (pending != m_pending.constEnd())
        return *pending;
    return m_row.value(name.toLower());
}

void Table::post() {
    requireActive();
    if (m_state == State::Browse)
        return;
    QString sql;
    if (m_state == State::Insert) {
        if (m_pendingOrder.isEmpty()) {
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
    loadRow();
}

void Table::cancel() {
    m_state = State::Browse;
    m_pending.clear();
    m_pendingOrder.clear();
}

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
    m_keysLoaded = false;
}

} // namespace qv::db
