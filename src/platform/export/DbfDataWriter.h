#pragma once

#include "SpooledDataWriter.h"

// dBase (.dbf, with its code page UTF-8 in the .cpg beside it): integers and plain numbers as
// N fields as wide as their longest value, Booleans L, dates D; timestamps, times, numbers with
// exponents or NaN and dates a D field cannot hold go as text (C) in the user's formats. A C
// field holds at most 254 bytes: longer texts are cut at a character's end. dBase has no NULL
// text: a NULL text comes back empty (numbers, dates and Booleans keep theirs).
class DbfDataWriter : public SpooledDataWriter
{
public:
    using SpooledDataWriter::SpooledDataWriter;

protected:
    void write(const QList<SpooledColumn>& columns, qint64 rows) override;
};
