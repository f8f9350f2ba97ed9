/*
 * Turns a table into HTML, RTF, SYLK, DIF or LDIF text, one row at a time. LineDataWriter drives
 * the work: begin() stores the columns, opens the output and writes header(), row() formats the
 * values and passes them with their null flags to record(), and end() writes footer() and closes.
 * The format classes only build strings from that input and from m_columns, m_options and m_rows.
 * begin() must come first because the headers read m_columns, and end() last because it writes
 * what closes the document.
 */
#include "MarkupDataWriters.h"

#include <QRegularExpression>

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

// SYLK and DIF strings: quotes doubled, a line break as a blank (neither format has one).
QString quotedLine(QString text, const char* doubled)
{
    text.replace(QLatin1Char('"'), QString::fromLatin1(doubled));
    // The pair goes first, or "\r\n" would leave two blanks instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

bool isNumberKind(ValueKind kind)
{
    return kind == ValueKind::Integer || kind == ValueKind::Number;
}

} // namespace

LineDataWriter::LineDataWriter(const QString& fileName, const ExportOptions& options, bool byteOrderMark)
    : m_options(options), m_out(fileName, byteOrderMark)
{
}

void LineDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    m_out.open();
    m_out.write(header());
}

void LineDataWriter::row(const PgRow& values)
{
    QStringList cells;
    QList<bool> nulls;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const bool isNull = c >= values.size() || values.at(c).isNull;
        nulls << isNull;
        cells << (isNull ? QString() : formatValue(values.at(c).text, m_columns.at(c).kind, m_options.formats));
    }
    // Counted before record() is called, so a subclass sees 1 for the first row of data.
    ++m_rows;
    m_out.write(record(cells, nulls));
}

void LineDataWriter::end()
{
    m_out.write(footer());
    m_out.close();
}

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
        // Escaping comes before the line breaks are replaced; the other way round the <br> tags
        // would themselves be escaped and show as text.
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

QString RtfDataWriter::rowOf(const QStringList& cells, bool bold) const
{
    QString r = QStringLiteral("\\trowd");
    // \cellx gives the right edge of a cell measured from the table's left, not its width, so the
    // values grow: 2000, 4000, 6000 for three columns.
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
    // The brace opened here encloses the whole document and is closed by footer().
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

QString SylkDataWriter::header()
{
    QString h = QStringLiteral("ID;PKORVALDE\r\n");
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        h += QStringLiteral("C;Y1;X%1;K\"%2\"\r\n").arg(c + 1).arg(quotedLine(m_columns.at(c).name, "\"\""));
    return h;
}

QString SylkDataWriter::record(const QStringList& cells, const QList<bool>& nulls)
{
    QString r;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        // Each C record names its own row and column, so a null can simply be left out without
        // moving the cells after it.
        if (nulls.at(c))
            continue;
        const bool number = isNumberKind(m_columns.at(c).kind);
        // A number keeps "." in the file whatever the user's separator: SYLK reads no other.
        // ";" ends a field of a record unless doubled.
        const QString value = number ? QString(cells.at(c)).replace(m_options.formats.decimalSeparator, QLatin1Char('.'))
                                     : QStringLiteral("\"%1\"").arg(quotedLine(cells.at(c), "\"\"").replace(QLatin1Char(';'), QLatin1String(";;")));
        // The titles hold row 1 and m_rows is already 1 for the first data row, so that row is
        // written as Y2. The value is put in last, so a "%1" inside it is not taken for a
        // placeholder.
        r += QStringLiteral("C;Y%1;X%2;K%3\r\n").arg(m_rows + 1).arg(c + 1).arg(value);
    }
    return r;
}

QString SylkDataWriter::footer()
{
    return QStringLiteral("E\r\n");
}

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
        // DIF cells have no coordinates and count by position, so a null still needs an empty
        // string to keep later cells in their columns. In a number the user's separator goes back
        // to ".": with a decimal comma "3,5" is written as "0,3.5", where the first comma parts
        // the type from the value.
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

QString LdifDataWriter::header()
{
    return QStringLiteral("version: 1\n\n");
}

QString LdifDataWriter::record(const QStringList& cells, const QList<bool>& nulls)
{
    // A value that does not begin and stay in LDIF's safe characters is written in base64.
    static const QRegularExpression safe(QStringLiteral("^[\\x01-\\x09\\x0b\\x0c\\x0e-\\x1f\\x21-\\x39\\x3b\\x3d-\\x7f][\\x01-\\x09\\x0b\\x0c\\x0e-\\x7f]*$"));
    QString r = QStringLiteral("dn: row=%1\n").arg(m_rows);
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (nulls.at(c))
            continue;
        QString name = m_columns.at(c).name;
        // Anything but ASCII letters, digits and hyphens in a column name becomes a hyphen:
        // "first_name" is written as "first-name".
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("-"));
        const QString& v = cells.at(c);
        // A value that ends in a blank also goes in base64, marked by the double colon, and so
        // does one that starts with a blank: " x" becomes ":: IHg=". An empty value stays plain,
        // which sets it apart from a null, whose attribute is missing.
        if (v.isEmpty() || (safe.match(v).hasMatch() && !v.endsWith(QLatin1Char(' '))))
            r += QStringLiteral("%1: %2\n").arg(name, v);
        else
            r += QStringLiteral("%1:: %2\n").arg(name, QString::fromLatin1(v.toUtf8().toBase64()));
    }
    return r + QLatin1Char('\n');
}

QString LdifDataWriter::footer()
{
    return {};
}
