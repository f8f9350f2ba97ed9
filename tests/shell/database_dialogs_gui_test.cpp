// The close-connection, create-database and drop-database dialogs against the test server, as
// the superuser and as the ordinary role.
#include "platform/pg/PgQuote.h"
#include "shell/uCloseConnection.h"
#include "shell/uCreateDatabase.h"
#include "shell/uDmconexao.h"
#include "shell/uDropDatabase.h"
#include "shell/uKorvalde.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

const PgTestServer& server() { return PgTestServer::get(); }

// Database names of this test program, dropped again by the fixture.
QString scratchName(const QString& suffix)
{
    // The process id keeps two runs on the same server apart: process 4711 and the suffix busy
    // give kv4711_busy.
    return QStringLiteral("kv%1_%2").arg(QCoreApplication::applicationPid()).arg(suffix);
}

// Opens a session of its own, apart from the program's connections. It counts as a user of that
// database for as long as it is open, so do not hold one on a database that is about to be
// dropped.
PgConnection superOn(const QString& database)
{
    PgConnectionParams p = PgTestDatabase::instance().superParams();
    p.database = database;
    PgConnection c;
    c.open(p);
    return c;
}

// Asks from the postgres database, since the one asked about may not exist; pg_database is shared
// by the whole server. The name goes in as a parameter, so quotes and capitals in it compare
// exactly.
bool databaseExists(const QString& name)
{
    PgConnection c = superOn(QStringLiteral("postgres"));
    return c.query(QStringLiteral("select count(*) from pg_database where datname = $1"), {{QString(), name}})
               .value(0, 0)
               .toInt()
        == 1;
}

void dropScratch(const QString& name) { PgTestDatabase::instance().dropDatabase(name); }

// Drops first, so a database left by an earlier run under the same process id does not make the
// create fail.
void createScratch(const QString& name)
{
    dropScratch(name);
    PgConnection c = superOn(QStringLiteral("postgres"));
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the mode. quoteIdent
    // keeps capitals, blanks and quotes: kv1_My "Db" is written as "kv1_My ""Db""".
    c.exec(QStringLiteral("create database %1").arg(quoteIdent(name)), {}, PgConnection::Mode::OutsideTransaction);
}

// Types the server details into a database dialog as the superuser or the ordinary role.
template <typename Dialog>
void typeServer(Dialog* d, QLineEdit* host, bool super)
{
    // The host field is passed in separately because the two dialogs spell its name differently,
    // edtHostName and edtHostname. The other fields have the same names in both.
    host->setText(server().host);
    d->edtPort->setText(QString::number(server().port));
    d->edtUsername->setText(super ? server().superUser : server().user);
    d->edtPassword->setText(super ? server().superPassword : server().password);
}

// findText gives -1 for a missing item, and setting that index would quietly clear the choice. The
// ASSERT leaves this helper only, not the test that called it.
void pick(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << "no item " << text.toStdString();
    combo->setCurrentIndex(i);
}

// Keeps the names a test asks for and drops them afterwards, so that no test has to clean up on
// each of its ways out.
class DatabaseDialogs : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too, and after the locals of the test body are gone, so
    // workbenches and connections declared there no longer exist when the databases are dropped.
    void TearDown() override
    {
        for (const QString& name : scratch)
            dropScratch(name);
    }
    // Notes the name before the database exists, so it is cleaned up even if the test stops
    // halfway. The drop therefore has to accept names that were never created.
    QString scratchDb(const QString& suffix)
    {
        scratch << scratchName(suffix);
        return scratch.last();
    }
    QStringList scratch;
};

} // namespace

// Creates a database as the superuser for another owner, checks that this owner can use it, then
// tries the same name once more.
TEST_F(DatabaseDialogs, CreateForAnOrdinaryOwnerThenAgain)
{
    ScriptedPrompts prompts;
    Workbench wb;
    // The blank and the capitals survive only if the dialog quotes the name in its statement.
    const QString name = scratchDb(QStringLiteral("Owned Db"));
    TFcreateDatabase* d = TFcreateDatabase::Open();
    ASSERT_EQ(FcreateDatabase, d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Create database"));
    d->edtName->setText(name);
    typeServer(d, d->edtHostName, true);
    // Fills the lists from the server with the details typed above, so it has to come after
    // typeServer.
    d->FillLists();
    EXPECT_GE(d->cbOwner->findText(server().user), 0);
    // A result below 0 means not found: postgres is not offered as a template and pg_default not
    // as a tablespace, while template0 is.
    EXPECT_LT(d->cbTemplate->findText(QStringLiteral("postgres")), 0);
    EXPECT_GE(d->cbTemplate->findText(QStringLiteral("template0")), 0);
    EXPECT_LT(d->cbDefaultTablespace->findText(QStringLiteral("pg_default")), 0);
    EXPECT_EQ(d->cbOwner->currentIndex(), -1) << "nothing is chosen for the user";
    pick(d->cbOwner, server().user);
    pick(d->cbEncoding, QStringLiteral("UTF8"));
    // PostgreSQL lets a new database differ in encoding from its template only when that is
    // template0, so the choice of UTF8 does not depend on the encoding of template1.
    pick(d->cbTemplate, QStringLiteral("template0"));

    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Database created successfully!"));
    d->btnCreate->click();
    ASSERT_TRUE(waitUntil([] { return !FcreateDatabase; })) << "a create closes the dialog";
    // Asked over a connection of the test's own, so the dialog's success message is not taken at
    // its word.
    ASSERT_TRUE(databaseExists(name));

    // The owner, an ordinary role, gets in: no connection limit of 0 locks it out.
    PgConnectionParams p = PgTestDatabase::instance().userParams();
    p.database = name;
    PgConnection owner;
    owner.open(p);
    EXPECT_EQ(owner.query(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where datname = current_database()"))
                  .value(0, 0),
              server().user);
    // Ends the owner's session, since a plain DROP DATABASE fails while anyone is connected.
    owner.close();

    // The first dialog is gone, so a new one is opened and filled again. The lists are left alone,
    // because an existing name is refused without them.
    d = TFcreateDatabase::Open();
    d->edtName->setText(name);
    typeServer(d, d->edtHostName, true);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Database ") + name + QStringLiteral(" already exists!"));
    d->btnCreate->click();
    EXPECT_TRUE(FcreateDatabase) << "the dialog stays";
    d->close();
}

// One dialog goes through three refusals in a row: a missing right, a wrong password and empty
// fields. Each ends in a warning and leaves the dialog usable for the next.
TEST_F(DatabaseDialogs, ServerRefusalsAreWarningsAndKeepTheInputs)
{
    ScriptedPrompts prompts;
    Workbench wb;
    const QString name = scratchDb(QStringLiteral("refused"));
    TFcreateDatabase* d = TFcreateDatabase::Open();
    d->edtName->setText(name);
    // False types in the ordinary role, which can log in but has no right to create databases.
    typeServer(d, d->edtHostName, false);

    // The ordinary role may not create databases.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("permission denied to create database"));
    d->btnCreate->click();
    ASSERT_TRUE(FcreateDatabase);
    EXPECT_EQ(d->edtName->text(), name);
    EXPECT_FALSE(databaseExists(name));

    // A wrong password while filling the lists.
    d->edtPassword->setText(QStringLiteral("wrong"));
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("password authentication failed"));
    // The failed login turns into a warning inside FillLists; no exception reaches the caller.
    d->FillLists();

    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Enter the password of the database !"));
    d->edtName->clear();
    d->edtPassword->clear();
    // Name and password are both empty, yet only one message is expected: the check stops at the
    // first thing it finds missing.
    d->btnCreate->click();
    d->close();
}

// Runs once with saving off and once with it on. The new database is registered in both rounds;
// only the password field of the record differs.
TEST_F(DatabaseDialogs, RegisterAfterCreateKeepsThePasswordOnlyWhenAllowed)
{
    struct Case { bool savePasswords; bool passwordKept; };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        ScriptedPrompts prompts;
        Workbench wb;
        // Has to be set before the create, because the record is written during that click.
        dmConexao->SetSavePasswords(c.savePasswords);
        // The two rounds need different names, since the first database is not dropped until the
        // fixture ends.
        const QString name = scratchDb(c.savePasswords ? QStringLiteral("reg_pw") : QStringLiteral("reg"));
        TFcreateDatabase* d = TFcreateDatabase::Open();
        d->edtName->setText(name);
        typeServer(d, d->edtHostName, true);
        d->cbRegisterAfterCreate->setChecked(true);
        prompts.expect(ScriptedPrompts::Information, QStringLiteral("Database created successfully!"));
        d->btnCreate->click();

        // No wait is needed, as the record is written before the click returns. A count of 1 in
        // the second round also shows that nothing was carried over from the first.
        ASSERT_EQ(ReadRecentConnectionCount(), 1);
        const QStringList item = ReadRecentConnection(1);
        ASSERT_EQ(item.size(), 10);
        EXPECT_EQ(item.at(0), server().host);
        EXPECT_EQ(item.at(3), c.passwordKept ? server().superPassword : QString()) << c.savePasswords;
        EXPECT_EQ(item.at(4), QStringLiteral("public"));
        // Position 5 is the database and position 6 the alias. The dialog was given no alias, so
        // the database name serves for both.
        EXPECT_EQ(item.at(5), name);
        EXPECT_EQ(item.at(6), name);
        EXPECT_EQ(item.at(8), QStringLiteral("ANSI_CHARSET"));
        EXPECT_EQ(item.at(9), QStringLiteral("false"));
        // The settings and the list in memory are separate, so the new record must show up in the
        // list without a restart.
        EXPECT_EQ(dmConexao->cdsConexaoRec.count(), 1) << "the list is reloaded";
    }
}

// Goes through the drop dialog from nothing listed to dropped, with a name that works only when
// its inner quotes are doubled.
TEST_F(DatabaseDialogs, DropAQuotedMixedCaseName)
{
    ScriptedPrompts prompts;
    Workbench wb;
    const QString name = scratchDb(QStringLiteral("My \"Db\""));
    createScratch(name);

    TFdropDatabase* d = TFdropDatabase::Open();
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Select a database to drop!"));
    // Nothing has been listed yet, so there is no current row and no question is asked.
    d->btnDropDatabase->click();

    d->edtPort->clear();
    typeServer(d, d->edtHostname, true);
    // typeServer fills in the port as well, so it is emptied after that call to leave exactly one
    // input missing.
    d->edtPort->clear();
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Enter the connection data!"));
    d->btnListDatabases->click();

    d->edtPort->setText(QString::number(server().port));
    d->btnListDatabases->click();
    // findItems compares the whole text by default, so one result means that the name is listed
    // once and unquoted.
    const QList<QStandardItem*> found = d->cdsDatabase->findItems(name);
    ASSERT_EQ(found.size(), 1);
    // The server's own databases are left out of the list, so they cannot be picked for dropping.
    EXPECT_TRUE(d->cdsDatabase->findItems(QStringLiteral("postgres")).isEmpty());
    EXPECT_TRUE(d->cdsDatabase->findItems(QStringLiteral("template1")).isEmpty());
    // The drop acts on the current row of the table, so the row has to be set before the button is
    // clicked.
    d->dbDatabase->setCurrentIndex(found.first()->index());

    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Really drop the database ") + name + QLatin1Char('?'), Prompts::No);
    d->btnDropDatabase->click();
    EXPECT_TRUE(databaseExists(name)) << "No keeps it";

    // Both messages are queued in the order they appear, the question and then the report. With no
    // answer given, the question is agreed to, as the drop below shows.
    prompts.expect(ScriptedPrompts::Question, name);
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Database dropped successfully!"));
    d->btnDropDatabase->click();
    EXPECT_FALSE(databaseExists(name));
    EXPECT_TRUE(d->cdsDatabase->findItems(name).isEmpty()) << "listed again";
    d->close();
}

// Meets two different obstacles one after the other: a window of this program, which the dialog
// knows about, and a foreign session, which only the server can see.
TEST_F(DatabaseDialogs, DropRefusedWhileADatabaseIsInUse)
{
    ScriptedPrompts prompts;
    Workbench wb;
    const QString name = scratchDb(QStringLiteral("busy"));
    createScratch(name);
    TRecentConnection details = Workbench::superDetails();
    details.database = name;
    TFnewSchema* w = wb.open(details);
    ASSERT_TRUE(w);

    TFdropDatabase* d = TFdropDatabase::Open();
    // Listed as "localhost": the workspace reached the same server as 127.0.0.1.
    typeServer(d, d->edtHostname, true);
    d->edtHostname->setText(QStringLiteral("localhost"));
    d->btnListDatabases->click();
    const QList<QStandardItem*> found = d->cdsDatabase->findItems(name);
    ASSERT_EQ(found.size(), 1);
    d->dbDatabase->setCurrentIndex(found.first()->index());
    // A warning and no question: the program's own windows are checked before the user is asked.
    // They are found although the host was typed in another spelling.
    prompts.expect(ScriptedPrompts::Warning,
                   QStringLiteral("The database ") + name + QStringLiteral(" is open in this program: close its connections first!"));
    d->btnDropDatabase->click();
    EXPECT_TRUE(databaseExists(name));

    // Closed here, but another program still uses it: the server says so.
    w->closeWindow();
    // The window closes while events run. Clicking earlier would meet the program's own check
    // again and never reach the server.
    ASSERT_TRUE(waitUntil([&] { return wb.main()->workspaces().isEmpty(); }));
    PgConnection other = superOn(name);
    // Now the program's own check passes, so the question comes first and the server's refusal
    // follows.
    prompts.expect(ScriptedPrompts::Question, name);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("is being accessed by other users"));
    d->btnDropDatabase->click();
    EXPECT_TRUE(databaseExists(name));
    // Using the connection here also keeps it in scope past the click, so it is the session that
    // the server objects to.
    EXPECT_TRUE(other.isOpen());
    d->close();
}

// Windows a and b share their details, while c is on another schema. Closing works by connection,
// so picking one of the two shared lines closes both windows, and a refusal by c must not hold
// them back.
TEST(CloseConnection, ClosesEveryWindowOfALineAndKeepsARefusal)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* a = wb.open(Workbench::userDetails());
    TFnewSchema* b = wb.open(Workbench::userDetails());
    TFnewSchema* c = wb.open(Workbench::userDetails(QStringLiteral("information_schema")));
    ASSERT_TRUE(a && b && c);
    // These turn null as the windows are deleted, which is how the test sees which of them are
    // gone.
    QPointer<TFnewSchema> pa = a, pb = b, pc = c;

    wb.main()->actCloseConnection->trigger();
    ASSERT_TRUE(FcloseConnection);
    QListWidget* list = FcloseConnection->lbConnection;
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 0);
    // The dialog opens with the first line selected, so the selection is cleared to reach the
    // warning.
    FcloseConnection->lbConnection->clearSelection();
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a connection to disconnect!"));
    FcloseConnection->btnCloseConnection->click();

    // One line closes both windows on public; the third refuses (pending work, Cancel).
    c->NoPendingTransaction = false;
    // Rows 0 and 2 are chosen and row 1 is left out, yet the window behind row 1 closes too
    // because its connection is the same.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("There is pending transaction"), Prompts::Cancel);
    FcloseConnection->btnCloseConnection->click();
    // The dialog closes although one window refused, so the user has to open it again for another
    // try.
    ASSERT_TRUE(waitUntil([&] { return !pa && !pb && !FcloseConnection; }));
    ASSERT_TRUE(pc);
    EXPECT_EQ(wb.main()->openConnectionCount(), 1);
    // Items of closed windows may stay in the menu hidden, so only the visible ones are counted.
    int visibleItems = 0;
    for (QAction* item : wb.main()->pmClose->actions())
        visibleItems += item->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleItems, 1);

    // With no work pending the window closes without a question, and none is queued.
    c->NoPendingTransaction = true;
    wb.main()->actCloseConnection->trigger();
    ASSERT_TRUE(FcloseConnection);
    ASSERT_EQ(FcloseConnection->lbConnection->count(), 1);
    EXPECT_EQ(FcloseConnection->lbConnection->item(0)->text(), QStringLiteral("information_schema@") + PgTestDatabase::instance().name());
    FcloseConnection->btnSelectAll->click();
    FcloseConnection->btnCloseConnection->click();
    ASSERT_TRUE(waitUntil([&] { return !pc; }));
    // With the last window gone there is nothing to close, so the action is switched off.
    EXPECT_FALSE(wb.main()->actCloseConnection->isEnabled());
}
