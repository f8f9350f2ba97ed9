// The objects-size queries against the test server, as the ordinary role: databases it may not
// measure are left out, backup schemas only where their schema exists, code-control tables never.
#include "platform/pg/PgQuote.h"
#include "sql/ObjectSizeQueries.h"
#include "support/PgTestDatabase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {
// Runs the size queries as the ordinary role over objects the superuser has made. The first test
// creates a database, takes away the right to connect and compares what the two logins see. The
// second fills a few schemas and reads the schema list and the table sizes. Rows carry a label
// that starts with the name and " - ", beside a numeric size, and the checks cover both the names
// and their order.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// PostgreSQL refuses to create or drop a database inside a transaction block, hence the mode. The
// connection goes to the postgres database, so it does not occupy the one being dropped.
void onServer(const QString& sql)
{
    PgConnectionParams p = db().superParams();
    p.database = QStringLiteral("postgres");
    PgConnection c;
    c.open(p);
    c.exec(sql, {}, PgConnection::Mode::OutsideTransaction);
}
} // namespace

TEST(ObjectSizeQueries, DatabasesTheRoleMayNotMeasureAreLeftOut)
{
    // The process id keeps parallel runs apart: process 4321 uses kv4321_closed. The drop that
    // follows clears a leftover with the same id.
    const QString closed = QStringLiteral("kv%1_closed").arg(QCoreApplication::applicationPid());
    onServer(QStringLiteral("drop database if exists %1").arg(quoteIdent(closed)));
    onServer(QStringLiteral("create database %1").arg(quoteIdent(closed)));
    // PostgreSQL lets public connect to a new database by default, so this revoke is what shuts
    // the ordinary role out; a superuser is not bound by it.
    onServer(QStringLiteral("revoke connect on database %1 from public").arg(quoteIdent(closed)));

    PgConnection user = db().connectUser();
    const PgResult r = user.query(DatabaseSizesSql(), {{QStringLiteral("asTablespace"), QStringLiteral("pg_default")}});
    QStringList names;
    for (int row = 0; row < r.rowCount(); ++row) {
        names << r.value(row, QStringLiteral("database_name")).section(QStringLiteral(" - "), 0, 0);
        if (row > 0) {
            // Sizes ascend and equal neighbours are allowed. They are compared as numbers because
            // as text "10" would come before "9".
            EXPECT_LE(r.value(row - 1, QStringLiteral("size_full")).toLongLong(), r.value(row, QStringLiteral("size_full")).toLongLong());
        }
    }
    EXPECT_TRUE(names.contains(db().name()));
    EXPECT_FALSE(names.contains(closed));
    EXPECT_TRUE(user.query(DatabaseSizesSql(), {{QStringLiteral("asTablespace"), QStringLiteral("pg_global")}}).rowCount() == 0)
        << "a tablespace without databases gives an empty pie";

    PgConnection super = db().connectSuper();
    const PgResult all = super.query(DatabaseSizesSql(), {{QStringLiteral("asTablespace"), QStringLiteral("pg_default")}});
    EXPECT_TRUE(all.column(0).join(QLatin1Char('|')).contains(closed + QStringLiteral(" - "))) << "the superuser measures it";
    onServer(QStringLiteral("drop database %1").arg(quoteIdent(closed)));
}

TEST(ObjectSizeQueries, SchemasAndTables)
{
    // The schema names are fixed, so leftovers are dropped first. With 2000 padded rows big
    // clearly outweighs the empty small, which makes the order below certain.
    db().execSuper(QStringLiteral(
        "drop schema if exists sz_s, backup_sz_s, backup_sz_lonely, sz_empty cascade;"
        "create schema sz_s; create schema backup_sz_s; create schema backup_sz_lonely; create schema sz_empty;"
        "create table sz_s.small (id int); create table sz_s.big (id int, pad text);"
        "insert into sz_s.big select g, repeat('x', 200) from generate_series(1, 2000) g;"
        "create table sz_s.xx_source_control (id int); create table sz_s.xx_source_control_hist (id int);"
        "create view sz_s.v as select 1 as one;"));
    PgConnection user = db().connectUser();
    const QStringList schemas = user.query(SchemaListSql()).column(0);
    EXPECT_TRUE(schemas.contains(QStringLiteral("sz_s"))) << "listed for a role that does not own it";
    EXPECT_TRUE(schemas.contains(QStringLiteral("backup_sz_lonely")));
    // A backup schema is hidden when its schema exists: backup_sz_s has sz_s beside it, while
    // backup_sz_lonely has no sz_lonely and stays listed.
    EXPECT_FALSE(schemas.contains(QStringLiteral("backup_sz_s")));
    for (const char* hidden : {"pg_catalog", "information_schema", "pg_toast"})
        EXPECT_FALSE(schemas.contains(QString::fromLatin1(hidden))) << hidden;
    QStringList sorted = schemas;
    sorted.sort();
    EXPECT_EQ(schemas, sorted);

    // sz_s is not on the role's search path; its tables are measured all the same.
    const PgResult tables = user.query(TableSizesSql(), {{QStringLiteral("asschema"), QStringLiteral("sz_s")}});
    // Rows 0 and 1 are read next, so the count must hold first. The view and the two
    // xx_source_control tables are the ones left out.
    ASSERT_EQ(tables.rowCount(), 2) << tables.column(0).join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(tables.value(0, QStringLiteral("table_name")).startsWith(QStringLiteral("small - ")));
    EXPECT_TRUE(tables.value(1, QStringLiteral("table_name")).startsWith(QStringLiteral("big - ")));
    EXPECT_GT(tables.value(1, QStringLiteral("size_full")).toLongLong(), 0);
    EXPECT_EQ(user.query(TableSizesSql(), {{QStringLiteral("asschema"), QStringLiteral("sz_empty")}}).rowCount(), 0);
}
