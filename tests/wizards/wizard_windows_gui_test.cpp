// The two wizard windows without a server: their pages, inputs, file names and schema lists.
#include "support/ScriptedPrompts.h"
#include "wizards/backup/uBackupWizard.h"
#include "wizards/restore/uRestoreWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// sendEvent delivers at once, so the widget has handled the event when this returns, and the event
// can live on the stack. It also works on windows that were never shown. The reason is a parameter
// because the inputs react differently to Tab and to a switch of windows.
void focus(QWidget* widget, QEvent::Type type, Qt::FocusReason reason)
{
    QFocusEvent event(type, reason);
    QApplication::sendEvent(widget, &event);
}

// Keeps the order from top to bottom, so comparisons also check where a moved line ends up.
QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The visible pages by number.
QList<int> shownPages(const QWidget& wizard)
{
    // Counts to five for both wizards; a page that does not exist is not found and is skipped.
    // isHidden is asked rather than isVisible, because the wizards are not shown here and
    // isVisible would be false for every page.
    QList<int> shown;
    for (int n = 1; n <= 5; ++n)
        if (auto* page = wizard.findChild<QWidget*>(QStringLiteral("pPasso%1").arg(n)); page && !page->isHidden())
            shown << n;
    return shown;
}

} // namespace

TEST(WizardFrame, BothProgramsStartOnTheLoginPage)
{
    TFbackupWizard backup;
    TFrestoreWizard restore;
    // What differs between the two wizards; the checks in the loop that use no field of it hold
    // for both.
    struct Case
    {
        TFwizardFrame* wizard;
        const char* title;
        const char* welcome;
        const char* closeButton;
        const char* closeCaption;
        int pages;
        const char* typedPort; // what "12a3" typed into the port input leaves
    };
    const QList<Case> cases = {
        {&backup, "Backup Wizard", "Welcome to the backup wizard nortavel software", "btnCancel", "&Cancel", 5, "123"},
        {&restore, "Restore Wizard", "Welcome to the restore wizard nortavel software", "btnClose", "&Close", 4, "12a3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TFwizardFrame& w = *c.wizard;
        EXPECT_EQ(w.windowTitle(), QLatin1String(c.title));
        EXPECT_EQ(w.size(), QSize(615, 272));
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblWelcome"))->text(), QLatin1String(c.welcome));
        // Only the first page may be showing, although the geometry check below finds the other
        // pages already built.
        EXPECT_EQ(shownPages(w), QList<int>{1});
        for (int n = 2; n <= c.pages; ++n)
            EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("pPasso%1").arg(n))->geometry(), QRect(204, 5, 401, 210));
        EXPECT_FALSE(w.btnBack->isEnabled());
        EXPECT_EQ(w.btnNext->text(), QStringLiteral("&Next >"));
        auto* close = w.findChild<QPushButton*>(QLatin1String(c.closeButton));
        // Stops the test here if the button is not found, since the next lines use the pointer.
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), QLatin1String(c.closeCaption));
        EXPECT_EQ(close->y(), 217);
        EXPECT_EQ(w.edtHost->text(), QStringLiteral("localhost"));
        EXPECT_EQ(w.edtPort->text(), QStringLiteral("5432"));
        EXPECT_EQ(w.edtPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(w.cbCharset->count(), 40);
        EXPECT_EQ(w.cbCharset->currentText(), QStringLiteral("UTF8"));
        EXPECT_TRUE(w.cbCharset->isEditable());
        // The default port is still in the input and has to go first. The keys are then typed
        // rather than set as text, so that the input can refuse some: the backup drops the "a" and
        // keeps "123", the restore keeps "12a3".
        w.edtPort->clear();
        QTest::keyClicks(w.edtPort, QStringLiteral("12a3"));
        EXPECT_EQ(w.edtPort->text(), QLatin1String(c.typedPort));
    }
}

TEST(WizardFrame, RefusedLoginGoesBackToTheFirstPage)
{
    TFbackupWizard backup;
    TFrestoreWizard restore;
    // Nothing listens on port 1; the restore's port input takes a text that is no number.
    backup.edtHost->setText(QStringLiteral("127.0.0.1"));
    backup.edtPort->setText(QStringLiteral("1"));
    restore.edtPort->setText(QStringLiteral("54x"));
    // The casts give both pointers the common base type, which the braced list needs to be one
    // list.
    for (TFwizardFrame* w : {static_cast<TFwizardFrame*>(&backup), static_cast<TFwizardFrame*>(&restore)}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        ScriptedPrompts prompts;
        // The answer has to be lined up before the click, because the login and its warning run
        // inside click().
        prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Authentication failed!"));
        w->btnNext->click();
        // The step counter, the shown page and the buttons are checked separately, as they have to
        // return to the start together. Next must be enabled again, or the user could not try
        // another login.
        EXPECT_EQ(w->Step, 1);
        EXPECT_EQ(shownPages(*w), QList<int>{1});
        EXPECT_FALSE(w->btnBack->isEnabled());
        EXPECT_TRUE(w->btnNext->isEnabled());
        // A refused login must not leave a connection open behind the first page.
        EXPECT_FALSE(w->pconexao.isOpen());
    }
}

TEST(BackupWizard, OutputFormatDecidesTheFileDialog)
{
    TFbackupWizard w;
    ScriptedPrompts prompts;
    EXPECT_EQ(w.cbOutputFormat->currentText(), QStringLiteral("Tar Archive"));
    EXPECT_EQ(w.cbFileEncoding->currentText(), QStringLiteral("SQL_ASCII"));
    struct Case
    {
        int format;
        const char* filter;
        const char* chosen;
    };
    const QList<Case> cases = {
        {0, "Sql files (*.sql)", "/b/sales.sql"},
        {1, "Tar files (*.tar)", "/b/sales.tar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Gives the input some text, so that the clearing checked below can be seen.
        w.edtOutputFilename->setText(QStringLiteral("/b/typed before"));
        // A combo box signals only a real change. Picking the other format first makes sure the
        // next line is one, whatever the row before left selected.
        w.cbOutputFormat->setCurrentIndex(c.format == 0 ? 1 : 0);
        w.cbOutputFormat->setCurrentIndex(c.format);
        EXPECT_EQ(w.edtOutputFilename->text(), QString()) << "a format change clears the output name";
        // The scripted dialog answer must be waiting before the action is triggered.
        prompts.expectFile(ScriptedPrompts::SaveFile, QLatin1String(c.chosen));
        w.actOutputFilename->trigger();
        EXPECT_EQ(prompts.lastFileFilter(), QLatin1String(c.filter));
        EXPECT_EQ(w.edtOutputFilename->text(), QLatin1String(c.chosen));
        EXPECT_EQ(w.Job().plainText, c.format == 0);
    }
    // A cancelled dialog keeps the name.
    prompts.expectFile(ScriptedPrompts::SaveFile, QString());
    // An empty path is what a cancelled file dialog returns. The name to be kept is the one from
    // the last table row.
    w.actOutputFilename->trigger();
    EXPECT_EQ(w.edtOutputFilename->text(), QStringLiteral("/b/sales.tar"));
}

TEST(BackupWizard, TheLogNameFollowsTheOutputNameUntilTheUserGivesOne)
{
    TFbackupWizard w;
    ScriptedPrompts prompts;
    struct Case
    {
        const char* output;
        const char* log;
    };
    // The rows run on one window, so each also shows that the log name of the row before is
    // replaced. "x.t" is too short for a log name and must empty the input again, not leave
    // "/b/quoted.txt" there.
    const QList<Case> cases = {
        {"d:\\b\\sales.tar", "d:\\b\\sales.txt"},
        {"\"/b/quoted.sql\"", "/b/quoted.txt"},
        {"x.t", ""},
        {"/b/sales.tar", "/b/sales.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        w.edtOutputFilename->clear();
        // Typed key by key, as a user would, so the log name has to keep up with each unfinished
        // name on the way to the whole one.
        QTest::keyClicks(w.edtOutputFilename, QLatin1String(c.output));
        EXPECT_EQ(w.edtLogFilename->text(), QLatin1String(c.log));
    }

    // Typing in the log input, entering it again and changing the output leave the typed name
    // and the caret where the user put them.
    w.edtLogFilename->setCursorPosition(w.edtLogFilename->text().size() - 4);
    QTest::keyClicks(w.edtLogFilename, QStringLiteral("-log"));
    EXPECT_EQ(w.edtLogFilename->text(), QStringLiteral("/b/sales-log.txt"));
    EXPECT_EQ(w.edtLogFilename->cursorPosition(), 12);
    // (Tab selects the whole text, as every line input does.)
    for (const Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::OtherFocusReason, Qt::ActiveWindowFocusReason}) {
        // Leaves and enters the log input for each reason; neither step may rewrite the typed name
        // or move the caret.
        focus(w.edtLogFilename, QEvent::FocusOut, reason);
        focus(w.edtLogFilename, QEvent::FocusIn, reason);
    }
    // The output input still has its caret at the end, so the digit is appended. This change would
    // have renamed the log if the user had not given a name.
    QTest::keyClicks(w.edtOutputFilename, QStringLiteral("2"));
    EXPECT_EQ(w.edtOutputFilename->text(), QStringLiteral("/b/sales.tar2"));
    EXPECT_EQ(w.edtLogFilename->text(), QStringLiteral("/b/sales-log.txt"));
    EXPECT_EQ(w.edtLogFilename->cursorPosition(), 12);

    // An emptied log input follows the output name again.
    w.edtLogFilename->selectAll();
    // Deletes by key, so that the emptying counts as the user's own edit.
    QTest::keyClick(w.edtLogFilename, Qt::Key_Delete);
    // The output is now "/b/sales.tar23"; its last extension is replaced, which gives
    // "/b/sales.txt" again.
    QTest::keyClicks(w.edtOutputFilename, QStringLiteral("3"));
    EXPECT_EQ(w.edtLogFilename->text(), QStringLiteral("/b/sales.txt"));

    // A name chosen in the dialog is the user's too.
    prompts.expectFile(ScriptedPrompts::SaveFile, QStringLiteral("/c/chosen.txt"));
    w.actLogFilename->trigger();
    QTest::keyClicks(w.edtOutputFilename, QStringLiteral("4"));
    EXPECT_EQ(w.edtLogFilename->text(), QStringLiteral("/c/chosen.txt"));
}

TEST(BackupWizard, SchemaListsMoveTheChosenLines)
{
    TFbackupWizard w;
    ScriptedPrompts prompts;
    w.lbAvailableSchemas->addItems({"Sales", "a*b", "public"});

    // Nothing is selected in either list yet, so each button must warn and move nothing.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a schema for the backup!"));
    w.spAdd->click();
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select a schema for remove to backup!"));
    w.spRemove->click();
    // Both lined up warnings were really shown; one left over would mean that a click passed
    // silently.
    EXPECT_EQ(prompts.pending(), 0);

    // Takes the second line first, to show that the chosen list keeps the order of choosing. "a*b"
    // contains a wildcard character and has to be moved as plain text. Once it is gone, "Sales" is
    // still row 0.
    w.lbAvailableSchemas->setCurrentRow(1);
    w.spAdd->click();
    w.lbAvailableSchemas->setCurrentRow(0);
    w.spAdd->click();
    EXPECT_EQ(items(w.lbSelectedSchemas), (QStringList{"a*b", "Sales"}));
    EXPECT_EQ(items(w.lbAvailableSchemas), QStringList{"public"});
    // The job lists the schemas in the same order as the window.
    EXPECT_EQ(w.Job().schemas, (QStringList{"a*b", "Sales"}));

    // A double click moves the line too; a removed line goes to the end.
    QListWidgetItem* item = w.lbSelectedSchemas->item(0);
    w.lbSelectedSchemas->setCurrentItem(item);
    // The signal is emitted directly, so no shown window or mouse position is needed. The item is
    // not used after this, as the line has left its list.
    emit w.lbSelectedSchemas->itemDoubleClicked(item);
    EXPECT_EQ(items(w.lbAvailableSchemas), (QStringList{"public", "a*b"}));

    w.spAddAll->click();
    // Lines moved together are added after those already there, in the order they had: "Sales" was
    // left, then come "public" and "a*b".
    EXPECT_EQ(items(w.lbSelectedSchemas), (QStringList{"Sales", "public", "a*b"}));
    EXPECT_EQ(w.lbAvailableSchemas->count(), 0);
    w.spRemoveAll->click();
    EXPECT_EQ(items(w.lbAvailableSchemas), (QStringList{"Sales", "public", "a*b"}));
    EXPECT_TRUE(w.Job().schemas.isEmpty()) << "no schema chosen: the whole database";
}

TEST(BackupWizard, JobTakesWhatThePagesHoldNow)
{
    TFbackupWizard w;
    w.edtUsername->setText(QStringLiteral("ana"));
    w.edtPassword->setText(QStringLiteral("pw"));
    // The first item added to an empty combo box becomes the current one, so the database needs no
    // separate selection.
    w.cbDatabase->addItem(QStringLiteral("Sales DB"));
    // Quotes round a path, as pasted paths often have, must be gone in the job; otherwise they
    // would be part of the file name.
    w.edtOutputFilename->setText(QStringLiteral("\"/b/s.tar\""));
    w.edtLogFilename->setText(QStringLiteral("\"/b/s.txt\""));
    w.cbFileEncoding->setCurrentText(QStringLiteral("LATIN1"));
    w.cbxDataOnly->setChecked(true);
    w.cbxNoTablespace->setChecked(true);
    BackupJob job = w.Job();
    EXPECT_EQ(job.server.database, QStringLiteral("Sales DB"));
    EXPECT_EQ(job.server.user, QStringLiteral("ana"));
    EXPECT_EQ(job.server.password, QStringLiteral("pw"));
    EXPECT_EQ(job.outputFile, QStringLiteral("/b/s.tar"));
    EXPECT_EQ(job.logFile, QStringLiteral("/b/s.txt"));
    EXPECT_EQ(job.encoding, QStringLiteral("LATIN1"));
    // The options are compared as an ordered list, so the order in which the boxes are read counts
    // as well.
    EXPECT_EQ(job.options, (QStringList{"--data-only", "--no-tablespaces"}));
    // A box unticked before the next run is gone from it.
    w.cbxDataOnly->setChecked(false);
    // Asks for a new job instead of looking at the earlier one, which is a copy and keeps the
    // options it was made with.
    EXPECT_EQ(w.Job().options, QStringList{"--no-tablespaces"});
}

TEST(RestoreWizard, DumpFileChoosesTheLogName)
{
    TFrestoreWizard w;
    ScriptedPrompts prompts;
    w.edtSourceDumpFile->setText(QStringLiteral("\"/d/dump.tar\""));
    // Setting the text alone is not relied on to make a log name. Leaving the input by Tab is what
    // strips the quotes and derives it.
    focus(w.edtSourceDumpFile, QEvent::FocusOut, Qt::TabFocusReason);
    EXPECT_EQ(w.edtSourceDumpFile->text(), QStringLiteral("/d/dump.tar"));
    // Not the backup's own log of the same dump (/d/dump.txt), which a restore would overwrite.
    EXPECT_EQ(w.edtLogFile->text(), QStringLiteral("/d/dump-restore.txt"));

    // Leaving the window is not leaving the input: a log name typed meanwhile stays.
    w.edtLogFile->setText(QStringLiteral("/d/mine.txt"));
    // Would give "/d/dump-restore.txt" again if it were treated like leaving by Tab.
    focus(w.edtSourceDumpFile, QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(w.edtLogFile->text(), QStringLiteral("/d/mine.txt"));

    prompts.expectFile(ScriptedPrompts::OpenFile, QStringLiteral("/e/sales.sql"));
    w.spFindDump->click();
    EXPECT_EQ(prompts.lastFileFilter(), QStringLiteral("Sql files (*.sql);;Tar files (*.tar)"));
    EXPECT_EQ(w.edtSourceDumpFile->text(), QStringLiteral("/e/sales.sql"));
    // A dump chosen in the dialog does replace the log name, even the typed "/d/mine.txt". This
    // differs from the backup wizard, where the user's own log name stays when the output changes.
    EXPECT_EQ(w.edtLogFile->text(), QStringLiteral("/e/sales-restore.txt"));

    // The log is a file to write: a save dialog, which takes a name that does not exist yet.
    prompts.expectFile(ScriptedPrompts::SaveFile, QStringLiteral("/e/new log.txt"));
    w.spFindLog->click();
    EXPECT_EQ(prompts.lastFileFilter(), QStringLiteral("Text files (*.txt)"));
    // Read through the job, which shows that the chosen name, blank included, reaches the restore
    // and not just the input.
    EXPECT_EQ(w.Job().logFile, QStringLiteral("/e/new log.txt"));
}

TEST(RestoreWizard, CreateDatabaseSwapsTheDatabaseInput)
{
    TFrestoreWizard w;
    w.cbDatabase->addItems({"postgres", "sales"});
    // The two database inputs get different names, so the job shows which of them it reads.
    w.cbDatabase->setCurrentText(QStringLiteral("sales"));
    w.edtDatabase->setText(QStringLiteral("Sales Copy"));
    EXPECT_TRUE(w.edtDatabase->isHidden());
    EXPECT_FALSE(w.cbDatabase->isHidden());
    EXPECT_EQ(w.edtDatabase->maxLength(), 32);
    EXPECT_EQ(w.Job().server.database, QStringLiteral("sales"));

    // Ticking the box has to switch both what is shown and where the job takes its database from:
    // the typed "Sales Copy" instead of the selected "sales".
    w.cbxCreateDatabase->setChecked(true);
    EXPECT_FALSE(w.edtDatabase->isHidden());
    EXPECT_TRUE(w.cbDatabase->isHidden());
    EXPECT_EQ(w.Job().server.database, QStringLiteral("Sales Copy"));

    w.cbxCreateDatabase->setChecked(false);
    EXPECT_TRUE(w.edtDatabase->isHidden());
    // The selection in the combo box has outlasted the swap, so unticking brings back "sales"
    // without choosing it again.
    EXPECT_EQ(w.Job().server.database, QStringLiteral("sales"));
    // Looked up by object name, which compiles whether or not the window has such a member; the
    // box must not exist.
    EXPECT_EQ(w.findChild<QCheckBox*>(QStringLiteral("cbxIgnoreVersion")), nullptr);
}
