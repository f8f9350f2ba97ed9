#pragma once

// The queries of the session browser: the server's client sessions, the locks of the databases,
// and the prepared statements and cursors of one session, with the result names the browser's
// grids show; and the cancel of a session's statement.

#include <QString>

// Client sessions other than the asking one: datid, datname, procpid, usesysid, usename,
// current_query, waiting, query_start, backend_start, client_addr, client_port; by pid.
QString SessionListSql();
// Locks held or awaited in a database: locktype, database_name, relation_name, page, tuple,
// classid, objid, objsubid, pid, asmode, asgrandes. A relation of the asking database is named,
// one of another database shows its oid; the system's own relations (pg_...) are left out.
QString LockListSql();
// The asking session's prepared statements: asname, asstatement, prepare_time,
// parameter_types, from_sql.
QString PreparedStatementListSql();
// The asking session's open cursors: asname, asstatement, is_holdable, is_binary,
// is_scrollable, creation_time.
QString CursorListSql();
// Asks the server to cancel the statement of session :pid; answers a boolean.
QString CancelBackendSql();

// When the browser refreshes itself: every 5 seconds until the user changes the period, then
// every period seconds (0: never); never while "Stop Refresh" is ticked.
class TRefreshTimerRule
{
public:
    // The timer's period in milliseconds; 0 when the timer must not run.
    int interval() const;
    // The period the spin shows (10 when the browser opens).
    int shownSeconds() const { return m_seconds; }
    void periodChanged(int seconds);
    void setStopped(bool stopped) { m_stopped = stopped; }
    bool stopped() const { return m_stopped; }

private:
    int m_seconds = 10;
    bool m_changed = false;
    bool m_stopped = false;
};
