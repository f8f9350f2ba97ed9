// The workspace's object statements on the real server, as the superuser and as an ordinary
// login in a schema of its own: each reaches exactly its object, hostile names included.
#include "sql/uApplyScript.h"
#include "sql/uObjectStatements.h"

#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Applies the generated statements to real objects and checks in the catalogs what is gone and
// what is left. Each test gets its own schema, owned by the login under test, and a connection as
// that login. Objects are created through exec(), statements run through apply() or drop(), and
// results are mostly read through committed(). That helper uses a separate superuser connection,
// which sees nothing uncommitted, so its checks also show that the script was committed.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The parameter picks the login: true is the superuser, false the ordinary one. GoogleTest builds
// a new fixture object for each test, so a change to context does not carry over to the next.
class ObjectStatementsDb : public testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite()
    {
        // Some tests create further schemas through their own connection, which the ordinary login
        // may do only with this right on the database.
        db().execSuper(QStringLiteral("grant create on database %1 to %2")
                           .arg(quoteIdent(db().name()), quoteIdent(db().userParams().user)));
    }
    void SetUp() override
    {
        // Static, so the number survives from one fixture object to the next and the schemas are
        // named S "q" 1, S "q" 2 and so on. The space and the quotes put identifier quoting to the
        // test in every statement.
        static int counter = 0;
        context.schema = QStringLiteral("S \"q\" %1").arg(++counter);
        // Only the name is set here; a test that needs the backup schema creates it.
        context.backupSchema = QStringLiteral("backup_") + context.schema;
        // The owner is the login that connects below, so the ordinary login may drop what the
        // tests create.
        const QString owner = GetParam() ? db().superParams().user : db().userParams().user;
        db().execSuper(QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(context.schema), quoteIdent(owner)));
        connection = GetParam() ? db().connectSuper() : db().connectUser();
    }
    void TearDown() override
    {
        // Closed before the drop, because locks of a transaction still open here would make the
        // other connection wait.
        connection.close();
        db().execSuper(QStringLiteral("drop schema %1 cascade; drop schema if exists %2 cascade")
                           .arg(quoteIdent(context.schema), quoteIdent(context.backupSchema)));
    }
    QString q(const QString& name) const { return quoteQualified(context.schema, name); }
    void exec(const QString& sql) { connection.exec(sql); }
    // The statements are joined without a separator, so each must bring its own semicolon. A
    // failed assertion leaves only this helper; the calling test goes on to its own checks.
    void apply(const QStringList& statements)
    {
        const TApplyOutcome o = ApplyScriptText(connection, statements.join(QString()));
        ASSERT_TRUE(o.committed()) << o.message().toStdString() << "\n" << statements.join(QString()).toStdString();
    }
    // Uses context as it stands at the call, so a flag a test has set, such as codeControl, takes
    // effect from then on.
    void drop(TBrowserKind kind, const TObjectRow& row) { apply(DropStatements(kind, row, context)); }
    // Seen from a second connection.
    QString committed(const QString& sql) const
    {
        PgConnection other = db().connectSuper();
        return other.query(sql).value(0, 0);
    }
    // The argument is all that follows "from", so it may hold joins as well as a condition, as
    // relations() shows.
    QString count(const QString& catalogWhere) const
    {
        return committed(QStringLiteral("select count(*) from %1").arg(catalogWhere));
    }
    // The names are compared with catalog text and so go in as literals, not as quoted
    // identifiers. A temporary table of the same name lives in another namespace and is not
    // counted.
    QString relations(const QString& name) const
    {
        return count(QStringLiteral("pg_class c join pg_namespace n on n.oid = c.relnamespace where n.nspname = %1 "
                                    "and c.relname = %2")
                         .arg(quoteLiteral(context.schema), quoteLiteral(name)));
    }

    // Sets only the name and the table; a test adds the flags or the arguments its case depends
    // on.
    static TObjectRow row(const QString& name, const QString& table = {})
    {
        TObjectRow r;
        r.name = name;
        r.table = table;
        return r;
    }

    TStatementContext context;
    PgConnection connection;
};

} // namespace

TEST_P(ObjectStatementsDb, HostileNamesDropOnlyTheirObject)
{
    // The third table is the bystander: it is the one the text "x; drop table t" would name if it
    // reached the server unquoted.
    exec(QStringLiteral("create table %1 (i int); create table %2 (i int); create table %3 (i int)")
             .arg(q("a\"b"), q("x; drop table t"), q("t")));
    drop(bkTable, row(QStringLiteral("a\"b")));
    drop(bkTable, row(QStringLiteral("x; drop table t")));
    EXPECT_EQ(relations(QStringLiteral("a\"b")), QStringLiteral("0"));
    EXPECT_EQ(relations(QStringLiteral("x; drop table t")), QStringLiteral("0"));
    EXPECT_EQ(relations(QStringLiteral("t")), QStringLiteral("1"));
}

TEST_P(ObjectStatementsDb, RoutinesDropByTheirIdentity)
{
    exec(QStringLiteral("create function %1(integer) returns int language sql as 'select 1';"
                        "create function %1(text) returns int language sql as 'select 2';"
                        "create procedure %2(a integer) language sql as 'select 1'")
             .arg(q("f"), q("p")));
    TObjectRow f = row(QStringLiteral("f"));
    f.identityArguments = QStringLiteral("integer");
    drop(bkFunction, f);
    TObjectRow p = row(QStringLiteral("p"));
    // The identity includes the parameter's name, in the form the catalog function used below
    // reports. The procedure flag matters because PostgreSQL rejects drop function for a
    // procedure.
    p.identityArguments = QStringLiteral("a integer");
    p.procedure = true;
    drop(bkFunction, p);
    const QString where = QStringLiteral("pg_proc where pronamespace = (select oid from pg_namespace where nspname = %1)")
                              .arg(quoteLiteral(context.schema));
    // Lists whatever routines remain, so the single entry f(text) shows at once that f(integer)
    // and p are gone and that the other overload was spared.
    EXPECT_EQ(committed(QStringLiteral("select string_agg(proname || '(' || pg_get_function_identity_arguments(oid) "
                                       "|| ')', ',') from ") + where),
              QStringLiteral("f(text)"));
}

TEST_P(ObjectStatementsDb, ATemporaryTableBesideASameNamedOne)
{
    // Both tables are called t. The temporary one exists only in this session, so the statements
    // have to run on this same connection.
    exec(QStringLiteral("create table %1 (i int); create temporary table t (j int)").arg(q("t")));
    TObjectRow temporary = row(QStringLiteral("t"));
    temporary.temporary = true;
    apply({TruncateStatement(temporary, context)});
    apply({ReindexStatement(bkTable, temporary, context)});
    drop(bkTable, temporary);
    // Asked on the test's own connection, since pg_my_temp_schema() gives the calling session's
    // schema and committed() would look into a different one.
    EXPECT_EQ(connection.query(QStringLiteral("select count(*) from pg_class where relnamespace = pg_my_temp_schema()"))
                  .value(0, 0),
              QStringLiteral("0"));
    EXPECT_EQ(relations(QStringLiteral("t")), QStringLiteral("1"));
}

TEST_P(ObjectStatementsDb, TruncateHitsTheSchemasTableWhateverTheSearchPath)
{
    // The second schema holds a t with one row too and comes first on the search path, so an
    // unqualified truncate would empty the wrong table.
    exec(QStringLiteral("create schema %1; create table %1.t (i int); insert into %1.t values (1);"
                        "create table %2 (i int); insert into %2 values (1)")
             .arg(quoteIdent(context.schema + QStringLiteral(" other")), q("t")));
    exec(QStringLiteral("set search_path to %1, %2").arg(quoteIdent(context.schema + QStringLiteral(" other")),
                                                        quoteIdent(context.schema)));
    // A set is undone if its transaction rolls back; the commit makes the path last for the
    // session before the script runs.
    connection.commit();
    apply({TruncateStatement(row(QStringLiteral("t")), context)});
    EXPECT_EQ(committed(QStringLiteral("select count(*) from %1").arg(q("t"))), QStringLiteral("0"));
    EXPECT_EQ(committed(QStringLiteral("select count(*) from %1.t").arg(quoteIdent(context.schema + QStringLiteral(" other")))),
              QStringLiteral("1"));
    // TearDown knows only the two schemas in context, so this third one is dropped here.
    db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(context.schema + QStringLiteral(" other"))));
}

TEST_P(ObjectStatementsDb, ConstraintIndexesGoWithTheirConstraint)
{
    // Two of the three indexes belong to constraints. PostgreSQL refuses drop index for those, so
    // they have to go through their constraint.
    exec(QStringLiteral("create table %1 (during int4range, code int, exclude using gist (during with &&), unique (code));"
                        "create index plain on %1 (code)")
             .arg(q("r")));
    // The exclusion constraint gets its name from the server, so it is read back by its type, 'x'.
    // The name goes through q() and then quoteLiteral() because to_regclass takes a quoted
    // identifier inside a string.
    const QString ex = committed(QStringLiteral("select conname from pg_constraint where conrelid = to_regclass(%1) "
                                                "and contype = 'x'")
                                     .arg(quoteLiteral(q("r"))));
    for (const QString& name : {ex, QStringLiteral("r_code_key")}) {
        TObjectRow index = row(name, QStringLiteral("r"));
        index.constraintIndex = true;
        drop(bkIndex, index);
    }
    drop(bkIndex, row(QStringLiteral("plain"), QStringLiteral("r")));
    EXPECT_EQ(count(QStringLiteral("pg_index where indrelid = to_regclass(%1)").arg(quoteLiteral(q("r")))),
              QStringLiteral("0"));
}

TEST_P(ObjectStatementsDb, AMixedCaseTriggerIsDisabledAndEnabledByItsOwnName)
{
    // The two triggers differ only in case: a statement that folded MyTrig would hit mytrig
    // instead.
    exec(QStringLiteral("create table %1 (i int);"
                        "create function %2() returns trigger language plpgsql as 'begin return new; end';"
                        "create trigger \"MyTrig\" before insert on %1 for each row execute function %2();"
                        "create trigger mytrig before insert on %1 for each row execute function %2()")
             .arg(q("T"), q("tg")));
    // In tgenabled, O is the normal enabled state and D is disabled. The fixed order lets both
    // triggers be compared as one string.
    const QString state = QStringLiteral("select string_agg(tgname || '=' || tgenabled::text, ',' order by tgname) from "
                                         "pg_trigger where tgrelid = to_regclass(%1)")
                              .arg(quoteLiteral(q("T")));
    apply(TriggerStateStatements(row(QStringLiteral("MyTrig"), QStringLiteral("T")), false, context));
    EXPECT_EQ(committed(state), QStringLiteral("MyTrig=D,mytrig=O"));
    apply(TriggerStateStatements(row(QStringLiteral("MyTrig"), QStringLiteral("T")), true, context));
    EXPECT_EQ(committed(state), QStringLiteral("MyTrig=O,mytrig=O"));
    drop(bkTrigger, row(QStringLiteral("MyTrig"), QStringLiteral("T")));
    EXPECT_EQ(committed(state), QStringLiteral("mytrig=O"));
}

TEST_P(ObjectStatementsDb, ControlRowsGoWhenTheLastObjectOfTheNameGoes)
{
    const QString B = quoteIdent(context.backupSchema);
    // The backup schema receives only f(integer): no f(text) and no table t. The drops below
    // therefore meet a copy once and a missing one twice.
    exec(QStringLiteral("create schema %1;"
                        "create table %2 (object_type varchar(20), object_name varchar(100));"
                        "create table %3 (object_type varchar(20), object_name varchar(100));"
                        "create function %4(integer) returns int language sql as 'select 1';"
                        "create function %4(text) returns int language sql as 'select 2';"
                        "create function %1.f(integer) returns int language sql as 'select 1';"
                        "create table %5 (i int); create function %6() returns trigger language plpgsql as "
                        "'begin return new; end';"
                        "create trigger audit before insert on %5 for each row execute function %6();"
                        "insert into %2 values ('function', 'f'), ('trigger', 'audit');"
                        "insert into %3 values ('function', 'f'), ('trigger', 'audit')")
             .arg(B, q("xx_source_control"), q("xx_source_control_hist"), q("f"), q("t"), q("tg")));
    // Committed first, so the setup stands apart from the scripts and is visible to the second
    // connection.
    connection.commit();
    context.codeControl = true;
    const QString rows = QStringLiteral("select count(*) from %1 where object_type = 'function'").arg(q("xx_source_control"));

    TObjectRow f = row(QStringLiteral("f"));
    f.identityArguments = QStringLiteral("integer");
    drop(bkFunction, f);
    // f(text) is left: the control rows stay; the backup copy of f(integer) is gone.
    EXPECT_EQ(committed(rows), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("pg_proc where pronamespace = (select oid from pg_namespace where nspname = %1)")
                        .arg(quoteLiteral(context.backupSchema))),
              QStringLiteral("0"));

    f.identityArguments = QStringLiteral("text");
    drop(bkFunction, f); // it has no backup copy
    // With f(text) gone no function f is left in the schema, so the condition that kept the row
    // after the first drop no longer holds.
    EXPECT_EQ(committed(rows), QStringLiteral("0"));
    EXPECT_EQ(committed(QStringLiteral("select count(*) from %1 where object_type = 'function'")
                            .arg(q("xx_source_control_hist"))),
              QStringLiteral("0"));

    // The backup schema holds no copy of the table either: the trigger still drops.
    drop(bkTrigger, row(QStringLiteral("audit"), QStringLiteral("t")));
    // The function's row went earlier and the trigger's row goes now, so the whole table is empty,
    // not just the trigger's part.
    EXPECT_EQ(committed(QStringLiteral("select count(*) from %1").arg(q("xx_source_control"))), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Logins, ObjectStatementsDb, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("superuser") : std::string("ordinary");
});
