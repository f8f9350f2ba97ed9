/*
 * Writes small workbooks with XlsxRowWriter, then reads the sheets' XML back to check cell types
 * and values, column widths, the split into several sheets and the report of a failed write.
 * Reading goes through readSheet, which runs the unzip program and parses its output, so a
 * workbook has to be closed first. A separate table of cases checks cellFromPg, which turns the
 * server's text into typed values without a workbook.
 */
#include "platform/export/XlsxRowWriter.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct Cell
{
    QString type;  // the t attribute: inlineStr, b, or empty for a number
    QString value; // the text of <v> or of <is><t>
    QString style; // the s attribute
};

// found tells a sheet that is missing from one that has no cells. A NULL shows as a reference
// absent from cells, so check contains() before trusting an empty value.
struct Sheet
{
    QMap<QString, Cell> cells;  // by reference, "A1"
    QList<double> widths;       // <col width> in column order
    bool found = false;
};

// Reads one sheet's XML out of the workbook with the zip reader of the system.
Sheet readSheet(const QString& file, int number)
{
    QProcess unzip;
    // With -p, unzip sends the entry's bytes to standard output, so nothing is unpacked to disk.
    // The program has to be on the PATH.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file,
                                          QStringLiteral("xl/worksheets/sheet%1.xml").arg(number)});
    unzip.waitForFinished(60000);
    Sheet sheet;
    const QByteArray xml = unzip.readAllStandardOutput();
    // An entry that is not in the archive gives a nonzero exit code; a program that could not
    // start gives no output. Both return with found still false, which the row limit test relies
    // on for its fourth sheet.
    if (unzip.exitCode() != 0 || xml.isEmpty())
        return sheet;
    sheet.found = true;
    QXmlStreamReader reader(xml);
    QString ref;
    Cell cell;
    // ref and cell carry a cell's state from its start tag, over its value, to its end tag, where
    // it is stored.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("col")) {
                sheet.widths << reader.attributes().value(QLatin1String("width")).toDouble();
            } else if (name == QLatin1String("c")) {
                ref = reader.attributes().value(QLatin1String("r")).toString();
                // A fresh Cell clears the value, so a cell without one does not inherit its
                // neighbour's.
                cell = Cell{reader.attributes().value(QLatin1String("t")).toString(), QString(),
                            reader.attributes().value(QLatin1String("s")).toString()};
            } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                cell.value = reader.readElementText();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("c")) {
            sheet.cells.insert(ref, cell);
        }
    }
    // atEnd() is also true after a parse error, so the loop ends the same way on broken XML; this
    // check tells the two apart.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return sheet;
}

// GoogleTest builds a new fixture for each test, so the fixed file name never meets another test's
// workbook. The folder goes when the fixture does.
class XlsxRowWriterTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("out.xlsx")); }
};

TEST_F(XlsxRowWriterTest, WritesTitlesAndTypedCells)
{
    // Holds quotes, separators, a tab, a line break, XML markup and characters outside ASCII; it
    // must come back from the XML unchanged.
    const QString hostile = QStringLiteral("it's \"quoted\"; a,b\tc\nnext line <&> ação 日本");
    {
        // The inner block destroys the writer before the file is read.
        XlsxRowWriter out(file());
        ASSERT_TRUE(out.open({QStringLiteral("id"), QStringLiteral("price"), QStringLiteral("ok"),
                              QStringLiteral("day"), QStringLiteral("at"), QStringLiteral("clock"),
                              QStringLiteral("note"), QStringLiteral("empty"), QStringLiteral("huge"),
                              QStringLiteral("old")}));
        ASSERT_TRUE(out.addRow({42, 1234.5, true, QDate(2024, 2, 29),
                                QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30), Qt::UTC),
                                QTime(6, 30), hostile, QVariant(), qlonglong(9007199254740993LL),
                                QDate(1850, 1, 2)}));
        // A row may be shorter than the titles: three values for ten columns. It is the sheet's
        // row 3, yet rowsWritten() gives 2, as the titles are not counted.
        ASSERT_TRUE(out.addRow({-7, QString(), false}));
        ASSERT_TRUE(out.close()) << out.errorString().toStdString();
        EXPECT_EQ(out.rowsWritten(), 2);
    }
    const Sheet s = readSheet(file(), 1);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.cells.value("A1").value, "id");
    EXPECT_EQ(s.cells.value("J1").value, "old");

    struct Expect { const char* ref; const char* type; QString value; };
    // Worked values: 13:45:30 is 49530 of 86400 seconds, or 0.57326 of a day, added to the day
    // number 45351; 6:30 is 6.5 / 24 = 0.27083. The huge integer is 2^53 + 1, the first whole
    // number a double cannot hold.
    const QList<Expect> expected = {
        {"A2", "", "42"},
        {"B2", "", "1234.5"},
        {"C2", "b", "1"},
        {"D2", "", "45351"},            // days since 1899-12-30
        {"E2", "", "45351.5732638889"}, // with the time of day
        {"F2", "", "0.2708333333333333"},
        {"G2", "inlineStr", hostile},
        {"I2", "inlineStr", "9007199254740993"}, // a double would round it
        {"J2", "inlineStr", "1850-01-02"},       // the sheet's dates start in 1900
        {"A3", "", "-7"},
        {"C3", "b", "0"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.ref);
        ASSERT_TRUE(s.cells.contains(e.ref));
        EXPECT_EQ(s.cells.value(e.ref).type, e.type);
        // Fractions of a day are compared as numbers, since their last digits depend on how the
        // double is printed. The tolerance of 1e-8 day is just under a millisecond.
        if (QByteArray(e.ref) == "E2" || QByteArray(e.ref) == "F2")
            EXPECT_NEAR(s.cells.value(e.ref).value.toDouble(), e.value.toDouble(), 1e-8);
        else
            EXPECT_EQ(s.cells.value(e.ref).value, e.value);
    }
    // Dates carry a display format, numbers none.
    EXPECT_FALSE(s.cells.value("D2").style.isEmpty());
    EXPECT_FALSE(s.cells.value("E2").style.isEmpty());
    EXPECT_TRUE(s.cells.value("A2").style.isEmpty());
    // NULL is no cell at all; so is an empty text, which a sheet cannot tell from NULL.
    EXPECT_FALSE(s.cells.contains("H2"));
    EXPECT_FALSE(s.cells.contains("B3"));
}

TEST_F(XlsxRowWriterTest, ColumnWidthsFollowTheLongestText)
{
    {
        XlsxRowWriter out(file());
        ASSERT_TRUE(out.open({QStringLiteral("a"), QStringLiteral("a rather long title here"),
                              QStringLiteral("c")}));
        // The third column's longest line has 40 characters, while the whole cell has 46, so a
        // width near 41 shows that lines are measured separately. The 300 characters of the next
        // row's first cell go past the cap.
        ASSERT_TRUE(out.addRow({QStringLiteral("x"), 1, QString(40, QLatin1Char('w')) + "\nshort"}));
        ASSERT_TRUE(out.addRow({QString(300, QLatin1Char('y')), 2, QStringLiteral("z")}));
        ASSERT_TRUE(out.close());
    }
    const Sheet s = readSheet(file(), 1);
    // Stops here on a wrong count, as the indexes below would otherwise run past the list.
    ASSERT_EQ(s.widths.size(), 3);
    EXPECT_NEAR(s.widths[0], 255.0, 1.0);                      // capped
    EXPECT_NEAR(s.widths[1], 25.0, 1.0);                       // the title
    EXPECT_NEAR(s.widths[2], 41.0, 1.0);                       // the longest line, not the cell
}

TEST_F(XlsxRowWriterTest, StartsANewSheetWithTitlesPastTheRowLimit)
{
    {
        // Five rows at two per sheet give sheets of 2, 2 and 1 rows. The titles use up one of the
        // three allowed rows on each sheet.
        XlsxRowWriter out(file(), 3); // titles and two rows per sheet
        ASSERT_TRUE(out.open({QStringLiteral("n"), QStringLiteral("t")}));
        for (int n = 1; n <= 5; ++n)
            ASSERT_TRUE(out.addRow({n, QStringLiteral("row %1").arg(n)}));
        ASSERT_TRUE(out.close());
        EXPECT_EQ(out.sheetCount(), 3);
        EXPECT_EQ(out.rowsWritten(), 5);
    }
    // n runs on across the sheets: 1 and 2 on the first, 3 and 4 on the second, 5 on the third.
    // The inner loop stops at 5 because the last sheet has no row 3, and the final value of 6
    // shows that no row was skipped.
    int n = 1;
    for (int sheet = 1; sheet <= 3; ++sheet) {
        SCOPED_TRACE(sheet);
        const Sheet s = readSheet(file(), sheet);
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.cells.value("A1").value, "n");
        EXPECT_EQ(s.cells.value("B1").value, "t");
        for (int row = 2; row <= 3 && n <= 5; ++row, ++n)
            EXPECT_EQ(s.cells.value(QStringLiteral("A%1").arg(row)).value, QString::number(n));
        EXPECT_FALSE(s.cells.contains("A4"));
    }
    EXPECT_EQ(n, 6);
    EXPECT_FALSE(readSheet(file(), 4).found);
}

TEST_F(XlsxRowWriterTest, ReportsAFileItCannotWrite)
{
    XlsxRowWriter out(dir.filePath(QStringLiteral("no/such/folder/out.xlsx")));
    // The failure may come from open() or only from close(), so both are accepted. Either way an
    // error text must be left behind.
    if (out.open({QStringLiteral("a")})) {
        out.addRow({1});
        EXPECT_FALSE(out.close());
    }
    EXPECT_FALSE(out.errorString().isEmpty());
}

// isNull is separate because NULL and an empty string share the text "". oid is PostgreSQL's type
// number, such as 20 for int8 or 1700 for numeric, and it decides how the text is read.
struct PgCase
{
    const char* text;
    bool isNull;
    unsigned int oid;
    QVariant expected;
};

class CellFromPg : public ::testing::TestWithParam<PgCase> {};

TEST_P(CellFromPg, TypesTheServersText)
{
    const PgCase& c = GetParam();
    const QVariant got = XlsxRowWriter::cellFromPg(QString::fromUtf8(c.text), c.isNull, c.oid);
    // The type is checked on its own because QVariant's == converts between numeric types: an
    // integer 1 equals a double 1.0, though the cell would be typed differently.
    EXPECT_EQ(got.typeId(), c.expected.typeId()) << c.text;
    EXPECT_EQ(got, c.expected) << c.text;
}

// Values that lose nothing become typed; the others stay text. A numeric with 19 significant
// digits is too long for a double, while 0.000000000000001234 has only four. QTime stops at
// milliseconds, so .123 converts and .123456 does not. Type 1114, without a zone, gives a plain
// QDateTime; 1184 gives an XlsxInstant with the offset taken off, so 02:30+05:30 becomes 21:00 UTC
// on the day before.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellFromPg,
    ::testing::Values(
        PgCase{"", true, 25, QVariant()},
        PgCase{"", false, 25, QVariant(QString())},
        PgCase{"t", false, 16, QVariant(true)},
        PgCase{"f", false, 16, QVariant(false)},
        PgCase{"-9223372036854775808", false, 20, QVariant(qlonglong(-9223372036854775807LL - 1))},
        PgCase{"1234.50", false, 1700, QVariant(1234.5)},
        PgCase{"0.000000000000001234", false, 1700, QVariant(0.000000000000001234)},
        PgCase{"12345678901234567.89", false, 1700, QVariant(QStringLiteral("12345678901234567.89"))},
        PgCase{"NaN", false, 1700, QVariant(QStringLiteral("NaN"))},
        PgCase{"Infinity", false, 701, QVariant(QStringLiteral("Infinity"))},
        PgCase{"2024-02-29", false, 1082, QVariant(QDate(2024, 2, 29))},
        PgCase{"13:45:30.123", false, 1083, QVariant(QTime(13, 45, 30, 123))},
        // What a day count cannot hold stays the server's text, which says what it is.
        PgCase{"13:45:30.123456", false, 1083, QVariant(QStringLiteral("13:45:30.123456"))},
        PgCase{"24:00:00", false, 1083, QVariant(QStringLiteral("24:00:00"))},
        PgCase{"4713-11-24 BC", false, 1082, QVariant(QStringLiteral("4713-11-24 BC"))},
        PgCase{"1850-01-02", false, 1082, QVariant(QStringLiteral("1850-01-02"))},
        PgCase{"10000-01-01", false, 1082, QVariant(QStringLiteral("10000-01-01"))},
        PgCase{"1850-01-02 10:00:00-00:53:28", false, 1184, QVariant(QStringLiteral("1850-01-02 10:00:00-00:53:28"))},
        PgCase{"1850-01-02 10:00:00", false, 1114, QVariant(QStringLiteral("1850-01-02 10:00:00"))},
        PgCase{"2024-02-29 13:45:30", false, 1114,
               QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30), Qt::UTC))},
        // Instants in UTC: the two sides of the night the clocks go back stay apart.
        PgCase{"2024-03-31 02:30:00+05:30", false, 1184,
               QVariant::fromValue(XlsxInstant{QDateTime(QDate(2024, 3, 30), QTime(21, 0), Qt::UTC)})},
        PgCase{"2024-10-27 02:30:00+02", false, 1184,
               QVariant::fromValue(XlsxInstant{QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC)})},
        PgCase{"2024-10-27 02:30:00+01", false, 1184,
               QVariant::fromValue(XlsxInstant{QDateTime(QDate(2024, 10, 27), QTime(1, 30), Qt::UTC)})},
        PgCase{"infinity", false, 1114, QVariant(QStringLiteral("infinity"))},
        PgCase{"0044-03-15 00:00:00 BC", false, 1114, QVariant(QStringLiteral("0044-03-15 00:00:00 BC"))},
        PgCase{"{1,2}", false, 1007, QVariant(QStringLiteral("{1,2}"))}));

} // namespace
