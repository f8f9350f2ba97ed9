/*
 * Lists a server's databases in a one-column grid and drops the one in the current row.
 * ListDatabases copies the inputs into m_listed, and the listing, the open-here check and the drop
 * all work from that copy, so later edits to the inputs have no effect until the next listing.
 * Server work goes through the shared data module, and a successful drop ends with a fresh
 * listing.
 */
#include "uDropDatabase.h"

#include "platform/ui/Prompts.h"
#include "sql/DatabaseStatements.h"
#include "common/FormKit.h"
#include "shell/uDmconexao.h"
#include "shell/uKorvalde.h"
#include "workspace/uNewSchema.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

QPointer<TFdropDatabase> FdropDatabase;

TFdropDatabase::TFdropDatabase(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FdropDatabase"));
    setWindowTitle(QStringLiteral("Drop database"));
    resize(490, 348);

    edtHostname = NamedEdit("edtHostname", 64, QStringLiteral("localhost"));
    edtPort = NamedNumberEdit("edtPort", 12, QStringLiteral("5432"));
    edtUsername = NamedEdit("edtUsername", 32, QStringLiteral("postgres"));
    edtPassword = NamedEdit("edtPassword", 32);
    edtPassword->setEchoMode(QLineEdit::Password);
    btnListDatabases = NamedButton("btnListDatabases", QStringLiteral("List of database server"));
    btnDropDatabase = NamedButton("btnDropDatabase", QStringLiteral("&Drop database"));
    btnClose = NamedButton("btnClose", QStringLiteral("C&lose"));

    cdsDatabase = new QStandardItemModel(0, 1, this);
    cdsDatabase->setObjectName(QStringLiteral("cdsDatabase"));
    cdsDatabase->setHorizontalHeaderLabels({QStringLiteral("Database")});
    dbDatabase = new QTableView;
    dbDatabase->setObjectName(QStringLiteral("dbDatabase"));
    dbDatabase->setModel(cdsDatabase);
    dbDatabase->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbDatabase->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cell text is read back as the name of the database to drop, so it must not be editable.
    dbDatabase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbDatabase->verticalHeader()->setVisible(false);
    dbDatabase->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Hostname:")), 0, 0);
    top->addWidget(edtHostname, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Port:")), 0, 2);
    top->addWidget(edtPort, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Username:")), 1, 0);
    top->addWidget(edtUsername, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Password:")), 1, 2);
    top->addWidget(edtPassword, 1, 3);
    top->addWidget(btnListDatabases, 2, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDropDatabase);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbDatabase, 1);
    layout->addLayout(buttons);

    connect(btnListDatabases, &QPushButton::clicked, this, &TFdropDatabase::ListDatabases);
    connect(btnDropDatabase, &QPushButton::clicked, this, &TFdropDatabase::DropDatabase);
    // Signals are connected once the widgets and layouts exist; closing goes through
    // QWidget::close.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TFdropDatabase* TFdropDatabase::Open()
{
    auto* dialog = new TFdropDatabase(Fkorvalde);
    // The QPointer turns null by itself when the dialog is destroyed. Each call builds a new
    // dialog and makes it the one referred to.
    FdropDatabase = dialog;
    CentreOnMainWindow(dialog);
    dialog->show();
    return dialog;
}

QString TFdropDatabase::currentDatabase() const
{
    const QModelIndex current = dbDatabase->currentIndex();
    if (!current.isValid())
        return QString();
    // Returned untrimmed, because spaces can be part of a PostgreSQL name and the statement needs
    // the exact one.
    return cdsDatabase->item(current.row(), 0)->text();
}

void TFdropDatabase::ListDatabases()
{
    const int port = DecimalOrZero(edtPort->text());
    // The password is trimmed only to test for blank input; it is stored as typed below, since
    // spaces may belong to it. A port of 0 is refused along with the empty inputs.
    if (edtHostname->text().trimmed().isEmpty() || edtUsername->text().trimmed().isEmpty()
        || edtPassword->text().trimmed().isEmpty() || port <= 0) {
        prompts().warning(QStringLiteral("Enter the connection data!"), this);
        return;
    }
    // Starts from defaults so that nothing from an earlier listing survives in a field not set
    // below.
    m_listed = {};
    m_listed.host = edtHostname->text().trimmed();
    m_listed.port = port;
    m_listed.user = edtUsername->text().trimmed();
    m_listed.password = edtPassword->text();
    m_listed.database = QStringLiteral("postgres");
    m_hasListed = true;
    relist();
}

void TFdropDatabase::relist()
{
    // Emptied before connecting, so a failed listing cannot leave another server's names in the
    // grid while m_listed already points to the new one.
    cdsDatabase->removeRows(0, cdsDatabase->rowCount());
    if (!dmConexao || !m_hasListed)
        return;
    try {
        dmConexao->ConnectServer(m_listed.host, m_listed.user, m_listed.port, m_listed.password);
        // On success the connection stays open; the next ConnectServer or FormClose closes it.
        const QStringList names = dmConexao->zconexao.query(DroppableDatabasesSql()).column(0);
        for (const QString& name : names)
            cdsDatabase->appendRow(new QStandardItem(name));
    } catch (const PgError& e) {
        dmConexao->Disconnect();
        prompts().warning(e.text(), this);
        return;
    }
    // Row 0 becomes current, so DropDatabase has a target without a click. An empty listing has no
    // row to select, and DropDatabase then asks for one.
    if (cdsDatabase->rowCount() > 0)
        dbDatabase->setCurrentIndex(cdsDatabase->index(0, 0));
}

void TFdropDatabase::DropDatabase()
{
    const QString name = currentDatabase();
    if (name.isEmpty() || !dmConexao) {
        prompts().information(QStringLiteral("Select a database to drop!"), this);
        return;
    }
    // Same server details with the chosen name in place of "postgres", so they can be compared
    // with each workspace's own parameters. Only workspaces whose connection is open count.
    PgConnectionParams target = m_listed;
    target.database = name;
    if (Fkorvalde) {
        for (TFnewSchema* w : Fkorvalde->workspaces()) {
            if (w->zconexao().isOpen() && SameDatabase(w->zconexao().params(), target)) {
                prompts().warning(DatabaseOpenHereMessage(name), this);
                return;
            }
        }
    }
    // Any answer but Yes ends here. The name is trimmed for display only; the statement below
    // receives it as listed.
    if (prompts().question(QStringLiteral("Really drop the database ") + name.trimmed() + QLatin1Char('?'), this, Prompts::No)
        != Prompts::Yes)
        return;
    try {
        // No database is passed on, so the statement runs from "postgres": PostgreSQL will not
        // drop the database a session is itself connected to. The connection left by the listing
        // is closed first.
        dmConexao->ExecuteStatement(BuildDropDatabaseStatement(name), m_listed.host, m_listed.port,
                                    m_listed.password, m_listed.user);
    } catch (const PgError& e) {
        // The server names the sessions that still use it; the list stays as it was.
        prompts().warning(e.text(), this);
        return;
    }
    prompts().information(QStringLiteral("Database dropped successfully!"), this);
    // ExecuteStatement has disconnected, so this connects again to the server in m_listed and
    // makes the first row current.
    relist();
}

void TFdropDatabase::FormClose()
{
    TFpadrao::FormClose();
    // Ends the connection the last listing may have left open in the shared data module.
    if (dmConexao)
        dmConexao->Disconnect();
    if (Fkorvalde)
        Fkorvalde->raise();
}
