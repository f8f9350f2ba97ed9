/*
 * Runs the reads of a monitor window one after another on the window's own connection. readOwn
 * queues a request and readNextOwn sends it; the answer's callback then sends the next. m_closing
 * is the shared stop mark: once closeEvent sets it, the queue is emptied and late answers are
 * dropped. bindWorkspace must come first, since it stores the details that reopen uses.
 */
#include "WorkspaceMonitor.h"

#include "platform/ui/Prompts.h"
#include "shell/uKorvalde.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>

TWorkspaceMonitor::~TWorkspaceMonitor() = default;

void TWorkspaceMonitor::bindWorkspace(const PgConnection& workspaceConnection, QObject* workspace)
{
    m_params = workspaceConnection.params();
    m_own.open(m_params);
    m_own.setAutoCommit(true);
    if (workspace)
        connect(workspace, &QObject::destroyed, this, &TWorkspaceMonitor::closeWindow);
}

void TWorkspaceMonitor::reopen()
{
    m_own.open(m_params);
}

void TWorkspaceMonitor::closeWindow()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TWorkspaceMonitor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TWorkspaceMonitor::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted() || m_closing)
        return;
    // Set before cancel, so that the answer to the cancelled statement already finds the window
    // closing.
    m_closing = true;
    m_queue.clear();
    // The server stops the statement nobody will look at; its answer is dropped.
    if (m_own.isBusy())
        m_own.cancel();
}

void TWorkspaceMonitor::readOwn(const QString& sql, const PgParams& params, PgConnection::AsyncDone done)
{
    if (m_closing)
        return;
    m_queue.push_back({sql, params, std::move(done)});
    if (!m_own.isBusy())
        readNextOwn();
}

// A request that was sent normally leaves the connection busy and ends the loop; the loop goes
// round again when sending failed at once.
void TWorkspaceMonitor::readNextOwn()
{
    const QPointer<TWorkspaceMonitor> self(this);
    while (!m_queue.empty() && !m_own.isBusy()) {
        // Taken out of the queue first, because done may queue more reads or close the window,
        // which clears the queue.
        OwnRead request = std::move(m_queue.front());
        m_queue.pop_front();
        try {
            // done is copied, not moved, so that the catch below can still report a failure
            // through it.
            m_own.execAsync(request.sql, request.params, this,
                            [self, done = request.done](const PgResult& r, const PgError* e) {
                                if (!self || self->m_closing)
                                    return;
                                done(r, e);
                                // The answer may have shown a message, during which the window
                                // could be closed.
                                if (self && !self->m_closing)
                                    self->readNextOwn();
                            });
        } catch (const PgError& e) {
            request.done(PgResult(), &e);
            if (!self || m_closing)
                return;
        }
    }
    if (m_queue.empty() && !m_own.isBusy())
        emit readsDone();
}

void TWorkspaceMonitor::warnOpenFailed(const PgError& error)
{
    prompts().warning(error.text());
}

void TWorkspaceMonitor::show(TWorkspaceMonitor* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (Fkorvalde)
        Fkorvalde->showMdiChild(window);
    else
        window->showMaximized();
}
