/*
 * Lists the open connections of the main window and closes the workspace windows behind the
 * selected lines. Open takes a snapshot of the list when the dialog is created; CloseConnections
 * looks the selected texts up again in the live list, so an entry that has gone meanwhile is
 * passed over. The main window owns that list, and without a main window the dialog stays empty.
 */
#include "uCloseConnection.h"

#include "platform/ui/Prompts.h"
#include "common/FormKit.h"
#include "shell/uKorvalde.h"
#include "workspace/uNewSchema.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Becomes null by itself when the dialog is destroyed; a further Open points it at the newer
// dialog.
QPointer<TFcloseConnection> FcloseConnection;

TFcloseConnection::TFcloseConnection(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FcloseConnection"));
    setWindowTitle(QStringLiteral("Close connection"));
    resize(446, 252);

    lbConnection = new QListWidget;
    lbConnection->setObjectName(QStringLiteral("lbConnection"));
    lbConnection->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnSelectAll = NamedButton("btnSelectAll", QStringLiteral("Select &all"));
    btnCloseConnection = NamedButton("btnCloseConnection", QStringLiteral("&Close connection"));
    btnClose = NamedButton("btnClose", QStringLiteral("C&lose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectAll);
    buttons->addStretch();
    buttons->addWidget(btnCloseConnection);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbConnection, 1);
    layout->addLayout(buttons);

    connect(btnSelectAll, &QPushButton::clicked, lbConnection, &QListWidget::selectAll);
    connect(btnCloseConnection, &QPushButton::clicked, this, &TFcloseConnection::CloseConnections);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    CentreOnScreen(this);
}

TFcloseConnection* TFcloseConnection::Open()
{
    auto* dialog = new TFcloseConnection(Fkorvalde);
    FcloseConnection = dialog;
    if (Fkorvalde) {
        const OpenConnectionList& open = Fkorvalde->openConnections();
        // The text built here is what CloseConnections later compares with key(), so the two forms
        // must stay the same.
        for (int i = 0; i < open.size(); ++i)
            if (open.at(i).isOpen())
                dialog->lbConnection->addItem(open.at(i).schema + QLatin1Char('@') + open.at(i).database);
    }
    // Starts with a selected line, so that the close button has something to work on.
    if (dialog->lbConnection->count() > 0)
        dialog->lbConnection->setCurrentRow(0);
    dialog->show();
    return dialog;
}

void TFcloseConnection::CloseConnections()
{
    const QList<QListWidgetItem*> selected = lbConnection->selectedItems();
    // Returns with the dialog still open, so that the user can select and try again.
    if (selected.isEmpty()) {
        prompts().warning(QStringLiteral("Select a connection to disconnect!"), this);
        return;
    }
    QStringList keys;
    for (int row = 0; row < lbConnection->count(); ++row)
        if (lbConnection->item(row)->isSelected())
            keys << lbConnection->item(row)->text().trimmed();
    if (Fkorvalde) {
        // The windows are gathered first: each close changes the list of open entries.
        QList<QPointer<TFnewSchema>> windows;
        const OpenConnectionList& open = Fkorvalde->openConnections();
        for (const QString& key : keys)
            for (int i = 0; i < open.size(); ++i)
                if (open.at(i).isOpen() && open.at(i).key() == key)
                    if (auto* w = qobject_cast<TFnewSchema*>(open.at(i).window))
                        windows << w;
        // A window that closes unregisters itself; one that refuses keeps its entry.
        for (const QPointer<TFnewSchema>& w : windows)
            if (w)
                w->closeWindow();
        Fkorvalde->HideClosedConnections();
    }
    // The dialog goes away even when a window has refused to close.
    close();
}

// The main window is raised after the base class has done its own closing work.
void TFcloseConnection::FormClose()
{
    TFpadrao::FormClose();
    if (Fkorvalde)
        Fkorvalde->raise();
}
