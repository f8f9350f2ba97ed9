#pragma once

#include "TableDataWriter.h"

#include <QDataStream>
#include <QDate>
#include <QTemporaryFile>

// A column with what its values, all seen, allow a fixed-layout file to declare for it.
struct SpooledColumn
{
    ExportColumn column;
    // Bytes of the longest value in the user's formats (UTF-8).
    qsizetype maxTextBytes = 0;
    // Numbers: digits before and after the point, a minus sign; plain when no value has an
    // exponent, NaN or an infinity, and no integer lies beyond what a double holds exactly.
    int integerDigits = 1;
    int decimals = 0;
    bool negative = false;
    qint64 minimum = 0; // of the integers

    bool plainNumbers = true;
    // Every numeric value comes back from a double as itself (Paradox and SPSS hold numbers as
    // doubles): one that does not, such as a numeric(30,10) near its limit that a double rounds
    // past the column's precision, makes the column text there.
    bool doubleHoldsEvery = true;
    // Dates and timestamps all in years 1 to 9999 of our era, times without a zone.
    bool plainDates = true;
};

// The formats whose files declare each field's type and size before the first record (dBase,
// Paradox, SPSS): the rows go to a temporary file first, so that the sizes come from the values
// and memory stays the same whatever the table's size; end() writes the file from it.
class SpooledDataWriter : public TableDataWriter
{
public:
    SpooledDataWriter(const QString& fileName, const ExportOptions& options);
    void begin(const QList<ExportColumn>& columns) override;
    void row(const PgRow& values) override;
    void end() override;

protected:
    // Writes the file from the spooled rows: next() gives them in order.
    virtual void write(const QList<SpooledColumn>& columns, qint64 rows) = 0;
    bool next(PgRow& row);
    QString formatted(const PgValue& value, const SpooledColumn& column) const;

    QString m_fileName;
    ExportOptions m_options;

private:
    QTemporaryFile m_spool;
    QDataStream m_stream;
    QList<SpooledColumn> m_columns;
    qint64 m_rows = 0;
};

// PostgreSQL's ISO text of dates and times, as the fixed-layout files store them.
struct PgDateTime
{
    QDate date;
    qint64 microsOfDay = 0;
};
// "2024-02-29" (false for BC dates, infinity and years past 9999).
bool parsePgDate(const QString& text, QDate* date);
// "13:45:30.25" (false with a zone).
bool parsePgTime(const QString& text, qint64* microsOfDay);
// "2024-02-29 13:45:30.25+05:30": the date and the time as shown, the zone left out.
bool parsePgTimestamp(const QString& text, PgDateTime* value);
// A timestamptz's instant in UTC: its offset ("+05:30", "-00:53:28") taken off the clock shown.
// False without an offset, and where parsePgTimestamp is false or the UTC date falls outside
// years 1 to 9999.
bool parsePgInstant(const QString& text, PgDateTime* utc);

// Field names a format accepts: letters, digits and "_", starting with a letter, at most
// maxLength bytes, told apart by a number where two come out the same.
QStringList fieldNames(const QList<SpooledColumn>& columns, int maxLength);

// At most max bytes of UTF-8, never half a character.
QByteArray utf8Prefix(const QByteArray& utf8, qsizetype max);
