#include "SylkDataWriter.h"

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
        if (nulls.at(c))
            continue;
        const bool number = isNumberKind(m_columns.at(c).kind);
        // A number keeps "." in the file whatever the user's separator: SYLK reads no other.
        // ";" ends a field of a record unless doubled.
        const QString value = number ? QString(cells.at(c)).replace(m_options.formats.decimalSeparator, QLatin1Char('.'))
                                     : QStringLiteral("\"%1\"").arg(quotedLine(cells.at(c), "\"\"").replace(QLatin1Char(';'), QLatin1String(";;")));
        r += QStringLiteral("C;Y%1;X%2;K%3\r\n").arg(m_rows + 1).arg(c + 1).arg(value);
    }
    return r;
}

QString SylkDataWriter::footer()
{
    return QStringLiteral("E\r\n");
}
