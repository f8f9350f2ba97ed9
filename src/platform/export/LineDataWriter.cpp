/*
 * Sends a table to a text file row by row, leaving the layout to subclasses. begin() stores the
 * columns, opens the file and writes header(); row() formats the values and writes record(); end()
 * writes footer() and closes. The calls must come in that order.
 */
#include "LineDataWriter.h"

QString quotedLine(QString text, const char* doubled)
{
    text.replace(QLatin1Char('"'), QString::fromLatin1(doubled));
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

bool isNumberKind(ValueKind kind)
{
    return kind == ValueKind::Integer || kind == ValueKind::Number;
}

LineDataWriter::LineDataWriter(const QString& fileName, const ExportOptions& options, bool byteOrderMark)
    : m_options(options), m_out(fileName, byteOrderMark)
{
}

void LineDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    m_out.open();
    put(header());
}

void LineDataWriter::row(const PgRow& values)
{
    QStringList cells;
    QList<bool> nulls;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        // A row shorter than the column list is filled up with nulls, so cells and nulls keep one
        // item per column.
        const bool isNull = c >= values.size() || values.at(c).isNull;
        nulls << isNull;
        cells << (isNull ? QString() : formatValue(values.at(c).text, m_columns.at(c).kind, m_options.formats));
    }
    ++m_rows;
    put(record(cells, nulls));
}

void LineDataWriter::end()
{
    put(footer());
    m_out.close();
}

void LineDataWriter::put(const QString& text)
{
    if (m_latin1)
        m_out.writeUtf8(text.toLatin1()); // bytes as they are
    else
        m_out.write(text);
}
