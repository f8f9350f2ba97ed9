#pragma once

// The sequence editor's plain side: its model, the loader, the statement and DDL builders and
// the rows of its Dependencies tree.

#include "uEditorModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

struct TSequenceModel : TObjectModel
{
    bool temporary = false;
    // Start Value of a new sequence; for an existing one, Next Value: what nextval would give.
    QString start;
    QString increment;
    QString minValue; // empty: no minvalue
    QString maxValue; // empty: no maxvalue
    QString cache;
    bool cycle = false;
    bool canRead = true; // the login may read where the sequence stands

    bool operator==(const TSequenceModel&) const = default;
};

// Throws TObjectNotFound when the sequence is gone. A temporary sequence is looked up in this
// session's temporary schema; schema stays the workspace's.
TSequenceModel LoadSequence(PgConnection& connection, const QString& schema, const QString& name, bool temporary);
QStringList BuildSequenceScript(const TSequenceModel& edited, const TSequenceModel& loaded, int mode);
// Two reads of one sequence say the same: where it stands (Next Value) moves with every nextval
// of any session and is no change of the sequence.
bool SameSequenceDefinition(const TSequenceModel& a, const TSequenceModel& b);
QString BuildSequenceDDL(const TSequenceModel& model);
// What the DDL page's comment block names: sequence "s"."n".
QString SequenceCommentOn(const TSequenceModel& model);
// How the statements name the sequence: "s"."n", or pg_temp."n" for a temporary one.
QString SequenceRelation(const TSequenceModel& model);

// What nextval would return after last_value: last_value itself while is_called is false, else
// one increment further, wrapping to the other bound when the sequence cycles. Empty when a
// value is not a number.
QString SequenceNextValue(const QString& lastValue, bool isCalled, const QString& increment, const QString& minValue,
                          const QString& maxValue, bool cycle);

// The Dependencies rows: {"Tables" or "Views", relation, column}, by kind, relation and column
// position: the columns whose default calls the sequence and the column that owns it.
QList<QStringList> LoadSequenceDependencies(PgConnection& connection, const QString& schema, const QString& name,
                                            bool temporary);
