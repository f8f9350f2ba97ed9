// The domain editor with its check dialog, the composite type editor and the user and role
// editors offscreen, on the test server: a new object becomes its edit window, the check dialog
// adds, renames and refuses, Drop Check drops, the editors' own refusals.
#include "editors/uCheckDomain.h"
#include "editors/uCompositeType.h"
#include "editors/uDomain.h"
#include "editors/uRole.h"
#include "editors/uUser.h"
#include "platform/pg/PgQuote.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/TestEditorHost.h"
#include "support/ScriptedPrompts.h"

#include <QCoreApplication>
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Opens editor windows through OpenWindow on a test host, fills their widgets as a user would and
// calls btnCompileClick, which applies the change and returns whether it went through. A
// successful compile passes through the modal apply dialog, so its answer is queued before the
// call; a refusal is announced to ScriptedPrompts instead and opens no dialog. Each of the three
// fixtures keeps its window in a QPointer and deletes it in TearDown, before the schema or role it
// works on is dropped. The domain and type tests use schema names that need quoting, so SQL built
// without it fails.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Commits whatever the apply dialog shows.
void commitNextDialog()
{
    // Has to be called before the action that opens the dialog, since that action blocks until the
    // dialog closes. The button is found by its object name, so the dialog's own class is not
    // needed here.
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click(); });
}

// Gives each test a schema and at most one domain window, opened by open(). The check dialog is
// reached through the global FcheckDomain, because the domain window creates it itself.
class DomainEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The name holds a blank and double quotes. For the first test it is dom "1", which
        // quoteIdent turns into "dom ""1""".
        schema = QStringLiteral("dom \"%1\"").arg(++counter);
        db().execSuper(QStringLiteral("create schema %1").arg(quoteIdent(schema)));
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion can leave the check dialog open, so it is
        // removed here and not carried into the next test.
        if (FcheckDomain)
            delete FcheckDomain.data();
        if (editor) {
            editor->Modified = false;
            delete editor.data();
        }
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(schema)));
    }
    // An empty name goes with EditorModeNew; to edit, the domain must already exist in the
    // fixture's schema. The cast relies on bkDomain with the Editor role yielding a TFdomain.
    TFdomain* open(int mode, const QString& name = {})
    {
        TEditorTarget t;
        t.schema = schema;
        t.name = name;
        t.mode = mode;
        editor = static_cast<TFdomain*>(OpenWindow(bkDomain, TWindowRole::Editor, t, host));
        return editor;
    }
    // Finds the page by its object name and asks the tab widget about it, so the answer does not
    // depend on the order or the captions of the tabs.
    static bool tabVisible(TFobjectEditor* w, const char* sheet)
    {
        QWidget* page = w->findChild<QWidget*>(QString::fromLatin1(sheet));
        return w->pcProperties->isTabVisible(w->pcProperties->indexOf(page));
    }
    // Reads the first column from top to bottom, so a comparison with its result checks the order
    // of the rows as well as the names.
    QStringList checkNames() const
    {
        QStringList names;
        for (int r = 0; r < editor->dbCheck->rowCount(); ++r)
            names << editor->dbCheck->item(r, 0)->text();
        return names;
    }

    TestEditorHost host{QStringLiteral("public"), true};
    ScriptedPrompts prompts;
    QString schema;
    // A QPointer turns null when the window is destroyed, so TearDown cannot delete it a second
    // time.
    QPointer<TFdomain> editor;
};

} // namespace

TEST_F(DomainEditor, NewDomainCompiledBecomesItsEditWindow)
{
    TFdomain* w = open(EditorModeNew);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New Domain"));
    // A domain that does not exist yet has no checks or dependences to show; the same two tabs are
    // expected after the compile.
    EXPECT_FALSE(tabVisible(w, "tsChecks"));
    EXPECT_FALSE(tabVisible(w, "tsDependences"));

    w->edtName->setText(QStringLiteral("d"));
    w->cbDataType->setCurrentText(QStringLiteral("varchar"));
    // varchar takes a length but no scale, so only the size box opens up.
    EXPECT_TRUE(w->edtSize->isEnabled());
    EXPECT_FALSE(w->edtPrecision->isEnabled());
    w->edtSize->setValue(20);
    w->edtDefaultValue->setText(QStringLiteral("'x'"));
    w->cbxNotNull->setChecked(true);
    commitNextDialog();
    ASSERT_TRUE(w->btnCompileClick());

    // The same window object goes on as the editor of the new domain, which is why w stays valid
    // and is used for all the checks below.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Domain - ") + schema + QStringLiteral(".d"));
    EXPECT_TRUE(tabVisible(w, "tsChecks"));
    EXPECT_TRUE(tabVisible(w, "tsDependences"));
    EXPECT_FALSE(w->edtName->isEnabled());
    EXPECT_FALSE(w->cbDataType->isEnabled());
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(host.reloads, QList<TBrowserKind>{bkDomain});
    // The default was typed as 'x' and comes back with the server's cast, which shows that the
    // window reread the domain after the commit instead of keeping what was typed.
    EXPECT_EQ(w->edtDefaultValue->text(), QStringLiteral("'x'::character varying"));

    // Nothing changed since: the frame's refusal, no statement.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    EXPECT_FALSE(w->btnCompileClick());
}

TEST_F(DomainEditor, CheckDialogAddsRenamesAndRefusesAnUnchangedCheck)
{
    // The constraint is added as NOT VALID so that the rename at the end of the test has a state
    // to preserve.
    db().execSuper(QStringLiteral("create domain %1.d as integer; alter domain %1.d add constraint other check (value > 0) not valid")
                       .arg(quoteIdent(schema)));
    TFdomain* w = open(EditorModeEdit, QStringLiteral("d"));
    ASSERT_TRUE(w);
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsChecks")));
    EXPECT_EQ(checkNames(), QStringList{QStringLiteral("other")});

    w->spAddCheck->click();
    ASSERT_TRUE(FcheckDomain);
    EXPECT_EQ(FcheckDomain->windowTitle(), QStringLiteral("New Check of the Domain"));
    // The dialog proposes a name: chk_, the domain's name d, and 2 when one check is already
    // there.
    EXPECT_EQ(FcheckDomain->edtCheck->text(), QStringLiteral("chk_d_2"));
    FcheckDomain->smCondition->setText(QStringLiteral("value < 100"));
    commitNextDialog();
    EXPECT_TRUE(FcheckDomain->btnCompileClick());
    // Gives posted events a turn, so that a close or delete that was put off is done before the
    // pointer is looked at.
    QCoreApplication::processEvents();
    EXPECT_FALSE(FcheckDomain) << "the commit closes the dialog";
    // The newer check stands first, so the rows do not follow the order of creation. That puts
    // other in row 1, the row selected next.
    EXPECT_EQ(checkNames(), (QStringList{QStringLiteral("chk_d_2"), QStringLiteral("other")}));

    w->dbCheck->selectRow(1);
    w->spEditCheck->click();
    ASSERT_TRUE(FcheckDomain);
    EXPECT_EQ(FcheckDomain->windowTitle(), QStringLiteral("Edit Check - ") + schema + QStringLiteral(".d.other"));
    // Compiling the dialog untouched is refused and leaves it open, so the rename below goes on in
    // the same dialog.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed!"));
    EXPECT_FALSE(FcheckDomain->btnCompileClick());
    FcheckDomain->edtCheck->setText(QStringLiteral("renamed"));
    commitNextDialog();
    EXPECT_TRUE(FcheckDomain->btnCompileClick());
    QCoreApplication::processEvents();
    EXPECT_EQ(checkNames(), (QStringList{QStringLiteral("chk_d_2"), QStringLiteral("renamed")}));
    // A rename leaves the check unvalidated, as it was.
    EXPECT_TRUE(w->dbCheck->item(1, 1)->text().endsWith(QStringLiteral(" NOT VALID")));
}

TEST_F(DomainEditor, DropCheckAsksAndDropsTheSelectedCheck)
{
    // The check is given no name, so PostgreSQL makes one from the domain: d_check.
    db().execSuper(QStringLiteral("create domain %1.d as integer check (value > 0)").arg(quoteIdent(schema)));
    TFdomain* w = open(EditorModeEdit, QStringLiteral("d"));
    ASSERT_TRUE(w);
    w->pcProperties->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tsChecks")));
    ASSERT_EQ(checkNames(), QStringList{QStringLiteral("d_check")});

    // After No nothing may run, so no answer for the apply dialog is queued.
    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Confirm delete of the check d_check?"), Prompts::No);
    w->spRemoveCheck->click();
    EXPECT_EQ(checkNames(), QStringList{QStringLiteral("d_check")});

    prompts.expect(ScriptedPrompts::Question, QStringLiteral("Confirm delete of the check d_check?"), Prompts::Yes);
    commitNextDialog();
    w->spRemoveCheck->click();
    EXPECT_TRUE(checkNames().isEmpty());

    // The only check is gone by now, so there is no row left to select and the button must refuse
    // before it asks anything.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a check to delete!"));
    w->spRemoveCheck->click();
}

namespace {

// Like the domain fixture, but its schema also holds a domain that serves as a column type.
class CompositeTypeEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        schema = QStringLiteral("ct %1").arg(++counter);
        // The capital letter in "Dom" makes quotes necessary, so the editor's type list has to
        // offer the quoted and qualified name to give valid SQL.
        db().execSuper(QStringLiteral("create schema %1; create domain %1.\"Dom\" as integer").arg(quoteIdent(schema)));
    }
    void TearDown() override
    {
        if (editor) {
            editor->Modified = false;
            delete editor.data();
        }
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(schema)));
    }
    // Writes the name into column 0 and the type into column 1. The row must have been added
    // first, because item() returns null for a cell that has no item.
    void setRow(int row, const QString& name, const QString& type)
    {
        editor->dbColumns->item(row, 0)->setText(name);
        editor->dbColumns->item(row, 1)->setText(type);
    }

    TestEditorHost host{QStringLiteral("public"), true};
    ScriptedPrompts prompts;
    QString schema;
    QPointer<TFcompositeType> editor;
};

} // namespace

TEST_F(CompositeTypeEditor, NewTypeCompiledDisablesItsNameAndAltersInPlaceAfter)
{
    TEditorTarget t;
    // Name and mode keep their defaults, and with those the editor opens for a new type.
    t.schema = schema;
    editor = static_cast<TFcompositeType*>(OpenWindow(bkCompType, TWindowRole::Editor, t, host));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("New Composite Type"));
    EXPECT_TRUE(editor->TypeItems.contains(quoteIdent(schema) + QStringLiteral(".\"Dom\"")));
    editor->edtName->setText(QStringLiteral("t"));

    // With no column in the grid the compile stops at the warning, before any apply dialog.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The composite type needs at least one column!"));
    EXPECT_FALSE(editor->btnCompileClick());

    editor->spAddCollumn->click();
    editor->spAddCollumn->click();
    setRow(0, QStringLiteral("a"), QStringLiteral("integer"));
    setRow(1, QStringLiteral("b"), quoteIdent(schema) + QStringLiteral(".\"Dom\""));
    commitNextDialog();
    ASSERT_TRUE(editor->btnCompileClick());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Composite Type - ") + schema + QStringLiteral(".t"));
    EXPECT_FALSE(editor->edtName->isEnabled());

    // The rows now stand for their attributes: a rename is a rename, not a new type.
    editor->dbColumns->item(0, 0)->setText(QStringLiteral("a2"));
    // The script is checked inside the callback, as the memo exists only while the dialog is up.
    // The commit follows, so the server must accept the rename too.
    whenModal([](QWidget* modal) {
        auto* memo = modal->findChild<QsciScintilla*>(QStringLiteral("meScript"));
        EXPECT_TRUE(memo->text().contains(QStringLiteral("rename attribute \"a\" to \"a2\""))) << memo->text().toStdString();
        EXPECT_FALSE(memo->text().contains(QStringLiteral("drop type")));
        modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
    });
    EXPECT_TRUE(editor->btnCompileClick());
}

namespace {

// Roles belong to the whole server and not to a schema, so this fixture drops a role by name. IF
// EXISTS covers the test that never creates one.
class RoleEditors : public testing::Test
{
protected:
    void TearDown() override
    {
        if (editor) {
            editor->Modified = false;
            delete editor.data();
        }
        db().execSuper(QStringLiteral("drop role if exists %1").arg(quoteIdent(name)));
    }

    TestEditorHost host{QStringLiteral("public"), true};
    ScriptedPrompts prompts;
    // Starts with the test database's name, which keeps roles of test runs on differently named
    // databases apart on one server. The blanks in it make quoting necessary.
    QString name = db().name() + QStringLiteral(" gui user");
    QPointer<TFroleForm> editor;
};

} // namespace

TEST_F(RoleEditors, NewUserChecksItsConfirmationAndShowsNoPassword)
{
    TEditorTarget t;
    t.database = db().name();
    editor = static_cast<TFroleForm*>(OpenWindow(bkUser, TWindowRole::Editor, t, host));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("New user"));
    EXPECT_TRUE(editor->cbxCanLogin->isChecked());
    EXPECT_FALSE(editor->cbxCanModifyCatalog->isEnabled());
    editor->edtName->setText(name);
    editor->edtPassword->setText(QStringLiteral("s3cret"));
    // One character short of the password, so only the comparison of the two boxes can refuse it.
    editor->edtConfirmPassword->setText(QStringLiteral("s3cre"));
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The confirmation password does not match!"));
    EXPECT_FALSE(editor->btnCompileClick());

    editor->edtConfirmPassword->setText(QStringLiteral("s3cret"));
    editor->pcProperties->setCurrentWidget(editor->findChild<QWidget*>(QStringLiteral("tsDDL")));
    EXPECT_FALSE(editor->smDDL->text().contains(QStringLiteral("s3cret")));
    whenModal([](QWidget* modal) {
        auto* memo = modal->findChild<QsciScintilla*>(QStringLiteral("meScript"));
        EXPECT_FALSE(memo->text().contains(QStringLiteral("s3cret")));
        // The password clause must be present although the plain text is not, so the script
        // carries the password in some other form.
        EXPECT_TRUE(memo->text().contains(QStringLiteral(" password '"))) << memo->text().toStdString();
        modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
    });
    ASSERT_TRUE(editor->btnCompileClick());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit user - ") + name);
    EXPECT_FALSE(editor->edtPassword->isEnabled());
    EXPECT_FALSE(editor->Modified);

    // Read again after the commit: a second Compile repeats nothing.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The object has not changed !"));
    // This editor's message has a blank before the exclamation mark, unlike the domain editor's,
    // and the expected text has to follow it.
    EXPECT_FALSE(editor->btnCompileClick());
}

TEST_F(RoleEditors, RoleOpensWithLoginUntickedAndOtherRolesAvailable)
{
    TEditorTarget t;
    editor = static_cast<TFroleForm*>(OpenWindow(bkRole, TWindowRole::Editor, t, host));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("New Role"));
    EXPECT_FALSE(editor->cbxCanLogin->isChecked());
    // In PostgreSQL a connection limit of -1 means no limit.
    EXPECT_EQ(editor->edtConnectionLimit->text(), QStringLiteral("-1"));
    // The ordinary test login is a role that surely exists on the server, which makes it a
    // dependable entry for the lists.
    const QString login = db().userParams().user;
    auto* available = editor->findChild<QListWidget*>(QStringLiteral("lbMemberAvailable"));
    auto* availableOf = editor->findChild<QListWidget*>(QStringLiteral("lbMemberOfAvailable"));
    // An assertion that stops the test, because first() on an empty list would be undefined.
    ASSERT_FALSE(available->findItems(login, Qt::MatchExactly).isEmpty());
    // A name moved to one page's selected list leaves both available lists.
    available->setCurrentItem(available->findItems(login, Qt::MatchExactly).first());
    editor->findChild<QPushButton*>(QStringLiteral("spAddMember"))->click();
    EXPECT_TRUE(available->findItems(login, Qt::MatchExactly).isEmpty());
    // PostgreSQL refuses circular membership, so a role picked as a member cannot also be offered
    // as a role to belong to.
    EXPECT_TRUE(availableOf->findItems(login, Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(editor->Modified);
}
