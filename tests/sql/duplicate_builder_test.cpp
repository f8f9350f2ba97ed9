// The duplicate dialogs' statements and DDL pages, from fixed catalog rows, without a server:
// each kind's copy under its new name in the target schema, never replacing another object,
// with what the source uses still naming the source's schema.
#include "sql/uDuplicateObject.h"

#include <gtest/gtest.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Only kind, schema and name are set. Each test adds what its kind needs: row for a function,
// details for checks or attributes, values for a sequence, or an editor model. The schema is fixed
// at s, so a copy into r shows whether the builder mixed up the two.
TDuplicateSource source(TBrowserKind kind, const char* name)
{
    TDuplicateSource s;
    s.kind = kind;
    s.schema = Q("s");
    s.name = Q(name);
    return s;
}

// Schemas and languages live in no schema, so their tests pass an empty one here. Data is copied
// only when a test asks for it.
TDuplicateInputs into(const char* schema, const char* name, bool copyData = false)
{
    return {Q(schema), Q(name), copyData};
}

// One catalog row as the server would send it: every value is text, flags are t or f, and a null
// QString stands for an SQL null. The arguments come twice on purpose. argument_list carries the
// DEFAULT and goes into the create statement, while identity_arguments leaves it out and goes into
// the comment statement.
TCatalogRow functionRow()
{
    return {{Q("procedure_name"), Q("f")},
            {Q("prokind"), Q("f")},
            {Q("language_name"), Q("plpgsql")},
            {Q("body"), Q("\nbegin\n  return query select 'x'::text;\nend\n")},
            {Q("sql_body"), QString()},
            {Q("argument_list"), Q("b integer, VARIADIC a s.mood[] DEFAULT '{happy}'::s.mood[]")},
            {Q("identity_arguments"), Q("b integer, VARIADIC a s.mood[]")},
            {Q("result_type"), Q("SETOF text")},
            {Q("binary_file"), QString()},
            {Q("replace_multiple_call"), Q("stable")},
            {Q("return_null_input"), Q("t")},
            {Q("execute_with_privilege"), Q("t")},
            {Q("leakproof"), Q("f")},
            {Q("parallel"), Q("u")},
            {Q("cost"), Q("100")},
            {Q("proretset"), Q("t")},
            {Q("rows"), Q("1000")},
            {Q("config"), Q("{search_path=pg_catalog}")},
            {Q("description"), Q("it's f")}};
}

// The part of a row that describes a type, shared by domains and composite attributes. The tests
// leave modifier and array at their defaults and put precision and brackets into the name, as in
// numeric(10,2)[]. The qtde_array key is added separately through with().
TCatalogRow typeRow(const char* schema, const char* name, const char* modifier = "", int array = 0)
{
    return {{Q("type_schema"), Q(schema)},
            {Q("type_name"), Q(name)},
            {Q("type_modifier"), Q(modifier)},
            {Q("type_array"), QString::number(array)},
            {Q("collation_name"), QString()},
            {Q("collation_schema"), QString()}};
}

// The row is taken by value, so the additions stay in the returned copy. A key that is already
// there gets the new value, which is how the function row becomes a procedure row. An empty text
// here gives an empty string, not a null one.
TCatalogRow with(TCatalogRow row, std::initializer_list<std::pair<const char*, const char*>> more)
{
    for (const auto& [k, v] : more)
        row.insert(Q(k), Q(v));
    return row;
}

TEST(DuplicateScript, TableAndViewAreCopiedFromTheirSourceIntoTheTarget)
{
    // Breaks inside a statement are a lone \r in the script. Copy Data adds a second statement
    // after the create, because the rows need the table to exist.
    EXPECT_EQ(BuildDuplicateScript(source(bkTable, "t"), into("r", "t2", true)),
              QStringList({Q("create table \"r\".\"t2\" \r(like \"s\".\"t\");\r"),
                           Q("insert into \"r\".\"t2\" \rselect * from \"s\".\"t\";")}));
    // Inside double quotes only a double quote is doubled: a"b becomes "a""b", while it's stays as
    // it is. Without copyData the list holds the create alone.
    EXPECT_EQ(BuildDuplicateScript(source(bkTable, "it's"), into("r", "a\"b")),
              QStringList({Q("create table \"r\".\"a\"\"b\" \r(like \"s\".\"it's\");\r")}));
    TDuplicateSource temp = source(bkTable, "t");
    // A temporary source is read through pg_temp, whatever schema the source carries. The copy
    // still goes to the schema asked for.
    temp.temporary = true;
    EXPECT_EQ(BuildDuplicateScript(temp, into("s", "t2", true)),
              QStringList({Q("create table \"s\".\"t2\" \r(like pg_temp.\"t\");\r"),
                           Q("insert into \"s\".\"t2\" \rselect * from pg_temp.\"t\";")}));
    // The DDL page holds the same statements in display form: \n in place of \r, and a --Data--
    // heading between the create and the insert.
    EXPECT_EQ(BuildDuplicateDDL(source(bkTable, "t"), into("r", "t2", true)),
              Q("create table \"r\".\"t2\"\n(like \"s\".\"t\");\n \n--Data--\n \ninsert into \"r\".\"t2\"\n"
                "select * from \"s\".\"t\";"));
    // A view's copy selects from the source view and does not repeat its query, so it depends on
    // the source.
    EXPECT_EQ(BuildDuplicateScript(source(bkView, "v"), into("r", "w")),
              QStringList({Q("create view \"r\".\"w\"\ras select * from \"s\".\"v\";\r")}));
}

TEST(DuplicateScript, AFunctionIsCreatedAnewAsTheServerWroteIt)
{
    TDuplicateSource s = source(bkFunction, "f");
    s.row = functionRow();
    const QStringList list = BuildDuplicateScript(s, into("r", "g"));
    // Two statements, because the row has a description: the create, then its comment. The ASSERT
    // guards the indexing below.
    ASSERT_EQ(list.size(), 2);
    // The flags of the row turn into clauses: return_null_input t gives returns null on null
    // input, and execute_with_privilege t gives security definer. The body stands between $body$
    // marks with its own line breaks. Only the start is compared, so clauses after security
    // definer may follow freely.
    EXPECT_TRUE(list[0].startsWith(Q("create function \"r\".\"g\"(b integer, VARIADIC a s.mood[] DEFAULT '{happy}'::s.mood[]) \n"
                                     "returns SETOF text as \n$body$\nbegin\n  return query select 'x'::text;\nend\n"
                                     "$body$ \nlanguage plpgsql \nstable \nreturns null on null input \n"
                                     "security definer")))
        << list[0].toStdString();
    // The config array {search_path=pg_catalog} is taken apart into a set clause with the value
    // quoted.
    EXPECT_TRUE(list[0].contains(Q("set search_path to 'pg_catalog'"))) << list[0].toStdString();
    // PostgreSQL identifies a function by its argument types and accepts no DEFAULT here, hence
    // the identity arguments. The quote in it's is doubled because the comment is a string
    // literal.
    EXPECT_EQ(list[1], Q("comment on function \"r\".\"g\"(b integer, VARIADIC a s.mood[])\n  is 'it''s f';\r"));
    // With or replace, a copy onto an existing function of the same signature would overwrite it.
    // A plain create makes the server refuse.
    EXPECT_FALSE(BuildDuplicateDDL(s, into("r", "g")).contains(Q("or replace")));

    TDuplicateSource p = source(bkFunction, "p");
    p.row = with(functionRow(), {{"procedure_name", "p"}, {"prokind", "p"}, {"description", ""}});
    // A prokind of p switches the keyword to procedure. value(0) gives an empty string for an
    // empty list, so a missing statement fails the check and does not crash.
    EXPECT_TRUE(BuildDuplicateScript(p, into("r", "q")).value(0).startsWith(Q("create procedure \"r\".\"q\"(")));
}

TEST(DuplicateScript, DomainAndCompositeTypeKeepTheirTypesChecksAndArrays)
{
    TDuplicateSource d = source(bkDomain, "d");
    // The base type lives in s and the copy goes to r, so the expected text must qualify the type
    // with the source's schema. The default is already qualified by the server and is taken as it
    // is.
    d.row = with(typeRow("s", "mood"), {{"domain_name", "d"},
                                        {"qtde_array", "0"},
                                        {"domain_default", "'happy'::s.mood"},
                                        {"not_null", "t"},
                                        {"description", ""}});
    // One row per check. The condition brings its own parentheses and, for the second one, a
    // trailing NOT VALID, so the builder only puts check in front. Each check becomes its own
    // alter domain after the create.
    d.details = {TCatalogRow{{Q("constraint_name"), Q("c1")}, {Q("condition"), Q("(VALUE <> 'sad'::s.mood)")},
                             {Q("check_comment"), QString()}},
                 TCatalogRow{{Q("constraint_name"), Q("c\"2")},
                             {Q("condition"), Q("(VALUE IS NOT NULL) NOT VALID")},
                             {Q("check_comment"), QString()}}};
    EXPECT_EQ(BuildDuplicateScript(d, into("r", "d2")),
              QStringList({Q("create domain \"r\".\"d2\" as \n  \"s\".\"mood\" default 'happy'::s.mood not null;\r"),
                           Q("alter domain \"r\".\"d2\" \n  add constraint \"c1\" \ncheck (VALUE <> 'sad'::s.mood);\r"),
                           Q("alter domain \"r\".\"d2\" \n  add constraint \"c\"\"2\" \ncheck (VALUE IS NOT NULL) NOT VALID;\r")}));

    TDuplicateSource arrayDomain = source(bkDomain, "nums");
    // The type name already ends in [] and qtde_array says 1 as well: only one pair of brackets
    // may come out. An empty default and not_null f add no clause, and a pg_catalog type is
    // written without its schema.
    arrayDomain.row = with(typeRow("pg_catalog", "numeric(10,2)[]"), {{"domain_name", "nums"},
                                                                      {"qtde_array", "1"},
                                                                      {"domain_default", ""},
                                                                      {"not_null", "f"},
                                                                      {"description", ""}});
    EXPECT_EQ(BuildDuplicateScript(arrayDomain, into("s", "nums2")),
              QStringList({Q("create domain \"s\".\"nums2\" as \n  numeric(10,2)[];\r")}));

    TDuplicateSource t = source(bkCompType, "ct");
    t.row = {{Q("comp_type"), Q("ct")}, {Q("description"), Q("a type")}};
    // One row per attribute, written in the order given. They cover a plain type, an array with
    // precision, and a type of the source's schema, and the name B b needs its quotes.
    t.details = {with(typeRow("pg_catalog", "integer"), {{"attribute_name", "a"}, {"qtde_array", "0"},
                                                          {"attribute_comment", ""}}),
                 with(typeRow("pg_catalog", "numeric(10,2)[]"), {{"attribute_name", "B b"}, {"qtde_array", "1"},
                                                                  {"attribute_comment", ""}}),
                 with(typeRow("s", "mood"), {{"attribute_name", "m"}, {"qtde_array", "0"}, {"attribute_comment", ""}})};
    EXPECT_EQ(BuildDuplicateScript(t, into("r", "ct2")),
              QStringList({Q("create type \"r\".\"ct2\" as (\n \"a\" integer,\n \"B b\" numeric(10,2)[],\n"
                             " \"m\" \"s\".\"mood\");\r"),
                           Q("comment on type \"r\".\"ct2\"\n  is 'a type';\r")}));
}

TEST(DuplicateScript, ASequenceCopyStandsWhereItsSourceStandsAndBelongsToNoColumn)
{
    TDuplicateSource s = source(bkSequence, "sq");
    // The row says created_by serial, yet the expected create has no owned by clause: the copy
    // stands alone.
    s.row = {{Q("name"), Q("sq")},           {Q("data_type"), Q("bigint")},
             {Q("created_by"), Q("serial")}, {Q("increment_by"), Q("1")},
             {Q("min_value"), Q("1")},       {Q("max_value"), Q("9223372036854775807")},
             {Q("start_value"), Q("1")},     {Q("cache_value"), Q("1")},
             {Q("is_cycled"), Q("f")},       {Q("description"), QString()}};
    s.hasPosition = true;
    // Last value 41 with is_called t means 41 was handed out already, so setval(..., 41, true)
    // makes the copy's next value 42.
    s.values = {{Q("last_value"), Q("41")}, {Q("is_called"), Q("t")}, {Q("start_value"), Q("1")}};
    const QString create = Q("create sequence \"r\".\"sq2\" \nincrement 1 minvalue 1\n maxvalue 9223372036854775807 "
                             "start 1\n cache 1;\r");
    // setval takes the name as a string literal, so the quoted identifiers sit inside single
    // quotes.
    EXPECT_EQ(BuildDuplicateScript(s, into("r", "sq2")),
              QStringList({create, Q("select setval('\"r\".\"sq2\"', 41, true);\r")}));
    // A login that may not read the source's position gets a copy at the start value.
    s.hasPosition = false;
    s.unreadReason = Q("permission denied for sequence sq");
    // Neither the missing position nor its reason fails the build: the setval is left out and the
    // create stays the same.
    EXPECT_EQ(BuildDuplicateScript(s, into("r", "sq2")), QStringList({create}));
}

TEST(DuplicateScript, SchemaAndLanguageAreTheirEditorsNewObjects)
{
    TDuplicateSource s = source(bkSchema, "Sales");
    s.schemaModel.name = Q("Sales");
    s.schemaModel.owner = Q("it's owner");
    s.schemaModel.description = Q("the sales");
    s.schemaModel.codeControl = true;
    // Only the name changes. The owner and the description come from the model, and the owner's
    // single quote is not doubled because it stands in an identifier.
    EXPECT_EQ(BuildDuplicateScript(s, into("", "Sales 2")),
              QStringList({Q("create schema \"Sales 2\" authorization \"it's owner\";\r"),
                           Q("comment on schema \"Sales 2\" is 'the sales';\r")}));

    TDuplicateSource l = source(bkLanguage, "plx");
    l.language.name = Q("plx");
    l.language.trusted = true;
    // The handler is one text with a dot; the expected statement quotes schema and function
    // separately, since one pair of quotes around both would name a single object.
    l.language.handler = Q("pg_catalog.plpgsql_call_handler");
    EXPECT_EQ(BuildDuplicateScript(l, into("", "ply")),
              QStringList({Q("create trusted procedural language \"ply\"\r  handler "
                             "\"pg_catalog\".\"plpgsql_call_handler\" \r;")}));
}

} // namespace
