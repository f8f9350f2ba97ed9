// The domain editor's and its check dialog's statements, from fixed models.
#include "sql/uDomainEditor.h"

#include <gtest/gtest.h>

// The surrounding quotes make leading and trailing blanks visible when a comparison fails, which
// matters here since the scripts are compared to the last character.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Everything but schema and name keeps its default. With an empty name the result serves as the
// loaded side for a domain that does not exist yet.
TDomainModel domain(const char* name)
{
    TDomainModel m;
    m.schema = QStringLiteral("s");
    m.name = QString::fromUtf8(name);
    return m;
}

// The type is held twice: as the separate inputs dataType, size and precision, and as the finished
// typeText. Both say numeric(10,2) here and should be kept in step when this model is changed. The
// default contains a cast, as the server prints one.
TDomainModel loadedNumeric()
{
    TDomainModel m = domain("d");
    m.dataType = QStringLiteral("numeric");
    m.size = 10;
    m.precision = 2;
    m.typeText = QStringLiteral("numeric(10,2)");
    m.defaultValue = QStringLiteral("(now())::date");
    m.notNull = true;
    m.description = QStringLiteral("old");
    return m;
}

} // namespace

TEST(DomainScript, NewDomainWritesTypeSizeDefaultAndNotNull)
{
    const struct
    {
        const char* type;
        // Zero means absent for all three: no size, no precision, no array. Otherwise dims gives
        // the number of bracket pairs, so 2 writes "integer[][]".
        int size, precision, dims;
        // A default of blanks only counts as none, so the word default is left out and no
        // statement ends in an empty expression.
        const char* defaultValue;
        bool notNull;
        const char* expected;
    } cases[] = {
        {"varchar", 20, 0, 0, "'x'", true, "create domain \"s\".\"d\" as \r varchar(20) default 'x' not null;\r"},
        {"numeric", 10, 2, 0, "0", false, "create domain \"s\".\"d\" as \r numeric(10,2) default 0;\r"},
        // A precision without a size has no parenthesis to stand in.
        {"numeric", 0, 2, 0, "", false, "create domain \"s\".\"d\" as \r numeric;\r"},
        {"integer", 0, 0, 2, "  ", false, "create domain \"s\".\"d\" as \r integer[][];\r"},
    };
    for (const auto& c : cases) {
        TDomainModel m = domain("d");
        m.dataType = QString::fromUtf8(c.type);
        m.size = c.size;
        m.precision = c.precision;
        m.dimensions = c.dims;
        m.defaultValue = QString::fromUtf8(c.defaultValue);
        m.notNull = c.notNull;
        // Mode 0 creates. With no description the result is a single statement, which ends in a
        // semicolon and a carriage return; the script uses that character for its line breaks, not
        // a newline.
        EXPECT_EQ(BuildDomainScript(m, domain(""), 0), QStringList{QString::fromUtf8(c.expected)}) << c.expected;
    }
}

TEST(DomainScript, NewDomainCommentAndHostileNamesAreQuoted)
{
    TDomainModel m = domain("a\"b");
    // The name contains a semicolon and a further command. Within double quotes it all remains one
    // identifier, so the expected script still has just two statements, the comment after the
    // create it depends on.
    m.schema = QStringLiteral("x; drop role y");
    m.dataType = QStringLiteral("text");
    m.description = QStringLiteral("it's");
    EXPECT_EQ(BuildDomainScript(m, domain(""), 0),
              (QStringList{QStringLiteral("create domain \"x; drop role y\".\"a\"\"b\" as \r text;\r"),
                           QStringLiteral("comment on domain \"x; drop role y\".\"a\"\"b\" \r is 'it''s';\r")}));
}

TEST(DomainScript, EditWritesOnlyWhatChanged)
{
    const TDomainModel loaded = loadedNumeric();
    const struct
    {
        const char* what;
        // Changes a copy of the loaded model, so each case states only the fields that differ from
        // it.
        std::function<void(TDomainModel&)> edit;
        QStringList expected;
    } cases[] = {
        {"nothing", [](TDomainModel&) {}, {}},
        // The default as the server writes it compares equal: a cast is no change.
        {"same default, other blanks", [](TDomainModel& m) { m.defaultValue = QStringLiteral(" (now())::date "); }, {}},
        {"not null dropped", [](TDomainModel& m) { m.notNull = false; },
         {QStringLiteral("alter domain \"s\".\"d\" drop not null;\r")}},
        {"default cleared", [](TDomainModel& m) { m.defaultValue.clear(); },
         {QStringLiteral("alter domain \"s\".\"d\" \r  drop default;\r")}},
        {"default set", [](TDomainModel& m) { m.defaultValue = QStringLiteral("1.5"); },
         {QStringLiteral("alter domain \"s\".\"d\" \r  set default 1.5;\r")}},
        {"comment", [](TDomainModel& m) { m.description = QStringLiteral("it's"); },
         {QStringLiteral("comment on domain \"s\".\"d\" \r  is 'it''s';\r")}},
        {"all three in order",
         [](TDomainModel& m) {
             m.notNull = false;
             // An empty comment is still a change from "old" and is written as an empty literal,
             // which makes PostgreSQL remove the comment.
             m.description = QString();
             m.defaultValue = QStringLiteral("2");
         },
         {QStringLiteral("alter domain \"s\".\"d\" drop not null;\r"), QStringLiteral("comment on domain \"s\".\"d\" \r  is '';\r"),
          QStringLiteral("alter domain \"s\".\"d\" \r  set default 2;\r")}},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case; otherwise the edits would add up and later cases would see
        // changes they did not make.
        TDomainModel edited = loaded;
        c.edit(edited);
        // Mode 1 compares the edited model with the loaded one. When several fields differ, the
        // order is not null, comment, default.
        EXPECT_EQ(BuildDomainScript(edited, loaded, 1), c.expected) << c.what;
    }
}

TEST(DomainDDL, LoadedTypeTextCommentAndChecksWithTheirMarks)
{
    TDomainModel m = loadedNumeric();
    m.schema = QStringLiteral("s");
    // This deliberately disagrees with the numeric inputs still in the model. The expected text
    // shows typeText, so a loaded type keeps parts that the inputs do not carry, such as its
    // schema and collation.
    m.typeText = QStringLiteral("\"other\".\"mood\"[] collate \"C\"");
    m.description.clear();
    // The third value marks a check as not validated, which adds "not valid" for c2 alone.
    // Conditions get one more pair of parentheses around their own, and only a check with a
    // comment gets a comment statement.
    m.checks = {{QStringLiteral("c1"), QStringLiteral("(VALUE > 0)"), false, QString()},
                {QStringLiteral("c2"), QStringLiteral("(VALUE < 9)"), true, QStringLiteral("it's")}};
    EXPECT_EQ(BuildDomainDDL(m).split(QLatin1Char('\n')),
              (QStringList{"create domain \"s\".\"d\" as ",
                           "  \"other\".\"mood\"[] collate \"C\" default (now())::date not null;",
                           " ",
                           "--CHECKS--",
                           " ",
                           "alter domain \"s\".\"d\"",
                           " add constraint \"c1\"",
                           "check ((VALUE > 0));",
                           " ",
                           "alter domain \"s\".\"d\"",
                           " add constraint \"c2\"",
                           "check ((VALUE < 9)) not valid;",
                           "comment on constraint \"c2\" on domain \"s\".\"d\"",
                           "  is 'it''s';"}));
}

TEST(DomainDDL, NewDomainWritesItsInputsAndComment)
{
    // typeText stays unset, so the type has to be put together from dataType, size and precision.
    TDomainModel m = domain("d");
    m.dataType = QStringLiteral("numeric");
    m.size = 10;
    m.precision = 2;
    m.defaultValue = QStringLiteral("0");
    m.description = QStringLiteral("money");
    const QStringList lines = BuildDomainDDL(m).split(QLatin1Char('\n'));
    // An ASSERT and not an EXPECT: it ends the test here if the text is too short, before at(1)
    // reads past the end of the list.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(1), QStringLiteral("  numeric(10,2) default 0;"));
    EXPECT_TRUE(lines.contains(QStringLiteral("comment on domain \"s\".\"d\""))) << lines.join('|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("--CHECKS--")));
}

TEST(DomainCheckScript, NewRenameConditionAndUnchanged)
{
    TDomainCheckModel loaded;
    loaded.schema = QStringLiteral("s");
    loaded.domain = QStringLiteral("d");
    loaded.check = {QStringLiteral("c"), QStringLiteral("(VALUE > 0)"), true, QStringLiteral("keep")};
    // Clears the mark and the comment, which the loaded check both has. When "not valid" and
    // 'keep' appear in an expected script, they can only have come from the loaded model. The
    // "unchanged" case also shows that these two differences alone produce no statement.
    const auto edited = [&](const char* name, const char* condition) {
        TDomainCheckModel m = loaded;
        m.check.name = QString::fromUtf8(name);
        m.check.condition = QString::fromUtf8(condition);
        m.check.notValid = false;
        m.check.comment.clear();
        return m;
    };
    // Names the loaded constraint c even where the check is renamed to e, since c is the one the
    // database still has. A condition cannot be altered in place, so changing it means this drop
    // followed by a new add; a mere rename needs neither.
    const QString drop = QStringLiteral("alter domain \"s\".\"d\" \r drop constraint \"c\" restrict;\r");
    const struct
    {
        const char* what;
        TDomainCheckModel model;
        int mode;
        QStringList expected;
    } cases[] = {
        {"new", edited("chk_d_1", "VALUE <> 0"), 0,
         {QStringLiteral("alter domain \"s\".\"d\" \r  add constraint \"chk_d_1\" check (VALUE <> 0);\r")}},
        {"unchanged", edited("c", "(VALUE > 0)"), 1, {}},
        {"renamed only", edited("c\"2", "(VALUE > 0)"), 1,
         {QStringLiteral("alter domain \"s\".\"d\" \r  rename constraint \"c\" to \"c\"\"2\";\r")}},
        // Replaced as it was: still unvalidated, still commented.
        {"condition changed", edited("c", "(VALUE > 1)"), 1,
         {drop, QStringLiteral("alter domain \"s\".\"d\" \r  add constraint \"c\" check ((VALUE > 1)) not valid;\r"),
          QStringLiteral("comment on constraint \"c\" on domain \"s\".\"d\" \r  is 'keep';\r")}},
        {"renamed and changed", edited("e", "(VALUE > 1)"), 1,
         {drop, QStringLiteral("alter domain \"s\".\"d\" \r  add constraint \"e\" check ((VALUE > 1)) not valid;\r"),
          QStringLiteral("comment on constraint \"e\" on domain \"s\".\"d\" \r  is 'keep';\r")}},
    };
    // A new check has nothing loaded, so mode 0 gets an empty model in that place.
    for (const auto& c : cases)
        EXPECT_EQ(BuildDomainCheckScript(c.model, c.mode == 0 ? TDomainCheckModel{} : loaded, c.mode), c.expected)
            << c.what;
}

TEST(DomainCheckScript, DropCheckIsOneStatement)
{
    // This single statement ends at its semicolon, without the carriage return that closes the
    // same drop inside an edit script.
    EXPECT_EQ(BuildDropDomainCheck(QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("a\"b")),
              QStringLiteral("alter domain \"s\".\"d\" \r drop constraint \"a\"\"b\" restrict;"));
}
