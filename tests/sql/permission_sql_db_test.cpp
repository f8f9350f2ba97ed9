// The permission grid's query on the real server: a cell shows what the role itself holds, and
// the statement of each double-click moves exactly that cell.
#include "sql/uApplyScript.h"
#include "sql/uPermissionSql.h"

#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Every fixture and helper here works through this one shared instance, so both logins meet the
// same database and server.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

class PermissionSqlDb : public testing::TestWithParam<bool>
{
protected:
    // Runs once for both logins. The reader role has no login right and the member role has one,
    // which is what makes them show as Groups and Users; the member also belongs to the reader, so
    // a privilege that leaked through membership would be visible.
    static void SetUpTestSuite()
    {
        // Roles are shared by every database of the server: named after this test's database.
        role = db().name() + QStringLiteral("_reader");
        // The capital M survives only when the name is quoted, so a statement that leaves the role
        // unquoted would miss it.
        member = db().name() + QStringLiteral("_Member");
        db().execSuper(QStringLiteral("create role %1; create role %2 login in role %1")
                           .arg(quoteIdent(role), quoteIdent(member)));
    }
    static void TearDownTestSuite()
    {
        // PostgreSQL refuses to drop a role that still owns objects or holds privileges, so drop
        // owned has to run before the two drop role statements.
        db().execSuper(QStringLiteral("drop owned by %1, %2; drop role %2; drop role %1")
                           .arg(quoteIdent(role), quoteIdent(member)));
    }
    void SetUp() override
    {
        // The static counter outlives each fixture object, so each test gets a schema of its own.
        // The name carries double quotes: perm "1" becomes "perm ""1""" once quoted.
        static int counter = 0;
        schema = QStringLiteral("perm \"%1\"").arg(++counter);
        // The schema belongs to the login under test. That lets an ordinary role create the
        // objects below in it and grant on them.
        const QString owner = GetParam() ? db().superParams().user : db().userParams().user;
        db().execSuper(QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(schema), quoteIdent(owner)));
        connection = GetParam() ? db().connectSuper() : db().connectUser();
        // Created through the tested connection, so that login owns T and the owner assertions can
        // compare against connection.params().user.
        connection.exec(QStringLiteral("create table %1 (i int)").arg(quoteQualified(schema, "T")));
        connection.exec(QStringLiteral("create function %1(integer) returns int language sql as 'select 1'; "
                                       "create function %1(text) returns int language sql as 'select 2'")
                            .arg(quoteQualified(schema, "f")));
    }
    void TearDown() override
    {
        // The session is closed first, so that no lock it holds can keep the superuser's drop
        // waiting.
        connection.close();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }

    // Queries the server again on each call, so a caller sees the state after its last statement.
    // A missing role is a non-fatal failure, and the caller goes on with a default row.
    TPermissionRow rowOf(TPermissionObject object, const TPermissionTarget& target, const QString& name)
    {
        for (const TPermissionRow& r : LoadPermissionRows(connection, object, target))
            if (r.username == name)
                return r;
        ADD_FAILURE() << "no row for " << name.toStdString();
        return {};
    }
    void apply(const QString& statement)
    {
        // ASSERT_TRUE leaves this helper alone, not the calling test; a failed statement is
        // recorded and the test continues.
        const TApplyOutcome o = ApplyScriptText(connection, statement);
        ASSERT_TRUE(o.committed()) << o.message().toStdString();
    }
    quint32 oidOf(const QString& signature)
    {
        // The cast to regprocedure resolves a quoted, schema-qualified name with argument types to
        // exactly one overload, and raises an error when there is none.
        return connection.query(QStringLiteral("select cast(:s as regprocedure)::oid"), {{QStringLiteral("s"), signature}})
            .value(0, 0)
            .toUInt();
    }

    static QString role;
    static QString member;
    QString schema;
    PgConnection connection;
};
QString PermissionSqlDb::role;
QString PermissionSqlDb::member;

} // namespace

// Walks one cell through its full cycle and checks after each step that the other role's cell has
// not moved.
TEST_P(PermissionSqlDb, CellsStepThroughGrantGrantOptionAndRevoke)
{
    TPermissionTarget table;
    table.schema = schema;
    table.name = QStringLiteral("T");
    const QString owner = connection.params().user;
    EXPECT_EQ(rowOf(TPermissionObject::Table, table, owner).owner, QStringLiteral("S"));
    // The owner holds its privileges by default (an empty ACL).
    EXPECT_EQ(rowOf(TPermissionObject::Table, table, owner).values.first(), QStringLiteral("S"));
    EXPECT_EQ(rowOf(TPermissionObject::Table, table, role).tipo, QStringLiteral("Groups"));
    EXPECT_EQ(rowOf(TPermissionObject::Table, table, member).tipo, QStringLiteral("Users"));

    // The values expected after each double-click, starting from N: the grant shows S, the grant
    // option X and the revoke N again, which closes the circle.
    const QStringList steps = {QStringLiteral("S"), QStringLiteral("X"), QStringLiteral("N")};
    QString shown = rowOf(TPermissionObject::Table, table, role).values.first();
    EXPECT_EQ(shown, QStringLiteral("N"));
    for (const QString& expected : steps) {
        // The value just read from the grid goes back in as the current one, so each step depends
        // on the query having shown the previous step correctly.
        apply(PermissionStatement(TPermissionObject::Table, table, QStringLiteral("privilege_select"), shown, role));
        shown = rowOf(TPermissionObject::Table, table, role).values.first();
        EXPECT_EQ(shown, expected);
        // What the role holds through membership or PUBLIC is not the member's own.
        EXPECT_EQ(rowOf(TPermissionObject::Table, table, member).values.first(), QStringLiteral("N"));
    }
    // A grant to PUBLIC lets the role read the table, yet its cell must stay N because the grant
    // is not its own.
    apply(QStringLiteral("grant select on %1 to public").arg(quoteQualified(schema, "T")));
    EXPECT_EQ(rowOf(TPermissionObject::Table, table, role).values.first(), QStringLiteral("N"));
}

TEST_P(PermissionSqlDb, AnOverloadsCellsAreItsOwn)
{
    TPermissionTarget f;
    f.schema = schema;
    f.name = QStringLiteral("f");
    f.identityArguments = QStringLiteral("integer");
    f.oid = oidOf(quoteQualified(schema, "f") + QStringLiteral("(integer)"));
    // The copy keeps schema and name, so both the identity and the oid must be replaced for it to
    // point at the other overload.
    TPermissionTarget other = f;
    other.identityArguments = QStringLiteral("text");
    other.oid = oidOf(quoteQualified(schema, "f") + QStringLiteral("(text)"));

    apply(PermissionStatement(TPermissionObject::Function, f, QStringLiteral("privilege_execute"), QStringLiteral("N"),
                              role));
    EXPECT_EQ(rowOf(TPermissionObject::Function, f, role).values, QStringList({"S"}));
    // N here also shows that the execute right PostgreSQL gives PUBLIC on new functions is not
    // counted as the role's.
    EXPECT_EQ(rowOf(TPermissionObject::Function, other, role).values, QStringList({"N"}));
}

TEST_P(PermissionSqlDb, SchemaAndLanguageRows)
{
    TPermissionTarget s;
    // For a schema the name field holds the schema itself and the schema field stays empty.
    s.name = schema;
    // The role holds nothing yet, but passing S asks for the step after it, a grant with grant
    // option. Usage is the second cell, so the row reads N, X.
    apply(PermissionStatement(TPermissionObject::Schema, s, QStringLiteral("privilege_usage"), QStringLiteral("S"),
                              role));
    EXPECT_EQ(rowOf(TPermissionObject::Schema, s, role).values, QStringList({"N", "X"}));

    TPermissionTarget language;
    language.name = QStringLiteral("plpgsql");
    const QList<TPermissionRow> rows = LoadPermissionRows(connection, TPermissionObject::Language, language);
    ASSERT_FALSE(rows.isEmpty());
    for (const TPermissionRow& r : rows)
        EXPECT_FALSE(r.username.startsWith(QLatin1String("pg_")));
    // Groups come before users.
    EXPECT_EQ(rows.first().tipo, QStringLiteral("Groups"));
    // Checking the two ends is enough to find both kinds present, since the suite created one role
    // of each.
    EXPECT_EQ(rows.last().tipo, QStringLiteral("Users"));
}

INSTANTIATE_TEST_SUITE_P(Logins, PermissionSqlDb, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("superuser") : std::string("ordinary");
});
