// Each import format read from a file the test makes, loaded into an empty table on the server
// and compared with the rows the file means.

#include "platform/export/TableDataReader.h"
#include "platform/export/TableDataTransfer.h"
#include "platform/pg/PgConnection.h"
#include "support/PgTestDatabase.h"

#include <QFile>

#include "platform/export/SpssDataReader.h"

#include <QDate>
#include <QProcess>

#include <freexl.h>
#include <libical/ical.h>
// pxlib's header declares its functions for C only.
extern "C" {
#include <paradox.h>
}
#include <readstat.h>
#include <shapefil.h>
#include <zip.h>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

namespace {
// Both tests below work in this one database and do not drop the tables they create, so every
// table needs a name of its own.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The columns every case loads, and what its file must come back as.
constexpr const char* kColumns = "id int, n numeric(12,2), t text, d date, ts timestamptz, b boolean";

struct ReaderCase
{
    // Goes into the table's name and the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    ImportFormat format;
    // Writes the file at the path given.
    std::function<void(const QString&)> make;
    // The rows the file holds: a query of the columns above (VALUES...).
    const char* expected;
    // The field each column is loaded from, where its name is not the column's.
    std::array<const char*, 6> fields = {"id", "n", "t", "d", "ts", "b"};
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// ReaderCase. Without it a failing case would be described by the raw bytes of the struct.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The file is closed, and so flushed, when f goes out of scope, before a reader opens the
    // path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The fields mapped to the columns by name.
QList<ImportMapping> byName(TableDataReader& reader, const std::array<const char*, 6>& names)
{
    // Runs parallel to names: entry c of one belongs to entry c of the other.
    static const char* const columns[] = {"id", "n", "t", "d", "ts", "b"};
    QList<ImportMapping> m;
    const QStringList fields = reader.open();
    for (int c = 0; c < 6; ++c) {
        // A null name, or one the file has no field for, gives -1 and leaves the column out of the
        // mapping, so the table keeps NULL there. The calendar case passes null for b, and the
        // broken HTML file, with only id and d, maps just those two as fields 0 and 1.
        const int at = names[c] ? int(fields.indexOf(QString::fromLatin1(names[c]))) : -1;
        if (at >= 0)
            m << ImportMapping{QString::fromLatin1(columns[c]), at};
    }
    return m;
}

// Gives each test a fresh temporary directory and the steps for loading one file. The
// parameterised test takes its case from GetParam; the broken-file test uses the same fixture
// without a parameter and must not call GetParam.
class ReaderRoundTrip : public ::testing::TestWithParam<ReaderCase>
{
protected:
    // Removed with everything in it when the fixture is destroyed, so the makers need not clean up
    // what they write.
    QTemporaryDir dir;

    QString write(const QByteArray& bytes, const QString& name)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // The default for fields is the list that ReaderCase itself starts with, so the two cannot
    // drift apart. The temporary it belongs to lives until the end of the full expression making
    // the call, which covers the whole load.
    static ImportOutcome load(PgConnection& c, const TableName& table, ImportFormat format, const QString& file,
                              const std::array<const char*, 6>& fields = ReaderCase{}.fields)
    {
        ImportOptions options;
        options.titleRow = true; // where the format leaves it to the user
        // This reader serves only to learn the field names and is opened in byName. The import
        // below gets a second one that has not been opened yet.
        auto names = makeTableDataReader(format, file, options);
        const QList<ImportMapping> mapping = byName(*names, fields);
        auto reader = makeTableDataReader(format, file, options);
        // The text files are written to suit the default DataFormats: a decimal comma and the day
        // before the month, so 1234,50 is 1234.50 and 02/01/1850 is 2 January.
        return ImportTableData(c, table, mapping, *reader, DataFormats());
    }
};

TEST_P(ReaderRoundTrip, LoadsWhatTheFileHolds)
{
    const ReaderCase& rc = GetParam();
    // Lower case matters: the SQL below uses the name unquoted, which PostgreSQL folds to lower
    // case, while the import is given it as a string. Xml becomes rt_xml in both.
    const QString table = QStringLiteral("rt_%1").arg(QString::fromLatin1(rc.name).toLower());
    // The superuser creates the table but the import runs as an ordinary user, who needs the grant
    // to load and read it.
    db().execSuper(QStringLiteral("create table public.%1 (%2); grant all on public.%1 to public;").arg(table, QLatin1String(kColumns)));
    PgConnection c = db().connectUser();
    // The file is named after the table, without an extension, and the format is passed on
    // explicitly.
    const QString file = dir.filePath(table);
    rc.make(file);
    const ImportOutcome o = load(c, {QStringLiteral("public"), table}, rc.format, file, rc.fields);
    // Stops here with the import's own message; comparing rows after a failed load would only list
    // every expected row as lost.
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    // The casts give the literals and bare nulls of VALUES the table's column types, so that the
    // two sides of EXCEPT can be compared, and round n to the same two decimals.
    const QString expected = QStringLiteral("select id::int, n::numeric(12,2), t::text, d::date, ts::timestamptz, b::boolean "
                                            "from (%1) x(id, n, t, d, ts, b)")
                                 .arg(QString::fromUtf8(rc.expected));
    // Takes the difference both ways, so an empty result means the same rows in whatever order.
    // ALL keeps duplicates in the count: the spreadsheet case expects the row with id 3 twice, and
    // if it were loaded once, the other would show as 'only expected'. EXCEPT treats two NULLs as
    // equal, which = would not. Both arguments are put in by one arg call, so nothing inside the
    // expected query is taken for a placeholder.
    const PgResult diff = c.query(QStringLiteral("select x.*, 'only in the table' from ((table public.%1) except all (%2)) x "
                                                 "union all select y.*, 'only expected' from ((%2) except all (table public.%1)) y")
                                      .arg(table, expected));
    for (int r = 0; r < diff.rowCount(); ++r) {
        QStringList cells;
        // NULL is spelled out because an empty text and a NULL are different results here and
        // would look alike. The last cell tells which side the row was found on.
        for (int col = 0; col < diff.columnCount(); ++col)
            cells << (diff.isNullValue(r, col) ? QStringLiteral("NULL") : diff.value(r, col));
        ADD_FAILURE() << cells.join(QStringLiteral(" | ")).toStdString();
    }
}

// Values that break careless readers, written as each format writes them.
const char* const kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<RECORDS>
  <!-- a comment, and a stray element between records -->
  <note>skipped</note>
  <RECORD><id>1</id><n>1234,50</n><t>quote ' " semi; comma,&#9;tab line&#13;
break &lt;b&gt; &amp; ünïcødé \N</t><d>02/01/1850</d><ts>29/02/2024 13:45:30.25+05:30</ts><b>True</b></RECORD>
  <RECORD><id>2</id></RECORD>
  <RECORD><id>3</id><n>-0,01</n><t></t><d>31/12/2024</d><ts>31/12/1899 23:59:59-03</ts><b>False</b></RECORD>
  <ROW id="4" n="9999999999,99" t="attr &quot;x&quot;" d="15/03/0044 BC" b="True"/>
  <RECORD><b>false</b><t><![CDATA[<raw> & ]]></t><extra>not mapped</extra><id>5</id></RECORD>
</RECORDS>
)";

// Only the first real table counts: the one inside the script, the commented-out row and the later
// table with 99 must give no record, and neither must the empty row. Row 2 leaves its cells
// unclosed, so each one ends where the next begins. In row 3 the runs of blanks and the line break
// shrink to single blanks, but the non-breaking space of row 1 stays as U+00A0.
const char* const kHtml = R"(<!DOCTYPE html>
<html><head><title>t</title><style>td { color: red }</style>
<script>var s = "<table><tr><td>not data</td></tr></table>";</script></head>
<body><p>Before the table</p>
<table border="1">
<thead><tr><TH>id</TH><th>n</th><th>t</th><th>d</th><th>ts</th><th>b</th></tr></thead>
<tbody>
<tr><td>1</td><td>1234,50</td><td>quote ' &quot; semi; comma,<br>line &lt;b&gt; &amp;&nbsp;&#252;&#x00EF;</td><td>02/01/1850</td><td>29/02/2024 13:45:30.25+05:30</td><td>True</td></tr>
<tr><td>2<td><td><td><td><td>
<!-- <tr><td>commented out</td></tr> -->
<tr>
  <td> 3 </td><td>-0,01</td><td>  runs   of
     blanks  </td><td>31/12/2024</td><td>31/12/1899 23:59:59-03</td><td><b>False</b></td>
</tr>
<tr></tr>
</tbody>
</table>
<table><tr><td>99</td></tr></table>
</body></html>
)";

// A dBase table written by shapelib: numbers, dates and logicals in their own field types, the
// timestamp as text.
void makeDbf(const QString& path)
{
    // The code page is given as UTF-8 because the strings written below are UTF-8 bytes.
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "UTF-8");
    ASSERT_TRUE(h);
    // The order of these calls sets the field numbers used from here on: id is 0, n is 1, up to b,
    // which is 5. It is also the order of the table's columns.
    DBFAddField(h, "id", FTInteger, 10, 0);
    DBFAddField(h, "n", FTDouble, 14, 2);
    DBFAddField(h, "t", FTString, 254, 0);
    // A native type is given so that the field is a true dBase date, held as eight digits
    // YYYYMMDD. Those digits are then written directly, as 18500102 for 2 January 1850.
    DBFAddNativeFieldType(h, "d", 'D', 8, 0);
    DBFAddField(h, "ts", FTString, 40, 0);
    DBFAddField(h, "b", FTLogical, 1, 0);
    DBFWriteIntegerAttribute(h, 0, 0, 1);
    DBFWriteDoubleAttribute(h, 0, 1, 1234.5);
    DBFWriteStringAttribute(h, 0, 2, "  quote ' \" semi; comma,\ttab line\r\nbreak ünïcødé \\N");
    DBFWriteAttributeDirectly(h, 0, 3, const_cast<char*>("18500102"));
    DBFWriteStringAttribute(h, 0, 4, "29/02/2024 13:45:30.25+05:30");
    DBFWriteLogicalAttribute(h, 0, 5, 'T');
    DBFWriteIntegerAttribute(h, 1, 0, 2);
    // Fields 1 to 5, everything but the id, are set to NULL in the second record.
    for (int f = 1; f < 6; ++f)
        DBFWriteNULLAttribute(h, 1, f);
    DBFWriteIntegerAttribute(h, 2, 0, 3);
    DBFWriteDoubleAttribute(h, 2, 1, -0.01);
    DBFWriteStringAttribute(h, 2, 2, "");
    DBFWriteAttributeDirectly(h, 2, 3, const_cast<char*>("24001231"));
    DBFWriteStringAttribute(h, 2, 4, "31/12/1899 23:59:59-03");
    DBFWriteLogicalAttribute(h, 2, 5, 'F');
    DBFWriteIntegerAttribute(h, 3, 0, 4); // deleted: not loaded
    DBFMarkRecordDeleted(h, 3, 1);
    // Follows the deleted record, so the ids expected are 1, 2, 3 and 5. Its t, d and ts are never
    // set, and '?' is neither true nor false, so those four come back as NULL. The number is the
    // largest that numeric(12,2) holds.
    DBFWriteIntegerAttribute(h, 4, 0, 5);
    DBFWriteDoubleAttribute(h, 4, 1, 9999999999.99);
    DBFWriteLogicalAttribute(h, 4, 5, '?');
    // Closing writes out what shapelib still holds in memory, so the file can be read only after
    // this.
    DBFClose(h);
}

// An OpenDocument spreadsheet archived by libzip around a content.xml with typed cells,
// repeated cells and rows, and the million empty rows a sheet ends with.
const char* const kOdsContent = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2"><office:body><office:spreadsheet>
<table:table table:name="Sheet1">
<table:table-column table:number-columns-repeated="6"/>
<table:table-row><table:table-cell office:value-type="string"><text:p>id</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>n</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>t</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>d</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>ts</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>b</text:p></table:table-cell></table:table-row>
<table:table-row>
 <table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>
 <table:table-cell office:value-type="currency" office:value="1234.5"><text:p>R$ 1.234,50</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><office:annotation><text:p>a comment</text:p></office:annotation><text:p><text:s/>quote ' " semi;<text:s text:c="2"/>comma,<text:tab/>tab</text:p><text:p>line <text:span>break</text:span> ünïcødé \N</text:p></table:table-cell>
 <table:table-cell office:value-type="date" office:date-value="1850-01-02"><text:p>02/01/1850</text:p></table:table-cell>
 <table:table-cell office:value-type="date" office:date-value="2024-02-29T13:45:30.25"><text:p>whatever is shown</text:p></table:table-cell>
 <table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>
</table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="2"/><table:table-cell table:number-columns-repeated="5"/></table:table-row>
<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
<table:table-row table:number-rows-repeated="2"><table:table-cell office:value-type="float" office:value="3"/><table:table-cell office:value-type="float" office:value="-0.01"/><table:table-cell office:value-type="string"><text:p/></table:table-cell><table:table-cell table:number-columns-repeated="2"/><table:table-cell office:value-type="boolean" office:boolean-value="false"/></table:table-row>
<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
</table:table>
<table:table table:name="Sheet2"><table:table-row><table:table-cell office:value-type="float" office:value="99"/></table:table-row></table:table>
</office:spreadsheet></office:body></office:document-content>
)";

// The sheet makes the reader prefer typed values to shown text: the currency cell shows R$
// 1.234,50 but holds 1234.5. The two empty rows in the middle count as records, since data follows
// them, and the row repeated twice gives id 3 twice. The huge run of empty rows at the end gives
// none, and Sheet2 is not read.
void makeOds(const QString& path)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(z);
    // OpenDocument wants this entry first in the archive and uncompressed, so that the type can be
    // recognised from the leading bytes. It is therefore added before the content and set to be
    // stored. The size leaves out the terminating null.
    static const char mimetype[] = "application/vnd.oasis.opendocument.spreadsheet";
    // The last argument, 0, leaves the buffer with the caller. libzip reads it only when the
    // archive is closed, so it must live until then, as this static array and the constant content
    // do.
    zip_source_t* m = zip_source_buffer(z, mimetype, sizeof mimetype - 1, 0);
    const zip_int64_t at = zip_file_add(z, "mimetype", m, ZIP_FL_OVERWRITE);
    zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
    zip_source_t* c = zip_source_buffer(z, kOdsContent, qstrlen(kOdsContent), 0);
    zip_file_add(z, "content.xml", c, ZIP_FL_OVERWRITE);
    // Nothing is written to disk until the archive is closed, so this is where a write error would
    // show.
    ASSERT_EQ(zip_close(z), 0);
}

// A Paradox table written by pxlib, every field in its own type; the timestamp has no zone.
void makeParadox(const QString& path)
{
    pxdoc_t* doc = PX_new();
    ASSERT_TRUE(doc);
    // The lengths are bytes in the record, and together they fix the offsets used further down.
    struct Def { const char* name; char type; int len; };
    const Def defs[] = {{"id", pxfLong, 4}, {"n", pxfNumber, 8}, {"t", pxfAlpha, 255},
                        {"d", pxfDate, 4},  {"ts", pxfTimestamp, 8}, {"b", pxfLogical, 1}};
    // pxlib frees the definitions with the document.
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * 6, "fields"));
    for (int i = 0; i < 6; ++i) {
        // Eight bytes are enough for the short names here with their terminating null; a longer
        // name in defs needs more.
        fields[i].px_fname = static_cast<char*>(doc->malloc(doc, 8, "name"));
        qstrcpy(fields[i].px_fname, defs[i].name);
        fields[i].px_ftype = defs[i].type;
        fields[i].px_flen = defs[i].len;
        fields[i].px_fdc = 0;
    }
    ASSERT_EQ(PX_create_file(doc, fields, 6, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    // The record is 4 + 8 + 255 + 4 + 8 + 1 = 280 bytes, without gaps. So id starts at 0, n at 4,
    // t at 12, d at 267, ts at 271 and b at 279; changing a length in defs moves every field after
    // it.
    QByteArray record(PX_get_recordsize(doc), '\0');
    // Turns a calendar date into the day number Paradox stores, in which 1 January of the year 1
    // is day 1.
    auto day = [](int y, int m, int d) { return PX_GregorianToSdn(y, m, d) - 1721425; };
    auto put = [&](const std::function<void(char* data)>& fill) {
        // The buffer is shared by all records, so it is cleared first. Bytes left at zero are how
        // Paradox marks a NULL, so a field that fill does not touch is NULL rather than the value
        // of the record before.
        record.fill('\0');
        fill(record.data());
        ASSERT_GE(PX_put_record(doc, record.data()), 0);
    };
    put([&](char* r) {
        PX_put_data_long(doc, r, 4, 1);
        PX_put_data_double(doc, r + 4, 8, 1234.5);
        // A local copy, because pxlib takes the text through a pointer that is not const.
        QByteArray t("  quote ' \" semi; comma,\ttab line\r\nbreak ünïcødé \\N");
        PX_put_data_alpha(doc, r + 12, 255, t.data());
        PX_put_data_long(doc, r + 267, 4, int(day(1850, 1, 2)));
        // Milliseconds on the same day count: the day times 86400000, plus 13:45:30 as 49530
        // seconds, or 49530000, plus 250 for the quarter second.
        PX_put_data_double(doc, r + 271, 8, double(day(2024, 2, 29)) * 86400000.0 + ((13 * 60 + 45) * 60 + 30) * 1000.0 + 250);
        PX_put_data_byte(doc, r + 279, 1, 1);
    });
    put([&](char* r) { PX_put_data_long(doc, r, 4, 2); });
    put([&](char* r) {
        PX_put_data_long(doc, r, 4, 3);
        PX_put_data_double(doc, r + 4, 8, -0.01);
        PX_put_data_long(doc, r + 267, 4, int(day(2400, 12, 31)));
        // A false is written out, since the untouched byte would mean NULL.
        PX_put_data_byte(doc, r + 279, 1, 0);
    });
    // The document is closed before it is deleted, as deleting it also frees the field
    // definitions.
    PX_close(doc);
    PX_delete(doc);
}

// An SPSS file written by libreadstat: dates and date-times as SPSS keeps them (seconds since
// 14 October 1582, without a zone), the Boolean as 1 and 0.
void makeSpss(const QString& path)
{
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_TRUE(out);
    readstat_writer_t* w = readstat_writer_init();
    // libreadstat hands over its output in pieces. A lambda without captures can serve as the C
    // callback, so the file comes through ctx, which is the out passed to
    // readstat_begin_writing_sav below.
    readstat_set_data_writer(w, [](const void* data, size_t size, void* ctx) -> ssize_t {
        return ssize_t(std::fwrite(data, 1, size, static_cast<FILE*>(ctx)));
    });
    // Variables must all be added before writing begins, and the handle returned is what each
    // insert below names its column by.
    auto add = [&](const char* name, readstat_type_t type, size_t width, const char* format) {
        readstat_variable_t* v = readstat_add_variable(w, name, type, width);
        if (format)
            readstat_variable_set_format(v, format);
        return v;
    };
    readstat_variable_t* id = add("id", READSTAT_TYPE_DOUBLE, 0, "F8.0");
    readstat_variable_t* n = add("n", READSTAT_TYPE_DOUBLE, 0, "F14.2");
    readstat_variable_t* t = add("t", READSTAT_TYPE_STRING, 255, nullptr);
    // SPSS has no date type: d and ts are plain numbers, and only their DATE and DATETIME formats
    // tell a reader to take them as dates.
    readstat_variable_t* d = add("d", READSTAT_TYPE_DOUBLE, 0, "DATE11");
    readstat_variable_t* ts = add("ts", READSTAT_TYPE_DOUBLE, 0, "DATETIME23.2");
    readstat_variable_t* b = add("b", READSTAT_TYPE_DOUBLE, 0, "F1.0");
    const QDate epoch(1582, 10, 14);
    // Whole days from the epoch times 86400: 15 October 1582 gives 86400. The time of day is added
    // in seconds, with the fraction kept, as in 30.25.
    auto seconds = [&](const QDate& day) { return double(epoch.daysTo(day)) * 86400; };
    // The count goes into the file's header and must equal the rows really written, or the writer
    // reports an error at the end. The ids run from 1 to this number. The expected query ends at
    // 20003, which holds for batches of 20000, so a change to BatchRows has to be made there too.
    const long rows = 3 + SpssDataReader::BatchRows;
    ASSERT_EQ(readstat_begin_writing_sav(w, out, rows), READSTAT_OK);
    readstat_begin_row(w);
    readstat_insert_double_value(w, id, 1);
    readstat_insert_double_value(w, n, 1234.5);
    readstat_insert_string_value(w, t, "  quote ' \" semi; comma,\ttab line\r\nbreak ünïcødé \\N");
    readstat_insert_double_value(w, d, seconds(QDate(1850, 1, 2)));
    readstat_insert_double_value(w, ts, seconds(QDate(2024, 2, 29)) + 13 * 3600 + 45 * 60 + 30.25);
    readstat_insert_double_value(w, b, 1);
    readstat_end_row(w);
    readstat_begin_row(w);
    readstat_insert_double_value(w, id, 2);
    for (readstat_variable_t* v : {n, d, ts, b})
        readstat_insert_missing_value(w, v);
    // The string variable gets an empty text instead of a missing value, and it is expected back
    // as NULL.
    readstat_insert_string_value(w, t, "");
    readstat_end_row(w);
    // Enough rows for a second batch: the last one must come through as well.
    for (long r = 3; r <= rows; ++r) {
        readstat_begin_row(w);
        readstat_insert_double_value(w, id, double(r));
        readstat_insert_double_value(w, n, -0.01);
        readstat_insert_string_value(w, t, "");
        readstat_insert_double_value(w, d, seconds(QDate(2400, 12, 31)));
        readstat_insert_missing_value(w, ts);
        readstat_insert_double_value(w, b, 0);
        readstat_end_row(w);
    }
    // Completes the file through the callback, so out has to stay open until this has returned.
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    std::fclose(out);
}

// A calendar written by libical: an event in UTC, a whole-day one, an all but empty one.
void makeVCalendar(const QString& path)
{
    // A component or property added to another belongs to it from then on. Freeing the calendar at
    // the end therefore frees the whole tree, and nothing else may be freed separately.
    icalcomponent* cal = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//test//test//EN"));
    icalcomponent* e1 = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(e1, icalproperty_new_uid("1"));
    icalcomponent_add_property(e1, icalproperty_new_priority(5));
    // The text is given plain. libical escapes the semicolon, comma, line break and backslash when
    // it writes the calendar, and the reader has to undo that.
    icalcomponent_add_property(e1, icalproperty_new_description("quote ' \" semi; comma,\ttab line\nbreak ünïcødé \\N"));
    icalcomponent_add_property(e1, icalproperty_new_dtstart(icaltime_from_string("20240229T134530Z")));
    // Eight digits without a time make this a date rather than a date-time. It lies long before
    // the start, as the two only serve as separate values for d and ts.
    icalcomponent_add_property(e1, icalproperty_new_dtend(icaltime_from_string("18500102")));
    icalcomponent_add_component(cal, e1);
    // A to-do is a record just like an event. This one has only its UID, so it loads as id 2 with
    // the other columns NULL.
    icalcomponent* e2 = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(e2, icalproperty_new_uid("2"));
    icalcomponent_add_component(cal, e2);
    icalcomponent* e3 = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(e3, icalproperty_new_uid("3"));
    icalcomponent_add_property(e3, icalproperty_new_description(""));
    icalcomponent_add_property(e3, icalproperty_new_dtstart(icaltime_from_string("18991231T235959Z")));
    icalcomponent_add_component(cal, e3);
    // The string returned belongs to libical and is not freed here; it is copied into the byte
    // array for writing.
    writeFile(path, icalcomponent_as_ical_string(cal));
    icalcomponent_free(cal);
}

// An Excel 97-2003 workbook written by Perl's Spreadsheet::WriteExcel (nothing in C here writes
// one): typed numbers, dates and date-times, texts; the pre-1900 date as text, which Excel has no
// date for.
void makeXls(const QString& path)
{
    // The raw string passes \t, \r and \n on as written, and Perl's double quotes turn them into
    // characters. The script itself holds UTF-8 text, hence its use utf8. Cells that are not
    // written, such as all but the id in the second record, are expected as NULL.
    static const char script[] = R"(
use utf8;
use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write";
my $ws = $wb->add_worksheet();
my $date = $wb->add_format(num_format => 'dd/mm/yyyy');
my $stamp = $wb->add_format(num_format => 'dd/mm/yyyy hh:mm:ss.000');
$ws->write_row(0, 0, ['id', 'n', 't', 'd', 'ts', 'b']);
$ws->write_number(1, 0, 1);
$ws->write_number(1, 1, 1234.5);
$ws->write_string(1, 2, "  quote ' \" semi; comma,\ttab line\r\nbreak ünïcødé \\N");
$ws->write_string(1, 3, '02/01/1850');
$ws->write_date_time(1, 4, '2024-02-29T13:45:30.250', $stamp);
$ws->write_string(1, 5, 'True');
$ws->write_number(2, 0, 2);
$ws->write_number(3, 0, 3);
$ws->write_number(3, 1, -0.01);
$ws->write_date_time(3, 3, '2099-12-31T', $date);
$ws->write_string(3, 5, 'False');
$wb->close() or die "cannot close";
)";
    QProcess perl;
    // The path goes in as an argument of its own and is read from $ARGV[0], so no character in it
    // needs quoting for Perl or a shell.
    perl.start(QStringLiteral("perl"), {QStringLiteral("-e"), QString::fromUtf8(script), path});
    // Also false when perl cannot be started, not only after thirty seconds.
    ASSERT_TRUE(perl.waitForFinished(30000));
    // A missing module or a die in the script gives a nonzero exit code, and what Perl printed
    // then explains the failure.
    ASSERT_EQ(perl.exitCode(), 0) << perl.readAllStandardError().toStdString();
}

// Several texts end in \N, COPY's usual mark for NULL, which must arrive as those two characters.
// In the expected SQL it is written \\\\N: C++ halves the backslashes, and the E'' literal halves
// them again. The XML case tells a missing element from an empty one: record 2 has only an id and
// gets NULLs, while the empty t of record 3 stays ''. Its carriage return is written as a
// character reference, since an XML parser turns a literal one into a line feed.
const ReaderCase kCases[] = {
    {"Xml", ImportFormat::Xml, [](const QString& path) { writeFile(path, kXml); },
     "values (1, 1234.50, E'quote '' \" semi; comma,\\ttab line\\r\\nbreak <b> & ünïcødé \\\\N', '1850-01-02', "
     "'2024-02-29 13:45:30.25+05:30', true),"
     "(2, null, null, null, null, null),"
     "(3, -0.01, '', '2024-12-31', '1899-12-31 23:59:59-03', false),"
     "(4, 9999999999.99, 'attr \"x\"', '0044-03-15 BC', null, true),"
     "(5, null, '<raw> & ', null, null, false)"},
    // HTML keeps no difference between NULL and an empty text, nor runs of blanks.
    {"Html", ImportFormat::Html, [](const QString& path) { writeFile(path, kHtml); },
     "values (1, 1234.50, E'quote '' \" semi; comma,\\nline <b> &\\u00a0üï', '1850-01-02', '2024-02-29 13:45:30.25+05:30', true),"
     "(2, null, null, null, null, null),"
     "(3, -0.01, 'runs of blanks', '2024-12-31', '1899-12-31 23:59:59-03', false)"},
    // dBase pads texts with blanks (trailing ones are lost) and has no empty text apart from NULL.
    {"Dbase", ImportFormat::Dbase, makeDbf,
     "values (1, 1234.50, E'  quote '' \" semi; comma,\ttab line\r\nbreak ünïcødé \\\\N', '1850-01-02', "
     "'2024-02-29 13:45:30.25+05:30', true),"
     "(2, null, null, null, null, null),"
     "(3, -0.01, null, '2400-12-31', '1899-12-31 23:59:59-03', false),"
     "(5, 9999999999.99, null, null, null, null)"},
    // The timestamp cell has no zone: it is read in the session's.
    {"Ods", ImportFormat::Ods, makeOds,
     "values (1, 1234.50, E' quote '' \" semi;  comma,\ttab\nline break ünïcødé \\\\N', '1850-01-02', "
     "'2024-02-29 13:45:30.25'::timestamp::timestamptz, true),"
     "(2, null, null, null, null, null),"
     "(null, null, null, null, null, null),"
     "(null, null, null, null, null, null),"
     "(3, -0.01, '', null, null, false),"
     "(3, -0.01, '', null, null, false)"},
    // Paradox texts lose their trailing blanks and have no empty text apart from NULL.
    {"Paradox", ImportFormat::Paradox, makeParadox,
     "values (1, 1234.50, E'  quote '' \" semi; comma,\ttab line\r\nbreak ünïcødé \\\\N', '1850-01-02', "
     "'2024-02-29 13:45:30.25'::timestamp::timestamptz, true),"
     "(2, null, null, null, null, null),"
     "(3, -0.01, null, '2400-12-31', null, false)"},
    // SPSS keeps no zone and no empty text apart from NULL.
    {"Spss", ImportFormat::Spss, makeSpss,
     "values (1, 1234.50, E'  quote '' \" semi; comma,\ttab line\r\nbreak ünïcødé \\\\N', '1850-01-02', "
     "'2024-02-29 13:45:30.25'::timestamp::timestamptz, true),"
     "(2, null, null, null, null, null) "
     "union all select g, -0.01, null, '2400-12-31', null, false from generate_series(3, 20003) g"},
    // A calendar's fields are its properties: the whole-day end as the date, the start as the
    // timestamp; line breaks come back as LF, and an empty text as NULL.
    {"VCalendar", ImportFormat::VCalendar, makeVCalendar,
     "values (1, 5, E'quote '' \" semi; comma,\ttab line\nbreak ünïcødé \\\\N', '1850-01-02', '2024-02-29 13:45:30+00', null),"
     "(2, null, null, null, null, null),"
     "(3, null, null, null, '1899-12-31 23:59:59+00', null)",
     {"UID", "PRIORITY", "DESCRIPTION", "DTEND", "DTSTART", nullptr}},
    // The timestamp has no zone, and comes back to the second only; libfreexl misplaces dates
    // after February 2100 (it counts 2100 as a leap year), so none is written.
    {"Xls", ImportFormat::Xls, makeXls,
     "values (1, 1234.50, E'  quote '' \" semi; comma,\ttab line\r\nbreak ünïcødé \\\\N', '1850-01-02', "
     "'2024-02-29 13:45:30'::timestamp::timestamptz, true),"
     "(2, null, null, null, null, null),"
     "(3, -0.01, null, '2099-12-31', null, false)"},
};

// Names each test after its case, as in Formats/ReaderRoundTrip.LoadsWhatTheFileHolds/Xml, so that
// one format can be picked with a filter instead of by its number.
INSTANTIATE_TEST_SUITE_P(Formats, ReaderRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// A file that breaks partway loads nothing, and says which record and why.
TEST_F(ReaderRoundTrip, ABrokenFileLoadsNothing)
{
    // One table serves all the broken files. That works because each must leave it empty, and a
    // row let in by one would make the counts after the later ones fail too.
    db().execSuper(QStringLiteral("create table public.broken (%1); grant all on public.broken to public;").arg(QLatin1String(kColumns)));
    PgConnection c = db().connectUser();
    const TableName table{QStringLiteral("public"), QStringLiteral("broken")};
    struct Broken
    {
        const char* name;
        ImportFormat format;
        QByteArray bytes;
        const char* message;
    };
    // In the first and last files record 1 is complete and record 2 is at fault, so an empty table
    // shows that the good record was not kept either. Records are counted without the title row:
    // 30/02/2000 stands in the third table row but is reported as record 2.
    const Broken cases[] = {
        {"cut.xml", ImportFormat::Xml, "<RECORDS><RECORD><id>1</id></RECORD><RECORD><id>2</id><t>open",
         "No row was imported: record 2: The file "},
        {"root.xml", ImportFormat::Xml, "<TABLE><RECORD><id>1</id></RECORD></TABLE>", "the root element is <TABLE>, not <RECORDS>"},
        {"date.html", ImportFormat::Html, "<table><tr><th>id</th><th>d</th></tr><tr><td>1</td><td>01/01/2000</td></tr>"
                                          "<tr><td>2</td><td>30/02/2000</td></tr></table>",
         "No row was imported: record 2: d: \"30/02/2000\" is not a date"},
    };
    for (const Broken& b : cases) {
        // Adds the file's name to every failure reported in this round of the loop.
        SCOPED_TRACE(b.name);
        const QString file = write(b.bytes, QString::fromLatin1(b.name));
        ImportOutcome o;
        // A bad file can show itself in two ways: as an outcome that is not ok, or as an exception
        // when even the field names cannot be read. The handler moves the exception's text into
        // the outcome, so the same checks serve both.
        try {
            o = load(c, table, b.format, file);
        } catch (const TransferError& e) {
            o.message = e.message(); // the names could not be read at all
        }
        EXPECT_FALSE(o.ok);
        // Only a part of the message has to match. For the cut file it stops at "The file ",
        // before the account of what is wrong with it.
        EXPECT_TRUE(o.message.contains(QString::fromUtf8(b.message))) << o.message.toStdString();
        // Asked on the connection the import used, so that connection must still accept queries
        // after the failure.
        EXPECT_EQ(c.query(QStringLiteral("select count(*) from public.broken")).value(0, 0), QStringLiteral("0"));
    }
}

} // namespace
