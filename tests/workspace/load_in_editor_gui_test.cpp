// Load in Editor from the browser's popup: a new SQL tab captioned with the object's name holding
// the object's DDL, the overload or table of the selected row, and a load that fails.
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uLoadInEditor.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

// This sits in the global namespace, where QString lives, because googletest finds PrintTo by
// argument-dependent lookup. Inside the unnamed namespace below it would be missed, and a failed
// comparison would not print the text in readable form.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString S = QStringLiteral("lie");

class LoadInEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The objects are ambiguous by name: f exists for integer and for text, and same_name is a
        // check on both items and other. The comment on unsendable holds characters that LATIN1
        // has no codes for, and nextval gives the sequence a current value.
        PgTestDatabase::instance().execSuper(QStringLiteral(R"(
create schema lie;
create table lie.items (id serial primary key, code varchar(20) not null);
comment on table lie.items is 'items';
create table lie.unsendable (a int);
comment on table lie.unsendable is '漢字';
create table lie.other (id int, constraint same_name check (id > 0));
alter table lie.items add constraint same_name check (id > 0);
create function lie.f(a integer) returns integer language sql as 'select a';
create function lie.f(a text) returns text language sql as 'select a';
create sequence lie.locked;
select nextval('lie.locked');
)"));
        // The ordinary login sees the schema but may not read the sequence.
        PgTestDatabase::instance().grantUsage(S);
        PgTestDatabase::instance().execSuper(QStringLiteral("REVOKE ALL ON SEQUENCE lie.locked FROM %1")
                                                 .arg(quoteIdent(PgTestServer::get().user)));
    }
    // The flag is global and the sequence test turns it on, so it is put back before each test.
    void SetUp() override { sql_assistant = false; }

    TFnewSchema* open() { return m_bench.openShown(Workbench::superDetails(S)); }
    // Chooses "Load in Editor" in the lists' popup menu.
    static void loadInEditor(TFnewSchema* w)
    {
        auto* item = w->pmProperties->findChild<QAction*>(QStringLiteral("LoadinEditor1"));
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }
    static QString expected(const TDdlObject& object)
    {
        // A connection of its own, as superuser, keeps the reference text independent of the
        // window's session, whose encoding or rights a test may have changed.
        PgConnection c = PgTestDatabase::instance().connectSuper();
        return LoadObjectDdl(c, TDdlContext(S), object);
    }

    // Declared before m_bench, so it is destroyed after it and can still answer a prompt raised
    // while the workbench is torn down.
    ScriptedPrompts m_prompts;
    Workbench m_bench;
};

} // namespace

TEST_F(LoadInEditor, TheObjectsTextGoesIntoANewTabNamedAfterIt)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    TBrowserPage* tables = Workbench::showPage(w, bkTable);
    Workbench::selectRow(tables, QStringLiteral("items"));
    const int before = w->pcScript->count();
    loadInEditor(w);
    ASSERT_EQ(w->pcScript->count(), before + 1);
    // Tab indexes start at 0, so the old count is the index of the added tab: with one tab before,
    // the new one is at 1.
    EXPECT_EQ(w->pcScript->currentIndex(), before);
    EXPECT_EQ(w->pcScript->tabText(before), "items");
    const QString text = w->SqlTabs->CurrentTab()->editor->text();
    EXPECT_EQ(text, expected({QStringLiteral("table"), QStringLiteral("items"), {}, {}}));
    // A literal beside the comparison with expected(): it pins the quoting of both names and the
    // serial type of id, which a mistake shared by both texts would hide.
    EXPECT_TRUE(text.startsWith("create table \"lie\".\"items\" (\n  \"id\"  serial,")) << text.toStdString();
    EXPECT_TRUE(m_prompts.shown().isEmpty());
}

TEST_F(LoadInEditor, TheSelectedRowPicksTheOverloadAndTheTable)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    TBrowserPage* functions = Workbench::showPage(w, bkFunction);
    ASSERT_EQ(functions->rows().rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        Workbench::selectRow(functions, row);
        loadInEditor(w);
        // Both rows are called f, so the argument types read from the row are what tells them
        // apart. Taking them from the list keeps the test free of the row order.
        const QString types = functions->rows().value(row, QStringLiteral("argument_types_oids"));
        EXPECT_EQ(w->SqlTabs->CurrentTab()->editor->text(),
                  expected({QStringLiteral("function"), QStringLiteral("f"), {}, types}));
        // One header shows that the other overload did not come along.
        EXPECT_EQ(w->SqlTabs->CurrentTab()->editor->text().count("create or replace function"), 1);
    }

    TBrowserPage* checks = Workbench::showPage(w, bkCheck);
    ASSERT_EQ(checks->rows().rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        Workbench::selectRow(checks, row);
        loadInEditor(w);
        // Both checks bear the same name; the table in the row decides which alter table is
        // expected, items or other, in whatever order they are listed.
        const QString table = checks->rows().value(row, QStringLiteral("table_name"));
        EXPECT_TRUE(w->SqlTabs->CurrentTab()->editor->text().startsWith("alter table \"lie\".\"" + table + "\"\n"))
            << table.toStdString();
    }
}

TEST_F(LoadInEditor, ThePageShownGivesTheObjectThoughAnotherListMovedLast)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    Workbench::selectRow(Workbench::showPage(w, bkTable), QStringLiteral("items"));
    // The Functions list loads on its first showing and moves to its first row; back on the
    // Tables page, the row under the popup is the one still current there.
    Workbench::showPage(w, bkFunction);
    Workbench::showPage(w, bkTable);
    loadInEditor(w);
    EXPECT_EQ(w->pcScript->tabText(w->pcScript->currentIndex()), "items");
    EXPECT_EQ(w->SqlTabs->CurrentTab()->editor->text(), expected({QStringLiteral("table"), QStringLiteral("items"), {}, {}}));

    // A page with nothing listed loads nothing, whatever moved before.
    ASSERT_EQ(Workbench::showPage(w, bkDomain)->rows().rowCount(), 0);
    const int tabs = w->pcScript->count();
    loadInEditor(w);
    EXPECT_EQ(w->pcScript->count(), tabs);
}

TEST_F(LoadInEditor, AFailedLoadWarnsAndLeavesTheTab)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    TBrowserPage* tables = Workbench::showPage(w, bkTable);
    Workbench::selectRow(tables, QStringLiteral("unsendable"));
    // The table's description cannot be sent in LATIN1.
    w->zconexao().exec(QStringLiteral("set client_encoding to 'LATIN1'"));
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("LATIN1"));
    const int before = w->pcScript->count();
    loadInEditor(w);
    // The window goes on using this connection, so its encoding is put back before the checks.
    w->zconexao().exec(QStringLiteral("set client_encoding to 'UTF8'"));
    // A failure to read the text still adds the captioned, empty tab; an object that no longer
    // exists adds none.
    ASSERT_EQ(w->pcScript->count(), before + 1);
    EXPECT_EQ(w->pcScript->tabText(before), "unsendable");
    EXPECT_EQ(w->SqlTabs->CurrentTab()->editor->text(), "");
}

TEST_F(LoadInEditor, ASequenceTheLoginMayNotReadSaysSoInTheTextAndTheStatusBar)
{
    // Set before the window opens, so that selecting the row also fills the assistant pane. The
    // login is the ordinary one, whose right to the sequence was revoked.
    sql_assistant = true;
    TFnewSchema* w = m_bench.openShown(Workbench::userDetails(S));
    ASSERT_TRUE(w);
    TBrowserPage* sequences = Workbench::showPage(w, bkSequence);
    Workbench::selectRow(sequences, QStringLiteral("locked"));
    const QString reason = QStringLiteral("permission denied for sequence locked");
    auto* pane = w->findChild<QsciScintilla*>(QStringLiteral("dbSqlAssistantSequence"));
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->text().contains(QStringLiteral("-- The current value could not be read (%1)").arg(reason)))
        << pane->text().toStdString();
    EXPECT_EQ(w->statusPanel(0), reason);

    // Emptied so that the reason found there afterwards comes from the load in the editor and not
    // from the pane.
    w->setStatusPanel(0, QString());
    loadInEditor(w);
    const QString text = w->SqlTabs->CurrentTab()->editor->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("create sequence \"lie\".\"locked\""))) << text.toStdString();
    // With the value unread there is nothing to set, so a comment takes the place of a setval
    // call.
    EXPECT_FALSE(text.contains(QStringLiteral("setval")));
    EXPECT_TRUE(text.contains(QStringLiteral("-- The current value could not be read (%1)").arg(reason))) << text.toStdString();
    EXPECT_EQ(w->statusPanel(0), reason);
}

TEST_F(LoadInEditor, AnObjectDroppedSinceTheListWasReadIsNotFound)
{
    PgTestDatabase::instance().execSuper(QStringLiteral("create table lie.going (a int)"));
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    TBrowserPage* tables = Workbench::showPage(w, bkTable);
    Workbench::selectRow(tables, QStringLiteral("going"));
    // Dropped over another connection after the list was read: the row is still there to load
    // from, and the load has to notice that the table is gone.
    PgTestDatabase::instance().execSuper(QStringLiteral("drop table lie.going"));
    const int before = w->pcScript->count();
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Object not found!"));
    loadInEditor(w);
    EXPECT_EQ(w->pcScript->count(), before) << "no empty tab";
}
