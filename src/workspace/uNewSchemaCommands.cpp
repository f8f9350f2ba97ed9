#include "uNewSchemaCommands.h"

#include "codecontrol/uExtractMetadata.h"
#include "common/uCommands.h"
#include "common/uToolWindows.h"
#include "workspace/uImportTableData.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTabs.h"

void TNewSchemaCommands::Commit() { w.SqlTabs->Commit(); }
void TNewSchemaCommands::Rollback() { w.SqlTabs->Rollback(); }
void TNewSchemaCommands::ExecuteStatement() { w.SqlTabs->ExecuteStatement(false); }
void TNewSchemaCommands::CancelStatement() { w.SqlTabs->CancelStatement(); }
void TNewSchemaCommands::RestyleEditors() { w.SqlTabs->RestyleEditors(); }
void TNewSchemaCommands::ShowRenameTab() { w.SqlTabs->ShowRenameTab(); }
void TNewSchemaCommands::GoToLine(int) { w.SqlTabs->GoToLine(); }
void TNewSchemaCommands::UpperCaseSelection() { w.SqlTabs->UpperCaseSelection(); }
void TNewSchemaCommands::LowerCaseSelection() { w.SqlTabs->LowerCaseSelection(); }
void TNewSchemaCommands::CapitalizeSelection() { w.SqlTabs->CapitalizeSelection(); }
void TNewSchemaCommands::CopySelection() { w.SqlTabs->CopySelection(); }
void TNewSchemaCommands::PasteSelection() { w.SqlTabs->PasteText(); }
void TNewSchemaCommands::SelectAll() { w.SqlTabs->SelectAll(); }
void TNewSchemaCommands::CutSelection() { w.SqlTabs->CutSelection(); }
void TNewSchemaCommands::FindText() { w.SqlTabs->FindText(); }
void TNewSchemaCommands::ShowGoToLine() { w.SqlTabs->ShowGoToLine(); }
void TNewSchemaCommands::ReplaceText() { w.SqlTabs->ReplaceText(); }
void TNewSchemaCommands::Undo() { w.SqlTabs->Undo(); }
void TNewSchemaCommands::Redo() { w.SqlTabs->Redo(); }
void TNewSchemaCommands::ApplyPaneLayout() { w.ApplyPaneLayout(); }
void TNewSchemaCommands::AddSqlTab() { w.SqlTabs->AddSqlTab(); }
void TNewSchemaCommands::OpenScript() { w.SqlTabs->OpenScript(ScriptToOpen); }
void TNewSchemaCommands::SaveScript() { w.SqlTabs->SaveScript(); }
void TNewSchemaCommands::CloseTab() { w.SqlTabs->CloseTab(); }
void TNewSchemaCommands::CloseAllTabs() { w.SqlTabs->CloseAllTabs(); }
void TNewSchemaCommands::PrintScript() { w.SqlTabs->PrintScript(); }
void TNewSchemaCommands::ApplyTabCaption(const QString&) { w.SqlTabs->ApplyTabCaption(); }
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
void TNewSchemaCommands::OpenSqlMonitor() { OpenToolWindow(TToolWindow::SqlMonitor); }
