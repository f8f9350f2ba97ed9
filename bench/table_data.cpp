// How fast table data goes out to files and comes back, next to psql's \copy in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_table_data [--rows N] [--repeat R]        (default 1000000 rows, 3 repeats)
//
// It fills bench_table_data with ROWS rows (key, numeric(12,2), text with quotes, separators and
// line breaks, date, timestamptz, boolean; a tenth of the values NULL). Each run, in turn and
// each in a child process so that its peak resident memory is its own:
//   - psql -c "\copy ... to" a file (text, as the export writes delimited text) and
//     "\copy ... from" it into an empty copy: the references;
//   - the text export in the workbench's formats (Execute to a closed file), and its import;
//   - the SQL, XML, Excel 2007 and OpenOffice exports, and the same of the first tenth of the
//     rows, whose peaks the full ones are set beside.
// Every figure is reported (BenchReport) as the median of the repeats with its spread, as a ratio
// to its reference taken in the same repeats, beside its goal, with the load average.
// The server is the one named by KORVALDE_TEST_* (what scripts/test-server prints); the
// database is KORVALDE_BENCH_DATABASE, else "postgres".

#include "BenchServer.h"
#include "platform/export/TableDataTransfer.h"
#include "platform/pg/PgConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Figure
{
    double seconds = 0;
    long peakMb = 0;
    bool ok = false;
};

// Runs work in a child process: its wall time and peak resident memory.
Figure inChild(const std::function<bool()>& work)
{
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {clock.elapsed() / 1000.0, usage.ru_maxrss / 1024, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

bool psql(const QString& database, const QString& command)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PGPASSWORD"), env("KORVALDE_TEST_SUPERPASSWORD"));
    p.setProcessEnvironment(e);
    p.start(psqlProgram(), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), env("KORVALDE_TEST_HOST"),
                            QStringLiteral("-p"), env("KORVALDE_TEST_PORT"), QStringLiteral("-U"),
                            env("KORVALDE_TEST_SUPERUSER"), QStringLiteral("-d"), database, QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "psql: %s\n", p.readAllStandardError().constData());
    return p.exitCode() == 0;
}

// One measure over the repeats; ok while every repeat ran.
struct Series
{
    std::vector<double> values;
    bool ok = true;
    void add(double v, bool fine)
    {
        values.push_back(v);
        ok = ok && fine;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchOptions opts;
    opts.rows = 1000000;
    if (!readBenchOptions(argc, argv, opts))
        return 2;
    const long long rows = opts.rows;
    const int runs = opts.repeat;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("postgres"));
    PgConnection c;
    c.open(serverParams(database));
    std::fprintf(stderr, "filling bench_table_data with %lld rows\n", rows);
    c.exec(QStringLiteral(
               "drop table if exists bench_table_data, bench_table_data_in, bench_table_data_psql;"
               "create table bench_table_data(id bigint primary key, amount numeric(12,2), note text, day date,"
               " at timestamptz, flag boolean);"
               "insert into bench_table_data select g,"
               " case when g % 10 = 1 then null else (g % 100000) / 100.0 end,"
               " case when g % 10 = 2 then null else 'it''s \"quoted\"; a,b' || chr(10) || 'line ' || g end,"
               " case when g % 10 = 3 then null else date '1890-01-01' + (g % 50000) end,"
               " case when g % 10 = 4 then null else timestamptz '2000-01-01 00:00:00+00' + g * interval '1 minute' end,"
               " case when g % 10 = 5 then null else g % 2 = 0 end"
               " from generate_series(1, %1) g;"
               "create table bench_table_data_in (like bench_table_data);"
               "create table bench_table_data_psql (like bench_table_data);")
               .arg(rows),
           {}, PgConnection::Mode::Raw);
    c.close();

    QTemporaryDir dir;
    const TableName source{QStringLiteral("public"), QStringLiteral("bench_table_data")};
    const TableName target{QStringLiteral("public"), QStringLiteral("bench_table_data_in")};
    auto exportTo = [&](ExportFormat format, const QString& file, long long limit) {
        return inChild([&, format, file, limit] {
            PgConnection child;
            child.open(serverParams(database));
            TableName from = source;
            if (limit < rows) {
                child.exec(QStringLiteral("create temporary table part as select * from bench_table_data where id <= %1").arg(limit));
                from = {QStringLiteral("pg_temp"), QStringLiteral("part")};
            }
            ExportOptions options;
            options.schema = target.schema;
            options.table = target.table;
            auto writer = makeTableDataWriter(format, file, options);
            return ExportTableData(child, from, *writer) == limit;
        });
    };

    BenchReport report("table data", runs);
    report.note(QStringLiteral("%1 rows; references: psql \\copy to and from a file of the same table").arg(rows).toStdString());
    const QString copyFile = dir.filePath(QStringLiteral("psql.txt"));
    const QString text = dir.filePath(QStringLiteral("out.txt"));
    const long long tenth = std::max(1LL, rows / 10);
    struct Format
    {
        ExportFormat format;
        const char* name;
        const char* suffix;
        Series seconds, peak, tenthPeak;
    };
    Format formats[] = {{ExportFormat::Sql, "SQL export", "sql", {}, {}, {}},
                        {ExportFormat::Xml, "XML export", "xml", {}, {}, {}},
                        {ExportFormat::Xlsx, "Excel 2007 export", "xlsx", {}, {}, {}},
                        {ExportFormat::Ods, "OpenOffice export", "ods", {}, {}, {}}};
    Series copyTo, copyFrom, textOut, textIn, textPeak, textTenthPeak;
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run + 1, runs);
        // The reference and the figure one after the other, so that both meet the same load.
        const Figure to = inChild([&] { return psql(database, QStringLiteral("\\copy bench_table_data to '%1'").arg(copyFile)); });
        copyTo.add(to.seconds, to.ok);
        const Figure out = exportTo(ExportFormat::Text, text, rows);
        textOut.add(out.seconds, out.ok);
        textPeak.add(double(out.peakMb), out.ok);
        const Figure outTenth = exportTo(ExportFormat::Text, dir.filePath(QStringLiteral("t.txt")), tenth);
        textTenthPeak.add(double(outTenth.peakMb), outTenth.ok);
        psql(database, QStringLiteral("truncate bench_table_data_psql, bench_table_data_in"));
        const Figure from = inChild([&] { return psql(database, QStringLiteral("\\copy bench_table_data_psql from '%1'").arg(copyFile)); });
        copyFrom.add(from.seconds, from.ok);
        const Figure in = inChild([&] {
            PgConnection child;
            child.open(serverParams(database));
            QList<ImportMapping> mapping;
            int i = 0;
            for (const ExportColumn& col : ReadTableColumns(child, target))
                mapping << ImportMapping{col.name, i++};
            auto reader = makeTableDataReader(ImportFormat::Text, text, ImportOptions());
            const ImportOutcome o = ImportTableData(child, target, mapping, *reader, DataFormats());
            if (!o.ok)
                std::fprintf(stderr, "%s\n", qPrintable(o.message));
            return o.ok;
        });
        textIn.add(in.seconds, in.ok);
        for (Format& f : formats) {
            const Figure full = exportTo(f.format, dir.filePath(QStringLiteral("out.") + QLatin1String(f.suffix)), rows);
            f.seconds.add(full.seconds, full.ok);
            f.peak.add(double(full.peakMb), full.ok);
            const Figure part = exportTo(f.format, dir.filePath(QStringLiteral("t.") + QLatin1String(f.suffix)), tenth);
            f.tenthPeak.add(double(part.peakMb), part.ok);
        }
    }
    auto measure = [&](const std::string& what, const Series& figure, const std::string& reference, const Series& base,
                       const std::string& unit, const BenchGoal& goal) {
        report.measure(what, figure.values, reference, base.values, unit, goal);
        if (!figure.ok || !base.ok)
            report.check(what + " ran", false, "a run failed");
    };
    measure("text export", textOut, "psql \\copy to", copyTo, "s", BenchGoal::atMost(1.5));
    measure("text import", textIn, "psql \\copy from", copyFrom, "s", BenchGoal::none());
    for (const Format& f : formats)
        measure(f.name, f.seconds, "psql \\copy to", copyTo, "s", BenchGoal::none());
    // A writer holds no more than a row: its peak is the same whatever the table's size.
    const std::string tenthRows = QStringLiteral("peak of %1 rows").arg(tenth).toStdString();
    measure("text export peak", textPeak, tenthRows, textTenthPeak, "MB", BenchGoal::atMost(1.5));
    for (const Format& f : formats)
        measure(std::string(f.name) + " peak", f.peak, tenthRows, f.tenthPeak, "MB", BenchGoal::atMost(1.5));
    return report.finish();
}
