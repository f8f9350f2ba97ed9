// The sequence editor's statements, DDL and next value, without a server.
#include "sql/uSequenceEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Pins the exact text of the sequence scripts and DDL, and the arithmetic of the next value.
// loaded() gives the model of an existing sequence and fresh() that of a new one; each entry of
// scriptCases edits a copy of its model, and BuildSequenceScript compares the two. In mode 1 start
// holds the next value, so changing it writes a restart, while in mode 0 it is the start value.
// SequenceNextValue is tested on its own with a table of positions and bounds.
TSequenceModel loaded(const char* schema = "s", const char* name = "n")
{
    TSequenceModel m;
    m.schema = QString::fromUtf8(schema);
    m.name = QString::fromUtf8(name);
    m.start = QStringLiteral("4");
    m.increment = QStringLiteral("1");
    m.minValue = QStringLiteral("1");
    m.maxValue = QStringLiteral("100");
    m.cache = QStringLiteral("1");
    return m;
}

struct ScriptCase
{
    // Used as the GoogleTest name suffix, so letters and digits only, and no duplicates.
    const char* name;
    int mode;
    // Serves both as the starting point of the edit and as the state the builder compares with.
    TSequenceModel loaded;
    std::function<void(TSequenceModel&)> edit;
    QStringList statements;
};

class SequenceScript : public testing::TestWithParam<ScriptCase>
{
};

// Leaves maxValue empty, which the create writes as "no maxvalue". The name is empty too, so each
// case using this model sets one.
TSequenceModel fresh()
{
    TSequenceModel m;
    m.schema = QStringLiteral("s");
    m.start = QStringLiteral("1");
    m.increment = QStringLiteral("1");
    m.minValue = QStringLiteral("1");
    m.cache = QStringLiteral("1");
    return m;
}

// One changed option makes the alter write increment, bounds, cache and cycle all together. Only
// restart depends on its own field, because writing it needlessly would move the sequence back. An
// alter spells out "no cycle" where a create leaves it out.
const ScriptCase scriptCases[] = {
    {"incrementOnlyKeepsThePosition", 1, loaded(), [](TSequenceModel& m) { m.increment = QStringLiteral("5"); },
     {QStringLiteral("alter sequence \"s\".\"n\" \r  increment 5 minvalue 1\r  maxvalue 100  cache 1 no cycle;\r")}},
    {"changedNextValueRestarts", 1, loaded(),
     [](TSequenceModel& m) {
         // Start goes from 4 to -7, hence "restart -7". The builder does not check the value
         // against the minimum of 1; it writes what was entered.
         m.start = QStringLiteral("-7");
         m.cycle = true;
     },
     {QStringLiteral(
         "alter sequence \"s\".\"n\" \r  increment 1 minvalue 1\r  maxvalue 100 restart -7\r  cache 1 cycle;\r")}},
    {"renameComesFirstAndTheAlterNamesTheNewName", 1, loaded("Sales", "a\"b"),
     [](TSequenceModel& m) {
         // The rename is an alter table, which PostgreSQL accepts for sequences, and the options
         // follow under the new name.
         m.name = QStringLiteral("New");
         m.cache = QStringLiteral("20");
     },
     {QStringLiteral("alter table \"Sales\".\"a\"\"b\" \r rename to \"New\";\r"),
      QStringLiteral("alter sequence \"Sales\".\"New\" \r  increment 1 minvalue 1\r  maxvalue 100  cache 20 no cycle;\r")}},
    {"emptyBoundsAreNoBounds", 1, loaded(),
     [](TSequenceModel& m) {
         // An empty bound must become "no minvalue" or "no maxvalue"; leaving the clause out of an
         // alter would keep the old bound.
         m.minValue.clear();
         m.maxValue.clear();
     },
     {QStringLiteral("alter sequence \"s\".\"n\" \r  increment 1 no minvalue\r  no maxvalue  cache 1 no cycle;\r")}},
    {"unchangedIsEmpty", 1, loaded(), [](TSequenceModel&) {}, {}},
    {"unreadableNextValueNeverRestarts", 1,
     [] {
         TSequenceModel m = loaded();
         // Without the right to read the sequence its position is unknown, so start is empty.
         // Changing the increment must not turn that into a restart.
         m.start.clear();
         m.canRead = false;
         return m;
     }(),
     [](TSequenceModel& m) { m.increment = QStringLiteral("2"); },
     {QStringLiteral("alter sequence \"s\".\"n\" \r  increment 2 minvalue 1\r  maxvalue 100  cache 1 no cycle;\r")}},
    {"changedCommentQuoted", 1, loaded(), [](TSequenceModel& m) { m.description = QStringLiteral(" it's \n"); },
     {QStringLiteral("comment on sequence \"s\".\"n\" \r  is 'it''s';\r")}},
    {"emptiedCommentIsNull", 1,
     [] {
         TSequenceModel m = loaded();
         m.description = QStringLiteral("old");
         return m;
     }(),
     [](TSequenceModel& m) { m.description = QStringLiteral("  "); },
     {QStringLiteral("comment on sequence \"s\".\"n\" \r  is null;\r")}},
    {"temporaryIsAddressedInPgTemp", 1,
     [] {
         TSequenceModel m = loaded();
         // pg_temp is the server's alias for the session's temporary schema and stays unquoted,
         // whatever schema the model holds.
         m.temporary = true;
         return m;
     }(),
     [](TSequenceModel& m) {
         m.name = QStringLiteral("t2");
         m.description = QStringLiteral("c");
     },
     {QStringLiteral("alter table pg_temp.\"n\" \r rename to \"t2\";\r"),
      QStringLiteral("comment on sequence pg_temp.\"t2\" \r  is 'c';\r")}},
    {"newWithoutMaxValue", 0, fresh(), [](TSequenceModel& m) { m.name = QStringLiteral("a\"b"); },
     {QStringLiteral("create sequence \"s\".\"a\"\"b\" \r  increment 1 minvalue 1\r  no maxvalue start 1\r  cache 1;\r")}},
    {"newCyclingWithComment", 0, fresh(),
     [](TSequenceModel& m) {
         m.name = QStringLiteral("n");
         m.maxValue = QStringLiteral("10");
         m.cycle = true;
         m.description = QStringLiteral("d");
     },
     {QStringLiteral("create sequence \"s\".\"n\" \r  increment 1 minvalue 1\r  maxvalue 10 start 1\r  cache 1 cycle;\r"),
      QStringLiteral("comment on sequence \"s\".\"n\" \r  is 'd';\r")}},
    {"newTemporaryHasNoSchema", 0, fresh(),
     [](TSequenceModel& m) {
         m.name = QStringLiteral("t");
         // The schema "s" is still in the model but must not be written, since a temporary
         // sequence cannot be created in a named schema.
         m.temporary = true;
         // A descending sequence without a maximum gets -1 as its upper bound by default, so the
         // start has to be -1 as well; 1 would lie outside.
         m.increment = QStringLiteral("-1");
         m.minValue.clear();
         m.start = QStringLiteral("-1");
     },
     {QStringLiteral("create temporary sequence \"t\" \r  increment -1 no minvalue\r  no maxvalue start -1\r  cache 1;\r")}},
};

TEST_P(SequenceScript, Statements)
{
    const ScriptCase& c = GetParam();
    TSequenceModel edited = c.loaded;
    c.edit(edited);
    // Compares whole lists, so an extra, missing or reordered statement fails as well.
    EXPECT_EQ(BuildSequenceScript(edited, c.loaded, c.mode), c.statements);
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceScript, testing::ValuesIn(scriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(SequenceDDL, CreateLinesFromTheInputs)
{
    TSequenceModel m = loaded("Sales", "a\"b");
    m.cycle = true;
    // The DDL always carries the start value, here 4, whereas an alter writes it only after a
    // change.
    EXPECT_EQ(BuildSequenceDDL(m), QStringLiteral("create sequence \"Sales\".\"a\"\"b\"\n  increment 1 minvalue 1\n"
                                                  "  maxvalue 100 start 4\n  cache 1 cycle;\n"));
    m.temporary = true;
    m.maxValue.clear();
    EXPECT_TRUE(BuildSequenceDDL(m).startsWith(QStringLiteral("create temporary sequence \"a\"\"b\"\n")));
    EXPECT_TRUE(BuildSequenceDDL(m).contains(QStringLiteral("  no maxvalue start 4\n")));
    // The comment target needs pg_temp although the create above names no schema: by now the
    // sequence exists and has to be found in the right place.
    EXPECT_EQ(SequenceCommentOn(m), QStringLiteral("sequence pg_temp.\"a\"\"b\""));
}

// Works out the next value from the stored state without calling nextval, which would use a number
// up.
TEST(SequenceNextValue, WhatNextvalWouldReturn)
{
    struct Case
    {
        const char* last;
        // When false, the last value has not been handed out yet and is itself the next one: 1
        // stays 1 despite the increment.
        bool called;
        const char* increment;
        const char* min;
        const char* max;
        bool cycle;
        // Empty when the sequence is exhausted and nextval would fail.
        const char* next;
    };
    // Going up, 99 + 5 is 104, past 100, so a cycling sequence returns to its minimum 1; going
    // down, -99 - 5 is -104 and it returns to its maximum -1. Without cycle the result is empty.
    // The last two rows sit at the edge of 64 bits: adding 1 to 9223372036854775807 would overflow
    // and must give empty, while one less still reaches that maximum.
    const Case cases[] = {
        {"1", false, "1", "1", "100", false, "1"},
        {"3", true, "5", "1", "100", false, "8"},
        {"-3", true, "-2", "-100", "-1", false, "-5"},
        {"99", true, "5", "1", "100", true, "1"},
        {"-99", true, "-5", "-100", "-1", true, "-1"},
        {"99", true, "5", "1", "100", false, ""},
        {"9223372036854775807", true, "1", "1", "9223372036854775807", false, ""},
        {"9223372036854775806", true, "1", "1", "9223372036854775807", false, "9223372036854775807"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SequenceNextValue(QString::fromLatin1(c.last), c.called, QString::fromLatin1(c.increment),
                                    QString::fromLatin1(c.min), QString::fromLatin1(c.max), c.cycle),
                  QString::fromLatin1(c.next))
            << c.last << " + " << c.increment;
}

} // namespace
