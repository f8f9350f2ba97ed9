#pragma once

// Loaders: connection + schema + object -> DDL text. Each runs its kind's catalog queries
// (uDdlQueries) on the connection, as catalog reads (inside the user's open transaction they
// run under a savepoint), and writes the text (uDdlText). A missing object gives "".
// Server errors come out as PgError. LoadObjectDdl and the batch loaders read under
// WithCatalogSearchPath; the loaders of one kind read on the path they find, so that a caller
// reading several texts takes that path once around them all.

#include "uDdlText.h"

#include <QString>
#include <QStringList>

#include <functional>

class PgConnection;

// Runs read, whose catalog reads then see a search path of pg_catalog alone: every name the
// server prints in them (a default, a cast, a view's query, a trigger's WHEN) carries its
// schema, whatever path the session has, so that a text written from them means the same in
// any session. The session's own path is as it was afterwards, whatever read does: the setting
// lives in a savepoint of the open transaction, or in a transaction of its own that ends with
// read and is never reported as the user's. Inside another such call it only runs read.
void WithCatalogSearchPath(PgConnection& connection, const std::function<void()>& read);

// One object of a browser list. table narrows names that several tables may share
// (foreign keys, checks, triggers, rules); argumentTypes (the function's argument type oids
// separated by blanks, as the list holds them) picks one overload of a function name, which
// otherwise gives every overload.
struct TDdlObject
{
    QString kind;
    QString name;
    QString table;
    QString argumentTypes;
};

// The text of the object; "" for an unknown kind word or a missing object.
QString LoadObjectDdl(PgConnection& connection, const TDdlContext& ctx, const TDdlObject& object);

QString LoadTableDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name);
QString LoadViewDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name);
QString LoadTriggerDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name,
                       const QString& table = {});
QString LoadTriggerFunctionDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name,
                               const QString& argumentTypes = {});
QString LoadFunctionDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name,
                        const QString& argumentTypes = {});
QString LoadPrimaryKeyDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name);
QString LoadForeignKeyDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name,
                          const QString& table = {});
QString LoadIndexDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name);
QString LoadCheckDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name,
                     const QString& table = {});
QString LoadRuleDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name,
                    const QString& table = {});
QString LoadDomainDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name);
// Writes a comment line instead of the sequence's position when the login may not read it,
// and adds the server's reason to the context's notes.
QString LoadSequenceDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name);

// Where a sequence stands (the row of BuildSequenceValuesSql), or, when the login may not read
// the sequence, no row and the server's reason. Other server errors come out as PgError.
struct TSequencePosition
{
    QList<TCatalogRow> values;
    QString unreadReason;
    const TCatalogRow* row() const { return values.isEmpty() ? nullptr : &values.first(); }
};
TSequencePosition ReadSequencePosition(PgConnection& connection, const QString& schema, const QString& name);
QString LoadCompTypeDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name);
