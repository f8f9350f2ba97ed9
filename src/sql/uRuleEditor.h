#pragma once

// The rule editor's plain side: its model, the loader, the statement and DDL builders, the
// tables and views a rule may be written for and the default name of a new rule.

#include "uEditorModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

struct TRuleModel : TObjectModel
{
    QString event = QStringLiteral("select"); // select, update, insert or delete
    QString condition;                         // the WHERE expression as the server writes it
    bool instead = false;
    QString action;                            // after DO [INSTEAD], without the closing ";"
    // ev_enabled: 'O' fires in origin and local mode, 'D' disabled, 'R' replica, 'A' always.
    QString enabled = QStringLiteral("O");

    bool operator==(const TRuleModel&) const = default;
};

// The rule of that name on the table (any table of the schema when none is given); throws
// TObjectNotFound when it is gone.
TRuleModel LoadRule(PgConnection& connection, const QString& schema, const QString& table, const QString& name);
QStringList BuildRuleScript(const TRuleModel& edited, const TRuleModel& loaded, int mode);
QString BuildRuleDDL(const TRuleModel& model);
QString RuleCommentOn(const TRuleModel& model);

// The tables (but the code-control ones) and views of the schema: {name, image}, image 0 for
// a table and 1 for a view, tables first, by name.
QList<QPair<QString, int>> LoadRuleRelations(PgConnection& connection, const QString& schema);
// prefix + table + "_" + (the rules the table has + 1).
QString DefaultRuleName(PgConnection& connection, const QString& prefix, const QString& schema, const QString& table);
