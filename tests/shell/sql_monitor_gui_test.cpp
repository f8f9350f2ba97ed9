// The SQL monitor in the running workbench: what two workspace windows send, without
// passwords, bounded list and growing memo, the log file of the last Start, a monitor that
// outlives the workspace that opened it, and one monitor however often the command asks.
#include "common/uFuncoesEditor.h"
#include "shell/uKorvalde.h"
#include "shell/uSQLmonitor.h"
#include "sql/uSqlMonitorTrace.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "common/uCommandDispatch.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two workspaces of the ordinary role and a monitor opened from the second. The prompts are
// declared first, so they are destroyed last and are still there while the workbench closes.
struct Monitor
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* first = nullptr;
    TFnewSchema* second = nullptr;
    // A QPointer, so a test can see whether the monitor was destroyed: it then turns null.
    QPointer<TFSQLmonitor> m;

    Monitor()
    {
        first = wb.openShown(Workbench::userDetails());
        second = wb.openShown(Workbench::userDetails());
        // A constructor cannot use ASSERT, so it leaves m null on failure and the tests assert the
        // pointers before they go on.
        if (!first || !second)
            return;
        // Command 55 from a workspace window.
        PendingCommand = Cmd::SqlMonitor;
        second->FormActivate();
        m = FSQLmonitor;
    }
    // Reads the memo through m, so it may be called only while the monitor exists.
    QString log() const { return m->sLog->text(); }
};

} // namespace

// Statements are sent before Start, while running and after Stop, and only those in the middle may
// reach the memo.
TEST(SqlMonitor, TwoWindowsStatementsWithoutPasswordsUntilStop)
{
    Monitor t;
    ASSERT_TRUE(t.first && t.second);
    ASSERT_TRUE(t.m);
    EXPECT_EQ(t.m->windowTitle(), QStringLiteral("SQL monitor"));
    EXPECT_EQ(t.m->edtMaxTrace->value(), 100);
    EXPECT_EQ(t.m->edtMaxTrace->maximum(), 1000);
    EXPECT_FALSE(t.m->cbxAutoSave->isChecked());
    EXPECT_EQ(t.m->btnStartStop->text(), QStringLiteral("Start"));
    // Its own highlighter: not the workspace's.
    EXPECT_EQ(t.m->sLog->lexer(), static_cast<QsciLexer*>(t.m->sSyn));
    EXPECT_NE(t.m->sLog->lexer(), static_cast<QsciLexer*>(t.second->SqlTabs->sSqlSyn));

    t.first->zconexao().query(QStringLiteral("select 'before start'"));
    // The limit is set before Start, so it holds for the first statement traced.
    t.m->edtMaxTrace->setValue(5);
    t.m->btnStartStop->click();
    EXPECT_EQ(t.m->btnStartStop->text(), QStringLiteral("Stop"));
    t.first->zconexao().query(QStringLiteral("select 'from the first'"));
    t.second->zconexao().query(QStringLiteral("select 'from the second'"));
    // The role does not exist, so the statement fails and changes no account. It was sent all the
    // same, and its password must not show up in the memo.
    EXPECT_THROW(t.second->zconexao().exec(QStringLiteral("alter role korvalde_no_role password 'S3cret!")), PgError);
    // With the two selects and the failed alter, these six make nine statements since Start, four
    // more than the list may hold.
    for (int i = 0; i < 6; ++i)
        t.first->zconexao().query(QStringLiteral("select %1").arg(i));

    const QString log = t.log();
    EXPECT_FALSE(log.contains(QStringLiteral("before start")));
    EXPECT_TRUE(log.contains(QStringLiteral("select 'from the first'")));
    EXPECT_TRUE(log.contains(QStringLiteral("select 'from the second'")));
    EXPECT_FALSE(log.contains(QStringLiteral("S3cret")));
    // The password the workspaces log in with must not appear either.
    EXPECT_FALSE(log.contains(PgTestServer::get().password));
    // A count of 5 bounds the monitor's list, not the memo.
    EXPECT_EQ(t.m->sqlMonitor->Traces().size(), 5);
    // Nine statements give more than nine lines, so the memo has kept those that the list of 5 had
    // to drop.
    EXPECT_GT(t.m->sLog->lines(), 9);

    t.m->btnStartStop->click();
    EXPECT_EQ(t.m->btnStartStop->text(), QStringLiteral("Start"));
    // Taken after Stop, so a line added by the next statement would show as a difference.
    const int lines = t.m->sLog->lines();
    t.first->zconexao().query(QStringLiteral("select 'after stop'"));
    EXPECT_EQ(t.m->sLog->lines(), lines);

    t.m->btnClear->click();
    EXPECT_TRUE(t.log().isEmpty());
}

// The file name counts from the moment of Start: each run writes to the name that was entered
// then.
TEST(SqlMonitor, AutoSaveGoesToTheFileOfTheLastStart)
{
    Monitor t;
    ASSERT_TRUE(t.m);
    // Removes itself and both log files at the end of the test.
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.log"));
    const QString b = dir.filePath(QStringLiteral("b.log"));
    t.m->cbxAutoSave->setChecked(true);
    t.m->edtFilename->setText(a);
    t.m->btnStartStop->click();
    t.first->zconexao().query(QStringLiteral("select 'into a'"));
    t.m->btnStartStop->click();
    // The name changes while the monitor is stopped, and the next Start must pick it up.
    t.m->edtFilename->setText(b);
    t.m->btnStartStop->click();
    t.first->zconexao().query(QStringLiteral("select 'into b'"));
    t.m->btnStartStop->click();
    // Gives an empty text for a file that cannot be opened, so a missing log fails the checks that
    // look for a statement.
    auto read = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_TRUE(read(a).contains(QStringLiteral("into a")));
    // An unreadable file would pass this check as well; it counts because the line above found
    // text in the same file.
    EXPECT_FALSE(read(a).contains(QStringLiteral("into b")));
    EXPECT_TRUE(read(b).contains(QStringLiteral("into b")));

    // A file that cannot be written: a warning, and the monitor stays stopped.
    t.m->edtFilename->setText(dir.filePath(QStringLiteral("missing/c.log")));
    t.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Cannot write the log file "));
    t.m->btnStartStop->click();
    EXPECT_EQ(t.m->btnStartStop->text(), QStringLiteral("Start"));
    EXPECT_FALSE(t.m->Running);

    // The save button of the file name asks through the prompts.
    t.prompts.expectFile(ScriptedPrompts::SaveFile, b);
    t.m->edtFilenameBrowse->trigger();
    EXPECT_EQ(t.m->edtFilename->text(), b);
    EXPECT_EQ(t.prompts.lastFileFilter(), QStringLiteral("Log files (*.log)"));
}

// The second window is closed because the monitor was opened from it; the first one stays to send
// statements.
TEST(SqlMonitor, OutlivesTheWorkspaceThatOpenedIt)
{
    Monitor t;
    ASSERT_TRUE(t.m);
    t.m->btnStartStop->click();
    ASSERT_TRUE(t.second->closeWindow());
    // Qt puts off deletions asked for with deleteLater until the event loop runs. Sending them now
    // makes sure the workspace is really gone before the monitor is used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(t.m);
    t.first->zconexao().query(QStringLiteral("select 'still watching'"));
    EXPECT_TRUE(t.log().contains(QStringLiteral("still watching")));
    // Restyling after the workspace went away touches only the monitor's own highlighter.
    t.m->Init();
    t.m->btnClose->click();
    // The monitor's own deletion is put off in the same way; without this line m would still be
    // set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t.m);
}

TEST(SqlMonitor, TheCommandBringsTheOpenMonitorBack)
{
    Monitor t;
    ASSERT_TRUE(t.m);
    QMdiArea* area = Fkorvalde->mdiArea;
    // The MDI area activates and minimizes the frame around a form, not the form itself.
    auto frameOf = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    // Counts the frames that hold a monitor; the cast gives null for other forms.
    auto monitors = [area] {
        int n = 0;
        for (QMdiSubWindow* f : area->subWindowList())
            n += qobject_cast<TFSQLmonitor*>(f->widget()) ? 1 : 0;
        return n;
    };
    // Left running, so a monitor that was replaced by a new one would be noticed: a new one starts
    // stopped.
    t.m->btnStartStop->click();
    // Behind a workspace, in front, and minimized: Tools > SQL monitor finds it, running.
    enum Where { Behind, InFront, Minimized };
    // The case in front needs no preparation, since the turn before it leaves the monitor active.
    // Each turn expects the same object, a single monitor, and its frame active and not minimized.
    for (const Where where : {Behind, InFront, Minimized}) {
        SCOPED_TRACE(where == Behind ? "behind" : where == InFront ? "in front" : "minimized");
        if (where == Behind)
            area->setActiveSubWindow(frameOf(t.first));
        if (where == Minimized)
            frameOf(t.m)->showMinimized();
        Fkorvalde->actSQLMonitor->trigger();
        EXPECT_EQ(FSQLmonitor, t.m);
        EXPECT_EQ(monitors(), 1);
        EXPECT_EQ(area->activeSubWindow(), frameOf(t.m));
        EXPECT_FALSE(frameOf(t.m)->isMinimized());
        EXPECT_TRUE(t.m->Running);
    }
    // Once closed, the command opens a new one.
    t.m->btnClose->click();
    Fkorvalde->actSQLMonitor->trigger();
    // Compared before the old monitor's put-off deletion is carried out, so a new object cannot
    // have been given the same address.
    EXPECT_TRUE(FSQLmonitor && FSQLmonitor != t.m.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only now is the old monitor deleted, which leaves the new one as the only monitor in the
    // area.
    EXPECT_FALSE(t.m);
    EXPECT_EQ(monitors(), 1);
    EXPECT_FALSE(FSQLmonitor->Running);
}
