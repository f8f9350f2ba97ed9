#pragma once

#include "TableDataWriter.h"
#include "TextOutput.h"

// INSERT statements that replay to the same rows: quoted names, literals the server reads
// whatever its settings (plain numbers, true/false, ISO dates, hex bytea, quoted strings).
class SqlDataWriter : public TableDataWriter
{
public:
    SqlDataWriter(const QString& fileName, const ExportOptions& options);
    void begin(const QList<ExportColumn>& columns) override;
    void row(const PgRow& values) override;
    void end() override;

private:
    ExportOptions m_options;
    TextOutput m_out;
    QList<ExportColumn> m_columns;
    QString m_prefix;
    QString m_line;
};
