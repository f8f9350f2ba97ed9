#pragma once

// The composite type editor without its window: the model, its loader (over the queries Load in
// Editor runs) and the statement builders. An existing type is altered in place, each grid row
// matched to the attribute it was loaded from; what ALTER TYPE cannot do re-creates the type,
// and only when nothing depends on it.

#include "sql/uEditorModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

struct TCompTypeAttribute
{
    QString name;
    QString type;      // the grid's type: "integer", "numeric", "\"s\".\"dom\""
    int size = 0;      // 0: none
    int precision = 0; // 0: none; written only with a size
    int dimensions = 0;
    // As loaded: the attribute number (0 for a row added in the grid), the whole type as the
    // server holds it and its collation clause, and the attribute's comment.
    int attnum = 0;
    QString typeText;
    QString collation;
    QString comment;

    bool operator==(const TCompTypeAttribute&) const = default;
};

struct TCompTypeGrant
{
    QString grantee; // empty: public
    bool grantable = false;
    bool operator==(const TCompTypeGrant&) const = default;
};

struct TCompTypeModel : TObjectModel
{
    QList<TCompTypeAttribute> attributes;
    // What a re-creation must give back, and what may forbid it.
    QString owner;
    bool customAcl = false; // the type's privileges differ from the default
    QList<TCompTypeGrant> grants;
    QStringList dependents; // objects that use the type, as the server describes them
    QStringList storedIn;   // the table columns among them

    bool operator==(const TCompTypeModel&) const = default;
};

// Throws TObjectNotFound when the type is gone.
TCompTypeModel LoadCompType(PgConnection& connection, const QString& schema, const QString& name);
// The schema's domains as the type lists offer them: "\"s\".\"dom\"".
QStringList LoadSchemaDomainItems(PgConnection& connection, const QString& schema);

// The type of a grid row as the statements write it: the loaded type while the row shows it
// unchanged (modifier, collation), else the row's type, "(size[,precision])" and "[]"s, with the
// loaded collation unless the new type is known to take none (the script then says so).
QString CompTypeAttributeText(const TCompTypeAttribute& attribute);
// Whether a type (as the grid writes it, arrays too) takes a collation: the built-in types are
// known; a domain or a type of the user's is not.
enum class TCollatable { Yes, No, Unknown };
TCollatable TypeTakesCollation(const QString& type);
// The grid fields of a type text: base, size, precision, dimensions.
TCompTypeAttribute ParseCompTypeText(const QString& typeText);

// A new grid row left blank is no attribute (the DDL page leaves it out too). Throws
// TCompileRefusal for a row without a name or a type, for an empty grid, and for a change that
// needs the type re-created while something uses it.
QStringList BuildCompTypeScript(const TCompTypeModel& edited, const TCompTypeModel& loaded, int mode);
QString BuildCompTypeDDL(const TCompTypeModel& model);

// What depends on the type (:asschema, :astype): tipo ("Tables", "Views", "Composite Types"),
// object_name, column_name; and what it depends on: tipo ("Domains", "Composite Types"),
// object_name. By oid, so a namesake in another schema is not taken for it.
QString CompTypeDependSql();
QString CompTypeDependOnSql();
