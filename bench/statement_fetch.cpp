// How fast the SQL tab's result grid shows a large result, next to psql and to bare libpq
// programs in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_statement_fetch [--repeat R] [N ...]      (default N: 1000000 10000000)
//
// Each N reads the table bench_fetch_N (g int, m text, t timestamptz; N rows), made on the
// first run in the database KORVALDE_BENCH_DATABASE (else "korvalde_bench_fetch") and kept: the
// first rows of a real table scan come as soon as the scan starts, where generate_series would
// build the whole result on the server first and the figure would time the server. The
// statement is  select g, m, t from bench_fetch_N.  Per repeat, taking turns:
//   - psql -X -c into /dev/null: wall time and peak resident memory of the psql process;
//   - psql with \set FETCH_COUNT 500, in a session that has answered a first query: the time
//     from sending the statement until its first batch comes out;
//   - a bare libpq reader (single-row mode, doing nothing with the rows), connected and warmed
//     the same way: the time from sending the statement until its last row;
//   - a libpq program that holds the whole result (PQexec): its peak resident memory;
//   - a child copy of this program that opens an SQL tab offscreen, runs the statement with
//     F9's routine and then moves to the last row with the navigator: the time until the
//     window's repaint that painted the first rows into the grid has ended (every widget that
//     pass paints, the row numbers too, is on screen together; whatever the run does after
//     that is not counted), the time until every row has been read and the last row is current
//     (both from the start of the run), and the peak resident memory of that process;
//     then, in the same tab that still holds every row, the same statement again (F9): the
//     time until its first rows are painted, next to the first run's.
// The server is the one named by KORVALDE_TEST_HOST, _PORT, _SUPERUSER and _SUPERPASSWORD (what
// scripts/test-server prints).

#include "platform/pg/PgConnection.h"
#include "BenchProcess.h"
#include "BenchReport.h"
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

#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>


namespace {

QString benchDatabase()
{
    return env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_fetch"));
}

QString fetchTable(long long n)
{
    return QStringLiteral("bench_fetch_%1").arg(n);
}

QString fetchStatement(long long n)
{
    return QStringLiteral("select g, m, t from %1").arg(fetchTable(n));
}

// The table of n rows, made once: unlogged (nothing here needs it to survive a crash), frozen
// and analysed, so that no read of it sets hint bits or plans blind.
bool ensureFetchTable(long long n)
{
    try {
        ensureDatabase(benchDatabase());
        PgConnection c;
        c.open(serverParams(benchDatabase()));
        if (c.query(QStringLiteral("select to_regclass(:t) is not null"), {{QStringLiteral("t"), fetchTable(n)}})
                .value(0, 0)
            == QLatin1String("t"))
            return true;
        std::fprintf(stderr, "  making %s (%lld rows)\n", qPrintable(fetchTable(n)), n);
        c.exec(QStringLiteral("create unlogged table %1 as select g, md5(g::text) as m, "
                              "timestamptz '2024-01-01' + g * interval '1 second' as t "
                              "from generate_series(1, %2) g")
                   .arg(fetchTable(n))
                   .arg(n),
               {}, PgConnection::Mode::Raw);
        c.exec(QStringLiteral("vacuum (freeze, analyze) %1").arg(fetchTable(n)), {}, PgConnection::Mode::OutsideTransaction);
        return true;
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot make the table: %s\n", qPrintable(e.text()));
        return false;
    }
}

PGconn* connectLibpq()
{
    const PgConnectionParams p = serverParams(benchDatabase());
    const QByteArray host = p.host.toUtf8(), port = QByteArray::number(p.port), user = p.user.toUtf8(),
                     password = p.password.toUtf8(), database = p.database.toUtf8();
    const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.constData(), password.constData(),
                            database.constData(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    PQclear(PQexec(conn, "select 1"));
    return conn;
}

// The bare reader: single-row mode, each row dropped as it comes. Prints "ms rows".
int libpqStream(long long n)
{
    PGconn* conn = connectLibpq();
    if (!conn)
        return 2;
    const double start = nowMs();
    if (!PQsendQuery(conn, fetchStatement(n).toUtf8().constData()) || !PQsetSingleRowMode(conn))
        return 2;
    long long rows = 0;
    bool ok = true;
    while (PGresult* r = PQgetResult(conn)) {
        const auto status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE)
            ++rows;
        else if (status != PGRES_TUPLES_OK)
            ok = false;
        PQclear(r);
    }
    const double ms = nowMs() - start;
    PQfinish(conn);
    std::printf("%.1f %lld\n", ms, rows);
    return ok && rows == n ? 0 : 2;
}

// The program that holds the whole result, for its peak memory. Prints its row count.
int libpqHold(long long n)
{
    PGconn* conn = connectLibpq();
    if (!conn)
        return 2;
    PGresult* r = PQexec(conn, fetchStatement(n).toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == n;
    std::printf("%d\n", PQntuples(r));
    PQclear(r);
    PQfinish(conn);
    return ok ? 0 : 2;
}

// psql with FETCH_COUNT 500 in a session that has answered a first query: the time from
// sending the statement until the first bytes of its first batch come out. psql is stopped
// then: the rest of the result is not what is measured.
double psqlFirstBatch(long long n)
{
    const PgConnectionParams p = serverParams(benchDatabase());
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        setenv("PGPASSWORD", p.password.toUtf8().constData(), 1);
        const std::string host = p.host.toStdString(), port = std::to_string(p.port), user = p.user.toStdString(),
                          db = p.database.toStdString();
        execlp("psql", "psql", "-X", "-q", "-A", "-t", "-h", host.c_str(), "-p", port.c_str(), "-U", user.c_str(),
               "-d", db.c_str(), (char*)nullptr);
        std::_Exit(127);
    }
    close(in[0]);
    close(out[1]);
    const auto say = [&](const std::string& text) { return write(in[1], text.data(), text.size()) == ssize_t(text.size()); };
    std::string seen;
    char buffer[65536];
    say("\\set FETCH_COUNT 500\nselect 'ready';\n");
    pollfd waitFor{out[0], POLLIN, 0};
    while (seen.find("ready\n") == std::string::npos && poll(&waitFor, 1, 20000) > 0) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen.append(buffer, size_t(got));
    }
    double ms = -1;
    if (seen.find("ready\n") != std::string::npos) {
        const double start = nowMs();
        say(fetchStatement(n).toStdString() + ";\n");
        if (poll(&waitFor, 1, 600000) > 0 && read(out[0], buffer, sizeof buffer) > 0)
            ms = nowMs() - start;
    }
    kill(pid, SIGKILL);
    close(in[1]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}


// The end of the window's next repaint pass in which the grid painted rows: the pass paints
// every widget that needs it (the grid's cells, its row numbers, the navigator) and only then
// puts the window on screen, so the user sees the rows when the pass ends, not when the grid's
// own paint does. What the run does after that (the grid's edit plan, the status line) is not
// counted.
class PaintClock : public QObject
{
public:
    PaintClock(TSqlTab* tab) : m_tab(tab) {}
    void arm()
    {
        m_painted = -1;
        m_rowsPainted = false;
        m_tab->grid->viewport()->installEventFilter(this);
        m_tab->window()->installEventFilter(this);
    }
    // Serves the events until the pass came (or 60 s went by); -1 when it never came.
    double wait()
    {
        QElapsedTimer limit;
        limit.start();
        while (m_painted < 0 && limit.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_painted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_tab->grid->viewport()) {
            if (event->type() == QEvent::Paint && m_tab->dataSource->rowCount() > 0)
                m_rowsPainted = true;
            return false;
        }
        if (event->type() != QEvent::UpdateRequest || m_inPass)
            return false;
        // The pass itself first, then the clock.
        m_inPass = true;
        QCoreApplication::sendEvent(watched, event);
        m_inPass = false;
        if (m_rowsPainted) {
            m_painted = nowMs();
            m_tab->grid->viewport()->removeEventFilter(this);
            watched->removeEventFilter(this);
        }
        return true;
    }

private:
    TSqlTab* m_tab;
    double m_painted = -1;
    bool m_rowsPainted = false;
    bool m_inPass = false;
};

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
    params.database = benchDatabase();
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
    tab->editor->setText(fetchStatement(n));
    // As in the workbench when F9 is pressed: the typed text is painted, and the window's
    // connection has already served the browser pages.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    connection.query(QStringLiteral("select 1"));

    PaintClock painted(tab);
    painted.arm();
    const double start = nowMs();
    tabs.ExecuteStatement(false);
    const double first = painted.wait() - start;
    if (tab->dataSource->rowCount() == 0 || first < 0) {
        std::fprintf(stderr, "no rows in the grid after the run\n");
        return 2;
    }

    tab->navLast->trigger();
    QApplication::processEvents();
    tab->grid->viewport()->repaint();
    const double all = nowMs() - start;
    const long long last = static_cast<long long>(tab->currentRecord());

    // The same statement again while the tab still holds every row of the first run.
    painted.arm();
    const double again = nowMs();
    tabs.ExecuteStatement(false);
    const double rerun = painted.wait() - again;
    std::printf("%.1f %.1f %lld %.1f\n", first, all, last, rerun);
    std::fflush(stdout);
    return last == n && tab->dataSource->rowCount() > 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child")
        return child(argc, argv, std::atoll(argv[2]));
    if (argc >= 3 && std::string(argv[1]) == "--libpq-stream")
        return libpqStream(std::atoll(argv[2]));
    if (argc >= 3 && std::string(argv[1]) == "--libpq-hold")
        return libpqHold(std::atoll(argv[2]));

    const BenchArgs args = benchArgs(argc, argv, {1000000, 10000000});
    const int repeat = args.repeat;
    const std::vector<long long>& sizes = args.sizes;
    if (!serverNamed())
        return 2;
    for (const long long n : sizes)
        if (!ensureFetchTable(n))
            return 2;

    const PgConnectionParams server = serverParams(benchDatabase());
    const QByteArray password = server.password.toUtf8();
    const std::string me = selfPath(argv[0]);

    BenchReport report("bench_statement_fetch", repeat);
    for (const long long n : sizes) {
        std::vector<double> psqlMs, psqlKb, psqlFirst, streamMs, holdKb, firstMs, allMs, peakKb, rerunMs;
        for (int r = 0; r < repeat; ++r) {
            const Measure p = runProcess({"psql", "-X", "-q", "-h", server.host.toStdString(), "-p",
                                          std::to_string(server.port), "-U", server.user.toStdString(), "-d",
                                          server.database.toStdString(), "-c", fetchStatement(n).toStdString()},
                                         false, password.constData());
            const double batch = psqlFirstBatch(n);
            const Measure stream = runProcess({me, "--libpq-stream", std::to_string(n)}, true, nullptr);
            const Measure hold = runProcess({me, "--libpq-hold", std::to_string(n)}, true, nullptr);
            const Measure k = runProcess({me, "--child", std::to_string(n)}, true, nullptr);
            double first = 0, all = 0, rerun = 0, streamed = 0;
            long long last = 0, streamedRows = 0;
            if (!p.ok || batch < 0 || !stream.ok || !hold.ok || !k.ok
                || std::sscanf(k.out.c_str(), "%lf %lf %lld %lf", &first, &all, &last, &rerun) != 4
                || std::sscanf(stream.out.c_str(), "%lf %lld", &streamed, &streamedRows) != 2) {
                std::fprintf(stderr, "run for %lld rows failed (psql %s, psql first batch %s, libpq reader %s, "
                                     "libpq holder %s, grid %s)\n",
                             n, p.ok ? "ok" : "failed", batch >= 0 ? "ok" : "failed", stream.ok ? "ok" : "failed",
                             hold.ok ? "ok" : "failed", k.ok ? "ok" : "failed");
                return 1;
            }
            psqlMs.push_back(p.ms);
            psqlKb.push_back(double(p.maxRssKb) / 1024);
            psqlFirst.push_back(batch);
            streamMs.push_back(streamed);
            holdKb.push_back(double(hold.maxRssKb) / 1024);
            firstMs.push_back(first);
            allMs.push_back(all);
            peakKb.push_back(double(k.maxRssKb) / 1024);
            rerunMs.push_back(rerun);
        }
        const std::string rows = std::to_string(n) + " rows";
        report.measure(rows + ", first 500 rows", firstMs, "psql FETCH_COUNT 500, first batch", psqlFirst, "ms",
                       BenchGoal::atMost(1.2));
        report.measure(rows + ", first 500 rows", firstMs, "psql, whole read", psqlMs, "ms",
                       BenchGoal::below(1.0 / 50, "< 1/50"));
        report.measure(rows + ", all rows", allMs, "bare libpq reader (single-row mode)", streamMs, "ms",
                       BenchGoal::atMost(1.1));
        report.measure(rows + ", all rows", allMs, "psql, whole read", psqlMs, "ms", BenchGoal::atMost(1.2));
        report.measure(rows + ", peak memory", peakKb, "libpq program holding the whole result", holdKb, "MB",
                       BenchGoal::atMost(1.2));
        report.measure(rows + ", peak memory", peakKb, "psql, whole read", psqlKb, "MB", BenchGoal::atMost(1.5));
        report.measure(rows + ", re-run's first rows", rerunMs, "first run's first rows", firstMs, "ms",
                       BenchGoal::atMost(1.2));
    }
    return report.finish();
}
