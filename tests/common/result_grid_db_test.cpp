/*
 * Edits query results against a live PostgreSQL server and reads back what reached the tables. The
 * fixture rebuilds a schema, opens a connection with autocommit off and gives it to the cursor,
 * the edit planner and the model's writes. Changing a cell only starts an edit in the model; Post
 * sends it, and commit makes it visible to others. Superuser statements build the data or play
 * another session, and a fresh connection reads what was committed. A cursor has to be detached
 * from the model before it is freed.
 */
#include "common/uSqlTabResultModel.h"
#include "common/uStatementRun.h"

#include "platform/pg/PgQuote.h"
#include "sql/uGridEdit.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The schema every case works in: its name and its table's need quoting, and a twin of the
// table in public holds the same rows.
const QString kSchema = QStringLiteral("Sch\"ema");
const QString kTable = QStringLiteral("Ta;ble");

// SQL quoting doubles an embedded double quote, so the schema is written "Sch""ema" in a
// statement.
QString S() { return quoteIdent(kSchema); }
QString T() { return quoteQualified(kSchema, kTable); }

// What a second connection sees: only committed work.
QString committed(const QString& sql)
{
    // Opened anew on each call, so it sees the latest commit and none of the pending work of the
    // fixture's connection.
    PgConnection other = db().connectSuper();
    return other.query(sql).column(0).join(QLatin1Char(','));
}

// The members are public because the lambdas in the case table reach them through a ResultGridDb
// reference, which protected access would refuse.
class ResultGridDb : public ::testing::Test
{
public:
    void SetUp() override
    {
        const QString twin = quoteQualified(QStringLiteral("public"), kTable);
        // The twin lies outside the schema, so the cascade does not reach it and it needs its own
        // drop. Dropping first lets this run again over whatever an earlier run left.
        db().execSuper(QStringLiteral(
            "drop schema if exists %1 cascade; create schema %1;"
            "drop table if exists %3;"
            "create table %2 (id int primary key, \"Na me\" text, qty int default 7, note text);"
            "insert into %2 values (1, 'a', 1, 'n1'), (2, 'b', 2, 'n2'), (3, 'c', 3, 'n3');"
            "create table %3 (like %2 including all); insert into %3 select * from %2;"
            "create table %1.ser (id serial primary key, v text default 'dflt',"
            "  twice int generated always as (length(v) * 2) stored);"
            "create table %1.nokey (a int, b text); insert into %1.nokey values (1, 'x');"
            "create table %1.other (id int primary key, x text); insert into %1.other values (1, 'o');"
            "create view %1.v as select * from %2;"
            "create table %1.part (id int primary key, v text) partition by range (id);"
            "create table %1.part1 partition of %1.part for values from (0) to (100);"
            "insert into %1.part values (1, 'p');")
                           .arg(S(), T(), twin));
        // With autocommit off, posted work stays pending until a case commits it, which lets the
        // cases tell written from committed.
        connection = db().connectSuper();
        connection.setAutoCommit(false);
    }

    void TearDown() override
    {
        // The model lets go of the cursor first, then the cursor goes while its connection is
        // still open. Closing the connection ends its transaction, whose locks would otherwise
        // make the next drop wait.
        model.setCursor(nullptr);
        rows.reset();
        connection.close();
    }

    // Opens the query as the SQL tab does and plans its edits.
    void open(const QString& sql, PgConnection* on = nullptr)
    {
        PgConnection& c = on ? *on : connection;
        // Assigning rows below destroys the previous cursor, so the model must not point at it any
        // more.
        model.setCursor(nullptr);
        // The counter is raised first and not reset by SetUp, so the names run grid1, grid2 and do
        // not repeat within a fixture.
        rows = TResultCursor::Open(c, sql, {}, QStringLiteral("grid%1").arg(++seq), 0);
        model.setCursor(rows.get());
        // The plan is built from the origins of the columns now shown, so it has to follow
        // setCursor.
        model.setEditPlan(PlanGridEdits(model.columnOrigins(), c));
    }

    // Compares the first column, so the query must select id first. Rows are looked up because a
    // query without order by promises no order; -1 means no such row.
    int rowOf(const QString& id) const
    {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.text(r, 0) == id)
                return r;
        return -1;
    }
    bool set(int row, const QString& column, const QVariant& value)
    {
        return model.setData(model.index(row, model.columnIndex(column)), value);
    }

    // Members are destroyed in reverse order: the model, then the cursor, then the connection it
    // reads from.
    PgConnection connection;
    std::unique_ptr<TResultCursor> rows;
    TResultModel model;
    int seq = 0;
};

} // namespace

TEST_F(ResultGridDb, OnlyRowsOfOneKeyedTableWithTheirKeyAreEditable)
{
    struct Case
    {
        QString sql;
        QString reason; // empty: editable
        // One flag for each result column in select order. It stays empty for a refused query,
        // where it is not compared.
        QList<bool> writable;
    };
    // A computed or generated column is read-only without spoiling the others, so ser gives true,
    // true, false. The view is refused for lack of a key although the table under it has one.
    const QList<Case> cases = {
        {"select * from " + T(), "", {true, true, true, true}},
        {"select id, \"Na me\", upper(\"Na me\") as shout from " + T(), "", {true, true, false}},
        {"select \"Na me\" from " + T(), GridEditReason::kKeyMissing, {}},
        {"select t.id, o.x from " + T() + " t join " + S() + ".other o on o.id = t.id",
         GridEditReason::kSeveralTables, {}},
        {"select * from " + S() + ".v", GridEditReason::kNoKey, {}},
        {"select * from " + S() + ".nokey", GridEditReason::kNoKey, {}},
        {"select 1 as a, now() as b", GridEditReason::kNoTable, {}},
        {"select * from " + S() + ".part", "", {true, true}},
        {"select * from " + S() + ".ser", "", {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        open(c.sql);
        const TGridEditPlan& plan = model.editPlan();
        EXPECT_EQ(plan.editable, c.reason.isEmpty());
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(plan.status(), QStringLiteral("This result cannot be edited: ") + c.reason);
            // A refused plan must also block the write itself, even for the first cell.
            EXPECT_FALSE(set(0, model.columnName(0), QStringLiteral("9")));
        } else {
            EXPECT_EQ(plan.writable, c.writable);
        }
    }
}

TEST_F(ResultGridDb, WritesReachOnlyTheRowReadAndOnlyTheColumnsChanged)
{
    struct Case
    {
        QString name;
        QString query;
        std::function<void(ResultGridDb&)> act;
        QString check;    // seen from a second connection after the commit
        QString expected;
    };
    const QString all = "select id, \"Na me\", qty, note from " + T() + " order by id";
    // concat_ws skips nulls, so the inserted row, whose note was not typed, reads 4:d:7 with qty
    // from its default. An empty note would leave a trailing colon.
    const QString state = "select string_agg(concat_ws(':', id, \"Na me\", qty, note), ' ' order by id) from " + T();
    // The key edit has to find its row by the old id 2 while writing 20, and the row then sorts
    // last. A cleared number becomes null, while a cleared text stays an empty string.
    const QList<Case> cases = {
        {"non-key edit", "select * from " + T(),
         [](ResultGridDb& t) { ASSERT_TRUE(t.set(t.rowOf("2"), "Na me", "B2")); },
         state, "1:a:1:n1 2:B2:2:n2 3:c:3:n3"},
        {"key edit", "select * from " + T(),
         [](ResultGridDb& t) { ASSERT_TRUE(t.set(t.rowOf("2"), "id", "20")); },
         state, "1:a:1:n1 3:c:3:n3 20:b:2:n2"},
        {"projection", "select id, \"Na me\" from " + T(),
         [](ResultGridDb& t) { ASSERT_TRUE(t.set(t.rowOf("3"), "Na me", "C")); },
         state, "1:a:1:n1 2:b:2:n2 3:C:3:n3"},
        {"cleared number is null", "select * from " + T(),
         [](ResultGridDb& t) { ASSERT_TRUE(t.set(t.rowOf("1"), "qty", "")); },
         "select qty is null from " + T() + " where id = 1", "t"},
        {"cleared text is empty", "select * from " + T(),
         [](ResultGridDb& t) { ASSERT_TRUE(t.set(t.rowOf("1"), "note", "")); },
         "select note = '' from " + T() + " where id = 1", "t"},
        {"insert fills only what was typed", "select id, \"Na me\", note from " + T(),
         [](ResultGridDb& t) {
             // The new row takes index 0, so the calls after it address row 0.
             ASSERT_TRUE(t.model.BeginInsert(0));
             ASSERT_TRUE(t.set(0, "id", "4"));
             ASSERT_TRUE(t.set(0, "Na me", "d"));
         },
         state, "1:a:1:n1 2:b:2:n2 3:c:3:n3 4:d:7"},
        {"delete", "select * from " + T(),
         [](ResultGridDb& t) { t.model.DeleteRow(t.rowOf("2"), t.connection); },
         state, "1:a:1:n1 3:c:3:n3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The test framework has already run SetUp once and runs TearDown once more at the end, so
        // both must bear repeating.
        SetUp();
        open(c.query);
        ASSERT_TRUE(model.isEditable());
        c.act(*this);
        // DeleteRow has sent its statement by itself and leaves no edit open, so only the other
        // entries need a Post.
        if (model.isEditing())
            model.Post(connection);
        connection.commit();
        EXPECT_EQ(committed(c.check), c.expected);
        // The twin in public is never touched.
        EXPECT_EQ(committed("select string_agg(concat_ws(':', id, \"Na me\", qty, note), ' ' order by id) from public."
                            + quoteIdent(kTable)),
                  QStringLiteral("1:a:1:n1 2:b:2:n2 3:c:3:n3"));
        TearDown();
    }
}

TEST_F(ResultGridDb, AnInsertShowsTheRowTheTableReturned)
{
    open("select * from " + S() + ".ser");
    ASSERT_TRUE(model.BeginInsert(0));
    ASSERT_TRUE(model.Post(connection)); // nothing typed: the defaults make the whole row
    // These come back from the table: the serial gives 1, the default gives dflt, and the
    // generated column gives twice its length of 4.
    EXPECT_EQ(model.text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(model.text(0, 1), QStringLiteral("dflt"));
    EXPECT_EQ(model.text(0, 2), QStringLiteral("8"));
    // Written in the window's transaction, not committed.
    EXPECT_EQ(committed("select count(*) from " + S() + ".ser"), QStringLiteral("0"));
    // Editing the new row again finds it by the key the table gave it.
    ASSERT_TRUE(set(0, "v", "abc"));
    ASSERT_TRUE(model.Post(connection));
    // An update must reread the row too: abc has length 3, so the generated value falls from 8 to
    // 6.
    EXPECT_EQ(model.text(0, 2), QStringLiteral("6"));
    connection.commit();
    EXPECT_EQ(committed("select id || v || twice from " + S() + ".ser"), QStringLiteral("1abc6"));
}

TEST_F(ResultGridDb, ARowChangedSinceItWasReadIsNotWrittenAndEarlierWorkSurvives)
{
    open("select * from " + T());
    ASSERT_TRUE(model.BeginInsert(0));
    ASSERT_TRUE(set(0, "id", "5"));
    ASSERT_TRUE(model.Post(connection));
    // The open transaction has only inserted row 5, so this outside update of row 1 does not have
    // to wait for it.
    db().execSuper("update " + T() + " set note = 'theirs' where id = 1");

    // The other session changed note and this edit changes another column, so comparing the edited
    // cell alone would miss the conflict.
    ASSERT_TRUE(set(rowOf("1"), "Na me", "mine"));
    try {
        model.Post(connection);
        FAIL() << "the write should have been refused";
    } catch (const PgError& e) {
        EXPECT_EQ(e.message, GridRowNotWrittenMessage());
    }
    EXPECT_TRUE(model.isEditing());
    // A row deleted meanwhile is refused the same way.
    model.Cancel();
    db().execSuper("delete from " + T() + " where id = 3");
    EXPECT_THROW(model.DeleteRow(rowOf("3"), connection), PgError);
    // A refused delete leaves the row in the grid, though the table no longer has it.
    EXPECT_NE(rowOf("3"), -1);

    // This query would fail in an aborted transaction, so it also shows that the two refusals left
    // it usable.
    EXPECT_EQ(connection.query("select count(*) from " + T() + " where id = 5").value(0, 0), QStringLiteral("1"));
    connection.commit();
    EXPECT_EQ(committed("select \"Na me\" || note from " + T() + " where id = 1"), QStringLiteral("atheirs"));
    EXPECT_EQ(committed("select count(*) from " + T() + " where id = 5"), QStringLiteral("1"));
}

TEST_F(ResultGridDb, AFailedWriteKeepsTheRowInEditAndTheWorkBeforeIt)
{
    open("select * from " + T());
    ASSERT_TRUE(set(rowOf("1"), "Na me", "kept"));
    ASSERT_TRUE(model.Post(connection));
    // The model accepts the text as typed; the server refuses it at Post.
    ASSERT_TRUE(set(rowOf("2"), "qty", "abc"));
    try {
        model.Post(connection);
        FAIL() << "text in an integer cell should fail";
    } catch (const PgError& e) {
        EXPECT_EQ(e.sqlState, QStringLiteral("22P02"));
    }
    EXPECT_TRUE(model.isEditing());
    EXPECT_EQ(model.text(rowOf("2"), 2), QStringLiteral("abc"));
    // PostgreSQL aborts the whole transaction on an error unless it goes back to a savepoint, so
    // the failed write must be undone alone for the earlier one to be committed.
    EXPECT_FALSE(connection.transactionFailed());
    model.Cancel();
    EXPECT_EQ(model.text(rowOf("2"), 2), QStringLiteral("2"));
    connection.commit();
    EXPECT_EQ(committed("select \"Na me\" from " + T() + " where id = 1"), QStringLiteral("kept"));
}

TEST_F(ResultGridDb, AnOrdinaryRoleWritesOnlyTheColumnItMayUpdate)
{
    db().grantUsage(kSchema);
    db().execSuper("grant update (\"Na me\") on " + T() + " to " + quoteIdent(PgTestServer::get().user));
    PgConnection user = db().connectUser();
    user.setAutoCommit(false);
    // The plan does not weigh column rights: the result counts as editable although qty may not be
    // updated, and the refusal comes at Post.
    open("select * from " + T(), &user);
    ASSERT_TRUE(model.isEditable());
    ASSERT_TRUE(set(rowOf("1"), "Na me", "by user"));
    // Succeeds only if the update names the changed column alone, as the role holds the right to
    // no other.
    ASSERT_TRUE(model.Post(user));
    ASSERT_TRUE(set(rowOf("2"), "qty", "99"));
    try {
        model.Post(user);
        FAIL() << "the role may not update qty";
    } catch (const PgError& e) {
        EXPECT_EQ(e.sqlState, QStringLiteral("42501"));
    }
    model.Cancel();
    user.commit();
    // The cursor reads from the local user connection, which is gone before TearDown runs, so it
    // is released here.
    model.setCursor(nullptr);
    rows.reset();
    EXPECT_EQ(committed("select string_agg(\"Na me\" || qty, ',' order by id) from " + T()),
              QStringLiteral("by user1,b2,c3"));
}
