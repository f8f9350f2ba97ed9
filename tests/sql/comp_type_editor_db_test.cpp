// The composite type editor's statements on the real server, as the superuser and as the
// ordinary role in a schema of its own: a type in use is altered in place with its grants and
// comments kept, a change only a re-creation could make is refused while something uses the
// type, and an unused type is re-created with its owner, grants and comments.
#include "platform/pg/PgQuote.h"
#include "sql/uApplyScript.h"
#include "sql/uCompositeTypeEditor.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The parameter chooses the login, true for the superuser. Each test works in a schema of its own,
// made in SetUp and dropped in TearDown, so a failed test leaves nothing for the next one.
class CompTypeEditorDb : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Static, so the number runs on across all tests of the process and no schema name is used
        // twice. The blanks in the name make every statement depend on proper quoting.
        static int counter = 0;
        schema = QStringLiteral("ct db %1").arg(++counter);
        const bool super = GetParam();
        // The superuser creates the schema but hands it to the login under test, which as its
        // owner may create types, functions and tables there.
        db().execSuper(QStringLiteral("create schema %1 authorization %2")
                           .arg(quoteIdent(schema), quoteIdent(super ? db().superParams().user : db().userParams().user)));
        connection = super ? db().connectSuper() : db().connectUser();
        // The revoke and grant give the type an explicit privilege list. With default privileges
        // typacl would be null, and facts() could not show whether grants survive.
        connection.exec(QStringLiteral("create type %1.t as (a integer, b numeric(10,2)[], c text collate \"C\");"
                                       " comment on type %1.t is 'the type'; comment on column %1.t.c is 'cc';"
                                       " revoke usage on type %1.t from public; grant usage on type %1.t to %2;")
                            .arg(quoteIdent(schema), quoteIdent(db().userParams().user)));
    }
    void TearDown() override
    {
        // Closed first, because a transaction still open here would hold locks on the schema's
        // objects and the drop would wait for them.
        connection.close();
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(schema)));
    }
    // Gives privileges, type comment and attributes as one string, such as "... | the type | a
    // integer, b numeric(10,2)[], c text cc". The coalesce calls are needed since one null would
    // make the whole string null. Dropped attributes stay in pg_attribute and must be filtered
    // out; ordering by attnum shows the real attribute order.
    QString facts()
    {
        return connection
            .query(QStringLiteral(
                       "select coalesce(t.typacl::text, '') || ' | ' || coalesce(obj_description(t.oid, 'pg_type'), '')"
                       " || ' | ' || (select string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod)"
                       " || coalesce(' ' || col_description(c.oid, a.attnum), ''), ', ' order by a.attnum)"
                       " from pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped)"
                       " from pg_class c join pg_type t on t.oid = c.reltype join pg_namespace n on n.oid = c.relnamespace"
                       " where n.nspname = :s and c.relname = 't'"),
                   {{QStringLiteral("s"), schema}})
            .value(0, 0);
    }

    QString schema;
    PgConnection connection;
};

} // namespace

TEST_P(CompTypeEditorDb, InUseTypeIsAlteredInPlaceOrRefused)
{
    // The function only uses the type while the table stores it, hence two dependents but one
    // entry in storedIn below. Both must exist before the type is loaded.
    connection.exec(QStringLiteral("create function %1.f(%1.t) returns int language sql as 'select 1';"
                                   " create table %1.tab (x %1.t)")
                        .arg(quoteIdent(schema)));
    const TCompTypeModel loaded = LoadCompType(connection, schema, QStringLiteral("t"));
    ASSERT_EQ(loaded.attributes.size(), 3);
    EXPECT_EQ(loaded.attributes[1].typeText, QStringLiteral("numeric(10,2)[]"));
    EXPECT_EQ(loaded.attributes[1].size, 10);
    EXPECT_EQ(loaded.attributes[2].collation, QStringLiteral(" collate \"C\""));
    EXPECT_EQ(loaded.storedIn.size(), 1) << loaded.storedIn.join(", ").toStdString();
    EXPECT_EQ(loaded.dependents.size(), 2) << loaded.dependents.join(", ").toStdString();
    const QString before = facts();

    TCompTypeModel edited = loaded;
    edited.attributes[0].type = QStringLiteral("bigint");
    // The builder gets no connection, so this refusal comes from the loaded lists alone and the
    // server is never asked.
    EXPECT_THROW(BuildCompTypeScript(edited, loaded, 1), TCompileRefusal);

    // Starts over from the loaded model, as the bigint left in edited would cause the refusal
    // again.
    edited = loaded;
    edited.attributes[0].name = QStringLiteral("a\"2");
    edited.attributes << TCompTypeAttribute{QStringLiteral("d"), QStringLiteral("varchar"), 4, 0, 0, 0, {}, {}, {}};
    // After the append the rows are a"2, b, c and d; taking out index 1 drops b and leaves the new
    // d last, where ALTER TYPE can add it.
    edited.attributes.removeAt(1);
    const TApplyOutcome out = ApplyScriptText(connection, BuildCompTypeScript(edited, loaded, 1).join(QString()));
    ASSERT_TRUE(out.committed()) << out.message().toStdString();
    QString expected = before;
    // Only the attribute part is replaced, so privileges and comments must match what was read
    // before. Should that part not be found, expected stays as it was and the comparison fails.
    expected.replace(QStringLiteral("a integer, b numeric(10,2)[], c text cc"),
                     QStringLiteral("a\"2 integer, c text cc, d character varying(4)"));
    EXPECT_EQ(facts(), expected) << "grants and comments stay, the rest as edited";
}

TEST_P(CompTypeEditorDb, UnusedTypeIsRecreatedWithItsGrantsAndComments)
{
    const TCompTypeModel loaded = LoadCompType(connection, schema, QStringLiteral("t"));
    const QString before = facts();
    TCompTypeModel edited = loaded;
    // No function or table uses the type here, so swapping two attributes leads to a drop and
    // re-creation. The drop takes grants and comments with it, and the script has to restore them.
    edited.attributes.swapItemsAt(0, 1);
    const TApplyOutcome out = ApplyScriptText(connection, BuildCompTypeScript(edited, loaded, 1).join(QString()));
    ASSERT_TRUE(out.committed()) << out.message().toStdString();
    QString expected = before;
    expected.replace(QStringLiteral("a integer, b numeric(10,2)[]"), QStringLiteral("b numeric(10,2)[], a integer"));
    EXPECT_EQ(facts(), expected);
}

// An attribute with a collation, retyped: the collation stays with a type that takes one; a
// domain over a type that takes none is refused by the server and nothing changes.
TEST_P(CompTypeEditorDb, RetypedAttributeKeepsItsCollation)
{
    connection.exec(QStringLiteral("create domain %1.short_text as varchar(8); create domain %1.num as integer")
                        .arg(quoteIdent(schema)));
    // Reads type and collation of c from the catalog. format_type may put the schema before a
    // domain, and the regular expression cuts it off. The name is quoted twice, as an identifier
    // for regclass to parse and then as a literal around it.
    const QString attributeSql = QStringLiteral(
        "select regexp_replace(format_type(a.atttypid, a.atttypmod), '^.*\\.', '') || coalesce(' ' || co.collname, '')"
        " from pg_attribute a"
        " left join pg_collation co on co.oid = a.attcollation and a.attcollation <> 100"
        " where a.attrelid = %1::regclass and a.attname = 'c'")
                                     .arg(quoteLiteral(quoteQualified(schema, QStringLiteral("t"))));
    // The cases build on each other and their order matters: each retypes what the one before left
    // behind. After num is refused c is still short_text, and integer then starts from there.
    const struct
    {
        const char* type;
        int size;
        bool applies;
        const char* after;
    } cases[] = {
        {"varchar", 20, true, "character varying(20) C"},
        {"short_text", 0, true, "short_text C"},
        {"num", 0, false, "short_text C"},
        {"integer", 0, true, "integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Loaded anew each round, because the builder compares with the attribute as it now stands
        // on the server.
        const TCompTypeModel loaded = LoadCompType(connection, schema, QStringLiteral("t"));
        TCompTypeModel edited = loaded;
        const QString type = QString::fromLatin1(c.type);
        // The domains are named with the test's schema, the built-in types without one.
        edited.attributes[2].type = type.startsWith(QLatin1String("short")) || type == QLatin1String("num")
                                        ? quoteQualified(schema, type)
                                        : type;
        edited.attributes[2].size = c.size;
        const TApplyOutcome out = ApplyScriptText(connection, BuildCompTypeScript(edited, loaded, 1).join(QString()));
        // For num the script still carries collate "C", since the domain's name does not tell what
        // lies beneath it, and the server rejects that. Plain integer is known to take no
        // collation, so the clause is left out and the change applies.
        EXPECT_EQ(out.committed(), c.applies) << out.message().toStdString();
        EXPECT_EQ(connection.query(attributeSql).value(0, 0), QString::fromLatin1(c.after));
    }
}

INSTANTIATE_TEST_SUITE_P(Logins, CompTypeEditorDb, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names.
                             return info.param ? std::string("superuser") : std::string("ordinary");
                         });
