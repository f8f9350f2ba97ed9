/*
 * Streams rows into an XML file: begin() once, row() for each record, then end(). begin() fixes
 * the columns and their element names as two lists with the same indexes, and row() matches values
 * to them by position. Each value is formatted, stripped of characters XML cannot hold and then
 * written with its carriage returns escaped.
 */
#include "XmlDataWriter.h"

namespace {

QString xmlSafe(const QString& text)
{
    QString out = text;
    // Replaces one UTF-16 unit by one, so the length stays. Surrogates pass unchanged, which keeps
    // characters beyond U+FFFF whole.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = QChar(0xFFFD);
    }
    return out;
}

bool nameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool nameChar(QChar c)
{
    return nameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
}

} // namespace

QStringList xmlElementNames(const QList<ExportColumn>& columns)
{
    QStringList names;
    for (const ExportColumn& c : columns) {
        QString name = c.name;
        for (QChar& ch : name)
            if (!nameChar(ch))
                ch = QLatin1Char('_');
        // Names that begin with "xml" are reserved.
        if (name.isEmpty() || !nameStart(name.at(0)) || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
            name.prepend(QLatin1Char('_'));
        const QString base = name;
        // Each try starts from base again: columns "a b", "a_b" and "a/b" give a_b, a_b_2 and
        // a_b_3, not a_b_2_3.
        for (int n = 2; names.contains(name); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        names << name;
    }
    return names;
}

XmlDataWriter::XmlDataWriter(const QString& fileName, const ExportOptions& options)
    : m_options(options), m_file(fileName)
{
}

void XmlDataWriter::check()
{
    // The stream writer never resets its error, so one look after a whole row still finds a write
    // that failed inside it.
    if (m_xml.hasError())
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_file.fileName(), m_file.errorString()));
}

void XmlDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    m_names = xmlElementNames(columns);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TransferError(QStringLiteral("The file %1 could not be created: %2").arg(m_file.fileName(), m_file.errorString()));
    m_xml.setDevice(&m_file);
    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(1);
    m_xml.writeStartDocument();
    m_xml.writeStartElement(QStringLiteral("RECORDS"));
    check();
}

void XmlDataWriter::text(const QString& value)
{
    // A parser reads a bare carriage return as a line feed: it goes as a character reference.
    qsizetype from = 0;
    for (qsizetype cr = value.indexOf(QLatin1Char('\r')); cr >= 0; cr = value.indexOf(QLatin1Char('\r'), from)) {
        m_xml.writeCharacters(value.mid(from, cr - from));
        // writeCharacters() would escape the ampersand of a reference, so this one is written by
        // its own call.
        m_xml.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    m_xml.writeCharacters(from ? value.mid(from) : value);
}

void XmlDataWriter::row(const PgRow& values)
{
    m_xml.writeStartElement(QStringLiteral("RECORD"));
    // A row shorter than the columns leaves the last elements out, as nulls do; values beyond the
    // columns are ignored.
    for (qsizetype c = 0; c < m_columns.size() && c < values.size(); ++c) {
        if (values.at(c).isNull)
            continue;
        m_xml.writeStartElement(m_names.at(c));
        // xmlSafe() comes after the formatting so that it also covers characters the formats bring
        // in.
        text(xmlSafe(formatValue(values.at(c).text, m_columns.at(c).kind, m_options.formats)));
        m_xml.writeEndElement();
    }
    m_xml.writeEndElement();
    check();
}

void XmlDataWriter::end()
{
    m_xml.writeEndDocument();
    check();
    // QFile buffers its writes, so a full disk may show only here; close() returns nothing that
    // would tell.
    if (!m_file.flush())
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_file.fileName(), m_file.errorString()));
    m_file.close();
}
