// The browser pages of a workspace window on the fixture schema: their parts by name, what
// each lists as the superuser and as the ordinary role, loading on first showing, refresh,
// selection, marks, the popup menu, the filter dialog and a list query that fails.
#include "sql/browser_fixture.h"

#include "common/uEditorKinds.h"
#include "platform/pg/SqlTrace.h"
#include "common/uParametros.h"
#include "common/uRegistry.h"
#include "support/ModalHelper.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uFilter.h"
#include "workspace/uNewSchema.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Statements the window sends while something runs.
class StatementWatch
{
public:
    // Collecting starts with construction, so a watch made before open() also records what the
    // opening window sends.
    StatementWatch()
    {
        // The connection has no context object, so Qt will not cut it when the watch goes away.
        // The lambda holds this, which makes the stored handle the way to end it.
        m_link = QObject::connect(&SqlTrace::instance(), &SqlTrace::traced, [this](const SqlTraceEvent& e) {
            if (e.kind == SqlTraceEvent::Statement)
                m_statements << e.text;
        });
    }
    // Without the disconnect, a statement traced after the watch left scope would be appended to a
    // destroyed list.
    ~StatementWatch() { QObject::disconnect(m_link); }
    // Hands the collected statements over and leaves the list empty, so each call covers just the
    // span since the previous one. Tests also call it with the result ignored, to discard
    // statements they do not want counted.
    QStringList take() { return std::exchange(m_statements, {}); }

private:
    QMetaObject::Connection m_link;
    QStringList m_statements;
};

// The schema is created once and shared by the tests of the suite, while window and prompts are
// new for each test. A test that writes to the schema has to undo it, by a rollback or by using a
// temporary table.
class BrowserPages : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { browser_fixture::create(); }
    static void TearDownTestSuite() { browser_fixture::drop(); }
    // These settings are globals that outlive a test, so each one is put back to a known value
    // before a window is opened that may read it.
    void SetUp() override
    {
        FilterSettings = TFilterSettings{};
        FilterSettings.TriggerAllEvent = true;
        FilterSettings.RuleAllEvent = true;
        ObjectTabOrder = TObjectTabOrder{};
        LoadTabOrder(); // no key: the default order
        // Tests that count statements switch this off again before they call open(), since the
        // assistant sends statements of its own.
        sql_assistant = true;
    }

    // Opens and shows a window on the fixture schema. The result can be null, so callers assert it
    // before use.
    TFnewSchema* open(bool superuser = true)
    {
        TFnewSchema* w = m_bench.open(superuser ? Workbench::superDetails(browser_fixture::schema())
                                                : Workbench::userDetails(browser_fixture::schema()));
        // A null window is passed on rather than dereferenced, so the caller's ASSERT_TRUE reports
        // the failure.
        if (w)
            w->show();
        return w;
    }

    // Switching the current page is what triggers a page's first read. A page that was loaded
    // before is not read again, so later changes in the database need an explicit Load call.
    static void show(TFnewSchema* w, TBrowserKind kind) { w->pcBrowser->setCurrentWidget(w->browserPage(kind)); }
    // Whether any pixel the grid painted inside a cell passes the test.
    template<typename Test>
    static bool painted(TBrowserPage* page, int row, int column, Test test)
    {
        // The viewport is rendered to an image, and visualRect() uses the same viewport
        // coordinates. Clipping to the image keeps pixelColor() in range; a cell scrolled out of
        // view gives an empty rectangle, the loops do not run and the answer is false.
        QTableView* grid = page->grid();
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(page->store()->index(row, column)).intersected(image.rect());
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (test(image.pixelColor(x, y)))
                    return true;
        return false;
    }
    // Reads the names from the page's rows, not from the painted grid, and keeps their order, so
    // comparisons with it check the sorting as well.
    static QStringList listed(TFnewSchema* w, TBrowserKind kind)
    {
        TBrowserPage* page = w->browserPage(kind);
        return page->rows().column(page->def().nameField);
    }

    // Members are destroyed in reverse order: declared first, the prompts are still in place while
    // the workbench is torn down.
    ScriptedPrompts m_prompts;
    Workbench m_bench;
};

// Walks the kinds by number, which relies on TBrowserKind running from 0 to BrowserKindCount - 1
// and on BrowserSheets being in the same order.
TEST_F(BrowserPages, EveryPageHasItsPartsByName)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    for (int k = 0; k < BrowserKindCount; ++k) {
        const TBrowserPageDef& def = BrowserPageDef(TBrowserKind(k));
        // The same assertions run for each kind, so the store's name is added to a failure to tell
        // which page it came from.
        SCOPED_TRACE(def.store.toStdString());
        QWidget* sheet = w->browserSheet(QString::fromLatin1(BrowserSheets[k].name));
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->findChild<QToolBar*>(def.toolBar));
        // The grid and the assistant's host are then searched inside this splitter rather than in
        // the sheet, which checks the nesting along with the names.
        auto* splitter = sheet->findChild<QSplitter*>(def.splitter());
        ASSERT_TRUE(splitter);
        auto* grid = splitter->findChild<QTableView*>(def.grid());
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(grid->model()->objectName(), def.store);
        // The assistant's host under the list, empty, with a layout for its pane.
        auto* host = splitter->findChild<QWidget*>(def.assistantHost());
        ASSERT_TRUE(host);
        EXPECT_TRUE(qobject_cast<QVBoxLayout*>(host->layout()));
        // Index 1 is the second pane; the list has to stay at index 0 for the host to sit under
        // it.
        EXPECT_EQ(splitter->indexOf(host), 1);
        auto* count = sheet->findChild<QLabel*>(def.countPanel());
        ASSERT_TRUE(count);
        EXPECT_FALSE(count->isEnabled());
        for (const TBrowserButton& b : def.buttons) {
            auto* button = sheet->findChild<QToolButton*>(b.name);
            ASSERT_TRUE(button) << b.name.toStdString();
            EXPECT_EQ(button->toolTip(), b.hint);
            // New and Edit work once the kind's editor is built; the others always.
            const bool opener = b.role == TBrowserButton::New || b.role == TBrowserButton::Edit;
            // Other buttons, such as Refresh, pass on the first half. New and Edit depend on the
            // second: with no editor registered for the kind, works is false and the button must
            // be disabled.
            const bool works = !opener || WindowRegistered(TBrowserKind(k), TWindowRole::Editor);
            EXPECT_EQ(button->isEnabled(), works) << b.name.toStdString();
        }
    }
    // The main window's connection bar keeps its name to itself.
    EXPECT_EQ(w->window()->findChildren<QToolBar*>(QStringLiteral("tbSchema")).size(), 1);
}

// One set of expected lists serves both roles, so an ordinary role has to see the same names in
// the same order as the superuser.
TEST_F(BrowserPages, PagesListTheSchemaAsSuperuserAndAsOrdinaryRole)
{
    for (bool superuser : {true, false}) {
        SCOPED_TRACE(superuser ? "superuser" : "ordinary role");
        TFnewSchema* w = open(superuser);
        ASSERT_TRUE(w);
        // A temporary table belongs to the session that made it, so it is created through the
        // window's own connection.
        w->zconexao().exec(QStringLiteral("create temp table my_temp (id int)"));
        for (const browser_fixture::ExpectedList& e : browser_fixture::expectedLists()) {
            show(w, e.kind);
            if (e.kind == bkTable)
                w->LoadTables(); // the page was loaded before the temporary table existed
            EXPECT_EQ(listed(w, e.kind), e.names) << BrowserPageDef(e.kind).store.toStdString();
            EXPECT_EQ(w->browserPage(e.kind)->countPanel()->text(), BrowserCountText(int(e.names.size())));
        }
        show(w, bkRole);
        // Roles and users belong to the whole server, which may hold more than the fixture made,
        // so the test looks for one known name instead of comparing the full list.
        EXPECT_TRUE(listed(w, bkRole).contains(browser_fixture::roleName()));
        show(w, bkUser);
        EXPECT_TRUE(listed(w, bkUser).contains(PgTestServer::get().user));
        // The second pass opens its own window, with its own role and its own my_temp.
        w->closeWindow();
    }
}

// Counts the statements sent between two take() calls: one means the list was read, none means it
// was not.
TEST_F(BrowserPages, AListIsReadOnItsFirstShowingAndOnRefresh)
{
    sql_assistant = false; // only the lists' own reads are counted
    StatementWatch watch;
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    // Page 0 comes up loaded, the others empty.
    EXPECT_EQ(w->browserPage(bkTable)->countPanel()->text(), QStringLiteral("5 object(s)"));
    EXPECT_EQ(w->browserPage(bkView)->countPanel()->text(), QStringLiteral("0 object(s)"));
    EXPECT_EQ(w->ActiveBrowserPage, w->browserPage(bkTable));
    // Drops what was sent while the window opened, so the next count covers the View page's first
    // showing alone.
    watch.take();

    show(w, bkView);
    const QStringList first = watch.take();
    ASSERT_EQ(first.size(), 1);
    // The text is checked as well as the count, to be sure the single statement is the view list's
    // query.
    EXPECT_TRUE(first.first().contains(QLatin1String("viewname")));
    EXPECT_EQ(w->ActiveBrowserPage, w->browserPage(bkView));
    // Leaves the View page and comes back; neither page may send anything, as both are loaded by
    // now.
    show(w, bkTable);
    show(w, bkView);
    EXPECT_EQ(watch.take(), QStringList()) << "a page shown again is not read again";

    // F5 in the list and the Refresh button read it again.
    QTableView* grid = w->browserPage(bkView)->grid();
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(watch.take().size(), 1);
    w->browserSheet(QStringLiteral("tsView"))->findChild<QToolButton*>(QStringLiteral("tbViewRefresh"))->click();
    EXPECT_EQ(watch.take().size(), 1);

    // While a multi-object action walks the list, its reload does nothing.
    w->ReloadViewsAllowed = false;
    // With the flag off, LoadViews() has to return before it sends its query. The flag is raised
    // again afterwards, because it stays as set on the window.
    w->LoadViews();
    EXPECT_EQ(watch.take(), QStringList());
    w->ReloadViewsAllowed = true;

    // The filter's reload touches only the eleven filterable pages.
    show(w, bkSequence);
    // The first showing of the Sequence page has just read its list; that statement is discarded,
    // so anything counted next would come from ReloadActivePage().
    watch.take();
    w->ReloadActivePage();
    EXPECT_EQ(watch.take(), QStringList());
}

// Checks the marks twice, first as the data the store returns for each role and then as pixels in
// the rendered grid, since a correct store does not prove that the grid paints it.
TEST_F(BrowserPages, MarksShowTemporaryTablesAndDisabledTriggers)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    w->zconexao().exec(QStringLiteral("create temp table my_temp (id int)"));
    w->LoadTables();
    TBrowserListModel* tables = w->browserPage(bkTable)->store();
    ASSERT_EQ(tables->rowCount(), 6);
    // The five tables of the schema fill rows 0 to 4 and the temporary one comes last, so just row
    // 5 may carry an image.
    for (int r = 0; r < 6; ++r) {
        const bool temporary = r == 5;
        EXPECT_EQ(tables->data(tables->index(r, 0), Qt::DecorationRole).isValid(), temporary) << r;
        EXPECT_FALSE(tables->data(tables->index(r, 0), Qt::DisplayRole).isValid()) << "the mark column shows no letter";
    }

    show(w, bkTrigger);
    TBrowserListModel* triggers = w->browserPage(bkTrigger)->store();
    ASSERT_EQ(triggers->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < triggers->columnCount(); ++c) {
            const QVariant colour = triggers->data(triggers->index(r, c), Qt::ForegroundRole);
            // Both conditions must agree with the row in each column: the disabled trigger, row 2,
            // is red across its whole width and rows 0 and 1 have no red cell.
            EXPECT_EQ(colour.isValid() && colour.value<QColor>() == QColor(Qt::red), r == 2) << r << "," << c;
        }
    // Without code control no row carries a code-control image.
    EXPECT_FALSE(triggers->data(triggers->index(0, 0), Qt::DecorationRole).isValid());

    // The grid paints what the store says: the disabled trigger's name in red (it is not the
    // selected row), the others not; the temporary table's mark, and no mark on the others.
    const auto red = [](const QColor& c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    TBrowserPage* triggerPage = w->browserPage(bkTrigger);
    // Lets pending layout and paint events run, so that cell positions and contents are up to date
    // when the grid is grabbed.
    QApplication::processEvents();
    // Row 0 is left out because a load selects the first row, and selection colours would replace
    // the ones under test.
    for (int r = 1; r < 3; ++r)
        EXPECT_EQ(painted(triggerPage, r, 1, red), r == 2) << r;
    show(w, bkTable);
    TBrowserPage* tablePage = w->browserPage(bkTable);
    QApplication::processEvents();
    const QColor base = tablePage->grid()->palette().color(QPalette::Base);
    // Black, white and grey have saturation 0, so plain text and grid lines do not count as a
    // mark; a strong colour such as pure red has 255. The comparison with the base colour rules
    // out a tinted background.
    const auto marked = [base](const QColor& c) { return c.saturation() > 100 && c != base; };
    EXPECT_TRUE(painted(tablePage, 5, 0, marked));
    // Row 1 stands for the unmarked tables, since the highlight of the selected row 0 could itself
    // be saturated enough to pass.
    EXPECT_FALSE(painted(tablePage, 1, 0, marked));
}

// CurrentObject follows the selection, and a page's first load selects its first row. Showing a
// page for the first time is therefore enough to change it, without a click.
TEST_F(BrowserPages, TheRowSelectedLastIsTheCurrentObject)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->CurrentObject.name, QStringLiteral("Odd'Name")) << "a reload moves to the first row";
    EXPECT_EQ(w->CurrentObject.kind, QStringLiteral("table"));

    show(w, bkTrigger);
    QTableView* grid = w->browserPage(bkTrigger)->grid();
    // Item views receive mouse events on their viewport, and visualRect() is in its coordinates.
    // Column 1 holds the name, column 0 the mark.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 1)).center());
    EXPECT_EQ(w->CurrentObject.name, QStringLiteral("trg_orders_upd"));
    EXPECT_EQ(w->CurrentObject.kind, QStringLiteral("trigger"));
    EXPECT_EQ(w->CurrentObject.mark, QStringLiteral("N"));
    // Reads another field of the same row: a trigger's name alone does not say which table it
    // belongs to.
    EXPECT_EQ(w->browserPage(bkTrigger)->currentValue(QStringLiteral("table_name")), QStringLiteral("orders"));

    // Each entry gives the first name in the page's list and the word stored as the object's kind.
    // The composite type has to stay last, because the loop over the four other kinds expects its
    // name to remain.
    const struct
    {
        TBrowserKind kind;
        const char* name;
        const char* word;
    } cases[] = {
        {bkView, "Odd'View", "view"},
        {bkTgFunction, "audit_fn", "trigger_function"},
        {bkFunction, "add_one", "function"},
        {bkPrimaryKey, "Odd'Name_pkey", "primary_key"},
        {bkForeignKey, "orders_customer_fk", "foreign_key"},
        {bkIndex, "orders_code_key", "index"},
        {bkCheck, "measurement_v_check", "check"},
        {bkRule, "customer_view_ins", "rule"},
        {bkDomain, "Odd'Domain", "domain"},
        {bkSequence, "invoice_seq", "sequence"},
        {bkCompType, "address_t", "composite_type"},
    };
    for (const auto& c : cases) {
        show(w, c.kind);
        EXPECT_EQ(w->CurrentObject.name, QString::fromUtf8(c.name));
        EXPECT_EQ(w->CurrentObject.kind, QString::fromLatin1(c.word));
    }
    // Roles, Users, Schemas and Languages leave it alone.
    for (TBrowserKind kind : {bkRole, bkUser, bkSchema, bkLanguage}) {
        // These loads select a row too, so an unchanged name shows that the page's kind is taken
        // into account.
        show(w, kind);
        EXPECT_EQ(w->CurrentObject.name, QStringLiteral("address_t"));
    }
}

// Ctrl+A goes from the one row selected by the load to all five.
TEST_F(BrowserPages, CtrlASelectsEveryRow)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    QTableView* grid = w->browserPage(bkTable)->grid();
    EXPECT_EQ(w->browserPage(bkTable)->selectedRows().size(), 1);
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->browserPage(bkTable)->selectedRows().size(), 5);
    // Shift extends the selection from the current row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    // The plain click before this reduces the selection to row 1 and makes it the starting point;
    // Shift with row 3 then covers rows 1, 2 and 3.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      grid->visualRect(grid->model()->index(3, 1)).center());
    EXPECT_EQ(w->browserPage(bkTable)->selectedRows().size(), 3);
}

// What an item of the popup acts on exists: the object statements and Load in Editor always; New,
// Edit, Rename and Duplicate once the kind's window is registered; code control never yet.
static bool itemActs(TBrowserKind kind, const QString& text)
{
    // Texts matched in full, whatever the kind. The remaining rules go by the first word with its
    // trailing space, so "New " does not match a longer word that begins with New.
    static const QStringList always = {QStringLiteral("Load in Editor"), QStringLiteral("Enable Trigger"),
                                       QStringLiteral("Disable Trigger"), QStringLiteral("Reindex"),
                                       QStringLiteral("Truncate Table")};
    if (always.contains(text) || text.startsWith(QLatin1String("Drop ")))
        return true;
    if (text.startsWith(QLatin1String("New ")) || text.startsWith(QLatin1String("Edit ")))
        return WindowRegistered(kind, TWindowRole::Editor);
    if (text.startsWith(QLatin1String("Rename ")))
        return WindowRegistered(kind, TWindowRole::Rename);
    if (text.startsWith(QLatin1String("Duplicate ")))
        return WindowRegistered(kind, TWindowRole::Duplicate);
    // Any text no rule above recognises is expected to be disabled, so a new item that acts needs
    // a rule here.
    return false;
}

// Goes through the kinds and compares each popup with the page's own definition, both in what is
// shown and in what is enabled.
TEST_F(BrowserPages, ThePopupShowsThePagesItemsEnabledWhereTheyAct)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->pmProperties);
    for (int k = 0; k < BrowserKindCount; ++k) {
        const TBrowserPageDef& def = BrowserPageDef(TBrowserKind(k));
        show(w, def.kind);
        // Called after each page change, because this step fits the one shared menu to the page
        // now showing.
        w->pmPropertiesPopup();
        QStringList shown;
        for (QAction* item : w->pmProperties->actions())
            if (!item->isSeparator() && item->isVisible()) {
                shown << item->text();
                EXPECT_EQ(item->isEnabled(), itemActs(def.kind, item->text())) << item->text().toStdString();
                EXPECT_EQ(item->objectName(), PropertiesItemName(item->text()));
            }
        // Separators and hidden items were skipped, so this compares the visible texts alone,
        // including their order.
        EXPECT_EQ(shown, def.menuItems) << def.store.toStdString();
    }
    // Names spelled out in full: the loop compares with PropertiesItemName() and would not notice
    // if that function began to build different names.
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("LoadinEditor1")));
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("DropTableCascade1")));
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("UndoCheckOut1")));
}

// In PostgreSQL a failed statement aborts the transaction around it. The list query shares the
// window's connection, so its failure has to be contained for the user's uncommitted work to
// survive.
TEST_F(BrowserPages, AFailingListKeepsItsRowsAndTheUsersTransaction)
{
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    show(w, bkRule);
    ASSERT_EQ(listed(w, bkRule).size(), 3);

    // With autocommit off the insert opens a transaction and leaves it open, which gives the
    // failing query something to damage.
    w->zconexao().setAutoCommit(false);
    w->zconexao().exec(QStringLiteral("insert into brw.customer values (100, 'kept')"));
    w->setListSql(bkRule, QStringLiteral("select no_such_column from pg_rewrite r where true"));
    // Queued before the load, as the warning comes up during it. pending() at 0 afterwards shows
    // that it did appear.
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("no_such_column"));
    w->LoadRules();
    EXPECT_EQ(m_prompts.pending(), 0);
    EXPECT_EQ(listed(w, bkRule).size(), 3);
    EXPECT_EQ(w->browserPage(bkRule)->countPanel()->text(), QStringLiteral("3 object(s)"));
    EXPECT_TRUE(w->zconexao().inTransaction());
    EXPECT_FALSE(w->zconexao().transactionFailed());
    // Asked on the same connection, which alone can see the uncommitted row. The query would also
    // fail if the transaction had been aborted.
    EXPECT_EQ(w->zconexao().query(QStringLiteral("select count(*) from brw.customer where id = 100")).value(0, 0),
              QStringLiteral("1"));

    // Roles and Users say nothing: the page keeps its rows.
    show(w, bkRole);
    const QStringList roles = listed(w, bkRole);
    w->setListSql(bkRole, QStringLiteral("select no_such_column from pg_roles"));
    // No prompt is queued here, unlike for the rules.
    w->LoadRoles();
    EXPECT_EQ(listed(w, bkRole), roles);
    EXPECT_TRUE(w->zconexao().inTransaction());
    // Takes customer 100 out of the schema shared with the other tests. The rollback goes straight
    // to the connection, so the window's own flag is set by hand to agree.
    w->zconexao().rollback();
    w->NoPendingTransaction = true;
}

// Follows one filter through its life: set in the dialog, read back from the settings store, left
// alone by Escape and finally cleared.
TEST_F(BrowserPages, TheFilterDialogNarrowsThePageAndIsKept)
{
    sql_assistant = false; // only the lists' own reads are counted
    TFnewSchema* w = open();
    ASSERT_TRUE(w);
    TBrowserPage* page = w->browserPage(bkTable);
    EXPECT_EQ(page->filterImage(), 0);

    // Set up before the click that opens the dialog, since the click does not return until the
    // dialog is closed.
    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TFfilter*>(modal);
        ASSERT_TRUE(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("edtTableName")), QStringLiteral("CUST"));
        dialog->btnOk->click();
    });
    page->findChild<QToolButton*>(QStringLiteral("tbTableFilter"))->click();
    // Typed as CUST, the text finds customer and is later read back as cust, so neither the match
    // nor the stored value keeps the case typed.
    EXPECT_EQ(listed(w, bkTable), QStringList({"customer"}));
    EXPECT_EQ(page->countPanel()->text(), QStringLiteral("1 object(s)"));
    EXPECT_EQ(page->filterImage(), 1);
    EXPECT_EQ(page->toolAction(QStringLiteral("tbTableFilter"))->property("imageIndex").toInt(), 1);

    // Kept in the settings store.
    FilterSettings = TFilterSettings{};
    // The global was emptied just before, so the values checked next can only come from the store.
    LoadFilterSettings();
    EXPECT_TRUE(FilterSettings.TemFiltroTable);
    EXPECT_EQ(FilterSettings.tablePart, 1);
    EXPECT_EQ(FilterSettings.tableName, QStringLiteral("cust"));

    // Closed without OK: nothing changes, the page is read again all the same.
    StatementWatch watch;
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    w->OpenFilter(QStringLiteral("table"));
    EXPECT_EQ(watch.take().size(), 2);
    EXPECT_EQ(listed(w, bkTable), QStringList({"customer"}));

    // The default button only resets the dialog's fields; OK is still needed to apply them, as
    // Escape would leave the filter in force.
    whenModal([](QWidget* modal) {
        modal->findChild<QPushButton*>(QStringLiteral("btnDefaultTable"))->click();
        qobject_cast<TFfilter*>(modal)->btnOk->click();
    });
    w->OpenFilter(QStringLiteral("table"));
    EXPECT_EQ(listed(w, bkTable).size(), 5);
    EXPECT_EQ(page->filterImage(), 0);
    EXPECT_FALSE(FilterSettings.TemFiltroTable);
}

} // namespace
