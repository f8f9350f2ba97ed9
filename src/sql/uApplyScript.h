#pragma once

// Applying a script of DDL: the plain side of the apply dialog (TFchangingMetadata).
//
// A script runs as one transaction, whatever the connection's auto-commit setting: BEGIN, the
// statements one by one, COMMIT. When the window already holds uncommitted work, the script runs
// under a savepoint of that transaction instead: a refused statement undoes the script alone and
// leaves the earlier work waiting as it was, while a successful script is committed together
// with it (as DDL run from an SQL tab commits the work before it). A statement a transaction
// block cannot hold (VACUUM, CREATE INDEX CONCURRENTLY, the REINDEX of a partitioned table...)
// runs on its own, outside any transaction, and only when it is the whole script and nothing is
// pending; otherwise the script is refused before anything runs.

#include "platform/pg/PgError.h"

#include <QString>
#include <QStringList>

#include <functional>

class PgConnection;

// Run in the script's own transaction before its first statement: false when what the script was
// built from is no longer as it was read (another session changed it meanwhile). A PgError it
// throws fails the script like a refused statement.
using TApplyCheck = std::function<bool(PgConnection&)>;

// How a script will run, decided from its text before anything is sent.
struct TApplyPlan
{
    QStringList statements; // in order, each without its ending ";"
    bool alone = false;     // the one statement runs outside a transaction and takes effect at once
    QString refusal;        // not empty: the script may not run, and this says why
};

// script: the text as the dialog's memo holds it; statements end at a ";" outside literals,
// quoted names, dollar-quoted bodies and comments, and text after the last ";" is a statement
// too unless it holds only blanks and comments. pending: the connection holds uncommitted
// work. forceAlone: the opener knows that its one statement cannot run in a transaction block
// although its words do not say so.
TApplyPlan PlanScript(const QString& script, bool pending, bool forceAlone = false);

struct TApplyOutcome
{
    enum Status {
        Committed, // every statement ran and the transaction was committed
        Failed,    // the server refused a statement or the commit: see below what stays
        Refused,   // nothing was sent (TApplyPlan::refusal)
        Empty,     // the script holds no statement: nothing was sent
        Stale,     // the check found the object changed since it was read: no statement ran
    };
    Status status = Empty;
    bool alone = false;        // the one statement ran outside a transaction
    int failedStatement = -1;  // 0-based index of the refused statement; -1 for the commit
    PgError error;             // the server's error (Failed), or the refusal (Refused)
    bool pendingKept = false;  // the failure undid the script only: the work pending before it waits
    bool commitFailed = false; // COMMIT failed: everything, earlier pending work included, is gone

    bool committed() const { return status == Committed; }
    // What the "Warning" box says after a failure, refusal or stale check; empty otherwise.
    QString message() const;
};

// Runs a plan on the connection. Never throws for what the server says: a refusal, a failed
// statement and a failed commit come back in the outcome, with the connection left as the
// outcome describes.
// check, when given, runs first (see TApplyCheck); on Stale the transaction or savepoint it ran
// in is rolled back and the pending work waits as it was.
TApplyOutcome RunScript(PgConnection& connection, const TApplyPlan& plan, const TApplyCheck& check = {});

// PlanScript with the connection's pending state, then RunScript.
TApplyOutcome ApplyScriptText(PgConnection& connection, const QString& script, bool forceAlone = false,
                              const TApplyCheck& check = {});
