#pragma once

// Writing the rows of a result grid back to the table they were read from. Which table, and
// which of its columns, comes from the result itself (each column's table oid and column number
// as the server reports them), never from the query text: a join, a column named "fromdate" or
// the search path cannot send a write to the wrong table. A row is found by its primary key as
// it was read, and only while every column read still holds what was read; only changed
// columns are set; a write that would touch anything but exactly one row is undone.

#include "platform/pg/PgConnection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Where one column of a result was read from; table 0 for a computed column.
struct TGridColumnOrigin
{
    unsigned int table = 0;
    int column = 0;
};

struct TGridTableColumn
{
    int number = 0;       // attnum
    QString name;
    QString typeName;     // format_type(): what a value is cast to
    bool key = false;     // part of the primary key
    bool readOnly = false; // generated, or an identity the server always fills
};

struct TGridTable
{
    unsigned int oid = 0; // 0: no such table
    QString schema;
    QString name;
    QChar kind;           // relkind
    QList<TGridTableColumn> columns;

    bool hasKey() const;
    const TGridTableColumn* column(int number) const;
};

// The table and its columns by oid, with the primary key from pg_index.
TGridTable LoadGridTable(PgConnection& connection, unsigned int oid);

// One value per result column; an invalid QVariant is NULL, otherwise the value's text.
using TGridRow = QVariantList;

// What a result allows: whether its rows can be written, and how each column takes part.
struct TGridEditPlan
{
    bool editable = false;
    QString reason;          // why not, when not editable
    QString table;           // "schema"."table"
    QStringList names;       // per result column: the table column's name, empty when none
    QStringList types;       // per result column: its type name
    QList<bool> key;         // per result column: a key column (the first copy of it)
    QList<bool> writable;    // per result column: a cell the user may change

    // "This result cannot be edited: " + the reason; empty when editable.
    QString status() const;
    int columnCount() const { return int(names.size()); }
};

// The reasons, as the status bar shows them after its prefix.
namespace GridEditReason {
inline const char* const kNoTable = "it comes from no table";
inline const char* const kSeveralTables = "its columns come from more than one table";
inline const char* const kNoKey = "its table has no primary key";
inline const char* const kKeyMissing = "the primary key is not in the result";
}

TGridEditPlan PlanGridEdits(const QList<TGridColumnOrigin>& origins,
                            const std::function<TGridTable(unsigned int)>& loadTable);
TGridEditPlan PlanGridEdits(const QList<TGridColumnOrigin>& origins, PgConnection& connection);

struct TGridStatement
{
    QString sql;        // empty: nothing to write
    PgParams params;    // positional
    bool oneRow = true; // must touch exactly one row
};

// Sets the changed writable columns of a row read as read; the row is found by its key and by
// every table column of the result holding what was read. Empty when nothing changed.
TGridStatement BuildGridUpdate(const TGridEditPlan& plan, const TGridRow& read, const TGridRow& edited);
// Inserts the filled writable columns (the table's defaults fill the rest).
TGridStatement BuildGridInsert(const TGridEditPlan& plan, const TGridRow& values, const QList<bool>& filled);
TGridStatement BuildGridDelete(const TGridEditPlan& plan, const TGridRow& read);

// "No row was written: the row was changed or deleted since it was read."
QString GridRowNotWrittenMessage();

// Runs a statement of the builders in the connection's transaction (BEGIN first when none is
// open and auto-commit is off) under a savepoint: a failure, or a count other than one row,
// puts the transaction back as it was and throws PgError. Returns the row as the table now
// holds it (the result's columns; computed ones empty), or an empty row after a delete.
TGridRow WriteGridRow(PgConnection& connection, const TGridEditPlan& plan, const TGridStatement& statement);
