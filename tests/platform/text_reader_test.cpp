#include "platform/export/TableDataReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Expected
{
    QStringList values;
    QList<bool> nulls;
};

// A file of several read chunks whose awkward bytes fall exactly on the chunk ends: a character
// of three UTF-8 bytes, a doubled quote, a CR LF, a line break inside quotes. Between them the
// records change their number of fields, so that values kept from one record are not left in
// the next.
class ChunkedFile
{
public:
    static constexpr qsizetype Chunk = 1 << 20;

    ChunkedFile() { m_bytes = "\xEF\xBB\xBF"; }

    // A record that fills the file up to offset, so that the next one starts there.
    void padTo(qsizetype offset)
    {
        const qsizetype length = offset - m_bytes.size() - 4; // "p;" and CR LF
        ASSERT_GT(length, 0);
        add(QByteArray("p;") + QByteArray(length, 'z') + "\r\n", {{QStringLiteral("p"), QString(length, QLatin1Char('z'))}, {false, false}});
    }
    void add(const QByteArray& record, const Expected& expected)
    {
        m_bytes += record;
        m_expected << expected;
    }
    qsizetype size() const { return m_bytes.size(); }
    const QByteArray& bytes() const { return m_bytes; }
    const QList<Expected>& expected() const { return m_expected; }

private:
    QByteArray m_bytes;
    QList<Expected> m_expected;
};

TEST(TextDataReader, RecordsAcrossChunkEndsReadWhole)
{
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    ChunkedFile file;
    file.add("one\r\n", {{QStringLiteral("one")}, {false}});
    file.add("a;;\"\";d\r\n", {{QStringLiteral("a"), QString(), QString(), QStringLiteral("d")}, {false, true, false, false}});
    // The euro sign's three bytes: the last of the first chunk and two of the second.
    file.padTo(ChunkedFile::Chunk - 3);
    file.add("e;\xE2\x82\xAC" "x\r\n", {{QStringLiteral("e"), euro + QLatin1Char('x')}, {false, false}});
    file.add("short\r\n", {{QStringLiteral("short")}, {false}});
    // "a""b": the doubled quote split between the second and third chunks.
    file.padTo(2 * ChunkedFile::Chunk - 5);
    file.add("q;\"a\"\"b\";;\r\n", {{QStringLiteral("q"), QStringLiteral("a\"b"), QString(), QString()}, {false, false, true, true}});
    // CR at the end of the third chunk, LF at the start of the fourth.
    file.padTo(3 * ChunkedFile::Chunk - 6);
    file.add("c;\xE2\x82\xAC\r\n", {{QStringLiteral("c"), euro}, {false, false}});
    // A quoted field whose line break and euro sign cross into the fifth chunk.
    file.padTo(4 * ChunkedFile::Chunk - 5);
    file.add("m;\"1\r\n\xE2\x82\xAC;\"\"2\";tail", {{QStringLiteral("m"), QStringLiteral("1\r\n") + euro + QStringLiteral(";\"2"), QStringLiteral("tail")},
                                                  {false, false, false}});
    ASSERT_GT(file.size(), 4 * ChunkedFile::Chunk);

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("chunks.txt"));
    QFile out(name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(file.bytes()), file.size());
    out.close();

    auto reader = makeTableDataReader(ImportFormat::Text, name, ImportOptions());
    EXPECT_EQ(reader->open(), QStringList{QStringLiteral("Field1")});
    PgRow record;
    for (qsizetype r = 0; r < file.expected().size(); ++r) {
        SCOPED_TRACE(r);
        ASSERT_TRUE(reader->next(record));
        const Expected& e = file.expected().at(r);
        ASSERT_EQ(record.size(), e.values.size());
        for (qsizetype f = 0; f < record.size(); ++f) {
            EXPECT_EQ(record.at(f).isNull, e.nulls.at(f)) << f;
            EXPECT_EQ(record.at(f).text, e.values.at(f)) << f;
        }
    }
    EXPECT_FALSE(reader->next(record));
}

} // namespace
