/*
 * Carries out the workspace commands on one window, mostly by passing each straight to the
 * window's SqlTabs or to the window itself. Copy, Paste, Select All, Cut, Undo and Redo take a
 * longer path: the focused pane is offered the command first, and the SQL tabs get it only when
 * that attempt returns false. Copy has one more stage, in which a focused browser list puts object
 * names on the clipboard. The true or false passed back along this path is what keeps a command
 * from running twice.
 */
#include "uNewSchemaCommands.h"

#include "codecontrol/uExtractMetadata.h"
#include "common/FocusedEdit.h"
#include "common/uCommands.h"
#include "common/uToolWindows.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uImportTableData.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>

#include <algorithm>

namespace {

// A browser list copies the names of its selected rows, one a line: what the user copies an
// object list for.
bool copyBrowserNames(TFnewSchema& w, QWidget* focus)
{
    // The list is found by comparing each page's grid with the focused widget, so focus on another
    // control of the same page matches nothing and ends in false.
    for (int k = 0; k < BrowserKindCount; ++k) {
        const TBrowserPage* page = w.browserPage(TBrowserKind(k));
        if (!page || page->grid() != focus)
            continue;
        QList<int> rows = page->selectedRows();
        // With no selection the current row stands in for it; a negative current row leaves the
        // list empty.
        if (rows.isEmpty() && page->currentRow() >= 0)
            rows << page->currentRow();
        // Names come out in list order whatever order the selection is returned in: rows 7, 2, 4
        // are copied as 2, 4, 7.
        std::sort(rows.begin(), rows.end());
        QStringList names;
        for (const int row : std::as_const(rows))
            names << page->rows().value(row, page->def().nameField);
        // With no names the clipboard keeps its content, yet the result is still true: the focus
        // was in a list, so Copy must not go on to the SQL editor's selection.
        if (!names.isEmpty())
            QApplication::clipboard()->setText(names.join(QLatin1Char('\n')));
        return true;
    }
    return false;
}

// The edit commands act on the pane of the window that has the focus (a grid, a list, a
// preview); the SQL editor keeps them while it has the focus, or when the focus is elsewhere.
bool runOnFocusedPane(TFnewSchema& w, int code)
{
    // The focus widget is application-wide: it can be null or belong to another window, and then
    // the command is left to the SQL tabs.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !w.isAncestorOf(focus))
        return false;
    // False here sends the command to the SqlTabs method of the caller. Without a current tab the
    // test is skipped and the focused pane is tried.
    if (const TSqlTab* tab = w.SqlTabs->CurrentTab(); tab && focus == tab->editor)
        return false;
    // This has to come before the general edit command, which would otherwise handle Copy on a
    // browser list in its own way.
    if (code == Cmd::Copy && copyBrowserNames(w, focus))
        return true;
    return RunEditCommand(focus, code);
}

} // namespace

void TNewSchemaCommands::Commit() { w.SqlTabs->Commit(); }
void TNewSchemaCommands::Rollback() { w.SqlTabs->Rollback(); }
void TNewSchemaCommands::ExecuteStatement() { w.SqlTabs->ExecuteStatement(false); }
void TNewSchemaCommands::CancelStatement() { w.SqlTabs->CancelStatement(); }
void TNewSchemaCommands::RestyleEditors() { w.SqlTabs->RestyleEditors(); }
void TNewSchemaCommands::ShowRenameTab() { w.SqlTabs->ShowRenameTab(); }
// The line argument is dropped; SqlTabs->GoToLine is called without one.
void TNewSchemaCommands::GoToLine(int) { w.SqlTabs->GoToLine(); }
void TNewSchemaCommands::UpperCaseSelection() { w.SqlTabs->UpperCaseSelection(); }
void TNewSchemaCommands::LowerCaseSelection() { w.SqlTabs->LowerCaseSelection(); }
void TNewSchemaCommands::CapitalizeSelection() { w.SqlTabs->CapitalizeSelection(); }
void TNewSchemaCommands::CopySelection()
{
    if (!runOnFocusedPane(w, Cmd::Copy))
        w.SqlTabs->CopySelection();
}
void TNewSchemaCommands::PasteSelection()
{
    if (!runOnFocusedPane(w, Cmd::Paste))
        w.SqlTabs->PasteText();
}
void TNewSchemaCommands::SelectAll()
{
    if (!runOnFocusedPane(w, Cmd::SelectAll))
        w.SqlTabs->SelectAll();
}
void TNewSchemaCommands::CutSelection()
{
    if (!runOnFocusedPane(w, Cmd::Cut))
        w.SqlTabs->CutSelection();
}
void TNewSchemaCommands::FindText() { w.SqlTabs->FindText(); }
void TNewSchemaCommands::ShowGoToLine() { w.SqlTabs->ShowGoToLine(); }
void TNewSchemaCommands::ReplaceText() { w.SqlTabs->ReplaceText(); }
void TNewSchemaCommands::Undo()
{
    if (!runOnFocusedPane(w, Cmd::Undo))
        w.SqlTabs->Undo();
}
void TNewSchemaCommands::Redo()
{
    if (!runOnFocusedPane(w, Cmd::Redo))
        w.SqlTabs->Redo();
}
void TNewSchemaCommands::ApplyPaneLayout() { w.ApplyPaneLayout(); }
void TNewSchemaCommands::AddSqlTab() { w.SqlTabs->AddSqlTab(); }
// The script is no parameter: ScriptToOpen is read at the moment of the call, so it must be set
// beforehand.
void TNewSchemaCommands::OpenScript() { w.SqlTabs->OpenScript(ScriptToOpen); }
void TNewSchemaCommands::SaveScript() { w.SqlTabs->SaveScript(); }
void TNewSchemaCommands::CloseTab() { w.SqlTabs->CloseTab(); }
void TNewSchemaCommands::CloseAllTabs() { w.SqlTabs->CloseAllTabs(); }
void TNewSchemaCommands::PrintScript() { w.SqlTabs->PrintScript(); }
void TNewSchemaCommands::ApplyTabCaption(const QString&) { w.SqlTabs->ApplyTabCaption(); }
// The tool window is handed a pointer to the workspace's own connection, a member of the window
// that ceases to exist with it.
void TNewSchemaCommands::OpenSessionBrowser() { OpenToolWindow(TToolWindow::SessionBrowser, &w.zconexao(), &w); }
void TNewSchemaCommands::OpenObjectsSize() { OpenToolWindow(TToolWindow::ObjectsSize, &w.zconexao(), &w); }
void TNewSchemaCommands::OpenExtractMetadata() { TFextractMetadata::Open(w.zconexao(), w.SchemaName, &w); }

// Operations whose window or routine this build does not have are never reached: the command
// table marks them so and their senders stay disabled. Their bodies are empty until then.
void TNewSchemaCommands::StartMacroRecording() { w.StartMacroRecording(); }
void TNewSchemaCommands::StopMacroRecording() { w.StopMacroRecording(); }
void TNewSchemaCommands::PauseMacroRecording() { w.PauseMacroRecording(); }
void TNewSchemaCommands::ResumeMacroRecording() { w.ResumeMacroRecording(); }
void TNewSchemaCommands::PlayMacro() { w.PlayMacro(); }
void TNewSchemaCommands::PlayMacroSeveral() { w.PlayMacroSeveral(); }
void TNewSchemaCommands::OpenMacro() { w.OpenMacro(); }
void TNewSchemaCommands::SaveMacro() { w.SaveMacro(); }
void TNewSchemaCommands::NewObject(int code) { w.NewObjectByCommand(code); }
void TNewSchemaCommands::OpenImportTableData() { TFimportTableData::Open(w); }
// Unlike the session browser and the object sizes, this one is opened without a connection or a
// workspace window.
void TNewSchemaCommands::OpenSqlMonitor() { OpenToolWindow(TToolWindow::SqlMonitor); }
