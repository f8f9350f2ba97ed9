#pragma once

#include "TableDataReader.h"

#include <QXmlStreamReader>

// The first sheet of an OpenDocument spreadsheet (.ods): content.xml is read from the archive as
// it inflates, a row at a time. Numbers, dates, times and Booleans come from the cells' typed
// values and are spelt in the user's formats; a text cell's paragraphs are joined with line
// breaks. Repeated cells and rows are given as often as they repeat, but empty rows that end
// the sheet are not records; an empty cell is null.
class OdsDataReader : public TableDataReader
{
public:
    OdsDataReader(const QString& fileName, const ImportOptions& options);
    ~OdsDataReader() override;
    OdsDataReader(const OdsDataReader&) = delete;
    OdsDataReader& operator=(const OdsDataReader&) = delete;
    QStringList open() override;
    bool next(PgRow& record) override;

private:
    struct Archive;
    // The next start or end element (text inside cells is read by readCell), false at the end.
    bool advance();
    bool readRow(PgRow& record, int& repeat);
    PgValue readCell(int& repeat);
    QString readParagraph();
    [[noreturn]] void fail(const QString& why);
    ImportOptions m_options;
    QString m_fileName;
    std::unique_ptr<Archive> m_archive;
    QXmlStreamReader m_xml;
    bool m_inTable = false;
    bool m_done = false;
    QList<std::pair<PgRow, int>> m_queue; // rows to give, each with how many times
    int m_emptyRows = 0; // empty rows held back until a row with values follows them
    int m_width = 0;
    TFirstRecord m_firstRecord;
};
