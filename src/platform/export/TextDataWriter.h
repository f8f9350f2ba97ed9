#pragma once

#include "TableDataWriter.h"
#include "TextOutput.h"

#include <QByteArray>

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
    QString field(const QString& text) const;
    void spellInto(const char* value, qsizetype size, ValueKind kind);
    void dateInto(const char* value, qsizetype size);
    void timeInto(const char* value, qsizetype size);
    void quoteInto(const QByteArray& value);
    ExportOptions m_options;
    TextOutput m_out;
    QList<ExportColumn> m_columns;
    QString m_line;
    // copyLine's work space, kept between rows, and the user's formats in UTF-8.
    QByteArray m_bytes;
    QByteArray m_value;
    QByteArray m_spelt;
    QByteArray m_separator, m_quote, m_recordSeparator, m_true, m_false, m_decimal, m_thousands, m_dateSeparator,
        m_timeSeparator;
};
