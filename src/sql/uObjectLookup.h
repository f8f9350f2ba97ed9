#pragma once

// F4 in an SQL tab: which object of the workspace's schema the word under the caret names.
//
// A quoted name is taken exactly; an unquoted one as typed first, then folded to lower case as
// the server folds it. A word qualified with the workspace's schema names an object of it; a
// word qualified with any other schema names nothing here.

#include <QString>
#include <QStringList>

#include <optional>

class PgConnection;

// The names to look for, in order; empty when the word names nothing of the schema.
QStringList ObjectNameCandidates(const QString& word, const QString& schema);

// One union over the sixteen kinds, in the order of the browser's openers: object_order,
// object_type ("table", "view", "trigger", "trigger_function", "function", "primary_key",
// "foreign_key", "index", "check", "rule", "domain", "sequence", "composite_type", "role",
// "user", "schema"), object_aux (the table of a per-table object, the database of a schema)
// and object_oid (a routine's overload). Parameters :asschema and :asobject; the first row is
// the object.
QString ObjectLookupSql();

struct TFoundObject
{
    QString type;
    QString name;
    QString aux;
    quint32 oid = 0;
};
// Nothing when the word names no object of the schema.
std::optional<TFoundObject> LookupObject(PgConnection& connection, const QString& schema, const QString& word);
