#pragma once

// The language editor's plain side: its model, the loader, the statement and DDL builders,
// the handler and validator lists and the rows of its Dependences tree.

#include "uEditorModel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class PgConnection;

struct TLanguageModel : TObjectModel
{
    bool trusted = false;
    // The functions as schema.name, each part quoted where the server would quote it.
    QString handler;
    QString validator;

    bool operator==(const TLanguageModel&) const = default;
};

// Throws TObjectNotFound when the language is gone; schema is the workspace's.
TLanguageModel LoadLanguage(PgConnection& connection, const QString& schema, const QString& name);
// A language's definition is written only when it is created; afterwards only its comment.
QStringList BuildLanguageScript(const TLanguageModel& edited, const TLanguageModel& loaded, int mode);
// The create statement and, for a comment, its own block.
QString BuildLanguageDDL(const TLanguageModel& model);

// "schema.name" (as the lists show it) as SQL: "schema"."name".
QString QualifiedFunctionSql(const QString& shown);

// The candidate handlers (returning language_handler, no arguments) and validators (returning
// void or language_handler, one oid argument), as schema.name.
QStringList LoadLanguageHandlers(PgConnection& connection);
QStringList LoadLanguageValidators(PgConnection& connection);

// The functions of the schema written in the language: {"Trigger Functions" or "Functions",
// name}, by name.
QList<QPair<QString, QString>> LoadLanguageDependencies(PgConnection& connection, const QString& schema,
                                                        const QString& language);
