// The main window: first start, its menus, the recent-connection menu, the tip of the day,
// the window-state keeper, and Exit and close with uncommitted work.
#include "platform/pg/PgQuote.h"
#include "platform/settings/SettingsStore.h"
#include "shell/TipOfTheDay.h"
#include "shell/WindowStateKeeper.h"
#include "shell/uKorvalde.h"
#include "shell/uNewConnection.h"
#include "common/uParametros.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A menu's items as captions, "-" for a separator, submenus as "Title>".
QStringList captions(const QMenu* menu)
{
    QStringList list;
    for (QAction* a : menu->actions()) {
        // A separator is an action as well, so it is sorted out first; otherwise it would land in
        // the list as a caption.
        if (a->isSeparator())
            list << QStringLiteral("-");
        else if (a->menu())
            list << a->text() + QLatin1Char('>');
        else
            list << a->text();
    }
    return list;
}

// The title is compared with its mnemonic ampersand, so "&File" matches and "File" does not. An
// unknown title gives nullptr, which the caller must check before use. The main window has to
// exist already, since its menu bar is read through the global pointer.
QMenu* topMenu(const QString& title)
{
    for (QAction* a : Fkorvalde->menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// These are object names, looked up at run time with findChild. The compiler does not notice when
// an action is renamed in the window, but FirstStartWithEmptySettings then stops at the name that
// is no longer found.
const char* const kConnectionDependent[] = {
    "actCloseConnection", "actCommit", "actRollback", "actExecuteStatement", "actSessionBrowser",
    "actUndo", "actRedo", "actCut", "actCopy", "actPaste", "actSelectAll", "actOpenScript",
    "actSaveScript", "actNewTab", "actCloseAllTab", "actRenameTab", "actPrint", "actRecordMacro",
    "actStopMacro", "actPauseMacro", "actPlaybackMacro", "actSeveralPlayback", "actOpenMacroSave",
    "actSaveMacro", "actFind", "actReplace", "actGotoLine", "actSQLMonitor", "actExtractMetadata",
    "actCloseTab", "miPrinterSetup", "miBrowserPalette", "miExportTableData", "miImportTableData",
    "tbUpperCase", "tbLowerCase", "tbUpCaseFirstLetter", "miSessionBrowser", "miObjectsSize",
    "miSQLAssistant"};

// Dropping the table first makes each caller start from zero rows, whatever an earlier run left
// behind. The superuser creates the table, so the ordinary server user needs the grant before a
// workspace can insert into it. The user name goes through quoteIdent because it is placed in the
// SQL as an identifier.
void freshTable()
{
    PgTestDatabase::instance().execSuper(QStringLiteral(
        "DROP TABLE IF EXISTS public.exit_item; CREATE TABLE public.exit_item (id int);"
        "GRANT SELECT, INSERT ON public.exit_item TO %1;")
                                             .arg(quoteIdent(PgTestServer::get().user)));
}

// The count runs on a second connection, and PostgreSQL shows a session no uncommitted rows of
// another. A row inserted in a workspace therefore counts as 0 while its transaction is open or
// after a rollback, and as 1 after the commit.
int committedRows()
{
    PgConnection other = PgTestDatabase::instance().connectSuper();
    return other.query(QStringLiteral("select count(*) from public.exit_item")).value(0, 0).toInt();
}

} // namespace

TEST(MainWindow, FirstStartWithEmptySettings)
{
    // Declared before the workbench, so it is destroyed after it and the scripted answers still
    // exist while the window shuts down. The tests that use both keep this order.
    ScriptedPrompts prompts;
    Workbench wb(Workbench::ShownWithConnectDialog);
    TFkorvalde* m = wb.main();

    EXPECT_EQ(m->windowTitle(), QStringLiteral("Korvalde - Powerfull for PostgreSQL"));
    // An ASSERT and not an EXPECT, because the following lines go through this pointer and would
    // crash on null.
    ASSERT_TRUE(FnewConnection);
    EXPECT_TRUE(FnewConnection->isVisible());
    EXPECT_EQ(FnewConnection->windowTitle(), QStringLiteral("New connection"));
    // A default button is pressed by Enter, so with no recent connection stored the button must
    // not be the default.
    EXPECT_FALSE(FnewConnection->btnConnect->isDefault()) << "no recent connection to connect to";

    EXPECT_TRUE(m->popupRecNew->actions().isEmpty());
    EXPECT_TRUE(m->pmClose->actions().isEmpty());
    for (const char* name : kConnectionDependent) {
        // The lookup gives null for a name that no child action carries; the ASSERT then ends the
        // test and prints the name.
        QAction* a = m->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        EXPECT_FALSE(a->isEnabled()) << name;
    }
    EXPECT_FALSE(m->mnNewObject->isEnabled());
    for (QAction* a : {m->actNewConnection, m->actBackup, m->actRestore, m->miExit, m->miTipOfTheDay})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(m->tipDay()) << "tip_day is off at a first start";
    EXPECT_TRUE(m->miBrowserPalette->isChecked()) << "the object browser shows at a first start";
    // Both counters are globals shared by the whole program, so they are checked here before any
    // workspace has been opened.
    EXPECT_EQ(SchemaWindowCount, 0);
    EXPECT_EQ(PendingCommand, 0);
}

TEST(MainWindow, EveryMenuItemIsPresent)
{
    Workbench wb(Workbench::Hidden);
    QStringList titles;
    for (QAction* a : Fkorvalde->menuBar()->actions())
        titles << a->text();
    // The whole list is compared, so a menu that is added, dropped, renamed or moved fails here.
    // The ampersands belong to the expected text, also in the middle of "Ed&itor".
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Search", "&View", "Ed&itor", "&Tools", "&Database",
                                   "&Macros", "&Options", "&Help"}));

    // The items are written the way captions() renders them: "New Object>" is the submenu entry,
    // whose own items are checked separately below. For "&Search" the rendered list is Find,
    // Replace, a dash and Goto line.
    const struct
    {
        const char* menu;
        QStringList items;
    } menus[] = {
        {"&File", {"Open script", "-", "Save script", "-", "Printer Setup", "Print", "-", "Exit"}},
        {"&Edit", {"Undo", "Redo", "-", "Copy", "Cut", "Paste", "-", "Select all"}},
        {"&Search", {"Find", "Replace", "-", "Goto line"}},
        {"&View", {"Browser Palette", "SQL Assistant"}},
        {"Ed&itor", {"New tab", "Close tab", "Close all tabs", "-", "Rename tab"}},
        {"&Tools", {"SQL monitor", "Extract metadata", "-", "Session Browser", "-", "Objects Size"}},
        {"&Database", {"New connection", "Close connection", "-", "Create database", "Drop database", "-",
                       "Export Table Data", "-", "Backup", "Restore", "-", "Import Table Data", "-",
                       "New Object>"}},
        {"&Macros", {"Record", "Stop", "Pause", "Continue", "-", "Playback", "Several playback", "-",
                     "Open macro saves", "Save macro"}},
        {"&Options", {"Editor>", "Reorder Tabs", "-", "General"}},
        {"&Help", {"About", "Tip of the day", "Contents"}},
    };
    for (const auto& m : menus) {
        QMenu* menu = topMenu(QString::fromLatin1(m.menu));
        // A missing menu must stop the test here, because captions() reads the pointer without a
        // check.
        ASSERT_TRUE(menu) << m.menu;
        EXPECT_EQ(captions(menu), m.items) << m.menu;
    }
    // Captions must match to the last character, including the blank at the end of "Checks ".
    EXPECT_EQ(captions(Fkorvalde->mnNewObject),
              QStringList({"Tables", "Views", "Triggers", "Trigger Functions", "Functions", "Primary Keys",
                           "Foreign Keys", "Indexes", "Checks ", "Rules", "Domains", "Sequences",
                           "Composite Types", "Roles", "Schemas", "Languages"}));

    // Both sides are compared as key sequences and not as text, so the order in which the
    // modifiers are written makes no difference: "Shift+Ctrl+Z" and "Ctrl+Shift+Z" are the same
    // sequence.
    const struct
    {
        QAction* action;
        const char* shortcut;
    } shortcuts[] = {
        {Fkorvalde->actUndo, "Ctrl+Z"}, {Fkorvalde->actRedo, "Shift+Ctrl+Z"},
        {Fkorvalde->actExecuteStatement, "F9"}, {Fkorvalde->actCloseTab, "Shift+Ctrl+C"},
        {Fkorvalde->actGotoLine, "Ctrl+G"}, {Fkorvalde->actPlaybackMacro, "Shift+Ctrl+P"},
    };
    for (const auto& s : shortcuts)
        EXPECT_EQ(s.action->shortcut(), QKeySequence(QString::fromLatin1(s.shortcut))) << s.shortcut;
    // Switching shortcuts off empties the action's key sequence, so the window has to remember it
    // somewhere to bring it back. Undo stands as the sample: Ctrl+Z, then empty, then Ctrl+Z
    // again.
    Fkorvalde->EnableShortcuts(false);
    EXPECT_TRUE(Fkorvalde->actUndo->shortcut().isEmpty());
    Fkorvalde->EnableShortcuts(true);
    EXPECT_EQ(Fkorvalde->actUndo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
}

TEST(MainWindow, RecentMenuListsKeptConnectionsAndOpensThem)
{
    ScriptedPrompts prompts;
    // The settings are emptied and then filled before the main window is built, so that the menu
    // can hold these three connections and nothing from an earlier test.
    Workbench::clearSettings();
    TRecentConnection good = Workbench::userDetails();
    TRecentConnection removed = Workbench::userDetails(QStringLiteral("gone"));
    removed.hostname = QStringLiteral("elsewhere");
    TRecentConnection noPassword = Workbench::userDetails(QStringLiteral("nopass"));
    noPassword.hostname = QStringLiteral("localhost");
    noPassword.password.clear();
    SaveRecentConnection(good);
    SaveRecentConnection(removed);
    SaveRecentConnection(noPassword);
    // The entry is found by host, catalog and database together. It is the middle one of the three
    // saved, so the menu has to skip a gap and still keep the first and the third in their order.
    BlankRecentConnection(removed.hostname, removed.catalog, removed.database);

    Workbench wb(Workbench::Hidden, false);
    Fkorvalde->show();
    // The connection dialog opens some time after show(), so it is waited for and then closed
    // before the menu items are used.
    ASSERT_TRUE(waitUntil([] { return FnewConnection && FnewConnection->isVisible(); }));
    FnewConnection->close();

    const QList<QAction*> items = Fkorvalde->popupRecNew->actions();
    // The size is asserted because at(0) and at(1) below need both items to exist.
    ASSERT_EQ(items.size(), 2) << "a removed connection is not listed";
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("public@") + good.database);
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("nopass@") + good.database);

    // An empty stored password is used as it is: no prompt, the server's refusal is shown.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Failed to connect to the database! "));
    // The warning is announced before the trigger because it comes up while the trigger is still
    // running. The failing item goes first, so the working one after it also shows that a refused
    // attempt leaves no half-open connection behind.
    items.at(1)->trigger();
    EXPECT_EQ(Fkorvalde->openConnectionCount(), 0);

    items.at(0)->trigger();
    // first() on an empty list is not allowed, hence the ASSERT on the size.
    ASSERT_EQ(Fkorvalde->workspaces().size(), 1);
    EXPECT_EQ(Fkorvalde->workspaces().first()->SchemaName, QStringLiteral("public"));
    EXPECT_TRUE(Fkorvalde->miBrowserPalette->isEnabled());
}

TEST(MainWindow, TipOfTheDayFollowsItsSetting)
{
    Workbench::clearSettings();
    // The variable is set first and then saved, all before the window is built, because the
    // setting has to be in place when the window starts.
    tip_day = true;
    SaveConfigurations();
    Workbench wb(Workbench::Hidden, false);
    Fkorvalde->show();
    ASSERT_TRUE(waitUntil([] { return Fkorvalde->tipDay() && Fkorvalde->tipDay()->isVisible(); }));
    TTipOfTheDay* tip = Fkorvalde->tipDay();
    EXPECT_EQ(tip->windowTitle(), QStringLiteral("Tips and Tricks"));
    EXPECT_TRUE(tip->cbShowTips->isChecked());
    // The tip shown at the start is not fixed here; the check asks just that the next one has a
    // different index.
    const int before = tip->currentTip();
    tip->btnNextTip->click();
    EXPECT_NE(tip->currentTip(), before);
    // The box is cleared before Close is clicked, and the global is read after that, so by then
    // the choice must have reached tip_day.
    tip->cbShowTips->setChecked(false);
    tip->btnClose->click();
    EXPECT_FALSE(tip_day);
    // The connection dialog may or may not have come up beside the tip. It is closed if it is
    // there, so that no open dialog is left for the teardown.
    if (FnewConnection)
        FnewConnection->close();
}

TEST(WindowStateKeeper, TheFirstRestoreAfterAMaximizeIsUndoneOnce)
{
    using S = WindowStateKeeper::State;
    // Entry n of remaximize is the answer expected for entry n of states, so both lists of a case
    // have the same length. In the second case Normal and Maximized give false, the next Normal
    // gives true because it is the first restore after the maximize, and the last Normal gives
    // false because that one undo is used up. A minimize between the maximize and the restore
    // cancels the undo, as the last two cases show.
    const struct
    {
        const char* name;
        QList<S> states;
        QList<bool> remaximize;
    } cases[] = {
        {"restore at start is let through", {S::Normal}, {false}},
        {"maximize from normal, then two restores", {S::Normal, S::Maximized, S::Normal, S::Normal},
         {false, false, true, false}},
        {"maximize from minimized, then restore", {S::Minimized, S::Maximized, S::Normal},
         {false, false, true}},
        {"minimize from maximized, then restore", {S::Maximized, S::Minimized, S::Normal}, {false, false, false}},
        {"minimize from normal, maximize, minimize, restore",
         {S::Normal, S::Minimized, S::Maximized, S::Minimized, S::Normal}, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        // The keeper remembers earlier states, so each case needs a new one, and the states must
        // be fed in the order of the list.
        WindowStateKeeper keeper;
        QList<bool> got;
        for (S s : c.states)
            got << keeper.stateChanged(s);
        EXPECT_EQ(got, c.remaximize) << c.name;
    }
}

TEST(MainWindow, ExitAsksAboutUncommittedWorkFirst)
{
    freshTable();
    ScriptedPrompts prompts;
    Workbench wb;
    // A QPointer turns null when the window is deleted, which is how the closing is noticed
    // further down; a plain pointer would dangle.
    QPointer<TFnewSchema> w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    w->zconexao().exec(QStringLiteral("insert into public.exit_item values (1)"));
    // The insert goes straight through the connection, so the test itself clears the flag that
    // marks the workspace as having nothing pending.
    w->NoPendingTransaction = false;
    // Given a value so that a written configuration would leave this key in the settings. Its
    // absence after Exit then shows that nothing was written.
    Browser_Palette = true;

    // Cancel stops the exit: the window, its transaction and the settings stay as they were.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("pending transaction"), Prompts::Cancel);
    Fkorvalde->miExit->trigger();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->zconexao().inTransaction());
    EXPECT_FALSE(SettingsStore::instance().valueExists(QStringLiteral("Configurations"),
                                                      QStringLiteral("Browser_Palette")));

    // Yes commits before the program ends; Exit writes no configuration.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("pending transaction"), Prompts::Yes);
    Fkorvalde->miExit->trigger();
    // The window need not be gone when trigger() returns, so its deletion is waited for before the
    // row is counted.
    EXPECT_TRUE(waitUntil([&] { return w.isNull(); }));
    EXPECT_FALSE(Fkorvalde->isVisible()) << "the main window closes, which ends the program";
    EXPECT_EQ(committedRows(), 1);
    EXPECT_FALSE(SettingsStore::instance().valueExists(QStringLiteral("Configurations"),
                                                      QStringLiteral("Browser_Palette")));
}

TEST(MainWindow, ExitAsksAboutEveryEditedTabOfEveryWindow)
{
    // Declared first so that the directory is removed last, after the window that saves into it is
    // gone.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Workbench wb;
    QPointer<TFnewSchema> one = wb.open(Workbench::userDetails());
    QPointer<TFnewSchema> two = wb.open(Workbench::userDetails());
    ASSERT_TRUE(one && two);
    one->SqlTabs->CurrentTab()->editor->setText(QStringLiteral("select 1"));
    two->SqlTabs->CurrentTab()->editor->setText(QStringLiteral("select 2"));
    // The question names the tab by its caption. The second tab gets a name of its own, so the two
    // questions can be told apart; the first keeps 'No name'.
    two->SqlTabs->SetTabCaption(two->SqlTabs->CurrentTab(), QStringLiteral("report"));

    // Cancel stops the exit with the edited window still open.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Save your changes in 'No name'?"), Prompts::No);
    // The windows are asked in the order they were opened. Exit is not all or nothing: the No for
    // the first window already closes it, and the Cancel for the second stops the rest.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Save your changes in 'report'?"), Prompts::Cancel);
    Fkorvalde->miExit->trigger();
    EXPECT_TRUE(waitUntil([&] { return one.isNull(); })) << "the window answered No has closed";
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(two->SqlTabs->CurrentTab()->editor->text(), QStringLiteral("select 2"));
    EXPECT_TRUE(Fkorvalde->isVisible());

    // Yes saves the tab to the chosen file before the program ends.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Save your changes in 'report'?"), Prompts::Yes);
    // There is one question this time, since the first window is gone. The Yes then leads to the
    // file dialog, so its answer has to be ready before the trigger too.
    prompts.expectFile(ScriptedPrompts::SaveFile, dir.filePath(QStringLiteral("report.sql")));
    Fkorvalde->miExit->trigger();
    EXPECT_TRUE(waitUntil([&] { return two.isNull(); }));
    EXPECT_FALSE(Fkorvalde->isVisible());
    QFile saved(dir.filePath(QStringLiteral("report.sql")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is read as raw bytes, so this also shows that the text is saved with no line end or
    // other byte added.
    EXPECT_EQ(saved.readAll(), QByteArray("select 2"));
}

TEST(MainWindow, ClosingTheWindowAsksThenWritesTheConfiguration)
{
    freshTable();
    ScriptedPrompts prompts;
    Workbench wb;
    QPointer<TFnewSchema> w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    w->zconexao().exec(QStringLiteral("insert into public.exit_item values (1)"));
    w->NoPendingTransaction = false;
    // The same value as in the Exit test, but here the key must be found in the settings
    // afterwards.
    Browser_Palette = true;

    prompts.expect(ScriptedPrompts::QuestionCancel, {}, Prompts::Cancel);
    // close() returns false when the window refuses the close event, which is how the Cancel shows
    // here.
    EXPECT_FALSE(Fkorvalde->close());
    EXPECT_FALSE(w.isNull());

    prompts.expect(ScriptedPrompts::QuestionCancel, {}, Prompts::No);
    EXPECT_TRUE(Fkorvalde->close());
    EXPECT_TRUE(waitUntil([&] { return w.isNull(); }));
    // No drops the work: the insert is rolled back, so the second connection finds no row.
    EXPECT_EQ(committedRows(), 0);
    // Here lies the difference from Exit, which leaves this key unwritten: closing the window
    // itself stores the configuration.
    EXPECT_TRUE(SettingsStore::instance().readBool(QStringLiteral("Configurations"),
                                                   QStringLiteral("Browser_Palette")));
}
