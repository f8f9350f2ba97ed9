/*
 * Reads a libpq result through a shared handle, so copies of a PgResult stay cheap and the libpq
 * memory is freed with the last one. An empty PgResult answers with zero, -1 or empty values
 * instead of reaching libpq, and cell reads check row and column first. Lookups by name go through
 * requireColumn, which throws. PgRowView reads the same kind of cells but owns nothing.
 */
#include "PgResult.h"
#include "PgError.h"

#include <libpq-fe.h>

PgResult::PgResult(pg_result* result)
    : m_result(result, [](pg_result* r) { PQclear(r); })
{
}

int PgResult::rowCount() const { return m_result ? PQntuples(m_result.get()) : 0; }
int PgResult::columnCount() const { return m_result ? PQnfields(m_result.get()) : 0; }

QString PgResult::columnName(int column) const
{
    return m_result ? QString::fromUtf8(PQfname(m_result.get(), column)) : QString();
}

QStringList PgResult::columnNames() const
{
    QStringList names;
    for (int i = 0; i < columnCount(); ++i)
        names << columnName(i);
    return names;
}

// Searches from the left, so of two columns with the same name the first is found.
int PgResult::columnIndex(const QString& name) const
{
    if (!m_result)
        return -1;
    // PQfnumber folds unquoted names to lower case; compare exactly instead.
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i) == name)
            return i;
    return -1;
}

unsigned int PgResult::columnType(int column) const
{
    return m_result ? PQftype(m_result.get(), column) : 0;
}

unsigned int PgResult::columnTable(int column) const
{
    return m_result && column >= 0 && column < columnCount() ? PQftable(m_result.get(), column) : 0;
}

int PgResult::columnTableColumn(int column) const
{
    return m_result && column >= 0 && column < columnCount() ? PQftablecol(m_result.get(), column) : 0;
}

QByteArrayView PgResult::rawValue(int row, int column) const
{
    if (!m_result || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // Points into libpq's own memory; the length is taken from libpq because the view carries no
    // end mark of its own.
    return QByteArrayView(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

QString PgResult::value(int row, int column) const
{
    if (!m_result || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // libpq gives an empty string for SQL NULL, so NULL and '' look alike here; isNullValue()
    // tells them apart.
    const char* v = PQgetvalue(m_result.get(), row, column);
    return QString::fromUtf8(v, PQgetlength(m_result.get(), row, column));
}

int PgResult::requireColumn(const QString& name) const
{
    // A name that is not in the result throws, where a plain index of -1 would quietly read as an
    // empty value.
    int c = columnIndex(name);
    if (c < 0)
        throw PgError(QStringLiteral("The result has no column \"%1\".").arg(name));
    return c;
}

QString PgResult::value(int row, const QString& column) const { return value(row, requireColumn(column)); }

bool PgResult::isNullValue(int row, int column) const
{
    // A cell outside the result counts as null, in line with value() returning an empty string for
    // it.
    if (!m_result || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return true;
    return PQgetisnull(m_result.get(), row, column) != 0;
}

bool PgResult::isNullValue(int row, const QString& column) const
{
    return isNullValue(row, requireColumn(column));
}

long long PgResult::affectedRows() const
{
    if (!m_result)
        return -1;
    const char* n = PQcmdTuples(m_result.get());
    // libpq returns an empty string, not "0", for a command without a row count; -1 keeps that
    // apart from a command that changed no rows.
    if (!n || !*n)
        return -1;
    return QByteArray(n).toLongLong();
}

QString PgResult::commandStatus() const
{
    return m_result ? QString::fromUtf8(PQcmdStatus(m_result.get())) : QString();
}

bool PgResult::hasRows() const
{
    return m_result && PQresultStatus(m_result.get()) == PGRES_TUPLES_OK;
}

QStringList PgResult::column(int c) const
{
    QStringList out;
    // Nulls go in as empty strings, so the list keeps one entry per row and its index stays the
    // row number.
    for (int r = 0; r < rowCount(); ++r)
        out << value(r, c);
    return out;
}

bool PgRowView::isNullValue(int column) const
{
    // Row and column go straight to libpq without the range checks of PgResult: the caller keeps
    // them within the result.
    return PQgetisnull(m_result, m_row, column) != 0;
}

QByteArrayView PgRowView::rawValue(int column) const
{
    return QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
}
