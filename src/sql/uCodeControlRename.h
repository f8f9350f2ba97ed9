#pragma once

// What renaming an object under code control adds to its rename: the rename of its copy in the
// backup schema and of its rows in the control tables. The rename dialogs and the editors that
// rename (function, trigger function, trigger) share it.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class PgConnection;

enum class TControlledKind { TriggerFunction, Function, Trigger, View };

// What the server holds around the rename, read when the script is built.
struct TCodeControlRenameFacts
{
    // The object has its copy in the backup schema (an object made after the last
    // synchronisation has none yet).
    bool copyExists = true;
    // Another object of the kind keeps the old name (another overload, a same-named trigger of
    // another table): the control row stays with it.
    bool oldNameShared = false;
    // The control table has a row of the new name already (a controlled overload of that name).
    bool newNameHasRow = false;
};

// The object's control-table type word: "view", "function", "trigger_function", "trigger".
QString ControlledTypeWord(TControlledKind kind);

// renameInBackup: the object's rename statement written for the backup schema. A row of the old
// name moves to the new one when nothing keeps the old name; otherwise the new name gets a row of
// its own with the same state and holder, and the history stays with the old name.
QStringList CodeControlRenameStatements(TControlledKind kind, const QString& schema, const QString& backupSchema,
                                        const QString& oldName, const QString& newName,
                                        const QString& renameInBackup, const TCodeControlRenameFacts& facts = {});

// Reads the facts for renaming oldName of schema to newName. oid: the routine's overload (the
// routine kinds); table: the trigger's table (triggers).
TCodeControlRenameFacts ReadCodeControlRenameFacts(PgConnection& connection, TControlledKind kind,
                                                   const QString& schema, const QString& backupSchema,
                                                   const QString& oldName, const QString& newName, quint32 oid,
                                                   const QString& table);
