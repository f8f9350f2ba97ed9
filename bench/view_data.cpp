// How fast the view editor's Data page shows the first rows of a large view, next to psql
// reading the whole view in the same run, and how memory grows as the user scrolls.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_view_data [--repeat R] [N]      (default N: 10000000)
//
// It creates the view  select g, md5 from bench_view_rows.rows_N  in a schema of its own, over
// a table of N rows (g, md5(g::text)) made on the first run and kept. R times (default 3) it
// times  psql -X -c "select * from <view>"  into /dev/null, then opens the view editor offscreen
// on the view, visits its Data page and times the first rows painted. In the last editor it
// then drags the grid's scroll bar to its end ten times, as a user reading down the rows does,
// noting the rows read and the resident memory after each step; each step must read further.
// The server is the one named by KORVALDE_TEST_HOST, _PORT, _SUPERUSER and _SUPERPASSWORD; the
// database is KORVALDE_BENCH_DATABASE, else "korvalde_bench_view" (made when missing).

#include "BenchReport.h"
#include "BenchServer.h"
#include "FailingPrompts.h"
#include "editors/uView.h"
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"

#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class BenchHost : public TEditorHost
{
public:
    BenchHost(PgConnection& c, QString schema) : m_connection(c), m_schema(std::move(schema)) {}
    PgConnection& HostConnection() override { return m_connection; }
    QString HostSchema() const override { return m_schema; }
    QString HostDatabase() const override { return {}; }
    QStringList HostTableNames() const override { return {}; }
    void ReloadBrowserPage(TBrowserKind) override {}
    QWidget* HostWindow() override { return &m_window; }

private:
    PgConnection& m_connection;
    QString m_schema;
    QWidget m_window;
};

} // namespace

int main(int argc, char** argv)
{
    const BenchArgs args = benchArgs(argc, argv, {10000000});
    const int repeat = args.repeat;
    const long long n = args.sizes.back();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FailingPrompts prompts;
    Prompts::install(&prompts);
    EditorOptions.LimitRowStatement = 500;
    if (!serverNamed())
        return 2;

    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_view"));
    PgConnection connection;
    try {
        ensureDatabase(database);
        connection.open(serverParams(database));
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(e.text()));
        return 2;
    }
    // The view reads a table, kept from run to run: a scan's first rows come as soon as it
    // starts, where generate_series builds its whole result on the server before the first row
    // and the figure would time the server.
    const QString rows = QStringLiteral("bench_view_rows.rows_%1").arg(n);
    try {
        if (connection.query(QStringLiteral("select to_regclass(:t) is not null"), {{QStringLiteral("t"), rows}})
                .value(0, 0)
            != QLatin1String("t")) {
            std::fprintf(stderr, "  making %s (%lld rows)\n", qPrintable(rows), n);
            connection.exec(QStringLiteral("create schema if not exists bench_view_rows; create unlogged table %1 as "
                                           "select g, md5(g::text) from generate_series(1, %2) g")
                                .arg(rows)
                                .arg(n),
                            {}, PgConnection::Mode::Raw);
            connection.exec(QStringLiteral("vacuum (freeze, analyze) %1").arg(rows), {},
                            PgConnection::Mode::OutsideTransaction);
        }
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot make the table: %s\n", qPrintable(e.text()));
        return 2;
    }
    const QString schema = QStringLiteral("bench_view_data");
    connection.exec(QStringLiteral("drop schema if exists %1 cascade; create schema %1;"
                                   " create view %1.v as select g, md5 from %2")
                        .arg(schema, rows),
                    {}, PgConnection::Mode::Raw);

    const PgConnectionParams p = serverParams(database);
    BenchReport report("bench_view_data", repeat);
    std::vector<double> psqlMs, firstMs;
    std::vector<int> readAfter;
    std::vector<long> residentAfter;
    long before = 0;
    for (int r = 0; r < repeat; ++r) {
        QProcess psql;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), p.password);
        psql.setProcessEnvironment(environment);
        psql.setStandardOutputFile(QProcess::nullDevice());
        const double psqlStart = nowMs();
        psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), p.host,
                                            QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"), p.user,
                                            QStringLiteral("-d"), database, QStringLiteral("-c"),
                                            QStringLiteral("select * from %1.v").arg(schema)});
        if (!psql.waitForFinished(-1) || psql.exitCode() != 0) {
            std::fprintf(stderr, "psql failed\n");
            return 1;
        }
        psqlMs.push_back(nowMs() - psqlStart);

        connection.setAutoCommit(false);
        BenchHost host(connection, schema);
        TEditorTarget target;
        target.schema = schema;
        target.name = QStringLiteral("v");
        target.mode = EditorModeEdit;
        auto* view = dynamic_cast<TFview*>(OpenWindow(bkView, TWindowRole::Editor, target, host));
        if (!view)
            return 1;
        view->resize(1000, 700);
        view->show();
        QApplication::processEvents();
        before = residentKb();
        const double start = nowMs();
        view->pcProperties->setCurrentWidget(view->findChild<QWidget*>(QStringLiteral("tsData")));
        QApplication::processEvents();
        view->dbData->viewport()->repaint();
        firstMs.push_back(nowMs() - start);

        if (r == repeat - 1) {
            // The user drags the scroll bar to its end: the grid asks for more rows there.
            QScrollBar* bar = view->dbData->verticalScrollBar();
            for (int step = 1; step <= 10; ++step) {
                QApplication::processEvents(); // the grid lays out the rows read so far
                bar->triggerAction(QAbstractSlider::SliderToMaximum);
                QApplication::processEvents();
                view->dbData->viewport()->repaint();
                readAfter.push_back(view->dbData->model()->rowCount());
                residentAfter.push_back(residentKb());
            }
        }
        view->Modified = false;
        delete view;
        connection.rollback();
        connection.setAutoCommit(true);
    }
    report.measure(QStringLiteral("%1 rows, first rows on the Data page").arg(n).toStdString(), firstMs,
                   "psql, whole read", psqlMs, "ms", BenchGoal::below(1.0 / 50, "< 1/50"));
    report.note(QStringLiteral("resident memory before the Data page: %1 KB").arg(before).toStdString());
    bool further = true;
    int previous = 0;
    for (size_t i = 0; i < readAfter.size(); ++i) {
        further = further && readAfter[i] > previous;
        report.note(QStringLiteral("after scroll %1: %2 rows read, %3 KB resident (+%4 KB)")
                        .arg(i + 1, 2)
                        .arg(readAfter[i], 7)
                        .arg(residentAfter[i])
                        .arg(residentAfter[i] - before)
                        .toStdString());
        previous = readAfter[i];
    }
    report.check("each scroll to the end reads further", further,
                 QStringLiteral("%1 rows read after %2 steps").arg(previous).arg(readAfter.size()).toStdString());
    connection.exec(QStringLiteral("drop schema %1 cascade").arg(schema), {}, PgConnection::Mode::Raw);
    return report.finish();
}
