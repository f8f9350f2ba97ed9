#pragma once

#include "LineDataWriter.h"

// LDIF: one entry per row, "dn: row=n" then one attribute per column (base64 where LDIF asks).
class LdifDataWriter : public LineDataWriter
{
public:
    using LineDataWriter::LineDataWriter;

protected:
    QString header() override;
    QString record(const QStringList& cells, const QList<bool>& nulls) override;
    QString footer() override;
};
