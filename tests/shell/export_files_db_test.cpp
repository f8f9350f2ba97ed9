// Every file format the export writes with a library, read back with a reader of that format:
// a table of hostile values goes out through the real COPY path and each value must come back,
// but for what the format itself cannot keep, which each case lists.
#include "platform/export/OdsDataWriter.h"
#include "platform/export/XmlDataWriter.h"
#include "platform/export/TableDataTransfer.h"
#include "platform/pg/PgConnection.h"
#include "platform/ui/PdfDataWriter.h"
#include "shell/uExportData.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitUntil.h"
#include "platform/ui/PgResultModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}
#include <readstat.h>
#include <shapefil.h>
#include <zip.h>

namespace {
PgTestDatabase& db() { return PgTestDatabase::instance(); }

using Cell = std::optional<QString>; // nullopt: NULL
using Rows = QList<QList<Cell>>;

// Both names need quoting in SQL: the schema holds a double quote, which must be doubled, and the
// table a semicolon, which would end an unquoted statement.
const TableName kTable{QStringLiteral("Sch\"ema"), QStringLiteral("Ta;ble")};

// What the writers were given, to compare the files with.
class Capture : public TableDataWriter
{
public:
    void begin(const QList<ExportColumn>& c) override { columns = c; }
    void row(const PgRow& values) override
    {
        // NULL and empty text stay apart here, as nullopt and an empty string; the comparison
        // relies on it to tell a lost NULL from a kept one.
        QList<Cell> r;
        for (const PgValue& v : values)
            r << (v.isNull ? Cell() : Cell(v.text));
        rows << r;
    }
    void end() override {}
    // The readers take names and kinds from this list by position, so it must stay in the order
    // the server sent the columns.
    QList<ExportColumn> columns;
    Rows rows;
};

// Spells a time of day, given in microseconds since midnight, as the server does. For 49530500000
// the whole seconds are 49530, giving 13:45:30, and the remaining 500000 gives ".5".
QString timeText(qint64 micros)
{
    const qint64 s = micros / 1000000;
    QString t = QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(s % 60, 2, 10, QLatin1Char('0'));
    // Padding to six digits comes before the trimming: 5000 microseconds is "005000" and then
    // ".005", where an unpadded "5000" would turn into ".5". A whole second gets no point at all.
    if (const qint64 f = micros % 1000000) {
        QString digits = QStringLiteral("%1").arg(f, 6, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        t += QLatin1Char('.') + digits;
    }
    return t;
}

// The user's spelling back into the server's, as the import reads it.
Cell fromUser(const QString& text, ValueKind kind)
{
    // Text that cannot be parsed becomes a marked cell instead of stopping the reader, so the
    // comparison fails on that one cell and its message shows what the file held.
    QString error;
    const QString pg = parseValue(text, kind, DataFormats(), &error);
    return error.isEmpty() ? Cell(pg) : Cell(QStringLiteral("unreadable: ") + text);
}

// ---- readers, one per format, each with its own library or parser ----

Rows readXml(const QString& file, const QList<ExportColumn>& columns)
{
    // The names come from the same function the export code offers, so a reader built on them
    // alone would accept a wrong rule. The check on column 10 pins one result by hand: the blank
    // and the quote on either side of "col" each turn into an underscore.
    const QStringList names = xmlElementNames(columns);
    EXPECT_EQ(names.at(10), QStringLiteral("Odd__col__by")) << "no XML name: XML's own characters";
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    Rows rows;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("RECORD")) {
            rows << QList<Cell>(columns.size()); // an element left out is NULL
        } else if (xml.name() != QLatin1String("RECORDS")) {
            // Cells are placed by element name, not by order, so an element that was left out does
            // not shift the ones after it. An unknown name is reported and skipped.
            const qsizetype c = names.indexOf(xml.name().toString());
            if (c < 0) {
                ADD_FAILURE() << "unexpected element " << xml.name().toString().toStdString();
                continue;
            }
            // An element that is present but empty gives an empty text, unlike one left out, which
            // keeps the NULL its row was filled with.
            rows.last()[c] = fromUser(xml.readElementText(), columns.at(c).kind);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

// Gives one entry's unpacked bytes, or nothing when the archive or the entry is not there, which
// then fails the caller's check of the contents.
QByteArray unzipped(const QString& file, const char* entry)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    zip_stat_t st;
    QByteArray data;
    if (zip_stat(zip, entry, 0, &st) == 0) {
        // zip_stat gives the unpacked size, and zip_fread writes straight into the buffer, so it
        // must have its full length first.
        data.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(zip, entry, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    zip_close(zip);
    return data;
}

// Checks the package first and then reads the sheet from content.xml: the first row must hold the
// titles, and each later row becomes a row of cells.
Rows readOds(const QString& file, const QList<ExportColumn>& columns)
{
    // The package's first entry is its media type, stored, as readers look for it.
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    EXPECT_TRUE(zip);
    // GoogleTest's fatal assertions only work in functions that return void, so the reader reports
    // the failure and leaves by hand before it uses the null handle.
    if (!zip)
        return {};
    zip_stat_t st;
    EXPECT_EQ(zip_stat_index(zip, 0, 0, &st), 0);
    EXPECT_STREQ(st.name, "mimetype");
    EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    zip_close(zip);
    EXPECT_EQ(unzipped(file, "mimetype"), QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
    EXPECT_TRUE(unzipped(file, "META-INF/manifest.xml").contains("content.xml"));

    QXmlStreamReader xml(unzipped(file, "content.xml"));
    Rows rows;
    // Also tells where the data starts. With 12 columns the first table-row is met at 0 and adds
    // no row; its cells bring the count to 12, and from the next table-row on each one opens a new
    // row.
    int titles = 0; // of the first row, read so far
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("table-row")) {
            if (titles == columns.size())
                rows << QList<Cell>();
            continue;
        }
        if (xml.name() != QLatin1String("table-cell"))
            continue;
        // Taken before the loop below moves the reader on; after that the reader's attributes
        // would be those of another element.
        const QXmlStreamAttributes a = xml.attributes();
        const QString type = a.value(QStringLiteral("office:value-type")).toString();
        // The text: paragraphs are lines, <text:s/> blanks, <text:tab/> tabs.
        QString text;
        // The first paragraph adds nothing and each further one a line break before its text, so
        // paragraphs "a" and "b" read as "a\nb" with no break at either end.
        int paragraphs = 0;
        // Runs to the end of this cell, so the outer loop goes on after it and never sees the
        // elements inside. A text:s without a count reads as 0, which std::max raises to the one
        // blank it stands for.
        while (!(xml.isEndElement() && xml.name() == QLatin1String("table-cell"))) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("p") && paragraphs++)
                text += QLatin1Char('\n');
            else if (xml.isStartElement() && xml.name() == QLatin1String("s"))
                text += QString(std::max(1, xml.attributes().value(QStringLiteral("text:c")).toInt()), QLatin1Char(' '));
            else if (xml.isStartElement() && xml.name() == QLatin1String("tab"))
                text += QLatin1Char('\t');
            else if (xml.isCharacters())
                text += xml.text();
        }
        // The first cells, as many as there are columns, are compared with the column names and
        // kept out of the rows.
        if (titles < columns.size()) {
            EXPECT_EQ(text, columns.at(titles++).name) << "the titles in row 1";
            continue;
        }
        // The column is the number of cells the row already has. That holds only while the file
        // has one table-cell for each column, NULLs included; a repeat count on a cell is not
        // expanded here.
        const ValueKind kind = columns.at(rows.last().size()).kind;
        // A cell without a value type is NULL. An empty text has a type and reaches the last
        // branch, so the two stay apart. Numbers are taken as the attribute's digits and never
        // pass through a double.
        if (type.isEmpty())
            rows.last() << Cell();
        else if (type == QLatin1String("float"))
            rows.last() << Cell(a.value(QStringLiteral("office:value")).toString());
        else if (type == QLatin1String("boolean"))
            rows.last() << Cell(a.value(QStringLiteral("office:boolean-value")) == QLatin1String("true") ? "t" : "f");
        else if (type == QLatin1String("date")) {
            // An instant is written in UTC, which the session of these tests is in.
            QString value = a.value(QStringLiteral("office:date-value")).toString().replace(QLatin1Char('T'), QLatin1Char(' '));
            // So 2024-02-29T08:15:30.25Z, its T already a blank, ends as "2024-02-29
            // 08:15:30.25+00", the server's text in a UTC session. A plain date has neither letter
            // and passes unchanged.
            if (value.endsWith(QLatin1Char('Z')))
                value = value.chopped(1) + QStringLiteral("+00");
            rows.last() << Cell(value);
        }
        else if (type == QLatin1String("time")) {
            // Hours, minutes and seconds are all required and the fraction is optional:
            // PT13H45M30.5S gives 13, 45, 30 and ".5".
            static const QRegularExpression d(QStringLiteral("^PT(\\d+)H(\\d+)M(\\d+)(\\.\\d+)?S$"));
            const QRegularExpressionMatch m = d.match(a.value(QStringLiteral("office:time-value")).toString());
            EXPECT_TRUE(m.hasMatch());
            // The whole part is added up in integers. Only the fraction goes through a double, and
            // it is rounded because a product such as 0.999 * 1e6 could land just below the whole
            // number. With no fraction the capture is empty and counts as 0.
            const qint64 micros = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000000 +
                                  qint64(std::llround(m.captured(4).toDouble() * 1e6));
            rows.last() << Cell(timeText(micros));
        } else
            rows.last() << fromUser(text, kind);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

Rows readDbf(const QString& file, const QList<ExportColumn>& columns)
{
    DBFHandle dbf = DBFOpen(QFile::encodeName(file).constData(), "rb");
    EXPECT_TRUE(dbf);
    if (!dbf)
        return {};
    EXPECT_STREQ(DBFGetCodePage(dbf), "UTF-8");
    Rows rows;
    for (int r = 0; r < DBFGetRecordCount(dbf); ++r) {
        QList<Cell> row;
        for (int c = 0; c < DBFGetFieldCount(dbf); ++c) {
            // The type letter stored in the file decides how the text is read, not the source
            // column's kind. Whatever is not N, L or D is treated as text in the user's spelling
            // and parsed by the column's kind.
            const char type = DBFGetNativeFieldType(dbf, c);
            // Copied at once, since shapelib returns a pointer into a buffer it reuses. Each field
            // is read as text, so a number keeps its digits and loses only the blanks that pad it
            // to the field's width, and a date such as 18500102 is cut into 1850-01-02.
            const QString text = QString::fromUtf8(DBFReadStringAttribute(dbf, r, c));
            // Asked before the type is looked at, because an unset number, date or logical field
            // would otherwise be turned into a value.
            if (DBFIsAttributeNULL(dbf, r, c))
                row << Cell();
            else if (type == 'N')
                row << Cell(text.trimmed());
            else if (type == 'L')
                row << Cell(text == QLatin1String("T") ? "t" : "f");
            else if (type == 'D')
                row << Cell(text.left(4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.mid(6, 2));
            else
                row << fromUser(text, columns.at(c).kind);
        }
        rows << row;
    }
    DBFClose(dbf);
    return rows;
}

QString pxDate(long days)
{
    int y = 0, m = 0, d = 0;
    // The sum turns the file's day count into the serial day number pxlib's calendar function
    // takes: day 1 gives 1721426, which is 0001-01-01.
    PX_SdnToGregorian(days + 1721425, &y, &m, &d);
    // QDate pads the year to four digits and month and day to two, as the server writes them.
    return QDate(y, m, d).toString(Qt::ISODate);
}

// Takes each record as raw bytes and walks through it field by field, since pxlib decodes a value
// from its place in the record.
Rows readParadox(const QString& file, const QList<ExportColumn>& columns)
{
    pxdoc_t* doc = PX_new();
    EXPECT_EQ(PX_open_file(doc, QFile::encodeName(file).constData()), 0);
    // Set before any record is read, so that the alpha fields arrive as UTF-8, which the default
    // branch below expects.
    PX_set_targetencoding(doc, "UTF-8");
    const int count = PX_get_num_fields(doc);
    // The array belongs to the document; it is used until PX_close and not freed here.
    pxfield_t* fields = PX_get_fields(doc);
    int size = 0;
    for (int c = 0; c < count; ++c)
        size += fields[c].px_flen;
    // pxlib reads a long as 8 bytes on this platform: room past the record's end.
    QByteArray record(size + 8, '\0');
    Rows rows;
    for (int r = 0; r < PX_get_num_records(doc); ++r) {
        // The buffer serves all records, and NULL is recognised by zero bytes, so nothing of the
        // record before may remain.
        record.fill('\0');
        PX_get_record(doc, r, record.data());
        QList<Cell> row;
        char* at = record.data();
        for (int c = 0; c < count; ++c) {
            const int len = fields[c].px_flen;
            // Paradox marks NULL by a field of zero bytes. A stored 0 is not taken for one, since
            // the format flips the sign bit of its numbers and 0 therefore has a bit set.
            bool empty = true;
            for (int i = 0; i < len; ++i)
                empty = empty && at[i] == 0;
            if (empty) {
                row << Cell();
            } else {
                switch (fields[c].px_ftype) {
                case pxfShort: {
                    short v = 0;
                    PX_get_data_short(doc, at, len, &v);
                    row << Cell(QString::number(v));
                    break;
                }
                case pxfLong: {
                    long v = 0;
                    PX_get_data_long(doc, at, len, &v);
                    row << Cell(QString::number(v));
                    break;
                }
                case pxfNumber: {
                    double v = 0;
                    PX_get_data_double(doc, at, len, &v);
                    // 17 significant digits are enough to get the same double back, so the text
                    // adds no error of its own to the comparison.
                    row << Cell(QString::number(v, 'g', 17));
                    break;
                }
                case pxfLogical: {
                    char v = 0;
                    PX_get_data_byte(doc, at, len, &v);
                    row << Cell(v ? "t" : "f");
                    break;
                }
                case pxfDate: {
                    long v = 0;
                    PX_get_data_long(doc, at, len, &v);
                    row << Cell(pxDate(v));
                    break;
                }
                case pxfTime: {
                    long v = 0;
                    PX_get_data_long(doc, at, len, &v);
                    // Paradox keeps a time as milliseconds since midnight and timeText wants
                    // microseconds: 49530500 becomes 49530500000, read as 13:45:30.5.
                    row << Cell(timeText(qint64(v) * 1000));
                    break;
                }
                case pxfTimestamp: {
                    double v = 0;
                    PX_get_data_double(doc, at, len, &v);
                    // A timestamp is a count of milliseconds held in a double. As an integer it
                    // splits into whole days of 86400000 and the rest of the day: a rest of
                    // 29730250 reads as 08:15:30.25. There is no offset in it.
                    const qint64 ms = qint64(v);
                    row << Cell(pxDate(long(ms / 86400000)) + QLatin1Char(' ') + timeText(ms % 86400000 * 1000));
                    break;
                }
                default: {
                    char* v = nullptr;
                    // pxlib allocates the text, so it has to go back through the document's own
                    // free function once the cell has its copy.
                    PX_get_data_alpha(doc, at, len, &v);
                    row << fromUser(QString::fromUtf8(v), columns.at(c).kind);
                    doc->free(doc, v);
                    break;
                }
                }
            }
            // Moves on for a NULL field too; otherwise each field after it would be read from the
            // wrong place.
            at += len;
        }
        rows << row;
    }
    PX_close(doc);
    PX_delete(doc);
    return rows;
}

// What the two readstat callbacks share: readSav passes its address to the parser, which hands it
// back to each of them as an untyped pointer.
struct SavRead
{
    // Borrowed from readSav's caller, so it must outlive the parse.
    const QList<ExportColumn>* columns;
    Rows rows;
};

// Called by readstat once for each value. Cells are appended as they come, which gives right rows
// because the values arrive record by record and, within a record, in the order of the variables.
int savValue(int obs, readstat_variable_t* variable, readstat_value_t value, void* context)
{
    auto* read = static_cast<SavRead*>(context);
    // Observations count from 0, so the first value of observation 0 finds no rows and opens one,
    // and the other values of that record add to it.
    if (obs >= read->rows.size())
        read->rows << QList<Cell>();
    const int c = readstat_variable_get_index(variable);
    const ValueKind kind = read->columns->at(c).kind;
    if (readstat_value_type(value) == READSTAT_TYPE_STRING) {
        const QString text = QString::fromUtf8(readstat_string_value(value));
        // An empty text skips the parser and stays an empty cell whatever the column's kind. The
        // SPSS losses count on it for f, odd and big, which are not text columns in the database.
        read->rows.last() << (text.isEmpty() ? Cell(text) : fromUser(text, kind));
        return READSTAT_HANDLER_OK;
    }
    if (readstat_value_is_system_missing(value)) {
        read->rows.last() << Cell();
        return READSTAT_HANDLER_OK;
    }
    const double v = readstat_double_value(value);
    // SPSS has only numbers and strings, so the variable's display format is what tells a date or
    // a time from a plain number.
    const QString format = QString::fromUtf8(readstat_variable_get_format(variable));
    // SPSS counts its dates in seconds from the start of this day.
    const QDate epoch(1582, 10, 14);
    // Rounded to whole microseconds, so a fraction the double holds slightly too low does not lose
    // its last digit. The day and the time of day are then split in integers.
    const qint64 micros = std::llround(v * 1e6);
    // DATETIME has to be tested before DATE, because it starts with the same letters and would
    // lose its time in the other branch. A boolean has no format of its own here and is known only
    // by the source column's kind.
    if (format.startsWith(QLatin1String("DATETIME")))
        read->rows.last() << Cell(epoch.addDays(micros / 86400000000LL).toString(Qt::ISODate) + QLatin1Char(' ') +
                                  timeText(micros % 86400000000LL));
    else if (format.startsWith(QLatin1String("DATE")))
        read->rows.last() << Cell(epoch.addDays(qint64(v / 86400)).toString(Qt::ISODate));
    else if (format.startsWith(QLatin1String("TIME")))
        read->rows.last() << Cell(timeText(micros));
    else if (kind == ValueKind::Boolean)
        read->rows.last() << Cell(v != 0 ? "t" : "f");
    else
        read->rows.last() << Cell(QString::number(v, 'g', 17));
    return READSTAT_HANDLER_OK;
}

// Keeps nothing, only checks. As the label is compared by index, it also shows that the variables
// stand in the order of the columns, which savValue needs to find a value's kind.
int savVariable(int index, readstat_variable_t* variable, const char*, void* context)
{
    auto* read = static_cast<SavRead*>(context);
    // Each variable carries its column's own name as its label.
    EXPECT_EQ(QString::fromUtf8(readstat_variable_get_label(variable)), read->columns->at(index).name);
    return READSTAT_HANDLER_OK;
}

Rows readSav(const QString& file, const QList<ExportColumn>& columns)
{
    SavRead read{&columns, {}};
    readstat_parser_t* parser = readstat_parser_init();
    readstat_set_variable_handler(parser, savVariable);
    readstat_set_value_handler(parser, savValue);
    // The parse runs to its end inside this call, so a context on the stack is enough. After a
    // failed parse the check is recorded and the rows read so far are still returned.
    EXPECT_EQ(readstat_parse_sav(parser, QFile::encodeName(file).constData(), &read), READSTAT_OK);
    readstat_parser_free(parser);
    return read.rows;
}

// ---- the cases ----

struct Loss
{
    int row;       // 0-based
    // The name as in the source table, even where the file has to call the column something else.
    const char* column;
    Cell expected; // what the format gives back instead
};

// One format's run of the shared test: the reader for its file and how far the result may differ
// from what the server sent.
struct FormatCase
{
    ExportFormat format;
    // Gets the source columns as well, because a file alone does not always tell a column's kind
    // or its original name.
    Rows (*read)(const QString&, const QList<ExportColumn>&);
    bool keepsZone;    // timestamps come back with their offset
    bool exactNumbers; // numbers come back digit for digit, not as doubles
    // Put over the source rows last, so an entry wins over the general rules above. An empty list
    // means nothing may be lost.
    QList<Loss> losses;
};

// The tests only read this table, since it is made once for a whole suite and not anew for each
// test.
class HostileTable : public ::testing::Test
{
protected:
    // GoogleTest runs this once for each suite built on the fixture, so both the plain tests and
    // the format cases call it on the same database. That is why it drops the schema first.
    static void SetUpTestSuite()
    {
        // Row by row: a text with quotes, separators and a line break, and an int8 of 2^53 + 1,
        // which no double can hold; then NULL in all but the id; then empty texts, a BC date and
        // the lowest smallint; then non-Latin text, NaN and infinity. The grants let the ordinary
        // test user read it.
        db().execSuper(QStringLiteral(
            "drop schema if exists \"Sch\"\"ema\" cascade; create schema \"Sch\"\"ema\";"
            "create table \"Sch\"\"ema\".\"Ta;ble\"(id int, n numeric(12,2), t text, d date, ts timestamptz, b boolean,"
            " tm time, big int8, f float8, odd date, \"Odd \"\"col\"\" by\" text, small smallint);"
            "insert into \"Sch\"\"ema\".\"Ta;ble\" values"
            " (1, 1234.5, E'quote '' \" semi; comma, tab\\t line\\r\\nbreak', '1850-01-02', '2024-02-29 13:45:30.25+05:30', true,"
            "  '13:45:30.5', 9007199254740993, 0.1, '1752-09-14', 'x', 7),"
            " (2, null, null, null, null, null, null, null, null, null, null, null),"
            " (3, -0.01, '', '2024-12-31', '1899-12-31 23:59:59-03', false, '00:00:00', -1, -1e-300, '0044-03-15 BC', '', -32768),"
            " (4, 9999999999.99, E'\\u00fcn\\u00efc\\u00f8d\\u00e9 \\u20ac \\u6f22\\u5b57 \\\\  two  spaces ', '2000-01-01',"
            "  '1900-01-01 00:00:00+00', true, '23:59:59.999', 0, 'NaN', 'infinity', 'R$', 32767);"
            "grant usage on schema \"Sch\"\"ema\" to public; grant select on all tables in schema \"Sch\"\"ema\" to public;"));
    }

    // Each test has its own fixture object and so its own directory, removed with its files when
    // the test ends.
    QTemporaryDir dir;
};

class ExportFiles : public HostileTable, public ::testing::WithParamInterface<FormatCase> {};

// A wrong name is reported as a failure and answered with 0, so the caller still has an index it
// can use. Names are compared as Latin-1, which fits the plain ASCII names in the losses.
int columnIndex(const QList<ExportColumn>& columns, const char* name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == QLatin1String(name))
            return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

TEST_P(ExportFiles, EveryValueComesBackButWhatTheFormatCannotKeep)
{
    const FormatCase& fc = GetParam();
    installPdfDataWriter();
    PgConnection c = db().connectUser();
    // Applies to the whole session and must come before both exports: the server then writes
    // timestamps with +00, which is what the ODS reader makes of an instant in UTC.
    c.query(QStringLiteral("select set_config('TimeZone', 'UTC', false)"));
    Capture source;
    // The expected values come through the same export call as the file, so both sides start from
    // the same text of the server and only the file format can make a difference.
    ASSERT_EQ(ExportTableData(c, kTable, source), 4);

    ExportOptions options;
    options.table = kTable.table;
    const QString file = dir.filePath(QStringLiteral("out.") + exportFormatSuffix(fc.format));
    auto writer = makeTableDataWriter(fc.format, file, options);
    ASSERT_EQ(ExportTableData(c, kTable, *writer), 4);
    // The writer object still exists at this point, so the file has to be complete as soon as
    // ExportTableData returns.
    const Rows back = fc.read(file, source.columns);
    ASSERT_EQ(back.size(), source.rows.size());

    Rows expected = source.rows;
    // Where the format has no offset, the expected text is cut at its last sign: "2024-02-29
    // 08:15:30.25+00" becomes "2024-02-29 08:15:30.25". The first sign would be a hyphen of the
    // date. NULL is left alone.
    const int ts = columnIndex(source.columns, "ts");
    for (QList<Cell>& r : expected)
        if (!fc.keepsZone && r[ts])
            r[ts] = r[ts]->left(r[ts]->lastIndexOf(QRegularExpression(QStringLiteral("[+-]"))));
    for (const Loss& loss : fc.losses)
        expected[loss.row][columnIndex(source.columns, loss.column)] = loss.expected;

    for (int r = 0; r < expected.size(); ++r) {
        // Stops the test on a short row, since the loop below indexes both rows with the same
        // column.
        ASSERT_EQ(back.at(r).size(), expected.at(r).size()) << "row " << r;
        for (int col = 0; col < expected.at(r).size(); ++col) {
            const Cell& want = expected.at(r).at(col);
            const Cell& got = back.at(r).at(col);
            const ValueKind kind = source.columns.at(col).kind;
            // Two NULLs are equal, while NULL and an empty text are not. If this fails, the looser
            // comparison below needs a value on both sides and a numeric kind: 9007199254740993
            // then matches the 9007199254740992 a double gives back, but a number never matches
            // NULL.
            bool same = want == got;
            // A double holds what it holds: compare numbers as doubles where the format keeps doubles.
            if (!same && !fc.exactNumbers && want && got && (kind == ValueKind::Integer || kind == ValueKind::Number))
                same = want->toDouble() == got->toDouble();
            EXPECT_TRUE(same) << "row " << r << ", column " << source.columns.at(col).name.toStdString() << ": expected "
                              << (want ? want->toStdString() : "NULL") << ", read " << (got ? got->toStdString() : "NULL");
        }
    }
}

// Needs the pdftotext program on the path; without it the wait fails and the text is empty. The
// last argument, "-", sends the text to standard output, where it is collected while the process
// runs.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// PDF has no reader of cells: its text must hold the titles and the values in the user's
// formats, and a long table runs over pages that each repeat the titles.
TEST_F(HostileTable, PdfPagesHoldTheValuesAndRepeatTheTitles)
{
    // Done before the formats are listed, as the next line requires PDF to be among them.
    installPdfDataWriter();
    ASSERT_TRUE(exportFormats().contains(ExportFormat::Pdf));
    PgConnection c = db().connectUser();
    c.query(QStringLiteral("select set_config('TimeZone', 'UTC', false)"));
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    ExportOptions options;
    options.table = kTable.table;
    auto writer = makeTableDataWriter(ExportFormat::Pdf, file, options);
    ASSERT_EQ(ExportTableData(c, kTable, *writer), 4);
    const QString text = pdfText(file);
    // A sample from the four rows, in the user's formats and UTC: 1234.5 in a numeric(12,2) prints
    // as 1234,50, and 13:45:30.25+05:30 as 08:15:30.25+00. "small" stands for the titles.
    for (const char* expected : {"small", "1234,50", "02/01/1850", "29/02/2024", "08:15:30.25+00", "True", "False", "-32768",
                                 "15/03/0044 BC", "\u00fcn\u00efc\u00f8d\u00e9"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\nin\n" << text.toStdString();

    db().execSuper(QStringLiteral("create table public.long_table as select g as id, 'line ' || g as label"
                                  " from generate_series(1, 400) g; grant select on public.long_table to public;"));
    // Writes to the same path again, so the text read next must come from the new file alone.
    auto longWriter = makeTableDataWriter(ExportFormat::Pdf, file, options);
    ASSERT_EQ(ExportTableData(c, {QStringLiteral("public"), QStringLiteral("long_table")}, *longWriter), 400);
    // pdftotext ends each page with a form feed, so splitting there leaves an empty piece after
    // the last page. It is dropped, or it would fail the check for titles.
    QStringList pages = pdfText(file).split(QLatin1Char('\f'));
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_GT(pages.size(), 1);
    for (const QString& page : pages)
        EXPECT_TRUE(page.contains(QStringLiteral("label"))) << "titles on every page";
    EXPECT_TRUE(pages.last().contains(QStringLiteral("line 400")));
}

// The window's side of an export the server cuts short: a warning in words, no file left.
TEST_F(HostileTable, AnExportTheServerCutsShortWarnsAndLeavesNoFile)
{
    // A million rows of over 40 characters keep the COPY running long enough to be caught in the
    // middle.
    db().execSuper(QStringLiteral("create table public.million as select g as id, repeat('x', 40) || g as label"
                                  " from generate_series(1, 1000000) g; grant select on public.million to public;"));
    PgConnection c = db().connectUser();
    ScriptedPrompts prompts;
    auto* window = new TFexportData;
    window->Init(c, QStringLiteral("public"));

    const PgTestServer& s = PgTestServer::get();
    // A process of its own ends the connection, because RunExport does not return to this test
    // until the export is over.
    QProcess killer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.superPassword);
    // Limits the loop below to 60 seconds on the server, in case it never sees the COPY.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c statement_timeout=60000"));
    killer.setProcessEnvironment(env);
    // The loop looks every 5 ms for an active COPY on the window's connection, gives it 50 ms more
    // to get under way, then terminates that backend. The pattern must match the start of the
    // statement the export sends, lower case included; if that text changes, the loop runs into
    // its timeout and the export finishes undisturbed.
    killer.start(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port),
                  QStringLiteral("-U"), s.superUser, QStringLiteral("-d"), db().name(), QStringLiteral("-c"),
                  QStringLiteral("do $$ begin loop perform pg_sleep(0.05) from pg_stat_activity where pid = %1 and state = 'active'"
                                 " and query like 'copy (select * from %million%'; exit when found; perform pg_sleep(0.005);"
                                 // A transaction keeps the activity it read first: without this the loop never sees the COPY.
                                 " perform pg_stat_clear_snapshot(); end loop; perform pg_terminate_backend(%1); end $$")
                      .arg(c.backendPid())});
    ASSERT_TRUE(killer.waitForStarted());
    // The export may start only once the loop is running on the server, or it could be done before
    // anyone looks. A second connection therefore waits for the block to show up, for up to 3000
    // rounds of 10 ms.
    PgConnection watch = db().connectSuper();
    for (int i = 0; watch.query(QStringLiteral("select count(*) from pg_stat_activity where pid <> pg_backend_pid()"
                                               " and query like 'do $$ begin loop perform pg_sleep(0.05)%'"))
                        .value(0, 0) == QLatin1String("0");
         ++i) {
        ASSERT_LT(i, 3000) << killer.readAllStandardError().toStdString();
        QThread::msleep(10);
    }

    const QString file = dir.filePath(QStringLiteral("million.txt"));
    // Announced before the export starts, because the warning comes up inside RunExport.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The export did not finish"));
    EXPECT_FALSE(window->RunExport({QStringLiteral("public"), QStringLiteral("million")}, ExportFormat::Text, file, ExportOptions()));
    // waitForFinished returns false for a process that has already ended, so it is asked only
    // while psql still runs.
    if (killer.state() != QProcess::NotRunning) {
        ASSERT_TRUE(killer.waitForFinished(60000));
    }
    EXPECT_FALSE(QFile::exists(file)) << "the incomplete file is gone";
    ASSERT_FALSE(prompts.shown().isEmpty());
    EXPECT_TRUE(prompts.shown().last().contains(QStringLiteral("The incomplete file %1 was deleted.").arg(file)))
        << prompts.shown().last().toStdString();
    delete window;
}

// Enter in the table box is the user saying "this table": its rows show, and the export
// wizard (behind Execute, the dialog's default button) stays shut.
TEST_F(HostileTable, EnterInTheTableBoxShowsTheRowsAndOpensNoWizard)
{
    PgConnection c = db().connectUser();
    ScriptedPrompts prompts;
    auto* window = new TFexportData;
    window->Init(c, kTable.schema);
    window->show();
    window->activateWindow();
    // Qt reports a focus widget only within the active window, and the keys below are sent to that
    // widget.
    QApplication::setActiveWindow(window);
    window->cbTable->setFocus();
    // The focus may arrive later, through the event loop, and the test accepts it only on a widget
    // inside the box, such as its edit field, hence the test for an ancestor.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && window->cbTable->isAncestorOf(QApplication::focusWidget()); }));
    int modals = 0;
    // With interval 0 it fires whenever the event loop is idle, also in the loop a modal dialog
    // runs for itself. A wizard that did open would be counted and closed there instead of
    // blocking the test.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++modals;
            modal->close();
        }
    });
    closer.start();
    QTest::keyClicks(QApplication::focusWidget(), kTable.table);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Four is the row count of the hostile table, so the grid shows the table that was typed. The
    // wait also runs the event loop, which gives a wizard the chance to appear before the count is
    // checked.
    EXPECT_TRUE(waitUntil([&] { return window->zData->rowCount() == 4; }));
    EXPECT_EQ(modals, 0) << "no export wizard";
    EXPECT_TRUE(window->isVisible());
    delete window;
}

// The wizard's boxes say what each format's file does: "Title row" is the user's to choose for
// delimited text alone (a sheet or a page always shows its titles, a file that names its fields
// its own way never has such a row), and the byte-order mark goes only into the text files that
// take one. The user's ticks come back with a format that takes them.
TEST(ExportWizard, BoxesShowWhatTheFormatDoes)
{
    // The PDF format has a case below, and the number of cases must equal the number of formats in
    // the box.
    installPdfDataWriter();
    struct Case
    {
        ExportFormat format;
        // titleChosen and markChosen say whether the box is enabled. titleShown is the tick shown
        // while the user cannot change it, so it is not looked at where titleChosen is true.
        bool titleChosen, titleShown, markChosen;
    };
    const QList<Case> cases = {
        {ExportFormat::Text, true, false, true},    {ExportFormat::Clipboard, true, false, false},
        {ExportFormat::Sql, false, false, true},    {ExportFormat::Html, false, true, true},
        {ExportFormat::Xlsx, false, true, false},   {ExportFormat::Ods, false, true, false},
        {ExportFormat::Sylk, false, true, false},   {ExportFormat::Dif, false, true, false},
        {ExportFormat::Rtf, false, true, false},    {ExportFormat::Pdf, false, true, false},
        {ExportFormat::Xml, false, false, false},   {ExportFormat::Ldif, false, false, false},
        {ExportFormat::Dbase, false, false, false}, {ExportFormat::Paradox, false, false, false},
        {ExportFormat::Spss, false, false, false},
    };
    TFexportWizard wizard;
    wizard.setTable(kTable);
    // A format added to the wizard fails here until it gets a case of its own.
    ASSERT_EQ(wizard.cbFormat->count(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(exportFormatName(c.format).toStdString());
        wizard.cbFormat->setCurrentIndex(wizard.cbFormat->findData(int(c.format)));
        ASSERT_EQ(wizard.format(), c.format);
        EXPECT_EQ(wizard.chkTitleRow->isEnabled(), c.titleChosen);
        if (!c.titleChosen) {
            EXPECT_EQ(wizard.chkTitleRow->isChecked(), c.titleShown);
        }
        EXPECT_EQ(wizard.chkByteOrderMark->isEnabled(), c.markChosen);
        if (!c.markChosen) {
            EXPECT_FALSE(wizard.chkByteOrderMark->isChecked());
        }
    }

    // The user's choice is set under Text: title row on, mark off. SQL then shows the title box
    // unticked, and the return to Text must bring the tick back, in the box and in the options
    // alike.
    wizard.cbFormat->setCurrentIndex(wizard.cbFormat->findData(int(ExportFormat::Text)));
    wizard.chkTitleRow->setChecked(true);
    wizard.chkByteOrderMark->setChecked(false);
    wizard.cbFormat->setCurrentIndex(wizard.cbFormat->findData(int(ExportFormat::Sql)));
    EXPECT_FALSE(wizard.chkTitleRow->isChecked());
    wizard.cbFormat->setCurrentIndex(wizard.cbFormat->findData(int(ExportFormat::Text)));
    EXPECT_TRUE(wizard.chkTitleRow->isChecked());
    EXPECT_FALSE(wizard.chkByteOrderMark->isChecked());
    EXPECT_TRUE(wizard.options().titleRow);
}

// Rows in the losses count from 0, so 1 is the row of NULLs, 2 the one with empty texts and 3 the
// one with the non-Latin text. XML and ODS list none: each of their cells must come back as the
// server sent it.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExportFiles,
    ::testing::Values(
        FormatCase{ExportFormat::Xml, readXml, true, true, {}},
        FormatCase{ExportFormat::Ods, readOds, true, true, {}},
        // No NULL text in dBase: an empty text reads as NULL; blanks around a text are padding there.
        FormatCase{ExportFormat::Dbase, readDbf, true, true,
                   {{2, "t", Cell()}, {2, "Odd \"col\" by", Cell()},
                    {3, "t", QString::fromUtf8("\u00fcn\u00efc\u00f8d\u00e9 \u20ac \u6f22\u5b57 \\  two  spaces")}}},
        // Numbers as doubles (so the int8 past 2^53 rounds), an empty alpha field is NULL, and
        // characters past code page 1252 come back as "?".
        FormatCase{ExportFormat::Paradox, readParadox, false, false,
                   {{2, "t", Cell()}, {2, "Odd \"col\" by", Cell()},
                    {3, "t", QString::fromUtf8("\u00fcn\u00efc\u00f8d\u00e9 \u20ac ?? \\  two  spaces ")}}},
        // Numbers as doubles, no NULL text in SPSS (the columns written as text read empty), and
        // blanks at a text's end are its padding there.
        FormatCase{ExportFormat::Spss, readSav, false, false,
                   {{3, "t", QString::fromUtf8("\u00fcn\u00efc\u00f8d\u00e9 \u20ac \u6f22\u5b57 \\  two  spaces")},
                    {1, "t", QString()}, {1, "Odd \"col\" by", QString()},
                    {1, "f", QString()}, {1, "odd", QString()}, {1, "big", QString()}}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a test's name, and no name
        // twice, so the names of the formats listed here have to keep to that.
        return exportFormatName(info.param.format).toStdString();
    });

} // namespace
