#pragma once

// The base of the windows that watch the server for one workspace window (the session browser,
// the objects sizes): a maximized MDI child of the main window that works through a connection
// of its own, opened with the workspace's details and auto-commit, so that it never reads
// inside the user's transaction; it closes with its workspace.
//
// Once the window is shown, its own connection is read only asynchronously (readOwn): a window
// never waits in a nested event loop on a connection it owns, so that nothing can free the
// window, and the connection with it, while such a wait is on the stack. Answers that come
// after the window has closed are dropped.

#include "platform/pg/PgConnection.h"

#include <QPointer>
#include <QWidget>

#include <deque>

class TWorkspaceMonitor : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~TWorkspaceMonitor() override;

    PgConnection& ownConnection() { return m_own; }
    // Closes the window (its MDI frame too).
    void closeWindow();
    // True from the moment the window has accepted its close: nothing more is read or shown.
    bool closing() const { return m_closing; }
    // True while a read of the own connection is sent or waiting its turn.
    bool reading() const { return !m_queue.empty() || m_own.isBusy(); }

    // Creates a window of class W, runs its Init(workspaceConnection, workspace) and shows it;
    // nullptr (after a warning with the server's words) when that fails, or when the window was
    // closed meanwhile (its workspace went first).
    template <typename W>
    static W* Open(PgConnection& workspaceConnection, QObject* workspace);

signals:
    // Every read sent through readOwn has been answered (or dropped).
    void readsDone();

protected:
    // Opens the own connection with the workspace's details (throws PgError) and follows the
    // workspace window.
    void bindWorkspace(const PgConnection& workspaceConnection, QObject* workspace);
    // Opens the own connection again when it was lost; throws PgError.
    void reopen();
    // Sends sql on the own connection once the reads asked before it are answered; done gets
    // the answer (error null) or the failure. Never runs done after the window has closed.
    void readOwn(const QString& sql, const PgParams& params, PgConnection::AsyncDone done);
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    PgConnection m_own;

private:
    void readNextOwn();
    static void warnOpenFailed(const PgError& error);
    static void show(TWorkspaceMonitor* window);

    struct OwnRead
    {
        QString sql;
        PgParams params;
        PgConnection::AsyncDone done;
    };

    PgConnectionParams m_params;
    std::deque<OwnRead> m_queue;
    bool m_closing = false;
};

template <typename W>
W* TWorkspaceMonitor::Open(PgConnection& workspaceConnection, QObject* workspace)
{
    QPointer<W> window = new W;
    const QPointer<QObject> owner = workspace;
    try {
        window->Init(workspaceConnection, workspace);
    } catch (const PgError& e) {
        delete window.data();
        warnOpenFailed(e);
        return nullptr;
    }
    if (!window || window->closing() || (workspace && !owner)) {
        delete window.data();
        return nullptr;
    }
    show(window);
    return window;
}
