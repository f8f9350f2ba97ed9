#pragma once

// The duplicate dialogs' plain side: what each reads of its source when it opens (by the
// source's identity: a routine by its overload, a schema by its exact name), the target
// schemas it offers, and the one builder of the copy's statements and DDL page. Functions,
// trigger functions, domains, composite types and sequences are written by the DDL texts of
// Load in Editor as copies (uDdlText: own name and schema moved, created anew, the rest the
// server's own); schemas and languages by their editors' builders.

#include "uBrowserLists.h"
#include "uDdlText.h"
#include "uEditorModel.h"
#include "uLanguageEditor.h"
#include "uSchemaEditor.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

struct TDuplicateSource
{
    TBrowserKind kind = bkTable;
    QString schema;         // the source's schema (the workspace's)
    QString name;           // the source's name
    bool temporary = false; // a table of this session's temporary schema
    // Functions, trigger functions, domains, composite types, sequences: the DDL rows.
    TCatalogRow row;
    QList<TCatalogRow> details; // domain checks, composite type attributes
    bool hasPosition = false;   // sequence: the position was read (values)
    TCatalogRow values;
    QString unreadReason;       // sequence: why the position could not be read
    TSchemaModel schemaModel;
    TLanguageModel language;
};

// What the dialog's inputs say.
struct TDuplicateInputs
{
    QString targetSchema;
    QString name;
    bool copyData = false;
};

// The kinds that have a duplicate dialog.
bool DuplicateKind(TBrowserKind kind);

// Reads the source of target (name, objectOid for routines, temporary for tables). Throws
// TObjectNotFound when it is gone, PgError when the server refuses the read.
TDuplicateSource LoadDuplicateSource(PgConnection& connection, TBrowserKind kind, const TEditorTarget& target);

// The statements of the copy, in order; lines break with "\r" except inside what the server
// wrote (a routine's body keeps its own line breaks).
QStringList BuildDuplicateScript(const TDuplicateSource& source, const TDuplicateInputs& inputs);
// The DDL page's text.
QString BuildDuplicateDDL(const TDuplicateSource& source, const TDuplicateInputs& inputs);

// The schemas a copy may go to: every schema but the server's own (pg_catalog, pg_toast*,
// pg_temp_*, information_schema) and the code-control backup schemas, by name: schema_name.
QString TargetSchemasSql();
QStringList LoadTargetSchemas(PgConnection& connection);
