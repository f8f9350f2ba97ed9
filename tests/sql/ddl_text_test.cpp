// The DDL texts written from fixed catalog rows, and the small text routines they stand on.
#include "sql/uDdlText.h"

#include <functional>

#include <gtest/gtest.h>

// GoogleTest finds this printer by looking in the namespace of the argument's type. QString is a
// global class, so the function has to stand outside the unnamed namespace below, or failure
// messages would fall back to a generic dump of the string.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Shared by nearly all tests: schema s with default options. That is why the expected texts carry
// the "s" prefix and end their statements with a blank line but no delimiter. A test that needs
// other options builds a context of its own.
const TDdlContext Ctx(QStringLiteral("s"));

// The type columns of a column, attribute or domain row, of a pg_catalog type with its own
// collation.
TCatalogRow catalogType(const QString& formatType)
{
    // The modifier stays inside type_name, as in numeric(10,2), and type_modifier is empty. Rows
    // for types of other schemas are built by hand instead, with the modifier in its own column.
    return {{"type_schema", "pg_catalog"}, {"type_name", formatType}, {"type_modifier", ""}, {"type_array", "0"},
            {"qtde_array", "0"}, {"collation_schema", ""}, {"collation_name", ""}};
}

// Takes row by value, so a shared base row is never changed by a variant made from it. A column
// present in both ends up with the value from more: base with enabled O, merged with enabled D, is
// expected to read D.
TCatalogRow with(TCatalogRow row, const TCatalogRow& more)
{
    for (const QString& column : more.columns())
        row.insert(column, more.text(column));
    return row;
}

// Empty parts are kept, so blank separator lines count when a test picks a line by index.
// Splitting gives at least one element even for an empty text, so first() is valid on any result.
QStringList linesOf(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

} // namespace

TEST(CatalogRow, AColumnTheRowDoesNotHaveIsAnErrorNamingIt)
{
    // The values cover the edge of each accessor: description is present but empty, which must
    // read as an empty text and not as missing, and argument_count has blanks around its digit
    // that number() must accept.
    const TCatalogRow row = {{"table_name", "t"}, {"is_local", "t"}, {"argument_count", " 2 "}, {"description", ""}};
    EXPECT_EQ(row.text("description"), "");
    EXPECT_TRUE(row.flag("is_local"));
    EXPECT_EQ(row.number("argument_count"), 2);

    // One misspelt name for each accessor, text, flag and number, since each has to fail by
    // itself. The closures capture row by reference and run while it is still in scope.
    const struct
    {
        const char* column;
        std::function<void()> read;
    } misspelt[] = {
        {"tabel_name", [&] { row.text("tabel_name"); }},
        {"is_lokal", [&] { row.flag("is_lokal"); }},
        {"argument_cont", [&] { row.number("argument_cont"); }},
        // A text that reads a column its row lacks fails instead of writing a statement without it.
        {"condition", [] { DdlCheckText(Ctx, {{"check_name", "c"}, {"table_name", "t"}, {"table_schema", "s"},
                                              {"check_comment", ""}}); }},
    };
    for (const auto& c : misspelt) {
        try {
            c.read();
            // Reached only when the read returned normally. ADD_FAILURE does not leave the test,
            // so the remaining names are still tried.
            ADD_FAILURE() << c.column << " read without an error";
        } catch (const TMissingColumn& e) {
            // Both forms are checked: the field holds exactly the requested name, while the
            // message only has to contain it. For the last entry this also shows that DdlCheckText
            // lets the exception pass through to its caller.
            EXPECT_EQ(e.column, c.column);
            EXPECT_TRUE(e.text().contains(c.column)) << e.text().toStdString();
        }
    }
}

// Each case maps a type as the server spells it to the text to be written. A modifier moves along
// with the shortened name: "timestamp(3) with time zone" has it in the middle, and
// "timestamptz(3)" has it at the end.
TEST(DdlTypeText, CatalogTypesTakeTheirShortFormOnlyWhereItMeansTheSame)
{
    const struct
    {
        const char* server;
        // The number of array dimensions. With 2, "integer[]" is written with two bracket pairs;
        // with 0, the brackets already in the server's text stay as they are, so "character
        // varying(5)[]" keeps its one pair.
        int dimensions;
        const char* written;
    } cases[] = {
        {"integer", 0, "integer"},
        {"character varying", 0, "varchar"},           // no length invented
        {"character varying(20)", 0, "varchar(20)"},
        {"numeric", 0, "numeric"},
        {"numeric(10,2)", 0, "numeric(10,2)"},
        {"bit varying", 0, "bit varying"},
        {"interval", 0, "interval"},
        {"interval day to second(2)", 0, "interval day to second(2)"},
        {"timestamp(3) with time zone", 0, "timestamptz(3)"},
        {"time without time zone", 0, "time"},
        {"character(3)", 0, "char(3)"},
        {"bpchar", 0, "bpchar"},                       // any length, not char(1)
        {"\"char\"", 0, "\"char\""},                   // the one-byte type
        {"integer[]", 2, "integer[][]"},
        {"character varying(5)[]", 0, "varchar(5)[]"},
        {"double precision", 0, "double precision"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CatalogTypeText(QString::fromUtf8(c.server), c.dimensions), QString::fromUtf8(c.written)) << c.server;
}

TEST(DdlTypeText, TypesOfOtherSchemasKeepTheirSchema)
{
    // These rows carry only the four type columns. Reading an absent column throws, so the test
    // would also fail if a type outside pg_catalog began to need the array count or the collation
    // columns.
    const TCatalogRow domainHere = {{"type_schema", "s"}, {"type_name", "money\"x"}, {"type_modifier", ""}, {"type_array", "0"}};
    const TCatalogRow arrayThere = {{"type_schema", "aux"}, {"type_name", "code"}, {"type_modifier", ""}, {"type_array", "1"}};
    // The modifier follows the closing quote of the name. Put inside the quotes, "(Point,4326)"
    // would become part of the identifier.
    const TCatalogRow modified = {{"type_schema", "gis"}, {"type_name", "geometry"}, {"type_modifier", "(Point,4326)"}, {"type_array", "0"}};
    EXPECT_EQ(DdlTypeText(Ctx, domainHere), "\"s\".\"money\"\"x\"");
    EXPECT_EQ(DdlTypeText(Ctx, arrayThere), "\"aux\".\"code\"[]");
    EXPECT_EQ(DdlTypeText(Ctx, modified), "\"gis\".\"geometry\"(Point,4326)");

    TDdlOptions bare;
    // Leaving out the schema applies only to the context's own schema. The type in aux keeps its
    // prefix in the expectations below, because a bare "code" could resolve to another type or to
    // none.
    bare.includeSchema = false;
    const TDdlContext unqualified(QStringLiteral("s"), bare);
    EXPECT_EQ(DdlTypeText(unqualified, domainHere), "\"money\"\"x\"");
    EXPECT_EQ(DdlTypeText(unqualified, arrayThere), "\"aux\".\"code\"[]");
}

// A qualification moves only where the schema name is a whole identifier at the start of a dotted
// name. So fx_other.t and afx.t stay, as does t.fx.a, where fx follows a dot. Comments and plain
// string literals are left alone, but a literal cast to regclass is a name and is rewritten.
TEST(DdlRequalify, OnlyQualificationsOfTheSchemaInCodeMove)
{
    const struct
    {
        const char* schema;
        const char* text;
        // The prefix brings its own quotes and dot and is inserted as given; an empty one removes
        // the qualification together with its dot, so "fx.t" becomes "t". Inside a regclass
        // literal an apostrophe in the prefix must be doubled, or it would end the literal:
        // "it's". is written as "it''s". there.
        const char* prefix;
        const char* expected;
    } cases[] = {
        {"fx", "select fx.t.a from fx.t", "\"new\".", "select \"new\".t.a from \"new\".t"},
        {"fx", "select 'fx.t', fx_other.t, afx.t, t.fx.a from x", "n.", "select 'fx.t', fx_other.t, afx.t, t.fx.a from x"},
        {"fx", "nextval('fx.seq'::regclass)", "\"n\".", "nextval('\"n\".seq'::regclass)"},
        {"fx", "-- fx.t\n/* fx.t */ fx.t", "", "-- fx.t\n/* fx.t */ t"},
        {"Round \"Trip\"", "FROM \"Round \"\"Trip\"\"\".t_main", "\"c\".", "FROM \"c\".t_main"},
        {"Round \"Trip\"", "'\"Round \"\"Trip\"\"\".seq'::regclass", "\"it's\".", "'\"it''s\".seq'::regclass"},
        {"select", "\"select\".t", "x.", "x.t"}, // a keyword is always quoted by the server
        // What stays in the schema (mood, "Odd ""one"""), however it is written, keeps its name.
        {"fx", "'a'::fx.mood, fx.moody, fx.\"Odd \"\"one\"\"\"(fx.t.a)", "n.",
         "'a'::fx.mood, n.moody, fx.\"Odd \"\"one\"\"\"(n.t.a)"},
        {"fx", "nextval('fx.mood'::regclass)", "n.", "nextval('fx.mood'::regclass)"},
    };
    // Names are listed unquoted, with single inner quotes, while the code text may write them
    // quoted and doubled. They match whole identifiers only: fx.mood stays and fx.moody moves. The
    // list goes to every case, so the others also show that it does not disturb unrelated names.
    const QStringList keep = {QStringLiteral("mood"), QStringLiteral("Odd \"one\"")};
    for (const auto& c : cases)
        EXPECT_EQ(RequalifySchema(QString::fromUtf8(c.text), QString::fromUtf8(c.schema), QString::fromUtf8(c.prefix), keep),
                  QString::fromUtf8(c.expected))
            << c.text;
}

// The split point is the first DO outside parentheses and literals. In the last case the DO inside
// 'x DO y' comes first and must be passed over, and the one inside 'DO;' comes after the split and
// stays in the action.
TEST(DdlRule, TheServersRuleTextSplitsAtItsTopLevelDo)
{
    // The identifiers are fixed to r and fx.t, so each definition passed in has to use these same
    // names in its header. The event is given in lower case although the definition spells it in
    // upper case.
    auto rule = [](const char* event, const char* definition) {
        return TCatalogRow{{"rule_ident", "r"}, {"table_ident", "fx.t"}, {"event_type", event},
                           {"rule_definition", QString::fromUtf8(definition)}};
    };
    const struct
    {
        TCatalogRow row;
        // The condition keeps its outer parentheses and is empty when the rule has no WHERE.
        const char* condition;
        // The actions lose the closing semicolon and the word INSTEAD, but keep the parentheses of
        // a list and every semicolon within it.
        const char* actions;
    } cases[] = {
        {rule("insert", "CREATE RULE r AS\n    ON INSERT TO fx.t\n   WHERE (new.a > 0) DO  INSERT INTO fx.l (a)\n  VALUES (new.a);"),
         "(new.a > 0)", "INSERT INTO fx.l (a)\n  VALUES (new.a)"},
        {rule("delete", "CREATE RULE r AS\n    ON DELETE TO fx.t DO INSTEAD NOTHING;"), "", "NOTHING"},
        {rule("update", "CREATE RULE r AS\n    ON UPDATE TO fx.t DO ( INSERT INTO l VALUES (1);\n DELETE FROM l;\n);"), "",
         "( INSERT INTO l VALUES (1);\n DELETE FROM l;\n)"},
        {rule("insert", "CREATE RULE r AS\n    ON INSERT TO fx.t\n   WHERE (new.b = 'x DO y') DO INSTEAD  SELECT 'DO;'::text AS x;"),
         "(new.b = 'x DO y')", "SELECT 'DO;'::text AS x"},
    };
    for (const auto& c : cases) {
        const TRuleParts parts = SplitRuleDefinition(c.row);
        EXPECT_TRUE(parts.ok);
        EXPECT_EQ(parts.condition, QString::fromUtf8(c.condition));
        EXPECT_EQ(parts.actions, QString::fromUtf8(c.actions));
    }
    // A text without the expected rule header is reported through ok, so the caller can tell it
    // from a rule that merely has no condition.
    EXPECT_FALSE(SplitRuleDefinition(rule("insert", "something else")).ok);
}

TEST(DdlRule, TheRuleKeepsItsParenthesesAndSemicolons)
{
    // The definition has three kinds of semicolon: one inside a literal, one inside the action
    // list and one at the end. Only the last is dropped, since the end of the statement belongs to
    // the context's delimiter, which is empty here.
    const TCatalogRow row = {{"rule_name", "r"}, {"table_name", "t"}, {"table_schema", "s"}, {"event_type", "update"},
                             {"rule_ident", "r"}, {"table_ident", "s.t"}, {"instead", "f"},
                             {"rule_definition", "CREATE RULE r AS\n    ON UPDATE TO s.t DO ( INSERT INTO s.l (a, b)\n  VALUES (1, ';');\n);"},
                             {"description", "it's"}};
    EXPECT_EQ(DdlRuleText(Ctx, row),
              "create rule \"r\" as on update to \"s\".\"t\" \nDO ( INSERT INTO s.l (a, b)\n  VALUES (1, ';');\n)\n\n"
              "comment on rule \"r\" on \"s\".\"t\"\n  is 'it''s'\n\n");
}

TEST(DdlTrigger, WhenClauseAndArgumentsComeFromTheServersText)
{
    // The literal holds a closing parenthesis, so matching brackets by count alone would cut the
    // clause short at "((new.a <> ')". The result includes the outer pair.
    EXPECT_EQ(TriggerWhenClause("CREATE TRIGGER t BEFORE UPDATE ON s.t FOR EACH ROW WHEN ((new.a <> ')')) EXECUTE FUNCTION s.f()"),
              "((new.a <> ')'))");
    // The trigger's quoted name contains the very words that introduce a WHEN clause. A plain
    // search for them would find a condition where the trigger has none, so quoted identifiers
    // have to be skipped.
    EXPECT_EQ(TriggerWhenClause("CREATE TRIGGER \"FOR EACH ROW WHEN (\" AFTER INSERT ON s.t FOR EACH ROW EXECUTE FUNCTION s.f()"),
              "");
    // The arguments come as bytes in hex, each closed by a zero byte, together with their count.
    // They are returned as finished SQL literals, with an apostrophe doubled; the hex is accepted
    // with or without the leading \x.
    EXPECT_EQ(TriggerArguments("\\x61726731006974277300", 2), QStringList({"'arg1'", "'it''s'"}));
    EXPECT_EQ(TriggerArguments("\\x", 0), QStringList());
    // An argument with a backslash takes the E'' form with the backslash doubled, which reads the
    // same whatever the server's standard_conforming_strings setting is.
    EXPECT_EQ(TriggerArguments("615c6200", 1), QStringList({"E'a\\\\b'"}));
}

TEST(DdlTrigger, EveryEventTimingAndStateIsWritten)
{
    // The definition text names the trigger x and its events once and for all, while the variants
    // below change only columns. Their expected texts follow the columns, so events, timing and
    // name must not be taken from trigger_definition.
    const TCatalogRow base = {{"trigger_name", "tr\"g"}, {"table_name", "t"}, {"table_schema", "s"},
                              {"schema_function", "s"}, {"function_name", "f"}, {"for_each", "row"},
                              {"trigger_timing", "before"}, {"on_insert", "t"}, {"on_update", "t"},
                              {"on_delete", "f"}, {"on_truncate", "f"}, {"update_columns", ""},
                              {"enabled", "O"}, {"argument_count", "0"}, {"trigger_arguments", "\\x"},
                              {"is_constraint", "f"}, {"constraint_table", ""}, {"constraint_table_schema", ""},
                              {"is_deferrable", "f"}, {"is_deferred", "f"}, {"old_table", ""}, {"new_table", ""},
                              {"description", ""},
                              {"trigger_definition", "CREATE TRIGGER x BEFORE INSERT OR UPDATE ON s.t FOR EACH ROW EXECUTE FUNCTION s.f()"}};
    EXPECT_EQ(linesOf(DdlTriggerText(Ctx, base)).first(), "create trigger \"tr\"\"g\" before insert or update ");

    // CREATE TRIGGER has no clause for a disabled trigger, so the state follows as an ALTER TABLE.
    // It has to come last, because the trigger must exist before it can be disabled.
    const QString disabled = DdlTriggerText(Ctx, with(base, {{"enabled", "D"}}));
    EXPECT_TRUE(disabled.endsWith("alter table \"s\".\"t\" disable trigger \"tr\"\"g\"\n\n")) << disabled.toStdString();

    // TRUNCATE triggers exist only at statement level, hence the change of for_each along with the
    // event. The function's schema differs from the context's here, and it is still written in
    // front of the name.
    const TCatalogRow truncate = with(base, {{"on_insert", "f"}, {"on_update", "f"}, {"on_truncate", "t"},
                                             {"for_each", "statement"}, {"trigger_timing", "after"},
                                             {"schema_function", "pg_catalog"}});
    EXPECT_EQ(DdlTriggerText(Ctx, truncate),
              "create trigger \"tr\"\"g\" after truncate \n  on \"s\".\"t\" for each statement \n"
              "execute procedure \"pg_catalog\".\"f\"()\n\n");

    // The column list arrives with its quoting already done and is inserted unchanged; quoting it
    // again would turn a, "B" into one wrong name. Insert is switched off so that the list stands
    // directly behind the only event.
    const QString columns = DdlTriggerText(Ctx, with(base, {{"update_columns", "a, \"B\""}, {"on_insert", "f"},
                                                           {"trigger_timing", "instead of"}}));
    EXPECT_EQ(linesOf(columns).first(), "create trigger \"tr\"\"g\" instead of update of a, \"B\" ");
}

TEST(DdlDomain, WorkedExamples)
{
    const TCatalogRow money = with(catalogType("numeric(10,2)"),
                                   {{"domain_name", "d"}, {"domain_default", "0"}, {"not_null", "t"}, {"description", ""}});
    EXPECT_EQ(linesOf(DdlDomainText(Ctx, money, {})).at(1), "  numeric(10,2) default 0 not null");

    // The empty default must leave out the word default altogether, and a not_null of f writes
    // nothing, so the type stands alone on its line.
    const TCatalogRow text = with(catalogType("character varying"), {{"domain_name", "d"}, {"domain_default", ""}, {"not_null", "f"}, {"description", ""}});
    EXPECT_EQ(DdlDomainText(Ctx, text, {}), "create domain \"s\".\"d\" as \n  varchar\n\n");

    // The condition column already holds its parentheses and, for c2, the NOT VALID mark, so it is
    // placed behind "check" as it stands. Each check becomes an ALTER DOMAIN after the create, a
    // form that accepts NOT VALID.
    const QList<TCatalogRow> checks = {{{"constraint_name", "c1"}, {"condition", "((VALUE > 0))"}, {"check_comment", ""}},
                                       {{"constraint_name", "c2"}, {"condition", "((VALUE < 9)) NOT VALID"}, {"check_comment", ""}}};
    EXPECT_EQ(DdlDomainText(Ctx, money, checks),
              "create domain \"s\".\"d\" as \n  numeric(10,2) default 0 not null\n\n"
              "alter domain \"s\".\"d\" \n  add constraint \"c1\" \ncheck ((VALUE > 0))\n\n"
              "alter domain \"s\".\"d\" \n  add constraint \"c2\" \ncheck ((VALUE < 9)) NOT VALID\n\n");
}

TEST(DdlCompType, WorkedExample)
{
    // Three attributes show the separators: a comma after all but the last, then the closing
    // parenthesis on the last attribute's line. With empty attribute comments no further statement
    // follows.
    const QList<TCatalogRow> attributes = {with(catalogType("integer"), {{"attribute_name", "a"}, {"attribute_comment", ""}}),
                                           with(catalogType("character varying(20)"), {{"attribute_name", "b"}, {"attribute_comment", ""}}),
                                           with(catalogType("numeric"), {{"attribute_name", "c"}, {"attribute_comment", ""}})};
    EXPECT_EQ(DdlCompTypeText(Ctx, {{"comp_type", "t"}, {"description", ""}}, attributes),
              "create type \"s\".\"t\" as (\n \"a\" integer,\n \"b\" varchar(20),\n \"c\" numeric)\n\n");
}

TEST(DdlSequence, SettingsAndTheNextValue)
{
    // The limits are passed as text and must come out digit for digit; the maximum is the largest
    // signed 64-bit value, which a conversion through a floating-point number would round.
    const TCatalogRow seq = {{"name", "q"}, {"data_type", "bigint"}, {"start_value", "1"}, {"increment_by", "1"},
                             {"min_value", "1"}, {"max_value", "9223372036854775807"}, {"cache_value", "1"},
                             {"is_cycled", "t"}, {"description", ""}, {"created_by", ""}};
    // Together the two columns give the position: 41 already handed out means the next value is
    // 42, which setval expresses with true as its third argument.
    const TCatalogRow called = {{"last_value", "41"}, {"is_called", "t"}};
    // Not yet called and equal to the start value: this is the state CREATE SEQUENCE leaves
    // behind, so no setval is expected for it.
    const TCatalogRow fresh = {{"last_value", "1"}, {"is_called", "f"}};
    EXPECT_EQ(DdlSequenceText(Ctx, seq, &fresh),
              "create sequence \"s\".\"q\" \nincrement 1 minvalue 1\n maxvalue 9223372036854775807 start 1\n cache 1 cycle\n\n");
    EXPECT_TRUE(DdlSequenceText(Ctx, seq, &called).endsWith("select setval('\"s\".\"q\"', 41, true)\n\n"));
    // Without the right to read the sequence its position is unknown: nothing is set, and the
    // text says so where the statement would stand.
    const QString unread = DdlSequenceText(Ctx, seq, nullptr, "permission denied for sequence q\nDETAIL: x");
    EXPECT_FALSE(unread.contains("setval"));
    // Only the first line of the server's message is used. The note is a single "--" comment, so
    // the text after the line break, "DETAIL: x", would otherwise stand outside it and be run as
    // SQL.
    EXPECT_TRUE(unread.endsWith(" cache 1 cycle\n\n-- The current value could not be read (permission denied for "
                                "sequence q): run as written, the sequence starts anew.\n\n"))
        << unread.toStdString();

    // A sequence that belongs to a serial column is created along with that column, so the text
    // alters it instead of creating it a second time. ALTER keeps each setting it does not
    // mention, which is why "no cycle" is spelled out. The type is named for integer, while the
    // bigint case above leaves it out.
    const TCatalogRow serial = with(seq, {{"data_type", "integer"}, {"created_by", "serial"}, {"is_cycled", "f"}});
    EXPECT_EQ(linesOf(DdlSequenceText(Ctx, serial, &fresh)).first(), "alter sequence \"s\".\"q\" as integer ");
    EXPECT_TRUE(DdlSequenceText(Ctx, serial, &fresh).contains(" cache 1 no cycle\n"));
}

TEST(DdlTable, ColumnsInheritanceOptionsAndComments)
{
    const TCatalogRow table = {{"tablename", "t"}, {"fill_factor", "{fillfactor=70}"}, {"relpersistence", "p"},
                               {"description", "it's"}, {"ntablespace", ""}, {"of_type_schema", ""},
                               {"of_type_name", ""}, {"partition_key", ""}, {"partition_bound", ""}};
    // A plain column: no default, comment, identity, generation or sequence.
    const TCatalogRow plain = {{"column_default", ""}, {"column_not_null", "f"}, {"column_comment", ""},
                               {"identity", ""}, {"generated", ""}, {"serial_type", ""}, {"owned_sequence", ""},
                               {"is_local", "t"}, {"parent_default", ""}, {"parent_not_null", "f"}};
    // Columns the create statement leaves to the parent: only what the child set apart from it
    // follows, as "alter table only" statements.
    const TCatalogRow inherited = with(with(catalogType("integer"), plain), {{"is_local", "f"}});
    // For the local columns, serial stands for type, default and not null of id together. Column n
    // also draws from an owned sequence, but is no serial, so it keeps its written default and
    // needs an ownership statement. For the inherited ones, "same" matches its parent and writes
    // nothing, "own" differs in default and not null, and "dropped" has lost the parent's default.
    const QList<TCatalogRow> columns = {
        with(with(catalogType("integer"), plain),
             {{"column_name", "id"}, {"serial_type", "serial"}, {"column_default", "nextval('s.t_id_seq'::regclass)"},
              {"column_not_null", "t"}, {"owned_sequence", "t_id_seq"}}),
        with(with(catalogType("character varying"), plain),
             {{"column_name", "Na\"me"}, {"column_default", "'x'::character varying"}, {"column_not_null", "t"},
              {"column_comment", "the name"}}),
        with(with(catalogType("bigint"), plain),
             {{"column_name", "n"}, {"column_default", "nextval('s.shared'::regclass)"}, {"owned_sequence", "shared"}}),
        with(inherited, {{"column_name", "same"}, {"column_default", "1"}, {"parent_default", "1"},
                         {"column_not_null", "t"}, {"parent_not_null", "t"}}),
        with(inherited, {{"column_name", "own"}, {"column_default", "2"}, {"parent_default", "1"},
                         {"column_not_null", "t"}, {"column_comment", "mine"}}),
        with(inherited, {{"column_name", "dropped"}, {"parent_default", "1"}}),
        // Declared by the child too: its default stands in the list, but none still takes the parent's.
        with(with(catalogType("integer"), plain), {{"column_name", "merged"}, {"parent_default", "3"}}),
    };
    // The parent lies in another schema, so the inherits clause has to name that schema and not
    // the context's.
    const QList<TCatalogRow> parents = {{{"tablename", "p"}, {"table_schema", "other"}}};
    // The order matters: the create comes first, then the alterations column by column, then
    // comments, and sequence ownership last, since OWNED BY needs the table and its column. The
    // sequence itself has to exist before the create, because the default's regclass literal is
    // resolved there.
    EXPECT_EQ(DdlTableText(Ctx, table, columns, parents),
              "create table \"s\".\"t\" (\n"
              "  \"id\"  serial,\n"
              "  \"Na\"\"me\"  varchar default 'x'::character varying not null,\n"
              "  \"n\"  bigint default nextval('s.shared'::regclass),\n"
              "  \"merged\"  integer) inherits (\"other\".\"p\") with (fillfactor=70)\n\n"
              "alter table only \"s\".\"t\" alter column \"own\" set default 2\n\n"
              "alter table only \"s\".\"t\" alter column \"own\" set not null\n\n"
              "alter table only \"s\".\"t\" alter column \"dropped\" drop default\n\n"
              "alter table only \"s\".\"t\" alter column \"merged\" drop default\n\n"
              "comment on table \"s\".\"t\"\n  is 'it''s'\n\n"
              "comment on column \"s\".\"t\".\"Na\"\"me\"\n  is 'the name'\n\n"
              "comment on column \"s\".\"t\".\"own\"\n  is 'mine'\n\n"
              "alter sequence \"s\".\"shared\" owned by \"s\".\"t\".\"n\"\n\n");
}

TEST(DdlConstraints, KeysChecksAndIndexes)
{
    const TCatalogRow pk = {{"pk", "k"}, {"tablename", "t"}, {"table_schema", "s"}, {"fill_factor", "{fillfactor=70}"},
                            {"description", "key"}, {"constraint_description", ""}, {"index_tablespace", ""},
                            {"is_deferrable", "f"}, {"is_deferred", "f"}, {"is_clustered", "f"}};
    // Key order is the order of the rows, b before a, and not alphabetical; for an index that
    // order is part of its meaning. Rows marked as included go to the include list and take no
    // part in the key.
    const QList<TCatalogRow> keyColumns = {{{"column_name", "b"}, {"included", "f"}}, {{"column_name", "a"}, {"included", "f"}},
                                           {{"column_name", "c"}, {"included", "t"}}};
    // The row has two comments: description goes to the index behind the key, while
    // constraint_description, empty here, is kept apart from it.
    EXPECT_EQ(DdlPrimaryKeyText(Ctx, pk, keyColumns),
              "alter table \"s\".\"t\" \n  add constraint \"k\" \nprimary key (\"b\",\"a\") include (\"c\") with (fillfactor=70)\n\n"
              "comment on index \"s\".\"k\"\n  is 'key'\n\n");

    // The deferral columns hold S and D here, not the t and f of the primary key row, and both
    // still have to yield "deferrable initially deferred".
    const TCatalogRow fk = {{"constraint_name", "f"}, {"table_name", "t"}, {"table_schema", "s"},
                            {"references_table", "r"}, {"references_schema", "aux"}, {"match_type", "full"},
                            {"on_delete", "cascade"}, {"on_update", "no action"}, {"is_deferrable", "S"},
                            {"is_deferred", "D"}, {"not_valid", "t"}, {"description", ""}};
    // The two column lists pair up by position, so b refers to y and a to x. Sorting either list
    // alone would change what the key means.
    EXPECT_EQ(DdlForeignKeyText(Ctx, fk, {"b", "a"}, {"y", "x"}),
              "alter table \"s\".\"t\"\n  add constraint \"f\" foreign key (\"b\",\"a\") \nreferences \"aux\".\"r\" (\"y\",\"x\") \n"
              " match full on delete cascade\n on update no action\n deferrable initially deferred not valid\n\n");

    // A unique constraint is written as ADD CONSTRAINT although the row also has an index
    // definition; a bare index would lose the constraint and its deferral. The storage options
    // come from their own column and must be set in before DEFERRABLE, where the grammar wants
    // them.
    const TCatalogRow unique = {{"index_name", "u"}, {"relname", "t"}, {"table_schema", "s"}, {"constraint_type", "u"},
                                {"constraint_definition", "UNIQUE (a) INCLUDE (b) DEFERRABLE"},
                                {"index_options", "fillfactor=60"}, {"is_unique", "t"}, {"is_clustered", "f"},
                                {"index_prefix", "CREATE UNIQUE INDEX u ON s.t USING "},
                                {"definition", "CREATE UNIQUE INDEX u ON s.t USING btree (a) INCLUDE (b) WITH (fillfactor='60')"},
                                {"description", ""}, {"constraint_description", ""}};
    EXPECT_EQ(DdlIndexText(Ctx, unique),
              "alter table \"s\".\"t\"\n add constraint \"u\" \n UNIQUE (a) INCLUDE (b) with (fillfactor=60) DEFERRABLE\n\n");

    // The prefix is the exact start of the definition. What follows it, from "btree" on, is kept
    // literally, including the semicolon in the literal, and a header with quoted names goes in
    // front. Being clustered is a property of the table's link to the index, so it follows as a
    // second statement.
    const TCatalogRow index = {{"index_name", "i"}, {"relname", "t"}, {"table_schema", "s"}, {"is_unique", "t"},
                               {"index_prefix", "CREATE UNIQUE INDEX i ON s.t USING "},
                               {"definition", "CREATE UNIQUE INDEX i ON s.t USING btree (lower(a)) WHERE (b <> ';'::text)"},
                               {"is_clustered", "t"}, {"constraint_type", ""}, {"constraint_definition", ""},
                               {"index_options", ""}, {"description", ""}, {"constraint_description", ""}};
    EXPECT_EQ(DdlIndexText(Ctx, index),
              "create unique index \"i\" on \"s\".\"t\" using btree (lower(a)) WHERE (b <> ';'::text)\n\n"
              "alter table \"s\".\"t\" cluster on \"i\"\n\n");

    // The condition brings its own parentheses and its NOT VALID mark, so neither is added again
    // when the check is written.
    const TCatalogRow check = {{"check_name", "c"}, {"table_name", "t"}, {"table_schema", "s"},
                               {"condition", "(((a)::text <> ''::text)) NOT VALID"}, {"check_comment", ""}};
    EXPECT_EQ(DdlCheckText(Ctx, check),
              "alter table \"s\".\"t\"\n add constraint \"c\" \n check (((a)::text <> ''::text)) NOT VALID\n\n");
}

TEST(DdlFunction, SignatureResultBodyAndAttributes)
{
    // The body contains $body$, which would end a dollar quote of that name early, so the expected
    // tag is $body1$. In config each array element is one setting: the search_path list becomes
    // separate literals, while work_mem stays a single one. Cost 100 and rows 1000 are
    // PostgreSQL's defaults for such a function and are not written.
    const TCatalogRow f = {{"procedure_name", "f"}, {"prokind", "f"}, {"language_name", "plpgsql"},
                           {"argument_list", "a integer, OUT b text, VARIADIC c integer[]"},
                           {"identity_arguments", "a integer, OUT b text, VARIADIC c integer[]"},
                           {"result_type", "SETOF record"}, {"proretset", "t"}, {"rows", "1000"}, {"cost", "100"},
                           {"body", "\nbegin return 'a $body$ b'; end\n"}, {"replace_multiple_call", "stable"},
                           {"return_null_input", "t"}, {"execute_with_privilege", "f"}, {"parallel", "u"},
                           {"config", "{\"search_path=\\\"a b\\\", public\",work_mem=8MB}"}, {"description", "x"},
                           {"leakproof", "f"}, {"binary_file", ""}, {"sql_body", ""}};
    EXPECT_EQ(DdlFunctionText(Ctx, f),
              "create or replace function \"s\".\"f\"(a integer, OUT b text, VARIADIC c integer[]) \n"
              "returns SETOF record as \n$body1$\nbegin return 'a $body$ b'; end\n$body1$ \n"
              "language plpgsql \nstable \nreturns null on null input \nsecurity invoker\n"
              "set search_path to 'a b', 'public'\nset work_mem to '8MB'\n\n"
              "comment on function \"s\".\"f\"(a integer, OUT b text, VARIADIC c integer[])\n  is 'x'\n\n");

    // A function without arguments still needs its empty parentheses, which are part of its
    // signature.
    const TCatalogRow none = with(f, {{"procedure_name", "g"}, {"language_name", "sql"}, {"argument_list", ""},
                                      {"identity_arguments", ""}, {"result_type", "integer"}, {"proretset", "f"},
                                      {"rows", "0"}, {"body", "select 1"}, {"replace_multiple_call", "immutable"},
                                      {"config", ""}, {"description", ""}});
    EXPECT_EQ(linesOf(DdlFunctionText(Ctx, none)).first(), "create or replace function \"s\".\"g\"() ");

    // Procedures take no result, volatility or null-input clause, so none may appear although the
    // row has values for them. A filled sql_body replaces the quoted body and stands after the
    // attributes, without dollar quotes, because it is parsed SQL and not a string.
    const TCatalogRow proc = with(none, {{"procedure_name", "p"}, {"prokind", "p"}, {"argument_list", "IN a integer"},
                                         {"identity_arguments", "IN a integer"}, {"result_type", ""}, {"cost", "0"},
                                         {"body", ""}, {"replace_multiple_call", "volatile"}, {"return_null_input", "f"},
                                         {"sql_body", "BEGIN ATOMIC\n SELECT 1;\nEND"}});
    EXPECT_EQ(DdlFunctionText(Ctx, proc),
              "create or replace procedure \"s\".\"p\"(IN a integer) \nlanguage sql \nsecurity invoker\n"
              "BEGIN ATOMIC\n SELECT 1;\nEND\n\n");
}

TEST(DdlView, LiteralsKeepTheirSemicolonsAndOptionsStay)
{
    // The options belong in front of the query and the check option behind it, so they are
    // separate columns. The semicolon inside the literal is part of the query; cutting the text at
    // the first one would leave an open string.
    const TCatalogRow view = {{"view_name", "v"}, {"definition", " SELECT 'a;b'::text AS x"},
                              {"view_options", "security_barrier=true"}, {"check_option", "cascaded"},
                              {"description", ""}};
    EXPECT_EQ(DdlViewText(Ctx, view, {{{"column_name", "x"}, {"column_comment", "ex"}, {"column_default", ""}}}),
              "create or replace view \"s\".\"v\" with (security_barrier=true) as \n SELECT 'a;b'::text AS x\n"
              " with cascaded check option\n\n"
              "comment on column \"s\".\"v\".\"x\"\n  is 'ex'\n\n");
}

TEST(DdlOptions, DelimiterAndSchemaPrefixOfTheExtraction)
{
    const TCatalogRow check = {{"check_name", "c"}, {"table_name", "t"}, {"table_schema", "s"},
                               {"condition", "((a > s.f(1)))"}, {"check_comment", "x"}};
    TDdlOptions other;
    // The delimiter closes each statement, the comment included, directly before the blank line.
    // It replaces the empty default and is written exactly as given.
    other.delimiter = QStringLiteral("$$;");
    // The new name applies to the table and also to the call inside the condition: s.f(1) becomes
    // "N".f(1). Changing only the table would leave the check calling the function in the old
    // schema.
    other.schemaName = QStringLiteral("N");
    EXPECT_EQ(DdlCheckText(TDdlContext(QStringLiteral("s"), other), check),
              "alter table \"N\".\"t\"\n add constraint \"c\" \n check ((a > \"N\".f(1)))$$;\n\n"
              "comment on constraint \"c\" on \"N\".\"t\"\n  is 'x'$$;\n\n");
    TDdlOptions none;
    // Without the schema the condition has to follow suit, so s.f(1) is reduced to f(1) in step
    // with the bare table name.
    none.includeSchema = false;
    EXPECT_EQ(DdlCheckText(TDdlContext(QStringLiteral("s"), none), check),
              "alter table \"t\"\n add constraint \"c\" \n check ((a > f(1)))\n\n"
              "comment on constraint \"c\" on \"t\"\n  is 'x'\n\n");
}

TEST(DdlOptions, StorageOptionsAreWrittenWhole)
{
    EXPECT_EQ(StorageOptionsText("{fillfactor=70,autovacuum_enabled=false}"), "fillfactor=70, autovacuum_enabled=false");
    EXPECT_EQ(StorageOptionsText(""), "");
    // The array's own quotes around an element are removed, and the value is then quoted as an SQL
    // literal because it contains a blank. Plain values such as 70 and false stay bare.
    EXPECT_EQ(StorageOptionsText("{\"opt=a b\"}"), "opt='a b'");
}
