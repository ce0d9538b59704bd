#pragma once

#include "platform/db/connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db {

class Query;

// One value of the current row, read with the text rules of the system:
// NULL is empty, DECIMAL in its shortest form, DATETIME as yyyy/MM/dd
// (with hh:mm:ss unless midnight), other text as the server sent it.
class Field
{
public:
    QString fieldName() const;
    QString displayLabel() const { return fieldName(); }
    FieldKind kind() const;
    bool isNull() const;
    QString asString() const;
    // Whole number; empty or NULL is 0; a text that is no number raises DbError.
    qint64 asInteger() const;
    double asFloat() const;
    QByteArray asBytes() const;

private:
    friend class Query;
    Field(const Query *query, int index) : m_query(query), m_index(index) {}
    const Query *m_query;
    int m_index;
};

// The dataset of one batch: SQL text as lines, opened or executed on a
// connection, its kept result held client-side with a current row.
class Query
{
public:
    explicit Query(Connection *connection = nullptr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setConnection(Connection *connection) { m_connection = connection; }
    Connection *connection() const { return m_connection; }

    QStringList &sql() { return m_sql; }
    const QStringList &sql() const { return m_sql; }

    // Sends the lines as one batch and keeps its first result with columns;
    // raises DbError with the server's text, or when the batch returns no result set.
    void open();
    // Sends the lines as one batch; nothing is read back.
    void execSql();
    void close();
    bool isActive() const { return m_active; }

    int recordCount() const;
    int fieldCount() const;
    void first() { m_row = 0; }
    void next() { if (m_row < recordCount()) ++m_row; }
    bool eof() const { return m_row >= recordCount(); }
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_row; }
    void moveTo(int row) { m_row = row; }

    Field field(int index) const;
    // Raises DbError naming the field when the result has no such column.
    Field fieldByName(const QString &name) const;
    int fieldIndex(const QString &name) const;

private:
    friend class Field;
    struct Data;
    void run(bool wantResult);

    Connection *m_connection;
    QStringList m_sql;
    std::unique_ptr<Data> m_data;
    bool m_active = false;
    int m_row = 0;
};

} // namespace db
