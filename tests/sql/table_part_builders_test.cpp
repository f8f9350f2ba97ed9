// The statements of the check, primary key, index and foreign key editors, one table of
// (loaded, edited, mode) -> statements per editor: new objects, changes made in place, re-creates
// with what they keep, and the refusals.
#include "sql/uCheckEditor.h"
#include "sql/uForeignKeyEditor.h"
#include "sql/uIndexEditor.h"
#include "sql/uPrimaryKeyEditor.h"
#include "sql/uTablePickLists.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every expected statement keeps its own trailing "\r", so two statements meet as "\r|" in the
// tables below. An empty list joins to an empty string, which is how a case says that nothing is
// to be sent.
QString join(const QStringList& list)
{
    return list.join(QStringLiteral("|"));
}

// ---- Check ----------------------------------------------------------------------------------

TCheckModel check(const char* name = "chk_orders_2", const char* condition = "qty > 0")
{
    // Fields not set here keep the model's own defaults. The "new" case depends on them: its
    // statement has no comment, no "no inherit" and no "not valid", so a changed default in the
    // model shows up there first.
    TCheckModel m;
    m.schema = QStringLiteral("s");
    m.table = QStringLiteral("orders");
    m.name = QString::fromUtf8(name);
    m.condition = QString::fromUtf8(condition);
    return m;
}

// One row of the check table. The row gives the loaded model and a change to it rather than two
// full models, so the fields that differ between the two are exactly those that edit touches.
struct CheckCase
{
    const char* title;
    TCheckModel loaded;
    std::function<void(TCheckModel&)> edit;
    int mode;
    const char* statements; // joined by "|"; "!message" for a refusal
};

// The statements built, joined by "|", or "!" and the refusal's message.
template <typename Model>
QString built(QStringList (*build)(const Model&, const Model&, int), const Model& loaded,
              const std::function<void(Model&)>& edit, int mode)
{
    // The edit works on a copy, so loaded stays as it was. The builder compares the two to choose
    // between no statement, a change in place and a re-create.
    Model edited = loaded;
    edit(edited);
    // The edit runs before the try, so only a refusal raised by the builder becomes an expected
    // text. Any other exception leaves this function and fails the test.
    try {
        // The builders take the edited model first and the loaded one second, the reverse of this
        // function's own order. Both have the same type, so a swap would compile and turn each
        // change around.
        return join(build(edited, loaded, mode));
    } catch (const TCompileRefusal& r) {
        // The leading "!" keeps a refusal apart from a statement list, so a case cannot pass when
        // the builder returns the message as a statement instead of throwing it.
        return QLatin1Char('!') + r.message();
    }
}

// Each editor has its own suite class because the parameter type is part of the class, and gtest
// ties TEST_P and its instantiation together through that class name.
class CheckScript : public testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckScript, Builds)
{
    const CheckCase& c = GetParam();
    // Model is deduced from the builder, the loaded model and the edit together. That works
    // because c.edit already is a std::function; a bare lambda passed here would not match the
    // template parameter.
    EXPECT_EQ(built(BuildCheckScript, c.loaded, c.edit, c.mode), QString::fromUtf8(c.statements));
}

// Takes the model by value and returns the changed copy, so it can wrap check() inside a table
// row. It sets the state a constraint was loaded with, as opposed to what the user edits
// afterwards.
TCheckModel flagged(TCheckModel m, bool notValid, bool noInherit, const char* parent = "")
{
    m.notValid = notValid;
    m.noInherit = noInherit;
    m.inheritedFrom = QString::fromUtf8(parent);
    return m;
}

// A new name or comment is applied in place, while a new condition drops the constraint and adds
// it again. Blanks around the condition do not count: " qty > 0\n" against "qty > 0" gives no
// statement. An inherited constraint still takes a comment, but a rename or a re-create is refused
// with the parent's name in the message.
const CheckCase checkCases[] = {
    // A table box that shows nothing is refused, never sent as "".
    {"noTable", check(), [](TCheckModel& m) { m.table.clear(); }, EditorModeEdit, "!Select a table!"},
    {"new", check(), [](TCheckModel&) {}, EditorModeNew,
     "alter table \"s\".\"orders\"\r  add constraint \"chk_orders_2\"\rcheck (qty > 0);\r"},
    {"newWithComment", check(), [](TCheckModel& m) { m.description = QStringLiteral("it's"); }, EditorModeNew,
     "alter table \"s\".\"orders\"\r  add constraint \"chk_orders_2\"\rcheck (qty > 0);\r|"
     "comment on constraint \"chk_orders_2\" on \"s\".\"orders\"\r is 'it''s';\r"},
    {"unchanged", check(), [](TCheckModel&) {}, EditorModeEdit, ""},
    {"blanksAroundTheConditionOnly", check(), [](TCheckModel& m) { m.condition = QStringLiteral(" qty > 0\n"); },
     EditorModeEdit, ""},
    {"renameInPlace", check(), [](TCheckModel& m) { m.name = QStringLiteral("a\"B"); }, EditorModeEdit,
     "alter table \"s\".\"orders\" rename constraint \"chk_orders_2\" to \"a\"\"B\";\r"},
    {"commentInPlace", check(), [](TCheckModel& m) { m.description = QStringLiteral("x"); }, EditorModeEdit,
     "comment on constraint \"chk_orders_2\" on \"s\".\"orders\"\r is 'x';\r"},
    {"commentEmptied",
     [] {
         // The loaded comment has to be set here, since check() sets none and clearing it would
         // then be no change. With "old" loaded and the edit clearing it, the statement must end
         // in "is null", which removes a comment in PostgreSQL.
         TCheckModel m = check();
         m.description = QStringLiteral("old");
         return m;
     }(),
     [](TCheckModel& m) { m.description.clear(); }, EditorModeEdit,
     "comment on constraint \"chk_orders_2\" on \"s\".\"orders\"\r is null;\r"},
    {"renameAndComment", check(), [](TCheckModel& m) {
         // Both changes are made in place and their order matters: the rename goes first, so the
         // comment statement must name "c2". With the two swapped the server would not find that
         // constraint.
         m.name = QStringLiteral("c2");
         m.description = QStringLiteral("x");
     },
     EditorModeEdit,
     "alter table \"s\".\"orders\" rename constraint \"chk_orders_2\" to \"c2\";\r|"
     "comment on constraint \"c2\" on \"s\".\"orders\"\r is 'x';\r"},
    {"conditionRecreates", check(), [](TCheckModel& m) { m.condition = QStringLiteral("qty > 1"); }, EditorModeEdit,
     "alter table \"s\".\"orders\" drop constraint \"chk_orders_2\";\r|"
     "alter table \"s\".\"orders\"\r  add constraint \"chk_orders_2\"\rcheck (qty > 1);\r"},
    {"recreateKeepsNotValidNoInheritAndComment",
     [] {
         // These three values are left alone by the edit, yet the drop would lose them. The
         // re-create has to write both flags into the new constraint and send the comment again as
         // a statement of its own.
         TCheckModel m = flagged(check(), true, true);
         m.description = QStringLiteral("kept");
         return m;
     }(),
     [](TCheckModel& m) {
         // The name changes together with the condition, so no separate rename is expected. The
         // drop uses the loaded name "chk_orders_2", while the add and the comment use "Mixed".
         m.condition = QStringLiteral("d > now()::date");
         m.name = QStringLiteral("Mixed");
     },
     EditorModeEdit,
     "alter table \"s\".\"orders\" drop constraint \"chk_orders_2\";\r|"
     "alter table \"s\".\"orders\"\r  add constraint \"Mixed\"\rcheck (d > now()::date) no inherit not valid;\r|"
     "comment on constraint \"Mixed\" on \"s\".\"orders\"\r is 'kept';\r"},
    {"inheritedCommentOnly", flagged(check(), false, false, "s.parent"),
     [](TCheckModel& m) { m.description = QStringLiteral("x"); }, EditorModeEdit,
     "comment on constraint \"chk_orders_2\" on \"s\".\"orders\"\r is 'x';\r"},
    {"inheritedRenameRefused", flagged(check(), false, false, "s.parent"),
     [](TCheckModel& m) { m.name = QStringLiteral("x"); }, EditorModeEdit,
     "!This constraint is inherited from s.parent; change it there!"},
    {"inheritedRecreateRefused", flagged(check(), false, false, "s.parent"),
     [](TCheckModel& m) { m.condition = QStringLiteral("qty > 5"); }, EditorModeEdit,
     "!This constraint is inherited from s.parent; change it there!"},
};

// The title becomes the last part of the test name, as in Cases/CheckScript.Builds/noTable. It
// must be unique within the table and use just letters, digits and underscores, or gtest stops at
// registration.
INSTANTIATE_TEST_SUITE_P(Cases, CheckScript, testing::ValuesIn(checkCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.title; });

TEST(CheckDDL, KeepsWhatTheScriptKeeps)
{
    // The DDL text has the same clauses as the script but breaks its lines with "\n" and has no
    // line break after the final semicolon. The quote inside the name is doubled, so a"b is
    // written as "a""b".
    EXPECT_EQ(BuildCheckDDL(flagged(check("a\"b"), true, true)),
              QStringLiteral("alter table \"s\".\"orders\"\n  add constraint \"a\"\"b\"\ncheck (qty > 0) no inherit not valid;"));
    // This is the part that follows "comment on " in the script's comment statement, with the
    // constraint named first and its table after "on".
    EXPECT_EQ(CheckCommentOn(check()), QStringLiteral("constraint \"chk_orders_2\" on \"s\".\"orders\""));
}

// ---- Primary key ----------------------------------------------------------------------------

TPrimaryKeyModel primaryKey()
{
    // The fill factor is left at the model's defaults. They show in the cases: "new" writes no
    // with clause, and switching defaultFillFactor off without setting a number gives 90.
    TPrimaryKeyModel m;
    m.schema = QStringLiteral("s");
    m.table = QStringLiteral("orders");
    m.name = QStringLiteral("pk_orders");
    // Two columns let one case swap their order and others remove the last one. One column is then
    // still left, so those cases reach the refusal they are about and not the one for a key
    // without columns.
    m.columns = QStringList{QStringLiteral("id"), QStringLiteral("line")};
    return m;
}

// A key with everything a re-create must put back.
TPrimaryKeyModel keptKey()
{
    TPrimaryKeyModel m = primaryKey();
    m.defaultFillFactor = false;
    m.fillFactor = 70;
    // The index and the constraint behind a key carry separate comments in PostgreSQL. This one is
    // written with "comment on index" and constraintComment with "comment on constraint", and the
    // different texts show if the two get mixed up.
    m.description = QStringLiteral("index note");
    m.included = QStringList{QStringLiteral("qty")};
    // Kept as ready option text and appended after the fill factor, which gives "with (fillfactor
    // = 70, deduplicate_items=off)".
    m.otherOptions = QStringLiteral("deduplicate_items=off");
    m.tablespace = QStringLiteral("pg_default");
    m.deferrable = true;
    // This adds "initially deferred" after "deferrable", so it goes together with the deferrable
    // flag set above.
    m.deferred = true;
    m.constraintComment = QStringLiteral("key note");
    // The cluster mark and the replica identity are not clauses of the constraint. A re-create
    // sends them as alter table statements at the end, because both name the index that the add
    // has just made.
    m.clustered = true;
    m.replicaIdentity = true;
    return m;
}

// The same row as CheckCase with the model as a parameter, shared by the primary key, index and
// foreign key tables. The statements follow the same notation: joined by "|", or "!" and a
// message.
template <typename Model>
struct Case
{
    const char* title;
    Model loaded;
    std::function<void(Model&)> edit;
    int mode;
    const char* statements;
};

using KeyCase = Case<TPrimaryKeyModel>;

class PrimaryKeyScript : public testing::TestWithParam<KeyCase>
{
};

TEST_P(PrimaryKeyScript, Builds)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(built(BuildPrimaryKeyScript, c.loaded, c.edit, c.mode), QString::fromUtf8(c.statements));
}

// Changes the loaded model before the case starts, so its values count as already in the database.
// The edit column of a row changes the copy compared with it. Mixing the two up turns a kept value
// into a change.
TPrimaryKeyModel with(TPrimaryKeyModel m, const std::function<void(TPrimaryKeyModel&)>& change)
{
    change(m);
    return m;
}

// The name, comment and fill factor change in place; other columns force a re-create. A fill
// factor change is followed by a reindex, since existing index pages keep their old filling until
// they are rebuilt. A partitioned key gets its new fill factor by a re-create instead. Foreign
// keys that depend on the key block a re-create but not a rename, because a rename leaves the key
// itself standing.
const KeyCase keyCases[] = {
    {"noTable", primaryKey(), [](TPrimaryKeyModel& m) { m.table.clear(); }, EditorModeNew, "!Select a table!"},
    {"new", primaryKey(), [](TPrimaryKeyModel&) {}, EditorModeNew,
     "alter table \"s\".\"orders\" \r  add constraint \"pk_orders\" \r primary key (\"id\",\"line\");\r"},
    {"newWithFillFactorAndComment", primaryKey(), [](TPrimaryKeyModel& m) {
         // The flag and the number go together: 70 is written because defaultFillFactor is off.
         // The comment is a second statement addressed to the index with its schema, and the quote
         // in "it's" is doubled in the literal.
         m.defaultFillFactor = false;
         m.fillFactor = 70;
         m.description = QStringLiteral("it's");
     },
     EditorModeNew,
     "alter table \"s\".\"orders\" \r  add constraint \"pk_orders\" \r primary key (\"id\",\"line\")\r with (fillfactor = 70);\r|"
     "comment on index \"s\".\"pk_orders\"\r  is 'it''s';\r"},
    {"noColumns", primaryKey(), [](TPrimaryKeyModel& m) { m.columns.clear(); }, EditorModeEdit,
     "!No field specified for primary key!"},
    {"unchanged", keptKey(), [](TPrimaryKeyModel&) {}, EditorModeEdit, ""},
    {"renameInPlace", keptKey(), [](TPrimaryKeyModel& m) { m.name = QStringLiteral("a\"B"); }, EditorModeEdit,
     "alter table \"s\".\"orders\" rename constraint \"pk_orders\" to \"a\"\"B\";\r"},
    {"commentEmptied", keptKey(), [](TPrimaryKeyModel& m) { m.description.clear(); }, EditorModeEdit,
     "comment on index \"s\".\"pk_orders\"\r  is null;\r"},
    {"fillFactorInPlace", keptKey(), [](TPrimaryKeyModel& m) { m.fillFactor = 80; }, EditorModeEdit,
     "alter index \"s\".\"pk_orders\" set (fillfactor = 80);\r|reindex index \"s\".\"pk_orders\";\r"},
    {"fillFactorBackToDefault", keptKey(), [](TPrimaryKeyModel& m) { m.defaultFillFactor = true; }, EditorModeEdit,
     "alter index \"s\".\"pk_orders\" reset (fillfactor);\r|reindex index \"s\".\"pk_orders\";\r"},
    {"renameThenFillFactorOnTheNewName", primaryKey(), [](TPrimaryKeyModel& m) {
         // The rename is sent first, so the fill factor and reindex statements must already use
         // "k". Just the flag is switched here, which brings out the model's number of 90.
         m.name = QStringLiteral("k");
         m.defaultFillFactor = false;
     },
     EditorModeEdit,
     "alter table \"s\".\"orders\" rename constraint \"pk_orders\" to \"k\";\r|"
     "alter index \"s\".\"k\" set (fillfactor = 90);\r|reindex index \"s\".\"k\";\r"},
    {"columnsRecreateKeepingWhatIsNotShown", keptKey(),
     [](TPrimaryKeyModel& m) { m.columns = QStringList{QStringLiteral("line"), QStringLiteral("id")}; }, EditorModeEdit,
     "alter table \"s\".\"orders\" \r drop constraint \"pk_orders\";\r|"
     "alter table \"s\".\"orders\" \r  add constraint \"pk_orders\" \r primary key (\"line\",\"id\") include (\"qty\")\r"
     " with (fillfactor = 70, deduplicate_items=off) using index tablespace \"pg_default\" deferrable initially deferred;\r|"
     "comment on index \"s\".\"pk_orders\"\r  is 'index note';\r|"
     "comment on constraint \"pk_orders\" on \"s\".\"orders\"\r  is 'key note';\r|"
     "alter table \"s\".\"orders\" cluster on \"pk_orders\";\r|"
     "alter table \"s\".\"orders\" replica identity using index \"pk_orders\";\r"},
    {"partitionedFillFactorRecreates",
     with(primaryKey(), [](TPrimaryKeyModel& m) { m.partitioned = true; }),
     [](TPrimaryKeyModel& m) { m.defaultFillFactor = false; }, EditorModeEdit,
     "alter table \"s\".\"orders\" \r drop constraint \"pk_orders\";\r|"
     "alter table \"s\".\"orders\" \r  add constraint \"pk_orders\" \r primary key (\"id\",\"line\")\r with (fillfactor = 90);\r"},
    {"referencedKeyRefused",
     with(primaryKey(), [](TPrimaryKeyModel& m) { m.referencedBy = QStringLiteral("fk_a on s.a, fk_b on t.b"); }),
     [](TPrimaryKeyModel& m) { m.columns.removeLast(); }, EditorModeEdit,
     "!Foreign keys depend on \"pk_orders\": fk_a on s.a, fk_b on t.b. Drop them first!"},
    {"referencedKeyRenamed",
     with(primaryKey(), [](TPrimaryKeyModel& m) { m.referencedBy = QStringLiteral("fk_a on s.a"); }),
     [](TPrimaryKeyModel& m) { m.name = QStringLiteral("k"); }, EditorModeEdit,
     "alter table \"s\".\"orders\" rename constraint \"pk_orders\" to \"k\";\r"},
    {"partitionKeyRefused",
     with(primaryKey(), [](TPrimaryKeyModel& m) { m.inheritedFrom = QStringLiteral("s.parent"); }),
     [](TPrimaryKeyModel& m) { m.columns.removeLast(); }, EditorModeEdit,
     "!This constraint is inherited from s.parent; change it there!"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrimaryKeyScript, testing::ValuesIn(keyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.title; });

TEST(IndexStorage, FillFactorApartFromTheOtherOptions)
{
    // The text is a PostgreSQL option array in braces. The fill factor stands second here, so it
    // must be found by its name and not by its place. What remains is "deduplicate_items=off",
    // with neither braces nor a stray comma.
    const TIndexStorage s = ReadIndexStorage(QStringLiteral("{deduplicate_items=off,fillfactor=70}"));
    EXPECT_FALSE(s.defaultFillFactor);
    EXPECT_EQ(s.fillFactor, 70);
    EXPECT_EQ(s.otherOptions, QStringLiteral("deduplicate_items=off"));
    // A null string stands for an index without stored options. It must read as the default fill
    // factor with no other options, so that a later re-create writes no with clause.
    const TIndexStorage none = ReadIndexStorage(QString());
    EXPECT_TRUE(none.defaultFillFactor);
    EXPECT_EQ(none.otherOptions, QString());
}

// ---- Index ----------------------------------------------------------------------------------

TIndexModel index(const char* kind = "Index", const char* name = "idx_orders_3")
{
    TIndexModel m;
    m.schema = QStringLiteral("s");
    m.table = QStringLiteral("orders");
    m.name = QString::fromUtf8(name);
    // The kind chooses the form of the statement: "Index" gives create index, "Unique Index" gives
    // create unique index, and "Unique Key" gives a constraint added through alter table.
    m.kind = QString::fromUtf8(kind);
    m.columns = QStringList{QStringLiteral("code")};
    return m;
}

TIndexModel with(TIndexModel m, const std::function<void(TIndexModel&)>& change)
{
    change(m);
    return m;
}

using IndexCase = Case<TIndexModel>;

class IndexScript : public testing::TestWithParam<IndexCase>
{
};

TEST_P(IndexScript, Builds)
{
    const IndexCase& c = GetParam();
    EXPECT_EQ(built(BuildIndexScript, c.loaded, c.edit, c.mode), QString::fromUtf8(c.statements));
}

// The drop follows the loaded kind and the create follows the edited one. Turning the unique key
// "uk" into an "Index" thus drops a constraint and then creates a plain index of the same name.
// The rename follows the kind too: alter table for a unique key, alter index for the others.
// Foreign keys or a parent index block a re-create here as they do for primary keys.
const IndexCase indexCases[] = {
    {"noTable", index(), [](TIndexModel& m) { m.table.clear(); }, EditorModeEdit, "!Select a table!"},
    {"newHashPartial", index(), [](TIndexModel& m) {
         // The clauses come out in the order using, with, where. The blank after "code > 0 " is
         // deliberate: it must be gone before the closing semicolon.
         m.method = QStringLiteral("hash");
         m.defaultFillFactor = false;
         m.fillFactor = 70;
         m.condition = QStringLiteral("code > 0 ");
     },
     EditorModeNew,
     "create index \"idx_orders_3\" on \"s\".\"orders\"\r  using hash (\"code\")\r  with (fillfactor = 70)\r"
     "  where code > 0;\r"},
    {"newUniqueKey", index("Unique Key", "uk"), [](TIndexModel&) {}, EditorModeNew,
     "alter table \"s\".\"orders\"\r  add constraint \"uk\"\r  unique (\"code\");\r"},
    {"newUniqueIndexWithComment", index("Unique Index"), [](TIndexModel& m) { m.description = QStringLiteral("x"); },
     EditorModeNew,
     "create unique index \"idx_orders_3\" on \"s\".\"orders\"\r  using btree (\"code\");\r|"
     "comment on index \"s\".\"idx_orders_3\"\r  is 'x';\r"},
    {"unchanged", index(), [](TIndexModel&) {}, EditorModeEdit, ""},
    {"renameIndexInPlace", index(), [](TIndexModel& m) { m.name = QStringLiteral("Mixed"); }, EditorModeEdit,
     "alter index \"s\".\"idx_orders_3\" rename to \"Mixed\";\r"},
    {"renameUniqueKeyInPlace", index("Unique Key", "uk"), [](TIndexModel& m) { m.name = QStringLiteral("a\"b"); },
     EditorModeEdit, "alter table \"s\".\"orders\" rename constraint \"uk\" to \"a\"\"b\";\r"},
    {"fillFactorInPlace", index(), [](TIndexModel& m) { m.defaultFillFactor = false; }, EditorModeEdit,
     "alter index \"s\".\"idx_orders_3\" set (fillfactor = 90);\r|reindex index \"s\".\"idx_orders_3\";\r"},
    {"recreateUniqueKeyDropsTheConstraint", index("Unique Key", "uk"),
     [](TIndexModel& m) { m.columns << QStringLiteral("line"); }, EditorModeEdit,
     "alter table \"s\".\"orders\"\r drop constraint \"uk\" restrict;\r|"
     "alter table \"s\".\"orders\"\r  add constraint \"uk\"\r  unique (\"code\",\"line\");\r"},
    {"recreateKeepsWhatIsNotShown",
     with(index(), [](TIndexModel& m) {
         // The edit adds just one column, so everything set here has to survive the drop. The new
         // statement must keep PostgreSQL's clause order: include, nulls not distinct, with,
         // tablespace, where. The fill factor stays at its default, so the with clause holds the
         // other options alone.
         m.kind = QStringLiteral("Unique Index");
         m.included = QStringList{QStringLiteral("qty")};
         m.nullsNotDistinct = true;
         m.otherOptions = QStringLiteral("deduplicate_items=off");
         m.tablespace = QStringLiteral("pg_default");
         m.condition = QStringLiteral("code::text <> ''::text");
         m.clustered = true;
         m.description = QStringLiteral("note");
     }),
     [](TIndexModel& m) { m.columns << QStringLiteral("line"); }, EditorModeEdit,
     "drop index \"s\".\"idx_orders_3\";\r|"
     "create unique index \"idx_orders_3\" on \"s\".\"orders\"\r  using btree (\"code\",\"line\")\r"
     "  include (\"qty\")\r  nulls not distinct\r  with (deduplicate_items=off)\r  tablespace \"pg_default\"\r"
     "  where code::text <> ''::text;\r|"
     "comment on index \"s\".\"idx_orders_3\"\r  is 'note';\r|"
     "alter table \"s\".\"orders\" cluster on \"idx_orders_3\";\r"},
    {"uniqueKeyKeepsDeferrabilityAndConstraintComment",
     with(index("Unique Key", "uk"), [](TIndexModel& m) {
         // Without the deferred flag the clause is plain "deferrable". The description is not set,
         // so the comment on the constraint is expected and none on the index.
         m.deferrable = true;
         m.constraintComment = QStringLiteral("c");
         m.replicaIdentity = true;
     }),
     [](TIndexModel& m) { m.columns = QStringList{QStringLiteral("line")}; }, EditorModeEdit,
     "alter table \"s\".\"orders\"\r drop constraint \"uk\" restrict;\r|"
     "alter table \"s\".\"orders\"\r  add constraint \"uk\"\r  unique (\"line\") deferrable;\r|"
     "comment on constraint \"uk\" on \"s\".\"orders\"\r  is 'c';\r|"
     "alter table \"s\".\"orders\" replica identity using index \"uk\";\r"},
    {"kindChangeRecreates", index("Unique Key", "uk"), [](TIndexModel& m) { m.kind = QStringLiteral("Index"); },
     EditorModeEdit,
     "alter table \"s\".\"orders\"\r drop constraint \"uk\" restrict;\r|"
     "create index \"uk\" on \"s\".\"orders\"\r  using btree (\"code\");\r"},
    {"unshownPartsRenamed", with(index(), [](TIndexModel& m) { m.unshownParts = true; }),
     [](TIndexModel& m) {
         // With unshown parts a re-create would lose what the model cannot hold, so just these two
         // changes get through. The comment comes after the rename and names "i2"; the next case
         // changes the method and is refused.
         m.name = QStringLiteral("i2");
         m.description = QStringLiteral("x");
     },
     EditorModeEdit,
     "alter index \"s\".\"idx_orders_3\" rename to \"i2\";\r|comment on index \"s\".\"i2\"\r  is 'x';\r"},
    {"unshownPartsRefused", with(index(), [](TIndexModel& m) { m.unshownParts = true; }),
     [](TIndexModel& m) { m.method = QStringLiteral("hash"); }, EditorModeEdit,
     "!This index has parts the editor cannot show; only its name and comment can change!"},
    {"referencedUniqueIndexRefused",
     with(index("Unique Index"), [](TIndexModel& m) { m.referencedBy = QStringLiteral("fk on s.a"); }),
     [](TIndexModel& m) { m.columns << QStringLiteral("x"); }, EditorModeEdit,
     "!Foreign keys depend on \"idx_orders_3\": fk on s.a. Drop them first!"},
    {"attachedIndexRefused", with(index(), [](TIndexModel& m) { m.inheritedFrom = QStringLiteral("s.parent"); }),
     [](TIndexModel& m) { m.condition = QStringLiteral("code > 1"); }, EditorModeEdit,
     "!This constraint is inherited from s.parent; change it there!"},
    {"partitionedFillFactorRecreates", with(index(), [](TIndexModel& m) { m.partitioned = true; }),
     [](TIndexModel& m) { m.defaultFillFactor = false; }, EditorModeEdit,
     "drop index \"s\".\"idx_orders_3\";\r|"
     "create index \"idx_orders_3\" on \"s\".\"orders\"\r  using btree (\"code\")\r  with (fillfactor = 90);\r"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IndexScript, testing::ValuesIn(indexCases),
                         [](const testing::TestParamInfo<IndexCase>& info) { return info.param.title; });

// ---- Foreign key ----------------------------------------------------------------------------

TForeignKeyModel foreignKey()
{
    // The actions, match type and deferrability are left at their defaults. The "new" case shows
    // what those write: "no action" for both delete and update, no match clause, and an explicit
    // "not deferrable".
    TForeignKeyModel m;
    m.schema = QStringLiteral("s");
    m.table = QStringLiteral("orders");
    m.name = QStringLiteral("fk_orders_1");
    m.columns = QStringList{QStringLiteral("cust_id")};
    m.refSchema = QStringLiteral("s");
    m.refTable = QStringLiteral("customers");
    m.refColumns = QStringList{QStringLiteral("id")};
    return m;
}

TForeignKeyModel with(TForeignKeyModel m, const std::function<void(TForeignKeyModel&)>& change)
{
    change(m);
    return m;
}

using ForeignCase = Case<TForeignKeyModel>;

class ForeignKeyScript : public testing::TestWithParam<ForeignCase>
{
};

TEST_P(ForeignKeyScript, Builds)
{
    const ForeignCase& c = GetParam();
    EXPECT_EQ(built(BuildForeignKeyScript, c.loaded, c.edit, c.mode), QString::fromUtf8(c.statements));
}

// The name, comment and deferrability change in place, the last through alter constraint. Other
// actions or referenced columns need a drop and a new constraint. The check time counts just for a
// deferrable key, so setting it to "deferred" on one that is not deferrable gives no statement. A
// key inherited from a parent refuses the re-create.
const ForeignCase foreignCases[] = {
    {"noTable", foreignKey(), [](TForeignKeyModel& m) { m.table.clear(); }, EditorModeNew, "!Select a table!"},
    {"noReferencedTable", foreignKey(), [](TForeignKeyModel& m) { m.refTable.clear(); }, EditorModeNew,
     "!Select the table the foreign key references!"},
    {"new", foreignKey(), [](TForeignKeyModel&) {}, EditorModeNew,
     "alter table \"s\".\"orders\" add constraint \"fk_orders_1\" \rforeign key (\"cust_id\") references "
     "\"s\".\"customers\" (\"id\") \r   on delete no action \r   on update no action \rnot deferrable; \r"},
    {"newDeferredMatchFull", foreignKey(), [](TForeignKeyModel& m) {
         // The match clause has to stand between the referenced columns and the actions. The check
         // time appears as "initially deferred" because the key is made deferrable in the same
         // edit.
         m.matchType = QStringLiteral("full");
         m.deferrable = true;
         m.checkTime = QStringLiteral("deferred");
         m.description = QStringLiteral("x");
     },
     EditorModeNew,
     "alter table \"s\".\"orders\" add constraint \"fk_orders_1\" \rforeign key (\"cust_id\") references "
     "\"s\".\"customers\" (\"id\") \r match full\r   on delete no action \r   on update no action \r"
     "deferrable initially deferred; \r|comment on constraint \"fk_orders_1\" on \"s\".\"orders\"\r  is 'x';\r"},
    {"unchanged", foreignKey(), [](TForeignKeyModel&) {}, EditorModeEdit, ""},
    {"checkTimeOfANotDeferrableKeyIsNoChange", foreignKey(),
     [](TForeignKeyModel& m) { m.checkTime = QStringLiteral("deferred"); }, EditorModeEdit, ""},
    {"renameAndDeferrabilityInPlace", foreignKey(), [](TForeignKeyModel& m) {
         // Two separate in-place statements result, with the rename first. The alter constraint
         // that follows must therefore use the new name "Fk".
         m.name = QStringLiteral("Fk");
         m.deferrable = true;
         m.checkTime = QStringLiteral("deferred");
     },
     EditorModeEdit,
     "alter table \"s\".\"orders\" rename constraint \"fk_orders_1\" to \"Fk\";\r|"
     "alter table \"s\".\"orders\" alter constraint \"Fk\" deferrable initially deferred;\r"},
    {"backToNotDeferrable", with(foreignKey(), [](TForeignKeyModel& m) { m.deferrable = true; }),
     [](TForeignKeyModel& m) { m.deferrable = false; }, EditorModeEdit,
     "alter table \"s\".\"orders\" alter constraint \"fk_orders_1\" not deferrable;\r"},
    {"commentInPlace", foreignKey(), [](TForeignKeyModel& m) { m.description = QStringLiteral("it's"); },
     EditorModeEdit, "comment on constraint \"fk_orders_1\" on \"s\".\"orders\"\r  is 'it''s';\r"},
    {"recreateKeepsNotValidSetNullColumnsAndTheOtherSchema",
     with(foreignKey(), [](TForeignKeyModel& m) {
         // The referenced schema differs from the key's own "s", which shows that the two are kept
         // apart when the statement is rebuilt. The edit changes the update action alone, so "not
         // valid" and the set null columns must come back from the loaded state.
         m.refSchema = QStringLiteral("other");
         m.notValid = true;
         m.onDelete = QStringLiteral("set null");
         // The text brings its own parentheses and is placed right after the action, giving "on
         // delete set null (cust_id)".
         m.deleteSetColumns = QStringLiteral("(cust_id)");
     }),
     [](TForeignKeyModel& m) { m.onUpdate = QStringLiteral("cascade"); }, EditorModeEdit,
     "alter table \"s\".\"orders\"\r drop constraint \"fk_orders_1\";\r|"
     "alter table \"s\".\"orders\" add constraint \"fk_orders_1\" \rforeign key (\"cust_id\") references "
     "\"other\".\"customers\" (\"id\") \r   on delete set null (cust_id) \r   on update cascade \r"
     "not deferrable not valid; \r"},
    {"anotherDeleteActionDropsItsColumns",
     with(foreignKey(), [](TForeignKeyModel& m) {
         // The edit replaces the action but leaves deleteSetColumns filled in the model. The
         // builder must leave the list out, since PostgreSQL accepts columns after set null or set
         // default but not after cascade.
         m.onDelete = QStringLiteral("set null");
         m.deleteSetColumns = QStringLiteral("(cust_id)");
     }),
     [](TForeignKeyModel& m) { m.onDelete = QStringLiteral("cascade"); }, EditorModeEdit,
     "alter table \"s\".\"orders\"\r drop constraint \"fk_orders_1\";\r|"
     "alter table \"s\".\"orders\" add constraint \"fk_orders_1\" \rforeign key (\"cust_id\") references "
     "\"s\".\"customers\" (\"id\") \r   on delete cascade \r   on update no action \rnot deferrable; \r"},
    {"partitionCopyRefused",
     with(foreignKey(), [](TForeignKeyModel& m) { m.inheritedFrom = QStringLiteral("s.parent"); }),
     [](TForeignKeyModel& m) { m.refColumns = QStringList{QStringLiteral("code")}; }, EditorModeEdit,
     "!This constraint is inherited from s.parent; change it there!"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ForeignKeyScript, testing::ValuesIn(foreignCases),
                         [](const testing::TestParamInfo<ForeignCase>& info) { return info.param.title; });

} // namespace

// ---- Default names --------------------------------------------------------------------------

TEST(DefaultNames, KeyNamesAndFreeNumbers)
{
    // With no prefix the key takes the server's own name, its table part cut to 63 bytes.
    EXPECT_EQ(DefaultPrimaryKeyName(QString(), QStringLiteral("orders")), QStringLiteral("orders_pkey"));
    // A prefix made of blanks counts as no prefix, so the name is not " orders".
    EXPECT_EQ(DefaultPrimaryKeyName(QStringLiteral(" "), QStringLiteral("orders")), QStringLiteral("orders_pkey"));
    // A real prefix goes straight in front of the table name, and the "_pkey" ending is then left
    // off.
    EXPECT_EQ(DefaultPrimaryKeyName(QStringLiteral("pk_"), QStringLiteral("orders")), QStringLiteral("pk_orders"));
    // The letter takes two bytes in UTF-8, so 30 of them and "ab" make 60 + 2 = 62 bytes. The
    // table name fits the limit alone, but not with "_pkey" added.
    const QString longName = QString(30, QChar(0x00e9)) + QStringLiteral("ab"); // 62 bytes
    const QString cut = DefaultPrimaryKeyName(QString(), longName);
    // The ending takes 5 of the 63 bytes and leaves 58 for the table part, which is 29 letters of
    // two bytes. The "ab" and one letter are cut from the end, and no letter is split in half.
    EXPECT_EQ(cut, QString(29, QChar(0x00e9)) + QStringLiteral("_pkey"));
    // The size is taken in UTF-8 bytes because the server's limit counts bytes. The result has
    // just 34 characters but fills all 63 bytes.
    EXPECT_LE(cut.toUtf8().size(), 63);

    // The list holds a bare name, the same name with a number, and a numbered name whose bare form
    // is free, so each call below meets a different obstacle.
    const QStringList taken = {QStringLiteral("t"), QStringLiteral("t_1"), QStringLiteral("orders_2")};
    // A start of 0 tries the bare name first. "t" and "t_1" are both taken, so the search ends at
    // "t_2".
    EXPECT_EQ(FreeName(QStringLiteral("t"), taken, 0, QStringLiteral("_")), QStringLiteral("t_2"));
    // The bare name is free and comes back without a number.
    EXPECT_EQ(FreeName(QStringLiteral("u"), taken, 0, QStringLiteral("_")), QStringLiteral("u"));
    // A start of 2 skips the bare name although "orders" is free. "orders_2" is taken, so the next
    // number is used.
    EXPECT_EQ(FreeName(QStringLiteral("orders"), taken, 2, QStringLiteral("_")), QStringLiteral("orders_3"));
    // Without a separator the number follows the name directly. "t" is taken, but "t1" is free
    // because the list holds "t_1", which is a different name.
    EXPECT_EQ(FreeName(QStringLiteral("t"), taken, 0), QStringLiteral("t1"));
}
