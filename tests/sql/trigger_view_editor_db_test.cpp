// The trigger and view editors' loaders and the catalog texts of the routine, trigger and view
// editors' pages, as the superuser and as an ordinary login in a schema of its own.
#include "platform/pg/PgQuote.h"
#include "sql/uApplyScript.h"
#include "sql/uFunctionEditor.h"
#include "sql/uTriggerEditor.h"
#include "sql/uViewEditor.h"
#include "support/RoleSchemaTest.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a schema with two tables, one trigger function and three triggers, and helpers
// to run SQL in it, read one column of a query and apply a built script. The tests run once for
// each login kind, with connection and schema coming from the base class.
class TriggerViewEditorDb : public RoleSchemaTest
{
protected:
    TriggerViewEditorDb() : RoleSchemaTest(QStringLiteral("Tv ")) {}
    void SetUp() override
    {
        // Must come first: run() below needs the connection and the schema's name.
        RoleSchemaTest::SetUp();
        // PostgreSQL keeps trigger names unique per table only, so "audit" can stand on both t and
        // u, with different timing, event and level to tell them apart. Only the one on t is
        // disabled. Trigger w has a when condition, which the window cannot show.
        run(QStringLiteral(
            "create table %s.t(a int, b int); create table %s.u(a int);"
            "create function %s.tf() returns trigger language plpgsql as 'begin return new; end';"
            "create trigger audit before insert on %s.t for each row execute procedure %s.tf();"
            "create trigger audit after delete on %s.u for each statement execute procedure %s.tf();"
            "create trigger w before update on %s.t for each row when (new.a > 0) execute procedure %s.tf();"
            "alter table %s.t disable trigger audit"));
    }
    // Every %s becomes the quoted schema name, so the SQL given here cannot use %s for anything
    // else. The text is copied first because replace() changes the string it is called on.
    void run(const QString& sql) { connection->exec(QString(sql).replace(QStringLiteral("%s"), quoteIdent(schema))); }
    // The table may be left out when the name alone is enough, as for functions or a trigger name
    // used once in the schema.
    TEditorTarget target(const QString& name, const QString& table = {}) const
    {
        TEditorTarget t;
        t.schema = schema;
        t.name = name;
        t.table = table;
        t.mode = EditorModeEdit;
        return t;
    }
    // Returns the column in the query's own row order, so a comparison with a whole list checks
    // the sorting as well as the content.
    QStringList rows(const QString& sql, const PgParams& params, const QString& column)
    {
        const PgResult r = connection->query(sql, params);
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, column);
        return out;
    }
    // The statements are joined with nothing between them, which works because the builder ends
    // each with a semicolon and a line break. ASSERT_TRUE needs a void function and on failure
    // leaves only this helper; the calling test goes on.
    void apply(const QStringList& script)
    {
        const TApplyOutcome outcome = ApplyScriptText(*connection, script.join(QString()));
        ASSERT_TRUE(outcome.committed()) << outcome.message().toStdString();
    }
};

} // namespace

TEST_P(TriggerViewEditorDb, TriggersLoadByTableAndKeepTheirState)
{
    // Same trigger name, two tables: the table in the target decides. The after trigger on u comes
    // back enabled, the one on t disabled.
    const TTriggerModel onU = LoadTrigger(*connection, target(QStringLiteral("audit"), QStringLiteral("u")));
    EXPECT_EQ(onU.table, QStringLiteral("u"));
    EXPECT_FALSE(onU.before);
    EXPECT_TRUE(onU.enabled);
    const TTriggerModel onT = LoadTrigger(*connection, target(QStringLiteral("audit"), QStringLiteral("t")));
    EXPECT_FALSE(onT.enabled);
    // Without this the event change below would be refused instead of built.
    EXPECT_FALSE(onT.hiddenParts);

    // Re-created with another event, the disabled trigger on t stays disabled; u's is untouched.
    TTriggerModel edited = onT;
    // A new event means drop and create, and PostgreSQL creates triggers enabled. The "D" read
    // back below can only come from the script's own disable statement.
    edited.onUpdate = true;
    apply(BuildTriggerScript(edited, onT, EditorModeEdit));
    const TTriggerModel again = LoadTrigger(*connection, target(QStringLiteral("audit"), QStringLiteral("t")));
    EXPECT_TRUE(again.onUpdate);
    EXPECT_EQ(again.state, QStringLiteral("D"));
    // Compares the whole model with the one loaded before, so a drop or disable that reached the
    // wrong "audit" would show.
    EXPECT_EQ(LoadTrigger(*connection, target(QStringLiteral("audit"), QStringLiteral("u"))), onU);

    // No table is given, as w exists on t alone.
    const TTriggerModel when = LoadTrigger(*connection, target(QStringLiteral("w")));
    EXPECT_TRUE(when.hiddenParts);
    TTriggerModel renamed = when;
    // The capital needs quoting in the script: unquoted, PostgreSQL would fold W2 to w2 and the
    // load below would look for another name.
    renamed.name = QStringLiteral("W2");
    apply(BuildTriggerScript(renamed, when, EditorModeEdit));
    // The when condition surviving shows that the trigger was renamed in place and not rebuilt
    // from a model that cannot hold it.
    EXPECT_TRUE(BuildTriggerDDL(LoadTrigger(*connection, target(QStringLiteral("W2")))).contains(QStringLiteral("when ")));
}

TEST_P(TriggerViewEditorDb, PageQueriesAnswerEveryLogin)
{
    // Adds one object for each kind of dependency asked about: f takes the domain d and returns
    // t's row type, v uses d and t, vv reads v, and rule r hangs on v.
    run(QStringLiteral("create domain %s.d as integer; create function %s.f(a %s.d) returns %s.t language sql"
                       " as 'select * from %s.t'; create view %s.v as select a::%s.d as a from %s.t;"
                       " create view %s.vv as select * from %s.v;"
                       " create rule r as on insert to %s.v do instead nothing"));
    const TEditorTarget f = target(QStringLiteral("f"));
    const PgParams byOid = {{QStringLiteral("oid"), QString::number(LoadFunction(*connection, f).oid)}};
    // The table is found through the return type. PostgreSQL does not record what a function body
    // given as a string refers to, so the select inside f adds nothing.
    EXPECT_EQ(rows(FunctionDependOnSql(), byOid, QStringLiteral("object_type")),
              QStringList({QStringLiteral("domain"), QStringLiteral("language"), QStringLiteral("table")}));
    const PgParams tfOid = {
        {QStringLiteral("oid"), QString::number(LoadTriggerFunction(*connection, target(QStringLiteral("tf"))).oid)}};
    // Ordered by table, then by trigger: audit and w on t, then audit on u.
    EXPECT_EQ(rows(TriggerFunctionUsersSql(), tfOid, QStringLiteral("trigger_name")),
              QStringList({QStringLiteral("audit"), QStringLiteral("w"), QStringLiteral("audit")}));
    EXPECT_TRUE(rows(FunctionDependentsSql(), tfOid, QStringLiteral("object_type")).contains(QStringLiteral("trigger")));
    const PgParams inSchema = {{QStringLiteral("asschema"), schema}};
    EXPECT_TRUE(rows(FunctionSchemaTypesSql(), inSchema, QStringLiteral("object_type")).contains(QStringLiteral("domain")));
    // The views v and vv are in the schema by now, and the exact list shows that they are left
    // out.
    EXPECT_EQ(rows(TriggerTablesSql(), inSchema, QStringLiteral("tablename")),
              QStringList({QStringLiteral("t"), QStringLiteral("u")}));
    // f is not listed because it does not return trigger.
    EXPECT_EQ(rows(TriggerFunctionNamesSql(), inSchema, QStringLiteral("function_name")), QStringList({QStringLiteral("tf")}));
    // Checked with contains, as the database has schemas besides this one.
    EXPECT_TRUE(rows(TriggerSchemasSql(), {}, QStringLiteral("schema_name")).contains(schema));
    EXPECT_EQ(rows(TriggerFunctionBodySql(), {{QStringLiteral("asschema"), schema}, {QStringLiteral("asfunction"), QStringLiteral("tf")}},
                   QStringLiteral("body")),
              QStringList({QStringLiteral("begin return new; end")}));
    EXPECT_EQ(rows(TriggerDependOnSql(),
                   {{QStringLiteral("asschema"), schema}, {QStringLiteral("astable"), QStringLiteral("t")},
                    {QStringLiteral("astrigger"), QStringLiteral("w")}},
                   QStringLiteral("object_type")),
              QStringList({QStringLiteral("table"), QStringLiteral("trigger_function")}));

    const PgParams view = {{QStringLiteral("asschema"), schema}, {QStringLiteral("asview"), QStringLiteral("v")}};
    // PostgreSQL stores every view's own query as a rule named _RETURN; the exact list shows that
    // the page leaves it out.
    EXPECT_EQ(rows(ViewRulesSql(), view, QStringLiteral("rule_name")), QStringList({QStringLiteral("r")}));
    // The rule is r and the view is vv. View w is created further down and does not read v.
    EXPECT_EQ(rows(ViewDependentsSql(), view, QStringLiteral("object_type")),
              QStringList({QStringLiteral("rule"), QStringLiteral("view")}));
    // Each object a view uses stands under its own kind.
    run(QStringLiteral("create sequence %s.s; create materialized view %s.m as select 1 as x;"
                       " create function %s.g(integer) returns integer language sql as 'select 1';"
                       " create view %s.w as select nextval('%s.s'), %s.g(x), x from %s.m"));
    const QString q = quoteIdent(schema);
    // Expected uses, sorted by kind. A relation is listed with the columns used: v reads only a,
    // so t's column b is absent. The sequence counts because nextval's literal is stored as a
    // regclass constant, which PostgreSQL tracks as a dependency.
    const struct
    {
        const char* view;
        QStringList uses; // object_type: object_name
    } dependOn[] = {
        {"v", {QStringLiteral("domain: %1.d").arg(q), QStringLiteral("table: %1.t (a)").arg(q)}},
        {"w",
         {QStringLiteral("function: %1.g(integer)").arg(q), QStringLiteral("materialized view: %1.m (x)").arg(q),
          QStringLiteral("sequence: %1.s").arg(q)}},
    };
    for (const auto& c : dependOn) {
        const PgResult r = connection->query(
            ViewDependOnSql(), {{QStringLiteral("asschema"), schema}, {QStringLiteral("asview"), QString::fromLatin1(c.view)}});
        QStringList uses;
        for (int i = 0; i < r.rowCount(); ++i)
            uses << r.value(i, QStringLiteral("object_type")) + QStringLiteral(": ") + r.value(i, QStringLiteral("object_name"));
        EXPECT_EQ(uses, c.uses) << c.view;
    }
}

// Bool() runs each test with false and true; the names end in "ordinary" and "superuser" so that a
// failure tells which login it was.
INSTANTIATE_TEST_SUITE_P(Logins, TriggerViewEditorDb, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "superuser" : "ordinary"; });
