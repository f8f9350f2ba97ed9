/*
 * Turns the spooled rows into a .sav file with libreadstat. kindOf picks one storage kind per
 * column from what the spool learned of its values, and write() declares all variables with their
 * widths and formats, begins the file with the row count, then converts each row by those kinds.
 * libreadstat needs that order: variables first, then the beginning, the rows, and the end. A
 * failing call throws TransferError, which leaves a partial file for the caller to deal with.
 */
#include "SpssDataWriter.h"

#include <QFile>

#include <algorithm>

#include <readstat.h>

namespace {

// SPSS counts dates in seconds from 14 October 1582.
const QDate kEpoch(1582, 10, 14);
// In bytes, the longest string variable SPSS takes; longer text is cut to it.
constexpr int MaxString = 32767;

enum class Kind { Number, Date, Time, Timestamp, Text };

// A column's storage kind with its readstat variable, which the writer owns and frees.
struct Variable
{
    Kind kind;
    readstat_variable_t* handle = nullptr;
};

// Falls back to Text as soon as one value of the column would not survive as a double or a date.
// Integers need no doubleHoldsEvery, since plainNumbers already rules out those a double cannot
// hold exactly.
Kind kindOf(const SpooledColumn& c)
{
    switch (c.column.kind) {
    case ValueKind::Integer: return c.plainNumbers ? Kind::Number : Kind::Text;
    case ValueKind::Number: return c.plainNumbers && c.doubleHoldsEvery ? Kind::Number : Kind::Text;
    case ValueKind::Boolean: return Kind::Number;
    case ValueKind::Date: return c.plainDates ? Kind::Date : Kind::Text;
    case ValueKind::Time: return c.plainDates ? Kind::Time : Kind::Text;
    case ValueKind::Timestamp: return c.plainDates ? Kind::Timestamp : Kind::Text;
    default: return Kind::Text;
    }
}

// The sink readstat writes through; file is the QFile given to readstat_begin_writing_sav. QFile
// returns -1 on failure, which readstat sees as a write error.
ssize_t writeBytes(const void* bytes, size_t length, void* file)
{
    return static_cast<QFile*>(file)->write(static_cast<const char*>(bytes), qint64(length));
}

} // namespace

void SpssDataWriter::write(const QList<SpooledColumn>& columns, qint64 rows)
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TransferError(QStringLiteral("The file %1 could not be created: %2").arg(m_fileName, file.errorString()));
    readstat_writer_t* writer = readstat_writer_init();
    // Frees the writer on every way out, including the exceptions check throws.
    struct Freer
    {
        readstat_writer_t* w;
        ~Freer() { readstat_writer_free(w); }
    } freer{writer};
    auto check = [&](readstat_error_t e) {
        if (e != READSTAT_OK)
            throw TransferError(QStringLiteral("The file %1 could not be written: %2")
                                    .arg(m_fileName, QString::fromUtf8(readstat_error_message(e))));
    };
    check(readstat_set_data_writer(writer, writeBytes));
    check(readstat_writer_set_compression(writer, READSTAT_COMPRESS_ROWS));

    QStringList names = fieldNames(columns, 64);
    // SPSS's own keywords cannot name a variable.
    static const QStringList reserved = {"ALL", "AND", "BY", "EQ", "GE", "GT", "LE", "LT", "NE", "NOT", "OR", "TO", "WITH"};
    // A suffix makes the keyword usable: a column "by" becomes "by_". The comparison ignores case
    // because SPSS does.
    for (QString& name : names)
        if (reserved.contains(name.toUpper()))
            name += QLatin1Char('_');
    QList<Variable> variables;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const SpooledColumn& column = columns.at(c);
        Variable v{kindOf(column)};
        const QByteArray name = names.at(c).toLatin1();
        // The width is fixed for the whole file. A column with only NULL or empty values has
        // maxTextBytes 0 and still gets one byte.
        if (v.kind == Kind::Text) {
            v.handle = readstat_add_variable(writer, name.constData(), READSTAT_TYPE_STRING,
                                             std::clamp<qsizetype>(column.maxTextBytes, 1, MaxString));
        } else {
            v.handle = readstat_add_variable(writer, name.constData(), READSTAT_TYPE_DOUBLE, 0);
            QByteArray format;
            // The format affects display and tells a reader that the double is a date or a time;
            // the stored number is the same. For plain numbers the width adds room for a sign and
            // the point: 5 integer digits and 2 decimals give F9.2.
            switch (v.kind) {
            case Kind::Date: format = "DATE11"; break;
            case Kind::Time: format = "TIME15.6"; break;
            case Kind::Timestamp: format = "DATETIME26.6"; break;
            default:
                if (column.column.kind == ValueKind::Boolean)
                    format = "F1.0";
                else
                    format = QStringLiteral("F%1.%2")
                                 .arg(std::min(40, column.integerDigits + 2 + column.decimals))
                                 .arg(std::min(16, column.decimals))
                                 .toLatin1();
                break;
            }
            readstat_variable_set_format(v.handle, format.constData());
        }
        readstat_variable_set_label(v.handle, column.column.name.toUtf8().constData());
        variables << v;
    }
    // The row count goes into the header, so it must be known before the first row; the spool has
    // counted it.
    check(readstat_begin_writing_sav(writer, &file, long(rows)));

    PgRow row;
    QByteArray text;
    while (next(row)) {
        check(readstat_begin_row(writer));
        for (qsizetype c = 0; c < variables.size(); ++c) {
            const Variable& v = variables.at(c);
            const PgValue& value = row.at(c);
            // Missing values are inserted explicitly for strings too, where they read back as
            // empty text.
            if (value.isNull) {
                check(readstat_insert_missing_value(writer, v.handle));
                continue;
            }
            switch (v.kind) {
            case Kind::Number:
                check(readstat_insert_double_value(writer, v.handle,
                                                   columns.at(c).column.kind == ValueKind::Boolean
                                                       ? (value.text == QLatin1String("t") ? 1.0 : 0.0)
                                                       : value.text.toDouble()));
                break;
            case Kind::Date: {
                // The results of the parse functions can be ignored here and below: kindOf chose
                // these kinds only because plainDates holds for every value of the column.
                QDate d;
                parsePgDate(value.text, &d);
                // 1970-01-01 is 141428 days after the epoch and is stored as 12219379200 seconds.
                check(readstat_insert_double_value(writer, v.handle, double(kEpoch.daysTo(d)) * 86400.0));
                break;
            }
            case Kind::Time: {
                qint64 micros = 0;
                parsePgTime(value.text, &micros);
                check(readstat_insert_double_value(writer, v.handle, double(micros) / 1e6));
                break;
            }
            case Kind::Timestamp: {
                PgDateTime t;
                parsePgTimestamp(value.text, &t);
                // Day and clock share one number: noon on 1970-01-01 is 12219379200 + 43200 =
                // 12219422400.
                check(readstat_insert_double_value(writer, v.handle,
                                                   double(kEpoch.daysTo(t.date)) * 86400.0 + double(t.microsOfDay) / 1e6));
                break;
            }
            case Kind::Text:
                // Cut between characters, so that the limit never leaves half of a UTF-8 sequence
                // in the file.
                text = utf8Prefix(formatted(value, columns.at(c)).toUtf8(), MaxString);
                check(readstat_insert_string_value(writer, v.handle, text.constData()));
                break;
            }
        }
        check(readstat_end_row(writer));
    }
    check(readstat_end_writing(writer));
    // QFile buffers its writes, so a full disk may show only at this flush.
    if (!file.flush())
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_fileName, file.errorString()));
}
