/*
 * Turns cell texts into typed values and uses them for two jobs: filtering records with an
 * SQL-like expression and sorting records by one column. A filter goes from text to tokens to a
 * tree of nodes once, in Parse; Passes then walks that tree for one record, fetching cells through
 * a callback. Sorting makes one 64-bit key per non-null cell and reads cells again only when keys
 * tie and the class needs it. Both jobs pick their comparison from the column's type id through
 * GridValueClass and share the number, Boolean and date parsers.
 */
#include "uGridRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// The only type id whose filter comparisons are exact; 700 and 701 are also of class Number, but a
// filter compares them as doubles.
constexpr unsigned int NumericOid = 1700;
}

// An id that is not listed falls to Text, which accepts whatever the cell holds, so an unknown
// type can still be filtered and sorted.
TGridValueClass GridValueClass(unsigned int typeOid)
{
    switch (typeOid) {
    case 20: case 21: case 23: case 26:
        return TGridValueClass::Integer;
    case 700: case 701: case 1700:
        return TGridValueClass::Number;
    case 16:
        return TGridValueClass::Boolean;
    case 1082: case 1114: case 1184:
        return TGridValueClass::DateTime;
    default:
        return TGridValueClass::Text;
    }
}

namespace {

// Succeeds only when the whole text is one number that fits 64 bits: "12a", " 12", "+12" and an
// empty text fail. A failed call may still have written *v ("12a" leaves 12), so the result must
// be tested before the value is used.
bool parseInt(QByteArrayView t, qint64* v)
{
    const char* b = t.data();
    const char* e = b + t.size();
    auto r = std::from_chars(b, e, *v);
    return r.ec == std::errc() && r.ptr == e && b != e;
}

bool parseDouble(QByteArrayView t, double* v)
{
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (b != e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, *v);
    return r.ec == std::errc() && r.ptr == e && b != e;
}

// NaN above every number, -0 equal to 0.
int compareDoubles(double a, double b)
{
    // Plain comparisons with NaN are all false, so without this step NaN would come out equal to
    // every number and the order would not be consistent.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) ? (std::isnan(b) ? 0 : 1) : -1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool parseBool(QByteArrayView t, bool* v)
{
    const QByteArray s = t.toByteArray().trimmed().toLower();
    if (s == "t" || s == "true") {
        *v = true;
        return true;
    }
    if (s == "f" || s == "false") {
        *v = false;
        return true;
    }
    return false;
}

// Counts days from 1970-01-01, with negative results before it. The year is taken to start in
// March, so the leap day comes last and month lengths follow one formula. For 1970-01-01: y
// becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down; yoe then
    // stays within 0 to 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// Reads digits at p; the count read goes to n.
qint64 digits(const char*& p, const char* e, int* n)
{
    qint64 v = 0;
    *n = 0;
    // Stops at the first character that is not a digit and leaves p there. Callers check n to
    // enforce field widths, since a result of 0 alone does not tell "0" from no digits at all.
    while (p < e && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        ++p;
        ++*n;
    }
    return v;
}

} // namespace

// For callers that need only the instant; *micros is left untouched when the text does not parse.
bool ParseGridDateTime(QByteArrayView text, qint64* micros, bool dayFirst)
{
    TGridMoment m;
    if (!ParseGridMoment(text, &m, dayFirst))
        return false;
    *micros = m.instant;
    return true;
}

// Yields two readings in microseconds since 1970: shown is the clock as written, instant is the
// same moment with the offset taken off. "2024-01-01 01:00:00+01" has shown at 01:00 and instant
// at 00:00. Without an offset both are equal and zoned is false. When parsing fails, *moment is
// not written.
bool ParseGridMoment(QByteArrayView text, TGridMoment* moment, bool dayFirst)
{
    const char* p = text.data();
    const char* e = p + text.size();
    while (p < e && *p == ' ')
        ++p;
    while (e > p && e[-1] == ' ')
        --e;
    const QByteArrayView all(p, e - p);
    // The two infinities take the ends of the 64-bit range, so they compare below and above
    // ordinary dates without special cases elsewhere.
    if (all == "infinity" || all == "-infinity") {
        moment->instant = moment->shown = all == "infinity" ? std::numeric_limits<qint64>::max()
                                                            : std::numeric_limits<qint64>::min();
        moment->zoned = false;
        return true;
    }
    int n = 0;
    qint64 y = 0, mo = 0, d = 0;
    // The width of the first number and the character after it choose the layout: one or two
    // digits and a slash mean day first, four or more digits and a dash mean year first. A
    // year-first text is therefore still read when dayFirst is set.
    const qint64 first = digits(p, e, &n);
    if (dayFirst && n >= 1 && n <= 2 && p < e && *p == '/') {
        d = first;
        ++p;
        mo = digits(p, e, &n);
        if (n < 1 || n > 2 || p >= e || *p != '/')
            return false;
        ++p;
        // The year is taken as written, with no century added: "3/4/24" is 3 April of the year 24.
        y = digits(p, e, &n);
        if (n < 1)
            return false;
    } else {
        // Four digits are the minimum, not the exact width, so years beyond 9999 are read too.
        if (n < 4 || p >= e || *p != '-')
            return false;
        y = first;
        ++p;
        mo = digits(p, e, &n);
        if (n != 2 || p >= e || *p != '-')
            return false;
        ++p;
        d = digits(p, e, &n);
        if (n != 2)
            return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31)
        return false;
    qint64 time = 0;
    qint64 offset = 0;
    bool zoned = false;
    // A date before Christ without a time: "0100-01-01 BC".
    const bool dateOnlyBc = QByteArrayView(p, e - p) == " BC";
    // Without the dateOnlyBc test, the space before "BC" would be taken for the separator before a
    // time, and the missing hour would reject the text.
    if (!dateOnlyBc && p < e && (*p == ' ' || *p == 'T')) {
        ++p;
        const qint64 h = digits(p, e, &n);
        if (n < 1 || n > 2 || p >= e || *p != ':')
            return false;
        ++p;
        const qint64 mi = digits(p, e, &n);
        if (n != 2)
            return false;
        qint64 s = 0;
        qint64 frac = 0;
        // Seconds may be left out, so "12:30" is a full time; a fraction is looked for only after
        // seconds.
        if (p < e && *p == ':') {
            ++p;
            s = digits(p, e, &n);
            if (n != 2)
                return false;
            if (p < e && *p == '.') {
                ++p;
                const char* start = p;
                frac = digits(p, e, &n);
                // Brings the fraction to exactly six digits: "5" becomes 500000, while "1234567"
                // is cut to 123456, not rounded.
                for (int i = int(p - start); i < 6; ++i)
                    frac *= 10;
                for (int i = int(p - start); i > 6; --i)
                    frac /= 10;
            }
        }
        // Hour 24 and second 60 are let through; the sum below carries them over, so 24:00:00
        // becomes midnight of the next day.
        if (h > 24 || mi > 59 || s > 60)
            return false;
        time = ((h * 60 + mi) * 60 + s) * 1000000 + frac;
        // A timestamptz ends in its offset: +01, -03:30, +05:53:28 (old local mean times).
        if (p < e && (*p == '+' || *p == '-')) {
            // The sign is held back until the whole offset is summed, so that it also covers
            // minutes and seconds: "-03:30" gives 10800 + 1800 = 12600 seconds, then -12600.
            // Subtracting that offset puts the instant three and a half hours after the clock
            // shown.
            const qint64 sign = *p == '-' ? -1 : 1;
            ++p;
            qint64 seconds = digits(p, e, &n) * 3600;
            if (n < 1 || n > 2)
                return false;
            // Minutes, then seconds, each optional; a colon commits to exactly two digits after
            // it.
            for (qint64 unit : {60, 1}) {
                if (p >= e || *p != ':')
                    break;
                ++p;
                seconds += digits(p, e, &n) * unit;
                if (n != 2)
                    return false;
            }
            offset = sign * seconds * 1000000;
            zoned = true;
        }
    }
    bool bc = false;
    if (p < e && QByteArrayView(p, e - p) == " BC") {
        bc = true;
        p = e;
    }
    // Anything left over makes the text invalid, so a date followed by stray characters is not
    // half accepted.
    if (p != e)
        return false;
    // The day count has a year 0, which stands for 1 BC; 100 BC becomes -99.
    if (bc)
        y = 1 - y;
    moment->shown = daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400000000LL + time;
    moment->instant = moment->shown - offset;
    moment->zoned = zoned;
    return true;
}

namespace {

// A plain decimal ("-12.50", "3", ".5"): its sign, whole digits without leading zeros and
// fraction digits without trailing ones. False for anything else (an exponent, NaN, Infinity).
bool decimalParts(QByteArrayView t, bool* negative, QByteArrayView* whole, QByteArrayView* frac)
{
    *negative = t.startsWith('-');
    if (t.startsWith('-') || t.startsWith('+'))
        t = t.sliced(1);
    // The results are views into the caller's text, which must outlive them; nothing is copied.
    const qsizetype dot = t.indexOf('.');
    *whole = dot < 0 ? t : t.first(dot);
    *frac = dot < 0 ? QByteArrayView() : t.sliced(dot + 1);
    // Rejects "." and a lone sign. This has to come before zeros are stripped, because "0" also
    // ends with both parts empty and is valid.
    if (whole->isEmpty() && frac->isEmpty())
        return false;
    for (QByteArrayView part : {*whole, *frac})
        for (const char c : part)
            if (c < '0' || c > '9')
                return false;
    // With leading zeros gone, the longer whole part is the larger number, which compareDecimals
    // relies on.
    while (!whole->isEmpty() && whole->front() == '0')
        *whole = whole->sliced(1);
    // Trailing zeros go so that 1.5 and 1.50 have the same digits.
    while (!frac->isEmpty() && frac->back() == '0')
        frac->chop(1);
    if (whole->isEmpty() && frac->isEmpty())
        *negative = false; // -0 is 0
    return true;
}

// Expects parts as decimalParts leaves them. It orders the magnitudes by length of the whole part,
// then its digits, then the fraction, and reverses the result when both are negative.
int compareDecimals(bool negA, QByteArrayView wa, QByteArrayView fa, bool negB, QByteArrayView wb, QByteArrayView fb)
{
    if (negA != negB)
        return negA ? -1 : 1;
    int c = 0;
    if (wa.size() != wb.size())
        c = wa.size() < wb.size() ? -1 : 1;
    else if (int m = wa.isEmpty() ? 0 : std::memcmp(wa.data(), wb.data(), size_t(wa.size())))
        c = m < 0 ? -1 : 1;
    else {
        // Fractions compare from the left over their common length; if that is equal, the longer
        // one is larger, because its extra digits do not end in zero. So .12 is below .125, while
        // .5 is above .25.
        const qsizetype n = qMin(fa.size(), fb.size());
        const int f = n ? std::memcmp(fa.data(), fb.data(), size_t(n)) : 0;
        c = f ? (f < 0 ? -1 : 1) : (fa.size() < fb.size() ? -1 : (fa.size() > fb.size() ? 1 : 0));
    }
    return negA ? -c : c;
}

} // namespace

// A text that is not a number sorts below all numbers and equal to another such text. With exact
// set, digits decide what doubles cannot: 9007199254740993 and 9007199254740992 round to the same
// double, yet the first compares greater.
int CompareGridNumbers(QByteArrayView a, QByteArrayView b, bool exact)
{
    double da = 0, db = 0;
    const bool okA = parseDouble(a, &da), okB = parseDouble(b, &db);
    if (!okA || !okB)
        return okA == okB ? 0 : (okA ? -1 : 1);
    const int byDouble = compareDoubles(da, db);
    // Rounding to the nearest double keeps the order, so two different doubles already tell it.
    if (!exact || byDouble != 0)
        return byDouble;
    bool negA = false, negB = false;
    QByteArrayView wa, fa, wb, fb;
    // NaN, infinities and exponent forms have no plain digits to compare, so the tie between the
    // doubles stands.
    if (!decimalParts(a, &negA, &wa, &fa) || !decimalParts(b, &negB, &wb, &fb))
        return byDouble;
    return compareDecimals(negA, wa, fa, negB, wb, fb);
}

// ---------------------------------------------------------------------------------------------
// Filter

namespace {

// SQL's three-valued logic: a comparison with NULL is Unknown, and Passes keeps a record only on
// True.
enum class Tri { False, True, Unknown };

Tri notTri(Tri t)
{
    // Unknown stays Unknown, so putting NOT in front of a comparison with NULL does not let the
    // record through.
    return t == Tri::Unknown ? t : (t == Tri::True ? Tri::False : Tri::True);
}

// LIKE on UTF-8 bytes: % any run, _ one character, \ escapes the next character.
bool likeMatch(const char* s, const char* se, const char* p, const char* pe)
{
    while (p < pe) {
        if (*p == '%') {
            while (p < pe && *p == '%')
                ++p;
            // A trailing % takes whatever is left, including nothing, so there is no need to try
            // each position.
            if (p == pe)
                return true;
            // Tries the rest of the pattern at each character start, from the shortest run upward,
            // by recursion.
            for (const char* t = s; t <= se; ++t) {
                // The bound is tested first because t can reach se, where there is no byte to
                // read.
                if (t < se && (uchar(*t) & 0xC0) == 0x80)
                    continue; // inside a character
                if (likeMatch(t, se, p, pe))
                    return true;
            }
            return false;
        }
        // Pattern is left but text is not. A % was handled above, so "a%" still matches "a", while
        // "a_" does not.
        if (s >= se)
            return false;
        if (*p == '_') {
            ++p;
            ++s;
            // Skips the continuation bytes, so that _ takes a whole UTF-8 character and not just
            // its first byte.
            while (s < se && (uchar(*s) & 0xC0) == 0x80)
                ++s;
            continue;
        }
        // After this step the escaped character is compared literally, even if it is % or _. A
        // backslash at the very end of the pattern stands for itself.
        if (*p == '\\' && p + 1 < pe)
            ++p;
        if (*p != *s)
            return false;
        ++p;
        ++s;
    }
    return s == se;
}

struct Operand
{
    // Index into the column list given to Parse. The same index is handed to the value callback,
    // so both must number the columns alike.
    int column = -1;      // -1: a literal
    bool isString = false;
    bool isNumber = false;
    bool isBool = false;
    QByteArray text;      // the literal as text
};

// A literal made ready for one class of comparison.
struct Typed
{
    bool ok = false;
    qint64 i = 0;
    double d = 0;
    bool b = false;
    // For integers, false means that the value is only in d, as for 2.5 or a number too large for
    // 64 bits.
    bool integral = false;
    qint64 shown = 0;   // a date or time: the clock as written (i is its instant)
    bool zoned = false;
};

// Fills only the fields its class uses; the others keep their defaults, and ok tells whether the
// text parsed. Number fills d only as a check, since its comparison goes back to the text.
Typed typedValue(TGridValueClass cls, QByteArrayView t, bool dayFirst)
{
    Typed v;
    switch (cls) {
    case TGridValueClass::Integer:
        // Falling back to a double lets an integer column be compared with a fraction, as in "id <
        // 2.5".
        if (parseInt(t, &v.i)) {
            v.integral = true;
            v.d = double(v.i);
            v.ok = true;
        } else if (parseDouble(t, &v.d)) {
            v.ok = true;
        }
        break;
    case TGridValueClass::Number:
        v.ok = parseDouble(t, &v.d);
        break;
    case TGridValueClass::Boolean:
        v.ok = parseBool(t, &v.b);
        break;
    case TGridValueClass::DateTime: {
        TGridMoment m;
        v.ok = ParseGridMoment(t, &m, dayFirst) || (dayFirst && ParseGridMoment(t, &m, false));
        v.i = m.instant;
        v.shown = m.shown;
        v.zoned = m.zoned;
        v.integral = true;
        break;
    }
    case TGridValueClass::Text:
        v.ok = true;
        break;
    }
    return v;
}

int cmpTyped(TGridValueClass cls, const Typed& a, const Typed& b, QByteArrayView ta, QByteArrayView tb, bool exact)
{
    switch (cls) {
    case TGridValueClass::Integer:
        // Whole numbers compare as 64-bit values, because doubles would merge neighbours above
        // 2^53. If either side has a fraction, both meet as doubles: 3 against 2.5 gives 1.
        if (a.integral && b.integral)
            return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        return a.d < b.d ? -1 : (a.d > b.d ? 1 : 0);
    case TGridValueClass::Number:
        return CompareGridNumbers(ta, tb, exact);
    case TGridValueClass::Boolean:
        return int(a.b) - int(b.b);
    case TGridValueClass::DateTime: {
        // Two instants compare as such; a value without offset meets the other's clock.
        const qint64 x = a.zoned && b.zoned ? a.i : a.shown;
        const qint64 y = a.zoned && b.zoned ? b.i : b.shown;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TGridValueClass::Text: {
        // Filters compare text by bytes, with a prefix below the longer text; SortGridRecords uses
        // the locale's collation, so the two orders can differ.
        const int c = std::memcmp(ta.data(), tb.data(), size_t(qMin(ta.size(), tb.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return ta.size() < tb.size() ? -1 : (ta.size() > tb.size() ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

// One node of the parsed expression, owning its children. Or and And use both children and Not
// only the left; the leaves use the operands instead. The fields from cls on matter only to
// Compare, and the parser fills them once so that literals are not parsed again for each record.
struct TGridFilter::Node
{
    enum Kind { Or, And, Not, Compare, Like, IsNull };
    Kind kind = Compare;
    std::unique_ptr<Node> left, right;
    Operand a, b;
    QByteArray op;  // = <> < <= > >=
    bool negated = false; // NOT LIKE, IS NOT NULL
    TGridValueClass cls = TGridValueClass::Text;
    bool exact = false; // numeric: compared digit by digit, as the server does
    Typed literalA, literalB; // ready when the operand is a literal

    Tri eval(int record, const TGridValueAt& at) const
    {
        switch (kind) {
        case Or: {
            const Tri l = left->eval(record, at);
            // True settles an OR whatever the other side is, so the right side and its cell reads
            // are skipped. Unknown does not settle it: Unknown OR True is True.
            if (l == Tri::True)
                return l;
            const Tri r = right->eval(record, at);
            if (r == Tri::True)
                return r;
            return l == Tri::Unknown || r == Tri::Unknown ? Tri::Unknown : Tri::False;
        }
        case And: {
            const Tri l = left->eval(record, at);
            // The mirror of OR: False settles it, and Unknown AND False is False.
            if (l == Tri::False)
                return l;
            const Tri r = right->eval(record, at);
            if (r == Tri::False)
                return r;
            return l == Tri::Unknown || r == Tri::Unknown ? Tri::Unknown : Tri::True;
        }
        case Not:
            return notTri(left->eval(record, at));
        case IsNull: {
            bool null = false;
            QByteArray scratch;
            if (a.column >= 0)
                at(record, a.column, &null, scratch);
            // The inequality acts as an exclusive or: for IS NOT NULL negated is true, so a null
            // cell gives False and a filled one True.
            return (null != negated) ? Tri::True : Tri::False;
        }
        case Like: {
            bool nullA = false, nullB = false;
            // Two buffers, because both views are in use at the same time and each read is handed
            // its own.
            QByteArray sa, sb;
            const QByteArrayView ta = a.column >= 0 ? at(record, a.column, &nullA, sa) : QByteArrayView(a.text);
            const QByteArrayView tb = b.column >= 0 ? at(record, b.column, &nullB, sb) : QByteArrayView(b.text);
            // Comes before negated is applied, so NOT LIKE on a null cell is Unknown as well, not
            // True.
            if (nullA || nullB)
                return Tri::Unknown;
            const bool m = likeMatch(ta.data(), ta.data() + ta.size(), tb.data(), tb.data() + tb.size());
            return (m != negated) ? Tri::True : Tri::False;
        }
        case Compare: {
            bool nullA = false, nullB = false;
            QByteArray sa, sb;
            const QByteArrayView ta = a.column >= 0 ? at(record, a.column, &nullA, sa) : QByteArrayView(a.text);
            const QByteArrayView tb = b.column >= 0 ? at(record, b.column, &nullB, sb) : QByteArrayView(b.text);
            if (nullA || nullB)
                return Tri::Unknown;
            // Cells are read without the day-first form, which is for typed literals only. With
            // two columns, both are read as the class of the left one.
            const Typed va = a.column >= 0 ? typedValue(cls, ta, false) : literalA;
            const Typed vb = b.column >= 0 ? typedValue(cls, tb, false) : literalB;
            // A cell that does not parse as the comparison's class counts like NULL, so its record
            // fails this test, with or without a NOT in front.
            if (!va.ok || !vb.ok)
                return Tri::Unknown;
            const int c = cmpTyped(cls, va, vb, ta, tb, exact);
            bool r = false;
            if (op == "=")
                r = c == 0;
            else if (op == "<>")
                r = c != 0;
            else if (op == "<")
                r = c < 0;
            else if (op == "<=")
                r = c <= 0;
            else if (op == ">")
                r = c > 0;
            else
                r = c >= 0;
            return r ? Tri::True : Tri::False;
        }
        }
        return Tri::Unknown;
    }
};

// Placed below Node's definition because a unique_ptr can delete only a complete type.
TGridFilter::~TGridFilter() = default;

namespace {

struct Token
{
    enum Kind { End, Name, QuotedName, String, Number, Op, LParen, RParen };
    Kind kind = End;
    // Quoted tokens hold their content without the quotes; the End token holds a phrase for error
    // messages.
    QString text;
    int position = 0; // 1-based
};

// Recursive descent, one method per precedence level: parseOr calls parseAnd, then parseNot, then
// parsePrimary. Tokens and position are never reset, so an object serves for one parse.
class FilterParser
{
public:
    FilterParser(const QString& text, const QList<TGridFilterColumn>& columns) : m_text(text), m_columns(columns) {}

    // Errors at any depth are thrown as a QString by fail and caught here, so the methods below
    // need no error returns. On failure the result is null and *error holds the reason.
    std::unique_ptr<TGridFilter::Node> parse(QString* error)
    {
        try {
            tokenize();
            auto node = parseOr();
            // The grammar stops at the first token it cannot use; without this check "a = 1 b"
            // would pass with its tail ignored.
            if (peek().kind != Token::End)
                fail(QStringLiteral("unexpected \"%1\" at position %2").arg(peek().text).arg(peek().position));
            return node;
        } catch (const QString& reason) {
            *error = reason;
            return nullptr;
        }
    }

private:
    // Being noreturn, it can end a switch case or a function without a break or return after it.
    [[noreturn]] void fail(const QString& reason) { throw reason; }

    void tokenize()
    {
        const QString& s = m_text;
        int i = 0;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.position = i + 1;
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const QChar q = c;
                QString v;
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    if (s.at(i) == q) {
                        // A doubled quote inside quotes stands for one quote: 'it''s' yields it's.
                        if (i + 1 < s.size() && s.at(i + 1) == q) {
                            v += q;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    v += s.at(i++);
                }
                if (!closed)
                    fail(q == QLatin1Char('\'') ? QStringLiteral("unterminated string at position %1").arg(t.position)
                                                : QStringLiteral("unterminated name at position %1").arg(t.position));
                t.kind = q == QLatin1Char('\'') ? Token::String : Token::QuotedName;
                t.text = v;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < s.size() && s.at(i + 1).isDigit())
                       || (c == QLatin1Char('-') && i + 1 < s.size() && (s.at(i + 1).isDigit() || s.at(i + 1) == QLatin1Char('.'))
                           && prevAllowsSign())) {
                int j = i + 1;
                // There is no exponent form: 1e5 becomes the number 1 and the name e5, which the
                // parser then rejects.
                while (j < s.size() && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                    ++j;
                t.kind = Token::Number;
                t.text = s.mid(i, j - i);
                bool ok = false;
                t.text.toDouble(&ok);
                if (!ok || t.text.count(QLatin1Char('.')) > 1)
                    fail(QStringLiteral("invalid number \"%1\" at position %2").arg(t.text).arg(t.position));
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i + 1;
                while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_') || s.at(j) == QLatin1Char('$')))
                    ++j;
                t.kind = Token::Name;
                t.text = s.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                t.kind = c == QLatin1Char('(') ? Token::LParen : Token::RParen;
                t.text = c;
                ++i;
            } else if (QStringLiteral("=<>!").contains(c)) {
                int j = i + 1;
                // Takes the second character together with the first where it can, so <> does not
                // split into < and >.
                if (j < s.size() && (s.at(j) == QLatin1Char('=') || (c == QLatin1Char('<') && s.at(j) == QLatin1Char('>'))))
                    ++j;
                t.kind = Token::Op;
                t.text = s.mid(i, j - i);
                if (t.text == QLatin1String("!"))
                    fail(QStringLiteral("unexpected \"!\" at position %1").arg(t.position));
                // Both spellings become one, so that eval has a single form to test.
                if (t.text == QLatin1String("!="))
                    t.text = QStringLiteral("<>");
                i = j;
            } else {
                fail(QStringLiteral("unexpected \"%1\" at position %2").arg(c).arg(t.position));
            }
            m_tokens << t;
        }
        Token end;
        // This closing token lets peek work without a bounds check. Only operand can step past it,
        // and it then throws before anything peeks again.
        end.position = int(s.size()) + 1;
        end.text = QStringLiteral("end of expression");
        m_tokens << end;
    }

    // A minus is a sign only where a value may start, as in "a = -1" or "(-1 < a)". After a column
    // name, as in "a -1", it is an unexpected character, since there is no subtraction. It looks
    // at the last stored token, so it must run before the current one is appended.
    bool prevAllowsSign() const
    {
        if (m_tokens.isEmpty())
            return true;
        const Token& p = m_tokens.last();
        return p.kind == Token::Op || p.kind == Token::LParen || (p.kind == Token::Name && isKeyword(p.text));
    }

    // These words cannot be bare column names; a column called "like" has to be written in double
    // quotes, which makes a QuotedName that keyword() does not match.
    static bool isKeyword(const QString& w)
    {
        static const QStringList words = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
                                          QStringLiteral("like"), QStringLiteral("is"), QStringLiteral("null"),
                                          QStringLiteral("true"), QStringLiteral("false")};
        return words.contains(w.toLower());
    }

    const Token& peek() const { return m_tokens.at(m_pos); }
    Token next() { return m_tokens.at(m_pos++); }
    // Moves on only when the word matches, so callers can use it as a test and try something else
    // after a false.
    bool keyword(const char* w)
    {
        if (peek().kind == Token::Name && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            ++m_pos;
            return true;
        }
        return false;
    }

    std::unique_ptr<TGridFilter::Node> parseOr()
    {
        auto l = parseAnd();
        // Each round makes the tree so far the left child, so "a or b or c" groups as (a or b) or
        // c and is evaluated from left to right.
        while (keyword("or")) {
            auto n = std::make_unique<TGridFilter::Node>();
            n->kind = TGridFilter::Node::Or;
            n->left = std::move(l);
            n->right = parseAnd();
            l = std::move(n);
        }
        return l;
    }

    std::unique_ptr<TGridFilter::Node> parseAnd()
    {
        auto l = parseNot();
        while (keyword("and")) {
            auto n = std::make_unique<TGridFilter::Node>();
            n->kind = TGridFilter::Node::And;
            n->left = std::move(l);
            n->right = parseNot();
            l = std::move(n);
        }
        return l;
    }

    std::unique_ptr<TGridFilter::Node> parseNot()
    {
        // NOT binds tighter than AND: "not a = 1 and b = 2" means (not a = 1) and b = 2. The
        // recursion allows repeated NOTs.
        if (keyword("not")) {
            auto n = std::make_unique<TGridFilter::Node>();
            n->kind = TGridFilter::Node::Not;
            n->left = parseNot();
            return n;
        }
        return parsePrimary();
    }

    std::unique_ptr<TGridFilter::Node> parsePrimary()
    {
        // Parentheses enclose whole conditions, not single operands: "(a) = 1" fails because an
        // operator is expected after a.
        if (peek().kind == Token::LParen) {
            next();
            auto n = parseOr();
            if (peek().kind != Token::RParen)
                fail(QStringLiteral("\")\" expected at position %1").arg(peek().position));
            next();
            return n;
        }
        auto n = std::make_unique<TGridFilter::Node>();
        n->a = operand();
        if (keyword("is")) {
            n->kind = TGridFilter::Node::IsNull;
            n->negated = keyword("not");
            if (!keyword("null"))
                fail(QStringLiteral("NULL expected at position %1").arg(peek().position));
            if (n->a.column < 0)
                fail(QStringLiteral("IS NULL needs a column"));
            return n;
        }
        // A NOT at this place can only belong to NOT LIKE; once it is consumed, anything but LIKE
        // is an error.
        const bool notLike = keyword("not");
        if (keyword("like")) {
            n->kind = TGridFilter::Node::Like;
            n->negated = notLike;
            n->b = operand();
            return n;
        }
        if (notLike)
            fail(QStringLiteral("LIKE expected at position %1").arg(peek().position));
        if (peek().kind != Token::Op)
            fail(peek().kind == Token::End ? QStringLiteral("an operator was expected at the end of the expression")
                                           : QStringLiteral("an operator was expected at position %1, not \"%2\"")
                                                 .arg(peek().position)
                                                 .arg(peek().text));
        n->kind = TGridFilter::Node::Compare;
        n->op = next().text.toLatin1();
        n->b = operand();
        // The comparison takes the type of its column (the left one when both are columns).
        const Operand& typed = n->a.column >= 0 ? n->a : n->b;
        if (typed.column >= 0) {
            // In "5 < age" the column is on the right, so its type rules. Two literals of one kind
            // compare as numbers or Booleans; a mixed pair such as 1 = '1' stays Text and compares
            // the written characters.
            n->cls = GridValueClass(m_columns.at(typed.column).type);
            n->exact = m_columns.at(typed.column).type == NumericOid;
        }
        else if (n->a.isNumber && n->b.isNumber)
            n->cls = TGridValueClass::Number;
        else if (n->a.isBool && n->b.isBool)
            n->cls = TGridValueClass::Boolean;
        // Literals are checked now, so a bad one such as 'abc' against an integer column is
        // reported to the user instead of making each record Unknown.
        for (Operand* o : {&n->a, &n->b}) {
            if (o->column >= 0)
                continue;
            // Literals may be written day first: '3/4/2024' is 3 April.
            Typed v = typedValue(n->cls, o->text, true);
            if (!v.ok) {
                const QString shown = o->isString ? QStringLiteral("'%1'").arg(QString::fromUtf8(o->text))
                                                  : QString::fromUtf8(o->text);
                switch (n->cls) {
                case TGridValueClass::Integer:
                case TGridValueClass::Number:
                    fail(QStringLiteral("%1 is not a number").arg(shown));
                case TGridValueClass::Boolean:
                    fail(QStringLiteral("%1 is not a Boolean").arg(shown));
                case TGridValueClass::DateTime:
                    fail(QStringLiteral("%1 is not a date").arg(shown));
                case TGridValueClass::Text:
                    break;
                }
            }
            (o == &n->a ? n->literalA : n->literalB) = v;
        }
        return n;
    }

    Operand operand()
    {
        const Token t = next();
        Operand o;
        switch (t.kind) {
        case Token::String:
            o.isString = true;
            o.text = t.text.toUtf8();
            return o;
        case Token::Number:
            o.isNumber = true;
            o.text = t.text.toUtf8();
            return o;
        case Token::QuotedName:
            // A quoted name must match in case; a bare one, further down, ignores case and takes
            // the first column that fits.
            for (int i = 0; i < m_columns.size(); ++i)
                if (m_columns.at(i).name == t.text) {
                    o.column = i;
                    return o;
                }
            fail(QStringLiteral("there is no column \"%1\"").arg(t.text));
        case Token::Name: {
            const QString w = t.text.toLower();
            // Has to come before the keyword check, because true and false are keywords too but
            // valid as values.
            if (w == QLatin1String("true") || w == QLatin1String("false")) {
                o.isBool = true;
                o.text = w.toLatin1();
                return o;
            }
            if (isKeyword(w))
                fail(QStringLiteral("unexpected \"%1\" at position %2").arg(t.text).arg(t.position));
            for (int i = 0; i < m_columns.size(); ++i)
                if (m_columns.at(i).name.compare(t.text, Qt::CaseInsensitive) == 0) {
                    o.column = i;
                    return o;
                }
            fail(QStringLiteral("there is no column %1").arg(t.text));
        }
        case Token::End:
            fail(QStringLiteral("the expression ends too soon"));
        default:
            fail(QStringLiteral("unexpected \"%1\" at position %2").arg(t.text).arg(t.position));
        }
    }

    QString m_text;
    QList<TGridFilterColumn> m_columns;
    QList<Token> m_tokens;
    int m_pos = 0;
};

} // namespace

// Returns null when the expression is invalid, which includes an empty one; error may be null if
// the caller does not want the reason.
std::shared_ptr<const TGridFilter> TGridFilter::Parse(const QString& expression,
                                                      const QList<TGridFilterColumn>& columns, QString* error)
{
    // The parser writes through its pointer without a check, so it gets a local string and not the
    // caller's pointer.
    QString reason;
    FilterParser parser(expression, columns);
    std::unique_ptr<Node> root = parser.parse(&reason);
    if (!root) {
        if (error)
            *error = reason;
        return nullptr;
    }
    std::shared_ptr<TGridFilter> f(new TGridFilter);
    f->m_expression = expression;
    f->m_root = std::move(root);
    return f;
}

bool TGridFilter::Passes(int record, const TGridValueAt& valueAt) const
{
    // Unknown counts as not passing: a record with a null a is dropped by "a = 1" and by "not a =
    // 1" alike.
    return m_root && m_root->eval(record, valueAt) == Tri::True;
}

// ---------------------------------------------------------------------------------------------
// Sort

namespace {

// Flipping the sign bit makes unsigned order equal signed order: -1 becomes 0x7FFFFFFFFFFFFFFF and
// 0 becomes 0x8000000000000000.
quint64 biased(qint64 v)
{
    return quint64(v) ^ (quint64(1) << 63);
}

quint64 doubleKey(double d)
{
    // The highest key puts NaN above infinity, in line with compareDoubles.
    if (std::isnan(d))
        return std::numeric_limits<quint64>::max();
    if (d == 0)
        d = 0; // -0 sorts with 0
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // Positive doubles already order by their bits and only need to rise above the negatives.
    // Negative ones grow in bits as they fall in value, so all their bits are inverted.
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

// The text must end in a zero byte, since strxfrm reads up to one. The buffer belongs to the
// caller and keeps its grown size from one text to the next.
quint64 textKey(QByteArrayView t, QByteArray& buffer)
{
    // The first eight bytes of the collation's transform order like the texts (strxfrm keeps
    // strcmp of its output equal to strcoll of its input).
    size_t need = std::strxfrm(buffer.data(), t.data(), size_t(buffer.size()));
    // The returned length leaves out the closing zero, so a length equal to the buffer size did
    // not fit either.
    if (need >= size_t(buffer.size())) {
        buffer.resize(qsizetype(need + 1));
        std::strxfrm(buffer.data(), t.data(), size_t(buffer.size()));
    }
    quint64 k = 0;
    // The first byte goes to the top so that comparing keys compares bytes in order; missing bytes
    // count as zero, which puts a prefix before the longer text.
    for (size_t i = 0; i < 8; ++i)
        k = (k << 8) | (i < need ? uchar(buffer.at(qsizetype(i))) : 0);
    return k;
}

// Twelve bytes, not sixteen: ten million rows sort with 40 MB less.
#pragma pack(push, 4)
struct SortItem
{
    quint64 key;
    // At first an index into records, which keeps ties in their incoming order; after the sort it
    // is overwritten with the record number itself.
    qint32 position;
};
#pragma pack(pop)
static_assert(sizeof(SortItem) == 12);

} // namespace

// Nulls come last in both directions, and equal values keep their incoming order. Records 7, 3, 9
// with values 5, null, 2 give 9, 7, 3 ascending and 7, 9, 3 descending.
std::vector<int> SortGridRecords(std::vector<int> records, int column, unsigned int typeOid, bool descending,
                                 const TGridValueAt& valueAt)
{
    const TGridValueClass cls = GridValueClass(typeOid);
    std::vector<SortItem> items;
    items.reserve(records.size());
    std::vector<int> nulls;
    QByteArray scratch;
    QByteArray buffer(256, '\0');
    // Values whose key cannot say it all are compared in full on a tie: text beyond the first
    // eight bytes, numbers beyond a double, texts that do not parse as their type.
    const bool fullOnTie = cls == TGridValueClass::Text || cls == TGridValueClass::Number;
    for (size_t i = 0; i < records.size(); ++i) {
        bool null = false;
        const QByteArrayView t = valueAt(records[i], column, &null, scratch);
        if (null) {
            nulls.push_back(records[i]);
            continue;
        }
        // An integer or date cell that does not parse keeps this key, the lowest one, and so comes
        // first in ascending order.
        quint64 key = 0;
        switch (cls) {
        case TGridValueClass::Integer: {
            qint64 v = 0;
            double d = 0;
            if (parseInt(t, &v))
                key = biased(v);
            else if (parseDouble(t, &d))
                key = biased(qint64(d));
            break;
        }
        case TGridValueClass::Number: {
            double d = 0;
            parseDouble(t, &d);
            key = doubleKey(d);
            break;
        }
        case TGridValueClass::Boolean: {
            bool b = false;
            parseBool(t, &b);
            key = b ? 1 : 0;
            break;
        }
        case TGridValueClass::DateTime: {
            qint64 v = 0;
            // Dates sort by instant, so 01:00+01 and 00:00+00 on the same day tie and keep their
            // incoming order.
            if (ParseGridDateTime(t, &v))
                key = biased(v);
            break;
        }
        case TGridValueClass::Text:
            key = textKey(t, buffer);
            break;
        }
        // The position has 32 bits, so the list must hold fewer than 2^31 records.
        items.push_back({key, qint32(i)});
    }
    QByteArray sa, sb;
    // Reads both cells again through their positions, so records must stay unchanged until the
    // sort is over.
    auto fullCompare = [&](const SortItem& x, const SortItem& y) {
        bool n1 = false, n2 = false;
        const QByteArrayView a = valueAt(records[size_t(x.position)], column, &n1, sa);
        const QByteArrayView b = valueAt(records[size_t(y.position)], column, &n2, sb);
        if (cls == TGridValueClass::Number)
            return CompareGridNumbers(a, b, true);
        // strcoll agrees with the strxfrm keys, so a tie settled here cannot contradict an order
        // the keys already gave. It too needs texts that end in a zero byte.
        const int c = std::strcoll(a.data(), b.data());
        if (c != 0)
            return c;
        // Texts the collation holds equal still have one order.
        const int m = std::strcmp(a.data(), b.data());
        return m;
    };
    std::sort(items.begin(), items.end(), [&](const SortItem& x, const SortItem& y) {
        if (x.key != y.key)
            return descending ? x.key > y.key : x.key < y.key;
        if (fullOnTie) {
            const int c = fullCompare(x, y);
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        // Positions are unique, so no two items are equal and std::sort, which is not stable,
        // still gives a stable result. This step ignores descending on purpose of order: ties are
        // not reversed.
        return x.position < y.position;
    });
    // The order goes back into the records' own array: no second one.
    for (SortItem& it : items)
        it.position = records[size_t(it.position)];
    // Safe to empty only now that the items hold record numbers instead of positions. The capacity
    // remains, so refilling does not allocate again.
    records.clear();
    for (const SortItem& it : items)
        records.push_back(it.position);
    records.insert(records.end(), nulls.begin(), nulls.end());
    return records;
}
