#pragma once

#include "TableDataWriter.h"
#include "TextOutput.h"

// The small text formats that have no reader here, each written row by row as its readers
// expect it; every value is spelt in the user's formats, NULL as nothing.
class LineDataWriter : public TableDataWriter
{
public:
    LineDataWriter(const QString& fileName, const ExportOptions& options, bool byteOrderMark);
    void begin(const QList<ExportColumn>& columns) override;
    void row(const PgRow& values) override;
    void end() override;

protected:
    virtual QString header() = 0;
    virtual QString record(const QStringList& cells, const QList<bool>& nulls) = 0;
    virtual QString footer() = 0;
    ExportOptions m_options;
    QList<ExportColumn> m_columns;
    qint64 m_rows = 0;

private:
    TextOutput m_out;
};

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
