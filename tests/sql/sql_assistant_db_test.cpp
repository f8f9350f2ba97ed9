// The SQL assistant's queries on the test server, as the superuser and as an ordinary login,
// through the content every browser sheet's pane shows.
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"
#include "sql/uSqlAssistant.h"

#include <gtest/gtest.h>

// Runs the SQL assistant against a live test server and checks the pane it returns for each kind
// of object. A one-time script builds a schema full of awkward cases. The parameterized tests then
// load panes through a connection held by the test fixture, once as superuser and once as the
// ordinary login. A separate superuser test drops objects, runs the pane's own text and compares
// the server's definitions before and after. The fixture schema is shared by the tests, so a test
// that changes anything does so in a transaction it rolls back.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Capitals and a blank: found only when the name is compared as it is.
const QString S = QStringLiteral("Pane Schema");

// Names are reused on purpose. Trigger tg, check items_amount, foreign key lines_item and rule
// r_nothing each exist on two tables, and f2 has two overloads, so a lookup by name alone has more
// than one candidate. The unique constraint on amount is also needed by the foreign key of
// other_items, which references that column. Changing an object here means changing the expected
// texts below.
void createFixture()
{
    // The script consists of plain create statements, which would fail on a second run in the same
    // database. SetUp calls this before each test, so later calls have to return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    db().execSuper(QStringLiteral(R"(
create schema "Pane Schema";
comment on schema "Pane Schema" is 'the schema';
set search_path to "Pane Schema";
create table items (id serial constraint items_pk primary key, code varchar(20) unique, amount numeric(10,2) unique,
  constraint items_amount check (amount::numeric > 0));
create table lines (item int, n int, constraint lines_item foreign key (item) references items (id));
create view v_items as select id, code from items;
create index items_amount_idx on items (amount);
create function tf() returns trigger language plpgsql as 'begin return new; end';
create trigger tg before insert or update on items for each row execute procedure tf();
comment on trigger tg on items is '漢字';
create function f(a int, out b text) language sql as 'select a::text';
create function f2(a int) returns int language sql as 'select a';
create function f2(a text, b int) returns int language sql as 'select b';
create rule r_nothing as on delete to lines do instead nothing;
create domain money2 as numeric(10,2) default 0 not null;
create sequence "Seq One" increment 5;
create type pair as (a int, b varchar(10));
create sequence "Locked Seq";
select nextval('"Locked Seq"');
create table audited (a int);
create trigger audit_all after insert or update or delete on audited for each statement execute procedure tf();
create domain small_positive as int default 1 constraint "Above zero" check (value > 0) check (value < 100);
create table other_items (id int, amount numeric, constraint items_amount check (amount > 1),
  constraint lines_item foreign key (amount) references items (amount));
create trigger tg after delete on other_items for each statement execute procedure tf();
create rule r_nothing as on delete to other_items do instead nothing;
create function c_handler() returns language_handler language c as '$libdir/plpgsql', 'plpgsql_call_handler';
create function add_ints(int, int) returns int language internal immutable strict as 'int4pl';
)"));
    // The grant needs the schema to exist, and the revoke follows it so that whatever the grant
    // covers, this one sequence ends up without privileges for the login.
    db().grantUsage(S);
    // A sequence the ordinary login may not read.
    db().execSuper(QStringLiteral("REVOKE ALL ON SEQUENCE \"Pane Schema\".\"Locked Seq\" FROM %1")
                       .arg(quoteIdent(PgTestServer::get().user)));
}

// The parameter is the role: true connects as superuser, false as the ordinary login. GoogleTest
// builds a new instance for each test and role, so session settings made through m_connection in
// one test are not carried by this member into the next.
class SqlAssistantDb : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        createFixture();
        m_connection = GetParam() ? db().connectSuper() : db().connectUser();
    }
    // Leaves the argument types empty, so a test that needs a particular overload calls
    // LoadAssistantContent itself. An empty table name likewise leaves the choice among objects of
    // the same name to the loader.
    TAssistantContent pane(const char* sheet, const QString& name, const QString& schema = S, const QString& table = {})
    {
        return LoadAssistantContent(m_connection, QString::fromUtf8(sheet), schema, name, {}, table);
    }
    PgConnection m_connection;
};

// A pane of a sheet for one name, and a piece of text it must show.
struct PaneCase
{
    const char* sheet;
    const char* name;
    // Matched as a case-sensitive substring, so line breaks and blanks inside it must agree
    // exactly with the pane text.
    const char* shows;
};

// The generator replaces the numeric suffix in the test name, giving for example
// EverySheetShowsItsObject/Superuser. GoogleTest accepts only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(Roles, SqlAssistantDb, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Superuser" : "OrdinaryRole"; });

} // namespace

TEST_P(SqlAssistantDb, EverySheetShowsItsObject)
{
    // No table is passed, so for the shared names the expected text is that of items or lines: tg
    // must read "before insert or update", whereas the one on other_items is "after delete". The
    // plpgsql language and the pg_monitor role come with the server and are not made by the
    // fixture.
    const PaneCase cases[] = {
        {"tsTrigger", "tg", "create trigger \"tg\" before insert or update\n on \"Pane Schema\".\"items\" for row"},
        {"tsTgFunction", "tf", "create or replace function \"Pane Schema\".\"tf\"() \nreturns trigger as "},
        {"tsFunction", "f", "create or replace function \"Pane Schema\".\"f\"(a integer, OUT b text) \nreturns text as "},
        // the key's own column, not that of the unique constraint
        {"tsPrimaryKey", "items_pk", "primary key (id);"},
        {"tsForeignKey", "lines_item", " \"lines_item\" foreign key (item)\n  references \"Pane Schema\".\"items\" (id)"},
        {"tsIndexes", "items_amount_idx", "CREATE INDEX items_amount_idx ON \"Pane Schema\".items USING btree (amount)"},
        {"tsCheck", "items_amount", " check (((amount) > (0)));"},
        {"tsRules", "r_nothing", "create rule \"r_nothing\"\n as on delete to \"Pane Schema\".\"lines\"\n  do instead NOTHING;"},
        {"tsDomain", "money2", "  numeric(10,2) default 0 not null;"},
        {"tsSequences", "Seq One", "create sequence \"Pane Schema\".\"Seq One\"\n  increment 5 minvalue 1"},
        {"tsCompositeTypes", "pair", " a integer,\n b varchar(10));"},
        {"tsSchema", "Pane Schema", "create schema \"Pane Schema\"\nauthorization "},
        {"tsLanguage", "plpgsql", "create trusted procedural language \"plpgsql\""},
        {"tsRole", "pg_monitor", "create role \"pg_monitor\" "},
    };
    for (const auto& c : cases) {
        const TAssistantContent content = pane(c.sheet, QString::fromUtf8(c.name));
        EXPECT_FALSE(content.isGrid);
        EXPECT_TRUE(content.text.contains(QString::fromUtf8(c.shows))) << c.sheet << "\n" << content.text.toStdString();
    }
}

// Superusers bypass privilege checks, so the revoke in the fixture affects the ordinary login
// only. Both roles must still get the create statement; the current value is what differs.
TEST_P(SqlAssistantDb, ASequenceTheLoginMayNotReadSaysSo)
{
    const bool super = GetParam();
    const TAssistantContent content = pane("tsSequences", QStringLiteral("Locked Seq"));
    EXPECT_TRUE(content.text.startsWith("create sequence \"Pane Schema\".\"Locked Seq\"\n")) << content.text.toStdString();
    if (super) {
        // The fixture called nextval once, so the sequence stands at 1 and has been used.
        // Replaying setval with true makes the next call return 2, as it would on the original.
        EXPECT_TRUE(content.text.contains("select setval('\"Pane Schema\".\"Locked Seq\"', 1, true);")) << content.text.toStdString();
        EXPECT_TRUE(content.note.isEmpty());
    } else {
        EXPECT_FALSE(content.text.contains("setval"));
        // The server's message is matched in English here and in the note, so the test depends on
        // the server's message language.
        EXPECT_TRUE(content.text.contains("-- The current value could not be read (permission denied for sequence Locked Seq)"))
            << content.text.toStdString();
        EXPECT_EQ(content.note, QStringLiteral("permission denied for sequence Locked Seq"));
    }
}

// Runs as superuser only, since creating functions in the languages c and internal requires it. It
// is a plain TEST without the fixture class and therefore has to create the schema objects itself.
TEST(SqlAssistantReplay, PaneTextsRunOnTheServer)
{
    createFixture();
    PgConnection c = db().connectSuper();
    // Keeps the drop and the replay in one transaction, so the rollback at the end of each case
    // gives the next case the untouched schema.
    c.setAutoCommit(false);
    const struct
    {
        const char* sheet;
        const char* name;
        const char* drop;
        // Yields a single string. For small_positive it is "Above zero CHECK ((VALUE > 0)),
        // small_positive_check CHECK ((VALUE < 100)) 1", the last part being the default.
        const char* definition; // what the server holds, before and after the replay
    } cases[] = {
        {"tsTrigger", "audit_all", "drop trigger audit_all on \"Pane Schema\".audited",
         "select pg_get_triggerdef(t.oid) from pg_trigger t where t.tgname = 'audit_all'"},
        {"tsDomain", "small_positive", "drop domain \"Pane Schema\".small_positive",
         "select string_agg(conname || ' ' || pg_get_constraintdef(oid), ', ' order by conname) || ' '"
         " || (select typdefault from pg_type where typname = 'small_positive')"
         " from pg_constraint where contypid = '\"Pane Schema\".small_positive'::regtype"},
        // Compiled routines: the server looks their symbols (and a C symbol's library) up as written.
        {"tsFunction", "c_handler", "drop function \"Pane Schema\".c_handler()",
         "select probin || ' ' || prosrc || ' ' || pg_get_function_result(oid) from pg_proc where proname = 'c_handler'"},
        {"tsFunction", "add_ints", "drop function \"Pane Schema\".add_ints(int, int)",
         "select prosrc || ' ' || pg_get_function_identity_arguments(oid) || ' ' || provolatile::text || proisstrict::text"
         " from pg_proc where proname = 'add_ints'"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sheet);
        // Has to be read before the drop, while the object is still in the catalog.
        const QString text = LoadAssistantContent(c, QString::fromUtf8(k.sheet), S, QString::fromUtf8(k.name)).text;
        const QString before = c.query(QString::fromUtf8(k.definition)).value(0, 0);
        // If the query found nothing, an empty result before and after would compare equal and
        // prove nothing. A null in any concatenated part also makes the whole string null.
        ASSERT_FALSE(before.isEmpty());
        // Without the drop, "create or replace" would merely overwrite the function, and creating
        // the trigger or domain would fail on the existing name.
        c.exec(QString::fromUtf8(k.drop));
        try {
            c.exec(text);
        } catch (const PgError& e) {
            ADD_FAILURE() << e.text().toStdString() << "\n" << text.toStdString();
        }
        // A replayed domain names its unnamed check as the server names a new one.
        EXPECT_EQ(c.query(QString::fromUtf8(k.definition)).value(0, 0), before) << text.toStdString();
        c.rollback();
    }
}

TEST_P(SqlAssistantDb, TheListsArgumentTypesPickTheOverload)
{
    // The type list is the server's own text form of proargtypes, type OIDs separated by blanks:
    // "25 23" for (text, integer).
    const QString types = m_connection.query(QStringLiteral("select proargtypes::text from pg_proc where proname = 'f2' "
                                                            "and pronargs = 2")).value(0, 0);
    // With no types given, the one-argument overload is expected.
    EXPECT_TRUE(pane("tsFunction", "f2", S).text.contains("(a integer) "));
    EXPECT_TRUE(LoadAssistantContent(m_connection, "tsFunction", S, "f2", types).text.contains("(a text, b integer) "));
}

TEST_P(SqlAssistantDb, TheListsTableNamesTheObjectOfThatTable)
{
    // Triggers, checks, rules and foreign keys of other tables may share a name.
    const PaneCase cases[] = {
        {"tsTrigger", "tg", "create trigger \"tg\" after delete\n on \"Pane Schema\".\"other_items\" for statement"},
        {"tsCheck", "items_amount", "alter table \"Pane Schema\".\"other_items\"\n  add constraint \"items_amount\"\n"},
        {"tsRules", "r_nothing", " as on delete to \"Pane Schema\".\"other_items\"\n"},
        {"tsForeignKey", "lines_item", "alter table \"Pane Schema\".\"other_items\" add constraint \n \"lines_item\" foreign key (amount)\n"
                                       "  references \"Pane Schema\".\"items\" (amount)"},
    };
    for (const auto& c : cases) {
        const QString text = pane(c.sheet, QString::fromUtf8(c.name), S, QStringLiteral("other_items")).text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.shows))) << c.sheet << "\n" << text.toStdString();
    }
}

TEST_P(SqlAssistantDb, TablesAndViewsShowTheirColumns)
{
    const TAssistantContent table = pane("tsTable", "items");
    EXPECT_TRUE(table.isGrid);
    // Stops the test here on a wrong count, because the next check indexes into the list.
    ASSERT_EQ(table.fields.size(), 3);
    // The extra parentheses keep the comma of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ(table.fields.at(1), (QPair<QString, QString>("code", "character varying(20)")));
    EXPECT_EQ(pane("tsView", "v_items").fields.size(), 2);
}

// A name that matches nothing, or an empty one, must give empty content and not an exception.
// Tables are checked through fields because their pane is a grid.
TEST_P(SqlAssistantDb, AMissingObjectLeavesThePaneEmpty)
{
    EXPECT_TRUE(pane("tsDomain", "nothing").text.isEmpty());
    EXPECT_TRUE(pane("tsSequences", "").text.isEmpty());
    EXPECT_TRUE(pane("tsSequences", "nothing").text.isEmpty());
    EXPECT_TRUE(pane("tsTable", "nothing").fields.isEmpty());
}

// An error inside a transaction normally aborts it, and PostgreSQL then refuses further work until
// a rollback. The pane must not do that to work the user has not yet committed.
TEST_P(SqlAssistantDb, AFailingPaneQueryLeavesTheOpenTransactionAsItWas)
{
    m_connection.setAutoCommit(false);
    m_connection.exec(QStringLiteral("create temporary table pending (a int)"));
    m_connection.exec(QStringLiteral("insert into pending values (1)"));
    // The trigger's description cannot be sent in LATIN1: its pane query fails on the server.
    m_connection.exec(QStringLiteral("set client_encoding to 'LATIN1'"));
    EXPECT_THROW(pane("tsTrigger", "tg"), PgError);
    // Also a check in itself: in an aborted transaction the server would refuse this command.
    m_connection.exec(QStringLiteral("set client_encoding to 'UTF8'"));
    EXPECT_TRUE(m_connection.inTransaction());
    EXPECT_FALSE(m_connection.transactionFailed());
    // The uncommitted row is still visible, so the failed pane query did not roll back the earlier
    // work.
    EXPECT_EQ(m_connection.query(QStringLiteral("select count(*) from pending")).value(0, 0), "1");
    m_connection.rollback();
}
