// The browser lists against the test server: every page's names from the fixture schema, as
// the superuser and as the ordinary role, and the hidden fields the pages read.
#include "browser_fixture.h"

#include "support/PgTestDatabase.h"
#include "sql/uBrowserLists.h"
#include "sql/uFilterSql.h"

#include <gtest/gtest.h>

namespace {

// Compares what the browser pages list, and the hidden columns behind them, with the objects the
// fixture creates. Each test runs twice, on a superuser's connection and on an ordinary role's.
// The schema is created once for both runs, while each test gets its own connection holding a
// temporary table my_temp. Tests read a page through loadList, which joins the list SQL with the
// page's ordering, and names reduces the result to the name column.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The list of a page as a reload reads it with no filter set.
TBrowserRows loadList(PgConnection& c, TBrowserKind kind)
{
    const TBrowserPageDef& def = BrowserPageDef(kind);
    TBrowserRows rows(def.fields);
    QString order;
    // A page without a filter leaves this text empty, so its list SQL runs as it stands.
    if (def.hasFilter())
        order = FilterClause(TFilterKind(FilterKindOfWord(def.filterWord)), TFilterSettings{}, c.serverVersion()).text;
    LoadBrowserRows(c, BrowserListSql(kind) + order, browser_fixture::schema(), BrowserListHasSchemaParameter(kind),
                    rows);
    // The table page takes two queries into the same rows. The temporary tables come second, which
    // is why my_temp is expected after orders although it sorts before it.
    if (kind == bkTable)
        LoadBrowserRows(c, BrowserTempTableListSql() + order, browser_fixture::schema(), false, rows);
    return rows;
}

QStringList names(PgConnection& c, TBrowserKind kind)
{
    return loadList(c, kind).column(BrowserPageDef(kind).nameField);
}

class BrowserLists : public ::testing::TestWithParam<bool>
{
protected:
    // Runs once for both roles. The fixture's plain create statements would fail on a second run
    // in the same database.
    static void SetUpTestSuite()
    {
        browser_fixture::create();
        // Another session's temporary table: never listed, whoever looks.
        s_other = new PgConnection(db().connectSuper());
        s_other->exec(QStringLiteral("create temp table other_temp (id int)"));
    }
    static void TearDownTestSuite()
    {
        delete s_other;
        s_other = nullptr;
        browser_fixture::drop();
    }
    void SetUp() override
    {
        m_connection = GetParam() ? db().connectSuper() : db().connectUser();
        // There is no "if not exists", so this relies on a new session for each test.
        m_connection.exec(QStringLiteral("create temp table my_temp (id int)"));
    }

    PgConnection m_connection;
    // Held across all tests, because the server drops a temporary table when its session ends and
    // other_temp would then prove nothing.
    static PgConnection* s_other;
};
PgConnection* BrowserLists::s_other = nullptr;

TEST_P(BrowserLists, EveryPageListsTheSchemasObjectsInOrder)
{
    for (const auto& c : browser_fixture::expectedLists())
        EXPECT_EQ(names(m_connection, c.kind), c.names) << BrowserPageDef(c.kind).store.toStdString();
}

TEST_P(BrowserLists, RolesAndUsersComeFromTheRolesAnyLoginMayRead)
{
    const PgTestServer& server = PgTestServer::get();
    const QStringList roles = names(m_connection, bkRole);
    EXPECT_TRUE(roles.contains(browser_fixture::roleName()));
    EXPECT_FALSE(roles.contains(server.user)) << "a login role is a user";
    // The prefix pg_ is reserved for the server's predefined roles, such as pg_monitor, which
    // cannot log in and so could pass for entries of this page.
    for (const QString& role : roles)
        EXPECT_FALSE(role.startsWith(QLatin1String("pg_"))) << role.toStdString();

    const QStringList users = names(m_connection, bkUser);
    EXPECT_TRUE(users.contains(server.user));
    EXPECT_TRUE(users.contains(server.superUser));
    EXPECT_FALSE(users.contains(browser_fixture::roleName()));
}

TEST_P(BrowserLists, HiddenFieldsCarryWhatThePagesRead)
{
    const TBrowserRows tables = loadList(m_connection, bkTable);
    QStringList marks;
    for (int r = 0; r < tables.rowCount(); ++r)
        marks << tables.value(r, QStringLiteral("tmp"));
    EXPECT_EQ(marks, QStringList({"N", "N", "N", "N", "N", "S"}));

    const TBrowserRows triggers = loadList(m_connection, bkTrigger);
    // In list order these are trg_measurement, trg_orders_ins and trg_orders_upd, the last of
    // which the fixture disables.
    EXPECT_EQ(triggers.column(QStringLiteral("enabled")), QStringList({"true", "true", "false"}));
    EXPECT_EQ(triggers.column(QStringLiteral("table_name")), QStringList({"measurement", "orders", "orders"}));
    EXPECT_EQ(triggers.column(QStringLiteral("state_sc")), QStringList({"N", "N", "N"}));

    const TBrowserRows indexes = loadList(m_connection, bkIndex);
    EXPECT_EQ(indexes.column(QStringLiteral("is_unique")), QStringList({"S", "N"}));

    const TBrowserRows functions = loadList(m_connection, bkFunction);
    const int split = int(functions.column(QStringLiteral("proname")).indexOf(QStringLiteral("split_name")));
    EXPECT_EQ(functions.value(split, QStringLiteral("identity_arguments")), QStringLiteral("full_name text, OUT first_name text, OUT last_name text"));
    // The catalog leaves proargmodes null when every argument is an input, so this needs a
    // function with OUT parameters.
    EXPECT_EQ(functions.value(split, QStringLiteral("proargmodes")), QStringLiteral("{i,o,o}"));
    EXPECT_FALSE(functions.value(split, QStringLiteral("argument_types_oids")).isEmpty());

    const TBrowserRows keys = loadList(m_connection, bkPrimaryKey);
    // Rows follow the key's name, not the table's: measurement_2024_pkey sorts before
    // measurement_pkey, so the partition comes first here but second on the table page.
    EXPECT_EQ(keys.column(QStringLiteral("table_name")),
              QStringList({"Odd'Name", "customer", "measurement_2024", "measurement", "orders"}));
    const TBrowserRows rules = loadList(m_connection, bkRule);
    EXPECT_EQ(rules.column(QStringLiteral("tablename")), QStringList({"customer_view", "Odd'Name", "orders"}));
}

// A row is found again by its key after a reload, where names repeat too: the fixture's check of
// one name on a table and its partition, and here a temporary table named like an ordinary one.
TEST_P(BrowserLists, EveryRowIsFoundAgainByItsKey)
{
    m_connection.exec(QStringLiteral("create temp table customer (id int)"));
    auto named = [](const char* name) {
        TBrowserRowKey key;
        key.name = QString::fromLatin1(name);
        return key;
    };
    for (const auto& c : browser_fixture::expectedLists()) {
        SCOPED_TRACE(BrowserPageDef(c.kind).store.toStdString());
        const TBrowserRows rows = loadList(m_connection, c.kind);
        // Each key must lead back to its own row. The two rows named measurement_v_check are 0 and
        // 1, and a search by name alone would answer 0 for both.
        for (int r = 0; r < rows.rowCount(); ++r)
            EXPECT_EQ(FindBrowserRow(c.kind, rows, BrowserRowKey(c.kind, rows, r)), r);
        EXPECT_EQ(FindBrowserRow(c.kind, rows, named("no_such_object")), -1);
    }
    const TBrowserRows tables = loadList(m_connection, bkTable);
    EXPECT_EQ(tables.column(QStringLiteral("tablename")).count(QStringLiteral("customer")), 2);
    // A key that names no table or overload takes the first row of the name.
    const TBrowserRows checks = loadList(m_connection, bkCheck);
    EXPECT_EQ(FindBrowserRow(bkCheck, checks, named("measurement_v_check")), 0);
}

TEST_P(BrowserLists, ASchemaWithoutObjectsListsNothing)
{
    for (TBrowserKind kind : {bkView, bkTrigger, bkTgFunction, bkForeignKey, bkRule, bkDomain, bkCompType}) {
        TBrowserRows rows(BrowserPageDef(kind).fields);
        // Runs the list SQL directly, since loadList passes the fixture's own schema.
        LoadBrowserRows(m_connection, BrowserListSql(kind), QStringLiteral("public"), true, rows);
        EXPECT_EQ(rows.rowCount(), 0) << BrowserPageDef(kind).store.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, BrowserLists, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Superuser") : std::string("OrdinaryRole");
                         });

} // namespace
