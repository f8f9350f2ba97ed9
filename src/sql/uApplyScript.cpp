/*
 * Runs a script of SQL statements as one unit and reports server errors as a value instead of an
 * exception. PlanScript splits the text and decides, without contacting the server, whether it is
 * refused, runs alone or runs in a transaction. RunScript carries that plan out, and
 * TApplyOutcome::message words the result for the user. The plan depends on whether work is
 * pending, so it must match the connection's state when it is run; ApplyScriptText takes both
 * steps together for that.
 */
#include "uApplyScript.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/SqlLexer.h"
#include "sql/uFuncoes.h"

namespace {

const QString kSavepoint = QStringLiteral("korvalde_apply");

// Drops the server's error, because it runs while another failure is already being reported. The
// caller reads the connection's state afterwards to learn what came of it.
void quietly(PgConnection& connection, const QString& sql)
{
    try {
        connection.exec(sql, {}, PgConnection::Mode::Raw);
    } catch (const PgError&) {
    }
}

} // namespace

TApplyPlan PlanScript(const QString& script, bool pending, bool forceAlone)
{
    TApplyPlan plan;
    for (const SqlStatementText& s : splitSqlStatements(script))
        plan.statements << s.text;
    if (plan.statements.isEmpty())
        return plan;

    for (const QString& statement : std::as_const(plan.statements))
        if (IsTransactionControlStatement(statement)) {
            plan.refusal = QStringLiteral(
                "The script may not begin, end or mark a transaction itself: Commit applies it as one "
                "transaction.");
            return plan;
        }

    // forceAlone counts only for a script of one statement; with several, the wording of each
    // decides.
    const bool outside = forceAlone && plan.statements.size() == 1;
    int outsideCount = 0;
    for (const QString& statement : std::as_const(plan.statements))
        if (IsStatementOutsideTransaction(statement))
            ++outsideCount;
    if (outsideCount == 0 && !outside)
        return plan;
    // One such statement is enough to refuse the whole script: VACUUM beside a CREATE TABLE counts
    // 1 of 2 and ends here.
    if (plan.statements.size() > 1) {
        plan.refusal = QStringLiteral(
            "A statement of this script cannot run inside a transaction block. Apply it alone, in a "
            "script of its own.");
        return plan;
    }
    if (pending) {
        plan.refusal = QStringLiteral(
            "This statement cannot run inside a transaction block, and the window holds uncommitted "
            "work. Commit or roll it back first.");
        return plan;
    }
    plan.alone = true;
    return plan;
}

QString TApplyOutcome::message() const
{
    if (status == Refused)
        return error.text();
    if (status == Stale)
        return QStringLiteral("The object was changed since this window loaded it: nothing was applied.");
    // Committed and Empty need no message.
    if (status != Failed)
        return {};
    QString text = error.text();
    if (commitFailed)
        text += QStringLiteral("\n\nThe commit failed: the whole transaction was rolled back, "
                               "including the work that was pending before the script.");
    else if (pendingKept)
        text += QStringLiteral("\n\nThe script was undone. The work that was pending before it is kept, "
                               "still uncommitted.");
    return text;
}

TApplyOutcome RunScript(PgConnection& connection, const TApplyPlan& plan, const TApplyCheck& check)
{
    TApplyOutcome outcome;
    outcome.alone = plan.alone;
    if (!plan.refusal.isEmpty()) {
        outcome.status = TApplyOutcome::Refused;
        outcome.error = PgError(plan.refusal);
        return outcome;
    }
    if (plan.statements.isEmpty())
        return outcome;

    if (plan.alone) {
        try {
            // No transaction holds this statement: the check can only go just before it.
            if (check && !check(connection)) {
                outcome.status = TApplyOutcome::Stale;
                return outcome;
            }
            connection.exec(plan.statements.first(), {}, PgConnection::Mode::OutsideTransaction);
            outcome.status = TApplyOutcome::Committed;
        } catch (const PgError& e) {
            outcome.status = TApplyOutcome::Failed;
            outcome.failedStatement = 0;
            outcome.error = e;
        }
        return outcome;
    }

    // Tested before the SAVEPOINT below, which the server would reject in a failed transaction.
    if (connection.transactionFailed()) {
        outcome.status = TApplyOutcome::Refused;
        outcome.error = PgError(QStringLiteral(
            "The pending transaction has failed and accepts nothing but its rollback. Roll it back first."));
        return outcome;
    }
    // Read before BEGIN, after which inTransaction would no longer tell the two cases apart. The
    // undo and the commit step both rely on this value.
    const bool pending = connection.inTransaction();
    try {
        connection.exec(pending ? QStringLiteral("SAVEPOINT ") + kSavepoint : QStringLiteral("BEGIN"), {},
                        PgConnection::Mode::Raw);
    } catch (const PgError& e) {
        outcome.status = TApplyOutcome::Failed;
        outcome.error = e;
        outcome.pendingKept = pending;
        return outcome;
    }

    // Undoes what ran since BEGIN or the savepoint; the work pending before it stays.
    const auto undo = [&] {
        if (pending) {
            quietly(connection, QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
            // ROLLBACK TO leaves the savepoint itself standing, so it is released as well.
            quietly(connection, QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
            // Asked of the connection because quietly hides failures: a transaction that is gone
            // or has failed gives false.
            outcome.pendingKept = connection.inTransaction() && !connection.transactionFailed();
        } else {
            try {
                connection.rollback();
            } catch (const PgError&) {
            }
        }
    };

    if (check) {
        bool same = false;
        try {
            same = check(connection);
        } catch (const PgError& e) {
            // failedStatement stays -1, since no statement of the script has run yet.
            outcome.status = TApplyOutcome::Failed;
            outcome.error = e;
            undo();
            return outcome;
        }
        if (!same) {
            outcome.status = TApplyOutcome::Stale;
            undo();
            return outcome;
        }
    }

    // The first refused statement ends the run; undo then takes back those before it as well.
    for (int i = 0; i < plan.statements.size(); ++i) {
        try {
            connection.exec(plan.statements.at(i), {}, PgConnection::Mode::Raw);
        } catch (const PgError& e) {
            outcome.status = TApplyOutcome::Failed;
            outcome.failedStatement = i;
            outcome.error = e;
            undo();
            return outcome;
        }
    }

    // RELEASE folds the script's work into the surrounding transaction, and the commit then makes
    // it permanent together with the earlier work. An error in either step is reported as a failed
    // commit.
    try {
        if (pending)
            connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint, {}, PgConnection::Mode::Raw);
        connection.commit();
        outcome.status = TApplyOutcome::Committed;
    } catch (const PgError& e) {
        outcome.status = TApplyOutcome::Failed;
        outcome.error = e;
        outcome.commitFailed = true;
        // A commit the server refused has ended the transaction; anything else still open is
        // rolled back so that nothing of it can be committed later by surprise.
        if (connection.inTransaction()) {
            try {
                connection.rollback();
            } catch (const PgError&) {
            }
        }
    }
    return outcome;
}

TApplyOutcome ApplyScriptText(PgConnection& connection, const QString& script, bool forceAlone, const TApplyCheck& check)
{
    return RunScript(connection, PlanScript(script, connection.inTransaction(), forceAlone), check);
}
