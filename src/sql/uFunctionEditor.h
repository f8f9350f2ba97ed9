#pragma once

// The plain side of the function and trigger function editors: their model, the loader and the
// builders of the statements and of the DDL page. Both editors share them; a trigger function is
// a function without arguments that returns trigger.
//
// An existing routine is always named by the server's identity of its overload, never by a
// signature rebuilt from the inputs. While its arguments and result stay as loaded, a Compile
// replaces it in place (create or replace, with the server's own argument and result texts and
// every setting it had), so that its owner, grants, comment and dependents stay. A changed
// argument list or result needs a drop: refused while objects depend on the routine, otherwise
// the owner, grants and comment are put back in the same script.

#include "uEditorModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

// One row of the argument grid: mode is "input", "input/output" or "output"; an empty name is
// an unnamed argument.
struct TFunctionArgument
{
    QString name;
    QString type;
    QString mode = QStringLiteral("input");
    bool operator==(const TFunctionArgument&) const = default;
};

// EXECUTE granted to a role (empty: PUBLIC).
struct TRoutineGrant
{
    QString grantee;
    bool grantable = false;
    bool operator==(const TRoutineGrant&) const = default;
};

// What a routine model says; TFunctionModel adds what tells one stored copy from another.
struct TFunctionFields : TObjectModel
{
    // ---- What the inputs show ----
    QList<TFunctionArgument> arguments;
    bool setOf = false;     // "Set of Values"
    QString returnType;     // the Return Type box
    QString language = QStringLiteral("plpgsql");
    QString definition;     // the body, as the Definition memo shows it
    bool returnNull = false;
    bool definer = false;
    int volatility = 2; // 0 immutable, 1 stable, 2 volatile

    // ---- What was loaded and no input shows ----
    QString kind = QStringLiteral("f"); // prokind: 'f' function, 'p' procedure, 'w' window
    bool sqlBody = false;      // an SQL-standard body (BEGIN ATOMIC or RETURN), written unquoted
    QString binaryFile;        // a C function's object file
    QString argumentList;      // the server's texts of the loaded overload
    QString identityArguments;
    QString resultType;
    bool argumentsFixed = false; // VARIADIC, TABLE or defaults: the grid cannot show them
    QString shape;             // arguments and result as loaded (FunctionShape); empty when new
    QString config;            // the SET settings, as the catalog's array text
    QString cost;
    QString rows;
    QString parallel;          // 's', 'r', 'u'
    bool leakproof = false;
    QString owner;
    bool defaultGrants = true; // no ACL of its own: the owner and PUBLIC may execute
    QList<TRoutineGrant> grants;
    QStringList dependents;    // objects that depend on the routine

    bool procedure() const { return kind == QLatin1String("p"); }
    bool operator==(const TFunctionFields&) const = default;
};

struct TFunctionModel : TFunctionFields
{
    quint32 oid = 0;    // the overload that was loaded
    QString storedBody; // the body exactly as stored: written back while the memo shows it

    // Two models of one routine are equal when they say the same, whichever copy they were read
    // from.
    bool operator==(const TFunctionModel& other) const { return TFunctionFields::operator==(other); }
};

// The routine of target.name; the overload target.objectOid when given, else the first.
// Throws TObjectNotFound when there is none.
TFunctionModel LoadFunction(PgConnection& connection, const TEditorTarget& target);
TFunctionModel LoadTriggerFunction(PgConnection& connection, const TEditorTarget& target);

QStringList BuildFunctionScript(const TFunctionModel& edited, const TFunctionModel& loaded, int mode);
QStringList BuildTriggerFunctionScript(const TFunctionModel& edited, const TFunctionModel& loaded, int mode);
// The DDL page: the create statement and its comment.
QString BuildFunctionDDL(const TFunctionModel& model);

// The arguments and result the inputs say, as one text: a Compile keeps the routine in place
// while it equals the loaded shape.
QString FunctionShape(const TFunctionModel& model);
// What names the routine of the inputs on the server once the script ran: "integer, text".
QString FunctionIdentityOf(const TFunctionModel& model);
// The loaded routine's rename, as written for schema (its own, or the code-control backup).
QString RoutineRenameStatement(const TFunctionModel& loaded, const QString& schema, const QString& newName);
// The overload schema.name(identity); 0 when there is none.
quint32 ResolveRoutineOid(PgConnection& connection, const QString& schema, const QString& name,
                          const QString& identity);

// The Definition memo's template for a language ("plpgsql", "sql", "c"...). Its lines end with a
// line feed: the body reaches the server as the memo holds it, and a carriage return there would
// show in every dump of the routine.
QString FunctionTemplate(const QString& language);

// The grid's mode words and the ones the catalog lists.
const QStringList& ArgumentModeWords();

// ---- Catalog texts of the editors' other pages (parameter :oid, the overload) ----
// Objects that depend on the routine: object_type ('view', 'trigger', 'function', 'other'),
// object_name.
QString FunctionDependentsSql();
// Tables, views, domains, composite types of its arguments and result, and its language:
// object_type, object_name.
QString FunctionDependOnSql();
// Triggers that call a trigger function: object_type 'trigger', schema_name, trigger_name,
// table_name (tables whose name starts with "pg_" left out).
QString TriggerFunctionUsersSql();
// The schema's tables, views, domains, composite types and sequences for the return-type
// combo: object_type, type_name (qualified, quoted where needed).
QString FunctionSchemaTypesSql();
