#pragma once

// The base of the windows that watch the server for one workspace window (the session browser,
// the objects sizes): a maximized MDI child of the main window that works through a connection
// of its own, opened with the workspace's details and auto-commit, so that it never reads
// inside the user's transaction; it closes with its workspace.

#include "platform/pg/PgConnection.h"

#include <QPointer>
#include <QWidget>

class TWorkspaceMonitor : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    PgConnection& ownConnection() { return m_own; }
    // Closes the window (its MDI frame too).
    void closeWindow();

    // Creates a window of class W, runs its Init(workspaceConnection, workspace) and shows it;
    // nullptr (after a warning with the server's words) when that fails.
    template <typename W>
    static W* Open(PgConnection& workspaceConnection, QObject* workspace);

protected:
    // Opens the own connection with the workspace's details (throws PgError) and follows the
    // workspace window.
    void bindWorkspace(const PgConnection& workspaceConnection, QObject* workspace);
    // Opens the own connection again when it was lost; throws PgError.
    void reopen();
    void keyPressEvent(QKeyEvent* event) override;

    PgConnection m_own;

private:
    static void warnOpenFailed(const PgError& error);
    static void show(TWorkspaceMonitor* window);
    PgConnectionParams m_params;
};

template <typename W>
W* TWorkspaceMonitor::Open(PgConnection& workspaceConnection, QObject* workspace)
{
    auto* window = new W;
    try {
        window->Init(workspaceConnection, workspace);
    } catch (const PgError& e) {
        delete window;
        warnOpenFailed(e);
        return nullptr;
    }
    show(window);
    return window;
}
