#pragma once

#include <QString>
#include <QStringList>

class PgConnection;
struct PgConnectionParams;

// Makes charset the client encoding of the session (the login page's "Charset:"), so that the
// names listed on it come in that encoding; they are read back from it (a name the encoding
// cannot hold is read as the server keeps it). An empty charset leaves the session's own.
// Throws PgError when the server knows no such encoding or cannot convert to it, or when names
// in it cannot be read here.
void setClientEncoding(PgConnection& connection, const QString& charset);
// The databases a wizard can work in: those that accept connections and that the user may
// connect to (template0 never does), by name.
QStringList listDatabases(PgConnection& connection);
// The schemas of the connected database that a dump can choose: not the system schemas, which
// every database has of its own (a dump of information_schema would only fail on restore), nor
// the temporary schemas of sessions (pg_temp_N, pg_toast_temp_N). So "Add All" means the whole
// database.
QStringList listSchemas(PgConnection& connection);

// create database "<name>" [with template = template0] encoding = '<encoding>'.
// template0 is needed when the encoding differs from template1's, which the server refuses to
// copy into another encoding. An empty encoding takes the server's default.
QString createDatabaseStatement(const QString& name, const QString& encoding, bool fromTemplate0);
// Creates the database the restore goes into; throws PgError with the server's message.
void createDatabase(PgConnection& connection, const QString& name, const QString& encoding);
// Runs a script of several statements in the database server names, on a connection of its
// own with auto-commit; throws PgError with the server's message.
void runInDatabase(const PgConnectionParams& server, const QString& script);
