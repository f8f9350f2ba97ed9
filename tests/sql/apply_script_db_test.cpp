// The applier against the real server, as the superuser and as the ordinary role working in a
// schema of its own. What stays applied is always checked from a second connection.
#include "sql/uApplyScript.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

enum class Login { Super, User };

// Each test runs once per login. It gets a fresh schema with an empty table t and a connection
// that has auto-commit off and no open transaction.
class ApplyScriptDb : public testing::TestWithParam<Login>
{
protected:
    void SetUp() override
    {
        // The counter is shared by both logins, so no two tests in a run get the same schema. The
        // name has a space and double quotes in it, such as apply su "1", so SQL that forgets to
        // quote it fails.
        static int counter = 0;
        schema = QStringLiteral("apply %1 \"%2\"").arg(GetParam() == Login::Super ? "su" : "us").arg(++counter);
        const QString owner = GetParam() == Login::Super ? db().superParams().user : db().userParams().user;
        // The superuser creates the schema and hands it over, so the ordinary role needs no right
        // to create schemas itself.
        db().execSuper(QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(schema), quoteIdent(owner)));
        connection = GetParam() == Login::Super ? db().connectSuper() : db().connectUser();
        connection.setAutoCommit(false);
        exec(QStringLiteral("create table %1 (id int primary key)").arg(q("t")));
        // Committed, so that other connections see t and a test starts with nothing pending.
        connection.commit();
    }
    void TearDown() override
    {
        // Closed first: a transaction left open could hold locks on t, and the drop would wait for
        // them.
        connection.close();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }

    QString q(const QString& name) const { return quoteQualified(schema, name); }
    void exec(const QString& sql) { connection.exec(sql); }

    // Seen from a second connection: only what was committed.
    bool committedRelation(const QString& name) const
    {
        // A new connection cannot see uncommitted work of the tested one. Names are unique within
        // a schema in pg_class, so the count is 0 or 1. Functions are not in that catalog and
        // cannot be looked up here.
        PgConnection other = db().connectSuper();
        return other
                   .query(QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                         "where n.nspname = :s and c.relname = :n"),
                          {{QStringLiteral("s"), schema}, {QStringLiteral("n"), name}})
                   .value(0, 0)
               == QLatin1String("1");
    }
    // Rows of t that other sessions can see; a row still pending on the tested connection is not
    // counted.
    long long committedRows() const
    {
        PgConnection other = db().connectSuper();
        return other.query(QStringLiteral("select count(*) from %1").arg(q("t"))).value(0, 0).toLongLong();
    }

    QString schema;
    PgConnection connection;
};

} // namespace

// The table t exists from SetUp, so the second create fails after the first has worked.
TEST_P(ApplyScriptDb, SecondStatementFailingUndoesTheFirst)
{
    const TApplyOutcome o = ApplyScriptText(
        connection, QStringLiteral("create table %1 (i int);\rcreate table %2 (i int);\r").arg(q("a"), q("t")));
    EXPECT_EQ(o.status, TApplyOutcome::Failed);
    // Counted from 0: statement 0 creates a, statement 1 is the one that failed.
    EXPECT_EQ(o.failedStatement, 1);
    // The SQLSTATE for a table that already exists.
    EXPECT_EQ(o.error.sqlState, QStringLiteral("42P07"));
    EXPECT_FALSE(o.pendingKept);
    // Nothing was pending before the script, so no transaction may be left open after it.
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_FALSE(committedRelation(QStringLiteral("a")));
}

TEST_P(ApplyScriptDb, PendingWorkIsKeptAfterAFailureAndCommittedWithASuccess)
{
    exec(QStringLiteral("insert into %1 values (1)").arg(q("t")));
    ASSERT_TRUE(connection.inTransaction());
    // Created after SetUp's commit, so that one is not counted.
    QSignalSpy committed(connection.events(), &PgConnectionEvents::committed);

    // The second statement drops a table that does not exist, after the first has created a.
    const TApplyOutcome failed =
        ApplyScriptText(connection, QStringLiteral("create table %1 (i int);\rdrop table %2;").arg(q("a"), q("nope")));
    EXPECT_EQ(failed.status, TApplyOutcome::Failed);
    EXPECT_TRUE(failed.pendingKept);
    EXPECT_TRUE(failed.message().contains(QStringLiteral("kept")));
    EXPECT_TRUE(connection.inTransaction());
    // In PostgreSQL an error spoils the whole transaction unless it is rolled back to a savepoint.
    // An open and usable transaction therefore shows that only the script was undone.
    EXPECT_FALSE(connection.transactionFailed());
    EXPECT_EQ(committedRows(), 0);
    // The pending row is seen from its own connection, while the second connection above counts 0.
    EXPECT_EQ(connection.query(QStringLiteral("select count(*) from %1").arg(q("t"))).value(0, 0), QStringLiteral("1"));
    // to_regclass gives null for a name that does not exist, so a true answer, which arrives as
    // the text t, means that a is gone.
    EXPECT_EQ(connection.query(QStringLiteral("select to_regclass(:n) is null"),
                               {{QStringLiteral("n"), q("a")}})
                  .value(0, 0),
              QStringLiteral("t"));
    EXPECT_EQ(committed.count(), 0);

    const TApplyOutcome ok = ApplyScriptText(connection, QStringLiteral("create table %1 (i int);").arg(q("a")));
    EXPECT_EQ(ok.status, TApplyOutcome::Committed);
    EXPECT_FALSE(connection.inTransaction());
    // One commit covers both the earlier insert and the script, which is why the second connection
    // now counts one row.
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(committedRows(), 1);
    EXPECT_TRUE(committedRelation(QStringLiteral("a")));
}

// The comment's text holds a semicolon and a $$ inside quotes; neither may end the statement or
// open a dollar-quoted body.
TEST_P(ApplyScriptDb, LastStatementWithoutSemicolonIsSent)
{
    const TApplyOutcome o = ApplyScriptText(
        connection, QStringLiteral("create table %1 (i int);\rcomment on table %1 is 'a;b $$ c'").arg(q("a")));
    ASSERT_EQ(o.status, TApplyOutcome::Committed) << o.message().toStdString();
    PgConnection other = db().connectSuper();
    // Reading the comment back shows that the unfinished last statement ran and that its text came
    // through whole.
    EXPECT_EQ(other.query(QStringLiteral("select obj_description(to_regclass(:n), 'pg_class')"),
                          {{QStringLiteral("n"), q("a")}})
                  .value(0, 0),
              QStringLiteral("a;b $$ c"));
}

// Elsewhere a colon before a name marks a parameter, as in :n. In a script it must stay plain
// text, and semicolons inside a $body$ must not split the function.
TEST_P(ApplyScriptDb, DollarBodiesAndColonsRunAsWritten)
{
    const QString script = QStringLiteral(
        "create function %1() returns text language plpgsql as $body$ begin return 'x;y:z'; end $body$;\r"
        "comment on function %1() is ':name stays';")
                               .arg(q("f"));
    const TApplyOutcome o = ApplyScriptText(connection, script);
    ASSERT_EQ(o.status, TApplyOutcome::Committed) << o.message().toStdString();
    PgConnection other = db().connectSuper();
    EXPECT_EQ(other.query(QStringLiteral("select %1()").arg(q("f"))).value(0, 0), QStringLiteral("x;y:z"));
}

TEST_P(ApplyScriptDb, AutoCommitStillAppliesOneTransaction)
{
    // If each statement were committed by itself, table a would remain after the second one fails.
    connection.setAutoCommit(true);
    const TApplyOutcome o = ApplyScriptText(
        connection, QStringLiteral("create table %1 (i int);\rcreate table %2 (i int);").arg(q("a"), q("t")));
    EXPECT_EQ(o.status, TApplyOutcome::Failed);
    EXPECT_FALSE(committedRelation(QStringLiteral("a")));
    EXPECT_FALSE(connection.inTransaction());
}

TEST_P(ApplyScriptDb, DeferredKeyFailingAtCommitRollsEverythingBack)
{
    // The key is checked at commit and not at the insert, so every statement of the script can
    // succeed and the commit still fail.
    exec(QStringLiteral("create table %1 (id int references %2 deferrable initially deferred)").arg(q("c"), q("t")));
    connection.commit();
    exec(QStringLiteral("insert into %1 values (7)").arg(q("t")));
    QSignalSpy rolledBack(connection.events(), &PgConnectionEvents::rolledBack);
    // Table t holds only the pending 7, so 99 in c points to no row. The server notices this at
    // the commit.
    const TApplyOutcome o = ApplyScriptText(
        connection, QStringLiteral("create table %1 (i int);\rinsert into %2 values (99);").arg(q("a"), q("c")));
    EXPECT_EQ(o.status, TApplyOutcome::Failed);
    EXPECT_TRUE(o.commitFailed);
    // No single statement is to blame, so there is no index to give.
    EXPECT_EQ(o.failedStatement, -1);
    // The SQLSTATE for a foreign key violation.
    EXPECT_EQ(o.error.sqlState, QStringLiteral("23503"));
    EXPECT_TRUE(o.message().contains(QStringLiteral("whole transaction was rolled back")));
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_GE(rolledBack.count(), 1);
    EXPECT_FALSE(committedRelation(QStringLiteral("a")));
    // The pending 7 is lost as well. A failed commit ends the transaction, so unlike after a
    // failed statement nothing can be kept.
    EXPECT_EQ(committedRows(), 0);
}

TEST_P(ApplyScriptDb, PartitionedReindexRunsAlone)
{
    exec(QStringLiteral("create table %1 (k int) partition by range (k)").arg(q("p")));
    exec(QStringLiteral("create table %1 partition of %2 for values from (0) to (10)").arg(q("p1"), q("p")));
    exec(QStringLiteral("create index on %1 (k)").arg(q("p")));
    // Leaves nothing pending, which a statement that runs alone depends on.
    connection.commit();
    const QString reindex = QStringLiteral("reindex table %1;").arg(q("p"));
    if (connection.serverMajorVersion() < 14) {
        // Older servers cannot reindex a partitioned table: they skip it with a warning.
        connection.takeNotices();
        EXPECT_EQ(ApplyScriptText(connection, reindex, true).status, TApplyOutcome::Committed);
        EXPECT_TRUE(connection.takeNotices().join(QLatin1Char('\n')).contains(QLatin1String("skipping")));
        return;
    }
    // In a transaction block the server refuses it.
    EXPECT_EQ(ApplyScriptText(connection, reindex, false).status, TApplyOutcome::Failed);
    // The last argument makes the statement run outside a transaction block.
    const TApplyOutcome alone = ApplyScriptText(connection, reindex, true);
    EXPECT_EQ(alone.status, TApplyOutcome::Committed) << alone.message().toStdString();
    EXPECT_TRUE(alone.alone);

    exec(QStringLiteral("insert into %1 values (1)").arg(q("t")));
    // The pending insert holds a transaction open, so the reindex cannot run outside one. It is
    // refused, and the insert stays as it was.
    const TApplyOutcome refused = ApplyScriptText(connection, reindex, true);
    EXPECT_EQ(refused.status, TApplyOutcome::Refused);
    EXPECT_TRUE(connection.inTransaction());
    connection.rollback();
}

TEST_P(ApplyScriptDb, FailedTransactionRefusesBeforeSending)
{
    exec(QStringLiteral("insert into %1 values (1)").arg(q("t")));
    // Raw mode lets the error leave the transaction in its failed state, which the next line
    // requires.
    EXPECT_THROW(connection.exec(QStringLiteral("select 1/0"), {}, PgConnection::Mode::Raw), PgError);
    ASSERT_TRUE(connection.transactionFailed());
    const TApplyOutcome o = ApplyScriptText(connection, QStringLiteral("create table %1 (i int);").arg(q("a")));
    // Refused and not Failed: the outcome tells a script that was held back from one that the
    // server rejected.
    EXPECT_EQ(o.status, TApplyOutcome::Refused);
    connection.rollback();
    EXPECT_FALSE(committedRelation(QStringLiteral("a")));
}

// The check runs inside the script's transaction, sees what another session committed, and when
// it says the object changed nothing of the script runs; work pending before it waits as it was.
TEST_P(ApplyScriptDb, ACheckThatFindsAChangeRunsNothing)
{
    const QString script = QStringLiteral("create table %1 (i int);").arg(q("a"));
    const QString countT = QStringLiteral("select count(*) from %1").arg(q("t"));
    // The turns build on each other: the row committed in the first one is still there in the
    // second.
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "pending work" : "nothing pending");
        if (pending)
            exec(QStringLiteral("insert into %1 values (1)").arg(q("t")));
        // The other session commits key 2, then key 3. Neither is the pending key 1, on which its
        // insert would have to wait for this connection.
        db().execSuper(QStringLiteral("insert into %1 values (%2)").arg(q("t")).arg(pending ? 3 : 2));
        bool inside = false;
        // The check returns true when nothing has changed, here when t is still empty. It counts 1
        // row in the first turn and 3 in the second, the pending row included, so it returns false
        // both times.
        const TApplyOutcome o = ApplyScriptText(connection, script, false, [&](PgConnection& c) {
            inside = c.inTransaction();
            return c.query(countT).value(0, 0) == QLatin1String("0");
        });
        EXPECT_EQ(o.status, TApplyOutcome::Stale);
        EXPECT_TRUE(inside);
        EXPECT_FALSE(o.message().isEmpty());
        EXPECT_EQ(o.pendingKept, pending);
        // A transaction opened just for the check is closed again; one that was open before stays
        // open.
        EXPECT_EQ(connection.inTransaction(), pending);
        EXPECT_FALSE(committedRelation(QStringLiteral("a")));
        EXPECT_EQ(connection.query(QStringLiteral("select to_regclass(:n) is null"), {{QStringLiteral("n"), q("a")}})
                      .value(0, 0),
                  QStringLiteral("t"));
    }
    // Keys 2 and 3 from the other session and the pending 1.
    EXPECT_EQ(connection.query(countT).value(0, 0), QStringLiteral("3")) << "the pending insert waits";
    const TApplyOutcome ok = ApplyScriptText(connection, script, false, [](PgConnection&) { return true; });
    EXPECT_EQ(ok.status, TApplyOutcome::Committed);
    EXPECT_TRUE(committedRelation(QStringLiteral("a")));
    // The commit takes the pending row along, so a second connection now counts all three.
    EXPECT_EQ(committedRows(), 3);
}

// The generator names the runs superuser and ordinary in place of 0 and 1; gtest allows only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Logins, ApplyScriptDb, testing::Values(Login::Super, Login::User),
                         [](const testing::TestParamInfo<Login>& info) {
                             return info.param == Login::Super ? std::string("superuser") : std::string("ordinary");
                         });
