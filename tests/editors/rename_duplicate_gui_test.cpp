// The rename and duplicate dialogs offscreen, opened from the workspace's pmProperties on the
// test server: each kind's dialog with its caption and inputs; empty and unchanged names
// refused; Compile through the apply dialog closes the dialog (the language dialogs stay) and
// the list shows the result.
#include "editors/uChangingMetadata.h"
#include "editors/uDuplicateObject.h"
#include "editors/uRenameObject.h"
#include "platform/pg/PgQuote.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The suite and its cases all work on this one instance, so a change made in one case is still
// there in the next unless that case undoes it.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The capital letters and the space make quoting necessary: unquoted, PostgreSQL reads two words
// and folds both to lower case, so SQL that forgets quoteIdent() fails here.
const QString S = QStringLiteral("Gui Ren");

// Database objects are made once for the suite, while the workspace window belongs to a single
// case. A case therefore has to rename its objects back, but it can leave a dialog open:
// TearDown() removes it.
class RenameDuplicateGui : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The order follows the dependencies: the table before its index and view, the trigger
        // function before the trigger. Roles and the language are dropped first, so leftovers of
        // an interrupted run do not stop the script. The two rows of t are what the copy with data
        // counts later.
        db().execSuper(QStringLiteral(R"(
create schema %1;
create schema "Gui Target";
create table %1.t (id int constraint t_pk primary key, n int constraint chk_n check (n > 0));
insert into %1.t values (1, 1), (2, 2);
create index t_n on %1.t (n);
create view %1.v as select id from %1.t;
create function %1.f(a integer) returns integer language sql as 'select a';
create function %1.tg() returns trigger language plpgsql as 'begin return new; end';
create trigger audit before insert on %1.t for each row execute function %1.tg();
create sequence %1.sq;
create domain %1.d as integer check (value > 0);
create type %1.ct as (a integer, b text);
drop role if exists "gui ren role"; drop role if exists "gui ren user";
create role "gui ren role"; create role "gui ren user" login;
drop language if exists gui_lang cascade;
create language gui_lang handler pg_catalog.plpgsql_call_handler;
)").arg(quoteIdent(S)));
    }
    // Roles outlive the test database: they go with the cases.
    static void TearDownTestSuite()
    {
        db().execSuper(QStringLiteral("drop role if exists \"gui ren role\"; drop role if exists \"gui ren user\";"));
    }
    void TearDown() override
    {
        // A failed ASSERT leaves its case before the dialog is closed, so what is left goes here,
        // while the workbench member still exists. The list is a copy taken before the first
        // delete.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TFobjectDialog*>(w))
                delete w;
    }
    TFnewSchema* open()
    {
        // Opened at the first call and reused after it, so listed() reads the same window whose
        // dialog did the work.
        if (!m_window)
            m_window = m_bench.openShown(Workbench::superDetails(S));
        return m_window;
    }
    // Selects the row and triggers the pmProperties item: the dialog of that class.
    template <typename Dialog>
    Dialog* openFrom(TBrowserKind kind, const QString& row, const char* item, const QString& windowClass)
    {
        TFnewSchema* w = open();
        TBrowserPage* page = Workbench::showPage(w, kind);
        // The row is selected before pmPropertiesPopup() runs, so the enabled state checked below
        // is the one for this row.
        Workbench::selectRow(page, row);
        w->pmPropertiesPopup();
        QAction* a = w->pmProperties->findChild<QAction*>(QString::fromLatin1(item));
        // An EXPECT with a null return, since ASSERT can only be used in a function that returns
        // void. The caller's ASSERT_TRUE then ends the case.
        EXPECT_TRUE(a && a->isEnabled()) << item;
        if (!a)
            return nullptr;
        a->trigger();
        // The dialog is looked up by its class name after trigger() has returned, so it must not
        // be run modally. The result is null when no such dialog is open or it is of another type.
        return dynamic_cast<Dialog*>(ClassGlobal(windowClass));
    }
    static void commitNextDialog()
    {
        // Call this before the action that compiles: that action waits inside the modal apply
        // dialog until this callback presses btnCommit.
        whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click(); });
    }
    static bool closed(const QString& windowClass)
    {
        // Pending events run first, so a close that is finished through the event queue is
        // counted.
        QCoreApplication::processEvents();
        return ClassGlobal(windowClass) == nullptr;
    }
    QStringList listed(TBrowserKind kind)
    {
        // Takes the names from the page's loaded rows and not from the server, so it shows whether
        // the list itself was refreshed after a commit.
        TBrowserPage* page = open()->browserPage(kind);
        return page->rows().column(BrowserPageDef(kind).nameField);
    }

    ScriptedPrompts m_prompts;
    Workbench m_bench;
    // Null until open() is called; the fixture never deletes it.
    TFnewSchema* m_window = nullptr;
};

} // namespace

TEST_F(RenameDuplicateGui, EveryDialogOpensFromTheListWithItsCaptionAndName)
{
    struct Case
    {
        TBrowserKind kind;
        const char* row;
        const char* item;
        const char* cls;
        const char* caption;
        // For a rename this is the disabled box with the current name, for a duplicate the box
        // where the copy's name is typed.
        const char* input;
        const char* shown;
    };
    // Functions that return trigger are listed under their own kind, so tg and f need separate
    // entries. The schema entry uses "Gui Target" and leaves alone the schema the window is opened
    // on.
    const Case renames[] = {
        {bkTable, "t", "RenameTable1", "TFrenameTable", "Rename Table", "edtTableName", "t"},
        {bkView, "v", "RenameView1", "TFrenameView", "Rename View", "edtViewName", "v"},
        {bkTrigger, "audit", "RenameTrigger1", "TFrenameTrigger", "Rename Trigger", "edtTriggerName", "audit"},
        {bkTgFunction, "tg", "RenameTriggerFunction1", "TFrenameTriggerFunc", "Rename Trigger Function",
         "edtTriggerFuncName", "tg"},
        {bkFunction, "f", "RenameFunction1", "TFrenameFunction", "Rename Function", "edtFunctionName", "f"},
        {bkPrimaryKey, "t_pk", "RenamePrimaryKey1", "TFrenamePK", "Rename Primary Key", "edtPKName", "t_pk"},
        {bkIndex, "t_n", "RenameIndex1", "TFrenameIndex", "Rename Index", "edtIndexName", "t_n"},
        {bkCheck, "chk_n", "RenameCheck1", "TFrenameCheck", "Rename Check", "edtCheckName", "chk_n"},
        {bkRole, "gui ren role", "RenameRole1", "TFrenameRole", "Rename Role", "edtRoleName", "gui ren role"},
        {bkUser, "gui ren user", "RenameUser1", "TFrenameUser", "Rename User", "edtUserName", "gui ren user"},
        {bkSchema, "Gui Target", "RenameSchema1", "TFrenameSchema", "Rename Schema", "edtSchemaName", "Gui Target"},
        {bkLanguage, "gui_lang", "RenameLanguage1", "TFrenameLanguage", "Rename Language", "edtLanguageName",
         "gui_lang"},
    };
    for (const Case& c : renames) {
        SCOPED_TRACE(c.cls);
        auto* d = openFrom<TFrenameObject>(c.kind, QString::fromUtf8(c.row), c.item, QString::fromLatin1(c.cls));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.caption));
        auto* current = d->findChild<QLineEdit*>(QString::fromLatin1(c.input));
        ASSERT_TRUE(current);
        EXPECT_EQ(current->text(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(current->isEnabled());
        // The new name starts as the current one, so Compile without typing is the unchanged case
        // that the next test expects to be refused.
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edtRenameTo"))->text(), QString::fromUtf8(c.shown));
        d->close();
    }
    // The proposed name is "new_" put before the row's name as it stands: "Gui Target" gives
    // "new_Gui Target", space and capitals included.
    const Case duplicates[] = {
        {bkTable, "t", "DuplicateTable1", "TFduplicateTable", "Duplicate Table", "edtTableName", "new_t"},
        {bkView, "v", "DuplicateView1", "TFduplicateView", "Duplicate View", "edtViewName", "new_v"},
        {bkSequence, "sq", "DuplicateSequence1", "TFduplicateSequence", "Duplicate Sequence", "edtSequenceName",
         "new_sq"},
        {bkSchema, "Gui Target", "DuplicateSchema1", "TFduplicateSchema", "Duplicate Schema", "edtSchemaName",
         "new_Gui Target"},
        {bkFunction, "f", "DuplicateFunction1", "TFduplicateFunction", "Duplicate Function", "edtFunctionName",
         "new_f"},
        {bkTgFunction, "tg", "DuplicateTriggerFunction1", "TFduplicateTriggerFunc", "Duplicate Trigger Function",
         "edtTriggerFuncName", "new_tg"},
        {bkCompType, "ct", "DuplicateCompositeType1", "TFduplicateCompType", "Duplicate Composite Type",
         "edtCompTypeName", "new_ct"},
        {bkDomain, "d", "DuplicateDomain1", "TFduplicateDomain", "Duplicate Domain", "edtDomainName", "new_d"},
        {bkLanguage, "gui_lang", "DuplicateLanguage1", "TFduplicateLanguage", "Duplicate Language",
         "edtLanguageName", "new_gui_lang"},
    };
    for (const Case& c : duplicates) {
        SCOPED_TRACE(c.cls);
        auto* d = openFrom<TFduplicateObject>(c.kind, QString::fromUtf8(c.row), c.item, QString::fromLatin1(c.cls));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.caption));
        auto* name = d->findChild<QLineEdit*>(QString::fromLatin1(c.input));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), QString::fromUtf8(c.shown));
        auto* schema = d->findChild<QComboBox*>(QStringLiteral("cbSchema"));
        // Schemas and languages are not contained in a schema, so their dialogs have no box to
        // choose one.
        const bool hasSchema = c.kind != bkSchema && c.kind != bkLanguage;
        EXPECT_EQ(schema != nullptr, hasSchema);
        if (schema) {
            EXPECT_EQ(schema->currentText(), S);
            // findText() gives -1 for a missing entry: the other user schema must be offered, the
            // system schema must not.
            EXPECT_GE(schema->findText(QStringLiteral("Gui Target")), 0);
            EXPECT_LT(schema->findText(QStringLiteral("pg_catalog")), 0);
        }
        EXPECT_EQ(d->findChild<QCheckBox*>(QStringLiteral("cbxCopyData")) != nullptr, c.kind == bkTable);
        // The DDL page shows the copy as the inputs say now.
        name->setText(QStringLiteral("copy_x"));
        // The name is typed before the page is switched, so the script has to be built from the
        // inputs and not from the row. The quotes are expected although copy_x does not need them.
        d->pcProperties->setCurrentIndex(1);
        EXPECT_TRUE(d->smDDL->text().contains(QStringLiteral("\"copy_x\""))) << d->smDDL->text().toStdString();
        d->close();
    }
}

TEST_F(RenameDuplicateGui, ARenameRefusesAnEmptyOrUnchangedNameThenCommitsAndCloses)
{
    auto* d = openFrom<TFrenameObject>(bkTable, QStringLiteral("t"), "RenameTable1", QStringLiteral("TFrenameTable"));
    ASSERT_TRUE(d);
    // Nothing was typed yet, so the box still holds "t". An unchanged name gets the same warning
    // as an empty one, and blanks alone count as empty.
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Enter the new name of the table!"));
    d->btnCompile->click();
    d->edtRenameTo->setText(QStringLiteral("   "));
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Enter the new name of the table!"));
    d->btnCompile->click();
    EXPECT_EQ(m_prompts.pending(), 0);

    // Letter case alone is a new name. Enter in the name renames, as Compile does.
    d->edtRenameTo->setText(QStringLiteral("T"));
    d->activateWindow();
    // Return is sent to whatever widget has the focus, and only an active window can give it, so
    // the case waits for the focus before the key press.
    QApplication::setActiveWindow(d);
    d->edtRenameTo->setFocus();
    ASSERT_TRUE(waitUntil([d] { return QApplication::focusWidget() == d->edtRenameTo; }));
    commitNextDialog();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(closed(QStringLiteral("TFrenameTable")));
    // contains() compares case by default, so "T" and "t" are told apart and the old entry must be
    // gone.
    EXPECT_TRUE(listed(bkTable).contains(QStringLiteral("T")));
    EXPECT_FALSE(listed(bkTable).contains(QStringLiteral("t")));
    // The later cases open the table as "t", so the name is put back.
    db().execSuper(QStringLiteral("alter table %1.\"T\" rename to t").arg(quoteIdent(S)));
}

TEST_F(RenameDuplicateGui, TheLanguageDialogsStayOpenAfterTheirCommit)
{
    auto* r = openFrom<TFrenameObject>(bkLanguage, QStringLiteral("gui_lang"), "RenameLanguage1",
                                       QStringLiteral("TFrenameLanguage"));
    ASSERT_TRUE(r);
    r->edtRenameTo->setText(QStringLiteral("gui_lang2"));
    commitNextDialog();
    r->btnCompile->click();
    EXPECT_FALSE(closed(QStringLiteral("TFrenameLanguage")));
    // After the commit the disabled box holds the new name, so the open dialog goes on from the
    // language as it is now called.
    EXPECT_EQ(r->findChild<QLineEdit*>(QStringLiteral("edtLanguageName"))->text(), QStringLiteral("gui_lang2"));
    r->close();

    // The row is looked for under its new name, so this step also needs the list to have been
    // refreshed by the rename.
    auto* d = openFrom<TFduplicateObject>(bkLanguage, QStringLiteral("gui_lang2"), "DuplicateLanguage1",
                                          QStringLiteral("TFduplicateLanguage"));
    ASSERT_TRUE(d);
    commitNextDialog();
    // Called directly because click() gives no result. The proposed name is left as it is:
    // gui_lang2 becomes new_gui_lang2.
    EXPECT_TRUE(d->btnCompileClick());
    EXPECT_FALSE(closed(QStringLiteral("TFduplicateLanguage")));
    // A connection opened just for this query sees only committed work, so a count of 1 shows that
    // the copy was really committed.
    EXPECT_EQ(db().connectSuper().query(QStringLiteral("select count(*) from pg_language where lanname = 'new_gui_lang2'"))
                  .value(0, 0),
              QStringLiteral("1"));
    d->close();
    db().execSuper(QStringLiteral("drop language new_gui_lang2; alter language gui_lang2 rename to gui_lang"));
}

TEST_F(RenameDuplicateGui, ADuplicateTableWithItsDataGoesToTheChosenSchemaAndCloses)
{
    auto* d = openFrom<TFduplicateObject>(bkTable, QStringLiteral("t"), "DuplicateTable1",
                                          QStringLiteral("TFduplicateTable"));
    ASSERT_TRUE(d);
    d->edtName->setText(QStringLiteral("   "));
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Enter the table name !"));
    d->btnCompile->click();
    d->edtName->setText(QStringLiteral("t copy"));
    d->cbSchema->setCurrentText(QStringLiteral("Gui Target"));
    d->cbxCopyData->setChecked(true);
    d->pcProperties->setCurrentIndex(1);
    // The exact text pins both parts: the table made with "like", and the data section that the
    // checked box adds. Schema and name are quoted separately, so the blank in "t copy" stays
    // inside its own quotes.
    EXPECT_EQ(d->smDDL->text(), QStringLiteral("create table \"Gui Target\".\"t copy\"\n(like \"Gui Ren\".\"t\");\n \n"
                                               "--Data--\n \ninsert into \"Gui Target\".\"t copy\"\n"
                                               "select * from \"Gui Ren\".\"t\";"));
    commitNextDialog();
    d->btnCompile->click();
    EXPECT_TRUE(closed(QStringLiteral("TFduplicateTable")));
    // Both rows inserted by the suite's setup must have arrived; without the data part the count
    // would be 0.
    EXPECT_EQ(db().connectSuper().query(QStringLiteral("select count(*) from \"Gui Target\".\"t copy\"")).value(0, 0),
              QStringLiteral("2"));
}
