// The check-out, check-in and undo dialogs, the held-objects window of a closing workspace and
// the history window, offscreen against the test server: captions and labels of the eight
// dialogs, the description memo's rules, the workspace's items and their reload, "Check in
// all" from a closing window, and the history pages.
#include "codecontrol/uCheckIn.h"
#include "codecontrol/uCheckOut.h"
#include "codecontrol/uDmSourceCode.h"
#include "codecontrol/uObjectChecked.h"
#include "codecontrol/uShowHistory.h"
#include "codecontrol/uUndoCheckOut.h"
#include "platform/pg/PgQuote.h"
#include "common/uParametros.h"
#include "sql/uCheckOutSql.h"
#include "sql/uDdlLoad.h"
#include "sql/uSourceControl.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shorthand for the one PgTestDatabase instance that the schema helper and the fixture share.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// A schema off every search path, with objects of two kinds, under code control.
QString controlledSchema()
{
    // The static counter gives each call a new schema name within the run. The name holds a blank
    // and double quotes on purpose: the first is Chk "1", which quoteIdent has to turn into "Chk
    // ""1""", so SQL that forgets to quote the schema fails here.
    static int counter = 0;
    const QString schema = QStringLiteral("Chk \"%1\"").arg(++counter);
    db().execSuper(QStringLiteral(R"(
create schema %1;
create table %1.t (i int);
create view %1.v as select i from %1.t;
create function %1.f(integer) returns int language sql as 'select 1';
create function %1.g() returns int language sql as 'select 2';
)").arg(quoteIdent(schema)));
    // The objects are created before control is enabled. The tests count on f, g and v having rows
    // in xx_source_control from then on, while a function created later needs its row inserted by
    // hand.
    PgConnection c = db().connectSuper();
    PrepareCodeControlConnection(c);
    EnableCodeControl(c, schema, PgTestServer::get().superUser);
    return schema;
}

// Gives each test its own controlled schema and a module already connected to it. Tests change the
// database through module, the dialogs or execSuper, and check the outcome through query(), which
// looks in from a separate connection.
class CheckOutGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // The schema has to exist and be under control before module connects to it. CheckOutUser
        // is a global, so it is set for each test; the tests that build a Workbench set it again
        // afterwards.
        schema = controlledSchema();
        CheckOutUser = QStringLiteral("me");
        const PgConnectionParams p = db().superParams();
        module.Connect(schema, p.database, p.host, p.password, p.user, p.port);
    }
    void TearDown() override
    {
        // The session ends before the drops, because locks held by an open transaction would make
        // them wait. Some tests have disconnected module already, so this can be the second call.
        module.Disconnect();
        // The backup copies live in a schema of their own, which the cascade on the first schema
        // would not remove, so both are dropped by name.
        db().execSuper(QStringLiteral("drop schema if exists %1 cascade; drop schema if exists %2 cascade")
                           .arg(quoteIdent(schema), quoteIdent(CodeControlBackupSchema(schema))));
    }
    // Returns the first column of the first row as text. The schema is marked @S instead of %1 so
    // that callers can fill their own %1 and %2 with arg() first, and the quoted schema name goes
    // in last.
    QString query(const QString& sql)
    {
        // A new connection sees committed data only, so a value read here proves that the code
        // under test committed it.
        PgConnection c = db().connectSuper();
        return c.query(QString(sql).replace(QStringLiteral("@S"), quoteIdent(schema))).value(0, 0);
    }
    // State and holder in one string: "C:me" for an object held by me, "U: " for a free one. The
    // free user is stored as a blank; a null would turn the whole concatenation into null.
    QString state(const QString& type, const QString& name)
    {
        return query(QStringLiteral("select state || ':' || checked_user from @S.xx_source_control "
                                    "where object_type = '%1' and object_name = '%2'")
                         .arg(type, name));
    }
    // Checks an object out without any dialog, leaving the request's operation at its default. It
    // runs on module's connection, so call it before module.Disconnect().
    void checkOut(const QString& type, const QString& name, const QString& description = QStringLiteral("d"))
    {
        TCheckRequest r;
        r.schema = schema;
        r.user = CheckOutUser;
        r.items = {{type, name}};
        r.description = description;
        // A failed ASSERT leaves this helper but not the calling test, which carries on with the
        // object not checked out.
        ASSERT_EQ(RunCheckOperation(module.zConSC(), r).done.size(), 1);
    }

    QString schema;
    TdmSourceCode module;
    ScriptedPrompts prompts;
};

// Finds a child widget by object name. A missing one is recorded as a failure and returned as
// null; EXPECT is used because GoogleTest's ASSERT macros cannot stand in a function that returns
// a value.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// A missing label reads as empty text. Even where the expected text is empty the test still fails,
// since child() has recorded the missing widget.
QString text(QWidget* w, const char* name)
{
    QLabel* l = child<QLabel>(w, name);
    return l ? l->text() : QString();
}

} // namespace

// Needs no schema, hence TEST and not TEST_F: the dialogs are built and shown without Init, so
// these are the texts they have before any object is loaded.
TEST(CheckDialogs, CaptionsAndLabelsOfTheEight)
{
    struct Case
    {
        // A factory and not an instance, so that each dialog is created in its own turn of the
        // loop and is gone before the next one.
        std::function<TFcheckDialog*()> make;
        const char* caption;
        const char* type;     // Label1
        const char* group;    // GroupBox1
        const char* name;     // lblObjectName before Init
        const char* objType;  // lblObjectType before Init
        bool checkedDate;     // Label3 / lblCheckedDate exist
        bool dateShown;
        bool memoEnabled;
        const char* memo;
    };
    // The comparison is case-sensitive, and the undo dialogs differ from the others in spelling:
    // "Object type:" against "Object Type:". The three flags stand for date label present, date
    // label visible and memo enabled, in that order.
    const QList<Case> cases = {
        {[] { return new TFcheckOut; }, "Check Out", "Object Type:", "Description of the Change", "", "", false, false,
         true, ""},
        {[] { return new TFcheckOutMultiple; }, "Check Out", "Object Type:", "Description of the Change",
         "<Multiple Objects>", "", false, false, true, ""},
        {[] { return new TFcheckIn; }, "Check In", "Object Type:", "Description of the Change", "", "", true, true,
         true, ""},
        {[] { return new TFcheckInMultiple; }, "Check In", "Object Type:", "Description of the Change",
         "<Multiple Objects>", "", true, false, false, "<various values>"},
        {[] { return new TFcheckInAll; }, "Check in all", "Object Type:", "Description of the Change",
         "<Multiple Objects>", "<Multiple Types>", true, false, false, "<various values>"},
        {[] { return new TFundoCheckOut; }, "Undo check out", "Object type:", "Description of the change", "", "", true,
         true, false, ""},
        {[] { return new TFundoCheckOutMultiple; }, "Undo check out", "Object type:", "Description of the change",
         "<Multiple Objects>", "", true, true, false, "<various values>"},
        {[] { return new TFundocheckOutAll; }, "Undo check out all", "Object type:", "Description of the change",
         "<Multiple Objects>", "<Multiple Types>", true, false, false, "<various values>"},
    };
    for (const Case& k : cases) {
        std::unique_ptr<TFcheckDialog> d(k.make());
        SCOPED_TRACE(d->objectName().toStdString());
        // Shown before the checks because isVisible() is false for any child of a window that is
        // not shown.
        d->show();
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(k.caption));
        EXPECT_EQ(text(d.get(), "Label1"), QString::fromLatin1(k.type));
        EXPECT_EQ(child<QGroupBox>(d.get(), "GroupBox1")->title(), QString::fromLatin1(k.group));
        EXPECT_EQ(text(d.get(), "lblObjectName"), QString::fromLatin1(k.name));
        EXPECT_EQ(text(d.get(), "lblObjectType"), QString::fromLatin1(k.objType));
        // Uses findChild directly, since child() would report a failure for the two check-out
        // dialogs, where the label is rightly absent. The lblCheckedDate member is touched only
        // once the label is known to be expected.
        EXPECT_EQ(bool(d->findChild<QLabel*>(QStringLiteral("lblCheckedDate"))), k.checkedDate);
        if (k.checkedDate) {
            EXPECT_EQ(d->lblCheckedDate->isVisible(), k.dateShown);
            // Index 7 is the first letter of the second word: 'T' in "Object Type:" selects
            // "Checked Date:", 't' in "Object type:" selects "Checked date:".
            EXPECT_EQ(text(d.get(), "Label3"), QString::fromLatin1(k.type[7] == 'T' ? "Checked Date:" : "Checked date:"));
        }
        EXPECT_EQ(d->mDescription->isEnabled(), k.memoEnabled);
        EXPECT_EQ(d->mDescription->toPlainText(), QString::fromLatin1(k.memo));
        EXPECT_EQ(d->btnOk->text(), QStringLiteral("&OK"));
        EXPECT_TRUE(d->btnOk->isDefault());
        EXPECT_EQ(d->btnCancel->text(), QStringLiteral("&Cancel"));
        // The unique_ptr owns the dialog; with the attribute left on, close() would have Qt delete
        // it as well.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->close();
    }
}

TEST_F(CheckOutGui, TheDescriptionMemoAndWhatOkAndEscWrite)
{
    const QString longText = QString(310, QLatin1Char('x'));
    struct Case
    {
        const char* name;
        std::function<void(QPlainTextEdit*)> edit; // null: the memo is never entered
        QString stored;
    };
    // Four outcomes for the stored description: a memo never entered gives empty text, one typed
    // in and cleared gives a single blank, an apostrophe survives the trip into SQL, and 310
    // characters are cut to 300.
    const QList<Case> cases = {
        {"f", nullptr, QString()},
        {"g", [](QPlainTextEdit* m) { m->setFocus(); QTest::keyClicks(m, QStringLiteral("ab")); m->clear(); },
         QStringLiteral(" ")},
        {"v", [](QPlainTextEdit* m) { m->setFocus(); QTest::keyClicks(m, QStringLiteral("it's")); },
         QStringLiteral("it's")},
        {"t", [&longText](QPlainTextEdit* m) { m->setFocus(); m->setPlainText(longText); }, QString(300, QLatin1Char('x'))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString type = QLatin1String(k.name) == QLatin1String("v") ? QStringLiteral("view")
                                                                         : QStringLiteral("function");
        // Function t is created after control was enabled, so its free row (user blank, state U)
        // is inserted here. The backup schema name is a column value in that row, hence
        // quoteLiteral and not quoteIdent. A function may share the name t with the table.
        if (QLatin1String(k.name) == QLatin1String("t"))
            db().execSuper(QStringLiteral("create function %1.t() returns int language sql as 'select 3'; "
                                          "insert into %1.xx_source_control values (%2, 't', 'function', ' ', "
                                          "now(), 'U')")
                               .arg(quoteIdent(schema), quoteLiteral(CodeControlBackupSchema(schema))));
        // The dialog may delete itself when it closes. QPointer then turns null, which is why the
        // check after the click accepts either a null pointer or a hidden window.
        QPointer<TFcheckOut> d = new TFcheckOut;
        d->Init(type, QString::fromLatin1(k.name), CheckOutUser, module);
        EXPECT_EQ(d->lblObjectType->text(), type);
        EXPECT_EQ(d->lblObjectName->text(), QString::fromLatin1(k.name));
        EXPECT_EQ(d->lblCurrentUser->text(), QStringLiteral("me"));
        d->show();
        // Keyboard focus takes effect only in the active window, and the memo's rules depend on
        // the focus entering and leaving it.
        QApplication::setActiveWindow(d);
        if (k.edit)
            k.edit(d->mDescription);
        d->btnOk->setFocus(); // leaving the memo, as a click on OK does
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_TRUE(!d || !d->isVisible());
        EXPECT_EQ(state(type, QString::fromLatin1(k.name)), QStringLiteral("C:me"));
        // Each case uses its own object name, so the name alone finds its history row. The
        // '<null>' marker keeps a database null from passing as empty text.
        EXPECT_EQ(query(QStringLiteral("select coalesce(description, '<null>') from @S.xx_source_control_hist "
                                       "where object_name = '%1'")
                            .arg(QString::fromLatin1(k.name))),
                  k.stored.isNull() ? QString() : k.stored);
    }

    // Esc writes nothing.
    db().execSuper(QStringLiteral("update %1.xx_source_control set state = 'U', checked_user = ' ' where object_name = 'g'; "
                                  "delete from %1.xx_source_control_hist where object_name = 'g'")
                       .arg(quoteIdent(schema)));
    // The loop above had checked g out, so the statement before this one freed it again and
    // removed its history.
    QPointer<TFcheckOut> d = new TFcheckOut;
    d->Init(QStringLiteral("function"), QStringLiteral("g"), CheckOutUser, module);
    d->show();
    QApplication::setActiveWindow(d);
    QTest::keyClicks(d->mDescription, QStringLiteral("abandoned"));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(!d || !d->isVisible());
    EXPECT_EQ(state(QStringLiteral("function"), QStringLiteral("g")), QStringLiteral("U: "));

    // Held by another meanwhile: said, and nothing written.
    db().execSuper(QStringLiteral("update %1.xx_source_control set state = 'C', checked_user = 'ann' "
                                  "where object_name = 'g'")
                       .arg(quoteIdent(schema)));
    // By now ann holds g, yet the dialog still opens; the refusal comes when OK is clicked. The
    // expected message has to be queued before that click.
    d = new TFcheckOut;
    d->Init(QStringLiteral("function"), QStringLiteral("g"), CheckOutUser, module);
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("The object is already checked out by ann!"));
    d->btnOk->click();
    // The history of g was emptied before the Esc step, so a zero here covers both dialogs:
    // neither the abandoned one nor the refused one left a row.
    EXPECT_EQ(query(QStringLiteral("select count(*) from @S.xx_source_control_hist where object_name = 'g'")),
              QStringLiteral("0"));
}

TEST_F(CheckOutGui, CheckInShowsTheCheckOutAndWritesBackTheMemo)
{
    checkOut(QStringLiteral("function"), QStringLiteral("f"), QStringLiteral("first try"));
    // A fixed date makes the label's text predictable. Its day, 25, is above 12, so a label with
    // day and month swapped could not pass.
    db().execSuper(QStringLiteral("update %1.xx_source_control set checked_date = '2026-11-25 08:15:00' "
                                  "where object_name = 'f'")
                       .arg(quoteIdent(schema)));
    // The body changes from 'select 1' to 'select 9' while the object is held, so finding 'select
    // 9' in the backup schema at the end shows that check-in copied the new source.
    db().execSuper(QStringLiteral("create or replace function %1.f(integer) returns int language sql as 'select 9'")
                       .arg(quoteIdent(schema)));
    QPointer<TFcheckIn> d = new TFcheckIn;
    d->Init(QStringLiteral("function"), QStringLiteral("f"), CheckOutUser, module);
    EXPECT_EQ(d->lblCheckedDate->text(), QStringLiteral("25/11/2026 08:15:00"));
    EXPECT_EQ(d->mDescription->toPlainText(), QStringLiteral("first try"));
    d->mDescription->setPlainText(QStringLiteral("done"));
    d->btnOk->click();
    EXPECT_EQ(state(QStringLiteral("function"), QStringLiteral("f")), QStringLiteral("U: "));
    // No filter is needed: the schema is new and f is the one object checked out in it. The
    // check-in has replaced "first try" with "done" in the same row.
    EXPECT_EQ(query(QStringLiteral("select description || ':' || state from @S.xx_source_control_hist")),
              QStringLiteral("done:U"));
    EXPECT_TRUE(LoadFunctionDdl(module.zConSC(), TDdlContext(CodeControlBackupSchema(schema)), QStringLiteral("f"))
                    .contains(QStringLiteral("select 9")));
}

TEST_F(CheckOutGui, TheWorkspaceItemsOpenTheDialogsAndReloadTheList)
{
    // The fixture's session is given up before the workspace opens. query() and state() keep
    // working, as they connect on their own.
    module.Disconnect();
    Workbench bench;
    sql_assistant = false;
    GeneralOptions.search_path = false;
    CheckOutUser = QStringLiteral("me");
    TFnewSchema* w = bench.openShown(Workbench::superDetails(schema));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->CodeControlActive, 1);
    TBrowserPage* functions = Workbench::showPage(w, bkFunction);
    Workbench::selectRow(functions, QStringLiteral("f"));
    // Called directly in place of opening the menu. The enabled flags are read after this call,
    // and it is repeated below once the object's state has changed.
    w->pmPropertiesPopup();
    QAction* checkOutItem = w->pmProperties->findChild<QAction*>(QStringLiteral("CheckOut1"));
    QAction* checkInItem = w->pmProperties->findChild<QAction*>(QStringLiteral("CheckIn1"));
    QAction* historyItem = w->pmProperties->findChild<QAction*>(QStringLiteral("ShowHistory1"));
    ASSERT_TRUE(checkOutItem && checkInItem && historyItem);
    EXPECT_TRUE(checkOutItem->isEnabled());
    EXPECT_FALSE(checkInItem->isEnabled());
    EXPECT_TRUE(historyItem->isEnabled());

    // The handler is set up before trigger(), because the dialog it answers is open during that
    // call. The same order holds for each whenModal below.
    whenModal([](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("FcheckOut"));
        modal->findChild<QPlainTextEdit*>(QStringLiteral("mDescription"))->setPlainText(QStringLiteral("from menu"));
        modal->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    checkOutItem->trigger();
    // The list was read again: the row shows the check-out.
    Workbench::selectRow(functions, QStringLiteral("f"));
    EXPECT_EQ(w->CurrentObject.mark, QStringLiteral("C"));
    EXPECT_EQ(w->CurrentObject.checkedUser, QStringLiteral("me"));
    w->pmPropertiesPopup();
    EXPECT_FALSE(checkOutItem->isEnabled());
    EXPECT_TRUE(checkInItem->isEnabled());

    // The history of the held object.
    whenModal([](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("FshowHistory"));
        EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("lblState"))->text(), QStringLiteral("Checked"));
        EXPECT_EQ(modal->findChild<QPlainTextEdit*>(QStringLiteral("mDescription"))->toPlainText(),
                  QStringLiteral("from menu"));
        modal->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    historyItem->trigger();

    // The workspace's pending work is not the dialogs' business.
    w->zconexao().exec(QStringLiteral("insert into %1 values (1)").arg(quoteQualified(schema, "t")));
    // The workspace connection now has an uncommitted insert into t, which the undo dialog must
    // leave as it is.
    whenModal([](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("FundoCheckOut"));
        modal->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    w->pmProperties->findChild<QAction*>(QStringLiteral("UndoCheckOut1"))->trigger();
    EXPECT_EQ(state(QStringLiteral("function"), QStringLiteral("f")), QStringLiteral("U: "));
    // Two checks together: a rollback by the dialog would have ended the transaction, and a commit
    // would have made the count, read from another connection, 1 instead of 0.
    EXPECT_TRUE(w->zconexao().inTransaction());
    EXPECT_EQ(query(QStringLiteral("select count(*) from @S.t")), QStringLiteral("0"));
    // Ends the transaction and with it the lock on t, which the drop in TearDown would have to
    // wait for.
    w->zconexao().rollback();
}

TEST_F(CheckOutGui, ClosingAWindowThatHoldsNothingShowsNothing)
{
    module.Disconnect();
    Workbench bench;
    sql_assistant = false;
    CheckOutUser = QStringLiteral("me");
    TFnewSchema* w = bench.openShown(Workbench::superDetails(schema));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->CodeControlActive, 1);
    // Held by someone else only: nothing of mine.
    db().execSuper(QStringLiteral("update %1.xx_source_control set state = 'C', checked_user = 'ann' "
                                  "where object_name = 'f'")
                       .arg(quoteIdent(schema)));
    // No modal handler and no prompt is prepared: the window has to close without asking, although
    // ann holds f.
    EXPECT_TRUE(w->closeWindow());
}

TEST_F(CheckOutGui, ClosingAWindowThatHoldsTwoObjectsChecksBothIn)
{
    // Both check-outs come before module is disconnected, as they use its connection, and before
    // the workspace opens, so that it finds the objects held.
    checkOut(QStringLiteral("function"), QStringLiteral("f"), QStringLiteral("one"));
    checkOut(QStringLiteral("view"), QStringLiteral("v"), QStringLiteral("two"));
    db().execSuper(QStringLiteral("create or replace function %1.f(integer) returns int language sql as 'select 5'; "
                                  "create or replace view %1.v as select i from %1.t where i > 0")
                       .arg(quoteIdent(schema)));
    module.Disconnect();
    Workbench bench;
    sql_assistant = false;
    GeneralOptions.search_path = false;
    CheckOutUser = QStringLiteral("me");
    TFnewSchema* w = bench.openShown(Workbench::superDetails(schema));
    ASSERT_TRUE(w);

    // Filled inside the handler while closeWindow() runs and compared afterwards; the capture by
    // reference works because the list outlives that call.
    QStringList listed;
    whenModal([&listed](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("FobjectChecked"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Objects checked"));
        auto* grid = modal->findChild<QTableView*>(QStringLiteral("dbObjects"));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            listed << grid->model()->index(r, 0).data().toString() + QLatin1Char(':')
                          + grid->model()->index(r, 1).data().toString();
        // The handler for the second dialog is registered from within the first one, just before
        // the click that opens it, while the held-objects window is still up.
        whenModal([](QWidget* all) {
            EXPECT_EQ(all->objectName(), QStringLiteral("FcheckInAll"));
            all->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        });
        modal->findChild<QPushButton*>(QStringLiteral("btnCheckInAll"))->click();
    });
    EXPECT_TRUE(w->closeWindow());
    EXPECT_EQ(listed, QStringList({"function:f", "view:v"}));
    EXPECT_EQ(state(QStringLiteral("function"), QStringLiteral("f")), QStringLiteral("U: "));
    EXPECT_EQ(state(QStringLiteral("view"), QStringLiteral("v")), QStringLiteral("U: "));
    // Nothing was typed in the "Check in all" dialog, so each object keeps the description of its
    // own check-out, "one" and "two", and the placeholder "<various values>" is not written.
    EXPECT_EQ(query(QStringLiteral("select string_agg(object_name || ':' || description || ':' || state, ',' "
                                   "order by object_name) from @S.xx_source_control_hist where check_in_date is not null")),
              QStringLiteral("f:one:U,v:two:U"));
    // module is disconnected by now, so the backup copies are read over a new connection, prepared
    // the same way as in controlledSchema().
    PgConnection c = db().connectSuper();
    PrepareCodeControlConnection(c);
    const QString B = CodeControlBackupSchema(schema);
    EXPECT_TRUE(LoadFunctionDdl(c, TDdlContext(B), QStringLiteral("f")).contains(QStringLiteral("select 5")));
    // PostgreSQL prints a view's query in its own layout, so the test looks for a short fragment
    // and not for the whole condition.
    EXPECT_TRUE(LoadViewDdl(c, TDdlContext(B), QStringLiteral("v")).contains(QStringLiteral("> 0")));
}

TEST_F(CheckOutGui, HistoryOfAnObjectAndTheCurrentPageOfAFreeOne)
{
    checkOut(QStringLiteral("function"), QStringLiteral("f"), QStringLiteral("first"));
    TCheckRequest in;
    // Unlike checkOut(), which relies on the default, the check-in names its operation. Check-out,
    // check-in and a second check-out leave two history rows, the first closed and the second
    // open.
    in.operation = TCheckOperation::CheckIn;
    in.schema = schema;
    in.user = CheckOutUser;
    in.items = {{"function", "f"}};
    in.description = QStringLiteral("first, done");
    ASSERT_EQ(RunCheckOperation(module.zConSC(), in).done.size(), 1);
    checkOut(QStringLiteral("function"), QStringLiteral("f"), QStringLiteral("second"));

    std::unique_ptr<TFshowHistory> h(new TFshowHistory);
    h->setAttribute(Qt::WA_DeleteOnClose, false);
    h->Init(QStringLiteral("function"), QStringLiteral("f"), QStringLiteral("me"), QStringLiteral("C"), module);
    EXPECT_EQ(h->windowTitle(), QStringLiteral("Show history"));
    EXPECT_EQ(h->PageControl1->currentWidget(), h->tsCurrent);
    EXPECT_EQ(h->PageControl1->tabText(1), QStringLiteral("History"));
    EXPECT_EQ(h->lblState->text(), QStringLiteral("Checked"));
    EXPECT_EQ(h->lblCurrentUser->text(), QStringLiteral("me"));
    EXPECT_FALSE(h->lblCheckedDate->text().isEmpty());
    EXPECT_EQ(h->mDescription->toPlainText(), QStringLiteral("second"));
    QAbstractItemModel* model = h->dbHistory->model();
    // The oldest check-out comes first: row 0 has a check-in date, row 1, still held, has none.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Check out date"));
    EXPECT_FALSE(model->index(0, 1).data().toString().isEmpty());
    EXPECT_TRUE(model->index(1, 1).data().toString().isEmpty());
    // The first row is current without any click, and its text is the check-in's "first, done",
    // which took the place of "first". Making row 1 current below has to refresh the detail
    // fields.
    EXPECT_EQ(h->dbmDescription->toPlainText(), QStringLiteral("first, done"));
    h->dbHistory->setCurrentIndex(model->index(1, 0));
    EXPECT_EQ(h->dbmDescription->toPlainText(), QStringLiteral("second"));
    EXPECT_EQ(h->dbUserChecked->text(), QStringLiteral("me"));
    EXPECT_TRUE(h->dbCheckedInDate->text().isEmpty());

    // The other case: g was never checked out, so there are no history rows, the date is empty and
    // the description is a single blank. Inside this test the variable name hides the C function
    // free.
    std::unique_ptr<TFshowHistory> free(new TFshowHistory);
    free->setAttribute(Qt::WA_DeleteOnClose, false);
    free->Init(QStringLiteral("function"), QStringLiteral("g"), QStringLiteral(" "), QStringLiteral("U"), module);
    EXPECT_EQ(free->lblState->text(), QStringLiteral("Unchecked"));
    EXPECT_EQ(free->lblCurrentUser->text(), QStringLiteral("This object is not checked for one"));
    EXPECT_TRUE(free->lblCheckedDate->text().isEmpty());
    EXPECT_EQ(free->mDescription->toPlainText(), QStringLiteral(" "));
    EXPECT_EQ(free->dbHistory->model()->rowCount(), 0);
}
