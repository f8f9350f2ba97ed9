#pragma once

#include "TableDataWriter.h"
#include "XlsxRowWriter.h"

// Excel 2007 and later (.xlsx): numbers, dates and Booleans typed, titles in row 1.
class XlsxDataWriter : public TableDataWriter
{
public:
    explicit XlsxDataWriter(const QString& fileName);
    void begin(const QList<ExportColumn>& columns) override;
    void row(const PgRow& values) override;
    void end() override;

private:
    XlsxRowWriter m_out;
    QList<ExportColumn> m_columns;
    QVariantList m_cells;
};
