#pragma once

#include "SpooledDataWriter.h"

// SPSS (.sav): numbers as doubles (digits past 15 are lost), Booleans 1 and 0, dates, times and
// timestamps as SPSS's seconds with its date formats (to the microsecond, the zone left out);
// what those cannot hold goes as text in the user's formats. Variable names follow SPSS's rules,
// each column's own name is its label. A NULL number or date is system-missing; SPSS has no NULL
// text, which comes back empty.
class SpssDataWriter : public SpooledDataWriter
{
public:
    using SpooledDataWriter::SpooledDataWriter;

protected:
    void write(const QList<SpooledColumn>& columns, qint64 rows) override;
};
