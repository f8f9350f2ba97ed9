/*
 * Adapts the command dispatcher's workspace interface to a single window. The dispatcher calls the
 * overrides through the base class, and each acts on the window given at construction, so the
 * object holds no command state of its own beyond what it inherits.
 */
#pragma once

// The workspace window's side of the command codes: each operation of the command table run on
// one TFnewSchema.

#include "common/uCommandDispatch.h"

// A forward declaration is enough because only a reference is held here; the full type is needed
// where the methods are defined.
class TFnewSchema;

class TNewSchemaCommands final : public TWorkspaceCommands
{
public:
    explicit TNewSchemaCommands(TFnewSchema& window) : w(window) {}

    void Commit() override;
    void Rollback() override;
    void ExecuteStatement() override;
    void CancelStatement() override;
    void RestyleEditors() override;
    void ShowRenameTab() override;
    void GoToLine(int line) override;
    void UpperCaseSelection() override;
    void LowerCaseSelection() override;
    void CapitalizeSelection() override;
    void CopySelection() override;
    void PasteSelection() override;
    void SelectAll() override;
    void CutSelection() override;
    void FindText() override;
    void ShowGoToLine() override;
    void ReplaceText() override;
    void Undo() override;
    void Redo() override;
    void ApplyPaneLayout() override;
    void AddSqlTab() override;
    void OpenScript() override;
    void SaveScript() override;
    void CloseTab() override;
    void CloseAllTabs() override;
    void PrintScript() override;
    void ApplyTabCaption(const QString& caption) override;

    void StartMacroRecording() override;
    void StopMacroRecording() override;
    void PauseMacroRecording() override;
    void ResumeMacroRecording() override;
    void PlayMacro() override;
    void PlayMacroSeveral() override;
    void OpenMacro() override;
    void SaveMacro() override;
    void NewObject(int code) override;
    void OpenImportTableData() override;
    void OpenSqlMonitor() override;
    void OpenExtractMetadata() override;
    void OpenSessionBrowser() override;
    void OpenObjectsSize() override;

private:
    // Not owned: the window must outlive this object. Being a reference, it cannot be pointed at
    // another window later, so each window needs its own instance.
    TFnewSchema& w;
};
