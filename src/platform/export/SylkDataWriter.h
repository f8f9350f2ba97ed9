#pragma once

#include "LineDataWriter.h"

// SYLK: one C record per cell, titles in row 1.
class SylkDataWriter : public LineDataWriter
{
public:
    using LineDataWriter::LineDataWriter;

protected:
    QString header() override;
    QString record(const QStringList& cells, const QList<bool>& nulls) override;
    QString footer() override;
};
