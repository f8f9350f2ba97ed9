/*
 * Gives the code-control functions a connection that opens on demand. Connect only stores
 * settings; each operation asks zConSC for the connection, which opens and prepares it if needed,
 * and passes it on with the schema.
 */
#include "uDmSourceCode.h"

void TdmSourceCode::Connect(const QString& schema, const QString& database, const QString& host,
                            const QString& password, const QString& user, int port)
{
    // zConSC keeps a connection that is open, so the old one must be closed for the new settings
    // to take effect.
    m_connection.close();
    m_schema = schema;
    m_params = PgConnectionParams();
    m_params.host = host;
    m_params.port = port;
    m_params.user = user;
    m_params.password = password;
    m_params.database = database;
}

// The settings stay, so isBound keeps its answer and a later operation may open the connection
// again.
void TdmSourceCode::Disconnect()
{
    m_connection.close();
}

PgConnection& TdmSourceCode::zConSC()
{
    // A lost connection is returned as it is, not opened anew; the handler below prepares it once
    // it has reconnected.
    if (!m_connection.isOpen() && !m_connection.wasLost()) {
        m_connection.open(m_params);
        PrepareCodeControlConnection(m_connection);
        // A connection the server ended comes back with the same settings.
        if (m_wired)
            return m_connection;
        // The handler is attached once for the module's life. Attached at each opening, it would
        // prepare the connection several times per reconnection.
        m_wired = true;
        QObject::connect(m_connection.events(), &PgConnectionEvents::reconnected, m_connection.events(), [this] {
            try {
                PrepareCodeControlConnection(m_connection);
            } catch (const PgError&) {
                // The next statement reports what is wrong with the connection.
            }
        });
    }
    return m_connection;
}

TCodeControlStatus TdmSourceCode::State()
{
    return ReadCodeControlState(zConSC(), m_schema);
}

bool TdmSourceCode::BackupSchemaExists()
{
    return State().active();
}

// The leading :: reaches the free function, which this method's own name hides.
void TdmSourceCode::EnableCodeControl(const QString& owner, const TCodeControlStep& step)
{
    ::EnableCodeControl(zConSC(), m_schema, owner, step);
}

void TdmSourceCode::DisableCodeControl(const TCodeControlStep& step)
{
    ::DisableCodeControl(zConSC(), m_schema, step);
}

QStringList TdmSourceCode::SyncTables() { return SyncCodeControl(zConSC(), m_schema, ccTables); }
QStringList TdmSourceCode::SyncViews() { return SyncCodeControl(zConSC(), m_schema, ccViews); }
QStringList TdmSourceCode::SyncFunctions() { return SyncCodeControl(zConSC(), m_schema, ccFunctions); }
QStringList TdmSourceCode::SyncTriggerFunctions() { return SyncCodeControl(zConSC(), m_schema, ccTriggerFunctions); }
QStringList TdmSourceCode::SyncTriggers() { return SyncCodeControl(zConSC(), m_schema, ccTriggers); }

QStringList TdmSourceCode::SyncAll(const TCodeControlStep& step)
{
    return Sync(ccAll, step);
}

QStringList TdmSourceCode::Sync(int kinds, const TCodeControlStep& step)
{
    return SyncCodeControl(zConSC(), m_schema, kinds, step);
}

QPair<QString, QString> TdmSourceCode::ReadObjectState(const QString& type, const QString& name)
{
    return ReadControlRow(zConSC(), m_schema, type, name);
}
