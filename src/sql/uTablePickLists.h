#pragma once

// The pick lists and counts of the editors of a table's parts (keys, indexes, checks): the
// schema's tables, a table's columns, and how many constraints or indexes a table has (the
// default names count them). Read from pg_catalog, which shows every object whatever the
// login's privileges on it, and from the schema's own table only.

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
