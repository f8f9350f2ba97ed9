#pragma once

// The foreign key editor's plain side: the key as its inputs show it, with what a re-create must
// put back, and the statements that make the inputs true.

#include "uEditorModel.h"

#include <QStringList>

class PgConnection;

struct TForeignKeyModel : TObjectModel
{
    QStringList columns;    // the key's columns, paired in order with refColumns
    QString refSchema;      // the referenced table's own schema
    QString refTable;
    QStringList refColumns;
    QString onDelete = QStringLiteral("no action");
    QString onUpdate = QStringLiteral("no action");
    QString matchType = QStringLiteral("simple");
    bool deferrable = false;
    QString checkTime = QStringLiteral("immediate");
    // What the inputs do not show and a re-create keeps.
    bool notValid = false;
    QString deleteSetColumns; // "(a, b)" of ON DELETE SET NULL / SET DEFAULT, or empty
    // The partitioned table whose key a partition's key copies.
    QString inheritedFrom;

    bool operator==(const TForeignKeyModel&) const = default;
};

// The key of that name on the target's table (on any table of the schema when none is named).
TForeignKeyModel LoadForeignKey(PgConnection& connection, const TEditorTarget& target);
// New: the add statement and the comment. Edit: nothing when nothing changed; a rename, a
// comment and the deferrability in place; other changes drop and add the key again, keeping
// NOT VALID and the SET NULL / SET DEFAULT columns. Throws TCompileRefusal for a partition's
// copy of its parent's key.
QStringList BuildForeignKeyScript(const TForeignKeyModel& edited, const TForeignKeyModel& loaded, int mode);
QString BuildForeignKeyDDL(const TForeignKeyModel& model);
QString ForeignKeyCommentOn(const TForeignKeyModel& model);
// The columns of the table's primary key, in key order.
QStringList LoadPrimaryKeyColumns(PgConnection& connection, const QString& schema, const QString& table);
