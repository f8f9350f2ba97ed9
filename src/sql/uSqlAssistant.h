#pragma once

// The SQL assistant: under each browser list a read-only preview of the current object, a DDL
// sketch written line by line (statements end with ";", key columns unquoted), or for tables
// and views their columns with their types. These are its catalog queries (named parameters,
// set by the caller) and the texts it writes from their rows; the panes live in the workspace.

#include "uDdlText.h"

#include <QList>
#include <QPair>
#include <QString>

class PgConnection;

// ---- Queries ----
QString AssistantColumnsSql();                  // :asSchema, :asTable
QString AssistantTriggerSql();                  // :asSchema, :asTrigger
QString AssistantFunctionSql(int serverVersion); // :asschema, :asfunction (trigger functions too)
QString AssistantCheckSql();                    // :asSchema, :asCheck
QString AssistantCompTypeSql();                 // :asschema, :asobject
QString AssistantCompTypeAttrsSql();            // :asschema, :ascompType
QString AssistantDomainSql();                   // :asschema, :asdomain
QString AssistantForeignKeySql();               // :asschema, :asconstraint
QString AssistantFKColumnsSql();                // :asschema, :asconstraint, :astable
QString AssistantFKRefColumnsSql();             // :asschema, :asconstraint, :astable
QString AssistantSchemaSql();                   // :asschema, the exact name
QString AssistantSequenceSql(const QString& schema, const QString& sequenceName);
QString AssistantRuleSql();                     // :asschema, :asrule
QString AssistantRoleSql();                     // :asrole
QString AssistantPrimaryKeySql();               // :asschema, :aspk
QString AssistantPKColumnsSql();                // :asschema, :astable
QString AssistantLanguageSql();                 // :aslanguage
QString AssistantIndexSql();                    // :asschema, :asindex

// ---- Pane texts (schema: the workspace schema; name: the current row's name) ----
// Tables and views: (field_name, field_type) of each column, each cut to 40 characters.
QList<QPair<QString, QString>> AssistantColumnFields(const QList<TCatalogRow>& columns);
QString AssistantCheckText(const QString& schema, const QString& name, const TCatalogRow& check);
QString AssistantCompTypeText(const QString& schema, const QString& name, const QList<TCatalogRow>& attributes);
// checks: the domain's check constraints (BuildDomainChecksSql).
QString AssistantDomainText(const QString& schema, const QString& name, const TCatalogRow& domain,
                            const QList<TCatalogRow>& checks = {});
QString AssistantForeignKeyText(const QString& schema, const QString& name, const TCatalogRow& key,
                                const QStringList& columns, const QStringList& referencedColumns);
// Functions and trigger functions (a trigger function takes no arguments).
QString AssistantFunctionText(const QString& schema, const QString& name, const TCatalogRow& function,
                              bool triggerFunction);
QString AssistantIndexText(const QString& schema, const QString& name, const TCatalogRow& index);
QString AssistantLanguageText(const QString& name, const TCatalogRow& language);
QString AssistantPrimaryKeyText(const QString& schema, const QString& name, const TCatalogRow& key,
                                const QStringList& columns);
QString AssistantRoleText(const QString& name, const TCatalogRow& role);
QString AssistantRuleText(const QString& schema, const QString& name, const TCatalogRow& rule);
QString AssistantSchemaText(const QString& name, const TCatalogRow& schemaRow);
// values: the sequence's position (BuildSequenceValuesSql), or null when it could not be read
// for unreadReason.
QString AssistantSequenceText(const QString& schema, const QString& name, const TCatalogRow& sequence,
                              const TCatalogRow* values, const QString& unreadReason = {});
QString AssistantTriggerText(const QString& schema, const QString& name, const TCatalogRow& trigger);

// The pane of one browser sheet (by its object name, "tsTable" ... "tsLanguage") for one
// object: the text, or for Tables and Views the column fields. Runs the pane's queries on the
// connection (catalog reads, guarded inside an open transaction); server errors come out as
// PgError.
struct TAssistantContent
{
    QString text;
    QList<QPair<QString, QString>> fields;
    bool isGrid = false;
    QString note; // what the text could not show and why, for the status bar
};
// argumentTypes (the argument type oids of a function row) picks the overload shown, table (of
// a trigger, check, rule or foreign key row) the object of that table among those of one name.
TAssistantContent LoadAssistantContent(PgConnection& connection, const QString& sheet, const QString& schema,
                                       const QString& name, const QString& argumentTypes = {},
                                       const QString& table = {});
