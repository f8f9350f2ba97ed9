/*
 * Writes the same two rows through the writer of each format under test and looks for expected
 * pieces in the bytes of the file. The first row carries characters that the formats must escape,
 * the second has nulls after its id. A writer is driven in a fixed order: begin() with the
 * columns, row() for each record, then end(), after which the file is read.
 */
#include "platform/export/TableDataWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct WriterCase
{
    ExportFormat format;
    QList<QByteArray> fragments; // each must be in the file
    bool byteOrderMark;
};

class MarkupWriters : public ::testing::TestWithParam<WriterCase> {};

// The write-only formats, read back: titles, escaped text, numbers, NULL.
TEST_P(MarkupWriters, WriteWhatTheirReadersExpect)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out"));
    ExportOptions options;
    options.table = QStringLiteral("items");
    auto writer = makeTableDataWriter(GetParam().format, file, options);
    writer->begin({{QStringLiteral("id"), 23, ValueKind::Integer},
                   {QStringLiteral("name"), 25, ValueKind::Text},
                   {QStringLiteral("price"), 1700, ValueKind::Number},
                   {QStringLiteral("day"), 1082, ValueKind::Date}});
    writer->row({{QStringLiteral("1"), false}, {QStringLiteral("<b>\"café\" {x}\nnext"), false},
                 {QStringLiteral("2.50"), false}, {QStringLiteral("2024-02-29"), false}});
    writer->row({{QStringLiteral("2"), false}, {QString(), true}, {QString(), true}, {QString(), true}});
    writer->end();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Comparing the two booleans also fails a writer that puts a byte order mark where none is
    // wanted.
    EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), GetParam().byteOrderMark);
    for (const QByteArray& fragment : GetParam().fragments)
        EXPECT_TRUE(bytes.contains(fragment)) << fragment.toStdString() << "\nin\n" << bytes.toStdString();
}

// The price 2.50 follows the user's formats where it is text (2,50 in HTML, RTF and LDIF) and
// keeps its point in the number cells of SYLK and DIF. LDIF marks a base64 value with a double
// colon, needed here for the line break and the accent, and leaves null fields out, so row 2 has
// just its id.
INSTANTIATE_TEST_SUITE_P(
    Formats, MarkupWriters,
    ::testing::Values(
        WriterCase{ExportFormat::Html,
                   {"<tr><th>id</th><th>name</th><th>price</th><th>day</th></tr>",
                    "<tr><td>1</td><td>&lt;b&gt;&quot;caf\xC3\xA9&quot; {x}<br>next</td><td>2,50</td><td>29/02/2024</td></tr>",
                    "<tr><td>2</td><td></td><td></td><td></td></tr>", "</table>"},
                   true},
        WriterCase{ExportFormat::Rtf, {"{\\rtf1", "\\intbl{\\b name}\\cell", "\\intbl <b>\"caf\\u233?\" \\{x\\}\\line next\\cell", "\\intbl 2,50\\cell"}, false},
        WriterCase{ExportFormat::Sylk,
                   // quotes single, text in ISO 8859-1
                   {"ID;P", "C;Y1;X2;K\"name\"\r\n", "C;Y2;X2;K\"<b>\"caf\xE9\" {x} next\"\r\n", "C;Y2;X3;K2.50\r\n",
                    "C;Y3;X1;K2\r\nE\r\n"},
                   false},
        WriterCase{ExportFormat::Dif,
                   {"TABLE\r\n0,1\r\n\"items\"\r\nVECTORS\r\n0,4\r\n", "BOT\r\n1,0\r\n\"id\"\r\n", "0,2.50\r\nV\r\n",
                    "1,0\r\n\"29/02/2024\"\r\n", "-1,0\r\nEOD\r\n"},
                   false},
        WriterCase{ExportFormat::Ldif,
                   {"version: 1\n\ndn: row=1\nid: 1\nname:: " + QByteArray("<b>\"caf\xC3\xA9\" {x}\nnext").toBase64() + "\nprice: 2,50\n",
                    "dn: row=2\nid: 2\n\n"},
                   false}));

} // namespace
