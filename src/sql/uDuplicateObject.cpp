/*
 * Copies a database object under another name, in a schema of choice. The source is loaded once;
 * the script to run and the DDL to show are then both built from that snapshot and the inputs,
 * without a connection. Tables and views are copied by statements that refer to the source by
 * name, schemas and languages through their editors' models, and the other kinds from catalog rows
 * through a TDdlContext set up for a copy. A further kind needs its place in DuplicateKind, in the
 * loader and in both builders.
 */
#include "uDuplicateObject.h"

#include "uApplyScript.h"
#include "uDdlLoad.h"
#include "uDdlQueries.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"

namespace {

const QString CR = QStringLiteral("\r");

// The name travels as a bound parameter, while the schema is already part of the SQL text.
QList<TCatalogRow> rows(PgConnection& connection, const QString& sql, const char* parameter, const QString& name)
{
    return CatalogRows(connection.query(sql, {{QLatin1String(parameter), name}}));
}

// Quoted also for the existence test, since to_regclass reads its argument as an identifier and
// would fold an unquoted "Orders" to "orders". The pg_temp form works only in the session that
// owns the temporary table.
QString source(const TDuplicateSource& s)
{
    // This session's temporary schema is named for the server to find, not by its number.
    return s.temporary ? QStringLiteral("pg_temp.") + quoteIdent(s.name) : quoteQualified(s.schema, s.name);
}

// The context reads from the source's schema and writes the copy's name into the target schema. A
// function sales.f taking a sales.amount, copied as g into test, becomes test.g and still takes a
// sales.amount. The ";" delimiter is what BuildDuplicateScript later splits the text by.
TDdlContext copyContext(const TDuplicateSource& s, const TDuplicateInputs& in)
{
    TDdlOptions o;
    o.delimiter = QStringLiteral(";");
    o.schemaName = in.targetSchema;
    o.ownNameOnly = true;
    o.copyName = in.name;
    return TDdlContext(s.schema, o);
}

// The copy's text as Load in Editor writes it, ";" after each statement.
QString copyText(const TDuplicateSource& s, const TDuplicateInputs& in)
{
    const TDdlContext ctx = copyContext(s, in);
    switch (s.kind) {
    case bkFunction:
    case bkTgFunction:
        return DdlFunctionText(ctx, s.row);
    case bkDomain:
        return DdlDomainText(ctx, s.row, s.details);
    case bkCompType:
        return DdlCompTypeText(ctx, s.row, s.details);
    case bkSequence:
        // Without a position the null pointer makes the text carry unreadReason in a comment line
        // instead of the statement that sets the position.
        return DdlSequenceText(ctx, s.row, s.hasPosition ? &s.values : nullptr, s.unreadReason);
    // The remaining kinds have their own branches in both builders and never get their text from
    // here.
    default:
        return {};
    }
}

// Everything but the name and codeControl is taken over from the source, its description included.
TSchemaModel schemaCopy(const TDuplicateSource& s, const TDuplicateInputs& in)
{
    TSchemaModel m = s.schemaModel;
    m.name = in.name;
    m.codeControl = false;
    return m;
}

TLanguageModel languageCopy(const TDuplicateSource& s, const TDuplicateInputs& in)
{
    TLanguageModel m = s.language;
    m.name = in.name;
    return m;
}

} // namespace

// Holds the same kinds as the switch in loadDuplicateSource, which throws TObjectNotFound for any
// other; the two lists have to change together.
bool DuplicateKind(TBrowserKind kind)
{
    switch (kind) {
    case bkTable:
    case bkView:
    case bkSequence:
    case bkSchema:
    case bkFunction:
    case bkTgFunction:
    case bkCompType:
    case bkDomain:
    case bkLanguage:
        return true;
    default:
        return false;
    }
}

namespace {

// Fills only the fields its kind needs: row and details, values, schemaModel or language. It has
// to run inside WithCatalogSearchPath, as LoadDuplicateSource does, or the names in the rows could
// come without their schema.
TDuplicateSource loadDuplicateSource(PgConnection& connection, TBrowserKind kind, const TEditorTarget& target)
{
    TDuplicateSource s;
    s.kind = kind;
    s.schema = target.schema;
    s.name = target.name;
    s.temporary = kind == bkTable && target.temporary;
    // Taking the first element of an empty list is undefined, so a source that has disappeared is
    // turned into TObjectNotFound here.
    const auto first = [](const QList<TCatalogRow>& found) {
        if (found.isEmpty())
            throw TObjectNotFound();
        return found.first();
    };
    switch (kind) {
    case bkTable:
    case bkView: {
        // Nothing more to read, but the source must be there.
        const PgResult r = connection.query(
            QStringLiteral("select count(*) from pg_catalog.pg_class where oid = pg_catalog.to_regclass(:relation)"),
            {{QStringLiteral("relation"), source(s)}});
        // to_regclass gives null for an unknown name instead of raising an error, so a missing
        // source shows as a count of 0.
        if (r.value(0, 0) != QLatin1String("1"))
            throw TObjectNotFound();
        break;
    }
    case bkFunction:
    case bkTgFunction: {
        const QString sql = kind == bkFunction ? BuildFunctionSql(s.schema, connection.serverVersion())
                                               : BuildTriggerFunctionSql(s.schema, connection.serverVersion());
        const QList<TCatalogRow> found = rows(connection, sql, "asFunction", s.name);
        // The row's own overload; without one, the name must name a single routine.
        const TCatalogRow* row = nullptr;
        // Overloads share their name, so the oid decides when the target has one. Without it, two
        // overloads leave row null and end in TObjectNotFound rather than in a copy of an
        // arbitrary one.
        for (const TCatalogRow& r : found)
            if (target.objectOid != 0 ? r.text(QStringLiteral("oid")).toUInt() == target.objectOid : found.size() == 1)
                row = &r;
        if (!row)
            throw TObjectNotFound();
        // Copied by value, because row points into found, which ends with this block.
        s.row = *row;
        break;
    }
    case bkDomain:
        s.row = first(rows(connection, BuildDomainSql(s.schema), "asDomain", s.name));
        // The same field holds a domain's checks and a composite type's attributes; copyText hands
        // it on according to the kind.
        s.details = rows(connection, BuildDomainChecksSql(s.schema), "asDomain", s.name);
        break;
    case bkCompType:
        s.row = first(rows(connection, BuildCompTypeSql(s.schema), "asCompType", s.name));
        s.details = CatalogRows(connection.query(BuildCompTypeAttrsSql(s.schema, s.name)));
        break;
    case bkSequence: {
        s.row = first(rows(connection, BuildSequenceSql(s.schema), "asSequence", s.name));
        const TSequencePosition position = ReadSequencePosition(connection, s.schema, s.name);
        s.unreadReason = position.unreadReason;
        // A sequence whose position cannot be read is still copied: hasPosition stays false and
        // the reason is kept. The values are copied because position does not outlive this block.
        if (const TCatalogRow* values = position.row()) {
            s.values = *values;
            s.hasPosition = true;
        }
        break;
    }
    case bkSchema:
        s.schemaModel = LoadSchema(connection, s.name);
        break;
    case bkLanguage:
        s.language = LoadLanguage(connection, s.schema, s.name);
        break;
    default:
        throw TObjectNotFound();
    }
    return s;
}

} // namespace

TDuplicateSource LoadDuplicateSource(PgConnection& connection, TBrowserKind kind, const TEditorTarget& target)
{
    // The copy's text is read as Load in Editor's: every name the server prints carries its
    // schema, so that the copy uses what the original uses from any session.
    TDuplicateSource s;
    // The search path matters while the queries run, since that is when the server decides whether
    // to print "sales.amount" or just "amount". The result leaves the callback through the
    // captured s.
    WithCatalogSearchPath(connection, [&] { s = loadDuplicateSource(connection, kind, target); });
    return s;
}

QStringList BuildDuplicateScript(const TDuplicateSource& s, const TDuplicateInputs& in)
{
    const QString copy = quoteQualified(in.targetSchema, in.name);
    switch (s.kind) {
    case bkTable: {
        // LIKE without INCLUDING: a serial column's default would otherwise draw on the
        // source's sequence.
        QStringList list{QStringLiteral("create table %1 \r(like %2);\r").arg(copy, source(s))};
        // The insert must follow the create. "select *" fits because LIKE keeps the columns and
        // their order, and without INCLUDING identity and generated columns become ordinary ones
        // that accept the values.
        if (in.copyData)
            list << QStringLiteral("insert into %1 \rselect * from %2;").arg(copy, source(s));
        return list;
    }
    case bkView:
        // The copy selects from the source view instead of repeating its query, so it depends on
        // the source. The server expands the "*" when the view is created; columns the source
        // gains later do not appear.
        return {QStringLiteral("create view %1\ras select * from %2;\r").arg(copy, source(s))};
    case bkSchema:
        // An empty model stands for the loaded side, since a new schema has nothing to be compared
        // with.
        return BuildSchemaScript(schemaCopy(s, in), TSchemaModel{}, EditorModeNew);
    case bkLanguage:
        return BuildLanguageScript(languageCopy(s, in), TLanguageModel{}, EditorModeNew);
    default: {
        // One item per statement, each with its ";", split where the server would split them.
        QStringList list;
        // A function body may hold semicolons of its own, so the text is not simply cut at each
        // ";". A domain with one commented check, for example, yields the create and its further
        // statements as separate items.
        for (const QString& statement : PlanScript(copyText(s, in), false).statements)
            list << statement.trimmed() + QLatin1Char(';') + CR;
        return list;
    }
    }
}

// Follows the same branches as BuildDuplicateScript, but as one text with line feeds; a change to
// a statement in one belongs in the other too.
QString BuildDuplicateDDL(const TDuplicateSource& s, const TDuplicateInputs& in)
{
    const QString copy = quoteQualified(in.targetSchema, in.name);
    switch (s.kind) {
    case bkTable: {
        QString text = QStringLiteral("create table %1\n(like %2);").arg(copy, source(s));
        // The heading is an SQL comment, so the text can still be run as a whole.
        if (in.copyData)
            text += QStringLiteral("\n \n--Data--\n \ninsert into %1\nselect * from %2;").arg(copy, source(s));
        return text;
    }
    case bkView:
        return QStringLiteral("create view %1\nas select * from %2;").arg(copy, source(s));
    case bkSchema: {
        const TSchemaModel m = schemaCopy(s, in);
        return BuildSchemaDDL(m) + CommentsBlock(SchemaCommentOn(m), m.description);
    }
    case bkLanguage:
        return BuildLanguageDDL(languageCopy(s, in));
    default:
        // Every statement ends with an empty line, which the last one does not need here.
        return copyText(s, in).trimmed();
    }
}

// The backslash makes the underscore literal: "pg_toast" is left out, while a schema named
// "pgdata" stays. A "backup_" schema is hidden only while the schema it is named after exists:
// "backup_sales" disappears from the list beside "sales" but is offered without it.
QString TargetSchemasSql()
{
    // From pg_namespace: information_schema.schemata hides the schemas an ordinary role may
    // not use, though it may be allowed to create in them.
    return QStringLiteral(
        "select n.nspname as schema_name from pg_catalog.pg_namespace n"
        " where n.nspname <> 'information_schema' and n.nspname not like 'pg\\_%'"
        " and not exists (select 1 from pg_catalog.pg_namespace nn where 'backup_' || nn.nspname = n.nspname)"
        " order by n.nspname");
}

// No privilege is tested here; whether the role may create in a listed schema shows when the
// script runs.
QStringList LoadTargetSchemas(PgConnection& connection)
{
    const PgResult r = connection.query(TargetSchemasSql());
    QStringList names;
    for (int i = 0; i < r.rowCount(); ++i)
        names << r.value(i, QStringLiteral("schema_name"));
    return names;
}
