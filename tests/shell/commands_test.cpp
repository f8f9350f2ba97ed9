// How a command of the main window finds its window, and the rules for the main window's
// controls: which are enabled, their shortcuts and the macro commands' states.

#include "common/uCommands.h"
#include "platform/pg/PgConnection.h"
#include "common/uParametros.h"
#include "shell/uStartWizard.h"
#include "support/ModalHelper.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QWidget>

namespace {

// A window that takes commands: records the code its activation handler found.
class FakeWorkspace : public QWidget, public TCommandTarget
{
public:
    // One entry for each activation, including 0 when nothing was pending, so a test can tell an
    // idle activation from one that never happened.
    QList<int> ran;
    void FormActivate() override
    {
        // Takes the code and then clears it. Without the reset the next window activated would run
        // the same command again.
        ran << PendingCommand;
        PendingCommand = 0;
    }
};

// Passes its activation to the shared EditorFormActivate, so the tests exercise the real handling
// of editor commands and record only the line numbers it hands back.
class FakeEditor : public QWidget, public TCommandTarget
{
public:
    QList<int> lines;
    void FormActivate() override
    {
        EditorFormActivate([this](int line) { lines << line; });
    }
};

// None of these windows is shown. Routing gets its facts from a TActiveForms filled by the test,
// so the cases do not depend on what the desktop has activated.
struct Windows
{
    QMainWindow main;
    FakeWorkspace workspace;
    FakeWorkspace otherWorkspace;
    QWidget sessionBrowser; // an MDI child that takes no commands
    FakeEditor editor;
    QWidget connectDialog;  // a modeless window that takes no commands
    QDialog modal;
};

enum Active { None, Main, Editor, ConnectDialog };
enum Child { NoChild, WorkspaceChild, BrowserChild };
enum Expect { ToNobody, ToWorkspace, ToEditor };

// One row of the routing table: the active window, the MDI child in front, whether a modal dialog
// is open, and who must get the command.
struct RouteCase
{
    const char* name;
    Active active;
    Child child;
    bool modal;
    Expect expect;
};

} // namespace

TEST(CommandRouting, TheActiveWindowTakesTheCommand)
{
    // The rows pin the precedence. A modal dialog blocks the command whatever lies behind it; an
    // active editor wins over a workspace child; the MDI child counts when the frame is active or
    // when no window is. With ConnectDialog active, the workspace child gets nothing although it
    // is in front in the frame.
    const RouteCase cases[] = {
        {"workspace MDI child of the active frame", Main, WorkspaceChild, false, ToWorkspace},
        {"MDI child that takes no commands", Main, BrowserChild, false, ToNobody},
        {"frame without MDI child", Main, NoChild, false, ToNobody},
        {"editor window active", Editor, WorkspaceChild, false, ToEditor},
        {"editor window active, no workspace", Editor, NoChild, false, ToEditor},
        {"modal dialog in front of the frame", Main, WorkspaceChild, true, ToNobody},
        {"modal dialog in front of an editor", Editor, WorkspaceChild, true, ToNobody},
        {"no window active: the frame's own controls were used", None, WorkspaceChild, false, ToWorkspace},
        {"no window active and no MDI child", None, NoChild, false, ToNobody},
        {"modeless dialog active", ConnectDialog, WorkspaceChild, false, ToNobody},
    };
    Windows w;
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TActiveForms forms;
        forms.mainWindow = &w.main;
        // The casts give the branches of the conditional one common pointer type; None ends up as
        // a null pointer.
        forms.active = c.active == Main     ? static_cast<QWidget*>(&w.main)
                       : c.active == Editor ? static_cast<QWidget*>(&w.editor)
                       : c.active == ConnectDialog ? &w.connectDialog
                                                   : nullptr;
        forms.mdiChild = c.child == WorkspaceChild ? static_cast<QWidget*>(&w.workspace)
                         : c.child == BrowserChild ? &w.sessionBrowser
                                                   : nullptr;
        forms.modal = c.modal ? &w.modal : nullptr;
        // TCommandTarget is the second base of the fakes, so the cast yields the address of that
        // part of the object, the same pointer that CommandTarget returns.
        TCommandTarget* expected = c.expect == ToWorkspace ? static_cast<TCommandTarget*>(&w.workspace)
                                   : c.expect == ToEditor  ? static_cast<TCommandTarget*>(&w.editor)
                                                           : nullptr;
        EXPECT_EQ(CommandTarget(forms), expected);
    }
}

TEST(CommandRouting, ACommandNobodyTakesIsDroppedAtOnce)
{
    Windows w;
    // PendingCommand is global and may hold a value from an earlier test, so it is cleared before
    // use.
    PendingCommand = 0;
    EXPECT_FALSE(SendCommand(1, nullptr));
    EXPECT_EQ(PendingCommand, 0);
    // The next activation, of any window, finds nothing to run.
    w.workspace.FormActivate();
    // The single 0 shows that code 1 was not kept for later; had it stayed pending, this
    // activation would have recorded 1.
    EXPECT_EQ(w.workspace.ran, QList<int>{0});
}

TEST(CommandRouting, OnlyTheTargetRunsTheCommand)
{
    Windows w;
    PendingCommand = 0;
    // The target's FormActivate runs inside SendCommand, so the result can be checked at once
    // without an event loop.
    EXPECT_TRUE(SendCommand(2, &w.workspace));
    EXPECT_EQ(w.workspace.ran, QList<int>{2});
    EXPECT_TRUE(w.otherWorkspace.ran.isEmpty());
    EXPECT_EQ(PendingCommand, 0);
    // The second workspace gets its own activation and records 0, because the first one has
    // already used up code 2.
    w.otherWorkspace.FormActivate();
    EXPECT_EQ(w.otherWorkspace.ran, QList<int>{0});
}

TEST(CommandRouting, AnEditorTakesGoToLineOnlyAndDropsTheRest)
{
    Windows w;
    // The line number travels beside the command in this global, and the editor reads it when it
    // handles code 8.
    GotoLineNumber = 17;
    // SendCommand returns true even though the editor does nothing with these codes: true means
    // that there was a target, not that an action followed. Code 19, which actGotoLine sends, is
    // among the dropped ones; the jump itself is code 8.
    for (int code : {1, 3, 14, 15, 19, 24, 63}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(SendCommand(code, &w.editor));
        EXPECT_EQ(PendingCommand, 0);
    }
    EXPECT_TRUE(w.editor.lines.isEmpty());
    SendCommand(8, &w.editor);
    EXPECT_EQ(w.editor.lines, QList<int>{17});
    // A go to line left pending by a dialog is run once, by the editor activated next.
    PendingCommand = 8;
    // The first activation jumps and clears the code, the second finds nothing. With the jump sent
    // earlier that makes two entries of 17, not three.
    w.editor.FormActivate();
    w.editor.FormActivate();
    EXPECT_EQ(w.editor.lines, (QList<int>{17, 17}));
    EXPECT_EQ(PendingCommand, 0);
}

TEST(ActiveWorkspace, ACloseForgetsOnlyTheWindowThatClosed)
{
    QObject a, b;
    // Never opened; only their addresses are compared.
    PgConnection ca, cb;
    PublishActiveWorkspace(&a, QStringLiteral("sales"), &ca);
    // Publishing b replaces a as the active workspace, so forgetting a afterwards must leave
    // schema and connection of b alone. This is the order in which one window closes after another
    // has come to the front.
    PublishActiveWorkspace(&b, QStringLiteral("stock"), &cb);
    ForgetActiveWorkspace(&a);
    EXPECT_EQ(ActiveSchema, QStringLiteral("stock"));
    EXPECT_EQ(ActiveConnection.get(), &cb);
    ForgetActiveWorkspace(&b);
    EXPECT_TRUE(ActiveSchema.isEmpty());
    EXPECT_EQ(ActiveConnection.get(), nullptr);

    // A window destroyed without closing leaves no dangling connection either.
    {
        QObject gone;
        // The connection ca outlives this block, so the null expected below can only come from the
        // end of the window object, not from the end of the connection.
        PublishActiveWorkspace(&gone, QStringLiteral("tmp"), &ca);
    }
    EXPECT_EQ(ActiveConnection.get(), nullptr);
}

TEST(MainWindowControls, EachControlSendsItsCode)
{
    // Several controls may share a code, as miBrowserPalette and miSQLAssistant do with 23. A code
    // of 0 means that the control sends no command.
    const QList<QPair<const char*, int>> expected = {
        {"actCommit", 1}, {"actRollback", 2}, {"actExecuteStatement", 3}, {"actRenameTab", 7},
        {"tbUpperCase", 10}, {"tbLowerCase", 11}, {"tbUpCaseFirstLetter", 12}, {"actCopy", 14},
        {"actPaste", 15}, {"actSelectAll", 16}, {"actCut", 17}, {"actFind", 18},
        {"actGotoLine", 19}, {"actReplace", 20}, {"actUndo", 21}, {"actRedo", 22},
        {"miBrowserPalette", 23}, {"miSQLAssistant", 23}, {"actNewTab", 24},
        {"actOpenScript", 25}, {"actSaveScript", 26}, {"actCloseTab", 27},
        {"actCloseAllTab", 28}, {"actPrint", 29}, {"actRecordMacro", 30}, {"actStopMacro", 31},
        {"actPauseMacro", 32}, {"actContinueMacro", 33}, {"actPlaybackMacro", 34},
        {"actSeveralPlayback", 35}, {"actOpenMacroSave", 36}, {"actSaveMacro", 37},
        {"miNewObject38", 38}, {"miNewObject46", 46}, {"miNewObject52", 52},
        {"miNewObject64", 64}, {"miImportTableData", 54}, {"actSQLMonitor", 55},
        {"actExtractMetadata", 57}, {"actSessionBrowser", 65}, {"miSessionBrowser", 65},
        {"miObjectsSize", 66},
        // These act directly.
        {"actNewConnection", 0}, {"actBackup", 0}, {"miExportTableData", 0}, {"miExit", 0},
    };
    for (const auto& [control, code] : expected) {
        SCOPED_TRACE(control);
        EXPECT_EQ(CommandCodeOf(QString::fromLatin1(control)), code);
    }
    // No code is sent that the workspace table does not know.
    for (const TCommandSender& s : CommandSenders()) {
        // Goes through the senders themselves rather than the list above, so a control added
        // without an entry in the command table fails here too.
        SCOPED_TRACE(s.control);
        EXPECT_NE(FindCommand(s.code), nullptr);
    }
}

TEST(MainWindowControls, ConnectionDependentControlsNeedAConnection)
{
    // A fresh macro state allows only recording and opening a saved macro, so actStopMacro, for
    // instance, is expected to be off even with a connection.
    const TMacroCommandState macros;
    for (const QString& control : ConnectionDependentControls()) {
        SCOPED_TRACE(control.toStdString());
        EXPECT_FALSE(ControlEnabled(control, 0, macros));
        // A connection is not enough: the command must also be built, and a macro control must be
        // allowed by the macro state.
        const bool expectOn = CommandBuilt(control)
            && (!TMacroCommandState::isMacroControl(control) || macros.enabled(control));
        EXPECT_EQ(ControlEnabled(control, 1, macros), expectOn);
        // Three connections must give the same answer as one; what matters is whether there is
        // any.
        EXPECT_EQ(ControlEnabled(control, 3, macros), expectOn);
    }
    // Commands that need no connection work without one.
    for (const char* control : {"actNewConnection", "miExit", "miTipOfTheDay"}) {
        SCOPED_TRACE(control);
        EXPECT_TRUE(ControlEnabled(QString::fromLatin1(control), 0, macros));
    }
    // Fixed expectations, because the loop derives its own from CommandBuilt and would still pass
    // if that wrongly returned false for these controls.
    EXPECT_TRUE(ControlEnabled(QStringLiteral("actSessionBrowser"), 1, macros));
    EXPECT_TRUE(ControlEnabled(QStringLiteral("actCommit"), 1, macros));
    EXPECT_TRUE(ControlEnabled(QStringLiteral("miBrowserPalette"), 1, macros));
}

TEST(MainWindowControls, StandardShortcutsComeAndGoWithTheWorkspace)
{
    // An empty string marks a control that has no shortcut even while a workspace is open.
    const QList<QPair<const char*, const char*>> expected = {
        {"actUndo", "Ctrl+Z"}, {"actRedo", "Ctrl+Shift+Z"}, {"actCut", "Ctrl+X"},
        {"actCopy", "Ctrl+C"}, {"actPaste", "Ctrl+V"}, {"actSelectAll", "Ctrl+A"},
        {"actExecuteStatement", "F9"}, {"actOpenScript", "Ctrl+O"}, {"actSaveScript", "Ctrl+S"},
        {"actNewTab", "Ctrl+Shift+N"}, {"actCloseTab", "Ctrl+Shift+C"},
        {"actCloseAllTab", "Ctrl+Shift+A"}, {"actRenameTab", "Ctrl+Shift+T"},
        {"actPrint", "Ctrl+P"}, {"actRecordMacro", "Ctrl+Shift+R"},
        {"actPlaybackMacro", "Ctrl+Shift+P"}, {"actFind", "Ctrl+F"}, {"actReplace", "Ctrl+R"},
        {"actGotoLine", "Ctrl+G"}, {"actCommit", ""}, {"actStopMacro", ""},
    };
    for (const auto& [control, keys] : expected) {
        SCOPED_TRACE(control);
        // toString gives the portable form by default, so the comparison does not depend on how
        // the platform writes its keys.
        EXPECT_EQ(ShortcutOf(QString::fromLatin1(control), true).toString(), QString::fromLatin1(keys));
        EXPECT_TRUE(ShortcutOf(QString::fromLatin1(control), false).isEmpty());
    }
}

namespace {

// The macro controls that are enabled, in a fixed order, for compact expectations.
QString enabledMacros(const TMacroCommandState& s)
{
    // Strips the leading "act" from each name, so actStopMacro appears as StopMacro. The order is
    // that of the list below, and expected strings must follow it.
    QStringList on;
    for (const char* c : {"actRecordMacro", "actStopMacro", "actPauseMacro", "actContinueMacro",
                          "actPlaybackMacro", "actSeveralPlayback", "actOpenMacroSave",
                          "actSaveMacro"})
        if (s.enabled(QString::fromLatin1(c)))
            on << QString::fromLatin1(c).mid(3);
    return on.join(' ');
}

} // namespace

TEST(MacroCommands, EachCommandLeavesTheOthersInTheirState)
{
    struct Case
    {
        const char* name;
        QList<int> codes;
        const char* enabled;
    };
    // Codes are applied from left to right. For 30, 32, 33, 31: recording leaves Stop and Pause,
    // pausing swaps Pause for Continue, continuing swaps it back, and stopping enables everything
    // but Stop, Pause and Continue. SaveMacro comes on after a stop but not after 36 alone.
    const Case cases[] = {
        {"at start", {}, "RecordMacro OpenMacroSave"},
        {"record", {30}, "StopMacro PauseMacro"},
        {"record, pause", {30, 32}, "StopMacro ContinueMacro"},
        {"record, pause, continue", {30, 32, 33}, "StopMacro PauseMacro"},
        {"record, pause, continue, stop", {30, 32, 33, 31},
         "RecordMacro PlaybackMacro SeveralPlayback OpenMacroSave SaveMacro"},
        {"record, pause, stop", {30, 32, 31},
         "RecordMacro PlaybackMacro SeveralPlayback OpenMacroSave SaveMacro"},
        {"open saved macro", {36}, "RecordMacro PlaybackMacro SeveralPlayback OpenMacroSave"},
        {"playing back changes nothing", {36, 34, 35}, "RecordMacro PlaybackMacro SeveralPlayback OpenMacroSave"},
        {"other codes change nothing", {1, 3, 15, 23}, "RecordMacro OpenMacroSave"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each row, so no row inherits the codes of the one before.
        TMacroCommandState s;
        for (int code : c.codes)
            s.after(code);
        EXPECT_EQ(enabledMacros(s), QString::fromLatin1(c.enabled));
    }
}

TEST(MacroCommands, NoMacroCommandWithoutAConnection)
{
    // Paused recording, then the last window closes: Continue must not stay clickable.
    TMacroCommandState s;
    // After 30 and 32 the state itself allows Stop and Continue, so the checks below show that a
    // connection count of 0 overrides it.
    s.after(30);
    s.after(32);
    for (const char* c : {"actRecordMacro", "actStopMacro", "actPauseMacro", "actContinueMacro",
                          "actPlaybackMacro", "actSeveralPlayback", "actOpenMacroSave", "actSaveMacro"}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(ControlEnabled(QString::fromLatin1(c), 0, s));
    }
    // Reset has to work from the middle of a paused recording and lead back to the same two
    // commands as at the start.
    s.reset();
    EXPECT_EQ(enabledMacros(s), QStringLiteral("RecordMacro OpenMacroSave"));
}

TEST(Wizards, StartFromUtilsBesideTheWorkbenchWithoutArguments)
{
    ScriptedPrompts prompts;
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Utils")));
    // The script writes to a relative path, so this file appears only if the program was started
    // in the folder itself and not in Utils.
    const QString marker = folder.filePath(QStringLiteral("started"));
    QFile program(folder.filePath(QStringLiteral("Utils/Korvalde_Backup")));
    // The script writes started.tmp and renames it when complete, so the wait below cannot pick up
    // a half-written result.
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // Records its arguments and the folder it was started in.
    program.write("#!/bin/sh\necho \"$#:$(pwd)\" > started.tmp && mv started.tmp started\n");
    // Closed before the start: this flushes the text, and the system may refuse to run a file that
    // is still open for writing.
    program.close();
    // A file created by QFile is not executable by itself, so the owner's execute right is added.
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_TRUE(StartWizardFrom(folder.path(), QStringLiteral("Korvalde_Backup")));
    // The program runs as a process of its own, so its result has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(marker); }));
    QFile result(marker);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // With no arguments the script prints "0:" and its folder. The path is made canonical because
    // the temporary folder may be reached through a symbolic link, and trimmed() removes the
    // newline of echo.
    EXPECT_EQ(QString::fromUtf8(result.readAll()).trimmed(),
              QStringLiteral("0:") + QFileInfo(folder.path()).canonicalFilePath());

    // A missing program says so instead of doing nothing.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Korvalde_Restore"));
    // Utils holds only Korvalde_Backup, so this start must return false and show the warning
    // scripted just before the call.
    EXPECT_FALSE(StartWizardFrom(folder.path(), QStringLiteral("Korvalde_Restore")));

    // Neither needs a connection.
    for (const char* control : {"actBackup", "actRestore"})
        EXPECT_TRUE(ControlEnabled(QString::fromLatin1(control), 0, TMacroCommandState())) << control;
}
