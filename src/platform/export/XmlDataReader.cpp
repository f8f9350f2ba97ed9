/*
 * Turns an XML file into records by reading it twice through one file handle. open() walks the
 * file to collect field names, rewinds it and leaves the parser just inside the root element;
 * next() then goes on from there, one record per call. The first pass fills m_names and m_fields
 * and the second only looks them up, so open() must succeed before next() is called.
 */
#include "XmlDataReader.h"

XmlDataReader::XmlDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_file(fileName) {}

void XmlDataReader::fail(const QString& why)
{
    throw TransferError(QStringLiteral("The file %1 is not the XML expected: line %2: %3")
                            .arg(m_file.fileName())
                            .arg(m_xml.lineNumber())
                            .arg(why));
}

void XmlDataReader::openRoot()
{
    // Setting the device also resets the parser, dropping any error the scan ended on. It does not
    // move the file: open() seeks to 0 before the second call.
    m_xml.setDevice(&m_file); // from the top again
    if (!m_xml.readNextStartElement()) {
        if (m_xml.hasError())
            fail(m_xml.errorString());
        fail(QStringLiteral("it holds no element"));
    }
    if (m_xml.name() != m_options.xmlRootTag)
        fail(QStringLiteral("the root element is <%1>, not <%2>").arg(m_xml.name().toString(), m_options.xmlRootTag));
}

QStringList XmlDataReader::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("The file %1 could not be opened: %2").arg(m_file.fileName(), m_file.errorString()));
    openRoot();
    // A record leaves out the fields that are null, so no single record names them all: the
    // whole file is read once for its names before the mapping is made from them.
    scanNames();
    if (!m_file.seek(0))
        throw TransferError(QStringLiteral("The file %1 could not be read: %2").arg(m_file.fileName(), m_file.errorString()));
    openRoot();
    return m_names;
}

void XmlDataReader::scanNames()
{
    // A fault stops the scan quietly: reading the records meets it again and tells which one.
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == m_options.xmlRowTag) {
            for (const QXmlStreamAttribute& a : m_xml.attributes())
                learn(a.qualifiedName().toString());
            // Moves past the row's end tag; otherwise the loop would go down into its children
            // instead of on to the next record.
            m_xml.skipCurrentElement();
        } else if (m_xml.name() == m_options.xmlRecordTag) {
            while (m_xml.readNextStartElement()) {
                learn(m_xml.name().toString());
                m_xml.skipCurrentElement();
            }
        } else {
            m_xml.skipCurrentElement();
        }
    }
}

void XmlDataReader::learn(const QString& name)
{
    if (!m_fields.contains(name)) {
        // The size before the append is the new name's index: records with a, c and then a, b give
        // a=0, c=1, b=2.
        m_fields.insert(name, int(m_names.size()));
        m_names << name;
    }
}

bool XmlDataReader::next(PgRow& record)
{
    for (;;) {
        if (!m_xml.readNextStartElement()) {
            if (m_xml.hasError())
                fail(m_xml.errorString());
            return false; // the root element ended
        }
        const bool asElements = m_xml.name() == m_options.xmlRecordTag;
        const bool asAttributes = m_xml.name() == m_options.xmlRowTag;
        if (!asElements && !asAttributes) {
            m_xml.skipCurrentElement();
            continue;
        }
        // resize() fills only the places it adds, so without the clear a field missing here would
        // keep the previous record's value.
        record.clear();
        record.resize(m_names.size(), PgValue{QString(), true});
        auto put = [&](const QString& name, const QString& value) {
            const auto at = m_fields.constFind(name);
            if (at != m_fields.cend())
                record[*at] = PgValue{value, false};
        };
        if (asAttributes) {
            for (const QXmlStreamAttribute& a : m_xml.attributes())
                put(a.qualifiedName().toString(), a.value().toString());
            m_xml.skipCurrentElement();
        } else {
            while (m_xml.readNextStartElement()) {
                const QString name = m_xml.name().toString();
                // Text of nested elements is joined into the value, and the call ends on the
                // field's end tag. A field given twice keeps its last value.
                put(name, m_xml.readElementText(QXmlStreamReader::IncludeChildElements));
            }
        }
        // The loop above ends on a fault just as on the record's end tag; unchecked, a cut-off
        // record would pass as whole.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return true;
    }
}
