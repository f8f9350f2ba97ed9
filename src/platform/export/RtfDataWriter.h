#pragma once

#include "LineDataWriter.h"

// Rich text: a table of the titles and the rows.
class RtfDataWriter : public LineDataWriter
{
public:
    using LineDataWriter::LineDataWriter;

protected:
    QString header() override;
    QString record(const QStringList& cells, const QList<bool>& nulls) override;
    QString footer() override;

private:
    QString rowOf(const QStringList& cells, bool bold) const;
};
