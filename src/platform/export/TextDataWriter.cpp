#include "TextDataWriter.h"

TextDataWriter::TextDataWriter(const QString& fileName, const ExportOptions& options)
    : m_options(options), m_out(fileName, options.byteOrderMark)
{
}

TextDataWriter::TextDataWriter(QString* clipboard, const ExportOptions& options)
    : m_options(options), m_out(clipboard)
{
    m_options.fieldSeparator = QLatin1Char('\t');
}

QString TextDataWriter::field(const QString& text) const
{
    const QChar q = m_options.quote;
    if (text.isEmpty())
        return QString(2, q);
    if (text.contains(m_options.fieldSeparator) || text.contains(q) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r'))) {
        QString quoted = text;
        quoted.replace(q, QString(2, q));
        return q + quoted + q;
    }
    return text;
}

void TextDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    m_out.open();
    if (!m_options.titleRow)
        return;
    m_line.clear();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c)
            m_line += m_options.fieldSeparator;
        m_line += field(columns.at(c).name);
    }
    m_line += m_options.recordSeparator;
    m_out.write(m_line);
}

void TextDataWriter::row(const PgRow& values)
{
    m_line.clear();
    for (qsizetype c = 0; c < values.size() && c < m_columns.size(); ++c) {
        if (c)
            m_line += m_options.fieldSeparator;
        const PgValue& v = values.at(c);
        if (!v.isNull)
            m_line += field(formatValue(v.text, m_columns.at(c).kind, m_options.formats));
    }
    m_line += m_options.recordSeparator;
    m_out.write(m_line);
}

void TextDataWriter::end()
{
    m_out.close();
}
