// The schema editor's statements and DDL, without a server.
#include "sql/uSchemaEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Pins the exact text of the schema scripts and the schema DDL. Each entry of scriptCases holds a
// loaded model, an edit and the expected statements; Statements edits a copy and passes both
// models to BuildSchemaScript, which creates in mode 0 and writes the differences in mode 1. With
// codeControl set, a rename also covers the matching backup schema and the tables that store its
// name, and a separate test checks when that is refused.
TSchemaModel schema(const char* name, const char* owner = "postgres", bool codeControl = false)
{
    TSchemaModel m;
    m.name = QString::fromUtf8(name);
    m.owner = QString::fromUtf8(owner);
    m.codeControl = codeControl;
    return m;
}

struct ScriptCase
{
    // Used as the GoogleTest name suffix, so letters and digits only, and no duplicates.
    const char* name;
    int mode;
    TSchemaModel loaded;
    std::function<void(TSchemaModel&)> edit;
    QStringList statements;
};

class SchemaScript : public testing::TestWithParam<ScriptCase>
{
};

// Order matters in the lists. Once a rename has run, the statements after it must use the new
// name, so under code control the two updates address tables in "Sales" while their where clause
// still looks for 'backup_s'.
const ScriptCase scriptCases[] = {
    {"newWithOwner", 0, TSchemaModel{}, [](TSchemaModel& m) { m = schema("s"); },
     {QStringLiteral("create schema \"s\" authorization \"postgres\";\r")}},
    {"newWithComment", 0, TSchemaModel{},
     [](TSchemaModel& m) {
         // Replaces the whole model, so the description has to be set after this line.
         m = schema("Sales", "a\"b");
         m.description = QStringLiteral("it's");
     },
     {QStringLiteral("create schema \"Sales\" authorization \"a\"\"b\";\r"),
      QStringLiteral("comment on schema \"Sales\" is 'it''s';\r")}},
    {"renameThenOwnerOfTheNewName", 1, schema("s"),
     [](TSchemaModel& m) {
         m.name = QStringLiteral("a\"b");
         // The owner statement follows the rename and therefore names "a""b", not "s".
         m.owner = QStringLiteral("Bob");
     },
     {QStringLiteral("alter schema \"s\" rename to \"a\"\"b\";\r"),
      QStringLiteral("alter schema \"a\"\"b\" owner to \"Bob\";\r")}},
    {"unchangedIsEmpty", 1, schema("Sales"), [](TSchemaModel&) {}, {}},
    // A loaded name is the catalog's: " spaced " is not "spaced". A typed one loses its blanks.
    {"blanksOfALoadedNameKept", 1, schema(" spaced "), [](TSchemaModel& m) { m.description = QStringLiteral("c"); },
     {QStringLiteral("comment on schema \" spaced \" is 'c';\r")}},
    {"renameOfANameWithBlanks", 1, schema(" spaced "), [](TSchemaModel& m) { m.name = QStringLiteral(" other "); },
     {QStringLiteral("alter schema \" spaced \" rename to \"other\";\r")}},
    {"emptiedComment", 1,
     [] {
         TSchemaModel m = schema("s");
         // Emptying an existing comment must write '' explicitly; leaving the statement out would
         // keep "old" on the server.
         m.description = QStringLiteral("old");
         return m;
     }(),
     [](TSchemaModel& m) { m.description.clear(); }, {QStringLiteral("comment on schema \"s\" is '';\r")}},
    {"renameUnderCodeControlTakesTheBackupAlong", 1, schema("s", "postgres", true),
     [](TSchemaModel& m) { m.name = QStringLiteral("Sales"); },
     {QStringLiteral("alter schema \"s\" rename to \"Sales\";\r"),
      QStringLiteral("alter schema \"backup_s\" rename to \"backup_Sales\";\r"),
      QStringLiteral("update \"Sales\".\"xx_source_control\" set schema_backup = 'backup_Sales' where schema_backup = 'backup_s';\r"),
      QStringLiteral("update \"Sales\".\"xx_source_control_hist\" set schema_backup = 'backup_Sales' where schema_backup = 'backup_s';\r")}},
};

TEST_P(SchemaScript, Statements)
{
    const ScriptCase& c = GetParam();
    TSchemaModel edited = c.loaded;
    c.edit(edited);
    EXPECT_EQ(BuildSchemaScript(edited, c.loaded, c.mode), c.statements);
}

INSTANTIATE_TEST_SUITE_P(Cases, SchemaScript, testing::ValuesIn(scriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(SchemaScriptRefusal, ABackupNameTheServerWouldCutIsRefused)
{
    const TSchemaModel loaded = schema("s", "postgres", true);
    TSchemaModel edited = loaded;
    // 60 characters fit PostgreSQL's usual limit of 63 bytes, but "backup_" adds 7 and makes 67.
    // The server would cut that name silently, and the stored schema_backup would no longer match
    // it.
    edited.name = QString(60, QLatin1Char('x'));
    EXPECT_THROW(BuildSchemaScript(edited, loaded, 1), TCompileRefusal);
    TSchemaModel free = loaded;
    // Clearing the flag in the loaded model is enough: edited still has it set, yet the same long
    // name now gives a single rename and no refusal.
    free.codeControl = false;
    EXPECT_EQ(BuildSchemaScript(edited, free, 1).size(), 1);
}

TEST(SchemaDDL, CreateAndAuthorization)
{
    EXPECT_EQ(BuildSchemaDDL(schema("a\"b", "Bob")), QStringLiteral("create schema \"a\"\"b\"\nauthorization \"Bob\";\n"));
    // Returns only the object part of a comment statement, with the name quoted.
    EXPECT_EQ(SchemaCommentOn(schema("Sales")), QStringLiteral("schema \"Sales\""));
}

} // namespace
