/*
 * Loads a PostgreSQL role with its memberships and writes the SQL that creates or alters it.
 * Loading keeps both the raw grants, with their grantors, and plain name lists without duplicates;
 * the name lists are compared to find membership changes, and the grants then supply the revokes.
 * Creation folds everything into one statement, while an edit emits a statement for each
 * difference between the edited and loaded models. Small clause helpers are shared by the create
 * script and the DDL text, so a change to one of them shows in both.
 */
#include "uRoleEditor.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/uFuncoes.h"

namespace {

// Accepts both text spellings of true; anything else, an empty value included, reads as false.
bool isTrue(const QString& value)
{
    return value == QLatin1String("t") || value == QLatin1String("true");
}

// With members true the query filters on roleid and returns the roles that belong to oid; with
// false it filters on member and returns the roles oid belongs to. The left join keeps a
// membership whose grantor no longer exists. Before version 16 the grantor is returned empty,
// which makes revokes leave out GRANTED BY.
QList<TRoleMembership> memberships(PgConnection& connection, quint32 oid, bool members)
{
    // From 16 on a membership may have been granted by several roles, each its own row.
    const bool grantors = connection.serverVersion() >= 160000;
    const PgResult r = connection.query(
        QStringLiteral("select rol.rolname as role_name, %1 as grantor"
                       " from pg_auth_members m join pg_roles rol on rol.oid = m.%2"
                       " left join pg_roles g on g.oid = m.grantor"
                       " where m.%3 = :aloid order by 1, 2")
            .arg(grantors ? QStringLiteral("coalesce(g.rolname::text, '')") : QStringLiteral("''::text"),
                 members ? QStringLiteral("member") : QStringLiteral("roleid"),
                 members ? QStringLiteral("roleid") : QStringLiteral("member")),
        {{QStringLiteral("aloid"), oid}});
    QList<TRoleMembership> list;
    for (int k = 0; k < r.rowCount(); ++k)
        list << TRoleMembership{r.value(k, QStringLiteral("role_name")), r.value(k, QStringLiteral("grantor"))};
    return list;
}

// Collapses grants to one entry a role in the order loaded: ana granted by two grantors appears
// once. Without this the name lists would show and compare the same role twice.
QStringList rolesOf(const QList<TRoleMembership>& grants)
{
    QStringList names;
    for (const TRoleMembership& g : grants)
        if (!names.contains(g.role))
            names << g.role;
    return names;
}

// Writes only what departs from CREATE ROLE's defaults, which is why inherit is the one flag
// tested for false. Each word brings its leading space, so a role with createdb and login gives "
// createdb login" and a plain one gives an empty text.
QString optionWords(const TRoleModel& m)
{
    QString words;
    if (m.superUser)
        words += QStringLiteral(" superuser");
    if (m.createDb)
        words += QStringLiteral(" createdb");
    if (m.createRole)
        words += QStringLiteral(" createrole");
    if (!m.inherit)
        words += QStringLiteral(" noinherit");
    if (m.canLogin)
        words += QStringLiteral(" login");
    return words;
}

// The admin choice covers the whole list: CREATE ROLE's ADMIN clause adds the members with the
// right to grant the role on, ROLE adds them without it. An empty list must give no clause, as the
// keyword alone is a syntax error.
QString membersClause(const TRoleModel& m)
{
    if (m.members.isEmpty())
        return {};
    return (m.withAdminOption ? QStringLiteral(" admin ") : QStringLiteral(" role ")) + quoteIdentList(m.members, QStringLiteral(", "));
}

QString memberOfClause(const TRoleModel& m)
{
    return m.memberOf.isEmpty() ? QString() : QStringLiteral(" in role ") + quoteIdentList(m.memberOf, QStringLiteral(", "));
}

// One revoke per grantor: from 16 on a revoke without GRANTED BY takes back only the current
// role's grant, and the membership would stay.
QStringList revokes(const QString& role, const QString& member, const QList<TRoleMembership>& grants,
                    const QString& other)
{
    QStringList list;
    for (const TRoleMembership& g : grants) {
        if (g.role != other)
            continue;
        QString statement = QStringLiteral("revoke %1 from %2").arg(quoteIdent(role), quoteIdent(member));
        if (!g.grantor.isEmpty())
            statement += QStringLiteral(" granted by ") + quoteIdent(g.grantor);
        list << statement + QLatin1Char(';');
    }
    return list;
}

// Compares whole minutes counted from the epoch, not a distance: seconds 60 and 119 are the same
// minute, while 59 and 61 are not. A change in the seconds alone therefore writes no new expiry.
bool sameMinute(const QDateTime& a, const QDateTime& b)
{
    return a.toSecsSinceEpoch() / 60 == b.toSecsSinceEpoch() / 60;
}

} // namespace

TRoleModel LoadRole(PgConnection& connection, const QString& name)
{
    // A missing expiry and an infinite one both come back as null, so they both load as always. A
    // finite one travels as epoch seconds, which keeps it independent of the session's time zone
    // and date style.
    const PgResult r = connection.query(
        QStringLiteral("select oid, rolname, rolsuper, rolinherit, rolcreaterole, rolcreatedb, rolcanlogin,"
                       " rolconnlimit,"
                       " case when rolvaliduntil is null or not isfinite(rolvaliduntil) then null"
                       " else extract(epoch from rolvaliduntil)::bigint end as valid_epoch,"
                       " shobj_description(oid, 'pg_authid') as description"
                       " from pg_roles where rolname = :asrole"),
        {{QStringLiteral("asrole"), name}});
    // The name is matched exactly and role names are unique in the cluster, so there is either one
    // row or none.
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    TRoleModel m;
    m.name = r.value(0, QStringLiteral("rolname"));
    m.oid = r.value(0, QStringLiteral("oid")).toUInt();
    m.superUser = isTrue(r.value(0, QStringLiteral("rolsuper")));
    m.inherit = isTrue(r.value(0, QStringLiteral("rolinherit")));
    m.createRole = isTrue(r.value(0, QStringLiteral("rolcreaterole")));
    m.createDb = isTrue(r.value(0, QStringLiteral("rolcreatedb")));
    m.canLogin = isTrue(r.value(0, QStringLiteral("rolcanlogin")));
    m.connectionLimit = r.value(0, QStringLiteral("rolconnlimit"));
    m.description = r.value(0, QStringLiteral("description"));
    const QString epoch = r.value(0, QStringLiteral("valid_epoch"));
    m.always = epoch.isEmpty();
    if (!m.always)
        m.validUntil = QDateTime::fromSecsSinceEpoch(epoch.toLongLong());
    // The oid must already be set here, since both membership reads go by it. The name lists are
    // then derived from the grants, so the two start out in agreement.
    m.memberGrants = memberships(connection, m.oid, true);
    m.memberOfGrants = memberships(connection, m.oid, false);
    m.members = rolesOf(m.memberGrants);
    m.memberOf = rolesOf(m.memberOfGrants);
    return m;
}

// Roles related in either direction are left out: a present member is already listed, and the
// server refuses memberships that form a circle. In new mode oid 0 matches no membership row, so
// only the name filter has an effect.
QStringList LoadAvailableRoles(PgConnection& connection, const QString& name, quint32 oid)
{
    const PgResult r = connection.query(
        QStringLiteral("select r.rolname from pg_roles r where r.rolname <> :asrole"
                       " and not exists (select 1 from pg_auth_members m where m.roleid = :aloid and m.member = r.oid)"
                       " and not exists (select 1 from pg_auth_members m where m.member = :aloid and m.roleid = r.oid)"
                       " order by 1"),
        {{QStringLiteral("asrole"), name}, {QStringLiteral("aloid"), oid}});
    return r.column(0);
}

// The sign is taken from the offset before the division, so an offset under an hour keeps it:
// -1800 seconds gives -00:30, and -12600 gives 210 minutes, hence -03:30. Writing the offset out
// pins the moment whatever time zone the server session uses.
QString RoleValidUntilLiteral(const QDateTime& when)
{
    const int offset = when.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return quoteLiteral(FormatDateLong(when) + QStringLiteral(" %1%2:%3")
                                                   .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                                   .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                                   .arg(minutes % 60, 2, 10, QLatin1Char('0')));
}

// Surrounding spaces are accepted, so " 5 " reads 5. Text that does not fit an int fails the
// conversion and also reads -1, which PostgreSQL takes as no limit.
int RoleConnectionLimit(const QString& text)
{
    bool ok = false;
    const int limit = text.trimmed().toInt(&ok);
    return ok ? limit : -1;
}

// Mode 0 returns a single create statement and reads only the edited model. Any other mode returns
// a list that must run in order, where an unchanged property adds nothing.
QStringList BuildRoleScript(const TRoleModel& edited, const TRoleModel& loaded, int mode)
{
    // The role's own name as stored while the box shows it: " r " and "r" are two roles.
    const QString role = mode == 0 ? edited.name.trimmed() : TypedName(edited.name, loaded.name);
    const QString name = quoteIdent(role);
    if (mode == 0) {
        QString text = QStringLiteral("create role ") + name + optionWords(edited) + QStringLiteral("\r");
        const int limit = RoleConnectionLimit(edited.connectionLimit);
        // A negative limit is left out because no limit is already the default of a new role.
        if (limit >= 0)
            text += QStringLiteral(" connection limit ") + QString::number(limit);
        // The typed password only decides whether the clause is written; the clause itself carries
        // the verifier, so the caller must have filled passwordVerifier before building the
        // script.
        if (!edited.password.isEmpty())
            text += QStringLiteral(" password ") + quoteLiteral(edited.passwordVerifier);
        if (!edited.always)
            text += QStringLiteral(" valid until ") + RoleValidUntilLiteral(edited.validUntil);
        if (const QString clause = membersClause(edited); !clause.isEmpty())
            text += QStringLiteral("\r") + clause;
        if (const QString clause = memberOfClause(edited); !clause.isEmpty())
            text += QStringLiteral("\r") + clause;
        // Trimming drops the line break left after the options when no clause follows, so a role
        // with login alone ends as "create role ana login;".
        return {text.trimmed() + QStringLiteral(";\r")};
    }

    QStringList list;
    const QString alter = QStringLiteral("alter role ") + name + QLatin1Char(' ');
    // The rename has to come first because every later statement already uses the new name: ana
    // becoming bia with login gives "alter role ana rename to bia;" and then "alter role bia
    // login;".
    if (role != loaded.name)
        list << QStringLiteral("alter role %1 rename to %2;").arg(quoteIdent(loaded.name), name);
    if (edited.canLogin != loaded.canLogin)
        list << alter + (edited.canLogin ? QStringLiteral("login;") : QStringLiteral("nologin;"));
    // The dates count only while the edited role expires; when both models say always, a leftover
    // validUntil is ignored. Removing an expiry writes 'infinity', which LoadRole reads back as
    // always.
    if (edited.always != loaded.always || (!edited.always && !sameMinute(edited.validUntil, loaded.validUntil)))
        list << alter + QStringLiteral("valid until ")
                    + (edited.always ? QStringLiteral("'infinity'") : RoleValidUntilLiteral(edited.validUntil))
                    + QLatin1Char(';');
    const int limit = RoleConnectionLimit(edited.connectionLimit);
    // Both texts are compared as numbers, so an empty box and "-1" are no change. Here -1 is
    // written out, since that is how an existing limit is lifted.
    if (limit != RoleConnectionLimit(loaded.connectionLimit))
        list << alter + QStringLiteral("connection limit ") + QString::number(limit) + QLatin1Char(';');
    // Adds one ALTER ROLE when a flag changed and nothing otherwise, so attributes the user did
    // not touch are never sent.
    const auto flag = [&](bool now, bool before, const char* on, const char* off) {
        if (now != before)
            list << alter + QString::fromLatin1(now ? on : off) + QLatin1Char(';');
    };
    flag(edited.inherit, loaded.inherit, "inherit", "noinherit");
    flag(edited.superUser, loaded.superUser, "superuser", "nosuperuser");
    flag(edited.createDb, loaded.createDb, "createdb", "nocreatedb");
    flag(edited.createRole, loaded.createRole, "createrole", "nocreaterole");

    // Memberships are compared by name in both directions, so a new order alone changes nothing.
    // Additions are granted first, and removals take their grantors from the loaded grants, as the
    // edited name list does not carry them.
    for (const QString& s : edited.members)
        if (!loaded.members.contains(s))
            list << QStringLiteral("grant %1 to %2;").arg(name, quoteIdent(s));
    for (const QString& a : loaded.members)
        if (!edited.members.contains(a))
            list << revokes(role, a, loaded.memberGrants, a);
    for (const QString& s : edited.memberOf)
        if (!loaded.memberOf.contains(s))
            list << QStringLiteral("grant %1 to %2;").arg(quoteIdent(s), name);
    // The arguments swap places against the members loop: here the other role is the one being
    // revoked and this role is the member that loses it.
    for (const QString& a : loaded.memberOf)
        if (!edited.memberOf.contains(a))
            list << revokes(a, role, loaded.memberOfGrants, a);
    return list;
}

// The pieces are joined with line feeds and closed by one semicolon, for example "create role
// ana", " login" and "connection limit 5;" on three lines. Clauses left at their defaults add no
// line.
QString BuildRoleDDL(const TRoleModel& model)
{
    QStringList lines{QStringLiteral("create role ") + quoteIdent(model.name.trimmed())};
    if (const QString words = optionWords(model); !words.isEmpty())
        lines << words;
    if (const int limit = RoleConnectionLimit(model.connectionLimit); limit >= 0)
        lines << QStringLiteral("connection limit ") + QString::number(limit);
    if (!model.always)
        lines << QStringLiteral("valid until ") + RoleValidUntilLiteral(model.validUntil);
    if (const QString clause = membersClause(model); !clause.isEmpty())
        lines << clause;
    if (const QString clause = memberOfClause(model); !clause.isEmpty())
        lines << clause;
    return lines.join(QLatin1Char('\n')) + QLatin1Char(';');
}
