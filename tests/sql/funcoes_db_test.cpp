// The catalog and code-control query texts of the shared helpers, run on the test server as the
// superuser and as an ordinary login against one fixture schema whose name needs quoting.
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/uFuncoes.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

// Readable failure messages for Qt strings.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// GoogleTest finds this overload for a QStringList and uses it when a comparison fails. Each item
// goes on its own line, so the expected and actual lists can be compared row by row; an empty list
// prints as "{ }".
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{";
    for (const QString& item : list)
        *os << "\n  \"" << item.toStdString() << '"';
    *os << " }";
}

namespace {

// Shorthand for the one test database shared by the whole run, which is why the fixture objects
// outlive a single test and are built once.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// A mixed-case schema name holding both kinds of quote.
const QString S = QStringLiteral("Fx'Mixed\"S");
// Built from S, so it has to stay below S: constants of one source file are initialised in the
// order they are written. It carries the same quotes and capitals, so the backup schema needs
// quoting too.
const QString B = QStringLiteral("backup_") + S;

// Builds the workspace schema S and its partly filled backup B. B deliberately holds just orders,
// v_orders, f(integer), tg_fn and tg_enabled, and the "not in backup" tests expect whatever S has
// beyond those. Adding an object here changes the expected lists of several tests.
void createFixture()
{
    // Function-local and static, so the flag holds across both role variants and across the tests,
    // each of which calls this from SetUp.
    static bool done = false;
    if (done)
        return;
    // Set before the script runs: if the script throws, later tests do not run it again.
    done = true;
    const QString s = quoteIdent(S);
    const QString b = quoteIdent(B);
    // The names @S, @B and @BL are placeholders filled in below. Bodies in single quotes must not
    // mention @S, because the schema name itself holds a single quote; f_tab needs such a name in
    // its body and therefore uses dollar quoting. The foreign key and the deferrable unique
    // constraint bring internal triggers, and the partition parts_1 receives a clone of tg_parts,
    // so the trigger queries have something to leave out.
    QString sql = QStringLiteral(R"(
create schema @S;
create table @S.orders (id serial primary key, code text, amount numeric(10,2));
create index orders_code_idx on @S.orders (code);
create table @S.items (id int, order_id int references @S.orders (id), uq int,
    constraint items_uq unique (uq) deferrable initially deferred);
create table @S.child (extra int) inherits (@S.orders);
create table @S.parts (k int) partition by range (k);
create table @S.parts_1 partition of @S.parts for values from (0) to (10);
create view @S.v_orders as select id, code from @S.orders;
create view @S.v_items as select id from @S.items;
create rule orders_log as on delete to @S.orders do also notify orders;
create sequence @S.seq1;
create domain @S.posint as integer check (value > 0);
create type @S.pair as (a int, b text);
create function @S.f(a integer) returns integer language sql as 'select a';
create function @S.f(a text, b integer[]) returns text language sql as 'select a';
create function @S.f_out(in a int, out b int, inout c text) language sql as 'select a, c';
create function @S.f_var(a int, variadic rest int[]) returns int language sql as 'select a';
create function @S.f_tab(p @S.pair) returns table (x int, y @S.posint) language sql as $$select 1, 2::@S.posint$$;
create function @S.dblink(a int) returns int language sql as 'select a';
create procedure @S.p1(a int) language sql as 'select 1';
create aggregate @S.agg1(int) (sfunc = int4pl, stype = int);
create function @S.tg_fn() returns trigger language plpgsql as 'begin return new; end';
create function @S.tg_fn2() returns trigger language plpgsql as 'begin return new; end';
create trigger tg_enabled before insert on @S.orders for each row execute function @S.tg_fn();
create trigger tg_disabled after update on @S.orders for each row execute function @S.tg_fn();
alter table @S.orders disable trigger tg_disabled;
create trigger tg_always after delete on @S.items for each statement execute function @S.tg_fn();
alter table @S.items enable always trigger tg_always;
create trigger tg_replica after insert or update on @S.items for each row execute function @S.tg_fn2();
alter table @S.items enable replica trigger tg_replica;
create trigger tg_parts after insert on @S.parts for each row execute function @S.tg_fn();
create table @S.xx_source_control (schema_backup varchar(100), object_name varchar(100),
    object_type varchar(30), state char(1), checked_user varchar(50));
insert into @S.xx_source_control values
    (@BL, 'v_orders', 'view', 'N', ' '),
    (@BL, 'tg_enabled', 'trigger', 'O', 'bob'),
    (@BL, 'tg_fn', 'trigger_function', 'N', ' '),
    (@BL, 'f', 'function', 'O', 'ann'),
    ('backup_other', 'v_items', 'view', 'O', 'eve');
create table @S.xx_source_control_hist (id int);
create schema @B;
create table @B.orders (id int);
create table @B.xx_unrelated (id int);
create view @B.v_orders as select 1 as id;
create function @B.f(a integer) returns integer language sql as 'select a';
create function @B.tg_fn() returns trigger language plpgsql as 'begin return new; end';
create trigger tg_enabled before insert on @B.orders for each row execute function @B.tg_fn();
)");
    // @BL must be replaced before @B, which is its prefix; the other way round, each @BL would
    // turn into the quoted schema name followed by a stray L. @BL becomes a string literal because
    // the control rows store the backup schema's name as data, while @S and @B become quoted
    // identifiers.
    sql.replace(QStringLiteral("@S"), s).replace(QStringLiteral("@BL"), quoteLiteral(B)).replace(QStringLiteral("@B"), b);
    db().execSuper(sql);
    // The superuser created the objects, so the ordinary login needs rights on both schemas before
    // it can resolve qualified names in them.
    db().grantUsage(S);
    db().grantUsage(B);
}

// Runs each test once per role: the parameter is true for the superuser and false for the ordinary
// login. Both runs share the same expectations, so a query whose rows depend on the caller's
// privileges fails in one of them.
class FuncoesDb : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Comes before the connection is opened, so that a test never sees the database without
        // the fixture schemas.
        createFixture();
        m_connection = GetParam() ? db().connectSuper() : db().connectUser();
    }
    PgConnection& c() { return m_connection; }
    // The schema name is bound raw, not through quoteIdent: the catalogs store names without their
    // quotes, and a quoted value would match no row.
    PgParams schemaParams() const { return {{QStringLiteral("asschema"), S}}; }
    PgParams tableParams(const QString& table) const
    {
        return {{QStringLiteral("asschema"), S}, {QStringLiteral("astable"), table}};
    }
    // Rows as "col1|col2|..." of the named columns, in the order returned.
    static QStringList rows(const PgResult& r, const QStringList& columns)
    {
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList values;
            for (const QString& col : columns)
                values.append(r.value(i, col));
            out.append(values.join(QLatin1Char('|')));
        }
        return out;
    }
    // Takes the list by value, so the caller's rows keep their order. Sorting here by character
    // code makes the result independent of the server's collation; tests that leave this out are
    // also checking the order the query returns.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // GoogleTest makes a new fixture object for every test, so no session state passes from one
    // test to the next.
    PgConnection m_connection;
};

// The generator turns the parameter into a readable suffix, so a failure shows which role it
// happened under.
INSTANTIATE_TEST_SUITE_P(Roles, FuncoesDb, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Superuser" : "OrdinaryRole"; });

} // namespace

TEST_P(FuncoesDb, ServerMajorVersionIsTheConnections)
{
    const int major = GetServerMajorVersion(c());
    EXPECT_GE(major, 12);
    // The server reports its version as one number with the major part above the last four digits:
    // 140005 / 10000 gives 14.
    EXPECT_EQ(major, c().serverVersion() / 10000);
}

// The foreign key and the deferrable unique constraint put internal triggers on orders and items,
// and none may show up. tg_parts must appear once, for parts, and not a second time for its
// partition parts_1.
TEST_P(FuncoesDb, TriggerListsLeaveOutInternalAndClonedTriggers)
{
    const QStringList expected = {"tg_always|items", "tg_disabled|orders", "tg_enabled|orders", "tg_parts|parts",
                                  "tg_replica|items"};
    const PgResult enabled = c().query(BuildTriggerEnabledListSql(), schemaParams());
    // Here the enabled column is a boolean. Only the disabled trigger gives f; the "always" and
    // "replica" ones count as enabled like an ordinary one.
    EXPECT_EQ(sorted(rows(enabled, {"trigger_name", "table_name", "enabled"})),
              QStringList({"tg_always|items|t", "tg_disabled|orders|f", "tg_enabled|orders|t", "tg_parts|parts|t",
                           "tg_replica|items|t"}));
    // A trigger without control data shows state N and a checking user of one space, not an empty
    // string.
    EXPECT_EQ(sorted(rows(enabled, {"state_sc", "checked_user_sc"})).first(), QStringLiteral("N| "));

    const QString sql = BuildTriggerListSql9();
    const PgResult plain = c().query(sql, schemaParams());
    // This list returns the server's own one-letter code instead of a boolean: O for ordinary, D
    // for disabled, A for always and R for replica.
    EXPECT_EQ(sorted(rows(plain, {"trigger_name", "table_name", "enabled"})),
              QStringList({"tg_always|items|A", "tg_disabled|orders|D", "tg_enabled|orders|O", "tg_parts|parts|O",
                           "tg_replica|items|R"}));
    // Ties the two lists together: IsTriggerEnabled must turn the letter codes into the same
    // answer the boolean column gave, so D is false and O, A and R are true.
    for (int i = 0; i < plain.rowCount(); ++i)
        EXPECT_EQ(IsTriggerEnabled(plain.value(i, QStringLiteral("enabled"))),
                  plain.value(i, QStringLiteral("trigger_name")) != QLatin1String("tg_disabled"));
    EXPECT_EQ(sorted(rows(c().query(BuildTriggerListSql9(), schemaParams()), {"trigger_name", "table_name"})), expected);
}

TEST_P(FuncoesDb, TriggerDetailOfATable)
{
    const QStringList columns = {"trigger_name", "table_name", "function_name", "trigger_type", "event_table",
                                 "for_each", "enabled"};
    // The rows are not sorted here, so the order by trigger name belongs to the query. In this
    // query enabled is S or N, a third form beside the boolean and the letter code of the lists.
    EXPECT_EQ(rows(c().query(BuildTriggerDetailSql(), tableParams(QStringLiteral("orders"))), columns),
              QStringList({"tg_disabled|orders|tg_fn|after|update|row|N", "tg_enabled|orders|tg_fn|before|insert|row|S"}));
    // A trigger for two events gives one row with the events joined by "and". The code-control
    // queries join them with "or", so the two texts are not interchangeable.
    EXPECT_EQ(rows(c().query(BuildTriggerDetailSql(), tableParams(QStringLiteral("items"))), columns),
              QStringList({"tg_always|items|tg_fn|after|delete|statement|S",
                           "tg_replica|items|tg_fn2|after|insert and update|row|S"}));
}

TEST_P(FuncoesDb, DependentsOfATable)
{
    // The order is part of the check: tables, views, foreign keys, rules, triggers, then indexes.
    // The extra column names the table that holds the foreign key or rule and is empty for the
    // rest. The primary key's own index is not listed, only orders_code_idx.
    const PgResult r = c().query(BuildTableDependentsSql(), tableParams(QStringLiteral("orders")));
    EXPECT_EQ(rows(r, {"object_name", "object_type", "object_aux"}),
              QStringList({"child|table|", "v_orders|view|", "items_order_id_fkey|fk|items", "orders_log|rule|orders",
                           "tg_disabled|trigger|", "tg_enabled|trigger|", "orders_code_idx|index|"}));
    // A table name holding pattern characters is matched as text, not as a pattern.
    EXPECT_NO_THROW(c().query(BuildTableDependentsSql(), tableParams(QStringLiteral("a(b[c"))));
}

TEST_P(FuncoesDb, PrimaryKeyFlagsOfColumns)
{
    // Columns come in table order, not by name: id, code, amount.
    EXPECT_EQ(rows(c().query(BuildPKFlagColumnsSql(), tableParams(QStringLiteral("orders"))), {"pk", "column_name"}),
              QStringList({"S|id", "N|code", "N|amount"}));
    // A view has no primary key of its own, so its id is N even though it comes from the key
    // column of orders.
    EXPECT_EQ(rows(c().query(BuildPKFlagColumnsSql(), tableParams(QStringLiteral("v_orders"))), {"pk", "column_name"}),
              QStringList({"N|id", "N|code"}));
    // The unique constraint on uq does not count as a primary key, so a table without one returns
    // N throughout.
    EXPECT_EQ(rows(c().query(BuildPKFlagColumnsSql(), tableParams(QStringLiteral("items"))), {"pk", "column_name"}),
              QStringList({"N|id", "N|order_id", "N|uq"}));
}

TEST_P(FuncoesDb, TypeNamesOfAnySchema)
{
    // Lets the server turn a type name into its oid, so no oid of a fixture type has to be fixed
    // here; those differ from one database to the next. An oid is an unsigned 32-bit number, hence
    // toUInt.
    auto oid = [&](const QString& type) {
        return c().query(QStringLiteral("select :t::regtype::oid"), {{QStringLiteral("t"), type}}).value(0, 0).toUInt();
    };
    const TypeNameLookup lookup = MakeTypeNameLookup(c());
    struct Case { QString type; QString name; };
    // Built-in types come back under short unqualified names, while types outside the system
    // catalog are qualified and quoted, with the array brackets after the closing quote. The type
    // "char" must keep its quotes, because without them it would mean bpchar, the type that is
    // listed here as char.
    const QList<Case> cases = {
        {"int4", "integer"},
        {"int4[]", "integer[]"},
        {"character varying", "varchar"},
        {"varchar[]", "varchar[]"},
        {"timestamptz", "timestamptz"},
        {"bpchar", "char"},
        {"\"char\"", "\"char\""},
        {"\"any\"", "\"any\""},
        {"trigger", "trigger"},
        {quoteQualified(S, "pair"), quoteQualified(S, "pair")},
        {quoteQualified(S, "pair") + "[]", quoteQualified(S, "pair") + "[]"},
        {quoteQualified(S, "posint"), quoteQualified(S, "posint")},
        {quoteQualified(S, "orders"), quoteQualified(S, "orders")},
    };
    for (const Case& k : cases)
        EXPECT_EQ(lookup(oid(k.type)).toStdString(), k.name.toStdString()) << k.type.toStdString();
    // No type has this oid, and the result is an empty string instead of an error. The number lies
    // above the signed 32-bit range but below 4294967295, so it also shows that the oid is not
    // squeezed into an int.
    EXPECT_EQ(lookup(4000000000u), QString());
}

TEST_P(FuncoesDb, FunctionListsAndTheirArgumentLists)
{
    // The builder's text must end in its where clause for this suffix to fit. The second sort key
    // orders the overloads by their argument oids as text: "23" for f(integer) comes before "25
    // 1007" for f(text, integer[]). The fixed indexes used further down rely on this order.
    const PgResult r = c().query(BuildFunctionListSql() + QStringLiteral(" order by 1, pr.proargtypes::text"),
                                 schemaParams());
    QStringList lists;
    QStringList hints;
    for (int i = 0; i < r.rowCount(); ++i) {
        // The three columns are parallel arrays in which position n describes argument n. The
        // arguments column includes output arguments, which is how f_out shows all three of its
        // own.
        const QStringList oids = GetArgTypeList(r.value(i, QStringLiteral("arguments")));
        const QStringList modes = GetArgModeList(r.value(i, QStringLiteral("proargmodes")));
        const QStringList names = GetArgNameList(r.value(i, QStringLiteral("proargnames")));
        lists.append(r.value(i, QStringLiteral("proname")) + BuildArgumentList(S, oids, modes, names, c()));
        hints.append(BuildParamHint(S, GetArgTypeList(r.value(i, QStringLiteral("argument_types_oids"))), names, c()));
        // This list does not read the control table: f has a row there with state O and still
        // shows N here.
        EXPECT_EQ(r.value(i, QStringLiteral("state_sc")), QStringLiteral("N"));
    }
    const QString q = quoteIdent(S);
    // Procedures are listed with the functions; aggregates, trigger functions and the extension
    // names are not. Every mode, array and type of another schema is kept.
    EXPECT_EQ(lists, QStringList({
                         "f(\"a\" integer)",
                         "f(\"a\" text,\"b\" integer[])",
                         "f_out(\"a\" integer,out \"b\" integer,inout \"c\" text)",
                         "f_tab(\"p\" " + q + ".\"pair\",table \"x\" integer,table \"y\" " + q + ".\"posint\")",
                         "f_var(\"a\" integer,variadic \"rest\" integer[])",
                         "p1(\"a\" integer)",
                     }));
    // Listed from the input types alone, the list is the function's identity.
    QStringList inputLists;
    // The input oids are shorter than the modes and names. For f_out there are two types, but
    // modes i, o, b and names a, b, c, so the builder has to skip the o entry to pair the second
    // type with c and not with b.
    for (int i = 0; i < r.rowCount(); ++i)
        inputLists.append(BuildArgumentList(S, GetArgTypeList(r.value(i, QStringLiteral("argument_types_oids"))),
                                            GetArgModeList(r.value(i, QStringLiteral("proargmodes"))),
                                            GetArgNameList(r.value(i, QStringLiteral("proargnames"))), c()));
    // Index 2 is f_out and index 3 is f_tab, whose two table columns vanish because they are
    // results, not inputs.
    EXPECT_EQ(inputLists.at(2), QStringLiteral("(\"a\" integer,inout \"c\" text)"));
    EXPECT_EQ(inputLists.at(3), QStringLiteral("(\"p\" ") + q + QStringLiteral(".\"pair\")"));
    // Hints wrap each "name: type" pair in its own quotes and leave out the mode: the variadic
    // argument of f_var, at index 4, reads like an ordinary array.
    EXPECT_EQ(hints[1], QStringLiteral("\"a: text\", \"b: integer[]\""));
    EXPECT_EQ(hints[4], QStringLiteral("\"a: integer\", \"rest: integer[]\""));

    // The server's identity tells the overloads apart.
    const PgResult ids = c().query(BuildFunctionListSql() + QStringLiteral(" and pr.proname = 'f' order by 1, 5"),
                                   schemaParams());
    // Stops the test here if an overload is missing, since the rows below are read on the
    // assumption that there are two.
    ASSERT_EQ(ids.rowCount(), 2);
    QStringList identities;
    for (int i = 0; i < ids.rowCount(); ++i) {
        const PgResult id = c().query(FunctionIdentitySql(),
                                      {{QStringLiteral("function_oid"), ids.value(i, QStringLiteral("function_oid"))}});
        // The two texts differ: the identity arguments carry the argument names, while the
        // signature has types alone behind the quoted schema name.
        identities.append(id.value(0, QStringLiteral("identity_arguments")) + " / " + id.value(0, QStringLiteral("signature")));
        EXPECT_EQ(ids.value(i, QStringLiteral("identity_arguments")), id.value(0, QStringLiteral("identity_arguments")));
    }
    identities.sort();
    EXPECT_EQ(identities, QStringList({"a integer / " + q + ".f(integer)", "a text, b integer[] / " + q + ".f(text,integer[])"}));

    // The middle column is empty because trigger functions declare no arguments. The tg_fn of the
    // backup schema must not add a second row.
    EXPECT_EQ(rows(c().query(BuildTriggerFuncListSql() + QStringLiteral(" order by 1"), schemaParams()),
                   {"proname", "arguments", "state_sc"}),
              QStringList({"tg_fn||N", "tg_fn2||N"}));
    EXPECT_EQ(rows(c().query(BuildViewListSql() + QStringLiteral(" order by 1"), schemaParams()),
                   {"viewname", "state_sc", "checked_user_sc"}),
              QStringList({"v_items|N| ", "v_orders|N| "}));
}

TEST_P(FuncoesDb, StripSchemaPrefixAsksTheServer)
{
    struct Case { QString word; QString result; };
    // The prefix goes only when it names an existing schema and a dot follows. "publication"
    // merely begins like public and stays whole, and so does the name under an unknown schema.
    const QList<Case> cases = {
        {"public.tab", "tab"},
        {"publication", "publication"},
        {quoteIdent(S) + ".orders", "orders"},
        {"nosuchschema.t", "nosuchschema.t"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(StripSchemaPrefix(c(), k.word).toStdString(), k.result.toStdString());
}

TEST_P(FuncoesDb, CodeControlBackupSchemaTexts)
{
    EXPECT_EQ(c().query(SqlBackupSchemaExists(B)).column(0), QStringList({B}));
    // The comparison respects case: the lower-case spelling is a different name and must not find
    // the backup schema.
    EXPECT_EQ(c().query(SqlBackupSchemaExists(B.toLower())).rowCount(), 0);

    // orders is missing because the backup schema has a table of that name. The partitioned parent
    // parts and the two xx_source_control tables are not reported either, although the backup
    // lacks them.
    EXPECT_EQ(c().query(SqlTablesNotInBackup(S, B)).column(0), QStringList({"child", "items", "parts_1"}));
    EXPECT_EQ(c().query(SqlViewsNotInBackup(S, B)).column(0), QStringList({"v_items"}));

    // f is left out on its name: the backup holds just f(integer), yet neither overload is listed.
    // The aggregate, the dblink function and the trigger functions do not appear either.
    const PgResult functions = c().query(SqlFunctionsNotInBackup(S, B) + QStringLiteral(" order by 1"));
    // Return types use catalog names, so int4 and not integer. Functions with several output
    // columns return record, and proretset separates f_tab, which returns a set, from f_out, which
    // returns one row.
    EXPECT_EQ(rows(functions, {"procedure_name", "language", "replace_multiple_call", "return_type", "proretset",
                               "proisagg"}),
              QStringList({"f_out|sql|volatile|record|f|f", "f_tab|sql|volatile|record|t|f",
                           "f_var|sql|volatile|int4|f|f", "p1|sql|volatile|void|f|f"}));
    // Arrays arrive in the server's text form, and mode b stands for inout.
    EXPECT_EQ(functions.value(0, QStringLiteral("proargmodes")), QStringLiteral("{i,o,b}"));
    EXPECT_EQ(functions.value(0, QStringLiteral("proargnames")), QStringLiteral("{a,b,c}"));
    EXPECT_EQ(functions.value(2, QStringLiteral("body")), QStringLiteral("select a"));
    // Only the presence of these columns is checked; a negative index means the query does not
    // return one.
    for (const char* column : {"arguments", "argument_types_oids", "return_null_input", "execute_with_privilege"})
        EXPECT_GE(functions.columnIndex(QString::fromUtf8(column)), 0) << column;

    EXPECT_EQ(c().query(SqlTriggerFunctionsNotInBackup(S, B)).column(0), QStringList({"tg_fn2"}));

    const QString sql = SqlTriggersNotInBackup(S, B);
    // tgisconstraint is not a column of pg_trigger on the servers this test accepts, so a text
    // naming it would fail as soon as it ran.
    EXPECT_FALSE(sql.contains(QStringLiteral("tgisconstraint")));
    // tg_enabled is absent because the backup's orders table has a trigger of that name.
    // schema_function is the bare name, so it must be quoted before it goes into SQL.
    const PgResult r = c().query(sql + QStringLiteral(" order by 1"));
    EXPECT_EQ(rows(r, {"trigger_name", "table_name", "schema_function", "function_name", "trigger_type",
                       "event_table", "for_each", "enabled"}),
              QStringList({"tg_always|items|" + S + "|tg_fn|after|delete|statement|A",
                           "tg_disabled|orders|" + S + "|tg_fn|after|update|row|D",
                           "tg_parts|parts|" + S + "|tg_fn|after|insert|row|O",
                           "tg_replica|items|" + S + "|tg_fn2|after|insert or update|row|R"}));
}

TEST_P(FuncoesDb, CodeControlDefinitionReads)
{
    // The read takes just a schema and a trigger name; the table comes back as a result. The
    // internal trigger counted further down shows that the fixture really holds one for the
    // trigger queries to leave out.
    const PgResult trigger = c().query(SqlTriggerDefinition(S, QStringLiteral("tg_enabled")));
    EXPECT_EQ(rows(trigger, {"trigger_name", "table_name", "function_name", "trigger_type", "event_table", "for_each",
                             "enabled"}),
              QStringList({"tg_enabled|orders|tg_fn|before|insert|row|O"}));
    // The same trigger name in the backup schema is read there.
    EXPECT_EQ(c().query(SqlTriggerDefinition(B, QStringLiteral("tg_enabled"))).value(0, "schema_function"), B);
    // The unique constraint's internal trigger is never a trigger of the user.
    EXPECT_EQ(c().query(QStringLiteral("select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                                       "where c.relname = 'items' and t.tgisinternal and t.tgconstrrelid = 0"))
                  .value(0, 0),
              QStringLiteral("1"));

    const PgResult tf = c().query(SqlTriggerFunctionDefinition(S, QStringLiteral("tg_fn")));
    EXPECT_EQ(rows(tf, {"procedure_name", "language", "return_type", "proisagg"}),
              QStringList({"tg_fn|plpgsql|trigger|f"}));
    EXPECT_TRUE(tf.value(0, QStringLiteral("body")).contains(QStringLiteral("return new")));

    // One name returns one row per overload, so a caller cannot assume a single definition and has
    // to tell them apart by identity_arguments.
    const PgResult f = c().query(SqlFunctionDefinition(S, QStringLiteral("f")));
    EXPECT_EQ(rows(f, {"procedure_name", "identity_arguments"}), QStringList({"f|a integer", "f|a text, b integer[]"}));
    // The function read and the trigger-function read do not overlap, and neither an aggregate nor
    // a procedure is found as a function. SqlFunctionsNotInBackup does list the procedure p1, so a
    // name from that list may give no row here.
    EXPECT_EQ(c().query(SqlFunctionDefinition(S, QStringLiteral("agg1"))).rowCount(), 0);
    EXPECT_EQ(c().query(SqlFunctionDefinition(S, QStringLiteral("p1"))).rowCount(), 0);
    EXPECT_EQ(c().query(SqlFunctionDefinition(S, QStringLiteral("tg_fn"))).rowCount(), 0);
    EXPECT_EQ(c().query(SqlTriggerFunctionDefinition(S, QStringLiteral("f"))).rowCount(), 0);
}

TEST_P(FuncoesDb, CodeControlWorkspaceLists)
{
    // Every object is listed; one without its control row shows 'N'. Rows of another backup
    // schema's name do not count.
    EXPECT_EQ(sorted(rows(c().query(BuildCCViewListSql(S), schemaParams()), {"viewname", "state_sc", "checked_user_sc"})),
              QStringList({"v_items|N| ", "v_orders|N| "}));
    // Only tg_enabled has a control row under this backup's name, so it alone shows O and bob; the
    // others fall back to N and one space.
    EXPECT_EQ(sorted(rows(c().query(BuildCCTriggerListSql9(S), schemaParams()),
                          {"trigger_name", "table_name", "enabled", "state_sc", "checked_user_sc"})),
              QStringList({"tg_always|items|t|N| ", "tg_disabled|orders|f|N| ", "tg_enabled|orders|t|O|bob",
                           "tg_parts|parts|t|N| ", "tg_replica|items|t|N| "}));
    // tg_fn2 comes first because the joined rows are sorted as text and the character 2 is lower
    // than the separator bar that follows tg_fn.
    EXPECT_EQ(sorted(rows(c().query(BuildCCTriggerFuncListSql(S), schemaParams()),
                          {"proname", "arguments", "proargmodes", "proargnames", "state_sc", "checked_user_sc"})),
              QStringList({"tg_fn2||||N| ", "tg_fn||||N| "}));
    // Control rows are matched by function name, so the single row for f gives both overloads
    // state O and user ann, while p1 has no row and shows N. Oids are separated by spaces, as in
    // 25 1007 for text and integer[].
    const PgResult f = c().query(BuildCCFunctionListSql(S) + QStringLiteral(" and pr.proname in ('f', 'p1') "
                                                                             "order by pr.proargtypes::text"),
                                 schemaParams());
    EXPECT_EQ(rows(f, {"proname", "arguments", "proargnames", "state_sc", "argument_types_oids", "checked_user_sc"}),
              QStringList({"f|23|{a}|O|23|ann", "p1|23|{a}|N|23| ", "f|25 1007|{a,b}|O|25 1007|ann"}));
}

TEST_P(FuncoesDb, BackupSchemaCreateAndDrop)
{
    // Code control runs as whoever owns the schema: an ordinary login with the right to create
    // schemas creates and drops the backup schema with the same texts.
    const bool super = GetParam();
    // The ordinary login is the owner in both runs, so the superuser run creates a schema on
    // behalf of another role.
    const QString owner = PgTestServer::get().user;
    // Creating a schema needs the create right on the database. Repeating the grant in the second
    // run does no harm.
    db().execSuper(QStringLiteral("grant create on database %1 to %2").arg(quoteIdent(db().name()), quoteIdent(owner)));
    // The suffix gives each role's run its own schema, so one run cannot trip over what the other
    // left behind. The name holds both kinds of quote because the builders use it both as an
    // identifier and as a value.
    const QString backup = QStringLiteral("backup_Tmp'x\"y") + (super ? QStringLiteral("1") : QStringLiteral("2"));
    c().exec(SqlCreateBackupSchema(backup, owner));
    // Reads the owner back from the catalog, since the superuser run would otherwise succeed even
    // with the schema owned by the wrong role.
    EXPECT_EQ(c().query(QStringLiteral("select pg_get_userbyid(nspowner) from pg_namespace where nspname = :n"),
                        {{QStringLiteral("n"), backup}})
                  .value(0, 0),
              owner);
    EXPECT_EQ(c().query(SqlBackupSchemaExists(backup)).column(0), QStringList({backup}));
    // What is still in it when code control comes to drop it is not code control's.
    c().exec(QStringLiteral("create table %1.t (a int)").arg(quoteIdent(backup)));
    // The drop must not cascade: with table t still inside, the server refuses, and the schema and
    // table stay as they were.
    EXPECT_THROW(c().exec(SqlDropBackupSchema(backup)), PgError);
    // Once the table is gone, the same drop text succeeds, which shows that the refusal came from
    // the contents and not from missing rights.
    c().exec(QStringLiteral("drop table %1.t").arg(quoteIdent(backup)));
    c().exec(SqlDropBackupSchema(backup));
    EXPECT_EQ(c().query(SqlBackupSchemaExists(backup)).rowCount(), 0);
}
