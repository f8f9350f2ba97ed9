/*
 * Turns the spooled rows into a Paradox table once the whole result has been seen. write() first
 * picks a field type for each column from what the base class gathered about its values, then
 * creates the file with that layout, and only then replays the rows through next(), encoding each
 * into a fixed-width record. The choice of type is what makes the later conversions valid: a typed
 * field is used only if the column's values fit it, and everything else becomes an alpha field
 * with formatted text.
 */
#include "ParadoxDataWriter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <cstring>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace {

// Longest alpha field, in bytes; in code page 1252 that is also characters.
constexpr int MaxAlpha = 255;
// Day 1 of Paradox's dates is 1 January of year 1.
constexpr long DayZero = 1721425;

enum : unsigned int { Int2Oid = 21, Int4Oid = 23 };

// Characters code page 1252 has at 0x80 to 0x9F.
const char16_t kCp1252High[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
                                0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
                                0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

// pxlib drops a whole value that does not convert: a character past the code page becomes "?".
QString inCodePage(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        if (std::find(std::begin(kCp1252High), std::end(kCp1252High), u) == std::end(kCp1252High))
            c = QLatin1Char('?');
    }
    return text;
}

// The pxlib type code and the byte width of one field. The widths add up to the record size and
// give each field's offset.
struct Field
{
    char type;
    int length;
};

// A break means that no typed field can hold the whole column and leads to the alpha field at the
// end. One value that does not fit is enough, since a field has one type for all records.
Field fieldOf(const SpooledColumn& c)
{
    switch (c.column.kind) {
    case ValueKind::Integer:
        if (!c.plainNumbers)
            break; // past a double's exact integers: text
        // The smallest value of a short or long integer is Paradox's NULL: smallint goes as long
        // integer, integer as long integer unless it holds that value.
        if (c.column.typeOid == Int2Oid || (c.column.typeOid == Int4Oid && c.minimum > std::numeric_limits<qint32>::min()))
            return {pxfLong, 4};
        // An integer column that holds -2147483648 lands here, as do bigints within 2^53 either
        // way; a double keeps them exactly.
        return {pxfNumber, 8};
    case ValueKind::Number:
        if (c.plainNumbers && c.doubleHoldsEvery)
            return {pxfNumber, 8};
        break;
    case ValueKind::Boolean: return {pxfLogical, 1};
    case ValueKind::Date:
        if (c.plainDates)
            return {pxfDate, 4};
        break;
    case ValueKind::Time:
        if (c.plainDates)
            return {pxfTime, 4};
        break;
    case ValueKind::Timestamp:
        if (c.plainDates)
            return {pxfTimestamp, 8};
        break;
    default: break;
    }
    // The width comes from UTF-8 bytes, which are never fewer than the code page 1252 bytes: "é"
    // counts 2 and needs 1. At least 1 is kept for a column with only nulls or empty texts.
    return {pxfAlpha, int(std::clamp<qsizetype>(c.maxTextBytes, 1, MaxAlpha))};
}

} // namespace

void ParadoxDataWriter::write(const QList<SpooledColumn>& columns, qint64)
{
    // An existing file of that name is removed first, even if creating the new one then fails.
    QFile::remove(m_fileName);
    pxdoc_t* doc = PX_new();
    if (!doc)
        throw TransferError(QStringLiteral("The file %1 could not be created").arg(m_fileName));
    bool open = false;
    // Cleans up on every way out, exceptions included. It holds "open" by reference because the
    // flag turns true only after the file is created; before that the document is deleted without
    // a close.
    struct Closer
    {
        pxdoc_t* doc;
        bool& open;
        ~Closer()
        {
            if (open)
                PX_close(doc);
            PX_delete(doc);
        }
    } closer{doc, open};

    // Paradox allows 25 characters in a field name. The names come back as unique ASCII, so
    // toLatin1 below loses nothing.
    const QStringList names = fieldNames(columns, 25);
    QList<Field> fields;
    // pxlib takes the field array and its names and frees them with the document.
    auto* pxf = static_cast<pxfield_t*>(std::calloc(std::max<qsizetype>(columns.size(), 1), sizeof(pxfield_t)));
    int recordSize = 0;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const Field f = fieldOf(columns.at(c));
        // A copy from malloc, since pxlib frees it later and the temporary byte array is gone
        // after this statement.
        pxf[c].px_fname = strdup(names.at(c).toLatin1().constData());
        pxf[c].px_ftype = f.type;
        pxf[c].px_flen = f.length;
        pxf[c].px_fdc = 0;
        fields << f;
        recordSize += f.length;
    }
    if (PX_create_file(doc, pxf, int(columns.size()), QFile::encodeName(m_fileName).constData(), pxfFileTypNonIndexDB) < 0)
        throw TransferError(QStringLiteral("The file %1 could not be created").arg(m_fileName));
    open = true;
    PX_set_parameter(doc, "tablename", QFileInfo(m_fileName).completeBaseName().toLatin1().constData());
    // Must be set before the first alpha value is put: the texts are handed over as UTF-8 and
    // pxlib converts them.
    if (PX_set_inputencoding(doc, "UTF-8") < 0 || PX_set_targetencoding(doc, "CP1252") < 0)
        throw TransferError(QStringLiteral("The file %1 could not be given code page 1252").arg(m_fileName));

    PgRow row;
    QByteArray record;
    qint64 n = 0;
    while (next(row)) {
        // Zeroing the record for every row is what writes NULL: a null value puts nothing, and its
        // bytes must not keep the previous row's data.
        record.fill('\0', recordSize);
        char* at = record.data();
        for (qsizetype c = 0; c < fields.size(); ++c) {
            const Field& f = fields.at(c);
            const PgValue& v = row.at(c);
            if (!v.isNull) {
                switch (f.type) {
                case pxfLong: PX_put_data_long(doc, at, f.length, v.text.toInt()); break;
                case pxfNumber: PX_put_data_double(doc, at, f.length, v.text.toDouble()); break;
                case pxfLogical: PX_put_data_byte(doc, at, f.length, v.text == QLatin1String("t") ? 1 : 0); break;
                case pxfDate: {
                    QDate d;
                    // The result needs no check: a date field is chosen only if every value of the
                    // column parsed when it was spooled. The same holds for times and timestamps
                    // below.
                    parsePgDate(v.text, &d);
                    // 1970-01-01 has serial day 2440588, so 719163 is stored.
                    PX_put_data_long(doc, at, f.length, int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - DayZero));
                    break;
                }
                case pxfTime: {
                    qint64 micros = 0;
                    parsePgTime(v.text, &micros);
                    // Microseconds are cut, not rounded: 13:45:30.123999 gives 49530123.
                    PX_put_data_long(doc, at, f.length, int(micros / 1000));
                    break;
                }
                case pxfTimestamp: {
                    PgDateTime t;
                    parsePgTimestamp(v.text, &t);
                    const double days = double(PX_GregorianToSdn(t.date.year(), t.date.month(), t.date.day()) - DayZero);
                    // Milliseconds since day 0, which a double holds exactly for four-digit years.
                    PX_put_data_double(doc, at, f.length, days * 86400000.0 + double(t.microsOfDay / 1000));
                    break;
                }
                default: {
                    // Formatting comes first, so that characters brought in by the user's formats
                    // are replaced as well.
                    QByteArray text = inCodePage(formatted(v, columns.at(c))).toUtf8();
                    PX_put_data_alpha(doc, at, f.length, text.data());
                    break;
                }
                }
            }
            // Moves on for nulls too, or all later fields would shift.
            at += f.length;
        }
        if (PX_put_record(doc, record.data()) < 0)
            throw TransferError(QStringLiteral("The file %1 could not be written (record %2)").arg(m_fileName).arg(n + 1));
        ++n;
    }
}
