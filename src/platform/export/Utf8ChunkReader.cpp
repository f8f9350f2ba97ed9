/*
 * Loads a file in chunks of 1 MiB and decodes each onto the end of the caller's text; open() comes
 * first, then fill() until it returns false.
 */
#include "Utf8ChunkReader.h"

#include "TableDataWriter.h"

#include <cstring>

namespace {
constexpr qint64 ChunkBytes = 1 << 20;
}

Utf8ChunkReader::Utf8ChunkReader(const QString& fileName) : m_file(fileName) {}

void Utf8ChunkReader::open()
{
    // The chunks are large already: QFile's own buffer would only copy them once more.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TransferError(QStringLiteral("The file %1 could not be opened: %2").arg(m_file.fileName(), m_file.errorString()));
}

bool Utf8ChunkReader::fill(QString& buffer, qsizetype& at)
{
    if (m_eof)
        return false;
    m_bytes.resize(ChunkBytes);
    const qint64 read = m_file.read(m_bytes.data(), ChunkBytes);
    if (read <= 0) {
        if (read < 0 || m_file.error() != QFileDevice::NoError)
            throw TransferError(QStringLiteral("The file %1 could not be read: %2").arg(m_file.fileName(), m_file.errorString()));
        m_eof = true;
        return false;
    }
    // The unread tail moves to the front and may overlap itself, hence memmove: of 10 characters
    // with at 7, 3 are kept. requiredSpace() is an upper bound, so the buffer is cut back to the
    // decoder's real end afterwards.
    const qsizetype kept = buffer.size() - at;
    QChar* data = buffer.data();
    std::memmove(data, data + at, size_t(kept) * sizeof(QChar));
    at = 0;
    buffer.resize(kept + m_decoder.requiredSpace(read));
    const QChar* end = m_decoder.appendToBuffer(buffer.data() + kept, QByteArrayView(m_bytes.constData(), read));
    buffer.resize(end - buffer.constData());
    return true;
}
