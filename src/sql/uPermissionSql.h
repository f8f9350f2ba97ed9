#pragma once

// The permissions page of the editors, apart from its grid: which privileges each kind of object
// shows, the catalog query that fills the grid, and the statement a double-click on a cell
// hands to the apply dialog.
//
// A cell shows what the role itself holds in the object's privileges (the ACL, or the owner's
// default privileges while the ACL is empty): 'X' with grant option, 'S' without, 'N' not at
// all. Superuser rights, PUBLIC's grants and what a role inherits through membership do not
// show in its own cell, so the statement a double-click sends always changes exactly that cell.
// Every role but the server's own pg_* roles is listed: the roles that cannot log in first
// ("Groups"), then the logins ("Users").

#include "platform/pg/PgConnection.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class TPermissionObject { Table, View, Sequence, Function, TriggerFunction, Schema, Language };

struct TPrivilegeColumn
{
    QString field; // privilege_select
    QString word;  // select: the privilege in GRANT and REVOKE
    QString title; // column title: "Sel"
};

struct TPermissionDef
{
    TPermissionObject object;
    bool hasOwner = true; // an owner column (not for languages)
    QList<TPrivilegeColumn> privileges;
};
const TPermissionDef& PermissionDef(TPermissionObject object);

// The object whose privileges are shown.
struct TPermissionTarget
{
    QString schema;            // relations and routines; for a schema, its own name is name
    QString name;
    QString identityArguments; // routines: the server's identity ("a integer, b text")
    quint32 oid = 0;           // routines: the overload
    bool temporary = false;    // a relation of this session's temporary schema
    bool procedure = false;    // the routine is a procedure
};

// The grid's query: tipo, username, privilege_owner and one privilege_* column per privilege.
QString PermissionSql(TPermissionObject object);
PgParams PermissionParams(TPermissionObject object, const TPermissionTarget& target);

struct TPermissionRow
{
    QString tipo;       // "Groups" or "Users"
    QString username;
    QString owner;      // privilege_owner: 'S' or 'N'
    QStringList values; // one per privilege column, in PermissionDef order
};
QList<TPermissionRow> LoadPermissionRows(PgConnection& connection, TPermissionObject object,
                                         const TPermissionTarget& target);

// The statement for a double-click on the cell field (privilege_owner or a privilege column)
// of role's row, which shows value: owner 'N' makes role the owner; a privilege steps
// N -> S -> X -> N (grant, grant with grant option, revoke). Empty when the cell does nothing.
QString PermissionStatement(TPermissionObject object, const TPermissionTarget& target, const QString& field,
                            const QString& value, const QString& role);
