#pragma once

#include "TableDataReader.h"
#include "Utf8ChunkReader.h"

// Delimited text as TextDataWriter writes it: quoted fields may hold separators, quotes
// (doubled) and line breaks; an empty unquoted field is null, "" an empty text; records end
// with CR LF or LF; a UTF-8 byte-order mark is skipped.
class TextDataReader : public TableDataReader
{
public:
    TextDataReader(const QString& fileName, const ImportOptions& options);
    // The clipboard's text: tab-separated.
    TextDataReader(const QString& text, const ImportOptions& options, bool fromClipboard);
    QStringList open() override;
    bool next(PgRow& record) override;

private:
    bool fill();
    bool readRecord(PgRow& record);
    ImportOptions m_options;
    Utf8ChunkReader m_chunks;
    bool m_fromText = false;
    QString m_buffer;
    qsizetype m_at = 0;
    QString m_field;
    TFirstRecord m_firstRecord;
    qint64 m_line = 1;
};
