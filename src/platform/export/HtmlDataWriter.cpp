/*
 * Writes an export as an HTML page with a single table. header() opens the page and the table and
 * adds the title row, record() adds one row a call, and footer() closes what header() opened.
 */
#include "HtmlDataWriter.h"

QString HtmlDataWriter::header()
{
    QString h = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n<table border=\"1\">\n<tr>")
                    .arg(m_options.table.toHtmlEscaped());
    for (const ExportColumn& c : m_columns)
        h += QStringLiteral("<th>%1</th>").arg(c.name.toHtmlEscaped());
    return h + QStringLiteral("</tr>\n");
}

QString HtmlDataWriter::record(const QStringList& cells, const QList<bool>&)
{
    QString r = QStringLiteral("<tr>");
    for (const QString& cell : cells) {
        // Escaping comes before the line breaks are replaced, or the <br> tags would be escaped as
        // well.
        QString escaped = cell.toHtmlEscaped();
        escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
        escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        r += QStringLiteral("<td>%1</td>").arg(escaped);
    }
    return r + QStringLiteral("</tr>\n");
}

QString HtmlDataWriter::footer()
{
    return QStringLiteral("</table>\n</body></html>\n");
}
