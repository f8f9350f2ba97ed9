// How fast the SQL tab's result grid shows a large result, next to psql in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_statement_fetch [--repeat R] [N ...]      (default N: 1000000 10000000)
//
// For each N it runs  select g, md5(g::text), now() from generate_series(1, N) g
//   - with psql -X -c into /dev/null: wall time and peak resident memory of the psql process;
//   - in a child copy of this program that opens an SQL tab offscreen, runs the statement with
//     F9's routine and then moves to the last row with the navigator: the time until the first
//     rows are painted in the grid, the time until every row has been read and the last row is
//     current (both from the start of the run), and the peak resident memory of that process;
//   - then, in the same tab that still holds every row, the same statement again (F9): the time
//     until its first rows are painted, next to the first run's.
// The server is the one named by KORVALDE_TEST_HOST, _PORT, _SUPERUSER and _SUPERPASSWORD (what
// scripts/test-server prints); the database is KORVALDE_BENCH_DATABASE, else "postgres".

#include "platform/pg/PgConnection.h"
#include "BenchProcess.h"
#include "BenchServer.h"
#include "FailingPrompts.h"
#include "platform/ui/Prompts.h"
#include "common/uParametros.h"
#include "workspace/uSqlTab.h"
#include "common/uSqlTabResultModel.h"
#include "workspace/uSqlTabs.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>


namespace {

// The child: one SQL tab, one run, then the last row, then the same run again. Prints
// "first_ms all_ms rows rerun_ms".
int child(int argc, char** argv, long long n)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FailingPrompts prompts;
    Prompts::install(&prompts);

    PgConnectionParams params;
    params.host = env("KORVALDE_TEST_HOST");
    params.port = env("KORVALDE_TEST_PORT").toInt();
    params.user = env("KORVALDE_TEST_SUPERUSER");
    params.password = env("KORVALDE_TEST_SUPERPASSWORD");
    params.database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("postgres"));
    PgConnection connection;
    try {
        connection.open(params);
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(e.text()));
        return 2;
    }

    QWidget window;
    auto* pcScript = new QTabWidget(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(pcScript);
    TSqlTabs tabs(pcScript, connection, &window);
    TSqlTab* tab = tabs.AddSqlTab();
    window.resize(1400, 900);
    window.show();
    tab->editor->setText(gridStatementFor(n));
    // As in the workbench when F9 is pressed: the typed text is painted, and the window's
    // connection has already served the browser pages.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    connection.query(QStringLiteral("select 1"));

    const double start = nowMs();
    tabs.ExecuteStatement(false);
    QApplication::processEvents();
    tab->grid->viewport()->repaint();
    const double first = nowMs() - start;
    if (tab->dataSource->rowCount() == 0) {
        std::fprintf(stderr, "no rows in the grid after the run\n");
        return 2;
    }

    tab->navLast->trigger();
    QApplication::processEvents();
    tab->grid->viewport()->repaint();
    const double all = nowMs() - start;
    const long long last = static_cast<long long>(tab->currentRecord());

    // The same statement again while the tab still holds every row of the first run.
    const double again = nowMs();
    tabs.ExecuteStatement(false);
    QApplication::processEvents();
    tab->grid->viewport()->repaint();
    const double rerun = nowMs() - again;
    std::printf("%.1f %.1f %lld %.1f\n", first, all, last, rerun);
    std::fflush(stdout);
    return last == n && tab->dataSource->rowCount() > 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child")
        return child(argc, argv, std::atoll(argv[2]));

    int repeat = 1;
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::atoll(argv[i]));
    }
    if (sizes.empty())
        sizes = {1000000, 10000000};

    const QString host = env("KORVALDE_TEST_HOST");
    const QString port = env("KORVALDE_TEST_PORT");
    const QString user = env("KORVALDE_TEST_SUPERUSER");
    const QByteArray password = qgetenv("KORVALDE_TEST_SUPERPASSWORD");
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("postgres"));
    if (host.isEmpty() || port.isEmpty() || user.isEmpty()) {
        std::fprintf(stderr, "set KORVALDE_TEST_HOST, _PORT, _SUPERUSER and _SUPERPASSWORD "
                             "(scripts/test-server start prints them)\n");
        return 2;
    }
    const std::string me = selfPath(argv[0]);

    std::printf("%-10s %10s %10s | %10s %10s %10s %10s | %9s %9s %9s %9s\n", "rows", "psql ms", "psql MB",
                "first ms", "all ms", "peak MB", "rerun ms", "first/ps", "all/ps", "peak/ps", "re/first");
    bool met = true;
    for (const long long n : sizes) {
        std::vector<double> psqlMs, psqlKb, firstMs, allMs, peakKb, rerunMs;
        for (int r = 0; r < repeat; ++r) {
            const Measure p = runProcess({"psql", "-X", "-q", "-h", host.toStdString(), "-p", port.toStdString(), "-U",
                                          user.toStdString(), "-d", database.toStdString(), "-c",
                                          gridStatementFor(n).toStdString()},
                                         false, password.constData());
            const Measure k = runProcess({me, "--child", std::to_string(n)}, true, nullptr);
            double first = 0, all = 0, rerun = 0;
            long long last = 0;
            if (!p.ok || !k.ok || std::sscanf(k.out.c_str(), "%lf %lf %lld %lf", &first, &all, &last, &rerun) != 4) {
                std::fprintf(stderr, "run for %lld rows failed (psql %s, grid %s)\n", n, p.ok ? "ok" : "failed",
                             k.ok ? "ok" : "failed");
                return 1;
            }
            psqlMs.push_back(p.ms);
            psqlKb.push_back(double(p.maxRssKb));
            firstMs.push_back(first);
            allMs.push_back(all);
            peakKb.push_back(double(k.maxRssKb));
            rerunMs.push_back(rerun);
        }
        const double ps = median(psqlMs), pk = median(psqlKb), f = median(firstMs), a = median(allMs),
                     k = median(peakKb), re = median(rerunMs);
        std::printf("%-10lld %10.0f %10.1f | %10.1f %10.0f %10.1f %10.1f | %9.4f %9.3f %9.3f %9.3f\n", n, ps,
                    pk / 1024, f, a, k / 1024, re, f / ps, a / ps, k / pk, re / f);
        met = met && f / ps < 1.0 / 50 && a / ps <= 1.2 && k / pk <= 1.5 && re / f <= 1.2;
    }
    std::printf("goals (first < 1/50, all <= 1.2, peak <= 1.5 of psql; re-run's first rows <= 1.2 of the "
                "first run's): %s\n",
                met ? "met" : "NOT met");
    return 0;
}
