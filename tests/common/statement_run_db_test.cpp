#include "common/uStatementRun.h"

#include "sql/uFuncoes.h"
#include "support/PgTestDatabase.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// What a second connection sees: only committed work.
QString committed(const QString& sql)
{
    PgConnection other = db().connectSuper();
    return other.query(sql).value(0, 0);
}

class StatementRunDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        schema = QStringLiteral("k_%1").arg(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade; create schema %1;"
                                      "create table %1.t (id int, v text);"
                                      "insert into %1.t values (1, 'a'), (2, 'b'), (3, 'c');")
                           .arg(schema));
        connection = db().connectSuper();
        runner = std::make_unique<TStatementRunner>(connection);
    }

    TStatementRunner::Outcome run(const QString& sql, const PgParams& params = {}, qint64 limit = 500)
    {
        QString text = sql;
        text.replace(QStringLiteral("$S"), schema);
        return runner->Execute(text, GetStatementKind(text, QString()), params, limit, QStringLiteral("c%1").arg(++seq));
    }
    QString seen(const QString& sql)
    {
        QString text = sql;
        text.replace(QStringLiteral("$S"), schema);
        return committed(text);
    }

    QString schema;
    PgConnection connection;
    std::unique_ptr<TStatementRunner> runner;
    int seq = 0;
};

} // namespace

TEST_F(StatementRunDb, EachKindWritesItsMessageAndCommitsOnlyFromKindFive)
{
    struct Case
    {
        QString sql;
        int kind;
        QString message;
        bool pendingAfter;     // NoPendingTransaction is false afterwards
        QString check;         // seen from a second connection afterwards
        QString expected;
    };
    const QString count = QStringLiteral("select count(*) from $S.t");
    const QList<Case> cases = {
        {"select * from $S.t", 1, "", false, count, "3"},
        {"insert into $S.t values (10, 'x')", 4, "1 row(s) inserted", true, count, "3"},
        {"update $S.t set v = 'y' where id <= 3", 3, "3 row(s) updated", true,
         "select count(*) from $S.t where v = 'y'", "0"},
        {"delete from $S.t where id = 10", 2, "1 row(s) deleted", true, count, "3"},
        {"commit", 21, "commit executed", false, "select count(*) from $S.t where v = 'y'", "3"},
        {"insert into $S.t values (11, 'z')", 4, "1 row(s) inserted", true, count, "3"},
        // DDL commits at once, and with it the insert before it.
        {"create table $S.u (a int)", 13, "table create", false, count, "4"},
        {"alter table $S.u add b int", 5, "table altered", false,
         "select count(*) from information_schema.columns where table_schema = '$S' and table_name = 'u'", "2"},
        {"create or replace function $S.f() returns int language sql as $$ select 1; $$", 20, "function create",
         false, "select count(*) from pg_proc where proname = 'f'", "1"},
        // Without "or replace" no rule knows it: no message, nothing committed.
        {"create function $S.g() returns int language sql as 'select 2'", 0, "", true,
         "select count(*) from pg_proc where proname = 'g'", "0"},
        {"rollback", 22, "rollback executed", false, "select count(*) from pg_proc where proname = 'g'", "0"},
        {"create view $S.w as select 1 as a", 14, "view create", false, "select to_regclass('$S.w') is not null", "t"},
        {"drop view $S.w", 24, "view dropped", false, "select to_regclass('$S.w') is null", "t"},
        {"create sequence $S.s", 18, "sequence create", false, "select to_regclass('$S.s') is not null", "t"},
        {"drop sequence $S.s", 28, "sequence dropped", false, "select to_regclass('$S.s') is null", "t"},
        {"insert into $S.u values (1, 1)", 4, "1 row(s) inserted", true, "select count(*) from $S.u", "0"},
        {"truncate $S.u", 33, "table truncated", false, "select count(*) from $S.u", "0"},
        {"drop table $S.u", 23, "table dropped", false, "select to_regclass('$S.u') is null", "t"},
        {"set search_path to $S, public", 32, "search path modified", false, count, "4"},
        {"show search_path", 1, "", false, count, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        TStatementRunner::Outcome o = run(c.sql);
        ASSERT_EQ(o.status, TStatementRunner::Outcome::Done) << o.warning.toStdString();
        EXPECT_EQ(int(o.kind), c.kind);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(runner->NoPendingTransaction(), !c.pendingAfter);
        EXPECT_EQ(seen(c.check), c.expected);
    }
    // SHOW cannot be a cursor: it comes back whole.
    TStatementRunner::Outcome show = run(QStringLiteral("show search_path"));
    ASSERT_TRUE(show.rows);
    EXPECT_TRUE(show.rows->exhausted());
    EXPECT_EQ(show.rows->value(0, 0), schema + QStringLiteral(", public"));
}

TEST_F(StatementRunDb, AFailingStatementKeepsEarlierUncommittedWork)
{
    ASSERT_EQ(run("insert into $S.t values (20, 'kept')").status, TStatementRunner::Outcome::Done);
    TStatementRunner::Outcome bad = run("insert into $S.missing values (1)");
    EXPECT_EQ(bad.status, TStatementRunner::Outcome::Failed);
    EXPECT_EQ(bad.error.sqlState, QStringLiteral("42P01"));
    EXPECT_TRUE(bad.warning.contains(QStringLiteral("does not exist")));
    EXPECT_TRUE(bad.warning.contains(TStatementRunner::KeptWorkNote()));
    EXPECT_FALSE(runner->NoPendingTransaction());
    // A failing query is guarded the same way.
    EXPECT_EQ(run("select 1/0").status, TStatementRunner::Outcome::Failed);
    ASSERT_EQ(run("commit").status, TStatementRunner::Outcome::Done);
    EXPECT_EQ(seen("select count(*) from $S.t where v = 'kept'"), QStringLiteral("1"));

    // With nothing pending there is nothing to keep, and the message does not pretend.
    TStatementRunner::Outcome alone = run("insert into $S.missing values (1)");
    EXPECT_EQ(alone.status, TStatementRunner::Outcome::Failed);
    EXPECT_FALSE(alone.warning.contains(TStatementRunner::KeptWorkNote()));
    EXPECT_FALSE(connection.inTransaction());
}

TEST_F(StatementRunDb, UserSavepointsAndAFailedTransactionAreTheUsersOwn)
{
    ASSERT_EQ(run("insert into $S.t values (30, 'before')").status, TStatementRunner::Outcome::Done);
    ASSERT_EQ(run("savepoint mine").status, TStatementRunner::Outcome::Done);
    ASSERT_EQ(run("insert into $S.t values (31, 'after')").status, TStatementRunner::Outcome::Done);
    ASSERT_EQ(run("rollback to savepoint mine").status, TStatementRunner::Outcome::Done);
    EXPECT_TRUE(connection.inTransaction());
    ASSERT_EQ(run("commit").status, TStatementRunner::Outcome::Done);
    EXPECT_EQ(seen("select string_agg(v, ',' order by id) from $S.t where id >= 30"), QStringLiteral("before"));

    // A savepoint as the first statement after a commit begins the transaction it marks.
    ASSERT_FALSE(connection.inTransaction());
    TStatementRunner::Outcome first = run("savepoint first");
    ASSERT_EQ(first.status, TStatementRunner::Outcome::Done) << first.warning.toStdString();
    ASSERT_EQ(run("insert into $S.t values (33, 'undone')").status, TStatementRunner::Outcome::Done);
    ASSERT_EQ(run("rollback to savepoint first").status, TStatementRunner::Outcome::Done);
    ASSERT_EQ(run("commit").status, TStatementRunner::Outcome::Done);
    EXPECT_EQ(seen("select count(*) from $S.t where id = 33"), QStringLiteral("0"));

    // Releasing a savepoint that does not exist fails the user's transaction itself: the
    // message must not claim that the work is kept.
    ASSERT_EQ(run("insert into $S.t values (32, 'lost')").status, TStatementRunner::Outcome::Done);
    TStatementRunner::Outcome bad = run("release savepoint nowhere");
    EXPECT_EQ(bad.status, TStatementRunner::Outcome::Failed);
    EXPECT_TRUE(connection.transactionFailed());
    EXPECT_FALSE(bad.warning.contains(TStatementRunner::KeptWorkNote()));
    ASSERT_EQ(run("rollback").status, TStatementRunner::Outcome::Done);
    EXPECT_FALSE(connection.transactionFailed());
    EXPECT_TRUE(runner->NoPendingTransaction());
}

TEST_F(StatementRunDb, VacuumRunsOutsideATransactionOnlyWhenNothingIsPending)
{
    // Only reads are open: they end and VACUUM runs.
    TStatementRunner::Outcome read = run("select * from $S.t");
    ASSERT_EQ(read.status, TStatementRunner::Outcome::Done);
    EXPECT_TRUE(connection.inTransaction());
    TStatementRunner::Outcome vacuum = run("vacuum $S.t");
    EXPECT_EQ(vacuum.status, TStatementRunner::Outcome::Done) << vacuum.warning.toStdString();
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_TRUE(runner->NoPendingTransaction());

    // Uncommitted work: refused, and the work stays pending.
    ASSERT_EQ(run("insert into $S.t values (40, 'p')").status, TStatementRunner::Outcome::Done);
    TStatementRunner::Outcome refused = run("vacuum $S.t");
    EXPECT_EQ(refused.status, TStatementRunner::Outcome::Refused);
    EXPECT_EQ(refused.warning, TStatementRunner::PendingWorkRefusal());
    EXPECT_FALSE(runner->NoPendingTransaction());
    ASSERT_EQ(run("commit").status, TStatementRunner::Outcome::Done);
    EXPECT_EQ(seen("select count(*) from $S.t where id = 40"), QStringLiteral("1"));
}

TEST_F(StatementRunDb, CancelStopsALongStatementOnTheServerAndKeepsEarlierWork)
{
    ASSERT_EQ(run("insert into $S.t values (50, 'before cancel')").status, TStatementRunner::Outcome::Done);
    QTimer::singleShot(300, [this] { connection.cancel(); });
    QElapsedTimer clock;
    clock.start();
    TStatementRunner::Outcome o = run("select pg_sleep(30)");
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(o.status, TStatementRunner::Outcome::Failed);
    EXPECT_EQ(o.error.sqlState, QStringLiteral("57014"));
    EXPECT_TRUE(o.warning.contains(TStatementRunner::KeptWorkNote()));
    ASSERT_EQ(run("commit").status, TStatementRunner::Outcome::Done);
    EXPECT_EQ(seen("select count(*) from $S.t where id = 50"), QStringLiteral("1"));
}

TEST_F(StatementRunDb, RowsAreReadAsTheyAreReached)
{
    TStatementRunner::Outcome o = run("select g, md5(g::text) from generate_series(1, 1200) g", {}, 500);
    ASSERT_EQ(o.status, TStatementRunner::Outcome::Done) << o.warning.toStdString();
    ASSERT_TRUE(o.rows);
    TResultCursor& rows = *o.rows;
    EXPECT_EQ(rows.recordCount(), 500);
    EXPECT_FALSE(rows.exhausted());
    EXPECT_EQ(rows.columnNames(), QStringList({"g", "md5"}));
    EXPECT_EQ(rows.value(499, 0), QStringLiteral("500"));

    TRowStatus status(500);
    EXPECT_EQ(status.Update(500, rows), QStringLiteral("row 500 of the 500"));
    EXPECT_EQ(rows.recordCount(), 1000);
    EXPECT_EQ(status.Update(1000, rows), QStringLiteral("row 1000 of the 1200"));
    EXPECT_TRUE(rows.exhausted());
    EXPECT_EQ(rows.value(1199, 0), QStringLiteral("1200"));
    EXPECT_EQ(rows.value(0, 1), QStringLiteral("c4ca4238a0b923820dcc509a6f75849b"));

    // Parameters reach a query read through a cursor.
    TStatementRunner::Outcome p = run("select :a::int + 1 as n, :b::text as t", {{"a", 41}, {"b", QVariant()}});
    ASSERT_EQ(p.status, TStatementRunner::Outcome::Done) << p.warning.toStdString();
    EXPECT_EQ(p.rows->value(0, 0), QStringLiteral("42"));
    EXPECT_TRUE(p.rows->isNull(0, 1));
    // Marks differing only in case are one parameter, bound to the one value given for it.
    TStatementRunner::Outcome same = run("select :a::int as lower_a, :A::int as upper_a", {{"A", 7}});
    ASSERT_EQ(same.status, TStatementRunner::Outcome::Done) << same.warning.toStdString();
    EXPECT_EQ(same.rows->value(0, 0), QStringLiteral("7"));
    EXPECT_EQ(same.rows->value(0, 1), QStringLiteral("7"));

    // A commit ends the cursor: the rows read stay, nothing more is asked for.
    TStatementRunner::Outcome big = run("select g from generate_series(1, 5000) g", {}, 100);
    ASSERT_EQ(big.rows->recordCount(), 100);
    runner->Commit();
    EXPECT_TRUE(big.rows->exhausted());
    EXPECT_NO_THROW(big.rows->fetchTo(0));
    EXPECT_EQ(big.rows->recordCount(), 100);
}

// A grid asks for more rows again while the rows it asked for are still coming: its queued
// asking runs inside the read's wait, finds the connection busy and reads nothing. The cursor
// is not ended by that, and reads on when asked next.
TEST_F(StatementRunDb, AskingForRowsDuringAReadLeavesTheCursorReadable)
{
    // The server stops on a row of the second read, so that the read is surely still waiting.
    TStatementRunner::Outcome o =
        run("select g, case when g = 700 then pg_sleep(0.05) end from generate_series(1, 5000) g", {}, 500);
    ASSERT_EQ(o.status, TStatementRunner::Outcome::Done) << o.warning.toStdString();
    TResultCursor& rows = *o.rows;
    bool askedWhileBusy = false;
    qint64 heldInside = -1;
    QObject grid;
    QTimer::singleShot(0, &grid, [&] {
        askedWhileBusy = connection.isBusy();
        try {
            rows.fetchTo(rows.recordCount() + 500);
        } catch (const PgError& e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        heldInside = rows.recordCount();
    });
    rows.fetchTo(1000);
    ASSERT_TRUE(askedWhileBusy) << "the second asking did not run inside the read";
    EXPECT_EQ(heldInside, 500);
    EXPECT_EQ(rows.recordCount(), 1000);
    EXPECT_FALSE(rows.exhausted());
    rows.fetchTo(0);
    EXPECT_EQ(rows.recordCount(), 5000);
    EXPECT_EQ(rows.value(4999, 0), QStringLiteral("5000"));
}

// The rows are kept out of libpq's results, a FETCH at a time: a NULL stays apart from an empty
// text, values keep their bytes and their ending NUL, and rows on both sides of a FETCH's
// border answer as those inside one.
TEST_F(StatementRunDb, RowsReadInSeveralFetchesKeepEveryValue)
{
    const qint64 n = TResultCursor::kChunk + 2;
    TStatementRunner::Outcome o = run(QStringLiteral("select g, case g % 3 when 0 then null when 1 then '' "
                                                     "else 'é ' || g end as t, null::int as z "
                                                     "from generate_series(1, %1) g")
                                          .arg(n),
                                      {}, 0);
    ASSERT_EQ(o.status, TStatementRunner::Outcome::Done) << o.warning.toStdString();
    TResultCursor& rows = *o.rows;
    ASSERT_EQ(rows.recordCount(), n);
    EXPECT_TRUE(rows.exhausted());
    for (const qint64 r : {qint64(0), qint64(1), qint64(2), n - 3, n - 2, n - 1}) {
        SCOPED_TRACE(r);
        const qint64 g = r + 1;
        EXPECT_EQ(rows.value(r, 0), QString::number(g));
        EXPECT_FALSE(rows.isNull(r, 0));
        EXPECT_EQ(rows.isNull(r, 1), g % 3 == 0);
        EXPECT_EQ(rows.value(r, 1), g % 3 == 2 ? QStringLiteral("é %1").arg(g) : QString());
        const QByteArrayView raw = rows.rawValue(r, 1);
        EXPECT_EQ(raw.data()[raw.size()], '\0');
        EXPECT_TRUE(rows.isNull(r, 2));
    }
    // Outside the rows and columns: nothing, and null.
    EXPECT_TRUE(rows.isNull(n, 0));
    EXPECT_TRUE(rows.isNull(0, 3));
    EXPECT_EQ(rows.value(-1, 0), QString());
}

// Rows too wide for one block go on in the next, within one FETCH: values on both sides of the
// border keep their bytes.
TEST_F(StatementRunDb, WideRowsGoOnInANewBlock)
{
    const int width = 1 << 20;
    TStatementRunner::Outcome o =
        run(QStringLiteral("select g, repeat(chr(96 + g % 26), %1) || g as v from generate_series(1, 90) g").arg(width),
            {}, 5);
    ASSERT_EQ(o.status, TStatementRunner::Outcome::Done) << o.warning.toStdString();
    ASSERT_EQ(o.rows->recordCount(), 5);
    o.rows->fetchTo(0);
    ASSERT_EQ(o.rows->recordCount(), 90);
    for (qint64 r = 0; r < 90; ++r) {
        const qint64 g = r + 1;
        const QByteArrayView v = o.rows->rawValue(r, 1);
        ASSERT_EQ(v.size(), width + QByteArray::number(g).size()) << r;
        EXPECT_EQ(v.front(), char(96 + g % 26)) << r;
        EXPECT_TRUE(v.endsWith(QByteArray::number(g))) << r;
        EXPECT_EQ(o.rows->value(r, 0), QString::number(g));
    }
}

// A step's rows come in several FETCHes sent together: the one that fails adds no row, those
// before it keep theirs (the cursor has moved past them), and the user's work stays.
TEST_F(StatementRunDb, AnErrorFurtherDownTheRowsStopsTheReadingOnly)
{
    const qint64 piece = TResultCursor::kFetchPiece;
    const struct {
        const char* name;
        qint64 failingRow;
        qint64 kept;
    } cases[] = {
        {"in the first FETCH after the first rows", 700, 500},
        {"in a later FETCH of the same step", 500 + 2 * piece + 7, 500 + 2 * piece},
        {"on the first row of a FETCH", 500 + piece + 1, 500 + piece},
    };
    int id = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(QStringLiteral("insert into $S.t values (%1, 'kept')").arg(id)).status,
                  TStatementRunner::Outcome::Done);
        TStatementRunner::Outcome o =
            run(QStringLiteral("select g, 1 / (g - %1) from generate_series(1, %2) g").arg(c.failingRow).arg(4 * piece),
                {}, 500);
        ASSERT_EQ(o.status, TStatementRunner::Outcome::Done) << o.warning.toStdString();
        EXPECT_EQ(o.rows->recordCount(), 500);
        EXPECT_THROW(o.rows->fetchTo(0), PgError);
        EXPECT_TRUE(o.rows->exhausted());
        ASSERT_EQ(o.rows->recordCount(), c.kept);
        EXPECT_EQ(o.rows->value(c.kept - 1, 0), QString::number(c.kept));
        EXPECT_FALSE(connection.transactionFailed());
        ASSERT_EQ(run("commit").status, TStatementRunner::Outcome::Done);
        EXPECT_EQ(seen(QStringLiteral("select count(*) from $S.t where id = %1").arg(id)), QStringLiteral("1"));
        ++id;
    }
}

TEST_F(StatementRunDb, ScriptRunsEveryPieceAndMarksTheWorkPending)
{
    const bool atomic = PgTestDatabase::instance().has(kBeginAtomic);
    QString script = QStringLiteral(
        "insert into $S.t values (70, 'one');\n"
        "create function $S.h() returns int language plpgsql as $$\n"
        "begin\n  perform 1; -- a ; in a body\n  return 7;\nend;\n$$;\n");
    if (atomic)
        script += QStringLiteral(
            "create function $S.ha(x int) returns int language sql\nbegin atomic\n  select x + 1;\nend;\n");
    script += QStringLiteral(
        "select 'a;b';\n"
        "update $S.t\n   set v = 'two'\n where id = 70");
    script.replace(QStringLiteral("$S"), schema);
    connection.setAutoCommit(false);
    int after = 0;
    TStatementRunner::ScriptOutcome o = runner->RunScript(script, [&] { ++after; });
    EXPECT_FALSE(o.failed) << o.warning.toStdString();
    EXPECT_EQ(o.executed, atomic ? 5 : 4);
    EXPECT_EQ(after, o.executed);
    EXPECT_FALSE(runner->NoPendingTransaction());
    EXPECT_EQ(seen("select count(*) from $S.t where id = 70"), QStringLiteral("0"));
    runner->Commit();
    EXPECT_EQ(seen("select v from $S.t where id = 70"), QStringLiteral("two"));
    EXPECT_EQ(seen("select $S.h()"), QStringLiteral("7"));
    if (atomic) {
        EXPECT_EQ(seen("select $S.ha(1)"), QStringLiteral("2"));
    }

    // A failing piece stops the run; the pieces before it stay in the transaction.
    QString failing = QStringLiteral("insert into $S.t values (71, 'x'); select nothing_here; insert into $S.t values (72, 'y')");
    failing.replace(QStringLiteral("$S"), schema);
    TStatementRunner::ScriptOutcome f = runner->RunScript(failing);
    EXPECT_TRUE(f.failed);
    EXPECT_EQ(f.executed, 1);
    EXPECT_TRUE(f.warning.contains(TStatementRunner::KeptWorkNote()));
    runner->Commit();
    EXPECT_EQ(seen("select string_agg(id::text, ',') from $S.t where id in (71, 72)"), QStringLiteral("71"));

    // Queries alone leave nothing to commit; a query that writes does.
    ASSERT_TRUE(runner->NoPendingTransaction());
    QString reads = QStringLiteral("select 1; select count(*) from $S.t");
    reads.replace(QStringLiteral("$S"), schema);
    EXPECT_FALSE(runner->RunScript(reads).failed);
    EXPECT_TRUE(connection.inTransaction());
    EXPECT_TRUE(runner->NoPendingTransaction());
    QString writes = QStringLiteral("select 1 as a into $S.made; select 2");
    writes.replace(QStringLiteral("$S"), schema);
    EXPECT_FALSE(runner->RunScript(writes).failed);
    EXPECT_FALSE(runner->NoPendingTransaction());
}

TEST_F(StatementRunDb, RowsShownAreThoseOfTheStatementThatRanLast)
{
    // Two queries in one text: the rows are the last one's, as the server answers.
    TStatementRunner::Outcome two = run("select 1 as a; select 2 as b");
    ASSERT_EQ(two.status, TStatementRunner::Outcome::Done) << two.warning.toStdString();
    EXPECT_EQ(two.rows->columnNames(), QStringList({"b"}));
    EXPECT_EQ(two.rows->value(0, 0), QStringLiteral("2"));

    // A comment after the final ";" leaves one query, still read a step at a time.
    TStatementRunner::Outcome commented = run("select g from generate_series(1, 1000) g; -- all of them", {}, 100);
    ASSERT_EQ(commented.status, TStatementRunner::Outcome::Done) << commented.warning.toStdString();
    EXPECT_TRUE(commented.rows->readsLazily());
    EXPECT_EQ(commented.rows->recordCount(), 100);

    // A query a cursor cannot hold comes back whole.
    TStatementRunner::Outcome plan = run("explain select * from $S.t");
    ASSERT_EQ(plan.status, TStatementRunner::Outcome::Done) << plan.warning.toStdString();
    ASSERT_TRUE(plan.rows);
    EXPECT_FALSE(plan.rows->readsLazily());
    EXPECT_EQ(plan.rows->columnNames(), QStringList({"QUERY PLAN"}));

    // A statement run as a command still shows the rows the server sends, and its change is
    // pending work.
    TStatementRunner::Outcome with = run("with x as (insert into $S.t values (5, 'w') returning id) select id from x");
    ASSERT_EQ(with.status, TStatementRunner::Outcome::Done) << with.warning.toStdString();
    EXPECT_EQ(with.kind, TStatementKind::None);
    ASSERT_TRUE(with.rows);
    EXPECT_EQ(with.rows->value(0, 0), QStringLiteral("5"));
    EXPECT_FALSE(runner->NoPendingTransaction());
    TStatementRunner::Outcome command = run("create function $S.k() returns int language sql as 'select 1'");
    EXPECT_FALSE(command.rows);
    ASSERT_EQ(run("rollback").status, TStatementRunner::Outcome::Done);

    // A query's own error is reported as it is, and a query that writes leaves work to commit.
    TStatementRunner::Outcome missing = run("select * from $S.nowhere");
    EXPECT_EQ(missing.status, TStatementRunner::Outcome::Failed);
    EXPECT_EQ(missing.error.sqlState, QStringLiteral("42P01"));
    EXPECT_TRUE(runner->NoPendingTransaction());
    TStatementRunner::Outcome into = run("select id, v into $S.copy from $S.t");
    ASSERT_EQ(into.status, TStatementRunner::Outcome::Done) << into.warning.toStdString();
    EXPECT_EQ(into.kind, TStatementKind::Select);
    EXPECT_FALSE(runner->NoPendingTransaction());
    EXPECT_EQ(seen("select to_regclass('$S.copy') is null"), QStringLiteral("t"));
    ASSERT_EQ(run("commit").status, TStatementRunner::Outcome::Done);
    EXPECT_EQ(seen("select count(*) from $S.copy"), QStringLiteral("3"));

    // A query read through a cursor (not run plainly as SELECT INTO is) that writes as its rows
    // are made: whether it wrote is read with its first rows, and the work is pending.
    db().execSuper(QStringLiteral("create function %1.adds() returns int language sql volatile as "
                                  "'insert into %1.t values (90, ''by a query'') returning id'")
                       .arg(schema));
    TStatementRunner::Outcome writes = run("select $S.adds() from generate_series(1, 2)");
    ASSERT_EQ(writes.status, TStatementRunner::Outcome::Done) << writes.warning.toStdString();
    EXPECT_FALSE(runner->NoPendingTransaction());
    ASSERT_EQ(run("commit").status, TStatementRunner::Outcome::Done);
    EXPECT_EQ(seen("select count(*) from $S.t where id = 90"), QStringLiteral("2"));
}
