// The child windows of the main window as a user closes them: each takes its frame along, by its
// Close button and by Esc wherever its focus is, so that the Tools commands reach the workspace
// window at once; the Edit menu and its keys on the pane with the focus in them; and every window that reads stops when it is closed right after it opened,
// also while an answer is on its way (run under the sanitizers, a freed window touched fails).
#include "common/uParametros.h"
#include "platform/pg/SqlTrace.h"
#include "shell/uKorvalde.h"
#include "shell/uObjectsSize.h"
#include "shell/uSQLmonitor.h"
#include "shell/uSessionBrowser.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitUntil.h"
#include "support/Workbench.h"
#include "workspace/uCompletionAids.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct ChildKind
{
    const char* name;
    QAction* TFkorvalde::*command;
    std::function<QWidget*()> window; // the window the command opened
    const char* focus;                // the control that has the focus when Esc is pressed
};

const ChildKind kKinds[] = {
    {"SQL monitor", &TFkorvalde::actSQLMonitor, [] { return static_cast<QWidget*>(FSQLmonitor.data()); }, "sLog"},
    {"Session Browser", &TFkorvalde::miSessionBrowser,
     [] { return static_cast<QWidget*>(FsessionBrowser.data()); }, "smCurrentStatement"},
    {"Objects Size", &TFkorvalde::miObjectsSize, [] { return static_cast<QWidget*>(FobjectSize.data()); }, "cbSchema"},
};

int frames() { return int(Fkorvalde->mdiArea->subWindowList().size()); }

void activate(TFnewSchema* w)
{
    Fkorvalde->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
}

// Opens the kind's window from the workspace and waits until it has read what it shows.
QWidget* open(const ChildKind& kind, TFnewSchema* w)
{
    activate(w);
    QWidget* before = kind.window();
    (Fkorvalde->*kind.command)->trigger();
    QWidget* opened = kind.window();
    EXPECT_TRUE(opened && opened != before) << kind.name << " did not open";
    if (auto* monitor = qobject_cast<TWorkspaceMonitor*>(opened)) {
        EXPECT_TRUE(waitUntil([monitor] { return !monitor->reading(); }));
    }
    return opened != before ? opened : nullptr;
}

class ChildWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        w = wb.openShown(Workbench::userDetails());
        ASSERT_TRUE(w);
        Fkorvalde->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Fkorvalde));
    }
    void TearDown() override
    {
        if (!w)
            return;
        w->NoPendingTransaction = true;
        w->closeWindow();
        waitUntil([this] { return !w; });
    }

    ScriptedPrompts prompts;
    Workbench wb;
    QPointer<TFnewSchema> w;
};

} // namespace

TEST_F(ChildWindows, CloseAndEscTakeTheFrameAlong)
{
    const int alone = frames();
    ASSERT_EQ(alone, 1);
    for (const ChildKind& kind : kKinds) {
        for (const bool byEscape : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (byEscape ? ", Esc" : ", Close"));
            QPointer<QWidget> window = open(kind, w);
            ASSERT_TRUE(window);
            EXPECT_EQ(frames(), alone + 1);
            if (byEscape) {
                auto* focus = window->findChild<QWidget*>(QLatin1String(kind.focus));
                ASSERT_TRUE(focus);
                focus->setFocus();
                QTest::keyClick(focus, Qt::Key_Escape);
            } else {
                window->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
            }
            EXPECT_TRUE(waitUntil([&] { return !window && frames() == alone; }))
                << frames() << " child windows, the window " << (window ? "still there" : "gone");
            // The workspace is in front again: a Tools command reaches it without a click.
            EXPECT_EQ(Fkorvalde->mdiArea->activeSubWindow(), w->parentWidget());
        }
    }

    // The workspace window itself goes with its frame.
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    w->NoPendingTransaction = true;
    w->closeWindow();
    // Closed from here, outside any event loop, the frame's deferred deletion waits for one.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !frame && frames() == 0;
    }));
}

TEST_F(ChildWindows, AfterTheMonitorClosesTheToolsCommandsOpenTheirWindows)
{
    QPointer<QWidget> monitor = open(kKinds[0], w);
    ASSERT_TRUE(monitor);
    monitor->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    ASSERT_TRUE(waitUntil([&] { return !monitor; }));
    // Each from the state the monitor left: a tool window in front is no workspace, and the
    // commands go to the workspace in front.
    for (const ChildKind& kind : {kKinds[1], kKinds[2]}) {
        SCOPED_TRACE(kind.name);
        QWidget* before = kind.window();
        (Fkorvalde->*kind.command)->trigger();
        QPointer<QWidget> opened = kind.window();
        ASSERT_TRUE(opened && opened != before);
        opened->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        ASSERT_TRUE(waitUntil([&] { return !opened; }));
    }

    // With a tool window in front, the Tools commands still open theirs for its workspace; a
    // command for the workspace's own text does not reach the hidden window.
    QPointer<QWidget> sessions = open(kKinds[1], w);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(Fkorvalde->mdiArea->activeSubWindow()->widget(), sessions.data());
    (Fkorvalde->*kKinds[2].command)->trigger();
    EXPECT_TRUE(kKinds[2].window()) << "Objects Size opened from behind the session browser";
    EXPECT_EQ(frames(), 3);
    const int tabs = w->pcScript->count();
    Fkorvalde->findChild<QAction*>(QStringLiteral("actNewTab"))->trigger();
    EXPECT_EQ(w->pcScript->count(), tabs);
}

TEST_F(ChildWindows, EditKeysAndMenuActOnThePaneOfTheToolWindowInFront)
{
    QPointer<QWidget> monitor = open(kKinds[0], w);
    ASSERT_TRUE(monitor);
    auto* log = monitor->findChild<QsciScintilla*>(QStringLiteral("sLog"));
    log->setText(QStringLiteral("first line\nsecond line"));
    // Opened from over the monitor, as a user goes from one tool window to the next: the
    // workspace behind runs the command.
    Fkorvalde->miSessionBrowser->trigger();
    QPointer<TFsessionBrowser> sessions = FsessionBrowser.data();
    ASSERT_TRUE(sessions);
    ASSERT_TRUE(waitUntil([&] { return !sessions->reading() && sessions->dbCurrentStatement->model()->rowCount() > 0; }));
    QTableView* grid = sessions->dbCurrentStatement;
    grid->setCurrentIndex(grid->model()->index(0, 1));
    const QString cell = grid->currentIndex().data().toString();
    ASSERT_FALSE(cell.isEmpty());
    sessions->smCurrentStatement->setText(QStringLiteral("select 'statement of the session'"));

    struct Case
    {
        const char* pane;
        QWidget* window;
        QWidget* focus;
        bool menu;           // the Edit menu's items instead of the keys
        bool selectAllFirst; // Select all, then Copy
        QString copied;
    };
    const Case cases[] = {
        {"session grid, Ctrl+C", sessions, grid, false, false, cell},
        {"session grid, Edit > Copy", sessions, grid, true, false, cell},
        {"statement memo, Ctrl+A Ctrl+C", sessions, sessions->smCurrentStatement, false, true,
         QStringLiteral("select 'statement of the session'")},
        {"monitor log, Edit > Select all, Copy", monitor, log, true, true, QStringLiteral("first line\nsecond line")},
        {"monitor log, Ctrl+A Ctrl+C", monitor, log, false, true, QStringLiteral("first line\nsecond line")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        Fkorvalde->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(c.window->parentWidget()));
        Fkorvalde->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Fkorvalde));
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (c.menu) {
            if (c.selectAllFirst)
                Fkorvalde->actSelectAll->trigger();
            Fkorvalde->actCopy->trigger();
        } else {
            if (c.selectAllFirst)
                QTest::keyClick(c.focus, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(c.focus, Qt::Key_C, Qt::ControlModifier);
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.copied.toStdString());
    }
    EXPECT_EQ(PendingCommand, 0);
}

// Each reading window closed at once after it opened, and closed again from inside the moment
// its first answer arrives: the answers that come after are dropped, nothing freed is touched.
TEST_F(ChildWindows, ReadingWindowsClosedRightAfterOpening)
{
    for (const ChildKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        activate(w);
        (Fkorvalde->*kind.command)->trigger();
        QPointer<QWidget> window = kind.window();
        ASSERT_TRUE(window);
        if (auto* monitor = qobject_cast<TFSQLmonitor*>(window.data()))
            monitor->btnStartStop->click();
        window->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        EXPECT_TRUE(waitUntil([&] { return !window; }));
        w->zconexao().query(QStringLiteral("select 'after the close'"));
        QTest::qWait(50);
    }

    // Closed while the answer it waited for is handed to it: the session browser then reads the
    // workspace's own session, and the objects-size window draws its charts.
    struct Moment
    {
        const ChildKind& kind;
        const char* statement; // a piece of the read whose answer closes the window
    };
    for (const Moment& m : {Moment{kKinds[1], "pg_stat_activity"}, Moment{kKinds[1], "pg_locks"},
                            Moment{kKinds[1], "pg_prepared_statements"}, Moment{kKinds[2], "pg_relation_size"},
                            Moment{kKinds[2], "pg_database_size"}}) {
        SCOPED_TRACE(std::string(m.kind.name) + " at " + m.statement);
        activate(w);
        QPointer<QWidget> window;
        bool closed = false;
        const QMetaObject::Connection hook =
            QObject::connect(&SqlTrace::instance(), &SqlTrace::traced, [&](const SqlTraceEvent& e) {
                if (closed || !window || !e.text.contains(QLatin1String(m.statement)))
                    return;
                closed = true;
                static_cast<TWorkspaceMonitor*>(window.data())->closeWindow();
            });
        // The window is known once it shows; its first answers come after that.
        const QMetaObject::Connection shown =
            QObject::connect(Fkorvalde->mdiArea, &QMdiArea::subWindowActivated, Fkorvalde, [&](QMdiSubWindow* f) {
                if (!window && f && qobject_cast<TWorkspaceMonitor*>(f->widget()))
                    window = f->widget();
            });
        (Fkorvalde->*m.kind.command)->trigger();
        EXPECT_TRUE(window);
        EXPECT_TRUE(waitUntil([&] { return closed && !window; })) << "the window was closed at its answer";
        QObject::disconnect(hook);
        QObject::disconnect(shown);
        QTest::qWait(100);
        EXPECT_EQ(frames(), 1);
    }
}

TEST_F(ChildWindows, CompletionStopsWithItsWorkspace)
{
    QsciScintilla* editor = w->SqlTabs->CurrentTab()->editor;
    editor->setFocus();
    editor->setText(QStringLiteral("select now("));
    editor->setCursorPosition(0, 11);
    // The hint's timer runs, and the object list is open, when the window closes.
    w->CompletionAids->sacParam->start();
    w->CompletionAids->ShowObjectList();
    w->NoPendingTransaction = true;
    // The typed text is asked about; the hint's timer may fire while that question is open.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Save your changes in 'No name'?"), Prompts::No);
    w->closeWindow();
    EXPECT_TRUE(waitUntil([this] { return !w; }));
    QTest::qWait(1500);
    EXPECT_EQ(frames(), 0);
}
