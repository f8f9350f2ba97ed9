#pragma once

// The workspace an editor window sees in tests: a superuser connection in the given auto-commit
// mode, a schema, and the browser pages the window asked to reload.

#include "common/uEditorKinds.h"
#include "platform/pg/PgConnection.h"
#include "support/PgTestDatabase.h"

#include <QWidget>

class TestEditorHost : public TEditorHost
{
public:
    explicit TestEditorHost(QString schema = QStringLiteral("public"), bool autoCommit = false)
        : connection(PgTestDatabase::instance().connectSuper()), schema(std::move(schema))
    {
        connection.setAutoCommit(autoCommit);
    }
    PgConnection& HostConnection() override { return connection; }
    QString HostSchema() const override { return schema; }
    QString HostDatabase() const override { return PgTestDatabase::instance().name(); }
    QStringList HostTableNames() const override { return {}; }
    void ReloadBrowserPage(TBrowserKind kind) override { reloads << kind; }
    QWidget* HostWindow() override { return &window; }

    PgConnection connection;
    QString schema;
    QWidget window;
    QList<TBrowserKind> reloads;
};
