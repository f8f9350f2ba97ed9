// The command-code table of the workspace: which operation each code runs, checked with a
// fake window that records what it was asked to do.

#include "common/uEditorKinds.h"
#include "common/uParametros.h"
#include "common/uCommandDispatch.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Each override appends its own name to calls, so the list keeps which operations ran, how often
// and in what order. The three methods that take an argument write it into the text as well, so a
// right call with a wrong value also fails a comparison.
class RecordingWorkspace : public TWorkspaceCommands
{
public:
    QStringList calls;

    void Commit() override { calls << "Commit"; }
    void Rollback() override { calls << "Rollback"; }
    void ExecuteStatement() override { calls << "ExecuteStatement"; }
    void CancelStatement() override { calls << "CancelStatement"; }
    void RestyleEditors() override { calls << "RestyleEditors"; }
    void ShowRenameTab() override { calls << "ShowRenameTab"; }
    void GoToLine(int line) override { calls << QStringLiteral("GoToLine(%1)").arg(line); }
    void UpperCaseSelection() override { calls << "UpperCaseSelection"; }
    void LowerCaseSelection() override { calls << "LowerCaseSelection"; }
    void CapitalizeSelection() override { calls << "CapitalizeSelection"; }
    void CopySelection() override { calls << "CopySelection"; }
    void PasteSelection() override { calls << "PasteSelection"; }
    void SelectAll() override { calls << "SelectAll"; }
    void CutSelection() override { calls << "CutSelection"; }
    void FindText() override { calls << "FindText"; }
    void ShowGoToLine() override { calls << "ShowGoToLine"; }
    void ReplaceText() override { calls << "ReplaceText"; }
    void Undo() override { calls << "Undo"; }
    void Redo() override { calls << "Redo"; }
    void ApplyPaneLayout() override { calls << "ApplyPaneLayout"; }
    void AddSqlTab() override { calls << "AddSqlTab"; }
    void OpenScript() override { calls << "OpenScript"; }
    void SaveScript() override { calls << "SaveScript"; }
    void CloseTab() override { calls << "CloseTab"; }
    void CloseAllTabs() override { calls << "CloseAllTabs"; }
    void PrintScript() override { calls << "PrintScript"; }
    void ApplyTabCaption(const QString& caption) override
    {
        calls << QStringLiteral("ApplyTabCaption(%1)").arg(caption);
    }
    void StartMacroRecording() override { calls << "StartMacroRecording"; }
    void StopMacroRecording() override { calls << "StopMacroRecording"; }
    void PauseMacroRecording() override { calls << "PauseMacroRecording"; }
    void ResumeMacroRecording() override { calls << "ResumeMacroRecording"; }
    void PlayMacro() override { calls << "PlayMacro"; }
    void PlayMacroSeveral() override { calls << "PlayMacroSeveral"; }
    void OpenMacro() override { calls << "OpenMacro"; }
    void SaveMacro() override { calls << "SaveMacro"; }
    // Codes 38 to 52 and 64 all end in this one method, so the number in the text is what tells
    // them apart: code 40 must leave "NewObject(40)", not just any NewObject.
    void NewObject(int code) override { calls << QStringLiteral("NewObject(%1)").arg(code); }
    void OpenImportTableData() override { calls << "OpenImportTableData"; }
    void OpenSqlMonitor() override { calls << "OpenSqlMonitor"; }
    void OpenExtractMetadata() override { calls << "OpenExtractMetadata"; }
    void OpenSessionBrowser() override { calls << "OpenSessionBrowser"; }
    void OpenObjectsSize() override { calls << "OpenObjectsSize"; }
};

// Given to RunWorkspaceCommand as its third argument, this lets every code through. The mapping
// can then be checked for all codes, whatever this build has; the second test leaves the argument
// out to check the filter itself.
bool runsEverything(int)
{
    return true;
}

// What the workspace does for each code, as the main window and the small dialogs expect it.
// Codes not listed have no action.
const QList<QPair<int, QString>> expectedOperations = {
    {1, "Commit"}, {2, "Rollback"}, {3, "ExecuteStatement"}, {5, "CancelStatement"},
    {6, "RestyleEditors"}, {7, "ShowRenameTab"}, {8, "GoToLine(42)"},
    {10, "UpperCaseSelection"}, {11, "LowerCaseSelection"}, {12, "CapitalizeSelection"},
    {14, "CopySelection"},
    // The main window's Paste pastes into the active window.
    {15, "PasteSelection"},
    {16, "SelectAll"}, {17, "CutSelection"}, {18, "FindText"}, {19, "ShowGoToLine"},
    {20, "ReplaceText"}, {21, "Undo"}, {22, "Redo"}, {23, "ApplyPaneLayout"}, {24, "AddSqlTab"},
    {25, "OpenScript"}, {26, "SaveScript"}, {27, "CloseTab"}, {28, "CloseAllTabs"},
    {29, "PrintScript"}, {30, "StartMacroRecording"}, {31, "StopMacroRecording"},
    {32, "PauseMacroRecording"}, {33, "ResumeMacroRecording"}, {34, "PlayMacro"},
    {35, "PlayMacroSeveral"}, {36, "OpenMacro"}, {37, "SaveMacro"},
    {38, "NewObject(38)"}, {39, "NewObject(39)"}, {40, "NewObject(40)"}, {41, "NewObject(41)"},
    {42, "NewObject(42)"}, {43, "NewObject(43)"}, {44, "NewObject(44)"}, {45, "NewObject(45)"},
    {46, "NewObject(46)"}, {47, "NewObject(47)"}, {48, "NewObject(48)"}, {49, "NewObject(49)"},
    {50, "NewObject(50)"}, {51, "NewObject(51)"}, {52, "NewObject(52)"},
    {54, "OpenImportTableData"}, {55, "OpenSqlMonitor"}, {57, "OpenExtractMetadata"},
    {63, "ApplyTabCaption(Report 2)"}, {64, "NewObject(64)"}, {65, "OpenSessionBrowser"},
    {66, "OpenObjectsSize"},
};

// Returns an empty string for a code that is not in the list, such as 4, 9 or 53, and the test
// takes an empty string to mean that nothing may run. A new command therefore needs an entry in
// the list, or its code is expected to do nothing.
QString expectedFor(int code)
{
    for (const auto& [c, op] : expectedOperations)
        if (c == code)
            return op;
    return {};
}

} // namespace

TEST(CommandDispatch, EveryCodeRunsItsOperationOnceAndNothingElse)
{
    // RunWorkspaceCommand receives only a code, so the line number and the caption reach it
    // through these globals. The values must match the entries "GoToLine(42)" for code 8 and
    // "ApplyTabCaption(Report 2)" for code 63.
    GotoLineNumber = 42;
    NewTabCaption = QStringLiteral("Report 2");
    // The listed codes run from 1 to 66. Starting at -1 and ending at 70 adds a negative code,
    // zero and codes past the end to the gaps inside the list.
    for (int code = -1; code <= 70; ++code) {
        SCOPED_TRACE(code);
        // A new recorder for each code keeps the calls of earlier codes out of the comparison.
        RecordingWorkspace w;
        const bool ran = RunWorkspaceCommand(code, w, runsEverything);
        const QString expected = expectedFor(code);
        if (expected.isEmpty()) {
            EXPECT_FALSE(ran);
            EXPECT_TRUE(w.calls.isEmpty()) << w.calls.join(", ").toStdString();
            // A code without an action must also be absent from the table, not merely refused by
            // the dispatch.
            EXPECT_EQ(FindCommand(code), nullptr);
        } else {
            EXPECT_TRUE(ran);
            // Comparing the whole list with a one-element list checks three things at once: the
            // right operation, only one call of it, and no other call.
            EXPECT_EQ(w.calls, QStringList{expected});
            // The table names the same operation the dispatch calls.
            ASSERT_NE(FindCommand(code), nullptr);
            // The table holds the bare method name while the recorded text may carry an argument,
            // so the name is compared as a prefix: "GoToLine(42)" starts with "GoToLine".
            const QString named = QString::fromLatin1(FindCommand(code)->operation);
            // For new objects the table's name need not be a prefix of "NewObject(38)", so only
            // the "New" they share is required. The range also covers codes 54 and 63, which are
            // not new objects; the second half of the condition sends them to the prefix check.
            if (code >= 38 && code <= 64 && expected.startsWith("NewObject"))
                EXPECT_TRUE(named.startsWith("New")) << named.toStdString();
            else
                EXPECT_TRUE(expected.startsWith(named)) << named.toStdString();
        }
    }
}

TEST(CommandDispatch, ACodeThisBuildDoesNotRunReachesNoOperation)
{
    for (const TCommandInfo& info : CommandTable()) {
        SCOPED_TRACE(info.code);
        RecordingWorkspace w;
        // Without the third argument the dispatch applies its own default filter, which is what
        // this test is about.
        const bool ran = RunWorkspaceCommand(info.code, w);
        // New Object of a kind runs once its editor is built.
        const TEditorKindDef* kind = EditorKindOfNewCommand(info.code);
        // A null kind means the code does not create an object, and the table's built flag
        // decides. For the others the answer depends on whether an editor window of that kind is
        // registered in the running program, so it is computed here instead of being listed.
        const bool built = kind ? WindowRegistered(kind->kind, TWindowRole::Editor) : info.built;
        EXPECT_EQ(ran, built);
        // A refused code must leave the recorder empty; returning false after calling the
        // operation would fail here.
        EXPECT_EQ(w.calls.size(), built ? 1 : 0);
        // The query and the dispatch must agree for each code, so a caller can ask beforehand
        // whether a command would run.
        EXPECT_EQ(WorkspaceRunsCommand(info.code), built);
    }
}
