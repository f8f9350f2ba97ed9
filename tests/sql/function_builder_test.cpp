// The function and trigger function builders without a server: (edited, loaded, mode) ->
// statements, exact to the carriage return.
#include "sql/uCodeControlRename.h"
#include "sql/uFunctionEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// As stored: a leading line break, an indented first line, trailing blanks.
const QString plBody = QStringLiteral("\n  begin return a; end;  \n");

// f(a integer) returns integer as loaded from the server.
TFunctionModel loadedF()
{
    // The fields fall into two groups: those an edit changes, such as arguments, returnType and
    // definition, and the server's own texts in argumentList, identityArguments and resultType. An
    // unchanged signature is written from the server's text, which is why the expected scripts
    // show a integer without quotes, while a changed one is built from arguments as "a" bigint.
    TFunctionModel m;
    m.schema = QStringLiteral("s");
    m.name = QStringLiteral("f");
    m.oid = 100;
    m.arguments = {{QStringLiteral("a"), QStringLiteral("integer"), QStringLiteral("input")}};
    m.returnType = QStringLiteral("integer");
    m.storedBody = plBody;
    // The definition starts equal to the stored body, so a case that leaves it alone must produce
    // the body with its line breaks and blanks untouched.
    m.definition = m.storedBody;
    m.argumentList = QStringLiteral("a integer");
    m.identityArguments = QStringLiteral("a integer");
    m.resultType = QStringLiteral("integer");
    // The cost is written because the loaded function has one. New functions leave it empty, and
    // their scripts have no cost clause.
    m.cost = QStringLiteral("100");
    // This value adds no clause to the expected scripts.
    m.parallel = QStringLiteral("u");
    // Each setting has to be written again as a SET clause, since replacing a function without it
    // would drop the setting.
    m.config = QStringLiteral("{search_path=public}");
    m.definer = true;
    m.owner = QStringLiteral("alice");
    m.description = QStringLiteral("old");
    // Taken last, from the finished model. A case that later changes the arguments or the return
    // type of its loaded model takes it again, while an edit leaves it at the loaded value.
    m.shape = FunctionShape(m);
    return m;
}

// Clauses are separated by a carriage return, but the body keeps its own line feeds. Owner, grants
// and comment do not appear, because replacing a function in place preserves them. Other cases
// derive their expected text from this one, so a change here moves them too.
const QString replaceF = QStringLiteral(
    "create or replace function \"s\".\"f\"(a integer)\rreturns integer as \r'\n  begin return a; end;  \n'\r"
    "language 'plpgsql'\rvolatile\rcalled on null input\rsecurity definer cost 100\rset search_path to 'public';\r");

// One row of the suite: edit changes a copy of the model that loaded returns, and expected lists
// the statements in order. The mode comes before loaded, so a case with its own loaded model has
// to spell out the mode.
struct Case
{
    // Becomes part of the gtest name, so it must be unique and made of letters and digits.
    const char* name;
    std::function<void(TFunctionModel&)> edit;
    QStringList expected;
    int mode = EditorModeEdit;
    std::function<TFunctionModel()> loaded = loadedF;
};

class FunctionBuilder : public testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(FunctionBuilder, Builds)
{
    const Case& c = GetParam();
    // For a new function nothing is loaded, so both models start from default values and the case
    // fills in what it needs.
    const TFunctionModel loaded = c.mode == EditorModeEdit ? c.loaded() : TFunctionModel{};
    TFunctionModel edited = c.mode == EditorModeEdit ? loaded : TFunctionModel{};
    edited.schema = QStringLiteral("s");
    c.edit(edited);
    QStringList got;
    // A refusal is turned into an ordinary one-entry result, so refused and successful cases go
    // through the same comparison.
    try {
        got = BuildFunctionScript(edited, loaded, c.mode);
    } catch (const TCompileRefusal& refusal) {
        got = {QStringLiteral("refused: ") + refusal.message()};
    }
    // Joining with a bar gives readable output and still shows where one statement ends and the
    // next begins.
    EXPECT_EQ(got.join(QStringLiteral("|")).toStdString(), c.expected.join(QStringLiteral("|")).toStdString());
}

// The expected lists fix the order of statements as well as their text. A rename comes before the
// replacement, which then uses the new name; the other way round, CREATE OR REPLACE would create a
// second function. A description of blanks alone counts as empty and is written as "is null".
INSTANTIATE_TEST_SUITE_P(
    Cases, FunctionBuilder,
    testing::Values(
        Case{"NewWithAnOutputArgument",
             [](TFunctionModel& m) {
                 m.name = QStringLiteral("g");
                 // Each argument after the first starts on a line of its own, and "output" is
                 // written as "out", whereas "input" is not written.
                 m.arguments = {{QStringLiteral("a"), QStringLiteral("integer"), QStringLiteral("input")},
                                {QStringLiteral("b"), QStringLiteral("text"), QStringLiteral("output")}};
                 m.returnType = QStringLiteral("record");
                 // Quotes inside the body are doubled, and the blanks at both ends are kept.
                 m.definition = QStringLiteral("  select 'x'  ");
                 m.language = QStringLiteral("sql");
             },
             {QStringLiteral("create or replace function \"s\".\"g\"(\"a\" integer,\r  out \"b\" text)\rreturns record as "
                             "\r'  select ''x''  '\rlanguage 'sql'\rvolatile\rcalled on null input\rsecurity invoker;\r")},
             EditorModeNew},
        Case{"NewSetOfWithCommentAndUnnamedArgument",
             [](TFunctionModel& m) {
                 // A double quote inside a name is doubled, giving "a""b" in both the CREATE and
                 // the COMMENT statement.
                 m.name = QStringLiteral("a\"b");
                 // An unnamed argument is written as its type alone, without empty quotes.
                 m.arguments = {{QString(), QStringLiteral("integer"), QStringLiteral("input")},
                                {QStringLiteral("select"), QStringLiteral("text"), QStringLiteral("input/output")}};
                 m.setOf = true;
                 m.returnType = QStringLiteral("integer");
                 m.definition = QStringLiteral("body");
                 // 0 is written as "immutable"; the other new function leaves the field at its
                 // default and gets "volatile".
                 m.volatility = 0;
                 m.returnNull = true;
                 // A description on a new function adds a second statement, with the quote doubled
                 // in the literal.
                 m.description = QStringLiteral("it's");
             },
             {QStringLiteral("create or replace function \"s\".\"a\"\"b\"(integer,\r  inout \"select\" text)\rreturns  setof "
                             "integer as \r'body'\rlanguage 'plpgsql'\rimmutable\rreturns null on null input\r"
                             "security invoker;\r"),
              QStringLiteral("comment on function \"s\".\"a\"\"b\"(integer,\r  inout \"select\" text)\r  is 'it''s';\r")},
             EditorModeNew},
        Case{"UnchangedReplacesInPlaceWithItsSettings", [](TFunctionModel&) {}, {replaceF}},
        // The body differs from the stored one by the edit alone: its line breaks and blanks stay.
        Case{"BodyOnly",
             [](TFunctionModel& m) { m.definition.replace(QStringLiteral("a;"), QStringLiteral("a + 1;")); },
             {QString(replaceF).replace(QStringLiteral("return a;"), QStringLiteral("return a + 1;"))}},
        Case{"RenameKeepsTheOverload",
             [](TFunctionModel& m) { m.name = QStringLiteral("F2"); },
             {QStringLiteral("alter function \"s\".\"f\"(a integer)\r   rename to \"F2\";\r"),
              QString(replaceF).replace(QStringLiteral("\"s\".\"f\""), QStringLiteral("\"s\".\"F2\""))}},
        Case{"EmptiedDescription",
             [](TFunctionModel& m) { m.description = QStringLiteral("  "); },
             {replaceF, QStringLiteral("comment on function \"s\".\"f\"(a integer)\r  is null;\r")}},
        Case{"ArgumentChangeRefusedWhileObjectsDepend",
             [](TFunctionModel& m) { m.arguments[0].type = QStringLiteral("bigint"); },
             {QStringLiteral("refused: Objects depend on f: view s.v, trigger t on s.x. Drop them first!")},
             EditorModeEdit,
             [] {
                 TFunctionModel m = loadedF();
                 // Changing an argument type means dropping the function, so dependents stop the
                 // build before any statement is produced. The message lists them in this order.
                 m.dependents = {QStringLiteral("view s.v"), QStringLiteral("trigger t on s.x")};
                 return m;
             }},
        Case{"ArgumentChangeDropsAndPutsBack",
             [](TFunctionModel& m) {
                 // A new argument type makes a different signature, and CREATE OR REPLACE would
                 // leave the old function beside the new one. The script therefore drops (a
                 // integer), creates the new form, and puts back owner, grants and comment under
                 // (bigint), including the description that was not edited.
                 m.arguments[0].type = QStringLiteral("bigint");
                 m.definition = QStringLiteral("b");
             },
             {QStringLiteral("drop function \"s\".\"f\"(a integer);\r"),
              QStringLiteral("create or replace function \"s\".\"f\"(\"a\" bigint)\rreturns integer as \r'b'\r"
                             "language 'plpgsql'\rvolatile\rcalled on null input\rsecurity definer cost 100\r"
                             "set search_path to 'public';\r"),
              QStringLiteral("alter function \"s\".\"f\"(bigint) owner to \"alice\";\r"),
              QStringLiteral("revoke all on function \"s\".\"f\"(bigint) from public;\r"),
              QStringLiteral("grant execute on function \"s\".\"f\"(bigint) to \"Bob\" with grant option;\r"),
              QStringLiteral("grant execute on function \"s\".\"f\"(bigint) to public;\r"),
              QStringLiteral("comment on function \"s\".\"f\"(bigint)\r  is 'old';\r")},
             EditorModeEdit,
             [] {
                 TFunctionModel m = loadedF();
                 // Non-default grants make the script revoke the execute right that PUBLIC gets on
                 // creation before it grants the listed ones.
                 m.defaultGrants = false;
                 // The flag is the grant option, and an empty name stands for PUBLIC. The owner
                 // alice is in the list but gets no statement, so three entries give two grants.
                 m.grants = {{QStringLiteral("alice"), false}, {QStringLiteral("Bob"), true}, {QString(), false}};
                 return m;
             }},
        Case{"ProcedureHasNoResultClauses",
             [](TFunctionModel& m) { m.definition = QStringLiteral("call x()"); },
             {QStringLiteral("create or replace procedure \"s\".\"p\"(a integer)\ras \r'call x()'\r"
                             "language 'sql'\rsecurity invoker;\r")},
             EditorModeEdit,
             [] {
                 TFunctionModel m = loadedF();
                 m.name = QStringLiteral("p");
                 m.kind = QStringLiteral("p");
                 m.language = QStringLiteral("sql");
                 m.definer = false;
                 m.config.clear();
                 // The cost is still set, yet the expected script has no cost clause: for a
                 // procedure it is left out together with the result, volatility and null input
                 // clauses.
                 m.cost = QStringLiteral("100");
                 m.returnType.clear();
                 // Taken again because the return type was cleared after loadedF had computed it.
                 m.shape = FunctionShape(m);
                 return m;
             }},
        Case{"StandardBodyIsWrittenUnquoted",
             [](TFunctionModel& m) { m.definition = QStringLiteral("RETURN (a + 2)"); },
             {QStringLiteral("create or replace function \"s\".\"f\"(a integer)\rreturns integer\rlanguage 'sql'\r"
                             "immutable\rcalled on null input\rsecurity invoker cost 100\rRETURN (a + 2);\r")},
             EditorModeEdit,
             [] {
                 TFunctionModel m = loadedF();
                 m.language = QStringLiteral("sql");
                 // Such a body is SQL code and not a string, so it follows the options unquoted
                 // and there is no "as" clause.
                 m.sqlBody = true;
                 m.storedBody = QStringLiteral("RETURN (a + 1)");
                 m.definition = m.storedBody;
                 m.volatility = 0;
                 m.definer = false;
                 // Without settings there is no SET clause, so the body comes directly after the
                 // cost.
                 m.config.clear();
                 return m;
             }},
        Case{"VariadicKeptAsTheServerWritesIt",
             [](TFunctionModel& m) { m.description = QStringLiteral("new"); },
             {QStringLiteral("create or replace function \"s\".\"f\"(VARIADIC a integer[] DEFAULT '{}'::integer[])\r"
                             "returns SETOF integer as \r'\n  begin return a; end;  \n'\rlanguage 'plpgsql'\rvolatile\r"
                             "called on null input\rsecurity invoker cost 100 rows 10;\r"),
              QStringLiteral("comment on function \"s\".\"f\"(VARIADIC a integer[])\r  is 'new';\r")},
             EditorModeEdit,
             [] {
                 TFunctionModel m = loadedF();
                 m.arguments = {{QStringLiteral("a"), QStringLiteral("integer[]"), QStringLiteral("input")}};
                 // The argument is listed as plain "input", which would lose VARIADIC and the
                 // default. With this flag the server's text is written instead.
                 m.argumentsFixed = true;
                 m.argumentList = QStringLiteral("VARIADIC a integer[] DEFAULT '{}'::integer[]");
                 // This text lacks the default, since a default is not part of what identifies a
                 // function. The CREATE statement uses the list above, the COMMENT statement uses
                 // this one.
                 m.identityArguments = QStringLiteral("VARIADIC a integer[]");
                 // Written as the server spells it, in contrast to the lower case "setof" built
                 // for a new function.
                 m.resultType = QStringLiteral("SETOF integer");
                 m.setOf = true;
                 m.rows = QStringLiteral("10");
                 m.definer = false;
                 m.config.clear();
                 m.shape = FunctionShape(m);
                 return m;
             }}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TriggerFunctionBuilder, RenameThenReplaceThenCommentTheNewName)
{
    TFunctionModel loaded;
    loaded.schema = QStringLiteral("s");
    loaded.name = QStringLiteral("tf");
    loaded.returnType = QStringLiteral("trigger");
    loaded.definition = QStringLiteral("begin return new; end;");
    loaded.storedBody = loaded.definition;
    loaded.resultType = QStringLiteral("trigger");
    loaded.cost = QStringLiteral("100");
    loaded.shape = FunctionShape(loaded);
    // Copied after the shape is taken, so both models carry the same one and only name, body and
    // description differ.
    TFunctionModel edited = loaded;
    edited.name = QStringLiteral("tf2");
    edited.definition = QStringLiteral("begin return old; end;");
    edited.description = QStringLiteral("audit");
    // The rename has to come first, since both later statements address the function as "tf2". The
    // blank between the empty argument list and the carriage return belongs to this builder's
    // exact format.
    EXPECT_EQ(BuildTriggerFunctionScript(edited, loaded, EditorModeEdit),
              QStringList({QStringLiteral("alter function \"s\".\"tf\"()\r   rename to \"tf2\";\r"),
                           QStringLiteral("create or replace function \"s\".\"tf2\"() \rreturns trigger as \r"
                                          "'begin return old; end;'\rlanguage 'plpgsql'\rvolatile\r"
                                          "called on null input\rsecurity invoker cost 100;\r"),
                           QStringLiteral("comment on function \"s\".\"tf2\"()\r  is 'audit';\r")}));

    TFunctionModel fresh;
    fresh.schema = QStringLiteral("s");
    fresh.name = QStringLiteral("tg_new");
    fresh.returnType = QStringLiteral("trigger");
    fresh.definition = QStringLiteral("begin return new; end;");
    fresh.description = QStringLiteral("d");
    // A new function has no rename and no cost clause, and the comment follows because a
    // description is set.
    EXPECT_EQ(BuildTriggerFunctionScript(fresh, TFunctionModel{}, EditorModeNew),
              QStringList({QStringLiteral("create or replace function \"s\".\"tg_new\"() \rreturns trigger as \r"
                                          "'begin return new; end;'\rlanguage 'plpgsql'\rvolatile\r"
                                          "called on null input\rsecurity invoker;\r"),
                           QStringLiteral("comment on function \"s\".\"tg_new\"()\r  is 'd';\r")}));
}

TEST(FunctionTemplate, PlpgsqlLinesArePaddedTo26)
{
    // Empty parts are skipped, so a break at either end of the template does not count as a line.
    const QStringList lines = FunctionTemplate(QStringLiteral("plpgsql")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8);
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), 26);
    // The padding is trailing or leading blanks, so the word is compared after trimming.
    EXPECT_EQ(lines.first().trimmed(), QStringLiteral("declare"));
    EXPECT_EQ(FunctionTemplate(QStringLiteral("sql")), QStringLiteral("select"));
    // A language without a template gives an empty text.
    EXPECT_EQ(FunctionTemplate(QStringLiteral("internal")), QString());
}

TEST(CodeControlRename, BackupCopyAndControlRowsFollowTheName)
{
    TFunctionModel loaded;
    loaded.schema = QStringLiteral("s");
    loaded.name = QStringLiteral("f");
    // The argument list tells overloads apart, so the rename of the backup copy can name exactly
    // one function.
    loaded.identityArguments = QStringLiteral("a integer");
    // Three statements keep the copies in step: the rename in the backup schema, then the control
    // row, then the history row. The routine comes from schema "s" but is addressed in "backup_s",
    // while both control tables stay in "s". The new name it's shows the two kinds of quoting:
    // inside the double-quoted identifier the apostrophe stays single, and in the string literals
    // it is doubled.
    EXPECT_EQ(CodeControlRenameStatements(TControlledKind::Function, QStringLiteral("s"), QStringLiteral("backup_s"),
                                          QStringLiteral("f"), QStringLiteral("it's"),
                                          RoutineRenameStatement(loaded, QStringLiteral("backup_s"), QStringLiteral("it's"))),
              QStringList({QStringLiteral("/*UPDATE FUNCTION OF THE CODE CONTROL*/\ralter function \"backup_s\".\"f\"(a integer)\r"
                                          "   rename to \"it's\";\r"),
                           QStringLiteral("update \"s\".\"xx_source_control\" \r   set object_name = 'it''s' \r"
                                          " where schema_backup = 'backup_s' \r   and object_type = 'function' \r"
                                          "   and object_name = 'f'; \r"),
                           QStringLiteral("update \"s\".\"xx_source_control_hist\" \r   set object_name = 'it''s' \r"
                                          " where object_name = 'f' \r   and object_type = 'function' \r"
                                          "   and schema_backup = 'backup_s'; \r")}));
}
