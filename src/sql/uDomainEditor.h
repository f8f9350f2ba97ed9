#pragma once

// The domain editor and its check dialog without their windows: the models, the loaders (over
// the queries Load in Editor runs) and the statement builders.

#include "sql/uEditorModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

// One check constraint of a domain, as the server writes it.
struct TDomainCheck
{
    QString name;
    QString condition;     // "(VALUE > 0)", without the NOT VALID mark
    bool notValid = false; // added without validating the existing values
    QString comment;

    bool operator==(const TDomainCheck&) const = default;
};

struct TDomainModel : TObjectModel
{
    QString dataType = QStringLiteral("<none>"); // the type combo: "varchar", "\"s\".\"e\""
    int size = 0;                               // 0: none
    int precision = 0;                          // 0: none; written only with a size
    int dimensions = 0;                         // array dimensions
    bool notNull = false;
    QString defaultValue; // as the server writes it
    // The whole type of an existing domain as its DDL writes it (modifier, array, collation);
    // empty for a new one, whose type is made of the inputs.
    QString typeText;
    QList<TDomainCheck> checks;

    bool operator==(const TDomainModel&) const = default;
};

// Throws TObjectNotFound when the domain is gone, PgError when the server refuses.
TDomainModel LoadDomain(PgConnection& connection, const QString& schema, const QString& name);
QList<TDomainCheck> LoadDomainChecks(PgConnection& connection, const QString& schema, const QString& domain);

// The type as a create statement writes it: typeText, or the inputs' type, "(size[,precision])"
// and the array suffix.
QString DomainTypeText(const TDomainModel& model);
QStringList BuildDomainScript(const TDomainModel& edited, const TDomainModel& loaded, int mode);
// The DDL page: the create statement, the comment block, then the checks with their comments.
QString BuildDomainDDL(const TDomainModel& model);
// The statement of Drop Check.
QString BuildDropDomainCheck(const QString& schema, const QString& domain, const QString& check);

// What the check dialog edits.
struct TDomainCheckModel
{
    QString schema;
    QString domain;
    TDomainCheck check;

    bool operator==(const TDomainCheckModel&) const = default;
};
// A new check's name: "chk_" + domain + "_" + (the domain's checks + 1).
QString DefaultDomainCheckName(PgConnection& connection, const QString& schema, const QString& domain);
// Throws TObjectNotFound when the check is gone.
TDomainCheck LoadDomainCheck(PgConnection& connection, const QString& schema, const QString& domain,
                             const QString& check);
// New: the add. Edit: nothing when nothing changed; a rename alone when only the name changed;
// a changed condition drops the check and adds it again as it was (NOT VALID, comment).
QStringList BuildDomainCheckScript(const TDomainCheckModel& edited, const TDomainCheckModel& loaded, int mode);

// The columns of tables and views (of any schema) whose type is the domain (:asschema,
// :asdomain): tipo ("Tables" or "Views"), table_name (qualified when in another schema),
// column_name; from the catalog itself, which shows every login all of them.
QString DomainDependencesSql();
