// Code control from the workspace offscreen: Enable and Disable from the status bar's button,
// the marks of the lists, the synchronisation before a reload, windows on two schemas, and the
// gate in front of drops and Load in Editor.
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "sql/uSourceControl.h"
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
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Short access to the one test database shared by the helpers and tests below.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Makes a schema with two views, a function, a trigger function and a trigger on one table. It
// returns the bare name, so callers must quote it before putting it into SQL.
QString createSchema()
{
    // The counter gives each call a name of its own: the first is Cc "1", the second Cc "2". The
    // capital, the space and the double quotes make any statement that forgets to quote the name
    // fail.
    static int counter = 0;
    const QString schema = QStringLiteral("Cc \"%1\"").arg(++counter);
    db().execSuper(QStringLiteral(R"(
create schema %1;
create table %1.t (i int);
create view %1.v as select i from %1.t;
create view %1.w as select i from %1.t;
create function %1.f(integer) returns int language sql as 'select 1';
create function %1.tg() returns trigger language plpgsql as 'begin return new; end';
create trigger trg before insert on %1.t for each row execute function %1.tg();
)").arg(quoteIdent(schema)));
    return schema;
}

// Each test gets a fresh schema, so whether code control is on and who holds what cannot carry
// over from one test to the next.
class CodeControl : public testing::Test
{
protected:
    void SetUp() override
    {
        schema = createSchema();
        sql_assistant = false;
        GeneralOptions.search_path = false;
        // The name the window acts under: a row checked out by me counts as its own, a row of any
        // other user as held elsewhere.
        CheckOutUser = QStringLiteral("me");
        w = bench.openShown(Workbench::superDetails(schema));
        ASSERT_TRUE(w);
    }
    void TearDown() override
    {
        // A transaction still open in the window keeps locks on its tables, and the drop below
        // comes from another connection and would wait for them. The window is null when opening
        // it failed.
        if (w)
            w->zconexao().rollback();
        // The second schema exists only after code control was enabled, hence the if exists. Both
        // names go into one arg() call, which replaces all markers in a single pass, so a name is
        // not searched for markers itself.
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade; drop schema if exists %2 cascade")
                           .arg(quoteIdent(schema), quoteIdent(CodeControlBackupSchema(schema))));
    }

    // Goes through the menu action as a user would, then checks the window's own flag, on which
    // the tests that call this depend.
    void enable(TFnewSchema* window)
    {
        window->Enable1->trigger();
        ASSERT_EQ(window->CodeControlActive, 1);
    }
    // Gives one "name:state" entry per row, for example v:U. Sorting them makes the comparison
    // independent of the order of the list.
    static QStringList marks(TBrowserPage* page)
    {
        QStringList out;
        for (int r = 0; r < page->rows().rowCount(); ++r)
            out << page->rows().value(r, page->def().nameField) + QLatin1Char(':')
                       + page->rows().value(r, QStringLiteral("state_sc"));
        out.sort();
        return out;
    }
    // Asks through a new connection, so it sees committed state and not what the window may still
    // have pending.
    bool backupExists() const
    {
        PgConnection other = db().connectSuper();
        return ReadCodeControlState(other, schema).state == TCodeControlState::On;
    }
    // Changes the control table from outside the window, as another station would. It is an
    // update, so the object must already be enrolled or nothing changes, and the window shows the
    // new state only after a reload.
    void setRow(const QString& type, const QString& name, const QString& state, const QString& user)
    {
        db().execSuper(QStringLiteral("update %1.xx_source_control set state = %2, checked_user = %3 "
                                      "where object_type = %4 and object_name = %5")
                           .arg(quoteIdent(schema), quoteLiteral(state), quoteLiteral(user), quoteLiteral(type),
                                quoteLiteral(name)));
    }
    static void select(TBrowserPage* page, const QString& name) { Workbench::selectRow(page, name); }
    // Counts the views of the schema itself; the copies kept in the backup schema have another
    // nspname and are left out. The new connection means a drop counts only once it is committed.
    int viewCount() const
    {
        PgConnection other = db().connectSuper();
        return other
            .query(QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                  "where n.nspname = :s and c.relkind = 'v'"),
                   {{QStringLiteral("s"), schema}})
            .value(0, 0)
            .toInt();
    }

    // The bench is declared after the prompts and so destroyed before them, which keeps the
    // prompts in place while windows are torn down.
    QString schema;
    ScriptedPrompts prompts;
    Workbench bench;
    TFnewSchema* w = nullptr;
};

} // namespace

// Enabling must leave the window's open transaction alone, while disabling has to ask about it
// first. A second connection tells committed rows from pending ones.
TEST_F(CodeControl, EnableAndDisableKeepThePendingWorkOfTheWindow)
{
    TBrowserPage* views = Workbench::showPage(w, bkView);
    EXPECT_EQ(marks(views), QStringList({"v:N", "w:N"}));
    // The enabled states of the menu are worked out when it pops up, so the popup step is called
    // before they are read, here and again after enabling.
    w->pmSourceCodeConfigPopup();
    EXPECT_TRUE(w->Enable1->isEnabled());
    EXPECT_FALSE(w->Disable1->isEnabled());
    EXPECT_TRUE(w->btnCodeControl->isEnabled());

    // Left uncommitted on purpose; this row is the pending work followed through the rest of the
    // test.
    w->zconexao().exec(QStringLiteral("insert into %1 values (7)").arg(quoteQualified(schema, "t")));
    ASSERT_TRUE(w->zconexao().inTransaction());
    enable(w);
    EXPECT_TRUE(w->zconexao().inTransaction());
    EXPECT_EQ(w->statusPanel(2), QStringLiteral("code control activated in %1@%2").arg(schema, db().name()));
    EXPECT_EQ(marks(views), QStringList({"v:U", "w:U"}));
    EXPECT_EQ(marks(Workbench::showPage(w, bkFunction)), QStringList({"f:U"}));
    EXPECT_EQ(marks(Workbench::showPage(w, bkTrigger)), QStringList({"trg:U"}));
    w->pmSourceCodeConfigPopup();
    EXPECT_FALSE(w->Enable1->isEnabled());
    EXPECT_TRUE(w->Disable1->isEnabled());
    {
        // Zero rows from another connection, while the window is still in its transaction, shows
        // that enabling did not commit the insert.
        PgConnection other = db().connectSuper();
        EXPECT_EQ(other.query(QStringLiteral("select count(*) from %1").arg(quoteQualified(schema, "t"))).value(0, 0),
                  QStringLiteral("0"));
    }

    // No: nothing happens. Cancel on the pending work: nothing either.
    const QString question = QStringLiteral("Disable code control in %1? Code control's own objects will be dropped: "
                                            "its copies of the views, functions, trigger functions, triggers and "
                                            "tables in the schema %2, that schema, and the tables "
                                            "xx_source_control and xx_source_control_hist of %1 with the state and "
                                            "history of every object. Nothing else is dropped: when anything else "
                                            "is in %2 or depends on a copy, nothing is.")
                                 .arg(schema, CodeControlBackupSchema(schema));
    prompts.expect(ScriptedPrompts::Question, question, Prompts::No);
    // Answered No, so the question about the pending transaction must not come up; none is queued
    // for it.
    w->Disable1->trigger();
    prompts.expect(ScriptedPrompts::Question, question, Prompts::Yes);
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("There is pending transaction, you want to end "
                                                                   "with commit?"),
                   Prompts::Cancel);
    // Two prompts come in order: Yes to the disabling, then Cancel for the pending work. Cancel
    // has to stop everything, so control stays on and the transaction stays open.
    w->Disable1->trigger();
    EXPECT_EQ(w->CodeControlActive, 1);
    EXPECT_TRUE(backupExists());
    EXPECT_TRUE(w->zconexao().inTransaction());

    prompts.expect(ScriptedPrompts::Question, question, Prompts::Yes);
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("There is pending transaction"), Prompts::Yes);
    // This time the pending work is answered with Yes, which commits it before code control is
    // removed.
    w->Disable1->trigger();
    EXPECT_EQ(w->CodeControlActive, 0);
    EXPECT_FALSE(backupExists());
    EXPECT_EQ(w->statusPanel(2), QString());
    EXPECT_EQ(marks(Workbench::showPage(w, bkView)), QStringList({"v:N", "w:N"}));
    PgConnection other = db().connectSuper();
    // The count seen from outside goes from 0 to 1, which proves that the insert was committed and
    // not rolled back.
    EXPECT_EQ(other.query(QStringLiteral("select count(*) from %1").arg(quoteQualified(schema, "t"))).value(0, 0),
              QStringLiteral("1"));
}

// Follows changes made behind the window's back: a view added while it was closed, one added while
// it is open, and code control turned off by another connection.
TEST_F(CodeControl, AWindowOpenedOnAControlledSchemaSyncsAndMarks)
{
    enable(w);
    ASSERT_TRUE(w->closeWindow());
    db().execSuper(QStringLiteral("create view %1.x as select 1 as one").arg(quoteIdent(schema)));
    // The new window replaces the closed one in the fixture, so TearDown() rolls back the right
    // connection.
    w = bench.openShown(Workbench::superDetails(schema));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->CodeControlActive, 1);
    EXPECT_EQ(w->statusPanel(2), QStringLiteral("code control activated in %1@%2").arg(schema, db().name()));
    TBrowserPage* views = Workbench::showPage(w, bkView);
    EXPECT_EQ(marks(views), QStringList({"v:U", "w:U", "x:U"}));

    // Made since: enrolled on the next reload.
    db().execSuper(QStringLiteral("create view %1.y as select 1 as one").arg(quoteIdent(schema)));
    // The reload synchronises before it reads, so y is enrolled and already carries its mark in
    // the same pass.
    w->LoadViews();
    EXPECT_EQ(marks(views), QStringList({"v:U", "w:U", "x:U", "y:U"}));

    // Turned off elsewhere: the next reload says why in panel 0 and the lists go plain.
    PgConnection other = db().connectSuper();
    // This connection was not set up by a window, so it is prepared by hand before code control is
    // disabled through it.
    PrepareCodeControlConnection(other);
    DisableCodeControl(other, schema);
    db().execSuper(QStringLiteral("create view %1.z as select 1 as one").arg(quoteIdent(schema)));
    w->LoadViews();
    // The window had no notice of the change; it finds out during the reload and clears its own
    // flag.
    EXPECT_EQ(w->CodeControlActive, 0);
    EXPECT_FALSE(w->statusPanel(0).isEmpty());
    EXPECT_EQ(marks(views), QStringList({"v:N", "w:N", "x:N", "y:N", "z:N"}));
}

// Turns code control on in the first schema, then in the second, then off in the first, and checks
// after each change that the other schema kept its state.
TEST_F(CodeControl, WorkInOneSchemaNeverTouchesAnother)
{
    const QString other = createSchema();
    TFnewSchema* second = bench.openShown(Workbench::superDetails(other));
    ASSERT_TRUE(second);
    enable(w);
    EXPECT_EQ(second->CodeControlActive, 0);
    EXPECT_EQ(marks(Workbench::showPage(second, bkView)), QStringList({"v:N", "w:N"}));
    PgConnection c = db().connectSuper();
    EXPECT_EQ(ReadCodeControlState(c, other).state, TCodeControlState::Off);
    enable(second);
    // Just the start of the question is given, up to the schema name, which is enough to tell that
    // it concerns the first schema.
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Disable code control in ") + schema);
    w->Disable1->trigger();
    EXPECT_EQ(ReadCodeControlState(c, other).state, TCodeControlState::On);
    EXPECT_EQ(ReadCodeControlState(c, schema).state, TCodeControlState::Off);
    // TearDown() knows only the fixture's own schema, so the second one is dropped here. Its
    // backup schema goes too, without if exists, because code control is still on there.
    db().execSuper(QStringLiteral("drop schema %1 cascade; drop schema %2 cascade")
                       .arg(quoteIdent(other), quoteIdent(CodeControlBackupSchema(other))));
}

// Tries a drop on a view that is free, one held by another user and one held by the window's own
// user. Only the last may go through.
TEST_F(CodeControl, TheGateInFrontOfADrop)
{
    enable(w);
    TBrowserPage* views = Workbench::showPage(w, bkView);

    // Free: the question; Yes offers the check-out, which is cancelled: the view stays.
    select(views, QStringLiteral("v"));
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("The object is not checked, you want to check?"));
    // Armed before DropObjects(), because the check-out dialog opens inside that call and holds it
    // until it is closed.
    whenModal([](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), QStringLiteral("FcheckOut"));
        modal->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    w->DropObjects(bkView, false);
    EXPECT_EQ(viewCount(), 2);

    // Held by another: said, and skipped.
    setRow(QStringLiteral("view"), QStringLiteral("v"), QStringLiteral("C"), QStringLiteral("other"));
    // The change was made in the database alone; without this reload the window would still work
    // with the old mark of v.
    w->LoadViews();
    select(views, QStringLiteral("v"));
    prompts.expect(ScriptedPrompts::Information,
                   QStringLiteral("The object is not checked for you, it will be skipped."));
    // No dialog is armed, as a view held by someone else must be skipped after the message without
    // reaching one.
    w->DropObjects(bkView, false);
    EXPECT_EQ(viewCount(), 2);

    // Mine: dropped, its copy and its row with it.
    setRow(QStringLiteral("view"), QStringLiteral("w"), QStringLiteral("C"), CheckOutUser);
    w->LoadViews();
    select(views, QStringLiteral("w"));
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("w"));
    // The drop ends in a dialog of its own, and its commit button makes the result visible to the
    // separate connection that viewCount() uses.
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click(); });
    w->DropObjects(bkView, false);
    // Two views less w leaves v, which the list still shows as C because the other user holds it.
    EXPECT_EQ(viewCount(), 1);
    EXPECT_EQ(marks(views), QStringList({"v:C"}));
    PgConnection c = db().connectSuper();
    // The control row must go with the view, or the table would keep tracking an object that no
    // longer exists.
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from %1.xx_source_control where object_name = 'w'")
                          .arg(quoteIdent(schema)))
                  .value(0, 0),
              QStringLiteral("0"));
}

// A view held by another user can still be read in the editor, but neither changed there nor
// checked out or in from the menu.
TEST_F(CodeControl, MenuItemsAndLoadInEditorFollowTheMark)
{
    enable(w);
    TBrowserPage* views = Workbench::showPage(w, bkView);
    setRow(QStringLiteral("view"), QStringLiteral("v"), QStringLiteral("C"), QStringLiteral("other"));
    w->LoadViews();
    select(views, QStringLiteral("v"));
    QAction* loadItem = w->pmProperties->findChild<QAction*>(QStringLiteral("LoadinEditor1"));
    ASSERT_TRUE(loadItem);
    prompts.expect(ScriptedPrompts::Information,
                   QStringLiteral("The object to be loaded already come to another station, will open as read-only!"));
    // The message queued above comes up while the object loads; afterwards the new tab is the
    // current one.
    loadItem->trigger();
    TSqlTab* tab = w->SqlTabs->CurrentTab();
    ASSERT_TRUE(tab);
    // Both matter: the editor refuses changes, yet the full statement has been loaded into it.
    EXPECT_TRUE(tab->editor->isReadOnly());
    EXPECT_TRUE(tab->editor->text().contains(QStringLiteral("create or replace view")));

    // Held by another: only its history may be shown.
    for (const char* item : {"CheckOut1", "CheckIn1", "UndoCheckOut1"})
        EXPECT_FALSE(w->pmProperties->findChild<QAction*>(QString::fromLatin1(item))->isEnabled()) << item;
    // Reading the history changes nothing, so this item stays enabled whoever holds the object.
    EXPECT_TRUE(w->pmProperties->findChild<QAction*>(QStringLiteral("ShowHistory1"))->isEnabled());
}
