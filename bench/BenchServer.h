#pragma once

// What the benchmark programs share: the test server they measure on (the KORVALDE_TEST_*
// variables of scripts/test-server), the command line, building large schemas in batches, and timing the
// server's own client programs (psql, pg_dump) against the same database.

#include "BenchReport.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/uApplyScript.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

inline QString env(const char* name, const QString& fallback = {})
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

// The command line every benchmark takes: --repeat R, --rows N where it has a row count, and
// --rebuild where it makes a schema it keeps. False, after printing the usage, when an argument
// is not one of them.
struct BenchOptions
{
    int repeat = 3;
    int rows = 0;              // 0: the program takes no --rows
    bool takesRebuild = false;
    bool rebuild = false;
};
inline bool readBenchOptions(int argc, char** argv, BenchOptions& options)
{
    const bool takesRows = options.rows > 0;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--repeat") && i + 1 < argc) {
            options.repeat = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        } else if (takesRows && a == QLatin1String("--rows") && i + 1 < argc) {
            options.rows = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        } else if (options.takesRebuild && a == QLatin1String("--rebuild")) {
            options.rebuild = true;
        } else {
            std::fprintf(stderr, "usage: %s %s[--repeat R]%s\n", argv[0], takesRows ? "[--rows N] " : "",
                         options.takesRebuild ? " [--rebuild]" : "");
            return false;
        }
    }
    return true;
}

// Whether the KORVALDE_TEST_* variables name a server; says how to get one when they do not.
inline bool serverNamed()
{
    if (!env("KORVALDE_TEST_HOST").isEmpty())
        return true;
    std::fprintf(stderr, "KORVALDE_TEST_HOST and the other KORVALDE_TEST_* variables must name a server "
                         "(scripts/test-server start DIR prints them)\n");
    return false;
}

// The superuser on the test server, on database.
inline PgConnectionParams serverParams(const QString& database)
{
    PgConnectionParams p;
    p.host = env("KORVALDE_TEST_HOST");
    p.port = env("KORVALDE_TEST_PORT").toInt();
    p.user = env("KORVALDE_TEST_SUPERUSER");
    p.password = env("KORVALDE_TEST_SUPERPASSWORD");
    p.database = database;
    return p;
}

// Runs one block per batch, each in its own transaction, so that no transaction holds the
// locks of thousands of new relations.
inline void batches(PgConnection& c, const char* what, int count, int batch, const QString& body)
{
    for (int from = 1; from <= count; from += batch) {
        const int to = std::min(count, from + batch - 1);
        c.exec(QStringLiteral("do $bench$ begin for i in %1..%2 loop %3 end loop; end $bench$").arg(from).arg(to).arg(body),
               {}, PgConnection::Mode::Raw);
        std::fprintf(stderr, "\r  %s: %d of %d", what, to, count);
    }
    std::fprintf(stderr, "\n");
}

// Makes the database on the test server unless it is there already.
inline void ensureDatabase(const QString& database)
{
    PgConnection admin;
    admin.open(serverParams(QStringLiteral("postgres")));
    if (admin.query(QStringLiteral("select 1 from pg_database where datname = :d"), {{QStringLiteral("d"), database}})
            .rowCount()
        == 0)
        admin.exec(QStringLiteral("create database %1").arg(quoteIdent(database)), {},
                   PgConnection::Mode::OutsideTransaction);
}

// Runs a client program as the superuser (its password in the environment, its output thrown
// away) and answers how long it took from its start to its end, in milliseconds. A failure ends
// the benchmark with the program's own message.
inline double timeProgram(const QString& program, const QStringList& arguments, const char* what)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), env("KORVALDE_TEST_SUPERPASSWORD"));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(QString::fromUtf8(process.readAllStandardError())));
        std::exit(2);
    }
    return ms;
}

// The psql program itself: Debian's "psql" on the path is a Perl wrapper that picks a version
// first, whose start would be timed with the reference.
inline QString psqlProgram()
{
    if (const QString bin = env("KORVALDE_PG_BIN"); !bin.isEmpty())
        return bin + QStringLiteral("/psql");
    return QStringLiteral("psql");
}

// psql -X -1 -f with the script on the database, stopping at the first error: the time of the
// same statements sent by the server's own client in one transaction.
inline double psqlRun(const QString& database, const QString& script)
{
    QTemporaryFile file;
    file.open();
    file.write(script.toUtf8());
    file.flush();
    const PgConnectionParams p = serverParams(database);
    return timeProgram(psqlProgram(),
                       {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-v"),
                        QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), p.host, QStringLiteral("-p"),
                        QString::number(p.port), QStringLiteral("-U"), p.user, QStringLiteral("-d"), database,
                        QStringLiteral("-f"), file.fileName()},
                       "psql");
}

// Applies a built script as the apply dialog does (one transaction); a refusal ends the
// benchmark with the server's message.
inline void applyOrDie(PgConnection& c, const QStringList& script)
{
    const TApplyOutcome outcome = ApplyScriptText(c, script.join(QString()));
    if (!outcome.committed()) {
        std::fprintf(stderr, "apply failed: %s\n", qPrintable(outcome.message()));
        std::exit(2);
    }
}
