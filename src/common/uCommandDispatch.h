#pragma once

// The command codes a workspace window runs when the main window (or a small dialog) hands it
// one through PendingCommand, and the table that maps each code to the window's operation.
// The table is plain code so that it can be checked without a window: the workspace hands
// itself over as a TWorkspaceCommands and RunWorkspaceCommand calls the operation of a code.

#include <QList>

class QString;

// The codes PendingCommand carries (0: none). Codes missing here have no action.
namespace Cmd {
enum : int {
    None = 0,
    Commit = 1,
    Rollback = 2,
    ExecuteStatement = 3,
    CancelStatement = 5,
    RestyleEditors = 6,
    RenameTab = 7,
    GoToLine = 8,
    UpperCase = 10,
    LowerCase = 11,
    Capitalize = 12,
    Copy = 14,
    Paste = 15,
    SelectAll = 16,
    Cut = 17,
    Find = 18,
    ShowGoToLine = 19,
    Replace = 20,
    Undo = 21,
    Redo = 22,
    PaneLayout = 23,
    NewTab = 24,
    OpenScript = 25,
    SaveScript = 26,
    CloseTab = 27,
    CloseAllTabs = 28,
    Print = 29,
    RecordMacro = 30,
    StopMacro = 31,
    PauseMacro = 32,
    ContinueMacro = 33,
    PlaybackMacro = 34,
    SeveralPlayback = 35,
    OpenMacro = 36,
    SaveMacro = 37,
    NewTable = 38,
    NewView = 39,
    NewTrigger = 40,
    NewTriggerFunction = 41,
    NewFunction = 42,
    NewPrimaryKey = 43,
    NewForeignKey = 44,
    NewIndex = 45,
    NewCheck = 46,
    NewRule = 47,
    NewDomain = 48,
    NewSequence = 49,
    NewCompositeType = 50,
    NewRole = 51,
    NewSchema = 52,
    ImportTableData = 54,
    SqlMonitor = 55,
    ExtractMetadata = 57,
    ApplyTabCaption = 63,
    NewLanguage = 64,
    SessionBrowser = 65,
    ObjectsSize = 66,
    Last = 66,
};
} // namespace Cmd

// What a workspace window does for the command codes. The window hands itself over through an
// adapter; tests hand over a recording fake.
class TWorkspaceCommands
{
public:
    virtual ~TWorkspaceCommands() = default;

    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void ExecuteStatement() = 0;
    virtual void CancelStatement() = 0;
    virtual void RestyleEditors() = 0;
    virtual void ShowRenameTab() = 0;
    virtual void GoToLine(int line) = 0;
    virtual void UpperCaseSelection() = 0;
    virtual void LowerCaseSelection() = 0;
    virtual void CapitalizeSelection() = 0;
    virtual void CopySelection() = 0;
    virtual void PasteSelection() = 0;
    virtual void SelectAll() = 0;
    virtual void CutSelection() = 0;
    virtual void FindText() = 0;
    virtual void ShowGoToLine() = 0;
    virtual void ReplaceText() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void ApplyPaneLayout() = 0;
    virtual void AddSqlTab() = 0;
    virtual void OpenScript() = 0;
    virtual void SaveScript() = 0;
    virtual void CloseTab() = 0;
    virtual void CloseAllTabs() = 0;
    virtual void PrintScript() = 0;
    virtual void ApplyTabCaption(const QString& caption) = 0;

    // Operations of windows that come later: the adapter of a build without them never gets
    // their codes (WorkspaceRunsCommand says no and their senders stay disabled).
    virtual void StartMacroRecording() = 0;
    virtual void StopMacroRecording() = 0;
    virtual void PauseMacroRecording() = 0;
    virtual void ResumeMacroRecording() = 0;
    virtual void PlayMacro() = 0;
    virtual void PlayMacroSeveral() = 0;
    virtual void OpenMacro() = 0;
    virtual void SaveMacro() = 0;
    // New-object editors, by the code that asks for them (38 to 52, 64).
    virtual void NewObject(int code) = 0;
    virtual void OpenImportTableData() = 0;
    virtual void OpenSqlMonitor() = 0;
    virtual void OpenExtractMetadata() = 0;
    virtual void OpenSessionBrowser() = 0;
    virtual void OpenObjectsSize() = 0;
};

// One row of the command table.
struct TCommandInfo
{
    int code;
    const char* operation; // the workspace operation the code runs
    bool built;            // this build has the operation's window or routine
};

// Every code that has an action, in code order.
const QList<TCommandInfo>& CommandTable();
// The row of a code, nullptr for a code without action.
const TCommandInfo* FindCommand(int code);

// True when the workspace runs code in this build; a sender of any other code stays disabled.
bool WorkspaceRunsCommand(int code);

// Runs the operation of code on target. False (and nothing runs) for a code without action
// or one that runs() refuses (by default: one this build does not run yet). Go to line takes
// GotoLineNumber, the tab caption NewTabCaption.
bool RunWorkspaceCommand(int code, TWorkspaceCommands& target,
                         bool (*runs)(int code) = WorkspaceRunsCommand);
