#pragma once

#include "TableDataWriter.h"

#include <QFile>
#include <QXmlStreamWriter>

// XML as the import reads it: <RECORDS> holds one <RECORD> per row, which holds one element per
// column, named after it, with the value in the user's formats; a NULL leaves its element out,
// so that it comes back apart from an empty text. A column name that is no XML name has the
// characters XML refuses turned into "_" (and a number where two come out the same); XML
// cannot carry control characters other than tab and line breaks: they are written as U+FFFD.
class XmlDataWriter : public TableDataWriter
{
public:
    XmlDataWriter(const QString& fileName, const ExportOptions& options);
    void begin(const QList<ExportColumn>& columns) override;
    void row(const PgRow& values) override;
    void end() override;

private:
    void check();
    void text(const QString& value);
    ExportOptions m_options;
    QFile m_file;
    QXmlStreamWriter m_xml;
    QList<ExportColumn> m_columns;
    QStringList m_names;
};

// The element names of columns: XML names, told apart.
QStringList xmlElementNames(const QList<ExportColumn>& columns);
