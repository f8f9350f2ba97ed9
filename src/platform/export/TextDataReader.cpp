#include "TextDataReader.h"

#include <utility>

TextDataReader::TextDataReader(const QString& fileName, const ImportOptions& options)
    : m_options(options), m_chunks(fileName)
{
}

TextDataReader::TextDataReader(const QString& text, const ImportOptions& options, bool)
    : m_options(options), m_chunks(QString()), m_fromText(true), m_buffer(text)
{
    m_options.fieldSeparator = QLatin1Char('\t');
}

bool TextDataReader::fill()
{
    if (m_fromText || !m_chunks.fill(m_buffer, m_at))
        return false;
    if (m_chunks.hasError())
        throw TransferError(QStringLiteral("The file %1 is not UTF-8 text").arg(m_chunks.fileName()));
    return true;
}

QStringList TextDataReader::open()
{
    if (!m_fromText) {
        m_chunks.open();
        fill();
    }
    if (m_buffer.startsWith(QChar(0xFEFF)))
        m_at = 1;
    PgRow first;
    const bool any = readRecord(first);
    return m_firstRecord.names(first, m_options.titleRow, any);
}

bool TextDataReader::next(PgRow& record)
{
    if (m_firstRecord.take(record))
        return true;
    return readRecord(record);
}

bool TextDataReader::readRecord(PgRow& record)
{
    // The values of the last record are filled again in place, so that their strings keep
    // their room: m_field is swapped into each in turn.
    qsizetype count = 0;
    const QChar sep = m_options.fieldSeparator;
    const QChar q = m_options.quote;
    QString& field = m_field;
    field.resize(0);
    bool quoted = false;   // the field began with a quote
    bool inQuotes = false;
    bool any = false;
    const qint64 startLine = m_line;
    auto finish = [&] {
        const bool isNull = !quoted && field.isEmpty();
        if (count < record.size()) {
            PgValue& value = record[count];
            value.text.swap(field);
            value.isNull = isNull;
            field.resize(0);
        } else {
            record.append(PgValue{std::exchange(field, QString()), isNull});
        }
        ++count;
        quoted = false;
    };
    for (;;) {
        if (m_at >= m_buffer.size()) {
            if (!fill()) {
                if (m_at >= m_buffer.size())
                    break;
            }
            continue;
        }
        const QChar c = m_buffer.at(m_at);
        if (inQuotes) {
            if (c == q) {
                // A doubled quote inside, or the closing one: look at the next character.
                if (m_at + 1 >= m_buffer.size() && fill())
                    continue;
                if (m_at + 1 < m_buffer.size() && m_buffer.at(m_at + 1) == q) {
                    field += q;
                    m_at += 2;
                } else {
                    inQuotes = false;
                    ++m_at;
                }
                continue;
            }
            if (c == QLatin1Char('\n'))
                ++m_line;
            // The run up to the next quote or line break in one piece.
            qsizetype end = m_at + 1;
            const qsizetype size = m_buffer.size();
            const QChar* data = m_buffer.constData();
            while (end < size && data[end] != q && data[end] != QLatin1Char('\n'))
                ++end;
            field.append(data + m_at, end - m_at);
            m_at = end;
            continue;
        }
        any = true;
        if (c == q && field.isEmpty() && !quoted) {
            quoted = inQuotes = true;
            ++m_at;
        } else if (c == sep) {
            finish();
            ++m_at;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF or LF ends the record; a lone CR too.
            ++m_at;
            if (c == QLatin1Char('\r')) {
                if (m_at >= m_buffer.size())
                    fill();
                if (m_at < m_buffer.size() && m_buffer.at(m_at) == QLatin1Char('\n'))
                    ++m_at;
            }
            ++m_line;
            finish();
            record.resize(count);
            return true;
        } else {
            // A run of plain characters in one piece; a quote inside a field is one of them.
            qsizetype end = m_at + 1;
            const qsizetype size = m_buffer.size();
            const QChar* data = m_buffer.constData();
            while (end < size && data[end] != sep && data[end] != QLatin1Char('\r') && data[end] != QLatin1Char('\n'))
                ++end;
            field.append(data + m_at, end - m_at);
            m_at = end;
        }
    }
    if (inQuotes)
        throw TransferError(QStringLiteral("A quoted field that begins on line %1 is never closed").arg(startLine));
    if (!any && field.isEmpty() && !quoted) {
        record.clear();
        return false;
    }
    finish();
    record.resize(count);
    return true;
}
