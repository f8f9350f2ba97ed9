#pragma once

// The user and role editors without their windows: the model of a role, its loader, the names a
// role may become a member of or take as members, and the statement builders. No password
// reaches a statement: only the verifier the server's password_encryption makes of it.

#include "sql/uEditorModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

// One membership row: the other role and who granted it (several grantors from PostgreSQL 16
// on; empty on older servers, where one revoke ends the membership whoever granted it).
struct TRoleMembership
{
    QString role;
    QString grantor;
    bool operator==(const TRoleMembership&) const = default;
};

struct TRoleModel : TObjectModel
{
    bool canLogin = false;
    bool inherit = true;
    bool superUser = false;
    bool createDb = false;
    bool createRole = false;
    QString password;         // typed in new mode; never loaded
    QString confirmPassword;
    QString passwordVerifier; // what the statement carries instead of the password
    bool always = true;       // no expiry
    QDateTime validUntil;     // the expiry when always is false
    QString connectionLimit = QStringLiteral("-1"); // empty reads -1
    QStringList members;      // the roles that are members of this one
    bool withAdminOption = false;
    QStringList memberOf;     // the roles this one is a member of
    // As loaded, with their grantors.
    QList<TRoleMembership> memberGrants;
    QList<TRoleMembership> memberOfGrants;
    quint32 oid = 0;

    bool operator==(const TRoleModel&) const = default;
};

// Throws TObjectNotFound when the role is gone.
TRoleModel LoadRole(PgConnection& connection, const QString& name);
// Every other role that is neither a member of the role (oid 0 in new mode) nor one it belongs to.
QStringList LoadAvailableRoles(PgConnection& connection, const QString& name, quint32 oid);

// The moment as VALID UNTIL takes it: FormatDateLong and the client's UTC offset, quoted.
QString RoleValidUntilLiteral(const QDateTime& when);
// The connection limit as a number; an empty or unreadable text reads -1.
int RoleConnectionLimit(const QString& text);

QStringList BuildRoleScript(const TRoleModel& edited, const TRoleModel& loaded, int mode);
// The DDL page: the create statement without any password.
QString BuildRoleDDL(const TRoleModel& model);
