/*
 * Runs a small dialog from opening to closing around one apply. Init stores the target and host,
 * shows the window and lets InitDialog fill it; a false result closes it again. ApplyScript then
 * runs Statements, and a close asked for meanwhile waits until it returns.
 */
#include "uObjectDialog.h"

#include "uChangingMetadata.h"

TFobjectDialog::TFobjectDialog(TBrowserKind kind, const QString& windowClass) : m_kind(kind), m_windowClass(windowClass)
{
    // Drops the leading letter of the class name: TFabc becomes Fabc.
    setObjectName(windowClass.mid(1));
}

TFobjectDialog::~TFobjectDialog() = default;

bool TFobjectDialog::Init(const TEditorTarget& target, TEditorHost& host)
{
    Target = target;
    m_host = &host;
    m_connection = &host.HostConnection();
    m_hostWindow = host.HostWindow();
    if (m_hostWindow)
        connect(m_hostWindow, &QObject::destroyed, this, &TFobjectDialog::hostGone);
    Place();
    show();
    if (!InitDialog()) {
        close();
        return false;
    }
    return true;
}

void TFobjectDialog::Place()
{
    if (QWidget* top = m_hostWindow ? m_hostWindow->window() : nullptr)
        move(top->geometry().center() - rect().center());
}

void TFobjectDialog::hostGone()
{
    // The workspace and its connection are gone: nothing can be applied any more.
    m_connection = nullptr;
    m_host = nullptr;
    close();
}

bool TFobjectDialog::ApplyScript()
{
    if (!m_connection || Statements.isEmpty())
        return false;
    m_applying = true;
    // The dialog may be destroyed while the apply dialog runs. The kind, host and host window are
    // therefore copied to locals, and members are touched again only after self is tested.
    const QPointer<TFobjectDialog> self = this;
    const TBrowserKind kind = m_kind;
    TEditorHost* host = Host();
    const QPointer<QWidget> hostWindow = m_hostWindow;
    const bool committed = ShowChangingMetadata(this, this, *m_connection, Statements, EditorKind(kind).changeKind);
    if (committed && host && hostWindow)
        host->ReloadBrowserPage(kind);
    if (!self)
        return committed;
    m_applying = false;
    if (m_closeAfterApply) {
        m_closeAfterApply = false;
        close();
    }
    return committed;
}

void TFobjectDialog::RefreshStep(const QString& step)
{
    if (step != QLatin1String("Close"))
        return;
    if (m_applying)
        m_closeAfterApply = true;
    else
        close();
}

void TFobjectDialog::FormClose()
{
    TFpadrao::FormClose();
    ClearClassGlobal(m_windowClass, this);
    if (QWidget* top = m_hostWindow ? m_hostWindow->window() : nullptr)
        top->raise();
}
