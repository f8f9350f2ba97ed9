#pragma once

// The schema editor's plain side: its model, the loader, the statement and DDL builders, the
// owner list and the rows of its Dependences tree.

#include "uEditorModel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class PgConnection;

struct TSchemaModel : TObjectModel
{
    QString owner;
    // Code control is on: the "backup_" schema and the control tables exist, and a rename
    // takes them along.
    bool codeControl = false;

    bool operator==(const TSchemaModel&) const = default;
};

// By the exact name; throws TObjectNotFound when the schema is gone.
TSchemaModel LoadSchema(PgConnection& connection, const QString& name);
// Throws TCompileRefusal when a rename would make a backup schema name the server cuts.
QStringList BuildSchemaScript(const TSchemaModel& edited, const TSchemaModel& loaded, int mode);
QString BuildSchemaDDL(const TSchemaModel& model);
QString SchemaCommentOn(const TSchemaModel& model);

// Every role that may own a schema (the server's own pg_* roles left out), by name, and the
// login's own name.
QStringList LoadSchemaOwners(PgConnection& connection);
QString CurrentLogin(PgConnection& connection);

// The Dependences rows (kind caption, object name), by kind and name; the kinds are the
// captions of SchemaDependencyKinds.
QList<QPair<QString, QString>> LoadSchemaDependencies(PgConnection& connection, const QString& schema);
// The tree's roots in order, each with its image.
QList<QPair<QString, int>> SchemaDependencyKinds();
