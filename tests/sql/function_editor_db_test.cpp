// The function editor's loader and builders against the real server, as the superuser and as an
// ordinary login in a schema of its own: overloads, routines the grid cannot show, put-backs
// after a drop, dependents, and a failing compile inside pending work.
#include "platform/pg/PgQuote.h"
#include "sql/uApplyScript.h"
#include "sql/uFunctionEditor.h"
#include "support/RoleSchemaTest.h"

#include <gtest/gtest.h>

namespace {

// Each test creates routines with plain SQL, loads one into a TFunctionModel, edits a copy and
// hands both models to BuildFunctionScript, so that the builder can tell a change made in place
// from one that needs a drop. The script is then applied and the catalog, or a call of the
// routine, shows what became of it. The helpers put the quoted schema name wherever their SQL has
// %s, so the same text works in whatever schema the fixture supplies.
class FunctionEditorDb : public RoleSchemaTest
{
protected:
    FunctionEditorDb() : RoleSchemaTest(QStringLiteral("Fn ")) {}
    // Every %s is replaced, so the SQL must not use those two characters for anything else. One
    // call may hold several statements separated by semicolons.
    void run(const QString& sql) { connection->exec(QString(sql).replace(QStringLiteral("%s"), quoteIdent(schema))); }
    QString scalar(const QString& sql)
    {
        return connection->query(QString(sql).replace(QStringLiteral("%s"), quoteIdent(schema))).value(0, 0);
    }
    quint32 oidOf(const QString& signature)
    {
        // The regprocedure cast picks one overload by its argument types and raises an error if
        // none matches, so the signature must carry them, as in f(integer).
        return scalar(QStringLiteral("select '%s.") + signature + QStringLiteral("'::regprocedure::oid")).toUInt();
    }
    // With oid left at 0 only the schema and name identify the routine, which the tests rely on
    // where the name has a single overload. The tests on f, which has two, pass the oid.
    TFunctionModel load(const QString& name, quint32 oid = 0)
    {
        TEditorTarget t;
        t.schema = schema;
        t.name = name;
        t.objectOid = oid;
        t.mode = EditorModeEdit;
        return LoadFunction(*connection, t);
    }
    // Everything the server keeps of one overload.
    QString whole(quint32 oid)
    {
        // In SQL a null operand makes the whole concatenation null. A routine with default
        // privileges has a null proacl and one without a comment has no description, so both are
        // coalesced to '-' to keep the rest comparable.
        return connection
            ->query(QStringLiteral("select pg_get_functiondef(p.oid) || coalesce(p.proacl::text, '-') ||"
                                   " coalesce(obj_description(p.oid, 'pg_proc'), '-') || pg_get_userbyid(p.proowner)"
                                   " from pg_proc p where p.oid = cast(:oid as oid)"),
                    {{QStringLiteral("oid"), QString::number(oid)}})
            .value(0, 0);
    }
    void apply(const QStringList& script)
    {
        // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails;
        // the calling test carries on with its next line.
        const TApplyOutcome outcome = ApplyScriptText(*connection, script.join(QString()));
        ASSERT_TRUE(outcome.committed()) << outcome.message().toStdString() << "\n" << script.join(QString()).toStdString();
    }
};

} // namespace

TEST_P(FunctionEditorDb, OverloadEditedTwiceLeavesTheOtherAlone)
{
    // Revoking from public and granting again leaves f(text) with its default rights but an
    // explicit proacl, so whole() would also notice the list being lost. The integer overload
    // carries security definer, a search_path and a cost, which a replace resets unless the script
    // states them again.
    run(QStringLiteral(
        "create function %s.f(a integer) returns integer language plpgsql security definer set search_path = %s, pg_temp"
        " cost 5 as $$\nbegin return a; end;\n$$;"
        "comment on function %s.f(integer) is 'int';"
        "create function %s.f(a text) returns integer language sql as 'select 1';"
        "revoke all on function %s.f(text) from public;"
        "grant execute on function %s.f(text) to public;"
        "comment on function %s.f(text) is 'text'"));
    const quint32 intOid = oidOf(QStringLiteral("f(integer)"));
    const quint32 textOid = oidOf(QStringLiteral("f(text)"));
    const QString textBefore = whole(textOid);
    const QString intBefore = whole(intOid);

    // Unchanged: replaced in place, nothing of it changes.
    TFunctionModel loaded = load(QStringLiteral("f"), intOid);
    EXPECT_EQ(loaded.arguments.size(), 1);
    EXPECT_EQ(loaded.description, QStringLiteral("int"));
    apply(BuildFunctionScript(loaded, loaded, EditorModeEdit));
    EXPECT_EQ(whole(intOid), intBefore);

    // The model is reloaded on each pass, so the second edit starts from what the first one
    // stored. Loading by the same intOid also requires that the first edit replaced the routine: a
    // drop and create would have given it a new oid.
    for (const QString& body : {QStringLiteral("begin return a + 1; end;"), QStringLiteral("begin return a + 2; end;")}) {
        loaded = load(QStringLiteral("f"), intOid);
        TFunctionModel edited = loaded;
        edited.definition = body;
        apply(BuildFunctionScript(edited, loaded, EditorModeEdit));
    }
    // The second body is in force: f(1) is 1 + 2 = 3.
    EXPECT_EQ(scalar(QStringLiteral("select %s.f(1)")), QStringLiteral("3"));
    EXPECT_EQ(whole(textOid), textBefore);
    const TFunctionModel after = load(QStringLiteral("f"), intOid);
    EXPECT_TRUE(after.definer);
    EXPECT_EQ(after.config, loaded.config);
    EXPECT_EQ(after.cost, QStringLiteral("5"));
    EXPECT_EQ(after.description, QStringLiteral("int"));
}

TEST_P(FunctionEditorDb, ChangedArgumentsPutOwnerGrantsAndCommentBack)
{
    // The revoke makes proacl an explicit list naming the owner, with no entry for public. A
    // routine created afresh would be executable by public again, so equal lists later mean the
    // grants were restored.
    run(QStringLiteral("create function %s.g(a integer) returns integer language sql as 'select a';"
                       "revoke all on function %s.g(integer) from public;"
                       "comment on function %s.g(integer) is 'kept'"));
    const QString aclBefore = scalar(QStringLiteral("select proacl::text from pg_proc where oid = '%s.g(integer)'::regprocedure"));
    const TFunctionModel loaded = load(QStringLiteral("g"));
    TFunctionModel edited = loaded;
    // Argument types are part of a routine's identity, so create or replace with bigint would add
    // a second g beside the integer one. The count of 1 below shows that the old one was dropped.
    edited.arguments[0].type = QStringLiteral("bigint");
    edited.returnType = QStringLiteral("bigint");
    apply(BuildFunctionScript(edited, loaded, EditorModeEdit));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_proc where proname = 'g' and pronamespace = '%s'::regnamespace")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select proacl::text from pg_proc where oid = '%s.g(bigint)'::regprocedure")),
              aclBefore);
    EXPECT_EQ(scalar(QStringLiteral("select obj_description('%s.g(bigint)'::regprocedure, 'pg_proc')")),
              QStringLiteral("kept"));
}

TEST_P(FunctionEditorDb, DependentsRefuseAChangeThatNeedsADrop)
{
    // The view calls h, so the server refuses to drop h without cascade.
    run(QStringLiteral("create function %s.h(a integer) returns integer language sql immutable as 'select a';"
                       "create view %s.v as select %s.h(1) as x"));
    const TFunctionModel loaded = load(QStringLiteral("h"));
    ASSERT_EQ(loaded.dependents.size(), 1);
    EXPECT_TRUE(loaded.dependents.first().startsWith(QStringLiteral("view "))) << loaded.dependents.first().toStdString();
    TFunctionModel edited = loaded;
    edited.returnType = QStringLiteral("bigint");
    // PostgreSQL cannot change a return type in place, and the view stands in the way of a drop.
    // The refusal comes while the script is being built, before any of it reaches the server.
    EXPECT_THROW(BuildFunctionScript(edited, loaded, EditorModeEdit), TCompileRefusal);
    // The body alone still changes in place.
    edited = loaded;
    edited.definition = QStringLiteral("select a + 1");
    apply(BuildFunctionScript(edited, loaded, EditorModeEdit));
    // The view still refers to the same routine and runs its new body: h(1) is 1 + 1 = 2.
    EXPECT_EQ(scalar(QStringLiteral("select x from %s.v")), QStringLiteral("2"));
}

TEST_P(FunctionEditorDb, RoutinesTheGridCannotShowCompileUnchanged)
{
    QStringList setup = {
        QStringLiteral("create function %s.va(variadic a integer[] default '{}') returns integer language sql"
                       " as 'select 1'"),
        QStringLiteral("create function %s.tb(n integer) returns table(x integer, \"Y\" text) language sql"
                       " as 'select n, ''y'''"),
        QStringLiteral("create function %s.o(a integer, out b integer, out c text) language sql as 'select a, ''c'''"),
        QStringLiteral("create function %s.sr(integer) returns setof integer language sql rows 7 as 'select $1'"),
        QStringLiteral("create procedure %s.pr(inout a integer) language plpgsql as 'begin a := a + 1; end'"),
    };
    // SQL bodies written as begin atomic exist from server 14 on, so older servers get five
    // routines instead of six.
    if (db().serverMajor() >= 14)
        setup << QStringLiteral("create function %s.at(a integer) returns integer language sql begin atomic select a + 1; end");
    for (const QString& sql : setup)
        run(sql);
    // The schema name is bound as a parameter but still quoted, because the regnamespace cast
    // parses its text as an identifier and would fold capitals to lower case.
    const PgResult all = connection->query(
        QStringLiteral("select p.oid, p.proname from pg_proc p where p.pronamespace = cast(:s as regnamespace)"),
        {{QStringLiteral("s"), quoteIdent(schema)}});
    // Guards the loop below, which would pass without checking anything if the query found no
    // routines.
    ASSERT_EQ(all.rowCount(), setup.size());
    for (int r = 0; r < all.rowCount(); ++r) {
        const quint32 oid = all.value(r, 0).toUInt();
        SCOPED_TRACE(all.value(r, 1).toStdString());
        const QString before = whole(oid);
        const TFunctionModel loaded = load(all.value(r, 1), oid);
        apply(BuildFunctionScript(loaded, loaded, EditorModeEdit));
        // The server's own description is compared first, then the reloaded model, so a detail
        // that the model does not hold is still caught by the first check.
        EXPECT_EQ(whole(oid), before);
        EXPECT_EQ(load(all.value(r, 1), oid), loaded);
    }
    // A variadic argument and a returns table clause mark the arguments as fixed, while plain out
    // arguments do not.
    EXPECT_TRUE(load(QStringLiteral("va")).argumentsFixed);
    EXPECT_TRUE(load(QStringLiteral("tb")).argumentsFixed);
    EXPECT_FALSE(load(QStringLiteral("o")).argumentsFixed);
}

TEST_P(FunctionEditorDb, AFailingCreateKeepsTheOldRoutineAndThePendingWork)
{
    run(QStringLiteral("create table %s.t(a integer); create function %s.k() returns integer language sql as 'select 1'"));
    // Autocommit goes off only after the table and function exist, so the second connection can
    // see the table while the insert stays uncommitted.
    connection->setAutoCommit(false);
    run(QStringLiteral("insert into %s.t values (1)"));
    const TFunctionModel loaded = load(QStringLiteral("k"));
    TFunctionModel edited = loaded;
    // The server checks an SQL body at creation, so the missing table makes the create itself fail
    // rather than a later call.
    edited.definition = QStringLiteral("select from nowhere_at_all");
    const TApplyOutcome outcome = ApplyScriptText(*connection, BuildFunctionScript(edited, loaded, EditorModeEdit).join(QString()));
    EXPECT_FALSE(outcome.committed());
    EXPECT_TRUE(outcome.pendingKept);
    // An error normally leaves a PostgreSQL transaction refusing further statements until a
    // rollback, so this answer shows both that the old body survived and that the transaction is
    // usable.
    EXPECT_EQ(scalar(QStringLiteral("select %s.k()")), QStringLiteral("1"));
    // A second session under the same kind of login sees only committed rows: 0 while the insert
    // is pending, 1 after the commit. That the row arrives shows the failed script did not roll it
    // back.
    PgConnection other = GetParam() ? db().connectSuper() : db().connectUser();
    const QString count = QStringLiteral("select count(*) from %1.t").arg(quoteIdent(schema));
    EXPECT_EQ(other.query(count).value(0, 0), QStringLiteral("0"));
    connection->commit();
    EXPECT_EQ(other.query(count).value(0, 0), QStringLiteral("1"));
}

// testing::Bool() runs every test twice, and the lambda gives each run a readable suffix in place
// of an index.
INSTANTIATE_TEST_SUITE_P(Logins, FunctionEditorDb, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "superuser" : "ordinary"; });
