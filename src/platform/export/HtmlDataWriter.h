#pragma once

#include "LineDataWriter.h"

// An HTML page with one table: the titles in its head row.
class HtmlDataWriter : public LineDataWriter
{
public:
    using LineDataWriter::LineDataWriter;

protected:
    QString header() override;
    QString record(const QStringList& cells, const QList<bool>& nulls) override;
    QString footer() override;
};
