/*
 * Reads the first sheet of an .ods file as a stream of records, without unpacking the whole of
 * content.xml first. open() opens the archive and takes one record for the column names; next()
 * then gives the records one by one. Below them readRow() finds a row, readCell() turns a cell
 * into a value and readParagraph() collects its text. All of them move the same m_xml forward, so
 * each must leave it at the end element of what it has read. When the parser runs dry, the next
 * piece of the archive entry is fed to it.
 */
#include "OdsDataReader.h"

#include <QFile>

#include <zip.h>

namespace {
const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
// A sheet's trailing run of empty cells or rows can repeat a million times: never spelt out.
constexpr int MaxRepeat = 100000;

// "PT13H45M30.25S" as "13:45:30.25".
QString isoDuration(const QString& value)
{
    int h = 0, m = 0;
    QString s = QStringLiteral("0");
    QString number;
    for (const QChar c : value) {
        if (c.isDigit() || c == QLatin1Char('.')) {
            number += c;
        } else if (c == QLatin1Char('H')) {
            h = number.toInt();
            number.clear();
        } else if (c == QLatin1Char('M')) {
            m = number.toInt();
            number.clear();
        } else if (c == QLatin1Char('S')) {
            s = number;
            number.clear();
        } else {
            number.clear();
        }
    }
    // Only the whole seconds are padded to two digits; the fraction is appended as it was written,
    // so "5.25" becomes "05.25".
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? s : s.left(dot);
    return QStringLiteral("%1:%2:%3%4")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(whole.toInt(), 2, 10, QLatin1Char('0'))
        .arg(dot < 0 ? QString() : s.mid(dot));
}
} // namespace

// Owns both libzip handles. The entry is closed before the archive it belongs to, and the archive
// is discarded rather than closed because it was only read.
struct OdsDataReader::Archive
{
    zip_t* zip = nullptr;
    zip_file_t* content = nullptr;
    ~Archive()
    {
        if (content)
            zip_fclose(content);
        if (zip)
            zip_discard(zip);
    }
};

OdsDataReader::OdsDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_fileName(fileName) {}

// Defined here and not in the header, because the unique_ptr can only delete an Archive where that
// struct is complete.
OdsDataReader::~OdsDataReader() = default;

void OdsDataReader::fail(const QString& why)
{
    throw TransferError(QStringLiteral("The file %1 is not the spreadsheet expected: %2").arg(m_fileName, why));
}

// The parser reports the end of its data as a premature end of the document. That error alone can
// be mended: the next piece is added and parsing goes on where it stopped, even in the middle of a
// tag. The first call takes this path too, as the parser starts with no data. Any other error, a
// failed read or an entry that ends too soon throws.
bool OdsDataReader::advance()
{
    for (;;) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        if (t == QXmlStreamReader::StartElement || t == QXmlStreamReader::EndElement)
            return true;
        if (t == QXmlStreamReader::EndDocument)
            return false;
        if (t != QXmlStreamReader::Invalid)
            continue;
        if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            fail(m_xml.errorString());
        char buffer[1 << 16];
        const zip_int64_t n = zip_fread(m_archive->content, buffer, sizeof buffer);
        if (n < 0)
            fail(QString::fromUtf8(zip_file_strerror(m_archive->content)));
        if (n == 0)
            fail(QStringLiteral("content.xml ends early"));
        m_xml.addData(QByteArray(buffer, int(n)));
    }
}

// The column names need the first record, so it is read here and handed to m_firstRecord together
// with the titleRow option; next() asks there before it reads on. A sheet without a single value
// gives no names.
QStringList OdsDataReader::open()
{
    int error = 0;
    m_archive = std::make_unique<Archive>();
    m_archive->zip = zip_open(QFile::encodeName(m_fileName).constData(), ZIP_RDONLY, &error);
    if (!m_archive->zip)
        throw TransferError(QStringLiteral("The file %1 could not be opened as a spreadsheet").arg(m_fileName));
    m_archive->content = zip_fopen(m_archive->zip, "content.xml", 0);
    if (!m_archive->content)
        fail(QStringLiteral("it has no content.xml"));
    PgRow first;
    if (!next(first))
        return {};
    return m_firstRecord.names(first, m_options.titleRow);
}

// m_queue holds rows with the number of times each is still to be given, so a repeated row is
// stored once. For a row "a", three empty rows and "b" repeated twice, the call after "a" queues
// the empty row with 3 and "b" with 2, which makes five more records. Empty rows with nothing
// after them are never queued.
bool OdsDataReader::next(PgRow& record)
{
    if (m_firstRecord.take(record))
        return true;
    while (m_queue.isEmpty()) {
        int repeat = 1;
        PgRow row;
        if (!readRow(row, repeat))
            return false; // empty rows at the end are no records
        repeat = std::min(repeat, MaxRepeat);
        const bool empty = std::all_of(row.cbegin(), row.cend(), [](const PgValue& v) { return v.isNull; });
        if (empty) {
            m_emptyRows += repeat; // records only when a row with values follows them
            continue;
        }
        // The width is raised before the held-back empty rows are built, so they are at least as
        // wide as the row that follows them. It never shrinks, and rows with values are not padded
        // to it.
        m_width = std::max(m_width, int(row.size()));
        if (m_emptyRows > 0)
            m_queue.append({PgRow(m_width, PgValue{QString(), true}), std::exchange(m_emptyRows, 0)});
        m_queue.append({row, repeat});
    }
    record = m_queue.first().first;
    if (--m_queue.first().second == 0)
        m_queue.removeFirst();
    return true;
}

// Gives the next row element of the first sheet, with how often it repeats, and false once the
// sheet is over. m_done stays set after that, so later calls return at once and never run into a
// second sheet.
bool OdsDataReader::readRow(PgRow& record, int& repeat)
{
    record.clear();
    while (!m_done && advance()) {
        if (m_xml.isEndElement()) {
            if (m_xml.namespaceUri() == kTableNs && m_xml.name() == QLatin1String("table")) {
                m_done = true; // the first sheet only
                return false;
            }
            continue;
        }
        if (m_xml.namespaceUri() != kTableNs)
            continue;
        if (m_xml.name() == QLatin1String("table")) {
            m_inTable = true;
            continue;
        }
        if (!m_inTable || m_xml.name() != QLatin1String("table-row"))
            continue;
        // A missing attribute converts to 0 and so counts as 1. It is read before advance() moves
        // on, since the attributes belong to the current element only.
        repeat = std::max(1, m_xml.attributes().value(kTableNs, QLatin1String("number-rows-repeated")).toInt());
        // The cells up to the row's end; a run of empty cells that ends it is left out.
        int trailingEmpty = 0;
        while (advance()) {
            if (m_xml.isEndElement() && m_xml.name() == QLatin1String("table-row"))
                break;
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() != QLatin1String("table-cell") && m_xml.name() != QLatin1String("covered-table-cell"))
                continue;
            int cells = 1;
            const PgValue v = readCell(cells);
            // Empty cells are only counted until a cell with a value follows. "x", two empty
            // cells, "y" and a thousand empty cells give x, null, null, y; the last run is
            // dropped, so a record can be shorter than others.
            if (v.isNull) {
                trailingEmpty += cells;
                continue;
            }
            for (int i = 0; i < trailingEmpty; ++i)
                record.append(PgValue{QString(), true});
            trailingEmpty = 0;
            for (int i = 0; i < std::min(cells, MaxRepeat); ++i)
                record.append(v);
        }
        return true;
    }
    m_done = true;
    return false;
}

// Expects m_xml on the start of a paragraph or heading and leaves it on its end. It calls
// readNext() itself because advance() skips characters. Text can arrive in several pieces, so it
// is appended, and spans need no care: their text is collected like the rest.
QString OdsDataReader::readParagraph()
{
    QString text;
    for (;;) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        if (t == QXmlStreamReader::Characters) {
            text += m_xml.text();
        } else if (t == QXmlStreamReader::StartElement) {
            // Runs of blanks, tabs and line breaks are elements of their own in this format. The
            // blank element gives its count in "c", one blank if that is missing.
            if (m_xml.namespaceUri() == kTextNs && m_xml.name() == QLatin1String("s"))
                text += QString(std::max(1, m_xml.attributes().value(kTextNs, QLatin1String("c")).toInt()), QLatin1Char(' '));
            else if (m_xml.namespaceUri() == kTextNs && m_xml.name() == QLatin1String("tab"))
                text += QLatin1Char('\t');
            else if (m_xml.namespaceUri() == kTextNs && m_xml.name() == QLatin1String("line-break"))
                text += QLatin1Char('\n');
        } else if (t == QXmlStreamReader::EndElement) {
            if (m_xml.namespaceUri() == kTextNs && (m_xml.name() == QLatin1String("p") || m_xml.name() == QLatin1String("h")))
                return text;
        } else if (t == QXmlStreamReader::Invalid) {
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                fail(m_xml.errorString());
            char buffer[1 << 16];
            const zip_int64_t n = zip_fread(m_archive->content, buffer, sizeof buffer);
            if (n <= 0)
                fail(QStringLiteral("content.xml ends early"));
            m_xml.addData(QByteArray(buffer, int(n)));
        }
    }
}

// Expects m_xml on the cell's start and leaves it on its end. A typed cell takes its value from
// the attributes, which do not depend on the locale of whoever saved the file, and formatValue()
// spells it in the user's formats; other cells take their text.
PgValue OdsDataReader::readCell(int& repeat)
{
    // A copy, because the parser's own attributes change as soon as the paragraphs are read.
    const QXmlStreamAttributes a = m_xml.attributes();
    repeat = std::max(1, a.value(kTableNs, QLatin1String("number-columns-repeated")).toInt());
    const QString type = a.value(kOfficeNs, QLatin1String("value-type")).toString();
    PgValue v{QString(), false};
    const DataFormats& f = m_options.formats;
    if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
        v.text = formatValue(a.value(kOfficeNs, QLatin1String("value")).toString(), ValueKind::Number, f);
    } else if (type == QLatin1String("date")) {
        QString iso = a.value(kOfficeNs, QLatin1String("date-value")).toString();
        // An instant in UTC keeps its "Z", so that it means the same in every session's zone.
        const qsizetype t = iso.indexOf(QLatin1Char('T'));
        // With a time the "T" becomes a blank before formatting: "2024-02-29T13:45:30" goes in as
        // "2024-02-29 13:45:30".
        v.text = t < 0 ? formatValue(iso, ValueKind::Date, f)
                       : formatValue(iso.left(t) + QLatin1Char(' ') + iso.mid(t + 1), ValueKind::Timestamp, f);
    } else if (type == QLatin1String("time")) {
        v.text = formatValue(isoDuration(a.value(kOfficeNs, QLatin1String("time-value")).toString()), ValueKind::Time, f);
    } else if (type == QLatin1String("boolean")) {
        v.text = a.value(kOfficeNs, QLatin1String("boolean-value")) == QLatin1String("true") ? f.trueText : f.falseText;
    }
    // The paragraphs: a text cell's value; for typed cells only read past.
    QStringList paragraphs;
    // Runs to the cell's end for typed cells as well, or readRow() would go on from inside this
    // cell. An annotation is skipped as a whole, since it has paragraphs of its own that would
    // otherwise be added to the value.
    while (advance()) {
        if (m_xml.isEndElement() && (m_xml.name() == QLatin1String("table-cell") || m_xml.name() == QLatin1String("covered-table-cell")))
            break;
        if (m_xml.isStartElement() && m_xml.namespaceUri() == kTextNs
            && (m_xml.name() == QLatin1String("p") || m_xml.name() == QLatin1String("h")))
            paragraphs << readParagraph();
        else if (m_xml.isStartElement() && m_xml.namespaceUri() == kOfficeNs && m_xml.name() == QLatin1String("annotation"))
            while (advance() && !(m_xml.isEndElement() && m_xml.name() == QLatin1String("annotation"))) {
                // a comment on the cell, not its value
            }
    }
    if (type.isEmpty() || type == QLatin1String("string"))
        v.text = paragraphs.join(QLatin1Char('\n'));
    // Null needs both a missing type and no text. A cell marked as a string but without text is an
    // empty string, which is how OdsDataWriter keeps the two apart.
    v.isNull = type.isEmpty() && v.text.isEmpty();
    return v;
}
