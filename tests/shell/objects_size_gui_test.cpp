// The objects-size window opened from a workspace: its charts follow the chosen tablespace and
// schema, through a connection of its own, and it closes with its workspace.
#include "shell/uKorvalde.h"
#include "shell/uObjectsSize.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPieSeries>
#include <QScatterSeries>

#include <gtest/gtest.h>

TEST(ObjectsSize, ChartsFollowTheChoices)
{
    ScriptedPrompts prompts;
    Workbench wb;
    // The three tables get clearly different sizes: a is empty, c holds one row and b holds 5000.
    // This fixes b as the largest, which the label check below relies on.
    PgTestDatabase::instance().execSuper(QStringLiteral(
        "drop schema if exists osz cascade; create schema osz;"
        "create table osz.a (id int); create table osz.b (id int); insert into osz.b select generate_series(1, 5000);"
        "create table osz.c (id int); insert into osz.c values (1);"));
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    // With auto-commit off, even a plain select opens a transaction. It stays open to show later
    // that the size window leaves it alone.
    w->zconexao().setAutoCommit(false);
    w->zconexao().exec(QStringLiteral("select 1"));
    ASSERT_TRUE(w->zconexao().inTransaction());

    // The workspace is made the active subwindow first, because the menu item belongs to the main
    // window and not to a workspace.
    Fkorvalde->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    Fkorvalde->miObjectsSize->trigger();
    ASSERT_TRUE(FobjectSize);
    TFobjectSize* s = FobjectSize;
    // The charts are drawn when the server answers.
    const auto drawn = [s] { return waitUntil([s] { return !s->reading(); }); };
    ASSERT_TRUE(drawn());
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Objects Size"));
    // Each PostgreSQL session has its own server process, so different process ids prove two
    // separate connections.
    EXPECT_NE(s->ownConnection().backendPid(), w->zconexao().backendPid());
    EXPECT_TRUE(s->parentWidget()->isMaximized());

    EXPECT_EQ(s->cbTablespace->currentText(), QStringLiteral("pg_default"));
    EXPECT_GE(s->zDatabases->count(), 1);
    bool found = false;
    for (QPieSlice* slice : s->zDatabases->slices())
        found = found || slice->label().startsWith(PgTestDatabase::instance().name() + QStringLiteral(" - "));
    EXPECT_TRUE(found);
    s->cbTablespace->setCurrentText(QStringLiteral("pg_global"));
    ASSERT_TRUE(drawn());
    // PostgreSQL keeps shared system tables in pg_global and lets no database live there, so the
    // pie is empty.
    EXPECT_EQ(s->zDatabases->count(), 0);

    s->cbSchema->setCurrentText(QStringLiteral("osz"));
    ASSERT_TRUE(drawn());
    ASSERT_EQ(s->zTables->count(), 3);
    // The points run from the smallest table to the largest, so b comes last.
    EXPECT_TRUE(s->tableLabels().last().startsWith(QStringLiteral("b - ")));
    EXPECT_LE(s->zTables->at(0).y(), s->zTables->at(2).y());
    EXPECT_NE(s->zTables->pointConfiguration(0).value(QXYSeries::PointConfiguration::Color),
              s->zTables->pointConfiguration(1).value(QXYSeries::PointConfiguration::Color))
        << "each point has its own colour";
    EXPECT_TRUE(w->zconexao().inTransaction()) << "the workspace's transaction is not touched";

    QPointer<TFobjectSize> alive = s;
    // The transaction is ended and the flag set again so that the workspace has no pending work to
    // ask about when it closes.
    w->zconexao().rollback();
    w->NoPendingTransaction = true;
    w->closeWindow();
    EXPECT_TRUE(waitUntil([&] { return !alive; }));
}
