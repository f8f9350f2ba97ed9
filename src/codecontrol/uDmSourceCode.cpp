#include "uDmSourceCode.h"

TdmSourceCode* dmSourceCode = nullptr;

TdmSourceCode::TdmSourceCode(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmSourceCode"));
    if (!dmSourceCode)
        dmSourceCode = this;
}

TdmSourceCode::~TdmSourceCode()
{
    if (dmSourceCode == this)
        dmSourceCode = nullptr;
}

void TdmSourceCode::Connect(const QString& catalog, const QString& database, const QString& host,
                            const QString& password, const QString& user, int port)
{
    // No code-control storage exists yet, so the module keeps no connection (and no password).
    Q_UNUSED(host)
    Q_UNUSED(password)
    Q_UNUSED(user)
    Q_UNUSED(port)
    m_catalog = catalog;
    m_database = database;
}

bool TdmSourceCode::BackupSchemaExists()
{
    return false;
}
