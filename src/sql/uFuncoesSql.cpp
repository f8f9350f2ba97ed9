// Catalog and code-control query texts of the shared helpers.
//
// Written for the catalogs of PostgreSQL 12 and later: prokind instead of proisagg,
// tgisinternal instead of tgisconstraint, nothing read from pg_authid (ordinary logins cannot).
// Names are quoted identifiers and values literals; nothing is pasted bare.
#include "uFuncoes.h"

#include "platform/pg/PgQuote.h"

namespace {

// Functions of extension modules that the function lists leave out.
const QString kExtensionFunctions = QStringLiteral(
    "('dblink','dblink_build_sql_delete','dblink_build_sql_insert','dblink_build_sql_update',"
    "'dblink_cancel_query','dblink_close','dblink_connect','dblink_current_query','dblink_disconnect',"
    "'dblink_error_message','dblink_exec','dblink_fetch','dblink_get_connections','dblink_get_pkey',"
    "'dblink_get_result','dblink_is_busy','dblink_open','dblink_send_query','xml_encode_special_chars',"
    "'xml_is_well_formed','xml_valid','xpath_bool','xpath_list','xpath_nodeset','xpath_number','xpath_string',"
    "'xpath_table','xslt_process')");

// A trigger the user wrote: not made by the system for a constraint, and not the copy that a
// trigger of a partitioned table leaves on each partition.
QString userTrigger(const QString& alias)
{
    // A trigger on a partitioned table with three partitions has four rows in pg_trigger; the
    // copies carry a 'P' dependency on the parent's trigger, so only the parent's row passes. The
    // alias is a parameter because SqlTriggersNotInBackup needs the test twice in one query, for
    // trg and for trg2.
    return QStringLiteral("not %1.tgisinternal and not exists (select 1 from pg_depend tgd "
                          "where tgd.classid = 'pg_trigger'::regclass and tgd.objid = %1.oid and tgd.deptype = 'P')")
        .arg(alias);
}

// tgtype is a bit set: 4 is insert, 8 delete, 16 update, and 28 masks the three. A value of 21 (16
// + 4 + 1) leaves 20, "insert or update". The events are joined by "or", as create trigger writes
// them. With none of the three bits set the column is null.
QString eventTable(const QString& alias)
{
    return QStringLiteral(
               "case %1.tgtype & cast(28 as int2) when 16 then 'update' when 8 then 'delete' when 4 then 'insert' "
               "when 20 then 'insert or update' when 28 then 'insert or update or delete' "
               "when 24 then 'update or delete' when 12 then 'insert or delete' end as event_table")
        .arg(alias);
}

// Columns of one function as code control reads it.
QString functionColumns(bool castName)
{
    // proallargtypes is null when every argument is an input, hence the fallback to proargtypes.
    // For f(in a integer, out b text) arguments is "{23,25}" and argument_types_oids "23"; for f(a
    // integer) both are "23". The text ends with a blank and has no where, so the caller adds its
    // own, using the alias p. Both joins are left joins, so a function is not lost if its type or
    // language row is not found.
    return QStringLiteral(
               "select %1 as procedure_name, p.proargmodes, l.lanname as language, "
               "coalesce(p.proallargtypes::text, p.proargtypes::text) as arguments, "
               "case p.provolatile when 'v' then 'volatile' when 's' then 'stable' when 'i' then 'immutable' end "
               "as replace_multiple_call, t1.typname as return_type, p.proargtypes as argument_types_oids, "
               "p.proretset, p.proisstrict as return_null_input, p.prosecdef as execute_with_privilege, "
               "(p.prokind = 'a') as proisagg, p.proargnames, p.prosrc as body, p.oid as function_oid, "
               "pg_get_function_identity_arguments(p.oid) as identity_arguments "
               "from pg_proc p left join pg_type t1 on p.prorettype = t1.oid "
               "left join pg_language l on p.prolang = l.oid ")
        .arg(castName ? QStringLiteral("cast(p.proname as varchar(100))") : QStringLiteral("p.proname"));
}

// Yields a condition for a pg_proc alias. An unknown schema makes the subquery empty and the
// condition match nothing, without an error.
QString inSchema(const QString& alias, const QString& schema)
{
    return QStringLiteral("%1.pronamespace in (select oid from pg_namespace where nspname = %2)")
        .arg(alias, quoteLiteral(schema));
}

// The four tables are listed with no join condition. Each caller must add trg.tgrelid = tbl.oid,
// trg.tgfoid = p.oid and tbl.relnamespace = nam.oid, or the query multiplies its rows. nam is the
// schema of the table; the function may live in another one, so its schema is read by a subquery.
// For tgtype 7 (4 + 2 + 1) the columns read before, insert and row.
QString triggerColumns()
{
    return QStringLiteral(
               "select cast(trg.tgname as varchar(100)) as trigger_name, cast(tbl.relname as varchar(100)) as table_name, "
               "(select pg_namespace.nspname from pg_namespace where pg_namespace.oid = p.pronamespace) as schema_function, "
               "cast(p.proname as varchar(100)) as function_name, "
               "case trg.tgtype & cast(2 as int2) when 0 then 'after' else 'before' end as trigger_type, %1, "
               "case trg.tgtype & cast(1 as int2) when 0 then 'statement' else 'row' end as for_each, "
               "trg.tgenabled as enabled "
               "from pg_trigger trg, pg_class tbl, pg_proc p, pg_namespace nam ")
        .arg(eventTable(QStringLiteral("trg")));
}

// Each schema has its own control table. The schema is quoted as an identifier here, while
// backupLiteral gives a value to compare with a column.
QString controlTable(const QString& schema)
{
    return quoteIdent(schema) + QStringLiteral(".xx_source_control");
}

// The prefix is added before quoting, so schema sales gives 'backup_sales' and a quote within the
// name is still escaped.
QString backupLiteral(const QString& schema)
{
    return quoteLiteral(QStringLiteral("backup_") + schema);
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString BuildTriggerEnabledListSql()
{
    // Each trigger's table is looked up by its key (the subquery kept apart by "offset 0"):
    // joined plainly, the server hashed every relation of the schema first, most of the time
    // of the list on a schema of ten thousand tables.
    return QStringLiteral(
               "select cast(trg.tgname as varchar(255)) as trigger_name, cast(tbl.relname as varchar(255)) as table_name, "
               "(trg.tgenabled <> 'D') as enabled, 'N' as state_sc, ' ' as checked_user_sc "
               "from pg_trigger trg cross join lateral (select c.relname, c.relnamespace from pg_class c "
               "where c.oid = trg.tgrelid offset 0) tbl "
               "where tbl.relname !~ '^pg_' "
               "and tbl.relnamespace = (select oid from pg_namespace where nspname = :asschema) and %1")
        .arg(userTrigger(QStringLiteral("trg")));
}

// For display: the events are joined by "and" and commas, unlike the "or" wording of eventTable,
// which suits a create trigger statement. The enabled column is 'S' or 'N' here, not the catalog
// letter. Both :asschema and :astable must be bound.
QString BuildTriggerDetailSql()
{
    return QStringLiteral(
               "select trg.tgname as trigger_name, tbl.relname as table_name, p.proname as function_name, "
               "case trg.tgtype & cast(2 as int2) when 0 then 'after' else 'before' end as trigger_type, "
               "case trg.tgtype & cast(28 as int2) when 16 then 'update' when 8 then 'delete' when 4 then 'insert' "
               "when 20 then 'insert and update' when 28 then 'insert, update and delete' "
               "when 24 then 'update and delete' when 12 then 'insert and delete' end as event_table, "
               "case trg.tgtype & cast(1 as int2) when 0 then 'statement' else 'row' end as for_each, "
               "case when trg.tgenabled <> 'D' then 'S' else 'N' end as enabled "
               "from pg_trigger trg, pg_class tbl, pg_proc p, pg_namespace n "
               "where trg.tgrelid = tbl.oid and trg.tgfoid = p.oid and n.oid = tbl.relnamespace "
               "and tbl.relname !~ '^pg_' and %1 and n.nspname = :asschema and tbl.relname = :astable "
               "order by trg.tgname")
        .arg(userTrigger(QStringLiteral("trg")));
}

// ordem carries the kind's place in the order and is dropped by the outermost select. The distinct
// stands one level further in, since select distinct cannot sort by a column that it does not
// return. It is needed because a view using three columns of the table has three dependency rows.
// A view is found through its rewrite rule: one dependency ties the rule to the view, the other to
// the table. For foreign keys conparentid = 0 leaves out the copies made for partitions, and
// object_aux names the table that holds the key.
QString BuildTableDependentsSql()
{
    // Kinds in order: inheriting tables, views using its columns, foreign keys referencing it,
    // rules whose text names it, triggers, indexes other than the primary key's.
    return QStringLiteral(
               "select object_name, object_type, object_aux from (select distinct ordem, object_name, object_type, object_aux from ("
               "select 1 as ordem, 'table' as object_type, c.relname as object_name, '' as object_aux "
               "from pg_inherits ih, pg_class c, pg_namespace n, pg_class cc, pg_namespace ncc "
               "where ih.inhrelid = c.oid and ih.inhparent = cc.oid and n.oid = c.relnamespace "
               "and ncc.oid = cc.relnamespace and ncc.nspname = :asschema and cc.relname = :astable "
               "union all "
               "select 2, 'view', v.relname, '' "
               "from pg_namespace nv, pg_class v, pg_depend dv, pg_depend dt, pg_class t, pg_namespace nt "
               "where nv.oid = v.relnamespace and v.relkind = 'v' and v.oid = dv.refobjid "
               "and dv.classid = 'pg_rewrite'::regclass and dt.classid = 'pg_rewrite'::regclass "
               "and dv.deptype = 'i' and dv.objid = dt.objid and dv.refobjid <> dt.refobjid "
               "and dt.refobjid = t.oid and t.relnamespace = nt.oid and t.relkind in ('r', 'v', 'p') "
               "and nv.nspname = nt.nspname and nt.nspname = :asschema and t.relname = :astable "
               "union all "
               "select 3, 'fk', c.conname, t.relname "
               "from pg_constraint c, pg_class t, pg_class t2, pg_namespace n2 "
               "where c.conrelid = t.oid and c.confrelid = t2.oid and n2.oid = t2.relnamespace "
               "and n2.oid = t.relnamespace and n2.nspname = :asschema and t2.relname = :astable and c.contype = 'f' and c.conparentid = 0 "
               "union all "
               "select 4, 'rule', r.rulename, c.relname "
               "from pg_rewrite r join pg_class c on c.oid = r.ev_class join pg_namespace n on n.oid = c.relnamespace "
               "where r.rulename <> '_RETURN' and n.nspname = :asschema and c.relname = :astable "
               "and position(lower(:astable) in lower(pg_get_ruledef(r.oid))) > 0 "
               "union all "
               "select 5, 'trigger', trg.tgname, '' "
               "from pg_trigger trg, pg_class c, pg_namespace n "
               "where c.oid = trg.tgrelid and n.oid = c.relnamespace and n.nspname = :asschema and %1 "
               "and c.relname = :astable "
               "union all "
               "select 6, 'index', c.relname, '' "
               "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
               "join pg_index i on i.indexrelid = c.oid join pg_class t on i.indrelid = t.oid "
               "where c.relkind in ('i', 'I') and n.nspname = :asschema and t.relname = :astable "
               "and not i.indisprimary"
               ") u) dep order by ordem, object_name, object_aux")
        .arg(userTrigger(QStringLiteral("trg")));
}

// A column is flagged when its attnum is in the primary key's conkey: with a key on {1,3} columns
// 1 and 3 give 'S' and column 2 gives 'N'. Views have no such constraint, so theirs are all 'N'.
// Numbers below 1 are system columns, and dropped columns keep their row in pg_attribute, hence
// the two filters. Sorting by attnum gives the table's own column order.
QString BuildPKFlagColumnsSql()
{
    return QStringLiteral(
        "select case when exists (select 1 from pg_constraint cc where cc.conrelid = c.oid and cc.contype = 'p' "
        "and a.attnum = any (cc.conkey)) then 'S' else 'N' end as pk, "
        "cast(a.attname as varchar(255)) as column_name "
        "from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace nc on nc.oid = c.relnamespace "
        "where a.attnum > 0 and not a.attisdropped and c.relkind in ('r', 'v', 'p') "
        "and not pg_is_other_temp_schema(nc.oid) and nc.nspname = :asschema and c.relname = :astable "
        "order by a.attnum");
}

// Takes the raw catalog letter, as BuildTriggerListSql9 returns it, and accepts only the three
// known ones in upper case. An empty text, or the 't' of a boolean enabled column, gives false.
bool IsTriggerEnabled(const QString& tgenabled)
{
    const QString t = tgenabled.trimmed();
    return t == QLatin1String("O") || t == QLatin1String("A") || t == QLatin1String("R");
}

// The oid picks one overload, which a name alone could not. If the function has been dropped in
// the meantime, the query returns no row.
QString FunctionIdentitySql()
{
    return QStringLiteral("select pg_get_function_identity_arguments(p.oid) as identity_arguments, "
                          "p.oid::regprocedure::text as signature from pg_proc p where p.oid = :function_oid::oid");
}

// ---------------------------------------------------------------------------------------------

QString SqlCreateBackupSchema(const QString& backupSchema, const QString& owner)
{
    // Without "if not exists" the server reports an error when the schema is already there;
    // SqlBackupSchemaExists can tell beforehand. Owner and schema are both identifiers, so their
    // case is kept.
    return QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(backupSchema), quoteIdent(owner));
}

QString SqlBackupSchemaExists(const QString& backupSchema)
{
    // The backup schema is created under a quoted name, so its exact name is what exists.
    return QStringLiteral("select nspname as schema_name from pg_namespace where nspname = %1")
        .arg(quoteLiteral(backupSchema));
}

// There is no cascade, so the server refuses the drop as long as the schema holds any object.
QString SqlDropBackupSchema(const QString& backupSchema)
{
    // Code control empties it first: whatever is still there is not code control's to drop.
    return QStringLiteral("drop schema %1").arg(quoteIdent(backupSchema));
}

namespace {
// Relations of one kind in the schema without one of the same kind and name in the backup.
QString relationsNotInBackup(const QString& relkind, const QString& column, const QString& extraCondition,
                             const QString& schema, const QString& backupSchema)
{
    // extraCondition stands directly before "and not exists", so a condition that is not empty
    // must begin with "and" and end with a blank. The kind is compared on both sides: a view in
    // the backup does not count as the copy of a table with the same name. All values are put in
    // by one arg call, so percent signs in a schema name stay as they are.
    return QStringLiteral(
               "select cast(c.relname as varchar(100)) as %1 from pg_class c "
               "join pg_namespace n on n.oid = c.relnamespace "
               "where c.relkind = %2 and n.nspname = %3 %4"
               "and not exists (select 1 from pg_class cc join pg_namespace nn on nn.oid = cc.relnamespace "
               "where cc.relkind = %2 and nn.nspname = %5 and cc.relname = c.relname)")
        .arg(column, quoteLiteral(relkind), quoteLiteral(schema), extraCondition, quoteLiteral(backupSchema));
}
} // namespace

// The sort is appended after the helper's text and uses its outer alias c; the leading blank parts
// it from the closing bracket.
QString SqlTablesNotInBackup(const QString& schema, const QString& backupSchema)
{
    // The two control tables are never copied.
    return relationsNotInBackup(QStringLiteral("r"), QStringLiteral("table_name"),
                                QStringLiteral("and c.relname not in ('xx_source_control', 'xx_source_control_hist') "),
                                schema, backupSchema)
           + QStringLiteral(" order by c.relname");
}

// Kind 'v' covers ordinary views only; materialized views have a kind of their own in pg_class and
// do not appear. No order is set, unlike in the table list.
QString SqlViewsNotInBackup(const QString& schema, const QString& backupSchema)
{
    return relationsNotInBackup(QStringLiteral("v"), QStringLiteral("view_name"), QString(), schema, backupSchema);
}

QString SqlFunctionsNotInBackup(const QString& schema, const QString& backupSchema)
{
    // The arg call binds to the where text alone, not to the result of functionColumns. Functions
    // are matched by name, without their arguments: once the backup holds one function f that is
    // not a trigger function, no overload of f is listed. Trigger functions are kept out on both
    // sides, so one of the same name in the backup does not hide a plain function.
    return functionColumns(false)
           + QStringLiteral("where %1 and p.prokind <> 'a' and p.prorettype <> 'trigger'::regtype "
                            "and not exists (select 1 from pg_proc pp where %2 and pp.proname = p.proname "
                            "and pp.prorettype <> 'trigger'::regtype) "
                            "and p.proname not in %3")
                 .arg(inSchema(QStringLiteral("p"), schema), inSchema(QStringLiteral("pp"), backupSchema),
                      kExtensionFunctions);
}

QString SqlTriggerFunctionsNotInBackup(const QString& schema, const QString& backupSchema)
{
    // The counterpart of SqlFunctionsNotInBackup: both sides are limited to functions returning
    // trigger, so an ordinary function of the same name in the backup does not count as the copy.
    return functionColumns(true)
           + QStringLiteral("where %1 and p.prokind = 'f' and p.prorettype = 'trigger'::regtype "
                            "and not exists (select 1 from pg_proc pp where %2 and pp.proname = p.proname "
                            "and pp.prorettype = 'trigger'::regtype)")
                 .arg(inSchema(QStringLiteral("p"), schema), inSchema(QStringLiteral("pp"), backupSchema));
}

// Supplies the three join conditions that triggerColumns leaves open. Both sides apply
// userTrigger, so a system trigger in the backup cannot hide one the user wrote. "not in" would
// match nothing if the list held a null, but tgname is never null in the catalog.
QString SqlTriggersNotInBackup(const QString& schema, const QString& backupSchema)
{
    // The names in the backup are read once (a hashed list), not once per trigger of the schema.
    return triggerColumns()
           + QStringLiteral("where trg.tgrelid = tbl.oid and tbl.relname !~ '^pg_' and nam.nspname = %1 "
                            "and tbl.relnamespace = nam.oid and %2 and trg.tgfoid = p.oid "
                            "and trg.tgname not in (select trg2.tgname from pg_trigger trg2 "
                            "join pg_class tbl2 on trg2.tgrelid = tbl2.oid "
                            "join pg_namespace nam2 on tbl2.relnamespace = nam2.oid "
                            "where tbl2.relname !~ '^pg_' and nam2.nspname = %3 and %4)")
                 .arg(quoteLiteral(schema), userTrigger(QStringLiteral("trg")), quoteLiteral(backupSchema),
                      userTrigger(QStringLiteral("trg2")));
}

// Trigger names are unique only within one table, so a name used on two tables of the schema
// returns two rows; table_name tells them apart.
QString SqlTriggerDefinition(const QString& schema, const QString& triggerName)
{
    return triggerColumns()
           + QStringLiteral("where trg.tgrelid = tbl.oid and tbl.relname !~ '^pg_' and nam.nspname = %1 "
                            "and trg.tgname = %2 and tbl.relnamespace = nam.oid and %3 and trg.tgfoid = p.oid")
                 .arg(quoteLiteral(schema), quoteLiteral(triggerName), userTrigger(QStringLiteral("trg")));
}

// A trigger function is declared without arguments, so a name has at most one such function in a
// schema and no order is needed.
QString SqlTriggerFunctionDefinition(const QString& schema, const QString& name)
{
    return functionColumns(true)
           + QStringLiteral("where %1 and p.prokind = 'f' and p.prorettype = 'trigger'::regtype and p.proname = %2")
                 .arg(inSchema(QStringLiteral("p"), schema), quoteLiteral(name));
}

// Overloads share a name, so several rows may come back; ordering by oid keeps their sequence the
// same from one read to the next.
QString SqlFunctionDefinition(const QString& schema, const QString& name)
{
    return functionColumns(true)
           + QStringLiteral("where %1 and p.prokind = 'f' and p.prorettype <> 'trigger'::regtype and p.proname = %2 "
                            "order by p.oid")
                 .arg(inSchema(QStringLiteral("p"), schema), quoteLiteral(name));
}

// ---------------------------------------------------------------------------------------------

// Every object of the list, with the state of its control row; one that has none yet (made
// since the last synchronisation, or one the login's sync could not copy) shows 'N'.
namespace {
// The conditions stand in the "on" part, not in a where, so that an object without a control row
// keeps its place in the list with nulls, which kState then replaces. The type is pasted between
// quotes as it is, so it must be a fixed word, as in the callers below. The trailing blank
// matters: "where" follows directly.
QString controlJoin(const QString& schema, const QString& type, const QString& nameColumn)
{
    return QStringLiteral("left join %1 xx on xx.schema_backup = %2 and xx.object_name = %3 and xx.object_type = '%4' ")
        .arg(controlTable(schema), backupLiteral(schema), nameColumn, type);
}
// Aliases and fallback values equal the constants in the lists without code control, so a reader
// finds the same two columns in either.
const QString kState = QStringLiteral("coalesce(xx.state, 'N') as state_sc, coalesce(xx.checked_user, ' ') as checked_user_sc");
} // namespace

// The schema argument selects the control table and the backup name, while the rows are filtered
// by the bound :asschema. The caller must give both the same schema, or the objects are paired
// with another schema's states. This holds for the other three code-control lists as well.
QString BuildCCViewListSql(const QString& schema)
{
    return QStringLiteral(
               "select cast(c.relname as varchar(100)) as viewname, %1 "
               "from pg_class c join pg_namespace n on n.oid = c.relnamespace %2"
               "where c.relkind = 'v' and n.nspname = :asschema")
        .arg(kState, controlJoin(schema, QStringLiteral("view"), QStringLiteral("c.relname")));
}

// The tables are joined explicitly, not listed with commas as in BuildTriggerListSql9: a join
// binds tighter than a comma, so the condition added by controlJoin could not refer to trg in such
// a list. enabled is a boolean here.
QString BuildCCTriggerListSql9(const QString& schema)
{
    return QStringLiteral(
               "select cast(trg.tgname as varchar(255)) as trigger_name, cast(tbl.relname as varchar(255)) as table_name, "
               "(trg.tgenabled <> 'D') as enabled, %1 "
               "from pg_trigger trg join pg_class tbl on trg.tgrelid = tbl.oid "
               "join pg_namespace nam on tbl.relnamespace = nam.oid %2"
               "where tbl.relname !~ '^pg_' and nam.nspname = :asschema and %3")
        .arg(kState, controlJoin(schema, QStringLiteral("trigger"), QStringLiteral("trg.tgname")),
             userTrigger(QStringLiteral("trg")));
}

// The object type 'trigger_function' keeps these control rows apart from the 'function' rows of
// BuildCCFunctionListSql, where the same name may occur.
QString BuildCCTriggerFuncListSql(const QString& schema)
{
    return QStringLiteral(
               "select cast(pr.proname as varchar(100)) as proname, "
               "coalesce(pr.proallargtypes::text, pr.proargtypes::text) as arguments, pr.proargmodes, pr.proargnames, "
               "%1, pr.oid as function_oid "
               "from pg_proc pr %2"
               "where pr.prokind = 'f' and pr.prorettype = 'trigger'::regtype "
               "and pr.pronamespace in (select oid from pg_namespace where nspname = :asschema)")
        .arg(kState, controlJoin(schema, QStringLiteral("trigger_function"), QStringLiteral("pr.proname")));
}

// Control rows are found by name alone, so f(integer) and f(text) both show the state of the row
// for f. The function_oid and identity_arguments columns still tell the overloads apart. The
// extension functions are left out by name, whichever schema they are in.
QString BuildCCFunctionListSql(const QString& schema)
{
    return QStringLiteral(
               "select cast(pr.proname as varchar(100)) as proname, "
               "coalesce(pr.proallargtypes::text, pr.proargtypes::text) as arguments, pr.proargmodes, pr.proargnames, "
               "pr.proargtypes as argument_types_oids, %1, "
               "pr.oid as function_oid, pg_get_function_identity_arguments(pr.oid) as identity_arguments, pr.prokind "
               "from pg_proc pr %2"
               "where pr.prokind <> 'a' and pr.prorettype <> 'trigger'::regtype "
               "and pr.pronamespace in (select oid from pg_namespace where nspname = :asschema) "
               "and pr.proname not in %3")
        .arg(kState, controlJoin(schema, QStringLiteral("function"), QStringLiteral("pr.proname")), kExtensionFunctions);
}

// Needs no control table, so it also works in a schema that has none, where BuildCCViewListSql
// would fail on the missing relation.
QString BuildViewListSql()
{
    return QStringLiteral(
        "select cast(c.relname as varchar(100)) as viewname, 'N' as state_sc, ' ' as checked_user_sc "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where c.relkind = 'v' and n.nspname = :asschema");
}

// enabled is the catalog letter here, to be read with IsTriggerEnabled, while
// BuildCCTriggerListSql9 and BuildTriggerEnabledListSql return a boolean.
QString BuildTriggerListSql9()
{
    return QStringLiteral(
               "select cast(trg.tgname as varchar(100)) as trigger_name, cast(tbl.relname as varchar(100)) as table_name, "
               "trg.tgenabled as enabled, 'N' as state_sc, ' ' as checked_user_sc "
               "from pg_trigger trg, pg_class tbl, pg_namespace nam "
               "where trg.tgrelid = tbl.oid and tbl.relname !~ '^pg_' and nam.nspname = :asschema "
               "and tbl.relnamespace = nam.oid and %1")
        .arg(userTrigger(QStringLiteral("trg")));
}

// Same columns in the same order as BuildCCTriggerFuncListSql, with constants for the state; a
// column added to one belongs in the other too.
QString BuildTriggerFuncListSql()
{
    return QStringLiteral(
        "select cast(pr.proname as varchar(100)) as proname, "
        "coalesce(pr.proallargtypes::text, pr.proargtypes::text) as arguments, pr.proargmodes, pr.proargnames, "
        "'N' as state_sc, ' ' as checked_user_sc, pr.oid as function_oid "
        "from pg_proc pr "
        "where pr.prokind = 'f' and pr.prorettype = 'trigger'::regtype "
        "and pr.pronamespace in (select oid from pg_namespace where nspname = :asschema)");
}

// Procedures and window functions stand among the functions: every routine but an aggregate.
QString BuildFunctionListSql()
{
    // prokind is returned so that the reader can tell a procedure ('p') or a window function ('w')
    // from a plain function ('f'). arguments covers every argument, argument_types_oids the input
    // ones only, so the two differ as soon as there is an out argument. The filter on the return
    // type leaves trigger functions to BuildTriggerFuncListSql.
    return QStringLiteral(
               "select cast(pr.proname as varchar(100)) as proname, "
               "coalesce(pr.proallargtypes::text, pr.proargtypes::text) as arguments, pr.proargmodes, pr.proargnames, "
               "pr.proargtypes as argument_types_oids, 'N' as state_sc, ' ' as checked_user_sc, "
               "pr.oid as function_oid, pg_get_function_identity_arguments(pr.oid) as identity_arguments, pr.prokind "
               "from pg_proc pr "
               "where pr.prokind <> 'a' and pr.prorettype <> 'trigger'::regtype "
               "and pr.pronamespace in (select oid from pg_namespace where nspname = :asschema) "
               "and pr.proname not in %1")
        .arg(kExtensionFunctions);
}
