/*
 * Writes a table as an OpenDocument spreadsheet. The archive is made only at the end: begin()
 * opens a temporary file and writes the styles and the first sheet's start to it as XML, row()
 * adds a table row and opens another sheet when one is full, and end() finishes the XML and packs
 * it with the fixed parts. Each typed cell carries its value twice, once as an attribute for the
 * program and once as text in the user's formats. The calls must come in that order, as they share
 * one open XML document.
 */
#include "OdsDataWriter.h"

#include "SpooledDataWriter.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <zip.h>

namespace {

const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kNumber = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");

constexpr unsigned int TimestampTzOid = 1184;

const char kMimeType[] = "application/vnd.oasis.opendocument.spreadsheet";

const char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">\n"
    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
    " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
    " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
    "</manifest:manifest>\n";

const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.2\"/>\n";

// ".25" of a time's microseconds, nothing for none.
QString fraction(qint64 micros)
{
    // Padded to six digits before the trailing zeros go, since the leading ones carry the value:
    // 250000 gives ".25" and 5 gives ".000005".
    const qint64 part = micros % 1000000;
    if (!part)
        return {};
    QString digits = QStringLiteral("%1").arg(part, 6, 10, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    return QLatin1Char('.') + digits;
}

// ISO 8601 duration of a time of day.
QString duration(qint64 micros)
{
    // For 49530250000 microseconds this is 49530 seconds: 13 hours, 825 minutes of which 45 are
    // left over, and 30 seconds, so the result is "PT13H45M30.25S".
    const qint64 seconds = micros / 1000000;
    return QStringLiteral("PT%1H%2M%3%4S").arg(seconds / 3600).arg(seconds / 60 % 60).arg(seconds % 60).arg(fraction(micros));
}

// "2024-02-29T13:45:30.25".
QString isoDateTime(const PgDateTime& t)
{
    // The date and the time of day are kept apart in PgDateTime, so only the time is worked out
    // here. Hours, minutes and seconds are padded to two digits, as ISO 8601 asks, unlike in
    // duration().
    const qint64 sec = t.microsOfDay / 1000000;
    return QStringLiteral("%1T%2:%3:%4%5")
        .arg(t.date.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(sec / 3600, 2, 10, QLatin1Char('0'))
        .arg(sec / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(sec % 60, 2, 10, QLatin1Char('0'))
        .arg(fraction(t.microsOfDay));
}

QString sheetName(const QString& table, int sheet)
{
    // Characters that spreadsheet programs refuse in a sheet name or use in cell references become
    // underscores. Sheets after the first get a number, as names must differ within a document:
    // "a/b" gives "a_b", then "a_b (2)".
    QString name = table.isEmpty() ? QStringLiteral("Sheet") : table;
    name.replace(QRegularExpression(QStringLiteral("[\\[\\]*?:/\\\\']")), QStringLiteral("_"));
    return sheet == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(sheet);
}

// Adds one entry and throws if libzip refuses it. A null source is reported here, so callers can
// pass the result of a zip_source call straight on.
void addEntry(zip_t* zip, const char* name, zip_source_t* source, bool stored)
{
    if (!source)
        throw TransferError(QString::fromUtf8(zip_error_strerror(zip_get_error(zip))));
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the source only when adding succeeds; after a failure it still
        // belongs to the caller.
        zip_source_free(source);
        throw TransferError(QString::fromUtf8(zip_strerror(zip)));
    }
    if (stored)
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

} // namespace

OdsDataWriter::OdsDataWriter(const QString& fileName, const ExportOptions& options)
    : m_fileName(fileName), m_options(options)
{
}

// The XML writer remembers a failed write, so one call after a batch of writes is enough to notice
// a failure anywhere in it.
void OdsDataWriter::check()
{
    if (m_xml.hasError())
        throw TransferError(QStringLiteral("A temporary file could not be written: %1").arg(m_content.errorString()));
}

void OdsDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    if (!m_content.open())
        throw TransferError(QStringLiteral("A temporary file could not be created: %1").arg(m_content.errorString()));
    m_xml.setDevice(&m_content);
    m_xml.writeStartDocument();
    // Declared before the first element is started, the namespaces land on the root element with
    // these prefixes. Otherwise the writer would make up prefixes where they are first used.
    m_xml.writeNamespace(kOffice, QStringLiteral("office"));
    m_xml.writeNamespace(kTable, QStringLiteral("table"));
    m_xml.writeNamespace(kText, QStringLiteral("text"));
    m_xml.writeNamespace(kStyle, QStringLiteral("style"));
    m_xml.writeNamespace(kNumber, QStringLiteral("number"));
    m_xml.writeNamespace(kFo, QStringLiteral("fo"));
    m_xml.writeStartElement(kOffice, QStringLiteral("document-content"));
    m_xml.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));

    // Cell styles that show dates, times and timestamps as dates rather than day numbers.
    m_xml.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
    // The long form shows days, months and clock parts with two digits and the year in full.
    auto part = [&](const QString& element, bool longForm = true) {
        m_xml.writeEmptyElement(kNumber, element);
        if (longForm)
            m_xml.writeAttribute(kNumber, QStringLiteral("style"), QStringLiteral("long"));
    };
    auto separator = [&](const QString& text) { m_xml.writeTextElement(kNumber, QStringLiteral("text"), text); };
    const QString dateSep(m_options.formats.dateSeparator), timeSep(m_options.formats.timeSeparator);
    // Shared by the styles N2, N3 and N4, so that timestamps and times show the same clock. The
    // separators are literal text in the style, taken from the user's formats.
    auto clock = [&] {
        part(QStringLiteral("hours"));
        separator(timeSep);
        part(QStringLiteral("minutes"));
        separator(timeSep);
        part(QStringLiteral("seconds"));
    };
    const auto date = [&] {
        QStringList order;
        switch (m_options.formats.dateOrder) {
        case DataFormats::DateOrder::DMY: order = {"day", "month", "year"}; break;
        case DataFormats::DateOrder::MDY: order = {"month", "day", "year"}; break;
        case DataFormats::DateOrder::YMD: order = {"year", "month", "day"}; break;
        }
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (i)
                separator(dateSep);
            part(order.at(i));
        }
    };
    // Writes N1, a date alone, and then N2, a date with its time.
    for (const bool withTime : {false, true}) {
        m_xml.writeStartElement(kNumber, QStringLiteral("date-style"));
        m_xml.writeAttribute(kStyle, QStringLiteral("name"), withTime ? QStringLiteral("N2") : QStringLiteral("N1"));
        date();
        if (withTime) {
            separator(QStringLiteral(" "));
            clock();
        }
        m_xml.writeEndElement();
    }
    // An instant's date and time, in UTC.
    m_xml.writeStartElement(kNumber, QStringLiteral("date-style"));
    m_xml.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("N4"));
    date();
    separator(QStringLiteral(" "));
    clock();
    separator(QStringLiteral(" UTC"));
    m_xml.writeEndElement();
    m_xml.writeStartElement(kNumber, QStringLiteral("time-style"));
    m_xml.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("N3"));
    clock();
    m_xml.writeEndElement();
    // A cell cannot name a data style directly, so each one is wrapped in a cell style: ce1 is a
    // date, ce2 a timestamp, ce3 a time and ce4 an instant in UTC. cell() uses these names, so the
    // numbers must stay in step.
    for (int n = 1; n <= 4; ++n) {
        m_xml.writeEmptyElement(kStyle, QStringLiteral("style"));
        m_xml.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("ce%1").arg(n));
        m_xml.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
        m_xml.writeAttribute(kStyle, QStringLiteral("data-style-name"), QStringLiteral("N%1").arg(n));
    }
    m_xml.writeEndElement();

    m_xml.writeStartElement(kOffice, QStringLiteral("body"));
    m_xml.writeStartElement(kOffice, QStringLiteral("spreadsheet"));
    startSheet();
    check();
}

// Closes the sheet before, if there is one, and starts the next with the titles repeated in its
// first row. The titles go through cell() as text columns, so a column named "2024" is not turned
// into a number.
void OdsDataWriter::startSheet()
{
    if (m_sheets)
        m_xml.writeEndElement(); // table:table
    ++m_sheets;
    m_xml.writeStartElement(kTable, QStringLiteral("table"));
    m_xml.writeAttribute(kTable, QStringLiteral("name"), sheetName(m_options.table, m_sheets));
    m_xml.writeStartElement(kTable, QStringLiteral("table-row"));
    for (const ExportColumn& c : m_columns)
        cell(PgValue{c.name, false}, ExportColumn{c.name, 0, ValueKind::Text});
    m_xml.writeEndElement();
    // The title row counts towards RowsPerSheet, which leaves one row less for data on each sheet.
    m_rowsInSheet = 1;
}

// Splitting at line feeds matches OdsDataReader, which joins the paragraphs with them again. An
// empty value still gives one empty paragraph. Plain characters gather in run, which must be
// written out before each element so that text and elements keep their order.
void OdsDataWriter::text(const QString& value)
{
    // One paragraph per line; runs of blanks and tabs spelt out, as the format folds white space.
    const QStringList lines = value.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        m_xml.writeStartElement(kText, QStringLiteral("p"));
        QString run;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('\t')) {
                m_xml.writeCharacters(run);
                run.clear();
                m_xml.writeEmptyElement(kText, QStringLiteral("tab"));
                continue;
            }
            if (c == QLatin1Char('\r')) {
                // A carriage return stays one as a character reference: a bare one in the file
                // is read as a line end.
                m_xml.writeCharacters(run);
                run.clear();
                m_xml.writeEntityReference(QStringLiteral("#13"));
                continue;
            }
            // A single blank between other characters stays as it is. One at the start or end of
            // the line, or after another blank, becomes an element that stands for the whole rest
            // of the run: in "a   b" the first blank is written plainly and the other two as one
            // element with a count of 2.
            if (c == QLatin1Char(' ') && (i == 0 || line.at(i - 1) == QLatin1Char(' ') || i + 1 == line.size())) {
                qsizetype n = 1;
                while (i + n < line.size() && line.at(i + n) == QLatin1Char(' '))
                    ++n;
                m_xml.writeCharacters(run);
                run.clear();
                m_xml.writeEmptyElement(kText, QStringLiteral("s"));
                if (n > 1)
                    m_xml.writeAttribute(kText, QStringLiteral("c"), QString::number(n));
                // The loop's own step adds the last one, so the next character looked at is the
                // first after the run.
                i += n - 1;
                continue;
            }
            // XML 1.0 does not allow the other control characters or these two code points, not
            // even as references, and one of them would make the whole document unreadable. Each
            // is replaced by U+FFFD.
            const char16_t u = c.unicode();
            run += (u < 0x20 || u == 0xFFFE || u == 0xFFFF) ? QChar(0xFFFD) : c;
        }
        m_xml.writeCharacters(run);
        m_xml.writeEndElement();
    }
}

// Writes one cell in a fixed order: the element, its attributes, then the text, because the XML
// writer takes attributes only straight after the start of an element. The type begins as "string"
// and changes only when the value has been recognised, so a value that does not parse is kept as
// text and not lost.
void OdsDataWriter::cell(const PgValue& value, const ExportColumn& column)
{
    m_xml.writeStartElement(kTable, QStringLiteral("table-cell"));
    // No type and no text: this is what sets a null apart from an empty string, which gets the
    // type "string" and an empty paragraph.
    if (value.isNull) {
        m_xml.writeEndElement();
        return;
    }
    const QString& pg = value.text;
    QString type = QStringLiteral("string");
    switch (column.kind) {
    case ValueKind::Integer:
    case ValueKind::Number:
        // A number that fitsSpreadsheetNumber() turns down keeps the type "string" and so goes out
        // as text.
        if (fitsSpreadsheetNumber(pg)) {
            type = QStringLiteral("float");
            m_xml.writeAttribute(kOffice, QStringLiteral("value"), pg);
        }
        break;
    case ValueKind::Boolean:
        // PostgreSQL writes Booleans as "t" and "f", while the attribute needs the full words.
        if (pg == QLatin1String("t") || pg == QLatin1String("f")) {
            type = QStringLiteral("boolean");
            m_xml.writeAttribute(kOffice, QStringLiteral("boolean-value"), pg == QLatin1String("t") ? QStringLiteral("true") : QStringLiteral("false"));
        }
        break;
    case ValueKind::Date: {
        QDate d;
        if (parsePgDate(pg, &d)) {
            type = QStringLiteral("date");
            m_xml.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("ce1"));
            m_xml.writeAttribute(kOffice, QStringLiteral("date-value"), pg);
        }
        break;
    }
    case ValueKind::Timestamp: {
        PgDateTime t;
        if (column.typeOid == TimestampTzOid) {
            // An instant goes in UTC and says so: a wall clock would move with the reader's zone,
            // and the hour the clocks go back would come twice.
            if (parsePgInstant(pg, &t)) {
                type = QStringLiteral("date");
                m_xml.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("ce4"));
                m_xml.writeAttribute(kOffice, QStringLiteral("date-value"), isoDateTime(t) + QLatin1Char('Z'));
                m_xml.writeAttribute(kOffice, QStringLiteral("value-type"), type);
                // This branch writes its own type and text and returns, because the text must show
                // the UTC time held in the attribute; the common end below would format the
                // server's text instead. The "T" becomes a blank first, which is the form
                // formatValue() is given for timestamps elsewhere.
                text(formatValue(isoDateTime(t).replace(QLatin1Char('T'), QLatin1Char(' ')), ValueKind::Timestamp,
                                 m_options.formats) + QStringLiteral(" UTC"));
                m_xml.writeEndElement();
                return;
            }
            break; // the server's text, offset and all
        }
        if (parsePgTimestamp(pg, &t)) {
            type = QStringLiteral("date");
            m_xml.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("ce2"));
            m_xml.writeAttribute(kOffice, QStringLiteral("date-value"), isoDateTime(t));
        }
        break;
    }
    case ValueKind::Time: {
        qint64 micros = 0;
        if (parsePgTime(pg, &micros)) {
            type = QStringLiteral("time");
            m_xml.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("ce3"));
            m_xml.writeAttribute(kOffice, QStringLiteral("time-value"), duration(micros));
        }
        break;
    }
    default: break;
    }
    // Reached by every value that is not null except an instant written above. The attribute must
    // come before text() is called.
    m_xml.writeAttribute(kOffice, QStringLiteral("value-type"), type);
    text(formatValue(pg, column.kind, m_options.formats));
    m_xml.writeEndElement();
}

void OdsDataWriter::row(const PgRow& values)
{
    // Tested before the row is written, so a new sheet is started only when there is a row to put
    // on it.
    if (m_rowsInSheet >= RowsPerSheet)
        startSheet();
    m_xml.writeStartElement(kTable, QStringLiteral("table-row"));
    // Goes by the columns and not by the values, so a short row is filled up with empty cells.
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        cell(c < values.size() ? values.at(c) : PgValue{QString(), true}, m_columns.at(c));
    m_xml.writeEndElement();
    ++m_rowsInSheet;
    check();
}

void OdsDataWriter::end()
{
    // Closes every element still open: the last sheet, the spreadsheet, the body and the root.
    m_xml.writeEndDocument();
    check();
    // libzip opens the temporary file by its name and sees only what has reached the disk, so
    // nothing may be left in the buffer.
    if (!m_content.flush())
        throw TransferError(QStringLiteral("A temporary file could not be written: %1").arg(m_content.errorString()));

    int error = 0;
    // An existing file of that name is replaced, not added to.
    zip_t* zip = zip_open(QFile::encodeName(m_fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw TransferError(QStringLiteral("The file %1 could not be created: %2").arg(m_fileName, reason));
    }
    try {
        // The media type first and stored, so that a reader finds it at a fixed place.
        addEntry(zip, "mimetype", zip_source_buffer(zip, kMimeType, sizeof kMimeType - 1, 0), true);
        // The buffers are neither copied nor freed by libzip, which reads them when the archive is
        // closed. They must live until then, as these constants do. The size leaves out the
        // terminating zero, which does not belong in the entry.
        addEntry(zip, "META-INF/manifest.xml", zip_source_buffer(zip, kManifest, sizeof kManifest - 1, 0), false);
        addEntry(zip, "styles.xml", zip_source_buffer(zip, kStyles, sizeof kStyles - 1, 0), false);
        addEntry(zip, "content.xml", zip_source_file(zip, QFile::encodeName(m_content.fileName()).constData(), 0, -1), false);
    } catch (const TransferError& e) {
        // Drops the archive without writing it; the message is then wrapped so that it names the
        // file.
        zip_discard(zip);
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_fileName, e.message()));
    }
    // Only here are the sources read, compressed and written, so a full disk or an unreadable
    // temporary file shows up at this point. After a failure the handle is still open and must be
    // discarded, and the reason is fetched before that because it belongs to the handle.
    if (zip_close(zip) < 0) {
        const QString reason = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_fileName, reason));
    }
    // Closed only now, since the temporary file had to stay in place until zip_close() had read
    // it.
    m_content.close();
}
