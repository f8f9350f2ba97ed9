/*
 * These table-driven tests pin the exact results of free functions that map type names, build
 * argument lists, classify SQL statements, find the statement under a caret and edit SQL text
 * without touching quoted parts. Most tests keep a local array of cases, loop over it and stream
 * the input into the assertion, so that a failure names its row. Where a type name has to be found
 * by oid, a lambda stands in for the catalog, so no server is needed. The Unicode test sends one
 * script through many of the routines and takes scanSqlRegions as the measure of which pieces must
 * survive. The only state outside the tests is one environment variable, which the test that sets
 * it also removes.
 */
#include "sql/uFuncoes.h"

#include "platform/pg/SqlLexer.h"

#include <QSet>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// toStdString gives UTF-8, which compares by content with the narrow literals in the tables and
// prints as readable text when a check fails; gtest has no text printer for QString of its own.
std::string s(const QString& text) { return text.toStdString(); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Type names

TEST(TypeNames, CatalogToDisplay)
{
    // The default expression comes first because the result depends on both inputs: the same
    // "integer" becomes "serial" when the default calls nextval and stays "integer" when it does
    // not.
    struct Case { const char* def; const char* type; const char* display; };
    // Known type names match in any case ("INT8" gives "bigint"), and a leading underscore is
    // dropped, so "_int4" gives "integer" without brackets. A name that is not mapped comes back
    // trimmed but with its own case: "  Float8 " gives "Float8". The default is matched more
    // strictly than the type: upper case NEXTVAL leaves "integer" as it is.
    const Case cases[] = {
        {"", "int4", "integer"},
        {"", "_int4", "integer"},
        {"", "INT8", "bigint"},
        {"", "bpchar", "char"},
        {"", "character", "char"},
        {"", "bool", "boolean"},
        {"", "time without time zone", "time"},
        {"", "timestamp without time zone", "timestamp"},
        {"", "timestamp with time zone", "timestamptz"},
        {"", "time with time zone", "timetz"},
        {"", "character varying", "varchar"},
        {"nextval('s'::regclass)", "integer", "serial"},
        {"nextval('s'::regclass)", "bigint", "bigserial"},
        // Only the long spellings become serial types.
        {"nextval('s'::regclass)", "int4", "integer"},
        {"NEXTVAL('s')", "integer", "integer"},
        {"0", "bigint", "bigint"},
        {"", "Double Precision", "double precision"},
        {"", "  Float8 ", "Float8"},
        {"", "my_type", "my_type"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(GetDisplayTypeName(QString::fromUtf8(c.def), QString::fromUtf8(c.type))), c.display)
            << c.type << " / " << c.def;
}

// The way back cannot restore every spelling, since both "bpchar" and "character" are displayed as
// "char"; "char" goes back to the long form "character". Names with no separate catalog spelling
// pass through, trimmed, with their case kept.
TEST(TypeNames, DisplayToCatalogAndBack)
{
    struct Case { const char* display; const char* catalog; };
    const Case cases[] = {
        {"char", "character"},
        {"timestamptz", "timestamp with time zone"},
        {"timestamp", "timestamp without time zone"},
        {"time", "time without time zone"},
        {"timetz", "time with time zone"},
        {"VARCHAR", "character varying"},
        {"integer", "integer"},
        {"boolean", "boolean"},
        {"money", "money"},
        {" Mixed ", "Mixed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s(GetCatalogTypeName(QString::fromUtf8(c.display))), c.catalog) << c.display;
    }
    // Round trip of every entry of the domain filter's list that has a catalog spelling.
    for (int i = 1; i <= 33; ++i) {
        const QString display = GetTypeNameByIndex(i);
        // The serial names arise only from a nextval default, and the round trip below passes an
        // empty default, so these two could not come back.
        if (display == QLatin1String("serial") || display == QLatin1String("bigserial"))
            continue;
        EXPECT_EQ(GetDisplayTypeName(QString(), GetCatalogTypeName(display)), display) << s(display);
    }
}

TEST(TypeNames, LengthScaleAndIndexes)
{
    // The two answers are separate because a type may take a length without a scale. In this table
    // only numeric has both; the character types, interval and the long timestamp spelling have a
    // length alone.
    struct Case { const char* type; bool length; bool scale; };
    // The questions are asked of the catalog spelling. "timestamp with time zone" takes a length
    // while its display name "timestamptz" does not, so a display name has to go through
    // GetCatalogTypeName first.
    const Case cases[] = {
        {"Character Varying", true, false}, {"bpchar", true, false}, {"numeric", true, true},
        {"NUMERIC", true, true}, {"interval", true, false}, {"timestamp with time zone", true, false},
        {"time", false, false}, {"timestamptz", false, false}, {"integer", false, false}, {"text", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTypeWithLength(QString::fromUtf8(c.type)), c.length) << c.type;
        EXPECT_EQ(IsTypeWithScale(QString::fromUtf8(c.type)), c.scale) << c.type;
    }
    // Index 0 is a real entry that means no type, whereas an index outside 0 to 33 gives an empty
    // text on either side. The fixed positions 14, 19 and 33 catch an insertion or a reordering in
    // the list.
    EXPECT_EQ(s(GetTypeNameByIndex(0)), "<none>");
    EXPECT_EQ(s(GetTypeNameByIndex(14)), "integer");
    EXPECT_EQ(s(GetTypeNameByIndex(19)), "money");
    EXPECT_EQ(s(GetTypeNameByIndex(33)), "varchar");
    EXPECT_EQ(s(GetTypeNameByIndex(34)), "");
    EXPECT_EQ(s(GetTypeNameByIndex(-1)), "");
    EXPECT_EQ(s(GetArraySuffix(2)), "[][]");
    // A count of zero or below gives an empty text in these helpers, so callers may pass a
    // dimension count of 0 for a plain type.
    EXPECT_EQ(s(GetArraySuffix(0)), "");
    EXPECT_EQ(s(RepeatString(QStringLiteral("ab"), 3)), "ababab");
    EXPECT_EQ(s(RepeatString(QStringLiteral("ab"), -1)), "");
    // Each bracket becomes a blank instead of being removed: "integer[][]" has 7 letters and 4
    // brackets and comes back with 4 trailing blanks, still 11 characters long. A caller that
    // needs the bare name has to trim it.
    EXPECT_EQ(s(StripArrayBrackets(QStringLiteral("integer[][]"))), "integer    ");
}

TEST(ArgumentTexts, ModeTypeAndNameLists)
{
    struct Case { const char* input; QStringList expected; };
    // The braces of the array form are optional. Each letter becomes the word used in a
    // declaration, such as b to "inout" and v to "variadic". Empty input gives an empty list, not
    // a list with one empty string, which would count as an argument.
    const Case modes[] = {
        {"i,o,b", {"in", "out", "inout"}},
        {"{i,v}", {"in", "variadic"}},
        {"{i,o,t,t}", {"in", "out", "table", "table"}},
        {"", {}},
    };
    for (const Case& c : modes)
        EXPECT_EQ(GetArgModeList(QString::fromUtf8(c.input)), c.expected) << c.input;
    // Both the blank-separated and the braced form are read, and a bounds prefix such as "[0:1]="
    // is dropped. A double blank yields an empty piece here; BuildArgumentList and BuildParamHint
    // skip it later.
    const Case types[] = {
        {"23 25", {"23", "25"}},
        {"23  25", {"23", "", "25"}},
        {"{23,25,1007}", {"23", "25", "1007"}},
        {"[0:1]={23,25}", {"23", "25"}},
        {"", {}},
    };
    for (const Case& c : types)
        EXPECT_EQ(GetArgTypeList(QString::fromUtf8(c.input)), c.expected) << c.input;
    // An unnamed argument stays in the list as the two characters "" so that later names keep
    // their positions. Other quoted names lose their quotes and escapes, and a comma inside quotes
    // does not split: the fourth row gives three names, not four.
    const Case names[] = {
        {"a,b", {"a", "b"}},
        {"{a,\"\",b}", {"a", "\"\"", "b"}},
        {"a,\"\"", {"a", "\"\""}},
        {"{\"x,y\",\"My Name\",\"q\\\"t\"}", {"x,y", "My Name", "q\"t"}},
        {"", {}},
    };
    for (const Case& c : names)
        EXPECT_EQ(GetArgNameList(QString::fromUtf8(c.input)), c.expected) << c.input;
}

TEST(ArgumentTexts, ArgumentListsWithAFakeLookup)
{
    QList<quint32> asked;
    // The oid is unsigned on purpose. Read as a signed 32-bit number, 4000000000 would become
    // -294967296 and would not match its case. An oid outside the switch gives an empty name.
    const TypeNameLookup lookup = [&](quint32 oid) -> QString {
        asked.append(oid);
        switch (oid) {
        case 23: return QStringLiteral("integer");
        case 25: return QStringLiteral("text");
        case 1007: return QStringLiteral("integer[]");
        case 4000000000u: return QStringLiteral("\"Other\".\"T\"");
        default: return QString();
        }
    };
    // The first three fields are raw texts for the parsers, and the last two are what the builders
    // should make of them. A null hint marks a row for which the hint is not checked.
    struct Case { const char* oids; const char* modes; const char* names; const char* list; const char* hint; };
    // In the list, the mode "in" is left out, other modes stand before the quoted name, and an
    // unnamed argument leaves just a blank before its type, hence "( integer, text)". With modes
    // {i,o,b} but only two oids, 25 belongs to the third entry: the out entry is passed over
    // together with its name, giving inout "c" text. With as many oids as modes, the out entry
    // takes its own oid, as in the row with {i,o}.
    const Case cases[] = {
        {"", "", "", "()", ""},
        {"23 25", "", "", "( integer, text)", "\": integer\", \": text\""},
        {"{23,25}", "{i,o}", "{a,b}", "(\"a\" integer,out \"b\" text)", "\"a: integer\", \"b: text\""},
        {"{23,1007}", "{i,v}", "{a,rest}", "(\"a\" integer,variadic \"rest\" integer[])",
         "\"a: integer\", \"rest: integer[]\""},
        {"{23,23,25}", "{i,t,t}", "{a,x,y}", "(\"a\" integer,table \"x\" integer,table \"y\" text)",
         "\"a: integer\", \"x: integer\", \"y: text\""},
        // Unnamed arguments among named ones; names missing at the end.
        {"{23,25,23}", "{i,b,i}", "{\"\",\"My Arg\"}", "( integer,inout \"My Arg\" text, integer)",
         "\": integer\", \"My Arg: text\", \": integer\""},
        // Oids above 2^31 are ordinary type oids.
        {"4000000000", "", "{t}", "(\"t\" \"Other\".\"T\")", "\"t: \"Other\".\"T\"\""},
        // The empty piece of a double blank is skipped.
        {"23  25", "", "", "( integer, text)", "\": integer\", \": text\""},
        // Input types only, with the modes and names of every argument: the out argument b
        // lends nothing to c.
        // (The hint is given the types of every argument; it takes no modes.)
        {"23 25", "{i,o,b}", "{a,b,c}", "(\"a\" integer,inout \"c\" text)", nullptr},
        {"25", "{o,i}", "{r,x}", "(\"x\" text)", nullptr},
    };
    for (const Case& c : cases) {
        // The texts pass through the three parsers first, so each row checks the whole path from
        // catalog text to finished list, including empty pieces and the "" placeholder for unnamed
        // arguments.
        const QStringList oids = GetArgTypeList(QString::fromUtf8(c.oids));
        const QStringList modes = GetArgModeList(QString::fromUtf8(c.modes));
        const QStringList names = GetArgNameList(QString::fromUtf8(c.names));
        EXPECT_EQ(s(BuildArgumentList(QStringLiteral("s"), oids, modes, names, lookup)), c.list) << c.oids;
        // Comparing a std::string with a null pointer is undefined, so rows without a hint must
        // not reach the check.
        if (c.hint) {
            EXPECT_EQ(s(BuildParamHint(QStringLiteral("s"), oids, names, lookup)), c.hint) << c.oids;
        }
    }
    // Unlike an empty piece, which is skipped, a piece that is not an unsigned 32-bit number is an
    // error. The three inputs cover letters, a negative number and 99999999999, which is above the
    // largest oid, 4294967295.
    EXPECT_THROW(BuildArgumentList(QString(), {QStringLiteral("x1")}, {}, {}, lookup), std::invalid_argument);
    EXPECT_THROW(BuildArgumentList(QString(), {QStringLiteral("-5")}, {}, {}, lookup), std::invalid_argument);
    EXPECT_THROW(BuildParamHint(QString(), {QStringLiteral("99999999999")}, {}, lookup), std::invalid_argument);
}

TEST(TypeNames, FieldTypes)
{
    // The codes have gaps, so the pairs are listed one by one and each is checked in both
    // directions.
    const QList<QPair<QString, int>> pairs = {{"ftString", 1}, {"ftInteger", 3}, {"ftBoolean", 5}, {"ftFloat", 6},
                                             {"ftDate", 9},    {"ftTime", 10},   {"ftDateTime", 11}};
    for (const auto& [name, code] : pairs) {
        EXPECT_EQ(StrToFieldType(name), code);
        EXPECT_EQ(FieldTypeToStr(code), name);
    }
    // Field type names are matched with their exact case, unlike SQL type names, and an unknown
    // name gives 0. A code without a name, such as 2, gives an empty string.
    EXPECT_EQ(StrToFieldType(QStringLiteral("ftstring")), 0);
    EXPECT_EQ(FieldTypeToStr(2), QString());
}

// ---------------------------------------------------------------------------------------------
// Statement kinds

TEST(StatementKind, KindsOfTheLeadingWords)
{
    // The kind is held as a plain int, which pins the numeric values of TStatementKind as well as
    // the classification. Reordering the enum would fail here even if the parser stayed right.
    struct Case { const char* sql; const char* schema; int kind; };
    // Kind 0 is the answer for everything not told apart, not an error. The forms are listed
    // separately because OR REPLACE matters: "create or replace function" is 20 but "create
    // function" is 0, while "create rule" is 16 and its OR REPLACE form is 0. A schema name is
    // removed only when a dot follows it: with schema "s", the first letter of "select 1" and of
    // "show search_path" must stay, or the leading word would be lost. Both public.x and
    // "public".x are recognised.
    const Case cases[] = {
        {"SELECT * FROM t", "", 1},
        {"  show all", "", 1},
        {"delete from t", "", 2},
        {"update t set a = 1", "", 3},
        {"insert into t values (1)", "", 4},
        {"commit", "", 21},
        {"commit ;", "", 21},
        {"commit;", "", 21},
        {"rollback;", "", 22},
        {"rollback", "", 22},
        {"alter table x add c int", "", 5},
        {"alter  table x", "", 5},
        {"alter index i rename to j", "", 6},
        {"alter function f() owner to u", "", 7},
        {"alter domain d set not null", "", 8},
        {"alter sequence q restart", "", 9},
        {"alter type t add value 'x'", "", 10},
        {"alter rule r on t rename to q", "", 11},
        {"alter schema s rename to q", "", 12},
        {"alter view v rename to w", "", 0},
        {"alter trigger g on t rename to h", "", 0},
        {"create table t (a int)", "", 13},
        {"create view v as select 1", "", 14},
        {"create trigger g after insert on t for each row execute function f()", "", 15},
        {"create rule r as on insert to t do nothing", "", 16},
        {"create domain d as int", "", 17},
        {"create sequence q", "", 18},
        {"create type t as (a int)", "", 19},
        {"create or replace function f() returns int as $$ select 1 $$ language sql", "", 20},
        {"create or replace view v as select 1", "", 14},
        {"create function f() returns int", "", 0},
        {"create index i on t (a)", "", 0},
        {"create schema s", "", 0},
        {"create or replace rule r as on insert to t do nothing", "", 0},
        {"drop table x", "", 23},
        {"drop view v", "", 24},
        {"drop trigger g on t", "", 25},
        {"drop rule r on t", "", 26},
        {"drop domain d", "", 27},
        {"drop sequence q", "", 28},
        {"drop type t", "", 29},
        {"drop function f()", "", 30},
        {"drop schema s cascade", "", 31},
        {"drop index i", "", 0},
        {"truncate x", "", 33},
        {"set search_path to a", "", 32},
        {"SET SEARCH_PATH TO a", "", 32},
        {"set search_path=a", "", 32},
        {"set search_path_x to a", "", 0},
        // Rows come back from these too; a data change inside runs as a command.
        {"with x as (select 1) select * from x", "", 1},
        {"WITH RECURSIVE r(n) AS (VALUES (1)) SELECT n FROM r", "", 1},
        {"with x as (select 1 from t for update) select * from x", "", 1},
        {"with x as (select 'delete') select * from x", "", 1},
        {"with d as (delete from t returning *) select * from d", "", 0},
        {"with x as (select 1) insert into t select * from x", "", 0},
        {"values (1), (2)", "", 1},
        {"table t", "", 1},
        {"explain select 1", "", 1},
        {"explain (analyze) update t set a = 1", "", 0},
        {"tablespace", "", 0},
        {"vacuum", "", 0},
        {"", "", 0},
        // The active schema is taken off qualified names only.
        {"select 1", "s", 1},
        {"show search_path", "s", 1},
        {"drop table public.x", "public", 23},
        {"drop table \"public\".x", "public", 23},
        {"create table s.t (a int)", "s", 13},
        {"create table \"My S\".t (a int)", "My S", 13},
        {"delete from s.t where s.a = 1", "s", 2},
        // Comments before the statement do not hide it.
        {"-- list them\nselect 1", "", 1},
        {"/* header */ update t set a = 1", "", 3},
        {"-- only a comment", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(GetStatementKind(QString::fromUtf8(c.sql), QString::fromUtf8(c.schema))), c.kind)
            << c.sql << " [schema " << c.schema << "]";
}

TEST(StatementKind, StatementsOutsideATransaction)
{
    struct Case { const char* sql; bool outside; };
    // PostgreSQL refuses the true rows inside a transaction block. The first word is often not
    // enough to decide: "cluster" alone is true but with a table it is false, "discard all"
    // differs from "discard temp", and "alter database" counts only with SET TABLESPACE.
    // Reindexing a table counts only with CONCURRENTLY, reindexing a database or the system
    // without it too. A quoted "concurrently" is an index name, and words inside literals or
    // comments do not count.
    const Case cases[] = {
        {"VACUUM", true},
        {"vacuum (full, analyze) t", true},
        {"/* tidy */ vacuum t", true},
        {"create database x", true},
        {"DROP DATABASE x", true},
        {"create index concurrently i on t (a)", true},
        {"create unique index concurrently i on t (a)", true},
        {"drop index concurrently i", true},
        {"reindex index concurrently i", true},
        {"reindex (verbose) table concurrently t", true},
        {"reindex database d", true},
        {"reindex system d", true},
        {"alter system set work_mem = '8MB'", true},
        {"create tablespace ts location '/x'", true},
        {"drop tablespace ts", true},
        {"alter database d set tablespace ts", true},
        {"commit prepared 'tx1'", true},
        {"ROLLBACK PREPARED 'tx1'", true},
        {"discard all", true},
        {"cluster", true},
        {"cluster verbose;", true},
        {"cluster (verbose)", true},
        {"create subscription s connection 'dbname=x' publication p", true},
        {"drop subscription s", true},
        {"cluster t using t_pkey", false},
        {"discard temp", false},
        {"alter database d set work_mem = '8MB'", false},
        {"commit", false},
        {"create index i on t (a)", false},
        {"create index \"concurrently\" on t (a)", false},
        {"reindex table t", false},
        {"alter table t add c int", false},
        {"select 'vacuum'", false},
        {"-- vacuum\nselect 1", false},
        {"analyze t", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStatementOutsideTransaction(QString::fromUtf8(c.sql)), c.outside) << c.sql;
}

TEST(StatementAtCaret, BoundaryLines)
{
    const QString four = QStringLiteral("select a\nfrom t\n\nselect 2");
    const QString withDelimiter = QStringLiteral("select 1\nGO\nselect 2\n;\nselect 3");
    const QString body = QStringLiteral(
        "create function f() returns int as $$\nbegin\n\n  return 1;\nend\n$$ language plpgsql\n\nselect f()");
    const QString literal = QStringLiteral("select 'a\n\nb'\nfrom t\n\nselect 2");
    const QString crlf = QStringLiteral("select a\r\nfrom t\r\n\r\nselect 2");
    const QString crlfLiteral = QStringLiteral("select 'a\r\nb'\r\nfrom t\r\n\r\nselect 2");
    // The text is a pointer so that several rows can share one of the strings above with different
    // caret lines and delimiters.
    struct Case { const QString* text; int line; const char* delimiter; const char* statement; };
    const Case cases[] = {
        {&four, 0, "", "select a\nfrom t"},
        {&four, 1, "", "select a\nfrom t"},
        {&four, 2, "", "select 2"},
        {&four, 3, "", "select 2"},
        {&four, 7, "", ""},
        {&withDelimiter, 0, "GO", "select 1"},
        {&withDelimiter, 1, "GO", "select 2"},
        {&withDelimiter, 2, "GO", "select 2"},
        {&withDelimiter, 4, "GO", "select 3"},
        {&withDelimiter, 2, "", "select 1\nGO\nselect 2"},
        // A blank line inside a function body or a literal is part of the statement.
        {&body, 3, "", "create function f() returns int as $$\nbegin\n\n  return 1;\nend\n$$ language plpgsql"},
        {&body, 7, "", "select f()"},
        {&literal, 0, "", "select 'a\n\nb'\nfrom t"},
        // The breaks come as written: one inside a literal is part of its value.
        {&crlf, 1, "", "select a\r\nfrom t"},
        {&crlfLiteral, 1, "", "select 'a\r\nb'\r\nfrom t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(GetStatementAtCaret(*c.text, c.line, QString::fromUtf8(c.delimiter))), c.statement)
            << s(*c.text) << " @" << c.line;
}

// ---------------------------------------------------------------------------------------------
// Text helpers

TEST(TextHelpers, CaseOutsideQuotes)
{
    // Flag 1 makes upper case and flag 0 lower case.
    struct Case { const char* text; int flag; const char* result; };
    // Literals, quoted names and dollar bodies with their tags keep their case, but comments are
    // changed like code. In E'a\'B' the escaped quote must not close the literal; if it did, B
    // would count as code, and the c after the comma would be taken for quoted text and stay lower
    // case.
    const Case cases[] = {
        {"select 'Abc' as X", 1, "SELECT 'Abc' AS X"},
        {"SELECT 'Abc' AS X", 0, "select 'Abc' as x"},
        {"select 'it''s' from \"MyTable\"", 1, "SELECT 'it''s' FROM \"MyTable\""},
        {"create function f() as $Body$ Select 'X' $Body$ language sql", 1,
         "CREATE FUNCTION F() AS $Body$ Select 'X' $Body$ LANGUAGE SQL"},
        {"select E'a\\'B' , c", 1, "SELECT E'a\\'B' , C"},
        {"select ação", 1, "SELECT AÇÃO"},
        {"select 1 -- Note", 1, "SELECT 1 -- NOTE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(ChangeCaseOutsideQuotes(QString::fromUtf8(c.text), c.flag)), c.result) << c.text;
}

TEST(TextHelpers, Accents)
{
    // Only accented vowels change, here from 225 to 193 and from 252 to 220. A plain letter comes
    // back as it is, so this does not replace a general upper case function.
    EXPECT_EQ(UpCaseAccentedChar(QChar(0xE1)), QChar(193));
    EXPECT_EQ(UpCaseAccentedChar(QChar(0xFC)), QChar(220));
    EXPECT_EQ(UpCaseAccentedChar(QChar('a')), QChar('a'));
    EXPECT_EQ(UpCaseAccentedChar(QChar(0xE7)), QChar(0xE7)); // c cedilla is no vowel
    // The set of letters differs from the one above: the cedilla is folded to a plain c here,
    // while ü and ñ are left alone.
    EXPECT_EQ(s(FoldAccents(QStringLiteral(u"Ação É ü ñ"))), "Acao E u ñ");
}

TEST(TextHelpers, StripTypeCasts)
{
    // A cast goes only when its type name is known and complete. The long names have to be taken
    // whole: removing just "::timestamp" from "t::timestamp without time zone" would leave the
    // rest of the name behind. The words "do instead" are removed too, in any case, but the blank
    // after them stays.
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"(x)::integer > 0", "(x) > 0"},
        {"'a'::character varying", "'a'"},
        {"(d >= '2010-01-01'::date)", "(d >= '2010-01-01')"},
        {"t::timestamp without time zone", "t"},
        {"t::timestamp with time zone", "t"},
        {"t::TIME", "t"},
        {"n::numeric > 1", "n > 1"},
        // The cast must end the word, and one with a modifier or brackets stays whole.
        {"x::texture", "x::texture"},
        {"x::timestamptz", "x::timestamptz"},
        {"x::numeric(10,2)", "x::numeric(10,2)"},
        {"'{a}'::character varying[]", "'{a}'::character varying[]"},
        // Literals and quoted names are never touched.
        {"note = 'a::text'", "note = 'a::text'"},
        {"\"do instead\" = 1", "\"do instead\" = 1"},
        {"do instead nothing", " nothing"},
        {"DO INSTEAD delete from t", " delete from t"},
        {"undo instead", "undo instead"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(StripTypeCasts(QString::fromUtf8(c.text))), c.result) << c.text;
}

TEST(TextHelpers, CaseChangesThatChangeLengthKeepEveryLiteral)
{
    // The sharp s becomes two letters in upper case, so "straße" grows from 6 to 7 characters.
    // Literal positions measured in the source no longer fit the converted text, and everything
    // after that word would be off by one.
    EXPECT_EQ(s(ChangeCaseOutsideQuotes(QStringLiteral(u"select straße from t where name = 'x' or name = 'y'"), 1)),
              "SELECT STRASSE FROM T WHERE NAME = 'x' OR NAME = 'y'");
    EXPECT_EQ(s(ChangeCaseOutsideQuotes(QStringLiteral(u"SELECT İ, 'İ' FROM \"İ\" WHERE İ = 'x'"), 0)),
              s(QStringLiteral(u"select i̇, 'İ' from \"İ\" where i̇ = 'x'")));
    // Three such letters stand before the cast. If it were searched for in a lower case copy, its
    // position would be 3 too high for the original text.
    EXPECT_EQ(s(StripTypeCasts(QStringLiteral(u"(c <> 'İİİ'::text)"))), s(QStringLiteral(u"(c <> 'İİİ')")));
    EXPECT_EQ(s(StripTypeCasts(QStringLiteral(u"İİİİ::İ"))), s(QStringLiteral(u"İİİİ::İ")));
}

// Every text routine over texts in many scripts: characters whose case changes their length
// (İ, ß, ﬁ), combining marks, characters outside the BMP, and the three kinds of line break,
// each in code, literals, quoted names, dollar bodies and comments. What stands inside a
// literal, a quoted name or a body comes out as it went in.
TEST(TextHelpers, AnyUnicodeAndAnyLineBreakThroughEveryRoutine)
{
    // The emoji and the e with its combining accent each take two UTF-16 code units, so a routine
    // that counts visible characters would cut in the wrong place.
    const QStringList samples = {QStringLiteral(u"İ"), QStringLiteral(u"ß"), QStringLiteral(u"ﬁ"),
                                 QStringLiteral(u"e\u0301"), QStringLiteral(u"😀"), QStringLiteral(u"Ωσ")};
    const QStringList breaks = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    // Collects, in order, the text of the regions that have to survive. The spans include their
    // quotes, which is why the masked password is later compared with its quotes.
    auto pieces = [](const QString& sql) {
        QStringList out;
        for (const SqlSpan& span : scanSqlRegions(sql))
            if (span.region == SqlRegion::StringLiteral || span.region == SqlRegion::QuotedIdent
                || span.region == SqlRegion::DollarBody)
                out << sql.mid(span.start, span.length);
        return out;
    };
    for (const QString& x : samples) {
        for (const QString& nl : breaks) {
            // The script has three statements in two blocks separated by an empty line. The sample
            // and the break are filled in by one arg call, so text put in for one marker is not
            // searched for the other.
            const QString sql = QStringList{
                QStringLiteral("-- %1 note").arg(x),
                QStringLiteral("select %1 as \"%1%2\", '%1%2%1'::text, :%1a, E'%1\\'%1'::integer").arg(x, nl),
                QStringLiteral("  from t%1 /* %1%2 */ where c = $b$%1;%2%1$b$::character varying;").arg(x, nl),
                QString(),
                QStringLiteral("create index i on t (a) where %1 > '%1'::date;").arg(x),
                QStringLiteral("alter role r password U&'%1';").arg(x),
            }.join(nl);
            // 18 combinations of sample and break run through the same checks, and the trace shows
            // which script failed.
            SCOPED_TRACE(s(sql));
            const QStringList kept = pieces(sql);
            EXPECT_EQ(pieces(ChangeCaseOutsideQuotes(sql, 1)), kept);
            EXPECT_EQ(pieces(ChangeCaseOutsideQuotes(sql, 0)), kept);
            // A cast leaves with its own characters, so only the literals before it are compared.
            EXPECT_EQ(pieces(StripTypeCasts(sql)), kept);
            EXPECT_EQ(pieces(translateNamedParameters(sql, nullptr)), kept);
            QStringList split;
            // Gathering the pieces over all the parts proves that splitting neither loses a
            // literal nor cuts one in two, whatever semicolons it contains.
            for (const SqlStatementText& piece : splitSqlStatements(sql))
                split += pieces(piece.text);
            EXPECT_EQ(split, kept);
            EXPECT_EQ(splitSqlStatements(sql).size(), 3) << "a comment ends at every kind of line break";
            QStringList atCaret;
            // Four breaks inside the literal, name, comment and body come before the index line.
            atCaret += pieces(GetStatementAtCaret(sql, 1, {}));
            atCaret += pieces(GetStatementAtCaret(sql, 4 + 4, {}));
            EXPECT_EQ(atCaret, kept);
            EXPECT_EQ(GetStatementKind(GetStatementAtCaret(sql, 0, {}), QString()), TStatementKind::Select);
            const QString where = GetWhereClause(sql);
            // The clause has to be a verbatim tail of the script, not text rebuilt from a
            // converted copy.
            EXPECT_TRUE(sql.endsWith(where));
            const QStringList hidden = pieces(hidePasswordLiterals(sql));
            // Only the last literal, the password, may change. The ones before it are compared
            // unmasked, and the mask is the same five stars whatever the length of the sample.
            EXPECT_EQ(hidden.mid(0, kept.size() - 1), kept.mid(0, kept.size() - 1));
            EXPECT_EQ(hidden.last(), QStringLiteral("'*****'"));
        }
    }
}

TEST(TextHelpers, WholeWords)
{
    // The result starts right after the word WHERE, so its leading blank is kept. The word must
    // stand alone and outside quotes: neither "nowhere_idx" nor an index named "where" starts a
    // clause.
    EXPECT_EQ(s(GetWhereClause(QStringLiteral("CREATE INDEX i ON t USING btree (a) WHERE (a > 0)"))), " (a > 0)");
    EXPECT_EQ(s(GetWhereClause(QStringLiteral("CREATE INDEX nowhere_idx ON t USING btree (a)"))), "");
    EXPECT_EQ(s(GetWhereClause(QStringLiteral("CREATE INDEX nowhere_idx ON t (a) WHERE (b = 'where')"))),
              " (b = 'where')");
    EXPECT_EQ(s(GetWhereClause(QStringLiteral("CREATE INDEX \"where\" ON t (a)"))), "");

    struct Case { const char* query; const char* table; };
    // FROM must be a whole word in code, so "date_from", the literal 'from x' and a comment are
    // passed over. The table name keeps its quotes and schema, may stand on a later line, and ends
    // before an alias or a semicolon.
    const Case from[] = {
        {"select * from s.t where a=1", "s.t"},
        {"SELECT * FROM t", "t"},
        {"select 1", ""},
        {"select date_from, 'from x' from data", "data"},
        {"select *\nfrom\n  \"My S\".\"My T\" t", "\"My S\".\"My T\""},
        {"select * from t;", "t"},
        {"-- from nothing\nselect 1", ""},
    };
    for (const Case& c : from)
        EXPECT_EQ(s(GetTableAfterFrom(QString::fromUtf8(c.query))), c.table) << c.query;

    struct Word { const char* line; int column; const char* word; };
    // Columns count from 1. In the first text, column 7 is the blank after "select" and column 25
    // lies just past the final x, which is still found. Column 10 of "select x " is past a
    // trailing blank and finds nothing. A dot joins two parts into one word, and a blank inside
    // quotes does not split it.
    const Word words[] = {
        {"select public.tab from x", 10, "public.tab"},
        {"select public.tab from x", 1, "select"},
        {"select public.tab from x", 7, "public.tab"}, // on the blank: the word after it
        {"select public.tab from x", 25, "x"},
        {"select f(abc)", 10, "abc"},
        {"select f(abc)", 9, "abc"},
        {"select x ", 10, ""},
        {"select \"My S\".tab from x", 12, "\"My S\".tab"},
        {"select s.\"a b\" from x", 11, "s.\"a b\""},
        {"", 3, ""},
    };
    for (const Word& w : words)
        EXPECT_EQ(s(GetWordAtColumn(QString::fromUtf8(w.line), w.column)), w.word) << w.line << " @" << w.column;

    const QStringList schemas = {QStringLiteral("public"), QStringLiteral("My S"), QStringLiteral("s")};
    struct Strip { const char* word; const char* result; };
    // A schema is removed only if a dot follows the complete name. Otherwise "publication" would
    // lose "public", and "sales.t" would match the schema "s". The list holds bare names, yet a
    // quoted prefix matches as well.
    const Strip strips[] = {
        {"public.tab", "tab"},
        {"publication", "publication"},
        {"public", "public"},
        {"\"My S\".t", "t"},
        {"s.t", "t"},
        {"sales.t", "sales.t"},
        {"other.t", "other.t"},
    };
    for (const Strip& st : strips)
        EXPECT_EQ(s(StripSchemaPrefix(QString::fromUtf8(st.word), schemas)), st.result) << st.word;
}

TEST(TextHelpers, SmallPieces)
{
    // The text to find comes first and the text to search second.
    EXPECT_TRUE(ContainsIgnoreCase(QStringLiteral("Unique Index"), QStringLiteral("CREATE UNIQUE INDEX i")));
    EXPECT_FALSE(ContainsIgnoreCase(QStringLiteral("gist"), QStringLiteral("USING btree")));
    EXPECT_EQ(s(GetDigitsOnly(QStringLiteral(" {fillfactor=70} "))), "70");
    EXPECT_EQ(s(GetDigitsOnly(QStringLiteral("abc"))), "");
    EXPECT_TRUE(IsWordChar(QChar('_')));
    EXPECT_TRUE(IsWordChar(QChar(0xE7)));
    EXPECT_FALSE(IsWordChar(QChar('.')));

    struct Parts { const char* name; const char* schema; const char* object; };
    // The split is made at a dot outside quotes, so "x.y" in quotes is one object without a
    // schema. The parts keep their quotes, and outer blanks are trimmed.
    const Parts parts[] = {
        {"s.t", "s", "t"}, {" sales.orders ", "sales", "orders"}, {"t", "", "t"}, {".t", "", "t"}, {"", "", ""},
        {"\"a.b\".\"c.d\"", "\"a.b\"", "\"c.d\""}, {"\"x.y\"", "", "\"x.y\""},
    };
    for (const Parts& p : parts) {
        EXPECT_EQ(s(GetSchemaPart(QString::fromUtf8(p.name))), p.schema) << p.name;
        EXPECT_EQ(s(GetObjectPart(QString::fromUtf8(p.name))), p.object) << p.name;
    }
    // A name of blanks alone is the exception to the trimming: it comes back unchanged.
    EXPECT_EQ(s(GetObjectPart(QStringLiteral("  "))), "  ");

    // The input ends with the dot just typed, which is dropped. An opening bracket is dropped too
    // but does not separate words, so "f(tab." gives "ftab".
    EXPECT_EQ(s(GetLastWord(QStringLiteral("select t."))), "t");
    EXPECT_EQ(s(GetLastWord(QStringLiteral("  select tab."))), "tab");
    EXPECT_EQ(s(GetLastWord(QStringLiteral("select f(tab."))), "ftab");

    EXPECT_EQ(s(ExtractBetween(QStringLiteral("<r><nova_versao>2.1</nova_versao></r>"), QStringLiteral("<nova_versao>"),
                               QStringLiteral("</nova_versao>"))),
              "2.1");
    EXPECT_EQ(s(ExtractBetween(QStringLiteral("no marks"), QStringLiteral("<a>"), QStringLiteral("</a>"))), "");
    // An end mark that stands before the start mark does not count, so the result is empty, as it
    // is when both marks are missing.
    EXPECT_EQ(s(ExtractBetween(QStringLiteral("</a>x<a>y"), QStringLiteral("<a>"), QStringLiteral("</a>"))), "");
}

// ---------------------------------------------------------------------------------------------
// Small facts

TEST(SmallFacts, DatesUserAndService)
{
    // The expected text has an English month name, a two-digit day and a 24-hour clock with
    // leading zeros.
    EXPECT_EQ(s(FormatDateLong(QDateTime(QDate(2010, 3, 5), QTime(14, 30)))), "March 05, 2010 14:30");
    EXPECT_EQ(s(FormatDateLong(QDateTime(QDate(2024, 12, 31), QTime(0, 5)))), "December 31, 2024 00:05");
    EXPECT_FALSE(GetWindowsUserName().isEmpty());
    qputenv("KORVALDE_SERVICE_URL", " http://127.0.0.1:9/ ");
    // The blanks around the value are trimmed off.
    EXPECT_EQ(s(GetWebServiceUrl()), "http://127.0.0.1:9/");
    qunsetenv("KORVALDE_SERVICE_URL");
    // The variable is read on each call, so removing it takes effect at once and an unset variable
    // gives an empty address. Removing it also keeps the value from reaching later tests.
    EXPECT_EQ(s(GetWebServiceUrl()), "");
}

TEST(CatalogTexts, TriggerEnabledFlags)
{
    struct Case { const char* value; bool enabled; };
    // Three different letters count as enabled, so a test for "O" alone would be wrong. An empty
    // value counts as disabled.
    const Case cases[] = {{"O", true}, {"A", true}, {"R", true}, {"D", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsTriggerEnabled(QString::fromUtf8(c.value)), c.enabled) << c.value;
}
