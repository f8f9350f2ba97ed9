#pragma once

// The rename dialogs' plain side: what a rename needs to know of its object (read when the
// script is built, so that it names the object as it is now) and the one builder of the rename
// statements of every kind. The routines are renamed by their overload, checks and triggers on
// their own table, a temporary table in this session's temporary schema; under code control
// the backup copy and the control rows follow (uCodeControlRename).

#include "uBrowserLists.h"
#include "uCodeControlRename.h"
#include "uEditorModel.h"

#include <QString>
#include <QStringList>

class PgConnection;

struct TRenameSource
{
    TBrowserKind kind = bkTable;
    QString schema;       // the workspace's schema
    QString backupSchema; // its code-control backup schema
    QString name;         // the object's name as it is
    QString table;        // the table of a trigger or a check
    bool temporary = false;
    QString identity;     // a routine's identity arguments: "integer, text"
    bool procedure = false;
    // Code control is on (the controlled kinds), or, for a schema, the schema has its backup
    // schema and control tables.
    bool codeControl = false;
    TCodeControlRenameFacts control;
};

// The kinds that have a rename dialog.
bool RenameKind(TBrowserKind kind);
// The code-control kind of a browser kind; false for the kinds code control does not keep.
bool ControlledKindOf(TBrowserKind kind, TControlledKind* controlled);

// Reads what the rename of target's object to newName needs. Throws TObjectNotFound when a
// routine or schema is gone, PgError when the server refuses the read.
TRenameSource LoadRenameSource(PgConnection& connection, TBrowserKind kind, const TEditorTarget& target,
                               const QString& newName);

// The statements, in order. Lines break with "\r". Throws TCompileRefusal where the schema
// editor refuses (a backup schema name too long).
QStringList BuildRenameScript(const TRenameSource& source, const QString& newName);
