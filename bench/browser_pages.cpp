// How fast each browser page shows its list on a large schema, next to psql running the same
// catalog query in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_browser_pages [--repeat R] [--rebuild]
//
// The first run creates the database korvalde_bench_browser (KORVALDE_BENCH_DATABASE names
// another) with the schema "bench": 10,000 tables, each with a primary key, a check and two
// more indexes (20,000 on the Indexes page), 2,000 functions (100 of them trigger functions),
// 1,000 views, 1,000 triggers, 1,000 foreign keys, 200 rules, 200 domains, 1,000 sequences and
// 200 composite types. Later runs reuse it; --rebuild makes it again.
//
// For every page, R times (default 5) and taking turns, so that the load of other programs
// falls on each measure alike; each figure is the median:
//   list  a workspace window (offscreen) reloads the page: from the reload's start until the
//         list is painted;
//   rows  the plain loader alone reads the same texts on the window's connection into a store,
//         just before the list's measure, so that the window's session has run the texts the
//         moment before it is timed, as psql's has;
//   psql  psql -X runs the same texts (the schema as a literal) with \timing on, in a session
//         of its own that has run them once before: the time psql reports from sending a
//         query to having its whole result.
// A page meets its goal within 1.2 times psql or within 3 ms of it (a millisecond on a list of
// a few rows is nobody's wait). Reads the reload triggers besides the page's own texts (names
// for completion or highlighting) count in the list's figure and are shown on their own.
// The Tables page runs two queries (the schema's tables and this session's temporary ones);
// each figure is the sum of both.

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlLexer.h"
#include "platform/pg/SqlTrace.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "BrowserBenchSchema.h"
#include "FailingPrompts.h"
#include "platform/ui/Prompts.h"
#include "common/uParametros.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QString withLiteralSchema(QString text)
{
    return text.replace(QStringLiteral(":asschema"), quoteLiteral(kSchema));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchOptions options{.repeat = 5, .takesRebuild = true};
    if (!readBenchOptions(argc, argv, options))
        return 2;
    const int repeat = options.repeat;
    const bool rebuild = options.rebuild;
    if (!serverNamed())
        return 2;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_browser"));
    if (!prepare(database, rebuild))
        return 2;

    FailingPrompts prompts;
    Prompts::install(&prompts);
    FilterSettings = TFilterSettings{};
    FilterSettings.TriggerAllEvent = true;
    FilterSettings.RuleAllEvent = true;
    sql_assistant = false;
    Browser_Palette = true; // the pages are shown, and painted

    const PgConnectionParams p = serverParams(database);
    TFnewSchema window;
    window.SchemaName = kSchema;
    try {
        window.Connect(kSchema, database, p.host, p.password, p.user, QStringLiteral("UTF8"), QString(), p.port);
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(e.text()));
        return 2;
    }
    window.resize(1400, 900);
    window.show();
    QApplication::processEvents();

    using Load = void (TFnewSchema::*)();
    const Load loads[BrowserKindCount] = {
        &TFnewSchema::LoadTables,       &TFnewSchema::LoadViews,          &TFnewSchema::LoadTriggers,
        &TFnewSchema::LoadTriggerFunctions, &TFnewSchema::LoadFunctions,  &TFnewSchema::LoadPrimaryKeys,
        &TFnewSchema::LoadForeignKeys,  &TFnewSchema::LoadIndexes,        &TFnewSchema::LoadChecks,
        &TFnewSchema::LoadRules,        &TFnewSchema::LoadDomains,        &TFnewSchema::LoadSequences,
        &TFnewSchema::LoadCompositeTypes, &TFnewSchema::LoadRoles,        &TFnewSchema::LoadSchemas,
        &TFnewSchema::LoadLanguages,    &TFnewSchema::LoadUsers,
    };
    // The texts each page's reload sends, as psql gets them.
    const auto textsOf = [&window](TBrowserKind kind) -> QStringList {
        switch (kind) {
        case bkTable: return {window.FilteredTablesSql(), window.FilteredTempTablesSql()};
        case bkView: return {window.FilteredViewsSql()};
        case bkTrigger: return {window.FilteredTriggersSql()};
        case bkTgFunction: return {window.FilteredTriggerFunctionsSql()};
        case bkFunction: return {window.FilteredFunctionsSql()};
        case bkPrimaryKey: return {window.FilteredPrimaryKeysSql()};
        case bkForeignKey: return {window.FilteredForeignKeysSql()};
        case bkIndex: return {window.FilteredIndexesSql()};
        case bkCheck: return {window.FilteredChecksSql()};
        case bkRule: return {window.FilteredRulesSql()};
        case bkDomain: return {window.FilteredDomainsSql()};
        default: return {window.listSql(kind)};
        }
    };

    // Every statement a reload sends that is not one of the page's own texts (the completion's
    // function names, the highlighter's table names...) is a read the reload triggered: its time
    // is part of the page's figure, and shown in a column of its own.
    struct Triggered
    {
        bool on = false;
        QStringList own;
        int count = 0;
        double ms = 0;
    } triggered;
    QObject::connect(&SqlTrace::instance(), &SqlTrace::traced, [&triggered](const SqlTraceEvent& e) {
        if (!triggered.on || e.kind != SqlTraceEvent::Statement)
            return;
        if (!triggered.own.contains(e.text)) {
            ++triggered.count;
            triggered.ms += double(e.durationMs);
        }
    });

    BenchReport report("bench_browser_pages", repeat);
    report.note("page: the reload from its start until the list is painted, with the reads it triggers; "
                "psql: psql -X \\timing of the same texts, each run once before");
    std::printf("%-18s %8s %12s %14s\n", "page", "rows", "rows (ms)", "triggered reads");
    std::vector<std::string> lines;
    for (int k = 0; k < BrowserKindCount; ++k) {
        const TBrowserKind kind = TBrowserKind(k);
        TBrowserPage* page = window.browserPage(kind);
        window.pcBrowser->setCurrentWidget(page); // the first showing loads it: the warm-up
        QApplication::processEvents();
        const QStringList sent = textsOf(kind);
        QStringList texts;
        for (const QString& t : sent)
            texts << withLiteralSchema(t);
        // The three measures take turns, so that the load other programs put on the machine
        // falls on all of them alike.
        std::vector<double> ours;
        std::vector<double> plain;
        std::vector<double> psql;
        std::vector<double> triggeredMs;
        int triggeredCount = 0;
        for (int r = 0; r < repeat; ++r) {
            triggered = {true, {}, 0, 0};
            // As the trace shows them: with $n for the :name marks.
            for (const QString& t : sent) {
                QStringList names;
                triggered.own << translateNamedParameters(t, &names);
            }
            // The plain part alone: connection -> rows. It runs just before the reload, so that
            // the window's session has just run the texts when the reload is timed, as psql's
            // session has when psql's run is: otherwise the reload alone would follow psql's
            // start and exit, with the server's and this process's caches gone cold meanwhile.
            QElapsedTimer clock;
            clock.start();
            {
                TBrowserRows rows(page->def().fields);
                for (int t = 0; t < sent.size(); ++t)
                    LoadBrowserRows(window.zconexao(), sent.at(t), kSchema,
                                    BrowserListHasSchemaParameter(kind) && !(kind == bkTable && t == 1), rows);
            }
            plain.push_back(clock.nsecsElapsed() / 1e6);

            clock.restart();
            (window.*loads[k])();
            QApplication::processEvents(); // delivers the grid's paint
            ours.push_back(clock.nsecsElapsed() / 1e6);
            triggered.on = false;
            triggeredMs.push_back(triggered.ms);
            triggeredCount = std::max(triggeredCount, triggered.count);

            double raw = 0;
            for (double t : psqlTimes(database, texts))
                raw += t;
            psql.push_back(raw);
        }
        std::printf("%-18s %8d %12.2f %5d, %6.2f ms\n", qPrintable(page->def().store), page->store()->rowCount(),
                    median(plain), triggeredCount, median(triggeredMs));
        std::fflush(stdout);
        report.measure(page->def().store.toStdString() + " page", ours, "psql", psql, "ms",
                       BenchGoal::atMostOrWithin(1.2, 3));
    }
    return report.finish();
}

