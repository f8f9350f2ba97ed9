// The table editor and its column dialog offscreen, through their object names, on the test
// server: a new table typed into the grid and compiled, a column changed through the dialog,
// and a part editor opened on the table.
#include "editors/uChangingMetadata.h"
#include "editors/uIndex.h"
#include "editors/uTable.h"
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/TestEditorHost.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitUntil.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "common/uStatementRun.h"

#include <gtest/gtest.h>

namespace {

// Fixture, scalar() and tests share this one database, so they are kept apart by a schema for each
// test.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Every test gets a fresh schema, a host bound to it and a list of the windows it opened. The
// tests work the controls as a user would, read the SQL from the commit dialog into shown, and
// check the stored result over another connection.
class TableEditor : public testing::Test
{
protected:
    TableEditor()
    {
        // The counter outlives the fixture object, so successive tests work in "Table 1", "Table
        // 2" and so on. The blank in the name makes quoting necessary.
        static int counter = 0;
        schema = QStringLiteral("Table %1").arg(++counter);
        // The tests count on these details: three columns in this order, one row whose name is
        // 'a', a primary key, and a comment that differs from the table name by its capital
        // letter.
        db().execSuper(QStringLiteral("create schema %1;"
                                      "create table %1.orders (id int primary key, name varchar(20), qty int);"
                                      "comment on table %1.orders is 'Orders';"
                                      "insert into %1.orders values (1, 'a', 1)")
                           .arg(quoteIdent(schema)));
        // Created only now because it needs the schema name, which the constructor has just worked
        // out.
        host = std::make_unique<TestEditorHost>(schema);
        // These settings are shared, so they are set for each test. A test that clears a prefix
        // therefore does not affect the one after it.
        NamePrefixes.TablePrefix = QStringLiteral("tb_");
        NamePrefixes.PKPrefix = QStringLiteral("pk_");
        NamePrefixes.PrefixIndex = QStringLiteral("idx_");
    }
    // The order matters: first the editors, then the host they work on, and only then the schema.
    // A session still holding locks on a table would make the drop wait.
    ~TableEditor() override
    {
        // A window that closed itself during the test has left a null QPointer here, and the cast
        // skips it.
        for (QPointer<QWidget>& w : windows)
            if (auto* editor = qobject_cast<TFobjectEditor*>(w.data())) {
                editor->Modified = false;
                delete editor;
            }
        host.reset();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }

    // A window of another class gives null, as does a failed opening. The pointer is recorded
    // either way, which does no harm because null entries are passed over at the end.
    TFtable* open(int mode, const QString& name = {})
    {
        TEditorTarget t;
        t.schema = schema;
        t.name = name;
        t.mode = mode;
        auto* w = dynamic_cast<TFtable*>(OpenWindow(bkTable, TWindowRole::Editor, t, *host));
        windows << QPointer<QWidget>(w);
        return w;
    }
    // Arm this before the click that compiles. Unlike an appending list, shown is replaced, so it
    // holds the statements of the latest dialog only.
    void commitNextDialog()
    {
        whenModal([this](QWidget* modal) {
            shown = *static_cast<TFchangingMetadata*>(modal)->Statements;
            modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
        });
    }
    // Each call opens a new connection, so it sees only what has been committed, not changes
    // pending in the editor. In the query %1 stands for the quoted schema.
    QString scalar(const QString& sql) const
    {
        PgConnection other = db().connectSuper();
        return other.query(QString(sql).arg(quoteIdent(schema))).value(0, 0);
    }
    // Gives false both for a hidden page and for one that does not exist, so only a true result
    // proves that the page is there.
    static bool tabShown(QTabWidget* tabs, const char* page)
    {
        for (int k = 0; k < tabs->count(); ++k)
            if (tabs->widget(k)->objectName() == QLatin1String(page))
                return tabs->isTabVisible(k);
        return false;
    }

    QString schema;
    std::unique_ptr<TestEditorHost> host;
    ScriptedPrompts prompts;
    QList<QPointer<QWidget>> windows;
    QStringList shown;
};

} // namespace

TEST_F(TableEditor, NewTableCompilesAndBecomesEdit)
{
    TFtable* w = open(EditorModeNew);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New table"));
    EXPECT_EQ(w->edtTableName->text(), QStringLiteral("tb_"));
    // The key page works on a table that exists, so it stays hidden until the first compile has
    // created one.
    EXPECT_FALSE(tabShown(w->pcProperties, "tsPrimaryKey"));
    EXPECT_TRUE(tabShown(w->pcProperties, "tsFields"));
    EXPECT_TRUE(tabShown(w->pcProperties, "tsInheritFrom"));
    EXPECT_FALSE(w->cbxWithOid->isEnabled());

    w->edtTableName->setText(QStringLiteral("T x"));
    QTableWidget* fields = w->dbTableFields;
    // The middle row keeps an empty name on purpose, and is dropped again before compiling.
    for (const char* name : {"id", "", "label"}) {
        w->spAddColumn->click();
        // The grid is addressed by column number throughout: 1 is the key mark, 3 the name, 5 the
        // type box, 6 the size, 9 not null and 11 the description.
        fields->item(fields->rowCount() - 1, 3)->setText(QString::fromLatin1(name));
    }
    // The type box is a widget placed in the cell, not an item, so it has to be fetched through
    // cellWidget for the row as it stands now.
    auto type = [&](int row) { return qobject_cast<QComboBox*>(fields->cellWidget(row, 5)); };
    type(0)->setCurrentIndex(type(0)->findText(QStringLiteral("integer")));
    type(2)->setCurrentIndex(type(2)->findText(QStringLiteral("varchar")));
    fields->item(2, 6)->setText(QStringLiteral("40"));
    fields->item(2, 11)->setText(QStringLiteral("it's"));
    emit fields->cellDoubleClicked(0, 1); // the key mark, which makes the column NOT NULL
    EXPECT_EQ(fields->item(0, 9)->checkState(), Qt::Checked);

    // Dropping a row of a new table only asks.
    fields->setCurrentCell(1, 3);
    // The field name between the quotes is empty because the blank row is the current one. No
    // answer is given here, and the row does go, so the default answer agrees to the drop.
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Confirm drop of the field ''?"));
    w->spDropColumn->click();
    EXPECT_EQ(fields->rowCount(), 2);

    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    const QString t = quoteIdent(schema) + QStringLiteral(".\"T x\"");
    // The table has to exist before the other two statements can refer to it. The apostrophe in
    // "it's" is doubled for the literal, and the key's name joins "pk_" with "T x".
    EXPECT_EQ(shown, QStringList({QStringLiteral("create table %1(\r  \"id\" integer not null,\r  \"label\" varchar(40))"
                                                 " without oids;\r").arg(t),
                                  QStringLiteral("comment on column %1.\"label\"\r is 'it''s';\r").arg(t),
                                  QStringLiteral("alter table %1 \r  add constraint \"pk_T x\"\rprimary key (\"id\");\r").arg(t)}));
    EXPECT_EQ(w->Mode, EditorModeEdit);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit table - %1.T x").arg(schema));
    EXPECT_TRUE(tabShown(w->pcProperties, "tsPrimaryKey"));
    EXPECT_TRUE(tabShown(w->pcProperties, "tsTriggers"));
    // Once the table exists, the name box is locked.
    EXPECT_FALSE(w->edtTableName->isEnabled());
    EXPECT_EQ(w->dbTableFields->rowCount(), 2);
    // The key marked in the grid reappears on the Primary key page, which was filled after the
    // commit.
    EXPECT_EQ(w->lbSelectedFieldsPK->count(), 1);
    EXPECT_EQ(host->reloads, QList<TBrowserKind>({bkTable}));

    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    EXPECT_FALSE(w->btnCompileClick());
}

TEST_F(TableEditor, InheritsMovesAllOnlyAfterYes)
{
    // These two join orders, so a new table can inherit from three tables, while child, when
    // edited itself, can inherit from two.
    db().execSuper(
        QStringLiteral("create table %1.lines (n int); create table %1.child (n int)").arg(quoteIdent(schema)));
    // The texts are returned in list order, so the comparisons below check the sorting as well as
    // the contents.
    auto names = [](const QListWidget* list) {
        QStringList out;
        for (int k = 0; k < list->count(); ++k)
            out << list->item(k)->text();
        return out;
    };
    for (const int mode : {EditorModeNew, EditorModeEdit}) {
        SCOPED_TRACE(mode == EditorModeNew ? "new table" : "existing table");
        QPointer<TFtable> w = open(mode, mode == EditorModeNew ? QString() : QStringLiteral("child"));
        ASSERT_TRUE(w);
        // The tables of the schema but the one edited.
        QStringList tables{QStringLiteral("lines"), QStringLiteral("orders")};
        // Put at the front to keep the alphabetical order of the list: child, lines, orders.
        if (mode == EditorModeNew)
            tables.prepend(QStringLiteral("child"));
        // The cases run in this order on one window, each starting from the lists the previous one
        // left. Modified stays true once set, even in the last case, where the lists are back as
        // they began.
        const struct
        {
            const char* button;
            const char* question;
            Prompts::Answer answer;
            QStringList available, selected;
            bool modified; // a change of the lists is one the close question asks about
        } cases[] = {
            {"spAddAllInherit", "Inheriting all the tables?", Prompts::No, tables, {}, false},
            {"spAddAllInherit", "Inheriting all the tables?", Prompts::Yes, {}, tables, true},
            {"spRemoveAllInherit", "Remove all tables?", Prompts::No, {}, tables, true},
            {"spRemoveAllInherit", "Remove all tables?", Prompts::Yes, tables, {}, true},
        };
        // Gives the first case a known start, so that true can only come from moving tables.
        w->Modified = false;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.button) + (c.answer == Prompts::Yes ? " yes" : " no"));
            prompts.expect(ScriptedPrompts::Question, QString::fromLatin1(c.question), c.answer);
            w->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
            EXPECT_EQ(names(w->lbInherits), c.available);
            EXPECT_EQ(names(w->lbSelectedTables), c.selected);
            EXPECT_EQ(w->Modified, c.modified);
        }
        // Esc on the lists asks before the window goes with the change.
        w->show();
        // Offscreen nothing gets activated by itself, and without an active window setFocus would
        // not give the list the keyboard focus.
        w->activateWindow();
        QApplication::setActiveWindow(w);
        w->lbSelectedTables->setFocus();
        prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::No);
        // The key goes to the focused list and not straight to the window, so this also covers Esc
        // being passed on by the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Nothing left pending means the question really was asked. A window closing silently
        // would leave it in the queue.
        EXPECT_EQ(prompts.pending(), 0);
        // The window may go a little later than the key press, so the test waits for it to be
        // hidden or deleted.
        EXPECT_TRUE(waitUntil([&] { return !w || !w->isVisible(); }));
    }
}

TEST_F(TableEditor, ColumnDialogChangesAColumnAndClosesOnReload)
{
    TFtable* w = open(EditorModeEdit, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Table - %1.orders").arg(schema));
    ASSERT_EQ(w->dbTableFields->rowCount(), 3);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    EXPECT_FALSE(w->btnCompileClick());

    w->dbTableFields->setCurrentCell(1, 3);
    // Row 1 is the column "name". The double click opens the dialog, which is then reached through
    // the global FcolumnProperty.
    emit w->dbTableFields->cellDoubleClicked(1, 3);
    // The dialog deletes itself after the commit, and the QPointer is how the test notices that.
    QPointer<TFcolumnProperty> dialog = FcolumnProperty;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Column Properties - name"));
    EXPECT_EQ(dialog->cbDataType->currentText(), QStringLiteral("varchar"));
    EXPECT_EQ(dialog->edtSize->value(), 20);

    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    dialog->btnCompile->click();

    // Choosing a user-defined type clears the type and the numbers.
    dialog->edtSize->setValue(30);
    // Size and not null are changed together, and the statement below must carry both as two
    // clauses of a single alter table.
    dialog->cbxNotNull->setChecked(true);
    commitNextDialog();
    dialog->btnCompile->click();
    EXPECT_EQ(shown, QStringList({QStringLiteral("alter table %1.\"orders\"\ralter column \"name\" type varchar(30),\r"
                                                 "alter column \"name\" set not null;\r")
                                      .arg(quoteIdent(schema))}));
    // deleteLater takes effect when control returns to an event loop, which does not happen in the
    // middle of a test, so the pending deletions are carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog); // the column reload closed it
    // Asks the server's catalog, where varchar(30) is spelled "character varying(30)", and so does
    // not depend on what the editor shows.
    EXPECT_EQ(scalar(QStringLiteral("select format_type(atttypid, atttypmod) from pg_attribute"
                                    " where attrelid = '%1.orders'::regclass and attname = 'name'")),
              QStringLiteral("character varying(30)"));
    // Column 6 is the size. The grid shows 30 without being reopened, so it was read again after
    // the commit.
    EXPECT_EQ(w->dbTableFields->item(1, 6)->text(), QStringLiteral("30"));
}

TEST_F(TableEditor, ColumnDialogTypeRulesAndEsc)
{
    db().execSuper(QStringLiteral("create domain %1.code as text").arg(quoteIdent(schema)));
    TFtable* w = open(EditorModeEdit, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    // On an existing table this button opens the column dialog, whereas on a new table it adds a
    // row to the grid.
    w->spAddColumn->click();
    QPointer<TFcolumnProperty> dialog = FcolumnProperty;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->edtName->text(), QStringLiteral("new_field"));
    // numeric takes both a length and a precision, so both boxes must be open for input.
    dialog->cbDataType->setCurrentIndex(dialog->cbDataType->findText(QStringLiteral("numeric")));
    EXPECT_TRUE(dialog->edtSize->isEnabled());
    EXPECT_TRUE(dialog->edtPrecision->isEnabled());
    dialog->edtSize->setValue(10);
    // The domains are listed under their quoted, schema-qualified names, so the search text has to
    // be built the same way.
    dialog->cbDomain->setCurrentIndex(dialog->cbDomain->findText(quoteQualified(schema, QStringLiteral("code"))));
    EXPECT_EQ(dialog->cbDataType->currentText(), QStringLiteral("<none>"));
    EXPECT_FALSE(dialog->edtSize->isEnabled());
    // The 10 entered for numeric must not survive the change, since a domain brings its own type
    // and takes no size.
    EXPECT_EQ(dialog->edtSize->value(), 0);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the dialog, the key needs neither focus nor an active window.
    QApplication::sendEvent(dialog, &esc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

TEST_F(TableEditor, AddIndexOpensTheIndexEditorOnTheTable)
{
    TFtable* w = open(EditorModeEdit, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    w->findChild<QToolButton*>(QStringLiteral("spAddIndex"))->click();
    // The index editor is created by the table editor and not by open(), so it is looked up by
    // class name and then recorded for the clean-up.
    auto* index = dynamic_cast<TFindex*>(ClassGlobal(QStringLiteral("TFindex")));
    ASSERT_TRUE(index);
    windows << QPointer<QWidget>(index);
    EXPECT_EQ(index->cbTable->currentText(), QStringLiteral("orders"));
    // The editor was opened for this table, so its box is filled in and locked.
    EXPECT_FALSE(index->cbTable->isEnabled());
    // A key needs at least one field, and the third one available is moved across here.
    index->lbAvailableFields->setCurrentRow(2);
    index->spAddColumn->click();
    commitNextDialog();
    EXPECT_TRUE(index->btnCompileClick());
    // The commit reloaded the table's Indexes page, which closed the index editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The table also has the index behind its primary key, yet the page counts one, so that index
    // is not listed here.
    EXPECT_EQ(w->dbIndex->rowCount(), 1);
}

TEST_F(TableEditor, DataEditsCommitTheWorkspaceTransaction)
{
    // The rows of an ordinary table and of a partitioned one, written through the table itself.
    db().execSuper(QStringLiteral("create table %1.parts (id int, name text, primary key (id)) partition by range (id);"
                                  "create table %1.parts_low partition of %1.parts for values from (0) to (100);"
                                  "insert into %1.parts values (1, 'a')")
                       .arg(quoteIdent(schema)));
    // The option is shared by all editors, so the old value is kept and put back at the end.
    const int limit = EditorOptions.LimitRowStatement;
    EditorOptions.LimitRowStatement = 100;
    // Both tables hold a single row with 'a' in their second column, so the same steps serve the
    // ordinary and the partitioned one.
    for (const char* table : {"orders", "parts"}) {
        SCOPED_TRACE(table);
        TFtable* w = open(EditorModeEdit, QString::fromLatin1(table));
        ASSERT_TRUE(w);
        w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsData")));
        QAbstractItemModel* rows = w->dbData->model();
        ASSERT_EQ(rows->rowCount(), 1);
        ASSERT_TRUE(rows->setData(rows->index(0, 1), QStringLiteral("b")));
        // Posting sends the row to the server but leaves the transaction open, so the other
        // connection still reads the old value until the commit.
        w->findChild<QAction*>(QStringLiteral("navPost"))->trigger();
        const QString read = QStringLiteral("select name from %1.") + QLatin1String(table);
        EXPECT_EQ(scalar(read), QStringLiteral("a")); // pending in the workspace's transaction
        w->sbCommit->click();
        EXPECT_EQ(scalar(read), QStringLiteral("b"));
        EXPECT_EQ(w->dbData->model()->rowCount(), 1); // read again after the commit

        // Rollback drops every pending change of the transaction.
        ASSERT_TRUE(rows->setData(rows->index(0, 1), QStringLiteral("c")));
        w->findChild<QAction*>(QStringLiteral("navPost"))->trigger();
        w->sbRollback->click();
        // The committed value has to survive on the server, and the next line checks that the grid
        // also gives up the "c" it was showing.
        EXPECT_EQ(scalar(read), QStringLiteral("b"));
        EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("b"));

        // Refresh writes the row in edit before it reads the rows again.
        ASSERT_TRUE(rows->setData(rows->index(0, 1), QStringLiteral("d")));
        // The edit is not posted first. If Refresh only read the rows again, the "d" would be lost
        // and "b" would come back.
        w->findChild<QAction*>(QStringLiteral("navRefresh"))->trigger();
        EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("d"));
        // Ends the transaction, so the pending "d" is dropped and no lock is carried over to the
        // next table.
        w->sbRollback->click();
    }
    // The navigator's buttons in their order, the editing ones before Refresh.
    QStringList buttons;
    // The last window opened is the one on the partitioned table.
    for (QAction* a : windows.last()->findChild<QToolBar*>(QStringLiteral("dbNav"))->actions())
        buttons << a->objectName();
    EXPECT_EQ(buttons, QStringList({"navFirst", "navPrior", "navNext", "navLast", "navInsert", "navDelete", "navEdit",
                                    "navPost", "navCancel", "navRefresh"}));
    EditorOptions.LimitRowStatement = limit;
}

TEST_F(TableEditor, DataReadsLimitRowStatementRowsAtATime)
{
    // With the row from the fixture this makes five, an odd number, so the last read at two rows a
    // time is a short one.
    db().execSuper(QStringLiteral("insert into %1.orders select g, 'n', g from generate_series(2, 5) g")
                       .arg(quoteIdent(schema)));
    const int limit = EditorOptions.LimitRowStatement;
    EditorOptions.LimitRowStatement = 2;
    TFtable* w = open(EditorModeEdit, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsData")));
    QAbstractItemModel* rows = w->dbData->model();
    // Showing the Data page brings only the first two rows.
    EXPECT_EQ(rows->rowCount(), 2);
    // The grid may ask for rows of its own while a read waits: whoever asks, each read brings
    // two rows at most.
    QList<int> reads;
    // The number of rows added is last - first + 1, as both ends are included. The first two rows
    // came before this connection and are not recorded.
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, rows,
                     [&reads](const QModelIndex&, int first, int last) { reads << last - first + 1; });
    // canFetchMore turns false when the rows are used up. Posted events are delivered on each
    // pass, so a fetch queued by the grid itself takes its turn too.
    while (rows->canFetchMore({})) {
        rows->fetchMore({});
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(rows->rowCount(), 5);
    // Two rows were there at the start, so the remaining three arrive as 2 and 1.
    EXPECT_EQ(reads, (QList<int>{2, 1}));

    // No row limit saved (a first start): the SQL tab's default step, not the whole table.
    w->Modified = false;
    // The first window has to go before the same table is opened again, so that the next one is
    // built with the new limit.
    delete w;
    // Numbers 6 to the default step plus 100 join the five rows already present, so the table ends
    // up with exactly 100 rows more than one step.
    db().execSuper(QStringLiteral("insert into %1.orders select g, 'n', g from generate_series(6, %2) g")
                       .arg(quoteIdent(schema))
                       .arg(TRowStatus::kDefaultStep + 100));
    // Zero stands for no saved limit, and the first read then takes kDefaultStep rows.
    EditorOptions.LimitRowStatement = 0;
    TFtable* unlimited = open(EditorModeEdit, QStringLiteral("orders"));
    ASSERT_TRUE(unlimited);
    unlimited->pcProperties->setCurrentWidget(unlimited->findChild<QWidget*>(QStringLiteral("tsData")));
    QAbstractItemModel* first = unlimited->dbData->model();
    EXPECT_EQ(first->rowCount(), TRowStatus::kDefaultStep);
    first->fetchMore({});
    QCoreApplication::sendPostedEvents();
    // The second read finds only the 100 rows left over.
    EXPECT_EQ(first->rowCount(), TRowStatus::kDefaultStep + 100);
    EditorOptions.LimitRowStatement = limit;
}

TEST_F(TableEditor, ColumnGridOrdersByTitleAndDropsBlankRows)
{
    TFtable* w = open(EditorModeEdit, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    QTableWidget* fields = w->dbTableFields;
    // Reads the name column from top to bottom, so it tells the order the grid shows at that
    // moment.
    const auto names = [fields] {
        QStringList out;
        for (int r = 0; r < fields->rowCount(); ++r)
            out << fields->item(r, 3)->text();
        return out;
    };
    // The first click on a title sorts upwards and the second downwards. The names are in
    // alphabetical order to begin with, so it is the second click that shows the sorting at work.
    fields->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(names(), QStringList({"id", "name", "qty"}));
    fields->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(names(), QStringList({"qty", "name", "id"}));
    // The dialog opens on the column the row shows, wherever the ordering put it.
    fields->setCurrentCell(0, 3);
    emit fields->cellDoubleClicked(0, 3);
    ASSERT_TRUE(FcolumnProperty);
    // Row 0 now shows "qty", but it was loaded as the last column. A dialog that went by row
    // number would open on "id".
    EXPECT_EQ(FcolumnProperty->edtName->text(), QStringLiteral("qty"));
    FcolumnProperty->close();
    // The attribute number orders as a number.
    fields->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(names(), QStringList({"id", "name", "qty"}));

    TFtable* fresh = open(EditorModeNew);
    ASSERT_TRUE(fresh);
    // One name is a single blank and one is empty, and both count as blank rows.
    for (const char* name : {"a", " ", "b", ""}) {
        fresh->spAddColumn->click();
        fresh->dbTableFields->item(fresh->dbTableFields->rowCount() - 1, 3)->setText(QString::fromLatin1(name));
    }
    // Into one of the grid's own cells is no leaving; to the name box it is.
    QApplication::setActiveWindow(fresh);
    fresh->dbTableFields->setFocus();
    // Opening the cell editor moves the focus to a child widget of the grid, which must not
    // trigger the removal, or the row being typed into would vanish.
    fresh->dbTableFields->editItem(fresh->dbTableFields->item(1, 3));
    ASSERT_EQ(fresh->dbTableFields->rowCount(), 4);
    // Now the focus really leaves the grid: the two blank rows go, and "b" moves up from row 2 to
    // row 1.
    fresh->edtTableName->setFocus();
    ASSERT_EQ(fresh->dbTableFields->rowCount(), 2);
    EXPECT_EQ(fresh->dbTableFields->item(1, 3)->text(), QStringLiteral("b"));
}

TEST_F(TableEditor, ForeignKeysStandUnderTheirTableInTheDependencies)
{
    // The table lines refers to orders twice and notes once, which tells grouping by table apart
    // from a flat list of three keys.
    db().execSuper(QStringLiteral("create table %1.lines (id int, o1 int references %1.orders, o2 int references %1.orders);"
                                  "create table %1.notes (o int references %1.orders)")
                       .arg(quoteIdent(schema)));
    TFtable* w = open(EditorModeEdit, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDependencies")));
    // The group is searched for by its text, so other groups in the tree and their order do not
    // matter.
    QTreeWidgetItem* keys = nullptr;
    for (int k = 0; k < w->tvDepend->topLevelItemCount(); ++k)
        if (w->tvDepend->topLevelItem(k)->text(0) == QLatin1String("Foreign Keys"))
            keys = w->tvDepend->topLevelItem(k);
    ASSERT_TRUE(keys);
    // Two tables, not three keys, stand directly under the group. The keys come one level down,
    // under the name the server gave them, as in notes_o_fkey.
    ASSERT_EQ(keys->childCount(), 2);
    EXPECT_EQ(keys->child(0)->text(0), QStringLiteral("lines"));
    EXPECT_EQ(keys->child(0)->childCount(), 2);
    EXPECT_EQ(keys->child(1)->text(0), QStringLiteral("notes"));
    EXPECT_EQ(keys->child(1)->child(0)->text(0), QStringLiteral("notes_o_fkey"));
}

// With no key prefix (as on first start) a key named like its table is refused by the server:
// the new table's key and the Primary key page of a table without one take "<table>_pkey".
TEST_F(TableEditor, WithNoKeyPrefixTheKeyTakesTheServersOwnName)
{
    // The fixture sets "pk_" again for the next test. In PostgreSQL a primary key's index shares
    // its namespace with the tables of the schema, which is why the bare table name cannot serve.
    NamePrefixes.PKPrefix.clear();
    db().execSuper(QStringLiteral("create table %1.bare (id int)").arg(quoteIdent(schema)));
    TFtable* w = open(EditorModeNew);
    ASSERT_TRUE(w);
    w->edtTableName->setText(QStringLiteral("k"));
    w->spAddColumn->click();
    w->dbTableFields->item(0, 3)->setText(QStringLiteral("id"));
    auto* type = qobject_cast<QComboBox*>(w->dbTableFields->cellWidget(0, 5));
    type->setCurrentIndex(type->findText(QStringLiteral("integer")));
    // A double click in column 1 marks the field as the key, without which no constraint would be
    // created.
    emit w->dbTableFields->cellDoubleClicked(0, 1);
    commitNextDialog();
    ASSERT_TRUE(w->btnCompileClick());
    // No column has a description here, so the key is the second statement. value(1) gives an
    // empty string if there is none, and the check fails without a crash.
    EXPECT_EQ(shown.value(1), QStringLiteral("alter table %1.\"k\" \r  add constraint \"k_pkey\"\rprimary key (\"id\");\r")
                                  .arg(quoteIdent(schema)));
    // Confirms that the server accepted the name and that the constraint belongs to the table k.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_constraint where conname = 'k_pkey'"
                                    " and conrelid = '%1.k'::regclass")),
              QStringLiteral("1"));

    TFtable* bare = open(EditorModeEdit, QStringLiteral("bare"));
    ASSERT_TRUE(bare);
    // This table exists without a key, so the page only proposes a name, following the same rule
    // as for the new table.
    EXPECT_EQ(bare->edtPrimaryKey->text(), QStringLiteral("bare_pkey"));
}

TEST_F(TableEditor, TheDdlPageShowsTheWindowAsItStands)
{
    TFtable* w = open(EditorModeEdit, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    // Edits not compiled yet, on the Primary key and Description pages.
    w->edtPrimaryKey->setText(QStringLiteral("pk orders"));
    // Replaces the stored 'Orders' in the box only, so the database and the window now differ.
    w->smDescription->setText(QStringLiteral("Changed"));
    // Selecting the page produces the text, so the edits have to be made before this and the text
    // read after it.
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDDL")));
    const QString ddl = w->smDDL->text();
    EXPECT_TRUE(ddl.contains(QStringLiteral("--COMMENTS--\n \ncomment on table %1.\"orders\" \n  is 'Changed';")
                                 .arg(quoteIdent(schema))))
        << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("--PRIMARY KEY--"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("add constraint \"pk orders\""))) << ddl.toStdString();
    // The old comment must be gone. The quotes and the capital letter keep this from matching the
    // table name "orders".
    EXPECT_FALSE(ddl.contains(QStringLiteral("'Orders'"))) << ddl.toStdString();
    w->Modified = false;
}
