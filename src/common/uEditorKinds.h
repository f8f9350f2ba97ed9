#pragma once

// The object editors by kind, as the workspace sees them: the kinds table (one row of fixed facts
// per kind: window classes, object-kind code, New command, the opener's warnings and what it
// reads from a list row, captions and messages of the frame) and the registry of window
// factories through which the workspace opens editors, rename and duplicate dialogs without
// knowing their classes. This header names no editor window: the workspace includes it, never
// an editor's own header.
//
// A window unit registers itself with one static object in its .cpp:
//
//     static const TWindowRegistration registration(bkSequence, TWindowRole::Editor,
//                                                   [] { return new TFsequence; });
//
// (the build links every unit of the workbench, so the registration always runs). From then on
// the kind's New and Edit items, buttons and command codes are enabled; until then they stay
// disabled. See uObjectEditor.h for the rest of an editor kind.

#include "sql/uBrowserLists.h"
#include "sql/uEditorModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PgConnection;
class QWidget;
enum class TGateVariant;

// What a window asks of the workspace window that opened it.
class TEditorHost
{
public:
    virtual ~TEditorHost() = default;
    virtual PgConnection& HostConnection() = 0;
    virtual QString HostSchema() const = 0;
    virtual QString HostDatabase() const = 0;
    // The names the workspace's highlighter shows as tables.
    virtual QStringList HostTableNames() const = 0;
    // Reloads a browser page of the workspace (after a commit changed its objects).
    virtual void ReloadBrowserPage(TBrowserKind kind) = 0;
    // The same after an editor's commit, with the object the editor now shows (its target: name,
    // table, overload) as the page's current row.
    virtual void ReloadBrowserPageAt(TBrowserKind kind, const TEditorTarget& /*object*/) { ReloadBrowserPage(kind); }
    // The workspace window itself.
    virtual QWidget* HostWindow() = 0;
    // A window wrote rows in the host connection's open transaction (a table's Data page): the
    // workspace must ask about that work before it ends it.
    virtual void HostWorkPending() {}
    // Code control's gate for an object of a controlled kind that a window acts on (a trigger
    // on a table editor's page), with the state and holder the window read: may offer the
    // check-out. False when the action must not go on; *readOnly when an editor is to open
    // read-only. A host without code control lets everything through.
    virtual bool HostPassGate(TGateVariant, TBrowserKind, const QString& /*name*/, const QString& /*mark*/,
                              const QString& /*checkedUser*/, bool* readOnly)
    {
        if (readOnly)
            *readOnly = false;
        return true;
    }
};

enum class TWindowRole { Editor, Rename, Duplicate };

// A window the workspace opens by kind: an object editor, a rename or a duplicate dialog.
class TOpenedWindow
{
public:
    virtual ~TOpenedWindow() = default;
    virtual QWidget* Window() = 0;
    // Called once, right after the window was created and shown. False when the window could
    // not show its object and closes itself (it has told the user why).
    virtual bool Init(const TEditorTarget& target, TEditorHost& host) = 0;
    // The workspace's editor counter for the numbered kinds; not read by the window.
    int Tag = 0;
};
using TWindowFactory = std::function<TOpenedWindow*()>;

struct TEditorKindDef
{
    TBrowserKind kind;       // the browser page, reloaded after a commit of the kind
    QString editorClass;     // "TFsequence"
    QString renameClass;     // "TFrenameTable"; empty when the kind has no rename dialog
    QString duplicateClass;  // "TFduplicateTable"; empty when the kind has none
    int changeKind = 0;      // the apply dialog's object-kind code
    int newCommand = 0;      // PendingCommand code of New (38 to 52, 64); 0: none
    QString editWarning;     // "Select a table to edit!"
    QString renameWarning;
    QString duplicateWarning;
    QString tableField;      // list field passed as the table in edit mode; empty: none
    bool passesDatabase = false; // role and user editors get the workspace's database
    bool gated = false;          // the code-control gate before editing (read-only flag)
    bool numbered = false;       // Tag := the workspace's editor counter
    QString captionNew;          // "New Sequence"
    QString captionEdit;         // "Edit Sequence - ", followed by schema "." name (or the name)
    bool captionQualified = true;
    QString nameMessage;         // "Enter the sequence name !"
    QString unchangedMessage;    // "The object has not changed!"
};

// The 17 rows in TBrowserKind order.
const QList<TEditorKindDef>& EditorKinds();
const TEditorKindDef& EditorKind(TBrowserKind kind);
// The row whose New command is code; nullptr for any other code.
const TEditorKindDef* EditorKindOfNewCommand(int code);
// The row whose editor class is windowClass; nullptr when none.
const TEditorKindDef* EditorKindOfClass(const QString& windowClass);

// ---- Factories -------------------------------------------------------------------------------

void RegisterWindowFactory(TBrowserKind kind, TWindowRole role, TWindowFactory factory);
bool WindowRegistered(TBrowserKind kind, TWindowRole role);
TWindowFactory WindowFactory(TBrowserKind kind, TWindowRole role);

// Registers a factory when the program starts (one static object per window unit).
struct TWindowRegistration
{
    TWindowRegistration(TBrowserKind kind, TWindowRole role, TWindowFactory factory);
};

// Puts another factory (or none) in place of a kind's for the life of the object: tests.
class TScopedWindowFactory
{
public:
    TScopedWindowFactory(TBrowserKind kind, TWindowRole role, TWindowFactory factory);
    ~TScopedWindowFactory();
    TScopedWindowFactory(const TScopedWindowFactory&) = delete;
    TScopedWindowFactory& operator=(const TScopedWindowFactory&) = delete;

private:
    TBrowserKind m_kind;
    TWindowRole m_role;
    TWindowFactory m_previous;
};

// Creates the kind's window, makes it its class's most recent window and calls its Init.
// nullptr when no window is registered, or when Init failed (the window closed itself).
TOpenedWindow* OpenWindow(TBrowserKind kind, TWindowRole role, const TEditorTarget& target, TEditorHost& host,
                          int tag = 0);

// ---- Class globals ---------------------------------------------------------------------------

// The most recently opened window of a class ("TFsequence"), or nullptr once it closed.
QWidget* ClassGlobal(const QString& windowClass);
void SetClassGlobal(const QString& windowClass, QWidget* window);
// A closing window clears its class's global only when the global is this window.
void ClearClassGlobal(const QString& windowClass, const QWidget* window);

// ---- Closing with the workspace ---------------------------------------------------------------

// Asks every open window working on the connection to close (each may ask "Apply your
// changes?"). False when one of them stayed open.
bool CloseWindowsOn(const PgConnection* connection);
