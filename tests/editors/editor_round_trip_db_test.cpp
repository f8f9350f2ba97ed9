// Every editor kind's round trip over real objects (tests/support/EditorRoundTrip.h), as the
// superuser and as an ordinary login working in a schema of its own. A kind adds its rows here.
#include "editors/uRule.h"
#include "editors/uSchema.h"
#include "editors/uSequence.h"
#include "support/EditorRoundTrip.h"
#include "support/ExampleEditor.h"
#include "support/PgTestDatabase.h"
#include "sql/uCheckEditor.h"
#include "sql/uCompositeTypeEditor.h"
#include "sql/uDomainEditor.h"
#include "sql/uForeignKeyEditor.h"
#include "sql/uIndexEditor.h"
#include "sql/uPrimaryKeyEditor.h"
#include "sql/uTableEditor.h"

#include "sql/uFunctionEditor.h"
#include "sql/uTriggerEditor.h"
#include "sql/uViewEditor.h"

#include <gtest/gtest.h>

namespace {

// Holds a table of round trip cases and one parameterized test that runs each of them twice, as
// superuser and as an ordinary login. A case brings the SQL that makes its objects, the functions
// that load the model and build its script and DDL, the target to load, and an edit of the model;
// a cleanup is added where it makes objects outside the test's schema. The test creates a fresh
// schema owned by the login, puts its quoted name in place of %1 in the setup, hands over to the
// case's run, then drops the schema and runs the cleanup. A new row in cases() is picked up by the
// instantiation at the end.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Sets the name alone. The schema is not known here, as the test makes a new one for every run and
// passes it to the case's run.
TEditorTarget named(const QString& name)
{
    TEditorTarget t;
    t.name = name;
    return t;
}

QString commentOnSchema(const TExampleSchemaModel& m)
{
    // Gives the object part of a COMMENT ON statement; a schema called a"b yields schema "a""b".
    return QStringLiteral("schema ") + quoteIdent(m.name);
}

// For names that are unique only within a table, such as checks, foreign keys and triggers: the
// name alone could match an object of another table in the same schema.
TEditorTarget onTable(const QString& name, const QString& table)
{
    TEditorTarget t = named(name);
    t.table = table;
    return t;
}

// For cases that make objects outside the test's own schema, which dropping that schema does not
// reach. The case is taken by value, so the caller's copy keeps its own cleanup.
TRoundTripCase withCleanup(TRoundTripCase c, const QString& cleanup)
{
    c.cleanup = cleanup;
    return c;
}

// The position of a row is its identity: the parameters store an index into this list, and both
// the test and the name generator look the case up again by it.
const QList<TRoundTripCase>& cases()
{
    // A static local, built at the first call and kept until the program ends, so references to
    // its rows stay valid. GoogleTest already calls in here while it registers the parameters,
    // before any test runs, so the rows must do no database work when they are built.
    static const QList<TRoundTripCase> list = {
        withCleanup(RoundTrip<TExampleSchemaModel>(
            QStringLiteral("exampleRenameAndComment"), QStringLiteral("create schema \"x; drop table t\""),
            {LoadExampleSchema, BuildExampleSchemaScript, BuildExampleSchemaDDL, commentOnSchema, {}},
            named(QStringLiteral("x; drop table t")),
            [](TExampleSchemaModel& m) {
                // The old name contains a semicolon and SQL words, the new one a double quote that
                // has to be doubled: a"b becomes "a""b". The cleanup drops both names, since a
                // failure can leave the schema on either side of the rename.
                m.name = QStringLiteral("a\"b");
                // The apostrophe has to be escaped in the string literal of COMMENT ON. Other rows
                // use the same text for the same reason.
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop schema \"a\"\"b\"")),
                    QStringLiteral("drop schema if exists \"a\"\"b\"; drop schema if exists \"x; drop table t\"")),
        // Two tables hold a chk_x: the second one's is edited. Its NOT VALID and NO INHERIT
        // survive the re-create its new condition needs.
        RoundTrip<TCheckModel>(
            QStringLiteral("checkOfTheSecondTableRecreated"),
            QStringLiteral("create table %1.t (qty int, d date); create table %1.u (qty int, d date);"
                           "alter table %1.t add constraint chk_x check (qty > 0);"
                           "insert into %1.u values (-1, null);"
                           "alter table %1.u add constraint chk_x check (qty > 0) no inherit not valid;"),
            {LoadCheck, BuildCheckScript, BuildCheckDDL, CheckCommentOn, {}}, onTable(QStringLiteral("chk_x"), QStringLiteral("u")),
            [](TCheckModel& m) {
                // The row (-1, null) breaks qty > 0, so the setup can add the check only as NOT
                // VALID. If the loader lost either flag, the new check would silently differ from
                // the old one.
                EXPECT_TRUE(m.notValid && m.noInherit);
                m.name = QStringLiteral("Chk \"y\"");
                // PostgreSQL has no ALTER for a check's expression, so this change forces a drop
                // and a new ADD CONSTRAINT. The null in column d passes the new condition, since a
                // check rejects only false.
                m.condition = QStringLiteral("d > now()::date");
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("alter table %1.u drop constraint \"Chk \"\"y\"\"\"")),
        // In place: a rename, a comment and a fill factor keep the key's INCLUDE and deferrability.
        RoundTrip<TPrimaryKeyModel>(
            QStringLiteral("primaryKeyChangedInPlace"),
            QStringLiteral("create table %1.t (id int, line int, qty int,"
                           " constraint pk_t primary key (id) include (qty) with (fillfactor = 70) deferrable);"
                           "alter table %1.t cluster on pk_t"),
            {LoadPrimaryKey, BuildPrimaryKeyScript, BuildPrimaryKeyDDL, PrimaryKeyCommentOn, {}},
            named(QStringLiteral("pk_t")),
            [](TPrimaryKeyModel& m) {
                m.name = QStringLiteral("Pk \"t\"");
                m.description = QStringLiteral("it's");
                // Goes from 70 to 80. The fill factor is a storage parameter of the index behind
                // the key and can be set with ALTER INDEX, so the constraint itself need not be
                // dropped.
                m.fillFactor = 80;
            },
            QStringLiteral("alter table %1.t drop constraint \"Pk \"\"t\"\"\"")),
        RoundTrip<TPrimaryKeyModel>(
            QStringLiteral("primaryKeyRecreatedKeepingWhatItHad"),
            QStringLiteral("create table %1.t (id int, line int, qty int,"
                           " constraint pk_t primary key (id) include (qty) deferrable initially deferred);"
                           "comment on constraint pk_t on %1.t is 'the key';"
                           "alter table %1.t cluster on pk_t"),
            {LoadPrimaryKey, BuildPrimaryKeyScript, BuildPrimaryKeyDDL, PrimaryKeyCommentOn, {}},
            named(QStringLiteral("pk_t")),
            [](TPrimaryKeyModel& m) {
                // The key goes from (id) to (line, id). Its columns cannot be altered, so the key
                // has to be dropped and made again, and what the edit does not touch must be
                // written anew from the loaded model: INCLUDE, deferrability, the comment and the
                // cluster mark.
                m.columns = QStringList{QStringLiteral("line"), QStringLiteral("id")};
                // Only the switch is changed; the fillFactor value stays as the loader set it.
                m.defaultFillFactor = false;
            },
            QStringLiteral("alter table %1.t drop constraint pk_t")),
        RoundTrip<TIndexModel>(
            QStringLiteral("indexPartialWithCastsRecreated"),
            QStringLiteral("create table %1.t (a int, code varchar(10), qty int);"
                           "create index idx_t on %1.t (code) include (qty) with (fillfactor = 70)"
                           " where code::text <> '';"),
            {LoadIndex, BuildIndexScript, BuildIndexDDL, IndexCommentOn, {}}, named(QStringLiteral("idx_t")),
            [](TIndexModel& m) {
                // The server returns the predicate in its own form, with a cast added to the
                // literal, and the model holds that form and not the one typed in the setup.
                EXPECT_EQ(m.condition, QStringLiteral("code::text <> ''::text"));
                m.name = QStringLiteral("Idx \"t\"");
                // An index cannot be made unique, nor given another key column, by ALTER, so it is
                // created again. The predicate, INCLUDE (qty) and the fill factor of 70 are not
                // edited and have to come from the loaded model.
                m.kind = QStringLiteral("Unique Index");
                // Appends to the loaded column, which makes the key (code, a).
                m.columns << QStringLiteral("a");
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop index %1.\"Idx \"\"t\"\"\"")),
        RoundTrip<TIndexModel>(
            QStringLiteral("uniqueKeyChangedInPlace"),
            QStringLiteral("create table %1.t (a int, b int, constraint uk_t unique (a) deferrable);"),
            {LoadIndex, BuildIndexScript, BuildIndexDDL, IndexCommentOn, {}}, named(QStringLiteral("uk_t")),
            [](TIndexModel& m) {
                // The same model and loader serve plain indexes and unique constraints, and kind
                // tells them apart. A Unique Key belongs to a constraint, so it is dropped through
                // ALTER TABLE and not with DROP INDEX.
                EXPECT_EQ(m.kind, QStringLiteral("Unique Key"));
                m.name = QStringLiteral("Uk");
                // The setup gives no fill factor, so the edit turns the default off as well as
                // naming a value.
                m.defaultFillFactor = false;
                m.fillFactor = 60;
            },
            QStringLiteral("alter table %1.t drop constraint \"Uk\"")),
        withCleanup(
            RoundTrip<TForeignKeyModel>(
                QStringLiteral("foreignKeyIntoAnotherSchemaRecreated"),
                QStringLiteral("create schema fk_other; create table fk_other.c (id int, code int, primary key (id, code));"
                               "create table %1.c (id int, code int, primary key (id, code));"
                               "create table %1.o (a int, b int);"
                               "insert into %1.o values (1, 2);"
                               "alter table %1.o add constraint fk_o foreign key (b, a) references fk_other.c (id, code)"
                               " not valid"),
                {LoadForeignKey, BuildForeignKeyScript, BuildForeignKeyDDL, ForeignKeyCommentOn, {}},
                onTable(QStringLiteral("fk_o"), QStringLiteral("o")),
                [](TForeignKeyModel& m) {
                    // The key lists b before a, against the table's own order, to pair b with id
                    // and a with code. Columns read in table order would reference the wrong ones.
                    EXPECT_EQ(m.columns, QStringList({QStringLiteral("b"), QStringLiteral("a")}));
                    // Both schemas have a table c with the same columns, so a script that left out
                    // the schema could bind to the wrong table without an error.
                    EXPECT_EQ(m.refSchema, QStringLiteral("fk_other"));
                    // The row (1, 2) has no partner in the empty fk_other.c. A constraint
                    // recreated without NOT VALID would be checked against it and refused.
                    EXPECT_TRUE(m.notValid);
                    m.name = QStringLiteral("Fk \"o\"");
                    // The action on update cannot be altered in place, which is what makes this
                    // case drop and add the constraint.
                    m.onUpdate = QStringLiteral("cascade");
                    m.description = QStringLiteral("it's");
                },
                QStringLiteral("alter table %1.o drop constraint \"Fk \"\"o\"\"\"")),
            QStringLiteral("drop schema if exists fk_other cascade")),
        RoundTrip<TForeignKeyModel>(
            QStringLiteral("foreignKeyDeferrabilityInPlace"),
            QStringLiteral("create table %1.c (id int primary key); create table %1.o (c_id int references %1.c)"),
            {LoadForeignKey, BuildForeignKeyScript, BuildForeignKeyDDL, ForeignKeyCommentOn, {}},
            onTable(QStringLiteral("o_c_id_fkey"), QStringLiteral("o")),
            [](TForeignKeyModel& m) {
                // Deferrability is something ALTER CONSTRAINT can change, so here the key can
                // stay. The setup names no constraint, and PostgreSQL calls it o_c_id_fkey after
                // the table and the column.
                m.deferrable = true;
                m.checkTime = QStringLiteral("deferred");
            },
            QStringLiteral("alter table %1.o drop constraint o_c_id_fkey")),
        RoundTrip<TFunctionModel>(
            QStringLiteral("functionBodyRenameComment"),
            QStringLiteral("create function %1.f(a integer, \"select\" text) returns setof integer language plpgsql"
                           " security definer set search_path = pg_catalog, public cost 7 rows 20"
                           " as $$\nbegin return next a; end;\n$$; comment on function %1.f(integer, text) is 'c'"),
            {LoadFunction, BuildFunctionScript, BuildFunctionDDL, {}, {}}, named(QStringLiteral("f")),
            [](TFunctionModel& m) {
                // Everything the edit leaves alone must survive: the parameter named with the
                // reserved word select, SECURITY DEFINER, the search path, cost 7 and rows 20.
                m.name = QStringLiteral("F \"2\"");
                // Replaces the whole body, including the line breaks around the old one, unlike
                // the layout cases below.
                m.definition = QStringLiteral("begin return next a + 1; end;");
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop function %1.\"F \"\"2\"\"\"(integer, text)"), true),
        // A body that starts with a line break, is indented and has blanks before its line
        // ends: an edit changes the edited word alone, an unchanged Compile gives it back whole.
        RoundTrip<TFunctionModel>(
            QStringLiteral("functionBodyKeepsItsLayout"),
            QStringLiteral("create function %1.lay(a integer) returns integer language plpgsql"
                           " as $$\n    begin\n      return a;  \n    end;\n  $$"),
            {LoadFunction, BuildFunctionScript, BuildFunctionDDL, {}, {}}, named(QStringLiteral("lay")),
            [](TFunctionModel& m) {
                // Compared to the last blank: the line break at the start, the two blanks after
                // return a; and the two after the final line break all belong to the stored body.
                EXPECT_EQ(m.definition, QStringLiteral("\n    begin\n      return a;  \n    end;\n  "));
                // Swaps the one statement inside the loaded text, so the blanks around it reach
                // the script exactly as they were read.
                m.definition.replace(QStringLiteral("return a;"), QStringLiteral("return a * 2;"));
            },
            QStringLiteral("drop function %1.lay(integer)"), true),
        RoundTrip<TFunctionModel>(
            QStringLiteral("triggerFunctionBodyKeepsItsLayout"),
            QStringLiteral("create function %1.tlay() returns trigger language plpgsql"
                           " as $$\r\n\tbegin\r\n\t\treturn new;\r\n\tend;$$"),
            {LoadTriggerFunction, BuildTriggerFunctionScript, BuildFunctionDDL, {}, {}}, named(QStringLiteral("tlay")),
            [](TFunctionModel& m) { m.definition.replace(QStringLiteral("new;"), QStringLiteral("old;")); },
            QStringLiteral("drop function %1.tlay()"), true),
        RoundTrip<TFunctionModel>(
            QStringLiteral("procedureComment"),
            QStringLiteral("create procedure %1.p(inout a integer) language sql as $$select a$$"),
            {LoadFunction, BuildFunctionScript, BuildFunctionDDL, {}, {}}, named(QStringLiteral("p")),
            [](TFunctionModel& m) { m.description = QStringLiteral("proc"); },
            QStringLiteral("drop procedure %1.p(integer)"), true),
        RoundTrip<TFunctionModel>(
            QStringLiteral("triggerFunctionRenameBody"),
            QStringLiteral("create function %1.tf() returns trigger language plpgsql as 'begin return new; end'"),
            {LoadTriggerFunction, BuildTriggerFunctionScript, BuildFunctionDDL, {}, {}}, named(QStringLiteral("tf")),
            [](TFunctionModel& m) {
                // Trigger functions have their own loader and script builder but share the model
                // and the DDL builder with ordinary functions. Name, body and volatility change
                // together, so the body and the volatility must end up on the function under its
                // new name.
                m.name = QStringLiteral("tf2");
                m.definition = QStringLiteral("begin return old; end");
                m.volatility = 1;
            },
            QStringLiteral("drop function %1.tf2()"), true),
        RoundTrip<TTriggerModel>(
            QStringLiteral("triggerRecreatedKeepsItsState"),
            QStringLiteral("create table %1.t(a int); create table %1.u(a int);"
                           " create function %1.tf() returns trigger language plpgsql as 'begin return new; end';"
                           " create trigger \"MyTrig\" after insert on %1.u for each row execute procedure %1.tf();"
                           " create trigger \"MyTrig\" after insert on %1.t for each row execute procedure %1.tf();"
                           " alter table %1.t enable always trigger \"MyTrig\";"
                           " comment on trigger \"MyTrig\" on %1.t is 'c'"),
            {LoadTrigger, BuildTriggerScript, BuildTriggerDDL, {}, {}},
            [] {
                // Tables t and u each have a trigger MyTrig, so the target must name the table.
                // The lambda is called on the spot because the row needs a finished target as its
                // argument.
                TEditorTarget t = named(QStringLiteral("MyTrig"));
                t.table = QStringLiteral("t");
                return t;
            }(),
            [](TTriggerModel& m) {
                // AFTER INSERT for each row turns into BEFORE INSERT OR DELETE for each statement,
                // which only a new trigger can give. CREATE TRIGGER carries neither the ENABLE
                // ALWAYS state nor the comment, so both need statements of their own afterwards.
                m.before = true;
                m.onDelete = true;
                m.forEachRow = false;
            },
            QStringLiteral("drop trigger \"MyTrig\" on %1.t")),
        RoundTrip<TTriggerModel>(
            QStringLiteral("triggerRenameDisable"),
            QStringLiteral("create table %1.t(a int);"
                           " create function %1.tf() returns trigger language plpgsql as 'begin return new; end';"
                           " create trigger tg before update on %1.t for each row execute procedure %1.tf()"),
            {LoadTrigger, BuildTriggerScript, BuildTriggerDDL, {}, {}}, named(QStringLiteral("tg")),
            [](TTriggerModel& m) {
                // Renaming, disabling and commenting each have a statement that works on the
                // existing trigger, so nothing here calls for a new one. The statements that
                // follow the rename have to use the new name, written "a""b".
                m.name = QStringLiteral("a\"b");
                m.enabled = false;
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop trigger \"a\"\"b\" on %1.t")),
        RoundTrip<TViewModel>(
            QStringLiteral("viewOptionsCheckAndColumns"),
            QStringLiteral("create table %1.t(\"Mixed\" int, b text);"
                           " create view %1.v with (security_barrier) as select \"Mixed\", b from %1.t where \"Mixed\" > 0"
                           " with local check option;"
                           " comment on column %1.v.\"Mixed\" is 'col';"
                           " create view %1.w as select * from %1.v"),
            {LoadView, BuildViewScript, BuildViewDDL, {}, {}}, named(QStringLiteral("v")),
            [](TViewModel& m) { m.description = QStringLiteral("it's"); },
            QStringLiteral("drop view %1.w; drop view %1.v"), true),
        RoundTrip<TSequenceModel>(
            QStringLiteral("sequenceRenameSettingsRestartComment"),
            QStringLiteral("create sequence %1.\"Seq\"\"x\" increment 2 maxvalue 500"), SequenceModelDef(),
            named(QStringLiteral("Seq\"x")),
            [](TSequenceModel& m) {
                // The name goes from one that contains a double quote to another, so both the old
                // and the new name need it doubled in the script.
                m.name = QStringLiteral("a\"b");
                // PostgreSQL refuses a start value outside the sequence's limits; 50 lies between
                // the default minimum of 1 and the new maximum of 900.
                m.start = QStringLiteral("50");
                m.increment = QStringLiteral("5");
                // Raises the maximum from the 500 of the setup.
                m.maxValue = QStringLiteral("900");
                m.cache = QStringLiteral("3");
                m.cycle = true;
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop sequence %1.\"a\"\"b\"")),
        withCleanup(RoundTrip<TSchemaModel>(
                        QStringLiteral("schemaRenameAndComment"), QStringLiteral("create schema \"Sch\"\"x\""),
                        SchemaModelDef(), named(QStringLiteral("Sch\"x")),
                        [](TSchemaModel& m) {
                            // Starts from Sch"x and ends with a blank in the name. The schema sits
                            // beside the test's own, so the cleanup drops it under both names in
                            // case the run stops halfway.
                            m.name = QStringLiteral("Sales X");
                            m.description = QStringLiteral("it's");
                        },
                        QStringLiteral("drop schema \"Sales X\"")),
                    QStringLiteral("drop schema if exists \"Sales X\"; drop schema if exists \"Sch\"\"x\"")),
        RoundTrip<TRuleModel>(
            QStringLiteral("ruleWithWhereCastsAndSeveralActionsDisabled"),
            QStringLiteral("create table %1.t (a text); create table %1.log (a text);"
                           " create rule \"R\"\"1\" as on insert to %1.t where new.a::text = 'a;b'"
                           " do instead (insert into %1.log values (new.a); insert into %1.log values ('x;y'));"
                           " alter table %1.t disable rule \"R\"\"1\""),
            RuleModelDef(), [] { TEditorTarget t = named(QStringLiteral("R\"1")); t.table = QStringLiteral("t"); return t; }(),
            [](TRuleModel& m) { m.description = QStringLiteral("it's"); }, QStringLiteral("drop rule \"R\"\"1\" on %1.t"),
            true),
        RoundTrip<TRuleModel>(
            QStringLiteral("ruleWithoutWhereRenamed"),
            QStringLiteral("create view %1.v as select 1 as a; create rule r as on update to %1.v do instead nothing"),
            RuleModelDef(), [] { TEditorTarget t = named(QStringLiteral("r")); t.table = QStringLiteral("v"); return t; }(),
            [](TRuleModel& m) {
                // The target is a view, whose rules load by the same path as a table's: the view's
                // name goes into the table field.
                m.name = QStringLiteral("Sales");
                // The rule starts without a condition. ALTER RULE can only rename, so adding one
                // takes a new definition of the rule.
                m.condition = QStringLiteral("(old.a > 0)");
            },
            QStringLiteral("drop rule \"Sales\" on %1.v"), true),
        // Over another schema's enum, with a cast default and two checks, one unvalidated with
        // a comment: the DDL page gives all of them back.
        withCleanup(RoundTrip<TDomainModel>(
            QStringLiteral("domainNotNullDefaultComment"),
            QStringLiteral("create schema if not exists \"rt other\";"
                           " create type \"rt other\".mood as enum ('a', 'b');"
                           " create domain %1.\"d D\" as \"rt other\".mood default 'a' not null;"
                           " alter domain %1.\"d D\" add constraint c1 check (value <> 'b');"
                           " alter domain %1.\"d D\" add constraint c2 check (value is not null) not valid;"
                           " comment on constraint c2 on domain %1.\"d D\" is 'second'"),
            {[](PgConnection& c, const TEditorTarget& t) { return LoadDomain(c, t.schema, t.name); },
             BuildDomainScript, BuildDomainDDL, {}, {}},
            named(QStringLiteral("d D")),
            [](TDomainModel& m) {
                // NOT NULL and the default each have an ALTER DOMAIN form, so the domain and its
                // two checks can stay in place. Dropping it would lose c2's NOT VALID state and
                // its comment unless both were written again.
                m.notNull = false;
                // The enum lives in another schema, so the cast names that schema instead of
                // counting on the search path.
                m.defaultValue = QStringLiteral("'b'::\"rt other\".mood");
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop domain %1.\"d D\"")),
                    QStringLiteral("drop schema if exists \"rt other\" cascade")),
        // Sizes, arrays and collations as the server holds them; an attribute's comment kept.
        RoundTrip<TCompTypeModel>(
            QStringLiteral("compTypeRenameAttributeAndComment"),
            QStringLiteral("create type %1.\"t T\" as (a integer, \"b B\" numeric(10,2)[], c varchar(5) collate \"C\");"
                           " comment on column %1.\"t T\".c is 'cc'"),
            {[](PgConnection& c, const TEditorTarget& t) { return LoadCompType(c, t.schema, t.name); },
             BuildCompTypeScript, BuildCompTypeDDL, {}, {}},
            named(QStringLiteral("t T")),
            [](TCompTypeModel& m) {
                // Changes only the name of the first attribute, a, to a"1. The others stay as
                // loaded: numeric(10,2)[] with its size and array mark, and c with its collation
                // and comment.
                m.attributes[0].name = QStringLiteral("a\"1");
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop type %1.\"t T\"")),
        // Names with blanks around them beside their trimmed twins: the one loaded is the one
        // changed.
        withCleanup(RoundTrip<TSchemaModel>(
                        QStringLiteral("schemaNamedWithBlanksBesideItsTwin"),
                        QStringLiteral("create schema \" spaced \"; create schema spaced"), SchemaModelDef(),
                        named(QStringLiteral(" spaced ")),
                        [](TSchemaModel& m) { m.description = QStringLiteral("it's"); },
                        QStringLiteral("drop schema \" spaced \"")),
                    QStringLiteral("drop schema if exists \" spaced \"; drop schema if exists spaced")),
        RoundTrip<TCompTypeModel>(
            QStringLiteral("compTypeAttributeWithBlanksBesideItsTwin"),
            QStringLiteral("create type %1.pair as (\" spaced \" integer, spaced text)"),
            {[](PgConnection& c, const TEditorTarget& t) { return LoadCompType(c, t.schema, t.name); },
             BuildCompTypeScript, BuildCompTypeDDL, {}, {}},
            named(QStringLiteral("pair")), [](TCompTypeModel& m) { m.description = QStringLiteral("it's"); },
            QStringLiteral("drop type %1.pair")),
        // Built-in trigger functions of pg_catalog, with and without arguments.
        RoundTrip<TTriggerModel>(
            QStringLiteral("triggerOnABuiltInFunction"),
            QStringLiteral("create table %1.t(a text);"
                           " create trigger plain before update on %1.t for each row"
                           " execute procedure suppress_redundant_updates_trigger()"),
            {LoadTrigger, BuildTriggerScript, BuildTriggerDDL, {}, {}}, onTable(QStringLiteral("plain"), QStringLiteral("t")),
            [](TTriggerModel& m) {
                // The setup calls the function without a schema, so the loader has to find out
                // where it lives; the model states it even for pg_catalog.
                EXPECT_EQ(m.functionSchema, QStringLiteral("pg_catalog"));
                // Blanks at both ends are part of the quoted name. If they were trimmed on the
                // way, the new name would equal the old one and the final drop would not find its
                // trigger.
                m.name = QStringLiteral(" plain ");
                m.enabled = false;
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop trigger \" plain \" on %1.t")),
        RoundTrip<TTriggerModel>(
            QStringLiteral("triggerOnABuiltInFunctionWithArguments"),
            QStringLiteral("create table %1.t(a text, tsv tsvector);"
                           " create trigger tsv before insert or update on %1.t for each row"
                           " execute procedure tsvector_update_trigger(tsv, 'pg_catalog.english', a)"),
            {LoadTrigger, BuildTriggerScript, BuildTriggerDDL, {}, {}}, onTable(QStringLiteral("tsv"), QStringLiteral("t")),
            [](TTriggerModel& m) { m.description = QStringLiteral("it's"); }, QStringLiteral("drop trigger tsv on %1.t")),
        RoundTrip<TIndexModel>(
            QStringLiteral("indexOfAMaterializedView"),
            QStringLiteral("create materialized view %1.mv as select 1 as id, 'a'::text as b;"
                           " create unique index mv_id on %1.mv (id)"),
            {LoadIndex, BuildIndexScript, BuildIndexDDL, IndexCommentOn, {}}, named(QStringLiteral("mv_id")),
            [](TIndexModel& m) {
                // The target gives only the index name, so the loader must find the relation it
                // belongs to, and that is a materialized view here and not a table.
                EXPECT_EQ(m.table, QStringLiteral("mv"));
                // The key becomes (id, b). An added key column means a new index, which must again
                // be unique and sit on the materialized view.
                m.columns << QStringLiteral("b");
                m.description = QStringLiteral("it's");
            },
            QStringLiteral("drop index %1.mv_id")),
        // A child table: its key renamed, another parent taken, its comment changed, in place.
        RoundTrip<TTableModel>(
            QStringLiteral("tableKeyParentComment"),
            QStringLiteral("create table %1.p (a int); create table %1.q ();"
                           "create table %1.\"T t\" (id int constraint t_pkey primary key, name varchar(20))"
                           " inherits (%1.p); comment on table %1.\"T t\" is 'x'"),
            {LoadTable, BuildTableScript, BuildTableDDL, {}, {}}, named(QStringLiteral("T t")),
            [](TTableModel& m) {
                // The key is part of the table's model, so its rename travels through the table
                // script: t_pkey becomes Pk "t".
                m.key.name = QStringLiteral("Pk \"t\"");
                // Copies the first parent and then renames the copy, which keeps its other fields,
                // so the table ends up inheriting from both p and q. A new parent's columns must
                // already exist in the child; q has none, so the table can take it without a
                // change to its own columns.
                m.parents << m.parents.first();
                m.parents.last().name = QStringLiteral("q");
                m.description = QStringLiteral("it's");
            }),
    };
    return list;
}

// One run of the test: a position in cases() and the login to use. It is small and cheap to copy,
// while the case itself stays in the list.
struct Param
{
    int index;
    bool super;
};

class EditorRoundTripDb : public testing::TestWithParam<Param>
{
protected:
    // The ordinary login may create schemas in this test's own database.
    static void SetUpTestSuite()
    {
        // Several cases create schemas of their own next to the test's, which needs CREATE on the
        // database. The grant is made once for the suite, and by the superuser, since the ordinary
        // login could not give itself the right.
        db().execSuper(QStringLiteral("grant create on database %1 to %2")
                           .arg(quoteIdent(db().name()), quoteIdent(db().userParams().user)));
    }
};

} // namespace

TEST_P(EditorRoundTripDb, LoadEditApplyLoadReplay)
{
    // Binding a reference is fine here because the list is static and outlives the test.
    const TRoundTripCase& c = cases().at(GetParam().index);
    static int counter = 0;
    // The blank in the name means that any statement using the schema unquoted fails. The counter
    // gives every run a new one, so what a broken run leaves behind does not disturb the next.
    const QString schema = QStringLiteral("rt %1").arg(++counter);
    // The owner is the same login that connects below. Without the authorization the ordinary
    // login could not create objects in a schema made by the superuser.
    const QString owner = GetParam().super ? db().superParams().user : db().userParams().user;
    db().execSuper(QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(schema), quoteIdent(owner)));
    PgConnection connection = GetParam().super ? db().connectSuper() : db().connectUser();
    // The login makes the case's objects itself: it owns them as a user owns what it edits.
    if (!c.setup.isEmpty())
        connection.exec(QString(c.setup).arg(quoteIdent(schema)));
    // The case does its own checking inside run, on this connection and in this schema.
    c.run(connection, schema);
    // Closed first, so that no open transaction of the case keeps locks that the drop from the
    // other session would wait for.
    connection.close();
    db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    // Reached even when an expectation in the case has failed, as GoogleTest's non-fatal failures
    // do not end the test. It runs as superuser and so can drop objects whichever login made them.
    if (!c.cleanup.isEmpty())
        db().execSuper(c.cleanup);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditorRoundTripDb,
                         testing::ValuesIn([] {
                             std::vector<Param> params;
                             // Walks the list with both logins in the inner loop: case 0 as
                             // superuser, case 0 as ordinary login, then case 1, which makes two
                             // tests for each row.
                             for (int k = 0; k < cases().size(); ++k)
                                 for (bool super : {true, false})
                                     params.push_back({k, super});
                             return params;
                         }()),
                         [](const testing::TestParamInfo<Param>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants every name to be unique, so a case's name must be a plain
                             // word that no other row uses. The first one gives
                             // exampleRenameAndComment_superuser and
                             // exampleRenameAndComment_ordinary.
                             return cases().at(info.param.index).name.toStdString()
                                    + (info.param.super ? "_superuser" : "_ordinary");
                         });
