// Statement kinds, the SQL text helpers, the server version and small facts of the shared helpers.
#include "uFuncoes.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlLexer.h"

#include <pwd.h>
#include <unistd.h>

#include <QRegularExpression>

namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Region of every character of the text.
QList<SqlRegion> regionsOf(const QString& text)
{
    QList<SqlRegion> out(text.size(), SqlRegion::Code);
    for (const SqlSpan& span : scanSqlRegions(text))
        for (int k = span.start; k < span.start + span.length; ++k)
            out[k] = span.region;
    return out;
}

bool isComment(SqlRegion r)
{
    return r == SqlRegion::LineComment || r == SqlRegion::BlockComment;
}

// Position of the first occurrence of word (compared case-insensitively) standing alone in code:
// not inside a literal, quoted name, body or comment, and not part of a longer word.
int findCodeWord(const QString& text, const QList<SqlRegion>& regions, const QString& word, int from = 0)
{
    const int n = word.size();
    for (int i = text.indexOf(word, from, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(word, i + 1, Qt::CaseInsensitive)) {
        bool code = true;
        for (int k = i; k < i + n && code; ++k)
            code = regions.at(k) == SqlRegion::Code;
        if (!code)
            continue;
        if (i > 0 && isIdentChar(text.at(i - 1)))
            continue;
        if (i + n < text.size() && isIdentChar(text.at(i + n)))
            continue;
        return i;
    }
    return -1;
}

// Leading words of a statement, lower-cased, with comments and blanks skipped; punctuation comes
// as one-character tokens and a quoted name as itself (so it never equals a keyword).
QStringList leadingTokens(const QString& text, int limit)
{
    QStringList out;
    for (const SqlSpan& span : scanSqlRegions(text)) {
        if (out.size() >= limit)
            break;
        const QString piece = text.mid(span.start, span.length);
        if (isComment(span.region))
            continue;
        if (span.region != SqlRegion::Code) {
            out.append(piece);
            continue;
        }
        int i = 0;
        while (i < piece.size() && out.size() < limit) {
            const QChar c = piece.at(i);
            if (c.isSpace()) {
                ++i;
            } else if (isIdentChar(c)) {
                int j = i;
                while (j < piece.size() && isIdentChar(piece.at(j)))
                    ++j;
                out.append(piece.mid(i, j - i).toLower());
                i = j;
            } else {
                out.append(QString(c));
                ++i;
            }
        }
    }
    return out;
}

// True when an insert, update, delete or merge stands in the code of the text (a row lock's
// "for update" or "for no key update" is no change).
bool holdsDataChange(const QString& text)
{
    const QList<SqlRegion> regions = regionsOf(text);
    for (const char* verb : {"insert", "update", "delete", "merge"}) {
        const QString w = QLatin1String(verb);
        for (int p = findCodeWord(text, regions, w); p >= 0; p = findCodeWord(text, regions, w, p + 1)) {
            if (w == QLatin1String("update")) {
                int e = p;
                while (e > 0 && text.at(e - 1).isSpace())
                    --e;
                int b = e;
                while (b > 0 && isIdentChar(text.at(b - 1)))
                    --b;
                const QString before = text.mid(b, e - b).toLower();
                if (before == QLatin1String("for") || before == QLatin1String("key"))
                    continue;
            }
            return true;
        }
    }
    return false;
}

// The token after a parenthesised option list that starts at k ("(verbose, analyze)"), or k.
int skipOptions(const QStringList& tokens, int k)
{
    if (k >= tokens.size() || tokens.at(k) != QLatin1String("("))
        return k;
    while (k < tokens.size() && tokens.at(k) != QLatin1String(")"))
        ++k;
    return k + 1;
}

TStatementKind lookUp(const QString& word, std::initializer_list<std::pair<const char*, TStatementKind>> list)
{
    for (const auto& [w, kind] : list)
        if (word == QLatin1String(w))
            return kind;
    return TStatementKind::None;
}

} // namespace

TStatementKind GetStatementKind(const QString& statement, const QString& activeSchema)
{
    // Working text: leading blanks and comments skipped; a qualification with the active schema
    // removed (never the name elsewhere: schema "s" must not eat the "s" of "select").
    const QList<SqlRegion> regions = regionsOf(statement);
    QString work;
    int i = 0;
    while (i < statement.size() && (statement.at(i).isSpace() || isComment(regions.at(i))))
        ++i;
    const QString quotedSchema = activeSchema.isEmpty() ? QString() : quoteIdent(activeSchema) + QLatin1Char('.');
    const QString plainSchema = activeSchema.isEmpty() ? QString() : activeSchema + QLatin1Char('.');
    while (i < statement.size()) {
        if (!activeSchema.isEmpty() && (i == 0 || !isIdentChar(statement.at(i - 1)))) {
            if (regions.at(i) == SqlRegion::QuotedIdent && statement.mid(i, quotedSchema.size()) == quotedSchema
                && (i + quotedSchema.size() - 1 < statement.size())
                && regions.at(i + quotedSchema.size() - 1) == SqlRegion::Code) {
                i += quotedSchema.size();
                continue;
            }
            if (regions.at(i) == SqlRegion::Code && statement.mid(i, plainSchema.size()) == plainSchema) {
                i += plainSchema.size();
                continue;
            }
        }
        work.append(statement.at(i));
        ++i;
    }
    work.remove(QLatin1Char('"'));
    work.remove(QLatin1Char('.'));
    // A statement ended by ";" is the same statement; runs of blanks and line breaks count as
    // one blank, so "alter  table" and "commit;" are what they say.
    work = work.simplified();
    while (work.endsWith(QLatin1Char(';')))
        work = work.left(work.size() - 1).trimmed();
    work = work.toLower();

    auto first = [&](int n) { return work.left(n).trimmed(); };
    auto from = [&](int position, int n) { return work.mid(position - 1, n).trimmed(); };

    if (first(7) == QLatin1String("select"))
        return TStatementKind::Select;
    if (first(7) == QLatin1String("delete"))
        return TStatementKind::Delete;
    if (first(7) == QLatin1String("update"))
        return TStatementKind::Update;
    if (first(7) == QLatin1String("insert"))
        return TStatementKind::Insert;
    if (first(7) == QLatin1String("commit"))
        return TStatementKind::Commit;
    if (first(6) == QLatin1String("alter"))
        return lookUp(from(6, 6), {{"table", TStatementKind::AlterTable},
                                   {"index", TStatementKind::AlterIndex},
                                   {"funct", TStatementKind::AlterFunction},
                                   {"domai", TStatementKind::AlterDomain},
                                   {"seque", TStatementKind::AlterSequence},
                                   {"type", TStatementKind::AlterType}, {"rule", TStatementKind::AlterRule},
                                   {"schem", TStatementKind::AlterSchema}});
    if (first(7) == QLatin1String("create")) {
        const QString w = from(7, 6);
        if (w == QLatin1String("or re")) {
            if (from(11, 7) != QLatin1String("replace"))
                return TStatementKind::None;
            if (from(18, 9) == QLatin1String("function"))
                return TStatementKind::CreateFunction;
            if (from(18, 5) == QLatin1String("view"))
                return TStatementKind::CreateView;
            return TStatementKind::None;
        }
        return lookUp(w, {{"table", TStatementKind::CreateTable}, {"view", TStatementKind::CreateView},
                          {"trigg", TStatementKind::CreateTrigger}, {"rule", TStatementKind::CreateRule},
                          {"domai", TStatementKind::CreateDomain}, {"seque", TStatementKind::CreateSequence},
                          {"type", TStatementKind::CreateType}});
    }
    if (first(5) == QLatin1String("drop"))
        return lookUp(from(5, 6), {{"table", TStatementKind::DropTable}, {"view", TStatementKind::DropView},
                                   {"trigg", TStatementKind::DropTrigger}, {"rule", TStatementKind::DropRule},
                                   {"domai", TStatementKind::DropDomain},
                                   {"seque", TStatementKind::DropSequence},
                                   {"type", TStatementKind::DropType},
                                   {"funct", TStatementKind::DropFunction},
                                   {"schem", TStatementKind::DropSchema}});
    if (first(5) == QLatin1String("show"))
        return TStatementKind::Select;
    if (first(9) == QLatin1String("rollback"))
        return TStatementKind::Rollback;
    if (first(9) == QLatin1String("truncate"))
        return TStatementKind::Truncate;
    // "set search_path=a" sets the path as much as "set search_path to a" does.
    if (first(16).toLower().trimmed() == QLatin1String("set search_path")
        || work.startsWith(QLatin1String("set search_path=")))
        return TStatementKind::SetSearchPath;
    // Other statements that return rows are shown like a select; a WITH or EXPLAIN holding a
    // data change runs as a command, so that the change counts as pending work.
    static const QRegularExpression notAWordCharacter(QStringLiteral("[^a-z_]"));
    const QString word = work.left(work.indexOf(notAWordCharacter));
    if (word == QLatin1String("values") || word == QLatin1String("table"))
        return TStatementKind::Select;
    if ((word == QLatin1String("with") || word == QLatin1String("explain")) && !holdsDataChange(statement))
        return TStatementKind::Select;
    return TStatementKind::None;
}

bool IsStatementOutsideTransaction(const QString& statement)
{
    const QStringList t = leadingTokens(statement, 40);
    auto at = [&](int k) { return k < t.size() ? t.at(k) : QString(); };
    const QString w0 = at(0);
    if (w0 == QLatin1String("vacuum"))
        return true;
    if (w0 == QLatin1String("create") || w0 == QLatin1String("drop")) {
        // A subscription creates or drops its replication slot on the publisher.
        if (at(1) == QLatin1String("database") || at(1) == QLatin1String("tablespace")
            || at(1) == QLatin1String("subscription"))
            return true;
        int k = 1;
        if (w0 == QLatin1String("create") && at(k) == QLatin1String("unique"))
            ++k;
        return at(k) == QLatin1String("index") && at(k + 1) == QLatin1String("concurrently");
    }
    if (w0 == QLatin1String("reindex")) {
        const int k = skipOptions(t, 1);
        const QString what = at(k);
        if (what == QLatin1String("database") || what == QLatin1String("system"))
            return true;
        return at(k + 1) == QLatin1String("concurrently");
    }
    if (w0 == QLatin1String("alter")) {
        if (at(1) == QLatin1String("system"))
            return true;
        // Moving a database to another tablespace.
        return at(1) == QLatin1String("database") && at(3) == QLatin1String("set")
               && at(4) == QLatin1String("tablespace");
    }
    if (w0 == QLatin1String("commit") || w0 == QLatin1String("rollback"))
        return at(1) == QLatin1String("prepared");
    if (w0 == QLatin1String("discard"))
        return at(1) == QLatin1String("all");
    // CLUSTER of every clustered table, with no table named.
    if (w0 == QLatin1String("cluster")) {
        int k = skipOptions(t, 1);
        if (at(k) == QLatin1String("verbose"))
            ++k;
        return at(k).isEmpty() || at(k) == QLatin1String(";");
    }
    return false;
}

bool IsTransactionControlStatement(const QString& statement)
{
    const QStringList t = leadingTokens(statement, 2);
    const QString w0 = t.value(0);
    const QString w1 = t.value(1);
    if (w0 == QLatin1String("commit") || w0 == QLatin1String("rollback"))
        return w1 != QLatin1String("prepared");
    if (w0 == QLatin1String("prepare"))
        return w1 == QLatin1String("transaction");
    if (w0 == QLatin1String("start"))
        return w1 == QLatin1String("transaction");
    return w0 == QLatin1String("begin") || w0 == QLatin1String("end") || w0 == QLatin1String("abort")
           || w0 == QLatin1String("savepoint") || w0 == QLatin1String("release");
}

QString GetStatementAtCaret(const QString& editorText, int caretLine, const QString& delimiter)
{
    const QList<SqlRegion> regions = regionsOf(editorText);
    // Line starts and ends (without the line break and a "\r" before it).
    QList<int> starts;
    QList<int> ends;
    // A line ends at LF, CR LF or a CR alone, as the editor counts its lines.
    int pos = 0;
    while (true) {
        int end = pos;
        while (end < editorText.size() && editorText.at(end) != QLatin1Char('\n') && editorText.at(end) != QLatin1Char('\r'))
            ++end;
        starts.append(pos);
        ends.append(end);
        if (end >= editorText.size())
            break;
        pos = end + 1;
        if (editorText.at(end) == QLatin1Char('\r') && pos < editorText.size() && editorText.at(pos) == QLatin1Char('\n'))
            ++pos;
    }
    const int count = starts.size();
    auto line = [&](int k) { return editorText.mid(starts.at(k), ends.at(k) - starts.at(k)); };
    const QString delim = delimiter.trimmed();
    auto isBoundary = [&](int k) {
        const QString t = line(k).trimmed();
        if (!t.isEmpty() && t != QLatin1String(";") && (delim.isEmpty() || t != delim))
            return false;
        // A blank line or ";" inside a literal, a body or a block comment belongs to it.
        int p = starts.at(k);
        while (p < ends.at(k) && editorText.at(p).isSpace())
            ++p;
        if (p >= ends.at(k))
            p = ends.at(k) < editorText.size() ? ends.at(k) : starts.at(k) - 1;
        if (p < 0 || p >= editorText.size())
            return true;
        return regions.at(p) == SqlRegion::Code || regions.at(p) == SqlRegion::LineComment;
    };
    if (caretLine < 0 || caretLine >= count)
        return QString();
    int start = 0;
    for (int k = caretLine; k >= 0; --k) {
        if (isBoundary(k)) {
            start = k + 1;
            break;
        }
    }
    int last = start - 1;
    while (last + 1 < count && !isBoundary(last + 1))
        ++last;
    // The lines come with the breaks between them as written: a break inside a literal is part
    // of its value, and a CR LF there must reach the server as CR LF.
    return last < start ? QString() : editorText.mid(starts.at(start), ends.at(last) - starts.at(start));
}

QString ChangeCaseOutsideQuotes(const QString& text, int upper)
{
    // Built piece by piece: a piece may change length (ß upper-cases to SS), so no offset of the
    // text holds in the result.
    QString out;
    out.reserve(text.size());
    for (const SqlSpan& span : scanSqlRegions(text)) {
        const QString piece = text.mid(span.start, span.length);
        if (span.region == SqlRegion::StringLiteral || span.region == SqlRegion::QuotedIdent
            || span.region == SqlRegion::DollarBody)
            out += piece;
        else
            out += upper == 1 ? piece.toUpper() : piece.toLower();
    }
    return out;
}

QChar UpCaseAccentedChar(QChar c)
{
    static const QString lower = QStringLiteral(u"áàãâäéèêëíìîïóòõôöúùûü");
    static const QString upper = QStringLiteral(u"ÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÕÔÖÚÙÛÜ");
    const int i = lower.indexOf(c);
    return i < 0 ? c : upper.at(i);
}

QString FoldAccents(const QString& text)
{
    static const QString accented = QStringLiteral(u"àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ");
    static const QString plain = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCU");
    QString out = text;
    for (QChar& c : out) {
        const int i = accented.indexOf(c);
        if (i >= 0)
            c = plain.at(i);
    }
    return out;
}

QString StripTypeCasts(const QString& text)
{
    static const QStringList runs = {
        QStringLiteral("::integer"), QStringLiteral("::bpchar"), QStringLiteral("::text"), QStringLiteral("::date"),
        QStringLiteral("::dat"), QStringLiteral("::timestamp without time zone"),
        QStringLiteral("::timestamp with time zone"), QStringLiteral("::timestamp"),
        QStringLiteral("::time without time zone"), QStringLiteral("::time with time zone"), QStringLiteral("::time"),
        QStringLiteral("::character varying"), QStringLiteral("::numeric"), QStringLiteral("do instead no"),
        QStringLiteral("do instead"),
    };
    const QList<SqlRegion> regions = regionsOf(text);
    auto matchesAt = [&](const QString& run, int p) {
        // Compared in place: a lower-cased copy may be longer than the text (İ is two characters
        // in lower case), and its offsets would fall beside the text's own.
        if (p + run.size() > text.size()
            || QStringView(text).mid(p, run.size()).compare(run, Qt::CaseInsensitive) != 0)
            return false;
        for (int k = p; k < p + run.size(); ++k)
            if (regions.at(k) != SqlRegion::Code)
                return false;
        // The word must end with the run; a type modifier or array brackets belong to the cast.
        const int after = p + run.size();
        if (after < text.size()) {
            const QChar c = text.at(after);
            if (isIdentChar(c) || c == QLatin1Char('(') || c == QLatin1Char('['))
                return false;
        }
        if (!run.startsWith(QLatin1Char(':')) && p > 0 && isIdentChar(text.at(p - 1)))
            return false;
        return true;
    };
    QString out;
    for (int p = 0; p < text.size(); ++p) {
        bool matched = false;
        for (const QString& run : runs) {
            if (matchesAt(run, p)) {
                p += run.size() - 1;
                matched = true;
                break;
            }
        }
        if (!matched)
            out.append(text.at(p));
    }
    return out;
}

QString GetWhereClause(const QString& indexDefinition)
{
    const int p = findCodeWord(indexDefinition, regionsOf(indexDefinition), QStringLiteral("where"));
    return p < 0 ? QString() : indexDefinition.mid(p + 5);
}

bool ContainsIgnoreCase(const QString& part, const QString& text)
{
    return text.contains(part, Qt::CaseInsensitive);
}

bool IsDigitChar(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString GetDigitsOnly(const QString& text)
{
    QString out;
    for (const QChar c : text.trimmed())
        if (IsDigitChar(c))
            out.append(c);
    return out;
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

QString GetWordAtColumn(const QString& line, int column)
{
    // A quoted name ("My Table", quotes included) is part of the word like any letter.
    const QList<SqlRegion> regions = regionsOf(line);
    auto inWord = [&](int k) {
        return IsWordChar(line.at(k)) || line.at(k) == QLatin1Char('.') || regions.at(k) == SqlRegion::QuotedIdent;
    };
    int idx = column - 1;
    if (idx < 0)
        idx = 0;
    if (line.isEmpty())
        return QString();
    if (idx >= line.size()) {
        // Past the end (the caret after the last word): that word, when the line ends in one.
        idx = line.size() - 1;
        if (!inWord(idx))
            return QString();
    }
    if (!inWord(idx)) {
        // A column on a separator belongs to the word that follows.
        while (idx < line.size() && !inWord(idx))
            ++idx;
        if (idx >= line.size())
            return QString();
    }
    int a = idx;
    while (a > 0 && inWord(a - 1))
        --a;
    int b = idx;
    while (b < line.size() && inWord(b))
        ++b;
    return line.mid(a, b - a);
}

QString StripSchemaPrefix(const QString& word, const QStringList& schemaNames)
{
    const QString w = word.trimmed();
    for (const QString& schema : schemaNames) {
        const QString s = schema.trimmed();
        if (s.isEmpty())
            continue;
        for (const QString& prefix : {s + QLatin1Char('.'), quoteIdent(s) + QLatin1Char('.')})
            if (w.startsWith(prefix))
                return w.mid(prefix.size());
    }
    return word;
}

QString StripSchemaPrefix(PgConnection& connection, const QString& word)
{
    // pg_namespace, not information_schema.schemata: an ordinary login sees every schema there.
    const PgResult r = connection.query(QStringLiteral("select nspname as schema_name from pg_namespace"));
    return StripSchemaPrefix(word, r.column(0));
}

QString GetTableAfterFrom(const QString& query)
{
    const QString text = query.trimmed();
    const QList<SqlRegion> regions = regionsOf(text);
    const int p = findCodeWord(text, regions, QStringLiteral("from"));
    if (p < 0)
        return QString();
    int i = p + 4;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // The name: words, full stops and quoted names, up to a blank or anything else.
    const int start = i;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (regions.at(i) == SqlRegion::QuotedIdent) {
            ++i;
            continue;
        }
        if (regions.at(i) != SqlRegion::Code)
            break;
        if (!(isIdentChar(c) || c == QLatin1Char('.') || c == QLatin1Char('"')))
            break;
        ++i;
    }
    return text.mid(start, i - start);
}

namespace {
// The first "." that is not inside a quoted name ("a.b".t splits after the quote), or -1.
int qualifierDot(const QString& name)
{
    const QList<SqlRegion> regions = regionsOf(name);
    for (int i = 0; i < name.size(); ++i)
        if (name.at(i) == QLatin1Char('.') && regions.at(i) == SqlRegion::Code)
            return i;
    return -1;
}
} // namespace

QString GetSchemaPart(const QString& qualifiedName)
{
    const QString t = qualifiedName.trimmed();
    const int p = qualifierDot(t);
    return p >= 1 ? t.left(p) : QString();
}

QString GetObjectPart(const QString& qualifiedName)
{
    if (qualifiedName.trimmed().isEmpty())
        return qualifiedName;
    const QString t = qualifiedName.trimmed();
    const int p = qualifierDot(t);
    return p < 0 ? t : t.mid(p + 1);
}

QString GetLastWord(const QString& line)
{
    QString t = line.trimmed();
    t.chop(1);
    const int p = t.lastIndexOf(QLatin1Char(' '));
    QString word = p < 0 ? t : t.mid(p + 1);
    word.remove(QLatin1Char('('));
    word.remove(QLatin1Char(')'));
    return word;
}

QString ExtractBetween(const QString& text, const QString& openingMark, const QString& closingMark)
{
    const int p = text.indexOf(openingMark);
    if (p < 0)
        return QString();
    const int start = p + openingMark.size();
    const int end = text.indexOf(closingMark, start);
    if (end < 0)
        return QString();
    return text.mid(start, end - start);
}

// ---- Server version and small facts ----

int GetServerMajorVersion(const PgConnection& connection)
{
    return connection.serverMajorVersion();
}

QString GetWindowsUserName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    return name;
}

QString FormatDateLong(const QDateTime& when)
{
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    const QDate d = when.date();
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1 %2, %3 %4")
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(when.time().toString(QStringLiteral("HH:mm")));
}

QString GetWebServiceUrl()
{
    return qEnvironmentVariable("KORVALDE_SERVICE_URL").trimmed();
}
