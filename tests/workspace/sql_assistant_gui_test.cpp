// The SQL assistant panes of a workspace window: moving the selection of a list fills its pane,
// the setting turns them off, and a pane query that fails says so in the pane without a message
// box and without touching the user's open transaction.
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so this one has to stand in the global
// namespace, where QString lives. Moved into the unnamed namespace below it would no longer be
// picked up, and failure messages would lose the readable UTF-8 text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString S = QStringLiteral("asst");

class SqlAssistantPanes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite, so the tests share these objects and must leave them as they
        // are. PostgreSQL keeps trigger names unique per table and not per schema, which lets
        // a_insert exist on both items and lines. The characters in the comment on c_unsendable
        // have no place in LATIN1; the failing query test depends on that.
        PgTestDatabase::instance().execSuper(QStringLiteral(R"(
create schema asst;
create table asst.items (id int primary key, code varchar(20), amount numeric(10,2));
create table asst.lines (item int, note text);
create function asst.tf() returns trigger language plpgsql as 'begin return new; end';
create trigger a_insert before insert on asst.items for each row execute procedure asst.tf();
create trigger b_update after update on asst.items for each statement execute procedure asst.tf();
create trigger c_unsendable after delete on asst.lines for each row execute procedure asst.tf();
comment on trigger c_unsendable on asst.lines is '漢字';
create trigger a_insert after insert on asst.lines for each statement execute procedure asst.tf();
)"));
    }
    // The setting is a global that outlives a test, and one test turns it off. Setting it here,
    // before any window opens, keeps the tests independent of their order.
    void SetUp() override { sql_assistant = true; }

    TFnewSchema* open() { return m_bench.openShown(Workbench::superDetails(S)); }
    // Searches by object name through all descendants of the window. "<no pane>" also comes back
    // for the table and view panes, which are grids and not editors, and it stays distinct from
    // the empty text of a pane that was never filled.
    static QString paneText(TFnewSchema* w, const char* pane)
    {
        auto* memo = w->findChild<QsciScintilla*>(QString::fromLatin1(pane));
        return memo ? memo->text() : QStringLiteral("<no pane>");
    }

    // Members are destroyed in reverse order, so the bench and its windows go while the scripted
    // prompts still exist.
    ScriptedPrompts m_prompts;
    Workbench m_bench;
};

} // namespace

TEST_F(SqlAssistantPanes, EveryPageHasItsPaneInItsHost)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    // Indexed by the value of TBrowserKind, so the names must follow the order of the enum. A new
    // kind without a name here would leave a null pointer in the last slot.
    const char* const panes[BrowserKindCount] = {
        "dbSqlAssistantTable", "dbSqlAssistantView", "dbSqlAssistantTrigger", "dbSqlAssistantTgFunction",
        "dbSqlAssistantFunction", "dbSqlAssistantPK", "dbSqlAssistantFK", "dbSqlAssistantIndex",
        "dbSqlAssistantCheck", "dbSqlAssistantRule", "dbSqlAssistantDomain", "dbSqlAssistantSequence",
        "dbSqlAssistantCompType", "dbSqlAssistantRole", "dbSqlAssistantSchema", "dbSqlAssistantLanguage",
        "dbSqlAssistantUser"};
    for (int k = 0; k < BrowserKindCount; ++k) {
        QWidget* host = w->browserPage(TBrowserKind(k))->assistantHost();
        // The search starts at the page's own host and not at the window, so a pane built into the
        // wrong page is not found.
        QWidget* pane = host->findChild<QWidget*>(QString::fromLatin1(panes[k]));
        ASSERT_TRUE(pane) << panes[k];
        // Tables and views list their columns in a grid; the remaining kinds show SQL text in an
        // editor that must be read-only.
        if (k == bkTable || k == bkView) {
            auto* grid = qobject_cast<QTableView*>(pane);
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->model()->objectName(), k == bkTable ? "cdsTableFieldAss" : "cdsViewFieldAss");
        } else {
            auto* memo = qobject_cast<QsciScintilla*>(pane);
            ASSERT_TRUE(memo) << panes[k];
            EXPECT_TRUE(memo->isReadOnly());
        }
    }
}

TEST_F(SqlAssistantPanes, MovingTheSelectionFillsThePane)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    TBrowserPage* triggers = Workbench::showPage(w, bkTrigger);
    // The list's first row is shown once the list is full.
    EXPECT_TRUE(paneText(w, "dbSqlAssistantTrigger").startsWith("create trigger \"a_insert\" before insert\n"));
    Workbench::selectRow(triggers, QStringLiteral("b_update"));
    EXPECT_EQ(paneText(w, "dbSqlAssistantTrigger"),
              "create trigger \"b_update\" after update\n on \"asst\".\"items\" for statement\n"
              "execute procedure \"asst\".\"tf\"();");

    // Scrolled to the right by the user, the pane shows the next row's text from its start.
    auto* pane = w->findChild<QsciScintilla*>(QStringLiteral("dbSqlAssistantTrigger"));
    // The horizontal scroll offset, in pixels, is state of the view and not of its text, so it is
    // set and read back separately from the text checks.
    pane->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 120UL);
    Workbench::selectRow(triggers, QStringLiteral("c_unsendable"));
    EXPECT_EQ(pane->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);

    // Two tables have a trigger of that name: the row's own table is shown.
    for (const QString& table : {QStringLiteral("lines"), QStringLiteral("items")}) {
        // Looks for the row by trigger and table name together, because the name alone fits two
        // rows. Taking lines before items makes the second pass move between two triggers that
        // differ only in their table.
        int row = 0;
        while (row < triggers->rows().rowCount()
               && (triggers->rows().value(row, QStringLiteral("trigger_name")) != QLatin1String("a_insert")
                   || triggers->rows().value(row, QStringLiteral("table_name")) != table))
            ++row;
        Workbench::selectRow(triggers, row);
        EXPECT_TRUE(paneText(w, "dbSqlAssistantTrigger").contains(" on \"asst\".\"" + table + "\" for "))
            << paneText(w, "dbSqlAssistantTrigger").toStdString();
    }

    TBrowserPage* tables = Workbench::showPage(w, bkTable);
    Workbench::selectRow(tables, QStringLiteral("items"));
    // The model is fetched once and read again after the next selection, so the pane has to refill
    // this same model and not swap in another. Column 0 holds the name and column 1 the type as
    // PostgreSQL spells it: varchar(20) reads back as character varying(20).
    const QAbstractItemModel* columns = w->findChild<QTableView*>(QStringLiteral("dbSqlAssistantTable"))->model();
    ASSERT_EQ(columns->rowCount(), 3);
    EXPECT_EQ(columns->index(1, 0).data().toString(), "code");
    EXPECT_EQ(columns->index(1, 1).data().toString(), "character varying(20)");
    Workbench::selectRow(tables, QStringLiteral("lines"));
    // Going from the three columns of items to the two of lines shows that the rows are replaced
    // and not added to.
    EXPECT_EQ(columns->rowCount(), 2);
    EXPECT_EQ(columns->index(0, 0).data().toString(), "item");
}

TEST_F(SqlAssistantPanes, WithTheSettingOffThePanesAreHiddenAndLeftAlone)
{
    // Has to come after SetUp and before open(), so that the window is built with the setting
    // already off.
    sql_assistant = false;
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    TBrowserPage* triggers = Workbench::showPage(w, bkTrigger);
    // isHidden() asks about the host itself, while isVisible() would also be false just because a
    // parent is not shown.
    EXPECT_TRUE(triggers->assistantHost()->isHidden());
    Workbench::selectRow(triggers, QStringLiteral("b_update"));
    EXPECT_EQ(paneText(w, "dbSqlAssistantTrigger"), "");
    // Turned on again (View > SQL Assistant), the pane shows the current row.
    sql_assistant = true;
    // No row is selected again here: the layout call itself has to load b_update, chosen while the
    // panes were off.
    w->ApplyPaneLayout();
    EXPECT_FALSE(triggers->assistantHost()->isHidden());
    EXPECT_TRUE(paneText(w, "dbSqlAssistantTrigger").startsWith("create trigger \"b_update\""));
}

TEST_F(SqlAssistantPanes, AFailingPaneQueryShowsItsErrorAndKeepsTheTransaction)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    PgConnection& c = w->zconexao();
    // With auto-commit off the insert opens a transaction and leaves it open, standing for the
    // user's uncommitted work on the window's connection.
    c.setAutoCommit(false);
    c.exec(QStringLiteral("insert into asst.lines values (1, 'pending')"));
    ASSERT_TRUE(c.inTransaction());
    TBrowserPage* triggers = Workbench::showPage(w, bkTrigger);
    // The description of this trigger cannot be sent in LATIN1: its pane query fails.
    c.exec(QStringLiteral("set client_encoding to 'LATIN1'"));
    Workbench::selectRow(triggers, QStringLiteral("c_unsendable"));
    // Restored before anything else is read. PostgreSQL refuses even a SET in an aborted
    // transaction, so this line too needs the pane's failure to have been contained.
    c.exec(QStringLiteral("set client_encoding to 'UTF8'"));
    EXPECT_TRUE(paneText(w, "dbSqlAssistantTrigger").startsWith("-- ")) << paneText(w, "dbSqlAssistantTrigger").toStdString();
    EXPECT_TRUE(m_prompts.shown().isEmpty());
    EXPECT_TRUE(c.inTransaction());
    // An error normally aborts the whole PostgreSQL transaction. Being open and not failed, with
    // the pending row still counted below, means the pane's error did not reach the user's work.
    EXPECT_FALSE(c.transactionFailed());
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from asst.lines where note = 'pending'")).value(0, 0), "1");
    // The next row is shown again.
    Workbench::selectRow(triggers, QStringLiteral("a_insert"));
    EXPECT_TRUE(paneText(w, "dbSqlAssistantTrigger").startsWith("create trigger \"a_insert\""));
    // Takes the pending row back, so the shared lines table stays empty for other tests.
    c.rollback();
}
