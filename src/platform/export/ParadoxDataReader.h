#pragma once

#include "TableDataReader.h"

// A Paradox table (.db), a record at a time through pxlib. Numbers, dates, times, timestamps
// and logicals are spelt in the user's formats; an empty field is null. Texts are UTF-8 when
// they are valid UTF-8, else Latin-1.
class ParadoxDataReader : public TableDataReader
{
public:
    ParadoxDataReader(const QString& fileName, const ImportOptions& options);
    ~ParadoxDataReader() override;
    ParadoxDataReader(const ParadoxDataReader&) = delete;
    ParadoxDataReader& operator=(const ParadoxDataReader&) = delete;
    QStringList open() override;
    bool next(PgRow& record) override;

private:
    struct Table;
    ImportOptions m_options;
    QString m_fileName;
    std::unique_ptr<Table> m_table;
    int m_records = 0;
    int m_at = 0;
};
