#pragma once

// Database tests that run twice, as the superuser (parameter true) and as an ordinary login,
// each case in a fresh schema that its role owns and a connection of that role.

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

class RoleSchemaTest : public testing::TestWithParam<bool>
{
protected:
    // The schema is named prefix + a number ("%1" in prefix stands for the number when given).
    explicit RoleSchemaTest(QString prefix) : m_prefix(std::move(prefix)) {}

    static PgTestDatabase& db() { return PgTestDatabase::instance(); }
    static void SetUpTestSuite()
    {
        db().execSuper(QStringLiteral("grant create on database %1 to %2")
                           .arg(quoteIdent(db().name()), quoteIdent(db().userParams().user)));
    }
    void SetUp() override
    {
        static int counter = 0;
        ++counter;
        schema = m_prefix.contains(QLatin1String("%1")) ? m_prefix.arg(counter) : m_prefix + QString::number(counter);
        db().execSuper(QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(schema), quoteIdent(owner())));
        connection = std::make_unique<PgConnection>(GetParam() ? db().connectSuper() : db().connectUser());
    }
    void TearDown() override
    {
        connection.reset();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }
    QString owner() const { return GetParam() ? db().superParams().user : db().userParams().user; }

    QString schema;
    std::unique_ptr<PgConnection> connection;

private:
    QString m_prefix;
};
