// The sequence editor's loader and statements on the real server, as the superuser and as an
// ordinary login in a schema of its own: the position it shows, what an edit leaves of it, a
// descending sequence, a sequence the login may not read, dependencies, temporary sequences.
#include "platform/pg/PgQuote.h"
#include "sql/uApplyScript.h"
#include "sql/uSequenceEditor.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Each case creates a sequence, reads it with LoadSequence, changes a copy of the loaded model,
// runs the script that BuildSequenceScript derives from the two models, and asks the server again
// what the edit did. The fixture holds the schema name and the connection of the login under test,
// and SetUp has to fill both before the helpers can build SQL from them. A last case outside the
// fixture looks at a sequence that the ordinary login can find but not read.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

class SequenceEditorDb : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The counter lives as long as the process, so no two cases share a name. The blank and
        // the capital in "Seq 1" make every unquoted use of it fail.
        static int counter = 0;
        schema = QStringLiteral("Seq %1").arg(++counter);
        const QString owner = GetParam() ? db().superParams().user : db().userParams().user;
        // The superuser creates the schema, but the login under test owns it and so may create
        // objects there.
        db().execSuper(QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(schema), quoteIdent(owner)));
        connection = GetParam() ? db().connectSuper() : db().connectUser();
    }
    void TearDown() override
    {
        // Closing first ends the session, and with it any lock that could hold up the drop.
        connection.close();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }
    void run(const QString& sql) { connection.exec(QString(sql).arg(quoteIdent(schema))); }
    QString value(const QString& sql) { return connection.query(QString(sql).arg(quoteIdent(schema))).value(0, 0); }
    void apply(const QStringList& script)
    {
        // The pieces are joined with nothing between them, so each has to bring its own separator.
        const TApplyOutcome outcome = ApplyScriptText(connection, script.join(QString()));
        ASSERT_TRUE(outcome.committed()) << outcome.message().toStdString() << "\n"
                                         << script.join(QString()).toStdString();
    }

    QString schema;
    PgConnection connection;
};

} // namespace

TEST_P(SequenceEditorDb, AnIncrementOnlyEditKeepsWhereTheSequenceStands)
{
    run(QStringLiteral("create sequence %1.\"Mixed\"\"s\""));
    // nextval takes the name as text and parses it as an identifier, so it is quoted twice: for
    // schema "Seq 1" the literal is '"Seq 1"."Mixed""s"'.
    const QString relation = quoteLiteral(quoteIdent(schema) + QStringLiteral(".\"Mixed\"\"s\""));
    for (int k = 0; k < 3; ++k)
        connection.exec(QStringLiteral("select nextval(%1)").arg(relation));
    const TSequenceModel loaded = LoadSequence(connection, schema, QStringLiteral("Mixed\"s"), false);
    EXPECT_EQ(loaded.start, QStringLiteral("4")); // nextval would give 4, not last_value 3
    EXPECT_TRUE(loaded.canRead);
    EXPECT_EQ(loaded.maxValue, QStringLiteral("9223372036854775807"));
    TSequenceModel edited = loaded;
    edited.increment = QStringLiteral("5");
    apply(BuildSequenceScript(edited, loaded, 1));
    // Three calls left last_value at 3, and 3 + 5 = 8. A script that also wrote the shown start
    // back would make this 4.
    EXPECT_EQ(connection.query(QStringLiteral("select nextval(%1)").arg(relation)).value(0, 0), QStringLiteral("8"));
}

TEST_P(SequenceEditorDb, ADescendingSequenceCompilesUnchangedAndTakesAnEdit)
{
    run(QStringLiteral("create sequence %1.d increment -1"));
    const TSequenceModel loaded = LoadSequence(connection, schema, QStringLiteral("d"), false);
    EXPECT_EQ(loaded.start, QStringLiteral("-1"));
    EXPECT_EQ(loaded.maxValue, QStringLiteral("-1"));
    EXPECT_TRUE(BuildSequenceScript(loaded, loaded, 1).isEmpty());
    TSequenceModel edited = loaded;
    edited.cache = QStringLiteral("5");
    apply(BuildSequenceScript(edited, loaded, 1));
    // The sequence was never called, so its first value is still due after the cache edit.
    EXPECT_EQ(value(QStringLiteral("select nextval('%1.d'::text)")), QStringLiteral("-1"));
    EXPECT_EQ(LoadSequence(connection, schema, QStringLiteral("d"), false).cache, QStringLiteral("5"));
}

TEST_P(SequenceEditorDb, ANewSequenceWithoutBoundsCreatesAndAMissingOneIsNotFound)
{
    TSequenceModel m;
    m.schema = schema;
    m.name = QStringLiteral("Sales");
    m.start = QStringLiteral("11");
    m.increment = QStringLiteral("1");
    m.minValue = QStringLiteral("1");
    m.cache = QStringLiteral("1");
    // A new sequence is passed with an empty old model and 0, an edit with the loaded model and 1.
    // The maximum stays empty here.
    apply(BuildSequenceScript(m, TSequenceModel{}, 0));
    for (int k = 0; k < 12; ++k)
        run(QStringLiteral("select nextval('%1.\"Sales\"'::text)"));
    // Twelve calls from 11 hand out 11 to 22, so 23 is next.
    EXPECT_EQ(LoadSequence(connection, schema, QStringLiteral("Sales"), false).start, QStringLiteral("23"));
    EXPECT_THROW(LoadSequence(connection, schema, QStringLiteral("sales"), false), TObjectNotFound);
}

TEST_P(SequenceEditorDb, DependenciesAreTheColumnsThatCallOrOwnIt)
{
    // The serial column both owns t_id_seq and calls it in its default, yet it is expected as one
    // row; the plain column a is not listed.
    run(QStringLiteral("create table %1.t (a int, id serial); create table %1.u (x bigint default nextval('%1.t_id_seq'::regclass))"));
    run(QStringLiteral("create view %1.v as select * from %1.u; alter view %1.v alter column x set default nextval('%1.t_id_seq'::regclass)"));
    const QList<QStringList> rows = LoadSequenceDependencies(connection, schema, QStringLiteral("t_id_seq"), false);
    EXPECT_EQ(rows, (QList<QStringList>{{QStringLiteral("Tables"), QStringLiteral("t"), QStringLiteral("id")},
                                        {QStringLiteral("Tables"), QStringLiteral("u"), QStringLiteral("x")},
                                        {QStringLiteral("Views"), QStringLiteral("v"), QStringLiteral("x")}}));
}

TEST_P(SequenceEditorDb, ATemporarySequenceIsFoundInThisSessionsSchema)
{
    TSequenceModel m;
    m.schema = schema;
    m.name = QStringLiteral("t\"mp");
    m.temporary = true;
    m.increment = QStringLiteral("3");
    m.description = QStringLiteral("temp");
    apply(BuildSequenceScript(m, TSequenceModel{}, 0));
    const TSequenceModel loaded = LoadSequence(connection, schema, m.name, true);
    EXPECT_EQ(loaded.increment, QStringLiteral("3"));
    EXPECT_EQ(loaded.description, QStringLiteral("temp"));
    // The model keeps the schema it was asked for, not the session's temporary one.
    EXPECT_EQ(loaded.schema, schema);
    TSequenceModel edited = loaded;
    edited.name = QStringLiteral("t2");
    edited.minValue = QStringLiteral("-5");
    apply(BuildSequenceScript(edited, loaded, 1));
    EXPECT_EQ(LoadSequence(connection, schema, QStringLiteral("t2"), true).minValue, QStringLiteral("-5"));
    // Without the temporary flag the lookup does not fall back to the session's own sequence.
    EXPECT_THROW(LoadSequence(connection, schema, QStringLiteral("t2"), false), TObjectNotFound);
}

INSTANTIATE_TEST_SUITE_P(Logins, SequenceEditorDb, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "superuser" : "ordinary");
                         });

TEST(SequenceEditorDbUnread, ASequenceTheLoginMayNotReadHasNoNextValue)
{
    // Usage on the schema lets the login name the sequence, but no right on the sequence itself is
    // granted. The position is therefore empty, while the increment is still loaded.
    db().execSuper(QStringLiteral("create schema unread; create sequence unread.s; grant usage on schema unread to %1")
                       .arg(quoteIdent(db().userParams().user)));
    PgConnection connection = db().connectUser();
    const TSequenceModel m = LoadSequence(connection, QStringLiteral("unread"), QStringLiteral("s"), false);
    EXPECT_FALSE(m.canRead);
    EXPECT_TRUE(m.start.isEmpty());
    EXPECT_EQ(m.increment, QStringLiteral("1"));
    connection.close();
    db().execSuper(QStringLiteral("drop schema unread cascade"));
}
