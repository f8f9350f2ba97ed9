#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

// A UTF-8 file read a chunk at a time into the caller's text buffer, so that a file of any size
// is read in the same room: the buffer and the bytes of a chunk keep their room from chunk to
// chunk. A character whose bytes a chunk end splits is decoded whole with the next chunk.
class Utf8ChunkReader
{
public:
    explicit Utf8ChunkReader(const QString& fileName);
    // Throws TransferError when the file cannot be opened.
    void open();
    // Drops the text before at (at becomes 0) and appends the next chunk, decoded. False at the
    // end of the file; throws TransferError when the file cannot be read.
    bool fill(QString& buffer, qsizetype& at);
    // Some bytes read so far were no UTF-8 (they were decoded as U+FFFD).
    bool hasError() const { return m_decoder.hasError(); }
    QString fileName() const { return m_file.fileName(); }

private:
    QFile m_file;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QByteArray m_bytes;
    bool m_eof = false;
};
