/*
 * Decides which window a main-window command goes to and whether each control is enabled. A
 * command travels from control name to code through a table, then CommandTarget picks a window
 * from a snapshot of the active forms, and SendCommand leaves the code in the global
 * PendingCommand while that window's activation handler runs. The schema and connection of the
 * workspace activated last are globals too, tagged with their owner so that a closing window
 * clears just its own. Enabling and shortcuts are worked out from constant tables, the number of
 * open connections and the macro state, without touching a widget.
 */
#include "uCommands.h"

#include "uParametros.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <algorithm>

QString ScriptToOpen;

// ---- Windows that take commands -------------------------------------------------------------

TActiveForms CurrentActiveForms(QWidget* mainWindow, QMdiArea* area)
{
    TActiveForms forms;
    forms.modal = QApplication::activeModalWidget();
    forms.active = QApplication::activeWindow();
    forms.mainWindow = mainWindow;
    if (area) {
        // The widget inside the subwindow is taken, not the QMdiSubWindow around it, because
        // CommandTarget casts it to TCommandTarget. currentSubWindow also answers while the
        // application itself is not active, when activeSubWindow would give null.
        if (QMdiSubWindow* frame = area->currentSubWindow())
            forms.mdiChild = frame->widget();
    }
    return forms;
}

TCommandTarget* CommandTarget(const TActiveForms& forms)
{
    // Whatever is behind a modal dialog waits for it; a command cannot be meant for it.
    if (forms.modal)
        return nullptr;
    // No active window at all (the activation has not come back yet after a dialog closed):
    // the command came from the frame's own controls.
    if (!forms.active || forms.active == forms.mainWindow)
        return dynamic_cast<TCommandTarget*>(forms.mdiChild);
    // The cast goes sideways from QWidget to the interface, so a window that does not implement it
    // gives null and SendCommand then drops the code.
    return dynamic_cast<TCommandTarget*>(forms.active);
}

bool SendCommand(int code, TCommandTarget* target)
{
    // The code must be stored before FormActivate is called, since the handler takes no argument
    // and reads it from this global.
    PendingCommand = code;
    if (target)
        target->FormActivate();
    // Nothing may find this code later: the window activated next is not the one it was for.
    PendingCommand = Cmd::None;
    // True says there was a window to ask, not that it acted on the code. The pointer is just
    // compared here, so a handler that closes its own window does no harm.
    return target != nullptr;
}

// ---- The window activated last --------------------------------------------------------------

void PublishActiveWorkspace(QObject* owner, const QString& schema, PgConnection* connection)
{
    ActiveSchema = schema;
    ActiveConnection.set(owner, connection);
}

void ForgetActiveWorkspace(const QObject* owner)
{
    // With two workspaces, A publishes, then B does, and then A closes: the owner is now B, so B's
    // schema and connection stay. A null owner is refused so that it cannot match an empty entry.
    if (!owner || ActiveConnection.owner() != owner)
        return;
    ActiveConnection.clear();
    ActiveSchema.clear();
}

// ---- The main window's controls -------------------------------------------------------------

namespace {

// Control names must be unique here, because the lookup stops at the first match. Codes may
// repeat: actSessionBrowser and miSessionBrowser send the same one, so a code does not lead back
// to a single control.
const QList<TCommandSender> senders = {
    {"actCommit", Cmd::Commit},
    {"actRollback", Cmd::Rollback},
    {"actExecuteStatement", Cmd::ExecuteStatement},
    {"actRenameTab", Cmd::RenameTab},
    {"tbUpperCase", Cmd::UpperCase},
    {"tbLowerCase", Cmd::LowerCase},
    {"tbUpCaseFirstLetter", Cmd::Capitalize},
    {"actCopy", Cmd::Copy},
    {"actPaste", Cmd::Paste},
    {"actSelectAll", Cmd::SelectAll},
    {"actCut", Cmd::Cut},
    {"actFind", Cmd::Find},
    {"actGotoLine", Cmd::ShowGoToLine},
    {"actReplace", Cmd::Replace},
    {"actUndo", Cmd::Undo},
    {"actRedo", Cmd::Redo},
    {"miBrowserPalette", Cmd::PaneLayout},
    {"miSQLAssistant", Cmd::PaneLayout},
    {"actNewTab", Cmd::NewTab},
    {"actOpenScript", Cmd::OpenScript},
    {"actSaveScript", Cmd::SaveScript},
    {"actCloseTab", Cmd::CloseTab},
    {"actCloseAllTab", Cmd::CloseAllTabs},
    {"actPrint", Cmd::Print},
    {"actRecordMacro", Cmd::RecordMacro},
    {"actStopMacro", Cmd::StopMacro},
    {"actPauseMacro", Cmd::PauseMacro},
    {"actContinueMacro", Cmd::ContinueMacro},
    {"actPlaybackMacro", Cmd::PlaybackMacro},
    {"actSeveralPlayback", Cmd::SeveralPlayback},
    {"actOpenMacroSave", Cmd::OpenMacro},
    {"actSaveMacro", Cmd::SaveMacro},
    {"miNewObject38", Cmd::NewTable},
    {"miNewObject39", Cmd::NewView},
    {"miNewObject40", Cmd::NewTrigger},
    {"miNewObject41", Cmd::NewTriggerFunction},
    {"miNewObject42", Cmd::NewFunction},
    {"miNewObject43", Cmd::NewPrimaryKey},
    {"miNewObject44", Cmd::NewForeignKey},
    {"miNewObject45", Cmd::NewIndex},
    {"miNewObject46", Cmd::NewCheck},
    {"miNewObject47", Cmd::NewRule},
    {"miNewObject48", Cmd::NewDomain},
    {"miNewObject49", Cmd::NewSequence},
    {"miNewObject50", Cmd::NewCompositeType},
    {"miNewObject51", Cmd::NewRole},
    {"miNewObject52", Cmd::NewSchema},
    {"miNewObject64", Cmd::NewLanguage},
    {"miImportTableData", Cmd::ImportTableData},
    {"actSQLMonitor", Cmd::SqlMonitor},
    {"actExtractMetadata", Cmd::ExtractMetadata},
    {"actSessionBrowser", Cmd::SessionBrowser},
    {"miSessionBrowser", Cmd::SessionBrowser},
    {"miObjectsSize", Cmd::ObjectsSize},
};

// built: false while the window the control opens belongs to a later part of the workbench.
const QList<TDirectCommand> directCommands = {
    {"actNewConnection", true},
    {"actCloseConnection", true},
    {"actCreateDatabase", true},
    {"actDropDatabase", true},
    {"actBackup", true},
    {"actRestore", true},
    {"miExportTableData", true},
    {"miNomenclatures", true},
    {"miColor", true},
    {"miEditor", true},
    {"miReorderTabs", true},
    {"miGeneral", true},
    {"miPrinterSetup", true},
    {"miExit", true},
    {"miAbout", true},
    {"miTipOfTheDay", true},
    {"miContents", false},
};

// Holds controls of both tables above, and mnNewObject, which is in neither and so counts as
// built. The macro controls are listed as well, though ControlEnabled settles them before it looks
// here.
const QList<QString> connectionDependent = {
    QStringLiteral("actCloseConnection"), QStringLiteral("actCommit"),
    QStringLiteral("actRollback"), QStringLiteral("actExecuteStatement"),
    QStringLiteral("actSessionBrowser"), QStringLiteral("actUndo"), QStringLiteral("actRedo"),
    QStringLiteral("actCut"), QStringLiteral("actCopy"), QStringLiteral("actPaste"),
    QStringLiteral("actSelectAll"), QStringLiteral("actOpenScript"),
    QStringLiteral("actSaveScript"), QStringLiteral("actNewTab"),
    QStringLiteral("actCloseAllTab"), QStringLiteral("actRenameTab"), QStringLiteral("actPrint"),
    QStringLiteral("actRecordMacro"), QStringLiteral("actStopMacro"),
    QStringLiteral("actPauseMacro"), QStringLiteral("actContinueMacro"),
    QStringLiteral("actPlaybackMacro"), QStringLiteral("actSeveralPlayback"),
    QStringLiteral("actOpenMacroSave"), QStringLiteral("actSaveMacro"), QStringLiteral("actFind"),
    QStringLiteral("actReplace"), QStringLiteral("actGotoLine"), QStringLiteral("actSQLMonitor"),
    QStringLiteral("actExtractMetadata"), QStringLiteral("actCloseTab"),
    QStringLiteral("miPrinterSetup"), QStringLiteral("miBrowserPalette"),
    QStringLiteral("miExportTableData"), QStringLiteral("miImportTableData"),
    QStringLiteral("tbUpperCase"), QStringLiteral("tbLowerCase"),
    QStringLiteral("tbUpCaseFirstLetter"), QStringLiteral("miSessionBrowser"),
    QStringLiteral("miObjectsSize"), QStringLiteral("miSQLAssistant"),
    QStringLiteral("mnNewObject"), QStringLiteral("miNewObject38"),
    QStringLiteral("miNewObject39"), QStringLiteral("miNewObject40"),
    QStringLiteral("miNewObject41"), QStringLiteral("miNewObject42"),
    QStringLiteral("miNewObject43"), QStringLiteral("miNewObject44"),
    QStringLiteral("miNewObject45"), QStringLiteral("miNewObject46"),
    QStringLiteral("miNewObject47"), QStringLiteral("miNewObject48"),
    QStringLiteral("miNewObject49"), QStringLiteral("miNewObject50"),
    QStringLiteral("miNewObject51"), QStringLiteral("miNewObject52"),
    QStringLiteral("miNewObject64"),
};

// actStopMacro has no entry on purpose of the shared key: the overload of ShortcutOf that takes
// the macro state lends it the keys of actRecordMacro.
const QList<TStandardShortcut> shortcuts = {
    {"actUndo", "Ctrl+Z"},
    {"actRedo", "Shift+Ctrl+Z"},
    {"actCut", "Ctrl+X"},
    {"actCopy", "Ctrl+C"},
    {"actPaste", "Ctrl+V"},
    {"actSelectAll", "Ctrl+A"},
    {"actExecuteStatement", "F9"},
    {"actOpenScript", "Ctrl+O"},
    {"actSaveScript", "Ctrl+S"},
    {"actNewTab", "Shift+Ctrl+N"},
    {"actCloseTab", "Shift+Ctrl+C"},
    {"actCloseAllTab", "Shift+Ctrl+A"},
    {"actRenameTab", "Shift+Ctrl+T"},
    {"actPrint", "Ctrl+P"},
    {"actRecordMacro", "Shift+Ctrl+R"},
    {"actPlaybackMacro", "Shift+Ctrl+P"},
    {"actFind", "Ctrl+F"},
    {"actReplace", "Ctrl+R"},
    {"actGotoLine", "Ctrl+G"},
};

} // namespace

const QList<TCommandSender>& CommandSenders()
{
    return senders;
}

int CommandCodeOf(const QString& control)
{
    for (const TCommandSender& s : senders)
        if (control == QLatin1String(s.control))
            return s.code;
    return 0;
}

const QList<TDirectCommand>& DirectCommands()
{
    return directCommands;
}

bool CommandBuilt(const QString& control)
{
    // A nonzero code means the control is a sender, so the answer depends on whether the workspace
    // runs that code. The direct table is searched for the remaining names.
    if (const int code = CommandCodeOf(control))
        return WorkspaceRunsCommand(code);
    for (const TDirectCommand& d : directCommands)
        if (control == QLatin1String(d.control))
            return d.built;
    return true;
}

const QList<QString>& ConnectionDependentControls()
{
    return connectionDependent;
}

const QList<TStandardShortcut>& StandardShortcuts()
{
    return shortcuts;
}

QKeySequence ShortcutOf(const QString& control, bool on)
{
    if (!on)
        return {};
    for (const TStandardShortcut& s : shortcuts)
        if (control == QLatin1String(s.control))
            return QKeySequence(QString::fromLatin1(s.keys));
    return {};
}

// Follows one recording through the flags. From the start state, Record leaves stop and pause on;
// Pause swaps pause for resume and keeps stop, so a paused recording can still be stopped;
// Continue swaps them back; Stop turns record, playback and save on.
void TMacroCommandState::after(int code)
{
    switch (code) {
    case Cmd::RecordMacro:
        record = false;
        stop = pause = true;
        playback = several = openSaves = save = false;
        break;
    case Cmd::StopMacro:
        record = true;
        // Both pause and resume are cleared, since Stop can come while recording runs or while it
        // is paused.
        stop = pause = resume = false;
        playback = several = openSaves = save = true;
        break;
    case Cmd::PauseMacro:
        pause = false;
        resume = true;
        break;
    case Cmd::ContinueMacro:
        pause = true;
        resume = false;
        break;
    case Cmd::OpenMacro:
        // An opened macro can be played at once, but save keeps its value, as nothing new was
        // recorded.
        playback = several = true;
        break;
    default:
        break;
    }
}

bool TMacroCommandState::isMacroControl(const QString& control)
{
    const int code = CommandCodeOf(control);
    // The range test needs the macro codes to stay consecutive, from RecordMacro to SaveMacro. A
    // control without a code gives 0 and falls below the range.
    return code >= Cmd::RecordMacro && code <= Cmd::SaveMacro;
}

bool TMacroCommandState::enabled(const QString& control) const
{
    switch (CommandCodeOf(control)) {
    case Cmd::RecordMacro: return record;
    case Cmd::StopMacro: return stop;
    case Cmd::PauseMacro: return pause;
    case Cmd::ContinueMacro: return resume;
    case Cmd::PlaybackMacro: return playback;
    case Cmd::SeveralPlayback: return several;
    case Cmd::OpenMacro: return openSaves;
    case Cmd::SaveMacro: return save;
    default: return false;
    }
}

QKeySequence ShortcutOf(const QString& control, bool on, const TMacroCommandState& macros)
{
    const int code = CommandCodeOf(control);
    // A false record flag means a recording is running or paused. Record then loses its key and
    // Stop, tested next, receives it; once Stop has been sent, the flag is true again and the key
    // goes back.
    if (code == Cmd::RecordMacro && !macros.record)
        return {};
    // The on flag is passed along, so Stop has no key either while the workspace shortcuts are
    // off.
    if (code == Cmd::StopMacro && !macros.record)
        return ShortcutOf(QStringLiteral("actRecordMacro"), on);
    return ShortcutOf(control, on);
}

bool ControlEnabled(const QString& control, int openCount, const TMacroCommandState& macros)
{
    // The tests run from the strictest to the weakest. With one connection and a fresh macro
    // state, actRecordMacro is enabled and actStopMacro is not; with no connection both are off,
    // whatever their flags say.
    if (!CommandBuilt(control))
        return false;
    // Must come before the list test below: the macro controls are in that list too, and an open
    // connection alone would enable them all.
    if (TMacroCommandState::isMacroControl(control))
        return openCount > 0 && macros.enabled(control);
    if (connectionDependent.contains(control))
        return openCount > 0;
    return true;
}
