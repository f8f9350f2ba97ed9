// The connect dialog against the test server: wrong and right passwords as the ordinary role,
// the password prompt, a failed open, auto-connect, "Save passwords" and Remove.
#include "shell/uDmconexao.h"
#include "shell/uEnterPassword.h"
#include "shell/uKorvalde.h"
#include "shell/uNewConnection.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads the global at each call, since a successful connect sets it back to null and a kept
// pointer would go stale. EXPECT_TRUE records a null but does not stop the caller, so use this
// only while the dialog should be open.
TFnewConnection* dialog()
{
    EXPECT_TRUE(FnewConnection);
    return FnewConnection;
}

// Counts the buttons of open workspaces on the schema toolbar. findChildren also returns tool
// buttons that are no workspace's, such as the extension button Qt adds to a toolbar, so the "tbb"
// prefix picks out the right ones.
int schemaButtonCount()
{
    int n = 0;
    for (QToolButton* b : Fkorvalde->tbSchema->findChildren<QToolButton*>())
        if (b->objectName().startsWith(QLatin1String("tbb")))
            ++n;
    return n;
}

// Records count from 1, so storedItem(1) is the first one kept. Its fields go by position: 0 host,
// 1 port, 2 user, 3 password, 4 schema, 6 alias.
QStringList storedItem(int n) { return ReadRecentConnection(n); }

} // namespace

TEST(ConnectDialog, WrongThenRightPasswordAsTheOrdinaryRole)
{
    // Declared before the workbench and so destroyed after it: the prompts are still in place
    // while the windows are torn down.
    ScriptedPrompts prompts;
    Workbench wb(Workbench::ShownWithConnectDialog);
    TRecentConnection d = Workbench::userDetails();
    d.database_alias = QStringLiteral("test db");
    d.password = QStringLiteral("not the password");
    dialog()->setInputs(d);

    // An expected message has to be queued before the click, because the click shows it before
    // returning; the checks below run without waiting.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Test connection failed!"));
    dialog()->btnConnect->click();
    EXPECT_TRUE(FnewConnection) << "the dialog stays";
    EXPECT_EQ(ReadRecentConnectionCount(), 0) << "a failed test keeps nothing";
    EXPECT_TRUE(Fkorvalde->workspaces().isEmpty());

    // Only the password changes; the other inputs are those of the failed attempt, so the success
    // below can come from nothing else.
    dialog()->edtPassword->setText(Workbench::userDetails().password);
    dialog()->btnConnect->click();
    ASSERT_TRUE(waitUntil([] { return !FnewConnection; })) << "a successful connect closes the dialog";
    // ASSERT and not EXPECT, because first() on an empty list is not allowed.
    ASSERT_EQ(Fkorvalde->workspaces().size(), 1);
    TFnewSchema* w = Fkorvalde->workspaces().first();
    EXPECT_EQ(w->zconexao().params().user, d.username);
    // The parameters only say what was asked for. The server's own answer proves that the session
    // runs as the ordinary role.
    EXPECT_EQ(w->zconexao().query(QStringLiteral("select current_user")).value(0, 0), d.username);

    // Kept as a recent connection, without its password ("Save passwords" is unticked).
    ASSERT_EQ(ReadRecentConnectionCount(), 1);
    const QStringList item = storedItem(1);
    // Stops here on a short record, since the at() calls below need the positions up to 6 to
    // exist.
    ASSERT_EQ(item.size(), 10);
    EXPECT_EQ(item.at(0), d.hostname);
    EXPECT_EQ(item.at(1), QString::number(d.port));
    EXPECT_EQ(item.at(2), d.username);
    EXPECT_EQ(item.at(3), QString());
    EXPECT_EQ(item.at(4), QStringLiteral("public"));
    EXPECT_EQ(item.at(6), QStringLiteral("test db"));
}

// Covers the success of the Test button, which must leave no recent connection behind. Its
// failures are among the cases of the next test.
TEST(ConnectDialog, TestButtonReportsBothWays)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::ShownWithConnectDialog);
    dialog()->setInputs(Workbench::userDetails());
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Connection test successful!"));
    dialog()->btnTestConnection->click();
    EXPECT_EQ(ReadRecentConnectionCount(), 0);
}

// Three broken inputs times two buttons make six runs. Both buttons must give the same single
// warning with the reason in it, and neither may open a window or keep a record.
TEST(ConnectDialog, AFailedTestOrConnectSaysWhyWithoutThePassword)
{
    const QString password = QStringLiteral("Zq7-wrong-secret");
    const struct
    {
        const char* name;
        // Changes one field of details that otherwise work, so each case fails for one known
        // reason.
        std::function<void(TRecentConnection&)> spoil;
        // Matched literally, so the server and the client library have to speak English here.
        const char* reason; // a piece of the server's or client library's text
    } cases[] = {
        {"wrong password", [&](TRecentConnection& d) { d.password = password; }, "password authentication failed"},
        {"unknown database",
         [](TRecentConnection& d) { d.database = QStringLiteral("no_such_database_here"); },
         "\"no_such_database_here\" does not exist"},
        // Nothing listens on port 1 of the loopback address.
        {"closed port", [](TRecentConnection& d) { d.port = 1; }, "Connection refused"},
    };
    for (const auto& c : cases) {
        for (const bool connectButton : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (connectButton ? ", Connect" : ", Test"));
            // Made anew in each run, so that the count of shown messages below belongs to this run
            // alone.
            ScriptedPrompts prompts;
            Workbench wb(Workbench::ShownWithConnectDialog);
            TRecentConnection d = Workbench::userDetails();
            c.spoil(d);
            dialog()->setInputs(d);
            prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Test connection failed!"));
            (connectButton ? dialog()->btnConnect : dialog()->btnTestConnection)->click();
            // Exactly one message for Connect too: after a failed test it must not go on to an
            // open that fails with a second one. The ASSERT also makes first() valid.
            ASSERT_EQ(prompts.shown().size(), 1);
            const QString shown = prompts.shown().first();
            // A recorded message starts with its kind, then a colon and the text, so "Warning: "
            // is not part of what the dialog wrote.
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Warning: Test connection failed!\n"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QLatin1String(c.reason))) << shown.toStdString();
            // In the first case this is the wrong password, in the other two the role's real one.
            // It has to be non-empty, because contains() is true for an empty string.
            EXPECT_FALSE(shown.contains(d.password)) << shown.toStdString();
            EXPECT_TRUE(FnewConnection) << "the dialog stays";
            EXPECT_TRUE(Fkorvalde->workspaces().isEmpty());
            EXPECT_EQ(ReadRecentConnectionCount(), 0);
        }
    }
}

// Walks through the checks in their order: a missing schema is refused first, then an empty
// password opens the prompt, then the prompt refuses blanks, and at last the connection opens.
TEST(ConnectDialog, EmptyPasswordAsksForIt)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::ShownWithConnectDialog);
    TRecentConnection d = Workbench::userDetails();
    d.password.clear();
    d.catalog.clear();
    dialog()->setInputs(d);

    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Missing attributes for connection!"));
    dialog()->btnConnect->click();
    // The prompt is a child of the dialog, so findChild sees it if it exists. With the schema
    // missing as well, the warning comes first and no password is asked for.
    EXPECT_FALSE(dialog()->findChild<TFenterPassword*>());

    dialog()->edtCatalog->setText(QStringLiteral("public"));
    dialog()->btnConnect->click();
    // The click has returned with the prompt still open, which is why the test can go on filling
    // it in here.
    auto* prompt = dialog()->findChild<TFenterPassword*>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Enter Password"));
    EXPECT_EQ(prompt->lblDatabase->text(), d.database);
    EXPECT_EQ(prompt->lblUsername->text(), d.username);
    EXPECT_EQ(prompt->lblSchema->text(), QStringLiteral("public"));

    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Enter the Password!"));
    // Three blanks count as no password: the prompt says so and stays open for another try.
    prompt->edtPassword->setText(QStringLiteral("   "));
    prompt->btnOk->click();
    EXPECT_TRUE(prompt->isVisible());

    // OK in the prompt carries on with the connect begun in the dialog, so Connect is not clicked
    // again.
    prompt->edtPassword->setText(Workbench::userDetails().password);
    prompt->btnOk->click();
    ASSERT_TRUE(waitUntil([] { return !FnewConnection; }));
    EXPECT_EQ(Fkorvalde->workspaces().size(), 1);
}

TEST(ConnectDialog, APromptOutlivesNoClosedDialog)
{
    ScriptedPrompts prompts; // nothing may be shown
    Workbench wb(Workbench::ShownWithConnectDialog);
    TRecentConnection d = Workbench::userDetails();
    d.password.clear();
    dialog()->setInputs(d);
    dialog()->btnConnect->click();
    // A QPointer turns null when the prompt is deleted. A plain pointer would dangle and could not
    // show that.
    QPointer<TFenterPassword> prompt = dialog()->findChild<TFenterPassword*>();
    ASSERT_TRUE(prompt);

    // Closes the dialog while its prompt still waits for an answer. The deletion may need the
    // event loop, hence the wait that follows.
    dialog()->close();
    ASSERT_TRUE(waitUntil([&] { return prompt.isNull(); })) << "the prompt goes with its dialog";
    EXPECT_TRUE(Fkorvalde->workspaces().isEmpty());
    EXPECT_EQ(ReadRecentConnectionCount(), 0);
}

// Opens a workspace directly, without the dialog and its connection test, so that the failure
// happens in the open itself. Whatever was registered on the way has to be undone, or the next
// open would find leftovers.
TEST(ConnectDialog, AFailedOpenLeavesNothingBehind)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TRecentConnection bad = Workbench::userDetails();
    bad.database = QStringLiteral("no_such_database_here");

    // Exactly one message, and no window, button or close item.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Failed to connect to the database! "));
    // The null result comes after the message has been shown, so the caller need not report the
    // failure again.
    EXPECT_EQ(OpenWorkspace(bad), nullptr);
    EXPECT_EQ(prompts.shown().size(), 1);
    EXPECT_TRUE(prompts.shown().first().contains(QStringLiteral("no_such_database_here")));
    EXPECT_TRUE(Fkorvalde->workspaces().isEmpty());
    EXPECT_EQ(Fkorvalde->openConnections().size(), 0);
    EXPECT_EQ(schemaButtonCount(), 0);
    EXPECT_TRUE(Fkorvalde->pmClose->actions().isEmpty());
    // The global pointer must be cleared along with the lists, or later code would take the failed
    // window for the current one.
    EXPECT_FALSE(FnewSchema);

    // The next open registers cleanly after it.
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    // One and not two: an entry left by the failed open would show up in this count, in the button
    // count and in the close menu.
    EXPECT_EQ(Fkorvalde->openConnections().size(), 1);
    EXPECT_EQ(Fkorvalde->openConnectionCount(), 1);
    EXPECT_EQ(schemaButtonCount(), 1);
    ASSERT_EQ(Fkorvalde->pmClose->actions().size(), 1);
    // The close item carries the window's key as its text, which ties the menu entry to this
    // window.
    EXPECT_EQ(Fkorvalde->pmClose->actions().first()->text(), w->ConnectionKey);
    EXPECT_TRUE(Fkorvalde->actNewConnection->isEnabled());
    EXPECT_TRUE(Fkorvalde->miSQLAssistant->isEnabled());
}

// Saves two records first and only then shows the main window, since the start reads them. With
// both marked, both open and the dialog goes away; with none marked, the dialog waits for the
// user.
TEST(ConnectDialog, AutoConnectOpensEveryMarkedConnection)
{
    const struct
    {
        const char* name;
        bool firstMarked;
        bool secondMarked;
        int windows;
    } cases[] = {
        {"two marked: two windows, dialog closed", true, true, 2},
        {"none marked: the dialog stays", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts;
        // Records left from an earlier case or test would be opened as well and spoil the window
        // count.
        Workbench::clearSettings();
        TRecentConnection first = Workbench::userDetails();
        first.auto_connect = c.firstMarked;
        // A different schema makes this a second record and lets the test tell the two windows
        // apart.
        TRecentConnection second = Workbench::userDetails(QStringLiteral("information_schema"));
        second.auto_connect = c.secondMarked;
        SaveRecentConnection(first);
        SaveRecentConnection(second);

        Workbench wb(Workbench::Hidden, false);
        Fkorvalde->show();
        if (c.windows > 0) {
            // Waits for both conditions at once, as the windows open and the dialog closes while
            // events run. The ASSERT also guarantees the two entries that at(1) needs.
            ASSERT_TRUE(waitUntil([&] { return Fkorvalde->workspaces().size() == c.windows && !FnewConnection; }));
            // The windows follow the order in which the records were saved, so the second record
            // is at index 1.
            EXPECT_EQ(Fkorvalde->workspaces().at(1)->SchemaName, QStringLiteral("information_schema"));
        } else {
            ASSERT_TRUE(waitUntil([] { return FnewConnection && FnewConnection->isVisible(); }));
            // Gives a connect that should not happen one more chance to start before the test
            // claims that there is none.
            QApplication::processEvents();
            EXPECT_TRUE(FnewConnection);
            EXPECT_TRUE(Fkorvalde->workspaces().isEmpty());
            FnewConnection->close();
        }
        // Marked records left in the settings would make a later test connect by itself.
        Workbench::clearSettings();
    }
}

// A stored password can be there while "Save passwords" is off. It is still filled in for use, but
// the next successful connect writes the record again without it.
TEST(ConnectDialog, UntickedSavePasswordsRemovesAStoredPassword)
{
    ScriptedPrompts prompts;
    Workbench::clearSettings();
    SaveRecentConnection(Workbench::userDetails());
    // Makes sure that a password really is stored at the start; otherwise the last check would
    // pass without proving anything.
    ASSERT_EQ(storedItem(1).at(3), Workbench::userDetails().password);

    Workbench wb(Workbench::Hidden, false);
    Fkorvalde->show();
    ASSERT_TRUE(waitUntil([] { return FnewConnection && FnewConnection->isVisible(); }));
    EXPECT_FALSE(dialog()->cbxSavePassword->isChecked());
    EXPECT_EQ(dialog()->edtPassword->text(), Workbench::userDetails().password) << "the record is shown";
    dialog()->btnConnect->click();
    ASSERT_TRUE(waitUntil([] { return !FnewConnection; }));
    // Still one record: connecting with the same details replaces the stored one and adds no
    // second.
    EXPECT_EQ(ReadRecentConnectionCount(), 1);
    EXPECT_EQ(storedItem(1).at(3), QString()) << "the kept password is gone";
}

// Clicks Remove three times: answered No, answered Yes, and with nothing left to remove.
TEST(ConnectDialog, RemoveAsksFirst)
{
    ScriptedPrompts prompts;
    Workbench::clearSettings();
    TRecentConnection kept = Workbench::userDetails();
    SaveRecentConnection(kept);
    Workbench wb(Workbench::ShownWithConnectDialog, false);
    // A kept pointer is fine here, because Remove leaves the dialog open.
    TFnewConnection* dlg = dialog();
    ASSERT_EQ(dlg->dbRecent->model()->rowCount(), 1);

    // The question names the record as schema@database, so a database called demo would be asked
    // about as "public@demo?". The last argument is the answer given.
    prompts.expect(ScriptedPrompts::Question,
                   QStringLiteral("Confirm delete the connection public@%1?").arg(kept.database), Prompts::No);
    // The test selects no row itself: the dialog opens with its record already chosen.
    dlg->btnRemove->click();
    EXPECT_EQ(prompts.lastPreselected(), Prompts::No) << "Enter keeps the connection";
    EXPECT_EQ(prompts.lastCaption(), QStringLiteral("Warning"));
    EXPECT_EQ(dlg->dbRecent->model()->rowCount(), 1);
    // The list on screen could be right while the settings are not, so the stored record is read
    // back too.
    EXPECT_EQ(storedItem(1).at(1), QString::number(kept.port));

    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Confirm delete"), Prompts::Yes);
    dlg->btnRemove->click();
    EXPECT_EQ(dlg->dbRecent->model()->rowCount(), 0);

    // The list is now empty, so nothing is selected and a warning takes the place of the question.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a connection to delete!"));
    dlg->btnRemove->click();
}
