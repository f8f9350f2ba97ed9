// Keyboard macros in the running workbench: recording across tabs with pause and resume,
// playing once, several times and down to the end of the text, the macro files, and the two
// keys of the main window.
#include "shell/uKorvalde.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "common/uCommandDispatch.h"
#include "workspace/uMacroRecorder.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSeveralPlayback.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An open workspace together with its prompts. prompts is declared first and so outlives wb; w
// stays null if opening fails, which is why the tests assert it before going on.
struct Window
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = nullptr;

    Window() { w = wb.openShown(Workbench::userDetails()); }
    TFkorvalde* main() const { return wb.main(); }
    // Looked up anew on each call, so after NewTab or CloseTab it is the editor of the tab then
    // current; a pointer kept from before would be another tab's.
    QsciScintilla* editor() const { return w->SqlTabs->CurrentTab()->editor; }
    void send(int code) { main()->sendCommand(code); }
    bool enabled(const char* action) const { return main()->findChild<QAction*>(action)->isEnabled(); }
    QString status() const { return w->statusPanel(2); }
};

int caretLine(QsciScintilla* e)
{
    int line = 0;
    int index = 0;
    e->getCursorPosition(&line, &index);
    return line;
}

// Records typing "x" then Down then Home: each play marks a line and goes one line down.
void recordMarkAndDown(Window& win)
{
    win.send(Cmd::RecordMacro);
    QTest::keyClicks(win.editor(), "x");
    QTest::keyClick(win.editor(), Qt::Key_Down);
    QTest::keyClick(win.editor(), Qt::Key_Home);
    win.send(Cmd::StopMacro);
}

} // namespace

TEST(Macros, RecordPauseResumeAcrossTabsThenPlay)
{
    Window win;
    ASSERT_TRUE(win.w);
    EXPECT_TRUE(win.enabled("actRecordMacro"));
    // Nothing is recorded yet, so there is nothing to play.
    EXPECT_FALSE(win.enabled("actPlaybackMacro"));

    win.send(Cmd::RecordMacro);
    EXPECT_EQ(win.status(), QStringLiteral("Macro recording"));
    EXPECT_FALSE(win.enabled("actRecordMacro"));
    EXPECT_TRUE(win.enabled("actStopMacro"));
    QTest::keyClicks(win.editor(), "ab");

    win.send(Cmd::PauseMacro);
    EXPECT_EQ(win.status(), QStringLiteral("Macro paused"));
    EXPECT_TRUE(win.enabled("actContinueMacro"));
    // Typed while paused; the final abc shows that it was left out.
    QTest::keyClicks(win.editor(), "zz");

    win.send(Cmd::ContinueMacro);
    EXPECT_EQ(win.status(), QStringLiteral("Macro recording"));
    // A new tab while recording: the recording goes on in its editor.
    win.send(Cmd::NewTab);
    QTest::keyClicks(win.editor(), "c");
    win.send(Cmd::StopMacro);
    EXPECT_EQ(win.status(), QStringLiteral("Macro stopped"));
    EXPECT_TRUE(win.enabled("actPlaybackMacro"));
    EXPECT_TRUE(win.enabled("actSaveMacro"));

    // An empty tab for the result, as the current one still holds the typed c.
    win.send(Cmd::NewTab);
    win.send(Cmd::PlaybackMacro);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("abc"));
}

TEST(Macros, ClosingTheRecordedTabStopsTheRecordingAndKeepsTheMacro)
{
    Window win;
    ASSERT_TRUE(win.w);
    win.send(Cmd::NewTab);
    win.send(Cmd::RecordMacro);
    QTest::keyClicks(win.editor(), "kept");
    win.editor()->setText(QString()); // nothing to save: the tab closes without a question
    win.w->SqlTabs->Tab(win.w->SqlTabs->CurrentTabNumber())->saved = true;
    win.send(Cmd::CloseTab);
    // The recorder belongs to the window, not to the tab, so it and its steps remain after the
    // editor is gone.
    EXPECT_EQ(win.w->sMacroRec->state(), TMacroRecorder::Stopped);
    EXPECT_EQ(win.status(), QStringLiteral("Macro stopped"));
    EXPECT_TRUE(win.enabled("actRecordMacro"));
    EXPECT_TRUE(win.enabled("actPlaybackMacro"));
    win.editor()->clear();
    win.send(Cmd::PlaybackMacro);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("kept"));
}

TEST(Macros, SeveralPlayback)
{
    Window win;
    ASSERT_TRUE(win.w);
    recordMarkAndDown(win);
    // Puts the caret back to the start too, since playback begins at the caret.
    auto reset = [&win](const QString& text) {
        win.editor()->setText(text);
        win.editor()->setCursorPosition(0, 0);
    };
    const QString fiveLines = QStringLiteral("1\n2\n3\n4\n5");

    // Cancel before any OK plays nothing.
    reset(fiveLines);
    // Prepared before the command: the dialog is modal, so send does not return until this click
    // has closed it.
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>("btnCancel")->click(); });
    win.send(Cmd::SeveralPlayback);
    EXPECT_EQ(win.editor()->text(), fiveLines);

    // The default "1" and OK plays once.
    reset(fiveLines);
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>("btnOk")->click(); });
    win.send(Cmd::SeveralPlayback);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("x1\n2\n3\n4\n5"));

    // 3 and OK: three plays; a later Cancel plays nothing and keeps the 3.
    reset(fiveLines);
    whenModal([](QWidget* modal) {
        modal->findChild<QLineEdit*>("edtNumberTimes")->setText(QStringLiteral("3"));
        modal->findChild<QPushButton*>("btnOk")->click();
    });
    win.send(Cmd::SeveralPlayback);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("x1\nx2\nx3\n4\n5"));
    // The window keeps the last choice confirmed with OK, and the next dialog starts from it.
    EXPECT_EQ(win.w->MacroPlayback.count, 3);
    reset(fiveLines);
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>("btnCancel")->click(); });
    win.send(Cmd::SeveralPlayback);
    EXPECT_EQ(win.editor()->text(), fiveLines);
    EXPECT_EQ(win.w->MacroPlayback.count, 3);

    // To the end of the text, from the third line.
    reset(fiveLines);
    win.editor()->setCursorPosition(2, 0);
    whenModal([](QWidget* modal) {
        modal->findChild<QRadioButton*>("rbByTheEndFile")->setChecked(true);
        modal->findChild<QPushButton*>("btnOk")->click();
    });
    win.send(Cmd::SeveralPlayback);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("1\n2\nx3\nx4\nx5"));
}

TEST(Macros, ToTheEndStopsWhenAPlayDoesNotMoveTheCaretDown)
{
    Window win;
    ASSERT_TRUE(win.w);
    win.send(Cmd::RecordMacro);
    QTest::keyClicks(win.editor(), "y");
    win.send(Cmd::StopMacro);
    win.editor()->setText(QStringLiteral("a\nb\nc"));
    win.editor()->setCursorPosition(0, 0);
    // Presets playing to the end, so the dialog opens with that choice and OK alone confirms it.
    win.w->MacroPlayback = {1, true};
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>("btnOk")->click(); });
    win.send(Cmd::SeveralPlayback); // would never end if the loop waited for the last line
    EXPECT_EQ(win.editor()->text(), QStringLiteral("ya\nb\nc"));
    EXPECT_EQ(caretLine(win.editor()), 0);
}

TEST(Macros, OutOfRangeCountIsRefused)
{
    Window win;
    ASSERT_TRUE(win.w);
    TPlaybackChoice choice;
    // Shown without being run modally, so the test can work on its controls directly. The dialog
    // writes the result into choice when OK is clicked.
    auto* dialog = new TFseveralPlayback(choice);
    dialog->show();
    dialog->edtNumberTimes->setText(QStringLiteral("70000"));
    win.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Enter a number from 1 to 65535."));
    // 70000 is refused when the box is left, and the box falls back to 1 instead of keeping a
    // number outside 1 to 65535.
    EXPECT_FALSE(dialog->edtNumberTimesExit());
    EXPECT_EQ(dialog->edtNumberTimes->text(), QStringLiteral("1"));
    // The box takes digits only.
    dialog->edtNumberTimes->clear();
    QTest::keyClicks(dialog->edtNumberTimes, "1a2-");
    EXPECT_EQ(dialog->edtNumberTimes->text(), QStringLiteral("12"));
    dialog->btnOk->click();
    EXPECT_EQ(choice.count, 12);
    EXPECT_FALSE(choice.toEnd);
}

TEST(Macros, SaveAndOpenThroughPromptsAndACraftedFileIsRefused)
{
    Window win;
    ASSERT_TRUE(win.w);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("m.ntm"));
    win.send(Cmd::RecordMacro);
    QTest::keyClicks(win.editor(), "saved");
    win.send(Cmd::StopMacro);

    // The scripted path takes the place of the user's choice in the file dialog.
    win.prompts.expectFile(ScriptedPrompts::SaveFile, file);
    win.send(Cmd::SaveMacro);
    EXPECT_EQ(win.prompts.lastFileFilter(), QStringLiteral("Korvalde Macro Files (*.ntm);;All Files (*.*)"));
    ASSERT_TRUE(QFile::exists(file));

    // Another recording, then the file brings the first one back.
    win.send(Cmd::RecordMacro);
    QTest::keyClicks(win.editor(), "other");
    win.send(Cmd::StopMacro);
    win.prompts.expectFile(ScriptedPrompts::OpenFile, file);
    win.send(Cmd::OpenMacro);
    // Takes away the typed text, so that what is found afterwards is just what is played.
    win.editor()->clear();
    win.send(Cmd::PlaybackMacro);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("saved"));

    // A hand-made file that asks the editor for anything but editing is refused; the macro stays.
    const QString crafted = dir.filePath(QStringLiteral("evil.ntm"));
    {
        QFile f(crafted);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first step is acceptable and the second is not, so the file as a whole is refused
        // and the recorded steps are not replaced by that first one.
        f.write("2170 0 1 a\\00 2184 0 0");
    }
    win.prompts.expectFile(ScriptedPrompts::OpenFile, crafted);
    win.prompts.expect(ScriptedPrompts::Warning, QStringLiteral("evil.ntm is not a macro file."));
    win.send(Cmd::OpenMacro);
    EXPECT_TRUE(win.enabled("actPlaybackMacro"));
    win.editor()->clear();
    win.send(Cmd::PlaybackMacro);
    EXPECT_EQ(win.editor()->text(), QStringLiteral("saved"));
}

TEST(Macros, TheRecordKeyStartsAndStopsThePlaybackKeyPlays)
{
    Window win;
    ASSERT_TRUE(win.w);
    // Shortcuts reach the window's actions while the window is active, so it is shown, activated
    // and its editor given the focus before keys are sent.
    win.main()->show();
    QApplication::setActiveWindow(win.main());
    win.editor()->setFocus();
    // One binding per key at any time, so the key always reaches the right command.
    auto holders = [&win](const char* keys) {
        // Qt treats a key sequence held by two enabled actions as ambiguous and triggers neither.
        int n = 0;
        for (QAction* a : win.main()->findChildren<QAction*>())
            if (a->shortcut() == QKeySequence(QString::fromLatin1(keys)))
                ++n;
        return n;
    };
    EXPECT_EQ(holders("Ctrl+Shift+R"), 1);
    QTest::keyClick(win.editor(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(win.w->sMacroRec->state(), TMacroRecorder::Recording);
    EXPECT_EQ(win.status(), QStringLiteral("Macro recording"));
    // Counted again while recording: the same key now has to stop it, so the binding must not be
    // on both commands.
    EXPECT_EQ(holders("Ctrl+Shift+R"), 1);
    QTest::keyClicks(win.editor(), "k");
    QTest::keyClick(win.editor(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(win.w->sMacroRec->state(), TMacroRecorder::Stopped);
    EXPECT_EQ(win.status(), QStringLiteral("Macro stopped"));
    EXPECT_TRUE(win.enabled("actRecordMacro"));

    win.editor()->clear();
    QTest::keyClick(win.editor(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    // Just k: neither press of the record key became part of the macro.
    EXPECT_EQ(win.editor()->text(), QStringLiteral("k"));
}
