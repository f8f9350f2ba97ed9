// What the completion aids read from a real schema, as the superuser and as the ordinary role.
#include "platform/pg/PgQuote.h"
#include "sql/uCompletion.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Keeps the order of the list and any repeats, so callers can test what comes first. Overloads
// such as the three area functions may share one name.
QStringList namesOfKind(const QList<TCompletionItem>& items, const QString& kind)
{
    QStringList names;
    for (const TCompletionItem& i : items)
        if (i.kind == kind)
            names << i.name;
    return names;
}

// Takes the first item of that name, whatever its kind. The fallback text keeps a missing item
// apart from one whose insert text is empty.
QString insertOf(const QList<TCompletionItem>& items, const QString& name)
{
    for (const TCompletionItem& i : items)
        if (i.name == name)
            return i.insert;
    return QStringLiteral("<none>");
}

class Completion : public ::testing::TestWithParam<bool>
{
protected:
    // Runs once for the whole suite, so both logins share these objects and a test must not change
    // them. They cover the cases the reads have to tell apart: names that need quotes, a
    // partitioned table with a partition, overloads with one, two and three arguments, a
    // procedure, an aggregate, a trigger function, and unnamed and output arguments.
    static void SetUpTestSuite()
    {
        db().execSuper(QStringLiteral(R"SQL(
create schema cmp;
create table cmp."Orders" (id int primary key, "Total Amount" numeric check ("Total Amount" >= 0));
create table cmp.customer (id int primary key, name text);
alter table cmp."Orders" add constraint orders_customer_fk foreign key (id) references cmp.customer (id);
create index orders_total_idx on cmp."Orders" ("Total Amount");
create table cmp.parted (k int, v text) partition by range (k);
create table cmp.parted_1 partition of cmp.parted for values from (0) to (10);
create view cmp.order_view as select id from cmp."Orders";
create rule order_view_ins as on insert to cmp.order_view do instead nothing;
create materialized view cmp.order_totals as select id, "Total Amount" from cmp."Orders";
create sequence cmp.ticket_seq;
create domain cmp.positive as int check (value > 0);
create type cmp.pair as (a int, b int);
create function cmp.area(w int, h int) returns int language sql as 'select w * h';
create function cmp.area(side int) returns int language sql as 'select side * side';
create function cmp.area(w int, h int, d int) returns int language sql as 'select w * h * d';
create procedure cmp.tidy(keep int) language sql as 'select 1';
create aggregate cmp.total_sum(int) (sfunc = int4pl, stype = int);
create function cmp.touch() returns trigger language plpgsql as 'begin return new; end';
create function cmp."Mixed"(x text) returns text language sql as 'select x';
create function cmp.spread(tags text[], cmp.pair, out "Total" int) language sql as 'select 1';
create function cmp.nothing_in() returns int language sql as 'select 1';
)SQL"));
        // The superuser owns everything here, so the ordinary role has to be let into the schema.
        db().grantUsage(QStringLiteral("cmp"));
    }
    static void TearDownTestSuite() { db().execSuper(QStringLiteral("drop schema cmp cascade")); }

    // Every test gets its own connection, which keeps temporary tables and transaction settings
    // apart.
    void SetUp() override { m_c = GetParam() ? db().connectSuper() : db().connectUser(); }
    PgConnection m_c;
};

} // namespace

TEST_P(Completion, TheObjectListHoldsEveryKindInOrder)
{
    // The words that must be quoted when used as names. They are handed to the proposals below,
    // whose insert text depends on them.
    const QSet<QString> words = LoadQuotedWords(m_c);
    EXPECT_TRUE(words.contains(QStringLiteral("select")));
    EXPECT_FALSE(words.contains(QStringLiteral("abort"))); // unreserved: written bare

    const QList<TCompletionItem> items = LoadCompletionProposals(m_c, QStringLiteral("cmp"), words);
    // The exact list shows that views and sequences are kept out and that a partitioned table and
    // its partition both count as tables. Orders precedes customer because capitals sort before
    // small letters here.
    EXPECT_EQ(namesOfKind(items, QStringLiteral("table")),
              (QStringList{QStringLiteral("Orders"), QStringLiteral("customer"), QStringLiteral("parted"),
                           QStringLiteral("parted_1")}));
    EXPECT_EQ(namesOfKind(items, QStringLiteral("view")).first(), QStringLiteral("order_view"));
    const QStringList functions = namesOfKind(items, QStringLiteral("function"));
    EXPECT_EQ(functions.first(), QStringLiteral("touch")); // trigger functions come first
    EXPECT_TRUE(functions.contains(QStringLiteral("area")));
    EXPECT_TRUE(functions.contains(QStringLiteral("tidy")));      // procedures are listed
    EXPECT_FALSE(functions.contains(QStringLiteral("total_sum"))); // aggregates are not
    // Only membership is tested for constraints and indexes, since the primary keys bring entries
    // of their own.
    EXPECT_TRUE(namesOfKind(items, QStringLiteral("constraint")).contains(QStringLiteral("orders_customer_fk")));
    EXPECT_TRUE(namesOfKind(items, QStringLiteral("index")).contains(QStringLiteral("orders_total_idx")));
    // The check was created without a name and the server picks one, so the test asks only that
    // there is one.
    EXPECT_FALSE(namesOfKind(items, QStringLiteral("check")).isEmpty());
    // PostgreSQL keeps a view's query as a rule named _RETURN. The one-element list shows that
    // such rules are not offered.
    EXPECT_EQ(namesOfKind(items, QStringLiteral("rule")), QStringList{QStringLiteral("order_view_ins")});
    EXPECT_EQ(namesOfKind(items, QStringLiteral("domain")), QStringList{QStringLiteral("positive")});
    EXPECT_EQ(namesOfKind(items, QStringLiteral("sequence")), QStringList{QStringLiteral("ticket_seq")});
    EXPECT_TRUE(namesOfKind(items, QStringLiteral("type")).contains(QStringLiteral("pair")));
    EXPECT_TRUE(namesOfKind(items, QStringLiteral("schema")).contains(QStringLiteral("cmp")));

    // Kinds come in the fixed order.
    QStringList kinds;
    // Takes a kind only where it differs from the one before: table, table, view becomes table,
    // view. What is then compared is the order in which the kinds first appear.
    for (const TCompletionItem& i : items)
        if (kinds.isEmpty() || kinds.last() != i.kind)
            kinds << i.kind;
    kinds.removeDuplicates();
    EXPECT_EQ(kinds, (QStringList{"table", "view", "function", "constraint", "index", "check", "rule", "domain",
                                  "sequence", "type", "schema"}));

    // Unquoted names are folded to lower case by the server, so Orders has to be inserted with
    // quotes, while customer can go in bare.
    EXPECT_EQ(insertOf(items, QStringLiteral("Orders")), QStringLiteral("\"Orders\""));
    EXPECT_EQ(insertOf(items, QStringLiteral("customer")), QStringLiteral("customer"));
}

TEST_P(Completion, ColumnsOfEveryKindOfRelation)
{
    struct Case
    {
        const char* table;
        QStringList columns;
    };
    // An empty list is the answer both for a relation that does not exist and for a sequence,
    // though the server stores a few columns for the latter. Neither is an error, so a caller can
    // ask about any word.
    const Case cases[] = {
        {"Orders", {"id", "Total Amount"}},
        {"orders", {}}, // "Orders" is not orders
        {"parted", {"k", "v"}},
        {"order_view", {"id"}},
        {"order_totals", {"id", "Total Amount"}},
        {"ticket_seq", {}},
        {"no_such", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(LoadColumnNames(m_c, QStringLiteral("cmp"), QString::fromLatin1(c.table)), c.columns);
    }
    // A temporary table of this session is listed, and hides the schema's table of its name.
    m_c.exec(QStringLiteral("create temp table customer (tmp_only int)"));
    EXPECT_EQ(LoadColumnNames(m_c, QStringLiteral("cmp"), QStringLiteral("customer")),
              QStringList{QStringLiteral("tmp_only")});
    // Named through pg_temp so that only this session's table can be hit; the shared cmp.customer
    // is needed by the other tests.
    m_c.exec(QStringLiteral("drop table pg_temp.customer"));
}

TEST_P(Completion, HintOfTheOverloadWithTheFewestArguments)
{
    // Of area(w, h), area(side) and area(w, h, d) the one with a single argument wins. Each
    // argument is given as name, colon and type in double quotes, with the type as the server
    // spells it: int becomes integer.
    EXPECT_EQ(BuildFunctionHint(m_c, QStringLiteral("cmp"), QStringLiteral("area")),
              QStringLiteral("\"side: integer\""));
    EXPECT_EQ(BuildFunctionHint(m_c, QStringLiteral("cmp"), QStringLiteral("tidy")),
              QStringLiteral("\"keep: integer\""));
    EXPECT_EQ(BuildFunctionHint(m_c, QStringLiteral("cmp"), QStringLiteral("Mixed")),
              QStringLiteral("\"x: text\""));
    // Arrays, types of the schema, unnamed and output arguments, in the function's order.
    EXPECT_EQ(BuildFunctionHint(m_c, QStringLiteral("cmp"), QStringLiteral("spread")),
              QStringLiteral("\"tags: text[]\", \": %1\", \"Total: integer\"")
                  .arg(quoteQualified(QStringLiteral("cmp"), QStringLiteral("pair"))));
    // No arguments means no hint. The aggregate gives none although it takes an int, and neither
    // does the trigger function. The last name holds quotes and must reach the server as plain
    // data: it matches no function, so the result is empty and no SQL error is raised.
    EXPECT_TRUE(BuildFunctionHint(m_c, QStringLiteral("cmp"), QStringLiteral("nothing_in")).isEmpty());
    EXPECT_TRUE(BuildFunctionHint(m_c, QStringLiteral("cmp"), QStringLiteral("total_sum")).isEmpty());
    EXPECT_TRUE(BuildFunctionHint(m_c, QStringLiteral("cmp"), QStringLiteral("touch")).isEmpty());
    EXPECT_TRUE(BuildFunctionHint(m_c, QStringLiteral("cmp"), QStringLiteral("x' or '1'='1")).isEmpty());

    // The list of names follows the same rule as the proposals: functions are in it with their
    // case kept, aggregates are not.
    const QStringList names = LoadFunctionNames(m_c, QStringLiteral("cmp"));
    EXPECT_TRUE(names.contains(QStringLiteral("area")));
    EXPECT_TRUE(names.contains(QStringLiteral("Mixed")));
    EXPECT_FALSE(names.contains(QStringLiteral("total_sum")));
}

TEST_P(Completion, AFailedReadLeavesTheUsersTransactionAsItWas)
{
    // With autocommit off the statements below open a transaction that stays open, like a user's
    // unfinished work while completion reads in the background of it.
    m_c.setAutoCommit(false);
    m_c.exec(QStringLiteral("create temp table kept (id int)"));
    m_c.exec(QStringLiteral("insert into kept values (1)"));
    ASSERT_TRUE(m_c.inTransaction());
    // The text added to the real column query makes it a syntax error. In PostgreSQL any error
    // aborts the whole open transaction unless it is rolled back to a savepoint, so query() has to
    // contain the failure for the next reads to work.
    EXPECT_THROW(m_c.query(ColumnListSql() + QStringLiteral(" no such syntax"),
                           {PgParam{QStringLiteral("asschema"), QStringLiteral("cmp")},
                            PgParam{QStringLiteral("astable"), QStringLiteral("x")}}),
                 PgError);
    EXPECT_EQ(LoadColumnNames(m_c, QStringLiteral("cmp"), QStringLiteral("kept")), QStringList{QStringLiteral("id")});
    // The uncommitted row is still there. Had the failed read ended the transaction, the temporary
    // table would be gone; had it left it aborted, this statement would fail.
    EXPECT_EQ(m_c.exec(QStringLiteral("select count(*) from kept")).value(0, 0), QStringLiteral("1"));
    // Undoes the temporary table and its row, so nothing of the test is committed.
    m_c.rollback();
}

INSTANTIATE_TEST_SUITE_P(Roles, Completion, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The name becomes part of the test's name, so it tells which login
                             // failed.
                             return info.param ? std::string("Superuser") : std::string("OrdinaryRole");
                         });
