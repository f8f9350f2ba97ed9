#pragma once

// The statements and rules of the create-database and drop-database dialogs, apart from their
// widgets: which input is missing, the CREATE DATABASE and DROP DATABASE texts, the lists the
// dialogs offer and whether a database is one this program is connected to.

#include <QList>
#include <QString>
#include <QStringList>

struct PgConnectionParams;

// The options of a new database. An empty option is not chosen: the server takes its default.
struct TNewDatabase
{
    QString name;
    QString owner;
    QString encoding;
    QString tablespace;
    QString templateName;
    QString connectionLimit; // digits; written only above 0 (0 would lock ordinary roles out)
};

// "create database "name" [with] [owner "o"] [encoding 'e'] [tablespace "t"] [template "tp"]
// [connection limit = n];". Names are quoted, the encoding is a literal; "with" stands when
// all four options and a limit are given.
QString BuildCreateDatabaseStatement(const TNewDatabase& database);

// "drop database "name"", with the name exactly as the server lists it.
QString BuildDropDatabaseStatement(const QString& datname);

// The message for the create dialog's inputs: the one of the last empty input in the order
// name, hostname, username, password; empty when all four are filled.
QString CreateDatabaseInputMessage(const QString& name, const QString& hostname,
                                   const QString& username, const QString& password);

// A port or a limit as the dialogs read it: the decimal value of the text, 0 when it is empty
// or no number.
int DecimalOrZero(const QString& text);

// Databases the drop dialog lists (column datname): all but postgres and the templates.
QString DroppableDatabasesSql();

// names without those equal to one of excluded, order kept.
QStringList WithoutNames(const QStringList& names, const QStringList& excluded);
// What the create dialog offers as templates, owners and tablespaces from the server's lists.
QStringList TemplateChoices(const QStringList& databases);
QStringList OwnerChoices(const QStringList& users);
QStringList TablespaceChoices(const QStringList& tablespaces);

// True when the two connection details reach the same database of the same server: equal
// database names, equal ports (0 counts as 5432) and the same host, where the local names
// (empty, localhost, 127.0.0.1, ::1) are one host and other names compare case-insensitively.
bool SameDatabase(const PgConnectionParams& a, const PgConnectionParams& b);

// "The database <name> is open in this program: close its connections first!"
QString DatabaseOpenHereMessage(const QString& name);
