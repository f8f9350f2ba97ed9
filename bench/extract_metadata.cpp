// How fast the extract-metadata window writes a large schema, next to pg_dump --schema-only of
// the same schema in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_extract_metadata [--repeat R]
//
// The schema "extract_bench_5k" in the database korvalde_bench_extract (KORVALDE_BENCH_DATABASE
// names another) is made once, about 6,000 objects: 1,000 tables with serial keys, 500 more
// indexes, 500 checks, 500 foreign keys, 400 views on the tables and 200 views on those views,
// 300 functions with 100 overloads more, 50 trigger functions, 200 triggers, 60 sequences,
// 20 domains, 20 composite types, 50 rules. Then, R times (default and least 3), taking turns:
//   open         the window made on a connection and its object list read;
//   extract all  Extract All ticked (every object moved to the selected tree);
//   extract      Extract pressed until the file is written;
//   pg_dump      pg_dump --schema-only -n of the schema, from the program's start to its end.
// The figure is the total of the three, the reference pg_dump of the same run; goal: no slower
// than pg_dump.

#include "BenchServer.h"
#include "FailingPrompts.h"

#include "codecontrol/uExtractMetadata.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/system/PgProgramFinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const QString kSchema = QStringLiteral("extract_bench_5k");

void createSchema(const QString& database)
{
    PgConnection c;
    c.open(serverParams(database));
    if (c.query(QStringLiteral("select 1 from pg_namespace where nspname = :s"), {{QStringLiteral("s"), kSchema}})
            .rowCount()
        > 0)
        return;
    const QString s = kSchema;
    c.exec(QStringLiteral("create schema %1").arg(s), {}, PgConnection::Mode::Raw);
    batches(c, "domains and types", 20, 20,
            QStringLiteral("execute format('create domain %1.d%2$s as numeric(12,2) check (value >= 0)', i); "
                           "execute format('create type %1.ct%2$s as (a int, b text, c %1.d%2$s)', i); "
                           "execute format('create sequence %1.s%2$s', i); execute format('create sequence %1.q%2$s', i);"
                           "execute format('create sequence %1.r%2$s', i);")
                .arg(s, QStringLiteral("%1")));
    batches(c, "tables", 1000, 100,
            QStringLiteral("execute format('create table %1.t%2$s (id serial primary key, a int, b text, "
                           "c %1.d1, r int)', i); "
                           "if mod(i, 2) = 0 then execute format('create index t%2$s_a on %1.t%2$s (a, b)', i); "
                           "execute format('alter table %1.t%2$s add constraint t%2$s_c check (a > 0)', i); "
                           "execute format('alter table %1.t%2$s add constraint t%2$s_r foreign key (r) "
                           "references %1.t%2$s (id)', i); end if;")
                .arg(s, QStringLiteral("%1")));
    batches(c, "views", 400, 100,
            QStringLiteral("execute format('create view %1.v%2$s as select id, a, b from %1.t%2$s where a > %2$s', i); "
                           "if i <= 200 then execute format('create view %1.w%2$s as select id, b from %1.v%2$s "
                           "where id > 1', i); end if;")
                .arg(s, QStringLiteral("%1")));
    batches(c, "routines", 300, 100,
            QStringLiteral("execute format('create function %1.f%2$s(x int, y text default null) returns int "
                           "language sql immutable as ''select x + %2$s''', i); "
                           "if i <= 100 then execute format('create function %1.f%2$s(x text) returns text "
                           "language sql immutable as ''select x''', i); end if; "
                           "if i <= 50 then execute format('create function %1.tf%2$s() returns trigger "
                           "language plpgsql as ''begin return new; end''', i); end if;")
                .arg(s, QStringLiteral("%1")));
    batches(c, "triggers and rules", 200, 100,
            QStringLiteral("execute format('create trigger tg%2$s before insert or update on %1.t%2$s for each row "
                           "execute procedure %1.tf%3$s()', i, 1 + mod(i, 50)); "
                           "if i <= 50 then execute format('create rule ru%2$s as on delete to %1.t%2$s "
                           "do instead nothing', i); end if;")
                .arg(s, QStringLiteral("%1"), QStringLiteral("%2")));
    c.exec(QStringLiteral("analyze"), {}, PgConnection::Mode::Raw);
}

// Takes the one message a good run shows.
class CompletionPrompts : public FailingPrompts
{
public:
    void information(const QString& text, QWidget* parent) override
    {
        if (text != QLatin1String("Extraction completed successfully!"))
            FailingPrompts::information(text, parent);
    }
};

double pgDump(const QString& database)
{
    const PgConnectionParams p = serverParams(database);
    return timeProgram(PgProgramFinder().newest(QStringLiteral("pg_dump")),
                       {QStringLiteral("--schema-only"), QStringLiteral("-h"), p.host, QStringLiteral("-p"),
                        QString::number(p.port), QStringLiteral("-U"), p.user, QStringLiteral("-n"), kSchema,
                        database},
                       "pg_dump");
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
    const int repeat = std::max(3, options.repeat);
    BenchReport report("extract_metadata", repeat);
    if (!serverNamed())
        return 2;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_extract"));
    CompletionPrompts prompts;
    Prompts::install(&prompts);

    std::vector<double> opening, all, extracting, dumping;
    qsizetype bytes = 0;
    int objects = 0;
    try {
        ensureDatabase(database);
        createSchema(database);
        PgConnection c;
        c.open(serverParams(database));
        QTemporaryDir dir;
        for (int r = 0; r < repeat; ++r) {
            std::fprintf(stderr, "run %d of %d\n", r + 1, repeat);
            QElapsedTimer clock;
            clock.start();
            TFextractMetadata* window = TFextractMetadata::Open(c, kSchema, nullptr);
            if (!window)
                return 2;
            QApplication::processEvents();
            opening.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            window->cbxExtractAll->click();
            QApplication::processEvents();
            all.push_back(clock.nsecsElapsed() / 1e6);
            objects = int(window->SelectedObjects().size());
            const QString file = dir.filePath(QStringLiteral("extract.sql"));
            window->jvFileScript->setText(file);
            clock.restart();
            window->btnExtract->click();
            QApplication::processEvents();
            extracting.push_back(clock.nsecsElapsed() / 1e6);
            bytes = QFileInfo(file).size();
            window->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            dumping.push_back(pgDump(database));
        }
    } catch (const PgError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    std::vector<double> totals;
    for (size_t r = 0; r < dumping.size(); ++r)
        totals.push_back(opening[r] + all[r] + extracting[r]);
    report.note(std::to_string(objects) + " objects extracted, " + std::to_string(bytes) + " bytes written");
    const std::string dump = "pg_dump --schema-only -n";
    report.measure("open the window", opening, dump, dumping, "ms", BenchGoal::none());
    report.measure("Extract All", all, dump, dumping, "ms", BenchGoal::none());
    report.measure("Extract to the file", extracting, dump, dumping, "ms", BenchGoal::none());
    report.measure("open + Extract All + Extract to the file", totals, dump, dumping, "ms", BenchGoal::atMost(1.0));
    return report.finish();
}
