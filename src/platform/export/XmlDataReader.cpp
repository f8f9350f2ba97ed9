#include "XmlDataReader.h"

XmlDataReader::XmlDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_file(fileName) {}

void XmlDataReader::fail(const QString& why)
{
    throw TransferError(QStringLiteral("The file %1 is not the XML expected: line %2: %3")
                            .arg(m_file.fileName())
                            .arg(m_xml.lineNumber())
                            .arg(why));
}

QStringList XmlDataReader::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("The file %1 could not be opened: %2").arg(m_file.fileName(), m_file.errorString()));
    m_xml.setDevice(&m_file);
    if (!m_xml.readNextStartElement()) {
        if (m_xml.hasError())
            fail(m_xml.errorString());
        fail(QStringLiteral("it holds no element"));
    }
    if (m_xml.name() != m_options.xmlRootTag)
        fail(QStringLiteral("the root element is <%1>, not <%2>").arg(m_xml.name().toString(), m_options.xmlRootTag));
    PgRow first;
    if (readRecord(first))
        m_firstRecord.keep(first);
    return m_names;
}

bool XmlDataReader::next(PgRow& record)
{
    if (m_firstRecord.take(record))
        return true;
    return readRecord(record);
}

bool XmlDataReader::readRecord(PgRow& record)
{
    // The first record names the fields; later ones are read into that order, and a field the
    // first did not have cannot be mapped, so it is passed over.
    const bool naming = m_names.isEmpty();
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
        record.clear();
        record.resize(m_names.size(), PgValue{QString(), true});
        auto put = [&](const QString& name, const QString& value) {
            qsizetype at = m_names.indexOf(name);
            if (at < 0 && naming) {
                m_names << name;
                record.append(PgValue{QString(), true});
                at = m_names.size() - 1;
            }
            if (at >= 0)
                record[at] = PgValue{value, false};
        };
        if (asAttributes) {
            for (const QXmlStreamAttribute& a : m_xml.attributes())
                put(a.qualifiedName().toString(), a.value().toString());
            m_xml.skipCurrentElement();
        } else {
            while (m_xml.readNextStartElement()) {
                const QString name = m_xml.name().toString();
                put(name, m_xml.readElementText(QXmlStreamReader::IncludeChildElements));
            }
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return true;
    }
}
