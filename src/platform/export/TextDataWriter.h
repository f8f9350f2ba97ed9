#pragma once

#include "TableDataWriter.h"
#include "TextOutput.h"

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

private:
    QString field(const QString& text) const;
    ExportOptions m_options;
    TextOutput m_out;
    QList<ExportColumn> m_columns;
    QString m_line;
};
