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
    // Written in ISO 8859-1, characters beyond it as "?": for a format whose readers take no
    // other code page.
    bool m_latin1 = false;

private:
    void put(const QString& text);
    TextOutput m_out;
};

// SYLK and DIF strings: quotes doubled, a line break as a blank (neither format has one).
QString quotedLine(QString text, const char* doubled);
bool isNumberKind(ValueKind kind);
