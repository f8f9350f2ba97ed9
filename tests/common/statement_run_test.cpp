/*
 * Checks the parts of a statement run that work on text and row counts alone, with no database
 * connection. The row status tests drive a TRowStatus against an in-memory row source: the status
 * gives the limit for the first read, and each Update may raise that limit and read further rows
 * from the source. Both objects keep their counts between calls, so the order of the calls decides
 * the expected numbers. The other tests are tables of independent inputs for choosing, classifying
 * and cutting SQL text and for formatting a time.
 */
#include "common/uStatementRun.h"

#include "platform/pg/SqlLexer.h"

#include <gtest/gtest.h>

namespace {

// A result of a fixed number of rows that reads only what it is asked for.
class FakeRows : public TRowSource
{
public:
    // m_read is already 0 when the body runs, so the first fetch counts from nothing. A first of 0
    // or less reads the whole result at once.
    explicit FakeRows(qint64 total, qint64 first) : m_total(total) { fetchTo(first); }
    qint64 recordCount() const override { return m_read; }
    // The count never shrinks and never passes the total. With 1200 rows and 500 read,
    // fetchTo(1000) gives 1000, fetchTo(1500) gives 1200, and fetchTo(100) then changes nothing.
    void fetchTo(qint64 limit) override { m_read = limit <= 0 ? m_total : qMax(m_read, qMin(limit, m_total)); }

private:
    qint64 m_total;
    qint64 m_read = 0;
};

} // namespace

TEST(RowStatus, GrowsTheFetchLimitAsTheUserReachesTheLastRowRead)
{
    // The editor's row limit is 500 and the query has 1,200 rows.
    TRowStatus status(500);
    FakeRows rows(1200, status.fetchLimit());
    struct Step
    {
        qint64 record;
        const char* text;
        // The limit and the rows read are those expected after the Update, while the text may
        // still show the count from before it.
        qint64 limit;
        qint64 read;
    };
    // The steps share one status and one source, so they must run in this order. At row 500 the
    // text keeps the old count although 1000 rows are then read; at row 1000 the read stops at
    // 1200, short of the limit of 1500, and the text gives 1200. Row 1200 raises the limit again
    // though no rows are left.
    const Step steps[] = {
        {1, "row 1 of the 500 (there may be more lines)", 500, 500},
        {499, "row 499 of the 500 (there may be more lines)", 500, 500},
        {500, "row 500 of the 500", 1000, 1000},
        {501, "row 501 of the 1000 (there may be more lines)", 1000, 1000},
        {1000, "row 1000 of the 1200", 1500, 1200},
        {1200, "row 1200 of the 1200", 2000, 1200},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(status.Update(s.record, rows), QString::fromUtf8(s.text)) << "record " << s.record;
        EXPECT_EQ(status.fetchLimit(), s.limit) << "record " << s.record;
        EXPECT_EQ(rows.recordCount(), s.read) << "record " << s.record;
    }
}

TEST(RowStatus, EmptyResultAndUnlimitedReads)
{
    TRowStatus limited(500);
    FakeRows none(0, limited.fetchLimit());
    EXPECT_EQ(limited.Update(0, none), QStringLiteral("no rows returned"));

    // A row limit that was never set reads in steps of the default rather than everything.
    TRowStatus unset(0);
    // A limit of 0 passed on unchanged would make the source read all 1200 rows, so a count of 500
    // proves that the status replaced it.
    FakeRows rows(1200, unset.fetchLimit());
    EXPECT_EQ(rows.recordCount(), 500);
    EXPECT_EQ(unset.Update(1, rows), QStringLiteral("row 1 of the 500 (there may be more lines)"));

    // Reading every row goes past the limit; the next step starts from the rows read.
    TRowStatus past(500);
    FakeRows partly(5000, past.fetchLimit());
    // The source moves on without the status knowing, whose limit is still 500. Adding a step to
    // that would ask for 1000, which reads nothing; 3000 + 500 gives the 3500 expected below.
    partly.fetchTo(3000);
    EXPECT_EQ(past.Update(3000, partly), QStringLiteral("row 3000 of the 3000"));
    EXPECT_EQ(partly.recordCount(), 3500);
    EXPECT_EQ(past.Update(3001, partly), QStringLiteral("row 3001 of the 3500 (there may be more lines)"));

    // The limit is kept by the tab: a second, smaller result starts from it.
    TRowStatus kept(500);
    FakeRows big(1200, kept.fetchLimit());
    // Reaching row 500 raises the limit to 1000, which the next source then uses for its first
    // read.
    kept.Update(500, big);
    FakeRows next(3000, kept.fetchLimit());
    EXPECT_EQ(kept.Update(1, next), QStringLiteral("row 1 of the 1000 (there may be more lines)"));
}

TEST(RowStatus, ARunAfterReadingEveryRowStartsFromTheStepsTaken)
{
    // Last read all 2,000,000 rows of the first run; the user took one step (row 500).
    TRowStatus status(500);
    FakeRows first(2000000, status.StartRun());
    EXPECT_EQ(status.Update(500, first), QStringLiteral("row 500 of the 500"));
    first.fetchTo(0);
    EXPECT_EQ(status.Update(2000000, first), QStringLiteral("row 2000000 of the 2000000"));
    EXPECT_GT(status.fetchLimit(), 2000000);

    // The same query again reads what the steps asked for, not the rows Last read.
    EXPECT_EQ(status.StartRun(), 1500);
    // StartRun has to come first, as it also resets the limit read here. The 1500 is the initial
    // 500 plus 500 for each of the two Updates made on the last row read.
    FakeRows again(2000000, status.fetchLimit());
    EXPECT_EQ(again.recordCount(), 1500);
    EXPECT_EQ(status.Update(1, again), QStringLiteral("row 1 of the 1500 (there may be more lines)"));
}

TEST(StatementText, SelectionElseWholeTextOrTheStatementAtTheCaret)
{
    struct Case
    {
        bool atCaret;
        QString caret, selected, whole, expected;
    };
    // A selection of white space alone counts as none. In caret mode an empty caret text gives an
    // empty result, with no fallback to the selection or the whole text.
    const Case cases[] = {
        {false, "", "select 2", "select 1\nselect 2", "select 2"},
        {false, "", "  \n\t ", "select 1", "select 1"},
        {false, "", "", "select 1", "select 1"},
        {true, "select 3", "select 2", "select 1", "select 3"},
        {true, "", "select 2", "select 1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseStatementText(c.atCaret, c.caret, c.selected, c.whole), c.expected) << c.whole.toStdString();
}

TEST(FetchTime, HoursMinutesSeconds)
{
    EXPECT_EQ(FormatFetchTime(0), QStringLiteral("Fetch Time 00:00:00"));
    // Milliseconds short of a full second are dropped, not rounded up.
    EXPECT_EQ(FormatFetchTime(999), QStringLiteral("Fetch Time 00:00:00"));
    EXPECT_EQ(FormatFetchTime(61000), QStringLiteral("Fetch Time 00:01:01"));
    EXPECT_EQ(FormatFetchTime(3661000), QStringLiteral("Fetch Time 01:01:01"));
}

TEST(StatementText, TransactionControlIsRecognisedOutsideComments)
{
    struct Case
    {
        QString sql;
        bool control;
    };
    // The first word after leading comments decides, except for "prepare", which counts only when
    // "transaction" follows.
    const Case cases[] = {
        {"begin", true},          {"COMMIT", true},         {"end", true},
        {"rollback to savepoint a", true}, {"savepoint a", true}, {"release a", true},
        {"prepare transaction 'x'", true}, {"prepare q as select 1", false},
        {"-- begin\nselect 1", false}, {"/* commit */ update t set a = 1", false},
        {"select 'commit'", false}, {"start transaction", true}, {"abort", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTransactionControl(c.sql), c.control) << c.sql.toStdString();
}

TEST(StatementText, ParameterMarksOnlyInCode)
{
    struct Case
    {
        QString sql;
        QStringList names;
    };
    // Names come in order of first appearance, once each, in the spelling met first: ":Id, :ID"
    // gives "Id". The colons of casts and array slices are no marks, and the doubled quote in
    // 'it''s :x' does not end the string.
    const Case cases[] = {
        {"select * from t where a = :a and b = :b or a = :a", {"a", "b"}},
        {"select ':a', \":b\", x::int, $$ :c $$, $f$ :d $f$ from t -- :e\n/* :f */ where y = :g", {"g"}},
        {"select a[1:n], a[:lo:hi] from t where id = :id", {"id"}},
        {"select E'it''s :x' || :y", {"y"}},
        {"select 1", {}},
        {"select :a as lower_a, :A as upper_a, :Id, :ID", {"a", "Id"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParameterNames(c.sql), c.names) << c.sql.toStdString();
}

TEST(ScriptCuts, OnlyAtSemicolonsInCode)
{
    struct Case
    {
        QString script;
        QStringList pieces;
    };
    // A piece loses its semicolon and outer white space but keeps its comments, and a piece with
    // nothing in it is dropped.
    const Case cases[] = {
        {"select 1; select 2;", {"select 1", "select 2"}},
        // The last statement runs without a final ";".
        {"select 1; select 2", {"select 1", "select 2"}},
        {"select ';'; select \"a;b\" from t", {"select ';'", "select \"a;b\" from t"}},
        {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql; select f()",
         {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql", "select f()"}},
        {"select 1 -- a; comment\n; /* b; */ select 2", {"select 1 -- a; comment", "/* b; */ select 2"}},
        {"insert into t\nvalues (1);\n\n  ;\n", {"insert into t\nvalues (1)"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const SqlStatementText& s : splitSqlStatements(c.script))
            got << s.text;
        // Comparing whole lists also catches a missing, extra or misplaced piece.
        EXPECT_EQ(got, c.pieces) << c.script.toStdString();
    }
}
