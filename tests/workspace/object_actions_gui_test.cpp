// The workspace's object statements offscreen: Delete on selected rows, the questions, the apply
// dialog, the reload, and what a failure leaves of the work pending in the window.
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
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

class ObjectActions : public testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        schema = QStringLiteral("Act \"%1\"").arg(++counter);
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
)").arg(quoteIdent(schema)));
        sql_assistant = false;
        GeneralOptions.search_path = false;
        w = bench.openShown(Workbench::superDetails(schema));
        ASSERT_TRUE(w);
    }
    void TearDown() override
    {
        w->zconexao().rollback();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }

    static void select(TBrowserPage* page, const QStringList& names)
    {
        QItemSelectionModel* selection = page->grid()->selectionModel();
        selection->clearSelection();
        const QStringList all = page->rows().column(page->def().nameField);
        const int column = page->def().mark != TBrowserMark::None ? 1 : 0;
        for (const QString& name : names) {
            const int row = int(all.indexOf(name));
            ASSERT_GE(row, 0) << name.toStdString();
            selection->select(page->grid()->model()->index(row, column),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            selection->setCurrentIndex(page->grid()->model()->index(row, column), QItemSelectionModel::NoUpdate);
        }
    }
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
        whenModal([=](QWidget* modal) {
            if (script)
                *script = modal->findChild<QsciScintilla*>(QStringLiteral("meScript"))->text();
            modal->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
    }
    QAction* item(const char* name) { return w->pmProperties->findChild<QAction*>(QString::fromLatin1(name)); }

    QString schema;
    ScriptedPrompts prompts;
    Workbench bench;
    TFnewSchema* w = nullptr;
};

} // namespace

TEST_F(ObjectActions, DeleteOnTwoRowsAsksOnceAppliesAndReloads)
{
    TBrowserPage* page = Workbench::showPage(w, bkTable);
    select(page, {QStringLiteral("a"), QStringLiteral("c")});
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Drop selected tables?"));
    QString script;
    onApply("btnCommit", &script);
    QTest::keyClick(page->grid(), Qt::Key_Delete);
    EXPECT_EQ(script, QStringLiteral("drop table %1;\rdrop table %2;\r")
                          .arg(quoteQualified(schema, "a"), quoteQualified(schema, "c")));
    EXPECT_EQ(relations(), QStringList({"b", "t", "uses_b"}));
    EXPECT_EQ(page->rows().column(QStringLiteral("tablename")), QStringList({"b", "t"}));
}

TEST_F(ObjectActions, AFailureMidwayDropsNothingAndKeepsThePendingInsert)
{
    w->zconexao().exec(QStringLiteral("insert into %1 values (2)").arg(quoteQualified(schema, "t")));
    ASSERT_TRUE(w->zconexao().inTransaction());
    TBrowserPage* page = Workbench::showPage(w, bkTable);
    select(page, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Drop selected tables?"));
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The work that was pending before it is kept"));
    onApply("btnCommit");
    item("DropTable1")->trigger();
    EXPECT_EQ(relations(), QStringList({"a", "b", "c", "t", "uses_b"}));
    EXPECT_TRUE(w->zconexao().inTransaction());
    EXPECT_EQ(w->zconexao().query(QStringLiteral("select count(*) from %1").arg(quoteQualified(schema, "t"))).value(0, 0),
              QStringLiteral("2"));
    PgConnection other = db().connectSuper();
    EXPECT_EQ(other.query(QStringLiteral("select count(*) from %1").arg(quoteQualified(schema, "t"))).value(0, 0),
              QStringLiteral("1"));
}

// The first row's cascade takes the second (a view over the view): the script still commits.
TEST_F(ObjectActions, SeveralDroppedWithCascadeWhereOneTakesTheOther)
{
    db().execSuper(QStringLiteral("create view %1.over_b as select * from %1.uses_b").arg(quoteIdent(schema)));
    TBrowserPage* page = Workbench::showPage(w, bkView);
    w->ReloadBrowserPage(bkView);
    select(page, {QStringLiteral("uses_b"), QStringLiteral("over_b")});
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Drop selected views?"));
    QString script;
    onApply("btnCommit", &script);
    item("DropViewCascade1")->trigger();
    EXPECT_TRUE(script.startsWith(QStringLiteral("drop view if exists %1 cascade;").arg(quoteQualified(schema, "uses_b"))))
        << script.toStdString();
    EXPECT_EQ(relations(), QStringList({"a", "b", "c", "t"}));
}

TEST_F(ObjectActions, NoToTheQuestionOpensNothing)
{
    TBrowserPage* page = Workbench::showPage(w, bkTable);
    select(page, {QStringLiteral("a")});
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Drop table a?"), Prompts::No);
    item("DropTableCascade1")->trigger();
    EXPECT_FALSE(FchangingMetadata);
    EXPECT_EQ(relations(), QStringList({"a", "b", "c", "t", "uses_b"}));
}

TEST_F(ObjectActions, TriggerStateReindexTruncateAndAnOverload)
{
    TBrowserPage* triggers = Workbench::showPage(w, bkTrigger);
    Workbench::selectRow(triggers, QStringLiteral("MyTrig"));
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Disable trigger MyTrig?"));
    onApply("btnCommit");
    item("DisableTrigger1")->trigger();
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
    ASSERT_EQ(functions->rows().rowCount(), 2);
    Workbench::selectRow(functions, 0);
    const QString dropped = functions->rows().value(0, QStringLiteral("identity_arguments"));
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Are you sure to drop function f?"));
    onApply("btnCommit");
    item("DropFunction1")->trigger();
    ASSERT_EQ(functions->rows().rowCount(), 1);
    EXPECT_NE(functions->rows().value(0, QStringLiteral("identity_arguments")), dropped);
}
