#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct pg_result;

// A finished result. Copies share the same libpq result; values are read as text.
class PgResult
{
public:
    PgResult() = default;
    explicit PgResult(pg_result* result); // takes ownership

    bool isNull() const { return !m_result; }
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    QStringList columnNames() const;
    int columnIndex(const QString& name) const; // -1 when there is no such column
    unsigned int columnType(int column) const; // type oid
    // The table a column was read from (PQftable) and its column number there (PQftablecol);
    // 0 for a column that is computed rather than read from a table.
    unsigned int columnTable(int column) const;
    int columnTableColumn(int column) const;

    QString value(int row, int column) const;
    QString value(int row, const QString& column) const;
    bool isNullValue(int row, int column) const;
    bool isNullValue(int row, const QString& column) const;
    // The value's bytes as the server sent them (UTF-8 text), without a copy; empty for a null.
    // Valid while this result (or a copy of it) lives.
    QByteArrayView rawValue(int row, int column) const;

    // Rows changed by INSERT, UPDATE, DELETE..., or -1 when the command reports none.
    long long affectedRows() const;
    QString commandStatus() const; // "INSERT 0 1", "SELECT 5"...
    bool hasRows() const; // the statement returned a row set (even an empty one)

    // First column of every row, in order.
    QStringList column(int column = 0) const;

private:
    int requireColumn(const QString& name) const;
    std::shared_ptr<pg_result> m_result;
};

// One row of a result read a row at a time, valid only during the call that hands it over:
// nothing is counted or copied for it.
class PgRowView
{
public:
    explicit PgRowView(const pg_result* result, int row = 0) : m_result(result), m_row(row) {}
    bool isNullValue(int column) const;
    QByteArrayView rawValue(int column) const; // empty for a null

private:
    const pg_result* m_result;
    int m_row;
};
