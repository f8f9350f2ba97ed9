#include "ObjectSizeQueries.h"

QString TablespaceListSql()
{
    return QStringLiteral("select spcname as tablespace_name from pg_tablespace order by spcname asc");
}

QString DatabaseSizesSql()
{
    // The server measures a database only for a role that may connect to it (or reads all
    // statistics): the others are left out rather than failing the whole chart. A database
    // dropped while it was being measured reads as no size and is left out too.
    return QStringLiteral(
        "select cast(s.datname || ' - ' || pg_size_pretty(s.size_full) as varchar) as database_name, "
        "s.spcname as tablespace_name, s.size_full "
        "from (select d.datname, t.spcname, pg_database_size(d.oid) as size_full "
        "from pg_database d join pg_tablespace t on t.oid = d.dattablespace "
        "where t.spcname = :asTablespace "
        "and (has_database_privilege(d.oid, 'CONNECT') or pg_has_role('pg_read_all_stats', 'USAGE'))) s "
        "where s.size_full is not null "
        "order by s.size_full asc, s.datname");
}

QString TableSizesSql()
{
    return QStringLiteral(
        "select cast(c.relname || ' - ' || pg_size_pretty(pg_relation_size(c.oid)) as varchar) as table_name, "
        "pg_relation_size(c.oid) as size_full "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where c.relkind = 'r' and n.nspname = :asschema "
        "and c.relname not in ('xx_source_control', 'xx_source_control_config', 'xx_source_control_user', "
        "'xx_source_control_hist') "
        "order by 2 asc, c.relname");
}

QString SchemaListSql()
{
    // pg_namespace, not information_schema.schemata, which shows an ordinary role only the
    // schemas it owns.
    return QStringLiteral(
        "select aa.nspname as schema_name from pg_namespace aa "
        "where lower(aa.nspname) not in ('pg_catalog', 'information_schema', 'pg_toast') "
        "and lower(aa.nspname) not like 'pg\\_temp\\_%' and lower(aa.nspname) not like 'pg\\_toast\\_temp\\_%' "
        "and not exists (select 1 from pg_namespace bb where 'backup_' || bb.nspname = aa.nspname) "
        "order by aa.nspname");
}
