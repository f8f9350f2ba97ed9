// The object-list filter against the fixture schema: for every page, every choice that is not
// the default, run on the server, and which objects it keeps.
#include "browser_fixture.h"

#include "support/PgTestDatabase.h"
#include "sql/uBrowserLists.h"
#include "sql/uFilterSql.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// One choice on a filter page and the names it must leave. The expected list is compared as a
// whole, so its order and its duplicates count as much as its members.
struct Case
{
    // Put in front of each failure message, since the cases of a test share one loop and the
    // source line alone would not tell them apart.
    const char* label;
    // Changes settings that already have both AllEvent flags on. The lambdas may capture locals of
    // the test by reference, because check() runs them before the test body returns.
    std::function<void(TFilterSettings&)> set;
    QStringList expected;
};

// Indexed by the TFilterKind value, so the entries must stand in the order of that enum. A kind
// added in the middle without its page here would run its clause against another page's SQL.
const TBrowserKind kPageOf[FilterKindCount] = {bkTable, bkView,  bkTrigger, bkTgFunction, bkFunction, bkPrimaryKey,
                                               bkForeignKey, bkIndex, bkCheck, bkRule, bkDomain};

class FilterSql : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The cases only read, so all tests can share
    // the schema and one session.
    static void SetUpTestSuite()
    {
        browser_fixture::create();
        s_connection = new PgConnection(db().connectUser());
        // A temporary table lives only as long as its session and is found by that session, so the
        // list queries have to run on this same connection.
        s_connection->exec(QStringLiteral("create temp table my_temp (id int)"));
    }
    static void TearDownTestSuite()
    {
        // The connection goes before the schema, so the suite's own session, and my_temp with it,
        // is gone when the fixture is dropped.
        delete s_connection;
        s_connection = nullptr;
        browser_fixture::drop();
    }

    // The names a page lists with the kind's filter active and set by the case.
    static QStringList filtered(TFilterKind kind, const Case& c)
    {
        TFilterSettings settings;
        // With both flags on, no trigger or rule is left out for its event. The cases about events
        // have to clear the flag themselves before they tick one.
        settings.TriggerAllEvent = true;
        settings.RuleAllEvent = true;
        // Comes after the two flags so that a case can override them.
        c.set(settings);
        const TBrowserKind page = kPageOf[kind];
        const TBrowserPageDef& def = BrowserPageDef(page);
        // The server version is passed because the row count condition is written differently for
        // servers before 14 and later ones.
        const TFilterClause clause = FilterClause(kind, settings, s_connection->serverVersion());
        // Catches a case that forgot its TemFiltro switch: its clause would be the default order
        // alone and could still match by chance. It is an EXPECT because the ASSERT macros return
        // without a value, which does not compile in a function that returns a list.
        EXPECT_TRUE(clause.active) << c.label;
        TBrowserRows rows(def.fields);
        // The clause is glued straight onto the list SQL, so it has to bring its own leading space
        // and use the table aliases of that query.
        LoadBrowserRows(*s_connection, BrowserListSql(page) + clause.text, browser_fixture::schema(), true, rows);
        // The temporary tables come from a second query that adds to the same rows. One clause
        // serves both queries, so both must know the aliases it names. Each query sorts its own
        // result, which is why my_temp stands last in the expected lists whatever the order
        // chosen.
        if (page == bkTable)
            LoadBrowserRows(*s_connection, BrowserTempTableListSql() + clause.text, {}, false, rows);
        return rows.column(def.nameField);
    }

    // Runs the cases one after another, each with fresh settings, and reports every mismatch under
    // its label instead of stopping at the first.
    static void check(TFilterKind kind, const QList<Case>& cases)
    {
        for (const Case& c : cases) {
            QStringList names;
            try {
                names = filtered(kind, c);
            } catch (const PgError& e) {
                // An SQL error fails this case only. The comparison is skipped, as an empty list
                // would add a second, misleading failure, or pass unnoticed where nothing is
                // expected.
                ADD_FAILURE() << c.label << ": " << e.text().toStdString();
                continue;
            }
            EXPECT_EQ(names, c.expected) << c.label;
        }
    }

    // Static because the suite's set-up and tear-down are static and gtest makes a new FilterSql
    // object for each test.
    static PgConnection* s_connection;
};
PgConnection* FilterSql::s_connection = nullptr;

TEST_F(FilterSql, Tables)
{
    // Has to include my_temp at the end, since filtered() always adds the temporary list for this
    // page.
    const QStringList all = browser_fixture::tables();
    // Before 14 an analysed empty table (orders) looks like one never analysed: both are kept.
    const bool zeroIsUnknown = s_connection->serverVersion() < 140000;
    // Spliced into the two row count cases between measurement_2024 and my_temp, where orders
    // falls in ascending order. On 14 and later its known count of zero is outside both ranges and
    // it drops out.
    const QStringList orders = zeroIsUnknown ? QStringList{"orders"} : QStringList{};
    check(fkTable,
          {
              {"active with nothing set: only the order", [](TFilterSettings& f) { f.TemFiltroTable = true; }, all},
              {"name as typed",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   // tablePart keeps its initial value, which asks for the whole name: customer or
                   // measurement would not match, nor would a name that merely begins with orders.
                   f.tableName = "orders";
               },
               {"orders"}},
              {"start with",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   // The Part fields use the same numbers on each page: 1 start with, 2 end with,
                   // 3 contain, and 4, 5 and 6 the negations of these in the same order.
                   f.tablePart = 1;
                   f.tableName = "cust";
               },
               {"customer"}},
              {"start with nothing lists everything",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   // A part without a name must not become a condition that rejects rows, so all
                   // six tables stay.
                   f.tablePart = 1;
               },
               all},
              {"end with, whatever the case of the name",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tablePart = 2;
                   // Upper-case NAME finds Odd'Name, so the match ignores case. No other table
                   // here ends with these letters.
                   f.tableName = "NAME";
               },
               {"Odd'Name"}},
              {"contain",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tablePart = 3;
                   f.tableName = "sure";
               },
               {"measurement", "measurement_2024"}},
              {"not start with",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tablePart = 4;
                   f.tableName = "meas";
               },
               {"Odd'Name", "customer", "orders", "my_temp"}},
              {"not end with",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tablePart = 5;
                   // Only measurement_2024 goes. The plain measurement stays, which shows that the
                   // negation looks at the end of the name and not at its start.
                   f.tableName = "_2024";
               },
               {"Odd'Name", "customer", "measurement", "orders", "my_temp"}},
              {"not contain (the temporary tables too)",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tablePart = 6;
                   // Drops customer and orders, and also Odd'Name, because its capital O counts as
                   // an o. The names left have no o at all, and my_temp is among them because the
                   // second query gets the clause too.
                   f.tableName = "o";
               },
               {"measurement", "measurement_2024", "my_temp"}},
              {"a quote is part of the name",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tablePart = 1;
                   // The quote has to be escaped on its way into the SQL literal. Unescaped it
                   // would end the literal early and the server would answer with a syntax error,
                   // reported through the PgError branch.
                   f.tableName = "odd'";
               },
               {"Odd'Name"}},
              {"underscore matches itself",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tablePart = 3;
                   // As a LIKE wildcard the underscore would stand for any character, so customer
                   // (through "to") and my_temp (through "te") would be listed as well. Taken
                   // literally, "t_" occurs only in measurement_2024.
                   f.tableName = "t_";
               },
               {"measurement_2024"}},
              {"percent matches itself",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tablePart = 3;
                   // No table has a percent sign in its name, so nothing is listed. As a wildcard
                   // it would match every table.
                   f.tableName = "%";
               },
               {}},
              {"with OIDs narrows nothing",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   // The choice is accepted and the filter is active, yet the result is the same
                   // six tables as with nothing set.
                   f.tableWithOid = 1;
               },
               all},
              {"default fillfactor: other storage options do not count",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   // This case and the next split the six tables between them: customer alone has
                   // a fillfactor of its own. A table that merely has some other storage option
                   // must stay on this side.
                   f.tableFillFactor = 1;
               },
               {"Odd'Name", "measurement", "measurement_2024", "orders", "my_temp"}},
              {"own fillfactor",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tableFillFactor = 2;
               },
               {"customer"}},
              {"row count keeps the tables never analysed",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tableNumberRecord = true;
                   // Customer is kept for 1 to 10 and dropped for 6 to 10 in the next case, so its
                   // recorded count lies between 1 and 5. The tables never analysed stay in both,
                   // because their count is unknown and not zero.
                   f.tableRecordIni = 1;
                   f.tableRecordFim = 10;
               },
               QStringList{"Odd'Name", "customer", "measurement", "measurement_2024"} + orders
                   + QStringList{"my_temp"}},
              {"row count out of range",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   f.tableNumberRecord = true;
                   f.tableRecordIni = 6;
                   f.tableRecordFim = 10;
               },
               QStringList{"Odd'Name", "measurement", "measurement_2024"} + orders + QStringList{"my_temp"}},
              {"order desc (each list on its own)",
               [](TFilterSettings& f) {
                   f.TemFiltroTable = true;
                   // The schema's tables are reversed, but my_temp is still last because it comes
                   // from the second query. Names compare byte by byte, so the capital in Odd'Name
                   // puts it first in ascending order and last here.
                   f.tableOrderBy = 1;
               },
               {"orders", "measurement_2024", "measurement", "customer", "Odd'Name", "my_temp"}},
          });
}

TEST_F(FilterSql, Views)
{
    check(fkView, {
                      {"start with",
                       [](TFilterSettings& f) {
                           f.TemFiltroView = true;
                           f.viewPart = 1;
                           f.viewName = "cust";
                       },
                       {"customer_view"}},
                      {"order desc",
                       [](TFilterSettings& f) {
                           f.TemFiltroView = true;
                           // Odd'View sorts before customer_view in ascending order because
                           // capitals come before small letters, so descending order puts it last.
                           f.viewOrderBy = 1;
                       },
                       {"customer_view", "Odd'View"}},
                  });
}

TEST_F(FilterSql, Triggers)
{
    // In ascending order by name, which is what a case gets when it does not touch TriggerOrderBy.
    const QStringList all = {"trg_measurement", "trg_orders_ins", "trg_orders_upd"};
    // Sets nothing but the switch, so that each case shows only the choice it is about. The comma
    // expressions below call it first and then set that choice.
    const auto on = [](TFilterSettings& f) { f.TemFiltroTrigger = true; };
    // The expected lists follow from three triggers. trg_measurement is after, for each row,
    // enabled, on insert. trg_orders_ins is before, for each row, enabled, on insert.
    // trg_orders_upd is after, for each statement, disabled, on update and delete. All three call
    // audit_fn, so the function cases keep all or none.
    check(fkTrigger,
          {
              {"name", [&](TFilterSettings& f) { on(f), f.TriggerPart = 1, f.TriggerName = "trg_orders"; },
               {"trg_orders_ins", "trg_orders_upd"}},
              {"table", [&](TFilterSettings& f) { on(f), f.TriggerTablePart = 3, f.TriggerTableName = "meas"; },
               {"trg_measurement"}},
              {"table not start",
               [&](TFilterSettings& f) { on(f), f.TriggerTablePart = 4, f.TriggerTableName = "meas"; },
               {"trg_orders_ins", "trg_orders_upd"}},
              {"function", [&](TFilterSettings& f) { on(f), f.TriggerFuncPart = 1, f.TriggerFuncName = "audit"; },
               all},
              {"function as typed", [&](TFilterSettings& f) { on(f), f.TriggerFuncName = "audit_fn"; }, all},
              {"function not start",
               [&](TFilterSettings& f) { on(f), f.TriggerFuncPart = 4, f.TriggerFuncName = "audit"; },
               {}},
              {"after", [&](TFilterSettings& f) { on(f), f.TriggerType = 1; }, {"trg_measurement", "trg_orders_upd"}},
              {"before", [&](TFilterSettings& f) { on(f), f.TriggerType = 2; }, {"trg_orders_ins"}},
              {"for each row", [&](TFilterSettings& f) { on(f), f.TriggerForEach = 1; },
               {"trg_measurement", "trg_orders_ins"}},
              {"for each statement", [&](TFilterSettings& f) { on(f), f.TriggerForEach = 2; }, {"trg_orders_upd"}},
              {"enabled", [&](TFilterSettings& f) { on(f), f.TriggerState = 1; }, {"trg_measurement", "trg_orders_ins"}},
              {"disabled", [&](TFilterSettings& f) { on(f), f.TriggerState = 2; }, {"trg_orders_upd"}},
              {"insert", [&](TFilterSettings& f) { on(f), f.TriggerAllEvent = false, f.TriggerInsEvent = true; },
               {"trg_measurement", "trg_orders_ins"}},
              {"update", [&](TFilterSettings& f) { on(f), f.TriggerAllEvent = false, f.TriggerUpdEvent = true; },
               {"trg_orders_upd"}},
              {"delete", [&](TFilterSettings& f) { on(f), f.TriggerAllEvent = false, f.TriggerDelEvent = true; },
               {"trg_orders_upd"}},
              {"insert or delete",
               [&](TFilterSettings& f) {
                   // Ticked events are joined with "or": insert brings trg_measurement and
                   // trg_orders_ins, delete brings trg_orders_upd. Joined with "and" the list
                   // would be empty, as no trigger here fires on both.
                   on(f), f.TriggerAllEvent = false, f.TriggerInsEvent = true, f.TriggerDelEvent = true;
               },
               all},
              {"no event ticked means every event", [&](TFilterSettings& f) { on(f), f.TriggerAllEvent = false; }, all},
              {"order desc", [&](TFilterSettings& f) { on(f), f.TriggerOrderBy = 1; },
               {"trg_orders_upd", "trg_orders_ins", "trg_measurement"}},
          });
}

TEST_F(FilterSql, TriggerFunctions)
{
    const auto on = [](TFilterSettings& f) { f.TemFiltroTgFunction = true; };
    // Two functions with opposite properties, so each pair of choices separates them: audit_fn is
    // volatile, called on null input and security invoker, while audit_strict_fn is stable,
    // returns null on null input and is security definer. Neither is immutable, hence the empty
    // list.
    check(fkTgFunction,
          {
              {"name", [&](TFilterSettings& f) { on(f), f.TgFunctionPart = 3, f.TgFunctionName = "strict"; },
               {"audit_strict_fn"}},
              {"immutable", [&](TFilterSettings& f) { on(f), f.TgFunctionReplace = 1; }, {}},
              {"stable", [&](TFilterSettings& f) { on(f), f.TgFunctionReplace = 2; }, {"audit_strict_fn"}},
              {"volatile", [&](TFilterSettings& f) { on(f), f.TgFunctionReplace = 3; }, {"audit_fn"}},
              {"returns null on null input", [&](TFilterSettings& f) { on(f), f.TgFunctionReturnNull = 1; },
               {"audit_strict_fn"}},
              {"called on null input", [&](TFilterSettings& f) { on(f), f.TgFunctionReturnNull = 2; }, {"audit_fn"}},
              {"security definer", [&](TFilterSettings& f) { on(f), f.TgFunctionExexWithPriv = 1; },
               {"audit_strict_fn"}},
              {"security invoker", [&](TFilterSettings& f) { on(f), f.TgFunctionExexWithPriv = 2; }, {"audit_fn"}},
              {"order desc", [&](TFilterSettings& f) { on(f), f.TgFunctionOrderBy = 1; },
               {"audit_strict_fn", "audit_fn"}},
          });
}

TEST_F(FilterSql, Functions)
{
    const auto on = [](TFilterSettings& f) { f.TemFiltroFunction = true; };
    // For "d_" a wildcard underscore would also find do_nothing (through "do") and gen_ids
    // (through "ds"), while the literal text is only in add_one. The trigger functions audit_fn
    // and audit_strict_fn must not show up here, even with no condition but the order: they belong
    // to the other page.
    check(fkFunction,
          {
              {"underscore matches itself", [&](TFilterSettings& f) { on(f), f.FunctionPart = 3, f.FunctionName = "d_"; },
               {"add_one"}},
              {"immutable", [&](TFilterSettings& f) { on(f), f.FunctionReplace = 1; }, {"add_one"}},
              {"stable", [&](TFilterSettings& f) { on(f), f.FunctionReplace = 2; }, {"split_name"}},
              {"volatile", [&](TFilterSettings& f) { on(f), f.FunctionReplace = 3; }, {"do_nothing", "gen_ids"}},
              {"single value", [&](TFilterSettings& f) { on(f), f.FunctionReturn = 1; },
               {"add_one", "do_nothing", "split_name"}},
              {"set of values", [&](TFilterSettings& f) { on(f), f.FunctionReturn = 2; }, {"gen_ids"}},
              {"returns null on null input", [&](TFilterSettings& f) { on(f), f.FunctionReturnNull = 1; }, {"add_one"}},
              {"called on null input", [&](TFilterSettings& f) { on(f), f.FunctionReturnNull = 2; },
               {"do_nothing", "gen_ids", "split_name"}},
              {"security definer", [&](TFilterSettings& f) { on(f), f.FunctionExexWithPriv = 1; }, {"gen_ids"}},
              {"security invoker", [&](TFilterSettings& f) { on(f), f.FunctionExexWithPriv = 2; },
               {"add_one", "do_nothing", "split_name"}},
              {"order desc", [&](TFilterSettings& f) { on(f), f.FunctionOrderBy = 1; },
               {"split_name", "gen_ids", "do_nothing", "add_one"}},
          });
}

TEST_F(FilterSql, PrimaryKeys)
{
    const auto on = [](TFilterSettings& f) { f.TemFiltroPK = true; };
    // The table cases match the table's name, not the key's. Not ending with "ment" removes the
    // key of measurement but keeps that of measurement_2024. In ascending order
    // measurement_2024_pkey precedes measurement_pkey, because after the common "measurement_" the
    // digit 2 sorts before the letter p.
    check(fkPK, {
                    {"name", [&](TFilterSettings& f) { on(f), f.PKPart = 1, f.PKName = "orders"; }, {"orders_pkey"}},
                    {"table", [&](TFilterSettings& f) { on(f), f.PKTablePart = 3, f.PKTableName = "odd"; },
                     {"Odd'Name_pkey"}},
                    {"table not end", [&](TFilterSettings& f) { on(f), f.PKTablePart = 5, f.PKTableName = "ment"; },
                     {"Odd'Name_pkey", "customer_pkey", "measurement_2024_pkey", "orders_pkey"}},
                    {"default fillfactor", [&](TFilterSettings& f) { on(f), f.PKFillFactor = 1; },
                     {"Odd'Name_pkey", "measurement_2024_pkey", "measurement_pkey", "orders_pkey"}},
                    {"own fillfactor", [&](TFilterSettings& f) { on(f), f.PKFillFactor = 2; }, {"customer_pkey"}},
                    {"order desc", [&](TFilterSettings& f) { on(f), f.PKOrderBy = 1; },
                     {"orders_pkey", "measurement_pkey", "measurement_2024_pkey", "customer_pkey", "Odd'Name_pkey"}},
                });
}

TEST_F(FilterSql, ForeignKeys)
{
    const QStringList all = {"orders_customer_fk", "orders_owner_fk", "orders_thing_fk"};
    const auto on = [](TFilterSettings& f) { f.TemFiltroFK = true; };
    // orders_customer_fk cascades on delete, is match simple and not deferrable. orders_owner_fk
    // sets null on update, is match full and initially deferred. orders_thing_fk is match simple,
    // deferrable and initially immediate. Actions not named here are no action. The "not
    // deferrable" case also sets a check time, which must be ignored: combined with it, the
    // condition would find nothing.
    check(fkFK, {
                    {"name", [&](TFilterSettings& f) { on(f), f.FKPart = 2, f.FKName = "_fk"; }, all},
                    {"table", [&](TFilterSettings& f) { on(f), f.FKTablePart = 1, f.FKTableName = "orders"; }, all},
                    {"referenced table in another schema",
                     [&](TFilterSettings& f) { on(f), f.FKTableRefPart = 1, f.FKTableRefName = "thing"; },
                     {"orders_thing_fk"}},
                    {"referenced table", [&](TFilterSettings& f) { on(f), f.FKTableRefName = "customer"; },
                     {"orders_customer_fk", "orders_owner_fk"}},
                    {"on delete no action", [&](TFilterSettings& f) { on(f), f.FKOnDeleteAction = 1; },
                     {"orders_owner_fk", "orders_thing_fk"}},
                    {"on delete restrict", [&](TFilterSettings& f) { on(f), f.FKOnDeleteAction = 2; }, {}},
                    {"on delete cascade", [&](TFilterSettings& f) { on(f), f.FKOnDeleteAction = 3; },
                     {"orders_customer_fk"}},
                    {"on delete set null", [&](TFilterSettings& f) { on(f), f.FKOnDeleteAction = 4; }, {}},
                    {"on delete set default", [&](TFilterSettings& f) { on(f), f.FKOnDeleteAction = 5; }, {}},
                    {"on update set null", [&](TFilterSettings& f) { on(f), f.FKOnUpdateAction = 4; },
                     {"orders_owner_fk"}},
                    {"on update no action", [&](TFilterSettings& f) { on(f), f.FKOnUpdateAction = 1; },
                     {"orders_customer_fk", "orders_thing_fk"}},
                    {"match simple", [&](TFilterSettings& f) { on(f), f.FKMatchType = 1; },
                     {"orders_customer_fk", "orders_thing_fk"}},
                    {"match full", [&](TFilterSettings& f) { on(f), f.FKMatchType = 2; }, {"orders_owner_fk"}},
                    {"deferrable, any check time", [&](TFilterSettings& f) { on(f), f.FKDeferrable = 1; },
                     {"orders_owner_fk", "orders_thing_fk"}},
                    {"deferrable, deferred", [&](TFilterSettings& f) { on(f), f.FKDeferrable = 1, f.FKCheckTime = 1; },
                     {"orders_owner_fk"}},
                    {"deferrable, immediate", [&](TFilterSettings& f) { on(f), f.FKDeferrable = 1, f.FKCheckTime = 2; },
                     {"orders_thing_fk"}},
                    {"not deferrable", [&](TFilterSettings& f) { on(f), f.FKDeferrable = 2, f.FKCheckTime = 1; },
                     {"orders_customer_fk"}},
                    {"order desc", [&](TFilterSettings& f) { on(f), f.FKOrderBy = 1; },
                     {"orders_thing_fk", "orders_owner_fk", "orders_customer_fk"}},
                });
}

TEST_F(FilterSql, Indexes)
{
    const auto on = [](TFilterSettings& f) { f.TemFiltroIndex = true; };
    // Indexes behind primary keys are not on this page. That is why "table not contain" with "ord"
    // is empty although customer and measurement have keys: the only two indexes listed belong to
    // orders.
    check(fkIndex, {
                       {"name", [&](TFilterSettings& f) { on(f), f.IdxPart = 6, f.IdxName = "note"; }, {"orders_code_key"}},
                       {"table", [&](TFilterSettings& f) { on(f), f.IdxTablePart = 3, f.IdxTableName = "ord"; },
                        {"orders_code_key", "orders_note_idx"}},
                       {"table not contain", [&](TFilterSettings& f) { on(f), f.IdxTablePart = 6, f.IdxTableName = "ord"; },
                        {}},
                       {"order desc", [&](TFilterSettings& f) { on(f), f.IdxOrderBy = 1; },
                        {"orders_note_idx", "orders_code_key"}},
                   });
}

TEST_F(FilterSql, Checks)
{
    const auto on = [](TFilterSettings& f) { f.TemFiltroCheck = true; };
    // The name measurement_v_check appears twice because measurement and measurement_2024 each
    // have a constraint so named. Constraint names are unique only within a table, so the rows
    // must not be merged by name. Filtering the table by the ending "2024" leaves one of the two.
    check(fkCheck, {
                       {"name", [&](TFilterSettings& f) { on(f), f.CheckPart = 1, f.CheckName = "meas"; },
                        {"measurement_v_check", "measurement_v_check"}},
                       {"table", [&](TFilterSettings& f) { on(f), f.CheckTablePart = 2, f.CheckTableName = "2024"; },
                        {"measurement_v_check"}},
                       {"order desc", [&](TFilterSettings& f) { on(f), f.CheckOrderBy = 1; },
                        {"orders_qty_check", "measurement_v_check", "measurement_v_check"}},
                   });
}

TEST_F(FilterSql, Rules)
{
    const QStringList all = {"customer_view_ins", "odd_del", "orders_upd_notify"};
    const auto on = [](TFilterSettings& f) { f.TemFiltroRule = true; };
    // Clears the "all events" flag that filtered() switched on, so that the single events count.
    // Used by itself it is also the case in which no event is ticked.
    const auto only = [](TFilterSettings& f) { f.TemFiltroRule = true, f.RuleAllEvent = false; };
    // PostgreSQL stores each view as a select rule named _RETURN. The empty result for "select",
    // with two views in the schema, shows that the list leaves those rules out.
    check(fkRule, {
                      {"name", [&](TFilterSettings& f) { on(f), f.RulePart = 1, f.RuleName = "odd"; }, {"odd_del"}},
                      {"table or view", [&](TFilterSettings& f) { on(f), f.RuleTablePart = 3, f.RuleTableName = "view"; },
                       {"customer_view_ins"}},
                      {"insert", [&](TFilterSettings& f) { only(f), f.RuleInsEvent = true; }, {"customer_view_ins"}},
                      {"update", [&](TFilterSettings& f) { only(f), f.RuleUpdEvent = true; }, {"orders_upd_notify"}},
                      {"delete", [&](TFilterSettings& f) { only(f), f.RuleDelEvent = true; }, {"odd_del"}},
                      {"select", [&](TFilterSettings& f) { only(f), f.RuleSelEvent = true; }, {}},
                      {"update or delete",
                       [&](TFilterSettings& f) { only(f), f.RuleUpdEvent = true, f.RuleDelEvent = true; },
                       {"odd_del", "orders_upd_notify"}},
                      {"no event ticked means every event", only, all},
                      {"instead", [&](TFilterSettings& f) { on(f), f.RuleInstead = 1; }, {"customer_view_ins", "odd_del"}},
                      {"also", [&](TFilterSettings& f) { on(f), f.RuleInstead = 2; }, {"orders_upd_notify"}},
                      {"order desc", [&](TFilterSettings& f) { on(f), f.RuleOrderBy = 1; },
                       {"orders_upd_notify", "odd_del", "customer_view_ins"}},
                  });
}

TEST_F(FilterSql, Domains)
{
    const auto on = [](TFilterSettings& f) { f.TemFiltroDomain = true; };
    // DomainDataType is a number and not a type name, so 14, 28 and 33 must keep selecting
    // integer, text and varchar. If the numbering changes, these cases have to change with it.
    check(fkDomain, {
                        {"name", [&](TFilterSettings& f) { on(f), f.DomainPart = 1, f.DomainName = "pos"; },
                         {"positive_int"}},
                        {"integer", [&](TFilterSettings& f) { on(f), f.DomainDataType = 14; }, {"positive_int"}},
                        {"text", [&](TFilterSettings& f) { on(f), f.DomainDataType = 28; }, {"email_text"}},
                        {"varchar", [&](TFilterSettings& f) { on(f), f.DomainDataType = 33; }, {"Odd'Domain"}},
                        {"not null", [&](TFilterSettings& f) { on(f), f.DomainNotNull = 1; }, {"positive_int"}},
                        {"null allowed", [&](TFilterSettings& f) { on(f), f.DomainNotNull = 2; },
                         {"Odd'Domain", "email_text"}},
                        {"order desc", [&](TFilterSettings& f) { on(f), f.DomainOrderBy = 1; },
                         {"positive_int", "email_text", "Odd'Domain"}},
                    });
}

// A kind whose filter is off appends its default order alone, whatever else is stored.
TEST(FilterClause, InactiveFilterIsTheDefaultOrderOnly)
{
    const int kAnyServer = 150000; // only the row count's condition depends on it
    // A plain TEST without the fixture class: the clause is built as text only, and no server is
    // needed.
    TFilterSettings f;
    f.tablePart = 1;
    f.tableName = "x";
    f.tableOrderBy = 1;
    // Stored choices for two kinds, with neither switch on, so both must fall back to ascending
    // order below.
    f.TriggerOrderBy = 1;
    EXPECT_EQ(FilterClause(fkTable, f, kAnyServer).text, QStringLiteral(" order by c.relname asc"));
    EXPECT_FALSE(FilterClause(fkTable, f, kAnyServer).active);
    // Compared exactly, including the space at the end and the alias trg, since this text is
    // appended to the trigger list as it is.
    EXPECT_EQ(FilterClause(fkTrigger, f, kAnyServer).text, QStringLiteral(" order by trg.tgname asc "));
    // Turning on the switch is enough to bring the stored name and order into force; nothing has
    // to be set again.
    f.TemFiltroTable = true;
    EXPECT_TRUE(FilterClause(fkTable, f, kAnyServer).active);
    // Only the end is checked, because the condition on the name now stands before the order.
    EXPECT_TRUE(FilterClause(fkTable, f, kAnyServer).text.endsWith(QLatin1String(" order by c.relname desc")));
}

TEST(FilterClause, NarrowsOnlyAwayFromTheInitialState)
{
    // No TemFiltro switch is set anywhere in this test, so FilterNarrows answers from the choices
    // alone, whether or not the filter is on.
    TFilterSettings f;
    f.TriggerAllEvent = true;
    f.RuleAllEvent = true;
    // Covers every kind, so a new one whose initial values already count as a choice fails here,
    // with its number in the message.
    for (int k = 0; k < FilterKindCount; ++k)
        EXPECT_FALSE(FilterNarrows(TFilterKind(k), f)) << k;
    // The record range and Check Time alone change nothing; a blank name with "<none>" neither.
    f.tableRecordIni = 5;
    f.tableRecordFim = 7;
    f.FKCheckTime = 2;
    // Blanks only count as no name.
    f.viewName = "  ";
    EXPECT_FALSE(FilterNarrows(fkTable, f));
    EXPECT_FALSE(FilterNarrows(fkFK, f));
    EXPECT_FALSE(FilterNarrows(fkView, f));
    // Now the range 5 to 7 stored above takes effect.
    f.tableNumberRecord = true;
    EXPECT_TRUE(FilterNarrows(fkTable, f));
    // Leaving the initial state is enough, even though with no event ticked the clause still lists
    // every rule.
    f.RuleAllEvent = false;
    EXPECT_TRUE(FilterNarrows(fkRule, f));
    // An order other than the default counts too, although it removes no rows.
    f.DomainOrderBy = 1;
    EXPECT_TRUE(FilterNarrows(fkDomain, f));
}

} // namespace
