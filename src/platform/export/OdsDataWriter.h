#pragma once

#include "TableDataWriter.h"

#include <QTemporaryFile>
#include <QXmlStreamWriter>

// OpenOffice spreadsheet (.ods): titles in row 1, numbers, dates, times and Booleans typed and
// shown in the user's formats, NULL an empty cell. The sheet's content goes to a temporary file
// row by row and is zipped at the end, so that memory stays the same whatever the table's
// size. Numbers with more digits than a double keeps, BC dates and infinities are text;
// timestamps keep their time as shown, not their zone; a carriage return in a text does not
// survive (a line break does); past a sheet's row limit a new sheet repeats the titles.
class OdsDataWriter : public TableDataWriter
{
public:
    OdsDataWriter(const QString& fileName, const ExportOptions& options);
    void begin(const QList<ExportColumn>& columns) override;
    void row(const PgRow& values) override;
    void end() override;

    static constexpr qint64 RowsPerSheet = 1048576;

private:
    void startSheet();
    void cell(const PgValue& value, const ExportColumn& column);
    void text(const QString& text);
    void check();
    QString m_fileName;
    ExportOptions m_options;
    QTemporaryFile m_content;
    QXmlStreamWriter m_xml;
    QList<ExportColumn> m_columns;
    qint64 m_rowsInSheet = 0;
    int m_sheets = 0;
};
