// Completion while typing in a workspace's SQL editor against a real schema with mixed-case
// names: the column list after ".", the object list, the "*" entry, Esc, and the hint.
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "common/uCommandDispatch.h"
#include "common/uFuncoesEditor.h"
#include "common/uParametros.h"
#include "platform/pg/SqlTrace.h"
#include "workspace/uCompletionAids.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QListView>
#include <QTest>
#include <QTimer>

#include <utility>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

QStringList shownNames(const TCompletionList* list)
{
    QStringList names;
    for (const TCompletionItem& i : list->shown)
        names << i.name;
    return names;
}

class CompletionTyping : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db().execSuper(QStringLiteral(R"SQL(
create schema cmpg;
create table cmpg."Orders" (id int, "Total Amount" numeric);
create table cmpg.customer (id int, name text);
create table cmpg.customs (id int);
create table cmpg.visits (id_old int, id int);
create function cmpg.area(w int, h int) returns int language sql as 'select w * h';
create function cmpg.area(side int) returns int language sql as 'select side * side';
)SQL"));
        db().grantUsage(QStringLiteral("cmpg"));
    }
    static void TearDownTestSuite() { db().execSuper(QStringLiteral("drop schema cmpg cascade")); }

    void SetUp() override
    {
        w = wb.openShown(Workbench::userDetails(QStringLiteral("cmpg")));
        ASSERT_TRUE(w);
        aids = w->CompletionAids;
        ASSERT_TRUE(aids);
        editor = w->SqlTabs->CurrentTab()->editor;
        editor->setFocus();
    }
    // Types text and lets the editor finish each key, as between a user's keystrokes.
    void type(const char* text)
    {
        for (const QChar c : QString::fromUtf8(text)) {
            QTest::keyClicks(editor, QString(c));
            QCoreApplication::processEvents();
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(editor, k, modifiers);
        QCoreApplication::processEvents();
    }

    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = nullptr;
    TCompletionAids* aids = nullptr;
    QsciScintilla* editor = nullptr;
};

} // namespace

TEST_F(CompletionTyping, DotAfterAQuotedTableListsItsColumnsAndTabInsertsQuoted)
{
    type("select \"Orders\".");
    ASSERT_EQ(aids->activeList(), aids->sacFieldsTable->listId);
    EXPECT_EQ(aids->sacFieldsTable->title, QStringLiteral("Fields Table"));
    EXPECT_EQ(shownNames(aids->sacFieldsTable),
              (QStringList{QStringLiteral("*"), QStringLiteral("id"), QStringLiteral("Total Amount")}));
    type("To"); // narrows to the typed text
    EXPECT_EQ(shownNames(aids->sacFieldsTable), (QStringList{QStringLiteral("*"), QStringLiteral("Total Amount")}));
    key(Qt::Key_Down);
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("select \"Orders\".\"Total Amount\""));
    EXPECT_EQ(aids->activeList(), 0);
}

TEST_F(CompletionTyping, StarInsertsEveryColumnAtTheCaretAndEscInsertsNothing)
{
    editor->setText(QStringLiteral("select  from x"));
    editor->setCursorPosition(0, 7);
    type("\"Orders\".");
    ASSERT_EQ(aids->activeList(), aids->sacFieldsTable->listId);
    key(Qt::Key_Escape);
    EXPECT_EQ(editor->text(), QStringLiteral("select \"Orders\". from x"));
    EXPECT_EQ(aids->activeList(), 0);

    key(Qt::Key_Backspace);
    type(".");
    ASSERT_EQ(aids->activeList(), aids->sacFieldsTable->listId);
    key(Qt::Key_Return); // "*" is the first entry
    EXPECT_EQ(editor->text(), QStringLiteral("select \"Orders\".id,\"Total Amount\" from x"));
}

TEST_F(CompletionTyping, TheWordBeforeTheDotChoosesTheList)
{
    // The object list follows only the schema's own name: after an alias (or a word that names
    // nothing here) a blank would put one of its names in place of the column typed.
    enum Shows { Columns, Objects, Nothing };
    struct Case
    {
        const char* typed;
        Shows shows;
        QStringList columns;
    };
    const Case cases[] = {
        {"select CUSTOMER.", Columns, {"*", "id", "name"}}, // an unquoted name reads in lower case
        {"select cmpg.customer.", Columns, {"*", "id", "name"}},
        {"select Orders.", Nothing, {}}, // orders: no table here
        {"select o.", Nothing, {}},      // an alias
        {"select public.", Nothing, {}}, // another schema
        {"select CMPG.", Objects, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        editor->clear();
        type(c.typed);
        switch (c.shows) {
        case Columns:
            ASSERT_EQ(aids->activeList(), aids->sacFieldsTable->listId);
            EXPECT_EQ(shownNames(aids->sacFieldsTable), c.columns);
            break;
        case Objects:
            ASSERT_EQ(aids->activeList(), aids->sacCode->listId);
            EXPECT_TRUE(shownNames(aids->sacCode).contains(QStringLiteral("customer")));
            break;
        case Nothing:
            EXPECT_EQ(aids->activeList(), 0);
            break;
        }
        key(Qt::Key_Escape);
    }

    // What is typed after the "." stays as typed: the alias's column, and a column whose name is
    // the start of one listed before it.
    for (const char* typed : {"select o.cus ", "select visits.id "}) {
        SCOPED_TRACE(typed);
        editor->clear();
        type(typed);
        EXPECT_EQ(editor->text(), QString::fromUtf8(typed));
    }
}

TEST_F(CompletionTyping, CtrlSpaceListsTheObjectsNarrowedToTheWord)
{
    type("select * from cus");
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(aids->activeList(), aids->sacCode->listId);
    EXPECT_EQ(aids->sacCode->title, QStringLiteral("Completion Proposal"));
    EXPECT_EQ(shownNames(aids->sacCode), (QStringList{QStringLiteral("customer"), QStringLiteral("customs")}));
    // The list shows every entry's whole text, its kind beside it.
    {
        QListView* list = aids->listView();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->isVisible());
        ASSERT_EQ(list->model()->rowCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            const QString text = index.data().toString();
            EXPECT_TRUE(text.endsWith(QStringLiteral("(table)"))) << qPrintable(text);
            EXPECT_GE(list->visualRect(index).width(), list->fontMetrics().horizontalAdvance(text))
                << qPrintable(text);
        }
    }
    type("tomer");
    EXPECT_EQ(shownNames(aids->sacCode), QStringList{QStringLiteral("customer")});
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("select * from customer"));

    // A name that needs quotes is written with them.
    editor->clear();
    type("select * from Ord");
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(shownNames(aids->sacCode), QStringList{QStringLiteral("Orders")});
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("select * from \"Orders\""));
}

TEST_F(CompletionTyping, TheListKeepsTheKeyboardInTheEditor)
{
    // One of "()[]. " chooses the entry and is typed after it.
    type("select cus");
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(shownNames(aids->sacCode), (QStringList{QStringLiteral("customer"), QStringLiteral("customs")}));
    type("(");
    EXPECT_EQ(editor->text(), QStringLiteral("select customer("));
    EXPECT_EQ(aids->activeList(), 0);

    // Up and Down stay inside the list; the list's window never takes the focus.
    editor->clear();
    type("select cus");
    key(Qt::Key_Space, Qt::ControlModifier);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_PageDown);
    EXPECT_TRUE(editor->hasFocus());
    key(Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("select customs"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Space, Qt::ControlModifier);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    key(Qt::Key_PageUp);
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("select customer"));

    // A double click chooses; a click in the text or moving the caret closes the list.
    editor->clear();
    type("select * from cus");
    key(Qt::Key_Space, Qt::ControlModifier);
    QListView* list = aids->listView();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // A double click is a click, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(editor->text(), QStringLiteral("select * from cus"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->text(), QStringLiteral("select * from customs"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_NE(aids->activeList(), 0);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(aids->activeList(), 0);
    key(Qt::Key_End);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_NE(aids->activeList(), 0);
    key(Qt::Key_Left);
    EXPECT_EQ(aids->activeList(), 0);
    EXPECT_EQ(editor->text(), QStringLiteral("select * from customs"));
}

TEST_F(CompletionTyping, TheHintShowsTheShortestOverloadWithTheCurrentArgument)
{
    type("select area(");
    EXPECT_TRUE(aids->sacParam->isActive());
    EXPECT_EQ(aids->sacParam->interval(), 1200);
    aids->sacParam->stop();
    aids->ShowParamHint(); // what the timer runs
    EXPECT_EQ(aids->hintText, QStringLiteral("\"side: integer\""));
    EXPECT_EQ(aids->hintArgument, 0);
    EXPECT_TRUE(editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE));
    type("1, ");
    EXPECT_EQ(aids->hintArgument, 1);

    editor->clear();
    type("select nothing_here(");
    aids->ShowParamHint();
    EXPECT_TRUE(aids->hintText.isEmpty());
    EXPECT_FALSE(editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE));
}

TEST_F(CompletionTyping, TheAidsFollowTheCurrentTabAndFunctionReloads)
{
    w->SqlTabs->AddSqlTab();
    QsciScintilla* second = w->SqlTabs->CurrentTab()->editor;
    EXPECT_EQ(aids->editor(), second);
    EXPECT_FALSE(aids->functionNames().contains(QStringLiteral("fresh")));
    db().execSuper(QStringLiteral("create function cmpg.fresh(a int) returns int language sql as 'select a'"));
    // The reload reads its list alone: the names are read again when a hint needs them.
    const bool assistant = std::exchange(sql_assistant, false);
    QStringList sent;
    const auto link = QObject::connect(&SqlTrace::instance(), &SqlTrace::traced, [&sent](const SqlTraceEvent& e) {
        if (e.kind == SqlTraceEvent::Statement)
            sent << e.text;
    });
    w->LoadFunctions();
    QObject::disconnect(link);
    sql_assistant = assistant;
    EXPECT_EQ(sent.size(), 1) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(aids->functionNames().contains(QStringLiteral("fresh")));
    // Its name now gives a hint.
    QTest::keyClicks(second, QStringLiteral("select fresh("));
    aids->ShowParamHint();
    EXPECT_EQ(aids->hintText, QStringLiteral("\"a: integer\""));
}

TEST_F(CompletionTyping, TheHighlighterTakesTheTableNamesOfTheLastReload)
{
    db().execSuper(QStringLiteral("create table cmpg.fresh_table (id int)"));
    w->LoadTables();
    const QList<QByteArray> words = QByteArray(w->SqlTabs->sSqlSyn->keywords(2)).split(' ');
    EXPECT_TRUE(words.contains("fresh_table"));
    EXPECT_TRUE(words.contains("orders")) << "matched in lower case";
    db().execSuper(QStringLiteral("drop table cmpg.fresh_table"));
}
