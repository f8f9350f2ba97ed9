/*
 * Supplies the names an editor can propose and the parameter hint of a function call. One half
 * reads names from the catalog and pairs each with the form to write in SQL; the other half parses
 * the text before the caret to tell which table or call is meant. The set from LoadQuotedWords has
 * to be loaded first, since the proposals and the column items are quoted by it. A table name
 * found in the text leads to its columns, and a call found by FindHintCall gives the name that
 * BuildFunctionHint looks up.
 */
#include "uCompletion.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgResult.h"
#include "platform/pg/PgQuote.h"
#include "sql/uFuncoes.h"

#include <QHash>

#include <utility>
#include <vector>

namespace {

// The dot and the double quote are not name characters here: both readers of names treat them
// separately, as separator and as delimiter.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Rows are read by column name: a column the result lacks is an error, never an empty name.
int column(const PgResult& r, const QString& name)
{
    const int c = r.columnIndex(name);
    if (c < 0)
        throw PgError(QStringLiteral("The result has no column \"%1\".").arg(name));
    return c;
}

// Meant for unquoted names only: Order_1 becomes order_1, while a quoted part keeps its case.
QString foldCase(const QString& name)
{
    // The server folds ASCII letters only.
    QString out = name;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace

const QList<TCompletionSource>& CompletionSources()
{
    // The order here is the order of the proposals. The flag says whether CompletionListSql adds
    // an order by. The list is static, so the addresses LoadCompletionProposals takes of its
    // elements stay valid.
    static const QList<TCompletionSource> sources = {
        {bkTable, "table", true},          {bkView, "view", true},          {bkTgFunction, "function", true},
        {bkFunction, "function", true},    {bkPrimaryKey, "constraint", true}, {bkForeignKey, "constraint", true},
        {bkIndex, "index", true},          {bkCheck, "check", true},        {bkRule, "rule", true},
        {bkDomain, "domain", true},        {bkSequence, "sequence", false}, {bkCompType, "type", false},
        {bkSchema, "schema", false},
    };
    return sources;
}

QSet<QString> LoadQuotedWords(PgConnection& connection)
{
    // Category U is the unreserved keywords, which can be written bare as names. All other
    // categories are quoted, even those the server would accept bare in some places.
    const PgResult r = connection.query(QStringLiteral("select word from pg_get_keywords() where catcode <> 'U'"));
    QSet<QString> words;
    const int col = column(r, QStringLiteral("word"));
    for (int i = 0; i < r.rowCount(); ++i)
        words.insert(r.value(i, col));
    return words;
}

QString QuoteNameAsNeeded(const QString& name, const QSet<QString>& quotedWords)
{
    // The keywords are in lower case, and a name with a capital fails the character test below, so
    // an exact lookup is enough. An empty name is never plain.
    bool plain = !name.isEmpty() && !quotedWords.contains(name);
    // Plain means the server reads the bare name back unchanged: item_2 passes, 2items fails
    // because a digit cannot come first, and Item fails because it would be folded to item.
    for (int i = 0; plain && i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool lower = c >= QLatin1Char('a') && c <= QLatin1Char('z');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        plain = lower || c == QLatin1Char('_') || (i > 0 && (digit || c == QLatin1Char('$')));
    }
    return plain ? name : quoteIdent(name);
}

QString CompletionListSql(const TCompletionSource& source)
{
    // Only the name is read: the server then leaves out what the list computes for the
    // browser (sizes, row counts, definitions). The list texts carry no order of their own
    // where a filter appends one: order by the name, whatever the aliases inside.
    const QString field = quoteIdent(BrowserPageDef(source.kind).nameField);
    // Both values go in with one arg() call, so percent signs inside the list's own text are left
    // alone.
    QString sql = QStringLiteral("select %1 from (%2) as completion_rows").arg(field, BrowserListSql(source.kind));
    if (source.ordered)
        sql += QStringLiteral(" order by ") + field;
    return sql;
}

QList<TCompletionItem> LoadCompletionProposals(PgConnection& connection, const QString& schema,
                                               const QSet<QString>& quotedWords)
{
    // The lists are sent together, and each is laid out while the server reads the next. The
    // schemas' list goes last and on its own: its failure only leaves the schemas out.
    QList<std::pair<QString, PgParams>> texts;
    // Runs parallel to texts: the index handed to the callback of queryEach picks the source of
    // that result, so both must be appended together.
    QList<const TCompletionSource*> sources;
    const TCompletionSource* schemas = nullptr;
    for (const TCompletionSource& source : CompletionSources()) {
        if (source.kind == bkSchema) {
            schemas = &source;
            continue;
        }
        PgParams params;
        if (BrowserListHasSchemaParameter(source.kind))
            params << PgParam{QStringLiteral("asschema"), schema};
        texts.append({CompletionListSql(source), params});
        sources.append(&source);
    }
    QList<TCompletionItem> items;
    const auto add = [&](const TCompletionSource& source, const PgResult& r) {
        const QString kind = QString::fromLatin1(source.kindWord);
        for (int i = 0; i < r.rowCount(); ++i) {
            // The wrapping select returns a single column, the name, so position 0 is right
            // whatever the list calls it.
            const QString name = r.value(i, 0);
            items.append({kind, name, QuoteNameAsNeeded(name, quotedWords)});
        }
    };
    // An error here is passed on to the caller, unlike one in the schemas' list below.
    connection.queryEach(texts, [&](int index, const PgResult& r) { add(*sources.at(index), r); });
    if (schemas) {
        try {
            add(*schemas, connection.query(CompletionListSql(*schemas)));
        } catch (const PgError&) {
        }
    }
    return items;
}

QStringList LoadFunctionNames(PgConnection& connection, const QString& schema)
{
    // The list is run as it stands, without the wrapping select, so the name has to be found by
    // its column. Repeated names are kept.
    const PgResult r = connection.query(BrowserListSql(bkFunction), {PgParam{QStringLiteral("asschema"), schema}});
    const int col = column(r, QStringLiteral("proname"));
    QStringList names;
    names.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        names.append(r.value(i, col));
    return names;
}

// Splits a whole dotted name into its parts, unquoted and folded as the server would:
// Public."My""T" gives public and My"T. An empty list means the text is not exactly one name.
QStringList ReadSqlName(const QString& text)
{
    QStringList parts;
    int i = 0;
    const int n = int(text.size());
    while (true) {
        QString part;
        if (i < n && text.at(i) == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // A doubled quote stands for one quote in the name and does not close it.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        part += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                part += text.at(i++);
            }
            // The server does not accept an empty quoted name either.
            if (!closed || part.isEmpty())
                return {};
        } else {
            const int start = i;
            while (i < n && isNameChar(text.at(i)))
                ++i;
            // Also catches a trailing dot: for "public." the second part starts at the end of the
            // text and has no characters.
            if (i == start)
                return {};
            part = foldCase(text.mid(start, i - start));
        }
        parts.append(part);
        if (i == n)
            return parts;
        // After a part only a dot may follow, so a space, an operator or a letter right after a
        // closing quote rejects the whole text.
        if (text.at(i) != QLatin1Char('.'))
            return {};
        ++i;
    }
}

QString CompletionTableName(const QString& word, const QString& schema)
{
    // Names with another schema, or with three or more parts, give an empty result. FindHintCall
    // relies on the same rule for function names.
    const QStringList parts = ReadSqlName(word);
    if (parts.size() == 1)
        return parts.first();
    if (parts.size() == 2 && parts.first() == schema)
        return parts.last();
    return {};
}

// Walks left from the end of the text over name characters, dots and quoted parts. For select
// public."My T" the word is public."My T", still quoted, ready for ReadSqlName.
QString WordBeforeCaret(const QString& textBeforeCaret)
{
    int i = int(textBeforeCaret.size());
    while (i > 0) {
        const QChar c = textBeforeCaret.at(i - 1);
        if (c == QLatin1Char('"')) {
            // A quoted name, read leftwards: a doubled quote inside it is part of the name.
            int j = i - 1;
            while (true) {
                const int open = int(textBeforeCaret.lastIndexOf(QLatin1Char('"'), j - 1));
                if (open < 0)
                    return {};
                // In "a""b" the closing quote is at 5. The search first finds 3, sees another
                // quote at 2 and goes on left of that pair, reaching the real opening quote at 0.
                if (open > 0 && textBeforeCaret.at(open - 1) == QLatin1Char('"')) {
                    j = open - 1;
                    continue;
                }
                // The outer loop goes on from the opening quote, so a schema and dot before it
                // join the word.
                i = open;
                break;
            }
        } else if (isNameChar(c) || c == QLatin1Char('.')) {
            --i;
        } else {
            break;
        }
    }
    return textBeforeCaret.mid(i);
}

// The descending sort on a boolean puts the temporary table first, and limit 1 keeps just one
// relation. System columns have numbers below 1, and dropped columns stay in pg_attribute, so both
// are filtered out.
QString ColumnListSql()
{
    // A temporary table of this session hides the schema's table of the same name, as in the
    // statements the user runs: the list follows the relation a query would read.
    return QStringLiteral(
        "select cast(a.attname as text) as column_name from pg_attribute a "
        "where a.attrelid = (select c.oid from pg_class c join pg_namespace nc on nc.oid = c.relnamespace "
        "where c.relkind in ('r', 'v', 'p', 'm', 'f') and c.relname = :astable "
        "and (nc.nspname = :asschema or nc.oid = pg_my_temp_schema()) "
        "order by nc.oid = pg_my_temp_schema() desc limit 1) "
        "and a.attnum > 0 and not a.attisdropped order by a.attnum");
}

QStringList LoadColumnNames(PgConnection& connection, const QString& schema, const QString& table)
{
    // For an unknown table the inner select is null and matches nothing: the result is an empty
    // list, not an error.
    const PgResult r = connection.query(
        ColumnListSql(), {PgParam{QStringLiteral("asschema"), schema}, PgParam{QStringLiteral("astable"), table}});
    const int col = column(r, QStringLiteral("column_name"));
    QStringList names;
    for (int i = 0; i < r.rowCount(); ++i)
        names.append(r.value(i, col));
    return names;
}

QList<TCompletionItem> ColumnItems(const QStringList& columns, const QSet<QString>& quotedWords)
{
    // Without this, an unknown table would offer a "*" that writes nothing.
    if (columns.isEmpty())
        return {};
    QList<TCompletionItem> items;
    QStringList all;
    for (const QString& c : columns) {
        const QString quoted = QuoteNameAsNeeded(c, quotedWords);
        all.append(quoted);
        items.append({QStringLiteral("field"), c, quoted});
    }
    // The star comes first and writes the columns out: for id and Name it inserts id,"Name".
    items.prepend({QStringLiteral("field"), QStringLiteral("*"), all.join(QLatin1Char(','))});
    return items;
}

// Expects the text up to the caret. One pass keeps a stack of the parentheses still open, then the
// stack is searched from the innermost outwards. In "select f(a, g(b), (c" the bare parenthesis
// has no name before it, so the answer is f with argument 2.
THintCall FindHintCall(const QString& text, const QString& schema,
                       const std::function<bool(const QString&)>& isFunction)
{
    struct Open
    {
        QString word;
        // Counts from zero: the number of commas seen directly inside this parenthesis.
        int argument = 0;
    };
    QList<Open> open;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // Parentheses and commas inside literals, quoted names and comments must not count, so
        // each of these is skipped whole.
        if (c == QLatin1Char('\'')) {
            // A literal: quotes inside it are doubled.
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing quote. If the literal is still open, i becomes n + 1, which
            // also ends the scan and leaves the calls around it on the stack.
            ++i;
        } else if (c == QLatin1Char('"')) {
            // The quoted name is only stepped over; if a parenthesis follows, WordBeforeCaret
            // reads it again from there.
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const int end = int(text.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('(')) {
            // Spaces and line breaks between name and parenthesis are dropped, so "f (" is found
            // like "f(".
            QString before = text.left(i);
            while (!before.isEmpty() && before.back().isSpace())
                before.chop(1);
            open.append({WordBeforeCaret(before), 0});
            ++i;
        } else if (c == QLatin1Char(')')) {
            // Text that starts in the middle of a statement may close more than it opened; the
            // extra parenthesis is ignored.
            if (!open.isEmpty())
                open.removeLast();
            ++i;
        } else if (c == QLatin1Char(',')) {
            if (!open.isEmpty())
                ++open.last().argument;
            ++i;
        } else {
            ++i;
        }
    }
    // Grouping parentheses and names isFunction rejects are passed over, so the hint goes to the
    // nearest enclosing call it accepts.
    for (int k = int(open.size()) - 1; k >= 0; --k) {
        const QString name = CompletionTableName(open.at(k).word, schema);
        if (!name.isEmpty() && isFunction(name))
            return {true, name, open.at(k).argument};
    }
    return {};
}

// proallargtypes is null when a routine has input arguments only, hence the fallback to
// proargtypes. A type counts as an array only if its element type names it in typarray, so
// integer[] comes out as integer with is_array true, while point, which also has a typelem, stays
// point. Aggregates, window functions and trigger functions are left out.
QString FunctionHintSql()
{
    // Of the overloads, the one with the fewest arguments, then the oldest: the same one every
    // time, whatever order the server reads them in. Its arguments come one row each with
    // their types' names (as MakeTypeNameLookup reads them), so that the hint costs one round
    // trip; a function without arguments is one row with none.
    return QStringLiteral(
        "select cast(f.proargnames as text) as proargnames, cast(a.type_oid as text) as type_oid, "
        "n.nspname as schema_name, "
        "case when n.nspname = 'pg_catalog' then format_type(b.oid, null) else cast(b.typname as text) end "
        "as type_name, (b.oid <> t.oid) as is_array "
        "from (select pr.proargnames, coalesce(pr.proallargtypes, cast(pr.proargtypes as oid[])) as types "
        "from pg_proc pr join pg_type tp on tp.oid = pr.prorettype "
        "join pg_namespace pn on pn.oid = pr.pronamespace "
        "where pr.prokind in ('f', 'p') and tp.typname <> 'trigger' "
        "and pn.nspname = :asschema and pr.proname = :asname "
        "order by pr.pronargs, pr.oid limit 1) as f "
        "left join lateral unnest(f.types) with ordinality as a(type_oid, position) on true "
        "left join pg_type t on t.oid = a.type_oid "
        "left join pg_type e on e.oid = t.typelem and e.typarray = t.oid "
        "left join pg_type b on b.oid = coalesce(e.oid, t.oid) "
        "left join pg_namespace n on n.oid = b.typnamespace "
        "order by a.position");
}

QString BuildFunctionHint(PgConnection& connection, const QString& schema, const QString& name)
{
    const PgResult r = connection.query(
        FunctionHintSql(), {PgParam{QStringLiteral("asschema"), schema}, PgParam{QStringLiteral("asname"), name}});
    // No routine of that name gives an empty hint; one without arguments still gives a row and
    // goes on.
    if (r.rowCount() == 0)
        return {};
    const int oidColumn = column(r, QStringLiteral("type_oid"));
    const int schemaColumn = column(r, QStringLiteral("schema_name"));
    const int typeColumn = column(r, QStringLiteral("type_name"));
    const int arrayColumn = column(r, QStringLiteral("is_array"));
    QStringList types;
    QHash<quint32, QString> typeNames;
    for (int i = 0; i < r.rowCount(); ++i) {
        if (r.isNullValue(i, oidColumn))
            continue; // no arguments
        const QString oid = r.value(i, oidColumn);
        // The list keeps one entry for each argument, in order, while the hash holds a type once
        // however many arguments have it.
        types.append(oid);
        // An oid no type has stays unnamed, as the lookup leaves it.
        if (!r.isNullValue(i, schemaColumn))
            typeNames.insert(oid.toUInt(), TypeNameToWrite(r.value(i, schemaColumn), r.value(i, typeColumn),
                                                            r.value(i, arrayColumn) == QLatin1String("t")));
    }
    // The argument names are repeated on every row, so the first is enough.
    const QStringList names = GetArgNameList(r.value(0, column(r, QStringLiteral("proargnames"))));
    // The lookup refers to the local hash, so it is valid only during this call. An unknown oid
    // gives an empty name.
    return BuildParamHint(schema, types, names,
                          [&typeNames](quint32 oid) { return typeNames.value(oid); });
}
