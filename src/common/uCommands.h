#pragma once

// How the main window's commands reach the window they act on. A command that acts on the
// current workspace (or editor) window stores its code in PendingCommand and runs the
// activation handler of the window that should take it; the code is cleared right after, so a
// command that no window took is dropped and never runs later by surprise.
//
// The rules the main window applies to its controls live here as plain code as well: which
// control sends which code, which controls depend on an open connection, the standard
// shortcuts, and the enabling of the macro commands.

#include "uCommandDispatch.h"

#include <QKeySequence>
#include <QList>
#include <QString>

class PgConnection;
class QMdiArea;
class QObject;
class QWidget;

// ---- Windows that take commands -------------------------------------------------------------

// A window whose activation handler runs PendingCommand (the workspace window, the object
// editors). The handler resets PendingCommand to 0 whether or not it acted.
class TCommandTarget
{
public:
    virtual ~TCommandTarget() = default;
    virtual void FormActivate() = 0;
};

// What is active in the application when a command is given.
struct TActiveForms
{
    QWidget* modal = nullptr;      // the modal dialog in front, if any
    QWidget* active = nullptr;     // the active top-level window, if any
    QWidget* mainWindow = nullptr; // the MDI frame
    QWidget* mdiChild = nullptr;   // the frame's current MDI child (its widget), if any
};

// Reads the application's state for the frame mainWindow whose MDI area is area.
TActiveForms CurrentActiveForms(QWidget* mainWindow, QMdiArea* area);

// The window that takes a command: the frame's current MDI child when the frame is active (or
// no window is) and that child takes commands (a workspace window); the active window itself
// when it is another window that takes commands (an object editor); nobody while a modal
// dialog is in front, when there is no such MDI child, or when the active window takes no
// commands.
TCommandTarget* CommandTarget(const TActiveForms& forms);

// PendingCommand := code, the target's activation handler runs it, then PendingCommand := 0.
// False when there was no target (the code is dropped).
bool SendCommand(int code, TCommandTarget* target);

// The activation step of an object editor: acts on go to line (code 8) only, with
// GotoLineNumber, and resets PendingCommand in every case.
template <typename GoToLine>
void EditorFormActivate(GoToLine goToLine);

// ---- The window activated last --------------------------------------------------------------

// Publishes owner's schema and connection in ActiveSchema and ActiveConnection.
void PublishActiveWorkspace(QObject* owner, const QString& schema, PgConnection* connection);
// Clears both when they still belong to owner (owner is closing).
void ForgetActiveWorkspace(const QObject* owner);

// The text the main window loaded for Open script (code 25); the workspace puts it into a new
// SQL tab. Empty outside that command.
extern QString ScriptToOpen;

// ---- The main window's controls -------------------------------------------------------------

// A control of the main window (object name of its action or menu item) and the code it sends.
struct TCommandSender
{
    const char* control;
    int code;
};
const QList<TCommandSender>& CommandSenders();
// The code a control sends, 0 for a control that acts directly.
int CommandCodeOf(const QString& control);

// Controls that act directly (they open their own window or start a program), with whether
// this build has that window.
struct TDirectCommand
{
    const char* control;
    bool built;
};
const QList<TDirectCommand>& DirectCommands();

// True when the control's window or receiver exists in this build; a control that is not built
// stays disabled. Unknown controls count as built.
bool CommandBuilt(const QString& control);

// The controls that need an open connection (the items of New Object included).
const QList<QString>& ConnectionDependentControls();

// The standard shortcuts that EnableShortcuts(true) puts back and EnableShortcuts(false) takes
// away while no workspace window is active.
struct TStandardShortcut
{
    const char* control;
    const char* keys;
};
const QList<TStandardShortcut>& StandardShortcuts();
// The shortcut of control with the workspace shortcuts on or off (empty when it has none).
QKeySequence ShortcutOf(const QString& control, bool on);

// The enabled state of the macro commands, which the commands themselves change.
struct TMacroCommandState
{
    bool record = true;
    bool stop = false;
    bool pause = false;
    bool resume = false; // Continue
    bool playback = false;
    bool several = false;
    bool openSaves = true;
    bool save = false;

    // After the macro command code (30 to 37) was sent; other codes change nothing.
    void after(int code);
    // No connection left: recording ended with the windows, the commands start over.
    void reset() { *this = TMacroCommandState(); }
    static bool isMacroControl(const QString& control);
    // The state of a macro control; false for any other control.
    bool enabled(const QString& control) const;
};

// The shortcut of control with the macro commands in that state: Shift+Ctrl+R sits on Record
// while a recording can start and on Stop while one goes on, never on both (two bindings of one
// key make the key do nothing).
QKeySequence ShortcutOf(const QString& control, bool on, const TMacroCommandState& macros);

// Whether a control of the main window is enabled with openCount connections open: a control
// that is not built never is; a connection-dependent one needs a connection; a macro command
// also follows the macro state.
bool ControlEnabled(const QString& control, int openCount, const TMacroCommandState& macros);

// ---- Template body ---------------------------------------------------------------------------

extern int PendingCommand;
extern int GotoLineNumber;

template <typename GoToLine>
void EditorFormActivate(GoToLine goToLine)
{
    const int code = PendingCommand;
    PendingCommand = Cmd::None;
    if (code == Cmd::GoToLine)
        goToLine(GotoLineNumber);
}
