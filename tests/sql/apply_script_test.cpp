/*
 * Checks, without a server, how a script is cut into statements, whether it may run and whether it
 * has to run alone, and what the outcome then tells the user. The plan cases are rows of a table
 * that one parameterized test passes to PlanScript, comparing the statements and the alone flag
 * only when no refusal is expected. A separate test fills in outcomes by hand and reads their
 * messages.
 */
#include "sql/uApplyScript.h"

#include <gtest/gtest.h>

namespace {

// One script with the state it meets and the plan expected for it. In refused cases the statements
// and alone are not compared, so their values there mean nothing.
struct PlanCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    QString script;
    bool pending;
    // Set by the caller for a statement whose text does not show that it must run alone, such as
    // the reindex of a partitioned table.
    bool forceAlone;
    QStringList statements;
    bool alone;
    bool refused;
};

class PlanScriptTest : public testing::TestWithParam<PlanCase>
{
};

} // namespace

TEST_P(PlanScriptTest, SplitsAndDecides)
{
    const PlanCase& c = GetParam();
    const TApplyPlan plan = PlanScript(c.script, c.pending, c.forceAlone);
    // A plan is refused exactly when it carries a reason.
    EXPECT_EQ(plan.refusal.isEmpty(), !c.refused) << plan.refusal.toStdString();
    if (!c.refused) {
        EXPECT_EQ(plan.statements, c.statements);
        EXPECT_EQ(plan.alone, c.alone);
    }
}

// Expected statements have lost their final semicolon, and a part made only of comments or blanks
// yields none. A vacuum runs alone when it is the single statement and nothing is pending; with
// pending work or a second statement it is refused. Transaction commands are refused, but commit
// prepared is accepted and runs alone.
INSTANTIATE_TEST_SUITE_P(
    Scripts, PlanScriptTest,
    testing::Values(
        PlanCase{"two", QStringLiteral("drop table \"s\".\"a\";\rdrop table \"s\".\"b\";\r"), false, false,
                 {QStringLiteral("drop table \"s\".\"a\""), QStringLiteral("drop table \"s\".\"b\"")}, false, false},
        // What follows the last ";" is a statement too; it is never dropped silently.
        PlanCase{"noFinalSemicolon", QStringLiteral("create table a (i int);\rcomment on table a is 'x'"), false,
                 false, {QStringLiteral("create table a (i int)"), QStringLiteral("comment on table a is 'x'")},
                 false, false},
        PlanCase{"trailingComment", QStringLiteral("drop view v;\r-- done\r  \r"), false, false,
                 {QStringLiteral("drop view v")}, false, false},
        PlanCase{"semicolonsInLiteralsAndBodies",
                 QStringLiteral("comment on table t is 'a;b';\rcreate function f() returns int as $$ select 1; $$ "
                                "language sql;"),
                 false, false,
                 {QStringLiteral("comment on table t is 'a;b'"),
                  QStringLiteral("create function f() returns int as $$ select 1; $$ language sql")},
                 false, false},
        PlanCase{"markerCommentStaysWithItsStatement",
                 QStringLiteral("--OBJECTS OF CODE CONTROL--\rdrop view if exists \"b\".\"v\";\r"), false, false,
                 {QStringLiteral("--OBJECTS OF CODE CONTROL--\rdrop view if exists \"b\".\"v\"")}, false, false},
        PlanCase{"empty", QStringLiteral("  \r-- nothing\r"), false, false, {}, false, false},
        PlanCase{"commitInside", QStringLiteral("drop table a;\rcommit;"), false, false, {}, false, true},
        PlanCase{"beginInside", QStringLiteral("begin;\rdrop table a;"), false, false, {}, false, true},
        PlanCase{"savepointInside", QStringLiteral("savepoint x;\rdrop table a;"), false, false, {}, false, true},
        PlanCase{"commitPreparedAlone", QStringLiteral("commit prepared 'x';"), false, false,
                 {QStringLiteral("commit prepared 'x'")}, true, false},
        PlanCase{"vacuumAlone", QStringLiteral("vacuum \"s\".\"t\";"), false, false,
                 {QStringLiteral("vacuum \"s\".\"t\"")}, true, false},
        PlanCase{"vacuumWhilePending", QStringLiteral("vacuum \"s\".\"t\";"), true, false, {}, false, true},
        PlanCase{"vacuumAmongOthers", QStringLiteral("vacuum t;\rdrop table u;"), false, false, {}, false, true},
        PlanCase{"partitionedReindexAlone", QStringLiteral("reindex table \"s\".\"p\";"), false, true,
                 {QStringLiteral("reindex table \"s\".\"p\"")}, true, false},
        PlanCase{"partitionedReindexWhilePending", QStringLiteral("reindex table \"s\".\"p\";"), true, true, {},
                 false, true},
        PlanCase{"pendingDdl", QStringLiteral("drop table a;"), true, false, {QStringLiteral("drop table a")}, false,
                 false}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// Each variant starts from the same plain failure, so what its message adds comes from the one
// flag that was set.
TEST(ApplyOutcome, MessageSaysWhatStays)
{
    TApplyOutcome plain;
    plain.status = TApplyOutcome::Failed;
    plain.error = PgError(QStringLiteral("relation \"a\" does not exist"), QStringLiteral("42P01"));
    EXPECT_EQ(plain.message(), QStringLiteral("relation \"a\" does not exist"));

    TApplyOutcome kept = plain;
    kept.pendingKept = true;
    // The server's text stays in front and the note about the pending work follows it.
    EXPECT_TRUE(kept.message().startsWith(plain.message()));
    EXPECT_TRUE(kept.message().contains(QStringLiteral("pending before it is kept")));

    TApplyOutcome commit = plain;
    commit.commitFailed = true;
    EXPECT_TRUE(commit.message().contains(QStringLiteral("whole transaction was rolled back")));

    // A success has nothing to report.
    TApplyOutcome done;
    done.status = TApplyOutcome::Committed;
    EXPECT_TRUE(done.message().isEmpty());
}
