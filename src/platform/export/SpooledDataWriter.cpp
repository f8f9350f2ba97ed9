/*
 * Lets a format that must fix its field types and widths up front see all rows first. begin()
 * opens a temporary spool, and row() appends each row to it while narrowing a summary per column:
 * widest text, digits, smallest integer, and whether all values are plain. end() rewinds the spool
 * and calls the subclass's write() with those summaries, and write() pulls the rows back through
 * next(). The parse functions serve both passes, so a value accepted while spooling converts the
 * same way when written.
 */
#include "SpooledDataWriter.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr unsigned int NumericOid = 1700;

bool isSpecialNumber(const QString& text)
{
    return text == QLatin1String("NaN") || text == QLatin1String("Infinity") || text == QLatin1String("-Infinity");
}

// Sets *ok to false on failure but never to true, so several calls can share one flag that starts
// true.
int digitsAt(const QString& text, qsizetype at, qsizetype count, bool* ok)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (i >= text.size() || !text.at(i).isDigit()) {
            *ok = false;
            return 0;
        }
        value = value * 10 + text.at(i).digitValue();
    }
    return value;
}

} // namespace

// Only yyyy-mm-dd passes. "infinity", years of five digits and BC dates fail on length or shape,
// and 2023-02-30 fails as no real day. *date may be changed even when the result is false.
bool parsePgDate(const QString& text, QDate* date)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return false;
    bool ok = true;
    const int y = digitsAt(text, 0, 4, &ok), m = digitsAt(text, 5, 2, &ok), d = digitsAt(text, 8, 2, &ok);
    *date = QDate(y, m, d);
    return ok && y >= 1 && date->isValid();
}

// Accepts hour 24 and second 60, so the result can reach a full day or more.
bool parsePgTime(const QString& text, qint64* microsOfDay)
{
    if (text.size() < 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':'))
        return false;
    bool ok = true;
    const int h = digitsAt(text, 0, 2, &ok), m = digitsAt(text, 3, 2, &ok), s = digitsAt(text, 6, 2, &ok);
    qint64 micros = 0;
    qsizetype at = 8;
    if (at < text.size() && text.at(at) == QLatin1Char('.')) {
        // Worth of the first decimal in microseconds: ".25" adds 200000 and 50000. After six
        // digits it is 0, so further digits are skipped without an error.
        qint64 scale = 100000;
        for (++at; at < text.size() && text.at(at).isDigit(); ++at, scale /= 10)
            micros += text.at(at).digitValue() * scale;
    }
    if (!ok || at != text.size() || h > 24 || m > 59 || s > 60)
        return false;
    *microsOfDay = ((h * 60 + m) * 60 + s) * qint64(1000000) + micros;
    return true;
}

// Gives the time as shown; a zone is cut off and not applied. The search starts at 11 to pass over
// the hyphens of the date.
bool parsePgTimestamp(const QString& text, PgDateTime* value)
{
    if (text.size() < 19 || text.at(10) != QLatin1Char(' ') || text.endsWith(QLatin1String(" BC")))
        return false;
    if (!parsePgDate(text.left(10), &value->date))
        return false;
    // The zone starts at the first sign after the date.
    qsizetype zone = 11;
    while (zone < text.size() && text.at(zone) != QLatin1Char('+') && text.at(zone) != QLatin1Char('-'))
        ++zone;
    return parsePgTime(text.mid(11, zone - 11), &value->microsOfDay);
}

// Shifts the shown time to UTC and fails if the text has no zone. "2024-01-01 01:30:00+05:30" has
// an offset of 19800 s; 5400 - 19800 is -14400 s, so a day is borrowed and the result is
// 2023-12-31 20:00.
bool parsePgInstant(const QString& text, PgDateTime* utc)
{
    PgDateTime shown;
    if (!parsePgTimestamp(text, &shown))
        return false;
    qsizetype zone = 11;
    while (zone < text.size() && text.at(zone) != QLatin1Char('+') && text.at(zone) != QLatin1Char('-'))
        ++zone;
    if (zone == text.size())
        return false;
    const int sign = text.at(zone) == QLatin1Char('-') ? -1 : 1;
    qint64 offset = 0;
    int unit = 3600;
    for (const QString& part : text.mid(zone + 1).split(QLatin1Char(':'))) {
        // The unit runs 3600, 60, 1 and then 0, which rejects a fourth part.
        bool ok = part.size() == 2 && unit > 0;
        const int n = ok ? digitsAt(part, 0, 2, &ok) : 0;
        if (!ok)
            return false;
        offset += n * unit;
        unit /= 60;
    }
    constexpr qint64 Day = qint64(86400) * 1000000;
    qint64 micros = shown.microsOfDay - sign * offset * 1000000;
    qint64 days = 0;
    while (micros < 0) {
        micros += Day;
        --days;
    }
    // Also turns a shown 24:00:00 in UTC into midnight of the next day.
    while (micros >= Day) {
        micros -= Day;
        ++days;
    }
    utc->date = shown.date.addDays(days);
    utc->microsOfDay = micros;
    // The shift can carry a date past either end of the range, so the year is checked again.
    return utc->date.isValid() && utc->date.year() >= 1 && utc->date.year() <= 9999;
}

// Makes names of ASCII letters, digits and underscores that start with a letter, fit maxLength and
// differ even when case is ignored. "2nd" becomes "F2nd". At 10 characters "customer_name" gives
// "customer_n", and a following "customer_number" gives "customer_2".
QStringList fieldNames(const QList<SpooledColumn>& columns, int maxLength)
{
    QStringList names;
    QSet<QString> taken;
    for (const SpooledColumn& c : columns) {
        QString name;
        for (const QChar ch : c.column.name)
            name += (ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == QLatin1Char('_'))) ? ch : QLatin1Char('_');
        if (name.isEmpty() || !name.at(0).isLetter())
            name.prepend(QLatin1Char('F'));
        name.truncate(maxLength);
        const QString base = name;
        for (int n = 2; taken.contains(name.toUpper()); ++n) {
            const QString suffix = QString::number(n);
            // Cut from the base each time, so that a longer number replaces the last one and the
            // name stays within the limit.
            name = base.left(maxLength - suffix.size()) + suffix;
        }
        taken.insert(name.toUpper());
        names << name;
    }
    return names;
}

// Cuts to at most max bytes without splitting a character. For "aé" (3 bytes) and max 2, the byte
// at 2 is a continuation byte, so the cut moves back to 1 and leaves "a".
QByteArray utf8Prefix(const QByteArray& utf8, qsizetype max)
{
    if (utf8.size() <= max)
        return utf8;
    qsizetype end = max;
    while (end > 0 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

SpooledDataWriter::SpooledDataWriter(const QString& fileName, const ExportOptions& options)
    : m_fileName(fileName), m_options(options)
{
}

void SpooledDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns.clear();
    for (const ExportColumn& c : columns)
        m_columns << SpooledColumn{c};
    if (!m_spool.open())
        throw TransferError(QStringLiteral("A temporary file could not be created: %1").arg(m_spool.errorString()));
    m_stream.setDevice(&m_spool);
    m_rows = 0;
}

void SpooledDataWriter::row(const PgRow& values)
{
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const bool isNull = c >= values.size() || values.at(c).isNull;
        // The null flag goes first and a text follows only if it is false; next() relies on this
        // order. A row shorter than the columns is filled up with nulls.
        m_stream << isNull;
        if (isNull)
            continue;
        const QString& text = values.at(c).text;
        m_stream << text;
        SpooledColumn& column = m_columns[c];
        // The width is that of the formatted text, as an alpha field would show it, while the
        // checks below look at the database's own text.
        column.maxTextBytes = std::max(column.maxTextBytes, formatted(values.at(c), column).toUtf8().size());
        switch (column.column.kind) {
        case ValueKind::Integer:
        case ValueKind::Number: {
            // Such a value has no plain digits to count, so it marks the column and leaves the
            // digit counts alone.
            if (isSpecialNumber(text) || text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E'))) {
                column.plainNumbers = false;
                break;
            }
            const bool minus = text.startsWith(QLatin1Char('-'));
            if (column.column.kind == ValueKind::Integer) {
                const qint64 v = text.toLongLong();
                column.minimum = std::min(column.minimum, v);
                // Past 2^53 a double is another integer (the largest bigint would read back
                // out of range): such a column goes as text.
                constexpr qint64 Exact = qint64(1) << 53;
                if (v > Exact || v < -Exact)
                    column.plainNumbers = false;
            }
            // Only numeric's digits can be more than a double holds: a float's text is a double's
            // own (or a float4's, which a double holds).
            if (column.doubleHoldsEvery && column.column.typeOid == NumericOid && !comesBackFromDouble(text))
                column.doubleHoldsEvery = false;
            // For "-12.345" the point is at 3, which gives 2 integer digits without the sign and 3
            // decimals. The maxima may come from different rows, so together they cover every
            // plain value.
            const qsizetype point = text.indexOf(QLatin1Char('.'));
            const qsizetype whole = (point < 0 ? text.size() : point) - (minus ? 1 : 0);
            column.negative = column.negative || minus;
            column.integerDigits = std::max(column.integerDigits, int(whole));
            if (point >= 0)
                column.decimals = std::max(column.decimals, int(text.size() - point - 1));
            break;
        }
        case ValueKind::Date: {
            QDate d;
            // Once one value fails, the flag stays false and later ones are not parsed.
            column.plainDates = column.plainDates && parsePgDate(text, &d);
            break;
        }
        case ValueKind::Timestamp: {
            PgDateTime t;
            column.plainDates = column.plainDates && parsePgTimestamp(text, &t);
            break;
        }
        case ValueKind::Time: {
            qint64 micros = 0;
            column.plainDates = column.plainDates && parsePgTime(text, &micros);
            break;
        }
        default: break;
        }
    }
    // QDataStream keeps its first error, so one check covers the whole row.
    if (m_stream.status() != QDataStream::Ok)
        throw TransferError(QStringLiteral("The temporary file could not be written: %1").arg(m_spool.errorString()));
    ++m_rows;
}

bool SpooledDataWriter::next(PgRow& row)
{
    if (m_stream.atEnd())
        return false;
    row.resize(m_columns.size());
    for (PgValue& v : row) {
        m_stream >> v.isNull;
        // The caller may reuse the row, so the previous record's text is cleared.
        if (v.isNull)
            v.text.clear();
        else
            m_stream >> v.text;
    }
    if (m_stream.status() != QDataStream::Ok)
        throw TransferError(QStringLiteral("The temporary file could not be read: %1").arg(m_spool.errorString()));
    return true;
}

QString SpooledDataWriter::formatted(const PgValue& value, const SpooledColumn& column) const
{
    return value.isNull ? QString() : formatValue(value.text, column.column.kind, m_options.formats);
}

void SpooledDataWriter::end()
{
    // Buffered writes must reach the file before it is rewound for next().
    if (!m_spool.flush() || !m_spool.seek(0))
        throw TransferError(QStringLiteral("The temporary file could not be read: %1").arg(m_spool.errorString()));
    m_stream.resetStatus();
    write(m_columns, m_rows);
    m_spool.close();
}
