#pragma once

#include "LineDataWriter.h"

// DIF: a header of vectors and tuples, then one BOT block per row, titles first. The row count
// in the header is left at 0, which readers accept: the count is not known before the end.
class DifDataWriter : public LineDataWriter
{
public:
    using LineDataWriter::LineDataWriter;

protected:
    QString header() override;
    QString record(const QStringList& cells, const QList<bool>& nulls) override;
    QString footer() override;
};
