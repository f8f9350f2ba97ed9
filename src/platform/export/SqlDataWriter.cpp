/*
 * Writes each row as one INSERT statement. begin() builds the part all statements share once, in
 * m_prefix, then opens the output; row() appends the values to a copy of it, and end() adds the
 * optional commit text and closes.
 */
#include "SqlDataWriter.h"

#include "platform/pg/PgQuote.h"

SqlDataWriter::SqlDataWriter(const QString& fileName, const ExportOptions& options)
    : m_options(options), m_out(fileName, options.byteOrderMark)
{
}

void SqlDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    QStringList names;
    for (const ExportColumn& c : columns)
        names << quoteIdent(c.name);
    m_prefix = QStringLiteral("INSERT INTO %1 (%2) VALUES (")
                   .arg(quoteQualified(m_options.schema, m_options.table), names.join(QStringLiteral(", ")));
    m_out.open();
    // Comes before any INSERT, so that a replay finds the table in place.
    if (m_options.createTable && !m_options.tableDdl.isEmpty())
        m_out.write(m_options.tableDdl + m_options.recordSeparator + m_options.recordSeparator);
}

void SqlDataWriter::row(const PgRow& values)
{
    m_line = m_prefix;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        if (c)
            m_line += QStringLiteral(", ");
        // A row shorter than the column list is filled up with NULLs, which keeps the values
        // matched to the names in m_prefix.
        const PgValue v = c < values.size() ? values.at(c) : PgValue{QString(), true};
        m_line += v.isNull ? m_options.nullText : sqlLiteral(v.text, m_columns.at(c).kind);
    }
    m_line += QLatin1Char(')') + m_options.terminator + m_options.recordSeparator;
    m_out.write(m_line);
}

void SqlDataWriter::end()
{
    if (!m_options.commitText.isEmpty())
        m_out.write(m_options.commitText + m_options.recordSeparator);
    m_out.close();
}
