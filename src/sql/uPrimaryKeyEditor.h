#pragma once

// The primary key editor's plain side (the table editor builds its key with it too): the key as
// its inputs show it, with what a re-create must put back, and the statements that make the
// inputs true. Also the index storage options that the key and index editors share.

#include "uEditorModel.h"

#include <QList>
#include <QPair>
#include <QStringList>

class PgConnection;

// An index's fill factor as the inputs show it, and its other storage options as kept text.
struct TIndexStorage
{
    bool defaultFillFactor = true;
    int fillFactor = 90;
    QString otherOptions; // "deduplicate_items=off, ..." as the server takes them back
};
// From the array text of an index's options ("{fillfactor=70,deduplicate_items=off}").
TIndexStorage ReadIndexStorage(const QString& optionsArray);
// "fillfactor = 70, deduplicate_items=off" for a WITH clause; empty when there is nothing.
QString IndexWithOptions(bool defaultFillFactor, int fillFactor, const QString& otherOptions);
// A changed fill factor set (or reset) on the existing index, which is then rebuilt so that its
// pages take it: a key or an index keeps its name and everything that depends on it.
QStringList IndexFillFactorStatements(const QString& schema, const QString& index, bool defaultFillFactor,
                                      int fillFactor);
// What a re-created key or index puts back after it: its constraint's comment, the table's
// CLUSTER ON mark and a REPLICA IDENTITY using it. Lines break with br.
QStringList KeptIndexStatements(const QString& table, const QString& name, const QString& constraintComment,
                                bool clustered, bool replicaIdentity, const QString& br);
// "Foreign keys depend on <name>: <list>. Drop them first!"
QString ReferencedKeyMessage(const QString& name, const QString& keys);

struct TPrimaryKeyModel : TObjectModel
{
    QStringList columns; // in key order
    bool defaultFillFactor = true;
    int fillFactor = 90;
    // description is the comment of the key's index. What the inputs do not show and a
    // re-create keeps:
    QStringList included;
    QString otherOptions;
    QString tablespace;
    bool deferrable = false;
    bool deferred = false;
    QString constraintComment;
    bool clustered = false;
    bool replicaIdentity = false;
    // What a re-create cannot do without: the foreign keys that reference the key, the parent
    // of a partition's key, the key of a partitioned table (its index takes no options change).
    QString referencedBy;
    QString inheritedFrom;
    bool partitioned = false;

    bool operator==(const TPrimaryKeyModel&) const = default;
};

// The key named by the target (its index's name) in the target's schema.
TPrimaryKeyModel LoadPrimaryKey(PgConnection& connection, const TEditorTarget& target);
// New: add the key and comment its index. Edit: nothing when nothing changed; a rename, a
// comment, a fill factor (set or reset, then reindex) in place; other changes drop and add the
// key again with what it kept. Throws TCompileRefusal for an empty key, and for a re-create of
// a key that foreign keys reference or that a partition inherits.
QStringList BuildPrimaryKeyScript(const TPrimaryKeyModel& edited, const TPrimaryKeyModel& loaded, int mode);
QString BuildPrimaryKeyDDL(const TPrimaryKeyModel& model);
QString PrimaryKeyCommentOn(const TPrimaryKeyModel& model);
// The foreign keys that reference the table: (referencing table, constraint) by table.
QList<QPair<QString, QString>> LoadReferencingKeys(PgConnection& connection, const QString& schema,
                                                   const QString& table);
