#pragma once

#include "TableDataReader.h"

#include <QStringDecoder>

// A dBase table (.dbf), a record at a time from the file. Character fields lose the blanks that
// pad them; an empty field is null; numbers, dates (YYYYMMDD) and logicals are spelt in the
// user's formats. Deleted records are passed over. Texts are UTF-8 when the .cpg beside the
// file says so or when they are valid UTF-8, else Latin-1.
class DbfDataReader : public TableDataReader
{
public:
    DbfDataReader(const QString& fileName, const ImportOptions& options);
    ~DbfDataReader() override;
    DbfDataReader(const DbfDataReader&) = delete;
    DbfDataReader& operator=(const DbfDataReader&) = delete;
    QStringList open() override;
    bool next(PgRow& record) override;

private:
    QString text(const char* data, int size) const;
    ImportOptions m_options;
    QString m_fileName;
    struct Table;
    std::unique_ptr<Table> m_dbf;
    int m_records = 0;
    int m_at = 0;
    bool m_utf8 = true;
};
