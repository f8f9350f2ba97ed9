// How fast the table editor reads a wide table and changes a large one, next to the server's own
// client programs in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_table_editor [--rows N] [--repeat R] [--rebuild]
//
// In the browser benchmark's schema (BrowserBenchSchema.h, made on the first run) the table
// bench.wide gets 300 columns, 40 indexes, 30 foreign keys, 30 triggers, 20 checks and 3
// parents, once. Measured R times (default 3), medians shown:
//   Fields page  the column loader, next to psql -c '\d+ bench.wide' from its start to its end
//                (within 2 times);
//   DDL page     the page's text, next to pg_dump --schema-only -t bench.wide (within 1 time);
//   queries      the statements each page sends (SqlTrace), on bench.wide and on bench.narrow,
//                a table of the same shape with one of each (three columns, a key, an index, a
//                foreign key, a trigger, a check, the same parents): the same count for both;
//   column       integer to bigint plus Not Null on bench.big of N rows (default 5,000,000)
//                through the column dialog's builder and the apply road, next to psql -1
//                running the one statement (within 1.1 times). Put back after each measure.

#include "BenchReport.h"
#include "BenchServer.h"
#include "BrowserBenchSchema.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlTrace.h"
#include "platform/system/PgProgramFinder.h"
#include "sql/uApplyScript.h"
#include "sql/uTableEditor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

void makeWideTable(PgConnection& c)
{
    if (c.query(QStringLiteral("select to_regclass('bench.wide') is not null")).value(0, 0) == QLatin1String("t"))
        return;
    std::fprintf(stderr, "making bench.wide\n");
    c.exec(QStringLiteral(
               "create table bench.wide_p1 (p1 int); create table bench.wide_p2 (p2 text);"
               "create table bench.wide_p3 (p3 date);"
               "do $w$ declare cols text := ''; begin"
               "  for i in 1..300 loop"
               "    cols := cols || format(', c%1$s %2$s', i, case i % 4 when 0 then 'int' when 1 then 'text'"
               "      when 2 then 'numeric(10,2)' else 'varchar(40)' end);"
               "  end loop;"
               "  execute 'create table bench.wide (id int primary key' || cols"
               "    || ') inherits (bench.wide_p1, bench.wide_p2, bench.wide_p3)';"
               "  for i in 1..40 loop"
               "    execute format('create index wide_i%1$s on bench.wide (c%2$s)', i, i * 7);"
               "  end loop;"
               "  for i in 1..30 loop"
               "    execute format('alter table bench.wide add constraint wide_fk%1$s foreign key (c%2$s)"
               "      references bench.t%1$s (id)', i, i * 4);"
               "    execute format('create trigger wide_tr%1$s before insert on bench.wide for each row"
               "      execute function bench.tf%1$s()', i);"
               "  end loop;"
               "  for i in 1..20 loop"
               "    execute format('alter table bench.wide add constraint wide_ck%1$s check (c%2$s > 0)', i, i * 4);"
               "  end loop;"
               "end $w$;"
               "analyze bench.wide"),
           {}, PgConnection::Mode::Raw);
}

// One of each kind bench.wide holds, so that only the counts differ between the two.
void makeNarrowTable(PgConnection& c)
{
    if (c.query(QStringLiteral("select to_regclass('bench.narrow') is not null")).value(0, 0) == QLatin1String("t"))
        return;
    c.exec(QStringLiteral(
               "create table bench.narrow (id int primary key, c1 text, c4 int)"
               "  inherits (bench.wide_p1, bench.wide_p2, bench.wide_p3);"
               "create index narrow_i1 on bench.narrow (c4);"
               "alter table bench.narrow add constraint narrow_fk1 foreign key (c4) references bench.t1 (id);"
               "create trigger narrow_tr1 before insert on bench.narrow for each row execute function bench.tf1();"
               "alter table bench.narrow add constraint narrow_ck1 check (c4 > 0);"
               "analyze bench.narrow"),
           {}, PgConnection::Mode::Raw);
}

void makeBigTable(PgConnection& c, int rows)
{
    if (c.query(QStringLiteral("select to_regclass('bench.big') is not null")).value(0, 0) == QLatin1String("t")
        && c.query(QStringLiteral("select count(*) from bench.big")).value(0, 0).toInt() == rows)
        return;
    std::fprintf(stderr, "making bench.big of %d rows\n", rows);
    c.exec(QStringLiteral("drop table if exists bench.big;"
                          "create table bench.big (id int primary key, qty int, note text);"
                          "insert into bench.big select i, i % 1000, 'n' || i from generate_series(1, %1) i;"
                          "analyze bench.big")
               .arg(rows),
           {}, PgConnection::Mode::Raw);
}

TTableModel loadTable(PgConnection& c, const QString& name)
{
    TEditorTarget t;
    t.schema = kSchema;
    t.name = name;
    t.mode = EditorModeEdit;
    return LoadTable(c, t);
}

// The pages of the table editor as its loaders read them.
struct Page
{
    const char* name;
    std::function<void(PgConnection&, const TTableModel&)> load;
};

std::vector<Page> pages()
{
    const auto list = [](QString (*sql)()) {
        return [sql](PgConnection& c, const TTableModel& m) {
            c.query(sql(), {{QStringLiteral("asschema"), m.schema}, {QStringLiteral("astableoid"), QString::number(m.oid)}});
        };
    };
    return {
        {"table", [](PgConnection& c, const TTableModel& m) { loadTable(c, m.name); }},
        {"Fields", [](PgConnection& c, const TTableModel& m) { LoadTableColumns(c, m.tableSchema, m.name, m.oid); }},
        {"Primary key", [](PgConnection& c, const TTableModel& m) { LoadTableKey(c, m.tableSchema, m.name, m.oid, false); }},
        {"Foreign keys", list(TableForeignKeysSql)},
        {"Indexes", list(TableIndexesSql)},
        {"Checks", list(TableChecksSql)},
        {"Triggers", [](PgConnection& c, const TTableModel& m) {
             c.query(TableTriggersSql(), {{QStringLiteral("asschema"), m.schema},
                                          {QStringLiteral("astableoid"), QString::number(m.oid)}});
         }},
        {"Rules", list(TableRulesSql)},
        {"Dependencies", [](PgConnection& c, const TTableModel& m) {
             const PgParams p = {{QStringLiteral("asschema"), m.schema}, {QStringLiteral("astableoid"), QString::number(m.oid)}};
             c.query(TableDependentsSql(), p);
             c.query(TableDependsOnSql(), p);
         }},
        {"DDL", [](PgConnection& c, const TTableModel& m) { LoadTableEditorDdl(c, m); }},
    };
}

int statementsOf(const std::function<void()>& run)
{
    int sent = 0;
    const QMetaObject::Connection tracing =
        QObject::connect(&SqlTrace::instance(), &SqlTrace::traced, [&sent](const SqlTraceEvent& e) {
            if (e.kind == SqlTraceEvent::Statement)
                ++sent;
        });
    run();
    QObject::disconnect(tracing);
    return sent;
}

double msOf(const std::function<void()>& run)
{
    QElapsedTimer clock;
    clock.start();
    run();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // psql's own timing counts no meta-command: \d+ is timed from the program's start to its end.
    (void)psqlTimes;
    BenchOptions options{3, 5000000, true};
    if (!readBenchOptions(argc, argv, options) || !serverNamed())
        return 2;
    const int repeat = options.repeat, rows = options.rows;
    const bool rebuild = options.rebuild;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_browser"));
    if (!prepare(database, rebuild))
        return 1;
    try {
        PgConnection c;
        c.open(serverParams(database));
        makeWideTable(c);
        makeNarrowTable(c);
        makeBigTable(c, rows);
        const PgConnectionParams p = serverParams(database);
        const QStringList server = {QStringLiteral("-h"), p.host, QStringLiteral("-p"), QString::number(p.port),
                                    QStringLiteral("-U"), p.user};

        const TTableModel wide = loadTable(c, QStringLiteral("wide"));
        const TTableModel small = loadTable(c, QStringLiteral("narrow"));
        BenchReport report("bench_table_editor", repeat);
        std::printf("bench.wide: %d columns\n", int(wide.columns.size()));

        // Warm both sides once, then take turns.
        std::vector<double> fields, describe, ddl, dump;
        const QString psql = PgProgramFinder().newest(QStringLiteral("psql"));
        const QString pgDump = PgProgramFinder().newest(QStringLiteral("pg_dump"));
        const QStringList psqlArgs = server + QStringList{QStringLiteral("-X"), QStringLiteral("-d"), database,
                                                          QStringLiteral("-c"), QStringLiteral("\\d+ bench.wide")};
        const QStringList dumpArgs = server + QStringList{QStringLiteral("--schema-only"), QStringLiteral("-t"),
                                                          QStringLiteral("bench.wide"), database};
        LoadTableEditorDdl(c, wide);
        for (int r = 0; r <= repeat; ++r) {
            const double f = msOf([&] { LoadTableColumns(c, wide.tableSchema, wide.name, wide.oid); });
            const double d = timeProgram(psql, psqlArgs, "psql");
            const double t = msOf([&] { LoadTableEditorDdl(c, wide); });
            const double g = timeProgram(pgDump, dumpArgs, "pg_dump");
            if (r == 0)
                continue;
            fields.push_back(f);
            describe.push_back(d);
            ddl.push_back(t);
            dump.push_back(g);
        }
        report.measure("Fields page (300 columns)", fields, "psql \\d+, start to end", describe, "ms",
                       BenchGoal::atMost(2.0));
        report.measure("DDL page", ddl, "pg_dump --schema-only -t", dump, "ms", BenchGoal::atMost(1.0));

        std::string counts;
        bool constant = true;
        for (const Page& page : pages()) {
            const int a = statementsOf([&] { page.load(c, wide); });
            const int b = statementsOf([&] { page.load(c, small); });
            constant = constant && a == b;
            counts += QStringLiteral("%1%2 %3/%4").arg(counts.empty() ? "" : ", ", page.name).arg(a).arg(b).toStdString();
        }
        report.check("queries per page the same on bench.wide and bench.narrow", constant, counts);

        // The column dialog on the large table.
        std::vector<double> ours, theirs;
        for (int r = 0; r < repeat; ++r) {
            const TTableModel big = loadTable(c, QStringLiteral("big"));
            TTableColumn qty;
            for (const TTableColumn& col : big.columns)
                if (col.name == QLatin1String("qty"))
                    qty = col;
            const TColumnModel loaded = ColumnModelOf(qty, kSchema, big.name, false);
            QStringList script;
            ours.push_back(msOf([&] {
                TColumnModel edited = loaded;
                edited.dataType = QStringLiteral("bigint");
                edited.notNull = true;
                edited.typeCategory = TypeCategory(c, ColumnTypeText(edited));
                script = BuildColumnScript(edited, loaded, EditorModeEdit);
                applyOrDie(c, script);
            }));
            const QString back = QStringLiteral("alter table bench.big alter column qty type integer, alter column qty drop not null;");
            applyOrDie(c, {back});
            theirs.push_back(psqlRun(database, script.join(QString())));
            applyOrDie(c, {back});
            if (r == 0)
                std::printf("statement: %s\n", qPrintable(script.join(QString()).replace(QLatin1Char('\r'), QLatin1Char(' '))));
        }
        report.measure(QStringLiteral("int to bigint + not null, %1 rows").arg(rows).toStdString(), ours,
                       "psql -1, the same statement", theirs, "ms", BenchGoal::atMost(1.1));
        report.finish();
    } catch (const PgError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
