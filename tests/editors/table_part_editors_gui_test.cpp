// The check, primary key, index and foreign key editors offscreen, through their object names,
// on the test server: default names, the column lists, the inputs' rules, and Commit.
#include "editors/uChangingMetadata.h"
#include "editors/uCheck.h"
#include "editors/uForeignKey.h"
#include "editors/uIndex.h"
#include "editors/uPrimaryKey.h"
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/TestEditorHost.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Shared by the fixture and the test bodies, so they all work on one test server; what keeps tests
// apart is the schema the fixture creates, not the database.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Gives every test its own schema, host and scripted prompts. A test opens an editor with open(),
// arms commitNextDialog() or a prompt, and then calls btnCompileClick(), because those calls meet
// their dialogs while they are still running.
class TablePartEditors : public testing::Test
{
protected:
    TablePartEditors()
    {
        static int counter = 0;
        // The counter gives a fresh name per test, such as "Parts 1" and then "Parts 2". The space
        // and the capital make the name invalid as a bare identifier, so a statement that leaves
        // out the quotes fails on the server.
        schema = QStringLiteral("Parts %1").arg(++counter);
        // The tests count on this layout: the primary key customers.id is what a foreign key picks
        // up, the order of the columns in orders is the order the lists show, and chk_orders_1
        // makes 2 the next free check number.
        db().execSuper(QStringLiteral("create schema %1;"
                                      "create table %1.customers (id int primary key, name text);"
                                      "create table %1.orders (id int, line int, cust_id int, qty int,"
                                      " constraint chk_orders_1 check (qty > 0))")
                           .arg(quoteIdent(schema)));
        host = std::make_unique<TestEditorHost>(schema);
        // The prefixes are global, so they are set again for every test; one that empties them
        // does not affect the next test of this fixture.
        NamePrefixes.PrefixCheck = QStringLiteral("chk_");
        NamePrefixes.PKPrefix = QStringLiteral("pk_");
        NamePrefixes.FKPrefix = QStringLiteral("fk_");
        NamePrefixes.PrefixIndex = QStringLiteral("idx_");
    }
    ~TablePartEditors() override
    {
        // A window that is already gone leaves a null QPointer, for which the cast gives null, so
        // it is skipped and not deleted twice.
        for (QPointer<QWidget>& w : windows)
            if (auto* editor = qobject_cast<TFobjectEditor*>(w.data())) {
                // Pending edits are dropped first, so the editor is destroyed as an unmodified
                // one; some tests end with changes that were not committed.
                editor->Modified = false;
                delete editor;
            }
        // The editors were opened with a reference to the host, so it goes after them, and the
        // schema goes last, once no editor is left on its tables.
        host.reset();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }

    // Opens an editor the way the program does, through OpenWindow, and keeps it for the teardown.
    // An empty name goes with a new object. An empty table in edit mode leaves the editor to find
    // the relation from the object's name. The result is null when the window is not of the type
    // asked for, so tests assert it before use.
    template <typename Window>
    Window* open(TBrowserKind kind, int mode, const QString& name = {}, const QString& table = {})
    {
        TEditorTarget t;
        t.schema = schema;
        t.name = name;
        t.table = table;
        t.mode = mode;
        auto* w = dynamic_cast<Window*>(OpenWindow(kind, TWindowRole::Editor, t, *host));
        windows << QPointer<QWidget>(w);
        return w;
    }
    // Commits what the apply dialog shows, keeping its statements.
    void commitNextDialog()
    {
        whenModal([this](QWidget* modal) {
            // The statements are copied before the click, since they belong to the dialog and the
            // click ends it. The copy replaces that of an earlier commit, so shown holds one
            // dialog's statements.
            shown = *static_cast<TFchangingMetadata*>(modal)->Statements;
            modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
        });
    }
    // Reads one value over a separate connection, so the result is what the server holds and not
    // what the editor's own session or controls say. The schema goes in as a string literal, to be
    // compared with catalog columns such as nspname, not as an identifier.
    QString scalar(const QString& sql) const
    {
        PgConnection other = db().connectSuper();
        return other.query(QString(sql).arg(quoteLiteral(schema))).value(0, 0);
    }

    // Kept unquoted, as window titles and targets use it; SQL text needs quoteIdent or
    // quoteLiteral around it.
    QString schema;
    std::unique_ptr<TestEditorHost> host;
    ScriptedPrompts prompts;
    QList<QPointer<QWidget>> windows;
    QStringList shown;
};

} // namespace

TEST_F(TablePartEditors, NewCheckNamesItselfTakesFieldsAndBecomesEdit)
{
    auto* w = open<TFcheck>(bkCheck, EditorModeNew, {}, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Check"));
    EXPECT_FALSE(w->cbTable->isEnabled());
    // chk_orders_1 already exists on the table, so the proposed number is 2.
    EXPECT_EQ(w->edtName->text(), QStringLiteral("chk_orders_2"));
    auto* fields = w->findChild<QListWidget*>(QStringLiteral("lbFields"));
    ASSERT_EQ(fields->count(), 4);

    w->smCondition->setText(QStringLiteral("line > "));
    // Item 3 is qty, counting from 0 through id, line and cust_id. The double click adds the name
    // to the text already typed, so "line > " becomes "line > qty".
    w->lbFieldsDblClick(fields->item(3));
    EXPECT_EQ(w->smCondition->text(), QStringLiteral("line > qty"));

    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList({QStringLiteral("alter table %1.\"orders\"\r  add constraint \"chk_orders_2\"\r"
                                                 "check (line > qty);\r")
                                      .arg(quoteIdent(schema))}));
    // The same window goes on as the editor of the new check: mode, title and condition now
    // describe the stored object, and the host was told once to reload its checks.
    EXPECT_EQ(w->Mode, EditorModeEdit);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Check - %1.chk_orders_2").arg(schema));
    EXPECT_EQ(host->reloads, QList<TBrowserKind>({bkCheck}));
    EXPECT_EQ(w->smCondition->text(), QStringLiteral("line > qty"));

    // After a commit the stored state is the new baseline, so a second compile finds no
    // difference, warns and returns false. The prompt is scripted before the call that raises it.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    EXPECT_FALSE(w->btnCompileClick());
}

TEST_F(TablePartEditors, EditCheckRenamesInPlace)
{
    auto* w = open<TFcheck>(bkCheck, EditorModeEdit, QStringLiteral("chk_orders_1"), QStringLiteral("orders"));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->cbTable->isEnabled());
    EXPECT_EQ(w->cbTable->currentText(), QStringLiteral("orders"));
    EXPECT_EQ(w->smCondition->text(), QStringLiteral("qty > 0"));
    // Filling the controls from the server must not count as an edit.
    EXPECT_FALSE(w->Modified);
    // The capital tests the quoting: unquoted, the server would fold the name to qty, and the
    // count of constraints named 'Qty' below would be 0. As the condition is untouched, one rename
    // is expected and the check is not dropped and added again.
    w->edtName->setText(QStringLiteral("Qty"));
    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList({QStringLiteral("alter table %1.\"orders\" rename constraint \"chk_orders_1\" to "
                                                 "\"Qty\";\r")
                                      .arg(quoteIdent(schema))}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_constraint where conname = 'Qty'"
                                     " and connamespace = (select oid from pg_namespace where nspname = %1)")), QStringLiteral("1"));
}

namespace {
// Keeps the order of the rows, so comparisons with it check the order of the columns as well as
// their presence.
QStringList items(const QListWidget* list)
{
    QStringList names;
    for (int k = 0; k < list->count(); ++k)
        names << list->item(k)->text();
    return names;
}
// Makes the named row current, as the add and remove buttons act on the current row. A name that
// is not in the list gives a null item, which leaves no current row.
void select(QListWidget* list, const QString& name)
{
    list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
}
} // namespace

TEST_F(TablePartEditors, NewForeignKeyTakesTheReferencedKeyAndCommits)
{
    auto* w = open<TFforeignKey>(bkForeignKey, EditorModeNew, {}, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Foreign Key"));
    EXPECT_EQ(w->edtName->text(), QStringLiteral("fk_orders_1"));
    auto* available = w->findChild<QListWidget*>(QStringLiteral("lbAvailableFieldsTable"));
    auto* selected = w->findChild<QListWidget*>(QStringLiteral("lbSelectedFieldsTable"));
    auto* referenced = w->findChild<QListWidget*>(QStringLiteral("lbSelectedFieldsFK"));
    EXPECT_EQ(items(available), QStringList({"id", "line", "cust_id", "qty"}));

    auto* reference = w->findChild<QComboBox*>(QStringLiteral("cbTableReference"));
    // Choosing the table fills both lists on the referenced side by itself: its primary key column
    // id is selected and name stays available.
    reference->setCurrentIndex(reference->findText(QStringLiteral("customers")));
    EXPECT_EQ(items(referenced), QStringList({"id"}));
    EXPECT_EQ(items(w->findChild<QListWidget*>(QStringLiteral("lbAvailableFieldsFK"))), QStringList({"name"}));

    // With no current row in either list, both buttons must warn and move nothing.
    available->setCurrentRow(-1);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a column for the foreign key!"));
    w->findChild<QPushButton*>(QStringLiteral("spAddColumn"))->click();
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a column to remove!"));
    w->findChild<QPushButton*>(QStringLiteral("spRemoveColumn"))->click();
    select(available, QStringLiteral("qty"));
    w->findChild<QPushButton*>(QStringLiteral("spAddColumn"))->click();
    select(selected, QStringLiteral("qty"));
    w->findChild<QPushButton*>(QStringLiteral("spRemoveColumn"))->click();
    // The removed column is back in its place among the table's columns.
    EXPECT_EQ(items(available), QStringList({"id", "line", "cust_id", "qty"}));
    select(available, QStringLiteral("cust_id"));
    w->findChild<QPushButton*>(QStringLiteral("spAddColumn"))->click();
    EXPECT_EQ(items(selected), QStringList({"cust_id"}));

    auto* checkTime = w->findChild<QComboBox*>(QStringLiteral("cbCheckTime"));
    EXPECT_FALSE(checkTime->isEnabled());
    // The check time has a meaning just for a deferrable constraint, so its box opens with this
    // tick; choosing deferred then yields "deferrable initially deferred" in the statement.
    w->findChild<QCheckBox*>(QStringLiteral("cbDeferrable"))->setChecked(true);
    EXPECT_TRUE(checkTime->isEnabled());
    checkTime->setCurrentIndex(checkTime->findText(QStringLiteral("deferred")));

    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList({QStringLiteral("alter table %1.\"orders\" add constraint \"fk_orders_1\" \r"
                                                 "foreign key (\"cust_id\") references %1.\"customers\" (\"id\") \r"
                                                 "   on delete no action \r   on update no action \r"
                                                 "deferrable initially deferred; \r")
                                      .arg(quoteIdent(schema))}));
    EXPECT_EQ(host->reloads, QList<TBrowserKind>({bkForeignKey}));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Foreign Key - %1.fk_orders_1").arg(schema));
    EXPECT_FALSE(w->cbTable->isEnabled());
    // Still enabled after the commit, since the stored key is deferrable.
    EXPECT_TRUE(checkTime->isEnabled());
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    EXPECT_FALSE(w->btnCompileClick());
}

TEST_F(TablePartEditors, NewIndexTypeRulesAndCommit)
{
    auto* w = open<TFindex>(bkIndex, EditorModeNew, {}, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->edtName->text(), QStringLiteral("idx_orders_1"));
    EXPECT_EQ(w->cbType->currentText(), QStringLiteral("Unique Key"));
    EXPECT_FALSE(w->smCondition->isEnabled());
    EXPECT_FALSE(w->cbIndexType->isEnabled());

    w->cbType->setCurrentIndex(w->cbType->findText(QStringLiteral("Index")));
    EXPECT_TRUE(w->smCondition->isEnabled());
    w->smCondition->setText(QStringLiteral("qty > 0"));
    // A condition belongs to a plain index, so going back to a unique key must clear the text as
    // well as disable the box; otherwise a hidden condition could reach the statement. It is typed
    // again below for that reason.
    w->cbType->setCurrentIndex(w->cbType->findText(QStringLiteral("Unique Key")));
    EXPECT_EQ(w->smCondition->text(), QString());
    EXPECT_FALSE(w->gbCondition->isEnabled());

    w->cbType->setCurrentIndex(w->cbType->findText(QStringLiteral("Index")));
    w->smCondition->setText(QStringLiteral("qty > 0"));
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a column for the index!"));
    w->spAddColumn->click();
    select(w->lbAvailableFields, QStringLiteral("qty"));
    // Emits the list's signal directly, which takes the double-click path to adding a column
    // instead of the button.
    w->lbAvailableFields->itemDoubleClicked(w->lbAvailableFields->currentItem());
    EXPECT_EQ(items(w->lbSelectedFields), QStringList({"qty"}));
    // The value box opens once the default is unticked, and the 70 then appears as "with
    // (fillfactor = 70)".
    w->cbxDefaultFillFactor->setChecked(false);
    EXPECT_TRUE(w->edtFillFactor->isEnabled());
    w->edtFillFactor->setValue(70);

    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList({QStringLiteral("create index \"idx_orders_1\" on %1.\"orders\"\r  using btree (\"qty\")\r"
                                                 "  with (fillfactor = 70)\r  where qty > 0;\r")
                                      .arg(quoteIdent(schema))}));
    EXPECT_EQ(host->reloads, QList<TBrowserKind>({bkIndex}));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Index - %1.idx_orders_1").arg(schema));
    EXPECT_EQ(w->cbType->currentText(), QStringLiteral("Index"));
    EXPECT_EQ(w->edtFillFactor->value(), 70);

    // A fill factor alone changes in place.
    w->edtFillFactor->setValue(80);
    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown.value(0), QStringLiteral("alter index %1.\"idx_orders_1\" set (fillfactor = 80);\r").arg(quoteIdent(schema)));
}

TEST_F(TablePartEditors, PrimaryKeyNewThenItsDependencies)
{
    auto* w = open<TFprimaryKey>(bkPrimaryKey, EditorModeNew, {}, QStringLiteral("orders"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New primary key"));
    // No number here, unlike the other default names, because a table can have just one primary
    // key.
    EXPECT_EQ(w->edtName->text(), QStringLiteral("pk_orders"));
    // A key that does not exist yet has nothing depending on it, so the page is hidden in new
    // mode.
    EXPECT_FALSE(w->pcProperties->isTabVisible(w->pcProperties->indexOf(w->findChild<QWidget*>("tsDependencies"))));
    // The order of adding is the order of the key's columns: id and then line gives primary key
    // ("id","line").
    for (const char* column : {"id", "line"}) {
        select(w->lbAvailableFields, QString::fromLatin1(column));
        w->spAddColumn->click();
    }
    EXPECT_EQ(items(w->lbAvailableFields), QStringList({"cust_id", "qty"}));
    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList({QStringLiteral("alter table %1.\"orders\" \r  add constraint \"pk_orders\" \r"
                                                 " primary key (\"id\",\"line\");\r")
                                      .arg(quoteIdent(schema))}));
    EXPECT_EQ(host->reloads, QList<TBrowserKind>({bkPrimaryKey}));

    // The customers' key, which a foreign key references: its page shows that key.
    db().execSuper(QStringLiteral("alter table %1.orders add constraint fk_c foreign key (cust_id) references %1.customers")
                       .arg(quoteIdent(schema)));
    // Opened by name without a table, so the editor has to find customers itself.
    auto* c = open<TFprimaryKey>(bkPrimaryKey, EditorModeEdit, QStringLiteral("customers_pkey"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->cbTable->currentText(), QStringLiteral("customers"));
    EXPECT_EQ(items(c->lbSelectedFields), QStringList({"id"}));
    EXPECT_EQ(items(c->lbAvailableFields), QStringList({"name"}));
    EXPECT_TRUE(c->cbxDefFillFactor->isChecked());
    c->pcProperties->setCurrentIndex(c->pcProperties->indexOf(c->findChild<QWidget*>("tsDependencies")));
    // The tree has three levels: a root, the referencing table under it and that table's foreign
    // keys below. The count is asserted because the next lines go straight into the first root.
    ASSERT_EQ(c->tvDepend->topLevelItemCount(), 1);
    EXPECT_EQ(c->tvDepend->topLevelItem(0)->child(0)->text(0), QStringLiteral("orders"));
    EXPECT_EQ(c->tvDepend->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("fk_c"));
    EXPECT_EQ(c->gbDepend->title(), QStringLiteral("Objects that depend on customers_pkey"));

    // Its columns cannot change while the foreign key needs it.
    select(c->lbAvailableFields, QStringLiteral("name"));
    // Adding name makes the key differ from the stored one, so compiling gets past the "not
    // changed" warning and reaches the check for dependent foreign keys. No commit is armed, as
    // the compile must stop before its dialog.
    c->spAddColumn->click();
    prompts.expect(ScriptedPrompts::Warning,
                   QStringLiteral("Foreign keys depend on \"customers_pkey\": fk_c on %1.orders. Drop them first!")
                       .arg(quoteIdent(schema)));
    EXPECT_FALSE(c->btnCompileClick());
}

// With the prefixes empty (as on first start) no default name is one the server refuses: the
// key takes the server's own name, the others their table's next free number.
TEST_F(TablePartEditors, DefaultNamesWithEmptyPrefixesAreFree)
{
    // Replaces the prefixes set by the constructor; editors opened from here on see empty ones.
    NamePrefixes = TNamePrefixes{};
    // Tables, sequences and indexes share one set of names within a schema. The sequence therefore
    // blocks orders_pkey for the key's index, which moves on to orders_pkey1, and the table blocks
    // orders_1 for a new index, which moves on to orders_2.
    db().execSuper(QStringLiteral("create sequence %1.orders_pkey; create table %1.orders_1 ()").arg(quoteIdent(schema)));
    const struct
    {
        TBrowserKind kind;
        const char* name;
    } cases[] = {
        {bkPrimaryKey, "orders_pkey1"}, // its server name is a sequence's
        {bkIndex, "orders_2"},          // the first number is a table's
        {bkForeignKey, "orders_2"},
        {bkCheck, "orders_2"},          // the table holds one check already
    };
    for (const auto& c : cases) {
        // The four editors are handled through their base class, so the name box is looked up by
        // its object name. None of them commits, so the names they propose stay free.
        auto* w = open<TFobjectEditor>(c.kind, EditorModeNew, {}, QStringLiteral("orders"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtName"))->text(), QString::fromLatin1(c.name)) << c.kind;
    }
    // Commits one proposed name to show that the server accepts it as it stands, and not just that
    // the text matches.
    auto* key = open<TFprimaryKey>(bkPrimaryKey, EditorModeNew, {}, QStringLiteral("orders"));
    select(key->lbAvailableFields, QStringLiteral("id"));
    key->spAddColumn->click();
    commitNextDialog();
    EXPECT_TRUE(key->btnCompileClick());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_constraint where conname = 'orders_pkey1'")), QStringLiteral("1"));
}

// An index of a relation the table box does not offer shows it, and compiles as it is.
TEST_F(TablePartEditors, AnIndexOfAMaterializedViewShowsItsRelation)
{
    db().execSuper(QStringLiteral("create materialized view %1.mv as select id, name from %1.customers;"
                                  "create unique index mv_id on %1.mv (id)")
                       .arg(quoteIdent(schema)));
    auto* w = open<TFindex>(bkIndex, EditorModeEdit, QStringLiteral("mv_id"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cbTable->currentText(), QStringLiteral("mv"));
    EXPECT_EQ(items(w->lbSelectedFields), QStringList({"id"}));
    EXPECT_EQ(items(w->lbAvailableFields), QStringList({"name"}));
    // Compiling straight after opening must find no change, so showing a relation from outside the
    // box's own list does not count as an edit.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    EXPECT_FALSE(w->btnCompileClick());
    // A changed description alone gives a single comment statement; the index is not built again.
    w->smDescription->setText(QStringLiteral("by id"));
    commitNextDialog();
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList({QStringLiteral("comment on index %1.\"mv_id\"\r  is 'by id';\r").arg(quoteIdent(schema))}));
}
