// The rule editor's statements and DDL, without a server.
#include "sql/uRuleEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Pins the exact text of the rule scripts and the rule DDL. rule() supplies a base model, and each
// entry of scriptCases pairs a loaded model with an edit and the statements expected from it.
// Statements copies the loaded model, applies the edit and hands both to BuildRuleScript: the drop
// takes its name from the loaded model, and what follows comes from the edited one. The DDL test
// calls BuildRuleDDL directly, whose lines end in \n where the script has \r.
TRuleModel rule(const char* name = "r", const char* table = "v")
{
    TRuleModel m;
    m.schema = QStringLiteral("s");
    m.name = QString::fromUtf8(name);
    m.table = QString::fromUtf8(table);
    m.event = QStringLiteral("insert");
    m.action = QStringLiteral("NOTHING");
    return m;
}

struct ScriptCase
{
    // Becomes part of the GoogleTest name, so it may hold only letters and digits and must be
    // unique in the table.
    const char* name;
    // 0 creates a rule; 1 edits one by dropping and creating it again.
    int mode;
    TRuleModel loaded;
    std::function<void(TRuleModel&)> edit;
    QStringList statements;
};

class RuleScript : public testing::TestWithParam<ScriptCase>
{
};

const ScriptCase scriptCases[] = {
    {"newInsteadNothing", 0, rule(),
     [](TRuleModel& m) {
         m.instead = true;
         // The typed semicolon must not be doubled by the closing one, and the lower case stays as
         // typed.
         m.action = QStringLiteral("nothing;");
     },
     {QStringLiteral("create rule \"r\"\r as on insert to \"s\".\"v\"\r  do instead nothing;\r")}},
    {"blankConditionHasNoWhere", 0, rule(), [](TRuleModel& m) { m.condition = QStringLiteral("   "); },
     {QStringLiteral("create rule \"r\"\r as on insert to \"s\".\"v\"\r  do NOTHING;\r")}},
    {"editDropsTheLoadedRuleThenCreates", 1, rule("Old\"r", "Sales"),
     [](TRuleModel& m) {
         m.name = QStringLiteral("New");
         m.condition = QStringLiteral("(new.a)::text = 'a;b'::text");
         // Only the last semicolon is the terminator. Those between the statements and the one
         // inside 'a;b' belong to the action and must survive.
         m.action = QStringLiteral("( INSERT INTO t VALUES ('a;b'); DELETE FROM t; );");
     },
     {QStringLiteral("drop rule \"Old\"\"r\" on \"s\".\"Sales\";\r"),
      QStringLiteral("create rule \"New\"\r as on insert to \"s\".\"Sales\"\rwhere (new.a)::text = 'a;b'::text\r"
                     "  do ( INSERT INTO t VALUES ('a;b'); DELETE FROM t; );\r")}},
    {"aDisabledRuleIsDisabledAgainAndItsCommentWrittenAgain", 1,
     [] {
         // The lambda is called on the spot, since an initializer has no other room for setting
         // fields. A newly created rule starts enabled and without a comment, so both have to be
         // written again although the edit changes nothing.
         TRuleModel m = rule();
         m.enabled = QStringLiteral("D");
         m.description = QStringLiteral("it's");
         return m;
     }(),
     [](TRuleModel&) {},
     {QStringLiteral("drop rule \"r\" on \"s\".\"v\";\r"),
      QStringLiteral("create rule \"r\"\r as on insert to \"s\".\"v\"\r  do NOTHING;\r"),
      QStringLiteral("alter table \"s\".\"v\" disable rule \"r\";\r"),
      QStringLiteral("comment on rule \"r\" on \"s\".\"v\"\r  is 'it''s';\r")}},
    {"replicaAndAlwaysStates", 1,
     [] {
         TRuleModel m = rule();
         // "A" gives "enable always", addressed to r2 because the old name went with the drop.
         m.enabled = QStringLiteral("A");
         return m;
     }(),
     [](TRuleModel& m) { m.name = QStringLiteral("r2"); },
     {QStringLiteral("drop rule \"r\" on \"s\".\"v\";\r"),
      QStringLiteral("create rule \"r2\"\r as on insert to \"s\".\"v\"\r  do NOTHING;\r"),
      QStringLiteral("alter table \"s\".\"v\" enable always rule \"r2\";\r")}},
};

TEST_P(RuleScript, Statements)
{
    const ScriptCase& c = GetParam();
    TRuleModel edited = c.loaded;
    c.edit(edited);
    EXPECT_EQ(BuildRuleScript(edited, c.loaded, c.mode), c.statements);
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleScript, testing::ValuesIn(scriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(RuleDDL, LinesWithTheActionClosed)
{
    TRuleModel m = rule("a\"b", "Sales");
    m.condition = QStringLiteral("new.id > 0");
    m.instead = true;
    EXPECT_EQ(BuildRuleDDL(m), QStringLiteral("create rule \"a\"\"b\"\n as on insert to \"s\".\"Sales\"\n"
                                              "where new.id > 0\n  do instead NOTHING;\n"));
    // A condition of blanks counts as none; a bare "where" would be a syntax error.
    m.condition = QStringLiteral(" ");
    EXPECT_FALSE(BuildRuleDDL(m).contains(QStringLiteral("where")));
    // Names the table too, because a rule name is unique only within its table.
    EXPECT_EQ(RuleCommentOn(m), QStringLiteral("rule \"a\"\"b\" on \"s\".\"Sales\""));
}

} // namespace
