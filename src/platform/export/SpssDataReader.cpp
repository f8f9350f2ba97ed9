/*
 * Reads a .sav file through libreadstat's callbacks and hands its rows out one at a time. open()
 * runs parse() once for the names and a Shape per variable; it must come before next(), whose
 * records are sized and converted by them. next() serves m_batch and, when that is used up, parses
 * the file again from row m_read. The callbacks reach the reader through a Context, and numbers
 * become plain or ISO text before formatValue spells them in the user's formats.
 */
#include "SpssDataReader.h"

#include <QDate>
#include <QFile>

#include <readstat.h>

#include <cmath>

namespace {
// SPSS counts seconds from the start of the Gregorian calendar, 14 October 1582.
const QDate kSpssEpoch(1582, 10, 14);

// Rounds to milliseconds: today's timestamps lie around 1.4e10 seconds, where neighbouring doubles
// are about 2 microseconds apart, so finer digits would be noise.
QString timeOfDay(double seconds)
{
    return timeOfDayText(qint64(std::llround(seconds * 1000)));
}

// A time of day alone is small enough for a double to keep its microseconds.
QString clockOf(double seconds)
{
    const qint64 micros = std::llround(seconds * 1e6);
    // The integer division drops the fraction first: 49530.25 seconds are 49530250000 micros, so
    // 49530000 ms go to timeOfDayText and the 250000 left over ends as ".25".
    QString t = timeOfDayText(micros / 1000000 * 1000);
    if (micros % 1000000) {
        QString digits = QStringLiteral("%1").arg(micros % 1000000, 6, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        t += QLatin1Char('.') + digits;
    }
    return t;
}

QString isoDay(double seconds)
{
    // floor keeps moments before the epoch on their own day: -1 second is day -1, 13 October 1582,
    // where truncation would give the 14th.
    return kSpssEpoch.addDays(qint64(std::floor(seconds / 86400))).toString(Qt::ISODate);
}
} // namespace

struct SpssDataReader::Context
{
    SpssDataReader* self;
    bool namesOnly;
    long rows = 0;
};

SpssDataReader::SpssDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_fileName(fileName) {}

void SpssDataReader::parse(long offset, bool namesOnly)
{
    readstat_parser_t* parser = readstat_parser_init();
    Context context{this, namesOnly};
    // readstat takes plain C function pointers, so the handlers capture nothing and find their
    // state through ctx.
    readstat_set_variable_handler(parser, [](int index, readstat_variable_t* variable, const char*, void* ctx) -> int {
        auto* c = static_cast<Context*>(ctx);
        if (!c->namesOnly)
            return READSTAT_HANDLER_OK;
        SpssDataReader& r = *c->self;
        r.m_names << QString::fromUtf8(readstat_variable_get_name(variable));
        const QString format = QString::fromLatin1(readstat_variable_get_format(variable)).toUpper();
        // DATETIME has to be tested before DATE, its own prefix, or timestamps would lose their
        // time. A numeric format not listed here stays a Number.
        Shape shape = Shape::Number;
        if (readstat_variable_get_type(variable) == READSTAT_TYPE_STRING)
            shape = Shape::Text;
        else if (format.startsWith(QLatin1String("DATETIME")) || format.startsWith(QLatin1String("YMDHMS")))
            shape = Shape::Timestamp;
        else if (format.startsWith(QLatin1String("DATE")) || format.startsWith(QLatin1String("ADATE"))
                 || format.startsWith(QLatin1String("EDATE")) || format.startsWith(QLatin1String("SDATE")))
            shape = Shape::Date;
        else if (format.startsWith(QLatin1String("TIME")))
            shape = Shape::Time;
        r.m_shapes << shape;
        Q_UNUSED(index);
        return READSTAT_HANDLER_OK;
    });
    readstat_set_value_handler(parser, [](int row, readstat_variable_t* variable, readstat_value_t value, void* ctx) -> int {
        auto* c = static_cast<Context*>(ctx);
        if (c->namesOnly)
            return READSTAT_HANDLER_ABORT; // the names are known by the first value
        SpssDataReader& r = *c->self;
        const int index = readstat_variable_get_index(variable);
        if (row >= r.m_batch.size()) {
            // New records start with all fields null, so returning early for a system-missing
            // number leaves a null behind.
            r.m_batch.resize(row + 1, PgRow(r.m_names.size(), PgValue{QString(), true}));
            c->rows = row + 1;
        }
        if (index < 0 || index >= r.m_names.size())
            return READSTAT_HANDLER_OK;
        PgValue& v = r.m_batch[row][index];
        const DataFormats& f = r.m_options.formats;
        if (readstat_value_type(value) == READSTAT_TYPE_STRING) {
            const char* s = readstat_string_value(value);
            v.text = s ? QString::fromUtf8(s) : QString();
            v.isNull = v.text.isEmpty();
            return READSTAT_HANDLER_OK;
        }
        if (readstat_value_is_system_missing(value))
            return READSTAT_HANDLER_OK;
        const double d = readstat_double_value(value);
        switch (r.m_shapes.value(index)) {
        case Shape::Date: v.text = formatValue(isoDay(d), ValueKind::Date, f); break;
        case Shape::Time: v.text = formatValue(clockOf(d), ValueKind::Time, f); break;
        case Shape::Timestamp: {
            // The same floor as in isoDay, so that the day and the seconds left over (0 up to
            // 86400) belong together.
            const double day = std::floor(d / 86400);
            v.text = formatValue(isoDay(d) + QLatin1Char(' ') + timeOfDay(d - day * 86400), ValueKind::Timestamp, f);
            break;
        }
        default: v.text = formatValue(doubleText(d), ValueKind::Number, f); break;
        }
        v.isNull = false;
        return READSTAT_HANDLER_OK;
    });
    if (!namesOnly) {
        readstat_set_row_offset(parser, offset);
        readstat_set_row_limit(parser, BatchRows);
    }
    const readstat_error_t error = readstat_parse_sav(parser, QFile::encodeName(m_fileName).constData(), &context);
    readstat_parser_free(parser);
    // The names pass ends itself with an abort, so that code is no failure; a row count that
    // disagrees with the file's own is let through too.
    if (error != READSTAT_OK && error != READSTAT_ERROR_USER_ABORT && error != READSTAT_ERROR_ROW_COUNT_MISMATCH)
        throw TransferError(QStringLiteral("The file %1 could not be read as SPSS data: %2")
                                .arg(m_fileName, QString::fromUtf8(readstat_error_message(error))));
    // A short batch marks the end: 45000 rows come as 20000, 20000 and 5000. With exactly 20000
    // rows the mark is missed here, and next() stops at the empty batch that follows.
    if (!namesOnly && context.rows < BatchRows)
        m_end = true;
}

QStringList SpssDataReader::open()
{
    m_names.clear();
    m_shapes.clear();
    parse(0, true);
    return m_names;
}

bool SpssDataReader::next(PgRow& record)
{
    if (m_inBatch >= m_batch.size()) {
        if (m_end)
            return false;
        m_batch.clear();
        m_inBatch = 0;
        // The previous batch has been handed out whole by now, so m_read is also the offset of the
        // first row not yet read.
        parse(m_read, false);
        if (m_batch.isEmpty())
            return false;
    }
    record = m_batch.at(m_inBatch++);
    ++m_read;
    return true;
}
