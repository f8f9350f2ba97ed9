// The workspace's object statements as text: one table over the kinds, the cascade choice and
// code control, hostile names included.
#include "sql/uObjectStatements.h"

#include <gtest/gtest.h>

namespace {

// Checks the generated SQL and the question texts as strings, with no server. Small helpers build
// rows and contexts, and a table of DropCase entries pairs a kind, a row and a context with the
// exact statements expected. One parameterized body runs DropStatements over that table, and two
// plain tests cover the trigger state, reindex and truncate statements and the questions.
// Comparison is exact down to spaces, semicolons and carriage returns, so a change in the
// generated wording has to be made here as well.
TObjectRow row(const char* name, const char* table = "")
{
    TObjectRow r;
    r.name = QString::fromUtf8(name);
    r.table = QString::fromUtf8(table);
    return r;
}

// The identity text stands between the parentheses as given: "integer, text" gives (integer, text)
// and an empty one gives (). The procedure flag turns drop function into drop procedure.
TObjectRow routine(const char* name, const char* identity, bool procedure = false)
{
    TObjectRow r = row(name);
    r.identityArguments = QString::fromUtf8(identity);
    r.procedure = procedure;
    return r;
}

// Both flags are off unless a case asks for them. The backup schema follows from the name, so "S"
// gives backup_S, the schema the code control statements address.
TStatementContext context(const char* schema, bool cascade = false, bool codeControl = false)
{
    TStatementContext c;
    c.schema = QString::fromUtf8(schema);
    c.backupSchema = QStringLiteral("backup_") + c.schema;
    c.cascade = cascade;
    c.codeControl = codeControl;
    return c;
}

// The selected-objects variant: several rows in one script.
TStatementContext several(TStatementContext c)
{
    // The context arrives by value, so the flag can be laid over another helper's result:
    // several(context("S", true)) has both cascade and several set.
    c.several = true;
    return c;
}

// One row of the table: the input to DropStatements and the result it must give.
struct DropCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    TBrowserKind kind;
    TObjectRow row;
    TStatementContext context;
    // One entry for each statement, in the order they must run: the object itself first, then its
    // backup copy, then the control rows.
    QStringList statements;
};

// Adds nothing of its own; it only binds the parameter type to the test.
class DropStatementsTest : public testing::TestWithParam<DropCase>
{
};

// Builds the expected delete for one control table. The arguments go in unescaped, so the caller
// passes the name as it reads inside a literal: it's must come as it''s. The last argument is the
// subquery that looks for an object of that kind and name; the delete takes effect only when it
// finds none. All five values are filled in by one arg() call, so a percent sign in one of them is
// not taken for a placeholder.
QString controlDelete(const char* table, const char* type, const char* schema, const char* name, const QString& rest)
{
    return QStringLiteral("delete from \"%1\".\"%2\" \r where object_type = '%3' \r   and object_name = '%4' \r"
                          "   and not exists (%5); \r")
        .arg(QString::fromUtf8(schema), QString::fromLatin1(table), QString::fromLatin1(type),
             QString::fromUtf8(name), rest);
}

// Finds the schema by a literal, not an identifier, because the name is compared with catalog
// text. It is fixed to S, so the controlled cases use that schema.
const QString kNs = QStringLiteral("(select oid from pg_namespace where nspname = 'S')");

} // namespace

TEST_P(DropStatementsTest, Statements)
{
    const DropCase& c = GetParam();
    // List equality covers the number of statements and their order as well as the text.
    EXPECT_EQ(DropStatements(c.kind, c.row, c.context), c.statements);
}

// The cascade choice does not reach every kind: with it set, the foreign key still ends in
// restrict and the sequence has no suffix, while the primary key takes cascade. Roles, users,
// schemas and languages are named without a schema, and a user is dropped as a role. With several
// rows, if exists is added only together with cascade: child becomes drop table if exists
// "S"."child" cascade, but t without cascade stays a plain drop. A primary key has no if exists
// even then, and several languages lose their cascade.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DropStatementsTest,
    testing::Values(
        DropCase{"tableCascade", bkTable, row("orders"), context("sales", true),
                 {QStringLiteral("drop table \"sales\".\"orders\" cascade;")}},
        DropCase{"hostileTable", bkTable, row("x; drop table t"), context("a\"b"),
                 {QStringLiteral("drop table \"a\"\"b\".\"x; drop table t\";")}},
        DropCase{"temporaryTable", bkTable,
                 [] {
                     // row() has no argument for this flag, so a lambda called on the spot sets
                     // it. The expected text then uses pg_temp, the session's temporary schema, in
                     // place of S.
                     TObjectRow r = row("t");
                     r.temporary = true;
                     return r;
                 }(),
                 context("S"), {QStringLiteral("drop table pg_temp.\"t\";")}},
        DropCase{"view", bkView, row("v"), context("S", true), {QStringLiteral("drop view \"S\".\"v\" cascade;\r")}},
        DropCase{"trigger", bkTrigger, row("MyTrig", "T a"), context("S"),
                 {QStringLiteral("drop trigger \"MyTrig\" on \"S\".\"T a\";\r")}},
        DropCase{"function", bkFunction, routine("f", "integer, text"), context("S"),
                 {QStringLiteral("drop function \"S\".\"f\"(integer, text);\r")}},
        DropCase{"procedure", bkFunction, routine("p", "a integer", true), context("S"),
                 {QStringLiteral("drop procedure \"S\".\"p\"(a integer);\r")}},
        DropCase{"triggerFunction", bkTgFunction, routine("tg", ""), context("S"),
                 {QStringLiteral("drop function \"S\".\"tg\"();\r")}},
        DropCase{"primaryKeyCascade", bkPrimaryKey, row("pk", "t"), context("S", true),
                 {QStringLiteral("alter table \"S\".\"t\" \r drop constraint \"pk\" cascade;")}},
        DropCase{"foreignKey", bkForeignKey, row("fk", "t"), context("S", true),
                 {QStringLiteral("alter table \"S\".\"t\" \r drop constraint \"fk\" restrict;")}},
        DropCase{"constraintIndex", bkIndex,
                 [] {
                     // This flag sends the drop through the table: constraint u is dropped from t
                     // and its index goes with it. Without the flag, as in the plainIndex case,
                     // the index is dropped by its own name and the table does not appear in the
                     // text.
                     TObjectRow r = row("u", "t");
                     r.constraintIndex = true;
                     return r;
                 }(),
                 context("S"), {QStringLiteral("alter table \"S\".\"t\" \r drop constraint \"u\" restrict;")}},
        DropCase{"plainIndex", bkIndex, row("i", "t"), context("S"), {QStringLiteral("drop index \"S\".\"i\";")}},
        DropCase{"check", bkCheck, row("chk_x", "b"), context("S"),
                 {QStringLiteral("alter table \"S\".\"b\" \r drop constraint \"chk_x\" restrict;")}},
        DropCase{"rule", bkRule, row("r", "v"), context("S"), {QStringLiteral("drop rule \"r\" on \"S\".\"v\";")}},
        DropCase{"domainCascade", bkDomain, row("d"), context("S", true),
                 {QStringLiteral("drop domain \"S\".\"d\" cascade;")}},
        DropCase{"sequenceIgnoresCascade", bkSequence, row("s"), context("S", true),
                 {QStringLiteral("drop sequence \"S\".\"s\";")}},
        DropCase{"compositeType", bkCompType, row("c"), context("S", true),
                 {QStringLiteral("drop type \"S\".\"c\" cascade;")}},
        DropCase{"role", bkRole, row("Ro\"le"), context("S"), {QStringLiteral("drop role \"Ro\"\"le\";")}},
        DropCase{"user", bkUser, row("u"), context("S"), {QStringLiteral("drop role \"u\";")}},
        DropCase{"schema", bkSchema, row("Sales"), context("S", true), {QStringLiteral("drop schema \"Sales\" cascade;")}},
        DropCase{"languageCascade", bkLanguage, row("plperl"), context("S", true),
                 {QStringLiteral("drop language \"plperl\" cascade;")}},
        // Several languages are dropped one by one without cascade, whatever the item said.
        DropCase{"severalLanguagesNeverCascade", bkLanguage, row("plperl"), several(context("S", true)),
                 {QStringLiteral("drop language \"plperl\";")}},
        // An earlier row's cascade may have taken this one: the script goes on.
        DropCase{"severalTablesCascade", bkTable, row("child"), several(context("S", true)),
                 {QStringLiteral("drop table if exists \"S\".\"child\" cascade;")}},
        DropCase{"severalTablesWithoutCascade", bkTable, row("t"), several(context("S")),
                 {QStringLiteral("drop table \"S\".\"t\";")}},
        DropCase{"severalDomainsCascade", bkDomain, row("d"), several(context("S", true)),
                 {QStringLiteral("drop domain if exists \"S\".\"d\" cascade;")}},
        DropCase{"severalPrimaryKeysCascade", bkPrimaryKey, row("pk", "t"), several(context("S", true)),
                 {QStringLiteral("alter table \"S\".\"t\" \r drop constraint \"pk\" cascade;")}},
        // Under code control: the backup copy when it exists, then the control rows once no
        // object of that kind and name remains.
        DropCase{"controlledFunction", bkFunction, routine("it's", "integer"), context("S", false, true),
                 {QStringLiteral("drop function \"S\".\"it's\"(integer);\r"),
                  QStringLiteral("--OBJECTS OF CODE CONTROL--\rdrop function if exists \"backup_S\".\"it's\"(integer);\r"),
                  controlDelete("xx_source_control", "function", "S", "it''s",
                                QStringLiteral("select 1 from pg_proc p where p.pronamespace = %1 and p.proname = "
                                               "'it''s' and p.prorettype <> 'trigger'::regtype and p.prokind <> 'a'")
                                    .arg(kNs)),
                  controlDelete("xx_source_control_hist", "function", "S", "it''s",
                                QStringLiteral("select 1 from pg_proc p where p.pronamespace = %1 and p.proname = "
                                               "'it''s' and p.prorettype <> 'trigger'::regtype and p.prokind <> 'a'")
                                    .arg(kNs))}},
        DropCase{"controlledTrigger", bkTrigger, row("MyTrig", "t"), context("S", false, true),
                 {QStringLiteral("drop trigger \"MyTrig\" on \"S\".\"t\";\r"),
                  QStringLiteral("--OBJECTS OF CODE CONTROL--\rdrop trigger if exists \"MyTrig\" on \"backup_S\".\"t\";\r"),
                  controlDelete("xx_source_control", "trigger", "S", "MyTrig",
                                QStringLiteral("select 1 from pg_trigger t join pg_class c on c.oid = t.tgrelid where "
                                               "c.relnamespace = %1 and t.tgname = 'MyTrig' and not t.tgisinternal")
                                    .arg(kNs)),
                  controlDelete("xx_source_control_hist", "trigger", "S", "MyTrig",
                                QStringLiteral("select 1 from pg_trigger t join pg_class c on c.oid = t.tgrelid where "
                                               "c.relnamespace = %1 and t.tgname = 'MyTrig' and not t.tgisinternal")
                                    .arg(kNs))}},
        DropCase{"controlledViewCascade", bkView, row("v"), context("S", true, true),
                 {QStringLiteral("drop view \"S\".\"v\" cascade;\r"),
                  QStringLiteral("--OBJECTS OF CODE CONTROL--\rdrop view if exists \"backup_S\".\"v\" cascade;\r"),
                  controlDelete("xx_source_control", "view", "S", "v",
                                QStringLiteral("select 1 from pg_class c where c.relnamespace = %1 and c.relname = "
                                               "'v' and c.relkind = 'v'")
                                    .arg(kNs)),
                  controlDelete("xx_source_control_hist", "view", "S", "v",
                                QStringLiteral("select 1 from pg_class c where c.relnamespace = %1 and c.relname = "
                                               "'v' and c.relkind = 'v'")
                                    .arg(kNs))}},
        // Code control leaves the other kinds alone.
        DropCase{"tableUnderCodeControl", bkTable, row("t"), context("S", false, true),
                 {QStringLiteral("drop table \"S\".\"t\";")}}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// These three builders share the quoting and pg_temp rules of the drops, but trigger states come
// as a list, while reindex and truncate give a single string.
TEST(ObjectStatements, TriggerStateReindexTruncate)
{
    // Without code control there is one statement, and the backup schema is not touched.
    EXPECT_EQ(TriggerStateStatements(row("MyTrig", "T"), false, context("S")),
              QStringList({"alter table \"S\".\"T\" disable trigger \"MyTrig\";\r"}));
    // Code control adds the same change for the backup schema. The carriage return after the
    // marker is essential: it ends the SQL comment, and without it the alter table would be part
    // of that comment and would not run.
    EXPECT_EQ(TriggerStateStatements(row("MyTrig", "T"), true, context("S", false, true)),
              QStringList({"alter table \"S\".\"T\" enable trigger \"MyTrig\";\r",
                           "--OBJECTS OF CODE CONTROL--\ralter table \"backup_S\".\"T\" enable trigger \"MyTrig\";\r"}));
    // The list's names as they are: " T " and "T" are two tables.
    EXPECT_EQ(TriggerStateStatements(row(" MyTrig", " T "), true, context("S")),
              QStringList({"alter table \"S\".\" T \" enable trigger \" MyTrig\";\r"}));
    // Only the index's name and schema are needed; the row carries no table.
    EXPECT_EQ(ReindexStatement(bkIndex, row("i x"), context("S")), QStringLiteral("reindex index \"S\".\"i x\";"));
    // A primary key shares its name with the index behind it, so the statement addresses an index,
    // not a constraint.
    EXPECT_EQ(ReindexStatement(bkPrimaryKey, row("pk"), context("S")), QStringLiteral("reindex index \"S\".\"pk\";"));
    TObjectRow temporary = row("t");
    temporary.temporary = true;
    // The schema from the context is ignored for a temporary row, so a table t in S is not the one
    // rebuilt.
    EXPECT_EQ(ReindexStatement(bkTable, temporary, context("S")), QStringLiteral("reindex table pg_temp.\"t\";"));
    // Schema and table are quoted separately. The semicolon in the schema stays inside its quotes,
    // and the quote in a"b is doubled to give "a""b".
    EXPECT_EQ(TruncateStatement(row("a\"b"), context("x; drop table t")),
              QStringLiteral("truncate table \"x; drop table t\".\"a\"\"b\";"));
    EXPECT_EQ(TruncateStatement(temporary, context("S")), QStringLiteral("truncate table pg_temp.\"t\";"));
}

TEST(ObjectStatements, Questions)
{
    // The question trims the name for display, so " orders " reads orders. The statements keep the
    // spaces, because there they are part of the name.
    EXPECT_EQ(DropQuestion(bkTable, QStringLiteral(" orders ")), QStringLiteral("Drop table orders?"));
    // The wording depends on the kind: a function gets a longer sentence than a table, so the
    // texts are pinned one by one.
    EXPECT_EQ(DropQuestion(bkFunction, QStringLiteral("f")), QStringLiteral("Are you sure to drop function f?"));
    EXPECT_EQ(DropQuestion(bkCompType, QStringLiteral("c")), QStringLiteral("Drop composite type c?"));
    EXPECT_EQ(DropSelectedQuestion(bkTrigger), QStringLiteral("Drop selected trigger?"));
    EXPECT_EQ(DropSelectedQuestion(bkIndex), QStringLiteral("Drop selected indexes?"));
    // The flag has the same sense as in TriggerStateStatements: false disables, true enables. A
    // question and its statement must be given the same value.
    EXPECT_EQ(TriggerStateQuestion(false, QStringLiteral("t")), QStringLiteral("Disable trigger t?"));
    EXPECT_EQ(TriggerStateSelectedQuestion(true), QStringLiteral("Enable selected triggers?"));
    EXPECT_EQ(TriggerStateWarning(false), QStringLiteral("Select trigger to disable!!"));
    EXPECT_EQ(ReindexQuestion(bkTable, QStringLiteral("t")), QStringLiteral("Reindex table t?"));
    // Asks about an index, in line with the reindex index statement that a primary key gets.
    EXPECT_EQ(ReindexQuestion(bkPrimaryKey, QStringLiteral("pk")), QStringLiteral("Reindex index pk?"));
    EXPECT_EQ(TruncateQuestion(QStringLiteral("t")), QStringLiteral("Truncate table t?"));
}
