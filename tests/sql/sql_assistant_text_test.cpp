// The SQL assistant's pane texts, one kind per case, from fixed rows.
#include "sql/uSqlAssistant.h"

#include <functional>

#include <gtest/gtest.h>

// Checks the SQL text built for each kind of object without a server: catalog rows are written out
// by hand, passed to the Assistant...Text functions, and the result is compared in full. A table
// of cases pairs each call with its expected text, and one loop runs them. The rows use column
// names as keys and text as values, with "t" and "f" for flags in the way PostgreSQL prints
// booleans. A second test covers the column list, which yields pairs of name and type instead of
// SQL.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Mixed case, so the name is only right in the output when quoted: unquoted, the server would fold
// Sch to sch and look for another schema.
const QString S = QStringLiteral("Sch");

// Stands between a statement and its "comment on" in the check, domain, function, procedure,
// primary key and schema cases. The blanks are part of the expected text. The sequence cases spell
// out their own separator, whose first empty line holds no blank, and the index case has no
// separator at all.
const char* const Comment = "\n \n--COMMENTS--\n \n";

// Shared by the three sequence cases, which differ only in what is known of the current value.
// Each of them must therefore open with the same statement: increment 5, minvalue 1, start 3,
// cache 1, and cycle because the flag is "t". The maximum is the largest 64-bit signed integer,
// which shows that the number is carried through as text without loss.
const TCatalogRow Seq = {{"increment_by", "5"}, {"min_value", "1"}, {"max_value", "9223372036854775807"},
                         {"start_value", "3"}, {"cache_value", "1"}, {"is_cycled", "t"}, {"description", "x"}};

} // namespace

// Optional clauses follow the row. An empty description drops the comment statement, an empty
// default and a not_null of "f" leave the domain bare, and a connection limit of -1 writes nothing
// where 5 writes "connection limit 5". The masked password in the first role row must not reach
// the statement. Types from pg_catalog are written plainly, as in numeric(10,2), while one from
// another schema is qualified and quoted, as in "aux"."code". Column lists keep the order given:
// b,a stays b,a, so that b pairs with y and a with x in the foreign key.
TEST(SqlAssistantText, EachKindFromItsRows)
{
    // The routine cases turn on prokind and the body. A procedure has no returns, volatility or
    // null-input clause, although its row supplies values for them; "w" adds the word window. A
    // body is normally wrapped in $body$ quotes, but a compiled one is a quoted symbol, preceded
    // by the library when binary_file is given. A standard SQL body goes last, after the
    // attributes and without quotes. The rule cases take only the where clause and the action from
    // the server's definition, and write the heading anew with quoted names.
    const struct
    {
        // Printed when a comparison fails, as the only thing that tells which entry of the table
        // it was.
        const char* kind;
        // The functions take different arguments, some of them column lists, a flag or a pointer,
        // so each call is wrapped in a lambda to fit one table. Nothing needs capturing, since S
        // and Seq are at namespace scope. The call runs in the loop and not while the table is
        // being built. The flag that ends the function calls is true for the trigger function
        // alone.
        std::function<QString()> text;
        // A std::string because several entries append Comment at run time; the first operand has
        // to be a std::string there, as two character pointers cannot be added. Values are escaped
        // and cleaned on the way: the comment it's becomes 'it''s', the condition ((a)::text <>
        // ''::text) loses its casts and reads ((a) <> ''), the default " 0 " is trimmed to 0, and
        // {fillfactor=70} becomes with (fillfactor=70). Names are not trimmed: " d" keeps its
        // blank.
        std::string expected;
    } cases[] = {
        {"check", [] { return AssistantCheckText(S, "ck", {{"table_name", "t"}, {"condition", "((a)::text <> ''::text)"},
                                                           {"check_comment", "it's"}}); },
         std::string("alter table \"Sch\".\"t\"\n  add constraint \"ck\"\n check ((a) <> '');") + Comment
             + "comment on constraint \"ck\" on \"Sch\".\"t\"\n  is 'it''s';"},
        {"composite type", [] { return AssistantCompTypeText(S, " ct ", {{{"attribute_name", "a"}, {"type_schema", "pg_catalog"}, {"type_name", "integer"}, {"qtde_array", "0"}},
                                                                          {{"attribute_name", "b"}, {"type_schema", "pg_catalog"}, {"type_name", "numeric(8,2)"}, {"qtde_array", "0"}}}); },
         // int4 shows as integer, never with its precision as a length; the name is the
         // catalog's, blanks and all (" ct " and "ct" are two types)
         "create type \"Sch\".\" ct \" as (\n a integer,\n b numeric(8,2));"},
        {"domain", [] { return AssistantDomainText(S, " d", {{"type_schema", "pg_catalog"}, {"type_name", "numeric(10,2)"},
                                                            {"qtde_array", "0"},
                                                            {"domain_default", " 0 "}, {"not_null", "t"}, {"description", "money"}}); },
         std::string("create domain \"Sch\".\" d\" as \n  numeric(10,2) default 0 not null;") + Comment
             + "comment on domain \"Sch\".\" d\"\n  is 'money'"},
        {"domain with checks", [] { return AssistantDomainText(S, "d", {{"type_schema", "pg_catalog"}, {"type_name", "integer"}, {"qtde_array", "0"},
                                                                {"domain_default", ""}, {"not_null", "f"}, {"description", ""}},
                                                               {{{"constraint_name", "Positive"}, {"condition", "(VALUE > 0)"}},
                                                                {{"constraint_name", "small"}, {"condition", "(VALUE < 10)"}}}); },
         "create domain \"Sch\".\"d\" as \n  integer\n  constraint \"Positive\" check (VALUE > 0)\n"
         "  constraint \"small\" check (VALUE < 10);"},
        {"domain of another schema", [] { return AssistantDomainText(S, "d", {{"type_schema", "aux"}, {"type_name", "code"},
                                                                              {"type_modifier", ""}, {"type_array", "0"}, {"qtde_array", "0"},
                                                                              {"domain_default", ""}, {"not_null", "f"}, {"description", ""}}); },
         "create domain \"Sch\".\"d\" as \n  \"aux\".\"code\";"},
        {"foreign key", [] { return AssistantForeignKeyText(S, "fk", {{"table_name", "t"}, {"references_schema", "aux"},
                                                                      {"references_table", "r"}, {"match_type", "full"},
                                                                      {"on_delete", "cascade"}, {"on_update", "no action"},
                                                                      {"is_deferrable", "S"}, {"is_deferred", "I"}, {"description", ""}},
                                                            {"b", "a"}, {"y", "x"}); },
         "alter table \"Sch\".\"t\" add constraint \n \"fk\" foreign key (b,a)\n  references \"aux\".\"r\" (y,x)\nmatch full\n"
         "on delete cascade\non update no action\ndeferrable initially immediate;"},
        {"function", [] { return AssistantFunctionText(S, "f", {{"prokind", "f"}, {"argument_list", "a integer, OUT b text"}, {"sql_body", ""},
                                                                {"result_type", "SETOF record"}, {"body", "begin\nend"},
                                                                {"language", "plpgsql"}, {"replace_multiple_call", "stable"},
                                                                {"return_null_input", "t"}, {"execute_with_privilege", "t"},
                                                                {"description", "d"}}, false); },
         std::string("create or replace function \"Sch\".\"f\"(a integer, OUT b text) \nreturns SETOF record as \n$body$\n"
                     "begin\nend\n$body$\nlanguage 'plpgsql'\nstable\nreturns null on null input\nsecurity definer;")
             + Comment + "comment on function \"Sch\".\"f\"(a integer, OUT b text) \n  is 'd';"},
        {"procedure", [] { return AssistantFunctionText(S, "p", {{"prokind", "p"}, {"argument_list", "IN a integer, INOUT b integer"},
                                                                 {"result_type", "record"}, {"body", "begin b := a; end"},
                                                                 {"language", "plpgsql"}, {"replace_multiple_call", "volatile"},
                                                                 {"return_null_input", "f"}, {"execute_with_privilege", "f"},
                                                                 {"sql_body", ""}, {"description", "d"}}, false); },
         std::string("create or replace procedure \"Sch\".\"p\"(IN a integer, INOUT b integer) \nas \n$body$\n"
                     "begin b := a; end\n$body$\nlanguage 'plpgsql'\nsecurity invoker;")
             + Comment + "comment on procedure \"Sch\".\"p\"(IN a integer, INOUT b integer) \n  is 'd';"},
        {"function with a standard SQL body", [] { return AssistantFunctionText(S, "f", {{"prokind", "f"}, {"argument_list", "a integer"},
                                                                 {"result_type", "integer"}, {"body", ""},
                                                                 {"sql_body", "BEGIN ATOMIC\n SELECT (a + 1);\nEND"},
                                                                 {"language", "sql"}, {"replace_multiple_call", "immutable"},
                                                                 {"return_null_input", "f"}, {"execute_with_privilege", "f"},
                                                                 {"description", ""}},
                                                                 false); },
         "create or replace function \"Sch\".\"f\"(a integer) \nreturns integer \nlanguage 'sql'\nimmutable\n"
         "called on null input\nsecurity invoker\nBEGIN ATOMIC\n SELECT (a + 1);\nEND;"},
        {"trigger function", [] { return AssistantFunctionText(S, "tf", {{"prokind", "f"}, {"argument_list", ""}, {"result_type", "trigger"},
                                                                         {"body", "begin return new; end"}, {"language", "plpgsql"},
                                                                         {"replace_multiple_call", "volatile"}, {"sql_body", ""},
                                                                         {"return_null_input", "f"}, {"execute_with_privilege", "f"},
                                                                         {"description", ""}}, true); },
         "create or replace function \"Sch\".\"tf\"() \nreturns trigger as \n$body$\nbegin return new; end\n$body$\n"
         "language 'plpgsql'\nvolatile\ncalled on null input\nsecurity invoker;"},
        // The body of a compiled routine is its link symbol, written as the server looks it up.
        {"C function", [] { return AssistantFunctionText(S, "h", {{"prokind", "f"}, {"argument_list", ""}, {"result_type", "language_handler"},
                                                                  {"body", "plpgsql_call_handler"}, {"binary_file", "$libdir/plpgsql"},
                                                                  {"language", "c"}, {"replace_multiple_call", "volatile"}, {"sql_body", ""},
                                                                  {"return_null_input", "f"}, {"execute_with_privilege", "f"},
                                                                  {"description", ""}}, false); },
         "create or replace function \"Sch\".\"h\"() \nreturns language_handler as \n'$libdir/plpgsql', 'plpgsql_call_handler'\n"
         "language 'c'\nvolatile\ncalled on null input\nsecurity invoker;"},
        {"internal window function", [] { return AssistantFunctionText(S, "rn", {{"prokind", "w"}, {"argument_list", ""}, {"result_type", "bigint"},
                                                                                {"body", "window_row_number"}, {"language", "internal"},
                                                                                {"replace_multiple_call", "immutable"}, {"sql_body", ""},
                                                                                {"return_null_input", "f"}, {"execute_with_privilege", "f"},
                                                                                {"description", ""}}, false); },
         "create or replace function \"Sch\".\"rn\"() \nreturns bigint as \n'window_row_number'\nlanguage 'internal'\nwindow\n"
         "immutable\ncalled on null input\nsecurity invoker;"},
        {"index", [] { return AssistantIndexText(S, "i", {{"definition", "CREATE INDEX i ON \"Sch\".t USING btree (a)"},
                                                          {"description", "x"}}); },
         "CREATE INDEX i ON \"Sch\".t USING btree (a)\ncomment on index \"Sch\".\"i\" \n  is 'x'"},
        {"language", [] { return AssistantLanguageText("plpgsql", {{"lanpltrusted", "t"}, {"proname", "plpgsql_call_handler"},
                                                                   {"validator", "plpgsql_validator"}, {"description", ""}}); },
         "create trusted procedural language \"plpgsql\"\n HANDLER \"plpgsql_call_handler\"\n VALIDATOR \"plpgsql_validator\""},
        {"primary key", [] { return AssistantPrimaryKeyText(S, "pk", {{"tablename", "t"}, {"fill_factor", "{fillfactor=70}"},
                                                                      {"description", "key"}}, {"b", "a"}); },
         std::string("alter table \"Sch\".\"t\"\n  add constraint \"pk\"\nprimary key (b,a) with (fillfactor=70);") + Comment
             + "comment on index \"Sch\".\"pk\"\n  is 'key';"},
        {"role", [] { return AssistantRoleText("r", {{"rolsuper", "f"}, {"rolcreatedb", "t"}, {"rolcreaterole", "f"}, {"rolinherit", "f"},
                                                     {"rolcanlogin", "t"}, {"rolconnlimit", "-1"},
                                                     {"rolpassword", "********"}, {"rolvaliduntil", "2030-01-01"}}); },
         "create role \"r\" \n createdb noinherit login"},
        {"role with a limit", [] { return AssistantRoleText("r", {{"rolsuper", "f"}, {"rolcreatedb", "f"}, {"rolcreaterole", "f"},
                                                                   {"rolinherit", "t"}, {"rolcanlogin", "f"}, {"rolconnlimit", "5"}}); },
         "create role \"r\" \nconnection limit 5"},
        {"rule without where", [] { return AssistantRuleText(S, "r", {{"table_name", "t"}, {"event_type", "delete"},
                                                                      {"rule_ident", "r"}, {"table_ident", "\"Sch\".t"},
                                                                      {"rule_definition", "CREATE RULE r AS\n    ON DELETE TO \"Sch\".t DO INSTEAD NOTHING;"},
                                                                      {"instead", "t"}, {"description", ""}}); },
         "create rule \"r\"\n as on delete to \"Sch\".\"t\"\n  do instead NOTHING;"},
        {"rule with where", [] { return AssistantRuleText(S, "r", {{"table_name", "t"}, {"event_type", "insert"},
                                                                   {"rule_ident", "r"}, {"table_ident", "\"Sch\".t"},
                                                                   {"rule_definition", "CREATE RULE r AS\n    ON INSERT TO \"Sch\".t\n   WHERE (new.a > 0) DO  NOTIFY x;"},
                                                                   {"instead", "f"}, {"description", ""}}); },
         "create rule \"r\"\n as on insert to \"Sch\".\"t\"\nwhere (new.a > 0)\n  do NOTIFY x;"},
        {"schema", [] { return AssistantSchemaText("Mixed", {{"schema_owner", "bob"}, {"description", "s"}}); },
         std::string("create schema \"Mixed\"\nauthorization \"bob\";") + Comment + "comment on schema \"Mixed\"\n  is 's';"},
        {"sequence never called", [] { const TCatalogRow at{{"last_value", "3"}, {"is_called", "f"}};
                                         // With is_called "f" the last value, 3, is the one the
                                         // next nextval will return. The start clause already
                                         // brings a new sequence to that point, so no setval is
                                         // expected. The row is passed by address because it is
                                         // optional, and the local variable outlives the call.
                                         return AssistantSequenceText(S, "q", Seq, &at); },
         "create sequence \"Sch\".\"q\"\n  increment 5 minvalue 1\n  maxvalue 9223372036854775807 start 3\n  cache 1 cycle;\n\n"
         "--COMMENTS--\n \ncomment on sequence \"Sch\".\"q\"\n  is 'x';"},
        {"sequence in use", [] { const TCatalogRow at{{"last_value", "41"}, {"is_called", "t"}};
                                 // With is_called "t" the value 41 has been handed out, so the
                                 // text must restore it with true; the next nextval then gives 46,
                                 // one increment of 5 further on. The quoted name sits inside a
                                 // string literal, which keeps its capitals when the server
                                 // resolves it. The case after this one passes a null pointer
                                 // together with the server's message, and expects an SQL comment
                                 // in place of the setval.
                                 return AssistantSequenceText(S, "q", Seq, &at); },
         "create sequence \"Sch\".\"q\"\n  increment 5 minvalue 1\n  maxvalue 9223372036854775807 start 3\n  cache 1 cycle;\n"
         "select setval('\"Sch\".\"q\"', 41, true);\n\n"
         "--COMMENTS--\n \ncomment on sequence \"Sch\".\"q\"\n  is 'x';"},
        {"sequence the login may not read", [] { return AssistantSequenceText(S, "q", Seq, nullptr, "permission denied for sequence q"); },
         "create sequence \"Sch\".\"q\"\n  increment 5 minvalue 1\n  maxvalue 9223372036854775807 start 3\n  cache 1 cycle;\n"
         "-- The current value could not be read (permission denied for sequence q): run as written, the sequence "
         "starts anew.\n\n--COMMENTS--\n \ncomment on sequence \"Sch\".\"q\"\n  is 'x';"},
        {"trigger", [] { return AssistantTriggerText(S, "tg", {{"table_name", "t"}, {"trigger_timing", "before"},
                                                               {"on_insert", "t"}, {"on_update", "t"}, {"on_delete", "t"},
                                                               {"on_truncate", "f"}, {"update_columns", ""}, {"for_each", "row"},
                                                               {"schema_function", "fn"}, {"function_name", "f"}, {"description", ""}}); },
         "create trigger \"tg\" before insert or update or delete\n on \"Sch\".\"t\" for row\nexecute procedure \"fn\".\"f\"();"},
    };
    // Compares whole texts, so a changed blank, line break or semicolon fails the case. EXPECT
    // lets the loop go on, and one run reports every kind that differs. Both sides are
    // std::string, for which GoogleTest prints a line-by-line difference when the text spans
    // several lines.
    for (const auto& c : cases)
        EXPECT_EQ(c.text().toStdString(), c.expected) << c.kind;
}

// Covers the pairs of name and type that fill the grid shown for tables and views, where a long
// name is shortened.
TEST(SqlAssistantText, ColumnFieldsAreCutToTheirWidth)
{
    // Ten characters over the 40 that are kept, so the cut has to happen for the test to pass.
    const QString longName(50, QLatin1Char('n'));
    const auto fields = AssistantColumnFields({{{"column_name", longName}, {"tipo_dado", "character varying(20)"}}});
    // Ends the test if the list is empty, since first() must not be called on an empty list.
    ASSERT_EQ(fields.size(), 1);
    // The start of the name is kept and nothing, such as an ellipsis, is added in place of the
    // rest.
    EXPECT_EQ(fields.first().first, longName.left(40));
    // At 21 characters the type comes through whole, its length in parentheses included.
    EXPECT_EQ(fields.first().second, "character varying(20)");
}
