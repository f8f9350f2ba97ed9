#pragma once

// The large schema the browser and completion benchmarks measure on: the schema "bench" of
// the database korvalde_bench_browser (KORVALDE_BENCH_DATABASE names another), made on the
// first run and reused, with 10,000 tables, each with a primary key, a check and two more
// indexes, 2,000 functions (100 of them trigger functions), 1,000 views, 1,000 triggers, 1,000
// foreign keys, 200 rules, 200 domains, 1,000 sequences and 200 composite types.

#include "BenchServer.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QString kSchema = QStringLiteral("bench");

void createSchema(PgConnection& c)
{
    c.exec(QStringLiteral("drop schema if exists bench cascade"), {}, PgConnection::Mode::Raw);
    c.exec(QStringLiteral("create schema bench"), {}, PgConnection::Mode::Raw);
    batches(c, "tables", 10000, 250,
            QStringLiteral("execute format('create table bench.t%1$s (id int primary key, a int, b text, "
                           "c int constraint t%1$s_c_check check (c >= 0))', i); "
                           "execute format('create index t%1$s_a on bench.t%1$s (a)', i); "
                           "execute format('create index t%1$s_b on bench.t%1$s (b)', i);"));
    batches(c, "functions", 1900, 500,
            QStringLiteral("execute format('create function bench.f%1$s(x int, y text default null) returns int "
                           "language sql immutable as ''select x + %1$s''', i);"));
    batches(c, "trigger functions", 100, 100,
            QStringLiteral("execute format('create function bench.tf%1$s() returns trigger language plpgsql "
                           "as ''begin return new; end''', i);"));
    batches(c, "views", 1000, 250,
            QStringLiteral("execute format('create view bench.v%1$s as select id, a from bench.t%1$s', i);"));
    batches(c, "triggers", 1000, 250,
            QStringLiteral("execute format('create trigger tr%1$s before insert on bench.t%1$s for each row "
                           "execute function bench.tf%2$s()', i, 1 + i % 100);"));
    batches(c, "foreign keys", 1000, 250,
            QStringLiteral("execute format('alter table bench.t%1$s add constraint t%1$s_fk foreign key (a) "
                           "references bench.t%2$s (id)', i + 1, i);"));
    batches(c, "rules", 200, 200,
            QStringLiteral("execute format('create rule r%1$s as on update to bench.t%1$s do also nothing', i);"));
    batches(c, "domains", 200, 200,
            QStringLiteral("execute format('create domain bench.d%1$s as integer check (value > 0)', i);"));
    batches(c, "sequences", 1000, 500, QStringLiteral("execute format('create sequence bench.s%1$s', i);"));
    batches(c, "composite types", 200, 200,
            QStringLiteral("execute format('create type bench.ct%1$s as (a int, b text)', i);"));
    c.exec(QStringLiteral("analyze"), {}, PgConnection::Mode::Raw);
    c.exec(QStringLiteral("comment on schema bench is 'complete'"), {}, PgConnection::Mode::Raw);
}

// The database with the schema, made when missing or incomplete (or always, with rebuild).
bool prepare(const QString& database, bool rebuild)
{
    try {
        PgConnection admin;
        admin.open(serverParams(QStringLiteral("postgres")));
        const bool exists = admin.query(QStringLiteral("select 1 from pg_database where datname = :d"),
                                        {{QStringLiteral("d"), database}})
                                .rowCount()
                            > 0;
        if (!exists)
            admin.exec(QStringLiteral("create database %1").arg(quoteIdent(database)), {},
                       PgConnection::Mode::OutsideTransaction);
        PgConnection c;
        c.open(serverParams(database));
        const bool complete =
            c.query(QStringLiteral("select obj_description(oid, 'pg_namespace') from pg_namespace where nspname = 'bench'"))
                .value(0, 0)
            == QLatin1String("complete");
        if (rebuild || !complete) {
            std::fprintf(stderr, "creating the schema bench in %s\n", qPrintable(database));
            createSchema(c);
        }
        return true;
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot prepare the database: %s\n", qPrintable(e.text()));
        return false;
    }
}

// psql's own timing of each of texts, run once in a session of its own after the texts of
// before (not timed) and, when idleMs is given, after the session has been idle that long.
std::vector<double> psqlTimesAfter(const QString& database, const QStringList& before, const QStringList& texts,
                                   int idleMs = 0)
{
    QString psql = QStringLiteral("psql");
    if (const QString bin = env("KORVALDE_PG_BIN"); !bin.isEmpty())
        psql = bin + QStringLiteral("/psql");
    const PgConnectionParams p = serverParams(database);
    QStringList args = {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), p.host, QStringLiteral("-p"),
                        QString::number(p.port), QStringLiteral("-U"), p.user, QStringLiteral("-d"), database,
                        QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-c"),
                        QStringLiteral("\\timing on")};
    for (const QString& text : before)
        args << QStringLiteral("-c") << text;
    if (idleMs > 0)
        args << QStringLiteral("-c") << QStringLiteral("\\! sleep %1").arg(idleMs / 1000.0);
    for (const QString& text : texts)
        args << QStringLiteral("-c") << text;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), p.password);
    process.setProcessEnvironment(environment);
    process.start(psql, args);
    process.waitForFinished(-1);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QList<double> times;
    const QRegularExpression line(QStringLiteral("Time: ([0-9.]+) ms"));
    for (auto it = line.globalMatch(out); it.hasNext();)
        times << it.next().captured(1).toDouble();
    if (times.size() != before.size() + texts.size()) {
        std::fprintf(stderr, "psql gave %d timings, expected %d: %s\n", int(times.size()),
                     int(before.size() + texts.size()), qPrintable(QString::fromUtf8(process.readAllStandardError())));
        std::exit(2);
    }
    return std::vector<double>(times.begin() + before.size(), times.end());
}

// psql's own timing of each text, in a session of its own: each text once to warm the
// session's catalog caches, then once measured.
std::vector<double> psqlTimes(const QString& database, const QStringList& texts)
{
    return psqlTimesAfter(database, texts, texts);
}

} // namespace
