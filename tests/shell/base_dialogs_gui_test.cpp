// The base dialog form and the execute-statement window (with a real statement to cancel).
#include "platform/pg/PgConnection.h"
#include "shell/uExecuteStatement.h"
#include "common/uPadrao.h"
#include "platform/ui/Prompts.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
    int* counter = nullptr;
};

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
    WithExecuteWindow() { InstallExecuteStatementWindow(); }
    ~WithExecuteWindow() { RemoveExecuteStatementWindow(); }
};

} // namespace

TEST(TFpadrao, EscClosesOnlyTheActiveDialog)
{
    int closed = 0;
    QPointer<ClosingDialog> a = new ClosingDialog;
    QPointer<ClosingDialog> b = new ClosingDialog;
    a->counter = b->counter = &closed;
    EXPECT_EQ(a->windowTitle(), QStringLiteral("Fpadrao"));
    a->show();
    b->show();
    QApplication::setActiveWindow(a);
    ASSERT_TRUE(waitUntil([&] { return a->isActiveWindow(); }));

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

// A message box with a short text is no narrower than its caption as the title bar shows it,
// with the program's name after it and the bar's icon and buttons beside it; the window
// manager would otherwise cut it ("Infor...valde").
TEST(Prompts, MessageBoxesShowTheirCaptionWhole)
{
    const QString program = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvalde"));
    struct Case
    {
        const char* caption;
        std::function<void()> show;
    };
    const QString text = QStringLiteral("3 row(s) exported.");
    const QList<Case> cases = {
        {"Information", [&] { prompts().information(text); }},
        {"Warning", [&] { prompts().warning(QStringLiteral("Select a table!")); }},
        {"Question", [&] { prompts().question(QStringLiteral("Reindex table t?"), nullptr, Prompts::No); }},
        {"Question", [&] { prompts().questionCancel(QStringLiteral("Save?")); }},
        {"Warning", [&] { prompts().questionTitled(QStringLiteral("Warning"), QStringLiteral("Remove?"), nullptr, Prompts::No); }},
        {"Record Count", [&] { prompts().informationTitled(QStringLiteral("Record Count"), QStringLiteral("3")); }},
    };
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        int width = 0;
        QString title;
        whenModal([&](QWidget* box) {
            width = box->width();
            title = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        c.show();
        EXPECT_EQ(title, QString::fromLatin1(c.caption));
        const QString shown = title + QStringLiteral(" \u2014 Korvalde");
        EXPECT_GE(width, metrics.horizontalAdvance(shown) + 4 * metrics.height());
    }
    QGuiApplication::setApplicationDisplayName(program);
}

TEST(TFexecuteStatement, CancelStopsTheStatementOnTheServer)
{
    WithExecuteWindow installed;
    PgConnection c = PgTestDatabase::instance().connectUser();
    c.setAutoCommit(false);
    c.exec(QStringLiteral("create temporary table kept (id int)"));
    c.exec(QStringLiteral("insert into kept values (1)"));

    QElapsedTimer sinceCancel;
    QString shownCaption;
    whenModal([&](QWidget* modal) {
        auto* window = qobject_cast<TFexecuteStatement*>(modal);
        ASSERT_TRUE(window) << "the modal window is the execute-statement window";
        EXPECT_EQ(window, FexecuteStatement.data());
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
        EXPECT_EQ(e.sqlState, QStringLiteral("57014")) << e.text().toStdString();
    }
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_EQ(shownCaption, QStringLiteral("Execute Statement"));
    EXPECT_FALSE(FexecuteStatement);

    // The earlier uncommitted work is still there.
    EXPECT_TRUE(c.inTransaction());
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
        c.exec(QStringLiteral("select pg_sleep(0.6)"));
        EXPECT_FALSE(FexecuteStatement);
    }
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(waitUntil([] { return executeWindowsAlive() == 0; }));

    // A quick statement never shows it.
    c.exec(QStringLiteral("select 1"));
    QApplication::processEvents();
    EXPECT_EQ(executeWindowsAlive(), 0);
}
