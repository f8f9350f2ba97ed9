// The language editor's statements and DDL, without a server.
#include "sql/uLanguageEditor.h"

#include <gtest/gtest.h>

namespace {

// Models are filled in memory and the generated text is compared to the character, so spaces and
// line ends count: the editor's script ends its lines with a carriage return, the DDL with a line
// feed. The helper sets only the name, and each test adds the fields whose effect it checks.
TLanguageModel language(const char* name)
{
    TLanguageModel m;
    m.name = QString::fromUtf8(name);
    return m;
}

} // namespace

TEST(LanguageScript, NewWritesTheDefinitionAndTheComment)
{
    TLanguageModel m = language("pl1");
    m.trusted = true;
    m.handler = QStringLiteral("pg_catalog.plpgsql_call_handler");
    // The dot inside quotes does not split the name and the doubled quote stays as it is, whereas
    // the bare handler above gets quotes around each of its two parts.
    m.validator = QStringLiteral("\"my.schema\".\"v\"\"x\"");
    m.description = QStringLiteral("it's");
    EXPECT_EQ(BuildLanguageScript(m, TLanguageModel{}, 0),
              (QStringList{QStringLiteral("create trusted procedural language \"pl1\"\r"
                                          "  handler \"pg_catalog\".\"plpgsql_call_handler\" \r"
                                          "  validator \"my.schema\".\"v\"\"x\" \r;"),
                           QStringLiteral("comment on language \"pl1\" \r is 'it''s';\r")}));
    // Without a handler, validator or description, their clauses and the comment statement are
    // left out.
    EXPECT_EQ(BuildLanguageScript(language("a\"b"), TLanguageModel{}, 0),
              QStringList{QStringLiteral("create procedural language \"a\"\"b\"\r;")});
}

TEST(LanguageScript, EditWritesOnlyAChangedComment)
{
    TLanguageModel loaded = language("plpgsql");
    loaded.handler = QStringLiteral("pg_catalog.plpgsql_call_handler");
    loaded.description = QStringLiteral("old");
    TLanguageModel edited = loaded;
    edited.trusted = !loaded.trusted;
    edited.handler.clear();
    edited.validator = QStringLiteral("x.y");
    // Trust, handler and validator all differ here, yet in this mode they produce no statement.
    EXPECT_TRUE(BuildLanguageScript(edited, loaded, 1).isEmpty());
    edited.description = QStringLiteral("new");
    EXPECT_EQ(BuildLanguageScript(edited, loaded, 1),
              QStringList{QStringLiteral("comment on language \"plpgsql\" \r is 'new';\r")});
    // A description of blanks alone counts as none, so the comment is removed with null.
    edited.description = QStringLiteral(" ");
    EXPECT_EQ(BuildLanguageScript(edited, loaded, 1),
              QStringList{QStringLiteral("comment on language \"plpgsql\" \r is null;\r")});
}

TEST(LanguageDDL, CreateThenItsCommentBlock)
{
    TLanguageModel m = language("pl1");
    m.handler = QStringLiteral("s.h");
    EXPECT_EQ(BuildLanguageDDL(m), QStringLiteral("create procedural language \"pl1\"\n  handler \"s\".\"h\" ;\n\n"));
    m.description = QStringLiteral("c");
    // Only the tail is compared, since the create statement was checked in full above.
    EXPECT_TRUE(BuildLanguageDDL(m).endsWith(QStringLiteral("--//COMMENTS\ncomment on language \"pl1\"\n is 'c';\n")));
}
