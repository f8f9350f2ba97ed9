// The session browser's queries against the test server, as the superuser and as the ordinary
// role: every one runs, and the lock list names relations only where it can.
#include "platform/pg/PgQuote.h"
#include "sql/SessionQueries.h"
#include "support/PgTestDatabase.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace {
PgTestDatabase& db() { return PgTestDatabase::instance(); }

PgConnection connectTo(PgConnectionParams p, const QString& database)
{
    p.database = database;
    PgConnection c;
    c.open(p);
    return c;
}
} // namespace

TEST(SessionQueries, EveryQueryRunsForBothRoles)
{
    for (const PgConnectionParams& p : {db().superParams(), db().userParams()}) {
        SCOPED_TRACE(p.user.toStdString());
        PgConnection c = connectTo(p, db().name());
        PgConnection other = connectTo(db().superParams(), db().name());
        const PgResult sessions = c.query(SessionListSql());
        EXPECT_EQ(sessions.columnNames(),
                  QStringList({"datid", "datname", "procpid", "usesysid", "usename", "current_query", "waiting",
                               "query_start", "backend_start", "client_addr", "client_port"}));
        const QStringList pids = sessions.column(2);
        EXPECT_FALSE(pids.contains(QString::number(c.backendPid()))) << "the asking session is left out";
        EXPECT_TRUE(pids.contains(QString::number(other.backendPid()))) << "a superuser's session is listed for both";
        EXPECT_FALSE(sessions.column(4).contains(QString())) << "server processes without a user are left out";
        // The logical replication launcher runs as the bootstrap superuser in no database; the
        // ordinary role, kept from its backend type, must not take it for a client.
        EXPECT_FALSE(sessions.column(1).contains(QString())) << "server processes without a database are left out";
        EXPECT_EQ(c.query(LockListSql()).columnNames(),
                  QStringList({"locktype", "database_name", "relation_name", "page", "tuple", "classid", "objid",
                               "objsubid", "pid", "asmode", "asgrandes"}));
        c.exec(QStringLiteral("prepare kq_probe as select 1"));
        const PgResult prepared = c.query(PreparedStatementListSql());
        EXPECT_EQ(prepared.columnNames(), QStringList({"asname", "asstatement", "prepare_time", "parameter_types", "from_sql"}));
        EXPECT_TRUE(prepared.column(0).contains(QStringLiteral("kq_probe")));
        EXPECT_EQ(c.query(CursorListSql()).columnNames(),
                  QStringList({"asname", "asstatement", "is_holdable", "is_binary", "is_scrollable", "creation_time"}));
        // A pid that is no session: false, and the server says why.
        c.takeNotices();
        EXPECT_EQ(c.query(CancelBackendSql(), {{QStringLiteral("pid"), 1}}).value(0, 0), QStringLiteral("f"));
        EXPECT_FALSE(c.takeNotices().isEmpty());
    }
}

TEST(SessionQueries, LocksNameOnlyTheAskingDatabasesRelations)
{
    db().execSuper(QStringLiteral("drop table if exists public.pgx; create table public.pgx (id int);"
                                  "drop table if exists public.pg_hidden; create table public.pg_hidden (id int);"));
    PgConnection holder = db().connectSuper();
    holder.setAutoCommit(false);
    holder.exec(QStringLiteral("lock table public.pgx, public.pg_hidden in share mode"));
    const QString pid = QString::number(holder.backendPid());
    const QString oid = holder.query(QStringLiteral("select 'public.pgx'::regclass::oid")).value(0, 0);

    const auto relationsOf = [&pid](PgConnection& asking) {
        QStringList names;
        const PgResult r = asking.query(LockListSql());
        for (int row = 0; row < r.rowCount(); ++row)
            if (r.value(row, QStringLiteral("pid")) == pid && r.value(row, QStringLiteral("locktype")) == QLatin1String("relation"))
                names << r.value(row, QStringLiteral("relation_name"));
        return names;
    };
    PgConnection here = db().connectUser();
    const QStringList named = relationsOf(here);
    EXPECT_TRUE(named.contains(QStringLiteral("pgx"))) << "pgx is no system relation";
    EXPECT_FALSE(named.contains(QStringLiteral("pg_hidden")));

    // From another database the oid stands: its pg_class knows nothing of these tables.
    PgConnection elsewhere = connectTo(db().superParams(), QStringLiteral("postgres"));
    const QStringList fromElsewhere = relationsOf(elsewhere);
    EXPECT_TRUE(fromElsewhere.contains(oid)) << fromElsewhere.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(fromElsewhere.contains(QStringLiteral("pgx")));
    holder.rollback();
}
