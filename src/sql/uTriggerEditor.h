#pragma once

// The plain side of the trigger editor: its model, loader and builders.
//
// A trigger is loaded by its table and name (two tables may each have an "audit" trigger). Its
// inputs are compared with the loaded values: a name change alone renames, the Enabled box
// alone enables or disables, the comment alone comments; a changed definition drops and
// creates the trigger again in one script and puts its state and comment back. A trigger with
// parts the window cannot show (arguments, WHEN, UPDATE OF, TRUNCATE, INSTEAD OF, transition
// tables, constraint triggers, partition clones) keeps its definition: only its name, state and
// comment change.

#include "uDdlText.h"
#include "uEditorModel.h"

#include <QString>
#include <QStringList>

class PgConnection;

struct TTriggerFields : TObjectModel
{
    bool enabled = true;
    bool before = true;     // "Type": Before, else After
    bool forEachRow = false; // "For each": Row, else Statement
    bool onInsert = true;
    bool onUpdate = false;
    bool onDelete = false;
    QString functionSchema;
    QString functionName;

    // ---- Loaded, not shown ----
    bool hiddenParts = false;

    bool operator==(const TTriggerFields&) const = default;
};

struct TTriggerModel : TTriggerFields
{
    TCatalogRow catalog; // the loaded catalog row, for the parts no input shows
    // tgenabled as loaded: 'O', 'D', 'A' (always), 'R' (replica). Enabled says what the trigger
    // is; this only tells which way an enabled one fires.
    QString state = QStringLiteral("O");

    bool operator==(const TTriggerModel& other) const { return TTriggerFields::operator==(other); }
};

// target.table narrows the name to that table's trigger. Throws TObjectNotFound.
TTriggerModel LoadTrigger(PgConnection& connection, const TEditorTarget& target);
QStringList BuildTriggerScript(const TTriggerModel& edited, const TTriggerModel& loaded, int mode);
QString BuildTriggerDDL(const TTriggerModel& model);

// The loaded trigger's rename, as written for schema (its own, or the code-control backup).
QString TriggerRenameStatement(const TTriggerFields& loaded, const QString& schema, const QString& newName);

// "insert or update or delete" of the ticked events.
QString TriggerEventText(const TTriggerFields& model);

extern const QString TriggerHiddenPartsMessage;
extern const QString TriggerNoFunctionMessage; // "Select a trigger function!"

// ---- Pick lists (parameter :asschema where named) ----
// The schema's tables but the code-control tables: tablename.
QString TriggerTablesSql();
// Functions of a schema that return trigger: function_name.
QString TriggerFunctionNamesSql();
// Schemas but the catalog's and the code-control backups: schema_name.
QString TriggerSchemasSql();
// A function's body by schema (:asschema) and name (:asfunction): body.
QString TriggerFunctionBodySql();
// The trigger's table and function (:asschema, :astable, :astrigger): object_type ('table',
// 'trigger_function'), schema_name, object_name.
QString TriggerDependOnSql();
