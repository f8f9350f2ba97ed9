// The workspace's openers offscreen, with windows that record what they were opened with:
// New, Edit, Rename and Duplicate, their warnings, the values handed to Init, the editor
// counter, the New Object commands, the grid's double-click, F4, and closing with the workspace.
#include "platform/pg/PgQuote.h"
#include "common/uCommands.h"
#include "common/uParametros.h"
#include "support/ExampleEditor.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "common/uCommandDispatch.h"
#include "workspace/uNewSchema.h"
#include "workspace/uNewSchemaCommands.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// The schema name holds a space, capitals and double quotes, so SQL accepts it only through
// quoteIdent, which doubles the inner quotes: "Open ""Ers""". The tests compare against the raw
// name, because a target's schema, and the name of a schema's own row, must arrive unquoted.
const QString S = QStringLiteral("Open \"Ers\"");

// A copy of what one window received, taken while its Init ran. The checks read this copy, so they
// don't depend on the window still being alive.
struct Opened
{
    TBrowserKind kind;
    TWindowRole role;
    TEditorTarget target;
    // The window's Tag as it stood during Init, so the opener has to set the number before it
    // calls Init. A kind that takes no number is recorded as 0.
    int tag;
};
// Shared by every recording window and filled in order of opening, so last() is the newest. SetUp
// empties it, which lets each test count from zero.
QList<Opened> opened;

// Stands in for an editor or dialog: it has no controls, notes its arguments and reports success.
// The kind and role come from the factory that made it, so a record also shows which registration
// the opener picked.
class RecordingWindow : public QWidget, public TOpenedWindow
{
public:
    // Closing the window deletes it, so only windows that are still open are left for TearDown.
    RecordingWindow(TBrowserKind kind, TWindowRole role) : m_kind(kind), m_role(role) { setAttribute(Qt::WA_DeleteOnClose); }
    QWidget* Window() override { return this; }
    bool Init(const TEditorTarget& target, TEditorHost&) override
    {
        opened << Opened{m_kind, m_role, target, Tag};
        return true;
    }

private:
    TBrowserKind m_kind;
    TWindowRole m_role;
};

// The lambda captures kind and role by value because the registration calls it long after this
// function has returned. Each call makes a new window.
TWindowFactory recorder(TBrowserKind kind, TWindowRole role)
{
    return [kind, role] { return new RecordingWindow(kind, role); };
}

class EditorOpeners : public testing::Test
{
protected:
    // Names repeat on purpose: chk_x exists on both tables and f has two overloads, so a name
    // alone can't identify either. There is a single trigger and no rule at all, which gives the
    // tests a one-row list and an empty one. Every %1 becomes the same quoted schema name.
    static void SetUpTestSuite()
    {
        PgTestDatabase::instance().execSuper(QStringLiteral(R"(
create schema %1;
create table %1.a (id int primary key, n int constraint chk_x check (n > 0));
create table %1.b (id int, n int constraint chk_x check (n > 0));
create function %1.f(integer) returns int language sql as 'select 1';
create function %1.f(text) returns int language sql as 'select 2';
create function %1.tg() returns trigger language plpgsql as 'begin return new; end';
create trigger audit before insert on %1.b for each row execute function %1.tg();
create sequence %1.s1;
)").arg(quoteIdent(S)));
    }
    // These are program-wide globals, so they are set again before each test opens its workspace;
    // otherwise a value left by an earlier test would carry over.
    void SetUp() override
    {
        opened.clear();
        sql_assistant = false;
        GeneralOptions.search_path = false;
    }
    // Runs before the fixture's members are destroyed, so the leftover recording windows go while
    // the workbench still exists. topLevelWidgets() returns its own list, so deleting a window
    // doesn't disturb the loop. The cast spares the workspace and other windows.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<RecordingWindow*>(w))
                delete w;
    }

    TFnewSchema* open() { return m_bench.openShown(Workbench::superDetails(S)); }
    // Finds a popup menu action by its object name, not its caption; a name that isn't found is
    // reported with the failure.
    static QAction* item(TFnewSchema* w, const char* name)
    {
        auto* a = w->pmProperties->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(a) << name;
        return a;
    }
    // Goes from the role to the page's own button definition and then to the tool bar action, so a
    // test needs no button position.
    static QAction* button(TFnewSchema* w, TBrowserKind kind, TBrowserButton::Role role)
    {
        TBrowserPage* page = w->browserPage(kind);
        return page->toolAction(page->def().button(role));
    }

    ScriptedPrompts m_prompts;
    Workbench m_bench;
};

} // namespace

// Availability is looked up from the current registrations, not fixed when the workspace opens.
// The test changes them under one open workspace and expects the menu item, the button and the
// command to change with them.
TEST_F(EditorOpeners, AKindsItemsButtonsAndCommandFollowItsRegistration)
{
    // A null factory hides whatever editor is registered for sequences until this object leaves
    // scope, so the disabled state doesn't depend on what the program registers.
    TScopedWindowFactory none(bkSequence, TWindowRole::Editor, nullptr);
    TScopedWindowFactory noDuplicate(bkSequence, TWindowRole::Duplicate, nullptr);
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    Workbench::showPage(w, bkSequence);
    w->pmPropertiesPopup();
    EXPECT_FALSE(item(w, "NewSequence1")->isEnabled());
    EXPECT_FALSE(item(w, "EditSequence1")->isEnabled());
    EXPECT_FALSE(item(w, "DuplicateSequence1")->isEnabled());
    EXPECT_FALSE(button(w, bkSequence, TBrowserButton::New)->isEnabled());
    EXPECT_FALSE(WorkspaceRunsCommand(Cmd::NewSequence));

    {
        TScopedWindowFactory editor(bkSequence, TWindowRole::Editor, recorder(bkSequence, TWindowRole::Editor));
        // The items are brought up to date when the menu pops up, so the handler has to run again
        // after the registration changed.
        w->pmPropertiesPopup();
        EXPECT_TRUE(item(w, "NewSequence1")->isEnabled());
        EXPECT_TRUE(item(w, "EditSequence1")->isEnabled());
        // Duplicate is a role of its own: registering an editor must not enable it.
        EXPECT_FALSE(item(w, "DuplicateSequence1")->isEnabled());
        EXPECT_TRUE(button(w, bkSequence, TBrowserButton::New)->isEnabled());
        EXPECT_TRUE(button(w, bkSequence, TBrowserButton::Edit)->isEnabled());
        EXPECT_TRUE(WorkspaceRunsCommand(Cmd::NewSequence));

        // The main window's New Object command opens a new one.
        TNewSchemaCommands commands(*w);
        EXPECT_TRUE(RunWorkspaceCommand(Cmd::NewSequence, commands));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().target.mode, EditorModeNew);
        EXPECT_TRUE(opened.first().target.name.isEmpty());
        EXPECT_EQ(opened.first().target.schema, S);
    }
    // The inner factory went out of scope, which put the null one back, so the command is
    // unavailable again.
    EXPECT_FALSE(WorkspaceRunsCommand(Cmd::NewSequence));
}

// The steps share one workspace and one counter, so their order matters: the check editor leaves
// the counter alone, the trigger then gets 1 and the sequence 2. Moving or adding an opening
// changes the expected tags.
TEST_F(EditorOpeners, EditWarnsWithoutARowAndHandsTheRowsObjectOver)
{
    TScopedWindowFactory checks(bkCheck, TWindowRole::Editor, recorder(bkCheck, TWindowRole::Editor));
    TScopedWindowFactory triggers(bkTrigger, TWindowRole::Editor, recorder(bkTrigger, TWindowRole::Editor));
    TScopedWindowFactory functions(bkFunction, TWindowRole::Editor, recorder(bkFunction, TWindowRole::Editor));
    TScopedWindowFactory sequences(bkSequence, TWindowRole::Editor, recorder(bkSequence, TWindowRole::Editor));
    TScopedWindowFactory rules(bkRule, TWindowRole::Editor, recorder(bkRule, TWindowRole::Editor));
    TFnewSchema* w = open();
    ASSERT_TRUE(w);

    // An empty list: the warning, and no window.
    Workbench::showPage(w, bkRule);
    // The expected prompt is queued first because trigger() runs the warning before it returns.
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a rule to edit!"));
    item(w, "EditRule1")->trigger();
    EXPECT_TRUE(opened.isEmpty());

    // Two tables hold a "chk_x": the row's own table comes along.
    TBrowserPage* page = Workbench::showPage(w, bkCheck);
    // The row is looked up by its table, since both rows are called chk_x. indexOf gives -1 when
    // there is no match, and the assertion below stops the test there.
    const int bRow = int(page->rows().column(QStringLiteral("table_name")).indexOf(QStringLiteral("b")));
    ASSERT_GE(bRow, 0);
    Workbench::selectRow(page, bRow);
    item(w, "EditCheck1")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last().target.name, QStringLiteral("chk_x"));
    EXPECT_EQ(opened.last().target.table, QStringLiteral("b"));
    EXPECT_EQ(opened.last().target.mode, EditorModeEdit);
    EXPECT_EQ(opened.last().tag, 0);

    // The numbered kinds count 1, 2...; the check editor took no number.
    page = Workbench::showPage(w, bkTrigger);
    Workbench::selectRow(page, QStringLiteral("audit"));
    button(w, bkTrigger, TBrowserButton::Edit)->trigger();
    EXPECT_EQ(opened.last().target.table, QStringLiteral("b"));
    EXPECT_EQ(opened.last().tag, 1);
    page = Workbench::showPage(w, bkSequence);
    Workbench::selectRow(page, QStringLiteral("s1"));
    // Emits the page's open signal directly, so this step covers what the workspace does with it
    // and not the grid's mouse handling.
    emit page->openRequested();
    EXPECT_EQ(opened.last().kind, bkSequence);
    EXPECT_EQ(opened.last().target.name, QStringLiteral("s1"));
    EXPECT_EQ(opened.last().tag, 2);

    // Each overload is its own row: the function comes with the row's oid.
    page = Workbench::showPage(w, bkFunction);
    ASSERT_EQ(page->rows().rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        Workbench::selectRow(page, row);
        item(w, "EditFunction1")->trigger();
        EXPECT_EQ(opened.last().target.objectOid, page->rows().value(row, QStringLiteral("function_oid")).toUInt());
        EXPECT_FALSE(opened.last().target.readOnly);
    }
    // The last two records come from rows 1 and 0. Comparing them proves that the overloads really
    // have different oids, which the comparison inside the loop would not show.
    EXPECT_NE(opened.at(opened.size() - 1).target.objectOid, opened.at(opened.size() - 2).target.objectOid);
}

TEST_F(EditorOpeners, RenameAndDuplicateOpenTheirDialogs)
{
    TScopedWindowFactory rename(bkTrigger, TWindowRole::Rename, recorder(bkTrigger, TWindowRole::Rename));
    TScopedWindowFactory duplicate(bkFunction, TWindowRole::Duplicate, recorder(bkFunction, TWindowRole::Duplicate));
    TScopedWindowFactory noViewRename(bkView, TWindowRole::Rename, nullptr);
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    Workbench::showPage(w, bkTrigger);
    w->pmPropertiesPopup();
    EXPECT_TRUE(item(w, "RenameTrigger1")->isEnabled());
    EXPECT_FALSE(item(w, "RenameView1")->isEnabled());
    // No row is selected here by the test; audit is the only trigger in the schema.
    item(w, "RenameTrigger1")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last().role, TWindowRole::Rename);
    EXPECT_EQ(opened.last().target.name, QStringLiteral("audit"));
    EXPECT_EQ(opened.last().target.table, QStringLiteral("b"));
    // The prefix goes in front of the raw name, so the value is backup_Open "Ers" without
    // identifier quoting.
    EXPECT_EQ(opened.last().target.backupSchema, QStringLiteral("backup_") + S);
    EXPECT_FALSE(opened.last().target.codeControl);

    TBrowserPage* page = Workbench::showPage(w, bkFunction);
    // The second row is used, so an opener that took the first row regardless would hand over the
    // wrong oid.
    Workbench::selectRow(page, 1);
    item(w, "DuplicateFunction1")->trigger();
    EXPECT_EQ(opened.last().role, TWindowRole::Duplicate);
    EXPECT_EQ(opened.last().target.objectOid, page->rows().value(1, QStringLiteral("function_oid")).toUInt());
}

TEST_F(EditorOpeners, F4OpensTheObjectUnderTheCaret)
{
    TScopedWindowFactory tables(bkTable, TWindowRole::Editor, recorder(bkTable, TWindowRole::Editor));
    TScopedWindowFactory checks(bkCheck, TWindowRole::Editor, recorder(bkCheck, TWindowRole::Editor));
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    QsciScintilla* editor = w->SqlTabs->CurrentTab()->editor;
    editor->setText(QStringLiteral("select * from ") + quoteIdent(S) + QStringLiteral(".a where x;\nnothing_here"));
    // "select * from " is 14 characters long, so column 17 lies inside the quoted schema name, not
    // on the table. F4 must read the whole qualified name around the caret to arrive at table a.
    editor->setCursorPosition(0, 17);
    // Only the release is sent, because the editor acts on F4 when the key comes up.
    QTest::keyRelease(editor, Qt::Key_F4);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last().kind, bkTable);
    EXPECT_EQ(opened.last().target.name, QStringLiteral("a"));
    EXPECT_EQ(opened.last().target.mode, EditorModeEdit);

    editor->setCursorPosition(1, 3);
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Object not found!"));
    QTest::keyRelease(editor, Qt::Key_F4);
    EXPECT_EQ(opened.size(), 1);

    // A check found on its table opens with that table.
    w->OpenObjectByName(QStringLiteral("check"), QStringLiteral("chk_x"), QStringLiteral("b"));
    EXPECT_EQ(opened.last().target.table, QStringLiteral("b"));
}

// Uses the example editor instead of a recording window, because closing has to meet an editor
// with pending changes that can refuse.
TEST_F(EditorOpeners, EditorsCloseWithTheirWorkspace)
{
    TScopedWindowFactory schemas(bkSchema, TWindowRole::Editor, ExampleSchemaFactory());
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    TBrowserPage* page = Workbench::showPage(w, bkSchema);
    Workbench::selectRow(page, S);
    item(w, "EditSchema1")->trigger();
    // The open editor is found by its registered class name, which differs from its C++ type. The
    // QPointer turns null when the editor is destroyed, and the last check waits for that.
    QPointer<TFexampleSchema> editor = dynamic_cast<TFexampleSchema*>(ClassGlobal(QStringLiteral("TFschema")));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->edtName->text(), S);
    // An edited field is what makes the editor ask on closing.
    editor->smDescription->setText(QStringLiteral("pending"));

    // The editor asks first; Cancel keeps both windows.
    QPointer<TFnewSchema> workspace = w;
    m_prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::Cancel);
    EXPECT_FALSE(w->closeWindow());
    EXPECT_TRUE(editor);
    EXPECT_TRUE(workspace);

    m_prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::No);
    EXPECT_TRUE(w->closeWindow());
    // The editor may be deleted only once events are processed, so the test waits instead of
    // checking at once.
    EXPECT_TRUE(waitUntil([&] { return !editor; }));
}
