#include "WorkspaceMonitor.h"

#include "platform/ui/Prompts.h"
#include "shell/uKorvalde.h"

#include <QKeyEvent>
#include <QMdiSubWindow>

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
