// What code control costs on a large schema: the four controlled lists reloaded with it on next
// to off, and turning it on next to psql sending the same statements, in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_code_control [--repeat R]
//
// The schema "cc_bench" in the database korvalde_bench_codecontrol (KORVALDE_BENCH_DATABASE
// names another) is made once: 500 tables, 1,000 views, 2,000 functions, 50 trigger functions
// and 500 triggers. Then, R times (default 5), taking turns, medians printed:
//   enable  EnableCodeControl on a code-control connection, from its call to its return; the
//           statements it sent that change the database are taken from SqlTrace;
//   psql    after a Disable, psql -X -1 -f with those statements, from its start to its end
//           (the catalog reads Enable makes to find what to copy are not in it).
// Then code control is turned on once, and R times, taking turns:
//   off     a workspace window connected while code control was off reloads the views,
//           functions, trigger functions and triggers lists: the four summed;
//   on      a window connected after it was turned on does the same, each reload with the
//           synchronisation that goes before it.
// Goals: on within 1.3 times off; enable within 1.5 times psql.

#include "BenchReport.h"
#include "BenchServer.h"
#include "FailingPrompts.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/SqlTrace.h"
#include "common/uParametros.h"
#include "sql/uSourceControl.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kSchema = QStringLiteral("cc_bench");

void createSchema(const QString& database)
{
    PgConnection c;
    c.open(serverParams(database));
    if (c.query(QStringLiteral("select obj_description(oid, 'pg_namespace') from pg_namespace where nspname = :s"),
                {{QStringLiteral("s"), kSchema}})
            .value(0, 0)
        == QLatin1String("complete"))
        return;
    const QString s = kSchema;
    c.exec(QStringLiteral("drop schema if exists backup_%1 cascade; drop schema if exists %1 cascade; "
                          "create schema %1")
               .arg(s),
           {}, PgConnection::Mode::Raw);
    batches(c, "tables", 500, 100,
            QStringLiteral("execute format('create table %1.t%2$s (id int primary key, a int, b text)', i);")
                .arg(s, QStringLiteral("%1")));
    batches(c, "views", 1000, 250,
            QStringLiteral("execute format('create view %1.v%2$s as select id, a, b from %1.t%3$s where a > %2$s', "
                           "i, 1 + mod(i - 1, 500));")
                .arg(s, QStringLiteral("%1"), QStringLiteral("%2")));
    batches(c, "functions", 2000, 500,
            QStringLiteral("execute format('create function %1.f%2$s(x int, y text default null) returns int "
                           "language sql immutable as ''select x + %2$s''', i);")
                .arg(s, QStringLiteral("%1")));
    batches(c, "trigger functions", 50, 50,
            QStringLiteral("execute format('create function %1.tf%2$s() returns trigger language plpgsql "
                           "as ''begin return new; end''', i);")
                .arg(s, QStringLiteral("%1")));
    batches(c, "triggers", 500, 250,
            QStringLiteral("execute format('create trigger tg%2$s before insert or update of a on %1.t%2$s "
                           "for each row when (new.a is not null) execute function %1.tf%3$s()', i, 1 + mod(i, 50));")
                .arg(s, QStringLiteral("%1"), QStringLiteral("%2")));
    c.exec(QStringLiteral("analyze"), {}, PgConnection::Mode::Raw);
    c.exec(QStringLiteral("comment on schema %1 is 'complete'").arg(s), {}, PgConnection::Mode::Raw);
}

PgConnection codeControlConnection(const QString& database)
{
    PgConnection c;
    c.open(serverParams(database));
    PrepareCodeControlConnection(c);
    return c;
}

void turnOff(PgConnection& c)
{
    if (ReadCodeControlState(c, kSchema).state != TCodeControlState::Off)
        DisableCodeControl(c, kSchema);
}

// The statements of a traced run that psql can send again: what changed the database, without
// the reads that found it and without the transaction's own begin and end (psql -1 has its own).
QString replayable(const QStringList& statements)
{
    QString script;
    for (const QString& statement : statements) {
        const QString head = statement.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        if (head == QLatin1String("select") || head == QLatin1String("begin") || head == QLatin1String("commit")
            || head == QLatin1String("rollback"))
            continue;
        script += statement.trimmed();
        if (!script.endsWith(QLatin1Char(';')))
            script += QLatin1Char(';');
        script += QLatin1Char('\n');
    }
    return script;
}

struct EnableRun
{
    double ms = 0;
    QString script;
    int statements = 0;
};

EnableRun enable(PgConnection& c)
{
    EnableRun run;
    QStringList sent;
    const QMetaObject::Connection tracing =
        QObject::connect(&SqlTrace::instance(), &SqlTrace::traced, [&sent](const SqlTraceEvent& e) {
            if (e.kind == SqlTraceEvent::Statement)
                sent << e.text;
        });
    QElapsedTimer clock;
    clock.start();
    EnableCodeControl(c, kSchema, c.params().user);
    run.ms = clock.nsecsElapsed() / 1e6;
    QObject::disconnect(tracing);
    run.statements = int(sent.size());
    run.script = replayable(sent);
    return run;
}

std::unique_ptr<TFnewSchema> workspace(const QString& database)
{
    const PgConnectionParams p = serverParams(database);
    auto window = std::make_unique<TFnewSchema>();
    window->SchemaName = kSchema;
    window->Connect(kSchema, database, p.host, p.password, p.user, QStringLiteral("UTF8"), QString(), p.port);
    window->resize(1400, 900);
    window->show();
    QApplication::processEvents();
    // The first showing of each page loads it: not measured.
    for (TBrowserKind kind : {bkView, bkFunction, bkTgFunction, bkTrigger}) {
        window->pcBrowser->setCurrentWidget(window->browserPage(kind));
        QApplication::processEvents();
    }
    return window;
}

double reloadLists(TFnewSchema& window)
{
    QElapsedTimer clock;
    clock.start();
    window.LoadViews();
    window.LoadFunctions();
    window.LoadTriggerFunctions();
    window.LoadTriggers();
    QApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchOptions options{5};
    if (!readBenchOptions(argc, argv, options))
        return 2;
    const int repeat = options.repeat;
    if (!serverNamed())
        return 2;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_codecontrol"));
    FailingPrompts prompts;
    Prompts::install(&prompts);
    FilterSettings = TFilterSettings{};
    FilterSettings.TriggerAllEvent = true;
    sql_assistant = false;

    std::vector<double> enabling, replaying, off, on;
    int statements = 0;
    int pages[2][4] = {};
    try {
        ensureDatabase(database);
        createSchema(database);
        PgConnection c = codeControlConnection(database);
        turnOff(c);
        for (int r = 0; r < repeat; ++r) {
            std::fprintf(stderr, "enable, run %d of %d\n", r + 1, repeat);
            const EnableRun run = enable(c);
            enabling.push_back(run.ms);
            statements = run.statements;
            turnOff(c);
            replaying.push_back(psqlRun(database, run.script));
            turnOff(c);
        }

        const std::unique_ptr<TFnewSchema> plain = workspace(database);
        EnableCodeControl(c, kSchema, c.params().user);
        const std::unique_ptr<TFnewSchema> controlled = workspace(database);
        if (controlled->CodeControlActive != 1 || plain->CodeControlActive != 0) {
            std::fprintf(stderr, "code control is not on in the second window only\n");
            return 2;
        }
        for (int r = 0; r < repeat; ++r) {
            std::fprintf(stderr, "lists, run %d of %d\n", r + 1, repeat);
            off.push_back(reloadLists(*plain));
            on.push_back(reloadLists(*controlled));
        }
        int k = 0;
        for (TBrowserKind kind : {bkView, bkFunction, bkTgFunction, bkTrigger}) {
            pages[0][k] = plain->browserPage(kind)->rows().rowCount();
            pages[1][k] = controlled->browserPage(kind)->rows().rowCount();
            ++k;
        }
        turnOff(c);
    } catch (const PgError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    BenchReport report("bench_code_control", repeat);
    report.note(QStringLiteral("rows (views, functions, trigger functions, triggers): off %1 %2 %3 %4, on %5 %6 %7 %8; "
                               "Enable sent %9 statements")
                    .arg(pages[0][0]).arg(pages[0][1]).arg(pages[0][2]).arg(pages[0][3])
                    .arg(pages[1][0]).arg(pages[1][1]).arg(pages[1][2]).arg(pages[1][3])
                    .arg(statements)
                    .toStdString());
    report.measure("four lists reloaded, code control on", on, "the same, code control off", off, "ms",
                   BenchGoal::atMost(1.3));
    report.measure("Enable", enabling, "psql -1 -f, the statements it sent", replaying, "ms", BenchGoal::atMost(1.5));
    return report.finish();
}
