#pragma once

// The workspace's own statements on the objects of its lists: drop (one object or the selected
// ones, with or without cascade), enable and disable triggers, reindex, truncate; the questions
// that come before them; and, while code control is on, what they do to the backup copies and
// the control rows. Plain text builders: every name is quoted, every value a literal.

#include "sql/uBrowserLists.h"

#include <QString>
#include <QStringList>

// One row of a browser list, as the statements need it.
struct TObjectRow
{
    QString name;
    QString table;             // the table of a trigger, key, index, check or rule
    QString identityArguments; // a routine's arguments as the server identifies it
    bool procedure = false;    // a routine that is a procedure
    bool temporary = false;    // a table of this session's temporary schema
    bool constraintIndex = false; // an index a unique or exclusion constraint owns
};

struct TStatementContext
{
    QString schema;
    QString backupSchema;     // "backup_" + schema
    bool codeControl = false; // the schema is under code control
    bool cascade = false;     // the "... Cascade" items
    bool several = false;     // the selected-objects variant: several rows in one script
};

// The statements (items of the workspace statement list) that drop one object. Several
// languages are dropped without cascade whatever the item; several objects dropped with cascade
// are dropped "if exists", since an earlier row's cascade may have taken a later one (a view
// over a dropped table, a child table, a domain over a dropped domain).
QStringList DropStatements(TBrowserKind kind, const TObjectRow& row, const TStatementContext& context);
// The question before dropping one object, and before dropping the selected ones.
QString DropQuestion(TBrowserKind kind, const QString& name);
QString DropSelectedQuestion(TBrowserKind kind);

// Enabling or disabling one trigger.
QStringList TriggerStateStatements(const TObjectRow& row, bool enable, const TStatementContext& context);
QString TriggerStateQuestion(bool enable, const QString& name);
QString TriggerStateSelectedQuestion(bool enable);
QString TriggerStateWarning(bool enable);

// Reindexing a table (bkTable), a primary key or an index.
QString ReindexStatement(TBrowserKind kind, const TObjectRow& row, const TStatementContext& context);
QString ReindexQuestion(TBrowserKind kind, const QString& name);
// Whether the object is a partitioned table or index (relkind 'p' or 'I'): from PostgreSQL 14 on
// its REINDEX must run outside a transaction block. Parameter :asobject, the quoted qualified
// name; column partitioned ('t'/'f'), no row when it is gone.
QString PartitionedRelationSql();
QString QualifiedRelation(const TObjectRow& row, const TStatementContext& context);

QString TruncateStatement(const TObjectRow& row, const TStatementContext& context);
QString TruncateQuestion(const QString& name);
