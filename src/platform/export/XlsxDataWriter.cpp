/*
 * Passes exported rows to an XlsxRowWriter, typing each value by its column's type oid and turning
 * a false result into a TransferError. Values beyond the columns given to begin() are dropped, and
 * end() completes the file.
 */
#include "XlsxDataWriter.h"

XlsxDataWriter::XlsxDataWriter(const QString& fileName) : m_out(fileName) {}

void XlsxDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    QStringList titles;
    for (const ExportColumn& c : columns)
        titles << c.name;
    if (!m_out.open(titles))
        throw TransferError(m_out.errorString());
}

void XlsxDataWriter::row(const PgRow& values)
{
    m_cells.clear();
    for (qsizetype c = 0; c < values.size() && c < m_columns.size(); ++c)
        m_cells << XlsxRowWriter::cellFromPg(values.at(c).text, values.at(c).isNull, m_columns.at(c).typeOid);
    if (!m_out.addRow(m_cells))
        throw TransferError(m_out.errorString());
}

void XlsxDataWriter::end()
{
    if (!m_out.close())
        throw TransferError(m_out.errorString());
}
