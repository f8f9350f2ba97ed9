#pragma once

// What the apply dialog refreshes after a commit: the refresh table (object-kind code -> ordered
// groups of steps) and the registry of the open windows it acts on.
//
// Every object editor, sub-dialog, rename and duplicate dialog is a TRefreshableWindow while it
// is open. After a commit the apply dialog runs the groups of the script's code in order; each
// group runs under a guard of its own, so a step that throws skips the rest of its group only,
// and nothing a refresh does can turn the commit into a failure.
//
// Who a step reaches:
// - "AfterCommit" and "Close" reach only the window whose script was committed (the opener),
//   or the editor that opened that window (a table editor behind its foreign key editor), when
//   it is of the step's class: another window of the class did not commit anything;
// - every other step (the reloads "LoadColumns", "LoadPermissions"...) reaches every open window
//   of the step's class on the connection that committed.

#include <QList>
#include <QString>

class PgConnection;
class QWidget;

class TRefreshableWindow
{
public:
    TRefreshableWindow();
    virtual ~TRefreshableWindow();
    TRefreshableWindow(const TRefreshableWindow&) = delete;
    TRefreshableWindow& operator=(const TRefreshableWindow&) = delete;

    // The window itself; nullptr for a window that is no widget.
    virtual QWidget* Window() = 0;
    // The window's class as the refresh table names it: "TFsequence", "TFrenameTable"...
    virtual QString WindowClass() const = 0;
    // The connection the window works on; nullptr before it has one.
    virtual const PgConnection* WindowConnection() const = 0;
    // The editor that opened this window and shows its object (a table editor behind its column
    // dialog), or nullptr.
    virtual TRefreshableWindow* ParentWindow() const { return nullptr; }
    // Runs one step of the refresh table on this window ("AfterCommit", "Close", "LoadColumns"...).
    // A step the window does not know is ignored; a failure throws.
    virtual void RefreshStep(const QString& step) = 0;
};

// The windows open now, oldest first.
QList<TRefreshableWindow*> OpenRefreshableWindows();
bool IsRefreshableWindowOpen(const TRefreshableWindow* window);
// Every open window working on the connection.
QList<TRefreshableWindow*> RefreshableWindowsOn(const PgConnection* connection);

struct TRefreshStep
{
    QString windowClass;
    QString step;
};
using TRefreshGroup = QList<TRefreshStep>;

// The groups of an object-kind code, in order; empty for 0, 18 and unknown codes.
QList<TRefreshGroup> RefreshTable(int code);

// Runs the refresh of code after opener's script was committed on connection. opener may be
// nullptr (the workspace's own statements): then only the reloads run. A window that a step
// closes or frees is skipped by the steps after it.
void RefreshEditors(int code, TRefreshableWindow* opener, const PgConnection* connection);
