/*
 * Creates a database for the running test program on the server named by environment variables,
 * hands out connections to it, and drops it at exit together with what was named after it. The
 * server details are read once and shared by every connection made here. Creating and dropping go
 * through separate superuser connections to the "postgres" database, because a session cannot drop
 * the database it is connected to. The major version noted at creation decides which drop syntax
 * and which pg_dump will do.
 */
#include "PgTestDatabase.h"

#include "platform/pg/PgQuote.h"
#include "platform/system/PgProgramFinder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdlib>

const PgTestServer& PgTestServer::get()
{
    static PgTestServer server = [] {
        PgTestServer s;
        s.host = qEnvironmentVariable("KORVALDE_TEST_HOST");
        s.port = qEnvironmentVariableIntValue("KORVALDE_TEST_PORT");
        s.superUser = qEnvironmentVariable("KORVALDE_TEST_SUPERUSER");
        s.superPassword = qEnvironmentVariable("KORVALDE_TEST_SUPERPASSWORD");
        s.user = qEnvironmentVariable("KORVALDE_TEST_USER");
        s.password = qEnvironmentVariable("KORVALDE_TEST_PASSWORD");
        return s;
    }();
    // This check stands outside the static initializer, so each call without the variables fails
    // its own test, not just the first one.
    if (server.host.isEmpty() || server.superUser.isEmpty() || server.user.isEmpty()) {
        ADD_FAILURE() << "KORVALDE_TEST_HOST, _PORT, _SUPERUSER, _SUPERPASSWORD, _USER and _PASSWORD "
                         "must name the test server (scripts/test-server start prints them)";
        throw std::runtime_error("no test server");
    }
    return server;
}

PgTestDatabase& PgTestDatabase::instance()
{
    static PgTestDatabase db;
    return db;
}

PgTestDatabase::PgTestDatabase()
{
    const PgTestServer& s = PgTestServer::get();
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("test");
    // The process ID and the random number keep programs that run side by side apart. With an
    // ASCII program name and a seven-digit process ID the name has at most 3 + 30 + 1 + 7 + 1 + 5
    // = 47 characters, which leaves room for suffixes below PostgreSQL's limit of 63 bytes.
    m_name = QStringLiteral("kt_%1_%2_%3")
                 .arg(program.toLower().left(30))
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->bounded(100000));
    PgConnection c = connectMaintenance();
    m_serverMajor = c.serverMajorVersion();
    // PostgreSQL refuses to create or drop a database inside a transaction block, hence the mode.
    c.exec(QStringLiteral("CREATE DATABASE %1").arg(quoteIdent(m_name)), {}, PgConnection::Mode::OutsideTransaction);
    c.exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2").arg(quoteIdent(m_name), quoteIdent(s.user)));
}

PgTestDatabase::~PgTestDatabase()
{
    // An exception that left the destructor would terminate the program, so a failed cleanup ends
    // quietly here.
    try {
        dropDatabase(m_name);
        // Roles and databases live beside every test database of the server: those a program
        // names after its own database are its own, and go with it even when a case failed
        // before it dropped them. The next character is no digit, so that "kt_x_1_2" takes
        // nothing of "kt_x_1_23".
        PgConnection c = connectMaintenance();
        // Compares with left() rather than LIKE, where the underscores in the name would act as
        // wildcards. For "kt_x_1_2" it finds "kt_x_1_2_reader" but not the bare name, which is no
        // longer than the prefix.
        const QString own = QStringLiteral(" where left(%1, length(:p)) = :p and length(%1) > length(:p)"
                                           " and substr(%1, length(:p) + 1, 1) !~ '[0-9]'");
        const PgParams p = {{QStringLiteral("p"), m_name}};
        // Databases go before roles, since a role that still owns a database cannot be dropped.
        for (const QString& name : c.query(QStringLiteral("select datname from pg_database") + own.arg(QStringLiteral("datname")), p).column())
            dropDatabase(name);
        for (const QString& name : c.query(QStringLiteral("select rolname from pg_roles") + own.arg(QStringLiteral("rolname")), p).column()) {
            // Each role has its own try block, so one that cannot be dropped does not keep the
            // others.
            try {
                c.exec(QStringLiteral("drop role %1").arg(quoteIdent(name)), {}, PgConnection::Mode::OutsideTransaction);
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

PgConnection PgTestDatabase::connectMaintenance() const
{
    const PgTestServer& s = PgTestServer::get();
    PgConnection c;
    c.open({s.host, s.port, s.superUser, s.superPassword, QStringLiteral("postgres")});
    return c;
}

void PgTestDatabase::dropDatabase(const QString& name) const
{
    PgConnection c = connectMaintenance();
    // Servers before 13 lack the force option, and a drop fails while sessions are connected, so
    // those are ended first.
    if (!has(kDropDatabaseForce))
        c.query(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                               "where datname = :name and pid <> pg_backend_pid()"),
                {{QStringLiteral("name"), name}});
    c.exec(QStringLiteral("drop database if exists %1%2")
               .arg(quoteIdent(name), has(kDropDatabaseForce) ? QStringLiteral(" with (force)") : QString()),
           {}, PgConnection::Mode::OutsideTransaction);
}

QString PgTestDatabase::pgDumpProgram(std::string* why) const
{
    const QMap<int, QString> installed = PgProgramFinder().installed(QStringLiteral("pg_dump"));
    // The map is sorted by major version, so its last entry is the newest. With 14 and 16
    // installed, a version 15 server gets the path of 16, while a version 17 server gets an empty
    // path and the reason.
    const int newest = installed.isEmpty() ? 0 : installed.lastKey();
    const QString problem =
        newest >= m_serverMajor ? QString()
        : newest == 0           ? QStringLiteral("no pg_dump is installed")
                                : QStringLiteral("pg_dump %1, the newest installed, refuses a PostgreSQL %2 server")
                                      .arg(newest)
                                      .arg(m_serverMajor);
    if (why)
        *why = problem.toStdString();
    return problem.isEmpty() ? installed.last() : QString();
}

std::string PgTestDatabase::lacks(PgFeature feature) const
{
    // For kBeginAtomic on a version 12 server this reads "begin atomic function bodies came with
    // PostgreSQL 14; the test server is 12".
    return QStringLiteral("%1 came with PostgreSQL %2; the test server is %3")
        .arg(QLatin1String(feature.what))
        .arg(feature.major)
        .arg(m_serverMajor)
        .toStdString();
}

PgConnectionParams PgTestDatabase::superParams() const
{
    const PgTestServer& s = PgTestServer::get();
    return {s.host, s.port, s.superUser, s.superPassword, m_name};
}

PgConnectionParams PgTestDatabase::userParams() const
{
    const PgTestServer& s = PgTestServer::get();
    return {s.host, s.port, s.user, s.password, m_name};
}

PgConnection PgTestDatabase::connectSuper() const
{
    PgConnection c;
    c.open(superParams());
    return c;
}

PgConnection PgTestDatabase::connectUser() const
{
    PgConnection c;
    c.open(userParams());
    return c;
}

void PgTestDatabase::execSuper(const QString& sql) const
{
    PgConnection c = connectSuper();
    c.exec(sql, {}, PgConnection::Mode::Raw);
}

void PgTestDatabase::grantUsage(const QString& schema) const
{
    const QString s = quoteIdent(schema);
    const QString u = quoteIdent(PgTestServer::get().user);
    // These grants reach only tables and sequences that already exist, so call this after the
    // fixture has created them.
    execSuper(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2; "
                             "GRANT SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2;")
                  .arg(s, u));
}
