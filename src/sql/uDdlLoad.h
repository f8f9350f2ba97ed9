#pragma once

// Loaders: connection + schema + object -> DDL text. Each runs its kind's catalog queries
// (uDdlQueries) on the connection, as catalog reads (inside the user's open transaction they
// run under a savepoint), and writes the text (uDdlText). A missing object gives "".
// Server errors come out as PgError.

#include "uDdlText.h"

#include <QString>
#include <QStringList>

class PgConnection;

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
