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

class CompTypeEditorDb : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        schema = QStringLiteral("ct db %1").arg(++counter);
        const bool super = GetParam();
        db().execSuper(QStringLiteral("create schema %1 authorization %2")
                           .arg(quoteIdent(schema), quoteIdent(super ? db().superParams().user : db().userParams().user)));
        connection = super ? db().connectSuper() : db().connectUser();
        connection.exec(QStringLiteral("create type %1.t as (a integer, b numeric(10,2)[], c text collate \"C\");"
                                       " comment on type %1.t is 'the type'; comment on column %1.t.c is 'cc';"
                                       " revoke usage on type %1.t from public; grant usage on type %1.t to %2;")
                            .arg(quoteIdent(schema), quoteIdent(db().userParams().user)));
    }
    void TearDown() override
    {
        connection.close();
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(schema)));
    }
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
    EXPECT_THROW(BuildCompTypeScript(edited, loaded, 1), TCompileRefusal);

    edited = loaded;
    edited.attributes[0].name = QStringLiteral("a\"2");
    edited.attributes << TCompTypeAttribute{QStringLiteral("d"), QStringLiteral("varchar"), 4, 0, 0, 0, {}, {}, {}};
    edited.attributes.removeAt(1);
    const TApplyOutcome out = ApplyScriptText(connection, BuildCompTypeScript(edited, loaded, 1).join(QString()));
    ASSERT_TRUE(out.committed()) << out.message().toStdString();
    QString expected = before;
    expected.replace(QStringLiteral("a integer, b numeric(10,2)[], c text cc"),
                     QStringLiteral("a\"2 integer, c text cc, d character varying(4)"));
    EXPECT_EQ(facts(), expected) << "grants and comments stay, the rest as edited";
}

TEST_P(CompTypeEditorDb, UnusedTypeIsRecreatedWithItsGrantsAndComments)
{
    const TCompTypeModel loaded = LoadCompType(connection, schema, QStringLiteral("t"));
    const QString before = facts();
    TCompTypeModel edited = loaded;
    edited.attributes.swapItemsAt(0, 1);
    const TApplyOutcome out = ApplyScriptText(connection, BuildCompTypeScript(edited, loaded, 1).join(QString()));
    ASSERT_TRUE(out.committed()) << out.message().toStdString();
    QString expected = before;
    expected.replace(QStringLiteral("a integer, b numeric(10,2)[]"), QStringLiteral("b numeric(10,2)[], a integer"));
    EXPECT_EQ(facts(), expected);
}

INSTANTIATE_TEST_SUITE_P(Logins, CompTypeEditorDb, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("superuser") : std::string("ordinary");
                         });
