// The editor frame offscreen, through the small example kind of tests/support, on the test
// server: modes and captions, Compile and its refusals, the close prompt, two windows of a kind,
// lazy pages, the DDL page, go to line, Find and the memo popup; and Esc in every editor kind.
#include "editors/uChangingMetadata.h"
#include "editors/uGoToLine.h"
#include "platform/pg/PgQuote.h"
#include "common/uCommands.h"
#include "support/ExampleEditor.h"
#include "support/ModalHelper.h"
#include "support/PermissionRows.h"
#include "support/PgTestDatabase.h"
#include "support/TestEditorHost.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The workspace's side, with a real connection.
class ObjectEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counter gives each test in the process its own schema. The name holds a space and
        // double quotes on purpose, for example Ex "1", so any statement that skips quoteIdent
        // breaks at once.
        static int counter = 0;
        name = QStringLiteral("Ex \"%1\"").arg(++counter);
        // The comment 'first' is the baseline that the tests later compare loaded and committed
        // descriptions with.
        db().execSuper(QStringLiteral("create schema %1; comment on schema %1 is 'first'").arg(quoteIdent(name)));
    }
    void TearDown() override
    {
        // A window that a test has already closed and destroyed reads as null here and is skipped.
        // The rest are deleted before their schema is dropped.
        for (QPointer<TFexampleSchema>& w : windows)
            if (w) {
                w->Modified = false;
                delete w.data();
            }
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(name)));
        // Tests that rename or create use the name with a 2 appended. Which of the two schemas
        // exists depends on the test and how far it got, hence "if exists" on both.
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(name + QStringLiteral("2"))));
    }

    // An empty object means the fixture's own schema. In new mode the target carries no name at
    // all, whatever was passed.
    TFexampleSchema* open(int mode, const QString& object = {})
    {
        TEditorTarget t;
        t.schema = QStringLiteral("public");
        t.name = mode == EditorModeEdit ? (object.isEmpty() ? name : object) : QString();
        t.mode = mode;
        auto* w = static_cast<TFexampleSchema*>(OpenWindow(bkSchema, TWindowRole::Editor, t, host));
        // Recorded before the caller can assert on it, so TearDown also reaches windows of tests
        // that stop early.
        windows << w;
        return w;
    }
    // Commits whatever the apply dialog shows.
    static void commitNextDialog()
    {
        // Must be called before the action that opens the dialog: the dialog is modal, so the
        // action does not return until a button in it has been clicked.
        whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click(); });
    }
    QString committedComment(const QString& schema) const
    {
        // A second connection sees only what is committed, so a change still sitting in an open
        // transaction of the editor would not pass for an applied one.
        PgConnection other = db().connectSuper();
        return other
            .query(QStringLiteral("select obj_description(oid, 'pg_namespace') from pg_namespace where nspname = :n"),
                   {{QStringLiteral("n"), schema}})
            .value(0, 0);
    }
    static bool tabVisible(TFobjectEditor* w, const char* sheet)
    {
        // Pages are found by object name. The tab is asked rather than the page, because a page
        // that is not the current one is itself invisible even when its tab shows.
        QWidget* page = w->findChild<QWidget*>(QString::fromLatin1(sheet));
        return w->pcProperties->isTabVisible(w->pcProperties->indexOf(page));
    }

    // Registers the example editor as the bkSchema editor for the life of the fixture. Being
    // declared first it is destroyed last, after the host.
    TScopedWindowFactory factory{bkSchema, TWindowRole::Editor, ExampleSchemaFactory()};
    TestEditorHost host;
    ScriptedPrompts prompts;
    QString name;
    // Guarded pointers: they turn null when a window is destroyed, which is also how the tests
    // detect that a close has finished.
    QList<QPointer<TFexampleSchema>> windows;
};

} // namespace

TEST_F(ObjectEditor, NewBecomesEditAfterItsCommit)
{
    // Nothing is in the database under this window yet, so the pages about dependencies and
    // permissions stay hidden until the commit.
    TFexampleSchema* w = open(EditorModeNew);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Schema"));
    EXPECT_EQ(w->objectName(), QStringLiteral("Fschema"));
    EXPECT_FALSE(tabVisible(w, "tsDependences"));
    EXPECT_FALSE(tabVisible(w, "tsPermissions"));
    EXPECT_FALSE(w->Modified);

    // SetUp already created the plain name, so the new schema needs another one.
    w->edtName->setText(name + QStringLiteral("2"));
    // The apostrophe checks that the description is escaped as an SQL literal. It must come back
    // unchanged from both the reload and the second connection.
    w->smDescription->setText(QStringLiteral("it's new"));
    EXPECT_TRUE(w->Modified);
    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());

    EXPECT_EQ(w->Mode, EditorModeEdit);
    EXPECT_EQ(w->LoadedName, name + QStringLiteral("2"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Schema - ") + name + QStringLiteral("2"));
    EXPECT_TRUE(tabVisible(w, "tsDependences"));
    EXPECT_TRUE(tabVisible(w, "tsPermissions"));
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(w->Loaded.description, QStringLiteral("it's new"));
    // Exactly one reload, of the kind that was committed.
    EXPECT_EQ(host.reloads, QList<TBrowserKind>({bkSchema}));
    EXPECT_EQ(committedComment(name + QStringLiteral("2")), QStringLiteral("it's new"));

    // The loaded values were read again: compiling unchanged finds nothing to do.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed !"));
    // No dialog handler is set here, because the refusal must come before the apply dialog.
    EXPECT_FALSE(w->btnCompileClick());
}

TEST_F(ObjectEditor, EditLoadsAndASecondCompileRepeatsNothing)
{
    TFexampleSchema* w = open(EditorModeEdit);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Schema - ") + name);
    EXPECT_EQ(w->edtName->text(), name);
    EXPECT_EQ(w->smDescription->text(), QStringLiteral("first"));
    EXPECT_FALSE(w->Modified);

    // Only the name changes, so the rename must be the only statement: the untouched description
    // may not produce a comment statement.
    w->edtName->setText(name + QStringLiteral("2"));
    QStringList shown;
    whenModal([&](QWidget* modal) {
        // The statements are copied while the dialog is still up, before the click that ends it.
        shown = *static_cast<TFchangingMetadata*>(modal)->Statements;
        modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
    });
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList({QStringLiteral("alter schema %1 rename to %2;\r")
                                      .arg(quoteIdent(name), quoteIdent(name + QStringLiteral("2")))}));
    // The new name has become the loaded one. Otherwise the second compile would compare against
    // the old name and try the same rename again.
    EXPECT_EQ(w->LoadedName, name + QStringLiteral("2"));
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed !"));
    EXPECT_FALSE(w->btnCompileClick());
}

TEST_F(ObjectEditor, CompileRefusals)
{
    TFexampleSchema* w = open(EditorModeEdit);
    ASSERT_TRUE(w);
    // The cases run in order on one window and build on each other. The second name is 40
    // characters but 80 bytes in UTF-8, so the limit of 63 must be counted in bytes. The third
    // restores the loaded name, which leaves nothing changed and gives the last case a valid name
    // to start from.
    const struct
    {
        std::function<void()> arrange;
        QString message;
    } cases[] = {
        {[&] { w->edtName->setText(QStringLiteral("   ")); }, QStringLiteral("Enter the schema name !")},
        {[&] { w->edtName->setText(QString(40, QChar(0x00e9))); }, QStringLiteral("longer than 63 bytes")},
        {[&] { w->edtName->setText(name); }, QStringLiteral("The object has not changed !")},
        {[&] {
             // A real change is needed here, or the "has not changed" refusal could answer in
             // place of the read-only one.
             w->smDescription->setText(QStringLiteral("changed"));
             w->ReadOnly = true;
         },
         QStringLiteral("The object is not checked for you!")},
    };
    for (const auto& c : cases) {
        c.arrange();
        prompts.expect(ScriptedPrompts::Warning, c.message);
        EXPECT_FALSE(w->btnCompileClick());
        // The apply dialog was never created, so the refusal came before any statement was
        // offered.
        EXPECT_FALSE(FchangingMetadata);
    }
    EXPECT_EQ(committedComment(name), QStringLiteral("first"));
}

TEST_F(ObjectEditor, ClosePromptAppliesOrKeepsTheWindow)
{
    // Guarded, because the closed window is destroyed during the test and the variable is then
    // reused for the next one.
    QPointer<TFexampleSchema> w = open(EditorModeEdit);
    ASSERT_TRUE(w);
    // Unmodified: closes without asking.
    w->close();
    // Destruction follows the close through the event loop, so the test waits for the pointer to
    // turn null.
    EXPECT_TRUE(waitUntil([&] { return !w; }));

    w = open(EditorModeEdit);
    w->smDescription->setText(QStringLiteral("second"));
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::Cancel);
    // QWidget::close returns false when the window refuses to close, which is what Cancel must
    // lead to.
    EXPECT_FALSE(w->close());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->smDescription->text(), QStringLiteral("second"));

    // Yes, then the apply dialog rolled back: the window and its input stay.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::Yes);
    // The handler is set before close, since close itself runs the prompt and then the apply
    // dialog.
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnRollback"))->click(); });
    EXPECT_FALSE(w->close());
    ASSERT_TRUE(w);
    // Still modified after the rollback, so a further close asks again, which the next step relies
    // on.
    EXPECT_TRUE(w->Modified);

    // Yes and a commit: applied, then closed.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::Yes);
    commitNextDialog();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(waitUntil([&] { return !w; }));
    EXPECT_EQ(committedComment(name), QStringLiteral("second"));

    // No: closed, nothing applied.
    w = open(EditorModeEdit);
    w->smDescription->setText(QStringLiteral("third"));
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::No);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(waitUntil([&] { return !w; }));
    // Still the text of the previous commit: "third" was discarded with the window.
    EXPECT_EQ(committedComment(name), QStringLiteral("second"));
}

TEST_F(ObjectEditor, TwoWindowsOfAKindOnlyTheCommittingOneFollows)
{
    TFexampleSchema* older = open(EditorModeEdit);
    TFexampleSchema* newer = open(EditorModeEdit);
    ASSERT_TRUE(older && newer);
    // With two windows of one class open, the class's global refers to the one opened last.
    EXPECT_EQ(ClassGlobal(QStringLiteral("TFschema")), newer);

    older->smDescription->setText(QStringLiteral("from the older"));
    commitNextDialog();
    EXPECT_TRUE(older->btnCompileClick());
    EXPECT_FALSE(older->Modified);
    EXPECT_EQ(older->Loaded.description, QStringLiteral("from the older"));
    // The newer window did not commit anything: it keeps what it loaded.
    EXPECT_EQ(newer->Loaded.description, QStringLiteral("first"));

    // Closing the older window leaves the newer one the class's window.
    older->close();
    // The first entry in the list is the older window, in order of opening.
    EXPECT_TRUE(waitUntil([&] { return windows.first().isNull(); }));
    EXPECT_EQ(ClassGlobal(QStringLiteral("TFschema")), newer);
    newer->close();
    // Once the last window of the class is gone, the global is empty again.
    EXPECT_TRUE(waitUntil([&] { return !ClassGlobal(QStringLiteral("TFschema")); }));
}

TEST_F(ObjectEditor, AMissingObjectClosesTheWindow)
{
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Object not found!"));
    // The warning comes while the window is being opened, so the caller gets null instead of an
    // empty editor.
    EXPECT_EQ(open(EditorModeEdit, QStringLiteral("no such schema")), nullptr);
    EXPECT_TRUE(waitUntil([&] { return windows.last().isNull(); }));
}

TEST_F(ObjectEditor, LazyPageLoadsOnceAndAgainAfterACommit)
{
    // One table and one view give the two top-level groups expected in the tree, with t1 under
    // "Tables".
    db().execSuper(QStringLiteral("create table %1.t1 (i int); create view %1.v1 as select 1 as x").arg(quoteIdent(name)));
    TFexampleSchema* w = open(EditorModeEdit);
    ASSERT_TRUE(w);
    // Opening the editor alone does not query dependencies.
    EXPECT_EQ(w->DependencyLoads, 0);
    QWidget* page = w->findChild<QWidget*>(QStringLiteral("tsDependences"));
    // Enter, leave and enter again: the second visit must use what the first one loaded, so the
    // count stays at 1.
    w->pcProperties->setCurrentWidget(page);
    w->pcProperties->setCurrentIndex(0);
    w->pcProperties->setCurrentWidget(page);
    EXPECT_EQ(w->DependencyLoads, 1);
    ASSERT_EQ(w->tvDependences->topLevelItemCount(), 2);
    EXPECT_EQ(w->tvDependences->topLevelItem(0)->text(0), QStringLiteral("Tables"));
    EXPECT_EQ(w->tvDependences->topLevelItem(0)->child(0)->text(0), QStringLiteral("t1"));

    w->smDescription->setText(QStringLiteral("x"));
    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    // The commit makes the loaded page stale. As it is still the current page, it is loaded again
    // at once, without a page change.
    EXPECT_EQ(w->DependencyLoads, 2);
}

TEST_F(ObjectEditor, DdlPageShowsTheInputsAndTheirCommentBlock)
{
    TFexampleSchema* w = open(EditorModeEdit);
    ASSERT_TRUE(w);
    w->smDescription->setText(QStringLiteral("it's"));
    // The text is built on entering the page from the current inputs, not from the database: the
    // uncommitted description appears, with its apostrophe doubled.
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDDL")));
    EXPECT_EQ(w->smDDL->text(), QStringLiteral("create schema %1;\n \n--COMMENTS--\n \ncomment on schema %1\n  is 'it''s';")
                                    .arg(quoteIdent(name)));
    // A description of blanks counts as empty, so the whole comment block goes, heading included.
    w->smDescription->setText(QStringLiteral("  "));
    // Leaving the page and coming back makes it build its text again.
    w->pcProperties->setCurrentIndex(0);
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDDL")));
    EXPECT_EQ(w->smDDL->text(), QStringLiteral("create schema %1;").arg(quoteIdent(name)));

    // The popup takes Cut and Paste away on the DDL page only.
    w->pmApiPopup();
    EXPECT_FALSE(w->Cut1->isEnabled());
    EXPECT_FALSE(w->Paste1->isEnabled());
    // The enabled state is set when the popup opens, from the page then current, so pmApiPopup has
    // to run again after the switch.
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDescription")));
    w->pmApiPopup();
    EXPECT_TRUE(w->Cut1->isEnabled());
    EXPECT_TRUE(w->Paste1->isEnabled());
}

TEST_F(ObjectEditor, GoToLineMovesTheCaretOfTheActivePagesMemo)
{
    TFexampleSchema* w = open(EditorModeEdit);
    ASSERT_TRUE(w);
    w->smDescription->setText(QStringLiteral("one\ntwo\nthree\nfour"));
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDescription")));
    w->smDescription->setCursorPosition(3, 4);
    w->GotoLine1Click();
    ASSERT_TRUE(FgoToLine);
    // The user's numbers count from 1, so 3 means line index 2. "three" has five characters, so
    // column 4 exists there and is kept.
    FgoToLine->edtLine->setText(QStringLiteral("3"));
    FgoToLine->btnOk->click();
    int line = -1, index = -1;
    w->smDescription->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 4) << "the caret keeps its column";
    EXPECT_EQ(PendingCommand, 0);

    // A command the main window leaves while an editor is active is dropped; 8 moves the caret.
    PendingCommand = Cmd::Commit;
    // FormActivate consumes the pending command even when it does not act on it. Left in place, it
    // would be seen again at the next activation.
    w->FormActivate();
    EXPECT_EQ(PendingCommand, 0);
    PendingCommand = Cmd::GoToLine;
    GotoLineNumber = 1;
    w->FormActivate();
    w->smDescription->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 3) << "at the end of a line too short for the column";
    EXPECT_EQ(PendingCommand, 0);
}

TEST_F(ObjectEditor, FindWalksTheOccurrencesThenStartsAgain)
{
    TFexampleSchema* w = open(EditorModeEdit);
    ASSERT_TRUE(w);
    // Letters outside ASCII take two bytes each in UTF-8, so this text tells character positions
    // from byte positions.
    w->smDescription->setText(QStringLiteral("ção x\nção y"));
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDescription")));
    w->Find1Click();
    ASSERT_TRUE(w->findDlg);
    w->findDlg->edtFind->setText(QStringLiteral("ção"));
    w->findDlgFind();
    EXPECT_EQ(w->smDescription->selectedText(), QStringLiteral("ção"));
    // Positions count from 1, and 0 means that no search is under way.
    EXPECT_EQ(w->FindPosition(), 1);
    w->findDlgFind();
    EXPECT_EQ(w->smDescription->selectedText(), QStringLiteral("ção"));
    // The first line has 5 characters and its line break is the 6th, so the second match starts at
    // 7. Counted in UTF-8 bytes it would be 9.
    EXPECT_EQ(w->FindPosition(), 7);
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("There is no occurrence for \"ção\""));
    w->findDlgFind();
    // Running out of matches resets the position, so the next search starts from the top.
    EXPECT_EQ(w->FindPosition(), 0);
    w->findDlg->edtFind->setText(QStringLiteral("y"));
    w->findDlgFind();
    EXPECT_EQ(w->smDescription->selectedText(), QStringLiteral("y"));
    // This search continues after the "y" just found, and gets the "no occurrence" message.
    w->findDlg->edtFind->setText(QStringLiteral("zz"));
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("There is no occurrence for \"zz\""));
    w->findDlgFind();
    EXPECT_EQ(w->FindPosition(), 0);
    // Same text, but the position is now 0: a search from the top that finds nothing gives a
    // different message.
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Could not find: zz"));
    w->findDlgFind();
}

TEST_F(ObjectEditor, ASubEditorsCommitReachesTheEditorBehindIt)
{
    TFexampleSchema* parent = open(EditorModeEdit);
    ASSERT_TRUE(parent);
    TEditorTarget t;
    // The target names the same schema the parent has open, so the two windows edit one object.
    t.name = name;
    t.mode = EditorModeEdit;
    auto* sub = dynamic_cast<TFexampleSchema*>(parent->OpenSubEditor(bkSchema, t));
    ASSERT_TRUE(sub);
    // OpenSubEditor bypasses the fixture's open, so the window has to be added by hand for
    // TearDown.
    windows << sub;
    EXPECT_EQ(sub->ParentWindow(), parent);
    sub->smDescription->setText(QStringLiteral("from the sub-editor"));
    commitNextDialog();
    EXPECT_TRUE(sub->btnCompileClick());
    // Both re-read the object; the list was reloaded for each.
    EXPECT_EQ(parent->Loaded.description, QStringLiteral("from the sub-editor"));
    // One reload for the sub-editor's own commit and one for the parent that follows it.
    EXPECT_EQ(host.reloads.size(), 2);

    // An editor still in new mode stays new: the sub-editor's commit made nothing of its own.
    TFexampleSchema* fresh = open(EditorModeNew);
    // Same target as before, but now behind a window that has no object to read again.
    auto* other = dynamic_cast<TFexampleSchema*>(fresh->OpenSubEditor(bkSchema, t));
    ASSERT_TRUE(other);
    windows << other;
    other->smDescription->setText(QStringLiteral("again"));
    commitNextDialog();
    EXPECT_TRUE(other->btnCompileClick());
    EXPECT_EQ(fresh->Mode, EditorModeNew);
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("New Schema"));
}

TEST_F(ObjectEditor, APermissionCellsDoubleClickGrantsAndTheGridReloads)
{
    // Roles belong to the whole server, not to one database, so the database name is put in front
    // to keep the name apart from other test databases.
    const QString role = db().name() + QStringLiteral("_grid");
    db().execSuper(QStringLiteral("create role %1").arg(quoteIdent(role)));
    TFexampleSchema* w = open(EditorModeEdit);
    ASSERT_TRUE(w);
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsPermissions")));
    TPermissionModel* grid = w->dbPermission->cdsPermission();
    // Looked up on each use, because the grid reloads after a commit and a remembered row number
    // could then point to another role.
    auto roleRow = [&] { return PermissionRowOf(*grid, role); };
    ASSERT_GE(roleRow(), 0);
    const int usage = grid->columnOf(QStringLiteral("privilege_usage"));
    QStringList shown;
    // Each double-click moves the cell one step on, through S and X back to N. Every step is a
    // commit of its own with its own dialog, so the handler is set again in each pass.
    for (const char* expected : {"S", "X", "N"}) {
        whenModal([&](QWidget* modal) {
            shown << *static_cast<TFchangingMetadata*>(modal)->Statements;
            modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
        });
        emit w->dbPermission->doubleClicked(grid->index(roleRow(), usage));
        // The role must still be listed after the reload, also when its last privilege has just
        // been taken away.
        ASSERT_GE(roleRow(), 0);
        EXPECT_EQ(grid->value(roleRow(), QStringLiteral("privilege_usage")), QString::fromLatin1(expected));
    }
    // Statements of all three steps collect in one list. Only the first, the plain grant, is
    // compared in full.
    EXPECT_EQ(shown.first(), QStringLiteral("grant usage\r on schema %1 to %2;\r").arg(quoteIdent(name), quoteIdent(role)));
    // The owner's own owner cell does nothing.
    const int owner = grid->columnOf(QStringLiteral("privilege_owner"));
    // No dialog handler is set for these double-clicks, as they must not open the apply dialog.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->value(r, QStringLiteral("privilege_owner")) == QLatin1String("S"))
            emit w->dbPermission->doubleClicked(grid->index(r, owner));
    EXPECT_FALSE(FchangingMetadata);
    // PostgreSQL refuses to drop a role that still holds privileges, so those are removed first.
    db().execSuper(QStringLiteral("drop owned by %1; drop role %1").arg(quoteIdent(role)));
}

namespace {

// Every editor kind as the workspace opens it, keys pressed on its focused control.
class EditorEsc : public testing::Test
{
protected:
    EditorEsc()
    {
        static int counter = 0;
        schema = QStringLiteral("Esc %1").arg(++counter);
        db().execSuper(QStringLiteral("create schema %1; create table %1.t (a int, b text)").arg(quoteIdent(schema)));
        // Built only now, since it takes the name of the schema that was just created. That is why
        // the member is a pointer.
        host = std::make_unique<TestEditorHost>(schema);
    }
    ~EditorEsc() override
    {
        // Teardown runs against the order of creation: windows, then host, then schema.
        for (QPointer<TFobjectEditor>& w : windows)
            if (w) {
                w->Modified = false;
                delete w.data();
            }
        host.reset();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }

    TFobjectEditor* openNew(TBrowserKind kind, bool onTable)
    {
        TEditorTarget t;
        t.schema = schema;
        t.database = db().name();
        // Kinds that live on a table get the fixture's table t as their target. The others get an
        // empty table name.
        t.table = onTable ? QStringLiteral("t") : QString();
        t.mode = EditorModeNew;
        auto* w = dynamic_cast<TFobjectEditor*>(OpenWindow(kind, TWindowRole::Editor, t, *host));
        windows << w;
        if (w) {
            w->activateWindow();
            // Qt reports a focus widget only within the active window, and offscreen no window
            // manager activates one, so it is set explicitly.
            QApplication::setActiveWindow(w);
        }
        return w;
    }
    // The control gets the focus, on its page.
    static void focus(TFobjectEditor* w, const char* control)
    {
        auto* target = w->findChild<QWidget*>(QString::fromLatin1(control));
        ASSERT_TRUE(target) << control;
        // The page has to become current first, because a widget on a hidden page cannot take the
        // focus. A control outside the pages leaves the current page as it is.
        for (int k = 0; k < w->pcProperties->count(); ++k)
            if (w->pcProperties->widget(k)->isAncestorOf(target))
                w->pcProperties->setCurrentIndex(k);
        target->setFocus();
        // A failed assertion returns only from this helper, so the calling test goes on.
        ASSERT_EQ(QApplication::focusWidget(), target) << control;
    }
    // A real Esc on the control that has the focus.
    static void pressEsc(QWidget* w)
    {
        // The key goes to the focused control and not to the window, so the control may use it
        // first and only an unused Esc travels up to the window.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && (focused == w || w->isAncestorOf(focused)));
        QTest::keyClick(focused, Qt::Key_Escape);
    }

    QString schema;
    std::unique_ptr<TestEditorHost> host;
    ScriptedPrompts prompts;
    QList<QPointer<TFobjectEditor>> windows;
};

} // namespace

TEST_F(EditorEsc, EscClosesEveryEditorThroughTheClosePrompt)
{
    // The focused controls are of different sorts, such as combo boxes, memos, lists and grids,
    // because each sort may handle Esc in its own way.
    const struct
    {
        TBrowserKind kind;
        bool onTable;
        const char* control; // the focused control; nullptr: the one the window focuses itself
    } kinds[] = {
        {bkTable, false, "cbTablespace"},      {bkView, false, "smDefinition"},
        {bkTrigger, true, nullptr},            {bkTgFunction, false, "smDefinition"},
        {bkFunction, false, nullptr},          {bkPrimaryKey, true, "lbAvailableFields"},
        {bkForeignKey, true, nullptr},         {bkIndex, true, "cbType"},
        {bkCheck, true, "smCondition"},        {bkRule, true, "smAction"},
        {bkDomain, false, "cbDataType"},       {bkSequence, false, "cbxCycle"},
        {bkCompType, false, "dbColumns"},      {bkRole, false, nullptr},
        {bkSchema, false, "smDescription"},    {bkLanguage, false, nullptr},
        {bkUser, false, nullptr},
    };
    for (const auto& c : kinds) {
        SCOPED_TRACE(EditorKind(c.kind).editorClass.toStdString());
        // Guarded, since the second Esc destroys the window and the wait below watches for that.
        QPointer<TFobjectEditor> w = openNew(c.kind, c.onTable);
        ASSERT_TRUE(w);
        if (c.control)
            focus(w, c.control);
        // Changed: the close road asks, and Cancel keeps the window.
        w->wp_modificou();
        prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::Cancel);
        pressEsc(w);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        // The window is still modified after Cancel, so the second Esc asks again. This time No
        // lets it close without applying.
        prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::No);
        pressEsc(w);
        EXPECT_TRUE(waitUntil([&] { return !w; }));
        // Both scripted answers were used, so each Esc really went through the prompt.
        EXPECT_EQ(prompts.pending(), 0);
    }
}

TEST_F(EditorEsc, EscThatAControlUsesLeavesTheWindowOpen)
{
    QPointer<TFobjectEditor> w = openNew(bkCompType, false);
    ASSERT_TRUE(w);
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("dbColumns"));
    // The new editor needs a row first, so that cell 0, 0 exists.
    w->findChild<QPushButton*>(QStringLiteral("spAddCollumn"))->click();
    // An in-place cell editor takes its Esc: the cell's typing is dropped, the window stays.
    grid->setFocus();
    grid->editItem(grid->item(0, 0));
    // The focus has moved from the grid to the in-place editor, which therefore receives the
    // typing and the Esc.
    ASSERT_NE(QApplication::focusWidget(), grid);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    pressEsc(w);
    ASSERT_TRUE(w);
    EXPECT_EQ(grid->item(0, 0)->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // An open list of a combo box closes on Esc, the window stays.
    QPointer<TFobjectEditor> table = openNew(bkTable, false);
    ASSERT_TRUE(table);
    focus(table, "cbTablespace");
    auto* combo = table->findChild<QComboBox*>(QStringLiteral("cbTablespace"));
    combo->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    // An open list is a popup window of its own, so the key goes to its focused child, or to the
    // popup itself if it has none.
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isVisible());

    // Then Esc closes it.
    table->Modified = false;
    // With Modified cleared no prompt is scripted or expected, and the same key on the same combo
    // box, now with its list closed, reaches the window.
    pressEsc(table);
    EXPECT_TRUE(waitUntil([&] { return !table; }));
}
