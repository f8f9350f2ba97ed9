// The user and role editors' statements from fixed models: creates with every clause, edits of
// one attribute each, membership moves with their grantors, and no password in any text.
#include "sql/uFuncoes.h"
#include "sql/uRoleEditor.h"

#include <gtest/gtest.h>

// Pins the exact text of the role statements by comparing builder output with whole strings, so a
// changed blank, quote or line end fails a test. role() gives a model with nothing but a name and
// loadedRole() one with login, limit, expiry and memberships. The table tests edit a copy and pass
// it to BuildRoleScript with the loaded model, where mode 0 creates and mode 1 writes only the
// differences. PrintTo makes GoogleTest show a QString as readable text, and it stands outside the
// unnamed namespace because argument-dependent lookup searches the namespace of QString.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Leaves every other field at the default of TRoleModel, so the expected texts also pin those
// defaults: "plain role" has no login, no noinherit and no valid until.
TRoleModel role(const char* name)
{
    TRoleModel m;
    m.name = QString::fromUtf8(name);
    return m;
}

// Stands for a role as loaded before an edit. A member is listed once in members, while
// memberGrants holds one pair for each grant of that membership.
TRoleModel loadedRole()
{
    TRoleModel m = role("r");
    m.canLogin = true;
    m.connectionLimit = QStringLiteral("3");
    // The expiry counts only while always is false; otherwise validUntil is ignored, as
    // AlwaysWithoutExpiryIsNoChange shows.
    m.always = false;
    // The 30 seconds leave room for the "seconds are no change" case: 20 more give 07:08:50, still
    // the same minute, so no statement may come out.
    m.validUntil = QDateTime(QDate(2031, 5, 6), QTime(7, 8, 30));
    m.members = {QStringLiteral("m1"), QStringLiteral("Sales")};
    // Pairs of member and grantor. The empty grantor of m1 must give a revoke without "granted
    // by", and the two grantors of Sales must give two revokes.
    m.memberGrants = {{QStringLiteral("m1"), QString()},
                      {QStringLiteral("Sales"), QStringLiteral("admin")},
                      {QStringLiteral("Sales"), QStringLiteral("boss")}};
    m.memberOf = {QStringLiteral("g")};
    m.memberOfGrants = {{QStringLiteral("g"), QStringLiteral("boss")}};
    return m;
}

} // namespace

TEST(RoleScript, CreateWritesEveryClauseWithItsBlank)
{
    // A local time, so the expected text calls RoleValidUntilLiteral instead of spelling out an
    // offset that depends on the machine's time zone.
    const QDateTime when(QDate(2030, 3, 5), QTime(14, 30));
    const struct
    {
        const char* what;
        std::function<void(TRoleModel&)> edit;
        QString expected;
    } cases[] = {
        {"plain role", [](TRoleModel&) {}, QStringLiteral("create role \"r\";\r")},
        {"user with limit, password and admin members",
         [](TRoleModel& m) {
             m.name = QStringLiteral("u");
             m.canLogin = true;
             m.connectionLimit = QStringLiteral("5");
             m.password = m.confirmPassword = QStringLiteral("it's secret");
             // The password clause takes this verifier; the typed password above must stay out of
             // the script.
             m.passwordVerifier = QStringLiteral("SCRAM-SHA-256$4096:abc");
             m.members = {QStringLiteral("a"), QStringLiteral("b")};
             // Turns the member clause from "role" into "admin"; the next case leaves it off and
             // gets "role".
             m.withAdminOption = true;
         },
         QStringLiteral("create role \"u\" login\r connection limit 5 password 'SCRAM-SHA-256$4096:abc'\r admin \"a\", \"b\";\r")},
        {"options, validity and both memberships, hostile names",
         [&](TRoleModel& m) {
             // The semicolon must stay inside one quoted identifier, or the rest of the name would
             // run as a statement of its own.
             m.name = QStringLiteral("x; drop role y");
             m.superUser = m.createDb = m.createRole = true;
             m.inherit = false;
             m.always = false;
             m.validUntil = when;
             m.members = {QStringLiteral("a\"b")};
             m.memberOf = {QStringLiteral("Sales")};
         },
         QStringLiteral("create role \"x; drop role y\" superuser createdb createrole noinherit\r valid until ")
             + RoleValidUntilLiteral(when) + QStringLiteral("\r role \"a\"\"b\"\r in role \"Sales\";\r")},
        {"an empty limit reads -1", [](TRoleModel& m) { m.connectionLimit.clear(); }, QStringLiteral("create role \"r\";\r")},
    };
    for (const auto& c : cases) {
        TRoleModel m = role("r");
        c.edit(m);
        EXPECT_EQ(BuildRoleScript(m, {}, 0), QStringList{c.expected}) << c.what;
        // Searches for a word without a quote character, so the password would be found even if
        // its apostrophe had been doubled on the way into the text.
        EXPECT_FALSE(BuildRoleScript(m, {}, 0).join(QString()).contains(QStringLiteral("secret"))) << c.what;
    }
}

TEST(RoleScript, ValidUntilCarriesTheClientsOffset)
{
    // The offset is -12600 seconds, which must read -03:30: one sign in front, and the half hour
    // without a sign of its own.
    const QDateTime when(QDate(2030, 3, 5), QTime(14, 30), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60));
    EXPECT_EQ(RoleValidUntilLiteral(when), QStringLiteral("'") + FormatDateLong(when) + QStringLiteral(" -03:30'"));
}

TEST(RoleScript, EditWritesOneStatementPerChange)
{
    const TRoleModel loaded = loadedRole();
    // Unless the case renames the role, the statements address it by the loaded name.
    const QString alter = QStringLiteral("alter role \"r\" ");
    const struct
    {
        const char* what;
        std::function<void(TRoleModel&)> edit;
        QStringList expected;
    } cases[] = {
        {"nothing", [](TRoleModel&) {}, {}},
        {"rename only", [](TRoleModel& m) { m.name = QStringLiteral("Sales\"2"); },
         {QStringLiteral("alter role \"r\" rename to \"Sales\"\"2\";")}},
        {"nologin", [](TRoleModel& m) { m.canLogin = false; }, {alter + QStringLiteral("nologin;")}},
        {"always now", [](TRoleModel& m) { m.always = true; }, {alter + QStringLiteral("valid until 'infinity';")}},
        {"seconds are no change", [](TRoleModel& m) { m.validUntil = m.validUntil.addSecs(20); }, {}},
        {"another moment", [](TRoleModel& m) { m.validUntil = m.validUntil.addDays(1); },
         {alter + QStringLiteral("valid until ") + RoleValidUntilLiteral(loaded.validUntil.addDays(1)) + QLatin1Char(';')}},
        {"limit emptied", [](TRoleModel& m) { m.connectionLimit.clear(); }, {alter + QStringLiteral("connection limit -1;")}},
        {"flags",
         [](TRoleModel& m) {
             // Each flag gets its own statement, and the expected list fixes their order as well.
             m.inherit = false;
             m.superUser = true;
             m.createDb = true;
             m.createRole = true;
         },
         {alter + QStringLiteral("noinherit;"), alter + QStringLiteral("superuser;"), alter + QStringLiteral("createdb;"),
          alter + QStringLiteral("createrole;")}},
        // A revoke names every grantor; a membership granted on an older server has none.
        {"memberships moved",
         [](TRoleModel& m) {
             // The two lists point in opposite directions: members receive "r", while "r" receives
             // the roles in memberOf. Within each list the grants come before the revokes.
             m.members = {QStringLiteral("new")};
             m.memberOf = {QStringLiteral("h")};
         },
         {QStringLiteral("grant \"r\" to \"new\";"), QStringLiteral("revoke \"r\" from \"m1\";"),
          QStringLiteral("revoke \"r\" from \"Sales\" granted by \"admin\";"),
          QStringLiteral("revoke \"r\" from \"Sales\" granted by \"boss\";"), QStringLiteral("grant \"h\" to \"r\";"),
          QStringLiteral("revoke \"g\" from \"r\" granted by \"boss\";")}},
        {"renamed and moved: the new name",
         [](TRoleModel& m) {
             // The rename runs first, so the revoke after it must say "q"; "r" no longer exists by
             // then.
             m.name = QStringLiteral("q");
             m.memberOf.clear();
         },
         {QStringLiteral("alter role \"r\" rename to \"q\";"), QStringLiteral("revoke \"g\" from \"q\" granted by \"boss\";")}},
    };
    for (const auto& c : cases) {
        // Starts from a copy of the loaded model, so the edit is the only difference the builder
        // can find.
        TRoleModel edited = loaded;
        c.edit(edited);
        EXPECT_EQ(BuildRoleScript(edited, loaded, 1), c.expected) << c.what;
    }
}

// A loaded name is the catalog's: a change of " r " never reaches "r".
TEST(RoleScript, ALoadedNameKeepsItsBlanks)
{
    TRoleModel loaded = loadedRole();
    loaded.name = QStringLiteral(" r ");
    TRoleModel edited = loaded;
    // Some change is needed to get a statement that names the role; loadedRole() can log in, so
    // this one reads nologin.
    edited.canLogin = !loaded.canLogin;
    EXPECT_EQ(BuildRoleScript(edited, loaded, 1),
              QStringList({QStringLiteral("alter role \" r \" ") + (edited.canLogin ? "login;" : "nologin;")}));
    // A typed name is trimmed, unlike the loaded one. The login change is still pending in this
    // model, so value(0) picks out the rename, which comes first.
    edited.name = QStringLiteral(" q ");
    EXPECT_EQ(BuildRoleScript(edited, loaded, 1).value(0), QStringLiteral("alter role \" r \" rename to \"q\";"));
}

TEST(RoleScript, AlwaysWithoutExpiryIsNoChange)
{
    const TRoleModel loaded = role("r");
    TRoleModel edited = loaded;
    // Both models still have always set, so a differing date alone must not produce a statement.
    edited.validUntil = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    EXPECT_TRUE(BuildRoleScript(edited, loaded, 1).isEmpty());
}

TEST(RoleDDL, WritesNoPassword)
{
    TRoleModel m = role("u");
    m.canLogin = true;
    m.connectionLimit = QStringLiteral("5");
    m.password = QStringLiteral("secret");
    // Not even the verifier may show in the DDL, although BuildRoleScript does write it.
    m.passwordVerifier = QStringLiteral("SCRAM-SHA-256$x");
    m.memberOf = {QStringLiteral("g")};
    // The DDL separates its clauses with \n where the script uses \r, so splitting on \n gives one
    // list element for each line.
    EXPECT_EQ(BuildRoleDDL(m).split(QLatin1Char('\n')),
              (QStringList{"create role \"u\"", " login", "connection limit 5", " in role \"g\";"}));
    EXPECT_EQ(BuildRoleDDL(role("r")), QStringLiteral("create role \"r\";"));
}
