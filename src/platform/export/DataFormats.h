#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

// How dates, numbers and Booleans are spelt in exported and imported files. The defaults are
// the workbench's own: dd/mm/yyyy, ":" in times, "," decimals without digit grouping, "R$",
// "True" and "False".
struct DataFormats
{
    enum class DateOrder { DMY, MDY, YMD };
    DateOrder dateOrder = DateOrder::DMY;
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    bool fourDigitYear = true;
    bool leadingZeros = true;
    QString thousandSeparator; // empty: no digit grouping
    QChar decimalSeparator = QLatin1Char(',');
    QString currency = QStringLiteral("R$");
    QString trueText = QStringLiteral("True");
    QString falseText = QStringLiteral("False");
};

// What a column holds, from its type oid: decides how its values are spelt.
enum class ValueKind { Text, Integer, Number, Boolean, Date, Time, Timestamp, Bytea };
ValueKind valueKindOf(unsigned int typeOid);

// One value as PostgreSQL's text output spells it (DateStyle ISO).
struct PgValue
{
    QString text;
    bool isNull = false;
};
using PgRow = QList<PgValue>;

// A double as the server reads it back to the same value: integral values as integers (no
// exponent), others in the fewest digits that give the same double, NaN and Infinity as the
// server spells them.
QString doubleText(double value);

// A number a spreadsheet keeps as it is: finite, and no more significant digits than a double
// holds exactly (15).
bool fitsSpreadsheetNumber(const QString& pgText);

// A number that comes back from a double as the same value: read into a double and spelt by
// doubleText, it is the same number (a numeric of 16 digits or more mostly is not, nor one past
// a double's range).
bool comesBackFromDouble(const QString& pgText);

// The server's text of a value in the user's formats (a file or the clipboard).
// A time of day given in milliseconds as the server writes one: "hh:mm:ss[.fff]".
QString timeOfDayText(qint64 ms);
QString formatValue(const QString& pgText, ValueKind kind, const DataFormats& formats);
// The user's spelling of a value back into text the server reads; on a value that does not
// fit the kind, *error says why and the result is empty.
QString parseValue(const QString& text, ValueKind kind, const DataFormats& formats, QString* error);
// The server's text of a value as an SQL literal that reads back to the same value: plain
// numbers, true/false, quoted ISO dates, quoted hex bytea, quoted strings.
QString sqlLiteral(const QString& pgText, ValueKind kind);

// COPY text format: one row (its line end left out) into fields, and fields into a row.
void parseCopyRow(const char* data, int size, PgRow& row);
void appendCopyField(QByteArray& line, const QString& value, bool isNull, bool first);
