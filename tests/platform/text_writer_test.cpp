/*
 * Feeds the same COPY lines to two writers of one format and requires equal output: one writer
 * gets rows from parseCopyRow through row(), the other gets the raw bytes through copyLine(). The
 * row path is the reference, so no expected text is spelled out. A parameter's function alters the
 * default ExportOptions before the writers are made. The comparison runs first on files, then on
 * clipboard strings, and in both cases after end().
 */
#include "platform/export/TableDataWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// COPY's lines as the server sends them: escapes, NULLs, BC dates, zones, specials.
const char* const kLines[] = {
    "1\t1234.50\tquote ' \" semi; comma, tab\\t line\\r\\nbreak\t2024-02-29\t13:45:30.25+05:30\t2024-02-29 13:45:30.25+05:30\tt\t\\\\x00ff\n",
    "\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n",
    "-1234567\t-0.01\t\t0044-03-15 BC\t00:00:00\t0044-03-15 12:00:00+00 BC\tf\t\\\\N\n",
    "9223372036854775807\tNaN\t\xC3\xBCn\xC3\xAF\\\\back \\\\N\tinfinity\t24:00:00\t-infinity\tt\t\n",
    "12\t-1e-300\tR$ \xC2\xA7 ;\t12345-01-01\t01:02:03-08\t12345-01-01 01:02:03-08\tf\tx\"y\n",
    "-100\t123456.789\ta\\\\tb \xC2\xA9 \xC2\xAB\t0001-01-01\t23:59:59.999999\t1899-12-31 23:59:59-03:30\tt\t\\\\\n",
};

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores. The setter is a plain function pointer, which a lambda converts to only if it
// captures nothing.
struct FormatsCase
{
    const char* name;
    void (*set)(ExportOptions&);
};

class TextLines : public ::testing::TestWithParam<FormatsCase> {};

// Opened without QIODevice::Text, so line ends are compared byte for byte. EXPECT is used because
// ASSERT cannot return from a function that yields a value.
QByteArray written(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The text export takes COPY's bytes straight to the file: what it writes must be what the
// value-by-value path writes, in every spelling the user can choose.
TEST_P(TextLines, CopyLinesWriteWhatRowsWrite)
{
    ExportOptions options;
    GetParam().set(options);
    // Eight columns for the eight tab-separated fields of a line in kLines; add or remove a field
    // in both places.
    const QList<ExportColumn> columns = {
        {QStringLiteral("i"), 20, ValueKind::Integer},  {QStringLiteral("n"), 1700, ValueKind::Number},
        {QStringLiteral("t"), 25, ValueKind::Text},     {QStringLiteral("d"), 1082, ValueKind::Date},
        {QStringLiteral("tm"), 1266, ValueKind::Time},  {QStringLiteral("ts"), 1184, ValueKind::Timestamp},
        {QStringLiteral("b"), 16, ValueKind::Boolean},  {QStringLiteral("by"), 17, ValueKind::Bytea},
    };
    QTemporaryDir dir;
    const QString byRows = dir.filePath(QStringLiteral("rows.txt")), byLines = dir.filePath(QStringLiteral("lines.txt"));
    auto rows = makeTableDataWriter(ExportFormat::Text, byRows, options);
    auto lines = makeTableDataWriter(ExportFormat::Text, byLines, options);
    ASSERT_TRUE(lines->takesCopyLines());
    rows->begin(columns);
    lines->begin(columns);
    PgRow row;
    for (const char* line : kLines) {
        // The length takes in the closing newline. In the bytes, \N is NULL, while \\N is a
        // backslash followed by N.
        parseCopyRow(line, int(qstrlen(line)), row);
        rows->row(row);
        lines->copyLine(line, int(qstrlen(line)));
    }
    // The files are read while both writers still exist, so the output has to be complete once
    // end() returns.
    rows->end();
    lines->end();
    const QByteArray expected = written(byRows);
    EXPECT_EQ(written(byLines), expected);
    EXPECT_TRUE(expected.contains(options.formats.trueText.toUtf8())) << "the case spells its own formats";

    // The clipboard writers fill these strings through pointers, so the strings are declared first
    // and outlive them.
    QString clipRows, clipLines;
    auto clipboardRows = makeTableDataWriter(ExportFormat::Clipboard, QString(), options, &clipRows);
    auto clipboardLines = makeTableDataWriter(ExportFormat::Clipboard, QString(), options, &clipLines);
    clipboardRows->begin(columns);
    clipboardLines->begin(columns);
    for (const char* line : kLines) {
        parseCopyRow(line, int(qstrlen(line)), row);
        clipboardRows->row(row);
        clipboardLines->copyLine(line, int(qstrlen(line)));
    }
    clipboardRows->end();
    clipboardLines->end();
    EXPECT_EQ(clipLines, clipRows);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, TextLines,
    ::testing::Values(
        FormatsCase{"Defaults", [](ExportOptions&) {}},
        FormatsCase{"Grouped", [](ExportOptions& o) {
                        o.formats.thousandSeparator = QStringLiteral(".");
                        o.titleRow = true;
                    }},
        FormatsCase{"MonthFirstShort", [](ExportOptions& o) {
                        o.formats.dateOrder = DataFormats::DateOrder::MDY;
                        o.formats.dateSeparator = QLatin1Char('-');
                        o.formats.fourDigitYear = false;
                        o.formats.leadingZeros = false;
                        o.formats.timeSeparator = QLatin1Char('.');
                        o.formats.decimalSeparator = QLatin1Char('.');
                        o.formats.trueText = QStringLiteral("Sim");
                        o.formats.falseText = QStringLiteral("N\u00e3o");
                        o.recordSeparator = QStringLiteral("\n");
                    }},
        FormatsCase{"YearFirstWideSeparators", [](ExportOptions& o) {
                        o.formats.dateOrder = DataFormats::DateOrder::YMD;
                        o.formats.thousandSeparator = QStringLiteral("\u2009");
                        o.formats.decimalSeparator = QChar(0x066B);
                        // The section sign also stands in the text of the fifth line, so a field
                        // there contains its own separator, two bytes long in UTF-8.
                        o.fieldSeparator = QChar(0x00A7);
                        o.quote = QLatin1Char('\'');
                        o.byteOrderMark = false;
                    }},
        FormatsCase{"WideQuote", [](ExportOptions& o) {
                        o.fieldSeparator = QLatin1Char(',');
                        o.quote = QChar(0x00AB);
                    }}),
    [](const ::testing::TestParamInfo<FormatsCase>& info) { return std::string(info.param.name); });

} // namespace
