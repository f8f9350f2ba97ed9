#pragma once

// What renaming an object under code control adds to its rename: the rename of its copy in the
// backup schema and of its rows in the control tables. The rename dialogs and the editors that
// rename (function, trigger function, trigger) share it.

#include <QString>
#include <QStringList>

enum class TControlledKind { TriggerFunction, Function, Trigger, View };

// renameInBackup: the object's rename statement written for the backup schema.
QStringList CodeControlRenameStatements(TControlledKind kind, const QString& schema, const QString& backupSchema,
                                        const QString& oldName, const QString& newName,
                                        const QString& renameInBackup);
