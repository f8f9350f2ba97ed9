#pragma once

// Asks for the password of a recent connection that was kept without one, then connects
// through the connect dialog that opened it.

#include "common/uPadrao.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class TFnewConnection;

class TFenterPassword : public TFpadrao
{
    Q_OBJECT
public:
    // The prompt belongs to its connect dialog and goes away with it.
    explicit TFenterPassword(TFnewConnection* connectDialog);

    void Init(const QString& database, const QString& username, const QString& schema);

    QLabel *lblDatabase, *lblUsername, *lblSchema;
    QLineEdit* edtPassword;
    QPushButton *btnOk, *btnCancel;

    void Ok();

private:
    QPointer<TFnewConnection> m_connectDialog;
};
