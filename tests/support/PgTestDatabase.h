#pragma once

#include "platform/pg/PgConnection.h"

#include <QString>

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

// A fresh database for one test program, created on first use and dropped at exit.
class PgTestDatabase
{
public:
    static PgTestDatabase& instance();

    QString name() const { return m_name; }
    PgConnectionParams superParams() const;
    PgConnectionParams userParams() const;
    // A new open connection to the test database.
    PgConnection connectSuper() const;
    PgConnection connectUser() const;

    // Runs a script as the superuser (fixtures), auto-commit.
    void execSuper(const QString& sql) const;
    // Lets the ordinary role read and use everything in the schema (fixtures it must see).
    void grantUsage(const QString& schema) const;

    ~PgTestDatabase();

private:
    PgTestDatabase();
    QString m_name;
};
