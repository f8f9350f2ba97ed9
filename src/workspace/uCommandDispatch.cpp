/*
 * Turns a numeric command code into a call on the workspace. One constant table gives each code
 * its name and a flag telling whether its operation is switched on, and the lookups and the
 * dispatcher all start from that table. The dispatcher does not read the flag itself: a caller
 * that wants it respected passes a predicate, for which WorkspaceRunsCommand has the right
 * signature. A new command therefore needs a table row and, unless it falls in the group of
 * object-creating codes, a case in the switch as well.
 */
#include "uCommandDispatch.h"

#include "shell/uParametros.h"

#include <algorithm>

namespace {

// built: false while the window or routine of the operation belongs to a later part of the
// workbench; its senders stay disabled until it is switched on here.
const QList<TCommandInfo> commandTable = {
    {Cmd::Commit, "Commit", true},
    {Cmd::Rollback, "Rollback", true},
    {Cmd::ExecuteStatement, "ExecuteStatement", false},
    {Cmd::CancelStatement, "CancelStatement", true},
    {Cmd::RestyleEditors, "RestyleEditors", false},
    {Cmd::RenameTab, "ShowRenameTab", false},
    {Cmd::GoToLine, "GoToLine", false},
    {Cmd::UpperCase, "UpperCaseSelection", false},
    {Cmd::LowerCase, "LowerCaseSelection", false},
    {Cmd::Capitalize, "CapitalizeSelection", false},
    {Cmd::Copy, "CopySelection", false},
    {Cmd::Paste, "PasteSelection", false},
    {Cmd::SelectAll, "SelectAll", false},
    {Cmd::Cut, "CutSelection", false},
    {Cmd::Find, "FindText", false},
    {Cmd::ShowGoToLine, "ShowGoToLine", false},
    {Cmd::Replace, "ReplaceText", false},
    {Cmd::Undo, "Undo", false},
    {Cmd::Redo, "Redo", false},
    {Cmd::PaneLayout, "ApplyPaneLayout", true},
    {Cmd::NewTab, "AddSqlTab", false},
    {Cmd::OpenScript, "OpenScript", false},
    {Cmd::SaveScript, "SaveScript", false},
    {Cmd::CloseTab, "CloseTab", false},
    {Cmd::CloseAllTabs, "CloseAllTabs", false},
    {Cmd::Print, "PrintScript", false},
    {Cmd::RecordMacro, "StartMacroRecording", false},
    {Cmd::StopMacro, "StopMacroRecording", false},
    {Cmd::PauseMacro, "PauseMacroRecording", false},
    {Cmd::ContinueMacro, "ResumeMacroRecording", false},
    {Cmd::PlaybackMacro, "PlayMacro", false},
    {Cmd::SeveralPlayback, "PlayMacroSeveral", false},
    {Cmd::OpenMacro, "OpenMacro", false},
    {Cmd::SaveMacro, "SaveMacro", false},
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
    {Cmd::ImportTableData, "OpenImportTableData", false},
    {Cmd::SqlMonitor, "OpenSqlMonitor", false},
    {Cmd::ExtractMetadata, "OpenExtractMetadata", false},
    {Cmd::ApplyTabCaption, "ApplyTabCaption", false},
    {Cmd::NewLanguage, "NewLanguage", false},
    {Cmd::SessionBrowser, "OpenSessionBrowser", false},
    {Cmd::ObjectsSize, "OpenObjectsSize", false},
};

} // namespace

// The reference stays valid until the program ends. The table is filled during static
// initialisation, so the initialiser of a global in another source file must not count on finding
// it filled.
const QList<TCommandInfo>& CommandTable()
{
    return commandTable;
}

// Searches the table from the top, so the first row would win if a code stood there twice. The
// result points into the constant table: it stays valid, must not be deleted, and is null for an
// unknown code.
const TCommandInfo* FindCommand(int code)
{
    const auto it = std::find_if(commandTable.begin(), commandTable.end(),
                                 [code](const TCommandInfo& c) { return c.code == code; });
    return it == commandTable.end() ? nullptr : &*it;
}

// False covers two cases: a code without a row, and a row whose built flag is false. Commit gives
// true, Undo gives false while its row says so.
bool WorkspaceRunsCommand(int code)
{
    const TCommandInfo* info = FindCommand(code);
    return info && info->built;
}

// Calls the method of w that belongs to the code and returns whether one was called. A null runs
// means no filter: Cmd::Undo then reaches w.Undo() although its row is not built, while with
// WorkspaceRunsCommand as runs the same call returns false and w is not touched.
bool RunWorkspaceCommand(int code, TWorkspaceCommands& w, bool (*runs)(int))
{
    // The table is asked first, so runs only ever sees codes that have a row.
    if (!FindCommand(code) || (runs && !runs(code)))
        return false;
    switch (code) {
    case Cmd::Commit: w.Commit(); break;
    case Cmd::Rollback: w.Rollback(); break;
    case Cmd::ExecuteStatement: w.ExecuteStatement(); break;
    case Cmd::CancelStatement: w.CancelStatement(); break;
    case Cmd::RestyleEditors: w.RestyleEditors(); break;
    case Cmd::RenameTab: w.ShowRenameTab(); break;
    // The command carries no argument of its own. The line number is read at this moment, so the
    // sender must have set GotoLineNumber before dispatching.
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
    // As with GoToLine, the caption must be in NewTabCaption before the command is sent.
    case Cmd::ApplyTabCaption: w.ApplyTabCaption(NewTabCaption); break;
    case Cmd::SessionBrowser: w.OpenSessionBrowser(); break;
    case Cmd::ObjectsSize: w.OpenObjectsSize(); break;
    default:
        // The object-creating commands share one method, which gets the code to tell them apart:
        // Cmd::NewIndex becomes w.NewObject(Cmd::NewIndex). The test relies on the numeric order
        // of the codes, so renumbering them, or placing an unrelated one between NewTable and
        // NewSchema without a case above, changes what arrives here. NewLanguage is tested by
        // itself and need not lie in that range.
        if ((code >= Cmd::NewTable && code <= Cmd::NewSchema) || code == Cmd::NewLanguage) {
            w.NewObject(code);
            break;
        }
        // Reached by a code that has a table row but neither a case nor a place in the group
        // above. The caller gets the same false as for an unknown code.
        return false;
    }
    // True means that the method was called and returned, not that the operation succeeded: the
    // methods' outcome is not looked at, and an exception from one passes through to the caller.
    return true;
}
