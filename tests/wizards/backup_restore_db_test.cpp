// The two wizards driven through their pages against the test server: a schema backed up and
// restored into a new database comes back the same, the source stays as it was, and every
// failure ends with a clear word in the log.
#include "platform/pg/PgQuote.h"
#include "support/FakePrograms.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "wizards/WizardCommands.h"
#include "wizards/WizardPrograms.h"
#include "wizards/backup/uBackupWizard.h"
#include "wizards/restore/uRestoreWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Two schemas differ only in case, "Sales" and sales, so a dump that folds names to lower case
// takes the wrong one and shows up in the comparisons. The rows are fixed so tests can count them:
// 300 customers and 1000 orders. Orders point at customer 1 + g % 300, which stays within 1 to 300
// (g = 299 gives 300, g = 300 gives 1), so the foreign key holds. The materialized view comes
// after the orders because it is filled when it is created.
const char* const kSourceSchema = R"sql(
create schema "Sales";
create schema sales;
create schema other;
create type "Sales"."Status" as enum ('new', 'paid');
create table "Sales"."Customer" (id serial primary key, "Name" text not null, city text default 'Lisboa',
                                 born date);
create table "Sales".orders (
    id bigint generated always as identity primary key,
    customer int not null references "Sales"."Customer" (id),
    status "Sales"."Status" not null default 'new',
    total numeric(10, 2) check (total >= 0),
    note text);
create index orders_customer on "Sales".orders (customer);
comment on table "Sales".orders is 'Orders, ção';
create view "Sales"."Big Orders" as select * from "Sales".orders where total > 100;
create function "Sales".total_of(c int) returns numeric language sql stable
    as $$ select sum(total) from "Sales".orders where customer = c $$;
create function "Sales".touch() returns trigger language plpgsql
    as $$ begin new.note := coalesce(new.note, 'n/a'); return new; end $$;
create trigger orders_touch before insert on "Sales".orders for each row execute function "Sales".touch();
insert into "Sales"."Customer" ("Name", born)
    select 'cliente ' || g || ' ção', date '2000-01-01' + g from generate_series(1, 300) g;
insert into "Sales".orders (customer, status, total)
    select 1 + g % 300, case when g % 3 = 0 then 'paid'::"Sales"."Status" else 'new' end, g * 1.5
    from generate_series(1, 1000) g;
create table sales.lower_only (a int);
insert into sales.lower_only values (1);
create table other.t (a int);
insert into other.t values (1), (2);
create domain public.positive as int check (value > 0);
create table public.p (x text, n public.positive);
insert into public.p values ('a', 1), ('b', 2);
create table public.events (at date not null, what text) partition by range (at);
create table public.events_2024 partition of public.events for values from ('2024-01-01') to ('2025-01-01');
insert into public.events values ('2024-05-01', 'x');
create materialized view public.order_totals as select customer, sum(total) as total from "Sales".orders group by 1;
select lo_from_bytea(0, 'large object');
)sql";

// The database the backups read, filled once.
QString sourceDatabase()
{
    // The static is initialised on the first call, so the script runs once however many tests ask
    // for the name. A second run in the same database would fail at once on create schema "Sales".
    // The tests share this database and must leave it unchanged, which several of them check with
    // snapshots.
    static const QString name = [] {
        PgTestDatabase::instance().execSuper(QString::fromUtf8(kSourceSchema));
        return PgTestDatabase::instance().name();
    }();
    return name;
}

// The superuser's host, port and login with only the database replaced. The restore helper relies
// on that database field: it is the one selected in the list when a new database is made.
PgConnectionParams superOn(const QString& database)
{
    PgConnectionParams p = PgTestDatabase::instance().superParams();
    p.database = database;
    return p;
}

PgConnection connectTo(const QString& database)
{
    PgConnection c;
    c.open(superOn(database));
    return c;
}

// Databases a test creates, dropped when it ends.
struct ScratchDatabases
{
    QStringList names;
    QString add(const QString& stem)
    {
        // The name is noted before any database exists, so the destructor also asks to drop names
        // that were never created, as in the test where no program is installed. The process id
        // keeps test programs running side by side apart: "kv Copy" in process 4242 becomes "kv
        // Copy 4242". The space means the name has to be quoted in SQL.
        names << QStringLiteral("%1 %2").arg(stem).arg(QCoreApplication::applicationPid());
        return names.last();
    }
    ~ScratchDatabases()
    {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // turned into a test failure here. The try surrounds the loop, so names after the failing
        // one are not attempted.
        try {
            for (const QString& name : names)
                PgTestDatabase::instance().dropDatabase(name);
        } catch (const PgError& e) {
            ADD_FAILURE() << e.text().toStdString();
        }
    }
};

bool databaseExists(const QString& name)
{
    // pg_database is shared by the whole server, so any database can answer. Asking through
    // "postgres" avoids connecting to the very database that may not exist.
    PgConnection c = connectTo(QStringLiteral("postgres"));
    return c.query(QStringLiteral("select 1 from pg_database where datname = :name"), {{QStringLiteral("name"), name}})
               .rowCount()
        == 1;
}

// Fills the login page and stops there. The caller presses Next, so that a test can first announce
// the warning it expects. The database of p is not used here, since it is chosen on the second
// page.
void login(TFwizardFrame& w, const PgConnectionParams& p)
{
    w.edtHost->setText(p.host);
    w.edtPort->setText(QString::number(p.port));
    w.edtUsername->setText(p.user);
    w.edtPassword->setText(p.password);
}

QStringList items(const QListWidget* list)
{
    // Keeps the order of the list, so comparing the result checks the order of the entries as well
    // as their names.
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Splitting keeps empty parts, so even an empty memo gives one (empty) line and first() on the
// result is valid.
QStringList lines(const QPlainTextEdit* memo) { return memo->toPlainText().split(QLatin1Char('\n')); }

QString lastTwo(const QPlainTextEdit* memo)
{
    // Both wizards end their log with a line holding a single space and then the verdict, so a
    // good backup gives " |Backup completed without errors". Comparing both lines at once also
    // proves that nothing was written after the verdict.
    const QStringList l = lines(memo);
    return l.mid(l.size() - 2).join(QLatin1Char('|'));
}

// The structure of one schema (or, with no schema, of the whole database) as pg_dump writes it.
QString schemaOnly(const QString& database, const QString& schema = {})
{
    const PgConnectionParams p = superOn(database);
    QProcess dump;
    // The arguments below leave the password out; the connection parameters go to toolEnvironment,
    // which prepares the environment pg_dump runs in.
    dump.setProcessEnvironment(toolEnvironment(QProcessEnvironment::systemEnvironment(), p));
    QStringList args{QStringLiteral("--schema-only"), QStringLiteral("--host=") + p.host,
                     QStringLiteral("--port=") + QString::number(p.port), QStringLiteral("--username=") + p.user,
                     QStringLiteral("--dbname=") + dbnameConnectionString(database)};
    // pg_dump reads --schema as a pattern and folds unquoted letters to lower case, so a bare
    // Sales would select the schema sales. The exact pattern keeps the two apart.
    if (!schema.isEmpty())
        args << QStringLiteral("--schema=") + exactSchemaPattern(schema);
    dump.start(PgTestDatabase::instance().pgDumpProgram(), args);
    // These checks are EXPECT and not ASSERT because ASSERT returns without a value and so cannot
    // be used in a function that returns a string. After a failure the function goes on and
    // returns whatever output there was.
    EXPECT_TRUE(dump.waitForFinished(60000));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    QStringList kept;
    // The \restrict key of newer dumps is random for every run.
    for (const QString& line : QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1String("\\restrict")) && !line.startsWith(QLatin1String("\\unrestrict")))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

// "schema.table" -> rows, for every table outside the system schemas.
QMap<QString, qint64> rowCounts(const QString& database)
{
    PgConnection c = connectTo(database);
    // Ordinary and partitioned tables are both listed, so a partitioned row counts twice: the one
    // event appears under public.events and under public.events_2024. Views and materialized views
    // are not counted; the structure dump covers their definitions.
    const PgResult tables = c.query(QStringLiteral(
        "select n.nspname, c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where c.relkind in ('r', 'p') and n.nspname not in ('pg_catalog', 'information_schema') "
        "and n.nspname !~ '^pg_toast' order by 1, 2"));
    QMap<QString, qint64> counts;
    for (int i = 0; i < tables.rowCount(); ++i) {
        // The query needs quoted names, while the map's key stays unquoted for easy lookup:
        // "Sales"."orders" is queried and stored under Sales.orders. The figure comes from
        // count(*) because the row numbers kept in the catalogue are only estimates.
        const QString qualified = quoteIdent(tables.value(i, 0)) + QLatin1Char('.') + quoteIdent(tables.value(i, 1));
        counts.insert(tables.value(i, 0) + QLatin1Char('.') + tables.value(i, 1),
                      c.query(QStringLiteral("select count(*) from ") + qualified).value(0, 0).toLongLong());
    }
    return counts;
}

QStringList userSchemas(const QString& database)
{
    // Names of type name sort by byte, so upper case comes first: the tests expect "Sales" before
    // "public" whatever the server's locale.
    PgConnection c = connectTo(database);
    return c
        .query(QStringLiteral("select nspname from pg_namespace where nspname !~ '^pg_' "
                              "and nspname <> 'information_schema' order by 1"))
        .column(0);
}

// The structure comes from a schema-only dump and cannot show lost rows, so the counts stand
// beside it. The comparison covers definitions and numbers of rows, not the values in them.
struct Snapshot
{
    QString structure;
    QMap<QString, qint64> rows;
    bool operator==(const Snapshot&) const = default;
};

// A dump made without --create does not write the name of the database, which is why the snapshot
// of a copy can equal the snapshot of its source.
Snapshot snapshot(const QString& database) { return {schemaOnly(database), rowCounts(database)}; }

// Walks the backup wizard from the login to the options page.
void backupUpToOptions(TFbackupWizard& w, const PgConnectionParams& who, const QString& output,
                       const QStringList& schemas, bool plain = false, const QString& database = sourceDatabase())
{
    // The ASSERT checks in this helper return from the helper alone, and the calling test carries
    // on. When a page is not reached, the first failure reported is the one that matters and later
    // ones may just follow from it.
    login(w, who);
    w.btnNext->click();
    ASSERT_EQ(w.Step, 2);
    w.cbDatabase->setCurrentText(database);
    // A combo box that cannot be edited ignores setCurrentText for a name it does not list.
    // Without this check the wizard could go on and dump whichever database was selected before.
    ASSERT_EQ(w.cbDatabase->currentText(), database);
    // Index 0 is the plain SQL script, index 1 the archive that pg_restore reads.
    w.cbOutputFormat->setCurrentIndex(plain ? 0 : 1);
    w.edtOutputFilename->setText(output);
    // Entering the log field is what makes the wizard propose a log name from the output name
    // ("sales dump.tar" gives "sales dump.txt"), so the output must be set first. The window is
    // never shown here and gets no real focus, so the event is sent by hand; sendEvent delivers it
    // before returning.
    QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.edtLogFilename, &enter);
    w.btnNext->click();
    ASSERT_EQ(w.Step, 3);
    for (const QString& schema : schemas) {
        // The match respects case, so "Sales" does not also find sales. Added schemas leave this
        // list, which means that naming one twice in schemas would fail here. An empty schemas
        // list skips the loop, and the whole database is dumped.
        const QList<QListWidgetItem*> found = w.lbAvailableSchemas->findItems(schema, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << schema.toStdString();
        w.lbAvailableSchemas->setCurrentItem(found.first());
        w.spAdd->click();
    }
    w.btnNext->click();
    ASSERT_EQ(w.Step, 4);
    EXPECT_EQ(w.btnNext->text(), QStringLiteral("&Finish"));
}

// A backup that has to work, through every page of the wizard.
void backUp(const QString& output, const QStringList& schemas, bool plain = false,
            const PgConnectionParams& who = superOn(sourceDatabase()))
{
    TFbackupWizard w;
    backupUpToOptions(w, who, output, schemas, plain);
    // The click has to run the whole backup before it returns, because the log is read on the next
    // line. The other tests rely on the same for both wizards. The finished file can then be
    // restored as soon as this helper is back.
    w.btnNext->click();
    ASSERT_EQ(lastTwo(w.mMonitor), QStringLiteral(" |Backup completed without errors"))
        << w.mMonitor->toPlainText().toStdString();
}

// Walks the restore wizard to its options page: into a new database when create is set, else
// into the existing one named.
void restoreUpToOptions(TFrestoreWizard& w, const PgConnectionParams& who, const QString& source,
                        const QString& log, const QString& database, bool create)
{
    // With create unset, the database must already exist when the wizard logs in, since it is then
    // picked from the list. With create set, who.database must exist, and database is the name for
    // the new one.
    login(w, who);
    w.btnNext->click();
    ASSERT_EQ(w.Step, 2);
    w.edtSourceDumpFile->setText(source);
    w.edtLogFile->setText(log);
    w.cbxCreateDatabase->setChecked(create);
    // A new database is created from the one chosen in the list: the test's own, never another
    // test program's, which may be dropped (and its sessions ended) meanwhile.
    if (create)
        w.edtDatabase->setText(database);
    // For example, with superOn(source), copy and create set, the list stays on the source while
    // the new name goes into edtDatabase. Without create, the list itself names the target.
    w.cbDatabase->setCurrentText(create ? who.database : database);
    w.btnNext->click();
    ASSERT_EQ(w.Step, 3);
    EXPECT_EQ(w.btnNext->text(), QStringLiteral("&Finish"));
}

// pg_dump refuses a server newer than itself: why the cases that make a dump cannot run here,
// empty when they can.
std::string noDumpHere()
{
    // The reason is returned and not acted on here, because GTEST_SKIP leaves only the function it
    // stands in. Each test that needs a dump therefore asks first and skips from its own body,
    // before it creates anything.
    std::string why;
    PgTestDatabase::instance().pgDumpProgram(&why);
    return why;
}

// An archive for the restores that stop before reading it: its header alone, so that they need
// no pg_dump able to dump the server.
QString unreadArchive(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("never read.dump"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // PGDMP is the signature at the head of a custom-format archive. With 507 zero bytes after it
    // the file is 5 + 507 = 512 bytes long and holds no objects. It is closed, and so written out,
    // when f goes out of scope on return.
    f.write(QByteArray("PGDMP") + QByteArray(507, '\0'));
    return path;
}

QString readFile(const QString& path)
{
    // A file that cannot be opened is recorded as a failure and read as empty, so the caller's
    // comparison runs on and fails as well.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

// A full round trip for one schema chosen by its mixed-case name, then a second restore over the
// result. The source's snapshot is taken before any wizard runs and compared after each restore,
// so a restore that landed in the source would be noticed.
TEST(BackupAndRestore, TarOfAMixedCaseSchemaGoesIntoANewDatabase)
{
    if (const std::string why = noDumpHere(); !why.empty())
        GTEST_SKIP() << why;
    const QString source = sourceDatabase();
    const Snapshot before = snapshot(source);
    ScratchDatabases scratch;
    const QString copy = scratch.add(QStringLiteral("kv Copy"));
    QTemporaryDir dir;
    const QString tar = dir.filePath(QStringLiteral("sales dump.tar"));
    ScriptedPrompts prompts;

    TFbackupWizard backup;
    backupUpToOptions(backup, superOn(source), tar, {QStringLiteral("Sales")});
    EXPECT_EQ(backup.edtLogFilename->text(), dir.filePath(QStringLiteral("sales dump.txt")));
    backup.btnNext->click();
    EXPECT_EQ(backup.Step, 5);
    EXPECT_EQ(lastTwo(backup.mMonitor), QStringLiteral(" |Backup completed without errors"));
    EXPECT_TRUE(lines(backup.mMonitor).contains(QStringLiteral("Backup finished")));
    EXPECT_FALSE(backup.btnNext->isEnabled()) << "a second dump is not started from the log page";
    EXPECT_EQ(backup.btnCancel->text(), QStringLiteral("&Close"));
    // The memo puts line breaks between lines, while the log file ends each line with one. Lines A
    // and B read "A\nB" in the memo and "A\nB\n" in the file, hence the one added here.
    EXPECT_EQ(readFile(backup.edtLogFilename->text()), backup.mMonitor->toPlainText() + QLatin1Char('\n'));
    EXPECT_FALSE(backup.mMonitor->toPlainText().contains(PgTestDatabase::instance().superParams().password))
        << "the password never reaches the log";

    TFrestoreWizard restore;
    restoreUpToOptions(restore, superOn(source), tar, dir.filePath(QStringLiteral("restore.txt")), copy, true);
    // An archive leaves every option open. The plain script test checks the opposite case, where
    // the options meant for archives are disabled.
    for (QCheckBox* box : restore.pPasso3->findChildren<QCheckBox*>())
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    restore.btnNext->click();
    EXPECT_EQ(restore.Step, 4);
    EXPECT_EQ(lastTwo(restore.mLog), QStringLiteral(" |Restore completed without errors"));
    EXPECT_FALSE(restore.btnNext->isEnabled());

    // The chosen schema alone, exactly: not its lower-case namesake.
    EXPECT_EQ(userSchemas(copy), (QStringList{"Sales", "public"}));
    // Only "Sales" is compared, since the source's public and other schemas were not chosen and
    // the copy lacks their objects.
    EXPECT_EQ(schemaOnly(copy, QStringLiteral("Sales")), schemaOnly(source, QStringLiteral("Sales")));
    const QMap<QString, qint64> sourceRows = rowCounts(source);
    const QMap<QString, qint64> copyRows = rowCounts(copy);
    EXPECT_EQ(copyRows.value(QStringLiteral("Sales.Customer")), 300);
    EXPECT_EQ(copyRows.value(QStringLiteral("Sales.orders")), 1000);
    // The loop runs over the copy's tables because the source has more of them. A table missing
    // from the copy would not be noticed here; the fixed counts above and the structure comparison
    // catch that.
    for (const QString& table : copyRows.keys())
        EXPECT_EQ(copyRows.value(table), sourceRows.value(table)) << table.toStdString();
    EXPECT_EQ(snapshot(source), before);

    // Restoring again with Clean replaces the objects of the chosen database, never the source
    // database the archive came from.
    TFrestoreWizard again;
    restoreUpToOptions(again, superOn(source), tar, dir.filePath(QStringLiteral("again.txt")), copy, false);
    // Clean drops each object before creating it again. Without it the create statements would
    // meet the objects of the first restore. The row counts must come out as before, 1000 orders
    // and not 2000.
    again.cbxClean->setChecked(true);
    again.btnNext->click();
    EXPECT_EQ(lastTwo(again.mLog), QStringLiteral(" |Restore completed without errors"));
    EXPECT_EQ(schemaOnly(copy, QStringLiteral("Sales")), schemaOnly(source, QStringLiteral("Sales")));
    EXPECT_EQ(rowCounts(copy), copyRows);
    EXPECT_EQ(snapshot(source), before);
}

TEST(BackupAndRestore, WholeDatabaseComesBackTheSame)
{
    if (const std::string why = noDumpHere(); !why.empty())
        GTEST_SKIP() << why;
    const QString source = sourceDatabase();
    const Snapshot before = snapshot(source);
    ScratchDatabases scratch;
    const QString copy = scratch.add(QStringLiteral("kv Whole"));
    QTemporaryDir dir;
    const QString tar = dir.filePath(QStringLiteral("whole.tar"));
    ScriptedPrompts prompts;

    // No schema is chosen, so everything is dumped. That includes the large object, which pg_dump
    // leaves out by default when schemas are selected.
    backUp(tar, {});

    TFrestoreWizard restore;
    restoreUpToOptions(restore, superOn(source), tar, dir.filePath(QStringLiteral("r.txt")), copy, true);
    restore.btnNext->click();
    EXPECT_EQ(lastTwo(restore.mLog), QStringLiteral(" |Restore completed without errors"))
        << restore.mLog->toPlainText().toStdString();
    EXPECT_EQ(snapshot(copy), before);
    EXPECT_EQ(snapshot(source), before);
    PgConnection c = connectTo(copy);
    // The snapshots cannot see large objects: a schema-only dump leaves their data out and
    // rowCounts skips pg_catalog. This table has one row for each large object, and the source
    // script makes exactly one.
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from pg_largeobject_metadata")).value(0, 0), QStringLiteral("1"));
}

TEST(BackupAndRestore, PlainScriptGoesThroughPsql)
{
    if (const std::string why = noDumpHere(); !why.empty())
        GTEST_SKIP() << why;
    const QString source = sourceDatabase();
    ScratchDatabases scratch;
    const QString copy = scratch.add(QStringLiteral("kv Plain"));
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("sales.sql"));
    ScriptedPrompts prompts;

    backUp(script, {QStringLiteral("Sales")}, true);

    TFrestoreWizard restore;
    restoreUpToOptions(restore, superOn(source), script, dir.filePath(QStringLiteral("r.txt")), copy, true);
    // Archive options mean nothing to a script.
    EXPECT_TRUE(restore.cbxExitOnError->isEnabled());
    EXPECT_FALSE(restore.cbxClean->isEnabled());
    EXPECT_FALSE(restore.cbxDataOnly->isEnabled());
    restore.btnNext->click();
    EXPECT_EQ(lastTwo(restore.mLog), QStringLiteral(" |Restore completed without errors"));
    // The first log line is the command that was run. The slash before and the blank after pin
    // down the program's own name, so a directory or argument that merely contains psql does not
    // pass.
    EXPECT_TRUE(lines(restore.mLog).first().contains(QLatin1String("/psql "))) << lines(restore.mLog).first().toStdString();
    EXPECT_EQ(userSchemas(copy), (QStringList{"Sales", "public"}));
    EXPECT_EQ(schemaOnly(copy, QStringLiteral("Sales")), schemaOnly(source, QStringLiteral("Sales")));
    EXPECT_EQ(rowCounts(copy).value(QStringLiteral("Sales.orders")), 1000);

    // The same script again into that database fails on every object that exists.
    struct Case
    {
        bool exitOnError;
        const char* note;
    };
    for (const Case& c : {Case{true, "psql stopped at the first error"}, Case{false, "psql skipped"}}) {
        SCOPED_TRACE(c.exitOnError);
        TFrestoreWizard again;
        restoreUpToOptions(again, superOn(source), script, dir.filePath(QStringLiteral("again.txt")), copy, false);
        again.cbxExitOnError->setChecked(c.exitOnError);
        // The expected warning must be registered before the click, because the restore runs and
        // shows its message inside the click.
        prompts.expect(ScriptedPrompts::Warning, QLatin1String(c.note));
        again.btnNext->click();
        EXPECT_TRUE(again.mLog->toPlainText().contains(QLatin1String("already exists")));
        EXPECT_EQ(lastTwo(again.mLog), QStringLiteral(" |Restore completed with errors"));
    }
    // pg_dump writes a table's data as one COPY statement, and the first duplicate key undoes all
    // of it. Even the run that skips errors therefore leaves 1000 orders and not more.
    EXPECT_EQ(rowCounts(copy).value(QStringLiteral("Sales.orders")), 1000);
}

// Two moments at which a password can be wrong: at the login page, and after it, when the programs
// open connections of their own. A separate role is used so that its password can change without
// disturbing the account the other tests use.
TEST(BackupAndRestore, WrongPasswordEndsWithAClearMessage)
{
    if (const std::string why = noDumpHere(); !why.empty())
        GTEST_SKIP() << why;
    const QString source = sourceDatabase();
    ScratchDatabases scratch;
    const QString target = scratch.add(QStringLiteral("kv Target"));
    const QString role = QStringLiteral("kv_wizard_%1").arg(QCoreApplication::applicationPid());
    PgConnection super = connectTo(QStringLiteral("postgres"));
    // PostgreSQL refuses create database inside a transaction block, hence the mode. The target is
    // made before the wizards log in so that the restore wizard can list it.
    super.exec(QStringLiteral("create database %1").arg(quoteIdent(target)), {}, PgConnection::Mode::OutsideTransaction);
    super.exec(QStringLiteral("create role %1 login superuser password 'first'").arg(quoteIdent(role)), {},
               PgConnection::Mode::OutsideTransaction);
    PgConnectionParams who = superOn(source);
    who.user = role;
    who.password = QStringLiteral("first");
    QTemporaryDir dir;
    const QString tar = dir.filePath(QStringLiteral("s.tar"));
    ScriptedPrompts prompts;

    // A wrong password at the login page goes no further.
    {
        TFbackupWizard w;
        PgConnectionParams wrong = who;
        wrong.password = QStringLiteral("nope");
        login(w, wrong);
        prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Authentication failed!"));
        w.btnNext->click();
        // Still on the login page: the refused login did not advance the wizard.
        EXPECT_EQ(w.Step, 1);
    }
    // One that changes on the server while the wizard waits reaches the programs, which say so.
    {
        // Made while the first password is still valid, so the restore below has a complete
        // archive and can fail only at its login.
        backUp(tar, {QStringLiteral("Sales")}, false, who);

        TFbackupWizard backup;
        backupUpToOptions(backup, who, dir.filePath(QStringLiteral("late.tar")), {});
        TFrestoreWizard restore;
        restoreUpToOptions(restore, who, tar, dir.filePath(QStringLiteral("r.txt")), target, false);

        // Both wizards have already logged in at this point. The server checks a password only
        // when a connection is opened, so their sessions live on while pg_dump and pg_restore,
        // which connect anew, are refused.
        super.exec(QStringLiteral("alter role %1 password 'second'").arg(quoteIdent(role)), {},
                   PgConnection::Mode::OutsideTransaction);
        backup.btnNext->click();
        EXPECT_TRUE(backup.mMonitor->toPlainText().contains(QLatin1String("password authentication failed")))
            << backup.mMonitor->toPlainText().toStdString();
        EXPECT_EQ(lastTwo(backup.mMonitor), QStringLiteral(" |Backup completed with errors"));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("late.tar")))) << "the emptied archive is removed";

        prompts.expect(ScriptedPrompts::Warning, QStringLiteral("pg_restore stopped with exit code 1"));
        restore.btnNext->click();
        const QString log = restore.mLog->toPlainText();
        EXPECT_TRUE(log.contains(QLatin1String("password authentication failed"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("skipped"))) << "a refused login is no partial restore";
        EXPECT_EQ(lastTwo(restore.mLog), QStringLiteral(" |Restore completed with errors"));
    }
    // A role that owns objects cannot be dropped. This one owns none, because its backups only
    // read and its restore was refused before it created anything in the target.
    super.exec(QStringLiteral("drop role %1").arg(quoteIdent(role)), {}, PgConnection::Mode::OutsideTransaction);
}

TEST(BackupAndRestore, ThePublicSchemaAloneGoesIntoANewDatabase)
{
    if (const std::string why = noDumpHere(); !why.empty())
        GTEST_SKIP() << why;
    // Roles that own the schema public in some sources, dropped after the databases.
    struct Roles
    {
        QStringList names;
        ~Roles()
        {
            try {
                for (const QString& name : names)
                    PgTestDatabase::instance().execSuper(QStringLiteral("drop role if exists %1").arg(quoteIdent(name)));
            } catch (const PgError& e) {
                ADD_FAILURE() << e.text().toStdString();
            }
        }
    } roles;
    // Declared after roles, so it is destroyed first. The server will not drop a role while some
    // database still has a schema owned by it.
    ScratchDatabases scratch;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString ordinary = PgTestDatabase::instance().userParams().user;
    // A source database whose schema public belongs to owner (the default one when empty), with
    // a comment, privileges of its own and a few objects.
    const auto makeSource = [&](const QString& stem, const QString& owner) {
        const QString source = scratch.add(stem);
        connectTo(QStringLiteral("postgres"))
            .exec(QStringLiteral("create database %1").arg(quoteIdent(source)), {}, PgConnection::Mode::OutsideTransaction);
        PgConnection c = connectTo(source);
        if (!owner.isEmpty()) {
            // Roles belong to the whole server and not to one database. The cases "tar owned" and
            // "plain owned" share the owner "kv owner", so the second finds the role already made
            // and must not create it again.
            if (!roles.names.contains(owner)) {
                PgTestDatabase::instance().execSuper(QStringLiteral("create role %1").arg(quoteIdent(owner)));
                roles.names << owner;
            }
            // Changes the owner and moves the privileges away from their defaults, so that a
            // restore which loses either one gives a different dump. The ordinary role is used for
            // the grant because it exists already and outlives these databases.
            c.exec(QStringLiteral("alter schema public owner to %1;"
                                  "grant usage, create on schema public to %2;"
                                  "revoke usage on schema public from public;")
                       .arg(quoteIdent(owner), quoteIdent(ordinary)));
        }
        c.exec(QStringLiteral(
            "comment on schema public is 'kept';"
            "create table public.item (id serial primary key, name text not null);"
            "insert into public.item (name) select 'n' || g from generate_series(1, 50) g;"
            "create view public.item_names as select name from public.item;"
            "create function public.item_count() returns bigint language sql as 'select count(*) from public.item';"));
        return source;
    };
    // Reads the owner from the catalogue, independently of what pg_dump chooses to write. The cast
    // to text adds quotes to a name that needs them, which does no harm as both sides are read in
    // the same way.
    const auto publicOwner = [](const QString& database) {
        return connectTo(database)
            .query(QStringLiteral("select nspowner::regrole::text from pg_namespace where nspname = 'public'"))
            .value(0, 0);
    };

    struct Case
    {
        const char* name;
        bool plain;
        const char* owner;  // of the source's schema public; "" the default one
        bool wholeDatabase; // else the schema public chosen alone
    };
    const Case cases[] = {
        {"tar", false, "", false},
        {"plain", true, "", false},
        // The archive's entry for public creates it and gives it its owner: only the create is
        // left out.
        {"tar owned", false, "kv owner", false},
        {"plain owned", true, "kv owner", false},
        // A whole database's entry only gives the owner.
        {"tar whole owned", false, "kv_owner", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // An empty owner string becomes a null QString, and makeSource then leaves the schema with
        // its default owner. Otherwise the process id is added: "kv owner" becomes "kv owner
        // 4242".
        const QString owner = *k.owner ? QStringLiteral("%1 %2").arg(QLatin1String(k.owner), pid) : QString();
        const QString source = makeSource(QStringLiteral("kv Public %1").arg(QLatin1String(k.name)), owner);
        const Snapshot before = snapshot(source);
        // The wizard's database box takes 32 characters: a longer name would be cut there.
        const QString copy = scratch.add(QStringLiteral("kv Public copy %1").arg(&k - cases));
        ASSERT_LE(copy.size(), 32);
        QTemporaryDir dir;
        const QString dump = dir.filePath(k.plain ? QStringLiteral("public.sql") : QStringLiteral("public.tar"));
        ScriptedPrompts prompts;

        TFbackupWizard backup;
        backupUpToOptions(backup, superOn(source), dump,
                          k.wholeDatabase ? QStringList() : QStringList{QStringLiteral("public")}, k.plain, source);
        backup.btnNext->click();
        ASSERT_EQ(lastTwo(backup.mMonitor), QStringLiteral(" |Backup completed without errors"))
            << backup.mMonitor->toPlainText().toStdString();
        const QString backupLog = backup.edtLogFilename->text();
        EXPECT_EQ(backupLog, dir.filePath(QStringLiteral("public.txt")));

        TFrestoreWizard restore;
        // The pages are walked by hand because restoreUpToOptions sets a log name itself, and this
        // test wants the name the wizard proposes.
        login(restore, superOn(source));
        restore.btnNext->click();
        ASSERT_EQ(restore.Step, 2);
        restore.edtSourceDumpFile->setText(dump);
        // Called directly, since the hidden field never loses focus. The file name must be set
        // before it, because the log name is derived from it: public.tar gives public-restore.txt,
        // while the backup's log is public.txt.
        restore.edtSourceDumpFileExit();
        EXPECT_EQ(restore.edtLogFile->text(), dir.filePath(QStringLiteral("public-restore.txt")))
            << "the restore has a log of its own";
        restore.cbxCreateDatabase->setChecked(true);
        restore.edtDatabase->setText(copy);
        restore.cbDatabase->setCurrentText(source);
        restore.btnNext->click();
        ASSERT_EQ(restore.Step, 3);
        // Stopping at the first error would stop at once if the schema were created again.
        restore.cbxExitOnError->setChecked(true);
        restore.btnNext->click();
        EXPECT_EQ(lastTwo(restore.mLog), QStringLiteral(" |Restore completed without errors"))
            << restore.mLog->toPlainText().toStdString();
        EXPECT_FALSE(restore.mLog->toPlainText().contains(QLatin1String("already exists")));
        // The owner, the comment and the privileges of public are part of the dump compared.
        EXPECT_EQ(publicOwner(copy), publicOwner(source));
        // The whole database can be compared even when public alone was chosen, as makeSource puts
        // all its objects in that schema.
        EXPECT_EQ(snapshot(copy), before);

        // Both runs kept their own log.
        EXPECT_EQ(readFile(backupLog), backup.mMonitor->toPlainText() + QLatin1Char('\n'));
        EXPECT_EQ(readFile(restore.edtLogFile->text()), restore.mLog->toPlainText() + QLatin1Char('\n'));
    }
    const QString source = makeSource(QStringLiteral("kv Public"), QString());

    // Into a database that exists, the schema's statement fails as it did: only a database the
    // wizard has just made is known to hold nothing but the empty schema.
    const QString existing = scratch.add(QStringLiteral("kv Public existing"));
    connectTo(QStringLiteral("postgres"))
        .exec(QStringLiteral("create database %1").arg(quoteIdent(existing)), {}, PgConnection::Mode::OutsideTransaction);
    QTemporaryDir dir;
    const QString tar = dir.filePath(QStringLiteral("again.tar"));
    {
        TFbackupWizard backup;
        backupUpToOptions(backup, superOn(source), tar, {QStringLiteral("public")}, false, source);
        backup.btnNext->click();
    }
    ScriptedPrompts prompts;
    TFrestoreWizard restore;
    // The option to stop at the first error is left alone here, and the warning expected below
    // speaks of a partial restore, so the run goes on past the failed create schema.
    restoreUpToOptions(restore, superOn(source), tar, dir.filePath(QStringLiteral("r.txt")), existing, false);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("only partly restored"));
    restore.btnNext->click();
    EXPECT_TRUE(restore.mLog->toPlainText().contains(QLatin1String("schema \"public\" already exists")));
    EXPECT_EQ(lastTwo(restore.mLog), QStringLiteral(" |Restore completed with errors"));
}

TEST(BackupWizard, ABackupTheServerRefusesLeavesNoFile)
{
    if (const std::string why = noDumpHere(); !why.empty())
        GTEST_SKIP() << why;
    // The ordinary role may not read the tables, so pg_dump fails after its start.
    const PgConnectionParams ordinary = PgTestDatabase::instance().userParams();
    const struct
    {
        const char* name;
        bool plain;
        const char* older; // what the output file held before the run, nullptr: no file
        bool removed;
    } cases[] = {
        // pg_dump creates the archive before it reads anything: the empty file goes.
        {"tar archive", false, nullptr, true},
        {"tar archive over an older file, which pg_dump emptied", false, "an older backup", true},
        // A script is opened only once everything was read: the older file was never touched.
        {"plain script over an older file", true, "an older backup", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString output = dir.filePath(c.plain ? QStringLiteral("s.sql") : QStringLiteral("s.tar"));
        if (c.older) {
            QFile older(output);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write(c.older);
        }
        ScriptedPrompts prompts;
        TFbackupWizard w;
        // Naming no schema makes pg_dump go through the whole source, including tables this role
        // has no rights on.
        backupUpToOptions(w, ordinary, output, {}, c.plain);
        w.btnNext->click();
        const QString log = w.mMonitor->toPlainText();
        EXPECT_TRUE(log.contains(QLatin1String("permission denied"))) << log.toStdString();
        // Compares two truths: the log must mention the removal exactly when the file was removed.
        // A removal without a word, or a word without a removal, both fail.
        EXPECT_EQ(log.contains(QStringLiteral("The incomplete backup file %1 was removed.").arg(output)), c.removed)
            << log.toStdString();
        EXPECT_EQ(lastTwo(w.mMonitor), QStringLiteral(" |Backup completed with errors"));
        EXPECT_EQ(QFile::exists(output), !c.removed);
        if (!c.removed) {
            EXPECT_EQ(readFile(output), QLatin1String(c.older));
        }
        // The log name comes from the output name without its extension, so s.sql and s.tar both
        // lead to s.txt.
        EXPECT_EQ(readFile(dir.filePath(QStringLiteral("s.txt"))), log + QLatin1Char('\n')) << "the log stays";
    }
}

TEST(RestoreWizard, MissingProgramEndsWithAClearMessage)
{
    const QString source = sourceDatabase();
    ScratchDatabases scratch;
    const QString never = scratch.add(QStringLiteral("kv Never"));
    QTemporaryDir dir;
    // A directory that does not exist and an empty search path, so no program is found even on a
    // computer that has them installed.
    const PgProgramFinder nothing(dir.filePath(QStringLiteral("no programs")), {});
    const QString archive = unreadArchive(dir);
    ScriptedPrompts prompts;

    TFrestoreWizard restore;
    restore.Programs = nothing;
    restoreUpToOptions(restore, superOn(source), archive, dir.filePath(QStringLiteral("r.txt")), never, true);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("pg_restore is not installed"));
    restore.btnNext->click();
    EXPECT_TRUE(restore.mLog->toPlainText().contains(QLatin1String("pg_restore is not installed on this computer")));
    EXPECT_EQ(lastTwo(restore.mLog), QStringLiteral(" |Restore completed with errors"));
    // Shows the order of the steps: the program is looked for before the database is created. The
    // name was still registered with scratch, so a database made by mistake would be dropped.
    EXPECT_FALSE(databaseExists(never)) << "nothing is created for a restore that cannot run";
}

TEST(RestoreWizard, FailedCreateStopsTheRestore)
{
    const QString source = sourceDatabase();
    ScratchDatabases scratch;
    const QString existing = scratch.add(QStringLiteral("kv Existing"));
    PgConnection super = connectTo(QStringLiteral("postgres"));
    super.exec(QStringLiteral("create database %1").arg(quoteIdent(existing)), {}, PgConnection::Mode::OutsideTransaction);
    QTemporaryDir dir;
    const QString archive = unreadArchive(dir);
    ScriptedPrompts prompts;

    TFrestoreWizard restore;
    // The create box is set although the name is taken, so the server refuses create database. The
    // list stays on the source, which exists, and the wizard reaches its last page as usual.
    restoreUpToOptions(restore, superOn(source), archive, dir.filePath(QStringLiteral("r.txt")), existing, true);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("There was an error creating the database!"));
    restore.btnNext->click();
    const QString log = restore.mLog->toPlainText();
    EXPECT_TRUE(log.contains(QLatin1String("already exists"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("pg_restore"))) << "the restore does not run";
    EXPECT_EQ(lastTwo(restore.mLog), QStringLiteral(" |Restore completed with errors"));
    // The database that was already there must not be filled in place of the new one: it still has
    // only the schema it was created with.
    EXPECT_EQ(userSchemas(existing), QStringList{"public"});
}

TEST(BackupWizard, GoingBackKeepsTheChoicesMade)
{
    const QString source = sourceDatabase();
    ScriptedPrompts prompts;
    TFbackupWizard w;
    QTemporaryDir dir;
    // The lower-case name is added first, and the checks below expect that order, so the chosen
    // list keeps the order of adding. Finish is never pressed, so this test needs no pg_dump able
    // to dump the server.
    backupUpToOptions(w, superOn(source), dir.filePath(QStringLiteral("s.tar")),
                      {QStringLiteral("sales"), QStringLiteral("Sales")});
    EXPECT_EQ(w.ServerMajor, w.pconexao.serverMajorVersion());
    // The oldest installed pg_dump that can dump the server; with none, the server's own version.
    const QMap<int, QString> installed = w.Programs.installed(QStringLiteral("pg_dump"));
    // lowerBound gives the first installed version not below the server's. With 14, 16 and 17
    // installed, a server 15 gets 16; a server 18 finds none and the box falls back to 18 itself.
    const auto usable = installed.lowerBound(w.ServerMajor);
    EXPECT_EQ(w.cbOutputServerVersion->currentData().toInt(), usable == installed.end() ? w.ServerMajor : usable.key());

    w.btnBack->click();
    EXPECT_EQ(w.Step, 3);
    EXPECT_EQ(items(w.lbSelectedSchemas), (QStringList{"sales", "Sales"}));
    EXPECT_EQ(items(w.lbAvailableSchemas), (QStringList{"other", "public"}));
    w.btnBack->click();
    // Returns to the schema page with the same database selected. Loading the list afresh here
    // would lose the two chosen schemas.
    w.btnNext->click();
    EXPECT_EQ(w.Step, 3);
    EXPECT_EQ(w.cbDatabase->currentText(), source);
    EXPECT_EQ(items(w.lbSelectedSchemas), (QStringList{"sales", "Sales"}));

    // Another database lists its own schemas, none chosen.
    w.btnBack->click();
    w.cbDatabase->setCurrentText(QStringLiteral("postgres"));
    w.btnNext->click();
    EXPECT_EQ(items(w.lbAvailableSchemas), QStringList{"public"});
    EXPECT_EQ(w.lbSelectedSchemas->count(), 0);
}

TEST(BackupWizard, NoDumpProgramAsNewAsTheServerStartsNothing)
{
    const QString source = sourceDatabase();
    const int server = PgTestDatabase::instance().serverMajor();
    QTemporaryDir dir;
    const QString older = dir.filePath(QStringLiteral("older"));
    writeFakeProgram(older + QStringLiteral("/pg_dump"),
                     QStringLiteral("pg_dump (PostgreSQL) %1.4").arg(server - 1).toUtf8());
    struct Case
    {
        const char* label;
        QStringList path;
        QString installed;
    };
    const QList<Case> cases = {
        {"an older pg_dump only", {older}, QString::number(server - 1)},
        {"no pg_dump at all", {}, QStringLiteral("none")},
    };
    ScriptedPrompts prompts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TFbackupWizard w;
        // Set before the walk through the pages, so that the version box on the options page is
        // filled from these programs and not from the ones installed on the computer.
        w.Programs = PgProgramFinder(dir.filePath(QStringLiteral("no lib")), c.path);
        const QString tar = dir.filePath(QStringLiteral("s.tar"));
        backupUpToOptions(w, superOn(source), tar, {});
        EXPECT_EQ(w.cbOutputServerVersion->currentText(), QStringLiteral("%1 (not installed)").arg(server));
        w.btnNext->click();
        // The first arg() replaces both places marked %1 with the server's version, and the second
        // fills %2. For server 16 with the older program the text ends in "needs pg_dump 16 or
        // later; installed: 15".
        const QString needed = QStringLiteral("The server is PostgreSQL %1: its backup needs pg_dump %1 or later; "
                                              "installed: %2")
                                   .arg(server)
                                   .arg(c.installed);
        // The whole log is compared and not just its end, so a command line written before the
        // refusal would fail the test. The missing output file then confirms that no dump was
        // started.
        EXPECT_EQ(lines(w.mMonitor),
                  (QStringList{needed, QStringLiteral(" "), QStringLiteral("Backup completed with errors")}));
        EXPECT_FALSE(QFile::exists(tar));
    }
}
