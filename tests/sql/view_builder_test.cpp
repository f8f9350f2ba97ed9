// The view builders without a server.
#include "sql/uViewEditor.h"

#include <gtest/gtest.h>

namespace {

// A view whose name needs quotes, with a definition that already ends in a semicolon. Its columns
// cover three cases: a plain comment, none, and one with an apostrophe to double. Column c stands
// only in the column list, so its comment statement must come from there and not from the
// definition's text.
TViewModel loadedView()
{
    TViewModel m;
    m.schema = QStringLiteral("s");
    m.name = QStringLiteral("V");
    m.definition = QStringLiteral("create or replace view \"s\".\"V\"\n   (\"A\",\n   \"b\")\n   with (security_barrier=true)\nas\n"
                                  " SELECT 1 AS \"A\", 2 AS b\n with cascaded check option;");
    m.columns = {{QStringLiteral("A"), QStringLiteral("integer"), QStringLiteral("first")},
                 {QStringLiteral("b"), QStringLiteral("integer"), QString()},
                 {QStringLiteral("c"), QStringLiteral("integer"), QStringLiteral("it's")}};
    m.description = QStringLiteral("view");
    return m;
}

} // namespace

// Unlike the trigger builder, an unchanged view still sends its definition and comments. Column b
// has no comment and gets no statement.
TEST(ViewBuilder, UnchangedSendsTheDefinitionThenTheCommentsInOrder)
{
    const TViewModel m = loadedView();
    EXPECT_EQ(BuildViewScript(m, m, EditorModeEdit),
              QStringList({m.definition + QStringLiteral("\r"),
                           QStringLiteral("comment on view \"s\".\"V\"\r  is 'view';\r"),
                           QStringLiteral("comment on column \"s\".\"V\".\"A\"\r  is 'first';\r"),
                           QStringLiteral("comment on column \"s\".\"V\".\"c\"\r  is 'it''s';\r")}));
}

TEST(ViewBuilder, EmptiedDescriptionIsNull)
{
    const TViewModel loaded = loadedView();
    TViewModel edited = loaded;
    // A description of blanks alone counts as empty, so the comment is removed with null and not
    // set to a space.
    edited.description = QStringLiteral(" ");
    // With no columns left in the edited model, no column comment is sent, although the loaded one
    // has two.
    edited.columns.clear();
    // Has no final semicolon; the expected script shows the builder adding it, while the
    // definition in the test above keeps its single one.
    edited.definition = QStringLiteral("create or replace view s.\"V\" as select 1");
    EXPECT_EQ(BuildViewScript(edited, loaded, EditorModeEdit),
              QStringList({QStringLiteral("create or replace view s.\"V\" as select 1;\r"),
                           QStringLiteral("comment on view \"s\".\"V\"\r  is null;\r")}));
}

// Names are compared as PostgreSQL reads them: unquoted ones fold to lower case, quoted ones stay
// exact. So s matches "s", v does not match "V", and "s.V" is one name with a dot in it, not a
// schema and a view.
TEST(ViewBuilder, TheMemoMustReplaceThisViewAlone)
{
    const struct
    {
        const char* text;
        bool accepted;
    } cases[] = {
        {"create or replace view \"s\".\"V\" as select 1;", true},
        {"-- note\nCREATE OR REPLACE VIEW s.\"V\"(a) AS select 1", true},
        {"create or replace recursive view s.\"V\" (n) as select 1", true},
        {"create or replace view s.v as select 1", false},   // another view: V is not v
        {"create or replace view \"V\" as select 1", false}, // unqualified: the search path decides
        {"create or replace view s.\"V\" as select 1; drop table t", false},
        {"create view s.\"V\" as select 1", false},
        {"create or replace view \"s\".\"V2\" as select 1", false},
        {"create or replace view \"s.V\" as select 1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreatesView(QString::fromLatin1(c.text), QStringLiteral("s"), QStringLiteral("V")), c.accepted) << c.text;

    TViewModel m = loadedView();
    // A valid statement for another view, so the refusal can only come from the name.
    m.definition = QStringLiteral("create or replace view s.other as select 1");
    try {
        BuildViewScript(m, loadedView(), EditorModeEdit);
        // Reached only if the builder returns without throwing.
        FAIL() << "another view was accepted";
    } catch (const TCompileRefusal& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("The definition must create or replace the view s.V!"));
    }
}

// The two headings are separate: without a view description its section is gone, but the columns'
// section stays. "--COMMENTS OF THE COLUMNS--" does not contain "--COMMENTS--", so the checks do
// not disturb each other.
TEST(ViewBuilder, DdlListsColumnCommentsWithoutAViewComment)
{
    TViewModel m = loadedView();
    m.description.clear();
    const QString ddl = BuildViewDDL(m);
    EXPECT_TRUE(ddl.startsWith(m.definition));
    EXPECT_FALSE(ddl.contains(QStringLiteral("--COMMENTS--")));
    // The DDL text breaks lines with \n, where the scripts to be run use \r.
    EXPECT_TRUE(ddl.contains(QStringLiteral("--COMMENTS OF THE COLUMNS--\n \ncomment on column \"s\".\"V\".\"A\"\n  is 'first';")));
    EXPECT_FALSE(ddl.contains(QStringLiteral("\"b\"\n  is")));
}

TEST(ColumnCommentBuilder, OnlyAChangedCommentIsSent)
{
    // Keeps schema and view fixed, so each check varies only the column and its comment before and
    // after.
    const auto script = [](const char* column, const char* before, const char* after) {
        return BuildColumnCommentScript(QStringLiteral("s"), QStringLiteral("V"), QString::fromUtf8(column),
                                        QString::fromUtf8(before), QString::fromUtf8(after));
    };
    EXPECT_TRUE(script("A", "x", "x").isEmpty());
    EXPECT_EQ(script("a\"b", "x", "y"), QStringList({QStringLiteral("comment on column \"s\".\"V\".\"a\"\"b\"\r  is 'y';\r")}));
    // An emptied comment counts as a change and is sent as null, which removes it.
    EXPECT_EQ(script("A", "x", ""), QStringList({QStringLiteral("comment on column \"s\".\"V\".\"A\"\r  is null;\r")}));
}
