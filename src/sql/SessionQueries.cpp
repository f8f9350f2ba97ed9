#include "SessionQueries.h"

QString SessionListSql()
{
    return QStringLiteral(
        "select ps.datid, ps.datname, ps.pid as procpid, ps.usesysid, ps.usename, ps.query as current_query, "
        "coalesce(ps.wait_event_type = 'Lock', false) as waiting, ps.query_start, ps.backend_start, "
        "ps.client_addr, ps.client_port "
        "from pg_stat_activity ps "
        // Without the right to see another role's session the server hides its backend type
        // too: a session with a user and a database stands for a client then (the logical
        // replication launcher has a user, the bootstrap superuser, but no database).
        "where (ps.backend_type = 'client backend' "
        "or (ps.backend_type is null and ps.usesysid is not null and ps.datid is not null)) "
        "and ps.pid <> pg_backend_pid() "
        "order by ps.pid");
}

QString LockListSql()
{
    // pg_class answers for the asking database only: another database's relation oid would
    // name whatever relation happens to have that oid here.
    return QStringLiteral(
        "with here as (select oid from pg_database where datname = current_database()) "
        "select l.locktype, (select d.datname from pg_database d where d.oid = l.database) as database_name, "
        "case when l.relation is null then null "
        "when l.database = (select oid from here) "
        "then coalesce((select c.relname::text from pg_class c where c.oid = l.relation), l.relation::text) "
        "else l.relation::text end as relation_name, "
        "l.page, l.tuple, l.classid, l.objid, l.objsubid, l.pid, l.mode as asmode, l.granted as asgrandes "
        "from pg_locks l "
        "where coalesce(l.database, 0) > 0 "
        "and not exists (select 1 from pg_class c where c.oid = l.relation and l.database = (select oid from here) "
        "and lower(c.relname) like 'pg\\_%') "
        "order by l.pid, l.locktype");
}

QString PreparedStatementListSql()
{
    return QStringLiteral("select name as asname, statement as asstatement, prepare_time, parameter_types, from_sql "
                          "from pg_prepared_statements");
}

QString CursorListSql()
{
    return QStringLiteral("select name as asname, statement as asstatement, is_holdable, is_binary, is_scrollable, "
                          "creation_time from pg_cursors");
}

QString CancelBackendSql()
{
    return QStringLiteral("select pg_cancel_backend(:pid) as cancelled");
}

int TRefreshTimerRule::interval() const
{
    if (m_stopped)
        return 0;
    if (!m_changed)
        return 5000;
    return m_seconds > 0 ? m_seconds * 1000 : 0;
}

void TRefreshTimerRule::periodChanged(int seconds)
{
    m_changed = true;
    m_seconds = seconds;
}
