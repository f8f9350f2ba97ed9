/*
 * Builds the SQL text that drops, truncates and reindexes objects or switches triggers, along with
 * the matching questions; nothing here runs a statement. A caller passes a list row and a context,
 * and the local helpers turn them into quoted names and clauses. DropStatements returns at once
 * for kinds that have no code control part, while views, triggers and routines go on to gain the
 * backup drop and the control-row deletes when code control is on. Order matters in that list,
 * because the deletes look at what the schema still holds when they run.
 */
#include "uObjectStatements.h"

#include "platform/pg/PgQuote.h"

namespace {

const QString CR = QStringLiteral("\r");
// The closing carriage return ends the SQL comment. Without it the statement appended to the
// marker would belong to the comment and the server would skip it.
const QString kMarker = QStringLiteral("--OBJECTS OF CODE CONTROL--\r");

QString cascade(const TStatementContext& c)
{
    return c.cascade ? QStringLiteral(" cascade") : QString();
}

// Both flags are needed. A single drop, or several without cascade, goes without the clause, so a
// name that is already gone raises an error on the server.
QString ifExists(const TStatementContext& c)
{
    return c.several && c.cascade ? QStringLiteral("if exists ") : QString();
}

QString inSchema(const QString& schema, const QString& name)
{
    return quoteQualified(schema, name);
}

// A table of this session's temporary schema is reached through pg_temp, never through the
// workspace's schema (where a same-named table may stand).
QString relation(const TObjectRow& row, const QString& schema)
{
    return row.temporary ? QStringLiteral("pg_temp.") + quoteIdent(row.name) : inSchema(schema, row.name);
}

// The argument list picks one overload: f with identityArguments "integer, text" is dropped while
// f(integer) stays. The arguments are pasted as they stand, since quoting them as one identifier
// would break the list. No cascade is added, so the server refuses while something depends on the
// routine.
QString routine(const TObjectRow& row, const QString& schema, bool ifExists)
{
    return (row.procedure ? QStringLiteral("drop procedure ") : QStringLiteral("drop function "))
           + (ifExists ? QStringLiteral("if exists ") : QString()) + inSchema(schema, row.name) + QLatin1Char('(')
           + row.identityArguments + QStringLiteral(");") + CR;
}

QString dropTrigger(const TObjectRow& row, const QString& schema, bool ifExists)
{
    return QStringLiteral("drop trigger ") + (ifExists ? QStringLiteral("if exists ") : QString())
           + quoteIdent(row.name) + QStringLiteral(" on ") + inSchema(schema, row.table) + QLatin1Char(';') + CR;
}

// The tail follows the constraint name directly, so it must bring its own leading space, as "
// restrict" does, or be empty.
QString alterTableDropConstraint(const TObjectRow& row, const QString& schema, const QString& tail)
{
    return QStringLiteral("alter table ") + inSchema(schema, row.table) + QStringLiteral(" \r drop constraint ")
           + quoteIdent(row.name) + tail + QLatin1Char(';');
}

// What is left of the name in the schema once the drop ran: the control rows go only when
// nothing of that kind and name remains (another overload, a same-named trigger elsewhere).
QString remaining(const QString& type, const QString& schema, const QString& name)
{
    // The search covers the workspace's schema; a copy left in the backup schema does not keep the
    // control rows.
    const QString ns = QStringLiteral("(select oid from pg_namespace where nspname = %1)").arg(quoteLiteral(schema));
    const QString n = quoteLiteral(name);
    // Trigger names are unique per table, not per schema, so the tables of the whole schema are
    // searched. Internal triggers, such as those behind foreign keys, do not count.
    if (type == QLatin1String("trigger"))
        return QStringLiteral("select 1 from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                              "where c.relnamespace = %1 and t.tgname = %2 and not t.tgisinternal")
            .arg(ns, n);
    if (type == QLatin1String("view"))
        return QStringLiteral("select 1 from pg_class c where c.relnamespace = %1 and c.relname = %2 and c.relkind = 'v'")
            .arg(ns, n);
    // Both groups live in pg_proc, so the return type tells them apart: once the trigger function
    // f() is dropped, an f(integer) that returns integer does not keep the trigger_function rows.
    const QString returns = type == QLatin1String("trigger_function")
                                ? QStringLiteral("p.prorettype = 'trigger'::regtype")
                                : QStringLiteral("p.prorettype <> 'trigger'::regtype and p.prokind <> 'a'");
    return QStringLiteral("select 1 from pg_proc p where p.pronamespace = %1 and p.proname = %2 and %3")
        .arg(ns, n, returns);
}

// The "not exists" test is evaluated when the delete runs, so the delete has to follow the drop.
// With overloads f(integer) and f(text), dropping the first deletes no rows and dropping the
// second clears them.
QString deleteControlRows(const QString& table, const QString& type, const TStatementContext& c,
                          const QString& name)
{
    // One arg call fills all four places in a single pass, so a name that contains "%1" is not
    // taken for a placeholder.
    return QStringLiteral("delete from %1 \r where object_type = %2 \r   and object_name = %3 \r"
                          "   and not exists (%4); \r")
        .arg(inSchema(c.schema, table), quoteLiteral(type), quoteLiteral(name), remaining(type, c.schema, name));
}

// The condition reads the system catalogs and neither of these tables, so the two deletes do not
// affect each other.
QStringList controlRows(const QString& type, const TStatementContext& c, const QString& name)
{
    return {deleteControlRows(QStringLiteral("xx_source_control"), type, c, name),
            deleteControlRows(QStringLiteral("xx_source_control_hist"), type, c, name)};
}

// These words are compared with object_type in the control tables and also steer the branches of
// remaining, so both places must change together. Other kinds give an empty string.
QString typeWord(TBrowserKind kind)
{
    switch (kind) {
    case bkView: return QStringLiteral("view");
    case bkTrigger: return QStringLiteral("trigger");
    case bkTgFunction: return QStringLiteral("trigger_function");
    case bkFunction: return QStringLiteral("function");
    default: return {};
    }
}

} // namespace

// The first switch builds the drop in the workspace's schema, the second adds the code control
// part. A kind that returns in the first switch, tables among them, yields one statement even when
// codeControl is set. A view under code control ends up with four items: its drop, the backup drop
// and two deletes.
QStringList DropStatements(TBrowserKind kind, const TObjectRow& row, const TStatementContext& c)
{
    const QString S = c.schema;
    const QString n = quoteIdent(row.name);
    QStringList list;
    switch (kind) {
    case bkTable:
        return {QStringLiteral("drop table ") + ifExists(c) + relation(row, S) + cascade(c) + QLatin1Char(';')};
    case bkView:
        list << QStringLiteral("drop view ") + ifExists(c) + inSchema(S, row.name) + cascade(c) + QLatin1Char(';') + CR;
        break;
    case bkTrigger:
        list << dropTrigger(row, S, false);
        break;
    case bkTgFunction:
    case bkFunction:
        list << routine(row, S, false);
        break;
    // Cascade here also drops the foreign keys that reference this key; without it the server
    // refuses while such keys exist.
    case bkPrimaryKey:
        return {alterTableDropConstraint(row, S, cascade(c))};
    case bkForeignKey:
    case bkCheck:
        return {alterTableDropConstraint(row, S, QStringLiteral(" restrict"))};
    case bkIndex:
        // PostgreSQL refuses "drop index" on an index that a constraint owns, so the constraint is
        // dropped and takes the index along. Both bear the same name, which lets row.name serve
        // either way.
        if (row.constraintIndex)
            return {alterTableDropConstraint(row, S, QStringLiteral(" restrict"))};
        return {QStringLiteral("drop index ") + inSchema(S, row.name) + QLatin1Char(';')};
    case bkRule:
        return {QStringLiteral("drop rule ") + n + QStringLiteral(" on ") + inSchema(S, row.table) + QLatin1Char(';')};
    case bkDomain:
        return {QStringLiteral("drop domain ") + ifExists(c) + inSchema(S, row.name) + cascade(c) + QLatin1Char(';')};
    case bkSequence:
        return {QStringLiteral("drop sequence ") + inSchema(S, row.name) + QLatin1Char(';')};
    case bkCompType:
        return {QStringLiteral("drop type ") + ifExists(c) + inSchema(S, row.name) + cascade(c) + QLatin1Char(';')};
    // A PostgreSQL user is a role that may log in, so one statement serves both kinds.
    case bkRole:
    case bkUser:
        return {QStringLiteral("drop role ") + n + QLatin1Char(';')};
    case bkSchema:
        return {QStringLiteral("drop schema ") + ifExists(c) + n + cascade(c) + QLatin1Char(';')};
    case bkLanguage:
        return {QStringLiteral("drop language ") + n + (c.several ? QString() : cascade(c)) + QLatin1Char(';')};
    }
    if (!c.codeControl)
        return list;
    // The backup copy goes too (when it exists), and the control rows once nothing of that
    // name is left.
    const QString B = c.backupSchema;
    switch (kind) {
    case bkView:
        list << kMarker + QStringLiteral("drop view if exists ") + inSchema(B, row.name) + cascade(c) + QLatin1Char(';')
                    + CR;
        break;
    case bkTrigger:
        list << kMarker + dropTrigger(row, B, true);
        break;
    // Trigger functions and functions end up here; the remaining kinds have returned above.
    default:
        list << kMarker + routine(row, B, true);
        break;
    }
    list << controlRows(typeWord(kind), c, row.name);
    return list;
}

QString DropQuestion(TBrowserKind kind, const QString& name)
{
    // The enum value is the index, so the entries must stand in the order of TBrowserKind. A kind
    // added without its text leaves a null pointer at the end, and a misplaced entry asks about
    // the wrong kind of object.
    static const char* const words[BrowserKindCount] = {
        "Drop table ",       "Drop view ",     "Drop trigger ",  "Drop trigger function ",
        "Are you sure to drop function ", "Drop primary key ", "Drop foreign key ", "Drop index ",
        "Drop check ",       "Drop rule ",     "Drop domain ",   "Drop sequence ",
        "Drop composite type ", "Drop role ",  "Drop schema ",   "Drop language ",
        "Drop user "};
    // Trimming affects the question alone; the statements use the name with its spaces.
    return QString::fromLatin1(words[kind]) + name.trimmed() + QLatin1Char('?');
}

QString DropSelectedQuestion(TBrowserKind kind)
{
    // Indexed like the table in DropQuestion, so both need the same change when a kind is added or
    // moved.
    static const char* const words[BrowserKindCount] = {
        "Drop selected tables?",          "Drop selected views?",       "Drop selected trigger?",
        "Drop selected trigger functions?", "Drop selected functions?", "Drop selected primary keys?",
        "Drop selected foreign keys?",    "Drop selected indexes?",     "Drop selected checks?",
        "Drop selected rules?",           "Drop selected domains?",     "Drop selected sequences?",
        "Drop selected composite types?", "Drop selected roles?",       "Drop selected schemas?",
        "Drop selected languages?",       "Drop selected users?"};
    return QString::fromLatin1(words[kind]);
}

QStringList TriggerStateStatements(const TObjectRow& row, bool enable, const TStatementContext& c)
{
    auto statement = [&](const QString& schema) {
        // The names as the list has them: " audit " and "audit" are two triggers.
        return QStringLiteral("alter table ") + inSchema(schema, row.table)
               + (enable ? QStringLiteral(" enable trigger ") : QStringLiteral(" disable trigger "))
               + quoteIdent(row.name) + QLatin1Char(';') + CR;
    };
    QStringList list = {statement(c.schema)};
    if (c.codeControl)
        list << kMarker + statement(c.backupSchema);
    return list;
}

QString TriggerStateQuestion(bool enable, const QString& name)
{
    return (enable ? QStringLiteral("Enable trigger ") : QStringLiteral("Disable trigger ")) + name.trimmed()
           + QLatin1Char('?');
}

QString TriggerStateSelectedQuestion(bool enable)
{
    return enable ? QStringLiteral("Enable selected triggers?") : QStringLiteral("Disable selected triggers?");
}

QString TriggerStateWarning(bool enable)
{
    return enable ? QStringLiteral("Select trigger to enable!") : QStringLiteral("Select trigger to disable!!");
}

// Gives the same spelling that ReindexStatement uses, pg_temp included, so PartitionedRelationSql
// can be asked about exactly the relation to be reindexed.
QString QualifiedRelation(const TObjectRow& row, const TStatementContext& context)
{
    return relation(row, context.schema);
}

// A primary key takes the index branch: its index carries the constraint's name.
QString ReindexStatement(TBrowserKind kind, const TObjectRow& row, const TStatementContext& c)
{
    return (kind == bkTable ? QStringLiteral("reindex table ") : QStringLiteral("reindex index "))
           + relation(row, c.schema) + QLatin1Char(';');
}

QString ReindexQuestion(TBrowserKind kind, const QString& name)
{
    return (kind == bkTable ? QStringLiteral("Reindex table ") : QStringLiteral("Reindex index ")) + name.trimmed()
           + QLatin1Char('?');
}

QString PartitionedRelationSql()
{
    // to_regclass parses its argument as SQL does, so mixed-case names need their quotes. For a
    // missing relation it gives null instead of an error, which leaves the result empty.
    return QStringLiteral("select c.relkind in ('p', 'I') as partitioned from pg_class c "
                          "where c.oid = to_regclass(:asobject)");
}

// Without cascade the server refuses to truncate a table that a foreign key of another table
// references.
QString TruncateStatement(const TObjectRow& row, const TStatementContext& c)
{
    return QStringLiteral("truncate table ") + relation(row, c.schema) + QLatin1Char(';');
}

QString TruncateQuestion(const QString& name)
{
    return QStringLiteral("Truncate table ") + name.trimmed() + QLatin1Char('?');
}
