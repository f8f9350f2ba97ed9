#pragma once

#include "SpooledDataWriter.h"

// Paradox (.db), text in code page 1252: smallint and integer as long integers, other integers
// and plain numbers as 8-byte numbers (digits past a double's 15 are lost),
// Booleans logical, dates, times and timestamps typed (to the millisecond, the zone left out);
// what those cannot hold goes as text in the user's formats. An alpha field holds at most 255
// characters, a character outside code page 1252 comes back as "?", and an empty text reads as
// NULL: Paradox stores the two alike.
class ParadoxDataWriter : public SpooledDataWriter
{
public:
    using SpooledDataWriter::SpooledDataWriter;

protected:
    void write(const QList<SpooledColumn>& columns, qint64 rows) override;
};
