#pragma once

// The code-control data module: version control of views, functions, trigger functions and
// triggers inside the database. One module serves one workspace window at a time, the one
// that connected or was brought to the front through its tool button last.
//
// Until code control is built this module only remembers which database it is pointed at;
// BackupSchemaExists() answers false, so every schema works without code control.

#include <QObject>
#include <QString>

class TdmSourceCode : public QObject
{
    Q_OBJECT
public:
    explicit TdmSourceCode(QObject* parent = nullptr);
    ~TdmSourceCode() override;

    // Points the module at a workspace's schema and database.
    void Connect(const QString& catalog, const QString& database, const QString& host,
                 const QString& password, const QString& user, int port);

    // True when the schema the module is pointed at is under code control.
    bool BackupSchemaExists();

    QString catalog() const { return m_catalog; }
    QString database() const { return m_database; }

private:
    QString m_catalog;
    QString m_database;
};

// The one module, created at start-up.
extern TdmSourceCode* dmSourceCode;
