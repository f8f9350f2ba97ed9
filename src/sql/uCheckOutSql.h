#pragma once

// Check-out, check-in and undo of objects under code control, without any window: the
// statements on the control rows and the history, the name filters of the several-object
// dialogs, and the copies between the schema S and its backup schema B.
//
// Everything runs on the window's code-control connection, never on the connection that holds
// the user's work, and each operation is one transaction of it: the rows and the copy (or the
// restore) go together or not at all. Names are quoted, values bound, dates ISO parameters.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class PgConnection;

// One object of an operation: its type word ("view", "function", "trigger_function",
// "trigger") and name.
struct TCheckItem
{
    QString type;
    QString name;
    bool operator==(const TCheckItem& other) const { return type == other.type && name == other.name; }
};

enum class TCheckOperation {
    CheckOut,     // 'U' -> 'C' held by the user, a new open history row
    CheckIn,      // 'C' held by the user -> 'U', the history row closed, S copied to B
    UndoCheckOut, // 'C' held by the user -> 'U', the history row deleted, S restored from B
};

// ---- Statement texts (named parameters :b, :type, :name, :user, :date, :description) ----
QString ClaimControlRowSql(const QString& schema);
QString InsertHistoryRowSql(const QString& schema);
QString ReleaseControlRowSql(const QString& schema);
// withDescription: the single check-in writes the memo's text as the row's description.
QString CloseHistoryRowSql(const QString& schema, bool withDescription);
QString DeleteHistoryRowSql(const QString& schema);
QString ControlRowSql(const QString& schema);
QString CheckedDateSql(const QString& schema);
QString OpenDescriptionSql(const QString& schema);
// The user's held objects of the schema (:b, :user): object_type, object_name, checked_date.
QString ObjectsCheckedSql(const QString& schema);
QString ObjectsCheckedCountSql(const QString& schema);
// An object's check-outs (:b, :astype, :asobject), oldest first.
QString HistorySql(const QString& schema);

// The date value code control writes: ISO, whatever the server's DateStyle.
QString CodeControlDateParameter(const QDateTime& at);
// A timestamp as the dialogs show it: "dd/mm/yyyy" and the time; "" for none.
QString CodeControlDateText(const QString& isoTimestamp);
// The check-out date shown for a held object: its date, or without one the time now in whole
// minutes.
QString CheckedDateText(const QString& isoTimestamp, const QDateTime& now = QDateTime::currentDateTime());

// The messages of the operations.
QString AlreadyCheckedOutMessage(const QString& holder);
extern const QString NotCheckedOutByYouMessage;
extern const QString NotUnderCodeControlMessage;

// ---- Reads ----
// The names of the list that the operation may take, in list order: 'U' for a check-out,
// 'C' held by user for a check-in and an undo. Names without a row are dropped.
QStringList FilterByState(PgConnection& connection, const QString& schema, TCheckOperation operation,
                          const QString& type, const QStringList& names, const QString& user);
// The check-out date of a held object (ISO text), or "" when it is not held.
QString GetCheckedDate(PgConnection& connection, const QString& schema, const TCheckItem& item);
// The description of the user's open history row of the object, or " " when there is none.
QString GetOpenDescription(PgConnection& connection, const QString& schema, const TCheckItem& item,
                           const QString& user);
// The user's held objects of the schema, ordered by type and name, with the ISO check-out date.
struct THeldObject
{
    TCheckItem item;
    QString checkedDate;
};
QList<THeldObject> ObjectsChecked(PgConnection& connection, const QString& schema, const QString& user);
int ObjectsCheckedCount(PgConnection& connection, const QString& schema, const QString& user);

struct THistoryRow
{
    QString checkOutDate; // ISO
    QString checkInDate;  // ISO, "" while open
    QString user;
    QString description;
    QString state; // "Checked", "Unchecked"
};
QList<THistoryRow> ReadHistory(PgConnection& connection, const QString& schema, const TCheckItem& item);

// ---- Operations ----
struct TCheckRequest
{
    TCheckOperation operation = TCheckOperation::CheckOut;
    QString schema;
    QString user;
    QList<TCheckItem> items;
    // The description written with a check-out, and with a single check-in when
    // writeDescription is set.
    QString description;
    bool writeDescription = true;
    // Single: an object the operation cannot take is refused with a message and nothing is
    // written. Several: such an object is left out, as the filter would have.
    bool single = true;
    QDateTime at = QDateTime::currentDateTime();
};

struct TCheckOutcome
{
    QList<TCheckItem> done;
    // Single only: why nothing was done ("Information"); empty when it was.
    QString refusal;
};

// Runs the operation in one transaction of the connection: the rows of every object, and for
// a check-in its copy to B, for an undo its restore from B. A server error rolls all of it
// back and comes out as PgError.
TCheckOutcome RunCheckOperation(PgConnection& connection, const TCheckRequest& request);

// The copies by themselves (inside the caller's transaction). Each object is replaced in place
// where the server allows it, so that what uses it keeps working; where the server refuses
// (a routine whose result, argument names or kind changed, a view whose columns changed) it is
// dropped, never with cascade, and created from the text with the owner, grants, and a view's
// triggers and rules it had. When something depends on it so that it cannot be dropped, the
// operation fails with DependentsBlockMessage and the caller's transaction undoes it all.
// Check-in: the object's every overload, same-named trigger or view text of S becomes its copy
// in B; overloads gone from S go from B.
void CopyToBackup(PgConnection& connection, const QString& schema, const TCheckItem& item);
// Undo: S gets back exactly what B holds of the name. The copies in B of other views, which
// select from the objects of S, are made again over an object made anew; one that no longer fits
// it stops the undo as a dependent does.
void RestoreFromBackup(PgConnection& connection, const QString& schema, const TCheckItem& item);

// Why a check-in or undo did nothing: object (as "view ..." or "function ...") could only be
// replaced by a drop, which the dependents (as the server names them) stop.
QString DependentsBlockMessage(TCheckOperation operation, const QString& objectName, const QString& object,
                               const QStringList& dependents);
