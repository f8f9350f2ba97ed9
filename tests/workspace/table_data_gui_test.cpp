/*
 * Runs the table export and import dialogs against a PostgreSQL test database by setting their
 * widgets and clicking their buttons. The schema gx is built once and shared by the tests, while
 * connections, windows and prompt scripts belong to a single test. Dialogs and statements hold up
 * the calling test until they end, so the expected prompt, the handler for a modal window or a
 * timer is set up before the call that needs it. Results are then checked in the written file, in
 * the widgets or by a query on the same connection, which also sees uncommitted rows.
 */
#include "platform/pg/PgConnection.h"
#include "platform/ui/PgResultModel.h"
#include "shell/uExportData.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "workspace/uImportTableData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <QTimer>
#include <QTest>
#include <QPointer>

#include <gtest/gtest.h>

namespace {
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Googletest builds a new fixture for each test, so files in dir never carry over, whereas tables
// made in SetUpTestSuite do.
class TableDataWindows : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The row with nulls and the label containing a semicolon exercise the text format. The
        // view and xx_source_control are there to be left out of the export list, and
        // public.items, with one row, reveals a read that ignores the schema. The grant on all
        // tables covers just those existing now, so a test that creates a table later must grant
        // on it itself.
        db().execSuper(QStringLiteral(
            "create schema gx; create table gx.items(id int, label text, price numeric(8,2), day date);"
            "insert into gx.items values (1, 'a;b', 2.5, '2024-02-29'), (2, null, null, null);"
            "create table gx.\"Mixed Case\"(id int);"
            "create table gx.parts(id int) partition by range (id);"
            "create table gx.xx_source_control(id int); create table gx.xx_source_control_hist(id int);"
            "create view gx.v as select 1;"
            "create table public.items(id int); insert into public.items values (99);"
            "grant usage on schema gx to public; grant all on all tables in schema gx to public;"
            "grant all on public.items to public;"));
    }
    QTemporaryDir dir;
};

TEST_F(TableDataWindows, ExportListsTheSchemasTablesAndWritesTheChosenOne)
{
    PgConnection c = db().connectUser();
    ScriptedPrompts prompts;
    auto* window = new TFexportData;
    window->Init(c, QStringLiteral("gx"));
    QStringList listed;
    for (int i = 0; i < window->cbTable->count(); ++i)
        listed << window->cbTable->itemText(i);
    // Sorting makes the check independent of the combo box order; uppercase M sorts before the
    // lowercase names. A further table in gx before this test runs would change the expected list.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Mixed Case", "items", "parts", "xx_source_control_hist"}))
        << "ordinary and partitioned tables, no view, no code-control storage";

    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Select a table!"));
    window->findChild<QPushButton*>(QStringLiteral("btnExecute"))->click();

    window->cbTable->setEditText(QStringLiteral("items"));
    window->TableChanged();
    EXPECT_EQ(window->dbData->model()->rowCount(), 2) << "the schema's table, not public's twin";

    const QString file = dir.filePath(QStringLiteral("items.txt"));
    // Must be armed before btnExecute is clicked, because the wizard is modal and is filled in
    // while that click is still being handled.
    whenModal([&](QWidget* wizard) {
        auto* format = wizard->findChild<QComboBox*>(QStringLiteral("cbFormat"));
        EXPECT_EQ(format->currentText(), QStringLiteral("SQL")) << "SQL is preselected";
        EXPECT_TRUE(wizard->findChild<QLineEdit*>(QStringLiteral("edtFileName"))->text().startsWith(QDir::homePath()));
        format->setCurrentIndex(format->findText(QStringLiteral("Text")));
        wizard->findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(file);
        wizard->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("2 row(s) exported."));
    window->findChild<QPushButton*>(QStringLiteral("btnExecute"))->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte order mark, no title row, CRLF line ends. The label is quoted since it contains the
    // separator, 2.5 in a numeric(8,2) column comes out as 2,50, and the three nulls of row 2
    // become empty fields. The literal is split after \xBF because the digit 1 would otherwise be
    // taken into the hex escape.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF" "1;\"a;b\";2,50;29/02/2024\r\n2;;;\r\n"));
    delete window;
}

// Arrowing through the table list while a preview read waits: the read left behind is
// cancelled and the newest table read after it; while another statement has the connection,
// the read waits for it; closing the dialog ends the read. None meets a busy connection.
TEST_F(TableDataWindows, ExportTableListNeverCollidesWithARunningRead)
{
    PgConnection c = db().connectUser();
    ScriptedPrompts prompts;
    QPointer<TFexportData> window = new TFexportData;
    window->Init(c, QStringLiteral("gx"));
    // Another session holds gx.items, so that its preview read waits for the lock.
    PgConnection holder = db().connectSuper();
    // Without autocommit the lock lasts until the rollback at the end of the test. An access
    // exclusive lock blocks even a plain select.
    holder.setAutoCommit(false);
    holder.exec(QStringLiteral("lock table gx.items in access exclusive mode"));
    const auto choose = [&](const QString& table) {
        window->cbTable->setCurrentIndex(window->cbTable->findText(table));
        window->TableChanged();
    };

    // The key press has to arrive while choose() is still waiting for the locked table, so it
    // comes from a timer that fires inside that wait.
    QTimer::singleShot(300, window, [&] { QTest::keyClick(window->cbTable, Qt::Key_Down); });
    choose(QStringLiteral("items"));
    EXPECT_NE(window->cbTable->currentText(), QStringLiteral("items"));
    // gx.items has four columns and the other listed tables one, so a count of 1 rules out the
    // table left behind.
    EXPECT_EQ(window->zData->columnCount(QModelIndex()), 1) << "the table moved to is shown, not the one left";
    EXPECT_FALSE(c.isBusy());

    // A choice made inside another statement's wait is read when that statement has ended.
    window->zData->clear();
    // The timer fires about 100 ms into the 400 ms sleep. The model was cleared first, so 0
    // columns right after the query means the read was held back, and the later 1 can come only
    // from it.
    QTimer::singleShot(100, window, [&] { choose(QStringLiteral("Mixed Case")); });
    c.query(QStringLiteral("select pg_sleep(0.4)"));
    EXPECT_EQ(window->zData->columnCount(QModelIndex()), 0) << "not read beside the running statement";
    EXPECT_TRUE(waitUntil([&] { return window->zData->columnCount(QModelIndex()) == 1; }));

    // Closed while the read of the locked table waits: the read ends, the dialog goes.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(300, window, [&] { window->btnClose->click(); });
    choose(QStringLiteral("items"));
    // Qt deletes a window closed with WA_DeleteOnClose through the event loop, so the test waits
    // for the QPointer to turn null.
    EXPECT_TRUE(waitUntil([&] { return !window; }));
    EXPECT_FALSE(c.isBusy());
    // Releases the lock so that gx.items can be read again.
    holder.rollback();
}

TEST_F(TableDataWindows, ImportLoadsATypedNameAndKeepsTheWorkPending)
{
    db().execSuper(QStringLiteral("create table gx.\"Ta;ble\"(id int, label text); grant all on gx.\"Ta;ble\" to public;"));
    const QString file = dir.filePath(QStringLiteral("in.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("id;label\r\n7;\"x;y\"\r\n8;\r\n");
    out.close();

    PgConnection c = db().connectUser();
    c.setAutoCommit(false);
    ScriptedPrompts prompts;
    auto* window = new TFimportTableData;
    window->Init(c, QStringLiteral("gx"), nullptr);
    window->cbTableName->setEditText(QStringLiteral("gx.\"Ta;ble\""));
    whenModal([&](QWidget* wizard) {
        wizard->findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(file);
        // The first line holds column names; marked as a title row, it is not counted, which
        // leaves two rows to import.
        wizard->findChild<QCheckBox*>(QStringLiteral("chkTitleRow"))->setChecked(true);
        wizard->findChild<QPushButton*>(QStringLiteral("btnPreview"))->click();
        wizard->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("2 row(s) imported."));
    window->btnImport->click();
    EXPECT_TRUE(c.inTransaction());
    // The coalesce tells a null label from an empty one: an empty string would give "8:", and an
    // uncovered null would make the whole item null, which string_agg skips.
    EXPECT_EQ(c.query(QStringLiteral("select string_agg(id || ':' || coalesce(label, 'NULL'), ',' order by id) from gx.\"Ta;ble\""))
                  .value(0, 0),
              QStringLiteral("7:x;y,8:NULL"));
    EXPECT_EQ(window->DBGrid1->model()->rowCount(), 2);

    // A name that is no table: the server's message, nothing else.
    window->cbTableName->setEditText(QStringLiteral("no_such"));
    // No modal handler is armed this time: the click is expected to end in the warning without a
    // wizard to fill in.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("does not exist"));
    window->btnImport->click();
    EXPECT_TRUE(c.inTransaction()) << "the pending rows survive the failure";
    delete window;
}

TEST_F(TableDataWindows, ImportSpecificationsComeBackByName)
{
    ScriptedPrompts prompts;
    TFimportWizard wizard;
    wizard.setSpecificationFile(dir.filePath(QStringLiteral("SMImport.SMI")));
    wizard.setColumns({QStringLiteral("id"), QStringLiteral("label")});
    wizard.edtFileName->setText(QStringLiteral("/data/monthly.txt"));
    wizard.chkTitleRow->setChecked(true);
    // Index 2 selects Field2, which mapping() reports as field 1, counting from zero.
    static_cast<QComboBox*>(wizard.tbMapping->cellWidget(0, 1))->setCurrentIndex(2); // id <- Field2
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Type a name for the import specification!"));
    wizard.SaveSpecification();
    wizard.cbSpecification->setEditText(QStringLiteral("monthly"));
    wizard.SaveSpecification();

    // The saved values are overwritten first, so the checks below pass only if loading restores
    // them; index 1 would give field 0.
    wizard.edtFileName->clear();
    wizard.chkTitleRow->setChecked(false);
    static_cast<QComboBox*>(wizard.tbMapping->cellWidget(0, 1))->setCurrentIndex(1);
    wizard.LoadSpecification();
    EXPECT_EQ(wizard.fileName(), QStringLiteral("/data/monthly.txt"));
    EXPECT_TRUE(wizard.options().titleRow);
    ASSERT_FALSE(wizard.mapping().isEmpty());
    EXPECT_EQ(wizard.mapping().first().column, QStringLiteral("id"));
    EXPECT_EQ(wizard.mapping().first().field, 1);

    wizard.DeleteSpecification();
    // An empty list also shows that the attempt to save without a name left no entry.
    EXPECT_EQ(wizard.cbSpecification->count(), 0);
}

TEST_F(TableDataWindows, ImportingCanBeCancelledAndLoadsNothing)
{
    db().execSuper(QStringLiteral("create table gx.many(id int); grant all on gx.many to public;"));
    const QString file = dir.filePath(QStringLiteral("many.txt"));
    {
        // The inner block closes the file, and so flushes it, before the import reads it. The
        // 300000 rows keep the import running long enough to be cancelled.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray bytes;
        for (int i = 0; i < 300000; ++i)
            bytes += QByteArray::number(i) + "\r\n";
        out.write(bytes);
    }
    PgConnection c = db().connectUser();
    c.setAutoCommit(false);
    // Uncommitted work from before the import, used below to check that cancelling undoes the
    // import alone.
    c.exec(QStringLiteral("insert into gx.items values (3, 'pending', null, null)"));
    ScriptedPrompts prompts;
    TFimportTableData window;
    window.Init(c, QStringLiteral("gx"), nullptr);
    // RunImport is called directly, so the columns and file name otherwise entered in the wizard
    // are set here.
    window.smImportTableData->setColumns({QStringLiteral("id")});
    window.smImportTableData->edtFileName->setText(file);
    QString caption;
    whenModal([&](QWidget* status) {
        // The caption is copied out because the status window no longer exists when it is checked.
        caption = status->windowTitle();
        status->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    const ImportOutcome o = window.RunImport({QStringLiteral("gx"), QStringLiteral("many")});
    EXPECT_EQ(caption, QStringLiteral("Importing..."));
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.startsWith(QStringLiteral("No row was imported: "))) << o.message.toStdString();
    EXPECT_TRUE(o.message.contains(QStringLiteral("canceling statement due to user request"))) << o.message.toStdString();
    EXPECT_TRUE(window.FimportStatus.isNull()) << "the status window goes with the import";
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from gx.many")).value(0, 0), QStringLiteral("0"));
    // PostgreSQL refuses further queries in a transaction aborted by an error, so an answer here
    // shows that the transaction is still usable as well as that the earlier row is kept.
    EXPECT_EQ(c.query(QStringLiteral("select label from gx.items where id = 3")).value(0, 0), QStringLiteral("pending"));
}

} // namespace
