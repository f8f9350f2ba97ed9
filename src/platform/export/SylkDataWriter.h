#pragma once

#include "LineDataWriter.h"

// SYLK: one C record per cell, titles in row 1.
class SylkDataWriter : public LineDataWriter
{
public:
    // Spreadsheets read a SYLK file in their own 8-bit code page, never as UTF-8.
    SylkDataWriter(const QString& fileName, const ExportOptions& options, bool byteOrderMark)
        : LineDataWriter(fileName, options, byteOrderMark)
    {
        m_latin1 = true;
    }

protected:
    QString header() override;
    QString record(const QStringList& cells, const QList<bool>& nulls) override;
    QString footer() override;
};
