/*
 * Loads a view from the catalog as one editable "create or replace view" statement, and turns the
 * edited text back into the statements that apply it. LoadView assembles the text from the header,
 * quoted columns, options, query and check option; BuildViewScript refuses it unless CreatesView
 * finds the model's own schema and name in it, then appends the comment statements. BuildViewDDL
 * writes the same model as a single text. The remaining functions build a column comment script or
 * return catalog queries with the schema and view as parameters. No state is kept between calls.
 */
#include "uViewEditor.h"

#include "uDdlQueries.h"
#include "uDdlText.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgResult.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlLexer.h"

namespace {

// CR breaks the lines of comment statements and ends script entries; NL joins the lines of the
// definition text.
const QString CR = QStringLiteral("\r");
const QString NL = QStringLiteral("\n");

QString viewRef(const TViewModel& m)
{
    return quoteQualified(m.schema, m.name);
}

// The target in on must already be quoted, as it is inserted unchanged. A blank description
// becomes null, which makes PostgreSQL remove the comment; any other text is quoted untrimmed.
QString commentStatement(const QString& on, const QString& description)
{
    const QString text = description.trimmed().isEmpty() ? QStringLiteral("null") : quoteLiteral(description);
    return QStringLiteral("comment on ") + on + CR + QStringLiteral("  is ") + text + QLatin1Char(';') + CR;
}

// The words and names at the start of a statement: unquoted words lower-cased, quoted names as
// they are, "." as a word of its own.
QStringList leadingTokens(const QString& text, int count)
{
    QStringList tokens;
    const QList<SqlSpan> spans = scanSqlRegions(text);
    for (const SqlSpan& span : spans) {
        // The count is tested once per region, not per word, so a long stretch of code can return
        // more tokens than asked for.
        if (tokens.size() >= count)
            break;
        const QString piece = text.mid(span.start, span.length);
        if (span.region == SqlRegion::LineComment || span.region == SqlRegion::BlockComment)
            continue;
        // The leading quote stays on the token as a mark, so a quoted "view" can never pass for
        // the keyword view. Doubled quotes inside the name are reduced to one, giving the name as
        // the catalog stores it.
        if (span.region == SqlRegion::QuotedIdent) {
            QString name = piece.mid(1, piece.size() - 2);
            tokens << QStringLiteral("\"") + name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            continue;
        }
        // A string literal or other region has no place in the opening words. The "?" matches no
        // expected word, and reading ends there.
        if (span.region != SqlRegion::Code)
            return tokens << QStringLiteral("?");
        QString word;
        for (const QChar c : piece) {
            if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
                word += c;
                continue;
            }
            if (!word.isEmpty())
                tokens << word.toLower();
            word.clear();
            if (c == QLatin1Char('.') || c == QLatin1Char('(') || c == QLatin1Char(';'))
                tokens << QString(c);
            else if (!c.isSpace())
                tokens << QStringLiteral("?");
        }
        if (!word.isEmpty())
            tokens << word.toLower();
    }
    return tokens;
}

// Drops the quote mark that leadingTokens puts before quoted names, leaving a value comparable
// with a catalog name.
QString nameOf(const QString& token)
{
    return token.startsWith(QLatin1Char('"')) ? token.mid(1) : token;
}

} // namespace

// Left unfilled, this text fails CreatesView, because no schema, dot and name follow the word
// view.
QString ViewTemplate()
{
    return QStringLiteral("create or replace view \n()\nas\nselect \n   from\nwhere\n;");
}

QString ViewHeaderLine(const QString& schema, const QString& name)
{
    return QStringLiteral("create or replace view ") + quoteQualified(schema, name);
}

bool CreatesView(const QString& text, const QString& schema, const QString& name)
{
    // A second statement would run along with the view's own, so the text must split into exactly
    // one.
    if (splitSqlStatements(text).size() != 1)
        return false;
    QStringList t = leadingTokens(text, 10);
    if (t.size() < 4 || t.at(0) != QLatin1String("create") || t.at(1) != QLatin1String("or")
        || t.at(2) != QLatin1String("replace"))
        return false;
    t = t.mid(3);
    if (!t.isEmpty() && t.first() == QLatin1String("recursive"))
        t.removeFirst();
    // The name must be written with its schema. For create or replace view public."Ord" the tokens
    // left are view, public, a dot and "Ord with its mark, so the names sit at 1 and 3. A temp
    // view or an unqualified name is refused here.
    if (t.size() < 4 || t.at(0) != QLatin1String("view") || t.at(2) != QLatin1String("."))
        return false;
    return nameOf(t.at(1)) == schema && nameOf(t.at(3)) == name;
}

QList<TViewColumn> LoadViewColumns(PgConnection& connection, const QString& schema, const QString& view)
{
    const TDdlContext ctx(schema);
    QList<TViewColumn> columns;
    const PgResult r = connection.query(BuildTableColumnsSql(schema, view));
    const QList<TCatalogRow> rows = CatalogRows(r);
    // r and rows are read by the same index, so CatalogRows must keep one entry per result row, in
    // order.
    for (int i = 0; i < r.rowCount(); ++i)
        columns << TViewColumn{r.value(i, QStringLiteral("column_name")), DdlTypeText(ctx, rows.at(i)),
                               r.value(i, QStringLiteral("column_comment")).trimmed()};
    return columns;
}

TViewModel LoadView(PgConnection& connection, const TEditorTarget& target)
{
    const PgResult found = connection.query(BuildViewSql(target.schema), {{QStringLiteral("asView"), target.name}});
    if (found.rowCount() == 0)
        throw TObjectNotFound();
    const auto value = [&found](const char* column) { return found.value(0, QLatin1String(column)); };
    TViewModel m;
    m.schema = target.schema;
    m.name = value("view_name");
    m.description = value("description").trimmed();
    m.columns = LoadViewColumns(connection, m.schema, m.name);

    QStringList lines{ViewHeaderLine(m.schema, m.name)};
    // The first column opens the parenthesis and the last closes it: id, name, total give "(id,"
    // then "name," then "total)". A single column gets both, and a view without columns gets no
    // list.
    for (int i = 0; i < m.columns.size(); ++i)
        lines << (i == 0 ? QStringLiteral("   (") : QStringLiteral("   ")) + quoteIdent(m.columns.at(i).name)
                     + (i + 1 == m.columns.size() ? QStringLiteral(")") : QStringLiteral(","));
    // CREATE OR REPLACE resets what it does not name: the options and the check option go with it.
    const QString options = value("view_options");
    // The braces give the options the text form of a PostgreSQL array before StorageOptionsText
    // reads them.
    if (!options.isEmpty())
        lines << QStringLiteral("   with (") + StorageOptionsText(QLatin1Char('{') + options + QLatin1Char('}'))
                     + QLatin1Char(')');
    lines << QStringLiteral("as") << QStringLiteral(" ");
    // The query text has to arrive without a closing semicolon, since the check option and the
    // final semicolon are added after it.
    QString text = lines.join(NL) + value("definition");
    const QString check = value("check_option");
    if (!check.isEmpty())
        text += NL + QStringLiteral(" with ") + check + QStringLiteral(" check option");
    m.definition = text + QLatin1Char(';');
    return m;
}

// The definition goes first because the comments need the view to exist.
QStringList BuildViewScript(const TViewModel& edited, const TViewModel& loaded, int mode)
{
    if (!CreatesView(edited.definition, edited.schema, edited.name))
        throw TCompileRefusal(QStringLiteral("The definition must create or replace the view %1.%2!")
                                  .arg(edited.schema, edited.name));
    QString definition = edited.definition.trimmed();
    if (!definition.endsWith(QLatin1Char(';')))
        definition += QLatin1Char(';');
    QStringList list{definition + CR};
    // The loaded description counts too: clearing an existing comment must still send "is null",
    // while a view that had none and gets none sends nothing.
    if (!edited.description.trimmed().isEmpty() || !loaded.description.trimmed().isEmpty())
        list << commentStatement(QStringLiteral("view ") + viewRef(edited), edited.description);
    // Blank column comments are skipped here; BuildColumnCommentScript is what clears one.
    if (mode == EditorModeEdit)
        for (const TViewColumn& c : edited.columns)
            if (!c.description.trimmed().isEmpty())
                list << commentStatement(QStringLiteral("column ") + viewRef(edited) + QLatin1Char('.') + quoteIdent(c.name),
                                         c.description);
    return list;
}

// Unlike BuildViewScript, this neither checks the definition nor writes "is null". The column
// heading appears whenever there are columns, even if none has a comment.
QString BuildViewDDL(const TViewModel& m)
{
    QString text = m.definition;
    if (!m.description.trimmed().isEmpty())
        text += QStringLiteral("\n \n--COMMENTS--\n \ncomment on view ") + viewRef(m) + QStringLiteral("\n  is ")
                + quoteLiteral(m.description) + QStringLiteral(";\r");
    if (!m.columns.isEmpty()) {
        text += QStringLiteral("\n \n--COMMENTS OF THE COLUMNS--");
        for (const TViewColumn& c : m.columns)
            if (!c.description.trimmed().isEmpty())
                text += QStringLiteral("\n \ncomment on column ") + viewRef(m) + QLatin1Char('.') + quoteIdent(c.name)
                        + QStringLiteral("\n  is ") + quoteLiteral(c.description) + QStringLiteral(";\r");
    }
    return text;
}

QStringList BuildColumnCommentScript(const QString& schema, const QString& view, const QString& column,
                                     const QString& loadedComment, const QString& comment)
{
    // The comparison is exact, so a change in spaces alone still produces a statement. Emptying
    // the comment yields "is null".
    if (comment == loadedComment)
        return {};
    return {commentStatement(QStringLiteral("column ") + quoteQualified(schema, view) + QLatin1Char('.') + quoteIdent(column),
                             comment)};
}

// The "_RETURN" rule is left out because it holds the view's own query.
QString ViewRulesSql()
{
    return QStringLiteral(
        "select r.rulename as rule_name,"
        " case r.ev_type when '1' then 'select' when '2' then 'update' when '3' then 'insert' when '4' then 'delete'"
        " end as event,"
        " case when r.is_instead then 'S' else 'N' end as is_instead"
        " from pg_rewrite r join pg_class c on c.oid = r.ev_class join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname = :asschema and c.relname = :asview and r.rulename <> '_RETURN'"
        " order by r.rulename");
}

// PostgreSQL records a view's use of another relation against the rewrite rule of the using view,
// so the query goes from pg_depend to the rule and then to its owner in ev_class. Distinct is
// needed because each column used has its own dependency row. An unknown view leaves v empty, the
// comparisons become null and no rows return.
QString ViewDependentsSql()
{
    return QStringLiteral(
        "with v as (select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname = :asschema and c.relname = :asview)"
        " select distinct 'view' as object_type, quote_ident(n.nspname) || '.' || quote_ident(d.relname) as object_name"
        " from pg_depend dep join pg_rewrite r on r.oid = dep.objid join pg_class d on d.oid = r.ev_class"
        " join pg_namespace n on n.oid = d.relnamespace"
        " where dep.classid = 'pg_rewrite'::regclass and dep.refclassid = 'pg_class'::regclass"
        " and dep.refobjid = (select oid from v) and d.oid <> (select oid from v)"
        " union all "
        "select 'rule', r.rulename from pg_rewrite r where r.ev_class = (select oid from v) and r.rulename <> '_RETURN'"
        " order by 1, 2");
}

// This follows the same dependencies the other way, from the view's rules to what they refer to. A
// refobjsubid above 0 is a column number; the left join keeps relations used without one, and
// coalesce then drops the bracketed list instead of making the whole name null. Reading id and
// total of public.orders gives "public.orders (id, total)". Argument types tell overloaded
// functions apart, and domains come from the view's own column types.
QString ViewDependOnSql()
{
    return QStringLiteral(
        "with v as (select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname = :asschema and c.relname = :asview)"
        " select case t.relkind when 'v' then 'view' when 'm' then 'materialized view' when 'S' then 'sequence'"
        " when 'f' then 'foreign table' when 'c' then 'composite type' else 'table' end as object_type,"
        " quote_ident(n.nspname) || '.' || quote_ident(t.relname)"
        " || coalesce(' (' || string_agg(distinct quote_ident(a.attname), ', ') || ')', '') as object_name"
        " from pg_rewrite r join pg_depend dep on dep.classid = 'pg_rewrite'::regclass and dep.objid = r.oid"
        " join pg_class t on t.oid = dep.refobjid and dep.refclassid = 'pg_class'::regclass"
        " join pg_namespace n on n.oid = t.relnamespace"
        " left join pg_attribute a on a.attrelid = t.oid and a.attnum = dep.refobjsubid and dep.refobjsubid > 0"
        " where r.ev_class = (select oid from v) and t.oid <> (select oid from v)"
        " group by t.relkind, n.nspname, t.relname"
        " union all "
        "select distinct 'function', quote_ident(n.nspname) || '.' || quote_ident(p.proname)"
        " || '(' || pg_get_function_identity_arguments(p.oid) || ')'"
        " from pg_rewrite r join pg_depend dep on dep.classid = 'pg_rewrite'::regclass and dep.objid = r.oid"
        " join pg_proc p on p.oid = dep.refobjid and dep.refclassid = 'pg_proc'::regclass"
        " join pg_namespace n on n.oid = p.pronamespace"
        " where r.ev_class = (select oid from v)"
        " union all "
        "select distinct 'domain', quote_ident(n.nspname) || '.' || quote_ident(ty.typname)"
        " from pg_attribute a join pg_type ty on ty.oid = a.atttypid join pg_namespace n on n.oid = ty.typnamespace"
        " where a.attrelid = (select oid from v) and a.attnum > 0 and ty.typtype = 'd'"
        " order by 1, 2");
}
