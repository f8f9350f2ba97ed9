/*
 * Converts single values between PostgreSQL's text form and the user's display format, splits and
 * builds COPY text rows, spells SQL literals, and tells which numbers survive a trip through a
 * double. A column's type oid becomes a ValueKind, and that kind chooses the branch in
 * formatValue, parseValue and sqlLiteral. Parsing helpers report failure only by writing the error
 * string and returning an empty text, so parseValue clears that string before it calls them. The
 * functions keep no state between calls beyond a few constant lookup objects.
 */
#include "DataFormats.h"

#include "platform/pg/PgQuote.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

// Type oids of the built-in types, stable across server versions.
enum : unsigned int {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
    Float4Oid = 700, Float8Oid = 701, DateOid = 1082, TimeOid = 1083, TimestampOid = 1114,
    TimestampTzOid = 1184, TimeTzOid = 1266, NumericOid = 1700,
};

// Case matters: "nan" is not matched, and parseValue then refuses it because it has no number
// shape either.
bool isSpecialNumber(const QString& text)
{
    return text == QLatin1String("NaN") || text == QLatin1String("Infinity") || text == QLatin1String("-Infinity");
}

// The shape ^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$ checked by hand: it is asked of every
// number of an import.
bool isNumberShape(QStringView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    // Moves i past a run of ASCII digits and returns how many there were, zero included, so the
    // caller decides whether an empty run is allowed.
    auto run = [&] {
        const qsizetype from = i;
        while (i < n && t.at(i).unicode() >= '0' && t.at(i).unicode() <= '9')
            ++i;
        return i - from;
    };
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    const qsizetype whole = run();
    qsizetype fraction = 0;
    if (i < n && t.at(i) == QLatin1Char('.')) {
        ++i;
        fraction = run();
    }
    // One side of the point may be empty, but not both: "5." and ".5" pass, "." and "+" do not.
    if (whole == 0 && fraction == 0)
        return false;
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            ++i;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (run() == 0)
            return false;
    }
    // Anything left over refuses the whole text: "12a" stops at index 2 of 3.
    return i == n;
}

// The width counts only with zeros set: 5 at width 2 gives "05" with it and "5" without.
QString pad(int value, int width, bool zeros)
{
    return zeros ? QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')) : QString::number(value);
}

// True for an empty text as well; formatDate's length test ensures that the year part it passes
// has at least four characters.
bool isDigits(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// "2024-02-29" (with " BC" after it for dates before Christ) in the user's order. Every date
// of an export comes here: its shape (4 or more digits, 2, 2) is checked without an expression.
QString formatDate(const QString& iso, const DataFormats& f)
{
    const QStringView text(iso);
    const qsizetype n = text.size();
    // Positions are counted from the end because the year can be longer than four digits: in
    // "12024-02-29" (n = 11) the hyphens sit at 5 and 8, which are n - 6 and n - 3. The length
    // test comes first, so that no index falls outside the text.
    if (n < 10 || text.at(n - 6) != QLatin1Char('-') || text.at(n - 3) != QLatin1Char('-') || !isDigits(text.first(n - 6))
        || !isDigits(text.sliced(n - 5, 2)) || !isDigits(text.last(2)))
        return iso; // infinity
    const int year = text.first(n - 6).toInt();
    // The year is padded whatever leadingZeros says, so 2005 becomes "05" in the short form. The
    // century is lost there: 1924 and 2024 both give "24".
    const QString y = f.fourDigitYear ? pad(year, 4, true) : pad(year % 100, 2, true);
    const QString mo = pad(text.sliced(n - 5, 2).toInt(), 2, f.leadingZeros);
    const QString d = pad(text.last(2).toInt(), 2, f.leadingZeros);
    const QChar s = f.dateSeparator;
    switch (f.dateOrder) {
    case DataFormats::DateOrder::DMY: return d + s + mo + s + y;
    case DataFormats::DateOrder::MDY: return mo + s + d + s + y;
    case DataFormats::DateOrder::YMD: return y + s + mo + s + d;
    }
    return iso;
}

// With '.' as separator, "12:30:45+05:30" becomes "12.30.45+05:30": the count of two ends the
// scan. In "12:30+05:30" only one colon comes before the sign, and the break at the sign keeps the
// zone's colon from being taken as the second.
QString formatTime(QString time, const DataFormats& f)
{
    // Only the separators between hours, minutes and seconds; a zone offset keeps its own.
    for (int i = 0, seen = 0; i < time.size() && seen < 2; ++i) {
        if (time.at(i) == QLatin1Char(':')) {
            time[i] = f.timeSeparator;
            ++seen;
        } else if (time.at(i) == QLatin1Char('+') || time.at(i) == QLatin1Char('-')) {
            break;
        }
    }
    return time;
}

// The shape ^\d{1,2}:\d{2}(:\d{2}(\.\d+)?)?([+-]\d{1,2}(:\d{2}){0,2}|Z)?$ checked by hand: it
// is asked of every time and timestamp of an import.
bool isTimeShape(QStringView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    // Takes at most max digits and reports whether there were at least min. A surplus digit stays
    // unread for the next check to trip on: in "123:00" the run takes "12" and the colon test then
    // meets the 3.
    auto run = [&](qsizetype min, qsizetype max) {
        qsizetype k = 0;
        while (k < max && i < n && t.at(i).unicode() >= '0' && t.at(i).unicode() <= '9') {
            ++i;
            ++k;
        }
        return k >= min;
    };
    auto at = [&](char c) { return i < n && t.at(i) == QLatin1Char(c); };
    if (!run(1, 2) || !at(':'))
        return false;
    ++i;
    if (!run(2, 2))
        return false;
    if (at(':')) {
        ++i;
        if (!run(2, 2))
            return false;
        if (at('.')) {
            ++i;
            // A fraction may be as long as the text itself, so n serves as no limit.
            if (!run(1, n))
                return false;
        }
    }
    if (i == n)
        return true;
    if (at('Z'))
        return i + 1 == n;
    if (!at('+') && !at('-'))
        return false;
    ++i;
    if (!run(1, 2))
        return false;
    // A zone offset may carry minutes and seconds, as in "+05:30:15"; a third colon part is left
    // unread and fails the final length test.
    for (int parts = 0; parts < 2 && at(':'); ++parts) {
        ++i;
        if (!run(2, 2))
            return false;
    }
    return i == n;
}

QString parseTime(QString time, const DataFormats& f, QString* error)
{
    time = time.trimmed();
    if (f.timeSeparator != QLatin1Char(':')) {
        for (int i = 0, seen = 0; i < time.size() && seen < 2; ++i)
            if (time.at(i) == f.timeSeparator) {
                time[i] = QLatin1Char(':');
                ++seen;
            }
    }
    if (!isTimeShape(time)) {
        *error = QStringLiteral("\"%1\" is not a time").arg(time);
        return {};
    }
    return time;
}

// Reads the digits of text[from, to) when there are 1 to 9 of them and nothing else.
bool digitsOf(QStringView text, qsizetype from, qsizetype to, int& value)
{
    // Nine digits at most keep the sum below within an int: 999999999 fits, while ten digits might
    // not. On a false return value may already hold part of a number, so callers must not use it
    // then.
    if (to <= from || to - from > 9)
        return false;
    value = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The date as the general reading below would take it, for text of plain digits and
// separators only: every date of an import goes through here, so no expression is matched.
// False for anything else, which the general reading then decides.
bool plainDate(QStringView text, const DataFormats& f, int& year, int& month, int& day)
{
    const qsizetype first = text.indexOf(QLatin1Char('-'));
    // A first hyphen at index 4 or later means a year-first date, which is taken before the user's
    // order is looked at. For "2024-2-9" the hyphens are at 4 and 6, leaving one digit each for
    // month and day.
    if (first >= 4) {
        const qsizetype second = text.indexOf(QLatin1Char('-'), first + 1);
        if (second > first + 1 && second - first <= 3 && text.size() - second - 1 <= 2 && text.size() > second + 1
            && digitsOf(text, 0, first, year) && digitsOf(text, first + 1, second, month)
            && digitsOf(text, second + 1, text.size(), day))
            return true;
    }
    const QChar sep = f.dateSeparator;
    const qsizetype a = text.indexOf(sep);
    const qsizetype b = a < 0 ? -1 : text.indexOf(sep, a + 1);
    // Exactly two separators are required; a third one leaves the text to the general reading.
    if (b < 0 || text.indexOf(sep, b + 1) >= 0)
        return false;
    int x = 0, y = 0, z = 0;
    if (!digitsOf(text, 0, a, x) || !digitsOf(text, a + 1, b, y) || !digitsOf(text, b + 1, text.size(), z))
        return false;
    qsizetype yearDigits = 0;
    switch (f.dateOrder) {
    case DataFormats::DateOrder::DMY: day = x; month = y; year = z; yearDigits = text.size() - b - 1; break;
    case DataFormats::DateOrder::MDY: month = x; day = y; year = z; yearDigits = text.size() - b - 1; break;
    case DataFormats::DateOrder::YMD: year = x; month = y; day = z; yearDigits = a; break;
    }
    // The number of digits typed decides, not the value: with order DMY and '.', "31.12.99" has
    // two year digits and gives 1999, "31.12.49" gives 2049, while "31.12.0024" stays in year 24.
    if (yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    return true;
}

// "yyyy-mm-dd", the year at least four digits.
QString isoDate(int year, int month, int day)
{
    // Ample for what parseDate passes: a year of at most nine digits with a checked month and day
    // makes 15 characters.
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return QString::fromLatin1(buffer, n);
}

QString parseDate(const QString& input, const DataFormats& f, QString* error)
{
    QString text = input.trimmed();
    QString era;
    // The era is cut off before the numbers are read, since both readings expect the text to end
    // in a digit, and it is put back on the result.
    if (text.endsWith(QLatin1String(" BC"))) {
        era = QStringLiteral(" BC");
        text.chop(3);
    }
    if (text == QLatin1String("infinity") || text == QLatin1String("-infinity"))
        return text;
    int year = 0, month = 0, day = 0;
    if (plainDate(text, f, year, month, day)) {
        if (year < 1 || !QDate(era.isEmpty() ? year : 2000 + (year - 1) % 4, month, day).isValid()) {
            *error = QStringLiteral("\"%1\" is not a date").arg(input);
            return {};
        }
        return isoDate(year, month, day) + era;
    }
    // Reached only by text that plainDate turned down, for example "1. 2. 2024" with spaces after
    // the separators, whose parts toInt still reads. The expression is static so that it is built
    // once.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4,})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch isoMatch = iso.match(text);
    if (isoMatch.hasMatch()) {
        year = isoMatch.captured(1).toInt();
        month = isoMatch.captured(2).toInt();
        day = isoMatch.captured(3).toInt();
    } else {
        const QStringList parts = text.split(f.dateSeparator);
        // All three start false, so text that does not split into three parts is refused by the
        // same test as a part that is no number.
        bool ok[3] = {false, false, false};
        if (parts.size() == 3) {
            int a = parts[0].toInt(&ok[0]), b = parts[1].toInt(&ok[1]), c = parts[2].toInt(&ok[2]);
            switch (f.dateOrder) {
            case DataFormats::DateOrder::DMY: day = a; month = b; year = c; break;
            case DataFormats::DateOrder::MDY: month = a; day = b; year = c; break;
            case DataFormats::DateOrder::YMD: year = a; month = b; day = c; break;
            }
            // The length of the year as typed selects the century rule, as in plainDate.
            const QString& yearText = f.dateOrder == DataFormats::DateOrder::YMD ? parts[0] : parts[2];
            if (yearText.size() <= 2)
                year += year < 50 ? 2000 : 1900;
        }
        if (!(ok[0] && ok[1] && ok[2])) {
            *error = QStringLiteral("\"%1\" is not a date").arg(input);
            return {};
        }
    }
    // Years before Christ count back from 1 BC, a leap year: check the day in a year that
    // leaps alike.
    if (year < 1 || !QDate(era.isEmpty() ? year : 2000 + (year - 1) % 4, month, day).isValid()) {
        *error = QStringLiteral("\"%1\" is not a date").arg(input);
        return {};
    }
    return QStringLiteral("%1-%2-%3").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'))
               .arg(day, 2, 10, QLatin1Char('0')) + era;
}

} // namespace

// An oid without a case here counts as Text, which formatValue and parseValue hand back unchanged
// and sqlLiteral quotes.
ValueKind valueKindOf(unsigned int typeOid)
{
    switch (typeOid) {
    case BoolOid: return ValueKind::Boolean;
    case ByteaOid: return ValueKind::Bytea;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: return ValueKind::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return ValueKind::Number;
    case DateOid: return ValueKind::Date;
    case TimeOid:
    case TimeTzOid: return ValueKind::Time;
    case TimestampOid:
    case TimestampTzOid: return ValueKind::Timestamp;
    default: return ValueKind::Text;
    }
}

QString formatValue(const QString& pgText, ValueKind kind, const DataFormats& f)
{
    switch (kind) {
    case ValueKind::Boolean:
        if (pgText == QLatin1String("t"))
            return f.trueText;
        if (pgText == QLatin1String("f"))
            return f.falseText;
        // Anything but the two server spellings is shown as it came.
        return pgText;
    case ValueKind::Integer:
    case ValueKind::Number: {
        if (isSpecialNumber(pgText))
            return pgText;
        QString digits = pgText;
        QString rest;
        qsizetype cut = -1;
        // Grouping applies to the whole part only, so the text is cut at the first point or
        // exponent mark and the rest is joined on again at the end.
        for (qsizetype i = 0; i < digits.size() && cut < 0; ++i)
            if (digits.at(i) == QLatin1Char('.') || digits.at(i) == QLatin1Char('e') || digits.at(i) == QLatin1Char('E'))
                cut = i;
        if (cut >= 0) {
            rest = digits.mid(cut);
            digits.truncate(cut);
            if (rest.startsWith(QLatin1Char('.')))
                rest[0] = f.decimalSeparator;
        }
        if (!f.thousandSeparator.isEmpty()) {
            // Works from the right so that an insertion does not shift the positions still to
            // come. "-1234567" with "," gets one at 5, then at 2: "-1,234,567". Stopping at sign
            // keeps "-123" from becoming "-,123".
            const int sign = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
            for (qsizetype at = digits.size() - 3; at > sign; at -= 3)
                digits.insert(at, f.thousandSeparator);
        }
        return digits + rest;
    }
    case ValueKind::Date: {
        // The suffix has to go first because formatDate finds its fields by counting from the end.
        if (pgText.endsWith(QLatin1String(" BC")))
            return formatDate(pgText.chopped(3), f) + QStringLiteral(" BC");
        return formatDate(pgText, f);
    }
    case ValueKind::Time:
        return formatTime(pgText, f);
    case ValueKind::Timestamp: {
        const qsizetype space = pgText.indexOf(QLatin1Char(' '));
        if (space < 0)
            return pgText; // infinity
        QString era;
        QString time = pgText.mid(space + 1);
        // In a timestamp the era follows the time, not the date, so it is taken from the time part
        // and appended after both: "0044-03-15 12:00:00 BC".
        if (time.endsWith(QLatin1String(" BC"))) {
            era = QStringLiteral(" BC");
            time.chop(3);
        }
        return formatDate(pgText.left(space), f) + QLatin1Char(' ') + formatTime(time, f) + era;
    }
    case ValueKind::Bytea:
    case ValueKind::Text:
        return pgText;
    }
    return pgText;
}

QString parseValue(const QString& text, ValueKind kind, const DataFormats& f, QString* error)
{
    // The Timestamp branch below tests this string after each step, and the helpers never clear
    // it, so an old message would look like a new failure.
    error->clear();
    switch (kind) {
    case ValueKind::Boolean: {
        const QString t = text.trimmed();
        // The user's own words are tried before the built-in lists and win over them: with
        // trueText "N", an input of "n" reads as true although the second list has it.
        if (t.compare(f.trueText, Qt::CaseInsensitive) == 0)
            return QStringLiteral("t");
        if (t.compare(f.falseText, Qt::CaseInsensitive) == 0)
            return QStringLiteral("f");
        static const QStringList yes = {"t", "true", "y", "yes", "on", "1"};
        static const QStringList no = {"f", "false", "n", "no", "off", "0"};
        if (yes.contains(t.toLower()))
            return QStringLiteral("t");
        if (no.contains(t.toLower()))
            return QStringLiteral("f");
        *error = QStringLiteral("\"%1\" is neither %2 nor %3").arg(text, f.trueText, f.falseText);
        return {};
    }
    case ValueKind::Integer:
    case ValueKind::Number: {
        QString t = text.trimmed();
        if (isSpecialNumber(t))
            return t;
        // The currency text goes before the separators are handled, and the second trim removes
        // the space that often stood beside it, as in "12 EUR".
        if (!f.currency.isEmpty() && t.contains(f.currency)) {
            t.remove(f.currency);
            t = t.trimmed();
        }
        // Thousand separators must go before the decimal one is replaced. With '.' and ',',
        // "1.234,5" becomes "1234,5" and then "1234.5"; the other way round both points would be
        // removed, giving "12345". If the two settings are equal, nothing is removed, so that the
        // decimal separator is kept.
        if (!f.thousandSeparator.isEmpty() && f.thousandSeparator != QString(f.decimalSeparator) && t.contains(f.thousandSeparator))
            t.remove(f.thousandSeparator);
        if (f.decimalSeparator != QLatin1Char('.') && t.contains(f.decimalSeparator))
            t.replace(f.decimalSeparator, QLatin1Char('.'));
        // Checked last, on the text with the user's separators already replaced; the message
        // quotes the input as it was typed.
        if (!isNumberShape(t)) {
            *error = QStringLiteral("\"%1\" is not a number").arg(text);
            return {};
        }
        return t;
    }
    case ValueKind::Date:
        return parseDate(text, f, error);
    case ValueKind::Time:
        return parseTime(text, f, error);
    case ValueKind::Timestamp: {
        QString t = text.trimmed();
        if (t == QLatin1String("infinity") || t == QLatin1String("-infinity"))
            return t;
        QString era;
        if (t.endsWith(QLatin1String(" BC"))) {
            era = QStringLiteral(" BC");
            t.chop(3);
        }
        const qsizetype space = t.indexOf(QLatin1Char(' '));
        const QString date = parseDate(space < 0 ? t : t.left(space), f, error);
        if (!error->isEmpty())
            return {};
        // A date alone is accepted and returned without a time being added.
        if (space < 0)
            return date + era;
        const QString time = parseTime(t.mid(space + 1), f, error);
        if (!error->isEmpty())
            return {};
        return date + QLatin1Char(' ') + time + era;
    }
    case ValueKind::Bytea:
    case ValueKind::Text:
        return text;
    }
    return text;
}

// Numbers go out without quotes, so pgText must already be a number in PostgreSQL's spelling, as
// parseValue returns it. The special values are quoted because a bare NaN would be read as a name.
// A null cannot be expressed by the parameters, so the caller has to deal with it beforehand.
QString sqlLiteral(const QString& pgText, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer:
    case ValueKind::Number:
        // A bare -0 is the integer 0, which no float column takes back as -0: quoted, it is
        // read by the column's own type.
        return isSpecialNumber(pgText) || pgText == QLatin1String("-0") ? quoteLiteral(pgText) : pgText;
    case ValueKind::Boolean:
        // Everything other than "t" becomes false, an empty text included.
        return pgText == QLatin1String("t") ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return quoteLiteral(pgText);
    }
}

// Clears row and fills it from one line of COPY text output, stopping at the first newline or
// after size bytes. An empty line still yields one field, empty and not null.
void parseCopyRow(const char* data, int size, PgRow& row)
{
    row.clear();
    QByteArray field;
    // Tells a null from text that looks like one. The bytes \N leave it false, so finish appends a
    // null; \\N decodes to the same two characters, but the doubled backslash sets it, and the
    // field stays text.
    bool escaped = false;
    auto finish = [&] {
        if (field == "\\N" && !escaped)
            row.append(PgValue{QString(), true});
        else
            row.append(PgValue{QString::fromUtf8(field), false});
        field.clear();
        escaped = false;
    };
    for (int i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\t') {
            finish();
        } else if (c == '\n') {
            // A backslash as the very last byte has no partner, fails this test and is kept as an
            // ordinary character.
            break;
        } else if (c == '\\' && i + 1 < size) {
            const char n = data[++i];
            switch (n) {
            case 'N':
                // Null only as the whole field; the output never has it inside one.
                field += "\\N";
                // Continues the outer loop and so skips setting escaped, which is what lets finish
                // recognise the null.
                continue;
            case 't': field += '\t'; break;
            case 'n': field += '\n'; break;
            case 'r': field += '\r'; break;
            case 'b': field += '\b'; break;
            case 'f': field += '\f'; break;
            case 'v': field += '\v'; break;
            default: field += n; break;
            }
            escaped = true;
        } else {
            field += c;
        }
    }
    // The last field has no tab after it and must be closed here.
    finish();
}

// Appends one field to line, with a tab before all but the first; the newline that ends the row is
// left to the caller. With isNull set, value is ignored.
void appendCopyField(QByteArray& line, const QString& value, bool isNull, bool first)
{
    if (!first)
        line += '\t';
    if (isNull) {
        // Written without put, which would double the backslash. A text value of \N does go
        // through put and comes out as \\N, which parseCopyRow reads back as text.
        line += "\\N";
        return;
    }
    // ASCII straight from the UTF-16; the rest, from the first other character, through UTF-8.
    auto put = [&line](char c) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c; break;
        }
    };
    const QChar* data = value.constData();
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c >= 0x80) {
            // Converting everything from here on in one go keeps surrogate pairs together. The
            // bytes still pass through put, because tabs or backslashes may follow; bytes of a
            // non-ASCII character are all 0x80 or above and match none of its cases.
            const QByteArray rest = QStringView(data + i, size - i).toUtf8();
            for (const char b : rest)
                put(b);
            return;
        }
        put(char(c));
    }
}

// True when the number has at most 15 digits, leading zeros apart, which a double holds without
// change. "0.00123" counts 3, while a 16-digit identifier is refused. Trailing zeros count; digits
// of the exponent do not.
bool fitsSpreadsheetNumber(const QString& text)
{
    int digits = 0;
    bool leading = true;
    for (const QChar c : text) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (!c.isDigit() || (leading && c == QLatin1Char('0')))
            continue;
        leading = false;
        ++digits;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && digits <= 15 && std::isfinite(v);
}

namespace {

// A number reduced to what its value is: sign, significant digits without leading or trailing
// zeros, and the power of ten of the first of them. Zero has no digits and no sign.
struct Decimal
{
    bool negative = false;
    QByteArray digits;
    int exponent = 0;
    // Comparing member by member is enough because decimalOf gives equal values the same form:
    // "1.50" and "15e-1" both become digits "15" with exponent 0.
    bool operator==(const Decimal&) const = default;
};

// Expects text that already has a number's shape, as comesBackFromDouble ensures before it calls.
Decimal decimalOf(QStringView t)
{
    Decimal d;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        d.negative = t.at(i++) == QLatin1Char('-');
    qsizetype wholeDigits = 0;
    bool inFraction = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.')) {
            inFraction = true;
        } else if (c.unicode() >= '0' && c.unicode() <= '9') {
            d.digits += char(c.unicode());
            if (!inFraction)
                ++wholeDigits;
        } else {
            break;
        }
    }
    int power = 0;
    // Taken from behind the mark, sign included, and added to the exponent worked out below.
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E')))
        power = t.sliced(i + 1).toInt();
    qsizetype lead = 0;
    while (lead < d.digits.size() && d.digits.at(lead) == '0')
        ++lead;
    d.digits.remove(0, lead);
    while (!d.digits.isEmpty() && d.digits.endsWith('0'))
        d.digits.chop(1);
    // Returns the default value so that a sign or exponent on a zero is dropped: "-0.0" and "0e5"
    // compare equal.
    if (d.digits.isEmpty())
        return Decimal();
    // For "0.0012" the digits read are "00012", with one whole digit and three leading zeros: 1 -
    // 3 - 1 = -3, that is 1.2 times ten to the -3.
    d.exponent = int(wholeDigits - lead - 1) + power;
    return d;
}

} // namespace

bool comesBackFromDouble(const QString& text)
{
    if (!isNumberShape(text))
        return false;
    // Up to 15 significant digits a double gives the same digits back, as long as the number
    // lies well inside its range: a plain text shorter than 300 characters does.
    if (text.size() < 300 && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('E'))) {
        int digits = 0;
        bool leading = true;
        for (const QChar c : text) {
            if (!c.isDigit() || (leading && c == QLatin1Char('0')))
                continue;
            leading = false;
            ++digits;
        }
        // Trailing zeros count too here: past 15 digits the exact comparison below decides.
        if (digits <= 15)
            return true;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Compares values rather than spellings, so "1.50" would match "1.5". 9007199254740993 reads
    // as ...992 and gives false; 9007199254740992 gives true.
    return ok && std::isfinite(value) && decimalOf(doubleText(value)) == decimalOf(text);
}

// Spells the special values as isSpecialNumber expects them, so the result can go on to
// formatValue or sqlLiteral.
QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Up to 1e21 an integral double is spelt in full without losing a digit: its decimal
    // expansion is exact.
    if (std::trunc(value) == value && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    // The fewest digits that read back as the same double: 0.1 stays "0.1" instead of showing its
    // binary remainder.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Takes milliseconds since midnight, not negative. 3723004 gives 1 hour, 62 % 60 = 2 minutes, 3723
// % 60 = 3 seconds and 4 ms: "01:02:03.004". Hours are not wrapped, so 86400000 gives "24:00:00".
QString timeOfDayText(qint64 ms)
{
    QString t = QStringLiteral("%1:%2:%3")
                    .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                    .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                    .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'));
    // A whole second gets no fraction; otherwise three digits are needed, as 4 ms without padding
    // would read as four tenths.
    if (ms % 1000)
        t += QStringLiteral(".%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    return t;
}
