#pragma once

#include "TableDataReader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

// An XML document of records: inside the root element (options.xmlRootTag), each record element
// (xmlRecordTag) holds one child element per field, its text the value; each row element
// (xmlRowTag) holds the fields as attributes instead. A field the record leaves out is null; an
// empty element or attribute is an empty text. The field names are those of every record, in the
// order they first appear.
class XmlDataReader : public TableDataReader
{
public:
    XmlDataReader(const QString& fileName, const ImportOptions& options);
    QStringList open() override;
    bool next(PgRow& record) override;

private:
    void openRoot();
    void scanNames();
    void learn(const QString& name);
    [[noreturn]] void fail(const QString& why);
    ImportOptions m_options;
    QFile m_file;
    QXmlStreamReader m_xml;
    QStringList m_names;
    QHash<QString, int> m_fields; // name -> index in m_names
};
