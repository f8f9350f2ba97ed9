// The refresh after a commit, over fake windows that record the steps they are asked for.
#include "common/uRefreshEditors.h"

#include "platform/pg/PgConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// One list shared by all the fake windows, so the order of steps across windows can be checked and
// not only the steps of each.
QStringList journal;

// Creating a window is enough for the refresh to know it: the tests pass RefreshEditors only the
// committing window, yet the others receive steps too. Where several windows get the same step,
// the expected order is that of their creation.
class FakeWindow : public TRefreshableWindow
{
public:
    FakeWindow(QString cls, QString id, const PgConnection* connection, FakeWindow* parent = nullptr)
        : m_class(std::move(cls)), m_id(std::move(id)), m_connection(connection), m_parent(parent)
    {
    }
    QWidget* Window() override { return nullptr; }
    QString WindowClass() const override { return m_class; }
    const PgConnection* WindowConnection() const override { return m_connection; }
    TRefreshableWindow* ParentWindow() const override { return m_parent; }
    void RefreshStep(const QString& step) override
    {
        // Written before the window throws or runs its callback, so a step that fails or destroys
        // the window still appears in the journal.
        journal << m_id + QLatin1Char('.') + step;
        if (throwsOn == step)
            throw std::runtime_error("refresh failed");
        // This comes last because the callback may delete the window, after which its members can
        // no longer be used.
        if (onStep)
            onStep(step);
    }
    QString throwsOn;
    std::function<void(const QString&)> onStep;

private:
    QString m_class;
    QString m_id;
    const PgConnection* m_connection;
    FakeWindow* m_parent;
};

// The two connections are never opened; they serve only as two different addresses by which
// windows are told apart. The journal is emptied before each test because it outlives the fixture.
class RefreshEditorsTest : public testing::Test
{
protected:
    void SetUp() override { journal.clear(); }
    PgConnection mine;
    PgConnection other;
};

} // namespace

TEST_F(RefreshEditorsTest, ForeignKeyCommitReachesItsTableEditorAndReloadsEveryTableEditorOfTheConnection)
{
    FakeWindow table1(QStringLiteral("TFtable"), QStringLiteral("table1"), &mine);
    FakeWindow fk(QStringLiteral("TFforeignKey"), QStringLiteral("fk"), &mine, &table1);
    FakeWindow table2(QStringLiteral("TFtable"), QStringLiteral("table2"), &mine);
    FakeWindow elsewhere(QStringLiteral("TFtable"), QStringLiteral("elsewhere"), &other);
    FakeWindow fk2(QStringLiteral("TFforeignKey"), QStringLiteral("fk2"), &mine);

    // The committing window is handled first, then its parent, then all the table editors.
    // LoadForeignKeys goes to both tables before LoadColumns goes to either, so the order is step
    // by step, not window by window. The table on the other connection and the second foreign key
    // window get nothing.
    RefreshEditors(3, &fk, &mine);
    EXPECT_EQ(journal, QStringList({"fk.AfterCommit", "table1.AfterCommit", "table1.LoadForeignKeys",
                                    "table2.LoadForeignKeys", "table1.LoadColumns", "table2.LoadColumns"}));
}

TEST_F(RefreshEditorsTest, TwoWindowsOfAKindOnlyTheCommittingOneSwitches)
{
    FakeWindow older(QStringLiteral("TFsequence"), QStringLiteral("older"), &mine);
    FakeWindow newer(QStringLiteral("TFsequence"), QStringLiteral("newer"), &mine);
    // Both windows have the same class and connection, so only the pointer passed here can tell
    // which one committed.
    RefreshEditors(8, &older, &mine);
    EXPECT_EQ(journal, QStringList({"older.AfterCommit"}));
}

TEST_F(RefreshEditorsTest, WorkspaceStatementsReloadButSwitchNothing)
{
    FakeWindow table(QStringLiteral("TFtable"), QStringLiteral("table"), &mine);
    FakeWindow rename(QStringLiteral("TFrenameTable"), QStringLiteral("rename"), &mine);
    // A null window means that the statement came from no editor. The table reloads still run, but
    // the rename dialog stays open because it did not commit.
    RefreshEditors(16, nullptr, &mine);
    EXPECT_EQ(journal, QStringList({"table.LoadColumns", "table.LoadPrimaryKey", "table.LoadForeignKeys"}));
}

TEST_F(RefreshEditorsTest, TableCommitRunsItsGroupAndClosesOnlyItsOwnDialog)
{
    FakeWindow table(QStringLiteral("TFtable"), QStringLiteral("table"), &mine);
    FakeWindow rename(QStringLiteral("TFrenameTable"), QStringLiteral("rename"), &mine);
    FakeWindow otherRename(QStringLiteral("TFrenameTable"), QStringLiteral("otherRename"), &mine);
    // The same code as for the workspace statement, now with a committing window: the reloads are
    // unchanged and one Close follows them. The other dialog of that class is left alone.
    RefreshEditors(16, &rename, &mine);
    EXPECT_EQ(journal, QStringList({"table.LoadColumns", "table.LoadPrimaryKey", "table.LoadForeignKeys",
                                    "rename.Close"}));
}

TEST_F(RefreshEditorsTest, PermissionsReloadEveryGridOnTheConnection)
{
    FakeWindow view(QStringLiteral("TFview"), QStringLiteral("view"), &mine);
    FakeWindow sequence(QStringLiteral("TFsequence"), QStringLiteral("sequence"), &mine);
    FakeWindow schema(QStringLiteral("TFschema"), QStringLiteral("schema"), &other);
    // The window that committed gets no precedence here: the view was created first and is
    // reloaded first. The schema window is left out because of its connection.
    RefreshEditors(19, &sequence, &mine);
    EXPECT_EQ(journal, QStringList({"view.LoadPermissions", "sequence.LoadPermissions"}));
}

TEST_F(RefreshEditorsTest, LanguageCommitClosesTheLanguageEditorNotItsRenameDialog)
{
    FakeWindow language(QStringLiteral("TFlanguage"), QStringLiteral("language"), &mine);
    FakeWindow rename(QStringLiteral("TFrenameLanguage"), QStringLiteral("rename"), &mine);
    RefreshEditors(21, &language, &mine);
    // Both calls write to the same journal, so the single entry expected below shows that this
    // second one added nothing.
    RefreshEditors(21, &rename, &mine);
    EXPECT_EQ(journal, QStringList({"language.Close"}));
}

TEST_F(RefreshEditorsTest, AThrowingStepSkipsTheRestOfItsGroupOnly)
{
    FakeWindow table(QStringLiteral("TFtable"), QStringLiteral("table"), &mine);
    FakeWindow rename(QStringLiteral("TFrenameTable"), QStringLiteral("rename"), &mine);
    // The exception must not leave RefreshEditors. It costs the table its LoadForeignKeys, the
    // next step of the same group, while the closing of the dialog is a separate group and still
    // happens.
    table.throwsOn = QStringLiteral("LoadPrimaryKey");
    RefreshEditors(16, &rename, &mine);
    EXPECT_EQ(journal, QStringList({"table.LoadColumns", "table.LoadPrimaryKey", "rename.Close"}));
}

TEST_F(RefreshEditorsTest, AWindowFreedByAStepIsNotAskedAgain)
{
    // Created on the heap so that it can be destroyed in the middle of a refresh, as when a step
    // closes its own window.
    auto table = std::make_unique<FakeWindow>(QStringLiteral("TFtable"), QStringLiteral("table"), &mine);
    FakeWindow* raw = table.get();
    FakeWindow rename(QStringLiteral("TFrenameTable"), QStringLiteral("rename"), &mine);
    // The first step, LoadColumns, frees the window. LoadPrimaryKey and LoadForeignKeys would
    // follow, so the refresh has to check before each step that the window still exists.
    raw->onStep = [&](const QString&) { table.reset(); };
    RefreshEditors(16, &rename, &mine);
    EXPECT_EQ(journal, QStringList({"table.LoadColumns", "rename.Close"}));
    // The object is gone by now, so the answer can rest only on the address and not on anything
    // read through it.
    EXPECT_FALSE(IsRefreshableWindowOpen(raw));
}

TEST_F(RefreshEditorsTest, CodesWithoutRefresh)
{
    FakeWindow table(QStringLiteral("TFtable"), QStringLiteral("table"), &mine);
    // The window passed is a table editor on the same connection, which other codes do reload, so
    // the empty journal is due to the codes alone.
    for (int code : {0, 18, 99})
        RefreshEditors(code, &table, &mine);
    EXPECT_TRUE(journal.isEmpty());
}
