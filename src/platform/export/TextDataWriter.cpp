/*
 * Writes rows as delimited text, by two paths that have to spell a value alike. row() takes
 * decoded values and works in QString through formatValue and field(); copyLine() takes a raw COPY
 * line and stays in bytes, through spellInto() and quoteInto(), gathering the record in m_bytes
 * for a single write. begin() must come first, since it opens the output and prepares the byte
 * forms that the second path uses. In both, NULL is an empty field and an empty text a pair of
 * quotes, which is how TextDataReader tells them apart.
 */
#include "TextDataWriter.h"

#include <cstring>

namespace {

QByteArray utf8(QChar c) { return QString(c).toUtf8(); }

// These words must bypass the grouping of digits: with a comma for thousands, "Infinity" would
// come out as "In,fin,ity".
bool isSpecialNumber(const char* v, qsizetype n)
{
    const QByteArrayView text(v, n);
    return text == "NaN" || text == "Infinity" || text == "-Infinity";
}

// Whether needle (not empty) starts at v[at].
bool startsAt(const char* v, qsizetype n, qsizetype at, const QByteArray& needle)
{
    return !needle.isEmpty() && n - at >= needle.size() && std::memcmp(v + at, needle.constData(), size_t(needle.size())) == 0;
}

// value as text, padded with zeros to width when zeros is set.
template<typename Out>
void number(Out& out, int value, int width, bool zeros)
{
    // The digits arrive last first, so 24 is stored as '4', '2' and put out backwards; 5 with
    // width 2 and zeros gives "05". value must not be negative, as the remainder would then fall
    // below '0'.
    char digits[16];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value && n < 16);
    if (zeros)
        for (int i = n; i < width; ++i)
            out.put('0');
    while (n)
        out.put(digits[--n]);
}

bool allDigits(const char* v, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (v[i] < '0' || v[i] > '9')
            return false;
    return true;
}

// Checks nothing: the range must have passed allDigits first.
int digitsValue(const char* v, qsizetype from, qsizetype to)
{
    int value = 0;
    for (qsizetype i = from; i < to; ++i)
        value = value * 10 + (v[i] - '0');
    return value;
}

} // namespace

TextDataWriter::TextDataWriter(const QString& fileName, const ExportOptions& options)
    : m_options(options), m_out(fileName, options.byteOrderMark)
{
}

TextDataWriter::TextDataWriter(QString* clipboard, const ExportOptions& options)
    : m_options(options), m_out(clipboard)
{
    // The clipboard is tab-separated whatever the options say, as TextDataReader expects when it
    // reads clipboard text. m_options is a copy, so the caller's options keep their separator.
    m_options.fieldSeparator = QLatin1Char('\t');
}

// The QString twin of quoteInto(): a change to the quoting rule has to be made in both. With the
// default quote, a"b becomes "a""b".
QString TextDataWriter::field(const QString& text) const
{
    const QChar q = m_options.quote;
    if (text.isEmpty())
        return QString(2, q);
    if (text.contains(m_options.fieldSeparator) || text.contains(q) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r'))) {
        QString quoted = text;
        quoted.replace(q, QString(2, q));
        return q + quoted + q;
    }
    return text;
}

void TextDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    const DataFormats& f = m_options.formats;
    m_separator = utf8(m_options.fieldSeparator);
    m_quote = utf8(m_options.quote);
    m_recordSeparator = m_options.recordSeparator.toUtf8();
    m_true = f.trueText.toUtf8();
    m_false = f.falseText.toUtf8();
    m_decimal = utf8(f.decimalSeparator);
    m_thousands = f.thousandSeparator.toUtf8();
    m_dateSeparator = utf8(f.dateSeparator);
    m_timeSeparator = utf8(f.timeSeparator);
    // COPY's times already use colons, so timeInto() can then pass them through whole.
    m_colonTimes = m_timeSeparator == ":";
    // A filter for needsQuotes(), indexed by byte: it marks the line breaks and the first byte of
    // the separator and of the quote. A separator of several bytes is marked by its first alone,
    // and startsAt() compares the rest.
    std::fill(std::begin(m_mayQuote), std::end(m_mayQuote), false);
    m_mayQuote[uchar('\n')] = m_mayQuote[uchar('\r')] = true;
    if (!m_separator.isEmpty())
        m_mayQuote[uchar(m_separator.at(0))] = true;
    if (!m_quote.isEmpty())
        m_mayQuote[uchar(m_quote.at(0))] = true;
    // Opened even when no title row is wanted, because the rows that follow write to it.
    m_out.open();
    if (!m_options.titleRow)
        return;
    m_line.clear();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c)
            m_line += m_options.fieldSeparator;
        m_line += field(columns.at(c).name);
    }
    m_line += m_options.recordSeparator;
    m_out.write(m_line);
}

void TextDataWriter::row(const PgRow& values)
{
    m_line.clear();
    for (qsizetype c = 0; c < values.size() && c < m_columns.size(); ++c) {
        if (c)
            m_line += m_options.fieldSeparator;
        const PgValue& v = values.at(c);
        // A NULL adds nothing after its separator, while an empty text goes through field() and
        // gets its two quotes.
        if (!v.isNull)
            m_line += field(formatValue(v.text, m_columns.at(c).kind, m_options.formats));
    }
    m_line += m_options.recordSeparator;
    m_out.write(m_line);
}

// "2024-02-29" in the user's order, as formatValue spells it; anything else as it is.
void TextDataWriter::dateInto(const char* v, qsizetype n)
{
    const char* dash = static_cast<const char*>(std::memchr(v, '-', size_t(n)));
    const qsizetype y = dash ? dash - v : -1;
    // The first dash ends the year, which may have more than four digits: "12024-02-29" has y = 5
    // and n = 11. "infinity" has no dash and "-infinity" has it at 0, so both are copied
    // unchanged. The length is tested before the later positions are read, which keeps those reads
    // inside the value.
    if (y < 4 || n != y + 6 || !allDigits(v, 0, y) || !allDigits(v, y + 1, y + 3) || v[y + 3] != '-' ||
        !allDigits(v, y + 4, y + 6)) {
        m_spelt.put(v, n);
        return;
    }
    const DataFormats& f = m_options.formats;
    // The server's digits where they are already the spelling.
    auto spellYear = [&] {
        // A year padded beyond four digits goes through number() to lose the extra zeros. With
        // two-digit years 2005 becomes 5 and is padded to "05", whatever leadingZeros says.
        if (f.fourDigitYear && (y == 4 || v[0] != '0')) {
            m_spelt.put(v, y);
        } else {
            const int year = digitsValue(v, 0, y);
            number(m_spelt, f.fourDigitYear ? year : year % 100, f.fourDigitYear ? 4 : 2, true);
        }
    };
    auto twoDigits = [&](qsizetype at) {
        // Without leadingZeros "02" becomes "2", while "12" keeps both digits.
        if (f.leadingZeros || v[at] != '0')
            m_spelt.put(v + at, 2);
        else
            m_spelt.put(v[at + 1]);
    };
    auto spellMonth = [&] { twoDigits(y + 1); };
    auto spellDay = [&] { twoDigits(y + 4); };
    switch (f.dateOrder) {
    case DataFormats::DateOrder::DMY:
        spellDay(), m_spelt.put(m_dateSeparator), spellMonth(), m_spelt.put(m_dateSeparator), spellYear();
        break;
    case DataFormats::DateOrder::MDY:
        spellMonth(), m_spelt.put(m_dateSeparator), spellDay(), m_spelt.put(m_dateSeparator), spellYear();
        break;
    case DataFormats::DateOrder::YMD:
        spellYear(), m_spelt.put(m_dateSeparator), spellMonth(), m_spelt.put(m_dateSeparator), spellDay();
        break;
    }
}

// The separators between hours, minutes and seconds; a zone offset keeps its own.
void TextDataWriter::timeInto(const char* v, qsizetype n)
{
    if (m_colonTimes) {
        m_spelt.put(v, n);
        return;
    }
    // Counts the colons replaced, two at most. A sign sets it to 2, so that the offset is left
    // alone even when the time has no seconds: with a dot as separator, "12:30+05:30" becomes
    // "12.30+05:30".
    int seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = v[i];
        if (c == '+' || c == '-')
            seen = 2;
        if (c == ':' && seen < 2) {
            m_spelt.put(m_timeSeparator);
            ++seen;
        } else {
            m_spelt.put(c);
        }
    }
}

// Leaves the spelling in m_spelt, overwriting the previous one, so the caller must use it before
// the next call. Quoting is left to quoteInto(), since a decimal or thousands separator may equal
// the field separator.
void TextDataWriter::spellInto(const char* v, qsizetype n, ValueKind kind)
{
    m_spelt.size = 0;
    switch (kind) {
    case ValueKind::Boolean:
        if (n == 1 && *v == 't')
            m_spelt.put(m_true);
        else if (n == 1 && *v == 'f')
            m_spelt.put(m_false);
        else
            m_spelt.put(v, n);
        return;
    case ValueKind::Integer:
    case ValueKind::Number: {
        if (isSpecialNumber(v, n)) {
            m_spelt.put(v, n);
            return;
        }
        // cut is where the whole part ends, at the point or the exponent; only the digits before
        // it are grouped.
        qsizetype cut = 0;
        while (cut < n && v[cut] != '.' && v[cut] != 'e' && v[cut] != 'E')
            ++cut;
        const qsizetype sign = n && v[0] == '-' ? 1 : 0;
        if (m_thousands.isEmpty()) {
            m_spelt.put(v, cut);
        } else {
            // The digits in runs: the first up to the first group, then groups of three.
            qsizetype j = std::min(cut, sign + 1 + (cut - sign - 1) % 3);
            m_spelt.put(v, j);
            for (; j < cut; j += 3) {
                m_spelt.put(m_thousands);
                m_spelt.put(v + j, std::min<qsizetype>(3, cut - j));
            }
        }
        if (cut < n && v[cut] == '.') {
            m_spelt.put(m_decimal);
            ++cut;
        }
        // Decimals and exponent follow ungrouped; in "1e+20" the exponent starts at cut and is
        // copied from there.
        m_spelt.put(v + cut, n - cut);
        return;
    }
    case ValueKind::Date:
        // The era is taken off first because dateInto() accepts only the exact length of a date,
        // and would copy "0044-03-15 BC" unchanged.
        if (n >= 3 && std::memcmp(v + n - 3, " BC", 3) == 0) {
            dateInto(v, n - 3);
            m_spelt.put(" BC", 3);
        } else {
            dateInto(v, n);
        }
        return;
    case ValueKind::Time:
        timeInto(v, n);
        return;
    case ValueKind::Timestamp: {
        const char* space = static_cast<const char*>(std::memchr(v, ' ', size_t(n)));
        if (!space) {
            m_spelt.put(v, n);
            return;
        }
        const qsizetype s = space - v;
        qsizetype end = n;
        // The length test makes sure that the suffix lies behind the space that ends the date. In
        // "0044-03-15 12:00:00 BC" s is 10 and end becomes 19, so timeInto() gets the eight bytes
        // of the time.
        const bool bc = n - s - 1 >= 3 && std::memcmp(v + n - 3, " BC", 3) == 0;
        if (bc)
            end -= 3;
        dateInto(v, s);
        m_spelt.put(' ');
        timeInto(v + s + 1, end - s - 1);
        if (bc)
            m_spelt.put(" BC", 3);
        return;
    }
    case ValueKind::Bytea:
    case ValueKind::Text:
        m_spelt.put(v, n);
        return;
    }
}

// Quoted when it holds the separator, the quote or a line break, as field() decides.
bool TextDataWriter::needsQuotes(const char* v, qsizetype n) const
{
    for (qsizetype i = 0; i < n; ++i) {
        const char c = v[i];
        if (!m_mayQuote[uchar(c)])
            continue;
        if (c == '\n' || c == '\r' || startsAt(v, n, i, m_separator) || startsAt(v, n, i, m_quote))
            return true;
    }
    return false;
}

void TextDataWriter::quoteInto(const char* v, qsizetype n)
{
    if (n == 0) {
        m_bytes.put(m_quote);
        m_bytes.put(m_quote);
        return;
    }
    if (!needsQuotes(v, n)) {
        m_bytes.put(v, n);
        return;
    }
    m_bytes.put(m_quote);
    const QByteArrayView value(v, n);
    qsizetype from = 0;
    // Each piece between quotes is copied whole and each quote is put twice; the search resumes
    // behind the quote just handled, so none is doubled again.
    for (qsizetype at = value.indexOf(m_quote); at >= 0; at = value.indexOf(m_quote, from)) {
        m_bytes.put(v + from, at - from);
        m_bytes.put(m_quote);
        m_bytes.put(m_quote);
        from = at + m_quote.size();
    }
    m_bytes.put(v + from, n - from);
    m_bytes.put(m_quote);
}

void TextDataWriter::copyLine(const char* data, int size)
{
    // COPY's text form: fields between tabs (a tab in a value is escaped), "\N" for NULL,
    // backslash escapes only where a value has a backslash, a tab or a line break.
    m_bytes.size = 0;
    qsizetype at = 0;
    // at may equal size: a line "a", tab without a line break has size 2 and leaves at on 2, and
    // its empty last value must still be written.
    for (qsizetype c = 0; c < m_columns.size() && at <= size; ++c) {
        const char* start = data + at;
        const char* tab = static_cast<const char*>(std::memchr(start, '\t', size_t(size - at)));
        qsizetype length = tab ? tab - start : size - at;
        if (!tab && length && start[length - 1] == '\n')
            --length;
        at += length + 1;
        if (c)
            m_bytes.put(m_separator);
        // Tested before unescaping, when NULL is still distinct: a text of backslash and N arrives
        // with its backslash doubled, as three bytes. The separator is already out, so the later
        // fields keep their columns.
        if (length == 2 && start[0] == '\\' && start[1] == 'N')
            continue;
        const char* value = start;
        if (std::memchr(start, '\\', size_t(length))) {
            // Unescaping never lengthens a value: its room is taken once.
            m_value.size = 0;
            // value will point into m_value, which must stay untouched until the field is quoted;
            // spellInto() writes to m_spelt instead.
            char* out = m_value.grow(length);
            char* const first = out;
            for (qsizetype i = 0; i < length; ++i) {
                char ch = start[i];
                if (ch == '\\' && i + 1 < length) {
                    switch (ch = start[++i]) {
                    case 't': ch = '\t'; break;
                    case 'n': ch = '\n'; break;
                    case 'r': ch = '\r'; break;
                    case 'b': ch = '\b'; break;
                    case 'f': ch = '\f'; break;
                    case 'v': ch = '\v'; break;
                    // Inside a longer value both characters are kept: the backslash here, the N
                    // below. Other characters, a second backslash among them, just lose the one
                    // before them.
                    case 'N': *out++ = '\\'; break;
                    default: break;
                    }
                }
                *out++ = ch;
            }
            value = first;
            length = out - first;
        }
        const ValueKind kind = m_columns.at(c).kind;
        // Text and bytea have no spelling of their own, so they skip the copy into m_spelt.
        if (kind == ValueKind::Text || kind == ValueKind::Bytea) {
            quoteInto(value, length);
        } else {
            spellInto(value, length, kind);
            quoteInto(m_spelt.data(), m_spelt.size);
        }
    }
    m_bytes.put(m_recordSeparator);
    m_out.writeUtf8(m_bytes.data(), m_bytes.size);
}

void TextDataWriter::end()
{
    m_out.close();
}
