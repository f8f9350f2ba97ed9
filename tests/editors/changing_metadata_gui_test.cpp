// The apply dialog offscreen over a real connection: what the memo shows, what Commit runs and
// refreshes, and what Rollback, Esc and the refusals leave.
#include "editors/uChangingMetadata.h"
#include "common/uRefreshEditors.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the apply dialog through ShowChangingMetadata, which returns only when its modal dialog is
// done, so a test hands its clicks to whenModal before the call and checks the result after it.
// The fixture gives every test its own schema and a superuser connection with autocommit off. A
// second connection then tells committed work from pending work. A Recorder plays the window that
// asked for the change and collects the refresh steps it is sent, while an expected warning is
// announced to ScriptedPrompts before the click that raises it.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

class Recorder : public TRefreshableWindow
{
public:
    explicit Recorder(const PgConnection* c) : m_connection(c) {}
    QWidget* Window() override { return nullptr; }
    QString WindowClass() const override { return QStringLiteral("TFsequence"); }
    const PgConnection* WindowConnection() const override { return m_connection; }
    void RefreshStep(const QString& step) override { steps << step; }
    QStringList steps;

private:
    const PgConnection* m_connection;
};

class ChangingMetadata : public testing::Test
{
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture object for every test, so the counter is static to keep
        // the names apart: cm1, cm2 and so on.
        static int counter = 0;
        schema = QStringLiteral("cm%1").arg(++counter);
        db().execSuper(QStringLiteral("create schema %1").arg(quoteIdent(schema)));
        connection = db().connectSuper();
        connection.setAutoCommit(false);
    }
    void TearDown() override
    {
        // Closed before the drop: a transaction still open here could hold locks on the schema's
        // tables, and the drop from the other session would wait for them.
        connection.close();
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(schema)));
    }
    bool committedTable(const QString& name) const
    {
        // A separate session sees committed rows of the catalog only, so a table still pending on
        // the fixture's connection counts as absent.
        PgConnection other = db().connectSuper();
        // to_regclass gives null for an unknown name where a cast would raise an error, and it
        // parses its argument as an identifier, hence the quoted and qualified name.
        return other.query(QStringLiteral("select to_regclass(:n) is not null"),
                           {{QStringLiteral("n"), quoteQualified(schema, name)}})
                   .value(0, 0)
               == QLatin1String("t");
    }
    static TFchangingMetadata* dialogOf(QWidget* modal) { return qobject_cast<TFchangingMetadata*>(modal); }

    QString schema;
    PgConnection connection;
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(ChangingMetadata, MemoShowsTheListAndCommitRunsTheEditedTextThenRefreshesTheOpener)
{
    const QStringList statements = {QStringLiteral("create table %1 (i int);").arg(quoteQualified(schema, "a")),
                                    QStringLiteral("comment on table %1\r  is 'x';").arg(quoteQualified(schema, "a"))};
    const QStringList before = statements;
    Recorder opener(&connection);
    QString shown;
    bool alone = true;
    whenModal([&](QWidget* modal) {
        TFchangingMetadata* d = dialogOf(modal);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Changing Metadata"));
        shown = d->meScript->text();
        alone = d->lblAlone->isVisible();
        // The user's edit is what runs: the second table gets another name.
        d->meScript->setText(shown.replace(QStringLiteral("\"a\""), QStringLiteral("\"b\"")));
        d->btnCommit->click();
    });
    EXPECT_TRUE(ShowChangingMetadata(nullptr, &opener, connection, statements, 8));
    // The memo ends each statement with a carriage return, the last one too: two statements A and
    // B show as A\rB\r.
    QString expected = statements.join(QLatin1Char('\r')) + QLatin1Char('\r');
    // QString::replace works in place, so shown already holds "b" from the edit in the dialog and
    // the expected text needs the same swap.
    EXPECT_EQ(shown, expected.replace(QStringLiteral("\"a\""), QStringLiteral("\"b\"")));
    EXPECT_FALSE(alone);
    // The edit belongs to the memo; the caller's list must come back as it was passed.
    EXPECT_EQ(statements, before);
    EXPECT_TRUE(committedTable(QStringLiteral("b")));
    EXPECT_FALSE(committedTable(QStringLiteral("a")));
    EXPECT_EQ(opener.steps, QStringList({"AfterCommit"}));
    EXPECT_FALSE(FchangingMetadata);
}

TEST_F(ChangingMetadata, RollbackEscAndTheCloseBoxRunNothing)
{
    const QStringList statements = {QStringLiteral("create table %1 (i int);").arg(quoteQualified(schema, "a"))};
    Recorder opener(&connection);
    const std::function<void(TFchangingMetadata*)> ways[] = {
        [](TFchangingMetadata* d) { d->btnRollback->click(); },
        // Esc as the user presses it: to the widget that has the focus when the dialog opens
        // (the memo), not to the dialog.
        [](TFchangingMetadata* d) {
            QWidget* focused = d->focusWidget();
            ASSERT_TRUE(focused);
            EXPECT_TRUE(focused == d->meScript || d->meScript->isAncestorOf(focused));
            QTest::keyClick(focused, Qt::Key_Escape);
        },
        [](TFchangingMetadata* d) { d->close(); },
    };
    // The same create statement serves all three rounds, so a single one that ran it would leave
    // table a behind for the check after the loop.
    for (const auto& way : ways) {
        whenModal([&](QWidget* modal) { way(dialogOf(modal)); });
        EXPECT_FALSE(ShowChangingMetadata(nullptr, &opener, connection, statements, 8));
    }
    EXPECT_FALSE(committedTable(QStringLiteral("a")));
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_TRUE(opener.steps.isEmpty());
}

TEST_F(ChangingMetadata, ARefusedStatementWarnsRollsBackAndRefreshesNothing)
{
    // The first statement succeeds and the second fails, so a missing table a shows that the whole
    // batch was undone.
    const QStringList statements = {QStringLiteral("create table %1 (i int);").arg(quoteQualified(schema, "a")),
                                    QStringLiteral("drop table %1;").arg(quoteQualified(schema, "missing"))};
    Recorder opener(&connection);
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("does not exist"));
    whenModal([&](QWidget* modal) { dialogOf(modal)->btnCommit->click(); });
    EXPECT_FALSE(ShowChangingMetadata(nullptr, &opener, connection, statements, 8));
    EXPECT_FALSE(committedTable(QStringLiteral("a")));
    EXPECT_TRUE(opener.steps.isEmpty());
}

TEST_F(ChangingMetadata, TransactionControlTypedIntoTheMemoIsRefusedAndTheDialogStays)
{
    const QStringList statements = {QStringLiteral("create table %1 (i int);").arg(quoteQualified(schema, "a"))};
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("may not begin, end or mark a transaction"));
    bool stayed = false;
    whenModal([&](QWidget* modal) {
        TFchangingMetadata* d = dialogOf(modal);
        // The memo's text already ends with a line break, so commit; lands on a line of its own.
        d->meScript->setText(d->meScript->text() + QStringLiteral("commit;"));
        d->btnCommit->click();
        // Read before Rollback, which closes the dialog and lets the modal call return.
        stayed = d->isVisible();
        d->btnRollback->click();
    });
    EXPECT_FALSE(ShowChangingMetadata(nullptr, nullptr, connection, statements, 16));
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(committedTable(QStringLiteral("a")));
}

TEST_F(ChangingMetadata, AStatementThatMustRunAloneSaysSo)
{
    // VACUUM cannot run inside a transaction block, so the table is made and committed before the
    // dialog gets its turn.
    connection.exec(QStringLiteral("create table %1 (i int)").arg(quoteQualified(schema, "t")));
    connection.commit();
    bool alone = false;
    whenModal([&](QWidget* modal) {
        // The label has to be read while the dialog is open, as isVisible is false for a child of
        // a hidden window.
        alone = dialogOf(modal)->lblAlone->isVisible();
        dialogOf(modal)->btnCommit->click();
    });
    EXPECT_TRUE(ShowChangingMetadata(nullptr, nullptr, connection,
                                     {QStringLiteral("vacuum %1;").arg(quoteQualified(schema, "t"))}, 0));
    EXPECT_TRUE(alone);
}

TEST_F(ChangingMetadata, AnEmptyListOpensNoDialog)
{
    EXPECT_FALSE(ShowChangingMetadata(nullptr, nullptr, connection, {}, 8));
    EXPECT_FALSE(FchangingMetadata);
}
