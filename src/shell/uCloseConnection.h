#pragma once

// The close-connection dialog: closes the chosen workspace windows. A line names schema@database
// and closes every open window on that key; a window that refuses to close (its pending
// transaction answered with Cancel) keeps its entry.

#include "common/uPadrao.h"

#include <QPointer>

class QListWidget;
class QPushButton;

class TFcloseConnection : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFcloseConnection(QWidget* parent = nullptr);

    // Creates the dialog, fills its list with the open connections and shows it.
    static TFcloseConnection* Open();

    QListWidget* lbConnection = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnCloseConnection = nullptr;
    QPushButton* btnClose = nullptr;

    void CloseConnections();

protected:
    void FormClose() override;
};

extern QPointer<TFcloseConnection> FcloseConnection;
