// The sequence editor offscreen, opened from the workspace's Sequences page: a new sequence
// committed becomes an edit window of it and the list shows it; Next Value and its restart; a
// grant cycle on Permissions; the Dependencies tree; the close prompt after a change.
#include "editors/uChangingMetadata.h"
#include "editors/uSequence.h"
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "support/ModalHelper.h"
#include "support/PermissionRows.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Blank, capitals and quotes again force correct quoting in each statement that the editor builds.
const QString S = QStringLiteral("Seq \"Gui\"");

// The tests go through the workspace: open() shows the schema, its Sequences page is selected, and
// an action or signal there opens the editor, which editor() then finds by class name. Commits
// pass through the same armed dialog as in the other editors.
class SequenceGui : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The name inside nextval sits in a string literal, so it is quoted twice: first as an
        // identifier, then with its single quotes doubled. The column default makes table t depend
        // on "Old", which the Dependencies test looks for.
        db().execSuper(QStringLiteral("create schema %1; create sequence %1.\"Old\" increment 2; "
                                      "create table %1.t (id bigint default nextval('%2'::regclass))")
                           .arg(quoteIdent(S), quoteIdent(S).replace(QLatin1Char('\''), QStringLiteral("''"))
                                                   + QStringLiteral(".\"Old\"")));
    }
    void TearDown() override
    {
        if (QWidget* w = ClassGlobal(QStringLiteral("TFsequence"))) {
            static_cast<TFsequence*>(w)->Modified = false;
            delete w;
        }
    }
    // Looked up afresh on each call, so it gives null once the window has gone.
    TFsequence* editor() { return static_cast<TFsequence*>(ClassGlobal(QStringLiteral("TFsequence"))); }
    static void commitNextDialog(QStringList* shown = nullptr)
    {
        whenModal([shown](QWidget* modal) {
            if (shown)
                *shown << *static_cast<TFchangingMetadata*>(modal)->Statements;
            modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
        });
    }
    // A hidden tab keeps its index, so visibility has to be asked for separately. A sheet that
    // does not exist also comes back as not visible.
    static bool tabVisible(TFobjectEditor* w, const char* sheet)
    {
        return w->pcProperties->isTabVisible(w->pcProperties->indexOf(w->findChild<QWidget*>(QString::fromLatin1(sheet))));
    }
    TFnewSchema* open() { return m_bench.openShown(Workbench::superDetails(S)); }

    // Declared before the workbench and therefore destroyed after it, so scripted prompts are
    // still in place while the workbench is torn down.
    ScriptedPrompts m_prompts;
    Workbench m_bench;
};

} // namespace

TEST_F(SequenceGui, NewFromItsPageCommitsIntoAnEditWindowAndTheListShowsIt)
{
    NamePrefixes.PrefixSequence = QStringLiteral("seq_");
    TFnewSchema* ws = open();
    ASSERT_TRUE(ws);
    TBrowserPage* page = Workbench::showPage(ws, bkSequence);
    // The action is triggered directly, without opening the popup menu, which would wait for
    // input.
    ws->pmProperties->findChild<QAction*>(QStringLiteral("NewSequence1"))->trigger();
    TFsequence* w = editor();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Sequence"));
    EXPECT_EQ(w->edtName->text(), QStringLiteral("seq_"));
    EXPECT_EQ(w->lblStartValue->text(), QStringLiteral("Start Value:"));
    EXPECT_TRUE(w->edtMaxValue->text().isEmpty());
    EXPECT_FALSE(tabVisible(w, "tsDependencies"));
    EXPECT_FALSE(tabVisible(w, "tsPermissions"));

    // The numeric boxes take a 64-bit whole number only, typed or pasted.
    QTest::keyClicks(w->edtIncrement, QStringLiteral("x-"));
    EXPECT_EQ(w->edtIncrement->text(), QStringLiteral("1"));
    // Twenty digits exceed the largest 64-bit value, 9223372036854775807, and the whole insertion
    // is refused rather than cut short.
    w->edtMaxValue->insert(QStringLiteral("99999999999999999999"));
    EXPECT_TRUE(w->edtMaxValue->text().isEmpty());
    w->edtMaxValue->insert(QStringLiteral("-9"));
    EXPECT_EQ(w->edtMaxValue->text(), QStringLiteral("-9"));
    w->edtMaxValue->clear();

    w->edtName->setText(QStringLiteral("New\"s"));
    w->edtIncrement->setText(QStringLiteral("3"));
    QStringList shown;
    commitNextDialog(&shown);
    EXPECT_TRUE(w->btnCompileClick());
    ASSERT_EQ(shown.size(), 1);
    // The quote in New"s is doubled, and the maximum left empty becomes "no maxvalue" instead of a
    // number.
    EXPECT_EQ(shown.first(), QStringLiteral("create sequence %1.\"New\"\"s\" \r  increment 3 minvalue 1\r"
                                            "  no maxvalue start 1\r  cache 1;\r")
                                 .arg(quoteIdent(S)));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Sequence - ") + S + QStringLiteral(".New\"s"));
    EXPECT_EQ(w->lblStartValue->text(), QStringLiteral("Next Value:"));
    EXPECT_FALSE(w->cbxTemporary->isEnabled());
    EXPECT_TRUE(tabVisible(w, "tsDependencies"));
    EXPECT_TRUE(tabVisible(w, "tsPermissions"));
    // The list shows the new sequence without being refreshed by the test, so the commit itself
    // must have reloaded the page.
    EXPECT_TRUE(page->rows().column(QStringLiteral("relname")).contains(QStringLiteral("New\"s")));

    // A second Compile repeats nothing.
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    EXPECT_FALSE(w->btnCompileClick());
}

TEST_F(SequenceGui, EditShowsTheNextValueRestartsOnlyWhenChangedAndListsItsUsers)
{
    TFnewSchema* ws = open();
    ASSERT_TRUE(ws);
    TBrowserPage* page = Workbench::showPage(ws, bkSequence);
    // The edit action works on the selected row, so the selection has to come first.
    Workbench::selectRow(page, QStringLiteral("Old"));
    ws->pmProperties->findChild<QAction*>(QStringLiteral("EditSequence1"))->trigger();
    TFsequence* w = editor();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Sequence - ") + S + QStringLiteral(".Old"));
    // "Old" has never been used, so its next value is still its start value, 1, and not 3.
    EXPECT_EQ(w->edtStartValue->text(), QStringLiteral("1"));
    EXPECT_EQ(w->edtIncrement->text(), QStringLiteral("2"));
    // Filling the boxes while loading must not count as a change by the user.
    EXPECT_FALSE(w->Modified);

    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsDependencies")));
    // The tree goes from group to table to column: Tables, then t, then the column id whose
    // default calls the sequence.
    ASSERT_EQ(w->tvDependences->topLevelItemCount(), 1);
    EXPECT_EQ(w->tvDependences->topLevelItem(0)->text(0), QStringLiteral("Tables"));
    ASSERT_EQ(w->tvDependences->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(w->tvDependences->topLevelItem(0)->child(0)->text(0), QStringLiteral("t"));
    EXPECT_EQ(w->tvDependences->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("id"));

    w->edtStartValue->setText(QStringLiteral("40"));
    EXPECT_TRUE(w->Modified);
    QStringList shown;
    commitNextDialog(&shown);
    EXPECT_TRUE(w->btnCompileClick());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QStringLiteral(" restart 40\r"))) << shown.first().toStdString();
    // After "restart 40" the next number handed out is 40 itself, without the increment of 2
    // added.
    EXPECT_EQ(w->edtStartValue->text(), QStringLiteral("40"));

    // Changed, then closed: the question; Cancel keeps the window with its input.
    w->edtCache->setText(QStringLiteral("7"));
    m_prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::Cancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(w->edtCache->text(), QStringLiteral("7"));
    // commitNextDialog appends, so the earlier statement with its restart has to be removed before
    // the next check.
    shown.clear();
    // Yes compiles from within close(), so the question and the commit dialog both have to be
    // prepared before the call.
    m_prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("Apply your changes?"), Prompts::Yes);
    commitNextDialog(&shown);
    EXPECT_TRUE(w->close());
    ASSERT_EQ(shown.size(), 1);
    // Only the cache size changed. A restart sent along with it would reset a sequence that others
    // may be drawing numbers from.
    EXPECT_FALSE(shown.first().contains(QStringLiteral("restart")));
    EXPECT_FALSE(editor());
}

TEST_F(SequenceGui, APermissionCellStepsThroughGrantGrantOptionRevoke)
{
    const QString role = db().name() + QStringLiteral("_seq");
    db().execSuper(QStringLiteral("create role %1").arg(quoteIdent(role)));
    TFnewSchema* ws = open();
    ASSERT_TRUE(ws);
    TBrowserPage* page = Workbench::showPage(ws, bkSequence);
    Workbench::selectRow(page, QStringLiteral("Old"));
    // Emits the page's own open signal, a different way into the editor from the menu action used
    // above.
    emit page->openRequested();
    TFsequence* w = editor();
    ASSERT_TRUE(w);
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsPermissions")));
    TPermissionModel* grid = w->dbPermission->cdsPermission();
    // The row is searched for each time instead of being kept as a number, because the grid may be
    // read again after a commit.
    auto roleRow = [&] { return PermissionRowOf(*grid, role); };
    ASSERT_GE(roleRow(), 0);
    const int usage = grid->columnOf(QStringLiteral("privilege_usage"));
    EXPECT_EQ(grid->value(roleRow(), QStringLiteral("privilege_usage")), QStringLiteral("N"));
    QStringList shown;
    // Starting from N, the three double clicks lead to S, then X, then back to N. Each one opens
    // its own dialog, so the helper is armed anew on every pass.
    for (const char* expected : {"S", "X", "N"}) {
        commitNextDialog(&shown);
        emit w->dbPermission->doubleClicked(grid->index(roleRow(), usage));
        ASSERT_GE(roleRow(), 0);
        EXPECT_EQ(grid->value(roleRow(), QStringLiteral("privilege_usage")), QString::fromLatin1(expected));
    }
    EXPECT_EQ(shown.first(), QStringLiteral("grant usage\r on %1.\"Old\" to %2;\r").arg(quoteIdent(S), quoteIdent(role)));
    // "drop owned by" also takes away privileges still granted to the role in this database,
    // without which the drop could be refused.
    db().execSuper(QStringLiteral("drop owned by %1; drop role %1").arg(quoteIdent(role)));
}
