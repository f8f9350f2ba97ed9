// The composite type editor's statements from fixed models: the new type, every ALTER TYPE case,
// the re-creation and its refusal, the empty grid.
#include "sql/uCompositeTypeEditor.h"

#include <gtest/gtest.h>

// GoogleTest finds this overload by argument-dependent lookup on QString, a global type, so it has
// to stay in the global namespace and not move into the unnamed one below. It makes a failed
// comparison print the statement as readable text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Leaves attnum, typeText, collation and comment at their defaults, as in a row added in the grid.
// loadedAttr fills those fields, and the tests rely on that difference between new and loaded
// rows.
TCompTypeAttribute attr(const char* name, const char* type, int size = 0, int precision = 0, int dims = 0)
{
    TCompTypeAttribute a;
    a.name = QString::fromUtf8(name);
    a.type = QString::fromUtf8(type);
    a.size = size;
    a.precision = precision;
    a.dimensions = dims;
    return a;
}

// As the loader gives it: attribute number, the type text it was read as, collation, comment.
TCompTypeAttribute loadedAttr(int attnum, const char* name, const char* typeText, const char* collation = "",
                              const char* comment = "")
{
    // The parse result replaces the whole struct, so it must come first and the other fields be
    // set after it. "numeric(10,2)[]" yields type numeric, size 10, precision 2 and one dimension;
    // the original text is kept beside them in typeText.
    TCompTypeAttribute a = ParseCompTypeText(QString::fromUtf8(typeText));
    a.name = QString::fromUtf8(name);
    a.attnum = attnum;
    a.typeText = QString::fromUtf8(typeText);
    a.collation = QString::fromUtf8(collation);
    a.comment = QString::fromUtf8(comment);
    return a;
}

// The starting point of most tests here. They address its rows by index (0 is a, 1 is b, 2 is c),
// and the row numbers in the refusal messages count from its three rows, so adding or moving a row
// here shifts both.
TCompTypeModel loadedType()
{
    TCompTypeModel m;
    m.schema = QStringLiteral("s");
    m.name = QStringLiteral("t");
    m.owner = QStringLiteral("o");
    // The collation is stored as a ready clause with its leading blank, since it is put straight
    // behind the type text. The apostrophe in the comment of c makes every statement carrying it
    // show that quotes are doubled.
    m.attributes = {loadedAttr(1, "a", "integer"), loadedAttr(2, "b", "numeric(10,2)[]"),
                    loadedAttr(3, "c", "text", " collate \"C\"", "it's")};
    return m;
}

} // namespace

TEST(CompTypeText, LoadedTypesKeepTheirTextWhileUnchanged)
{
    const TCompTypeAttribute b = loadedAttr(2, "b", "numeric(10,2)[]");
    EXPECT_EQ(b.type, QStringLiteral("numeric"));
    EXPECT_EQ(b.size, 10);
    EXPECT_EQ(b.precision, 2);
    EXPECT_EQ(b.dimensions, 1);
    EXPECT_EQ(CompTypeAttributeText(b), QStringLiteral("numeric(10,2)[]"));
    EXPECT_EQ(CompTypeAttributeText(loadedAttr(3, "c", "varchar(5)", " collate \"C\"")), QStringLiteral("varchar(5) collate \"C\""));
    // A quoted name may hold a parenthesis: it is no modifier.
    EXPECT_EQ(ParseCompTypeText(QStringLiteral("\"s\".\"a(b\"[]")).type, QStringLiteral("\"s\".\"a(b\""));

    // typeText still reads varchar(5) after the size is changed, so the expected varchar(9) shows
    // that the text is put together anew from the fields once they differ from what was read. The
    // collation survives that.
    TCompTypeAttribute c = loadedAttr(3, "c", "varchar(5)", " collate \"C\"");
    c.size = 9;
    EXPECT_EQ(CompTypeAttributeText(c), QStringLiteral("varchar(9) collate \"C\""));
    // integer takes no collation, so the clause goes although the field still holds it.
    c.type = QStringLiteral("integer");
    c.size = 0;
    EXPECT_EQ(CompTypeAttributeText(c), QStringLiteral("integer"));
}

TEST(CompTypeScript, NewTypeQuotesItsAttributes)
{
    // No owner is set, and no owner statement is expected. Loaded is an empty model, which makes
    // every attribute a new one.
    TCompTypeModel m;
    m.schema = QStringLiteral("s");
    m.name = QStringLiteral("t");
    m.description = QStringLiteral("it's");
    // Rows added and never typed into are no attributes.
    m.attributes = {attr("a", "integer"), attr("", ""), attr("b", "varchar", 20), attr("c", "numeric", 10, 2),
                    attr("d", "integer", 0, 0, 1), attr("e\"f", "numeric", 0, 3), attr(" ", "<none>", 4)};
    EXPECT_EQ(BuildCompTypeScript(m, {}, 0),
              (QStringList{QStringLiteral("create type \"s\".\"t\" as (\r \"a\" integer,\r \"b\" varchar(20),\r"
                                          " \"c\" numeric(10,2),\r \"d\" integer[],\r \"e\"\"f\" numeric);\r"),
                           QStringLiteral("comment on type \"s\".\"t\" \r  is 'it''s';\r")}));
}

TEST(CompTypeScript, EditAltersInPlace)
{
    const TCompTypeModel loaded = loadedType();
    const QString t = QStringLiteral("alter type \"s\".\"t\" ");
    // Each case holds one edit and the full list of statements it must give. An unchanged model
    // gives an empty list, so a save without edits sends nothing. The name with a semicolon must
    // end up inside the quoted identifier and not as a second statement.
    const struct
    {
        const char* what;
        std::function<void(TCompTypeModel&)> edit;
        QStringList expected;
    } cases[] = {
        {"nothing", [](TCompTypeModel&) {}, {}},
        {"rename", [](TCompTypeModel& m) { m.attributes[0].name = QStringLiteral("x; drop role y"); },
         {t + QStringLiteral("rename attribute \"a\" to \"x; drop role y\";\r")}},
        {"retype", [](TCompTypeModel& m) { m.attributes[0].type = QStringLiteral("bigint"); },
         {t + QStringLiteral("alter attribute \"a\" type bigint;\r")}},
        {"drop", [](TCompTypeModel& m) { m.attributes.removeAt(1); }, {t + QStringLiteral("drop attribute \"b\";\r")}},
        {"add at the end", [](TCompTypeModel& m) { m.attributes << attr("n", "varchar", 3); },
         {t + QStringLiteral("add attribute \"n\" varchar(3);\r")}},
        {"comment", [](TCompTypeModel& m) { m.description = QStringLiteral("new"); },
         {QStringLiteral("comment on type \"s\".\"t\" \r  is 'new';\r")}},
        {"drop, rename, retype, add, in that order",
         [](TCompTypeModel& m) {
             // Removing a moves the others up: b is now at 0 and c at 1. Calling b "a" works on
             // the server only once the old a is gone, so the drop has to precede the rename in
             // the script.
             m.attributes.removeAt(0);
             m.attributes[0].name = QStringLiteral("a");
             m.attributes[1].size = 4;
             m.attributes[1].type = QStringLiteral("varchar");
             m.attributes << attr("z", "date");
         },
         {t + QStringLiteral("drop attribute \"a\";\r"), t + QStringLiteral("rename attribute \"b\" to \"a\";\r"),
          t + QStringLiteral("alter attribute \"c\" type varchar(4) collate \"C\";\r"),
          t + QStringLiteral("add attribute \"z\" date;\r")}},
        // The collation of c goes with it to any type that may take one; where it cannot, the
        // script says so above the statement.
        {"retype to an array of its type", [](TCompTypeModel& m) { m.attributes[2].dimensions = 1; },
         {t + QStringLiteral("alter attribute \"c\" type text[] collate \"C\";\r")}},
        {"retype to a domain", [](TCompTypeModel& m) { m.attributes[2].type = QStringLiteral("\"s\".\"dom\""); },
         {t + QStringLiteral("alter attribute \"c\" type \"s\".\"dom\" collate \"C\";\r")}},
        {"retype to a type without collations", [](TCompTypeModel& m) { m.attributes[2].type = QStringLiteral("integer"); },
         {QStringLiteral("-- The attribute \"c\" loses its collate \"C\": integer takes no collation.\r") + t
          + QStringLiteral("alter attribute \"c\" type integer;\r")}},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one edit from leaking into the next.
        TCompTypeModel edited = loaded;
        c.edit(edited);
        EXPECT_EQ(BuildCompTypeScript(edited, loaded, 1), c.expected) << c.what;
    }
}

TEST(CompTypeScript, WhatAlterTypeCannotDoRecreatesAnUnusedTypeWhole)
{
    TCompTypeModel loaded = loadedType();
    loaded.description = QStringLiteral("d");
    // The grants are written out for a type with its own privileges. A new type starts with usage
    // for public, so the script revokes that first and then grants what was loaded.
    loaded.customAcl = true;
    // An empty grantee name stands for public. The second grantee checks the doubled quote in a
    // role name and the grant option.
    loaded.grants = {{QString(), false}, {QStringLiteral("r\"1"), true}};
    TCompTypeModel edited = loaded;
    // ALTER TYPE can add an attribute only at the end, so an insert between a and b forces the
    // drop and re-creation. loadedType names no dependents, which is what allows it.
    edited.attributes.insert(1, attr("new", "integer"));
    EXPECT_EQ(BuildCompTypeScript(edited, loaded, 1),
              (QStringList{QStringLiteral("drop type \"s\".\"t\";\r"),
                           QStringLiteral("create type \"s\".\"t\" as (\r \"a\" integer,\r \"new\" integer,\r"
                                          " \"b\" numeric(10,2)[],\r \"c\" text collate \"C\");\r"),
                           QStringLiteral("alter type \"s\".\"t\" owner to \"o\";\r"),
                           QStringLiteral("comment on type \"s\".\"t\" \r  is 'd';\r"),
                           QStringLiteral("comment on column \"s\".\"t\".\"c\" \r  is 'it''s';\r"),
                           QStringLiteral("revoke all on type \"s\".\"t\" from public;\r"),
                           QStringLiteral("grant usage on type \"s\".\"t\" to public;\r"),
                           QStringLiteral("grant usage on type \"s\".\"t\" to \"r\"\"1\" with grant option;\r")}));
}

TEST(CompTypeScript, RefusalsChangeNothing)
{
    TCompTypeModel loaded = loadedType();
    // The table column is in both lists, as a table storing the type also depends on it. The
    // refusal message names the dependents, joined in this order.
    loaded.dependents = {QStringLiteral("function f(t)"), QStringLiteral("column x of table tab")};
    loaded.storedIn = {QStringLiteral("column x of table tab")};
    // The row number counts blank rows too: after three loaded rows, an empty fourth is passed
    // over and the nameless integer is reported in row 5. The grid checks come before the check
    // for use, since these models have dependents and still get the grid's message.
    const struct
    {
        const char* what;
        std::function<void(TCompTypeModel&)> edit;
        const char* message;
    } cases[] = {
        {"empty grid", [](TCompTypeModel& m) { m.attributes.clear(); }, "The composite type needs at least one column!"},
        {"blank rows only", [](TCompTypeModel& m) { m.attributes = {attr("", ""), attr("", "<none>")}; },
         "The composite type needs at least one column!"},
        {"a row without a name", [](TCompTypeModel& m) { m.attributes << attr("", "") << attr("  ", "integer"); },
         "Enter the name of the column in row 5!"},
        {"a loaded row whose name was wiped", [](TCompTypeModel& m) { m.attributes[1].name.clear(); },
         "Enter the name of the column in row 2!"},
        {"a row without a type", [](TCompTypeModel& m) { m.attributes << attr("n", "<none>"); },
         "Enter the type of the column in row 4!"},
        {"inserted among loaded rows", [](TCompTypeModel& m) { m.attributes.insert(0, attr("n", "integer")); },
         "The type t is used by function f(t), column x of table tab!"},
        {"rows moved", [](TCompTypeModel& m) { m.attributes.swapItemsAt(0, 1); },
         "The type t is used by function f(t), column x of table tab!"},
        {"retyped while a table stores it", [](TCompTypeModel& m) { m.attributes[0].type = QStringLiteral("bigint"); },
         "The type t is used by function f(t), column x of table tab!"},
    };
    for (const auto& c : cases) {
        TCompTypeModel edited = loaded;
        c.edit(edited);
        try {
            BuildCompTypeScript(edited, loaded, 1);
            // Reached only if the builder returned normally; without it a missing refusal would
            // pass unnoticed.
            ADD_FAILURE() << c.what << ": no refusal";
        } catch (const TCompileRefusal& refusal) {
            EXPECT_EQ(refusal.message(), QString::fromUtf8(c.message)) << c.what;
        }
    }
    // Used but not stored: ALTER TYPE changes the attribute's type in place.
    loaded.storedIn.clear();
    // The same retype of a was refused above. The dependents are still there, so it is the empty
    // storedIn alone that lets it through.
    TCompTypeModel edited = loaded;
    edited.attributes[0].type = QStringLiteral("bigint");
    EXPECT_EQ(BuildCompTypeScript(edited, loaded, 1),
              QStringList{QStringLiteral("alter type \"s\".\"t\" alter attribute \"a\" type bigint;\r")});
}

TEST(CompTypeDDL, AttributesCommentsAndCollations)
{
    TCompTypeModel m = loadedType();
    m.description = QStringLiteral("x");
    // A blank row is left out of the DDL text as it is from the script.
    m.attributes << attr("", "");
    // Unlike the script, this text breaks its lines with a line feed, and the split gives one list
    // entry per line. The owner set in the model does not appear in it.
    EXPECT_EQ(BuildCompTypeDDL(m).split(QLatin1Char('\n')),
              (QStringList{"create type \"s\".\"t\" as (", " \"a\" integer,", " \"b\" numeric(10,2)[],",
                           " \"c\" text collate \"C\");", " ", "--COMMENTS--", " ", "comment on type \"s\".\"t\"",
                           "  is 'x';", "comment on column \"s\".\"t\".\"c\"", "  is 'it''s';"}));
}
