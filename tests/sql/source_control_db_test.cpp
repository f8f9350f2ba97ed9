// Code control's storage on the test server: turning it on (copies equal to the objects' own
// DDL texts, one row per name), the states of half-made storage, turning it off, and what a
// failure leaves behind, as the superuser and as an ordinary login with the grants it needs.
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/uDdlLoad.h"
#include "sql/uSourceControl.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

// Runs code control through its whole life on a real server: a schema is filled with objects,
// EnableCodeControl copies them to a backup schema and enrols them in a control table,
// SyncCodeControl picks up later ones, and DisableCodeControl removes the storage or refuses to.
// The cases judge the result from the state that ReadCodeControlState gives, from the control rows
// and from the server's catalogs. The parameterised cases run once per role over the fixture's
// connection, which has to pass through PrepareCodeControlConnection before any other code-control
// call. makeSchema comes before enabling, since it also hands the ordinary login its grants.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// gtest finds this by argument-dependent lookup, so it has to stand in the global namespace, where
// Qt declares QString, and not in the anonymous one below. One item per line keeps long lists of
// control rows readable when they differ.
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{";
    for (const QString& item : list)
        *os << "\n  \"" << item.toStdString() << '"';
    *os << " }";
}

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }
QString user() { return PgTestServer::get().user; }

// Objects of every controlled kind, and the forms their copies must keep.
const char* const kObjects = R"(
create table @S.orders (id int primary key, code text, amount numeric(10,2));
create table @S.parts (k int) partition by range (k);
create table @S.parts_1 partition of @S.parts for values from (0) to (10);
create type @S.pair as (a int, b text);
create view @S.v_orders as select id, code from @S.orders where amount > 0;
create function @S.f(a integer) returns integer language sql as 'select a';
create function @S.f(a text, b integer[]) returns setof text language sql as 'select a';
create function @S.f_out(integer, out b text) language sql as 'select ''x''';
create function @S.f_tab(p @S.pair) returns table (x int, y text) language sql stable strict security definer
    as $$select 1, 'a'$$;
create function @S."we""ird'fn"() returns int language sql as 'select 1';
create procedure @S.p1(a int) language sql as 'select 1';
create aggregate @S.agg1(int) (sfunc = int4pl, stype = int);
create function @S.tg_fn() returns trigger language plpgsql as 'begin return new; end';
create function @S.tg_view() returns trigger language plpgsql as 'begin return new; end';
create trigger tg_when before update of code on @S.orders for each row
    when (old.code is distinct from new.code) execute function @S.tg_fn('a', 'b');
create trigger tg_disabled after insert on @S.orders for each row execute function @S.tg_fn();
alter table @S.orders disable trigger tg_disabled;
create trigger tg_always after delete on @S.orders for each statement execute function public.cc_tg_pub();
alter table @S.orders enable always trigger tg_always;
create trigger tg_instead instead of insert on @S.v_orders for each row execute function @S.tg_view();
create trigger tg_parts after insert on @S.parts for each row execute function @S.tg_fn();
create trigger tg_trans after insert on @S.orders referencing new table as inserted for each statement
    execute function @S.tg_fn();
create foreign table @S.ft (id int, code text) server cc_server;
create trigger tg_foreign before insert on @S.ft for each row execute function @S.tg_fn();
)";

// A schema of its own per case; an ordinary login gets what turning code control on needs.
void makeSchema(const QString& schema, bool objects, bool super)
{
    // These objects belong to the whole database and are made by plain create statements, which
    // would fail a second time. The object script relies on them: tg_always calls public.cc_tg_pub
    // and the foreign table ft sits on cc_server. The create right on the database is what lets
    // the ordinary login make a backup schema.
    static bool once = false;
    if (!once) {
        once = true;
        db().execSuper(QStringLiteral("create function public.cc_tg_pub() returns trigger language plpgsql "
                                      "as 'begin return null; end'; grant create on database %1 to %2; "
                                      "create foreign data wrapper cc_wrapper; "
                                      "create server cc_server foreign data wrapper cc_wrapper")
                           .arg(quoteIdent(db().name()), quoteIdent(user())));
    }
    // @S stands for the quoted schema name and is replaced throughout the script in one go, so the
    // objects can name each other. The superuser runs it and owns everything in it; the ordinary
    // login therefore works on objects that are not its own.
    QString sql = QStringLiteral("create schema @S;\n");
    if (objects)
        sql += QString::fromUtf8(kObjects);
    db().execSuper(sql.replace(QStringLiteral("@S"), quoteIdent(schema)));
    if (!super) {
        db().grantUsage(schema);
        db().execSuper(QStringLiteral("grant create on schema %1 to %2").arg(quoteIdent(schema), quoteIdent(user())));
    }
}

// The parameter is the role: true connects as the superuser, false as the ordinary login. There is
// no TearDown, so the schemas of a case stay on the server, and a case that needs a name again has
// to drop it itself.
class SourceControlDb : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_c = super() ? db().connectSuper() : db().connectUser();
        PrepareCodeControlConnection(m_c);
    }
    bool super() const { return GetParam(); }
    PgConnection& c() { return m_c; }
    // A schema name of this case and role: "Sales "Q" 1 s".
    QString schema(const char* tag) const
    {
        // Tag and role suffix keep the schemas of all cases apart, as nothing drops them
        // afterwards. The blanks and double quotes in the name break any statement that forgets to
        // quote it.
        return QStringLiteral("Sales \"Q\" %1 %2").arg(QString::fromLatin1(tag), super() ? "s" : "u");
    }
    // This role is handed to EnableCodeControl and is expected to own the backup schema
    // afterwards.
    QString owner() const { return super() ? PgTestServer::get().superUser : user(); }

    static QStringList column(PgConnection& c, const QString& sql, const PgParams& params = {})
    {
        return c.query(sql, params).column();
    }
    // Reads the catalog, which any login may do, so the answer does not depend on rights to the
    // schema itself. tableCount works the same way.
    static bool schemaExists(PgConnection& c, const QString& name)
    {
        return c.query(QStringLiteral("select 1 from pg_namespace where nspname = :n"), {{QStringLiteral("n"), name}})
                   .rowCount()
               > 0;
    }
    // Gives 0, 1 or 2, as it looks for just the two storage tables; 0 means that neither was left
    // or made.
    static int tableCount(PgConnection& c, const QString& schema)
    {
        return c.query(QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                      "where n.nspname = :s and c.relname in ('xx_source_control', "
                                      "'xx_source_control_hist')"),
                       {{QStringLiteral("s"), schema}})
            .value(0, 0)
            .toInt();
    }
    // Folds a row into one string such as "view:v:C:ann:" followed by the backup schema. The ||
    // operator yields null as soon as one part is null, so a row with an unset field would not
    // show up as a readable entry. Sorting by that string makes the order independent of the order
    // of insertion.
    QStringList controlRows(const QString& schema)
    {
        return column(c(), QStringLiteral("select object_type || ':' || object_name || ':' || state || ':' || "
                                          "checked_user || ':' || schema_backup from %1.xx_source_control order by 1")
                               .arg(quoteIdent(schema)));
    }

    PgConnection m_c;
};

INSTANTIATE_TEST_SUITE_P(Roles, SourceControlDb, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Superuser" : "OrdinaryRole"; });

} // namespace

TEST(SourceControlNames, BackupNameMustFitAName)
{
    // The prefix "backup_" takes 7 bytes and PostgreSQL keeps at most 63 bytes of a name, so 56 is
    // the longest schema name that fits: 56 + 7 = 63, while 57 would need 64.
    EXPECT_EQ(CodeControlBackupSchema(QStringLiteral("Sales")), QStringLiteral("backup_Sales"));
    EXPECT_TRUE(CodeControlNameFits(QString(56, QLatin1Char('s'))));
    EXPECT_FALSE(CodeControlNameFits(QString(57, QLatin1Char('s'))));
    // Bytes count, not characters: 28 two-byte letters are 56 bytes, 29 are too many.
    EXPECT_TRUE(CodeControlNameFits(QString(28, QChar(0xe9))));
    EXPECT_FALSE(CodeControlNameFits(QString(29, QChar(0xe9))));
}

TEST_P(SourceControlDb, EnableCopiesEveryObjectAsItsOwnTextAndEnrolsEachNameOnce)
{
    const QString S = schema("enable");
    const QString B = CodeControlBackupSchema(S);
    makeSchema(S, true, super());
    EXPECT_EQ(ReadCodeControlState(c(), S).state, TCodeControlState::Off);

    // The callback records every step number it is given, and the comparison covers their order as
    // well as their presence. The numbers are not ascending, so sorting them would hide a changed
    // sequence of work.
    QList<int> steps;
    EnableCodeControl(c(), S, owner(), [&steps](int n) { steps << n; });
    EXPECT_EQ(steps, QList<int>({1, 2, 5, 4, 3, 10, 11}));
    EXPECT_FALSE(c().inTransaction());
    const TCodeControlStatus status = ReadCodeControlState(c(), S);
    EXPECT_EQ(status.state, TCodeControlState::On);
    EXPECT_TRUE(status.active());
    EXPECT_EQ(c().query(QStringLiteral("select pg_get_userbyid(nspowner) from pg_namespace where nspname = :b"),
                        {{QStringLiteral("b"), B}})
                  .value(0, 0),
              owner());

    // Fifteen rows come from the script. The two overloads of f share one row, the procedure p1 is
    // enrolled as a function, and functions returning trigger have a kind of their own. Tables are
    // copied but not enrolled. The part ":U: :" is state U with a single blank as the checked
    // user.
    QStringList expected;
    for (const char* row : {"function:f", "function:f_out", "function:f_tab", "function:p1", "function:we\"ird'fn",
                            "trigger:tg_always", "trigger:tg_disabled", "trigger:tg_foreign", "trigger:tg_instead", "trigger:tg_parts",
                            "trigger:tg_trans", "trigger:tg_when", "trigger_function:tg_fn",
                            "trigger_function:tg_view", "view:v_orders"})
        expected << QString::fromUtf8(row) + QStringLiteral(":U: :") + B;
    EXPECT_EQ(controlRows(S), expected);

    // Empty copies of the tables (a foreign table's a plain one, made from its columns); the
    // aggregate and the partition's trigger clone are no objects.
    EXPECT_EQ(column(c(), QStringLiteral("select relname from pg_class where relkind in ('r', 'p') and relnamespace = "
                                         "(select oid from pg_namespace where nspname = :b) order by 1"),
                     {{QStringLiteral("b"), B}}),
              QStringList({"ft", "orders", "parts", "parts_1"}));
    EXPECT_EQ(c().query(QStringLiteral("select count(*) from pg_proc where proname = 'agg1' and pronamespace = "
                                       "(select oid from pg_namespace where nspname = :b)"),
                        {{QStringLiteral("b"), B}})
                  .value(0, 0),
              QStringLiteral("0"));
    // PostgreSQL clones a row trigger on a partitioned table to each partition under the same
    // name. If the copy of parts_1 were attached to the copy of parts, a second row would appear
    // here.
    EXPECT_EQ(column(c(), QStringLiteral("select c.relname from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                                         "where t.tgname = 'tg_parts' and c.relnamespace = "
                                         "(select oid from pg_namespace where nspname = :b)"),
                     {{QStringLiteral("b"), B}}),
              QStringList({"parts"}));

    // Each copy is the object's own text with only its name (a trigger's table and function of
    // the schema too) moved to the backup schema.
    TDdlOptions moved;
    moved.schemaName = B;
    moved.ownNameOnly = true;
    // Two ways to the same text: fromS reads the original but writes it as if it stood in the
    // backup schema, fromB reads the copy as it is. Equal results mean that the copy lost nothing.
    const TDdlContext fromS(S, moved);
    const TDdlContext fromB(B);
    struct Case { QString kind; QString name; QString table; };
    // Only tg_parts names its table, because that trigger name occurs on both parts and parts_1 in
    // the original schema. The other trigger names occur once.
    const QList<Case> cases = {
        {"view", "v_orders", {}},          {"function", "f", {}},          {"function", "f_out", {}},
        {"function", "f_tab", {}},         {"function", "p1", {}},         {"function", "we\"ird'fn", {}},
        {"trigger_function", "tg_fn", {}}, {"trigger", "tg_when", {}},     {"trigger", "tg_disabled", {}},
        {"trigger", "tg_always", {}},      {"trigger", "tg_instead", {}},  {"trigger", "tg_parts", "parts"},
        {"trigger", "tg_trans", {}},       {"trigger", "tg_foreign", {}},
    };
    for (const Case& k : cases) {
        const TDdlObject object{k.kind, k.name, k.table, {}};
        const QString original = LoadObjectDdl(c(), fromS, object);
        // Without this check two empty texts would count as a faithful copy.
        ASSERT_FALSE(original.isEmpty()) << k.name.toStdString();
        EXPECT_EQ(LoadObjectDdl(c(), fromB, object), original) << k.name.toStdString();
    }

    // Nothing new: nothing copied, nothing enrolled; a new view only is.
    EXPECT_EQ(SyncCodeControl(c(), S, ccAll), QStringList());
    db().execSuper(QStringLiteral("create view %1.v_new as select 1 as one").arg(quoteIdent(S)));
    EXPECT_EQ(SyncCodeControl(c(), S, ccAll), QStringList({"v_new"}));
    EXPECT_EQ(controlRows(S).size(), expected.size() + 1);
}

TEST_P(SourceControlDb, TriggerCopiesFollowColumnsAddedToTheirTable)
{
    const QString S = schema("columns");
    makeSchema(S, false, super());
    db().execSuper(QStringLiteral("create table @S.t (a int); "
                                  "create function @S.tf() returns trigger language plpgsql as 'begin return new; end';")
                       .replace(QStringLiteral("@S"), quoteIdent(S)));
    // The table is new since makeSchema gave its grants, so the ordinary login gets them again
    // before it has to copy that table.
    if (!super())
        db().grantUsage(S);
    EnableCodeControl(c(), S, owner());
    // The copy of t was made with column a alone. Both "update of b" and the when condition need
    // column b, so the server would reject the trigger on the copy unless the sync brings the
    // column over first.
    db().execSuper(QStringLiteral("alter table @S.t add column b text; "
                                  "create trigger tg_b before update of b on @S.t for each row "
                                  "when (new.b is not null) execute function @S.tf();")
                       .replace(QStringLiteral("@S"), quoteIdent(S)));
    EXPECT_EQ(SyncCodeControl(c(), S, ccTriggers), QStringList({"tg_b"}));
}

TEST_P(SourceControlDb, AFailureLeavesNothingBehind)
{
    const QString S = schema("fail");
    makeSchema(S, true, super());
    if (super()) {
        // The superuser may do everything: a table of the same name as a copy, but in the way.
        db().execSuper(QStringLiteral("create schema %1; create view %1.orders as select 1 as x")
                           .arg(quoteIdent(CodeControlBackupSchema(S))));
    } else {
        // A table the login may not read.
        db().execSuper(QStringLiteral("create table %1.secret (x int); revoke all on %1.secret from %2")
                           .arg(quoteIdent(S), quoteIdent(user())));
    }
    // Each role meets a different obstacle, but both have to end in a PgError with the transaction
    // closed.
    EXPECT_THROW(EnableCodeControl(c(), S, owner()), PgError);
    EXPECT_FALSE(c().inTransaction());
    // A second session sees only what was committed, so leftovers that live just in the first
    // connection cannot pass for a result.
    PgConnection other = db().connectSuper();
    // For the superuser the backup schema was there beforehand and has to survive; for the
    // ordinary login it did not exist, so it must not exist now.
    EXPECT_EQ(schemaExists(other, CodeControlBackupSchema(S)), super());
    EXPECT_EQ(tableCount(other, S), 0);
    if (super()) {
        // The view that stood in the way is the only relation left: no table copied before the
        // failure remains.
        EXPECT_EQ(column(other, QStringLiteral("select relname from pg_class where relnamespace = "
                                               "(select oid from pg_namespace where nspname = :b)"),
                         {{QStringLiteral("b"), CodeControlBackupSchema(S)}}),
                  QStringList({"orders"}));
    }
}

TEST_P(SourceControlDb, StatesOfTheStorageAndWhatEnableMakesOfThem)
{
    // The setups are put together from these pieces, and some cases cut a column out or change a
    // type by replacing text. The replaced text has to match the piece exactly, otherwise the case
    // would silently test the complete layout.
    const QString control = QStringLiteral(
        "create table @S.xx_source_control (schema_backup varchar(64), object_name varchar(64), "
        "object_type varchar(64), checked_user varchar(64), checked_date timestamp, state char(1)); ");
    const QString history = QStringLiteral(
        "create table @S.xx_source_control_hist (schema_backup varchar(64), object_name varchar(64), "
        "object_type varchar(64), check_out_date timestamp, check_in_date timestamp, user_check varchar(64), "
        "description varchar(300), state char(1)); ");
    const QString backup = QStringLiteral("create schema @B; ");
    struct Case
    {
        const char* tag;
        QString setup;
        TCodeControlState state;
        QString refusedFor; // what Enable names when it refuses to adopt the backup schema
    };
    // A missing part, be it the schema, a table or a column, counts as Incomplete and can be
    // completed. Wider types and an extra column are accepted as On. A column that cannot hold
    // what is needed, such as an int state or a description of 30 characters instead of 300, makes
    // it OtherLayout.
    const QList<Case> cases = {
        {"off", {}, TCodeControlState::Off, {}},
        {"on", backup + control + history, TCodeControlState::On, {}},
        {"backup only", backup, TCodeControlState::Incomplete, {}},
        {"tables only", control + history, TCodeControlState::Incomplete, {}},
        {"no history", backup + control, TCodeControlState::Incomplete, {}},
        {"column gone", backup + control + QString(history).replace(QStringLiteral("description varchar(300), "), QString()),
         TCodeControlState::Incomplete, {}},
        {"wider", backup + QStringLiteral("create table @S.xx_source_control (schema_backup text, object_name text, "
                                          "object_type varchar(200), checked_user text, checked_date timestamptz, "
                                          "state varchar(5), note text); ") + history,
         TCodeControlState::On, {}},
        {"other type", backup + QString(control).replace(QStringLiteral("state char(1)"), QStringLiteral("state int"))
                           + history,
         TCodeControlState::OtherLayout, {}},
        {"narrow", backup + control + QString(history).replace(QStringLiteral("varchar(300)"), QStringLiteral("varchar(30)")),
         TCodeControlState::OtherLayout, {}},
        // The user's own schema of that name, which another schema builds on: not adopted.
        {"users own", backup + QStringLiteral("create function @B.f() returns int language sql as 'select 1'; "
                                              "create view @B.v as select @B.f() as x; create schema @B_t; "
                                              "create view @B_t.w as select * from @B.v; "),
         TCodeControlState::Incomplete, QStringLiteral("function @B.f(), view @B.v")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        const QString S = schema(k.tag);
        const QString B = CodeControlBackupSchema(S);
        makeSchema(S, false, super());
        // One view gives every case exactly one object to enrol, so the control rows can be
        // compared in full.
        db().execSuper(QStringLiteral("create view %1.v as select 1 as one").arg(quoteIdent(S)));
        if (!k.setup.isEmpty()) {
            // @B_t has to be replaced before @B. The other way round, the @B inside it would be
            // replaced first, leaving a quoted name followed by a stray _t.
            db().execSuper(QString(k.setup)
                               .replace(QStringLiteral("@S"), quoteIdent(S))
                               .replace(QStringLiteral("@B_t"), quoteIdent(B + QStringLiteral(" t")))
                               .replace(QStringLiteral("@B"), quoteIdent(B)));
            // What the storage holds already is the login's to work with.
            db().execSuper(QStringLiteral("do $$ declare r record; begin for r in select c.relname from pg_class c "
                                          "join pg_namespace n on n.oid = c.relnamespace where n.nspname = %1 "
                                          "and c.relname like 'xx_source_control%' loop execute format('alter table "
                                          "%I.%I owner to %I', %1, r.relname, %2); end loop; end $$")
                               .arg(quoteLiteral(S), quoteLiteral(owner())));
            // An existing backup schema is handed to the role under test, because the superuser
            // made it.
            if (k.setup.contains(QStringLiteral("@B")))
                db().execSuper(QStringLiteral("alter schema %1 owner to %2").arg(quoteIdent(B), quoteIdent(owner())));
        }
        // The blank and the parenthesis in the searched text keep the history table from matching,
        // so this is true just for setups with a control table. The other layouts are left out: an
        // int state could not take the 'C'.
        if (k.setup.contains(QStringLiteral("xx_source_control ("))
            && k.state != TCodeControlState::OtherLayout)
            db().execSuper(QStringLiteral("insert into %1.xx_source_control (schema_backup, object_name, object_type, "
                                          "checked_user, state) values (%2, 'v', 'view', 'ann', 'C')")
                               .arg(quoteIdent(S), quoteLiteral(B)));
        EXPECT_EQ(ReadCodeControlState(c(), S).state, k.state);

        // Enabling has to refuse and leave the tables as they are. ADD_FAILURE after the call
        // catches the case where no exception comes, which the catch block alone would let pass;
        // the later try blocks work the same way.
        if (k.state == TCodeControlState::OtherLayout) {
            try {
                EnableCodeControl(c(), S, owner());
                ADD_FAILURE() << "enabled over another layout";
            } catch (const PgError& e) {
                EXPECT_EQ(e.message, QStringLiteral("The code-control tables of %1 have another layout!").arg(S));
            }
            EXPECT_EQ(ReadCodeControlState(c(), S).state, TCodeControlState::OtherLayout);
            continue;
        }
        // The state alone does not tell this case from an empty backup schema, as both read
        // Incomplete. It is enabling that looks at the contents, names the function and the view,
        // and stops before it makes any table.
        if (!k.refusedFor.isEmpty()) {
            try {
                EnableCodeControl(c(), S, owner());
                ADD_FAILURE() << "adopted the user's schema";
            } catch (const PgError& e) {
                EXPECT_EQ(e.message, QStringLiteral("The schema %1 holds what code control did not make: %2. "
                                                    "Code control was not enabled.")
                                         .arg(B, QString(k.refusedFor).replace(QStringLiteral("@B"), quoteIdent(B))));
            }
            EXPECT_EQ(tableCount(c(), S), 0);
            // The view in the third schema still returns its single row, so neither the view nor
            // the function it builds on was dropped.
            PgConnection admin = db().connectSuper();
            EXPECT_EQ(column(admin, QStringLiteral("select count(*) from %1.w").arg(quoteIdent(B + QStringLiteral(" t")))),
                      QStringList({"1"}));
            continue;
        }
        // This also runs for the setup that is already On, so enabling a second time has to be
        // harmless to the rows in place.
        EnableCodeControl(c(), S, owner());
        EXPECT_EQ(ReadCodeControlState(c(), S).state, TCodeControlState::On);
        // Completed in place: a row that was there keeps its holder, and is not enrolled twice.
        const QStringList rows = controlRows(S);
        // Setups with a control table hold the row inserted above, which must keep state C and the
        // holder ann. In the others the view is newly enrolled with state U and a blank user.
        if (k.setup.contains(QStringLiteral("xx_source_control (")))
            EXPECT_EQ(rows, QStringList({QStringLiteral("view:v:C:ann:") + B}));
        else
            EXPECT_EQ(rows, QStringList({QStringLiteral("view:v:U: :") + B}));
    }
}

TEST_P(SourceControlDb, NamesTooLongAreRefusedBeforeAnythingIsMade)
{
    // One byte more than fits: 57 plus the 7 of "backup_" makes 64.
    const QString S = QString(57, QLatin1Char('n'));
    makeSchema(S, false, super());
    try {
        EnableCodeControl(c(), S, owner());
        ADD_FAILURE() << "enabled";
    } catch (const PgError& e) {
        EXPECT_EQ(e.message, QStringLiteral("The schema name is too long for code control!"));
    }
    EXPECT_EQ(tableCount(c(), S), 0);
    // The name carries no role suffix, so the second role creates the same schema again and would
    // fail if it were still there.
    db().execSuper(QStringLiteral("drop schema %1").arg(quoteIdent(S)));
}

TEST_P(SourceControlDb, DisableDropsTheStorageUnlessTheBackupHoldsDataOrIsInUse)
{
    const QString S = schema("disable");
    const QString B = CodeControlBackupSchema(S);
    makeSchema(S, true, super());
    EnableCodeControl(c(), S, owner());

    // Rows in a copy are someone's data.
    c().exec(QStringLiteral("insert into %1.orders (id) values (1)").arg(quoteIdent(B)));
    try {
        DisableCodeControl(c(), S);
        ADD_FAILURE() << "disabled";
    } catch (const PgError& e) {
        EXPECT_EQ(e.message, QStringLiteral("The schema %1 holds data and will not be dropped!").arg(B));
    }
    // Each refusal is followed by a look at the state, and then by the removal of its cause, so
    // that the next attempt meets the next obstacle and not this one again.
    EXPECT_EQ(ReadCodeControlState(c(), S).state, TCodeControlState::On);
    c().exec(QStringLiteral("delete from %1.orders").arg(quoteIdent(B)));

    // A view of another schema on a copy: nothing is dropped, and the server says what depends
    // on what.
    const QString user = S + QStringLiteral(" user");
    db().execSuper(QStringLiteral("create schema %1; create view %1.on_copy as select * from %2.v_orders")
                       .arg(quoteIdent(user), quoteIdent(B)));
    try {
        DisableCodeControl(c(), S);
        ADD_FAILURE() << "disabled";
    } catch (const PgError& e) {
        // 2BP01 is PostgreSQL's code for objects that others still depend on. The detail names
        // both views, which tells the user what to remove.
        EXPECT_EQ(e.sqlState, QStringLiteral("2BP01"));
        EXPECT_TRUE(e.detail.contains(QStringLiteral("view %1.on_copy depends on view %2.v_orders")
                                          .arg(quoteIdent(user), quoteIdent(B))))
            << e.detail.toStdString();
        EXPECT_EQ(e.hint, QStringLiteral("Nothing was dropped."));
    }
    EXPECT_EQ(ReadCodeControlState(c(), S).state, TCodeControlState::On);
    // All fifteen names enrolled from the object script are still there, so the failed drop took
    // no control rows with it.
    EXPECT_EQ(controlRows(S).size(), 15);
    db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(user)));

    // Something of the user's own in the backup schema: named, and nothing dropped.
    db().execSuper(QStringLiteral("create sequence %1.mine").arg(quoteIdent(B)));
    try {
        DisableCodeControl(c(), S);
        ADD_FAILURE() << "disabled";
    } catch (const PgError& e) {
        EXPECT_EQ(e.message, QStringLiteral("The schema %1 holds what code control did not make: sequence %2.mine. "
                                            "Nothing was dropped.")
                                 .arg(B, quoteIdent(B)));
    }
    EXPECT_EQ(ReadCodeControlState(c(), S).state, TCodeControlState::On);
    db().execSuper(QStringLiteral("drop sequence %1.mine").arg(quoteIdent(B)));

    // Another session's open insert into the control table: no wait without end, nothing gone.
    PgConnection other = db().connectSuper();
    // With autocommit off the insert stays uncommitted and keeps its lock on the control table.
    // Dropping that table needs an exclusive lock, which has to wait for this session.
    other.setAutoCommit(false);
    other.exec(QStringLiteral("insert into %1.xx_source_control (object_name) values ('x')").arg(quoteIdent(S)));
    // The limit turns the endless wait into an error after 200 ms. It is set outside a transaction
    // because a setting made inside one is undone when that transaction rolls back.
    c().exec(QStringLiteral("set lock_timeout = '200ms'"), {}, PgConnection::Mode::OutsideTransaction);
    EXPECT_THROW(DisableCodeControl(c(), S), PgError);
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(ReadCodeControlState(c(), S).state, TCodeControlState::On);
    other.rollback();
    // The disable that must succeed may wait for a table that autovacuum is working on, which
    // it gives up only after deadlock_timeout (a second): longer than the 200 ms above.
    c().exec(QStringLiteral("reset lock_timeout"), {}, PgConnection::Mode::OutsideTransaction);

    // With every obstacle gone the same call succeeds. Its step numbers, 6 to 9, do not overlap
    // with those that enabling reports, so one callback could tell the two apart.
    QList<int> steps;
    DisableCodeControl(c(), S, [&steps](int n) { steps << n; });
    EXPECT_EQ(steps, QList<int>({6, 7, 8, 9}));
    EXPECT_EQ(ReadCodeControlState(c(), S).state, TCodeControlState::Off);
    EXPECT_FALSE(schemaExists(c(), B));
    EXPECT_EQ(tableCount(c(), S), 0);
    // The objects themselves stay.
    EXPECT_EQ(c().query(QStringLiteral("select count(*) from pg_class where relname = 'v_orders' and relnamespace = "
                                       "(select oid from pg_namespace where nspname = :s)"),
                        {{QStringLiteral("s"), S}})
                  .value(0, 0),
              QStringLiteral("1"));
}

TEST_P(SourceControlDb, ALoginThatMayNotUseTheTablesWorksWithoutCodeControl)
{
    const QString S = schema("foreign");
    // The schema is made as for the superuser, whichever role the case runs under, so makeSchema
    // hands out no grants here. The superuser then enables code control and owns the storage.
    makeSchema(S, false, true);
    PgConnection admin = db().connectSuper();
    PrepareCodeControlConnection(admin);
    EnableCodeControl(admin, S, PgTestServer::get().superUser);
    db().grantUsage(S);
    const TCodeControlStatus status = ReadCodeControlState(c(), S);
    // Both roles see that code control is on, but active() holds for the superuser alone. A caller
    // therefore has to ask active(), not just the state, before it works with the control table.
    EXPECT_EQ(status.state, TCodeControlState::On);
    EXPECT_EQ(status.active(), super());
}

TEST_P(SourceControlDb, TheControlRowOfOneObject)
{
    const QString S = schema("row");
    makeSchema(S, true, super());
    EnableCodeControl(c(), S, owner());
    // The pair is the state and the checked user, here U and the single blank of an object nobody
    // holds. The name is passed raw, with both kinds of quote in it.
    EXPECT_EQ(ReadControlRow(c(), S, QStringLiteral("function"), QStringLiteral("we\"ird'fn")),
              qMakePair(QStringLiteral("U"), QStringLiteral(" ")));
    // Kind and name have to match together: f is enrolled as a function, so asking for a view f
    // gives two empty strings and no exception.
    EXPECT_EQ(ReadControlRow(c(), S, QStringLiteral("view"), QStringLiteral("f")), qMakePair(QString(), QString()));
}
