// How fast table data goes out to files and comes back, next to psql's \copy in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_table_data [ROWS]                          (default 1000000)
//
// It fills bench_table_data with ROWS rows (key, numeric(12,2), text with quotes, separators and
// line breaks, date, timestamptz, boolean; a tenth of the values NULL), then, each in a child
// process so that its peak resident memory is its own:
//   - psql -c "\copy ... to" CSV, and "\copy ... from" that file into an empty copy;
//   - the text export in the workbench's formats (Execute to a closed file), and its import into
//     an empty copy;
//   - the SQL, XML, Excel 2007 and OpenOffice exports;
// and the same exports of the first tenth of the rows, whose peaks the full ones are set beside.
// The server is the one named by KORVALDE_TEST_* (what scripts/test-server prints); the
// database is KORVALDE_BENCH_DATABASE, else "postgres".

#include "BenchServer.h"
#include "platform/export/TableDataTransfer.h"
#include "platform/pg/PgConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), env("KORVALDE_TEST_HOST"),
                                     QStringLiteral("-p"), env("KORVALDE_TEST_PORT"), QStringLiteral("-U"),
                                     env("KORVALDE_TEST_SUPERUSER"), QStringLiteral("-d"), database, QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "psql: %s\n", p.readAllStandardError().constData());
    return p.exitCode() == 0;
}

void print(const char* what, const Figure& f)
{
    std::printf("  %-34s %8.2f s  %6ld MB%s\n", what, f.seconds, f.peakMb, f.ok ? "" : "  FAILED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long long rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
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

    std::printf("%lld rows\n", rows);
    const QString csv = dir.filePath(QStringLiteral("psql.csv"));
    print("psql \\copy to (CSV)", inChild([&] {
              return psql(database, QStringLiteral("\\copy bench_table_data to '%1' csv").arg(csv));
          }));
    print("psql \\copy from (CSV)", inChild([&] {
              return psql(database, QStringLiteral("\\copy bench_table_data_psql from '%1' csv").arg(csv));
          }));
    const QString text = dir.filePath(QStringLiteral("out.txt"));
    const Figure textFull = exportTo(ExportFormat::Text, text, rows);
    print("text export", textFull);
    print("text import", inChild([&] {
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
          }));
    const Figure sqlFull = exportTo(ExportFormat::Sql, dir.filePath(QStringLiteral("out.sql")), rows);
    print("SQL export", sqlFull);
    print("XML export", exportTo(ExportFormat::Xml, dir.filePath(QStringLiteral("out.xml")), rows));
    const Figure xlsxFull = exportTo(ExportFormat::Xlsx, dir.filePath(QStringLiteral("out.xlsx")), rows);
    print("Excel 2007 export", xlsxFull);
    print("OpenOffice export", exportTo(ExportFormat::Ods, dir.filePath(QStringLiteral("out.ods")), rows));
    const long long tenth = std::max(1LL, rows / 10);
    std::printf("peaks beside the export of %lld rows\n", tenth);
    print("text export", exportTo(ExportFormat::Text, dir.filePath(QStringLiteral("t.txt")), tenth));
    print("SQL export", exportTo(ExportFormat::Sql, dir.filePath(QStringLiteral("t.sql")), tenth));
    print("XML export", exportTo(ExportFormat::Xml, dir.filePath(QStringLiteral("t.xml")), tenth));
    print("Excel 2007 export", exportTo(ExportFormat::Xlsx, dir.filePath(QStringLiteral("t.xlsx")), tenth));
    print("OpenOffice export", exportTo(ExportFormat::Ods, dir.filePath(QStringLiteral("t.ods")), tenth));
    return 0;
}
