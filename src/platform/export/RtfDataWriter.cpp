/*
 * Builds an RTF document from text fragments: header() opens the outer group and writes the titles
 * as a bold row, record() adds a row for each record, and footer() closes the group. All cell text
 * passes through rtfEscape on its way into rowOf.
 */
#include "RtfDataWriter.h"

namespace {

QString rtfEscape(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\line ");
        else if (c == QLatin1Char('\r'))
            continue;
        else if (c.unicode() > 127)
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        else
            out += c;
    }
    return out;
}

} // namespace

QString RtfDataWriter::rowOf(const QStringList& cells, bool bold) const
{
    QString r = QStringLiteral("\\trowd");
    // Each \cellx gives a cell's right edge, not its width: three columns end at 2000, 4000 and
    // 6000 twips.
    for (qsizetype c = 1; c <= cells.size(); ++c)
        r += QStringLiteral("\\cellx%1").arg(c * 2000);
    r += QLatin1Char(' ');
    for (const QString& cell : cells)
        r += (bold ? QStringLiteral("\\intbl{\\b %1}\\cell ") : QStringLiteral("\\intbl %1\\cell ")).arg(rtfEscape(cell));
    return r + QStringLiteral("\\row\n");
}

QString RtfDataWriter::header()
{
    QStringList titles;
    for (const ExportColumn& c : m_columns)
        titles << c.name;
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n") + rowOf(titles, true);
}

QString RtfDataWriter::record(const QStringList& cells, const QList<bool>&)
{
    return rowOf(cells, false);
}

QString RtfDataWriter::footer()
{
    return QStringLiteral("}\n");
}
