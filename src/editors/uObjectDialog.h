#pragma once

// What the rename and duplicate dialogs share: a small modeless dialog on the base dialog form,
// opened by kind for one object of the workspace, that hands its statements to the apply
// dialog. After a commit the workspace's list of the kind is read again, and the refresh
// table's "Close" step closes the dialog (once the apply dialog is gone); closing frees it,
// clears its class global and brings the main window back to the front.

#include "common/uEditorKinds.h"
#include "common/uRefreshEditors.h"

#include "common/uPadrao.h"
#include "sql/uEditorModel.h"

#include <QPointer>
#include <QStringList>

class TFobjectDialog : public TFpadrao, public TOpenedWindow, public TRefreshableWindow
{
    Q_OBJECT
public:
    TFobjectDialog(TBrowserKind kind, const QString& windowClass);
    ~TFobjectDialog() override;

    TBrowserKind ObjectKind() const { return m_kind; }
    QStringList Statements;

    // TOpenedWindow: keeps the target and the workspace, then InitDialog.
    QWidget* Window() override { return this; }
    bool Init(const TEditorTarget& target, TEditorHost& host) override;
    // TRefreshableWindow
    QString WindowClass() const override { return m_windowClass; }
    const PgConnection* WindowConnection() const override { return m_connection; }
    void RefreshStep(const QString& step) override;

protected:
    // The dialog's own part of Init; false when it could not show its object (it said why).
    virtual bool InitDialog() = 0;
    // Hands Statements to the apply dialog with the kind's code: true when committed. After a
    // commit the workspace's list is read again and a "Close" of the refresh closes the window.
    bool ApplyScript();
    // Where the dialog shows: centred on the workspace's main window.
    virtual void Place();
    void FormClose() override;

    TEditorTarget Target;
    PgConnection* Connection() const { return m_connection; }
    TEditorHost* Host() const { return m_hostWindow ? m_host : nullptr; }

private:
    void hostGone();

    TBrowserKind m_kind;
    QString m_windowClass;
    PgConnection* m_connection = nullptr;
    TEditorHost* m_host = nullptr;
    QPointer<QWidget> m_hostWindow;
    bool m_applying = false;
    bool m_closeAfterApply = false;
};

// A table of dialog definitions, one per kind (each with its `kind`): the definition of a kind,
// or nullptr when the kind has no such dialog.
template <class Def>
const Def* DialogDefOf(const QList<Def>& defs, TBrowserKind kind)
{
    for (const Def& d : defs)
        if (d.kind == kind)
            return &d;
    return nullptr;
}

// Registers one Dialog per definition in role: the workspace opens each kind's dialog by its kind.
template <class Dialog, class Def>
bool RegisterDialogs(const QList<Def>& defs, TWindowRole role)
{
    for (const Def& d : defs) {
        const Def* def = &d;
        RegisterWindowFactory(d.kind, role, [def] { return new Dialog(*def); });
    }
    return true;
}
