/*
 * Turns what the create and drop dialogs collect into SQL text, messages and choice lists, without
 * contacting a server. Object names pass through quoteIdent and the encoding through quoteLiteral.
 * DecimalOrZero reads the limit, and the three choice lists share WithoutNames. SameDatabase
 * normalises hosts and ports first, so two spellings of one server can match. The functions keep
 * no state, so they may be called in any order.
 */
#include "DatabaseStatements.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

QString BuildCreateDatabaseStatement(const TNewDatabase& d)
{
    const int limit = DecimalOrZero(d.connectionLimit);
    const QString owner = d.owner.trimmed();
    const QString encoding = d.encoding.trimmed();
    const QString tablespace = d.tablespace.trimmed();
    const QString templateName = d.templateName.trimmed();

    QString sql = QStringLiteral("create database ") + quoteIdent(d.name);
    // PostgreSQL treats WITH as optional here, so the statement is valid without it when only some
    // options are given.
    if (!owner.isEmpty() && !encoding.isEmpty() && !tablespace.isEmpty() && !templateName.isEmpty() && limit > 0)
        sql += QStringLiteral(" with");
    if (!owner.isEmpty())
        sql += QStringLiteral(" owner ") + quoteIdent(owner);
    if (!encoding.isEmpty())
        sql += QStringLiteral(" encoding ") + quoteLiteral(encoding);
    if (!tablespace.isEmpty())
        sql += QStringLiteral(" tablespace ") + quoteIdent(tablespace);
    if (!templateName.isEmpty())
        sql += QStringLiteral(" template ") + quoteIdent(templateName);
    // "abc" reads as 0 and "-1" stays negative, so neither writes a clause.
    if (limit > 0)
        sql += QStringLiteral(" connection limit = ") + QString::number(limit);
    return sql + QLatin1Char(';');
}

QString BuildDropDatabaseStatement(const QString& datname)
{
    return QStringLiteral("drop database ") + quoteIdent(datname);
}

QString CreateDatabaseInputMessage(const QString& name, const QString& hostname,
                                   const QString& username, const QString& password)
{
    QString message;
    // There is no early return: with name and password both empty, the later test overwrites the
    // first message and the password's is returned.
    if (name.trimmed().isEmpty())
        message = QStringLiteral("Enter the name of the database !");
    if (hostname.trimmed().isEmpty())
        message = QStringLiteral("Enter the hostname of the database !");
    if (username.trimmed().isEmpty())
        message = QStringLiteral("Enter the username of the database !");
    if (password.trimmed().isEmpty())
        message = QStringLiteral("Enter the password of the database !");
    return message;
}

int DecimalOrZero(const QString& text)
{
    bool ok = false;
    // toInt also fails beyond the range of int, so "99999999999" gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString DroppableDatabasesSql()
{
    return QStringLiteral("select datname from pg_database "
                          "where lower(datname) not in ('postgres', 'template0', 'template1') order by datname");
}

QStringList WithoutNames(const QStringList& names, const QStringList& excluded)
{
    QStringList kept;
    // The comparison is case-sensitive: excluding "postgres" keeps "Postgres".
    for (const QString& n : names)
        if (!excluded.contains(n))
            kept << n;
    return kept;
}

QStringList TemplateChoices(const QStringList& databases)
{
    return WithoutNames(databases, {QStringLiteral("postgres")});
}

QStringList OwnerChoices(const QStringList& users)
{
    return WithoutNames(users, {QStringLiteral("postgres")});
}

QStringList TablespaceChoices(const QStringList& tablespaces)
{
    return WithoutNames(tablespaces, {QStringLiteral("pg_default"), QStringLiteral("pg_global")});
}

namespace {

QString hostKey(const QString& host)
{
    const QString h = host.trimmed().toLower();
    // A host beginning with "/" is a Unix socket directory to libpq, hence local.
    if (h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1")
        || h == QLatin1String("::1") || h.startsWith(QLatin1Char('/')))
        return QStringLiteral("local");
    return h;
}

int portKey(int port)
{
    return port == 0 ? 5432 : port;
}

} // namespace

bool SameDatabase(const PgConnectionParams& a, const PgConnectionParams& b)
{
    // Database names compare exactly, case included.
    return a.database == b.database && portKey(a.port) == portKey(b.port) && hostKey(a.host) == hostKey(b.host);
}

QString DatabaseOpenHereMessage(const QString& name)
{
    return QStringLiteral("The database ") + name + QStringLiteral(" is open in this program: close its connections first!");
}
