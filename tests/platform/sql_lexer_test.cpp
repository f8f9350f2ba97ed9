/*
 * Checks the handling of SQL as text, with no database connection: numbering named parameters,
 * cutting a script into statements, masking passwords for display, and quoting names and values.
 * The first two run as parameterised suites in which each table entry is a test of its own, and
 * the other two check their inputs within one test. Results are compared whole, so blanks,
 * comments and letter case count as well. Many inputs put the character sought inside a string,
 * quoted name, comment or dollar-quoted body, where it must be left alone.
 */
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlLexer.h"

#include <gtest/gtest.h>

struct NamedCase
{
    const char* sql;
    const char* translated;
    // In the order of their numbers: names[0] is the parameter that became $1. A repeated mark
    // adds no second entry.
    QStringList names;
};

class NamedParameters : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedParameters, TranslatesOnlyMarksInCode)
{
    const NamedCase& c = GetParam();
    QStringList names;
    // One call gives both results, the text as its return value and the names through the pointer.
    // The text is compared as UTF-8, the encoding the case was read from.
    EXPECT_EQ(translateNamedParameters(QString::fromUtf8(c.sql), &names).toStdString(), c.translated);
    EXPECT_EQ(names, c.names);
}

// A colon is no mark in a cast (x::int), an assignment (:=) or an array slice (a[1:n], a[:n]). In
// the E'' case the backslash keeps the quote from ending the literal, so :no is still inside it
// and only :p becomes $1. Straße and STRASSE get $2 and $3: ß is not taken as equal to SS.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedParameters,
    ::testing::Values(
        NamedCase{"select * from t where a = :a and b = :b or a = :a", "select * from t where a = $1 and b = $2 or a = $1",
                  {"a", "b"}},
        NamedCase{"select x::int, ':no', \":no\" from t where y = :yes", "select x::int, ':no', \":no\" from t where y = $1",
                  {"yes"}},
        NamedCase{"select $$ :no $$, $f$ :no $f$ -- :no\n /* :no */ from t", "select $$ :no $$, $f$ :no $f$ -- :no\n /* :no */ from t",
                  {}},
        NamedCase{"select a[1:n], a[:n] from t where z = :z", "select a[1:n], a[:n] from t where z = $1", {"z"}},
        NamedCase{"select E'it\\'s :no' , :p", "select E'it\\'s :no' , $1", {"p"}},
        NamedCase{"x := 1; y := :v", "x := 1; y := $1", {"v"}},
        // one parameter whatever the case of its marks, named as first written
        NamedCase{"select :a as lower_a, :A as upper_a, :Straße, :STRASSE", "select $1 as lower_a, $1 as upper_a, $2, $3",
                  {"a", "Straße", "STRASSE"}}));

struct SplitCase
{
    const char* script;
    // The statements come without their semicolons or the blanks around them. A piece that is only
    // a comment gives no statement, while a comment in front of a statement stays with it.
    QStringList statements;
};

class SplitStatements : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStatements, CutsAtSemicolonsInCode)
{
    QStringList got;
    for (const SqlStatementText& s : splitSqlStatements(QString::fromUtf8(GetParam().script)))
        got << s.text;
    EXPECT_EQ(got, GetParam().statements);
}

// Inside BEGIN ATOMIC the END of a CASE must be matched with its CASE. Were it taken for the end
// of the body, the semicolon right after it would cut the function in two. A plain BEGIN opens no
// such body, so the semicolon after it cuts at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStatements,
    ::testing::Values(
        SplitCase{"select 1; select 2", {"select 1", "select 2"}},
        SplitCase{"select ';'; select \"a;b\" from t;", {"select ';'", "select \"a;b\" from t"}},
        SplitCase{"create function f() returns int as $$ begin return 1; end $$ language plpgsql;\nselect f();",
                  {"create function f() returns int as $$ begin return 1; end $$ language plpgsql", "select f()"}},
        SplitCase{"-- only a comment; here\n", {}},
        SplitCase{"select 1; -- trailing; comment\n", {"select 1"}},
        // Statement lists break lines with a carriage return alone: it ends a comment too.
        SplitCase{"--MARK--\rdrop view v;\rselect 2", {"--MARK--\rdrop view v", "select 2"}},
        SplitCase{"/* a; /* nested; */ b; */ select 3", {"/* a; /* nested; */ b; */ select 3"}},
        // A rule's actions in parentheses, and a function body in BEGIN ATOMIC ... END.
        SplitCase{"create rule r as on insert to t do also (insert into a values (1); delete from b); select 4",
                  {"create rule r as on insert to t do also (insert into a values (1); delete from b)", "select 4"}},
        SplitCase{"CREATE OR REPLACE FUNCTION f(x int) RETURNS int LANGUAGE sql\nBEGIN ATOMIC\n"
                  "  SELECT CASE WHEN x > 0 THEN 1 ELSE 0 END;\n  SELECT 2;\nEND;\nselect f(1);",
                  {"CREATE OR REPLACE FUNCTION f(x int) RETURNS int LANGUAGE sql\nBEGIN ATOMIC\n"
                   "  SELECT CASE WHEN x > 0 THEN 1 ELSE 0 END;\n  SELECT 2;\nEND",
                   "select f(1)"}},
        SplitCase{"create procedure p() begin atomic insert into t values (1); end; call p()",
                  {"create procedure p() begin atomic insert into t values (1); end", "call p()"}},
        // BEGIN and CASE elsewhere end nothing.
        SplitCase{"begin; select case when true then 1 end; end; commit",
                  {"begin", "select case when true then 1 end", "end", "commit"}}));

// The mask is five asterisks whatever the length of the secret. An E, U& or N prefix stays in
// front of it, while a dollar-quoted literal is replaced by a plain quoted mask. Blanks and
// comments between the keyword and the literal are passed over and kept.
TEST(HidePasswordLiterals, OnlyTheLiteralAfterPassword)
{
    const struct
    {
        const char* sql;
        const char* shown;
    } cases[] = {
        {"create role r login password 'se''cret'", "create role r login password '*****'"},
        {"ALTER USER r WITH ENCRYPTED PASSWORD E'a\\'b' VALID UNTIL '2030-01-01'",
         "ALTER USER r WITH ENCRYPTED PASSWORD E'*****' VALID UNTIL '2030-01-01'"},
        {"alter role r password /* new */ $p$x$p$", "alter role r password /* new */ '*****'"},
        {"create user mapping for u server s options (user 'u', password 'pw')",
         "create user mapping for u server s options (user 'u', password '*****')"},
        {"select 'password', \"password\" from t where password_hint = 'kept'",
         "select 'password', \"password\" from t where password_hint = 'kept'"},
        {"update t set x = 'password' -- password 'no'\n", "update t set x = 'password' -- password 'no'\n"},
        {"alter role r password null", "alter role r password null"},
        {"alter role r password U&'secret'", "alter role r password U&'*****'"},
        {"alter role r password u&'d\\0061ta' uescape '!'", "alter role r password u&'*****' uescape '!'"},
        {"alter role r password N'secret'", "alter role r password N'*****'"},
        {"alter role r password\re'x\\'y'", "alter role r password\re'*****'"},
        // a name that ends in the letters of a prefix is no prefix
        {"select password_u&'x'", "select password_u&'x'"},
    };
    // A mismatch does not end the loop, so the input is printed to tell which entry failed.
    for (const auto& c : cases)
        EXPECT_EQ(hidePasswordLiterals(QString::fromUtf8(c.sql)).toStdString(), c.shown) << c.sql;
}

TEST(Quoting, DoublesEmbeddedQuotes)
{
    EXPECT_EQ(quoteIdent(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(quoteIdent(QStringLiteral("x; drop table t")), QStringLiteral("\"x; drop table t\""));
    // Each part is quoted by itself and the dot stays outside the quotes; within a single pair it
    // would be part of one name.
    EXPECT_EQ(quoteQualified(QStringLiteral("Sales"), QStringLiteral("Order")), QStringLiteral("\"Sales\".\"Order\""));
    EXPECT_EQ(quoteLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // A backslash switches the result to the E'' form with backslashes doubled too: a\b' becomes
    // E'a\\b''', whose last three quotes are the doubled one and the closing one.
    EXPECT_EQ(quoteLiteral(QStringLiteral("a\\b'")), QStringLiteral("E'a\\\\b'''"));
}
