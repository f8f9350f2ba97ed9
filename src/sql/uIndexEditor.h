#pragma once

// The index editor's plain side: a unique key, a unique index or a plain index as its inputs
// show it, with what a re-create must put back, and the statements that make the inputs true.

#include "uEditorModel.h"

#include <QStringList>

class PgConnection;

// The kinds of the Type box.
extern const char* const IndexKindUniqueKey;   // "Unique Key"
extern const char* const IndexKindUniqueIndex; // "Unique Index"
extern const char* const IndexKindIndex;       // "Index"

struct TIndexModel : TObjectModel
{
    QString kind = QString::fromLatin1(IndexKindUniqueKey);
    QStringList columns; // the key columns, in index order
    QString method = QStringLiteral("btree");
    bool defaultFillFactor = true;
    int fillFactor = 90;
    QString condition; // of a partial index, as the server writes it
    // What the inputs do not show and a re-create keeps.
    QStringList included;
    bool nullsNotDistinct = false;
    QString otherOptions;
    QString tablespace;
    bool deferrable = false; // a unique key's
    bool deferred = false;
    QString constraintComment;
    bool clustered = false;
    bool replicaIdentity = false;
    // What a re-create cannot do without.
    bool unshownParts = false; // expressions, sort orders, operator classes... an exclusion
    QString referencedBy;      // foreign keys that reference the key or index
    QString inheritedFrom;     // the parent table of an index attached to a partitioned one
    bool partitioned = false;

    bool operator==(const TIndexModel&) const = default;
};

TIndexModel LoadIndex(PgConnection& connection, const TEditorTarget& target);
// New: the key or index and its comment. Edit: nothing when nothing changed; a rename, a
// comment, a fill factor (set or reset, then reindex) in place; other changes drop and create
// it again with what it kept. Throws TCompileRefusal for an empty column list and for a
// re-create it cannot make whole.
QStringList BuildIndexScript(const TIndexModel& edited, const TIndexModel& loaded, int mode);
QString BuildIndexDDL(const TIndexModel& model);
QString IndexCommentOn(const TIndexModel& model);

// "This index has parts the editor cannot show; only its name and comment can change!"
QString UnshownIndexMessage();
