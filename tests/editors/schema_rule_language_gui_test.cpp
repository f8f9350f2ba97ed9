// The schema, rule and language editors offscreen on the test server: a new schema and a new
// rule committed become edit windows, the rule box locked to a given table with its default
// name, the schema's Dependences filled once, and the language window closing after a grant.
#include "editors/uChangingMetadata.h"
#include "editors/uLanguage.h"
#include "editors/uRule.h"
#include "editors/uSchema.h"
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/TestEditorHost.h"
#include "support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every helper and test below reaches the server through this one reference, so objects made in
// one test are visible to the next unless that test drops them again.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The blank, the capitals and the double quotes make PostgreSQL refuse or misread a statement that
// leaves the name unquoted. quoteIdent turns it into "Gui ""Rules""".
const QString S = QStringLiteral("Gui \"Rules\"");

// Each test opens a window with open(), queues the prompts it expects, arms commitNextDialog() and
// then calls the window's own compile. The window returns the result, the dialog supplies the SQL
// text, and host records which lists were asked to reload.
class EditorsGui : public testing::Test
{
protected:
    // Runs once before the first test of the suite. The tests rely on exactly these objects: the
    // one table, view and rule are what the Dependences tree shows, and the rule on "T x" pushes
    // the next default rule name to number 2.
    static void SetUpTestSuite()
    {
        db().execSuper(QStringLiteral("create schema %1; create table %1.\"T x\" (a int); create view %1.v as select 1 as a;"
                                      " create rule existing as on insert to %1.\"T x\" do also nothing")
                           .arg(quoteIdent(S)));
    }
    void TearDown() override
    {
        // One window for each class name is looked up here, so a test that opens a second one of
        // the same class has to delete it itself. This runs while host and prompts are still
        // alive, because fixture members are destroyed only after TearDown.
        for (const char* cls : {"TFschema", "TFrule", "TFlanguage"})
            if (QWidget* w = ClassGlobal(QString::fromLatin1(cls))) {
                // Modified decides whether closing asks about changes. Clearing it lets a test
                // that stopped halfway through an edit be cleaned up without an unexpected
                // question.
                static_cast<TFobjectEditor*>(w)->Modified = false;
                delete w;
            }
    }
    // W must be the class that OpenWindow creates for this kind, since static_cast checks nothing
    // at run time. A null window stays null through the cast, so callers assert the result first.
    template <typename W>
    W* open(TBrowserKind kind, int mode, const QString& name = {}, const QString& table = {})
    {
        TEditorTarget t;
        t.schema = S;
        t.name = name;
        t.table = table;
        t.mode = mode;
        return static_cast<W*>(OpenWindow(kind, TWindowRole::Editor, t, host));
    }
    // Must be called before the action that opens the dialog, because that action does not return
    // until the modal dialog is closed. Statements are appended to the list, so a list used for
    // several commits keeps them all.
    static void commitNextDialog(QStringList* shown = nullptr)
    {
        whenModal([shown](QWidget* modal) {
            // The statements are copied before the click, since the commit ends the dialog that
            // holds them.
            if (shown)
                *shown << *static_cast<TFchangingMetadata*>(modal)->Statements;
            modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
        });
    }

    TestEditorHost host{S, true};
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(EditorsGui, ANewSchemaOwnedByTheLoginBecomesItsEditWindow)
{
    const QString name = QStringLiteral("Gui \"S\"");
    // Removes what a run that stopped before the drop at the end of this test may have left
    // behind.
    db().execSuper(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(name)));
    auto* w = open<TFschema>(bkSchema, EditorModeNew);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Schema"));
    EXPECT_EQ(w->cbOwner->currentText(), db().superParams().user);
    // With the name box empty, compile stops at this warning and returns false. No dialog is armed
    // because none may open.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Enter the schema name !"));
    EXPECT_FALSE(w->btnCompileClick());
    // The leading blank must not reach the server for a new schema: the expected statement names
    // the schema without it.
    w->edtName->setText(QStringLiteral(" ") + name);
    QStringList shown;
    commitNextDialog(&shown);
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList{QStringLiteral("create schema %1 authorization %2;\r")
                                     .arg(quoteIdent(name), quoteIdent(db().superParams().user))});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Schema - ") + name);
    EXPECT_EQ(host.reloads, QList<TBrowserKind>{bkSchema});
    // The commit makes the saved state the new basis for comparison, so compiling again at once
    // finds no difference.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed !"));
    EXPECT_FALSE(w->btnCompileClick());
    db().execSuper(QStringLiteral("drop schema %1").arg(quoteIdent(name)));
}

// " spaced " beside "spaced": the window changes the one it loaded.
TEST_F(EditorsGui, ASchemaNamedWithBlanksIsTheOneChanged)
{
    db().execSuper(QStringLiteral("create schema \" spaced \"; create schema spaced"));
    auto* w = open<TFschema>(bkSchema, EditorModeEdit, QStringLiteral(" spaced "));
    ASSERT_TRUE(w);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed !"));
    EXPECT_FALSE(w->btnCompileClick());
    w->smDescription->setText(QStringLiteral("mine"));
    QStringList shown;
    commitNextDialog(&shown);
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList{QStringLiteral("comment on schema \" spaced \" is 'mine';\r")});
    // A separate connection sees only committed data. Ordered by name, " spaced " comes first and
    // carries the comment, while '-' stands for the missing comment on its neighbour.
    PgConnection other = db().connectSuper();
    EXPECT_EQ(other.query(QStringLiteral("select coalesce(obj_description(oid, 'pg_namespace'), '-') from pg_namespace"
                                         " where nspname in (' spaced ', 'spaced') order by nspname"))
                  .column(0),
              (QStringList{QStringLiteral("mine"), QStringLiteral("-")}));
    db().execSuper(QStringLiteral("drop schema \" spaced \"; drop schema spaced"));
}

TEST_F(EditorsGui, ASchemasDependencesShowEachObjectOnce)
{
    auto* w = open<TFschema>(bkSchema, EditorModeEdit, S);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Schema - ") + S);
    QWidget* page = w->findChild<QWidget*>(QStringLiteral("tsDependences"));
    // Going back to the first tab makes the second pass a real page change. If each visit filled
    // the tree again, the roots below would appear twice.
    for (int visit = 0; visit < 2; ++visit) {
        w->pcProperties->setCurrentIndex(0);
        w->pcProperties->setCurrentWidget(page);
    }
    // Each root is written as its text and its number of children, so a repeated group and a
    // repeated object both show up as a difference.
    QStringList roots;
    for (int k = 0; k < w->tvDependences->topLevelItemCount(); ++k)
        roots << w->tvDependences->topLevelItem(k)->text(0) + QLatin1Char(':')
                     + QString::number(w->tvDependences->topLevelItem(k)->childCount());
    EXPECT_EQ(roots, (QStringList{QStringLiteral("Tables:1"), QStringLiteral("Views:1"), QStringLiteral("Rules:1")}));
}

TEST_F(EditorsGui, ARuleForAGivenTableKeepsItsBoxAndItsDefaultName)
{
    // The prefixes are shared by the whole program, so the test sets the one it depends on.
    NamePrefixes.RulePrefix = QStringLiteral("rl_");
    auto* w = open<TFrule>(bkRule, EditorModeNew, {}, QStringLiteral("T x"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Rule"));
    EXPECT_EQ(w->cbTable->currentText(), QStringLiteral("T x"));
    EXPECT_FALSE(w->cbTable->isEnabled());
    // The default name is prefix, table and number: "rl_" with "T x", which already has one rule,
    // gives "rl_T x_2".
    EXPECT_EQ(w->edtName->text(), QStringLiteral("rl_T x_2"));
    w->cbEvent->setCurrentText(QStringLiteral("delete"));
    w->cbxInstead->setChecked(true);
    w->smAction->setText(QStringLiteral("nothing;"));
    QStringList shown;
    commitNextDialog(&shown);
    EXPECT_TRUE(w->btnCompileClick());
    EXPECT_EQ(shown, QStringList{QStringLiteral("create rule \"rl_T x_2\"\r as on delete to %1.\"T x\"\r  do instead nothing;\r")
                                     .arg(quoteIdent(S))});
    EXPECT_EQ(w->Mode, EditorModeEdit);
    // The action was typed as "nothing;" and is now upper case without the semicolon, so the box
    // shows the rule as read back and not the text typed.
    EXPECT_EQ(w->smAction->text(), QStringLiteral("NOTHING"));

    // A new rule without a table starts on the first one listed, and follows the box.
    auto* other = open<TFrule>(bkRule, EditorModeNew);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->cbTable->isEnabled());
    EXPECT_EQ(other->cbTable->currentText(), QStringLiteral("T x"));
    EXPECT_EQ(other->edtName->text(), QStringLiteral("rl_T x_3"));
    other->cbTable->setCurrentText(QStringLiteral("v"));
    // The view gets number 1, although PostgreSQL keeps a view's query as a rule of its own.
    EXPECT_EQ(other->edtName->text(), QStringLiteral("rl_v_1"));
    other->Modified = false;
    delete other;
}

TEST_F(EditorsGui, TheLanguageWindowShowsItsDefinitionReadOnlyAndClosesAfterAGrant)
{
    // Roles belong to the whole server and not to one database, so the database name is built in
    // to keep the role apart from those of other test databases.
    const QString role = db().name() + QStringLiteral("_lang");
    db().execSuper(QStringLiteral("create role %1").arg(quoteIdent(role)));
    // The grant may delete the window, and QPointer then turns null where a plain pointer would
    // dangle.
    QPointer<TFlanguage> w = open<TFlanguage>(bkLanguage, EditorModeEdit, QStringLiteral("plpgsql"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Language - plpgsql"));
    EXPECT_EQ(w->cbHandler->currentText(), QStringLiteral("pg_catalog.plpgsql_call_handler"));
    EXPECT_FALSE(w->cbxTrusted->isEnabled());
    EXPECT_FALSE(w->cbHandler->isEnabled());
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed !"));
    EXPECT_FALSE(w->btnCompileClick());

    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsPermissions")));
    TPermissionModel* grid = w->dbPermission->cdsPermission();
    // columnOf answers with a negative index for a column the grid does not have.
    EXPECT_LT(grid->columnOf(QStringLiteral("privilege_owner")), 0);
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->value(r, QStringLiteral("username")) == role)
            row = r;
    ASSERT_GE(row, 0);
    QStringList shown;
    commitNextDialog(&shown);
    // Emitting the signal stands in for a double click on the cell. The dialog opens inside this
    // call, so it has to be armed already.
    emit w->dbPermission->doubleClicked(grid->index(row, grid->columnOf(QStringLiteral("privilege_usage"))));
    EXPECT_EQ(shown, QStringList{QStringLiteral("grant usage\r on language \"plpgsql\" to %1;\r").arg(quoteIdent(role))});
    // A closed window may be deleted at once or only hidden until a later deletion, and both count
    // as closed.
    EXPECT_TRUE(!w || !w->isVisible());
    // PostgreSQL refuses to drop a role that still holds a privilege, so the grant is revoked
    // first.
    db().execSuper(QStringLiteral("revoke usage on language plpgsql from %1; drop role %1").arg(quoteIdent(role)));
}

TEST_F(EditorsGui, EscClosesTheLanguageWindowAndAChangedOneAsks)
{
    QPointer<TFlanguage> w = open<TFlanguage>(bkLanguage, EditorModeNew);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Language"));
    w->edtName->setText(QStringLiteral("x"));
    // Answering No lets the window close without compiling the half-filled language.
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::No);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(!w || !w->isVisible());
}
