// The session browser against the test server: opened from a workspace, it lists the sessions
// through a connection of its own, keeps the chosen session across refreshes, cancels it, and
// leaves the workspace's transaction alone.
#include "platform/pg/PgQuote.h"
#include "platform/system/BusyGate.h"
#include "platform/ui/PgResultModel.h"
#include "shell/uKorvalde.h"
#include "shell/uSessionBrowser.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The menu action takes no argument, so w's frame is made the active subwindow before it is
// triggered. The checks are EXPECTs because gtest's ASSERT cannot be used in a function that
// returns a value, so this can return null and the callers assert the pointer.
TFsessionBrowser* openFrom(TFnewSchema* w)
{
    QMdiArea* area = Fkorvalde->mdiArea;
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    Fkorvalde->miSessionBrowser->trigger();
    EXPECT_TRUE(FsessionBrowser) << "no browser opened";
    TFsessionBrowser* b = FsessionBrowser;
    // Testing b first keeps the wait from dereferencing null. Waiting out the refresh that opening
    // started lets callers read rows at once.
    EXPECT_TRUE(b && waitUntil([b] { return !b->refreshing(); }));
    return b;
}

// Refreshes and waits for the answer.
void refresh(TFsessionBrowser* b)
{
    // The spy exists before the click, so an answer that comes within the click is counted too.
    QSignalSpy done(b, &TFsessionBrowser::refreshed);
    b->btnRefresh->click();
    // A failed ASSERT returns from this helper only: the test is marked as failed, but its caller
    // goes on.
    ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }));
}

// Gives the row that holds the pid now, or a negative number when the session is not listed. Rows
// can move at each refresh, so callers ask again instead of keeping the number.
int rowOf(TFsessionBrowser* b, int pid)
{
    return b->zCurrentStm->findRow(QStringLiteral("procpid"), QString::number(pid));
}

} // namespace

// One long scenario whose steps build on each other: the workspace's open insert lasts to the end,
// and the session chosen in the list is the one cancelled later.
TEST(SessionBrowser, ListsKeepsAndCancelsASession)
{
    ScriptedPrompts prompts;
    Workbench wb;
    // The superuser makes the table and grants just what the workspace's role needs. Dropping an
    // old one first makes the later count of one row mean this test's insert.
    db().execSuper(QStringLiteral("drop table if exists public.sb_item; create table public.sb_item (id int);"
                                  "grant select, insert on public.sb_item to %1;")
                       .arg(quoteIdent(PgTestServer::get().user)));
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    // The workspace holds uncommitted work while the browser runs.
    w->zconexao().setAutoCommit(false);
    w->zconexao().exec(QStringLiteral("insert into public.sb_item values (7)"));
    // Without an open transaction here, the check at the end that it survived would prove nothing.
    ASSERT_TRUE(w->zconexao().inTransaction());

    TFsessionBrowser* b = openFrom(w);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Session Browser"));
    // The backend pid identifies a server session, so two different pids mean two connections.
    EXPECT_NE(b->ownConnection().backendPid(), w->zconexao().backendPid()) << "a connection of its own";
    // With auto-commit on, the browser holds no transaction open between two refreshes.
    EXPECT_TRUE(b->ownConnection().autoCommit());
    EXPECT_GE(rowOf(b, w->zconexao().backendPid()), 0) << "the workspace's session is listed";
    EXPECT_EQ(b->tempo->interval(), 5000);
    EXPECT_TRUE(b->tempo->isActive());

    // The query takes the room the short columns leave, also when the window grows after its
    // rows came; the last column keeps its fitted width.
    {
        QTableView* grid = b->dbCurrentStatement;
        QHeaderView* header = grid->horizontalHeader();
        const int columns = b->zCurrentStm->columnCount();
        // The column is found by its heading, so the test does not depend on the column order; -1
        // means not found and is caught before it is used as an index.
        int query = -1;
        for (int c = 0; c < columns; ++c)
            if (b->zCurrentStm->headerData(c, Qt::Horizontal).toString() == QLatin1String("current_query"))
                query = c;
        ASSERT_GE(query, 0);
        // Measured before the window grows, to be compared with the width afterwards.
        const int lastWidth = header->sectionSize(columns - 1);
        auto* frame = qobject_cast<QMdiSubWindow*>(b->parentWidget());
        ASSERT_TRUE(frame);
        // The size of a maximized subwindow follows the area, so it goes back to normal before it
        // is resized.
        frame->showNormal();
        frame->resize(3000, frame->height());
        // Lets the pending layout and resize events arrive before anything is measured.
        QCoreApplication::processEvents();
        int total = 0;
        for (int c = 0; c < columns; ++c)
            if (!grid->isColumnHidden(c))
                total += header->sectionSize(c);
        // The visible columns must fill the viewport; one pixel of tolerance is allowed.
        EXPECT_GE(total, grid->viewport()->width() - 1);
        EXPECT_EQ(header->sectionSize(columns - 1), lastWidth);
        for (int c = 0; c < columns; ++c) {
            if (c != query) {
                EXPECT_GT(header->sectionSize(query), header->sectionSize(c)) << c;
            }
        }
        // Fitting the column again gives the width its contents and heading need. The earlier
        // width may not exceed the larger of the two, which shows that it was never stretched to
        // fill the window.
        grid->resizeColumnToContents(columns - 1);
        EXPECT_LE(lastWidth, std::max(header->sectionSize(columns - 1), header->sectionSizeHint(columns - 1)));
    }

    // A session started later, busy with a long statement, appears at the next refresh.
    PgConnection sleeper = db().connectUser();
    // The callback writes to these locals by reference, so they have to live until the statement
    // has ended.
    bool sleeperDone = false;
    QString sleeperError;
    QObject context;
    // Returns at once, so the test goes on while the server sleeps. The 30 seconds are only an
    // upper bound, since the cancel below ends the statement sooner. A null error pointer means
    // success and leaves the text empty.
    sleeper.execAsync(QStringLiteral("select pg_sleep(30)"), {}, &context, [&](const PgResult&, const PgError* e) {
        sleeperDone = true;
        sleeperError = e ? e->message : QString();
    });
    // The server lists the statement once it has started.
    ASSERT_TRUE(waitUntil([&] {
        refresh(b);
        const int at = rowOf(b, sleeper.backendPid());
        return at >= 0 && b->zCurrentStm->result().value(at, QStringLiteral("current_query")).contains(QLatin1String("pg_sleep"));
    }));
    const int row = rowOf(b, sleeper.backendPid());
    // Stands in for the user's choice of a row; the selected pid and the statement memo must both
    // follow it.
    b->dbCurrentStatement->setCurrentIndex(b->zCurrentStm->index(row, 0));
    EXPECT_EQ(b->selectedPid(), sleeper.backendPid());
    EXPECT_EQ(b->smCurrentStatement->text(), QStringLiteral("select pg_sleep(30)"));

    // Another session joins the list: the choice follows the pid, not the place.
    PgConnection later = db().connectUser();
    refresh(b);
    EXPECT_EQ(b->selectedPid(), sleeper.backendPid());
    EXPECT_EQ(b->dbCurrentStatement->currentIndex().row(), rowOf(b, sleeper.backendPid()));

    // Queued before the click that brings the question up.
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Confirms cancellation of the query?"));
    b->btnStopSession->click();
    ASSERT_TRUE(waitUntil([&] { return sleeperDone; }));
    // This is the server's text for a cancelled statement. A terminated session would report a
    // different one, so the check also tells cancelling from terminating.
    EXPECT_TRUE(sleeperError.contains(QStringLiteral("canceling statement due to user request")));

    // The workspace's transaction went through all of it untouched.
    EXPECT_TRUE(w->zconexao().inTransaction());
    // The workspace still sees its own insert. After a rollback the count would be 0.
    EXPECT_EQ(w->zconexao().query(QStringLiteral("select count(*) from public.sb_item")).value(0, 0), QStringLiteral("1"));

    // A session that ends leaves nothing chosen: Stop Session cancels no other one.
    const int laterPid = later.backendPid();
    b->dbCurrentStatement->setCurrentIndex(b->zCurrentStm->index(rowOf(b, laterPid), 0));
    later.close();
    // The server can list a session for a moment after its client has closed, so the list is
    // refreshed until the pid is gone.
    ASSERT_TRUE(waitUntil([&] {
        refresh(b);
        return rowOf(b, laterPid) < 0;
    }));
    // 0 stands for no choice; the row that moved into the old place must not be taken instead.
    EXPECT_EQ(b->selectedPid(), 0);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a query to cancel!"));
    b->btnStopSession->click();

    // Stop Session belongs to the first page.
    b->pcProperties->setCurrentIndex(1);
    EXPECT_FALSE(b->btnStopSession->isEnabled());
    b->pcProperties->setCurrentIndex(0);
    EXPECT_TRUE(b->btnStopSession->isEnabled());

    // The browser goes with its workspace.
    QPointer<TFsessionBrowser> alive = b;
    // The insert is undone and the flag set before closing, so the window closes with no work
    // pending.
    w->zconexao().rollback();
    w->NoPendingTransaction = true;
    w->closeWindow();
    EXPECT_TRUE(waitUntil([&] { return !alive; }));
}

// An ordinary role sees a superuser's session in the list, but neither its statement nor a way to
// cancel it.
TEST(SessionBrowser, OrdinaryRoleIsRefusedTheCancelOfOthers)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    PgConnection superSleeper = db().connectSuper();
    QObject context;
    bool done = false;
    superSleeper.execAsync(QStringLiteral("select pg_sleep(30)"), {}, &context,
                           [&](const PgResult&, const PgError*) { done = true; });
    TFsessionBrowser* b = openFrom(w);
    ASSERT_TRUE(b);
    // Waits for the pid alone, because the statement's text is hidden from this role.
    ASSERT_TRUE(waitUntil([&] {
        refresh(b);
        return rowOf(b, superSleeper.backendPid()) >= 0;
    }));
    const int row = rowOf(b, superSleeper.backendPid());
    ASSERT_GE(row, 0) << superSleeper.backendPid() << " in " << b->zCurrentStm->result().column(2).join(QLatin1Char(',')).toStdString()
                      << " usenames " << b->zCurrentStm->result().column(4).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(b->zCurrentStm->result().value(row, QStringLiteral("current_query")), QStringLiteral("<insufficient privilege>"));
    b->dbCurrentStatement->setCurrentIndex(b->zCurrentStm->index(row, 0));
    // Two prompts in this order: the confirmation, then the refusal. The second is expected
    // without a text, which is checked afterwards.
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Confirms cancellation"));
    prompts.expect(ScriptedPrompts::Warning);
    b->btnStopSession->click();
    // The refusal comes from the server, so the test waits until both prompts have been shown.
    ASSERT_TRUE(waitUntil([&] { return prompts.pending() == 0; }));
    // The server's own words, which differ between its versions.
    const QString refusal = prompts.shown().last();
    EXPECT_TRUE(refusal.contains(QStringLiteral("superuser")) || refusal.contains(QStringLiteral("permission denied")))
        << refusal.toStdString();
    EXPECT_FALSE(done) << "the superuser's statement runs on";
    // The superuser's own connection ends the sleep, so the test need not last 30 seconds; the
    // wait lets the callback run while its locals still exist.
    superSleeper.cancel();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    b->closeWindow();
}

// The timer runs only while the box is unchecked and the spin box is above 0; both are changed
// here in turn.
TEST(SessionBrowser, TimerAndFailedRefresh)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = wb.open(Workbench::superDetails());
    ASSERT_TRUE(w);
    TFsessionBrowser* b = openFrom(w);
    ASSERT_TRUE(b);
    b->edtRefresh->setValue(0);
    EXPECT_FALSE(b->tempo->isActive()) << "0 stops the timer";
    // With the timer stopped, the button still refreshes.
    refresh(b);
    b->cbxStopRefresh->setChecked(true);
    b->edtRefresh->setValue(3);
    EXPECT_FALSE(b->tempo->isActive()) << "the box keeps it stopped";
    b->cbxStopRefresh->setChecked(false);
    EXPECT_TRUE(b->tempo->isActive());
    // The 3 entered while the box was checked takes effect once it is unchecked: 3 seconds, 3000
    // milliseconds.
    EXPECT_EQ(b->tempo->interval(), 3000);

    // The browser's own session ends: one warning, the automatic refresh stops; Refresh
    // connects again.
    PgConnection killer = db().connectSuper();
    // Ends the browser's session from outside; the browser meets the broken connection at its next
    // refresh.
    killer.query(QStringLiteral("select pg_terminate_backend(%1)").arg(b->ownConnection().backendPid()));
    prompts.expect(ScriptedPrompts::Warning);
    // The helper waits for the refreshed signal, so that signal has to come after a failed attempt
    // too.
    refresh(b);
    EXPECT_TRUE(b->cbxStopRefresh->isChecked());
    EXPECT_FALSE(b->tempo->isActive());
    // No second warning is queued: this attempt must connect and list rows again.
    refresh(b);
    EXPECT_TRUE(b->ownConnection().isOpen());
    EXPECT_GE(rowOf(b, w->zconexao().backendPid()), 0);
    EXPECT_FALSE(b->tempo->isActive()) << "the user restarts the timer";
    b->closeWindow();
}

TEST(SessionBrowser, ATickDuringALongStatementRunsNothingAndTheNextOneRefreshes)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = wb.open(Workbench::superDetails());
    ASSERT_TRUE(w);
    TFsessionBrowser* b = openFrom(w);
    ASSERT_TRUE(b);

    // Ticks and refreshes are counted apart: many of the first and none of the second are expected
    // during the statement.
    QSignalSpy ticks(b->tempo, &QTimer::timeout);
    QSignalSpy refreshed(b, &TFsessionBrowser::refreshed);
    // Connected after the browser's own handler, so it sees what that tick started.
    bool startedInsideTheWait = false;
    // Qt calls slots in the order they were connected. The |= keeps a single hit from being
    // overwritten by later ticks.
    QObject::connect(b->tempo, &QTimer::timeout, b, [&] { startedInsideTheWait |= BusyGate::busy() && b->refreshing(); });
    b->tempo->start(50); // the spin box counts whole seconds
    w->zconexao().query(QStringLiteral("select pg_sleep(1)"));
    // A second at 50 ms allows about 20 ticks; asking for 5 leaves room for a slow machine.
    EXPECT_GE(ticks.count(), 5) << "the timer fired while the statement ran";
    EXPECT_FALSE(startedInsideTheWait);
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_FALSE(b->refreshing());

    EXPECT_TRUE(waitUntil([&] { return refreshed.count() > 0; })) << "the turn after the statement refreshes";
    b->closeWindow();
}
