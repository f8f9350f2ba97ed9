#pragma once

#include "TableDataWriter.h"
#include "TextOutput.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

// Delimited text: fields between the separator, quoted when they hold a separator, a quote or a
// line break (quotes doubled); NULL is an empty field, an empty text a pair of quotes, so that
// the two come back apart.
class TextDataWriter : public TableDataWriter
{
public:
    TextDataWriter(const QString& fileName, const ExportOptions& options);
    // The clipboard's text: tab-separated, no byte-order mark.
    TextDataWriter(QString* clipboard, const ExportOptions& options);
    void begin(const QList<ExportColumn>& columns) override;
    void row(const PgRow& values) override;
    void end() override;
    // The rows of a table go from COPY's bytes to the file's without a string per value: the
    // same text as row() writes.
    bool takesCopyLines() const override { return true; }
    void copyLine(const char* data, int size) override;

private:
    // Bytes written through a pointer, kept from row to row: a row goes together without a
    // capacity check per byte, and its room is not freed between rows.
    struct Bytes
    {
        std::vector<char> room;
        qsizetype size = 0;
        char* grow(qsizetype n)
        {
            if (size + n > qsizetype(room.size()))
                room.resize(std::max<size_t>(room.size() * 2, size_t(size + n) + 256));
            char* at = room.data() + size;
            size += n;
            return at;
        }
        void put(const char* data, qsizetype n)
        {
            if (n)
                std::memcpy(grow(n), data, size_t(n));
        }
        void put(const QByteArray& bytes) { put(bytes.constData(), bytes.size()); }
        void put(char c) { *grow(1) = c; }
        const char* data() const { return room.data(); }
    };
    QString field(const QString& text) const;
    void spellInto(const char* value, qsizetype size, ValueKind kind);
    void dateInto(const char* value, qsizetype size);
    void timeInto(const char* value, qsizetype size);
    bool needsQuotes(const char* value, qsizetype size) const;
    void quoteInto(const char* value, qsizetype size);
    ExportOptions m_options;
    TextOutput m_out;
    QList<ExportColumn> m_columns;
    QString m_line;
    // copyLine's work space, kept between rows, and the user's formats in UTF-8.
    Bytes m_bytes;
    Bytes m_value;
    Bytes m_spelt;
    QByteArray m_separator, m_quote, m_recordSeparator, m_true, m_false, m_decimal, m_thousands, m_dateSeparator,
        m_timeSeparator;
    // The bytes that may start what makes a value quoted: a line break, or the first byte of
    // the separator or of the quote.
    bool m_mayQuote[256] = {};
    bool m_colonTimes = true;
};
