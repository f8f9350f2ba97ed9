#include "TextDataReader.h"

#include <cstring>
#include <utility>

namespace {
constexpr qint64 ChunkBytes = 1 << 20;
}

TextDataReader::TextDataReader(const QString& fileName, const ImportOptions& options)
    : m_options(options), m_file(fileName)
{
}

TextDataReader::TextDataReader(const QString& text, const ImportOptions& options, bool)
    : m_options(options), m_fromText(true), m_buffer(text), m_eof(true)
{
    m_options.fieldSeparator = QLatin1Char('\t');
}

bool TextDataReader::fill()
{
    if (m_eof)
        return false;
    // One chunk read and decoded into buffers that keep their room: a file of any size goes
    // through the same two allocations.
    m_bytes.resize(ChunkBytes);
    const qint64 read = m_file.read(m_bytes.data(), ChunkBytes);
    if (read <= 0) {
        if (read < 0 || m_file.error() != QFileDevice::NoError)
            throw TransferError(QStringLiteral("The file %1 could not be read: %2").arg(m_file.fileName(), m_file.errorString()));
        m_eof = true;
        m_buffer += QString(m_decoder.decode(QByteArray()));
        return false;
    }
    const qsizetype kept = m_buffer.size() - m_at;
    QChar* data = m_buffer.data();
    std::memmove(data, data + m_at, size_t(kept) * sizeof(QChar));
    m_at = 0;
    m_buffer.resize(kept + m_decoder.requiredSpace(read));
    const QChar* end = m_decoder.appendToBuffer(m_buffer.data() + kept, QByteArrayView(m_bytes.constData(), read));
    m_buffer.resize(end - m_buffer.constData());
    if (m_decoder.hasError())
        throw TransferError(QStringLiteral("The file %1 is not UTF-8 text").arg(m_file.fileName()));
    return true;
}

QStringList TextDataReader::open()
{
    if (!m_fromText) {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw TransferError(QStringLiteral("The file %1 could not be opened: %2").arg(m_file.fileName(), m_file.errorString()));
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
