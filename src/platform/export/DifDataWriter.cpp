/*
 * Writes an export as DIF, where each data item is a line with a type and a number followed by a
 * line with a string. The header carries the titles as a first tuple, each row adds one more, and
 * the footer closes the data with EOD.
 */
#include "DifDataWriter.h"

QString DifDataWriter::header()
{
    QString h = QStringLiteral("TABLE\r\n0,1\r\n\"%1\"\r\nVECTORS\r\n0,%2\r\n\"\"\r\nTUPLES\r\n0,0\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n")
                    .arg(quotedLine(m_options.table, "\"\""))
                    .arg(m_columns.size());
    h += QStringLiteral("-1,0\r\nBOT\r\n");
    for (const ExportColumn& c : m_columns)
        h += QStringLiteral("1,0\r\n\"%1\"\r\n").arg(quotedLine(c.name, "\"\""));
    return h;
}

QString DifDataWriter::record(const QStringList& cells, const QList<bool>& nulls)
{
    QString r = QStringLiteral("-1,0\r\nBOT\r\n");
    for (qsizetype c = 0; c < cells.size(); ++c) {
        // A null goes as an empty string. Numbers are written with a point whatever the user's
        // decimal sign: 12,5 gives "0,12.5" and then "V".
        if (nulls.at(c))
            r += QStringLiteral("1,0\r\n\"\"\r\n");
        else if (isNumberKind(m_columns.at(c).kind))
            r += QStringLiteral("0,%1\r\nV\r\n").arg(QString(cells.at(c)).replace(m_options.formats.decimalSeparator, QLatin1Char('.')));
        else
            r += QStringLiteral("1,0\r\n\"%1\"\r\n").arg(quotedLine(cells.at(c), "\"\""));
    }
    return r;
}

QString DifDataWriter::footer()
{
    return QStringLiteral("-1,0\r\nEOD\r\n");
}
