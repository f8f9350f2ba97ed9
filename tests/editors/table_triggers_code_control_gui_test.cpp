// The Triggers page of a table editor opened from a workspace whose schema is under code
// control: each trigger's state and holder are read with the page, and Edit, Drop, Enable and
// Disable pass the workspace's gate with them.
#include "editors/uTable.h"
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "sql/uSourceControl.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

class TableTriggersUnderCodeControl : public testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The space and the double quotes in the name make an unquoted use of it fail, so the
        // statements below pass it through quoteIdent(). The counter gives the next test of the
        // run another schema.
        schema = QStringLiteral("Tt \"%1\"").arg(++counter);
        // A trigger of the same name on another table: the state is the one of this table's.
        db().execSuper(QStringLiteral(R"(
create schema %1;
create table %1.t (i int);
create table %1.other (i int);
create function %1.tg() returns trigger language plpgsql as 'begin return new; end';
create trigger trg before insert on %1.t for each row execute function %1.tg();
create trigger trg2 before insert on %1.t for each row execute function %1.tg();
)").arg(quoteIdent(schema)));
        // These are globals, set before the workspace opens. CheckOutUser is the name that a row's
        // holder is compared with: a row held by "other" is refused below, one held by
        // CheckOutUser is let through.
        sql_assistant = false;
        GeneralOptions.search_path = false;
        CheckOutUser = QStringLiteral("me");
        w = bench.openShown(Workbench::superDetails(schema));
        ASSERT_TRUE(w);
        w->Enable1->trigger();
        // setRow() updates rows of a table in this schema that exists once code control is on, so
        // a failure here has to end the test before its body runs.
        ASSERT_EQ(w->CodeControlActive, 1);
    }
    void TearDown() override
    {
        // The pointer is null if the test stopped before opening the editor or the editor is
        // already gone. Modified is cleared so that the edits of a failed test do not count as
        // unsaved when it is destroyed.
        if (table) {
            table->Modified = false;
            delete table;
        }
        // An open transaction of the workspace may hold locks on the schema, and the drop below
        // would wait for them from its own session.
        if (w)
            w->zconexao().rollback();
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade; drop schema if exists %2 cascade")
                           .arg(quoteIdent(schema), quoteIdent(CodeControlBackupSchema(schema))));
    }

    // Writes the row behind the editor's back, so the grid still shows the old state and holder
    // until selectTrigger() loads it again. A name without a row updates nothing and raises no
    // error.
    void setRow(const QString& name, const QString& state, const QString& user)
    {
        db().execSuper(QStringLiteral("update %1.xx_source_control set state = %2, checked_user = %3 "
                                      "where object_type = 'trigger' and object_name = %4")
                           .arg(quoteIdent(schema), quoteLiteral(state), quoteLiteral(user), quoteLiteral(name)));
    }
    // The enabled flag of a trigger of t as the server holds it.
    QString enabled(const QString& trigger) const
    {
        // A connection of its own sees what was committed, not what the editor's transaction still
        // holds.
        PgConnection other = db().connectSuper();
        // PostgreSQL keeps "O" here for an ordinary enabled trigger and "D" for a disabled one.
        // After a drop there is no row and the result is an empty string, which the test uses to
        // tell that the trigger is gone.
        return other
            .query(QStringLiteral("select tgenabled from pg_trigger where tgrelid = '%1.t'::regclass and tgname = :n")
                       .arg(quoteIdent(schema)),
                   {{QStringLiteral("n"), trigger}})
            .value(0, 0);
    }
    // Loads the grid afresh before it looks for the name, which is in column 0. When nothing
    // matches, the current cell is not set here.
    void selectTrigger(const QString& name)
    {
        table->LoadTriggers();
        for (int r = 0; r < table->dbTrigger->rowCount(); ++r)
            if (table->dbTrigger->item(r, 0)->text() == name)
                table->dbTrigger->setCurrentCell(r, 0);
    }
    // Reads from the current row, so selectTrigger() must have found its trigger first; column 6
    // is the state and column 7 the holder.
    QString cell(int column) const
    {
        return table->dbTrigger->item(table->dbTrigger->currentRow(), column)->text();
    }
    QToolButton* button(const char* name) const
    {
        return table->findChild<QToolButton*>(QString::fromLatin1(name));
    }

    QString schema;
    ScriptedPrompts prompts;
    Workbench bench;
    TFnewSchema* w = nullptr;
    QPointer<TFtable> table;
};

} // namespace

TEST_F(TableTriggersUnderCodeControl, ActionsPassTheGate)
{
    table = dynamic_cast<TFtable*>(w->OpenObjectEditor(bkTable, QStringLiteral("t"), EditorModeEdit));
    ASSERT_TRUE(table);
    selectTrigger(QStringLiteral("trg"));
    EXPECT_EQ(cell(6), QStringLiteral("U"));

    // Free: the question; No leaves the trigger as it was.
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("The object is not checked, you want to check?"), Prompts::No);
    // The prompt comes up inside click(), so its answer has to be queued before the button is
    // pressed.
    table->spDisableTrigger->click();
    EXPECT_EQ(enabled(QStringLiteral("trg")), QStringLiteral("O"));

    // Held by another: said, and nothing happens; Edit opens the trigger read-only.
    setRow(QStringLiteral("trg"), QStringLiteral("C"), QStringLiteral("other"));
    selectTrigger(QStringLiteral("trg"));
    EXPECT_EQ(cell(6), QStringLiteral("C"));
    EXPECT_EQ(cell(7), QStringLiteral("other"));
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("The object is not checked for you, it will be skipped."));
    table->spDisableTrigger->click();
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("The object is not checked for you, it will be skipped."));
    button("spDropTrigger")->click();
    EXPECT_EQ(enabled(QStringLiteral("trg")), QStringLiteral("O"));
    prompts.expect(ScriptedPrompts::Information,
                   QStringLiteral("The object is not checked for you, will be opened as read-only."));
    button("spEditTrigger")->click();
    auto* trigger = dynamic_cast<TFobjectEditor*>(ClassGlobal(QStringLiteral("TFtrigger")));
    ASSERT_TRUE(trigger);
    EXPECT_TRUE(trigger->ReadOnly);
    trigger->Modified = false;
    trigger->close();

    // Mine: disabled, then dropped.
    setRow(QStringLiteral("trg"), QStringLiteral("C"), CheckOutUser);
    selectTrigger(QStringLiteral("trg"));
    // The modal window runs inside the click that opens it and holds up this function, so the code
    // that presses its commit button is handed over beforehand.
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click(); });
    table->spDisableTrigger->click();
    EXPECT_EQ(enabled(QStringLiteral("trg")), QStringLiteral("D"));
    selectTrigger(QStringLiteral("trg"));
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Confirm drop of the trigger ?"));
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click(); });
    button("spDropTrigger")->click();
    EXPECT_EQ(enabled(QStringLiteral("trg")), QString());
    // The other trigger was never asked about.
    EXPECT_EQ(enabled(QStringLiteral("trg2")), QStringLiteral("O"));
}
