#pragma once

#include "TableDataReader.h"

#include <QFile>

// The events and to-dos of a vCalendar or iCalendar file (.vcs, .ics), one record each: the
// file is read line by line and each component, once whole, parsed by libical on its own. The
// fields are a fixed list of the usual properties; dates and times are spelt in the user's
// formats (UTC ones with their zone, those of a known time zone in UTC); a property the
// component lacks is null.
class VCalendarDataReader : public TableDataReader
{
public:
    VCalendarDataReader(const QString& fileName, const ImportOptions& options);
    QStringList open() override;
    bool next(PgRow& record) override;

    static QStringList fieldNames();

private:
    ImportOptions m_options;
    QFile m_file;
    qint64 m_line = 0;
};
