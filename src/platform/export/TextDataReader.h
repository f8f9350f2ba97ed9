#pragma once

#include "TableDataReader.h"

#include <QFile>
#include <QStringDecoder>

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
    QFile m_file;
    bool m_fromText = false;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QByteArray m_bytes;  // the chunk read last, before it is decoded
    QString m_buffer;
    qsizetype m_at = 0;
    QString m_field;
    bool m_eof = false;
    TFirstRecord m_firstRecord;
    qint64 m_line = 1;
};
