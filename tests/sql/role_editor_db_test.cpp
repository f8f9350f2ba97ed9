// The role editor's loader and statements on the real server, as the superuser, as a login with
// CREATEROLE and as the ordinary role. Roles are shared by every database of the server, and
// test programs run in parallel: each role here is named after this test's database and dropped
// at the end.
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlTrace.h"
#include "sql/uApplyScript.h"
#include "sql/uRoleEditor.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Runs the role builder and loader against a live PostgreSQL server and checks the outcome in its
// catalogs. The fixture prepares roles through the superuser and records their names in created,
// which TearDown uses to drop them. A test loads or fills a model, has BuildRoleScript write the
// statements, applies them on the connection under test and then reads the role back. db() gives
// access to the shared PgTestDatabase instance, which supplies the connections, their parameters
// and the server version.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The blank in the name means that each statement using it needs quoteIdent.
QString roleName(const QString& suffix)
{
    return db().name() + QLatin1Char(' ') + suffix;
}

class RoleEditorDb : public testing::Test
{
protected:
    // Runs after a failed assertion too. Newest names go first: the renamed target is dropped
    // before its creator, which from 16 on cannot be dropped while memberships it granted remain.
    // "if exists" covers names that were renamed away or never created.
    void TearDown() override
    {
        for (const QString& r : std::as_const(created))
            db().execSuper(QStringLiteral("drop role if exists %1").arg(quoteIdent(r)));
    }
    // Creates a role at once, after removing one left by an aborted run. The options are inserted
    // as raw SQL, so callers must quote any value in them.
    QString make(const QString& suffix, const QString& options = {})
    {
        const QString name = roleName(suffix);
        // Recorded before the create, so that TearDown knows the name even if the statement fails.
        created.prepend(name);
        db().execSuper(QStringLiteral("drop role if exists %1; create role %1 %2").arg(quoteIdent(name), options));
        return name;
    }
    // Reserves a name that the code under test will create or rename to. It clears a leftover role
    // and registers the name for TearDown, but creates nothing.
    QString later(const QString& suffix)
    {
        const QString name = roleName(suffix);
        created.prepend(name);
        db().execSuper(QStringLiteral("drop role if exists %1").arg(quoteIdent(name)));
        return name;
    }
    // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not
    // the calling test. The statements can be joined without a separator because each ends in its
    // own semicolon.
    static void apply(PgConnection& c, const QStringList& script)
    {
        const TApplyOutcome out = ApplyScriptText(c, script.join(QString()));
        ASSERT_TRUE(out.committed()) << out.message().toStdString() << "\n" << script.join(QString()).toStdString();
    }
    // Looks for a direct membership in pg_auth_members, where roleid is the group and member the
    // role inside it. It opens its own superuser connection, so the answer does not depend on the
    // rights of the connection under test. Comparing with "0" also accepts a membership granted
    // more than once.
    static bool member(const QString& role, const QString& of)
    {
        PgConnection c = db().connectSuper();
        return c.query(QStringLiteral("select count(*) from pg_auth_members m join pg_roles a on a.oid = m.roleid"
                                      " join pg_roles b on b.oid = m.member where a.rolname = :of and b.rolname = :r"),
                       {{QStringLiteral("of"), of}, {QStringLiteral("r"), role}})
                   .value(0, 0)
               != QLatin1String("0");
    }

    QStringList created;
};

} // namespace

TEST_F(RoleEditorDb, CreatedUserLogsInWithTheTypedPasswordThatNoTextHolds)
{
    // The apostrophe, blank and backslash would each show a mistake in quoting or escaping.
    const QString password = QStringLiteral("Pa'ss w0rd\\x");
    const QString group = make(QStringLiteral("group"));
    const QString name = later(QStringLiteral("user\"1"));
    PgConnection c = db().connectSuper();

    QStringList traced;
    // Context object of the connection below: its destruction disconnects the lambda. It is
    // declared after traced and so destroyed first, which keeps the lambda from writing to a dead
    // list.
    QObject guard;
    QObject::connect(&SqlTrace::instance(), &SqlTrace::traced, &guard,
                     [&](const SqlTraceEvent& e) { traced << e.text; });

    TRoleModel m;
    m.name = name;
    m.canLogin = true;
    m.connectionLimit = QStringLiteral("5");
    m.password = m.confirmPassword = password;
    // Takes the role name as well, because an md5 verifier is salted with it. The trace is already
    // connected here, so this step is watched too.
    m.passwordVerifier = c.encryptPassword(password, name);
    m.memberOf = {group};
    const QStringList script = BuildRoleScript(m, {}, 0);
    EXPECT_FALSE(script.join(QString()).contains(password));
    EXPECT_FALSE(BuildRoleDDL(m).contains(password));
    apply(c, script);
    EXPECT_FALSE(traced.join(QLatin1Char('\n')).contains(QStringLiteral("Pa'ss"))) << traced.join('\n').toStdString();

    // Only a superuser can read pg_authid. Which of the two prefixes is found depends on the
    // password encryption in use.
    const QString verifier =
        c.query(QStringLiteral("select rolpassword from pg_authid where rolname = :n"), {{QStringLiteral("n"), name}})
            .value(0, 0);
    EXPECT_TRUE(verifier.startsWith(QStringLiteral("SCRAM-SHA-256$")) || verifier.startsWith(QStringLiteral("md5")))
        << verifier.toStdString();

    PgConnectionParams p = db().userParams();
    p.user = name;
    // The login uses the typed password, so it matches only if the stored verifier was derived
    // from that same text.
    p.password = password;
    PgConnection login;
    EXPECT_NO_THROW(login.open(p));

    const TRoleModel loaded = LoadRole(c, name);
    EXPECT_TRUE(loaded.canLogin);
    EXPECT_EQ(loaded.connectionLimit, QStringLiteral("5"));
    EXPECT_TRUE(loaded.always);
    EXPECT_EQ(loaded.memberOf, QStringList{group});
    // A role compared with itself must give no statements; anything here would mean that merely
    // opening the editor changes the role.
    EXPECT_TRUE(BuildRoleScript(loaded, loaded, 1).isEmpty());
}

TEST_F(RoleEditorDb, EditsAsTheCreateRoleLoginRoundTrip)
{
    const QString creator = make(QStringLiteral("creator"), QStringLiteral("login createrole password 'c'"));
    const QString target = make(QStringLiteral("target"), QStringLiteral("valid until '2031-05-06 07:08:00+00'"));
    const QString m1 = make(QStringLiteral("m1"));
    const QString m2 = make(QStringLiteral("m2"));
    const QString g = make(QStringLiteral("g"));
    // From 16 on a CREATEROLE login manages only the roles it has ADMIN on.
    db().execSuper(QStringLiteral("grant %1, %2, %3, %4 to %5 with admin option")
                       .arg(quoteIdent(target), quoteIdent(m1), quoteIdent(m2), quoteIdent(g), quoteIdent(creator)));
    PgConnectionParams p = db().userParams();
    p.user = creator;
    p.password = QStringLiteral("c");
    PgConnection c;
    c.open(p);
    // Granted on this connection, so from 16 on the creator is the recorded grantor and may revoke
    // the membership later.
    c.exec(QStringLiteral("grant %1 to %2").arg(quoteIdent(target), quoteIdent(m1)));

    const TRoleModel loaded = LoadRole(c, target);
    EXPECT_FALSE(loaded.always);
    // QDateTime compares moments, so the session's time zone does not matter.
    EXPECT_EQ(loaded.validUntil, QDateTime(QDate(2031, 5, 6), QTime(7, 8), Qt::UTC));
    // The creator appears because the admin grant above made it a member as well.
    EXPECT_EQ(loaded.members, (QStringList{creator, m1}));
    // The list offers roles that can still be added: m1 is already a member and m2 is not.
    EXPECT_FALSE(LoadAvailableRoles(c, target, loaded.oid).contains(m1));
    EXPECT_TRUE(LoadAvailableRoles(c, target, loaded.oid).contains(m2));

    TRoleModel edited = loaded;
    // Registers the new name too, so TearDown finds the role whether or not the rename succeeds.
    const QString renamed = later(QStringLiteral("Sales \"x; drop role y\""));
    edited.name = renamed;
    // 5400 seconds are +01:30, so this is 01:34 UTC. The comparison after reloading holds only if
    // the offset reached the server.
    edited.validUntil = QDateTime(QDate(2032, 1, 2), QTime(3, 4), Qt::OffsetFromUTC, 5400);
    edited.connectionLimit = QStringLiteral("7");
    // Swaps m1 for m2 but keeps the creator, whose ADMIN on the role the later statements still
    // need.
    edited.members = {creator, m2};
    edited.memberOf = {g};
    apply(c, BuildRoleScript(edited, loaded, 1));
    EXPECT_FALSE(member(m1, renamed));
    EXPECT_TRUE(member(m2, renamed));
    EXPECT_TRUE(member(renamed, g));

    const TRoleModel again = LoadRole(c, renamed);
    EXPECT_EQ(again.validUntil, edited.validUntil);
    EXPECT_EQ(again.connectionLimit, QStringLiteral("7"));
    TRoleModel always = again;
    always.always = true;
    apply(c, BuildRoleScript(always, again, 1));
    EXPECT_TRUE(LoadRole(c, renamed).always);

    if (db().serverMajor() < 16)
        return;
    // One membership granted twice: a revoke without GRANTED BY would leave the other grant.
    PgConnection super = db().connectSuper();
    super.exec(QStringLiteral("grant %1 to %2; grant %1 to %2 granted by %3")
                   .arg(quoteIdent(renamed), quoteIdent(m1), quoteIdent(creator)));
    const TRoleModel twice = LoadRole(super, renamed);
    // Two grants must still show as one member, otherwise the editor would list m1 twice.
    ASSERT_EQ(twice.members.count(m1), 1);
    TRoleModel without = twice;
    without.members.removeAll(m1);
    const QStringList script = BuildRoleScript(without, twice, 1);
    // One revoke for each grantor; with a single one the membership would survive the check below.
    EXPECT_EQ(script.size(), 2) << script.join(' ').toStdString();
    apply(super, script);
    EXPECT_FALSE(member(m1, renamed));
}

TEST_F(RoleEditorDb, TheOrdinaryRoleGetsTheServersRefusal)
{
    const QString name = later(QStringLiteral("refused"));
    PgConnection c = db().connectUser();
    TRoleModel m;
    m.name = name;
    // Calls ApplyScriptText directly because apply() asserts a commit, and here the failure is the
    // expected result.
    const TApplyOutcome out = ApplyScriptText(c, BuildRoleScript(m, {}, 0).join(QString()));
    EXPECT_FALSE(out.committed());
    // 42501 is PostgreSQL's insufficient_privilege, which shows that the refusal came from missing
    // rights and not from a syntax error.
    EXPECT_EQ(out.error.sqlState, QStringLiteral("42501")) << out.message().toStdString();
    EXPECT_THROW(LoadRole(c, name), TObjectNotFound);
}
