// The result grid of an SQL tab in the running workbench: editing through the navigator and
// leaving a row, Commit and Rollback, the title click's sort dialog, the filter dialog, Record
// Count and Ctrl+C.
#include "platform/pg/PgQuote.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "common/uDataGrid.h"
#include "workspace/uFilterDataGrid.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSortField.h"
#include "workspace/uSqlTab.h"
#include "common/uSqlTabResultModel.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

QString committed(const QString& sql)
{
    PgConnection other = db().connectSuper();
    return other.query(sql).column(0).join(QLatin1Char(','));
}

struct Window
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = nullptr;
    TSqlTabs* tabs = nullptr;

    Window()
    {
        db().execSuper(QStringLiteral(
            "drop table if exists public.grid_t; create table public.grid_t (id int primary key, name text, n int);"
            "insert into public.grid_t select g, 'name ' || (g % 7), (g * 37) % 11 from generate_series(1, 1200) g;"
            "grant select, insert, update, delete on public.grid_t to %1;")
                           .arg(quoteIdent(PgTestServer::get().user)));
        w = wb.open(Workbench::userDetails());
        if (w)
            tabs = w->SqlTabs;
    }
    TSqlTab* tab() const { return tabs->CurrentTab(); }
    TResultModel* model() const { return tab()->dataSource; }
    QTableView* grid() const { return tab()->grid; }
    void run(const QString& sql)
    {
        tab()->editor->setText(sql);
        QTest::keyClick(tab()->editor, Qt::Key_F9);
    }
    QAction* action(const char* name) const
    {
        return tab()->findChild<QAction*>(QLatin1String(name) + QString::number(tab()->number()));
    }
    QToolButton* button(const char* name) const
    {
        return tab()->findChild<QToolButton*>(QLatin1String(name) + QString::number(tab()->number()));
    }
    QStringList column(int c) const
    {
        QStringList values;
        for (int r = 0; r < model()->rowCount(); ++r)
            values << model()->text(r, c);
        return values;
    }
};

} // namespace

TEST(ResultGrid, EditingPostsOnLeavingTheRowAndCommitAndRollbackReadAgain)
{
    Window win;
    ASSERT_TRUE(win.w);
    win.run(QStringLiteral("select id, name from public.grid_t order by id"));
    ASSERT_GT(win.model()->rowCount(), 0);
    ASSERT_TRUE(win.model()->isEditable());
    ASSERT_TRUE(win.action("navPost"));
    EXPECT_FALSE(win.action("navPost")->isEnabled());

    // Type into row 1's name, then move to row 2: row 1 is written, in the window's transaction.
    win.grid()->setCurrentIndex(win.model()->index(0, 1));
    win.model()->setData(win.model()->index(0, 1), QStringLiteral("edited"));
    EXPECT_TRUE(win.action("navPost")->isEnabled());
    win.grid()->setCurrentIndex(win.model()->index(1, 1));
    EXPECT_FALSE(win.model()->isEditing());
    EXPECT_FALSE(win.tabs->NoPendingTransaction());
    EXPECT_EQ(committed("select name from public.grid_t where id = 1"), QStringLiteral("name 1"));

    // Rollback undoes it and reads the rows again.
    win.button("btnRollbackDataGrid")->click();
    EXPECT_EQ(win.model()->text(0, 1), QStringLiteral("name 1"));

    // Edit, Esc drops the row; edit again and Commit writes it for everyone.
    win.grid()->setCurrentIndex(win.model()->index(0, 1));
    win.model()->setData(win.model()->index(0, 1), QStringLiteral("dropped"));
    QTest::keyClick(win.grid(), Qt::Key_Escape);
    EXPECT_FALSE(win.model()->isEditing());
    EXPECT_EQ(win.model()->text(0, 1), QStringLiteral("name 1"));
    win.model()->setData(win.model()->index(0, 1), QStringLiteral("kept"));
    win.button("btnCommitDataGrid")->click();
    EXPECT_EQ(committed("select name from public.grid_t where id = 1"), QStringLiteral("kept"));
    EXPECT_EQ(win.model()->text(0, 1), QStringLiteral("kept"));
    EXPECT_TRUE(win.tabs->NoPendingTransaction());

    // A failed write: a Warning with the server's message, the row stays in edit.
    win.run(QStringLiteral("select id, n from public.grid_t order by id"));
    win.grid()->setCurrentIndex(win.model()->index(0, 1));
    win.model()->setData(win.model()->index(0, 1), QStringLiteral("not a number"));
    win.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("invalid input syntax"));
    win.grid()->setCurrentIndex(win.model()->index(1, 1));
    EXPECT_TRUE(win.model()->isEditing());
    EXPECT_EQ(win.grid()->currentIndex().row(), 0);
    win.action("navCancel")->trigger();
    EXPECT_FALSE(win.model()->isEditing());
}

TEST(ResultGrid, AResultThatCannotBeWrittenSaysWhy)
{
    Window win;
    ASSERT_TRUE(win.w);
    QString status;
    QObject::connect(win.tabs, &TSqlTabs::statusText, [&](int panel, const QString& text) {
        if (panel == 0)
            status = text;
    });
    win.run(QStringLiteral("select name from public.grid_t"));
    EXPECT_TRUE(status.startsWith(QStringLiteral("row 1 of the")));
    QTest::keyClick(win.grid(), Qt::Key_X);
    EXPECT_EQ(status, QStringLiteral("This result cannot be edited: the primary key is not in the result"));
    EXPECT_FALSE(win.action("navInsert")->isEnabled());
    EXPECT_FALSE(win.action("navEdit")->isEnabled());
    EXPECT_FALSE(win.model()->flags(win.model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST(ResultGrid, TitleClickSortsEveryRowAndRemoveFilterPutsTheQueryOrderBack)
{
    Window win;
    ASSERT_TRUE(win.w);
    win.run(QStringLiteral("select id, n from public.grid_t order by id"));
    ASSERT_LT(win.model()->rowCount(), 1200); // only a first step is read

    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TFsortField*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sort Fields"));
        EXPECT_EQ(dialog->lblField->text(), QStringLiteral("id"));
        EXPECT_TRUE(dialog->rbAsc->isChecked());
        dialog->findChild<QRadioButton*>(QStringLiteral("rbDesc"))->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // A width the user gave a column survives the sort.
    win.grid()->setColumnWidth(1, 217);
    emit win.grid()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(win.grid()->columnWidth(1), 217);
    ASSERT_EQ(win.model()->rowCount(), 1200);
    EXPECT_EQ(win.model()->text(0, 0), QStringLiteral("1200"));
    EXPECT_EQ(win.model()->text(1199, 0), QStringLiteral("1"));

    whenModal([](QWidget* modal) {
        modal->findChild<QPushButton*>(QStringLiteral("btnRemoveFilter"))->click();
    });
    emit win.grid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(win.model()->text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(win.model()->text(1199, 0), QStringLiteral("1200"));
}

TEST(ResultGrid, FilterDialogRecordCountAndCopy)
{
    Window win;
    ASSERT_TRUE(win.w);
    win.run(QStringLiteral("select id, name, n from public.grid_t order by id"));

    // An expression the grid cannot read: a Warning, and the dialog keeps its text.
    win.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Invalid filter expression: there is no column nope"));
    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TFfilterDataGrid*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Filter"));
        dialog->mExpression->setPlainText(QStringLiteral("nope = 1"));
        dialog->btnOk->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->mExpression->toPlainText(), QStringLiteral("nope = 1"));
        dialog->mExpression->setPlainText(QStringLiteral("n = 0 and name like 'name 1%'"));
        dialog->btnOk->click();
    });
    win.tabs->Filter1Click();
    EXPECT_EQ(win.tabs->ResultFilterText(), QStringLiteral("n = 0 and name like 'name 1%'"));
    for (int r = 0; r < win.model()->rowCount(); ++r)
        ASSERT_EQ(win.model()->text(r, 2), QStringLiteral("0"));

    // The count reads every row and counts the rows the filter shows.
    win.prompts.expect(ScriptedPrompts::Information, QStringLiteral("Record Count: "));
    win.tabs->RecordCount1Click();
    const QString shown = win.prompts.shown().last();
    const QString expected = committed("select count(*) from public.grid_t where (id * 37) % 11 = 0 and id % 7 = 1");
    EXPECT_EQ(shown, QStringLiteral("Information: Record Count: ") + expected);

    // Cancel leaves the filter; an empty expression switches it off.
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    win.tabs->Filter1Click();
    EXPECT_EQ(win.tabs->ResultFilterText(), QStringLiteral("n = 0 and name like 'name 1%'"));
    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TFfilterDataGrid*>(modal);
        dialog->mExpression->setPlainText(QStringLiteral("  "));
        dialog->btnOk->click();
    });
    win.tabs->Filter1Click();
    EXPECT_EQ(win.model()->rowCount(), 1200);

    // Ctrl+C copies the current cell's whole text.
    win.grid()->setFocus();
    win.grid()->setCurrentIndex(win.model()->index(2, 1));
    QApplication::clipboard()->clear();
    QTest::keyClick(win.grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("name 3"));
    // Ctrl alone copies nothing.
    QApplication::clipboard()->setText(QStringLiteral("mine"));
    QTest::keyClick(win.grid(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("mine"));

    // A new run clears the filter.
    win.run(QStringLiteral("select 1"));
    EXPECT_EQ(win.tabs->ResultFilterText(), QString());
}

// A column fits the widest value of the rows read first, wherever it stands among them, and the
// row numbers fit the last row's; a value of a row not read yet decides nothing.
TEST(ResultGrid, ColumnsFitTheWidestValueReadAndTheRowNumbersTheLastRow)
{
    Window win;
    ASSERT_TRUE(win.w);
    const QString wide = QStringLiteral("WWWWWWWWWWWW");
    win.run(QStringLiteral("select g, case g when 450 then '%1' when 900 then '%1%1' else 'i' || g end as t "
                           "from generate_series(1, 1200) g")
                .arg(wide));
    ASSERT_EQ(win.model()->rowCount(), 500);
    const QFontMetrics metrics(win.grid()->font());
    const int width = win.grid()->columnWidth(1);
    EXPECT_GE(width, metrics.horizontalAdvance(wide));
    EXPECT_LT(width, metrics.horizontalAdvance(wide + wide));
    EXPECT_GE(win.grid()->verticalHeader()->width(), metrics.horizontalAdvance(QStringLiteral("500")));

    // Values of one length are not of one width (a hash's hex digits): the widest decides,
    // far down among its equals.
    win.run(QStringLiteral("select case g when 40 then '%1' else 'iiiiiiiiiiii' end as t from generate_series(1, 50) g")
                .arg(wide));
    EXPECT_GE(win.grid()->columnWidth(0), metrics.horizontalAdvance(wide));
}
