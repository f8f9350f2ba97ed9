#pragma once

#include "TableDataReader.h"

// The first sheet of an Excel 97-2003 workbook (.xls) through libfreexl, a row at a time. The
// library reads a sheet whole (a workbook of this kind holds 65,536 rows at most); numbers,
// dates and times are spelt in the user's formats; an empty cell is null.
class XlsDataReader : public TableDataReader
{
public:
    XlsDataReader(const QString& fileName, const ImportOptions& options);
    ~XlsDataReader() override;
    XlsDataReader(const XlsDataReader&) = delete;
    XlsDataReader& operator=(const XlsDataReader&) = delete;
    QStringList open() override;
    bool next(PgRow& record) override;

private:
    bool readRow(PgRow& record);
    ImportOptions m_options;
    QString m_fileName;
    const void* m_handle = nullptr;
    unsigned int m_rows = 0;
    unsigned short m_columns = 0;
    unsigned int m_at = 0;
};
