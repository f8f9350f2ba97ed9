/*
 * Keeps the recent-connection records as a Qt table model with a current row, and runs the shell's
 * server work over one PgConnection. A load reads the store item by item into the model, whose
 * row-change signal is passed on as ShowRecord while a dialog is bound. ConnectServer replaces
 * whatever connection was open, and the List methods query the connection as it stands, so a
 * caller connects first and disconnects afterwards.
 */
#include "uDmconexao.h"

TdmConexao* dmConexao = nullptr;

// ---- TRecentConnectionList ----

int TRecentConnectionList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int TRecentConnectionList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TRecentConnectionList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const TRecentConnection& r = m_records.at(index.row());
    // Answered before the role filter below, which turns away all roles but display and edit; a
    // view draws the check box from this value.
    if (index.column() == colAutoConnect && role == Qt::CheckStateRole)
        return r.auto_connect ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case colHostname: return r.hostname;
    case colPort: return r.port;
    case colUsername: return r.username;
    case colPassword: return r.password;
    case colCatalog: return r.catalog;
    case colDatabase: return r.database;
    case colDatabaseAlias: return r.database_alias;
    case colClientEncoding: return r.client_encoding;
    case colFontCharset: return r.font_charset;
    case colAutoConnect: return r.auto_connect;
    default: return {};
    }
}

QVariant TRecentConnectionList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[ColumnCount] = {
        "Hostname", "Port", "Username", "Password", "Catalog", "Database",
        "Database Alias", "Client Encoding", "Font Charset", "Auto Connect"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(titles[section]);
}

const TRecentConnection* TRecentConnectionList::current() const
{
    // The range test also covers -1, so an empty list gives nullptr. The pointer leads into
    // m_records and must not be kept across a clear, append or reload.
    return m_current >= 0 && m_current < count() ? &m_records.at(m_current) : nullptr;
}

void TRecentConnectionList::setCurrentRow(int row)
{
    // With three records, -1 to 2 are accepted and 3 is ignored; -1 stands for no current record.
    if (row < -1 || row >= count())
        return;
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}

void TRecentConnectionList::clear()
{
    beginResetModel();
    m_records.clear();
    // Reset without emitting currentRowChanged. Because the row is now -1, a later first() counts
    // as a change and signals row 0 even if row 0 was current before.
    m_current = -1;
    endResetModel();
}

void TRecentConnectionList::append(const TRecentConnection& record)
{
    beginInsertRows({}, count(), count());
    m_records.append(record);
    endInsertRows();
}

void TRecentConnectionList::setAutoConnect(int row, bool on)
{
    if (row < 0 || row >= count())
        return;
    m_records[row].auto_connect = on;
    emit dataChanged(index(row, colAutoConnect), index(row, colAutoConnect));
}

void TRecentConnectionList::clearPasswords()
{
    for (TRecentConnection& r : m_records)
        r.password.clear();
    // With no rows, count() - 1 would be -1 and give an invalid index, hence the test.
    if (!m_records.isEmpty())
        emit dataChanged(index(0, colPassword), index(count() - 1, colPassword));
}

// ---- TdmConexao ----

TdmConexao::TdmConexao(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmConexao"));
    // The first instance becomes the global one, and the destructor clears the pointer only if it
    // still refers to the object being destroyed.
    if (!dmConexao)
        dmConexao = this;
    cdsConexaoRec.setObjectName(QStringLiteral("cdsConexaoRec"));
    connect(&cdsConexaoRec, &TRecentConnectionList::currentRowChanged, this, &TdmConexao::onCurrentRowChanged);
    // m_bound is still false at this point, so the first load selects a record without emitting
    // ShowRecord.
    LoadRecentConnections();
}

TdmConexao::~TdmConexao()
{
    if (dmConexao == this)
        dmConexao = nullptr;
}

void TdmConexao::onCurrentRowChanged(int row)
{
    if (m_bound && m_loadedCount > 0 && row >= 0)
        emit ShowRecord();
}

void TdmConexao::LoadRecentConnections()
{
    cdsConexaoRec.clear();
    m_loadedCount = 0;
    // Store items are numbered from 1, so the loop includes count itself.
    const int count = ReadRecentConnectionCount();
    for (int n = 1; n <= count; ++n) {
        const QStringList item = ReadRecentConnection(n);
        if (item.isEmpty())
            continue;
        // Counted before the removed test: five non-blank items of which two are removed give a
        // loaded count of 5 but three records.
        ++m_loadedCount;
        if (IsRemovedRecentConnection(item))
            continue;
        TRecentConnection r;
        // Positions 0 to 9 follow the Column enum, and at() requires each of them to exist, so a
        // non-blank item must carry ten fields.
        r.hostname = item.at(0);
        // A port that is not a number (a hand-edited file) reads as 0, the client default.
        bool ok = false;
        r.port = item.at(1).trimmed().toInt(&ok);
        if (!ok)
            r.port = 0;
        r.username = item.at(2);
        r.password = item.at(3);
        r.catalog = item.at(4);
        r.database = item.at(5);
        r.database_alias = item.at(6);
        r.client_encoding = item.at(7);
        r.font_charset = item.at(8);
        r.auto_connect = item.at(9) == QLatin1String("true");
        cdsConexaoRec.append(r);
    }
    cdsConexaoRec.first();
}

void TdmConexao::ConnectServer(const QString& hostname, const QString& user, int port,
                               const QString& password, const QString& database)
{
    zconexao.close();
    PgConnectionParams p;
    p.host = hostname;
    p.port = port;
    p.user = user;
    p.password = password;
    p.database = database;
    // Remembered before the open, so DatabaseExists can try the same server again even if this
    // attempt throws.
    m_lastParams = p;
    m_hasLastParams = true;
    zconexao.open(p);
}

int TdmConexao::ExecuteStatement(const QString& statement, const QString& hostname, int port,
                                 const QString& password, const QString& user)
{
    ConnectServer(hostname, user, port, password);
    try {
        // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block. A
        // failure here closes the connection and passes the same exception on to the caller.
        zconexao.exec(statement, {}, PgConnection::Mode::OutsideTransaction);
    } catch (...) {
        Disconnect();
        throw;
    }
    Disconnect();
    return 0;
}

bool TdmConexao::DatabaseExists(const QString& name)
{
    // ExecuteStatement leaves the connection closed but its parameters remembered, so a check made
    // after it reopens the same server. The connection then stays open until someone calls
    // Disconnect.
    if (!zconexao.isOpen()) {
        if (!m_hasLastParams)
            throw PgError(QStringLiteral("No connection details to reach the server."));
        zconexao.open(m_lastParams);
    }
    // The name travels as a bound parameter, so quotes in it need no escaping. The comparison is
    // case-sensitive.
    const PgResult r = zconexao.query(
        QStringLiteral("select coalesce(count(*),0) as qtde from pg_database where datname = :asnomeBD"),
        {{QStringLiteral("asnomeBD"), name}});
    return r.rowCount() > 0 && r.value(0, QStringLiteral("qtde")).toLongLong() != 0;
}

void TdmConexao::Disconnect() { zconexao.close(); }

namespace {
QStringList firstColumn(const PgResult& r) { return r.column(0); }
} // namespace

QStringList TdmConexao::ListDatabases()
{
    return firstColumn(zconexao.query(QStringLiteral("select datname from pg_database")));
}

QStringList TdmConexao::ListUsers()
{
    return firstColumn(zconexao.query(QStringLiteral("SELECT usename FROM pg_user")));
}

QStringList TdmConexao::ListTablespaces()
{
    return firstColumn(zconexao.query(QStringLiteral("SELECT spcname FROM pg_tablespace")));
}

void TdmConexao::RegisterConnection(const TRecentConnection& record) { SaveRecentConnection(record); }

int TdmConexao::KeepRecentConnection(const TRecentConnection& typed, bool savePassword)
{
    TRecentConnection kept = typed;
    if (!savePassword)
        kept.password.clear();

    int decision = 0;
    // The loop runs to the end and a later match overrides an earlier one: an identical record
    // followed by one for the same target with another port ends as 2. A record that differs only
    // in username sets neither value, so the decision stays 0 and the details go to
    // SaveRecentConnection.
    for (const TRecentConnection& r : cdsConexaoRec.records()) {
        if (r == kept) {
            decision = 1;
            continue;
        }
        const bool sameTarget = r.hostname == kept.hostname && r.catalog == kept.catalog && r.database == kept.database;
        const bool otherSettings = r.database_alias != kept.database_alias || r.client_encoding != kept.client_encoding
            || r.font_charset != kept.font_charset || r.port != kept.port || r.auto_connect != kept.auto_connect;
        if (sameTarget && otherSettings)
            decision = 2;
    }
    if (decision == 0)
        SaveRecentConnection(kept);
    else if (decision == 2)
        UpdateRecentConnection(kept);
    return decision;
}

bool TdmConexao::SavePasswords() const { return ReadSavePassword() == QLatin1String("true"); }

void TdmConexao::SetSavePasswords(bool on)
{
    WriteSavePassword(on ? QStringLiteral("true") : QStringLiteral("false"));
    if (!on) {
        ClearSavedPasswords();
        // The records in memory hold their own copies of the passwords, so clearing the store
        // alone would leave them in the list until the next load.
        cdsConexaoRec.clearPasswords();
    }
}

bool TdmConexao::ChangeAutoConnect(const QString& hostname, const QString& catalog, const QString& database, bool on)
{
    const TRecentConnection* r = cdsConexaoRec.current();
    // A state equal to the record's ends here, so setting the box to match the record writes
    // nothing.
    if (!r || r->auto_connect == on)
        return false;
    if (r->hostname != hostname || r->database != database || r->catalog != catalog)
        return false;
    cdsConexaoRec.setAutoConnect(cdsConexaoRec.currentRow(), on);
    WriteAutoConnect(hostname, catalog, database, on);
    return true;
}

void TdmConexao::RemoveRecentConnection(const QString& hostname, const QString& catalog, const QString& database)
{
    BlankRecentConnection(hostname, catalog, database);
    // The reload makes the first remaining record current, whichever one was current before.
    LoadRecentConnections();
}
