// The database and schema lists of the wizards and the database the restore creates.
#include "wizards/WizardCatalog.h"

#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "wizards/backup/uBackupWizard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Opens a session as the fixture's superuser on the given database and hands it to the caller, who
// keeps it open as long as the object lives. The tests use it with "postgres", because a database
// cannot be dropped by a session that is connected to it.
PgConnection connectTo(const QString& database)
{
    PgConnectionParams p = PgTestDatabase::instance().superParams();
    p.database = database;
    PgConnection c;
    c.open(p);
    return c;
}

} // namespace

TEST(WizardCatalog, ListsOnlyDatabasesTheUserCanEnter)
{
    PgTestDatabase& db = PgTestDatabase::instance();
    // The process id keeps two test runs against one server from creating the same database.
    const QString closed = QStringLiteral("kv_closed_%1").arg(QCoreApplication::applicationPid());
    PgConnection super = connectTo(QStringLiteral("postgres"));
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the mode. The statement
    // takes no bound parameters either, so the name is put into the text through quoteIdent.
    super.exec(QStringLiteral("create database %1").arg(quoteIdent(closed)), {}, PgConnection::Mode::OutsideTransaction);
    // A new database lets PUBLIC connect by default. The revoke shuts out ordinary users, while a
    // superuser passes every privilege check and can still enter.
    super.exec(QStringLiteral("revoke connect on database %1 from public").arg(quoteIdent(closed)));

    const QStringList asSuper = listDatabases(super);
    EXPECT_TRUE(asSuper.contains(db.name()));
    EXPECT_TRUE(asSuper.contains(closed));
    // template1 accepts connections, but template0 is set up to refuse them, even from a
    // superuser. A filter on the connect privilege alone would still list template0 here.
    EXPECT_TRUE(asSuper.contains(QStringLiteral("template1")));
    EXPECT_FALSE(asSuper.contains(QStringLiteral("template0")));
    QStringList sorted = asSuper;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(asSuper.size(), sorted.size());

    // The same server seen by an ordinary user: the fixture's own database stays in the list and
    // the closed one disappears.
    PgConnection user = db.connectUser();
    const QStringList asUser = listDatabases(user);
    EXPECT_TRUE(asUser.contains(db.name()));
    EXPECT_FALSE(asUser.contains(closed));
    EXPECT_FALSE(asUser.contains(QStringLiteral("template0")));

    super.exec(QStringLiteral("drop database %1").arg(quoteIdent(closed)), {}, PgConnection::Mode::OutsideTransaction);
}

// The login page's charset is the client encoding the databases are listed in: the server
// converts the names into it, and they are read back from it. A name it cannot hold is listed
// all the same, as it is: the login was not refused.
TEST(WizardCatalog, ListsDatabasesInTheLoginCharset)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString cafe = QStringLiteral("kv_caf\u00e9_") + pid;
    const QString japan = QStringLiteral("kv_\u65e5\u672c_") + pid;
    struct Case
    {
        const char* charset;
        QString database; // the one of the two that exists
        bool listed;      // false: the listing is refused (a charset the server does not know)
    };
    // Cases that share a database stand next to each other, so the loop creates each database
    // once. The name " latin1 " shows that blanks around a charset and its letter case do not
    // matter.
    const QList<Case> cases = {
        {"UTF8", cafe, true},     {"", cafe, true},        {" latin1 ", cafe, true}, {"WIN1252", cafe, true},
        {"LATIN2", cafe, true},   {"no such", cafe, false}, {"WIN1251", cafe, true}, {"SJIS", japan, true},
        {"EUC_JP", japan, true},  {"LATIN1", japan, true},
    };
    PgConnection super = connectTo(QStringLiteral("postgres"));
    QString existing;
    // Does nothing when no database is there, and clears the name afterwards, so it can run before
    // the first create as well as at the end.
    const auto drop = [&] {
        if (!existing.isEmpty())
            super.exec(QStringLiteral("drop database %1").arg(quoteIdent(existing)), {},
                       PgConnection::Mode::OutsideTransaction);
        existing.clear();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        if (existing != c.database) {
            drop();
            super.exec(QStringLiteral("create database %1").arg(quoteIdent(c.database)), {},
                       PgConnection::Mode::OutsideTransaction);
            existing = c.database;
        }
        // A session of its own for each case, so that the client encoding set by one case cannot
        // carry over into the next.
        PgConnection session = connectTo(QStringLiteral("postgres"));
        // Either way out is checked against the case: a listing that succeeds needs listed to be
        // true, a PgError needs it to be false.
        try {
            setClientEncoding(session, QString::fromLatin1(c.charset));
            EXPECT_TRUE(listDatabases(session).contains(c.database));
            EXPECT_TRUE(c.listed) << "the listing should have been refused";
        } catch (const PgError& e) {
            EXPECT_FALSE(c.listed) << e.text().toStdString();
        }
    }

    // The wizard lists in the charset of its login page, and a charset the server refuses
    // fails like a refused login.
    ScriptedPrompts prompts;
    // The last cases above leave the Japanese database in place, and the wizard is expected to
    // find it. That is why it is dropped only after this loop.
    const PgConnectionParams p = PgTestDatabase::instance().superParams();
    for (const char* charset : {"EUC_JP", "LATIN1", "no such"}) {
        SCOPED_TRACE(charset);
        TFbackupWizard w;
        w.edtHost->setText(p.host);
        w.edtPort->setText(QString::number(p.port));
        w.edtUsername->setText(p.user);
        w.edtPassword->setText(p.password);
        w.cbCharset->setCurrentText(QString::fromLatin1(charset));
        const bool refused = QLatin1String(charset) == QLatin1String("no such");
        // The expected warning has to be announced before the click, because click() runs the
        // connected slots before it returns.
        if (refused)
            prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Authentication failed!"));
        w.btnNext->click();
        // A refused charset leaves the wizard on step 1 with no database to pick. LATIN1 cannot
        // hold the name, yet it reaches step 2 and the name is in the list.
        EXPECT_EQ(w.Step, refused ? 1 : 2);
        EXPECT_EQ(w.cbDatabase->findText(japan) >= 0, !refused);
    }
    drop();
}

TEST(WizardCatalog, ListsSchemasWithoutSystemAndTemporaryOnes)
{
    PgTestDatabase& db = PgTestDatabase::instance();
    // Names with a capital letter and with a wildcard character must come back as they are stored,
    // without quotes added.
    db.execSuper(QStringLiteral("create schema \"Sales\"; create schema \"a*b\""));
    // Another session's temporary schema exists while that session lives.
    PgConnection other = db.connectSuper();
    other.exec(QStringLiteral("create temporary table scratch (a int)"));

    PgConnection user = db.connectUser();
    const QStringList schemas = listSchemas(user);
    // The whole list is compared, so a system schema such as pg_catalog would fail the test. The
    // order is that of the character codes, 'S' before 'a' before 'p'; a sort that ignores case
    // would put a*b first.
    EXPECT_EQ(schemas, (QStringList{"Sales", "a*b", "public"}));
    // In LIKE a bare underscore matches any character, so both are escaped. The count makes sure
    // there was a temporary schema to filter out; without one the comparison above would prove
    // less.
    const PgResult temp = user.query(QStringLiteral("select count(*) from pg_namespace where nspname like 'pg\\_temp\\_%'"));
    EXPECT_NE(temp.value(0, 0), QStringLiteral("0")) << "the fixture's temporary schema is missing";
}

TEST(WizardCatalog, CreatesTheRestoreDatabaseInAnEncodingTheServerTakes)
{
    PgConnection super = connectTo(QStringLiteral("postgres"));
    // CREATE DATABASE copies template1 unless told otherwise, so the encoding of template1 is the
    // one a database gets when none is asked for.
    const QString serverEncoding =
        super.query(QStringLiteral("select pg_encoding_to_char(encoding) from pg_database where datname = 'template1'"))
            .value(0, 0);
    // This must differ from template1's encoding: PostgreSQL accepts a different encoding only for
    // a copy of template0, and that is the path the second case takes.
    const QString otherEncoding = serverEncoding == QLatin1String("SQL_ASCII") ? QStringLiteral("UTF8")
                                                                               : QStringLiteral("SQL_ASCII");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString existing = PgTestDatabase::instance().name();
    struct Case
    {
        const char* name;
        QString database;
        QString encoding;
        QString expectedEncoding; // empty: the create fails
        const char* error;
    };
    const QList<Case> cases = {
        {"template's encoding", QStringLiteral("kv_same_") + pid, serverEncoding, serverEncoding, ""},
        {"another encoding from template0", QStringLiteral("kv_other_") + pid, otherEncoding, otherEncoding, ""},
        {"server's default", QStringLiteral("kv_default_") + pid, QString(), serverEncoding, ""},
        {"name kept exactly", QStringLiteral("kv Mixed \"q\" ") + pid, QStringLiteral(" UTF8 "), QStringLiteral("UTF8"), ""},
        {"unknown encoding", QStringLiteral("kv_bad_") + pid, QStringLiteral("NOPE"), QString(), "NOPE"},
        {"name taken", existing, serverEncoding, QString(), "already exists"},
    };
    // Only databases made here are dropped at the end. The "name taken" case uses the fixture's
    // own database, which must survive.
    QStringList created;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            createDatabase(super, c.database, c.encoding);
            // Noted before the checks, so that a database created against expectation is dropped
            // as well.
            created << c.database;
            EXPECT_FALSE(c.expectedEncoding.isEmpty()) << "the create should have failed";
            // The name is bound as a value and compared unquoted, so a name that was folded to
            // lower case or lost its quotes on creation would give no row.
            const PgResult r = super.query(
                QStringLiteral("select pg_encoding_to_char(encoding) from pg_database where datname = :name"),
                {{QStringLiteral("name"), c.database}});
            ASSERT_EQ(r.rowCount(), 1);
            EXPECT_EQ(r.value(0, 0), c.expectedEncoding);
        } catch (const PgError& e) {
            EXPECT_TRUE(c.expectedEncoding.isEmpty()) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QLatin1String(c.error))) << e.text().toStdString();
        }
    }
    for (const QString& name : created)
        super.exec(QStringLiteral("drop database %1").arg(quoteIdent(name)), {}, PgConnection::Mode::OutsideTransaction);
}

TEST(WizardCatalog, CreateStatementQuotesNameAndEncoding)
{
    EXPECT_EQ(createDatabaseStatement(QStringLiteral("sales2"), QStringLiteral("UTF8"), false),
              QStringLiteral("create database \"sales2\" with encoding = 'UTF8'"));
    // Each kind of quote is doubled inside its own kind of quoting: a"b becomes "a""b" as an
    // identifier, and LATIN1' becomes 'LATIN1''' as a literal, where the last of the three quotes
    // closes it. The third argument adds template0.
    EXPECT_EQ(createDatabaseStatement(QStringLiteral("a\"b"), QStringLiteral("LATIN1'"), true),
              QStringLiteral("create database \"a\"\"b\" with template = template0 encoding = 'LATIN1'''"));
    EXPECT_EQ(createDatabaseStatement(QStringLiteral("x"), QString(), false), QStringLiteral("create database \"x\""));
}
