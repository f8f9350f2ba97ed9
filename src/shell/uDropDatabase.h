#pragma once

// The drop-database dialog: lists the databases of a server and drops the chosen one. The drop
// goes to the server that was listed, and a database this program is connected to is refused
// before anything is asked.

#include "platform/pg/PgConnection.h"
#include "common/uPadrao.h"

#include <QPointer>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TFdropDatabase : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFdropDatabase(QWidget* parent = nullptr);

    static TFdropDatabase* Open();

    QLineEdit *edtHostname, *edtPort, *edtUsername, *edtPassword;
    QPushButton *btnListDatabases, *btnDropDatabase, *btnClose;
    QTableView* dbDatabase;
    QStandardItemModel* cdsDatabase;

    // Lists the databases of the typed server.
    void ListDatabases();
    // Drops the database of the current row.
    void DropDatabase();
    // The database of the current row; empty when there is none.
    QString currentDatabase() const;

protected:
    void FormClose() override;

private:
    // Lists the databases of the server the last listing reached.
    void relist();

    PgConnectionParams m_listed; // the server of the last listing
    bool m_hasListed = false;
};

extern QPointer<TFdropDatabase> FdropDatabase;
