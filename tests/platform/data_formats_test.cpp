/*
 * Checks how values travel between the server's text and the forms used by export and import: the
 * user's formats, SQL literals, doubles and rows of the COPY text format. Most conversions are
 * tried in both directions, so that what is written out must be read back as the same value. Table
 * names typed by a user are resolved to a schema and a table, and import specifications go through
 * a file in a temporary directory. No test here opens a database connection.
 */
#include "platform/export/DataFormats.h"
#include "platform/export/TableDataReader.h"
#include "platform/export/TableDataTransfer.h"

#include <gtest/gtest.h>

namespace {

// One case serves both directions, so pg has to be spelt exactly as parseValue() gives it back:
// "1234567.50" keeps its last zero.
struct FormatCase
{
    ValueKind kind;
    const char* pg;       // the server's text
    const char* shown;    // in the default formats
};

class FormatValues : public ::testing::TestWithParam<FormatCase> {};

// Every value is spelt in the user's formats and read back to the server's text.
TEST_P(FormatValues, SpellsAndReadsBack)
{
    const FormatCase& c = GetParam();
    // The cases show the defaults: day first with slashes, a decimal comma, no thousand separator,
    // and True and False for booleans.
    const DataFormats f;
    const QString shown = formatValue(QString::fromUtf8(c.pg), c.kind, f);
    EXPECT_EQ(shown.toStdString(), c.shown);
    QString error;
    EXPECT_EQ(parseValue(shown, c.kind, f, &error).toStdString(), c.pg);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// Some parts pass through whatever the formats say: the exponent form, NaN, infinity, the BC
// suffix and the zone offset. The fraction of a second keeps its point although the decimal
// separator is a comma, so 13:45:30.5 is shown unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatValues,
    ::testing::Values(FormatCase{ValueKind::Number, "1234567.50", "1234567,50"},
                      FormatCase{ValueKind::Number, "-0.001", "-0,001"},
                      FormatCase{ValueKind::Number, "1e+20", "1e+20"},
                      FormatCase{ValueKind::Number, "NaN", "NaN"},
                      FormatCase{ValueKind::Integer, "-42", "-42"},
                      FormatCase{ValueKind::Boolean, "t", "True"},
                      FormatCase{ValueKind::Boolean, "f", "False"},
                      FormatCase{ValueKind::Date, "1850-01-02", "02/01/1850"},
                      FormatCase{ValueKind::Date, "0044-03-15 BC", "15/03/0044 BC"},
                      FormatCase{ValueKind::Date, "infinity", "infinity"},
                      FormatCase{ValueKind::Time, "13:45:30.5", "13:45:30.5"},
                      FormatCase{ValueKind::Timestamp, "2024-02-29 13:45:30.123456+05:30", "29/02/2024 13:45:30.123456+05:30"},
                      FormatCase{ValueKind::Timestamp, "1899-12-31 23:59:59-03", "31/12/1899 23:59:59-03"},
                      FormatCase{ValueKind::Text, "a;b \"c\"", "a;b \"c\""}));

TEST(DataFormats, OtherFormatsAndBadValues)
{
    DataFormats us;
    us.dateOrder = DataFormats::DateOrder::MDY;
    us.dateSeparator = QLatin1Char('-');
    us.decimalSeparator = QLatin1Char('.');
    us.thousandSeparator = QStringLiteral(",");
    us.timeSeparator = QLatin1Char('.');
    // Grouping counts from the decimal point and leaves the sign outside: -1234567.5 becomes
    // -1,234,567.5.
    EXPECT_EQ(formatValue(QStringLiteral("-1234567.5"), ValueKind::Number, us), QStringLiteral("-1,234,567.5"));
    EXPECT_EQ(formatValue(QStringLiteral("2024-02-29 01:02:03"), ValueKind::Timestamp, us),
              QStringLiteral("02-29-2024 01.02.03"));
    QString error;
    // The currency sign and the thousand separator are dropped on reading, which leaves 1234.5 in
    // the server's spelling.
    EXPECT_EQ(parseValue(QStringLiteral("R$ 1,234.5"), ValueKind::Number, us, &error), QStringLiteral("1234.5"));
    EXPECT_EQ(parseValue(QStringLiteral("2024-02-29"), ValueKind::Date, DataFormats(), &error), QStringLiteral("2024-02-29"))
        << "ISO dates are read in any order";

    struct Bad { ValueKind kind; const char* text; };
    // These are read with the default formats. "1.234,5" fails because no thousand separator is
    // set there, "30/02/2024" because February has no such day, and the timestamp because of its
    // time, its date being a real one.
    for (const Bad& b : {Bad{ValueKind::Date, "30/02/2024"}, Bad{ValueKind::Date, "2024"}, Bad{ValueKind::Number, "12a"},
                         Bad{ValueKind::Number, "1.234,5"}, Bad{ValueKind::Boolean, "maybe"},
                         Bad{ValueKind::Timestamp, "29/02/2024 25h"}}) {
        SCOPED_TRACE(b.text);
        EXPECT_TRUE(parseValue(QString::fromUtf8(b.text), b.kind, DataFormats(), &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(DataFormats, SqlLiteralsReadTheSameWhateverTheSettings)
{
    EXPECT_EQ(sqlLiteral(QStringLiteral("1234.50"), ValueKind::Number), QStringLiteral("1234.50"));
    // Without quotes the server would take NaN for a column name, while an ordinary number can
    // stand bare.
    EXPECT_EQ(sqlLiteral(QStringLiteral("NaN"), ValueKind::Number), QStringLiteral("'NaN'"));
    EXPECT_EQ(sqlLiteral(QStringLiteral("t"), ValueKind::Boolean), QStringLiteral("true"));
    // In an E'' string a backslash is an escape whatever standard_conforming_strings says, so it
    // is doubled here, as is the single quote.
    EXPECT_EQ(sqlLiteral(QStringLiteral("it's \\ here"), ValueKind::Text), QStringLiteral("E'it''s \\\\ here'"));
    EXPECT_EQ(sqlLiteral(QStringLiteral("\\x00ff"), ValueKind::Bytea), QStringLiteral("E'\\\\x00ff'"));
}

// Paradox and SPSS keep numbers as doubles: a numeric column goes as text there unless each of
// its values comes back from the double as the same number.
TEST(DataFormats, ANumberComesBackFromADoubleOnlyAsTheSameNumber)
{
    // Four hundred zeros go past both ends of a double: its largest value is near 1.8e308 and its
    // smallest above zero near 4.9e-324.
    const QString zeros(400, QLatin1Char('0'));
    // Between 2^53 and 2^54 doubles lie 2 apart, so 9007199254740993 has none of its own and comes
    // back as a neighbour. Between 2^63 and 2^64 they lie 2048 apart, and 12345678901234567168 is
    // a multiple of that.
    const struct
    {
        QString pg;
        bool back;
    } cases[] = {
        {QStringLiteral("1234.5000"), true},                         // trailing zeros are the same number
        {QStringLiteral("-999999999999999"), true},                  // 15 digits
        {QStringLiteral("0.30000000000000004"), true},               // 17 digits that are a double's own
        {QStringLiteral("12345678901234567168"), true},              // a double's integer, spelt in full
        {QStringLiteral("9007199254740993"), false},                 // 2^53 + 1
        {QStringLiteral("12345678901234567890.0123456789"), false},
        {QStringLiteral("99999999999999999999.9999999999"), false},  // 10^20 as a double
        {QStringLiteral("1") + zeros, false},                        // past a double's range
        {QStringLiteral("0.") + zeros + QStringLiteral("1"), false}, // below it
        {QStringLiteral("NaN"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(comesBackFromDouble(c.pg), c.back) << c.pg.left(40).toStdString();
}

TEST(DataFormats, CopyRowsSplitAndJoin)
{
    QByteArray line;
    // The second value holds the two characters \N as text, which must not be read back as the
    // null mark. The third is a null QString passed as not null, and has to come back as an empty
    // text.
    const QStringList values = {QStringLiteral("tab\there"), QStringLiteral("back\\slash \\N"), QString(),
                                QStringLiteral("line\r\nbreak"), QStringLiteral("ünï")};
    // The last argument marks the first field of the row, which gets no tab before it; the one
    // before it marks a null.
    for (qsizetype i = 0; i < values.size(); ++i)
        appendCopyField(line, values.at(i), false, i == 0);
    appendCopyField(line, QString(), true, false);
    line += '\n';
    PgRow row;
    parseCopyRow(line.constData(), int(line.size()), row);
    ASSERT_EQ(row.size(), 6);
    for (qsizetype i = 0; i < values.size(); ++i) {
        EXPECT_EQ(row.at(i).text, values.at(i));
        EXPECT_FALSE(row.at(i).isNull);
    }
    EXPECT_TRUE(row.at(5).isNull);
}

TEST(TableNames, TypedNamesReadAsSql)
{
    // A listed name is taken as it stands, even with a semicolon in it. Others are read as SQL:
    // MixedCase folds to mixedcase, a doubled quote inside quotes is one quote, and a name without
    // a schema gets "work".
    const QStringList listed = {QStringLiteral("Ta;ble"), QStringLiteral("plain")};
    struct Case { const char* typed; const char* schema; const char* table; };
    for (const Case& c : {Case{"Ta;ble", "work", "Ta;ble"}, Case{"plain", "work", "plain"},
                          Case{"MixedCase", "work", "mixedcase"}, Case{"\"Sch\"\"ema\".\"Ta;ble\"", "Sch\"ema", "Ta;ble"},
                          Case{" other.t ", "other", "t"}}) {
        SCOPED_TRACE(c.typed);
        const TableName n = ResolveTableName(QString::fromUtf8(c.typed), QStringLiteral("work"), listed);
        EXPECT_EQ(n.schema.toStdString(), c.schema);
        EXPECT_EQ(n.table.toStdString(), c.table);
    }
    EXPECT_EQ(ResolveTableName(QStringLiteral("\"Sch\"\"ema\".\"Ta;ble\""), QString(), {}).qualified(),
              QStringLiteral("\"Sch\"\"ema\".\"Ta;ble\""));
    // Text left over after a name, a third part, an open quote and an empty name are refused with
    // an exception and not cut down to something usable.
    for (const char* bad : {"t; drop table x", "a.b.c", "\"open", "", "x y"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ResolveTableName(QString::fromUtf8(bad), QStringLiteral("work"), listed), TransferError);
    }
}

} // namespace

#include "platform/export/ImportSpecifications.h"

#include <QTemporaryDir>

namespace {

TEST(ImportSpecifications, SavedLoadedAndDeletedByName)
{
    QTemporaryDir dir;
    ImportSpecifications specs(dir.filePath(QStringLiteral("SMImport.SMI")));
    ImportSpecification spec;
    spec.fileName = QStringLiteral("/data/in;1.txt");
    spec.options.titleRow = true;
    spec.options.fieldSeparator = QLatin1Char('\t');
    spec.options.formats.dateOrder = DataFormats::DateOrder::YMD;
    spec.options.formats.thousandSeparator = QStringLiteral(".");
    spec.mapping = {{QStringLiteral("Odd \"col\""), 2}, {QStringLiteral("id"), 0}};
    // The slash, the brackets, the space and the accents must survive in the name itself, since
    // names() lists it and load() and remove() find the entry by it.
    const QString name = QStringLiteral("Monthly/ünïcødé [x]");
    ASSERT_TRUE(specs.save(name, spec));
    ASSERT_TRUE(specs.save(QStringLiteral("other"), ImportSpecification()));
    EXPECT_EQ(specs.names(), (QStringList{name, QStringLiteral("other")}));

    // A second object on the same path reads the entry, so it must have reached the file and not
    // just the memory of specs.
    const std::optional<ImportSpecification> back = ImportSpecifications(dir.filePath(QStringLiteral("SMImport.SMI"))).load(name);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fileName, spec.fileName);
    EXPECT_TRUE(back->options.titleRow);
    EXPECT_EQ(back->options.fieldSeparator, QLatin1Char('\t'));
    EXPECT_EQ(back->options.formats.dateOrder, DataFormats::DateOrder::YMD);
    EXPECT_EQ(back->options.formats.thousandSeparator, QStringLiteral("."));
    // This format was not set above, so the default has to come through saving and loading as
    // well.
    EXPECT_EQ(back->options.formats.trueText, QStringLiteral("True"));
    ASSERT_EQ(back->mapping.size(), 2);
    EXPECT_EQ(back->mapping.at(0).column, QStringLiteral("Odd \"col\""));
    EXPECT_EQ(back->mapping.at(0).field, 2);

    ASSERT_TRUE(specs.remove(name));
    EXPECT_FALSE(specs.load(name));
    EXPECT_EQ(specs.names(), QStringList{QStringLiteral("other")});
}

} // namespace
