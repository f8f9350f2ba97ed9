// The base dialog form and the execute-statement window (with a real statement to cancel).
#include "platform/pg/PgConnection.h"
#include "shell/uExecuteStatement.h"
#include "common/uPadrao.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tallies close steps in an int that the test owns, because the dialog is freed when it closes and
// a field of its own could not be read afterwards.
class ClosingDialog : public TFpadrao
{
public:
    int closes = 0;

protected:
    void FormClose() override
    {
        TFpadrao::FormClose();
        ++closes;
        *counter += 1;
    }

public:
    // Must point at a live int before the dialog closes, since FormClose writes through it.
    int* counter = nullptr;
};

// Walks the top-level widgets, hidden ones included, so a window that was closed but not yet
// deleted still counts.
int executeWindowsAlive()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFexecuteStatement*>(w))
            ++n;
    return n;
}

// Shows the execute-statement window for every statement of this scope.
struct WithExecuteWindow
{
    // Tied to the scope, so the window is also removed when a failed ASSERT returns early or an
    // exception leaves the test.
    WithExecuteWindow() { InstallExecuteStatementWindow(); }
    ~WithExecuteWindow() { RemoveExecuteStatementWindow(); }
};

} // namespace

TEST(TFpadrao, EscClosesOnlyTheActiveDialog)
{
    // Shared by both dialogs: it reads 1 after a closes and 2 after b.
    int closed = 0;
    QPointer<ClosingDialog> a = new ClosingDialog;
    QPointer<ClosingDialog> b = new ClosingDialog;
    a->counter = b->counter = &closed;
    EXPECT_EQ(a->windowTitle(), QStringLiteral("Fpadrao"));
    a->show();
    b->show();
    QApplication::setActiveWindow(a);
    ASSERT_TRUE(waitUntil([&] { return a->isActiveWindow(); }));

    // The key goes straight to b while a is the active window, so it is b's own handling that has
    // to ignore it.
    QTest::keyClick(b, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_FALSE(b.isNull());
    EXPECT_TRUE(b->isVisible()) << "Esc in a window that is not active leaves it open";

    QApplication::setActiveWindow(a);
    ASSERT_TRUE(waitUntil([&] { return a->isActiveWindow(); }));
    QTest::keyClick(a, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return a.isNull(); })) << "freed when it closes";
    EXPECT_EQ(closed, 1);

    // accept() closes as well, and the close step runs once.
    b->accept();
    ASSERT_TRUE(waitUntil([&] { return b.isNull(); }));
    EXPECT_EQ(closed, 2);
}

TEST(TFexecuteStatement, CancelStopsTheStatementOnTheServer)
{
    WithExecuteWindow installed;
    PgConnection c = PgTestDatabase::instance().connectUser();
    // With autocommit off, the table and its row exist only in the open transaction, which the end
    // of the test relies on.
    c.setAutoCommit(false);
    c.exec(QStringLiteral("create temporary table kept (id int)"));
    c.exec(QStringLiteral("insert into kept values (1)"));

    QElapsedTimer sinceCancel;
    QString shownCaption;
    // Set up before the statement starts, because exec blocks until the statement ends and the
    // window has to be handled meanwhile.
    whenModal([&](QWidget* modal) {
        auto* window = qobject_cast<TFexecuteStatement*>(modal);
        ASSERT_TRUE(window) << "the modal window is the execute-statement window";
        EXPECT_EQ(window, FexecuteStatement.data());
        // Copied out now, since the window is gone once exec returns.
        shownCaption = window->windowTitle();
        EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(window->lblTempo->text(), QStringLiteral("00:00:00"));
        sinceCancel.start();
        window->btnCancel->click();
        EXPECT_TRUE(window->cancelRequested());
    });
    try {
        c.exec(QStringLiteral("select pg_sleep(30)"));
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const PgError& e) {
        // 57014 is PostgreSQL's query_canceled, so another error, such as a lost connection, fails
        // here.
        EXPECT_EQ(e.sqlState, QStringLiteral("57014")) << e.text().toStdString();
    }
    // Far below the 30 seconds of the sleep, so exec cannot have waited for it to finish.
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_EQ(shownCaption, QStringLiteral("Execute Statement"));
    EXPECT_FALSE(FexecuteStatement);

    // The earlier uncommitted work is still there.
    EXPECT_TRUE(c.inTransaction());
    // PostgreSQL refuses further queries in a transaction after an error, so this read works only
    // if the state before the cancelled statement was restored.
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from kept")).value(0, 0), QStringLiteral("1"));
    c.rollback();
}

TEST(TFexecuteStatement, EachRunLeavesNoWindowBehind)
{
    WithExecuteWindow installed;
    PgConnection c = PgTestDatabase::instance().connectUser();
    int shown = 0;
    for (int i = 0; i < 3; ++i) {
        whenModal([&](QWidget* modal) {
            if (qobject_cast<TFexecuteStatement*>(modal))
                ++shown;
        });
        // Long enough for the window to appear; three rounds must bring shown to 3.
        c.exec(QStringLiteral("select pg_sleep(0.6)"));
        EXPECT_FALSE(FexecuteStatement);
    }
    EXPECT_EQ(shown, 3);
    // Polled, since the widget may be deleted a little after exec returns.
    EXPECT_TRUE(waitUntil([] { return executeWindowsAlive() == 0; }));

    // A quick statement never shows it.
    c.exec(QStringLiteral("select 1"));
    QApplication::processEvents();
    EXPECT_EQ(executeWindowsAlive(), 0);
}
