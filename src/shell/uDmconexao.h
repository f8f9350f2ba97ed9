#pragma once

// The shell's own server connection (testing connection details, creating and dropping
// databases, listing databases, users and tablespaces) and the in-memory list of recent
// connections that the connect dialog shows and the recent-connection menu is built from.
// Workspace windows never use this connection.

#include "platform/pg/PgConnection.h"
#include "common/uRegistry.h"

#include <QAbstractTableModel>
#include <QList>
#include <QObject>

// The recent connections as a table with a current record; the connect dialog's grid shows it.
// Columns in record order; the password column is there for the record's sake, grids hide it.
class TRecentConnectionList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        colHostname, colPort, colUsername, colPassword, colCatalog, colDatabase,
        colDatabaseAlias, colClientEncoding, colFontCharset, colAutoConnect, ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_records.size()); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const QList<TRecentConnection>& records() const { return m_records; }
    const TRecentConnection& record(int row) const { return m_records.at(row); }

    // The current record: -1 when the list is empty.
    int currentRow() const { return m_current; }
    const TRecentConnection* current() const;
    void setCurrentRow(int row);
    void first() { setCurrentRow(m_records.isEmpty() ? -1 : 0); }

    void clear();
    void append(const TRecentConnection& record);
    void setAutoConnect(int row, bool on);
    void clearPasswords();

signals:
    void currentRowChanged(int row);

private:
    QList<TRecentConnection> m_records;
    int m_current = -1;
};

class TdmConexao : public QObject
{
    Q_OBJECT
public:
    explicit TdmConexao(QObject* parent = nullptr);
    ~TdmConexao() override;

    // The shell connection. Host, user, password and port are set before each use.
    PgConnection zconexao;
    // Recent connections loaded from the settings store.
    TRecentConnectionList cdsConexaoRec;

    // Refills cdsConexaoRec from the store: removed and blank items are skipped, the rest kept
    // in item order; the first record becomes current.
    void LoadRecentConnections();
    // Items found in the store by the last load (removed ones included).
    int LoadedCount() const { return m_loadedCount; }

    // Connects zconexao to database (the server's "postgres" unless said) on that server.
    // Throws PgError.
    void ConnectServer(const QString& hostname, const QString& user, int port,
                       const QString& password, const QString& database = QStringLiteral("postgres"));
    // Runs one statement (CREATE DATABASE, DROP DATABASE...) outside any transaction on a
    // connection of its own to that server, then disconnects. Throws PgError; returns 0.
    int ExecuteStatement(const QString& statement, const QString& hostname, int port,
                         const QString& password, const QString& user);
    // True when a database of exactly this name exists (connects with the last settings when
    // needed). Throws PgError.
    bool DatabaseExists(const QString& name);
    void Disconnect();

    // The server's databases, users and tablespaces, as the data module's queries give them.
    QStringList ListDatabases();
    QStringList ListUsers();
    QStringList ListTablespaces();

    // Add or overwrite in the store (the create-database dialog keeps a new database).
    void RegisterConnection(const TRecentConnection& record);

    // The connect dialog's save rule: compares the typed details with every record of the list
    // and writes nothing (identical record), updates the matching items (same hostname, catalog
    // and database with another alias, encoding, charset, port or auto-connect) or adds or
    // overwrites one. The password is kept only when savePassword is true, and an identical
    // record is judged against the password that would be kept, so a stored password never
    // outlives an unticked "Save passwords". Returns 0 (added or overwritten), 1 (nothing
    // written) or 2 (updated). The list is not reloaded.
    int KeepRecentConnection(const TRecentConnection& typed, bool savePassword);

    // "Save passwords": stores the flag; unticking it also removes every stored password from
    // the store and from the list.
    bool SavePasswords() const;
    void SetSavePasswords(bool on);

    // The connect dialog's "Auto connect" box: when the state differs from the current record's
    // and the current record's hostname, database and catalog equal the typed ones, stores it
    // in the record and in the store. Returns true when it wrote.
    bool ChangeAutoConnect(const QString& hostname, const QString& catalog,
                           const QString& database, bool on);

    // Blanks the items of this connection in the store and reloads the list.
    void RemoveRecentConnection(const QString& hostname, const QString& catalog,
                                const QString& database);

    // True while a connect dialog shows the list: moving the current record then emits
    // ShowRecord (when the last load found at least one item).
    bool bound() const { return m_bound; }
    void setBound(bool on) { m_bound = on; }

signals:
    // The current record changed while bound: the dialog copies it into its inputs.
    void ShowRecord();

private:
    void onCurrentRowChanged(int row);

    PgConnectionParams m_lastParams;
    bool m_hasLastParams = false;
    bool m_bound = false;
    int m_loadedCount = 0;
};

// The one data module, created at start-up.
extern TdmConexao* dmConexao;
