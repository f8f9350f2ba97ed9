#include "SylkDataWriter.h"

namespace {
// A SYLK string runs to the end of its field: quotes stay single, ";" is doubled (a lone one
// would end the field), and a line break becomes a blank.
QString sylkString(const QString& text)
{
    return QStringLiteral("\"%1\"").arg(quotedLine(text, "\"").replace(QLatin1Char(';'), QLatin1String(";;")));
}
} // namespace

QString SylkDataWriter::header()
{
    QString h = QStringLiteral("ID;PKORVALDE\r\n");
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        h += QStringLiteral("C;Y1;X%1;K%2\r\n").arg(c + 1).arg(sylkString(m_columns.at(c).name));
    return h;
}

QString SylkDataWriter::record(const QStringList& cells, const QList<bool>& nulls)
{
    QString r;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (nulls.at(c))
            continue;
        // A number a spreadsheet cannot hold (NaN, Infinity, more digits than a double keeps)
        // goes as text.
        // A number keeps "." in the file whatever the user's separators: SYLK reads no other.
        QString plain = cells.at(c);
        if (!m_options.formats.thousandSeparator.isEmpty())
            plain.remove(m_options.formats.thousandSeparator);
        plain.replace(m_options.formats.decimalSeparator, QLatin1Char('.'));
        const bool number = isNumberKind(m_columns.at(c).kind) && fitsSpreadsheetNumber(plain);
        const QString value = number ? plain : sylkString(cells.at(c));
        r += QStringLiteral("C;Y%1;X%2;K%3\r\n").arg(m_rows + 1).arg(c + 1).arg(value);
    }
    return r;
}

QString SylkDataWriter::footer()
{
    return QStringLiteral("E\r\n");
}
