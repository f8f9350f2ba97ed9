// The workspace window against the test server: how it is built and registered, its page
// order, the search path, the close question over a real open transaction, and the main
// window's commands as they reach it (the edit keys on the pane with the focus).
#include "platform/pg/PgQuote.h"
#include "shell/uKorvalde.h"
#include "common/uParametros.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// A table the ordinary role may write to, empty.
void freshTable()
{
    // DROP TABLE needs an exclusive lock, so call this while no window has uncommitted work on the
    // table, or it would wait for that window. Dropping also drops the earlier grants, hence the
    // new GRANT for the ordinary role.
    db().execSuper(QStringLiteral(
        "DROP TABLE IF EXISTS public.work_item; CREATE TABLE public.work_item (id int primary key, note text);"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON public.work_item TO %1;")
                       .arg(quoteIdent(PgTestServer::get().user)));
}

// What another session sees of the table: committed rows only.
int committedRows()
{
    // A new connection per call: the window's own connection would also count its uncommitted row.
    PgConnection other = db().connectSuper();
    return other.query(QStringLiteral("select count(*) from public.work_item")).value(0, 0).toInt();
}

// Leaves an uncommitted insert in the window's transaction, as a data-changing statement of
// the SQL editor does.
void insertUncommitted(TFnewSchema* w)
{
    // Automatic commit goes off first, otherwise the insert would be committed at once.
    w->zconexao().setAutoCommit(false);
    w->zconexao().exec(QStringLiteral("insert into public.work_item values (1, 'kept?')"));
    // Set by hand, since the statement goes straight to the connection and not through the SQL
    // editor. The close question depends on this flag.
    w->NoPendingTransaction = false;
    ASSERT_TRUE(w->zconexao().inTransaction());
}

QStringList tabCaptions(QTabWidget* tabs)
{
    QStringList list;
    for (int i = 0; i < tabs->count(); ++i)
        list << tabs->tabText(i);
    return list;
}

QList<QToolButton*> schemaButtons()
{
    QList<QToolButton*> list;
    // The prefix leaves out other tool buttons on the bar, such as the one Qt adds itself for
    // items that do not fit.
    for (QToolButton* b : Fkorvalde->tbSchema->findChildren<QToolButton*>())
        if (b->objectName().startsWith(QLatin1String("tbb")))
            list << b;
    return list;
}

QList<QAction*> visibleCloseItems()
{
    QList<QAction*> list;
    // Hidden entries are skipped, so the list holds what the user sees, in the order of the menu.
    for (QAction* a : Fkorvalde->pmClose->actions())
        if (a->isVisible())
            list << a;
    return list;
}

} // namespace

TEST(BrowserSheetOrder, MovesEachSheetToItsPositionInKindOrder)
{
    // The index is the kind and the value the position wanted; 17 is the number of browser pages.
    QList<int> identity;
    for (int k = 0; k < 17; ++k)
        identity << k;
    // With zeros throughout, each sheet in turn goes to the front: of 0, 1, 2 the order becomes 1,
    // 0, 2 and then 2, 1, 0.
    QList<int> reversed;
    for (int k = 16; k >= 0; --k)
        reversed << k;
    QList<int> usersFirst = identity;
    usersFirst[16] = 0; // Users to the front, the others keep their order after it
    QList<int> usersFirstOrder = {16};
    for (int k = 0; k < 16; ++k)
        usersFirstOrder << k;
    QList<int> outOfRange = identity;
    outOfRange[0] = 40; // a position beyond the pages leaves Tables where it is

    const struct
    {
        const char* name;
        QList<int> positions;
        QList<int> order;
    } cases[] = {
        {"defaults keep the kind order", identity, identity},
        {"all zeros reverse it", QList<int>(17, 0), reversed},
        {"one sheet moved to the front", usersFirst, usersFirstOrder},
        {"a position outside the pages is ignored", outOfRange, identity},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserSheetOrder(c.positions), c.order) << c.name;
}

TEST(SearchPathStatement, QuotesTheSchema)
{
    // Without the quotes PostgreSQL would fold the capital S to lower case.
    EXPECT_EQ(SearchPathStatement(QStringLiteral("Sales")), QStringLiteral("set search_path to \"Sales\""));
    EXPECT_EQ(SearchPathStatement(QStringLiteral("x; drop table t")),
              QStringLiteral("set search_path to \"x; drop table t\""));
    // A quote inside the name is doubled, which keeps it part of the identifier; in the case above
    // the semicolon stays inside the quotes and starts no second statement.
    EXPECT_EQ(SearchPathStatement(QStringLiteral("a\"b")), QStringLiteral("set search_path to \"a\"\"b\""));
}

TEST(Workspace, OpensNamedCaptionedAndRegistered)
{
    ScriptedPrompts prompts;
    Workbench wb;
    const TRecentConnection d = Workbench::userDetails();
    TFnewSchema* w = wb.open(d);
    ASSERT_TRUE(w);

    EXPECT_EQ(w->objectName(), QStringLiteral("NewSchema1"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("%1 on %2:%3@public").arg(d.database, d.hostname).arg(d.port));
    EXPECT_EQ(w->SchemaName, QStringLiteral("public"));
    EXPECT_EQ(w->DatabaseName, d.database);
    // Made of schema and database, it is the caption of both the button and the close item checked
    // below, and two windows on one schema share it.
    EXPECT_EQ(w->ConnectionKey, QStringLiteral("public@") + d.database);
    EXPECT_EQ(w->CodeControlActive, 0);
    EXPECT_TRUE(w->NoPendingTransaction);

    // The server lists the window's own connection under the program's name.
    PgConnection other = db().connectSuper();
    // Asked over a second connection and by the backend's process id, because other sessions may
    // be open on the server under the same name.
    const PgResult r = other.query(QStringLiteral("select application_name, usename from pg_stat_activity where pid = :pid"),
                                   {{QStringLiteral("pid"), w->zconexao().backendPid()}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, QStringLiteral("application_name")), QStringLiteral("Korvalde"));
    EXPECT_EQ(r.value(0, QStringLiteral("usename")), d.username);

    // Its button on tbSchema and its close-menu item.
    ASSERT_EQ(schemaButtons().size(), 1);
    EXPECT_EQ(schemaButtons().first()->objectName(), QStringLiteral("tbb1"));
    EXPECT_EQ(schemaButtons().first()->text(), w->ConnectionKey);
    EXPECT_TRUE(schemaButtons().first()->isChecked());
    ASSERT_EQ(visibleCloseItems().size(), 1);
    EXPECT_EQ(visibleCloseItems().first()->text(), w->ConnectionKey);
    EXPECT_EQ(Fkorvalde->openConnectionCount(), 1);

    // The pages in the default order, the first SQL tab with its editor, the status bar.
    EXPECT_EQ(tabCaptions(w->pcBrowser),
              QStringList({"Tables", "Views", "Triggers", "Trigger Functions", "Functions", "Primary Keys",
                           "Foreign Keys", "Indexes", "Checks", "Rules", "Domains", "Sequences",
                           "Composite Types", "Roles", "Schemas", "Languages", "Users"}));
    EXPECT_EQ(w->pcBrowser->currentIndex(), 0);
    EXPECT_EQ(tabCaptions(w->pcScript), QStringList({"No name"}));
    EXPECT_TRUE(w->pcScript->findChild<QsciScintilla*>(QStringLiteral("TSE0")));
    EXPECT_EQ(w->statusPanel(1), QStringLiteral("1:1"));
    EXPECT_EQ(w->sbSchema->objectName(), QStringLiteral("sbSchema"));
    EXPECT_EQ(w->btnCodeControl->text(), QStringLiteral("Code Control"));
}

TEST(Workspace, PageOrderComesFromTheTabOrderSetting)
{
    ScriptedPrompts prompts;
    Workbench wb;
    // Has to be set before the window opens, which is when the pages are put in order.
    ObjectTabOrder = TObjectTabOrder{}; // all zeros: each sheet to the front in turn
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    const QStringList captions = tabCaptions(w->pcBrowser);
    EXPECT_EQ(captions.first(), QStringLiteral("Users"));
    EXPECT_EQ(captions.last(), QStringLiteral("Tables"));
    // The sheet is checked as well as its caption: the page itself has moved, not just the texts.
    EXPECT_EQ(w->pcBrowser->widget(0), w->browserSheet(QStringLiteral("tsUser")));
}

TEST(Workspace, SearchPathIsQuotedAndSurvivesARollback)
{
    ScriptedPrompts prompts;
    // Upper case, quotes, a blank and a semicolon make a name that works in SQL only when quoted.
    // The window gets it unquoted.
    const QString schema = QStringLiteral("Mixed \"Sch\"; x");
    db().execSuper(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;").arg(quoteIdent(schema)));
    db().grantUsage(schema);
    freshTable();

    const struct
    {
        bool setting;
        QString expected;
    } cases[] = {{true, schema}, {false, QStringLiteral("public")}};
    for (const auto& c : cases) {
        Workbench wb;
        // Set before the window opens, as the first check right after it expects the path to be in
        // place.
        GeneralOptions.search_path = c.setting;
        TFnewSchema* w = wb.open(Workbench::userDetails(schema));
        ASSERT_TRUE(w);
        // current_schema() gives the first schema of the path that exists, so it shows what the
        // server uses and not what was sent.
        const auto current = [w] {
            return w->zconexao().query(QStringLiteral("select current_schema()")).value(0, 0);
        };
        EXPECT_EQ(current(), c.expected) << "search_path setting " << c.setting;

        insertUncommitted(w);
        // In PostgreSQL a SET inside a transaction is undone by its rollback, so the path has to
        // be set outside the transaction that is rolled back here.
        w->zconexao().rollback();
        EXPECT_EQ(current(), c.expected) << "a rollback must not undo the search path";
        // A global, switched off again for what follows.
        GeneralOptions.search_path = false;
    }
}

TEST(Workspace, CloseQuestionOverARealTransaction)
{
    const struct
    {
        const char* name;
        Prompts::Answer answer;
        bool closes;
        int committedAfter;
    } cases[] = {
        {"Yes commits and closes", Prompts::Yes, true, 1},
        {"No rolls back and closes", Prompts::No, true, 0},
        {"Cancel keeps the window and its transaction", Prompts::Cancel, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshTable();
        ScriptedPrompts prompts;
        Workbench wb;
        // QPointer turns null once the window is deleted, which is how the test sees that it is
        // gone without touching it.
        QPointer<TFnewSchema> w = wb.open(Workbench::userDetails());
        ASSERT_TRUE(w);
        insertUncommitted(w);
        // Proves that the row is there for the window alone; a 1 after Yes is then the work of the
        // commit.
        EXPECT_EQ(committedRows(), 0);

        prompts.expect(ScriptedPrompts::QuestionCancel,
                       QStringLiteral("There is pending transaction, you want to end with commit?"), c.answer);
        EXPECT_EQ(w->closeWindow(), c.closes);
        // The window may be deleted from the event loop after closeWindow has returned, hence the
        // wait; with Cancel the condition holds at once.
        waitUntil([&] { return c.closes ? w.isNull() : true; });
        EXPECT_EQ(committedRows(), c.committedAfter);

        if (c.closes) {
            EXPECT_TRUE(w.isNull());
            EXPECT_TRUE(schemaButtons().isEmpty());
            EXPECT_TRUE(visibleCloseItems().isEmpty());
            EXPECT_EQ(Fkorvalde->openConnectionCount(), 0);
            EXPECT_FALSE(Fkorvalde->miBrowserPalette->isEnabled());
        } else {
            ASSERT_FALSE(w.isNull());
            EXPECT_TRUE(w->zconexao().inTransaction());
            EXPECT_FALSE(w->NoPendingTransaction);
            // Cancel leaves the window registered: button, menu item and count are those from
            // before the question.
            EXPECT_EQ(schemaButtons().size(), 1);
            EXPECT_EQ(visibleCloseItems().size(), 1);
            EXPECT_EQ(Fkorvalde->openConnectionCount(), 1);
            // The transaction is still the user's to finish.
            w->zconexao().commit();
            EXPECT_EQ(committedRows(), 1);
        }
    }
}

TEST(Workspace, ClosingAsksAboutEveryEditedTabBeforeEndingTheTransaction)
{
    struct Answer
    {
        Prompts::Answer answer;
        // nullptr means that no save dialog comes up, an empty name that the user cancels it,
        // other text the file to write.
        const char* savedAs; // the file the save dialog gives on Yes
    };
    const struct
    {
        const char* name;
        Prompts::Answer pending;
        QList<Answer> tabs; // for the tabs "first" and "second", in order
        bool closes;
        int committedAfter;
    } cases[] = {
        {"Cancel at the second tab keeps the window and its transaction", Prompts::Yes,
         {{Prompts::No, nullptr}, {Prompts::Cancel, nullptr}}, false, 0},
        {"a cancelled save dialog is a Cancel", Prompts::Yes, {{Prompts::Yes, ""}}, false, 0},
        {"Yes saves each tab, then the transaction is committed", Prompts::Yes,
         {{Prompts::Yes, "first.sql"}, {Prompts::Yes, "second.sql"}}, true, 1},
        {"No drops the text, then the transaction is rolled back", Prompts::No,
         {{Prompts::No, nullptr}, {Prompts::No, nullptr}}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshTable();
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        Workbench wb;
        QPointer<TFnewSchema> w = wb.open(Workbench::userDetails());
        ASSERT_TRUE(w);
        insertUncommitted(w);
        TSqlTabs* tabs = w->SqlTabs;
        TSqlTab* first = tabs->CurrentTab();
        first->editor->setText(QStringLiteral("select 'first'"));
        tabs->SetTabCaption(first, QStringLiteral("first"));
        TSqlTab* second = tabs->AddSqlTab();
        second->editor->setText(QStringLiteral("select 'second'"));
        tabs->SetTabCaption(second, QStringLiteral("second"));
        tabs->AddSqlTab(); // untouched: asks nothing

        // The question about the transaction comes first, yet its answer is carried out last: with
        // Yes here and Cancel at the second tab, the count of committed rows stays 0.
        prompts.expect(ScriptedPrompts::QuestionCancel,
                       QStringLiteral("There is pending transaction, you want to end with commit?"), c.pending);
        const char* captions[] = {"first", "second"};
        // The case lists just the questions that are reached: a cancelled save dialog at the first
        // tab means that the second is not asked about.
        for (int i = 0; i < c.tabs.size(); ++i) {
            prompts.expect(ScriptedPrompts::QuestionCancel,
                           QStringLiteral("Save your changes in '%1'?").arg(QLatin1String(captions[i])),
                           c.tabs[i].answer);
            if (c.tabs[i].savedAs)
                prompts.expectFile(ScriptedPrompts::SaveFile,
                                   *c.tabs[i].savedAs ? dir.filePath(QLatin1String(c.tabs[i].savedAs)) : QString());
        }
        EXPECT_EQ(w->closeWindow(), c.closes);
        waitUntil([&] { return c.closes ? w.isNull() : true; });
        EXPECT_EQ(committedRows(), c.committedAfter);
        // Files chosen with Yes must hold the tab's text, even though the window is gone by now;
        // tabs answered with No or a cancelled dialog have no file to look at.
        for (int i = 0; i < c.tabs.size(); ++i) {
            if (c.tabs[i].savedAs && *c.tabs[i].savedAs) {
                QFile file(dir.filePath(QLatin1String(c.tabs[i].savedAs)));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("select '%1'").arg(QLatin1String(captions[i])));
            }
        }
        if (!c.closes) {
            ASSERT_FALSE(w.isNull());
            EXPECT_TRUE(w->zconexao().inTransaction());
            EXPECT_FALSE(w->NoPendingTransaction);
            // The text stays even where the first tab was answered with No, since that answer is
            // dropped together with the close.
            EXPECT_EQ(first->editor->text(), QStringLiteral("select 'first'"));
            EXPECT_EQ(second->editor->text(), QStringLiteral("select 'second'"));
            EXPECT_EQ(Fkorvalde->openConnectionCount(), 1);
            // Nothing was decided: the next close asks again, and its answers hold.
            prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("pending transaction"), Prompts::Yes);
            prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("'first'"), Prompts::No);
            prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("'second'"), Prompts::No);
            EXPECT_TRUE(w->closeWindow());
            EXPECT_TRUE(waitUntil([&] { return w.isNull(); }));
            EXPECT_EQ(committedRows(), 1);
        }
    }
}

namespace {

// Ends the window's session on the server, as an administrator or a restart would, and waits
// until the server has let it go.
void terminateBackend(TFnewSchema* w)
{
    // Read while the session still lives; another session, the superuser's, then ends it.
    const int pid = w->zconexao().backendPid();
    PgConnection super = db().connectSuper();
    super.query(QStringLiteral("select pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
    // pg_terminate_backend just sends a signal and returns, so the session can outlive the call
    // for a moment. Waiting until its row has left pg_stat_activity makes sure that the window's
    // next statement meets a dead connection.
    EXPECT_TRUE(waitUntil([&] {
        return super.query(QStringLiteral("select count(*) from pg_stat_activity where pid = :pid"),
                           {{QStringLiteral("pid"), pid}})
                   .value(0, 0)
            == QLatin1String("0");
    }));
}

} // namespace

TEST(Workspace, ALostConnectionIsSaidOnceAndTheNextActionConnectsAgain)
{
    const QString lost = QStringLiteral("The connection to the database was lost: terminating connection due to "
                                        "administrator command");
    const QString gone = QStringLiteral("The work not yet committed on this connection is gone.");
    const struct
    {
        const char* name;
        // Tells whether uncommitted work is lost with the connection, which decides if the warning
        // has the extra sentence.
        bool pending;
        // The cases reach the server in different ways, and the loss has to be noticed in each of
        // them.
        std::function<void(TFnewSchema*)> act;
    } cases[] = {
        {"running a statement", true,
         [](TFnewSchema* w) {
             w->SqlTabs->CurrentTab()->editor->setText(QStringLiteral("select 1 as one"));
             w->SqlTabs->ExecuteStatement(false);
         }},
        {"refreshing a page", false, [](TFnewSchema* w) { w->LoadTables(); }},
        {"moving in the assistant pane", true, [](TFnewSchema* w) { w->ShowAssistant(0); }},
    };
    // Both are set before the window opens: the path so that the reconnected session can be
    // checked for it, the assistant for the third case.
    GeneralOptions.search_path = true;
    sql_assistant = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshTable();
        ScriptedPrompts prompts;
        Workbench wb;
        QPointer<TFnewSchema> w = wb.openShown(Workbench::userDetails());
        ASSERT_TRUE(w);
        // The list has to be loaded while the connection lives, because the refresh and the
        // assistant case act on it after the session is gone.
        Workbench::showPage(w, bkTable);
        if (c.pending)
            insertUncommitted(w);
        terminateBackend(w);

        // One warning is scripted and one is counted below; a second prompt, say from the attempt
        // to connect again, would make the test fail.
        prompts.expect(ScriptedPrompts::Warning, lost);
        c.act(w);
        ASSERT_EQ(prompts.shown().size(), 1) << prompts.shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompts.shown().first().contains(gone), c.pending) << prompts.shown().first().toStdString();
        EXPECT_TRUE(w->NoPendingTransaction) << "no commit is offered for work that is gone";
        EXPECT_EQ(committedRows(), 0);

        // The next action connects again, with the window's search path, and works.
        w->SqlTabs->CurrentTab()->editor->setText(QStringLiteral("insert into work_item values (2, 'after')"));
        // The insert names the table without its schema, so it needs both the new connection and a
        // path that reaches public.
        w->SqlTabs->ExecuteStatement(false);
        EXPECT_TRUE(w->zconexao().isOpen());
        // A new session starts with the server's own default path; public by itself shows that the
        // window set it again.
        EXPECT_EQ(w->zconexao().query(QStringLiteral("show search_path")).value(0, 0), QStringLiteral("public"));
        // Just the row with id 2: the insert with id 1 went with the old session and is not
        // repeated.
        EXPECT_EQ(w->zconexao().query(QStringLiteral("select count(*) from work_item")).value(0, 0), QStringLiteral("1"));
        w->LoadTables(); // any prompt here would fail the test
        // Keeps the close from asking about the edited tab, so the transaction question is the one
        // prompt left.
        w->SqlTabs->CurrentTab()->saved = true;
        EXPECT_EQ(schemaButtons().size(), 1);
        EXPECT_EQ(Fkorvalde->openConnectionCount(), 1);
        // The insert after the reconnect is pending like other changes, and No rolls it back.
        prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("pending transaction"), Prompts::No);
        EXPECT_TRUE(w->closeWindow());
    }
    GeneralOptions.search_path = false;
    sql_assistant = false;
}

TEST(Workspace, ClosingAWindowWhoseWorkDiedWithItsConnectionSaysSo)
{
    freshTable();
    ScriptedPrompts prompts;
    Workbench wb;
    QPointer<TFnewSchema> w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    insertUncommitted(w);
    terminateBackend(w);
    // No commit question on a dead connection: the user learns that the work is gone.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The work not yet committed on this connection is gone."));
    // Nothing has used the window's connection since it was ended, so the loss is first noticed
    // while the window closes.
    EXPECT_TRUE(w->closeWindow());
    EXPECT_TRUE(waitUntil([&] { return w.isNull(); }));
    EXPECT_EQ(committedRows(), 0);
}

TEST(Workspace, NothingPendingClosesWithoutAQuestion)
{
    ScriptedPrompts prompts; // any prompt fails the test
    Workbench wb;
    QPointer<TFnewSchema> w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    // A read leaves a transaction open but nothing to keep.
    w->zconexao().setAutoCommit(false);
    // Opens a transaction but leaves NoPendingTransaction true; the close goes by what is pending
    // and not by the mere fact that a transaction is open.
    w->zconexao().exec(QStringLiteral("select 1"));
    EXPECT_TRUE(w->closeWindow());
    EXPECT_TRUE(waitUntil([&] { return w.isNull(); }));
}

TEST(Workspace, TwoWindowsOnTheSameSchemaKeepTheirOwnEntries)
{
    ScriptedPrompts prompts;
    Workbench wb;
    QPointer<TFnewSchema> first = wb.open(Workbench::userDetails());
    QPointer<TFnewSchema> second = wb.open(Workbench::userDetails());
    ASSERT_TRUE(first && second);

    // The keys are equal, so button and menu item cannot be matched to a window by their text.
    EXPECT_EQ(first->ConnectionKey, second->ConnectionKey);
    ASSERT_EQ(schemaButtons().size(), 2);
    EXPECT_FALSE(first->ConnectionButton->isChecked()) << "the newest window's button is the pressed one";
    EXPECT_TRUE(second->ConnectionButton->isChecked());
    ASSERT_EQ(visibleCloseItems().size(), 2);
    EXPECT_EQ(Fkorvalde->openConnectionCount(), 2);

    // A refused close changes nothing.
    freshTable();
    insertUncommitted(first);
    prompts.expect(ScriptedPrompts::QuestionCancel, {}, Prompts::Cancel);
    // The first item belongs to the first window: the question comes from its pending insert, and
    // the second window has none.
    visibleCloseItems().first()->trigger();
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(visibleCloseItems().size(), 2);
    EXPECT_EQ(Fkorvalde->openConnectionCount(), 2);

    // Closing the first leaves the second registered, with its close item.
    prompts.expect(ScriptedPrompts::QuestionCancel, {}, Prompts::No);
    visibleCloseItems().first()->trigger();
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_EQ(Fkorvalde->openConnectionCount(), 1);
    ASSERT_EQ(visibleCloseItems().size(), 1);
    ASSERT_EQ(schemaButtons().size(), 1);
    // Compared by pointer, as the captions of the two buttons are alike.
    EXPECT_EQ(schemaButtons().first(), second->ConnectionButton.data());
    EXPECT_TRUE(Fkorvalde->miBrowserPalette->isEnabled());

    // The remaining item closes the window it belongs to.
    visibleCloseItems().first()->trigger();
    ASSERT_TRUE(waitUntil([&] { return second.isNull(); }));
    EXPECT_EQ(Fkorvalde->openConnectionCount(), 0);
    EXPECT_TRUE(visibleCloseItems().isEmpty());
}

TEST(Workspace, CommitAndRollbackFromTheMenuActOnTheActiveWindowOnly)
{
    freshTable();
    ScriptedPrompts prompts;
    Workbench wb;
    QPointer<TFnewSchema> first = wb.open(Workbench::userDetails());
    QPointer<TFnewSchema> second = wb.open(Workbench::userDetails());
    ASSERT_TRUE(first && second);

    // With a connection open, every connection-dependent command this build has is enabled.
    for (const QString& name : ConnectionDependentControls()) {
        // Left out are commands this build does not have and the macro ones, whose state follows
        // the recorder and not just the connection.
        if (!CommandBuilt(name) || TMacroCommandState::isMacroControl(name))
            continue;
        QAction* a = Fkorvalde->findChild<QAction*>(name);
        if (!a) {
            // The one name without a QAction is a menu, which is looked at directly.
            EXPECT_EQ(name, Fkorvalde->mnNewObject->objectName());
            EXPECT_TRUE(Fkorvalde->mnNewObject->isEnabled());
            continue;
        }
        EXPECT_TRUE(a->isEnabled()) << name.toStdString();
    }

    // The ids 1 and 2 tell the windows apart in the committed list: 1 alone means that the first
    // committed and the second did not.
    for (const auto& [w, id] : {std::pair{first, 1}, std::pair{second, 2}}) {
        w->zconexao().setAutoCommit(false);
        w->zconexao().exec(QStringLiteral("insert into public.work_item values (%1, 'pending')").arg(id));
        w->NoPendingTransaction = false;
    }
    const auto committedIds = [] {
        PgConnection other = db().connectSuper();
        return other.query(QStringLiteral("select string_agg(id::text, ',' order by id) from public.work_item"))
            .value(0, 0);
    };
    const auto activate = [](TFnewSchema* w) {
        // A workspace sits inside a QMdiSubWindow, its parent, and it is that frame which the area
        // can activate.
        QMdiArea* area = Fkorvalde->mdiArea;
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        ASSERT_EQ(area->currentSubWindow()->widget(), w);
    };

    activate(first);
    Fkorvalde->actCommit->trigger();
    EXPECT_EQ(committedIds(), QStringLiteral("1"));
    EXPECT_TRUE(first->NoPendingTransaction);
    EXPECT_FALSE(first->zconexao().inTransaction());
    EXPECT_TRUE(second->zconexao().inTransaction()) << "the other window's work is not touched";
    // ActiveConnection follows the active window, so what uses it reaches the right session; the
    // same is checked after the change to the second window.
    EXPECT_EQ(ActiveConnection.get(), &first->zconexao());

    // Rollback likewise ends only the second window's transaction, once it is the active one.
    activate(second);
    EXPECT_EQ(ActiveConnection.get(), &second->zconexao());
    Fkorvalde->actRollback->trigger();
    EXPECT_FALSE(second->zconexao().inTransaction());
    EXPECT_TRUE(second->NoPendingTransaction);
    EXPECT_EQ(committedIds(), QStringLiteral("1"));
    // Back at 0: the commands from the menu were taken up and none is left over.
    EXPECT_EQ(PendingCommand, 0);
}

TEST(Workspace, EditorCommandsFromTheMainWindowActOnTheCurrentTab)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    // Asks for the current tab at each use, as new tabs come up during the test.
    const auto editor = [w] { return w->SqlTabs->CurrentTab()->editor; };
    editor()->setText(QStringLiteral("select Name from Item"));

    // Select all and copy; upper case changes the selection.
    Fkorvalde->actSelectAll->trigger();
    Fkorvalde->actCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("select Name from Item"));
    // The copy was made before this, so the clipboard keeps the mixed case and the later paste
    // brings back Name, not NAME.
    Fkorvalde->tbUpperCase->trigger();
    EXPECT_EQ(editor()->text(), QStringLiteral("SELECT NAME FROM ITEM"));

    // A new tab, and Paste pastes into it.
    Fkorvalde->actNewTab->trigger();
    ASSERT_EQ(w->pcScript->count(), 2);
    EXPECT_TRUE(editor()->text().isEmpty());
    Fkorvalde->actPaste->trigger();
    EXPECT_EQ(editor()->text(), QStringLiteral("select Name from Item"));
    // One undo takes the whole paste back.
    Fkorvalde->actUndo->trigger();
    EXPECT_TRUE(editor()->text().isEmpty());

    // Open script puts the file's text into a new tab.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("script.sql"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("select 'from the file';\n");
    // Closed before the command, so that the bytes are on disk when the file is read.
    out.close();
    prompts.expectFile(ScriptedPrompts::OpenFile, file);
    Fkorvalde->actOpenScript->trigger();
    ASSERT_EQ(w->pcScript->count(), 3);
    EXPECT_EQ(editor()->text(), QStringLiteral("select 'from the file';\n"));
    // Empty again once the script is open, so the same file is not left waiting to be opened a
    // second time.
    EXPECT_TRUE(ScriptToOpen.isEmpty());

    // Scripts written elsewhere read as they were meant: Latin-1, a byte-order mark, CR LF.
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString text;
    } files[] = {
        {"latin1.sql", QByteArray("select 'a\xe7\xe3o';\n"), QStringLiteral("select 'a\u00e7\u00e3o';\n")},
        {"bom.sql", QByteArray("\xef\xbb\xbfselect 1;\r\nselect 2;\r\n"), QStringLiteral("select 1;\nselect 2;\n")},
    };
    int tabs = 3;
    for (const auto& f : files) {
        const QString name = folder.filePath(QString::fromLatin1(f.name));
        QFile other(name);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        // In latin1.sql the bytes e7 e3 are not valid UTF-8, so the file must be taken as Latin-1.
        // In bom.sql the three leading bytes mark UTF-8 and are not part of the text, and CR LF
        // becomes a plain LF.
        other.write(f.bytes);
        other.close();
        prompts.expectFile(ScriptedPrompts::OpenFile, name);
        Fkorvalde->actOpenScript->trigger();
        ASSERT_EQ(w->pcScript->count(), ++tabs) << f.name;
        EXPECT_EQ(editor()->text(), f.text) << f.name;
    }

    // Cancelling the file dialog opens nothing.
    prompts.expectFile(ScriptedPrompts::OpenFile, QString());
    Fkorvalde->actOpenScript->trigger();
    EXPECT_EQ(w->pcScript->count(), tabs);
    EXPECT_EQ(PendingCommand, 0);
}

TEST(Workspace, ViewCommandsReachTheActiveWindow)
{
    ScriptedPrompts prompts;
    Workbench wb;
    Browser_Palette = true;
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->pcBrowser->isHidden());
    // setChecked changes the mark without sending triggered; it makes the starting state certain,
    // because trigger flips whatever it finds.
    Fkorvalde->miBrowserPalette->setChecked(true);
    Fkorvalde->miBrowserPalette->trigger(); // unchecks it
    EXPECT_FALSE(Browser_Palette);
    EXPECT_TRUE(w->pcBrowser->isHidden());
    EXPECT_EQ(PendingCommand, 0);
    Fkorvalde->miBrowserPalette->trigger();
    EXPECT_TRUE(Browser_Palette);
    EXPECT_FALSE(w->pcBrowser->isHidden());

    // SQL Assistant shows and hides the assistant panel under each page.
    auto* panel = new QWidget(w->browserSheet(QStringLiteral("tsTable")));
    // The panel is made by the test itself and put on the sheet under the name by which the window
    // can find it.
    panel->setObjectName(QStringLiteral("pSplitTable"));
    sql_assistant = false;
    // Mark and variable start out equal, both off, so that the first trigger turns both on.
    Fkorvalde->miSQLAssistant->setChecked(false);
    Fkorvalde->miSQLAssistant->trigger();
    EXPECT_TRUE(sql_assistant);
    EXPECT_FALSE(panel->isHidden());
    Fkorvalde->miSQLAssistant->trigger();
    EXPECT_FALSE(sql_assistant);
    EXPECT_TRUE(panel->isHidden());
}

TEST(Workspace, CopyAndSelectAllKeysActOnThePaneWithTheFocus)
{
    // Two tables and one sequence with fixed names make the copied lists predictable: alpha and
    // beta on one page, gamma on the other.
    db().execSuper(QStringLiteral("drop schema if exists focuskeys cascade; create schema focuskeys;"
                                  "create table focuskeys.alpha (id int, note text);"
                                  "create table focuskeys.beta (id int); create sequence focuskeys.gamma;"));
    db().grantUsage(QStringLiteral("focuskeys"));
    ScriptedPrompts prompts;
    // exchange sets the new value and hands back the old one, which is restored at the end.
    const bool palette = std::exchange(Browser_Palette, true);
    const bool assistant = std::exchange(sql_assistant, true);
    Workbench wb;
    TFnewSchema* w = wb.openShown(Workbench::userDetails(QStringLiteral("focuskeys")));
    ASSERT_TRUE(w);
    // Without an active window Qt reports no focus widget, and the check after setFocus below
    // would fail.
    QApplication::setActiveWindow(Fkorvalde);
    TSqlTab* tab = w->SqlTabs->CurrentTab();
    QsciScintilla* editor = tab->editor;
    editor->setText(QStringLiteral("select 1 as a, 2 as b union all select 3, 4"));
    w->SqlTabs->ExecuteStatement(false);
    ASSERT_EQ(tab->grid->model()->rowCount(), 2);
    // The rows are 1, 2 and 3, 4. Row 1, column 0 holds the 3 that the copy of the current cell
    // has to give.
    tab->grid->setCurrentIndex(tab->grid->model()->index(1, 0));
    // The editor's own selection, which the keys of no other pane may take.
    editor->setSelection(0, 0, 0, 6);

    TBrowserPage* tables = w->browserPage(bkTable);
    TBrowserPage* sequences = w->browserPage(bkSequence);
    // Returns a function rather than the widget: the page must be shown and its row selected right
    // before the keys are sent, as other cases move to other pages.
    const auto listOf = [w](TBrowserPage* page, const char* row) {
        return [w, page, row]() -> QWidget* {
            Workbench::showPage(w, page->kind());
            Workbench::selectRow(page, QString::fromLatin1(row));
            return page->grid();
        };
    };
    // Showing the page comes first here too; the pane is then looked up by name in the page's
    // assistant area.
    const auto paneOf = [w](TBrowserPage* page, const char* pane) {
        return [w, page, pane]() -> QWidget* {
            Workbench::showPage(w, page->kind());
            return page->assistantHost()->findChild<QWidget*>(QLatin1String(pane));
        };
    };
    const auto sequencePane = [sequences] {
        return sequences->assistantHost()->findChild<QsciScintilla*>(QStringLiteral("dbSqlAssistantSequence"))->text();
    };
    // Ctrl+C, or Ctrl+A then Ctrl+C: what the clipboard then holds.
    struct Case
    {
        const char* pane;
        std::function<QWidget*()> focus;
        Qt::Key key;
        std::function<QString()> copied;
    };
    // Gives fixed texts the same form as sequencePane, whose text is known only after its page has
    // been loaded.
    const auto text = [](const char* t) { return [t] { return QString::fromUtf8(t); }; };
    const Case cases[] = {
        {"result grid, current cell", [tab]() -> QWidget* { return tab->grid; }, Qt::Key_C, text("3")},
        {"result grid, every row", [tab]() -> QWidget* { return tab->grid; }, Qt::Key_A, text("1\t2\n3\t4")},
        {"output of the tab",
         [tab]() -> QWidget* {
             // Done here, after the grid cases have run, because it changes to the output page.
             tab->AppendOutput(QStringLiteral("3 row(s) updated"));
             tab->ShowOutputPage();
             return tab->output;
         },
         Qt::Key_A, text("3 row(s) updated")},
        {"browser list, current row", listOf(tables, "alpha"), Qt::Key_C, text("alpha")},
        {"browser list, every row", listOf(tables, "alpha"), Qt::Key_A, text("alpha\nbeta")},
        {"columns of the table", paneOf(tables, "dbSqlAssistantTable"), Qt::Key_C, text("id")},
        {"browser list of sequences", listOf(sequences, "gamma"), Qt::Key_C, text("gamma")},
        {"preview of the sequence", paneOf(sequences, "dbSqlAssistantSequence"), Qt::Key_A, sequencePane},
        {"SQL editor", [editor]() -> QWidget* { return editor; }, Qt::Key_C, text("select")},
        {"SQL editor, all", [editor]() -> QWidget* { return editor; }, Qt::Key_A,
         text("select 1 as a, 2 as b union all select 3, 4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        // This call also prepares the case, so it comes before the focus is set and is made once.
        QWidget* pane = c.focus();
        ASSERT_TRUE(pane);
        pane->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), pane);
        // A marker, so that a key that copies nothing fails instead of passing on what an earlier
        // case left.
        QGuiApplication::clipboard()->setText(QStringLiteral("-"));
        if (c.key == Qt::Key_A)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.copied().toStdString());
        // In the other panes Ctrl+A and Ctrl+C must not go to the editor, whose six selected
        // characters have to be as before. The editor's own cases come last, as its select all
        // changes that selection.
        if (pane != editor) {
            EXPECT_EQ(editor->selectedText().toStdString(), "select");
        }
    }
    EXPECT_EQ(PendingCommand, 0);
    Browser_Palette = palette;
    sql_assistant = assistant;
}
