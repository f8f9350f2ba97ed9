#pragma once

#include "TableDataReader.h"
#include "Utf8ChunkReader.h"

// The rows of the first table of an HTML page, read tag by tag as the file streams in: each
// <tr> a record, each <td> or <th> a field. A first row of <th> cells only names the fields.
// Text is read as a browser shows it: runs of white space are one blank, <br> a line break,
// entities decoded, other markup dropped; an empty cell is null. Tables inside cells are not
// read.
class HtmlDataReader : public TableDataReader
{
public:
    HtmlDataReader(const QString& fileName, const ImportOptions& options);
    QStringList open() override;
    bool next(PgRow& record) override;

private:
    struct Tag
    {
        QString name; // lower case, without the '/'
        bool closing = false;
    };
    bool fill();
    // Makes sure the buffer holds what follows m_at up to and with until; false at the end.
    bool reach(QLatin1StringView until, qsizetype& found);
    bool readTag(Tag& tag);
    bool readRow(PgRow& record, bool& allHeads);
    bool readOneRow(PgRow& record, bool& allHeads);
    ImportOptions m_options;
    Utf8ChunkReader m_chunks;
    QString m_buffer;
    qsizetype m_at = 0;
    int m_tables = 0; // how deep inside <table> elements
    bool m_done = false;
    TFirstRecord m_firstRecord;
};

// The text of HTML markup with its character references (&amp; &#233; &#xE9; &nbsp;...) decoded.
QString decodeHtmlEntities(QStringView text);
