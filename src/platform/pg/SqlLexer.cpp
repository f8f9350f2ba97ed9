/*
 * Cuts SQL text into regions of code, literals, quoted names, comments and dollar bodies, and
 * builds the other text tools on that one scan. Splitting statements, finding :name parameters and
 * hiding passwords all take their regions from scanSqlRegions, so they agree on what is code and
 * what is quoted. Parameter translation in turn relies on findNamedParameters giving its marks in
 * text order. Nothing is kept between calls, and unterminated regions run to the end of the text
 * instead of failing.
 */
#include "SqlLexer.h"

namespace {

// Everything from 0x80 up counts as a letter, as in PostgreSQL; that also covers both halves of a
// surrogate pair, so such a name is not cut in the middle.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool isIdentChar(QChar c) { return isIdentStart(c) || c.isDigit() || c == QLatin1Char('$'); }

// Length of a dollar-quote tag ("$$" or "$tag$") starting at i, or 0 when none starts there.
int dollarTagLength(const QString& s, int i)
{
    if (s.at(i) != QLatin1Char('$'))
        return 0;
    // "$1" is a positional parameter, and an identifier may hold '$' (a$b): neither opens a body.
    if (i > 0 && isIdentChar(s.at(i - 1)))
        return 0;
    int j = i + 1;
    if (j < s.size() && s.at(j) == QLatin1Char('$'))
        return 2;
    if (j >= s.size() || !isIdentStart(s.at(j)))
        return 0;
    // The tag follows identifier rules but without '$', which ends it: for "$fn$" at 0 the loop
    // stops at 3 and the length is 3 - 0 + 1 = 4. Without a closing '$' this is no tag.
    while (j < s.size() && (isIdentStart(s.at(j)) || s.at(j).isDigit()))
        ++j;
    if (j < s.size() && s.at(j) == QLatin1Char('$'))
        return j - i + 1;
    return 0;
}

} // namespace

QList<SqlSpan> scanSqlRegions(const QString& s)
{
    QList<SqlSpan> spans;
    const int n = s.size();
    int codeStart = 0;
    int i = 0;
    // Empty pieces are dropped, so two regions that touch have no zero-length code span between
    // them. The spans still cover the whole text in order, without gaps or overlaps.
    auto push = [&](int start, int end, SqlRegion region) {
        if (end > start)
            spans.append({start, end - start, region});
    };
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        // Stays -1 while the character is plain code; the code run then just grows until a region
        // starts and flushes it.
        int end = -1;
        SqlRegion region = SqlRegion::Code;
        if (c == QLatin1Char('\'')) {
            // E'...' literals allow backslash escapes; a plain literal only doubles quotes.
            bool escapes = i > 0 && (s.at(i - 1) == QLatin1Char('E') || s.at(i - 1) == QLatin1Char('e'))
                           && (i < 2 || !isIdentChar(s.at(i - 2)));
            int j = i + 1;
            while (j < n) {
                if (escapes && s.at(j) == QLatin1Char('\\')) {
                    // Steps over the escaped character, so \' does not close the literal. A
                    // backslash at the very end takes j past n, which the qMin below brings back.
                    j += 2;
                    continue;
                }
                if (s.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            end = qMin(j + 1, n);
            region = SqlRegion::StringLiteral;
        } else if (c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (s.at(j) == QLatin1Char('"')) {
                    // A doubled quote is part of the name: "a""b" is one region, not two.
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            end = qMin(j + 1, n);
            region = SqlRegion::QuotedIdent;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The server ends a comment at a carriage return too: statement lists break their
            // lines with CR alone, and a comment line must not swallow the statement after it.
            int j = i + 2;
            while (j < n && s.at(j) != QLatin1Char('\n') && s.at(j) != QLatin1Char('\r'))
                ++j;
            end = j; // the line break itself is code (blank)
            region = SqlRegion::LineComment;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int depth = 1;
            int j = i + 2;
            while (j < n && depth > 0) {
                if (s.at(j) == QLatin1Char('/') && j + 1 < n && s.at(j + 1) == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (s.at(j) == QLatin1Char('*') && j + 1 < n && s.at(j + 1) == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            end = j;
            region = SqlRegion::BlockComment;
        } else if (int tag = dollarTagLength(s, i)) {
            const QString tagText = s.mid(i, tag);
            // Only the identical tag closes the body, so a $$ or a quote inside $fn$ ... $fn$ is
            // plain text.
            int close = s.indexOf(tagText, i + tag);
            end = close < 0 ? n : close + tag;
            region = SqlRegion::DollarBody;
        }
        if (end < 0) {
            ++i;
            continue;
        }
        // The pending code goes in before the region that ends it, which keeps the spans in text
        // order.
        push(codeStart, i, SqlRegion::Code);
        push(i, end, region);
        i = end;
        codeStart = end;
    }
    push(codeStart, n, SqlRegion::Code);
    return spans;
}

QList<bool> sqlCodeMask(const QString& sql)
{
    // One flag per UTF-16 unit, so the mask shares its indexes with sql; whatever is not code
    // stays false, delimiters included.
    QList<bool> mask(sql.size(), false);
    for (const SqlSpan& span : scanSqlRegions(sql))
        if (span.region == SqlRegion::Code)
            for (int k = span.start; k < span.start + span.length; ++k)
                mask[k] = true;
    return mask;
}

QList<SqlStatementText> splitSqlStatements(const QString& sql)
{
    QList<SqlStatementText> out;
    // Two masks are needed: a literal is not code, so its ";" must not split, yet it is not a
    // comment either and makes a piece worth keeping.
    QList<bool> code(sql.size(), false);
    QList<bool> comment(sql.size(), false);
    for (const SqlSpan& span : scanSqlRegions(sql)) {
        const bool isComment = span.region == SqlRegion::LineComment || span.region == SqlRegion::BlockComment;
        for (int k = span.start; k < span.start + span.length; ++k) {
            code[k] = span.region == SqlRegion::Code;
            comment[k] = isComment;
        }
    }
    auto take = [&](int from, int to) {
        // A piece made only of blanks and comments is no statement.
        bool substantive = false;
        for (int k = from; k < to && !substantive; ++k)
            substantive = !comment[k] && !sql.at(k).isSpace();
        if (!substantive)
            return;
        // Only blanks are trimmed; a comment ahead of a statement stays in its text. The start
        // kept is the offset in sql after the trim: "  select 1 ;" gives 2 and "select 1".
        int a = from;
        while (a < to && sql.at(a).isSpace())
            ++a;
        int b = to;
        while (b > a && sql.at(b - 1).isSpace())
            --b;
        out.append({a, sql.mid(a, b - a)});
    };
    // A ";" inside parentheses (a rule's list of actions) or inside the BEGIN ATOMIC ... END
    // body of a function or procedure belongs to the statement, as psql reads it. The body is
    // recognised by the statement's first words: CREATE [OR REPLACE] FUNCTION|PROCEDURE.
    int from = 0;
    int parens = 0;
    int blocks = 0;
    int words = 0;
    QString head; // first letters of create, or, replace, function, procedure among the first words
    for (int i = 0; i < sql.size(); ++i) {
        if (!code[i])
            continue;
        const QChar c = sql.at(i);
        // A word starts only where the code character before it cannot belong to an identifier, so
        // the letters in 1abc start none.
        if (isIdentStart(c) && (i == 0 || !code[i - 1] || !isIdentChar(sql.at(i - 1)))) {
            int j = i + 1;
            while (j < sql.size() && code[j] && isIdentChar(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i).toLower();
            static const QStringList heads = {QStringLiteral("create"), QStringLiteral("or"), QStringLiteral("replace"),
                                              QStringLiteral("function"), QStringLiteral("procedure")};
            // One letter per word, a blank for words outside the list, so positions count: "create
            // or replace function" gives "corf", "create function f" gives "cf ", and "create
            // table function" gives "c f", which is no routine. Four words are enough for the
            // longest form.
            if (words < 4)
                head += heads.contains(word) ? word.at(0) : QLatin1Char(' ');
            ++words;
            const bool routine = head.startsWith(QLatin1String("cf")) || head.startsWith(QLatin1String("cp"))
                || head.startsWith(QLatin1String("corf")) || head.startsWith(QLatin1String("corp"));
            // Words inside parentheses are passed over, so a parenthesised CASE and its END are
            // both left out and the count stays balanced. For "create function f() begin atomic
            // select 1; end;" BEGIN raises blocks to 1, the first ";" is held back, END returns it
            // to 0 and the last ";" splits. A plain "begin;" is no routine and splits at once.
            if (routine && parens == 0) {
                if (word == QLatin1String("begin"))
                    ++blocks;
                else if (word == QLatin1String("case") && blocks > 0)
                    ++blocks; // CASE ends with END too
                else if (word == QLatin1String("end") && blocks > 0)
                    --blocks;
            }
            // The loop's own ++i then lands on the character after the word.
            i = j - 1;
            continue;
        }
        if (c == QLatin1Char('('))
            ++parens;
        else if (c == QLatin1Char(')'))
            parens = qMax(0, parens - 1);
        else if (c == QLatin1Char(';') && parens == 0 && blocks == 0) {
            take(from, i);
            from = i + 1;
            // parens and blocks are already 0 here; only the record of first words has to start
            // again for the next statement.
            words = 0;
            head.clear();
        }
    }
    // The last statement needs no ";". An unclosed parenthesis or block also ends up here, with
    // the rest of the text as one piece.
    take(from, sql.size());
    return out;
}

QList<NamedParameterMark> findNamedParameters(const QString& sql)
{
    QList<NamedParameterMark> marks;
    const QList<bool> code = sqlCodeMask(sql);
    int bracketDepth = 0;
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        if (!code[i])
            continue;
        const QChar c = sql.at(i);
        // A colon between brackets is an array slice: in a[1:n] the n is a column or variable, not
        // a parameter.
        if (c == QLatin1Char('['))
            ++bracketDepth;
        else if (c == QLatin1Char(']'))
            bracketDepth = qMax(0, bracketDepth - 1);
        if (c != QLatin1Char(':') || bracketDepth > 0)
            continue;
        // Rejects the second colon of a cast such as x::int; the first fails the next test, since
        // a colon cannot start a name. That test also passes over := and :1.
        if (i > 0 && sql.at(i - 1) == QLatin1Char(':'))
            continue;
        if (i + 1 >= n || !code[i + 1] || !isIdentStart(sql.at(i + 1)))
            continue;
        int j = i + 1;
        while (j < n && code[j] && (isIdentStart(sql.at(j)) || sql.at(j).isDigit()))
            ++j;
        // start and length cover the colon, the name does not: ":id" at 10 gives 10, 3 and "id".
        marks.append({i, j - i, sql.mid(i + 1, j - i - 1)});
        i = j - 1;
    }
    return marks;
}

bool sameParameterName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString translateNamedParameters(const QString& sql, QStringList* names)
{
    QStringList order;
    QString out;
    int last = 0;
    // Each distinct name gets one number, in order of first use and whatever its case: "a = :id or
    // b = :ID or c = :n" becomes "a = $1 or b = $1 or c = $2", with names id and n. Entry k of
    // names thus belongs to $k+1, and the first spelling is kept.
    for (const NamedParameterMark& m : findNamedParameters(sql)) {
        int index = -1;
        for (int k = 0; k < order.size() && index < 0; ++k)
            if (sameParameterName(order.at(k), m.name))
                index = k;
        if (index < 0) {
            order << m.name;
            index = order.size() - 1;
        }
        out += sql.mid(last, m.start - last);
        out += QLatin1Char('$') + QString::number(index + 1);
        last = m.start + m.length;
    }
    // The text after the last mark; without any parameters this is the whole of sql, unchanged.
    out += sql.mid(last);
    if (names)
        *names = order;
    return out;
}

QString hidePasswordLiterals(const QString& sql)
{
    static const QString kHidden = QStringLiteral("'*****'");
    const QList<SqlSpan> spans = scanSqlRegions(sql);
    QString out;
    out.reserve(sql.size());
    // The code read since the last literal, with comments left out: the word that stands last
    // in it decides whether the next literal is a password.
    QString codeBefore;
    for (const SqlSpan& span : spans) {
        const QString piece = sql.mid(span.start, span.length);
        switch (span.region) {
        case SqlRegion::Code:
            codeBefore += piece;
            out += piece;
            continue;
        case SqlRegion::LineComment:
        case SqlRegion::BlockComment:
            codeBefore += QLatin1Char(' ');
            out += piece;
            continue;
        case SqlRegion::StringLiteral:
        case SqlRegion::DollarBody: {
            QString before = codeBefore.trimmed();
            // A prefix written right before the quote makes a string constant too: E'...'
            // (escapes), U&'...' (Unicode escapes), N'...' (national characters).
            if (span.region == SqlRegion::StringLiteral) {
                for (const QLatin1String prefix : {QLatin1String("U&"), QLatin1String("E"), QLatin1String("N")}) {
                    const int n = int(codeBefore.size());
                    const int k = n - int(prefix.size());
                    // The prefix counts only as a word of its own. In PASSWORD E'x' the E is
                    // dropped from before, leaving PASSWORD last; it was already copied to out
                    // with the code, so the result reads PASSWORD E'*****'.
                    if (k >= 0 && codeBefore.endsWith(prefix, Qt::CaseInsensitive)
                        && (k == 0 || !isIdentChar(codeBefore.at(k - 1)))) {
                        before = codeBefore.left(k).trimmed();
                        break;
                    }
                }
            }
            before = before.trimmed();
            // 8 is the length of "password", and the character 9 from the end is the one in front
            // of it. ENCRYPTED PASSWORD has a blank there and matches; old_password has "_" there
            // and does not.
            const bool password = before.endsWith(QLatin1String("password"), Qt::CaseInsensitive)
                && (before.size() == 8 || !isIdentChar(before.at(before.size() - 9)));
            out += password ? kHidden : piece;
            // Each literal is judged by the code since the one before it, so an earlier PASSWORD
            // does not carry over to later literals.
            codeBefore.clear();
            continue;
        }
        case SqlRegion::QuotedIdent:
            // The quotes go along with the name, so a column called "password" ends in a quote
            // character and is not taken for the keyword.
            codeBefore += piece;
            out += piece;
            continue;
        }
    }
    return out;
}
