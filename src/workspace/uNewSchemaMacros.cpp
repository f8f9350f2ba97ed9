// The keyboard-macro commands of the workspace window (codes 30 to 37).

#include "workspace/uNewSchema.h"

#include "platform/ui/Prompts.h"
#include "workspace/uMacroRecorder.h"
#include "workspace/uSeveralPlayback.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QTabWidget>

namespace {

// Label and pattern pairs separated by bars. Both file dialogs pass this through Prompts::qtFilter
// first, because Qt's own dialogs expect another filter syntax.
const QString kMacroFilter = QStringLiteral("Korvalde Macro Files|*.ntm|All Files|*.*");

// Climbs the parent chain, starting with the editor itself, to the first TSqlTab. A null editor or
// a chain without a tab gives nullptr.
TSqlTab* tabOf(QObject* editor)
{
    for (QObject* o = editor; o; o = o->parent())
        if (auto* tab = qobject_cast<TSqlTab*>(o))
            return tab;
    return nullptr;
}

} // namespace

// Needs SqlTabs and pcScript to exist already. From here on the recorder follows the current tab
// through the signal connected below.
void TFnewSchema::buildMacros()
{
    sMacroRec = new TMacroRecorder(this);
    connect(SqlTabs, &TSqlTabs::currentTabChanged, this, [this](TSqlTab* tab) {
        // Closing the tab being recorded ends the recording there; any other change of tab
        // takes the recording along to the new tab's editor.
        if (sMacroRec->state() != TMacroRecorder::Stopped && sMacroRec->editor()) {
            TSqlTab* recorded = tabOf(sMacroRec->editor());
            // A closed tab is one pcScript no longer holds as a page, although its object is still
            // the editor's ancestor. This test has to come before Attach, which would hand the
            // recording to the new tab.
            if (recorded && pcScript->indexOf(recorded) < 0) {
                sMacroRec->StopRecording();
                macroCommandDone(Cmd::StopMacro, QStringLiteral("Macro stopped"));
                // The Start, Stop, Pause and Resume methods do not emit this. Here the recording
                // ends without a command, so the new command state has to be announced.
                emit macroCommandsChanged();
            }
        }
        sMacroRec->Attach(tab ? tab->editor : nullptr);
    });
    connect(sMacroRec, &TMacroRecorder::recordingLost, this, [this] {
        macroCommandDone(Cmd::StopMacro, QStringLiteral("Macro stopped"));
        emit macroCommandsChanged();
    });
    // A tab that is already current raises no change signal, so it is attached by hand.
    if (TSqlTab* tab = SqlTabs->CurrentTab())
        sMacroRec->Attach(tab->editor);
}

// Moves the command state on for the given code. An empty status leaves the text of panel 2 as it
// is.
void TFnewSchema::macroCommandDone(int code, const QString& status)
{
    MacroCommands.after(code);
    if (!status.isEmpty())
        setStatusPanel(2, status);
}

void TFnewSchema::StartMacroRecording()
{
    // Attaching again before the start ties the recording to the tab that is current now.
    TSqlTab* tab = SqlTabs->CurrentTab();
    sMacroRec->Attach(tab ? tab->editor : nullptr);
    sMacroRec->StartRecording();
    macroCommandDone(Cmd::RecordMacro, QStringLiteral("Macro recording"));
}

void TFnewSchema::StopMacroRecording()
{
    sMacroRec->StopRecording();
    macroCommandDone(Cmd::StopMacro, QStringLiteral("Macro stopped"));
}

void TFnewSchema::PauseMacroRecording()
{
    sMacroRec->PauseRecording();
    macroCommandDone(Cmd::PauseMacro, QStringLiteral("Macro paused"));
}

void TFnewSchema::ResumeMacroRecording()
{
    sMacroRec->ResumeRecording();
    macroCommandDone(Cmd::ContinueMacro, QStringLiteral("Macro recording"));
}

void TFnewSchema::PlayMacro()
{
    if (TSqlTab* tab = SqlTabs->CurrentTab())
        sMacroRec->Play(tab->editor);
}

void TFnewSchema::PlayMacroSeveral()
{
    if (!TFseveralPlayback::Ask(MacroPlayback, this))
        return;
    // Looked up after the dialog has closed, so playback goes to the tab current at that moment.
    // MacroPlayback is a member, so its settings outlast this call.
    TSqlTab* tab = SqlTabs->CurrentTab();
    if (!tab)
        return;
    QsciScintilla* editor = tab->editor;
    if (!MacroPlayback.toEnd) {
        for (int i = 0; i < MacroPlayback.count; ++i)
            sMacroRec->Play(editor);
        return;
    }
    // Asks the editor anew at each call, since every playback may move the caret.
    const auto caretLine = [editor] {
        int line = 0;
        int index = 0;
        editor->getCursorPosition(&line, &index);
        return line;
    };
    // The line count is taken once, before the first playback; the caret line is read through the
    // lambda. Focus returns to the editor before each run.
    PlayToEnd(editor->lines(), caretLine, [this, editor] {
        editor->setFocus();
        sMacroRec->Play(editor);
    });
}

void TFnewSchema::OpenMacro()
{
    MacroCommands.after(Cmd::OpenMacro);
    const QString fileName = prompts().openFileName(QStringLiteral("Open"), Prompts::qtFilter(kMacroFilter), {}, this);
    if (fileName.isEmpty())
        return;
    QString error;
    if (!sMacroRec->LoadFromFile(fileName, &error))
        prompts().warning(error, this);
}

void TFnewSchema::SaveMacro()
{
    const QString fileName =
        prompts().saveFileName(QStringLiteral("Save As"), Prompts::qtFilter(kMacroFilter), {}, QStringLiteral("ntm"), this);
    if (fileName.isEmpty())
        return;
    QString error;
    if (!sMacroRec->SaveToFile(fileName, &error))
        prompts().warning(error, this);
}
