#pragma once

// The code-control data module of one workspace window: its own connection to the window's
// database (its own login, never the one that holds the user's pending work), the schema S it
// works for and the backup schema B ("backup_" + S). Every operation of code control runs
// here, for this window's schema only; the storage logic is sql/uSourceControl.

#include "platform/pg/PgConnection.h"
#include "sql/uSourceControl.h"

#include <QPair>
#include <QString>
#include <QStringList>

class TdmSourceCode
{
public:
    TdmSourceCode() = default;
    TdmSourceCode(const TdmSourceCode&) = delete;
    TdmSourceCode& operator=(const TdmSourceCode&) = delete;

    // Binds the module to a schema of a database; the connection opens on first use.
    void Connect(const QString& schema, const QString& database, const QString& host, const QString& password,
                 const QString& user, int port);
    void Disconnect();

    QString SchemaName() const { return m_schema; }
    QString BackupSchemaName() const { return CodeControlBackupSchema(m_schema); }
    bool isBound() const { return !m_params.database.isEmpty(); }

    // The module's connection, opened (and set up for code control) when needed. Throws PgError.
    PgConnection& zConSC();

    // The storage state, read on the module's connection.
    TCodeControlStatus State();
    // Code control is on for the schema and this login may work with it.
    bool BackupSchemaExists();

    void EnableCodeControl(const QString& owner, const TCodeControlStep& step = {});
    void DisableCodeControl(const TCodeControlStep& step = {});

    // The synchronisations (one transaction each); the names they enrolled.
    QStringList SyncTables();
    QStringList SyncViews();
    QStringList SyncFunctions();
    QStringList SyncTriggerFunctions();
    QStringList SyncTriggers();
    QStringList SyncAll(const TCodeControlStep& step = {});
    // The kinds of TCodeControlKinds, in one transaction.
    QStringList Sync(int kinds, const TCodeControlStep& step = {});

    // State and holder of one object's control row; both empty without a row.
    QPair<QString, QString> ReadObjectState(const QString& type, const QString& name);

private:
    PgConnectionParams m_params;
    QString m_schema;
    PgConnection m_connection;
    bool m_wired = false;
};
