/*
 * Checks, without a server, the exact text PermissionStatement returns for a double-click on a
 * cell of the permission grid. Each case joins an object kind, a target, a field and the value
 * shown in the cell with the statement expected, and one parameterised test compares the two. The
 * value picks the step: N grants, S grants again with grant option and X revokes, while the owner
 * field gives an alter statement instead. Where there is nothing to do, as for the owner's own
 * cell or a field that is no privilege, the expected text is empty.
 */
#include "sql/uPermissionSql.h"

#include <gtest/gtest.h>

namespace {

struct StatementCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    TPermissionObject object;
    TPermissionTarget target;
    const char* field;
    // What the cell shows before the double-click, not the value wanted after it.
    const char* value;
    // Compared character by character, including the \r line ends. QString treats null and empty
    // as equal, so QString() stands for no statement.
    QString statement;
};

class PermissionStatementTest : public testing::TestWithParam<StatementCase>
{
};

// Schemas and languages use this too, with an empty schema and their own name as the name. With
// temporary set the expected text has pg_temp in place of the given schema.
TPermissionTarget relation(const char* schema, const char* name, bool temporary = false)
{
    TPermissionTarget t;
    t.schema = QString::fromUtf8(schema);
    t.name = QString::fromUtf8(name);
    t.temporary = temporary;
    return t;
}

// Builds on relation with schema s. An empty identity still has to give a pair of parentheses, as
// in "s"."p"(), because it means a routine without arguments.
TPermissionTarget routine(const char* name, const char* identity, bool procedure = false)
{
    TPermissionTarget t = relation("s", name);
    t.identityArguments = QString::fromUtf8(identity);
    // An arbitrary number: none of the expected statements contains it, so a routine is named by
    // its text and not by its oid.
    t.oid = 42;
    // Switches the keyword of the statement from function to procedure; the object kind stays
    // Function for both.
    t.procedure = procedure;
    return t;
}

} // namespace

TEST_P(PermissionStatementTest, DoubleClickStatement)
{
    const StatementCase& c = GetParam();
    // The role is the same in all cases and holds a double quote, so Ro"le must come out as
    // "Ro""le" wherever it is named.
    EXPECT_EQ(PermissionStatement(c.object, c.target, QString::fromLatin1(c.field), QString::fromLatin1(c.value),
                                  QStringLiteral("Ro\"le")),
              c.statement);
}

// Quoting is covered through the target names too: x; drop table t must stay one quoted
// identifier, and a"b must double its quote. Grants and revokes end in \r, while the owner
// statements stop at the semicolon.
INSTANTIATE_TEST_SUITE_P(
    Cells, PermissionStatementTest,
    testing::Values(
        // A privilege cell steps N -> S -> X -> N.
        StatementCase{"sequenceGrant", TPermissionObject::Sequence, relation("s", "n"), "privilege_usage", "N",
                      QStringLiteral("grant usage\r on \"s\".\"n\" to \"Ro\"\"le\";\r")},
        StatementCase{"sequenceGrantOption", TPermissionObject::Sequence, relation("s", "n"), "privilege_usage", "S",
                      QStringLiteral("grant usage\r on \"s\".\"n\" to \"Ro\"\"le\" with grant option;\r")},
        StatementCase{"sequenceRevoke", TPermissionObject::Sequence, relation("s", "n"), "privilege_usage", "X",
                      QStringLiteral("revoke usage\r on \"s\".\"n\" from \"Ro\"\"le\";\r")},
        StatementCase{"viewReferences", TPermissionObject::View, relation("Sales", "a\"b"), "privilege_reference", "N",
                      QStringLiteral("grant references\r on \"Sales\".\"a\"\"b\" to \"Ro\"\"le\";\r")},
        StatementCase{"temporaryTable", TPermissionObject::Table, relation("s", "t", true), "privilege_select", "N",
                      QStringLiteral("grant select\r on pg_temp.\"t\" to \"Ro\"\"le\";\r")},
        StatementCase{"tableOwner", TPermissionObject::Table, relation("s", "x; drop table t"), "privilege_owner", "N",
                      QStringLiteral("alter table \"s\".\"x; drop table t\"\rowner to \"Ro\"\"le\";")},
        StatementCase{"ownerOfTheOwner", TPermissionObject::Table, relation("s", "t"), "privilege_owner", "S",
                      QString()},
        StatementCase{"notACell", TPermissionObject::Table, relation("s", "t"), "username", "N", QString()},
        // Routines are named by their identity, so that the other overloads stay as they are.
        StatementCase{"functionGrant", TPermissionObject::Function, routine("f", "a integer, text"),
                      "privilege_execute", "N",
                      QStringLiteral("grant execute\r on function \"s\".\"f\"(a integer, text)\r to \"Ro\"\"le\";\r")},
        StatementCase{"functionRevoke", TPermissionObject::Function, routine("f", "integer"), "privilege_execute", "X",
                      QStringLiteral("revoke execute\r on function \"s\".\"f\"(integer)\r from \"Ro\"\"le\";\r")},
        StatementCase{"procedureOwner", TPermissionObject::Function, routine("p", "", true), "privilege_owner", "N",
                      QStringLiteral("alter procedure \"s\".\"p\"()\rowner to \"Ro\"\"le\";")},
        StatementCase{"triggerFunctionGrantOption", TPermissionObject::TriggerFunction, routine("tf", ""),
                      "privilege_execute", "S",
                      QStringLiteral(
                          "grant execute\r on function \"s\".\"tf\"()\r to \"Ro\"\"le\" with grant option;\r")},
        StatementCase{"schemaCreate", TPermissionObject::Schema, relation("", "Sales"), "privilege_create", "N",
                      QStringLiteral("grant create\r on schema \"Sales\" to \"Ro\"\"le\";\r")},
        StatementCase{"schemaOwner", TPermissionObject::Schema, relation("", "Sales"), "privilege_owner", "N",
                      QStringLiteral("alter schema \"Sales\"\rowner to \"Ro\"\"le\";")},
        StatementCase{"languageUsage", TPermissionObject::Language, relation("", "plpgsql"), "privilege_usage", "S",
                      QStringLiteral("grant usage\r on language \"plpgsql\" to \"Ro\"\"le\" with grant option;\r")},
        StatementCase{"languageHasNoOwnerColumn", TPermissionObject::Language, relation("", "plpgsql"),
                      "privilege_owner", "N", QString()}),
    [](const testing::TestParamInfo<StatementCase>& info) { return std::string(info.param.name); });
