// Renames on the test server, as the superuser and as an ordinary role on its own schema: each
// rename changes pg_dump by the name alone and leaves the other overload, the other table's
// check and trigger, and a same-named table beside a temporary one as they were; under code
// control the backup copy and the control rows follow; a role with an MD5 password hears why
// it lost it; a refused rename keeps the work pending before it.
#include "sql/uRenameObject.h"
#include "sql/uApplyScript.h"
#include "sql/uSourceControl.h"

#include "ddl_fixture.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// One database serves all the tests in this group, so each of them clears away the names it is
// about to use.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The ordinary login; the superuser's name is read separately where a test needs it.
QString user() { return PgTestServer::get().user; }

QString Q(const char* s) { return QString::fromUtf8(s); }

// The parameter is true for the superuser and false for the ordinary role. There is no TearDown:
// the objects stay after a test, and the next SetUp for the same role removes them.
class RenameDb : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite()
    {
        // The ordinary role needs the create right on the database for code control, whose backup
        // schema does not exist after SetUp.
        db().execSuper(QStringLiteral("grant create on database %1 to %2").arg(quoteIdent(db().name()), quoteIdent(user())));
    }
    void SetUp() override
    {
        // Lower-case names without special characters, which pg_dump prints unquoted. The tests
        // rely on this when they build texts such as ren_su.f(integer) by plain concatenation.
        schema = super() ? Q("ren_su") : Q("ren_us");
        const QString s = quoteIdent(schema);
        // Both schemas go, so a backup copy left by an earlier test cannot pass for a new one. The
        // fresh schema belongs to the login under test, because a rename requires ownership.
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade; drop schema if exists %2 cascade;"
                                      " create schema %1 authorization %3")
                           .arg(s, quoteIdent(QStringLiteral("backup_") + schema),
                                quoteIdent(super() ? PgTestServer::get().superUser : user())));
        c = super() ? db().connectSuper() : db().connectUser();
        // Names are doubled so that a rename which hits too much shows up: chk_x and audit exist
        // on t1 and on t2, and f has two overloads. The check on t1 is NOT VALID and carries a
        // comment, both of which a rename must keep and a drop and re-create could lose.
        run(QStringLiteral(
                "create table %1.t1 (a int, b text);"
                " create table %1.t2 (a int, b text);"
                " alter table %1.t1 add constraint chk_x check (a > 0) not valid;"
                " comment on constraint chk_x on %1.t1 is 'it''s kept';"
                " alter table %1.t2 add constraint chk_x check (a < 100);"
                " alter table %1.t2 add constraint t2_pk primary key (a);"
                " create index idx_t1 on %1.t1 (a);"
                " create function %1.f(a integer) returns integer language sql as 'select a';"
                " create function %1.f(a text) returns text language sql as 'select a';"
                " create function %1.tg() returns trigger language plpgsql as 'begin return new; end';"
                " create trigger audit before insert on %1.t1 for each row execute procedure %1.tg();"
                " create trigger audit before insert on %1.t2 for each row execute procedure %1.tg();"
                " create view %1.v as select a from %1.t1")
                .arg(s));
    }
    bool super() const { return GetParam(); }
    void run(const QString& sql) { c.exec(sql); }
    // The first column of the first row as text, which suits the counts and oids asked for here.
    QString value(const QString& sql) { return c.query(sql).value(0, 0); }
    // Describes the object as the editor would. The oid is needed for routines, where the name
    // alone does not settle which overload is meant; other kinds leave it at 0.
    TEditorTarget target(const QString& name, const QString& table = {}, quint32 oid = 0) const
    {
        TEditorTarget t;
        t.schema = schema;
        t.backupSchema = QStringLiteral("backup_") + schema;
        t.name = name;
        t.table = table;
        t.objectOid = oid;
        t.mode = EditorModeEdit;
        return t;
    }
    quint32 oidOf(const QString& signature)
    {
        // The signature is passed as a quoted literal and resolved by the server, so it must
        // follow SQL's rules for names; an unknown one raises an error.
        return value(QStringLiteral("select cast(cast(%1 as regprocedure) as oid)").arg(quoteLiteral(signature))).toUInt();
    }
    // Takes the full path of a rename: read the object's state from the server, build the
    // statements from it, then run them as one script. The new name is needed twice, since the
    // state includes whether that name already has a control row.
    TApplyOutcome rename(TBrowserKind kind, const TEditorTarget& t, const QString& newName)
    {
        const QStringList list = BuildRenameScript(LoadRenameSource(c, kind, t, newName), newName);
        // Some statements end at the semicolon without a line break, so the join adds one between
        // them and one at the end.
        return ApplyScriptText(c, list.join(QLatin1Char('\r')) + QLatin1Char('\r'));
    }
    // The dump's statements without its comments, in order of text: pg_dump orders objects by
    // name, so a rename may move them.
    QStringList dump() const
    {
        // pg_dump works in a session of its own, so it sees a rename only once that is committed.
        QStringList lines = DdlFixture::dumpSchema(db().name(), schema).split(QLatin1Char('\n'));
        // Comment lines have to go because pg_dump repeats object names in them, and the
        // replacements listed in the cases cover statements only.
        lines.removeIf([](const QString& l) { return l.trimmed().isEmpty() || l.startsWith(QLatin1String("--")); });
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Works on its own copy of the lines and leaves the caller's list alone. The pairs are applied
    // in order to each line.
    static QStringList replaced(QStringList lines, const QList<QPair<QString, QString>>& changes)
    {
        for (QString& line : lines)
            for (const auto& [from, to] : changes)
                line.replace(from, to);
        // Sorted again, as a changed name can move its line: the new dump was sorted after the
        // rename, and the two lists are compared by position.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Uses a second connection that is prepared for code control and released at the end, so the
    // settings of c stay those of an ordinary session.
    void enableCodeControl()
    {
        PgConnection cc = super() ? db().connectSuper() : db().connectUser();
        PrepareCodeControlConnection(cc);
        EnableCodeControl(cc, schema, super() ? PgTestServer::get().superUser : user());
    }
    // Gives each row as name:state, for example w:U. The "C" collation fixes the order by bytes,
    // so the expected lists do not depend on the database's locale.
    QStringList controlRows(const QString& type)
    {
        const PgResult r = c.query(QStringLiteral("select object_name || ':' || state from %1.xx_source_control"
                                                  " where object_type = :t order by object_name collate \"C\"")
                                       .arg(quoteIdent(schema)),
                                   {{QStringLiteral("t"), type}});
        QStringList rows;
        for (int i = 0; i < r.rowCount(); ++i)
            rows << r.value(i, 0);
        return rows;
    }

    QString schema;
    // The session that performs the renames. Temporary tables and pending work live in it, so
    // tests that need either must go through this connection.
    PgConnection c;
};

INSTANTIATE_TEST_SUITE_P(Roles, RenameDb, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "Superuser" : "OrdinaryRole");
                         });

// Predicts the dump after each rename by replacing text in the dump before it. Anything else the
// rename altered, in this object or another, makes the two differ.
TEST_P(RenameDb, EachRenameChangesTheDumpByTheNameAlone)
{
    // Without a pg_dump program there is nothing to compare, so the test is skipped with the
    // reason given.
    std::string noDump;
    if (db().pgDumpProgram(&noDump).isEmpty())
        GTEST_SKIP() << noDump;
    const QString s = schema + QLatin1Char('.');
    struct Case
    {
        const char* label;
        TBrowserKind kind;
        // A function rather than a value, so that the oid is looked up when its case runs and not
        // while the list is built.
        std::function<TEditorTarget()> target;
        QString newName;
        // Pieces of dump text and their replacements, each long enough to leave the namesakes
        // alone.
        QList<QPair<QString, QString>> changes;
    };
    // The patterns carry the distinction. ADD CONSTRAINT matches t1 alone, because pg_dump writes
    // a NOT VALID check as a separate statement and the valid one of t2 inside its create table.
    // The trigger's pattern ends in "t1 " and so passes over t2. The pattern tg() also reaches
    // both triggers that call the function, which must name tg2() afterwards. The view's new name
    // it's "v" has to appear as "it's ""v""".
    const QList<Case> cases = {
        {"check of t1 only, NOT VALID and comment kept", bkCheck, [&] { return target(Q("chk_x"), Q("t1")); },
         Q("chk_y"),
         {{Q("ADD CONSTRAINT chk_x CHECK"), Q("ADD CONSTRAINT chk_y CHECK")},
          {Q("CONSTRAINT chk_x ON"), Q("CONSTRAINT chk_y ON")}}},
        {"overload f(integer) only", bkFunction,
         [&] { return target(Q("f"), {}, oidOf(s + Q("f(integer)"))); }, Q("g"),
         {{s + Q("f(a integer)"), s + Q("g(a integer)")}}},
        {"trigger of t1 only", bkTrigger, [&] { return target(Q("audit"), Q("t1")); }, Q("audit_t1"),
         {{Q("TRIGGER audit BEFORE INSERT ON ") + s + Q("t1 "), Q("TRIGGER audit_t1 BEFORE INSERT ON ") + s + Q("t1 ")}}},
        {"trigger function", bkTgFunction, [&] { return target(Q("tg"), {}, oidOf(s + Q("tg()"))); }, Q("tg2"),
         {{s + Q("tg()"), s + Q("tg2()")}}},
        {"index", bkIndex, [&] { return target(Q("idx_t1")); }, Q("idx_t1b"), {{Q("INDEX idx_t1 ON"), Q("INDEX idx_t1b ON")}}},
        {"primary key", bkPrimaryKey, [&] { return target(Q("t2_pk")); }, Q("t2_key"),
         {{Q("CONSTRAINT t2_pk PRIMARY"), Q("CONSTRAINT t2_key PRIMARY")}}},
        {"view", bkView, [&] { return target(Q("v")); }, Q("it's \"v\""),
         {{s + Q("v "), s + Q("\"it's \"\"v\"\"\" ")}, {s + Q("v;"), s + Q("\"it's \"\"v\"\"\";")}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // The renames add up on one schema, so the starting point is taken anew for each case.
        const QStringList before = dump();
        const TApplyOutcome outcome = rename(k.kind, k.target(), k.newName);
        ASSERT_TRUE(outcome.committed()) << outcome.message().toStdString();
        const QStringList after = dump();
        // Without this, a rename that did nothing would pass whenever the patterns matched nothing
        // either.
        EXPECT_NE(after, before);
        EXPECT_EQ(after, replaced(before, k.changes));
    }
}

TEST_P(RenameDb, ATemporaryTableIsRenamedBesideItsNamesake)
{
    // Made on c because a temporary table belongs to its session. From here on a bare t1 means
    // this table, as PostgreSQL searches the temporary schema first.
    run(QStringLiteral("create temporary table t1 (z int)"));
    TEditorTarget t = target(Q("t1"));
    // The one thing that separates the two tables for the rename, since both are called t1.
    t.temporary = true;
    ASSERT_TRUE(rename(bkTable, t, Q("t9")).committed());
    EXPECT_EQ(value(QStringLiteral("select count(*) from pg_class where relname = 't9' and relpersistence = 't'")),
              Q("1"));
    // The permanent t1 has a column a and the temporary one has z, so finding a under the
    // qualified name proves that the permanent table kept its name.
    EXPECT_EQ(value(QStringLiteral("select count(*) from pg_attribute where attrelid = cast('%1.t1' as regclass)"
                                   " and attname = 'a'")
                        .arg(quoteIdent(schema))),
              Q("1"));
}

// The steps build on each other: the second overload's rename relies on the state the first one
// left, so their order matters.
TEST_P(RenameDb, UnderCodeControlCopiesAndRowsFollowTheRenamedObjectOnly)
{
    // Has to come before the first rename, as it creates the copies and control rows that the rest
    // of the test follows.
    enableCodeControl();
    // A view: its copy and its row move.
    ASSERT_TRUE(rename(bkView, [&] { TEditorTarget t = target(Q("v")); t.codeControl = true; return t; }(), Q("w"))
                    .committed());
    // A single row w:U means the old row was moved; a leftover v:U would make the list longer.
    EXPECT_EQ(controlRows(Q("view")), QStringList({Q("w:U")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from pg_class where relnamespace = cast(%1 as regnamespace)"
                                   " and relname = 'w'")
                        .arg(quoteLiteral(QStringLiteral("backup_") + schema))),
              Q("1"));

    // One overload of two: its copy is renamed, the shared row stays and the new name gets its own.
    TEditorTarget f = target(Q("f"), {}, oidOf(schema + Q(".f(integer)")));
    // The flag is set on each target by hand. Without it the rename would treat the object as
    // uncontrolled and leave its copy and row behind.
    f.codeControl = true;
    ASSERT_TRUE(rename(bkFunction, f, Q("g")).committed());
    EXPECT_EQ(controlRows(Q("function")), QStringList({Q("f:U"), Q("g:U")}));
    // Looks at the copies themselves: f(text) must still be there under its old name beside
    // g(integer), in the backup schema.
    EXPECT_EQ(value(QStringLiteral("select string_agg(cast(p.oid as regprocedure)::text, ',' order by 1)"
                                   " from pg_proc p where p.pronamespace = cast(%1 as regnamespace)"
                                   " and p.proname in ('f', 'g')")
                        .arg(quoteLiteral(QStringLiteral("backup_") + schema))),
              QStringLiteral("%1.f(text),%1.g(integer)").arg(QStringLiteral("backup_") + schema));

    // The last object of the name: now the row moves.
    TEditorTarget f2 = target(Q("f"), {}, oidOf(schema + Q(".f(text)")));
    // The name g is taken by now, but by g(integer), so g(text) is a further overload and not a
    // clash. Its row exists already as well, which leaves one g:U for the two functions.
    f2.codeControl = true;
    ASSERT_TRUE(rename(bkFunction, f2, Q("g")).committed());
    EXPECT_EQ(controlRows(Q("function")), QStringList({Q("g:U")}));

    // One of two same-named triggers.
    TEditorTarget tr = target(Q("audit"), Q("t1"));
    // The trigger on t2 is still called audit, so the old row has to stay for it while audit1 gets
    // a row of its own.
    tr.codeControl = true;
    ASSERT_TRUE(rename(bkTrigger, tr, Q("audit1")).committed());
    EXPECT_EQ(controlRows(Q("trigger")), QStringList({Q("audit:U"), Q("audit1:U")}));

    // An object created after the last synchronisation has no copy: the rename goes on without it.
    run(QStringLiteral("create view %1.late as select 1 as x").arg(quoteIdent(schema)));
    TEditorTarget late = target(Q("late"));
    late.codeControl = true;
    // Renaming a copy that is not there would fail the script, so being committed is the proof
    // that this step was left out.
    EXPECT_TRUE(rename(bkView, late, Q("later")).committed());
}

TEST_P(RenameDb, ARefusedRenameKeepsThePendingInsert)
{
    // With autocommit off the insert below stays open in a transaction, which is the work the
    // failed rename must not take with it.
    c.setAutoCommit(false);
    // The value 7 satisfies a > 0. That matters because NOT VALID spares existing rows only, and
    // new ones are still checked.
    run(QStringLiteral("insert into %1.t1 (a) values (7)").arg(quoteIdent(schema)));
    // t2 exists already, so the server rejects the statement.
    const TApplyOutcome outcome = rename(bkTable, target(Q("t1")), Q("t2"));
    EXPECT_EQ(outcome.status, TApplyOutcome::Failed);
    // In PostgreSQL an error blocks the whole transaction until it is rolled back, at least to a
    // savepoint. The flag reports that the earlier work survived this.
    EXPECT_TRUE(outcome.pendingKept);
    c.commit();
    // A second session sees committed data only, so the row counted there shows that the commit
    // really saved it.
    PgConnection other = super() ? db().connectSuper() : db().connectUser();
    EXPECT_EQ(other.query(QStringLiteral("select count(*) from %1.t1 where a = 7").arg(quoteIdent(schema))).value(0, 0),
              Q("1"));
}

TEST(RenameDbRoles, ARoleWithAnMd5PasswordHearsThatItWasCleared)
{
    PgConnection c = db().connectSuper();
    // Roles belong to the whole server and outlive the test database, so either name may be left
    // from a run that stopped halfway.
    c.exec(QStringLiteral("drop role if exists \"Md5 r\"; drop role if exists \"it's r\""));
    // An MD5 password hash is salted with the role's name and is worthless after a rename, which
    // is why the server clears it. The setting must be in force when the role is created, as the
    // hash is made then.
    c.exec(QStringLiteral("set password_encryption = 'md5'"));
    c.exec(QStringLiteral("create role \"Md5 r\" login password 'secret'"));
    c.exec(QStringLiteral("reset password_encryption"));
    // Empties the list of notices gathered so far, such as those of the drops, so that what is
    // read later comes from the rename.
    c.takeNotices();
    TEditorTarget t;
    t.name = Q("Md5 r");
    const QStringList list = BuildRenameScript(LoadRenameSource(c, bkRole, t, Q("it's r")), Q("it's r"));
    // Joined without a separator, which works because a role's statement ends in its own line
    // break.
    ASSERT_TRUE(ApplyScriptText(c, list.join(QString())).committed());
    EXPECT_TRUE(c.takeNotices().join(QString()).contains(QStringLiteral("MD5 password cleared")));
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from pg_roles where rolname = 'it''s r'")).value(0, 0), Q("1"));
    // Removed by its new name; the old one is gone once the rename is committed.
    c.exec(QStringLiteral("drop role \"it's r\""));
}

// Two schemas differ in case alone, so a rename that lost the quotes would hit sales in place of
// Sales.
TEST(RenameDbSchemas, ASchemaWithCapitalsIsRenamedByItsExactName)
{
    PgConnection c = db().connectSuper();
    c.exec(QStringLiteral("drop schema if exists \"Sales\" cascade; drop schema if exists sales cascade;"
                          " drop schema if exists \"Sales 2\" cascade; create schema \"Sales\"; create schema sales"));
    // Just the name is filled in and code control stays off, so the script has no statements for a
    // backup schema.
    TEditorTarget t;
    t.name = Q("Sales");
    ASSERT_TRUE(ApplyScriptText(c, BuildRenameScript(LoadRenameSource(c, bkSchema, t, Q("Sales 2")), Q("Sales 2"))
                                       .join(QString()))
                    .committed());
    // Sales is gone and sales is untouched. The column has the type name, which sorts by bytes, so
    // the capital S comes before the small one in the expected text.
    EXPECT_EQ(c.query(QStringLiteral("select string_agg(nspname, ',' order by nspname) from pg_namespace"
                                     " where nspname in ('Sales', 'sales', 'Sales 2')"))
                  .value(0, 0),
              Q("Sales 2,sales"));
}

} // namespace
