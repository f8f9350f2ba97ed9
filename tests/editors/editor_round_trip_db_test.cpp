// Every editor kind's round trip over real objects (tests/support/EditorRoundTrip.h), as the
// superuser and as an ordinary login working in a schema of its own. A kind adds its rows here.
#include "support/EditorRoundTrip.h"
#include "support/ExampleEditor.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

TEditorTarget named(const QString& name)
{
    TEditorTarget t;
    t.name = name;
    return t;
}

QString commentOnSchema(const TExampleSchemaModel& m)
{
    return QStringLiteral("schema ") + quoteIdent(m.name);
}

TRoundTripCase withCleanup(TRoundTripCase c, const QString& cleanup)
{
    c.cleanup = cleanup;
    return c;
}

const QList<TRoundTripCase>& cases()
{
    static const QList<TRoundTripCase> list = {
        withCleanup(RoundTrip<TExampleSchemaModel>(
            QStringLiteral("exampleRenameAndComment"), QStringLiteral("create schema \"x; drop table t\""),
            {LoadExampleSchema, BuildExampleSchemaScript, BuildExampleSchemaDDL, commentOnSchema, {}},
            named(QStringLiteral("x; drop table t")),
            [](TExampleSchemaModel& m) {
                m.name = QStringLiteral("a\"b");
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop schema \"a\"\"b\"")),
                    QStringLiteral("drop schema if exists \"a\"\"b\"; drop schema if exists \"x; drop table t\"")),
    };
    return list;
}

struct Param
{
    int index;
    bool super;
};

class EditorRoundTripDb : public testing::TestWithParam<Param>
{
protected:
    // The ordinary login may create schemas in this test's own database.
    static void SetUpTestSuite()
    {
        db().execSuper(QStringLiteral("grant create on database %1 to %2")
                           .arg(quoteIdent(db().name()), quoteIdent(db().userParams().user)));
    }
};

} // namespace

TEST_P(EditorRoundTripDb, LoadEditApplyLoadReplay)
{
    const TRoundTripCase& c = cases().at(GetParam().index);
    static int counter = 0;
    const QString schema = QStringLiteral("rt %1").arg(++counter);
    const QString owner = GetParam().super ? db().superParams().user : db().userParams().user;
    db().execSuper(QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(schema), quoteIdent(owner)));
    PgConnection connection = GetParam().super ? db().connectSuper() : db().connectUser();
    // The login makes the case's objects itself: it owns them as a user owns what it edits.
    if (!c.setup.isEmpty())
        connection.exec(QString(c.setup).arg(quoteIdent(schema)));
    c.run(connection, schema);
    connection.close();
    db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    if (!c.cleanup.isEmpty())
        db().execSuper(c.cleanup);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditorRoundTripDb,
                         testing::ValuesIn([] {
                             std::vector<Param> params;
                             for (int k = 0; k < cases().size(); ++k)
                                 for (bool super : {true, false})
                                     params.push_back({k, super});
                             return params;
                         }()),
                         [](const testing::TestParamInfo<Param>& info) {
                             return cases().at(info.param.index).name.toStdString()
                                    + (info.param.super ? "_superuser" : "_ordinary");
                         });
