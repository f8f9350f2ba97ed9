// The function, trigger function, trigger and view editors offscreen, through their object
// names, against the test server.
#include "editors/uChangingMetadata.h"
#include "editors/uFunction.h"
#include "editors/uSequence.h"
#include "editors/uTrigger.h"
#include "editors/uTriggerFunction.h"
#include "editors/uView.h"
#include "platform/pg/PgQuote.h"
#include "platform/ui/TitleWidth.h"
#include "common/uParametros.h"
#include "sql/uSourceControl.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/TestEditorHost.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitUntil.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Unlike a suite with shared objects, each case here gets a new schema and a host on it, opens
// editors through open() and checks the outcome with scalar(), which reads from another session.
// Modal dialogs are answered by callbacks set beforehand, message boxes by prompts.
class RoutineEditors : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is static, so it goes on across the cases of a run: "Ed 1", "Ed 2" and so
        // on. The blank and the capital make quoting necessary in every script that names the
        // schema.
        static int counter = 0;
        schema = QStringLiteral("Ed %1").arg(++counter);
        db().execSuper(QStringLiteral("create schema %1").arg(quoteIdent(schema)));
        // The host is built on the schema, so the schema has to exist first.
        host = std::make_unique<TestEditorHost>(schema);
    }
    void TearDown() override
    {
        // A window that the case deleted itself has left a null QPointer and is skipped, as is a
        // failed cast.
        for (QPointer<TFobjectEditor>& w : windows)
            if (w) {
                // Unsaved edits are given up first, so that they play no part when the window is
                // destroyed.
                w->Modified = false;
                delete w.data();
            }
        // The host goes after the windows that were opened with it and before the drop. Its
        // session can still be in a transaction, and the locks held there would make the drop from
        // another session wait.
        host.reset();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }
    template <typename Window>
    Window* open(TBrowserKind kind, int mode, const QString& name = {}, const QString& table = {}, bool readOnly = false,
                 bool codeControl = false)
    {
        TEditorTarget t;
        t.codeControl = codeControl;
        // The plain name, not quoted: "Ed 1" gives "backup_Ed 1". A case that compares SQL quotes
        // it itself.
        t.backupSchema = QStringLiteral("backup_") + schema;
        t.schema = schema;
        t.name = name;
        t.table = table;
        t.mode = mode;
        t.readOnly = readOnly;
        // The cast gives null when no window came back or it is of another class, so callers
        // assert the result before they use it.
        auto* w = dynamic_cast<Window*>(OpenWindow(kind, TWindowRole::Editor, t, *host));
        windows << w;
        return w;
    }
    static void commitNextDialog()
    {
        // Set this up before calling Compile, which does not return while the apply dialog is
        // open.
        whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click(); });
    }
    static bool tabVisible(TFobjectEditor* w, const char* sheet)
    {
        QWidget* page = w->findChild<QWidget*>(QString::fromLatin1(sheet));
        // Asks for the tab's own flag, since a page that is not the current one is hidden even
        // when its tab is shown.
        return w->pcProperties->isTabVisible(w->pcProperties->indexOf(page));
    }
    QString scalar(const QString& sql) const
    {
        // A connection of its own sees only what was committed, so a change still open in the
        // editor's transaction does not pass for done.
        PgConnection other = db().connectSuper();
        return other.query(sql).value(0, 0);
    }
    // The result is ready for use as an identifier. For casts such as ::regclass it goes through
    // quoteLiteral() once more, which keeps the inner quotes.
    QString q(const QString& name) const { return quoteQualified(schema, name); }

    QString schema;
    std::unique_ptr<TestEditorHost> host;
    ScriptedPrompts prompts;
    // Guarded pointers, because a case may delete a window before TearDown() runs.
    QList<QPointer<TFobjectEditor>> windows;
};

} // namespace

TEST_F(RoutineEditors, NewFunctionCompilesThenReplacesItselfInPlace)
{
    auto* w = open<TFfunction>(bkFunction, EditorModeNew);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Function"));
    // There is no function yet that could have dependences or permissions, so both tabs stay
    // hidden until the first commit.
    EXPECT_FALSE(tabVisible(w, "tsDependences"));
    EXPECT_FALSE(tabVisible(w, "tsPermissions"));
    EXPECT_EQ(w->cbLanguage->currentText(), QStringLiteral("plpgsql"));
    EXPECT_TRUE(w->smDefinition->text().startsWith(QStringLiteral("declare")));

    w->edtName->setText(QStringLiteral("f"));
    w->spAddArgument->click();
    ASSERT_EQ(w->dbArgument->rowCount(), 1);
    // A new argument row starts as an input argument. Column 0 holds the name, column 1 the type
    // and column 2 the mode.
    EXPECT_EQ(w->dbArgument->item(0, 2)->text(), QStringLiteral("input"));
    w->dbArgument->item(0, 0)->setText(QStringLiteral("a"));
    w->dbArgument->item(0, 1)->setText(QStringLiteral("integer"));
    w->cbReturnType->setEditText(QStringLiteral("integer"));
    // The body is still the plpgsql template here, so changing the language replaces it with the
    // sql one. That is why the real body is set afterwards.
    w->cbLanguage->setEditText(QStringLiteral("sql"));
    EXPECT_EQ(w->smDefinition->text(), QStringLiteral("select"));
    w->smDefinition->setText(QStringLiteral("select a + 1"));
    commitNextDialog();
    ASSERT_TRUE(w->btnCompileClick());

    // The same window has turned from New to Edit: title and tabs follow, and the host was asked
    // exactly once to reload the function list.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Function - ") + schema + QStringLiteral(".f"));
    EXPECT_TRUE(tabVisible(w, "tsDependences"));
    EXPECT_TRUE(tabVisible(w, "tsPermissions"));
    EXPECT_EQ(host->reloads, QList<TBrowserKind>({bkFunction}));
    const quint32 oid = w->Loaded.oid;
    EXPECT_NE(oid, 0u);

    // A second Compile replaces the same overload: no drop, no second overload.
    w->smDefinition->setText(QStringLiteral("select a + 2"));
    QStringList shown;
    whenModal([&](QWidget* modal) {
        // The statements are copied before the click, since the dialog may be gone once the commit
        // is done.
        shown = *static_cast<TFchangingMetadata*>(modal)->Statements;
        modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
    });
    ASSERT_TRUE(w->btnCompileClick());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("create or replace function ") + q(QStringLiteral("f"))
                                         + QStringLiteral("(a integer)")));
    // "create or replace" keeps the function's oid; a drop followed by a create would give a new
    // one.
    EXPECT_EQ(w->Loaded.oid, oid);
    // The name is quoted twice, as identifier and then as literal, giving '"Ed 1"'::regnamespace.
    // Without the inner quotes the cast would look for a lower-case name.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_proc where proname = 'f' and pronamespace = %1::regnamespace")
                         .arg(quoteLiteral(quoteIdent(schema)))),
              QStringLiteral("1"));
    // The argument 1 gives 3 only with the second body; the first would give 2.
    EXPECT_EQ(scalar(QStringLiteral("select %1(1)").arg(q(QStringLiteral("f")))), QStringLiteral("3"));
}

// Two windows on one function, each on a session of its own. The one opened first compiles a
// comment after the other committed a new body: nothing runs, it is told, loads the function
// again, and its next Compile keeps the new body. A sequence's position moved by another session
// is no change of the sequence.
TEST_F(RoutineEditors, AWindowOpenedBeforeAnotherSessionsCommitPutsNothingBack)
{
    // Dollar quoting keeps the line breaks, so the stored body is exactly a line break, two
    // blanks, "select 1;" and a line break, and can be compared as a whole.
    db().execSuper(QStringLiteral("create function %1() returns integer language sql as $$\n  select 1;\n$$;"
                                  " create sequence %2")
                       .arg(q(QStringLiteral("f")), q(QStringLiteral("s"))));
    // Body and comment come back as one string with "|" between them, "-" standing for no comment.
    // One comparison then shows that neither was touched.
    const QString bodySql = QStringLiteral("select prosrc || '|' || coalesce(obj_description(oid, 'pg_proc'), '-')"
                                           " from pg_proc where oid = %1::regprocedure")
                                .arg(quoteLiteral(q(QStringLiteral("f")) + QStringLiteral("()")));
    // Has to be opened before the other window commits, so that it holds the first body.
    auto* older = open<TFfunction>(bkFunction, EditorModeEdit, QStringLiteral("f"));
    ASSERT_TRUE(older);
    TestEditorHost otherSession(schema, true);
    TEditorTarget t;
    t.schema = schema;
    t.name = QStringLiteral("f");
    t.mode = EditorModeEdit;
    // Opened by hand because open() ties its windows to the fixture's host, and this one has to
    // work on another session.
    auto* newer = dynamic_cast<TFfunction*>(OpenWindow(bkFunction, TWindowRole::Editor, t, otherSession));
    ASSERT_TRUE(newer);
    windows << newer;

    newer->smDefinition->setText(QStringLiteral("\n  select 2;\n"));
    commitNextDialog();
    ASSERT_TRUE(newer->btnCompileClick());
    ASSERT_EQ(scalar(bodySql), QStringLiteral("\n  select 2;\n|-"));

    older->smDescription->setText(QStringLiteral("a comment"));
    commitNextDialog();
    // The answer Yes makes the window load the function again. Compile still returns false,
    // because its script was not applied.
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("changed since this window loaded it"), Prompts::Yes);
    EXPECT_FALSE(older->btnCompileClick());
    EXPECT_EQ(scalar(bodySql), QStringLiteral("\n  select 2;\n|-")) << "nothing of the stale script ran";
    EXPECT_EQ(older->smDefinition->text(), QStringLiteral("\n  select 2;\n")) << "loaded again";
    // Loading again drops the comment that was typed, so it has to be entered once more before the
    // next Compile.
    EXPECT_TRUE(older->smDescription->text().isEmpty());
    EXPECT_FALSE(older->Modified);

    older->smDescription->setText(QStringLiteral("a comment"));
    commitNextDialog();
    ASSERT_TRUE(older->btnCompileClick());
    // Both changes are there now: the other window's body and this window's comment.
    EXPECT_EQ(scalar(bodySql), QStringLiteral("\n  select 2;\n|a comment"));

    auto* sequence = open<TFsequence>(bkSequence, EditorModeEdit, QStringLiteral("s"));
    ASSERT_TRUE(sequence);
    // nextval() moves the position at once and is not undone by a rollback. If the check for
    // changes compared the position, the Compile below would be refused.
    otherSession.connection.query(QStringLiteral("select nextval(%1)").arg(quoteLiteral(q(QStringLiteral("s")))));
    sequence->smDescription->setText(QStringLiteral("counts"));
    commitNextDialog();
    EXPECT_TRUE(sequence->btnCompileClick());
}

TEST_F(RoutineEditors, ReadOnlyAndArgumentsTheGridCannotShow)
{
    db().execSuper(QStringLiteral("create function %1(variadic a integer[]) returns integer language sql as 'select 1'")
                       .arg(q(QStringLiteral("v"))));
    // The last argument opens the window read-only: the grid takes no edits, and Compile stops at
    // a warning before any apply dialog is made, which the null FchangingMetadata shows.
    auto* w = open<TFfunction>(bkFunction, EditorModeEdit, QStringLiteral("v"), {}, true);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->spAddArgument->isEnabled());
    EXPECT_EQ(w->dbArgument->editTriggers(), QAbstractItemView::NoEditTriggers);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object is not checked for you!"));
    EXPECT_FALSE(w->btnCompileClick());
    EXPECT_FALSE(FchangingMetadata);

    // The flag and the button are set by hand to reach the removal code, and the emptied grid has
    // no current row, so the only result is the warning.
    w->ReadOnly = false;
    w->spRemoveArgument->setEnabled(true);
    w->dbArgument->setRowCount(0);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select the argument to remove!"));
    w->spRemoveArgumentClick();
}

TEST_F(RoutineEditors, TriggerFunctionRenameKeepsItsTriggers)
{
    // Both names are given to one arg() call, which fills %1 and %2 in a single pass, so a percent
    // sign in a filled-in name would not be replaced again.
    db().execSuper(QStringLiteral("create table %1(a int); create function %2() returns trigger language plpgsql"
                                  " as 'begin return new; end'; create trigger tg before insert on %1"
                                  " for each row execute procedure %2()")
                       .arg(q(QStringLiteral("t")), q(QStringLiteral("tf"))));
    auto* w = open<TFtriggerFunction>(bkTgFunction, EditorModeEdit, QStringLiteral("tf"));
    ASSERT_TRUE(w);
    // A trigger function can only return trigger, so the type is shown but not offered for change.
    EXPECT_FALSE(w->cbReturnType->isEnabled());
    // The name alone marks the window modified.
    w->edtName->setText(QStringLiteral("tf2"));
    EXPECT_TRUE(w->Modified);
    commitNextDialog();
    ASSERT_TRUE(w->btnCompileClick());
    // A trigger points to its function by oid, so after a real rename the join finds the new name.
    // The query looks for the trigger by name alone, so no other schema may hold a "tg" at this
    // time; each case drops its own.
    EXPECT_EQ(scalar(QStringLiteral("select p.proname from pg_trigger t join pg_proc p on p.oid = t.tgfoid"
                                    " where t.tgname = 'tg'")),
              QStringLiteral("tf2"));
    // The page is opened after the commit, so the tree describes the renamed function: one group
    // with the trigger beneath it, written as schema, name and table.
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDependences")));
    ASSERT_EQ(w->tvDepend->topLevelItemCount(), 1);
    EXPECT_EQ(w->tvDepend->topLevelItem(0)->child(0)->text(0), schema + QStringLiteral("-tg on t"));
}

TEST_F(RoutineEditors, RenamesUnderCodeControlFollowTheBackupCopy)
{
    db().execSuper(QStringLiteral("create table %1(a int); create function %2() returns trigger language plpgsql"
                                  " as 'begin return new; end'; create trigger tg before insert on %1"
                                  " for each row execute procedure %2()")
                       .arg(q(QStringLiteral("t")), q(QStringLiteral("tf"))));
    {
        // The connection lives only in this block and is closed before an editor opens. It is
        // prepared before code control is switched on for the schema.
        PgConnection cc = db().connectSuper();
        PrepareCodeControlConnection(cc);
        EnableCodeControl(cc, schema, PgTestServer::get().superUser);
    }
    const QString backup = quoteIdent(QStringLiteral("backup_") + schema);
    // Takes the script out of the apply dialog and then rolls back, so neither the object nor its
    // copy changes and the next Compile starts from the same state. The result of
    // btnCompileClick() does not matter here.
    auto shownByCompile = [](TFobjectEditor* w) {
        QStringList shown;
        whenModal([&](QWidget* modal) {
            shown = *static_cast<TFchangingMetadata*>(modal)->Statements;
            modal->findChild<QPushButton*>(QStringLiteral("btnRollback"))->click();
        });
        w->btnCompileClick();
        return shown;
    };
    auto* tf = open<TFtriggerFunction>(bkTgFunction, EditorModeEdit, QStringLiteral("tf"), {}, false, true);
    ASSERT_TRUE(tf);
    tf->edtName->setText(QStringLiteral("tf2"));
    const QStringList routine = shownByCompile(tf);
    // Guards the fixed positions read below; at(4) needs five statements.
    ASSERT_GE(routine.size(), 5);
    // The second statement renames the copy in the backup schema, under the old name it still has
    // there. The scripts separate their lines with a carriage return, so the comparison has to
    // contain it.
    EXPECT_TRUE(routine.at(1).startsWith(QStringLiteral("/*UPDATE TRIGGER FUNCTION OF THE CODE CONTROL*/\ralter function ")
                                         + backup + QStringLiteral(".\"tf\"()")));
    EXPECT_TRUE(routine.at(4).startsWith(QStringLiteral("create or replace function ")));

    auto* tg = open<TFtrigger>(bkTrigger, EditorModeEdit, QStringLiteral("tg"), QStringLiteral("t"), false, true);
    ASSERT_TRUE(tg);
    tg->edtName->setText(QStringLiteral("tg2"));
    const QStringList trigger = shownByCompile(tg);
    ASSERT_EQ(trigger.size(), 4);
    // The trigger's copy sits on the table's copy, so only the table is qualified with the backup
    // schema; PostgreSQL takes a trigger's name without one.
    EXPECT_EQ(trigger.at(1), QStringLiteral("/*UPDATE TRIGGER OF THE CODE CONTROL*/\ralter trigger \"tg\" on ") + backup
                                 + QStringLiteral(".\"t\"\r   rename to \"tg2\";\r"));

    // Renamed and redefined at once: re-created under the new name, its copy and rows follow.
    tg->cbUpdate->setChecked(true);
    // Changing the events can rewrite the name box, so the name is set again after the check box
    // and the case does not depend on that.
    tg->edtName->setText(QStringLiteral("tg2"));
    const QStringList redefined = shownByCompile(tg);
    // The plain rename is gone, since the trigger is created anew under its new name. The two
    // statements that follow it for the copy must be the same as in the rename alone.
    EXPECT_FALSE(redefined.contains(trigger.at(0)));
    EXPECT_TRUE(redefined.contains(trigger.at(1)));
    EXPECT_TRUE(redefined.contains(trigger.at(2)));
}

TEST_F(RoutineEditors, TriggerDefaultNamesFollowTimingAndEvents)
{
    db().execSuper(QStringLiteral("create table %1(a int); create function %2() returns trigger language plpgsql"
                                  " as 'begin return new; end'")
                       .arg(q(QStringLiteral("t")), q(QStringLiteral("tf"))));
    // The prefixes are global to the program, so they are kept here and put back once the trigger
    // is compiled.
    const TNamePrefixes saved = NamePrefixes;
    NamePrefixes.TriggerAfterInsUpd = QStringLiteral("tau_");
    NamePrefixes.TriggerBeforeIns = QStringLiteral("tbi_");
    auto* w = open<TFtrigger>(bkTrigger, EditorModeNew, {}, QStringLiteral("t"));
    ASSERT_TRUE(w);
    // A new trigger starts as before insert, so its default name is "tbi_" plus the table: tbi_t.
    EXPECT_EQ(w->edtName->text(), QStringLiteral("tbi_t"));
    EXPECT_FALSE(w->cbTable->isEnabled());
    w->rbAfter->setChecked(true);
    w->cbUpdate->setChecked(true);
    // After, with insert still checked and update added, selects the other prefix: "tau_" plus
    // "t".
    EXPECT_EQ(w->edtName->text(), QStringLiteral("tau_t"));
    for (QCheckBox* b : {w->cbInsert, w->cbUpdate, w->cbDelete})
        b->setChecked(false);
    // With no event checked no prefix applies, and the table's name remains alone.
    EXPECT_EQ(w->edtName->text(), QStringLiteral("t"));
    w->cbInsert->setChecked(true);
    w->cbUpdate->setChecked(true);
    w->cbxEnabled->setChecked(false);
    commitNextDialog();
    ASSERT_TRUE(w->btnCompileClick());
    NamePrefixes = saved;
    // PostgreSQL stores "D" for a disabled trigger. The lookup by tau_t also shows that the
    // default name was the one created.
    EXPECT_EQ(scalar(QStringLiteral("select tgenabled from pg_trigger where tgname = 'tau_t'")), QStringLiteral("D"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Trigger - ") + schema + QStringLiteral(".tau_t"));

    // Opened again, it shows its own name and state.
    auto* again = open<TFtrigger>(bkTrigger, EditorModeEdit, QStringLiteral("tau_t"), QStringLiteral("t"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->edtName->text(), QStringLiteral("tau_t"));
    EXPECT_FALSE(again->cbxEnabled->isChecked());
    EXPECT_TRUE(again->rbAfter->isChecked());
    // Filling the inputs while loading fires the same signals as typing does, and must not leave
    // the window marked as changed.
    EXPECT_FALSE(again->Modified);
}

TEST_F(RoutineEditors, ColumnDialogCommitClosesIt)
{
    // The quoted alias keeps its capital, and the 1000 characters of c make a column wide enough
    // to reach the width limit checked further down.
    db().execSuper(QStringLiteral("create view %1 as select 1 as \"Mixed\", 2 as b, repeat('x', 1000) as c")
                       .arg(q(QStringLiteral("v"))));
    auto* w = open<TFview>(bkView, EditorModeEdit, QStringLiteral("v"));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->edtViewName->isEnabled());
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsFields")));
    ASSERT_EQ(w->dbField->rowCount(), 3);
    // The dialog works on the grid's current row, here the column "Mixed".
    w->dbField->setCurrentCell(0, 0);
    w->OpenColumnDialog();
    // The guarded pointer turns null when the dialog is deleted, which is how its closing is
    // noticed below.
    QPointer<TFcolumnPropertyView> dialog = FcolumnPropertyView;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Column Properties - Mixed"));
    EXPECT_GE(dialog->width(), TitleBarWidth(dialog->windowTitle()));
    // The type list of the box (each type plain and as an array, and "<none>"), only shown.
    EXPECT_FALSE(dialog->cbDataType->isEnabled());
    EXPECT_EQ(dialog->cbDataType->count(), 67);
    EXPECT_GE(dialog->cbDataType->findText(QStringLiteral("timestamptz[]")), 0);
    EXPECT_EQ(dialog->cbDataType->currentText(), QStringLiteral("integer"));
    // Unchanged: nothing happens.
    dialog->btnCompile->click();
    EXPECT_TRUE(dialog);
    // The apostrophe has to be doubled in the script, and must come back single in the grid and on
    // the server.
    dialog->mComment->setPlainText(QStringLiteral("it's"));
    commitNextDialog();
    dialog->btnCompile->click();
    // The dialog is not deleted within the click itself, so the case waits for it to go.
    EXPECT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_EQ(w->dbField->item(0, 2)->text(), QStringLiteral("it's"));
    // Columns are counted from 1 on the server, while the grid's first row is 0.
    EXPECT_EQ(scalar(QStringLiteral("select col_description(%1::regclass, 1)").arg(quoteLiteral(q(QStringLiteral("v"))))),
              QStringLiteral("it's"));

    // The Data page reads the view's rows, read-only.
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsData")));
    // One row is enough: the view selects constants.
    ASSERT_EQ(w->dbData->model()->rowCount(), 1);
    EXPECT_EQ(w->dbData->model()->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(w->dbData->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Shown as the SQL tab shows rows: a line of the grid's font each, a long value's column
    // fitted to it but no wider than the grid's limit.
    EXPECT_EQ(w->dbData->rowHeight(0), w->dbData->fontMetrics().height() + 6);
    // Column c holds the 1000 characters; fitted to its text it would be wider, so the limit of
    // 400 applies.
    EXPECT_EQ(w->dbData->columnWidth(2), 400);

    // Closed and opened again in the same open transaction, where the first window's rows
    // are still declared: the second window reads its own.
    ASSERT_TRUE(host->HostConnection().inTransaction());
    w->Modified = false;
    delete w;
    auto* again = open<TFview>(bkView, EditorModeEdit, QStringLiteral("v"));
    ASSERT_TRUE(again);
    again->pcProperties->setCurrentWidget(again->findChild<QWidget*>(QStringLiteral("tsData")));
    EXPECT_EQ(again->dbData->model()->rowCount(), 1);
    EXPECT_EQ(again->lblInfoRows->text(), QStringLiteral("1 rows"));
}

TEST_F(RoutineEditors, ViewDataNavigatorWalksTheRowsAndRefreshReadsThemAgain)
{
    // The view sorts by n, so a row's position is known: row 0 holds 1, and a later 4 comes last.
    db().execSuper(QStringLiteral("create table %1 (n int); insert into %1 values (1), (2), (3);"
                                  "create view %2 as select n from %1 order by n")
                       .arg(q(QStringLiteral("t")), q(QStringLiteral("v"))));
    const int limit = EditorOptions.LimitRowStatement;
    // With a limit of 2, three rows need two reads. The setting is global and is put back at the
    // end.
    EditorOptions.LimitRowStatement = 2;
    auto* w = open<TFview>(bkView, EditorModeEdit, QStringLiteral("v"));
    ASSERT_TRUE(w);
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsData")));
    QAbstractItemModel* rows = w->dbData->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // Reads the grid's current row anew at each call, so it follows every step of the navigator.
    auto at = [&] { return w->dbData->currentIndex().row(); };
    auto nav = [&](const char* name) {
        QAction* a = w->dbNav->findChild<QAction*>(QString::fromLatin1(name));
        // A disabled action would ignore trigger() silently, so its state is checked before it is
        // used.
        EXPECT_TRUE(a && a->isEnabled()) << name;
        if (a)
            a->trigger();
    };
    // The rows open on the first one.
    EXPECT_EQ(at(), 0);
    // On the first row there is nothing to go back to, so First and Prior are off.
    EXPECT_FALSE(w->dbNav->findChild<QAction*>(QStringLiteral("navFirst"))->isEnabled());
    EXPECT_FALSE(w->dbNav->findChild<QAction*>(QStringLiteral("navPrior"))->isEnabled());
    nav("navNext");
    EXPECT_EQ(at(), 1);
    nav("navNext"); // past the rows read: the next step is read
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(at(), 2);
    // All three rows are read and the current one is the last, so there is no further step.
    EXPECT_FALSE(w->dbNav->findChild<QAction*>(QStringLiteral("navNext"))->isEnabled());
    nav("navPrior");
    EXPECT_EQ(at(), 1);
    nav("navFirst");
    EXPECT_EQ(at(), 0);

    // Another session's row shows after a refresh; Last reads every row.
    db().execSuper(QStringLiteral("insert into %1 values (4)").arg(q(QStringLiteral("t"))));
    // Moves to row 1 first, so that the check after the refresh can tell a kept position from a
    // return to the start.
    nav("navNext");
    nav("navRefresh");
    // The refresh begins again with a single step of two rows, although three had been read
    // before.
    EXPECT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(at(), 1);
    nav("navLast");
    // Last has to read on past the step of two until the end: rows 3 and 4 come in, and the
    // current row is index 3.
    EXPECT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(at(), 3);
    EXPECT_EQ(rows->index(3, 0).data().toString(), QStringLiteral("4"));
    EXPECT_EQ(w->lblInfoRows->text(), QStringLiteral("4 rows"));
    EditorOptions.LimitRowStatement = limit;
}

// An existing trigger's name follows its events only when it is the default name of the events
// it was loaded with; any other name stays, and with empty prefixes a new trigger's default
// name does not take a name its table already has.
TEST_F(RoutineEditors, AnEditedTriggerKeepsAFreelyChosenName)
{
    // Three triggers for three situations: a free name, the default name of a before-insert
    // trigger, and a bare "t" that occupies the default name used when the prefix is empty.
    db().execSuper(QStringLiteral("create table %1(a int); create function %2() returns trigger language plpgsql"
                                  " as 'begin return new; end';"
                                  "create trigger keep_me before insert on %1 for each row execute function %2();"
                                  "create trigger tbi_t before insert on %1 for each row execute function %2();"
                                  "create trigger t after delete on %1 for each row execute function %2()")
                       .arg(q(QStringLiteral("t")), q(QStringLiteral("tf"))));
    const TNamePrefixes saved = NamePrefixes;
    // Every prefix is emptied first, so the program's own settings cannot decide a name; then just
    // the two needed for before-insert and before-insert-or-update are set.
    NamePrefixes = TNamePrefixes{};
    NamePrefixes.TriggerBeforeIns = QStringLiteral("tbi_");
    NamePrefixes.TriggerBeforeInsUpd = QStringLiteral("tbiu_");
    auto* keep = open<TFtrigger>(bkTrigger, EditorModeEdit, QStringLiteral("keep_me"), QStringLiteral("t"));
    ASSERT_TRUE(keep);
    keep->cbUpdate->setChecked(true);
    // Loaded as before insert, its default would have been tbi_t. keep_me differs from that, so
    // the added event leaves it alone.
    EXPECT_EQ(keep->edtName->text(), QStringLiteral("keep_me"));
    commitNextDialog();
    EXPECT_TRUE(keep->btnCompileClick());
    // Bit 16 of tgtype marks the update event, so the new event reached the server although the
    // name stayed the same.
    EXPECT_EQ(scalar(QStringLiteral("select tgtype & 16 from pg_trigger where tgname = 'keep_me'")), QStringLiteral("16"));

    auto* follows = open<TFtrigger>(bkTrigger, EditorModeEdit, QStringLiteral("tbi_t"), QStringLiteral("t"));
    ASSERT_TRUE(follows);
    follows->cbUpdate->setChecked(true);
    // tbi_t is exactly the default for the events it was loaded with, so adding update turns it
    // into tbiu_t. The window is not compiled, so the trigger itself keeps its name.
    EXPECT_EQ(follows->edtName->text(), QStringLiteral("tbiu_t"));

    // "t" is the name of an after-delete trigger with empty prefixes: the table has one.
    auto* fresh = open<TFtrigger>(bkTrigger, EditorModeNew, {}, QStringLiteral("t"));
    ASSERT_TRUE(fresh);
    // These three steps lead to after delete, whose prefix is empty. The default would be "t",
    // which the table already has, so "_1" is added.
    fresh->rbAfter->setChecked(true);
    fresh->cbInsert->setChecked(false);
    fresh->cbDelete->setChecked(true);
    EXPECT_EQ(fresh->edtName->text(), QStringLiteral("t_1"));
    NamePrefixes = saved;
}

// Built-in trigger functions live in pg_catalog, which the Schema box does not list: the
// trigger shows its function all the same, compiles unchanged as not changed, and a comment or
// a state change applies alone.
TEST_F(RoutineEditors, ATriggerOnABuiltInFunctionShowsIt)
{
    db().execSuper(QStringLiteral(
                       "create table %1(a text, tsv tsvector);"
                       "create trigger plain before update on %1 for each row"
                       " execute function suppress_redundant_updates_trigger();"
                       "create trigger with_arguments before insert or update on %1 for each row"
                       " execute function tsvector_update_trigger(tsv, 'pg_catalog.english', a)")
                       .arg(q(QStringLiteral("t"))));
    // One function without arguments and one that needs three, so the trigger's arguments also
    // have to survive loading: if they were lost, the second trigger would count as changed.
    const struct
    {
        const char* trigger;
        const char* function;
    } cases[] = {{"plain", "suppress_redundant_updates_trigger"}, {"with_arguments", "tsvector_update_trigger"}};
    for (const auto& c : cases) {
        const QString trigger = QString::fromLatin1(c.trigger);
        auto* w = open<TFtrigger>(bkTrigger, EditorModeEdit, trigger, QStringLiteral("t"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->cbFunctionSchema->currentText(), QStringLiteral("pg_catalog")) << c.trigger;
        EXPECT_EQ(w->cbFunctionName->currentText(), QString::fromLatin1(c.function)) << c.trigger;
        // Compile right after loading must find no difference. It would find one if the function
        // or its schema had been left blank for want of a list entry.
        prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
        EXPECT_FALSE(w->btnCompileClick());
        // Both are changed before one Compile, to show that comment and state are applied while
        // the trigger keeps its function.
        w->smDescription->setText(QStringLiteral("kept"));
        w->cbxEnabled->setChecked(false);
        commitNextDialog();
        EXPECT_TRUE(w->btnCompileClick()) << c.trigger;
        // State, comment and function are joined into one string, such as
        // "Dkeptsuppress_redundant_updates_trigger". The cast to regproc leaves out pg_catalog,
        // because that schema is on the search path.
        EXPECT_EQ(scalar(QStringLiteral("select tgenabled::text || obj_description(oid, 'pg_trigger') || tgfoid::regproc"
                                        " from pg_trigger where tgname = '%1'")
                             .arg(trigger)),
                  QStringLiteral("Dkept") + QString::fromLatin1(c.function));
    }
}
