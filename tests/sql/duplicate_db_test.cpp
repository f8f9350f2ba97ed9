// Duplicates on the test server, as the superuser and as an ordinary role on its own schemas:
// copies into another schema dump as their sources do (a function with SET, setof, VARIADIC
// and a default, an SQL-standard body, a procedure, a domain over an enum with two checks, a
// composite type with numeric(10,2)[], a sequence, a table); a sequence copy hands out the
// source's next value; a copy onto an existing function is refused and leaves it as it was;
// Copy Data copies every row; the target list holds what the login may pick.
#include "sql/uApplyScript.h"
#include "sql/uDuplicateObject.h"

#include "ddl_fixture.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The ordinary role, which is also the one the suite grants rights to.
QString user() { return PgTestServer::get().user; }

QString Q(const char* s) { return QString::fromUtf8(s); }

// The parameter is true for the superuser and false for the ordinary role. Each test starts with a
// newly made pair of schemas owned by that role, and c is logged in as it, so loading, building
// and applying all run with its rights.
class DuplicateDb : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite()
    {
        // Done once for the suite. The right to create on the database is what lets a role make
        // schemas of its own.
        db().execSuper(QStringLiteral("grant create on database %1 to %2").arg(quoteIdent(db().name()), quoteIdent(user())));
    }
    void SetUp() override
    {
        const QString role = quoteIdent(super() ? PgTestServer::get().superUser : user());
        // Each role has its own pair of names, so a run under one never meets objects left by the
        // other.
        src = super() ? Q("dup_src_su") : Q("dup_src_us");
        tgt = super() ? Q("dup_tgt_su") : Q("dup_tgt_us");
        // Dropping first clears what the previous test or a broken run left behind. The superuser
        // makes the schemas but hands them to the role under test, which can then create objects
        // in both.
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade; drop schema if exists %2 cascade;"
                                      " create schema %1 authorization %3; create schema %2 authorization %3")
                           .arg(quoteIdent(src), quoteIdent(tgt), role));
        c = super() ? db().connectSuper() : db().connectUser();
        const QString s = quoteIdent(src);
        // Each object carries something a copy could lose: a SET clause, a VARIADIC default, a
        // comment with a quote, a check that is not valid, a collation. Two functions are called
        // f, so a name alone cannot pick one. The sequence starts at 7 with step 5 and is drawn
        // twice, 7 and 12, which leaves its last value at 12.
        c.exec(QStringLiteral(
                   "create type %1.mood as enum ('happy', 'sad');"
                   " create function %1.f(b integer, variadic a %1.mood[] default '{happy}') returns setof text"
                   " language sql stable security definer set search_path = pg_catalog"
                   " as $$ select x::text from unnest(a) x $$;"
                   " comment on function %1.f(integer, %1.mood[]) is 'it''s f';"
                   " create function %1.f(a integer) returns integer language sql as 'select a';"
                   " create procedure %1.p(inout a integer) language plpgsql as $$ begin a := a + 1; end $$;"
                   " create function %1.tg() returns trigger language plpgsql as $$ begin return new; end $$;"
                   " create domain %1.d as %1.mood default 'happy' not null constraint d_not_sad check (value <> 'sad');"
                   " alter domain %1.d add constraint d_x check (value is not null) not valid;"
                   " comment on domain %1.d is 'moods';"
                   " create domain %1.nums as numeric(10,2)[];"
                   " create type %1.ct as (a integer, b numeric(10,2)[], c %1.mood, \"D d\" varchar(20) collate \"C\");"
                   " create sequence %1.sq increment 5 minvalue 3 maxvalue 1000 start 7 cache 2 cycle;"
                   " select nextval('%1.sq'); select nextval('%1.sq');"
                   " create table %1.t (a integer, b text, c %1.mood);"
                   " insert into %1.t select g, md5(g::text), 'sad' from generate_series(1, 500) g")
                   .arg(s));
        // SQL-standard function bodies exist from PostgreSQL 14 on. CopiesDumpAsTheirSources asks
        // the same condition before it copies this function.
        if (c.serverVersion() >= 140000)
            c.exec(QStringLiteral("create function %1.atomic(a integer) returns integer language sql"
                                  " begin atomic select a + 1; end")
                       .arg(s));
    }
    bool super() const { return GetParam(); }
    QString value(const QString& sql) { return c.query(sql).value(0, 0); }
    quint32 oidOf(const QString& signature)
    {
        // The cast to regprocedure picks one overload by its argument types and raises an error
        // when there is none. The second cast turns it into the number the loader needs.
        return value(QStringLiteral("select cast(cast(%1 as regprocedure) as oid)").arg(quoteLiteral(signature))).toUInt();
    }
    // Takes the whole way of a duplicate: load the source from src, build the statements for tgt,
    // apply them as one script. The oid tells overloaded functions apart; the other kinds are
    // found by name and leave it 0.
    TApplyOutcome duplicate(TBrowserKind kind, const QString& name, const QString& newName, quint32 oid = 0,
                            bool copyData = false)
    {
        TEditorTarget t;
        t.schema = src;
        t.name = name;
        t.objectOid = oid;
        t.mode = EditorModeEdit;
        const TDuplicateSource source = LoadDuplicateSource(c, kind, t);
        const QStringList list = BuildDuplicateScript(source, {tgt, newName, copyData});
        // The pieces are joined with nothing between them, because each statement already ends in
        // its own semicolon.
        return ApplyScriptText(c, list.join(QString()));
    }
    // Makes two dumps comparable: blank lines, comments, session settings and statements about the
    // schema itself are dropped. The rest is sorted, so objects dumped in another order still
    // match.
    static QStringList lines(const QString& dump)
    {
        QStringList out = dump.split(QLatin1Char('\n'));
        out.removeIf([](const QString& l) {
            return l.trimmed().isEmpty() || l.startsWith(QLatin1String("--")) || l.startsWith(QLatin1String("SET "))
                   || l.startsWith(QLatin1String("SELECT pg_catalog.set_config"))
                   || l.contains(QLatin1String(" SCHEMA "));
        });
        std::sort(out.begin(), out.end());
        return out;
    }

    // Bare names, to be quoted wherever they go into SQL.
    QString src;
    QString tgt;
    PgConnection c;
};

INSTANTIATE_TEST_SUITE_P(Roles, DuplicateDb, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             // Gives the test names a readable ending; googletest accepts only
                             // letters, digits and underscores here, and each name must be unique.
                             return std::string(i.param ? "Superuser" : "OrdinaryRole");
                         });

TEST_P(DuplicateDb, CopiesDumpAsTheirSources)
{
    std::string noDump;
    if (db().pgDumpProgram(&noDump).isEmpty())
        GTEST_SKIP() << noDump;
    // The schema names are lower case letters and underscores, so pg_dump writes them without
    // quotes and this prefix matches its text.
    const QString p = src + QLatin1Char('.');
    struct Copy
    {
        TBrowserKind kind;
        QString name;
        quint32 oid;
    };
    // The enum is not copied. Functions, domain, composite type and table keep using the source's,
    // so no entry depends on another and their order is free.
    QList<Copy> copies = {
        {bkFunction, Q("f"), oidOf(p + Q("f(integer, ") + p + Q("mood[])"))},
        {bkFunction, Q("f"), oidOf(p + Q("f(integer)"))},
        {bkFunction, Q("p"), oidOf(p + Q("p(integer)"))},
        {bkTgFunction, Q("tg"), oidOf(p + Q("tg()"))},
        {bkDomain, Q("d"), 0},
        {bkDomain, Q("nums"), 0},
        {bkCompType, Q("ct"), 0},
        {bkSequence, Q("sq"), 0},
        {bkTable, Q("t"), 0},
    };
    if (c.serverVersion() >= 140000)
        copies << Copy{bkFunction, Q("atomic"), oidOf(p + Q("atomic(integer)"))};
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.name.toStdString());
        const TApplyOutcome outcome = duplicate(copy.kind, copy.name, copy.name, copy.oid);
        ASSERT_TRUE(outcome.committed()) << outcome.message().toStdString();
    }
    // The copies under the same names in the target: its dump is the source's without the
    // enum, its schema's name in place of the source's for the objects themselves.
    QStringList expected = lines(DdlFixture::dumpSchema(db().name(), src));
    // The enum has no copy, so its lines are taken out of the source's dump. Each is removed once
    // only: a line such as ); also closes other statements, and those must stay. The owner line is
    // matched by its start, since the role's name follows.
    for (const QString& enumLine : {Q("CREATE TYPE ") + p + Q("mood AS ENUM ("), Q("    'happy',"), Q("    'sad'"), Q(");"),
                                    Q("ALTER TYPE ") + p + Q("mood OWNER TO ")}) {
        const auto it = std::find_if(expected.begin(), expected.end(), [&](const QString& l) {
            return l == enumLine || (enumLine.startsWith(QLatin1String("ALTER")) && l.startsWith(enumLine));
        });
        // A line that is not found stops the test here, because erasing end() would be undefined.
        ASSERT_NE(it, expected.end()) << enumLine.toStdString();
        expected.erase(it);
    }
    QStringList actual = lines(DdlFixture::dumpSchema(db().name(), tgt));
    for (QString& l : actual) {
        // Names in the copies now read as the source's. References to the enum named the source
        // already and are not touched.
        l.replace(tgt + QLatin1Char('.'), p);
    }
    // Renaming can change where a line sorts, so the list is sorted again before it is compared.
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected) << DdlFixture::firstDifference(expected.join(QLatin1Char('\n')),
                                                                actual.join(QLatin1Char('\n')));
}

TEST_P(DuplicateDb, ASequenceCopyHandsOutTheSourcesNextValue)
{
    ASSERT_TRUE(duplicate(bkSequence, Q("sq"), Q("sq copy")).committed());
    // The copy is asked first, then the source, both on the connection that drew from the source
    // earlier.
    const QString copyNext = value(QStringLiteral("select nextval('%1.\"sq copy\"')").arg(quoteIdent(tgt)));
    EXPECT_EQ(copyNext, value(QStringLiteral("select nextval('%1.sq')").arg(quoteIdent(src))));
    // 7 and 12 were drawn in SetUp, so the next is 12 + 5 = 17. With cache 2 the server had stored
    // 12 as the last value, and both were used up by the same session.
    EXPECT_EQ(copyNext, Q("17"));
    // In pg_depend, types a and i tie a sequence to a column. None may exist for the copy, or
    // dropping that column would take the sequence with it.
    EXPECT_EQ(value(QStringLiteral("select count(*) from pg_depend d join pg_class c on c.oid = d.objid"
                                   " where c.relname = 'sq copy' and d.deptype in ('a', 'i')")),
              Q("0"));
}

TEST_P(DuplicateDb, ACopyOntoAnExistingFunctionIsRefusedAndLeavesIt)
{
    // Same name and argument type as the source's f(integer), but another answer: 42, where the
    // source would give back its argument.
    c.exec(QStringLiteral("create function %1.f(a integer) returns integer language sql as 'select 42'").arg(quoteIdent(tgt)));
    const TApplyOutcome outcome = duplicate(bkFunction, Q("f"), Q("f"), oidOf(src + Q(".f(integer)")));
    EXPECT_EQ(outcome.status, TApplyOutcome::Failed);
    // Still 42, so the refused create changed nothing. The source's function would have answered
    // 1.
    EXPECT_EQ(value(QStringLiteral("select %1.f(1)").arg(quoteIdent(tgt))), Q("42"));
}

TEST_P(DuplicateDb, CopyDataCopiesEveryRow)
{
    ASSERT_TRUE(duplicate(bkTable, Q("t"), Q("it's t"), 0, true).committed());
    // Puts the whole table into one hash. Column a runs from 1 to 500 without repeats, so the
    // order is fixed, and the alias t makes the query the same for both tables.
    const QString sum = QStringLiteral("select md5(string_agg(t::text, ',' order by a)) from %1 t");
    EXPECT_EQ(value(sum.arg(quoteQualified(tgt, Q("it's t")))), value(sum.arg(quoteQualified(src, Q("t")))));
}

TEST_P(DuplicateDb, TheTargetListShowsTheSchemasAndNoBackupsOrCatalogs)
{
    // Runs once for each role, hence the if not exists. The superuser owns these schemas, so the
    // ordinary role's run expects schemas that are not its own.
    db().execSuper(QStringLiteral("create schema if not exists \"Zeta\"; create schema if not exists backup_zeta_x;"
                                  " create schema if not exists zeta_x"));
    const QStringList names = LoadTargetSchemas(c);
    EXPECT_TRUE(names.contains(Q("Zeta")));
    EXPECT_TRUE(names.contains(src));
    EXPECT_TRUE(names.contains(Q("zeta_x")));
    // Only a name that starts with backup is missing; zeta_x, which shares the rest of it, stays
    // in the list.
    EXPECT_FALSE(names.contains(Q("backup_zeta_x")));
    for (const QString& n : names)
        EXPECT_FALSE(n.startsWith(Q("pg_")) || n == Q("information_schema")) << n.toStdString();
}

TEST(DuplicateDbSchemas, ASchemaWithCapitalsIsCopiedWithItsOwnerAndComment)
{
    PgConnection c = db().connectSuper();
    // The copy is dropped without cascade because it holds no objects: duplicating a schema makes
    // the schema, its owner and its comment.
    c.exec(QStringLiteral("drop schema if exists \"Sales\" cascade; drop schema if exists \"Sales copy\";"
                          " create schema \"Sales\" authorization %1; comment on schema \"Sales\" is 'it''s sales'")
               .arg(quoteIdent(user())));
    // A schema is found by its name alone, so the target's schema stays empty, here and in the
    // inputs below.
    TEditorTarget t;
    t.name = Q("Sales");
    const QStringList list = BuildDuplicateScript(LoadDuplicateSource(c, bkSchema, t), {QString(), Q("Sales copy"), false});
    ASSERT_TRUE(ApplyScriptText(c, list.join(QString())).committed());
    // Owner and comment come back as one text. In SQL a null on either side makes the whole null,
    // so a lost comment fails the comparison too.
    EXPECT_EQ(c.query(QStringLiteral("select pg_get_userbyid(nspowner) || ' ' || obj_description(oid, 'pg_namespace')"
                                     " from pg_namespace where nspname = 'Sales copy'"))
                  .value(0, 0),
              user() + Q(" it's sales"));
}

} // namespace
