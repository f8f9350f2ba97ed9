// The data module's own connection against the test server: connecting, running a statement
// that no transaction block may hold, and the database lists and existence test.
#include "platform/pg/PgQuote.h"
#include "shell/uDmconexao.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

const PgTestServer& server() { return PgTestServer::get(); }

// Mind the order of the arguments: ConnectServer takes host, user, port, password, while
// ExecuteStatement takes host, port, password, user after the statement.
void connectSuper(TdmConexao& dm)
{
    dm.ConnectServer(server().host, server().superUser, server().port, server().superPassword);
}

} // namespace

TEST(TdmConexao, ConnectServerReachesThePostgresDatabase)
{
    TdmConexao dm;
    dm.ConnectServer(server().host, server().user, server().port, server().password);
    ASSERT_TRUE(dm.zconexao.isOpen());
    // The call names no database, so the answer shows the one it picks by itself.
    EXPECT_EQ(dm.zconexao.query(QStringLiteral("select current_database()")).value(0, 0), QStringLiteral("postgres"));
    dm.Disconnect();
    EXPECT_FALSE(dm.zconexao.isOpen());
}

TEST(TdmConexao, FailedConnectReachesTheCallerAndLeavesNoConnection)
{
    TdmConexao dm;
    // Opens a good connection first, so that the failed one has something to leave behind.
    connectSuper(dm);
    EXPECT_THROW(dm.ConnectServer(server().host, server().user, server().port, QStringLiteral("wrong")), PgError);
    EXPECT_FALSE(dm.zconexao.isOpen()) << "the earlier connection must not be left behind";
}

TEST(TdmConexao, CreatesFindsAndDropsADatabase)
{
    TdmConexao dm;
    // The capital M matters: without quoting, the server would fold the name to lower case and the
    // checks below would not find it.
    const QString name = PgTestDatabase::instance().name() + QStringLiteral("_Made");
    const auto run = [&](const QString& sql) {
        return dm.ExecuteStatement(sql, server().host, server().port, server().superPassword, server().superUser);
    };

    // CREATE DATABASE cannot run inside a transaction block.
    EXPECT_EQ(run(QStringLiteral("CREATE DATABASE %1;").arg(quoteIdent(name))), 0);
    // ExecuteStatement closes its connection when done, so the look-ups that follow have to
    // connect by themselves.
    EXPECT_FALSE(dm.zconexao.isOpen());

    // Reconnects with the last details; the comparison is the server's exact one.
    EXPECT_TRUE(dm.DatabaseExists(name));
    EXPECT_FALSE(dm.DatabaseExists(name.toLower()));
    // The quotes belong to the name that is looked up. Pasted into the statement as they are, they
    // would make it true for every database.
    EXPECT_FALSE(dm.DatabaseExists(QStringLiteral("x' or '1'='1")));
    EXPECT_TRUE(dm.ListDatabases().contains(name));

    EXPECT_EQ(run(QStringLiteral("DROP DATABASE %1;").arg(quoteIdent(name))), 0);
    EXPECT_FALSE(dm.DatabaseExists(name));
}

TEST(TdmConexao, FailedStatementReachesTheCallerAndDisconnects)
{
    TdmConexao dm;
    try {
        dm.ExecuteStatement(QStringLiteral("DROP DATABASE \"no such database here\";"), server().host, server().port,
                            server().superPassword, server().superUser);
        FAIL() << "dropping a missing database succeeded";
    } catch (const PgError& e) {
        // 3D000 is PostgreSQL's code for a database that does not exist. EXPECT_THROW could not
        // look at it, hence the try block.
        EXPECT_EQ(e.sqlState, QStringLiteral("3D000"));
    }
    EXPECT_FALSE(dm.zconexao.isOpen());
}

TEST(TdmConexao, ListsUsersAndTablespacesAsAnOrdinaryRole)
{
    TdmConexao dm;
    dm.ConnectServer(server().host, server().user, server().port, server().password);
    EXPECT_TRUE(dm.ListUsers().contains(server().user));
    EXPECT_TRUE(dm.ListUsers().contains(server().superUser));
    const QStringList spaces = dm.ListTablespaces();
    // The data module lists pg_default too; it is the create dialog that leaves it out of its
    // choices.
    EXPECT_TRUE(spaces.contains(QStringLiteral("pg_default")));
    EXPECT_TRUE(dm.ListDatabases().contains(PgTestDatabase::instance().name()));
}
