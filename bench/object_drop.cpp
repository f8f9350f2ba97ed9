// How fast the workspace drops many selected objects, next to psql running the same statements
// in one transaction, in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_object_drop [--repeat R]
//
// Each run makes the schema "drop_bench" in the database korvalde_bench_drop
// (KORVALDE_BENCH_DATABASE names another) afresh: 2,000 functions and 2,000 tables shaped as the
// browser benchmark's (a primary key, a check and two more indexes each). Then, R times (default
// 3), taking turns:
//   workspace  a workspace window (offscreen) selects all 2,000 functions, Drop, Commit, then all
//              2,000 tables, Drop, Commit: from the confirmation of each question until its list
//              is reloaded, summed;
//   psql       psql -X -1 -f with the script the apply dialog showed, one run per kind, summed,
//              from the program's start to its end.
// The schema is made again before each measure. It also counts the statements the workspace sent
// besides the drops (SqlTrace): they must not grow with the number of rows.

#include "BenchReport.h"
#include "BenchServer.h"
#include "FailingPrompts.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlTrace.h"
#include "common/uParametros.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QString kSchema = QStringLiteral("drop_bench");
constexpr int kObjects = 2000;

void createSchema(const QString& database)
{
    PgConnection c;
    c.open(serverParams(database));
    c.exec(QStringLiteral("drop schema if exists %1 cascade").arg(kSchema), {}, PgConnection::Mode::Raw);
    c.exec(QStringLiteral("create schema %1").arg(kSchema), {}, PgConnection::Mode::Raw);
    batches(c, "tables", kObjects, 250,
            QStringLiteral("execute format('create table %1.t%2$s (id int primary key, a int, b text, "
                           "c int constraint t%2$s_c_check check (c >= 0))', i); "
                           "execute format('create index t%2$s_a on %1.t%2$s (a)', i); "
                           "execute format('create index t%2$s_b on %1.t%2$s (b)', i);")
                .arg(kSchema, QStringLiteral("%1")));
    batches(c, "functions", kObjects, 500,
            QStringLiteral("execute format('create function %1.f%2$s(x int, y text default null) returns int "
                           "language sql immutable as ''select x + %2$s''', i);")
                .arg(kSchema, QStringLiteral("%1")));
    c.exec(QStringLiteral("analyze"), {}, PgConnection::Mode::Raw);
}

// Answers the drop questions with Yes and notes when; anything else ends the run.
class AnsweringPrompts : public FailingPrompts
{
public:
    Answer question(const QString&, QWidget*, Answer) override
    {
        confirmed.start();
        return Yes;
    }
    QElapsedTimer confirmed;
};

// Presses Commit in the apply dialog as soon as it shows, keeping the script it held.
void commitWhenShown(QString* script)
{
    QTimer::singleShot(0, [script] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            commitWhenShown(script);
            return;
        }
        *script = modal->findChild<QsciScintilla*>(QStringLiteral("meScript"))->text();
        modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
    });
}

struct WorkspaceRun
{
    double ms = 0;
    QStringList scripts;   // what the apply dialog showed, per kind
    int otherStatements = 0; // statements sent besides the drops
};

WorkspaceRun dropInWorkspace(const QString& database, AnsweringPrompts& prompts)
{
    const PgConnectionParams p = serverParams(database);
    TFnewSchema window;
    window.SchemaName = kSchema;
    window.Connect(kSchema, database, p.host, p.password, p.user, QStringLiteral("UTF8"), QString(), p.port);
    window.resize(1400, 900);
    window.show();
    QApplication::processEvents();

    WorkspaceRun run;
    int statements = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &SqlTrace::instance(), &SqlTrace::traced, [&statements](const SqlTraceEvent& e) {
            if (e.kind == SqlTraceEvent::Statement)
                ++statements;
        });
    for (TBrowserKind kind : {bkFunction, bkTable}) {
        TBrowserPage* page = window.browserPage(kind);
        window.pcBrowser->setCurrentWidget(page); // loads the list: not measured
        QApplication::processEvents();
        if (page->rows().rowCount() != kObjects) {
            std::fprintf(stderr, "the list holds %d rows, not %d\n", page->rows().rowCount(), kObjects);
            std::exit(2);
        }
        page->grid()->selectAll();
        statements = 0;
        QString script;
        commitWhenShown(&script);
        window.DropObjects(kind, false);
        QApplication::processEvents(); // the reloaded list is painted
        run.ms += prompts.confirmed.nsecsElapsed() / 1e6;
        if (page->rows().rowCount() != 0) {
            std::fprintf(stderr, "%d rows are left after the drop\n", page->rows().rowCount());
            std::exit(2);
        }
        run.scripts << script;
        run.otherStatements += statements - kObjects;
    }
    QObject::disconnect(counting);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchOptions options{3};
    if (!readBenchOptions(argc, argv, options))
        return 2;
    const int repeat = options.repeat;
    if (!serverNamed())
        return 2;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_drop"));
    AnsweringPrompts prompts;
    Prompts::install(&prompts);
    FilterSettings = TFilterSettings{};
    FilterSettings.TriggerAllEvent = true;
    FilterSettings.RuleAllEvent = true;
    sql_assistant = false;
    Browser_Palette = true;
    GeneralOptions.search_path = false;

    std::vector<double> ours;
    std::vector<double> psql;
    int others = 0;
    try {
        ensureDatabase(database);
        for (int r = 0; r < repeat; ++r) {
            std::fprintf(stderr, "run %d of %d: making the schema\n", r + 1, repeat);
            createSchema(database);
            const WorkspaceRun run = dropInWorkspace(database, prompts);
            ours.push_back(run.ms);
            others = std::max(others, run.otherStatements);
            createSchema(database);
            double raw = 0;
            for (const QString& script : run.scripts)
                raw += psqlRun(database, script);
            psql.push_back(raw);
        }
    } catch (const PgError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    BenchReport report("bench_object_drop", repeat);
    report.note(QStringLiteral("%1 functions, then %1 tables, dropped; %2 statements besides the drops")
                    .arg(kObjects)
                    .arg(others)
                    .toStdString());
    report.measure("workspace, confirmation to reloaded list", ours, "psql -1 -f, the same statements", psql, "ms",
                   BenchGoal::none("none set"));
    return report.finish();
}
