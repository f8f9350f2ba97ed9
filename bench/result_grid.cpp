// What the result grid's Record Count, sort and filter cost on a large result, next to psql in
// the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_result_grid [--repeat R] [N]            (default N: 10000000)
//
// The statement is  select g, md5(g::text), now() from generate_series(1, N) g. psql -X -c runs it
// into /dev/null plainly, with "order by 2", with "order by 1 desc" and with the filter's where
// clause: wall time and peak resident memory of each psql. Each grid figure comes from a child
// copy of this program that opens an SQL tab offscreen and runs the statement with F9's routine:
//   count       Record Count (every row read and counted), from the start of the run;
//   sort2       the title of column 2 sorted ascending, until the first sorted rows are painted;
//   sort1d      column 1 sorted descending, the same;
//   filter      the filter  md5 like 'a%' and g > 100: until its first matches are painted, and
//               until Record Count has counted every match;
// each with the child's peak resident memory. The goals of Record Count and of the filter's count
// stand on psql's plain run, which reads every row as the design's count does; psql's
// "select count(*)" and the same WHERE counted by the server are printed beside them, for
// comparison and without a goal. Then Export to Excel of 100,000 and of 1,000,000
// rows (every row read first): the export's time and how far it raised the child's peak.
// The server is the one named by KORVALDE_TEST_HOST, _PORT, _SUPERUSER and _SUPERPASSWORD; the
// database is KORVALDE_BENCH_DATABASE, else "postgres".

#include "BenchProcess.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "FailingPrompts.h"
#include "platform/pg/PgConnection.h"
#include "platform/ui/Prompts.h"
#include "workspace/uGridExport.h"
#include "workspace/uSqlTab.h"
#include "common/uSqlTabResultModel.h"
#include "workspace/uSqlTabs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>


namespace {

const char* const kFilter = "md5 like 'a%' and g > 100";

// Record Count's message goes nowhere: the figure is the point.
class QuietPrompts : public FailingPrompts
{
public:
    void information(const QString&, QWidget*) override {}
};

// One SQL tab, one run, then one operation. Prints "ms [ms2] rows".
int child(int argc, char** argv, const std::string& what, long long n)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);

    PgConnection connection;
    try {
        connection.open(serverParams(env("KORVALDE_BENCH_DATABASE", QStringLiteral("postgres"))));
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(e.text()));
        return 2;
    }
    QWidget window;
    auto* pcScript = new QTabWidget(&window);
    (new QVBoxLayout(&window))->addWidget(pcScript);
    TSqlTabs tabs(pcScript, connection, &window);
    TSqlTab* tab = tabs.AddSqlTab();
    window.resize(1400, 900);
    window.show();
    tab->editor->setText(gridStatementFor(n));
    QApplication::processEvents();
    auto paint = [&] {
        QApplication::processEvents();
        tab->grid->viewport()->repaint();
    };

    const double start = nowMs();
    tabs.ExecuteStatement(false);
    paint();
    double ms = 0, ms2 = 0;
    if (what == "count") {
        tabs.RecordCount1Click();
        ms = nowMs() - start;
    } else if (what == "sort2" || what == "sort1d") {
        const double t = nowMs();
        if (what == "sort2")
            tabs.SortResultGrid(QStringLiteral("md5"), QStringLiteral("stAscending"));
        else
            tabs.SortResultGrid(QStringLiteral("g"), QStringLiteral("stDescending"));
        paint();
        ms = nowMs() - start;
        ms2 = nowMs() - t;
    } else if (what == "filter") {
        const QString reason = tabs.ApplyResultFilter(QString::fromLatin1(kFilter));
        if (!reason.isEmpty()) {
            std::fprintf(stderr, "filter: %s\n", qPrintable(reason));
            return 2;
        }
        paint();
        ms = nowMs() - start;
        tabs.RecordCount1Click();
        ms2 = nowMs() - start;
    } else if (what == "xlsx") {
        // Every row read first, as Export to Excel does; then the export alone is measured:
        // its time, and how far it raised this process's peak.
        tabs.RecordCount1Click();
        QTemporaryDir dir;
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const double t = nowMs();
        QString error;
        if (!ExportGridToXlsx(*tab->dataSource, dir.filePath(QStringLiteral("grid.xlsx")), &error)) {
            std::fprintf(stderr, "export: %s\n", qPrintable(error));
            return 2;
        }
        ms = nowMs() - t;
        getrusage(RUSAGE_SELF, &after);
        ms2 = double(after.ru_maxrss - before.ru_maxrss) / 1024;
    }
    std::printf("%.1f %.1f %d\n", ms, ms2, tab->dataSource->rowCount());
    std::fflush(stdout);
    return tab->dataSource->rowCount() > 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--child")
        return child(argc, argv, argv[2], std::atoll(argv[3]));

    const BenchArgs args = benchArgs(argc, argv, {10000000});
    const int repeat = args.repeat;
    const long long n = args.sizes.back();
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

    auto psql = [&](const QString& sql) {
        return runProcess({"psql", "-X", "-q", "-h", host.toStdString(), "-p", port.toStdString(), "-U",
                           user.toStdString(), "-d", database.toStdString(), "-c", sql.toStdString()},
                          false, password.constData());
    };
    auto grid = [&](const char* what, double* ms, double* ms2, long long rowsRun = 0) {
        const Measure k = runProcess({me, "--child", what, std::to_string(rowsRun ? rowsRun : n)}, true, nullptr);
        int rows = 0;
        if (!k.ok || std::sscanf(k.out.c_str(), "%lf %lf %d", ms, ms2, &rows) != 3) {
            std::fprintf(stderr, "grid run %s failed\n", what);
            std::exit(1);
        }
        return k;
    };

    struct Row
    {
        const char* name;
        QString psqlSql;
        const char* child;
        std::vector<double> psqlMs, psqlKb, gridMs, gridMs2, gridKb;
    };
    const QString plain = gridStatementFor(n);
    std::vector<Row> rows = {
        {"count", plain, "count", {}, {}, {}, {}, {}},
        {"sort col 2 asc", plain + QStringLiteral(" order by 2"), "sort2", {}, {}, {}, {}, {}},
        {"sort col 1 desc", plain + QStringLiteral(" order by 1 desc"), "sort1d", {}, {}, {}, {}, {}},
        {"filter", QStringLiteral("select * from (%1) s where %2").arg(plain, QString::fromLatin1(kFilter)), "filter",
         {}, {}, {}, {}, {}},
    };
    const QString countStar = QStringLiteral("select count(*) from (%1) s").arg(plain);
    const QString countWhere = QStringLiteral("select count(*) from (%1) s where %2").arg(plain, QString::fromLatin1(kFilter));
    std::vector<double> countStarMs, countWhereMs;
    for (int r = 0; r < repeat; ++r) {
        for (Row& row : rows) {
            const Measure p = psql(row.psqlSql);
            if (!p.ok) {
                std::fprintf(stderr, "psql failed for %s\n", row.name);
                return 1;
            }
            double ms = 0, ms2 = 0;
            const Measure k = grid(row.child, &ms, &ms2);
            row.psqlMs.push_back(p.ms);
            row.psqlKb.push_back(double(p.maxRssKb) / 1024);
            row.gridMs.push_back(ms);
            row.gridMs2.push_back(ms2);
            row.gridKb.push_back(double(k.maxRssKb) / 1024);
        }
        const Measure a = psql(countStar), b = psql(countWhere);
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "psql failed for a count\n");
            return 1;
        }
        countStarMs.push_back(a.ms);
        countWhereMs.push_back(b.ms);
    }
    const Row& count = rows[0];
    const Row& filter = rows[3];
    const std::string of = " (" + std::to_string(n) + " rows)";
    BenchReport report("bench_result_grid", repeat);
    report.measure("Record Count" + of, count.gridMs, "psql, plain run reading every row", count.psqlMs, "ms",
                   BenchGoal::atMost(1.2, "<= 1.2 (the design reads every row)"));
    report.measure("Record Count" + of, count.gridMs, "psql select count(*)", countStarMs, "ms", BenchGoal::none());
    report.measure("Record Count, peak memory", count.gridKb, "psql, plain run", count.psqlKb, "MB",
                   BenchGoal::atMost(1.5));
    for (int i : {1, 2}) {
        const Row& sort = rows[size_t(i)];
        report.measure(std::string(sort.name) + ", first sorted rows", sort.gridMs, "psql order by", sort.psqlMs, "ms",
                       BenchGoal::atMost(1.5));
        report.measure(std::string(sort.name) + ", peak memory", sort.gridKb, "Record Count's peak", count.gridKb, "MB",
                       BenchGoal::atMost(1.15));
    }
    report.measure("filter, first matches", filter.gridMs, "psql, plain run", count.psqlMs, "ms",
                   BenchGoal::below(0.02, "< 0.02"));
    report.measure("filter, Record Count of the matches", filter.gridMs2, "psql, plain run reading every row",
                   count.psqlMs, "ms", BenchGoal::atMost(1.3, "<= 1.3 (the design reads every row)"));
    report.measure("filter, Record Count of the matches", filter.gridMs2, "psql count(*) with the same WHERE",
                   countWhereMs, "ms", BenchGoal::none());

    // Export to Excel streams: what it adds to the peak must not grow with the rows.
    std::vector<double> added[2];
    const long long sizes[2] = {100000, 1000000};
    for (int i = 0; i < 2; ++i) {
        std::vector<double> ms, peak;
        for (int r = 0; r < repeat; ++r) {
            double a = 0, b = 0;
            peak.push_back(double(grid("xlsx", &a, &b, sizes[i]).maxRssKb) / 1024);
            ms.push_back(a);
            added[i].push_back(b);
        }
        report.note(QStringLiteral("xlsx of %1 rows: %2 ms, the export added %3 MB to a peak of %4 MB")
                        .arg(sizes[i])
                        .arg(median(ms), 0, 'f', 0)
                        .arg(median(added[i]), 0, 'f', 1)
                        .arg(median(peak), 0, 'f', 1)
                        .toStdString());
    }
    const double small = median(added[0]), large = median(added[1]);
    report.check("the 1,000,000-row export's added peak within 1.1 of the 100,000-row one's (or under 1 MB)",
                 large <= 1.1 * small || large < 1,
                 QStringLiteral("%1 MB against %2 MB").arg(large, 0, 'f', 1).arg(small, 0, 'f', 1).toStdString());
    return report.finish();
}
