/*
 * Decides whether a command code may run and calls the matching operation of the workspace. A code
 * passes two gates in RunWorkspaceCommand: it must have a row in commandTable, and the runs
 * function, by default WorkspaceRunsCommand, must accept it. Only then does the switch choose the
 * operation. A new command therefore needs its code, a row here and a case in the switch; the
 * operation name in the row is text and calls nothing.
 */
#include "uCommandDispatch.h"

#include "uEditorKinds.h"
#include "uParametros.h"

#include <algorithm>

namespace {

// built: false while the window or routine of the operation belongs to a later part of the
// workbench; its senders stay disabled until it is switched on here.
const QList<TCommandInfo> commandTable = {
    {Cmd::Commit, "Commit", true},
    {Cmd::Rollback, "Rollback", true},
    {Cmd::ExecuteStatement, "ExecuteStatement", true},
    {Cmd::CancelStatement, "CancelStatement", true},
    {Cmd::RestyleEditors, "RestyleEditors", true},
    {Cmd::RenameTab, "ShowRenameTab", true},
    {Cmd::GoToLine, "GoToLine", true},
    {Cmd::UpperCase, "UpperCaseSelection", true},
    {Cmd::LowerCase, "LowerCaseSelection", true},
    {Cmd::Capitalize, "CapitalizeSelection", true},
    {Cmd::Copy, "CopySelection", true},
    {Cmd::Paste, "PasteSelection", true},
    {Cmd::SelectAll, "SelectAll", true},
    {Cmd::Cut, "CutSelection", true},
    {Cmd::Find, "FindText", true},
    {Cmd::ShowGoToLine, "ShowGoToLine", true},
    {Cmd::Replace, "ReplaceText", true},
    {Cmd::Undo, "Undo", true},
    {Cmd::Redo, "Redo", true},
    {Cmd::PaneLayout, "ApplyPaneLayout", true},
    {Cmd::NewTab, "AddSqlTab", true},
    {Cmd::OpenScript, "OpenScript", true},
    {Cmd::SaveScript, "SaveScript", true},
    {Cmd::CloseTab, "CloseTab", true},
    {Cmd::CloseAllTabs, "CloseAllTabs", true},
    {Cmd::Print, "PrintScript", true},
    {Cmd::RecordMacro, "StartMacroRecording", true},
    {Cmd::StopMacro, "StopMacroRecording", true},
    {Cmd::PauseMacro, "PauseMacroRecording", true},
    {Cmd::ContinueMacro, "ResumeMacroRecording", true},
    {Cmd::PlaybackMacro, "PlayMacro", true},
    {Cmd::SeveralPlayback, "PlayMacroSeveral", true},
    {Cmd::OpenMacro, "OpenMacro", true},
    {Cmd::SaveMacro, "SaveMacro", true},
    {Cmd::NewTable, "NewTable", false},
    {Cmd::NewView, "NewView", false},
    {Cmd::NewTrigger, "NewTrigger", false},
    {Cmd::NewTriggerFunction, "NewTriggerFunction", false},
    {Cmd::NewFunction, "NewFunction", false},
    {Cmd::NewPrimaryKey, "NewPrimaryKey", false},
    {Cmd::NewForeignKey, "NewForeignKey", false},
    {Cmd::NewIndex, "NewIndex", false},
    {Cmd::NewCheck, "NewCheck", false},
    {Cmd::NewRule, "NewRule", false},
    {Cmd::NewDomain, "NewDomain", false},
    {Cmd::NewSequence, "NewSequence", false},
    {Cmd::NewCompositeType, "NewCompositeType", false},
    {Cmd::NewRole, "NewRole", false},
    {Cmd::NewSchema, "NewSchema", false},
    {Cmd::ImportTableData, "OpenImportTableData", true},
    {Cmd::SqlMonitor, "OpenSqlMonitor", true},
    {Cmd::ExtractMetadata, "OpenExtractMetadata", true},
    {Cmd::ApplyTabCaption, "ApplyTabCaption", true},
    {Cmd::NewLanguage, "NewLanguage", false},
    {Cmd::SessionBrowser, "OpenSessionBrowser", true},
    {Cmd::ObjectsSize, "OpenObjectsSize", true},
};

} // namespace

const QList<TCommandInfo>& CommandTable()
{
    return commandTable;
}

// Searches the table from the front by code, so the first row would win if a code stood there
// twice. The pointer leads into the constant table itself: the caller must not delete it, and it
// stays valid while the program runs.
const TCommandInfo* FindCommand(int code)
{
    const auto it = std::find_if(commandTable.begin(), commandTable.end(),
                                 [code](const TCommandInfo& c) { return c.code == code; });
    return it == commandTable.end() ? nullptr : &*it;
}

// The editor kinds are asked before the table, so for a code that has a kind the built flag of its
// row plays no part. NewTable, for example, is false in the table, yet if EditorKindOfNewCommand
// returns a kind for it, the answer is whether that kind's Editor window is registered.
bool WorkspaceRunsCommand(int code)
{
    // New Object runs exactly when the kind's editor window exists.
    if (const TEditorKindDef* kind = EditorKindOfNewCommand(code))
        return WindowRegistered(kind->kind, TWindowRole::Editor);
    // A code without an editor kind is decided by its row; one without a row, such as 4, gives
    // false.
    const TCommandInfo* info = FindCommand(code);
    return info && info->built;
}

// True means that an operation was called, not that it succeeded, since the operations return
// nothing.
bool RunWorkspaceCommand(int code, TWorkspaceCommands& w, bool (*runs)(int))
{
    // The table is checked first, so a code without a row is refused whatever runs would say.
    // Passing nullptr for runs skips the second gate, and then even a row marked as not built is
    // carried out.
    if (!FindCommand(code) || (runs && !runs(code)))
        return false;
    switch (code) {
    case Cmd::Commit: w.Commit(); break;
    case Cmd::Rollback: w.Rollback(); break;
    case Cmd::ExecuteStatement: w.ExecuteStatement(); break;
    case Cmd::CancelStatement: w.CancelStatement(); break;
    case Cmd::RestyleEditors: w.RestyleEditors(); break;
    case Cmd::RenameTab: w.ShowRenameTab(); break;
    // The line is not passed along with the code: GotoLineNumber is read at this moment, so the
    // sender must set it before the command runs.
    case Cmd::GoToLine: w.GoToLine(GotoLineNumber); break;
    case Cmd::UpperCase: w.UpperCaseSelection(); break;
    case Cmd::LowerCase: w.LowerCaseSelection(); break;
    case Cmd::Capitalize: w.CapitalizeSelection(); break;
    case Cmd::Copy: w.CopySelection(); break;
    case Cmd::Paste: w.PasteSelection(); break;
    case Cmd::SelectAll: w.SelectAll(); break;
    case Cmd::Cut: w.CutSelection(); break;
    case Cmd::Find: w.FindText(); break;
    case Cmd::ShowGoToLine: w.ShowGoToLine(); break;
    case Cmd::Replace: w.ReplaceText(); break;
    case Cmd::Undo: w.Undo(); break;
    case Cmd::Redo: w.Redo(); break;
    case Cmd::PaneLayout: w.ApplyPaneLayout(); break;
    case Cmd::NewTab: w.AddSqlTab(); break;
    case Cmd::OpenScript: w.OpenScript(); break;
    case Cmd::SaveScript: w.SaveScript(); break;
    case Cmd::CloseTab: w.CloseTab(); break;
    case Cmd::CloseAllTabs: w.CloseAllTabs(); break;
    case Cmd::Print: w.PrintScript(); break;
    case Cmd::RecordMacro: w.StartMacroRecording(); break;
    case Cmd::StopMacro: w.StopMacroRecording(); break;
    case Cmd::PauseMacro: w.PauseMacroRecording(); break;
    case Cmd::ContinueMacro: w.ResumeMacroRecording(); break;
    case Cmd::PlaybackMacro: w.PlayMacro(); break;
    case Cmd::SeveralPlayback: w.PlayMacroSeveral(); break;
    case Cmd::OpenMacro: w.OpenMacro(); break;
    case Cmd::SaveMacro: w.SaveMacro(); break;
    case Cmd::ImportTableData: w.OpenImportTableData(); break;
    case Cmd::SqlMonitor: w.OpenSqlMonitor(); break;
    case Cmd::ExtractMetadata: w.OpenExtractMetadata(); break;
    // As with the line number, NewTabCaption must be set before this code is run.
    case Cmd::ApplyTabCaption: w.ApplyTabCaption(NewTabCaption); break;
    case Cmd::SessionBrowser: w.OpenSessionBrowser(); break;
    case Cmd::ObjectsSize: w.OpenObjectsSize(); break;
    default:
        // The new-object codes share one operation, which gets the code to tell them apart. They
        // run from 38 to 52, and NewLanguage is named separately because its 64 lies outside that
        // range. A new-object code added elsewhere must be added to this condition too.
        if ((code >= Cmd::NewTable && code <= Cmd::NewSchema) || code == Cmd::NewLanguage) {
            w.NewObject(code);
            break;
        }
        // Reached by a code that has a row in the table but neither a case nor a place in the
        // range above; nothing has run by then.
        return false;
    }
    return true;
}
