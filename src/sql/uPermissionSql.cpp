/*
 * Keeps the privileges of each object kind in one set of definitions and derives from it the grid
 * query, the reading of its rows and the statement for a clicked cell. PermissionSql turns the
 * privileges into output columns, LoadPermissionRows reads them back by the same field names, and
 * PermissionStatement looks the clicked field up to build a grant or a revoke. A privilege added
 * in buildDefs therefore reaches all three.
 */
#include "uPermissionSql.h"

#include "platform/pg/PgQuote.h"

namespace {

TPrivilegeColumn column(const char* field, const char* word, const char* title)
{
    return {QString::fromLatin1(field), QString::fromLatin1(word), QString::fromLatin1(title)};
}

// The entries must follow the order of TPermissionObject, because PermissionDef uses the enum
// value as the list index. Swapping two would show one kind's privileges for another.
QList<TPermissionDef> buildDefs()
{
    const QList<TPrivilegeColumn> relation = {
        column("privilege_select", "select", "Sel"),     column("privilege_insert", "insert", "Ins"),
        column("privilege_update", "update", "Upd"),     column("privilege_delete", "delete", "Del"),
        column("privilege_reference", "references", "Ref"), column("privilege_trigger", "trigger", "Trig")};
    const QList<TPrivilegeColumn> routine = {column("privilege_execute", "execute", "Execute")};
    return {
        {TPermissionObject::Table, true, relation},
        {TPermissionObject::View, true, relation},
        {TPermissionObject::Sequence,
         true,
         {column("privilege_select", "select", "Select"), column("privilege_update", "update", "Update"),
          column("privilege_usage", "usage", "Usage")}},
        {TPermissionObject::Function, true, routine},
        {TPermissionObject::TriggerFunction, true, routine},
        {TPermissionObject::Schema,
         true,
         {column("privilege_create", "create", "Create"), column("privilege_usage", "usage", "Usage")}},
        {TPermissionObject::Language, false, {column("privilege_usage", "usage", "Usage")}},
    };
}

// The object's owner and privileges (owner, acl), one row.
QString objectSource(TPermissionObject object)
{
    // A null ACL stands for the built-in defaults, and acldefault writes them out; without the
    // coalesce even the owner would seem to hold nothing. The letter passed to it must fit the
    // kind of object.
    switch (object) {
    case TPermissionObject::Table:
    case TPermissionObject::View:
        return QStringLiteral("select c.relowner as owner, coalesce(c.relacl, acldefault('r', c.relowner)) as acl "
                              "from pg_class c where c.oid = to_regclass(:asobject)");
    case TPermissionObject::Sequence:
        return QStringLiteral("select c.relowner as owner, coalesce(c.relacl, acldefault('s', c.relowner)) as acl "
                              "from pg_class c where c.oid = to_regclass(:asobject)");
    // Routines are found by oid, since one name may cover several overloads.
    case TPermissionObject::Function:
    case TPermissionObject::TriggerFunction:
        return QStringLiteral("select p.proowner as owner, coalesce(p.proacl, acldefault('f', p.proowner)) as acl "
                              "from pg_proc p where p.oid = cast(:asoid as oid)");
    case TPermissionObject::Schema:
        return QStringLiteral("select n.nspowner as owner, coalesce(n.nspacl, acldefault('n', n.nspowner)) as acl "
                              "from pg_namespace n where n.nspname = :asobject");
    case TPermissionObject::Language:
        return QStringLiteral("select l.lanowner as owner, coalesce(l.lanacl, acldefault('l', l.lanowner)) as acl "
                              "from pg_language l where l.lanname = :asobject");
    }
    return {};
}

// How the statements name the object.
QString objectClause(TPermissionObject object, const TPermissionTarget& t)
{
    // The temporary flag matters for relations alone; the routine branch below qualifies with the
    // schema whatever it says.
    const QString relation = t.temporary ? QStringLiteral("pg_temp.") + quoteIdent(t.name)
                                         : quoteQualified(t.schema, t.name);
    switch (object) {
    // No keyword stands in front: grant and revoke accept a bare relation name for views and
    // sequences too. PermissionParams also hands this text to to_regclass, which would not accept
    // a keyword.
    case TPermissionObject::Table:
    case TPermissionObject::View:
    case TPermissionObject::Sequence:
        return relation;
    case TPermissionObject::Function:
    case TPermissionObject::TriggerFunction:
        return (t.procedure ? QStringLiteral("procedure ") : QStringLiteral("function "))
               + quoteQualified(t.schema, t.name) + QLatin1Char('(') + t.identityArguments + QLatin1Char(')');
    case TPermissionObject::Schema:
        return QStringLiteral("schema ") + quoteIdent(t.name);
    case TPermissionObject::Language:
        return QStringLiteral("language ") + quoteIdent(t.name);
    }
    return {};
}

QString ownerStatement(TPermissionObject object, const TPermissionTarget& t, const QString& role)
{
    QString what;
    switch (object) {
    // "alter table" also changes the owner of views and sequences, so one wording serves the
    // three.
    case TPermissionObject::Table:
    case TPermissionObject::View:
    case TPermissionObject::Sequence:
        what = QStringLiteral("table ") + objectClause(object, t);
        break;
    // The clause already begins with "function", "procedure" or "schema", so it fits behind
    // "alter" unchanged.
    case TPermissionObject::Function:
    case TPermissionObject::TriggerFunction:
    case TPermissionObject::Schema:
        what = objectClause(object, t);
        break;
    // PermissionStatement tests hasOwner first, so a language does not get this far.
    case TPermissionObject::Language:
        return {};
    }
    return QStringLiteral("alter ") + what + QStringLiteral("\rowner to ") + quoteIdent(role) + QLatin1Char(';');
}

} // namespace

const TPermissionDef& PermissionDef(TPermissionObject object)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const QList<TPermissionDef> defs = buildDefs();
    return defs.at(int(object));
}

QString PermissionSql(TPermissionObject object)
{
    QString privileges;
    // Each privilege becomes a subquery over the role's own ACL entries: none gives 'N', a
    // grantable one 'X', anything else 'S'. Several grantors may have given the same privilege,
    // and bool_or lets one grant option among them suffice for 'X'. aclexplode reports privileges
    // in upper case, hence toUpper.
    for (const TPrivilegeColumn& p : PermissionDef(object).privileges)
        privileges += QStringLiteral(
                          ", (select case when count(*) = 0 then 'N' when bool_or(a.is_grantable) then 'X' else 'S' end "
                          "from aclexplode(o.acl) a where a.grantee = r.oid and a.privilege_type = '%1') as %2")
                          .arg(p.word.toUpper(), p.field);
    // The cross join pairs the single object row with each listed role, so roles without
    // privileges appear too. If the object is gone, the inner query is empty and so is the grid.
    // False sorts before true, which puts the groups first.
    return QStringLiteral("select case when r.rolcanlogin then 'Users' else 'Groups' end as tipo, "
                          "r.rolname as username, "
                          "case when r.oid = o.owner then 'S' else 'N' end as privilege_owner%1 "
                          "from (%2) o cross join pg_roles r "
                          "where r.rolname !~ '^pg_' "
                          "order by r.rolcanlogin, r.rolname")
        .arg(privileges, objectSource(object));
}

// The parameter must match the one in objectSource. Relations pass quoted, qualified text because
// to_regclass parses it; schemas and languages pass the raw name because it is compared with a
// catalog column, where added quotes would spoil the match.
PgParams PermissionParams(TPermissionObject object, const TPermissionTarget& t)
{
    switch (object) {
    case TPermissionObject::Table:
    case TPermissionObject::View:
    case TPermissionObject::Sequence:
        return {{QStringLiteral("asobject"), objectClause(object, t)}};
    case TPermissionObject::Function:
    case TPermissionObject::TriggerFunction:
        return {{QStringLiteral("asoid"), QString::number(t.oid)}};
    case TPermissionObject::Schema:
    case TPermissionObject::Language:
        return {{QStringLiteral("asobject"), t.name}};
    }
    return {};
}

QList<TPermissionRow> LoadPermissionRows(PgConnection& connection, TPermissionObject object,
                                         const TPermissionTarget& target)
{
    const PgResult r = connection.query(PermissionSql(object), PermissionParams(object, target));
    const TPermissionDef& def = PermissionDef(object);
    QList<TPermissionRow> rows;
    for (int i = 0; i < r.rowCount(); ++i) {
        TPermissionRow row;
        row.tipo = r.value(i, QStringLiteral("tipo"));
        row.username = r.value(i, QStringLiteral("username"));
        row.owner = r.value(i, QStringLiteral("privilege_owner"));
        // Values are fetched by column name, so their order comes from the definition and not from
        // the query.
        for (const TPrivilegeColumn& p : def.privileges)
            row.values << r.value(i, p.field);
        rows << row;
    }
    return rows;
}

// The value shown decides the step. On a select cell 'N' gives a plain grant, 'S' the grant with
// grant option and 'X' a revoke, which takes privilege and option together. A field the definition
// does not have yields an empty string.
QString PermissionStatement(TPermissionObject object, const TPermissionTarget& target, const QString& field,
                            const QString& value, const QString& role)
{
    const TPermissionDef& def = PermissionDef(object);
    // Ownership can be given here but not taken away: 'S' yields nothing, since a PostgreSQL
    // object cannot be left without an owner.
    if (field == QLatin1String("privilege_owner"))
        return def.hasOwner && value == QLatin1String("N") ? ownerStatement(object, target, role) : QString();
    for (const TPrivilegeColumn& p : def.privileges) {
        if (p.field != field)
            continue;
        const QString on = QStringLiteral("\r on ") + objectClause(object, target);
        // The routines' statements break their line before "to" and "from"; the others do not.
        const bool routine = object == TPermissionObject::Function || object == TPermissionObject::TriggerFunction;
        const QString gap = routine ? QStringLiteral("\r ") : QStringLiteral(" ");
        const QString who = quoteIdent(role);
        // The revoke has no cascade, so the server refuses it if the role has passed the privilege
        // on to others.
        if (value == QLatin1String("X"))
            return QStringLiteral("revoke ") + p.word + on + gap + QStringLiteral("from ") + who + QStringLiteral(";\r");
        // With 'S' the role already holds the privilege; granting it again with the option
        // upgrades it, so no revoke is needed in between.
        const QString option = value == QLatin1String("S") ? QStringLiteral(" with grant option") : QString();
        return QStringLiteral("grant ") + p.word + on + gap + QStringLiteral("to ") + who + option + QStringLiteral(";\r");
    }
    return {};
}
