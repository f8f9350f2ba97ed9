#pragma once

// The pick lists and counts of the editors of a table's parts (keys, indexes, checks, triggers):
// the schema's tables, a table's columns, how many constraints or indexes a table has (the
// default names count them), and the names a default name must not take. Read from pg_catalog,
// which shows every object whatever the login's privileges on it, and from the schema's own
// table only.

#include <QString>
#include <QStringList>

class PgConnection;

// Ordinary and partitioned tables of the schema by name, the code-control tables left out.
QStringList EditorTableNames(PgConnection& connection, const QString& schema);
// The live columns of the schema's table (or view), in attnum order.
QStringList EditorTableColumns(PgConnection& connection, const QString& schema, const QString& table);
// The table's constraints of a kind ('c' check, 'f' foreign key, 'u' unique, 'p' primary key).
int CountTableConstraints(PgConnection& connection, const QString& schema, const QString& table, char contype);
// The table's indexes that do not back its primary key.
int CountTableIndexes(PgConnection& connection, const QString& schema, const QString& table);

// A new primary key's default name: the prefix and the table; with no prefix the server's own
// "<table>_pkey" (never the bare table's name, which the key's index cannot take), the table
// part cut as the server cuts it so that the whole fits in 63 bytes.
QString DefaultPrimaryKeyName(const QString& prefix, const QString& table);
// The names a new key, unique key, index or constraint of the table cannot take: the schema's
// relations (an index or a key's index is one) and the table's constraints.
QStringList TakenPartNames(PgConnection& connection, const QString& schema, const QString& table);
// The names of the table's triggers.
QStringList TakenTriggerNames(PgConnection& connection, const QString& schema, const QString& table);
// base + separator + number, from first up, the first that taken does not hold; with first 0,
// base itself when it is free.
QString FreeName(const QString& base, const QStringList& taken, int first, const QString& separator = {});
