// The trigger builder without a server: (edited, loaded, mode) -> statements.
#include "sql/uTriggerEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds the "loaded" side that most trigger tests start from: an enabled after trigger on s.t,
// for each row, on insert and update, with function s.tf and comment 'c'. The drop, create and
// comment texts below are spelled from these values, so changing one here means changing them too.
// Delete is left unset, so a case can turn it on as its one change of definition.
TTriggerModel loadedTrigger(const QString& state = QStringLiteral("O"))
{
    TTriggerModel m;
    m.schema = QStringLiteral("s");
    m.name = QStringLiteral("MyTrig");
    m.table = QStringLiteral("t");
    m.before = false;
    m.forEachRow = true;
    m.onInsert = true;
    m.onUpdate = true;
    m.functionSchema = QStringLiteral("s");
    m.functionName = QStringLiteral("tf");
    m.state = state;
    // Only "D" counts as disabled; "O", "A" and "R" all give true. The check box therefore starts
    // in line with the state, and a case that leaves it alone makes no change of state.
    m.enabled = state != QLatin1String("D");
    m.description = QStringLiteral("c");
    return m;
}

// Re-creation drops the trigger under its loaded name. The scripts break lines with \r, and the
// comparison is exact, so the line breaks matter as much as the words.
const QString drop = QStringLiteral("drop trigger \"MyTrig\" on \"s\".\"t\";\r");
// The loaded insert and update plus the delete set by addDelete. "after" and "for row" come from
// before = false and forEachRow = true.
const QString createDelete = QStringLiteral("create trigger \"MyTrig\" after insert or update or delete\r on \"s\".\"t\" "
                                            "for row\rexecute procedure \"s\".\"tf\"();\r");
// Dropping a trigger loses its comment in PostgreSQL, so the re-creating cases expect this
// statement last although the description was never edited.
const QString comment = QStringLiteral("comment on trigger \"MyTrig\" on \"s\".\"t\"\r  is 'c';\r");

// One row of the table test: the state the trigger is loaded with, the edit made to a copy of it,
// and the statements expected in order. A refusal is written as a single entry starting with
// "refused: ".
struct Case
{
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    QString state;
    std::function<void(TTriggerModel&)> edit;
    QStringList expected;
    bool hidden = false; // the loaded trigger has parts the window cannot show
};

// A change of events needs the trigger dropped and created again, which makes this the shortest
// way for a case to reach that path. It also fits the edit field as it stands, without a lambda.
void addDelete(TTriggerModel& m)
{
    m.onDelete = true;
}

class TriggerBuilder : public testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(TriggerBuilder, Builds)
{
    const Case& c = GetParam();
    TTriggerModel loaded = loadedTrigger(c.state);
    // Set before the copy, so that both models carry the flag and the edit stays the only
    // difference between them.
    loaded.hiddenParts = c.hidden;
    TTriggerModel edited = loaded;
    c.edit(edited);
    QStringList got;
    try {
        got = BuildTriggerScript(edited, loaded, EditorModeEdit);
    } catch (const TCompileRefusal& refusal) {
        // A refusal is turned into a one-entry list, so that cases that build and cases that
        // refuse go through the same comparison below.
        got = {QStringLiteral("refused: ") + refusal.message()};
    }
    // Joining the lists gives one string a side, which GoogleTest prints readably on a mismatch. A
    // case that expects no statement compares with the empty string.
    EXPECT_EQ(got.join(QStringLiteral("|")).toStdString(), c.expected.join(QStringLiteral("|")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerBuilder,
    testing::Values(
        Case{"UnchangedBuildsNothing", QStringLiteral("O"), [](TTriggerModel&) {}, {}},
        Case{"BoxTickedTwiceBuildsNothing", QStringLiteral("O"),
             [](TTriggerModel& m) {
                 // Ticked and unticked again, the box ends at its loaded value. The builder
                 // compares the two models, not the steps between them, so nothing is sent.
                 m.onDelete = true;
                 m.onDelete = false;
             },
             {}},
        Case{"RenameAlone", QStringLiteral("O"), [](TTriggerModel& m) { m.name = QStringLiteral("a\"b"); },
             {QStringLiteral("alter trigger \"MyTrig\" on \"s\".\"t\"\r   rename to \"a\"\"b\";\r")}},
        Case{"DisableAlone", QStringLiteral("O"), [](TTriggerModel& m) { m.enabled = false; },
             {QStringLiteral("alter table \"s\".\"t\"\rdisable trigger \"MyTrig\";\r")}},
        Case{"EnableAlone", QStringLiteral("D"), [](TTriggerModel& m) { m.enabled = true; },
             {QStringLiteral("alter table \"s\".\"t\"\renable trigger \"MyTrig\";\r")}},
        Case{"EmptiedComment", QStringLiteral("O"), [](TTriggerModel& m) { m.description.clear(); },
             {QStringLiteral("comment on trigger \"MyTrig\" on \"s\".\"t\"\r  is null;\r")}},
        Case{"RecreateEnabled", QStringLiteral("O"), addDelete, {drop, createDelete, comment}},
        Case{"RecreateDisabledPutsTheStateBack", QStringLiteral("D"), addDelete,
             {drop, createDelete, QStringLiteral("alter table \"s\".\"t\"\rdisable trigger \"MyTrig\";\r"), comment}},
        Case{"RecreateAlways", QStringLiteral("A"), addDelete,
             {drop, createDelete, QStringLiteral("alter table \"s\".\"t\"\renable always trigger \"MyTrig\";\r"), comment}},
        Case{"RecreateReplica", QStringLiteral("R"), addDelete,
             {drop, createDelete, QStringLiteral("alter table \"s\".\"t\"\renable replica trigger \"MyTrig\";\r"), comment}},
        Case{"RecreateAlwaysUntickedIsDisabled", QStringLiteral("A"),
             [](TTriggerModel& m) {
                 // The new events force a re-creation while the box is cleared. The cleared box
                 // wins over the loaded "A": the script disables the new trigger and has no
                 // "enable always" statement.
                 addDelete(m);
                 m.enabled = false;
             },
             {drop, createDelete, QStringLiteral("alter table \"s\".\"t\"\rdisable trigger \"MyTrig\";\r"), comment}},
        // A function no box shows is refused, never sent as ""().
        Case{"NoFunctionRefused", QStringLiteral("O"),
             [](TTriggerModel& m) {
                 // Both parts of the function's name are emptied, and the refusal is expected in
                 // place of any statement, the drop included.
                 m.functionSchema.clear();
                 m.functionName.clear();
             },
             {QStringLiteral("refused: ") + TriggerNoFunctionMessage}},
        Case{"HiddenPartsRefuseADefinitionChange", QStringLiteral("O"),
             [](TTriggerModel& m) { m.before = true; },
             {QStringLiteral("refused: ") + TriggerHiddenPartsMessage},
             true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Hidden parts block only a change of definition. Rename and disable are done by alter statements
// that leave the definition in place, so both still go through.
TEST(TriggerBuilderHidden, HiddenPartsStillRenameAndDisable)
{
    TTriggerModel loaded = loadedTrigger();
    loaded.hiddenParts = true;
    TTriggerModel edited = loaded;
    edited.name = QStringLiteral("n");
    edited.enabled = false;
    // The rename runs first, so the second statement must already use the new name: "MyTrig"
    // becomes "n", then "n" is disabled.
    EXPECT_EQ(BuildTriggerScript(edited, loaded, EditorModeEdit),
              QStringList({QStringLiteral("alter trigger \"MyTrig\" on \"s\".\"t\"\r   rename to \"n\";\r"),
                           QStringLiteral("alter table \"s\".\"t\"\rdisable trigger \"n\";\r")}));
}

// A new trigger is built against an empty loaded model. Fields left unset show the defaults in the
// text: before, insert, for statement, enabled and no comment, hence a single create statement.
TEST(TriggerBuilderNew, CreatesWithStateAndComment)
{
    TTriggerModel m;
    m.schema = QStringLiteral("s");
    m.name = QStringLiteral("tg");
    m.table = QStringLiteral("t");
    m.functionSchema = QStringLiteral("other");
    m.functionName = QStringLiteral("f");
    EXPECT_EQ(BuildTriggerScript(m, TTriggerModel{}, EditorModeNew),
              QStringList({QStringLiteral("create trigger \"tg\" before insert\r on \"s\".\"t\" for statement\r"
                                          "execute procedure \"other\".\"f\"();\r")}));
    m.enabled = false;
    m.description = QStringLiteral("x");
    // mid(1) skips the create statement checked above and leaves the two that follow it, state
    // first and comment second.
    EXPECT_EQ(BuildTriggerScript(m, TTriggerModel{}, EditorModeNew).mid(1),
              QStringList({QStringLiteral("alter table \"s\".\"t\"\rdisable trigger \"tg\";\r"),
                           QStringLiteral("comment on trigger \"tg\" on \"s\".\"t\"\r  is 'x';\r")}));
}
