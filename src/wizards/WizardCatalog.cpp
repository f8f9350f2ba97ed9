#include "WizardCatalog.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

QStringList listDatabases(PgConnection& connection)
{
    const PgResult r = connection.query(QStringLiteral(
        "select cast(datname as varchar) as nome_banco from pg_database "
        "where datallowconn and has_database_privilege(oid, 'CONNECT') order by datname"));
    return r.column(r.columnIndex(QStringLiteral("nome_banco")));
}

QStringList listSchemas(PgConnection& connection)
{
    const PgResult r = connection.query(QStringLiteral(
        "select cast(nspname as varchar(100)) as schema_name from pg_namespace "
        "where nspname not in ('pg_toast', 'pg_catalog', 'information_schema') "
        "and nspname !~ '^pg_(toast_)?temp_' order by nspname"));
    return r.column(r.columnIndex(QStringLiteral("schema_name")));
}

QString createDatabaseStatement(const QString& name, const QString& encoding, bool fromTemplate0)
{
    QString sql = QStringLiteral("create database ") + quoteIdent(name);
    if (fromTemplate0)
        sql += QStringLiteral(" with template = template0");
    if (!encoding.trimmed().isEmpty())
        sql += (fromTemplate0 ? QStringLiteral(" encoding = ") : QStringLiteral(" with encoding = "))
            + quoteLiteral(encoding.trimmed());
    return sql;
}

void createDatabase(PgConnection& connection, const QString& name, const QString& encoding)
{
    bool fromTemplate0 = false;
    if (!encoding.trimmed().isEmpty()) {
        // An unknown encoding also goes to template0: the create then fails with the server's
        // own word on the name.
        const PgResult r = connection.query(
            QStringLiteral("select d.encoding <> pg_char_to_encoding(:encoding) as differs "
                           "from pg_database d where d.datname = 'template1'"),
            {{QStringLiteral("encoding"), encoding.trimmed()}});
        fromTemplate0 = r.rowCount() == 0 || r.value(0, QStringLiteral("differs")) == QLatin1String("t");
    }
    connection.exec(createDatabaseStatement(name, encoding, fromTemplate0), {},
                    PgConnection::Mode::OutsideTransaction);
}

void runInDatabase(const PgConnectionParams& server, const QString& script)
{
    PgConnection connection;
    connection.open(server);
    connection.setAutoCommit(true);
    connection.exec(script);
}
