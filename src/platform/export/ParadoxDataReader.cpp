/*
 * Walks a Paradox table from the first record to the last and turns each fixed-width record into
 * text values. open() creates the pxlib document, sizes one shared record buffer and returns the
 * field names, so it must succeed before next() is called. next() has pxlib fill that buffer,
 * steps through it by the field lengths and decodes each slice by its type into database-style
 * text, which formatValue then puts into the user's formats. The Table object owns the pxlib
 * document and the buffer and releases them with the reader.
 */
#include "ParadoxDataReader.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

// pxlib's header declares its functions for C only.
extern "C" {
#include <paradox.h>
}

namespace {
// Days from 1 January of year 1 (Paradox dates) to the serial day number pxlib converts.
constexpr long SdnOfFirstDay = 1721425;

// The decoder is stateless so that a character cut off at the end counts as an error instead of
// being held back for more input. One bad byte sends the whole text to Latin-1: a lone 0xE9 comes
// out as "é".
QString textOf(const char* data, qsizetype size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(data, size));
    return utf8.hasError() ? QString::fromLatin1(data, size) : s;
}

// Day 1 is 0001-01-01, and day 719163 gives 1970-01-01. The zero padding keeps the fixed
// yyyy-mm-dd shape.
QString isoDay(long days)
{
    int y = 0, m = 0, d = 0;
    PX_SdnToGregorian(days + SdnOfFirstDay, &y, &m, &d);
    return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

} // namespace

// The document exists before a file is opened in it, so a failed open still has to delete it but
// must not close it; "opened" tells the two apart. Closing comes first because it needs the live
// document.
struct ParadoxDataReader::Table
{
    pxdoc_t* doc = nullptr;
    bool opened = false;
    QByteArray record;
    ~Table()
    {
        if (opened)
            PX_close(doc);
        if (doc)
            PX_delete(doc);
    }
};

ParadoxDataReader::ParadoxDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_fileName(fileName) {}

// Defined here, where Table is complete: the unique_ptr cannot destroy a type that is only
// declared.
ParadoxDataReader::~ParadoxDataReader() = default;

QStringList ParadoxDataReader::open()
{
    m_table = std::make_unique<Table>();
    m_table->doc = PX_new();
    if (!m_table->doc)
        throw TransferError(QStringLiteral("The file %1 could not be read").arg(m_fileName));
    if (PX_open_file(m_table->doc, QFile::encodeName(m_fileName).constData()) < 0)
        throw TransferError(QStringLiteral("The file %1 is not a Paradox table").arg(m_fileName));
    m_table->opened = true;
    m_records = PX_get_num_records(m_table->doc);
    // Sized once for the fixed record length; next() overwrites it for each record.
    m_table->record.resize(PX_get_recordsize(m_table->doc));
    QStringList names;
    const pxfield_t* fields = PX_get_fields(m_table->doc);
    for (int f = 0; f < PX_get_num_fields(m_table->doc); ++f)
        names << textOf(fields[f].px_fname, qsizetype(qstrlen(fields[f].px_fname)));
    return names;
}

bool ParadoxDataReader::next(PgRow& record)
{
    if (m_at >= m_records)
        return false;
    pxdoc_t* doc = m_table->doc;
    char* data = m_table->record.data();
    if (!PX_get_record(doc, m_at, data))
        throw TransferError(QStringLiteral("The file %1 could not be read at record %2").arg(m_fileName).arg(m_at + 1));
    // Counted up before decoding; the error above adds 1 itself because records are numbered from
    // 0 but reported from 1.
    ++m_at;
    const int count = PX_get_num_fields(doc);
    const pxfield_t* fields = PX_get_fields(doc);
    const DataFormats& f = m_options.formats;
    record.resize(count);
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const pxfield_t& field = fields[i];
        char* at = data + offset;
        // Advanced before any decoding, so a field that is null, unreadable or of an unsupported
        // type still leaves the next one at its right place. With lengths 10, 4 and 8 the fields
        // start at 0, 10 and 14.
        offset += field.px_flen;
        PgValue& v = record[i];
        // Null is the starting value; a case below replaces it only when its conversion succeeds
        // and the value is in range.
        v = PgValue{QString(), true};
        // A field of zero bytes is Paradox's NULL, whatever pxlib makes of it: a number's sign
        // bit flipped gives the type's minimum, a time -596 hours.
        if (std::all_of(at, at + field.px_flen, [](char b) { return b == 0; }))
            continue;
        switch (field.px_ftype) {
        case pxfAlpha: {
            char* value = nullptr;
            if (PX_get_data_alpha(doc, at, field.px_flen, &value) > 0 && value) {
                v = PgValue{textOf(value, qsizetype(qstrlen(value))), false};
                // pxlib allocated this text, so the document's own free function must release it,
                // after textOf has copied it.
                doc->free(doc, value);
            }
            break;
        }
        case pxfShort: {
            short value = 0;
            if (PX_get_data_short(doc, at, field.px_flen, &value) > 0 && value != std::numeric_limits<short>::min())
                v = PgValue{QString::number(value), false};
            break;
        }
        case pxfLong:
        case pxfAutoInc: {
            long value = 0;
            // The limit is that of 32 bits, not of long, which is 64 bits wide on some platforms.
            if (PX_get_data_long(doc, at, field.px_flen, &value) > 0 && value != std::numeric_limits<qint32>::min())
                v = PgValue{QString::number(value), false};
            break;
        }
        case pxfNumber:
        case pxfCurrency: {
            double value = 0;
            if (PX_get_data_double(doc, at, field.px_flen, &value) > 0)
                v = PgValue{formatValue(doubleText(value), ValueKind::Number, f), false};
            break;
        }
        case pxfLogical: {
            char value = 0;
            if (PX_get_data_byte(doc, at, field.px_flen, &value) > 0)
                v = PgValue{value ? f.trueText : f.falseText, false};
            break;
        }
        case pxfDate: {
            long value = 0;
            // Day 0 is how an empty date is stored.
            if (PX_get_data_long(doc, at, field.px_flen, &value) > 0 && value > 0)
                v = PgValue{formatValue(isoDay(value), ValueKind::Date, f), false};
            break;
        }
        case pxfTime: {
            long value = 0;
            // The upper bound is inclusive: 86400000 ms is the end of the day, 24:00:00.
            if (PX_get_data_long(doc, at, field.px_flen, &value) > 0 && value >= 0 && value <= 86400000)
                v = PgValue{formatValue(timeOfDayText(value), ValueKind::Time, f), false};
            break;
        }
        case pxfTimestamp: {
            double value = 0;
            if (PX_get_data_double(doc, at, field.px_flen, &value) > 0 && value > 0) {
                // Milliseconds, counted as pxlib counts them: whole days since its first day.
                const qint64 ms = qint64(value);
                // For 62135683200000 ms the quotient is day 719163 and the remainder 0, giving
                // 1970-01-01 at midnight. The quotient uses the same day numbers as a date field,
                // so isoDay serves both.
                const long days = long(ms / 86400000);
                v = PgValue{formatValue(isoDay(days) + QLatin1Char(' ') + timeOfDayText(ms % 86400000), ValueKind::Timestamp, f), false};
            }
            break;
        }
        case pxfBCD: {
            char* value = nullptr;
            // px_fdc is the field's number of decimals, which the packed digits need to place
            // their point.
            if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(at), field.px_fdc, &value) > 0 && value) {
                v = PgValue{formatValue(QString::fromLatin1(value), ValueKind::Number, f), false};
                doc->free(doc, value);
            }
            break;
        }
        default: // memos, pictures and other binary fields: not read
            break;
        }
    }
    return true;
}
