/*
 * Sends text either straight into the caller's string or through one memory buffer to a file;
 * m_text decides which. open() comes before the writes, since it empties the string or creates the
 * file and sizes the buffer. Bytes reach the file when the buffer fills and the rest in close(),
 * so a caller that leaves out close() loses the tail.
 */
#include "TextOutput.h"

#include "TableDataWriter.h"

#include <cstring>

namespace {
constexpr qsizetype FlushAt = 1 << 20;
}

TextOutput::TextOutput(const QString& fileName, bool byteOrderMark)
    : m_file(fileName), m_byteOrderMark(byteOrderMark)
{
}

TextOutput::TextOutput(QString* text) : m_text(text) {}

TextOutput::~TextOutput() = default;

void TextOutput::open()
{
    if (m_text) {
        m_text->clear();
        return;
    }
    // Our own buffer already gathers large writes: a second one in QFile would copy each again.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw TransferError(QStringLiteral("The file %1 could not be created: %2").arg(m_file.fileName(), m_file.errorString()));
    // Kept for the whole file: a buffer freed and grown again at every flush costs more than
    // the text that goes through it.
    m_buffer.resize(size_t(FlushAt + (FlushAt >> 2)));
    m_used = 0;
    if (m_byteOrderMark)
        append("\xEF\xBB\xBF", 3);
}

void TextOutput::write(const QString& text)
{
    if (m_text) {
        m_text->append(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    append(utf8.constData(), utf8.size());
}

void TextOutput::writeUtf8(const QByteArray& utf8)
{
    writeUtf8(utf8.constData(), utf8.size());
}

void TextOutput::writeUtf8(const char* utf8, qsizetype size)
{
    if (m_text) {
        m_text->append(QString::fromUtf8(utf8, size));
        return;
    }
    append(utf8, size);
}

// A piece that does not fit empties the buffer first, and one larger than the whole buffer goes
// out directly, after that flush so that the order holds. The buffer is 1.25 MiB and is emptied at
// 1 MiB, so a piece of up to 256 KiB fits without the early flush.
void TextOutput::append(const char* data, qsizetype size)
{
    if (m_used + size > qsizetype(m_buffer.size())) {
        flush();
        if (size > qsizetype(m_buffer.size())) {
            writeOut(data, size);
            return;
        }
    }
    if (size)
        std::memcpy(m_buffer.data() + m_used, data, size_t(size));
    m_used += size;
    if (m_used >= FlushAt)
        flush();
}

void TextOutput::writeOut(const char* data, qsizetype size)
{
    if (m_file.write(data, size) != size)
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_file.fileName(), m_file.errorString()));
}

void TextOutput::flush()
{
    if (!m_used)
        return;
    writeOut(m_buffer.data(), m_used);
    m_used = 0;
}

void TextOutput::close()
{
    if (m_text)
        return;
    flush();
    if (!m_file.flush())
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_file.fileName(), m_file.errorString()));
    m_file.close();
}
