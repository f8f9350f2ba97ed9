#include "uNewSchemaCommands.h"

#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "workspace/uNewSchema.h"

// Operations whose window or routine this build does not have are never reached: the command
// table marks them so and their senders stay disabled. Their bodies are empty until then.

void TNewSchemaCommands::Commit()
{
    PgConnection& c = w.zconexao();
    if (!c.isOpen())
        return;
    try {
        c.commit();
    } catch (const PgError& e) {
        prompts().warning(e.text(), &w);
    }
}

void TNewSchemaCommands::Rollback()
{
    PgConnection& c = w.zconexao();
    if (!c.isOpen())
        return;
    try {
        c.rollback();
    } catch (const PgError& e) {
        prompts().warning(e.text(), &w);
    }
}

void TNewSchemaCommands::CancelStatement()
{
    PgConnection& c = w.zconexao();
    if (c.isOpen() && c.isBusy())
        c.cancel();
}

void TNewSchemaCommands::ApplyPaneLayout()
{
    w.ApplyPaneLayout();
}

void TNewSchemaCommands::ExecuteStatement() {}
void TNewSchemaCommands::RestyleEditors() {}
void TNewSchemaCommands::ShowRenameTab() {}
void TNewSchemaCommands::GoToLine(int) {}
void TNewSchemaCommands::UpperCaseSelection() {}
void TNewSchemaCommands::LowerCaseSelection() {}
void TNewSchemaCommands::CapitalizeSelection() {}
void TNewSchemaCommands::CopySelection() {}
void TNewSchemaCommands::PasteSelection() {}
void TNewSchemaCommands::SelectAll() {}
void TNewSchemaCommands::CutSelection() {}
void TNewSchemaCommands::FindText() {}
void TNewSchemaCommands::ShowGoToLine() {}
void TNewSchemaCommands::ReplaceText() {}
void TNewSchemaCommands::Undo() {}
void TNewSchemaCommands::Redo() {}
void TNewSchemaCommands::AddSqlTab() {}
void TNewSchemaCommands::OpenScript() {}
void TNewSchemaCommands::SaveScript() {}
void TNewSchemaCommands::CloseTab() {}
void TNewSchemaCommands::CloseAllTabs() {}
void TNewSchemaCommands::PrintScript() {}
void TNewSchemaCommands::ApplyTabCaption(const QString&) {}

void TNewSchemaCommands::StartMacroRecording() {}
void TNewSchemaCommands::StopMacroRecording() {}
void TNewSchemaCommands::PauseMacroRecording() {}
void TNewSchemaCommands::ResumeMacroRecording() {}
void TNewSchemaCommands::PlayMacro() {}
void TNewSchemaCommands::PlayMacroSeveral() {}
void TNewSchemaCommands::OpenMacro() {}
void TNewSchemaCommands::SaveMacro() {}
void TNewSchemaCommands::NewObject(int) {}
void TNewSchemaCommands::OpenImportTableData() {}
void TNewSchemaCommands::OpenSqlMonitor() {}
void TNewSchemaCommands::OpenExtractMetadata() {}
void TNewSchemaCommands::OpenSessionBrowser() {}
void TNewSchemaCommands::OpenObjectsSize() {}
