// The workspace's object statements offscreen: Delete on selected rows, the questions, the apply
// dialog, the reload, and what a failure leaves of the work pending in the window.
#include "common/uEditorKinds.h"
#include "editors/uChangingMetadata.h"
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// Readable failures for a row's identity.
void PrintTo(const TBrowserRowKey& key, std::ostream* out)
{
    *out << key.table.toStdString() << '.' << key.name.toStdString() << " oid " << key.oid
         << (key.temporary ? " temporary" : "");
}

namespace {

// One database instance serves the whole program, so whatever a test leaves outside its own schema
// is still there for the next test.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// A role that cannot log in, for the Roles list, cluster-wide: named after this program.
QString roleName()
{
    // The process id keeps two runs against the same server from colliding, and computing the name
    // on each call gives setup, teardown and the case table the same role.
    return QStringLiteral("act_role_%1").arg(QCoreApplication::applicationPid());
}

// Each test gets a fresh schema holding one or more objects of every kind it needs, and a window
// opened on it. A test shows a page, selects rows, queues the expected question and the dialog
// answer, and only then triggers the action.
class ObjectActions : public testing::Test
{
protected:
    // The role is created once for the suite because it belongs to no schema: the cascade in
    // TearDown would not remove it.
    static void SetUpTestSuite() { db().execSuper(QStringLiteral("create role %1 nologin").arg(roleName())); }
    static void TearDownTestSuite() { db().execSuper(QStringLiteral("drop role if exists %1").arg(roleName())); }
    void SetUp() override
    {
        static int counter = 0;
        // The name holds capitals, a space and double quotes, as in Act "1", so a statement that
        // forgets to quote the schema fails at once. The counter gives each test its own name.
        schema = QStringLiteral("Act \"%1\"").arg(++counter);
        // arg() replaces every %1 with the quoted schema name. Some objects are chosen for their
        // conflicts: uses_b blocks a plain drop of b, f exists with two signatures, and same_check
        // sits on both k and k2. Table t starts with one committed row.
        db().execSuper(QStringLiteral(R"(
create schema %1;
create table %1.a (i int); create table %1.b (i int); create table %1.c (i int);
create view %1.uses_b as select * from %1.b;
create table %1.t (i int);
create function %1.tg() returns trigger language plpgsql as 'begin return new; end';
create trigger "MyTrig" before insert on %1.t for each row execute function %1.tg();
create function %1.f(integer) returns int language sql as 'select 1';
create function %1.f(text) returns int language sql as 'select 2';
insert into %1.t values (1);
create table %1.k (id int constraint k_pkey primary key, ref int constraint k_ref_fk references %1.k (id),
  v int constraint same_check check (v > 0));
create table %1.k2 (v int constraint same_check check (v > 0));
create index k_v_idx on %1.k (v);
create rule r_ins as on insert to %1.k2 do also notify k2;
create domain %1.dom as int;
create sequence %1.seq;
create type %1.ct as (x int);
)").arg(quoteIdent(schema)));
        // Both options are set before the window opens, so that every test starts it with the same
        // settings.
        sql_assistant = false;
        GeneralOptions.search_path = false;
        w = bench.openShown(Workbench::superDetails(schema));
        ASSERT_TRUE(w);
    }
    void TearDown() override
    {
        // The rollback comes first: a test may leave a transaction open in the window, and its
        // locks, such as those of a pending insert into t, would keep the drop of the schema
        // waiting.
        w->zconexao().rollback();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }

    // Selects the named rows in the order given and leaves the last one current. A name that
    // occurs twice resolves to its first row. A missing name ends only this helper, since a fatal
    // assertion returns from the function it stands in.
    static void select(TBrowserPage* page, const QStringList& names)
    {
        QItemSelectionModel* selection = page->grid()->selectionModel();
        selection->clearSelection();
        const QStringList all = page->rows().column(page->def().nameField);
        const int column = page->def().mark != TBrowserMark::None ? 1 : 0;
        for (const QString& name : names) {
            const int row = int(all.indexOf(name));
            ASSERT_GE(row, 0) << name.toStdString();
            // Select without Clear adds the row to those already chosen, and Rows extends the
            // single index to the full row.
            selection->select(page->grid()->model()->index(row, column),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // NoUpdate moves the current index without touching the selection built so far.
            selection->setCurrentIndex(page->grid()->model()->index(row, column), QItemSelectionModel::NoUpdate);
        }
    }
    // Reads through a second connection, so it sees committed work only. The relkind filter keeps
    // tables and views and leaves out indexes, the sequence and the composite type.
    QStringList relations() const
    {
        PgConnection other = db().connectSuper();
        return other
            .query(QStringLiteral("select relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                  "where n.nspname = :s and relkind in ('r', 'v') order by relname"),
                   {{QStringLiteral("s"), schema}})
            .column(0);
    }
    // Shows the apply dialog's script, then presses its button.
    void onApply(const char* button, QString* script = nullptr)
    {
        // Has to be armed before the action that opens the dialog, because the tests read the
        // result as soon as that action returns. The script is copied before the click, while the
        // dialog is still up. The pointer is captured as it is, so the caller's string must live
        // until then.
        whenModal([=](QWidget* modal) {
            if (script)
                *script = modal->findChild<QsciScintilla*>(QStringLiteral("meScript"))->text();
            modal->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
    }
    // The items are looked up by object name in one popup shared by the pages. Reindex1, for
    // example, asks about a table, a primary key or an index depending on the page, so the right
    // page must be shown first.
    QAction* item(const char* name) { return w->pmProperties->findChild<QAction*>(QString::fromLatin1(name)); }

    QString schema;
    // Declared before bench, so it is destroyed after it.
    ScriptedPrompts prompts;
    Workbench bench;
    TFnewSchema* w = nullptr;
};

} // namespace

TEST_F(ObjectActions, DeleteOnTwoRowsAsksOnceAppliesAndReloads)
{
    TBrowserPage* page = Workbench::showPage(w, bkTable);
    // No view depends on a or c, so both can be dropped without cascade.
    select(page, {QStringLiteral("a"), QStringLiteral("c")});
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Drop selected tables?"));
    QString script;
    onApply("btnCommit", &script);
    QTest::keyClick(page->grid(), Qt::Key_Delete);
    // One statement per row in a single script, each ended by a carriage return, and no cascade.
    EXPECT_EQ(script, QStringLiteral("drop table %1;\rdrop table %2;\r")
                          .arg(quoteQualified(schema, "a"), quoteQualified(schema, "c")));
    EXPECT_EQ(relations(), QStringList({"b", "k", "k2", "t", "uses_b"}));
    // The first check reads the server, this one the window's own list, which shows the drop only
    // if it was reloaded.
    EXPECT_EQ(page->rows().column(QStringLiteral("tablename")), QStringList({"b", "k", "k2", "t"}));
}

TEST_F(ObjectActions, AFailureMidwayDropsNothingAndKeepsThePendingInsert)
{
    // Runs on the window's own connection and stays uncommitted: this is the pending work that the
    // failing script must not lose.
    w->zconexao().exec(QStringLiteral("insert into %1 values (2)").arg(quoteQualified(schema, "t")));
    ASSERT_TRUE(w->zconexao().inTransaction());
    TBrowserPage* page = Workbench::showPage(w, bkTable);
    // The view uses_b makes the plain drop of b fail. It stands between a and c, so the drop of a
    // has already run when the error comes and has to be undone.
    select(page, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Drop selected tables?"));
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The work that was pending before it is kept"));
    onApply("btnCommit");
    item("DropTable1")->trigger();
    EXPECT_EQ(relations(), QStringList({"a", "b", "c", "k", "k2", "t", "uses_b"}));
    EXPECT_TRUE(w->zconexao().inTransaction());
    // The window sees two rows, the committed one from SetUp and its own pending insert.
    EXPECT_EQ(w->zconexao().query(QStringLiteral("select count(*) from %1").arg(quoteQualified(schema, "t"))).value(0, 0),
              QStringLiteral("2"));
    PgConnection other = db().connectSuper();
    // Another session still counts one row, so the insert was kept without being committed.
    EXPECT_EQ(other.query(QStringLiteral("select count(*) from %1").arg(quoteQualified(schema, "t"))).value(0, 0),
              QStringLiteral("1"));
}

// The first row's cascade takes the second (a view over the view): the script still commits.
TEST_F(ObjectActions, SeveralDroppedWithCascadeWhereOneTakesTheOther)
{
    db().execSuper(QStringLiteral("create view %1.over_b as select * from %1.uses_b").arg(quoteIdent(schema)));
    TBrowserPage* page = Workbench::showPage(w, bkView);
    // over_b was created behind the window's back, so the list is reloaded before its row can be
    // selected.
    w->ReloadBrowserPage(bkView);
    select(page, {QStringLiteral("uses_b"), QStringLiteral("over_b")});
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Drop selected views?"));
    QString script;
    onApply("btnCommit", &script);
    item("DropViewCascade1")->trigger();
    // "if exists" is what lets the script finish: the cascade on uses_b also removes over_b, and a
    // later plain drop of over_b would raise an error.
    EXPECT_TRUE(script.startsWith(QStringLiteral("drop view if exists %1 cascade;").arg(quoteQualified(schema, "uses_b"))))
        << script.toStdString();
    EXPECT_EQ(relations(), QStringList({"a", "b", "c", "k", "k2", "t"}));
}

TEST_F(ObjectActions, NoToTheQuestionOpensNothing)
{
    TBrowserPage* page = Workbench::showPage(w, bkTable);
    select(page, {QStringLiteral("a")});
    // A single row is asked about by name, while several rows share the "selected tables" wording.
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Drop table a?"), Prompts::No);
    item("DropTableCascade1")->trigger();
    // No dialog answer is armed here, and the null pointer shows that no apply dialog was left
    // open.
    EXPECT_FALSE(FchangingMetadata);
    EXPECT_EQ(relations(), QStringList({"a", "b", "c", "k", "k2", "t", "uses_b"}));
}

TEST_F(ObjectActions, TriggerStateReindexTruncateAndAnOverload)
{
    TBrowserPage* triggers = Workbench::showPage(w, bkTrigger);
    Workbench::selectRow(triggers, QStringLiteral("MyTrig"));
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Disable trigger MyTrig?"));
    onApply("btnCommit");
    item("DisableTrigger1")->trigger();
    // The value is read from the reloaded list at its current row, so this also needs MyTrig to be
    // current again after the commit.
    EXPECT_EQ(triggers->rows().value(triggers->currentRow(), QStringLiteral("enabled")), QStringLiteral("false"));

    TBrowserPage* tables = Workbench::showPage(w, bkTable);
    Workbench::selectRow(tables, QStringLiteral("t"));
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Reindex table t?"));
    onApply("btnCommit");
    item("Reindex1")->trigger();
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Truncate table t?"));
    QString script;
    onApply("btnCommit", &script);
    item("TruncateTable1")->trigger();
    EXPECT_EQ(script, QStringLiteral("truncate table %1;\r").arg(quoteQualified(schema, "t")));

    TBrowserPage* functions = Workbench::showPage(w, bkFunction);
    // The schema holds three functions, but tg returns trigger and is listed on the bkTgFunction
    // page, which leaves the two overloads of f.
    ASSERT_EQ(functions->rows().rowCount(), 2);
    Workbench::selectRow(functions, 0);
    // Taken before the drop, since the reload replaces the rows. Both overloads are named f, so
    // only the arguments tell which one went.
    const QString dropped = functions->rows().value(0, QStringLiteral("identity_arguments"));
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Are you sure to drop function f?"));
    onApply("btnCommit");
    item("DropFunction1")->trigger();
    ASSERT_EQ(functions->rows().rowCount(), 1);
    EXPECT_NE(functions->rows().value(0, QStringLiteral("identity_arguments")), dropped);
}

// Every tool button that runs an object statement asks what its popup item asks and hands the
// apply dialog the same script, on the same rows, and reloads the same list afterwards.
TEST_F(ObjectActions, ToolButtonsDoWhatTheirItemsDo)
{
    struct Case
    {
        TBrowserKind kind;
        const char* button;
        const char* item;
        QStringList rows; // selected, in this order
        QString question;
    };
    const QString user = PgTestServer::get().superUser;
    // Tables appear with one row and with two, to cover both wordings of the question. For f and
    // same_check, which occur twice, select() takes the first row.
    const QList<Case> cases = {
        {bkTable, "tbTableDelete", "DropTable1", {"a"}, "Drop table a?"},
        {bkTable, "tbTableDelete", "DropTable1", {"a", "c"}, "Drop selected tables?"},
        {bkTable, "tbReindexTable", "Reindex1", {"t"}, "Reindex table t?"},
        {bkView, "tbDropView", "DropView1", {"uses_b"}, "Drop view uses_b?"},
        {bkTrigger, "tbDropTrigger", "DropTrigger1", {"MyTrig"}, "Drop trigger MyTrig?"},
        {bkTrigger, "tbEnableTrigger", "EnableTrigger1", {"MyTrig"}, "Enable trigger MyTrig?"},
        {bkTrigger, "tbDisableTrigger", "DisableTrigger1", {"MyTrig"}, "Disable trigger MyTrig?"},
        {bkTgFunction, "tbDropTriggerFunction", "DropTriggerFunction1", {"tg"}, "Drop trigger function tg?"},
        {bkFunction, "tbDropFunction", "DropFunction1", {"f"}, "Are you sure to drop function f?"},
        {bkPrimaryKey, "tbDropPK", "DropPrimaryKey1", {"k_pkey"}, "Drop primary key k_pkey?"},
        {bkPrimaryKey, "tbReindexPK", "Reindex1", {"k_pkey"}, "Reindex index k_pkey?"},
        {bkForeignKey, "tbDropFK", "DropForeignKey1", {"k_ref_fk"}, "Drop foreign key k_ref_fk?"},
        {bkIndex, "tbDropIndex", "DropIndex1", {"k_v_idx"}, "Drop index k_v_idx?"},
        {bkIndex, "tbReindexIndex", "Reindex1", {"k_v_idx"}, "Reindex index k_v_idx?"},
        {bkCheck, "tbDropCheck", "DropCheck1", {"same_check"}, "Drop check same_check?"},
        {bkRule, "tbDropRule", "DropRule1", {"r_ins"}, "Drop rule r_ins?"},
        {bkDomain, "tbDropDomain", "DropDomain1", {"dom"}, "Drop domain dom?"},
        {bkSequence, "tbDropSequence", "DropSequence1", {"seq"}, "Drop sequence seq?"},
        {bkCompType, "tbDropCompTypes", "DropCompositeType1", {"ct"}, "Drop composite type ct?"},
        {bkRole, "tbDropRole", "DropRole1", {roleName()}, "Drop role " + roleName() + "?"},
        {bkUser, "tbDropUser", "DropUser1", {user}, "Drop user " + user + "?"},
        {bkSchema, "tbDropSchema", "DropSchema1", {schema}, "Drop schema " + schema + "?"},
        {bkLanguage, "tbDropLanguage", "DropLanguage1", {"plpgsql"}, "Drop language plpgsql?"},
    };
    QSignalSpy reloads(w, &TFnewSchema::listReloaded);
    // Runs the action on the case's rows, answers Yes and rolls the script back: nothing is
    // changed, so every case starts from the same objects.
    auto run = [&](const Case& c, const std::function<void()>& press, int* reloaded) {
        TBrowserPage* page = Workbench::showPage(w, c.kind);
        select(page, c.rows);
        prompts.expect(ScriptedPrompts::Question, c.question);
        QString script;
        onApply("btnRollback", &script);
        // Cleared after the page is shown and the rows are selected, so that only reloads caused
        // by the press are counted.
        reloads.clear();
        press();
        // A press that did nothing would leave its question in the queue.
        EXPECT_EQ(prompts.pending(), 0);
        *reloaded = int(reloads.count());
        return script;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TBrowserPage* page = Workbench::showPage(w, c.kind);
        auto* button = page->findChild<QToolButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(button);
        // A click on a disabled button is ignored, so this fails early with a clear cause.
        ASSERT_TRUE(button->isEnabled());
        int itemReloads = 0;
        int buttonReloads = 0;
        const QString fromItem = run(c, [&] { item(c.item)->trigger(); }, &itemReloads);
        const QString fromButton = run(c, [&] { QTest::mouseClick(button, Qt::LeftButton); }, &buttonReloads);
        // Without this check, two empty scripts would pass as equal.
        EXPECT_FALSE(fromItem.isEmpty());
        EXPECT_EQ(fromButton, fromItem);
        EXPECT_EQ(buttonReloads, itemReloads);
    }
    EXPECT_EQ(relations(), QStringList({"a", "b", "c", "k", "k2", "t", "uses_b"}));
}

// A commit from an editor reloads its list with the edited object still current, also where
// another object of the list has its name: the highlighted row and its preview name what the
// editor edits.
TEST_F(ObjectActions, AfterAnEditorsCommitTheListKeepsTheEditedObjectCurrent)
{
    for (const auto& [kind, name] : {std::pair{bkCheck, "same_check"}, std::pair{bkFunction, "f"}}) {
        SCOPED_TRACE(name);
        TBrowserPage* page = Workbench::showPage(w, kind);
        // Takes the last row of that name, and the next assertion makes sure an earlier one
        // exists. A reload that looked the object up by name alone would stop at the first and be
        // caught.
        const int row = int(page->rows().column(page->def().nameField).lastIndexOf(QString::fromLatin1(name)));
        ASSERT_GT(row, page->rows().column(page->def().nameField).indexOf(QString::fromLatin1(name)));
        // The key is saved rather than the row number, because the reload may move the row.
        const TBrowserRowKey edited = BrowserRowKey(kind, page->rows(), row);
        Workbench::selectRow(page, row);
        // The grid can take the keyboard focus only in the active window, and the Return key below
        // goes to whichever widget has the focus.
        QApplication::setActiveWindow(w->window());
        page->grid()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), page->grid());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget* editor = ClassGlobal(EditorKind(kind).editorClass);
        ASSERT_TRUE(editor);
        // The changed description gives the editor something to commit without altering the
        // object's name.
        editor->findChild<QsciScintilla*>(QStringLiteral("smDescription"))->setText(QStringLiteral("kept current"));
        // Created after the editor is open, so the count of one below belongs to the commit alone.
        QSignalSpy reloads(w, &TFnewSchema::listReloaded);
        onApply("btnCommit");
        editor->findChild<QPushButton*>(QStringLiteral("btnCompile"))->click();
        EXPECT_EQ(reloads.count(), 1);
        EXPECT_EQ(BrowserRowKey(kind, page->rows(), page->currentRow()), edited);
        // The selection must hold the current row and nothing else, or the highlight and the
        // current object would disagree.
        EXPECT_EQ(page->selectedRows(), QList<int>({page->currentRow()}));
        EXPECT_EQ(w->CurrentObject.name, QString::fromLatin1(name));
        editor->close();
    }
}
