#pragma once

#include "platform/pg/PgConnection.h"

#include <QString>

#include <string>

// The test server's address and roles, from the KORVALDE_TEST_* variables that
// scripts/test-server exports. A database test without them fails; it never skips.
struct PgTestServer
{
    QString host;
    int port = 0;
    QString superUser;
    QString superPassword;
    QString user;      // ordinary login role that owns nothing
    QString password;

    static const PgTestServer& get(); // fails the test (and throws) when the variables are missing
};

// Syntax a fixture needs that older servers lack, with the first major that has it. A fixture
// asks the server (PgTestDatabase::has) instead of assuming the newest one.
struct PgFeature
{
    int major;
    const char* what;
};
inline constexpr PgFeature kDropDatabaseForce{13, "drop database ... with (force)"};
inline constexpr PgFeature kBeginAtomic{14, "begin atomic function bodies"};
inline constexpr PgFeature kSetNullColumns{15, "on delete set null (column list)"};

// A fresh database for one test program, created on first use and dropped at exit, with the
// roles and databases the program named after it ("<name>_reader", "<name> scratch").
class PgTestDatabase
{
public:
    static PgTestDatabase& instance();

    QString name() const { return m_name; }
    // The test server's major version, from the connection: 12, 15, 17...
    int serverMajor() const { return m_serverMajor; }
    bool has(PgFeature feature) const { return m_serverMajor >= feature.major; }
    // Why a case that needs the feature cannot run here: the skip reason.
    std::string lacks(PgFeature feature) const;
    PgConnectionParams superParams() const;
    PgConnectionParams userParams() const;
    // A new open connection to the test database.
    PgConnection connectSuper() const;
    PgConnection connectUser() const;

    // Runs a script as the superuser (fixtures), auto-commit.
    void execSuper(const QString& sql) const;
    // Lets the ordinary role read and use everything in the schema (fixtures it must see).
    void grantUsage(const QString& schema) const;
    // The newest installed pg_dump, which the pg_dump comparisons and backups use; empty when it
    // cannot dump the test server (pg_dump refuses a server newer than itself), with the reason
    // in why.
    QString pgDumpProgram(std::string* why = nullptr) const;
    // Drops another database of the test server, ending the sessions still connected to it.
    void dropDatabase(const QString& name) const;

    ~PgTestDatabase();

private:
    PgTestDatabase();
    PgConnection connectMaintenance() const;
    QString m_name;
    int m_serverMajor = 0;
};
