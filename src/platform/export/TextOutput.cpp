#include "TextOutput.h"

#include "TableDataWriter.h"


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
    m_buffer.reserve(FlushAt + (FlushAt >> 2));
    if (m_byteOrderMark)
        m_buffer.append("\xEF\xBB\xBF");
}

void TextOutput::write(const QString& text)
{
    if (m_text) {
        m_text->append(text);
        return;
    }
    m_buffer.append(text.toUtf8());
    if (m_buffer.size() >= FlushAt)
        flush();
}

void TextOutput::writeUtf8(const QByteArray& utf8)
{
    if (m_text) {
        m_text->append(QString::fromUtf8(utf8));
        return;
    }
    m_buffer.append(utf8.constData(), utf8.size());
    if (m_buffer.size() >= FlushAt)
        flush();
}

void TextOutput::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_file.fileName(), m_file.errorString()));
    m_buffer.resize(0);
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
