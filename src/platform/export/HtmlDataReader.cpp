/*
 * Pulls the rows of a page's first table out of the markup as it streams in, without building a
 * tree. open() loads the first text and reads one row for the field names; next() gives out the
 * row m_firstRecord kept, if there is one, and then reads on. Both go through readRow() to
 * readOneRow(), which takes tags from readTag() and text up to the next tag from reach(). They
 * share m_buffer and the cursor m_at, and since fill() is handed both, a position that must
 * outlast a fill is kept relative to m_at.
 */
#include "HtmlDataReader.h"

#include <QHash>

namespace {
// The no-break space U+00A0 is not among these, so it stays in a cell as text and is not folded.
bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}
} // namespace

// Decodes in a single pass, so the result of one reference is not decoded again: "&amp;lt;" gives
// "&lt;". Names are matched with their case, and an unknown reference stays as it is written.
QString decodeHtmlEntities(QStringView text)
{
    static const QHash<QString, QChar> named = {
        {QStringLiteral("amp"), QLatin1Char('&')},  {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},   {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QChar(0xA0)},
        {QStringLiteral("copy"), QChar(0xA9)},      {QStringLiteral("reg"), QChar(0xAE)},
        {QStringLiteral("euro"), QChar(0x20AC)},    {QStringLiteral("ndash"), QChar(0x2013)},
        {QStringLiteral("mdash"), QChar(0x2014)},   {QStringLiteral("hellip"), QChar(0x2026)},
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        // Without a semicolon within 12 characters the "&" is plain text.
        if (semi < 0 || semi - i > 12) {
            out += c;
            continue;
        }
        const QStringView ref = text.mid(i + 1, semi - i - 1);
        bool ok = false;
        char32_t code = 0;
        if (ref.startsWith(QLatin1Char('#'))) {
            // "&#233;" is read in base 10 and "&#xE9;" in base 16, both giving 233. Zero and
            // numbers past the last Unicode code point are refused.
            const bool hex = ref.size() > 1 && (ref.at(1) == QLatin1Char('x') || ref.at(1) == QLatin1Char('X'));
            code = hex ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
            ok = ok && code > 0 && code <= 0x10FFFF;
        } else if (const auto it = named.constFind(ref.toString()); it != named.constEnd()) {
            code = it->unicode();
            ok = true;
        }
        // Only the "&" is copied and the scan goes on right behind it, so a reference further
        // along is still found: "&x &lt;" gives "&x <".
        if (!ok) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        // The loop's increment then steps over the semicolon.
        i = semi;
    }
    return out;
}

HtmlDataReader::HtmlDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_chunks(fileName) {}

bool HtmlDataReader::fill()
{
    return m_chunks.fill(m_buffer, m_at);
}

bool HtmlDataReader::reach(QLatin1StringView until, qsizetype& found)
{
    qsizetype from = m_at;
    for (;;) {
        found = m_buffer.indexOf(until, from);
        if (found >= 0)
            return true;
        const qsizetype scanned = m_buffer.size() - m_at;
        if (!fill())
            return false;
        // Only the new text and a short overlap are searched. The overlap catches an end mark
        // split between two chunks: with 1000 characters scanned for "-->", the search resumes at
        // 997 and finds a "--" whose ">" has just arrived.
        from = m_at + std::max<qsizetype>(0, scanned - until.size());
    }
}

// Reads from m_at past the next tag; text before it is dropped (callers that keep text read
// it first). False at the end of the file.
bool HtmlDataReader::readTag(Tag& tag)
{
    qsizetype lt = -1;
    if (!reach(QLatin1StringView("<"), lt))
        return false;
    m_at = lt;
    // Four characters are needed to tell a comment from a tag; the loop also ends when the file
    // has no more.
    while (m_buffer.size() - m_at < 4 && fill()) {
    }
    // A comment is skipped as a whole up to "-->", so tags and ">" signs inside it are not taken
    // for markup.
    if (QStringView(m_buffer).mid(m_at, 4) == QLatin1String("<!--")) {
        qsizetype end = -1;
        if (!reach(QLatin1StringView("-->"), end))
            return false;
        m_at = end + 3;
        tag = Tag{QStringLiteral("!--"), false};
        return true;
    }
    qsizetype gt = -1;
    if (!reach(QLatin1StringView(">"), gt))
        return false;
    // A view into m_buffer, to be used before the next fill(); the name is copied out of it below.
    const QStringView inside = QStringView(m_buffer).mid(m_at + 1, gt - m_at - 1);
    m_at = gt + 1;
    qsizetype i = 0;
    tag.closing = i < inside.size() && inside.at(i) == QLatin1Char('/');
    if (tag.closing)
        ++i;
    const qsizetype start = i;
    // Stopping at the slash makes "<br/>" read as "br".
    while (i < inside.size() && !isSpace(inside.at(i)) && inside.at(i) != QLatin1Char('/'))
        ++i;
    tag.name = inside.mid(start, i - start).toString().toLower();
    // Scripts and styles may hold "<" that begins no tag, so their content is skipped. m_at is
    // left on the closing tag, which the next call reads in the usual way.
    if (!tag.closing && (tag.name == QLatin1String("script") || tag.name == QLatin1String("style"))) {
        qsizetype end = -1;
        const QString close = QStringLiteral("</") + tag.name;
        for (;;) {
            end = m_buffer.indexOf(close, m_at, Qt::CaseInsensitive);
            if (end >= 0 || !fill())
                break;
        }
        if (end < 0)
            return false;
        m_at = end;
    }
    return true;
}

QStringList HtmlDataReader::open()
{
    m_chunks.open();
    fill();
    // Steps over a byte order mark.
    if (m_buffer.startsWith(QChar(0xFEFF)))
        m_at = 1;
    PgRow first;
    bool allHeads = false;
    if (!readRow(first, allHeads))
        return {};
    return m_firstRecord.names(first, allHeads);
}

bool HtmlDataReader::next(PgRow& record)
{
    if (m_firstRecord.take(record))
        return true;
    bool allHeads = false;
    return readRow(record, allHeads);
}

bool HtmlDataReader::readRow(PgRow& record, bool& allHeads)
{
    // Rows without cells are passed over.
    while (readOneRow(record, allHeads))
        if (!record.isEmpty())
            return true;
    return false;
}

bool HtmlDataReader::readOneRow(PgRow& record, bool& allHeads)
{
    record.clear();
    allHeads = true;
    if (m_done)
        return false;
    // Up to the next <tr> of the first table.
    Tag tag;
    for (;;) {
        if (!readTag(tag)) {
            m_done = true;
            return false;
        }
        if (tag.name == QLatin1String("table")) {
            m_tables = std::max(0, m_tables + (tag.closing ? -1 : 1));
            if (tag.closing && m_tables == 0) {
                m_done = true; // the rows of one table only
                return false;
            }
        } else if (tag.name == QLatin1String("tr") && !tag.closing && m_tables == 1) {
            break;
        }
    }
    QString cell;
    bool inCell = false;
    bool pendingBlank = false;
    // References are decoded once the cell is complete, after its white space was folded and its
    // tags were taken out: a decoded "<" cannot pass for a tag, and a "&#10;" remains a line
    // break.
    auto finishCell = [&] {
        const QString value = decodeHtmlEntities(cell);
        record.append(PgValue{value, value.isEmpty()});
        cell.clear();
        inCell = false;
        pendingBlank = false;
    };
    for (;;) {
        // Text up to the next tag.
        qsizetype lt = -1;
        const bool more = reach(QLatin1StringView("<"), lt);
        const qsizetype end = more ? lt : m_buffer.size();
        if (inCell) {
            for (qsizetype i = m_at; i < end; ++i) {
                const QChar c = m_buffer.at(i);
                if (isSpace(c)) {
                    // A blank is only noted here and written when another character follows, so
                    // those at either end of a cell vanish: "  a   b  " gives "a b".
                    pendingBlank = !cell.isEmpty();
                    continue;
                }
                if (pendingBlank && !cell.endsWith(QLatin1Char('\n')))
                    cell += QLatin1Char(' ');
                pendingBlank = false;
                cell += c;
            }
        }
        m_at = end;
        if (!more || !readTag(tag)) {
            m_done = true;
            break;
        }
        const bool cellTag = tag.name == QLatin1String("td") || tag.name == QLatin1String("th");
        if (tag.name == QLatin1String("br") && inCell) {
            cell += QLatin1Char('\n');
            pendingBlank = false;
        } else if (cellTag) {
            // An opening cell tag also ends the cell before it, so a missing </td> does no harm.
            if (inCell)
                finishCell();
            if (!tag.closing) {
                inCell = true;
                allHeads = allHeads && tag.name == QLatin1String("th");
            }
        } else if (tag.name == QLatin1String("tr") || tag.name == QLatin1String("table") || tag.name == QLatin1String("tbody")
                   || tag.name == QLatin1String("thead") || tag.name == QLatin1String("tfoot")) {
            if (inCell)
                finishCell();
            if (tag.name == QLatin1String("table") && tag.closing) {
                m_tables = 0;
                m_done = true;
                break;
            }
            if (tag.name == QLatin1String("tr") || tag.name == QLatin1String("tbody") || tag.name == QLatin1String("thead")
                || tag.name == QLatin1String("tfoot")) {
                if (!tag.closing) {
                    // A row that opens without the last one closing: read it next time.
                    m_at -= 1;
                    // readTag() has already passed this tag, so m_at goes back from its ">" to its
                    // "<". Otherwise the next call would look for the <tr> after it and this row
                    // would be lost.
                    while (m_at > 0 && m_buffer.at(m_at) != QLatin1Char('<'))
                        --m_at;
                }
                break;
            }
        }
    }
    if (inCell)
        finishCell();
    allHeads = allHeads && !record.isEmpty();
    // A row without cells still gives true while the file goes on, and readRow() skips it. Cells
    // gathered before the file broke off are returned as a last row; the call after that gives
    // false.
    return !record.isEmpty() || !m_done;
}
