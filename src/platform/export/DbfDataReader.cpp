/*
 * Opens a dBase table with shapelib and hands out its live records as rows of text in the user's
 * formats. open() has to run first: it makes the handle, settles how text is decoded and counts
 * the records, and until then next() sees a count of zero and returns false. next() moves the
 * cursor m_at over the raw records, trims each field and converts it by its native type, while
 * text() decodes field names and character values.
 */
#include "DbfDataReader.h"

#include <QFile>

#include <shapefil.h>

DbfDataReader::DbfDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_fileName(fileName) {}

struct DbfDataReader::Table
{
    // Stays null when DBFOpen fails, so the destructor tests it before closing.
    DBFHandle h = nullptr;
    ~Table()
    {
        if (h)
            DBFClose(h);
    }
};

// Defined here, where Table is complete: the unique_ptr needs the whole type to delete it.
DbfDataReader::~DbfDataReader() = default;

QStringList DbfDataReader::open()
{
    m_dbf = std::make_unique<Table>();
    m_dbf->h = DBFOpen(QFile::encodeName(m_fileName).constData(), "rb");
    if (!m_dbf->h)
        throw TransferError(QStringLiteral("The file %1 is not a dBase table").arg(m_fileName));
    const QString codePage = QString::fromLatin1(DBFGetCodePage(m_dbf->h)).toUpper();
    // A table that names no code page is tried as UTF-8 too; text() falls back where that fails.
    m_utf8 = codePage.isEmpty() || codePage.contains(QLatin1String("UTF-8")) || codePage.contains(QLatin1String("UTF8"));
    m_records = DBFGetRecordCount(m_dbf->h);
    QStringList names;
    for (int f = 0; f < DBFGetFieldCount(m_dbf->h); ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(m_dbf->h, f, name, nullptr, nullptr);
        names << text(name, int(qstrlen(name)));
    }
    return names;
}

QString DbfDataReader::text(const char* data, int size) const
{
    if (m_utf8) {
        // Decided for each string by itself, so one table may mix both encodings. The bytes E9 74
        // 61 74 are no valid UTF-8 and come out as "état" from Latin-1, which accepts every byte.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = utf8.decode(QByteArrayView(data, size));
        if (!utf8.hasError())
            return s;
    }
    return QString::fromLatin1(data, size);
}

bool DbfDataReader::next(PgRow& record)
{
    for (; m_at < m_records; ++m_at) {
        if (DBFIsRecordDeleted(m_dbf->h, m_at))
            continue;
        // The raw record, so that a text keeps the blanks it begins with.
        const char* tuple = DBFReadTuple(m_dbf->h, m_at);
        if (!tuple)
            throw TransferError(QStringLiteral("The file %1 could not be read").arg(m_fileName));
        // Moved on by hand, because the return below skips the loop's own increment and the same
        // record would be read again.
        ++m_at;
        const int fields = DBFGetFieldCount(m_dbf->h);
        record.resize(fields);
        for (int f = 0; f < fields; ++f) {
            const char* data = tuple + m_dbf->h->panFieldOffset[f];
            int size = m_dbf->h->panFieldSize[f];
            const char type = m_dbf->h->pachFieldType[f];
            int start = 0;
            // Padding at the end goes for every type, at the start only for types other than C: a
            // right-aligned "   12.50" becomes "12.50".
            while (size > 0 && (data[size - 1] == ' ' || data[size - 1] == '\0'))
                --size;
            if (type != 'C')
                while (start < size && data[start] == ' ')
                    ++start;
            const QByteArrayView raw(data + start, size - start);
            PgValue& v = record[f];
            v.isNull = raw.isEmpty();
            // The caller may pass the same row again, so the text of the record before is cleared
            // even for a null.
            v.text.clear();
            if (v.isNull)
                continue;
            switch (type) {
            case 'N':
            case 'F':
                if (raw.startsWith('*')) // an overflow marker, no value
                    v.isNull = true;
                else
                    v.text = formatValue(QString::fromLatin1(raw), ValueKind::Number, m_options.formats);
                break;
            case 'D':
                // Eight digits are turned into the ISO text that formatValue() takes, 20240131
                // into 2024-01-31; a value of another length is passed on as it stands.
                if (raw == "00000000") // how writers spell an empty date
                    v.isNull = true;
                else if (raw.size() == 8)
                    v.text = formatValue(QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(raw.first(4)), QString::fromLatin1(raw.sliced(4, 2)),
                                                                        QString::fromLatin1(raw.sliced(6, 2))),
                                         ValueKind::Date, m_options.formats);
                else
                    v.text = QString::fromLatin1(raw);
                break;
            case 'L': {
                const char c = raw.front();
                if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
                    v.text = m_options.formats.trueText;
                else if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
                    v.text = m_options.formats.falseText;
                else
                    v.isNull = true; // '?': not set
                break;
            }
            default: v.text = text(raw.data(), int(raw.size())); break;
            }
        }
        return true;
    }
    return false;
}
