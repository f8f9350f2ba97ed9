// The SQL tabs of a workspace window in the running workbench: the run keys, the tab life
// cycle with its questions, renaming, saving, find and replace, go to line and case changes.
#include "editors/uGoToLine.h"
#include "platform/pg/PgQuote.h"
#include "shell/uExecuteStatement.h"
#include "shell/uKorvalde.h"
#include "common/uParametros.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"
#include "workspace/uRenameTab.h"
#include "workspace/uSqlTab.h"
#include "common/uSqlTabFind.h"
#include "common/uSqlTabResultModel.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Dropping the table also removes rows that an earlier test committed. The superuser creates and
// owns it, so the test user can read and insert only through the grant.
void freshTable()
{
    db().execSuper(QStringLiteral("DROP TABLE IF EXISTS public.key_run; CREATE TABLE public.key_run (id int);"
                                  "GRANT SELECT, INSERT ON public.key_run TO %1;")
                       .arg(quoteIdent(PgTestServer::get().user)));
}

// Splitting an empty text would give one empty line, so an empty memo is answered with an empty
// list and size() stays the true number of lines.
QStringList outputLines(TSqlTab* tab)
{
    const QString text = tab->output->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList captions(QTabWidget* tabs)
{
    QStringList list;
    for (int i = 0; i < tabs->count(); ++i)
        list << tabs->tabText(i);
    return list;
}

// A workspace window on the test database with its first SQL tab current.
struct Window
{
    // Declared before the workbench so that the prompts are in place when a window opens and are
    // still there when the workbench is destroyed.
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = nullptr;
    TSqlTabs* tabs = nullptr;

    // When the window does not open, w and tabs stay null. Tests therefore assert w before they
    // call tab() or editor(), which use tabs without a check.
    Window()
    {
        w = wb.open(Workbench::userDetails());
        if (w)
            tabs = w->SqlTabs;
    }
    // Asked anew on each call, because tests add and close tabs and a kept pointer could belong to
    // a closed one.
    TSqlTab* tab() const { return tabs->CurrentTab(); }
    QsciScintilla* editor() const { return tab()->editor; }
    // Counts over the window's own connection, which sees its uncommitted rows. Another connection
    // would not see them until the commit.
    int rowsInTransaction()
    {
        return w->zconexao().query(QStringLiteral("select count(*) from public.key_run")).value(0, 0).toInt();
    }
};

} // namespace

TEST(RunKeys, EachKeyReachesItsRoutineOnceAndModifiedF9RunsNothing)
{
    freshTable();
    Window win;
    ASSERT_TRUE(win.w);
    QsciScintilla* editor = win.editor();
    editor->setText(QStringLiteral("insert into public.key_run values (1)"));
    editor->setFocus();

    QTest::keyClick(editor, Qt::Key_F9);
    EXPECT_EQ(outputLines(win.tab()), QStringList({"1 row(s) inserted"}));
    EXPECT_EQ(win.rowsInTransaction(), 1);
    EXPECT_FALSE(win.w->NoPendingTransaction);

    // Shift+F9 runs when F9 comes up with Shift still held; Shift let go first runs nothing.
    QTest::keyPress(editor, Qt::Key_F9, Qt::ShiftModifier);
    QTest::keyRelease(editor, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(win.rowsInTransaction(), 2);
    QTest::keyPress(editor, Qt::Key_F9, Qt::ShiftModifier);
    QTest::keyRelease(editor, Qt::Key_F9, Qt::NoModifier);
    EXPECT_EQ(win.rowsInTransaction(), 2);

    // keyClick sends both the press and the release, so a handler on either event would be caught
    // running something here.
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                             Qt::KeyboardModifiers(Qt::AltModifier),
                                             Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
        QTest::keyClick(editor, Qt::Key_F9, mods);
        QTest::keyClick(editor, Qt::Key_F5, mods);
    }
    EXPECT_EQ(win.rowsInTransaction(), 2);
    // One line from F9 and one from Shift+F9; the modified keys added none.
    EXPECT_EQ(outputLines(win.tab()).size(), 2);

    // F5 runs the script: each statement writes its line, and the work stays pending.
    editor->setText(QStringLiteral("insert into public.key_run values (2);\ninsert into public.key_run\n values (3)"));
    QTest::keyClick(editor, Qt::Key_F5);
    // Output is added to and not cleared between runs: the first two lines are left from the
    // single runs, and the script adds one line for each of its two statements. The table goes
    // from 2 rows to 4.
    EXPECT_EQ(outputLines(win.tab()),
              QStringList({"1 row(s) inserted", "1 row(s) inserted", "script executed", "script executed"}));
    EXPECT_EQ(win.rowsInTransaction(), 4);
    EXPECT_FALSE(win.w->NoPendingTransaction);

    // A comment ends at a carriage return, in F5 as in F9; a script of comments says so.
    win.tab()->output->clear();
    // There is no line feed in this text. If only a line feed ended a comment, the whole script
    // would be one comment and nothing would run; instead the insert and the select each write a
    // line, and the count goes from 4 to 5.
    editor->setText(QStringLiteral("-- load the rows\rinsert into public.key_run values (5);\rselect 1"));
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_EQ(outputLines(win.tab()), QStringList({"script executed", "script executed"}));
    EXPECT_EQ(win.rowsInTransaction(), 5);
    editor->setText(QStringLiteral("-- nothing here\r/* nor here */\r"));
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_EQ(outputLines(win.tab()), QStringList({"script executed", "script executed", "no statement to run"}));

    // Shift+F9 takes the statement at the caret; F9 takes the selection, else the whole text.
    editor->setText(QStringLiteral("select 1 as first;\n\nselect 2 as second;"));
    // Lines and columns count from 0, so the caret stands inside the first statement.
    editor->setCursorPosition(0, 3);
    QTest::keyPress(editor, Qt::Key_F9, Qt::ShiftModifier);
    QTest::keyRelease(editor, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(win.tab()->dataSource->headerData(0, Qt::Horizontal).toString(), QStringLiteral("first"));
    EXPECT_EQ(win.tab()->resultPages->currentIndex(), 0);
    // Columns 0 to 19 cover the whole third line with its semicolon, while the first statement
    // stays outside the selection.
    editor->setSelection(2, 0, 2, 19);
    QTest::keyClick(editor, Qt::Key_F9);
    EXPECT_EQ(win.tab()->dataSource->headerData(0, Qt::Horizontal).toString(), QStringLiteral("second"));
    // An empty selection clears the old one. F9 then sends both statements, and the grid shows the
    // result of the last, second, although the caret stands in the first.
    editor->setSelection(1, 0, 1, 0);
    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_F9);
    EXPECT_EQ(win.tab()->dataSource->headerData(0, Qt::Horizontal).toString(), QStringLiteral("second"));
    EXPECT_EQ(win.w->statusPanel(0), QStringLiteral("row 1 of the 1"));
    // Only the start is compared, since the seconds differ from run to run.
    EXPECT_TRUE(win.w->statusPanel(3).startsWith(QStringLiteral("Fetch Time 00:00:")));

}

TEST(RunKeys, CancelInTheExecuteWindowStopsTheStatementAndKeepsEarlierWork)
{
    freshTable();
    // The Cancel button lives in this window, so it has to be installed before the long statement
    // starts.
    InstallExecuteStatementWindow();
    Window win;
    ASSERT_TRUE(win.w);
    QsciScintilla* editor = win.editor();
    editor->setText(QStringLiteral("insert into public.key_run values (1)"));
    win.tabs->ExecuteStatement(false);
    ASSERT_EQ(win.rowsInTransaction(), 1);

    editor->setText(QStringLiteral("select pg_sleep(30)"));
    // Set up before the run, because ExecuteStatement returns only when the statement has ended.
    // The click therefore has to come from inside the modal window.
    whenModal([](QWidget* modal) {
        auto* window = qobject_cast<TFexecuteStatement*>(modal);
        ASSERT_TRUE(window);
        window->btnCancel->click();
    });
    win.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("canceling statement due to user request"));
    QElapsedTimer clock;
    clock.start();
    win.tabs->ExecuteStatement(false);
    // Well under the 30 seconds of pg_sleep, so the statement was really stopped and did not just
    // run to its end.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(win.prompts.shown().last().contains(QStringLiteral("earlier uncommitted work")));
    EXPECT_FALSE(win.tab()->resultQuery->isOpen());
    // To PostgreSQL a cancelled statement is an error, and in an aborted transaction this count
    // would fail as well. Getting 1 shows that the transaction is still usable and holds the first
    // insert.
    EXPECT_EQ(win.rowsInTransaction(), 1);
    EXPECT_FALSE(win.w->NoPendingTransaction);
    RemoveExecuteStatementWindow();
}

TEST(RunResults, RowStatusFollowsTheGridAndTheLastRowReadsEverything)
{
    Window win;
    ASSERT_TRUE(win.w);
    TSqlTab* tab = win.tab();
    // The step is the user's limit when that is above 0, else 500. The row counts below are worked
    // out for a step of 500.
    ASSERT_EQ(tab->rowStatus.step(), EditorOptions.LimitRowStatement > 0 ? EditorOptions.LimitRowStatement : 500);
    win.editor()->setText(QStringLiteral("select g from generate_series(1, 1200) g"));
    win.tabs->ExecuteStatement(false);
    EXPECT_EQ(tab->dataSource->rowCount(), 500);
    EXPECT_EQ(win.w->statusPanel(0), QStringLiteral("row 1 of the 500 (there may be more lines)"));

    // Rows count from 0 here, so 499 is the last of the 500 rows read. Reaching it reads the next
    // step, which makes 1000, while the status still gives the 500 known at the time of the move.
    tab->setCurrentRow(499);
    EXPECT_EQ(win.w->statusPanel(0), QStringLiteral("row 500 of the 500"));
    EXPECT_EQ(tab->dataSource->rowCount(), 1000);
    tab->setCurrentRow(500);
    EXPECT_EQ(win.w->statusPanel(0), QStringLiteral("row 501 of the 1000 (there may be more lines)"));

    // Going to the last record has to read all that is left, here the final 200 rows.
    // currentRecord() counts from 1 and the model from 0, hence 1200 against index 1199.
    tab->navLast->trigger();
    EXPECT_EQ(tab->dataSource->rowCount(), 1200);
    EXPECT_EQ(tab->currentRecord(), 1200);
    EXPECT_EQ(tab->dataSource->data(tab->dataSource->index(1199, 0)).toString(), QStringLiteral("1200"));
    EXPECT_EQ(win.w->statusPanel(0), QStringLiteral("row 1200 of the 1200"));
    EXPECT_FALSE(tab->navNext->isEnabled());

    // A command detaches the grid and writes to the Output page.
    win.editor()->setText(QStringLiteral("set search_path to public"));
    win.tabs->ExecuteStatement(false);
    EXPECT_EQ(tab->dataSource->rowCount(), 0);
    EXPECT_EQ(tab->resultPages->currentIndex(), 1);
    EXPECT_EQ(outputLines(tab).last(), QStringLiteral("search path modified"));
    // Neither the selects before nor the SET count as work waiting for a commit.
    EXPECT_TRUE(win.w->NoPendingTransaction);

    // An empty result.
    win.editor()->setText(QStringLiteral("select 1 where false"));
    win.tabs->ExecuteStatement(false);
    EXPECT_EQ(win.w->statusPanel(0), QStringLiteral("no rows returned"));
}

TEST(RunResults, ReadingEveryRowCanBeCancelledAndKeepsTheRowsRead)
{
    InstallExecuteStatementWindow();
    Window win;
    ASSERT_TRUE(win.w);
    TSqlTab* tab = win.tab();
    // Three million rows of some width keep the reading busy long enough for Cancel to be clicked
    // midway. The run itself reads only the first 500.
    win.editor()->setText(QStringLiteral("select g, repeat('x', 40) from generate_series(1, 3000000) g"));
    win.tabs->ExecuteStatement(false);
    ASSERT_EQ(tab->dataSource->rowCount(), 500);

    // Without this flag the test could not tell a cancelled read from one in which the window
    // never appeared.
    bool shown = false;
    whenModal([&](QWidget* modal) {
        auto* window = qobject_cast<TFexecuteStatement*>(modal);
        ASSERT_TRUE(window);
        shown = true;
        window->btnCancel->click();
    });
    tab->navLast->trigger();
    EXPECT_TRUE(shown);
    // The window may be deleted only once events are processed again, so the pointer is polled
    // until it is null.
    EXPECT_TRUE(waitUntil([] { return FexecuteStatement.isNull(); }));
    // The last row read is current, and its status read one step further, as any row does.
    const qint64 record = tab->currentRecord();
    EXPECT_GT(record, 500);
    EXPECT_LT(record, 3000000);
    // Say the reading stops at record 20000. Making that row current reads one step more, which
    // gives 20500 rows. Index 20499 below is then the last row read, and moving there reads on to
    // 21000, which is record + 1000.
    EXPECT_EQ(tab->dataSource->rowCount(), record + 500);
    // The rest is still there to be read.
    EXPECT_TRUE(tab->navNext->isEnabled());
    tab->setCurrentRow(record + 499);
    EXPECT_EQ(tab->dataSource->rowCount(), record + 1000);
    RemoveExecuteStatementWindow();
}

TEST(RunResults, AFailureKeepsTheWorkAndSaysSo)
{
    freshTable();
    Window win;
    ASSERT_TRUE(win.w);
    win.editor()->setText(QStringLiteral("insert into public.key_run values (1)"));
    win.tabs->ExecuteStatement(false);
    win.editor()->setText(QStringLiteral("insert into public.key_run values ('not a number')"));
    win.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("invalid input syntax for type integer"));
    win.tabs->ExecuteStatement(false);
    EXPECT_TRUE(win.prompts.shown().last().contains(QStringLiteral("earlier uncommitted work of this window is kept")));
    EXPECT_EQ(win.rowsInTransaction(), 1);
    // The failure is told in the warning only; the Output page keeps just the line of the insert
    // that worked.
    EXPECT_EQ(outputLines(win.tab()), QStringList({"1 row(s) inserted"}));

    // VACUUM cannot wait inside the transaction: the user is told to end it first.
    win.editor()->setText(QStringLiteral("vacuum public.key_run"));
    // PostgreSQL does not run VACUUM inside a transaction block. The window leaves the choice to
    // the user and does not commit the pending insert by itself, so the row is still there
    // afterwards.
    win.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Commit or roll back first"));
    win.tabs->ExecuteStatement(false);
    EXPECT_EQ(win.rowsInTransaction(), 1);

    win.tabs->Commit();
    EXPECT_TRUE(win.w->NoPendingTransaction);
    // The editor still holds the VACUUM text, so this repeats it, now with no transaction in its
    // way and no prompt scripted for it.
    win.tabs->ExecuteStatement(false);
    EXPECT_EQ(outputLines(win.tab()).size(), 1);
}

TEST(Tabs, NumbersAreNeverReusedAndAWindowKeepsOneTab)
{
    Window win;
    ASSERT_TRUE(win.w);
    TSqlTabs* tabs = win.tabs;
    EXPECT_EQ(win.tab()->objectName(), QStringLiteral("TPS0"));
    tabs->AddSqlTab();
    EXPECT_EQ(tabs->CurrentTabNumber(), 1);

    // Blank text never asks, whatever the saved flag says.
    win.editor()->setText(QStringLiteral("   \n\t "));
    tabs->CloseTab();
    // The first call closes tab 1 and the second closes tab 0. As that was the last one, a new tab
    // takes its place and gets number 2, not a number that was used before.
    tabs->CloseTab();
    ASSERT_EQ(win.w->pcScript->count(), 1);
    TSqlTab* third = win.tab();
    EXPECT_EQ(third->number(), 2);
    EXPECT_EQ(third->objectName(), QStringLiteral("TPS2"));
    EXPECT_EQ(third->editor->objectName(), QStringLiteral("TSE2"));
    EXPECT_EQ(third->grid->objectName(), QStringLiteral("DXDBG2"));
    EXPECT_EQ(third->output->objectName(), QStringLiteral("MOP2"));
    EXPECT_EQ(captions(win.w->pcScript), QStringList({"No name"}));
    // Tab() looks up by number and not by position: one tab is open at position 0, but number 0 is
    // gone.
    EXPECT_EQ(tabs->Tab(0), nullptr);
    EXPECT_EQ(tabs->LastTabNumber(), 2);
}

TEST(Tabs, UnsavedTextIsAskedAboutAndACancelledSaveKeepsTheTab)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kept.sql"));
    Window win;
    ASSERT_TRUE(win.w);
    TSqlTabs* tabs = win.tabs;
    win.editor()->setText(QStringLiteral("select 1"));
    EXPECT_FALSE(win.tab()->saved);

    // Yes, then the save dialog cancelled: the tab and its text stay.
    win.prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Save your changes in 'No name'?"), Prompts::Yes)
        .expectFile(ScriptedPrompts::SaveFile, QString());
    // The answers are queued before the call, since CloseTab asks its questions while it runs.
    tabs->CloseTab();
    ASSERT_EQ(win.w->pcScript->count(), 1);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("select 1"));

    // Cancel keeps it too; Yes with a file saves and closes.
    win.prompts.expect(ScriptedPrompts::QuestionCancel, QString(), Prompts::Cancel);
    tabs->CloseTab();
    // Number 0 shows that this is still the same tab and not a fresh one put in its place.
    EXPECT_EQ(win.tab()->number(), 0);
    win.prompts.expect(ScriptedPrompts::QuestionCancel, QString(), Prompts::Yes)
        .expectFile(ScriptedPrompts::SaveFile, file);
    tabs->CloseTab();
    // The old tab closed after its file was written, and as the only one it was replaced by tab 1.
    EXPECT_EQ(win.tab()->number(), 1);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("select 1"));
    saved.close();

    // The saved flag: a save sets it, a change clears it, blanking the text sets it again.
    win.editor()->setText(QStringLiteral("select 2   \nfrom t\t"));
    win.prompts.expectFile(ScriptedPrompts::SaveFile, file);
    EXPECT_TRUE(tabs->SaveScript());
    EXPECT_TRUE(win.tab()->saved);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Blanks and tabs at the end of each line are dropped in the file: "select 2   " becomes
    // "select 2" and "from t" loses its tab.
    EXPECT_EQ(saved.readAll(), QByteArray("select 2\nfrom t"));
    // Any change of the text clears the flag, even a trailing blank that saving would drop again.
    win.editor()->append(QStringLiteral(" "));
    EXPECT_FALSE(win.tab()->saved);
    win.editor()->setText(QString());
    EXPECT_TRUE(win.tab()->saved);

    // Close all: Cancel at the second unsaved tab ends the loop there.
    win.editor()->setText(QStringLiteral("one"));
    tabs->AddSqlTab();
    win.editor()->setText(QStringLiteral("two"));
    tabs->AddSqlTab();
    win.prompts.expect(ScriptedPrompts::Question, QStringLiteral("Close all tabs?"), Prompts::Yes)
        .expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Save your changes of No name?"), Prompts::No);
    win.prompts.expect(ScriptedPrompts::QuestionCancel, QString(), Prompts::Cancel);
    // Three tabs are open: "one", "two" and a blank one. The single tab left fits a loop that
    // starts at the end: the blank tab closes unasked, "two" closes on No, and Cancel keeps "one".
    tabs->CloseAllTabs();
    EXPECT_EQ(win.w->pcScript->count(), 1);

    // Close the others: the current tab stays, whatever else is asked.
    tabs->AddSqlTab();
    const int keep = tabs->CurrentTabNumber();
    win.editor()->setText(QStringLiteral("mine"));
    win.prompts.expect(ScriptedPrompts::Question, QStringLiteral("Close all tabs under this?"), Prompts::Yes)
        .expect(ScriptedPrompts::QuestionCancel, QString(), Prompts::No);
    // Just one question about unsaved text is scripted, for "one". The current tab holds unsaved
    // text too, but it stays and is not asked about.
    tabs->CloseOtherTabs();
    ASSERT_EQ(win.w->pcScript->count(), 1);
    EXPECT_EQ(tabs->CurrentTabNumber(), keep);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("mine"));
}

TEST(Tabs, RenameThroughTheDialog)
{
    // The last name given is kept in a global, so it is cleared to make the box start empty
    // whatever ran before.
    NewTabCaption.clear();
    Window win;
    ASSERT_TRUE(win.w);
    // From the main window before any rename: the box is empty.
    win.tabs->ShowRenameTab();
    ASSERT_TRUE(FrenameTab);
    EXPECT_EQ(FrenameTab->edtName->text(), QString());
    QTest::keyClicks(FrenameTab->edtName, QStringLiteral("   "));
    win.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Enter a name!"));
    FrenameTab->btnOk->click();
    // A name of blanks is refused and the dialog stays open for another try.
    ASSERT_TRUE(FrenameTab);
    FrenameTab->edtName->clear();
    // Types 33 characters to go one past the limit; the box takes 32, and the caption is later
    // compared with those 32.
    QTest::keyClicks(FrenameTab->edtName, QString(33, QLatin1Char('x')));
    EXPECT_EQ(FrenameTab->edtName->text().size(), 32);
    FrenameTab->btnOk->click();
    EXPECT_TRUE(waitUntil([] { return FrenameTab.isNull(); }));
    EXPECT_EQ(captions(win.w->pcScript), QStringList({QString(32, QLatin1Char('x'))}));

    // The popup's Rename starts from the caption; Escape changes nothing.
    win.tabs->AddSqlTab();
    win.tabs->RenameTab();
    ASSERT_TRUE(FrenameTab);
    EXPECT_EQ(FrenameTab->edtName->text(), QStringLiteral("No name"));
    QTest::keyClick(FrenameTab, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return FrenameTab.isNull(); }));
    EXPECT_EQ(win.w->pcScript->tabText(1), QStringLiteral("No name"));
}

TEST(EditorCommands, FindReplaceGoToLineAndCase)
{
    Window win;
    ASSERT_TRUE(win.w);
    TSqlTabs* tabs = win.tabs;
    QsciScintilla* editor = win.editor();

    // Find cycles: found, then told there is no further one, then found again.
    editor->setText(QStringLiteral("select abc from t"));
    tabs->FindText();
    ASSERT_TRUE(tabs->FindDlg());
    tabs->FindDlg()->edtFind->setText(QStringLiteral("abc"));
    tabs->FindDlg()->btnFindNext->click();
    EXPECT_EQ(editor->selectedText(), QStringLiteral("abc"));
    win.prompts.expect(ScriptedPrompts::Information, QStringLiteral("There is no occurrence for \"abc\""));
    // Telling the user that there is no further match also sets the finder back, so the next click
    // finds the same "abc" again.
    tabs->FindDlg()->btnFindNext->click();
    // Moving the caret drops the old selection, so the check below can only pass on a newly made
    // one.
    editor->setCursorPosition(0, 0);
    tabs->FindDlg()->btnFindNext->click();
    EXPECT_EQ(editor->selectedText(), QStringLiteral("abc"));

    // Replace All ends even when the replacement holds the searched text, and undoes at once.
    // (Accented letters take two bytes in the editor.)
    editor->setText(QStringLiteral("id, ação id, é id"));
    tabs->ReplaceText();
    tabs->replaceDlg()->edtFind->setText(QStringLiteral("id"));
    tabs->replaceDlg()->edtReplace->setText(QStringLiteral("t.id"));
    // Offsets in the text have to be turned into byte positions. The matches start at characters
    // 0, 9 and 15, but at bytes 0, 11 and 18, because ç, ã and é take two bytes each. Using the
    // character offsets would replace the wrong bytes after the first match.
    tabs->replaceDlg()->btnReplaceAll->click();
    EXPECT_EQ(editor->text(), QStringLiteral("t.id, ação t.id, é t.id"));
    // A single undo brings all three back, so the replacements have to form one undo step.
    editor->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("id, ação id, é id"));
    // Replace changes one match, here the first, and leaves the other two alone.
    tabs->replaceDlg()->btnReplace->click();
    EXPECT_EQ(editor->text(), QStringLiteral("t.id, ação id, é id"));

    // Go to line: the box shows the caret line; letters are dropped; OK moves the caret.
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("-- line %1").arg(i);
    editor->setText(lines.join(QLatin1Char('\n')));
    editor->setCursorPosition(11, 2);
    tabs->ShowGoToLine();
    ASSERT_TRUE(FgoToLine);
    EXPECT_EQ(FgoToLine->edtLine->text(), QStringLiteral("12"));
    EXPECT_EQ(FgoToLine->edtLine->selectedText(), QStringLiteral("12"));
    // The number is selected when the dialog opens, so typing replaces it; otherwise the 7 would
    // be added to the 12.
    QTest::keyClicks(FgoToLine->edtLine, QStringLiteral("7x"));
    EXPECT_EQ(FgoToLine->edtLine->text(), QStringLiteral("7"));
    FgoToLine->btnOk->click();
    int line = -1;
    int index = -1;
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 6);
    tabs->ShowGoToLine();
    ASSERT_TRUE(FgoToLine);
    QTest::keyClick(FgoToLine, Qt::Key_Escape);
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 6);

    // Case changes act on the selection, literals kept.
    editor->setText(QStringLiteral("select 'abc' from t"));
    editor->selectAll();
    tabs->UpperCaseSelection();
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 'abc' FROM T"));
    editor->setText(QStringLiteral("  hello   WORLD"));
    editor->selectAll();
    tabs->CapitalizeSelection();
    // The selection is replaced by the trimmed text, so the blanks in front go from the editor as
    // well.
    EXPECT_EQ(editor->text(), QStringLiteral("Hello   World"));

    // Printing, here into a file.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("script.pdf"));
    EXPECT_TRUE(tabs->PrintScript(pdf));
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    // A PDF file starts with these characters, so this tells a real document from an empty or
    // plain text file.
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
}

TEST(Tabs, ResultPanelAndOutputPage)
{
    Window win;
    ASSERT_TRUE(win.w);
    TSqlTab* tab = win.tab();
    // The window has to be shown so that the tab bar is laid out and the mouse click further down
    // lands on a tab.
    win.w->show();
    const QFontMetrics output(tab->output->font());
    // The narrowest and the widest letters take the same width only in a fixed-width font.
    EXPECT_EQ(output.horizontalAdvance(QStringLiteral("iiii")), output.horizontalAdvance(QStringLiteral("MMMM")))
        << "the Output memo shows SQL in columns";
    ASSERT_TRUE(tab->resultVisible());
    EXPECT_TRUE(win.tabs->QueryResult1->isChecked());
    win.tabs->QueryResult1->trigger();
    EXPECT_FALSE(tab->resultVisible());
    win.tabs->QueryResult1->trigger();
    EXPECT_TRUE(tab->resultVisible());

    // The program's own switch to the Output page keeps what it holds; the user's starts it afresh.
    win.editor()->setText(QStringLiteral("set search_path to public"));
    win.tabs->ExecuteStatement(false);
    EXPECT_EQ(outputLines(tab), QStringList({"search path modified"}));
    tab->ShowGridPage();
    tab->ShowOutputPage();
    EXPECT_EQ(outputLines(tab).size(), 1);
    tab->ShowGridPage();
    QTabBar* pages = tab->resultPages->tabBar();
    // A real click on the tab bar takes the user's path to the page, unlike ShowOutputPage()
    // above. That difference decides whether the old lines stay or go.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
    EXPECT_EQ(tab->resultPages->currentIndex(), 1);
    EXPECT_TRUE(outputLines(tab).isEmpty());
}
