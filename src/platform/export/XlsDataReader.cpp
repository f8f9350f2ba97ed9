/*
 * Reads a sheet cell by cell through one libfreexl handle, which open() obtains and the destructor
 * closes. open() also fetches the sheet's dimensions, which readRow() needs as its bounds, so it
 * comes before next(). m_at is the next row to read, shared by the title row and the data.
 */
#include "XlsDataReader.h"

#include <QFile>

#include <freexl.h>

XlsDataReader::XlsDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_fileName(fileName) {}

XlsDataReader::~XlsDataReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

QStringList XlsDataReader::open()
{
    if (freexl_open(QFile::encodeName(m_fileName).constData(), &m_handle) != FREEXL_OK) {
        // Leaves the destructor nothing to close after a failed open.
        m_handle = nullptr;
        throw TransferError(QStringLiteral("The file %1 is not an Excel 97-2003 workbook").arg(m_fileName));
    }
    if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK || freexl_worksheet_dimensions(m_handle, &m_rows, &m_columns) != FREEXL_OK)
        throw TransferError(QStringLiteral("The file %1 has no sheet to read").arg(m_fileName));
    QStringList names;
    PgRow first;
    // Reading the titles moves m_at on, so next() starts at the second row. Without a title row,
    // or on a sheet with no rows, the names are Field1, Field2 and so on, and m_at stays at 0.
    if (m_options.titleRow && readRow(first)) {
        for (const PgValue& v : first)
            names << v.text;
        return names;
    }
    for (unsigned short c = 1; c <= m_columns; ++c)
        names << QStringLiteral("Field%1").arg(c);
    return names;
}

bool XlsDataReader::next(PgRow& record)
{
    return readRow(record);
}

bool XlsDataReader::readRow(PgRow& record)
{
    if (m_at >= m_rows)
        return false;
    const DataFormats& f = m_options.formats;
    record.resize(m_columns);
    for (unsigned short c = 0; c < m_columns; ++c) {
        FreeXL_CellValue cell;
        PgValue& v = record[c];
        // The record may still hold the previous row, so each cell is reset to null before it is
        // read; a cell type not listed below stays null.
        v = PgValue{QString(), true};
        if (freexl_get_cell_value(m_handle, m_at, c, &cell) != FREEXL_OK)
            throw TransferError(QStringLiteral("The file %1 could not be read at row %2").arg(m_fileName).arg(m_at + 1));
        switch (cell.type) {
        case FREEXL_CELL_INT: v = PgValue{formatValue(QString::number(cell.value.int_value), ValueKind::Number, f), false}; break;
        case FREEXL_CELL_DOUBLE:
            v = PgValue{formatValue(doubleText(cell.value.double_value), ValueKind::Number, f), false};
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: {
            const QString text = QString::fromUtf8(cell.value.text_value);
            // A text cell with nothing in it counts as null too, so an empty text and an empty
            // cell cannot be told apart.
            v = PgValue{text, text.isEmpty()};
            break;
        }
        // The library hands dates and times over as text, so they go to formatValue() without a
        // conversion from day numbers.
        case FREEXL_CELL_DATE: v = PgValue{formatValue(QString::fromLatin1(cell.value.text_value), ValueKind::Date, f), false}; break;
        case FREEXL_CELL_DATETIME:
            v = PgValue{formatValue(QString::fromLatin1(cell.value.text_value), ValueKind::Timestamp, f), false};
            break;
        case FREEXL_CELL_TIME: v = PgValue{formatValue(QString::fromLatin1(cell.value.text_value), ValueKind::Time, f), false}; break;
        default: break;
        }
    }
    ++m_at;
    return true;
}
