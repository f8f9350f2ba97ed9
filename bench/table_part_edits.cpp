// How fast the key, index and check editors change objects of large tables, next to psql
// running the same statements in one transaction, in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_table_part_edits [--rows N] [--repeat R]
//
// The database korvalde_bench_parts (KORVALDE_BENCH_DATABASE names another) gets the schema
// "parts_bench" once: customers and orders of N rows each (default 5,000,000), orders with a
// foreign key to customers, an index and a check. Each change is measured R times (default 3),
// taking turns:
//   editor  what Compile and Commit do: load the object, build the script, apply it;
//   psql    psql -X -1 -f with the same script, from the program's start to its end.
// After each measure the object is put back as it was (not measured). A rename, a comment and a
// deferrability change read no row and rebuild nothing: they should take about as long as psql
// (within 2 times); a changed index or foreign key column scans the table as psql does (within
// 1.2 times).

#include "BenchReport.h"
#include "BenchServer.h"

#include "platform/pg/PgQuote.h"
#include "sql/uApplyScript.h"
#include "sql/uForeignKeyEditor.h"
#include "sql/uIndexEditor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const QString kSchema = QStringLiteral("parts_bench");

void createSchema(PgConnection& c, int rows)
{
    // The tables of an earlier run of the same size are used again.
    if (c.query(QStringLiteral("select to_regclass('parts_bench.orders') is not null")).value(0, 0) == QLatin1String("t")
        && c.query(QStringLiteral("select count(*) from parts_bench.customers")).value(0, 0).toInt() == rows)
        return;
    std::fprintf(stderr, "making %d rows per table\n", rows);
    c.exec(QStringLiteral("drop schema if exists parts_bench cascade; create schema parts_bench;"
                          "create table parts_bench.customers (id int primary key, name text);"
                          "insert into parts_bench.customers select i, 'c' || i from generate_series(1, %1) i;"
                          "create table parts_bench.orders (id int primary key, cust_id int, other_id int, qty int,"
                          " code int, constraint chk_qty check (qty > 0));"
                          "insert into parts_bench.orders select i, i, i, 1 + i % 7, i % 1000"
                          " from generate_series(1, %1) i;"
                          "alter table parts_bench.orders add constraint fk_orders_cust"
                          " foreign key (cust_id) references parts_bench.customers;"
                          "create index idx_orders_code on parts_bench.orders (code);"
                          "analyze")
               .arg(rows),
           {}, PgConnection::Mode::Raw);
}

// One change of one kind: the editor's road and psql's, each followed by the way back.
template <typename Model>
struct Change
{
    const char* title;
    double limit; // the ratio it should stay within
    Model (*load)(PgConnection&, const TEditorTarget&);
    QStringList (*build)(const Model&, const Model&, int);
    TEditorTarget target;
    std::function<void(Model&)> edit;
};

template <typename Model>
void measure(BenchReport& report, PgConnection& c, const QString& database, const Change<Model>& change, int repeat)
{
    std::vector<double> ours, psql;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer clock;
        clock.start();
        const Model loaded = change.load(c, change.target);
        Model edited = loaded;
        change.edit(edited);
        const QStringList script = change.build(edited, loaded, EditorModeEdit);
        applyOrDie(c, script);
        ours.push_back(clock.nsecsElapsed() / 1e6);

        TEditorTarget back = change.target;
        back.name = edited.name;
        const auto restore = [&] {
            const Model now = change.load(c, back);
            Model original = loaded;
            applyOrDie(c, change.build(original, now, EditorModeEdit));
        };
        restore();
        psql.push_back(psqlRun(database, script.join(QString())));
        restore();
    }
    report.measure(change.title, ours, "psql -1, the same statements", psql, "ms", BenchGoal::atMost(change.limit));
}

TEditorTarget target(const QString& name, const QString& table = {})
{
    TEditorTarget t;
    t.schema = kSchema;
    t.name = name;
    t.table = table;
    t.mode = EditorModeEdit;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchOptions options{3, 5000000};
    if (!readBenchOptions(argc, argv, options))
        return 2;
    const int repeat = options.repeat, rows = options.rows;
    if (!serverNamed())
        return 2;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_parts"));
    try {
        ensureDatabase(database);
        PgConnection c;
        c.open(serverParams(database));
        createSchema(c, rows);
        BenchReport report("bench_table_part_edits", repeat);
        const TEditorTarget fk = target(QStringLiteral("fk_orders_cust"), QStringLiteral("orders"));
        const TEditorTarget index = target(QStringLiteral("idx_orders_code"));
        measure<TForeignKeyModel>(report, c, database,
                                  {"foreign key rename", 2.0, LoadForeignKey, BuildForeignKeyScript, fk,
                                   [](TForeignKeyModel& m) { m.name = QStringLiteral("fk_renamed"); }},
                                  repeat);
        measure<TForeignKeyModel>(report, c, database,
                                  {"foreign key comment", 2.0, LoadForeignKey, BuildForeignKeyScript, fk,
                                   [](TForeignKeyModel& m) { m.description = QStringLiteral("bench"); }},
                                  repeat);
        measure<TForeignKeyModel>(report, c, database,
                                  {"foreign key deferrability", 2.0, LoadForeignKey, BuildForeignKeyScript, fk,
                                   [](TForeignKeyModel& m) { m.deferrable = true; }},
                                  repeat);
        measure<TIndexModel>(report, c, database,
                             {"index rename", 2.0, LoadIndex, BuildIndexScript, index,
                              [](TIndexModel& m) { m.name = QStringLiteral("idx_renamed"); }},
                             repeat);
        measure<TIndexModel>(report, c, database,
                             {"index column changed", 1.2, LoadIndex, BuildIndexScript, index,
                              [](TIndexModel& m) { m.columns = QStringList{QStringLiteral("qty")}; }},
                             repeat);
        measure<TForeignKeyModel>(report, c, database,
                                  {"foreign key column changed", 1.2, LoadForeignKey, BuildForeignKeyScript, fk,
                                   [](TForeignKeyModel& m) { m.columns = QStringList{QStringLiteral("other_id")}; }},
                                  repeat);
        report.finish();
    } catch (const PgError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
