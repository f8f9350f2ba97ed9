// Check-out, check-in and undo of objects under code control.
#include "uCheckOutSql.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"
#include "sql/uDdlLoad.h"
#include "sql/uDdlQueries.h"
#include "sql/uSourceControl.h"

#include <QSet>

const QString NotCheckedOutByYouMessage = QStringLiteral("The object is not checked out by you!");
const QString NotUnderCodeControlMessage = QStringLiteral("The object is not under code control!");

namespace {

QString control(const QString& schema)
{
    return quoteIdent(schema) + QStringLiteral(".xx_source_control");
}

QString history(const QString& schema)
{
    return quoteIdent(schema) + QStringLiteral(".xx_source_control_hist");
}

// A timestamp column as ISO text, whatever DateStyle the session has.
QString isoColumn(const QString& column, const QString& as)
{
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS') as %2").arg(column, as);
}

PgParams itemParams(const QString& schema, const TCheckItem& item)
{
    return {{QStringLiteral("b"), CodeControlBackupSchema(schema)},
            {QStringLiteral("type"), item.type},
            {QStringLiteral("name"), item.name}};
}

PgResult run(PgConnection& c, const QString& sql, const PgParams& params = {})
{
    return c.exec(sql, params, PgConnection::Mode::Raw);
}

QList<TCatalogRow> rowsNamed(PgConnection& c, const QString& sql, const char* parameter, const QString& name)
{
    return CatalogRows(c.query(sql, {{QLatin1String(parameter), name}}));
}

// Texts of one schema's objects written for another: only the objects' own names move.
TDdlContext movedContext(const QString& from, const QString& to)
{
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    options.schemaName = to;
    options.ownNameOnly = true;
    return TDdlContext(from, options);
}

QList<TCatalogRow> routineRows(PgConnection& c, const QString& schema, const TCheckItem& item)
{
    const QString sql = item.type == QLatin1String("trigger_function")
                            ? BuildTriggerFunctionSql(schema, c.serverVersion())
                            : BuildFunctionSql(schema, c.serverVersion());
    return rowsNamed(c, sql, "asFunction", item.name);
}

QString routineSignature(const QString& schema, const TCatalogRow& row)
{
    return quoteQualified(schema, row.text(QStringLiteral("procedure_name"))) + QLatin1Char('(')
           + row.text(QStringLiteral("identity_arguments")) + QLatin1Char(')');
}

QSet<QString> identities(const QList<TCatalogRow>& rows)
{
    QSet<QString> out;
    for (const TCatalogRow& row : rows)
        out.insert(row.text(QStringLiteral("identity_arguments")));
    return out;
}

// Copies the overloads of `from` into `to`: an overload `to` has and `from` lacks is dropped
// (without cascade: what uses it keeps the server's refusal), the others are created or
// replaced in place, so that what depends on them stays. recreate: drop every overload of `to`
// first, for copies nothing depends on (a changed result type cannot be replaced in place).
void copyRoutines(PgConnection& c, const QString& from, const QString& to, const TCheckItem& item, bool recreate)
{
    const QList<TCatalogRow> source = routineRows(c, from, item);
    const QList<TCatalogRow> target = routineRows(c, to, item);
    const QSet<QString> kept = recreate ? QSet<QString>() : identities(source);
    for (const TCatalogRow& row : target)
        if (!kept.contains(row.text(QStringLiteral("identity_arguments"))))
            run(c, QStringLiteral("drop routine ") + routineSignature(to, row));
    const QSet<QString> remaining = recreate ? QSet<QString>() : identities(target);
    const TDdlContext ctx = movedContext(from, to);
    for (const TCatalogRow& row : source) {
        // A comment removed since comes off too: the text only writes one that is there.
        if (remaining.contains(row.text(QStringLiteral("identity_arguments")))
            && row.text(QStringLiteral("description")).trimmed().isEmpty())
            run(c, QStringLiteral("comment on routine ") + routineSignature(to, row) + QStringLiteral(" is null"));
        run(c, DdlFunctionText(ctx, row));
    }
}

// The relations of the schema that carry a trigger of that name the user made (a partition's
// clone of its parent's trigger comes and goes with the parent's).
QSet<QString> triggerTables(PgConnection& c, const QString& schema, const QString& name)
{
    const QStringList tables =
        c.query(QStringLiteral("select tbl.relname from pg_trigger t join pg_class tbl on tbl.oid = t.tgrelid "
                               "join pg_namespace n on n.oid = tbl.relnamespace "
                               "where n.nspname = :s and t.tgname = :n and not t.tgisinternal "
                               "and not exists (select 1 from pg_depend d where d.classid = 'pg_trigger'::regclass "
                               "and d.objid = t.oid and d.deptype = 'P')"),
                {{QStringLiteral("s"), schema}, {QStringLiteral("n"), name}})
            .column();
    return QSet<QString>(tables.begin(), tables.end());
}

QList<TCatalogRow> triggerRows(PgConnection& c, const QString& schema, const QString& name)
{
    const QSet<QString> tables = triggerTables(c, schema, name);
    QList<TCatalogRow> out;
    for (const TCatalogRow& row : rowsNamed(c, BuildTriggerSql(schema), "asTrigger", name))
        if (tables.contains(row.text(QStringLiteral("table_name"))))
            out << row;
    return out;
}

// The relations of the backup schema, which trigger copies can go on.
QSet<QString> copiedRelations(PgConnection& c, const QString& backup)
{
    const QStringList names =
        c.query(QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                               "where n.nspname = :b and c.relkind in ('r', 'p', 'v')"),
                {{QStringLiteral("b"), backup}})
            .column();
    return QSet<QString>(names.begin(), names.end());
}

void dropTriggers(PgConnection& c, const QString& schema, const QList<TCatalogRow>& rows)
{
    for (const TCatalogRow& row : rows)
        run(c, QStringLiteral("drop trigger %1 on %2")
                   .arg(quoteIdent(row.text(QStringLiteral("trigger_name"))),
                        quoteQualified(schema, row.text(QStringLiteral("table_name")))));
}

void createTriggers(PgConnection& c, const TDdlContext& ctx, const QList<TCatalogRow>& rows)
{
    for (const TCatalogRow& row : rows)
        run(c, DdlTriggerText(ctx, row));
}

bool viewExists(PgConnection& c, const QString& schema, const QString& name)
{
    return !rowsNamed(c, BuildViewSql(schema), "asView", name).isEmpty();
}

QList<TCatalogRow> triggersOn(PgConnection& c, const QString& schema, const QString& table)
{
    QList<TCatalogRow> out;
    const PgResult names = c.query(
        QStringLiteral("select distinct t.tgname from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                       "join pg_namespace n on n.oid = c.relnamespace "
                       "where n.nspname = :s and c.relname = :t and not t.tgisinternal order by 1"),
        {{QStringLiteral("s"), schema}, {QStringLiteral("t"), table}});
    for (const QString& name : names.column())
        for (const TCatalogRow& row : rowsNamed(c, BuildTriggerSql(schema), "asTrigger", name))
            if (row.text(QStringLiteral("table_name")) == table)
                out << row;
    return out;
}

// Why an object cannot be taken, from its row as it is now.
QString refusalOf(PgConnection& c, const QString& schema, TCheckOperation operation, const TCheckItem& item)
{
    const QPair<QString, QString> row = ReadControlRow(c, schema, item.type, item.name);
    if (row.first.isEmpty())
        return NotUnderCodeControlMessage;
    if (operation == TCheckOperation::CheckOut)
        return AlreadyCheckedOutMessage(row.second.trimmed());
    return NotCheckedOutByYouMessage;
}

} // namespace

QString ClaimControlRowSql(const QString& schema)
{
    return QStringLiteral("update %1 set checked_user = :user, checked_date = cast(:date as timestamp), state = 'C' "
                          "where schema_backup = :b and object_type = :type and object_name = :name and state = 'U'")
        .arg(control(schema));
}

QString InsertHistoryRowSql(const QString& schema)
{
    return QStringLiteral("insert into %1 (schema_backup, object_name, object_type, check_out_date, user_check, "
                          "description, state) values (:b, :name, :type, cast(:date as timestamp), :user, "
                          ":description, 'C')")
        .arg(history(schema));
}

QString ReleaseControlRowSql(const QString& schema)
{
    return QStringLiteral("update %1 set checked_user = ' ', checked_date = cast(:date as timestamp), state = 'U' "
                          "where schema_backup = :b and object_type = :type and object_name = :name and state = 'C' "
                          "and checked_user = :user")
        .arg(control(schema));
}

QString CloseHistoryRowSql(const QString& schema, bool withDescription)
{
    return QStringLiteral("update %1 set check_in_date = cast(:date as timestamp), state = 'U'%2 "
                          "where state = 'C' and schema_backup = :b and object_type = :type and object_name = :name "
                          "and user_check = :user")
        .arg(history(schema), withDescription ? QStringLiteral(", description = :description") : QString());
}

QString DeleteHistoryRowSql(const QString& schema)
{
    return QStringLiteral("delete from %1 where state = 'C' and schema_backup = :b and object_type = :type "
                          "and object_name = :name and user_check = :user")
        .arg(history(schema));
}

QString ControlRowSql(const QString& schema)
{
    return QStringLiteral("select state, checked_user from %1 where schema_backup = :b and object_type = :type "
                          "and object_name = :name")
        .arg(control(schema));
}

QString CheckedDateSql(const QString& schema)
{
    return QStringLiteral("select %1 from %2 where schema_backup = :b and object_name = :name and object_type = :type "
                          "and state = 'C'")
        .arg(isoColumn(QStringLiteral("checked_date"), QStringLiteral("checked_date")), control(schema));
}

QString OpenDescriptionSql(const QString& schema)
{
    return QStringLiteral("select description from %1 where schema_backup = :b and object_name = :name "
                          "and object_type = :type and state = 'C' and user_check = :user order by check_out_date desc")
        .arg(history(schema));
}

QString ObjectsCheckedSql(const QString& schema)
{
    return QStringLiteral("select object_type, object_name, %1 from %2 where schema_backup = :b and state = 'C' "
                          "and checked_user = :user order by object_type, object_name")
        .arg(isoColumn(QStringLiteral("checked_date"), QStringLiteral("checked_date")), control(schema));
}

QString ObjectsCheckedCountSql(const QString& schema)
{
    return QStringLiteral("select coalesce(count(*), 0) as qtde from %1 where schema_backup = :b and state = 'C' "
                          "and checked_user = :user")
        .arg(control(schema));
}

QString HistorySql(const QString& schema)
{
    return QStringLiteral("select %1, %2, hist.user_check, hist.description, "
                          "cast(case hist.state when 'U' then 'Unchecked' when 'C' then 'Checked' end as varchar(300)) "
                          "as state from %3 hist where hist.schema_backup = :b and hist.object_type = :astype "
                          "and hist.object_name = :asobject "
                          "order by hist.check_out_date, hist.check_in_date nulls last")
        .arg(isoColumn(QStringLiteral("hist.check_out_date"), QStringLiteral("check_out_date")),
             isoColumn(QStringLiteral("hist.check_in_date"), QStringLiteral("check_in_date")), history(schema));
}

QString CodeControlDateParameter(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString CodeControlDateText(const QString& isoTimestamp)
{
    const QDateTime at = QDateTime::fromString(isoTimestamp.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        return isoTimestamp.trimmed();
    return at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString CheckedDateText(const QString& isoTimestamp, const QDateTime& now)
{
    if (!isoTimestamp.trimmed().isEmpty())
        return CodeControlDateText(isoTimestamp);
    QDateTime minute = now;
    minute.setTime(QTime(now.time().hour(), now.time().minute()));
    return minute.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString AlreadyCheckedOutMessage(const QString& holder)
{
    return QStringLiteral("The object is already checked out by %1!").arg(holder);
}

QStringList FilterByState(PgConnection& connection, const QString& schema, TCheckOperation operation,
                          const QString& type, const QStringList& names, const QString& user)
{
    QStringList kept;
    for (const QString& name : names) {
        if (kept.contains(name))
            continue;
        const QPair<QString, QString> row = ReadControlRow(connection, schema, type, name);
        const bool take = operation == TCheckOperation::CheckOut
                              ? row.first == QLatin1String("U")
                              : row.first == QLatin1String("C") && row.second == user;
        if (take)
            kept << name;
    }
    return kept;
}

QString GetCheckedDate(PgConnection& connection, const QString& schema, const TCheckItem& item)
{
    const PgResult r = connection.query(CheckedDateSql(schema), itemParams(schema, item));
    return r.rowCount() > 0 ? r.value(0, QStringLiteral("checked_date")) : QString();
}

QString GetOpenDescription(PgConnection& connection, const QString& schema, const TCheckItem& item,
                           const QString& user)
{
    PgParams params = itemParams(schema, item);
    params << PgParam{QStringLiteral("user"), user};
    const PgResult r = connection.query(OpenDescriptionSql(schema), params);
    return r.rowCount() > 0 ? r.value(0, QStringLiteral("description")) : QStringLiteral(" ");
}

QList<THeldObject> ObjectsChecked(PgConnection& connection, const QString& schema, const QString& user)
{
    const PgResult r = connection.query(
        ObjectsCheckedSql(schema),
        {{QStringLiteral("b"), CodeControlBackupSchema(schema)}, {QStringLiteral("user"), user}});
    QList<THeldObject> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << THeldObject{{r.value(i, QStringLiteral("object_type")), r.value(i, QStringLiteral("object_name"))},
                           r.value(i, QStringLiteral("checked_date"))};
    return out;
}

int ObjectsCheckedCount(PgConnection& connection, const QString& schema, const QString& user)
{
    return connection
        .query(ObjectsCheckedCountSql(schema),
               {{QStringLiteral("b"), CodeControlBackupSchema(schema)}, {QStringLiteral("user"), user}})
        .value(0, QStringLiteral("qtde"))
        .toInt();
}

QList<THistoryRow> ReadHistory(PgConnection& connection, const QString& schema, const TCheckItem& item)
{
    const PgResult r = connection.query(HistorySql(schema), {{QStringLiteral("b"), CodeControlBackupSchema(schema)},
                                                             {QStringLiteral("astype"), item.type},
                                                             {QStringLiteral("asobject"), item.name}});
    QList<THistoryRow> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << THistoryRow{r.value(i, QStringLiteral("check_out_date")), r.value(i, QStringLiteral("check_in_date")),
                           r.value(i, QStringLiteral("user_check")), r.value(i, QStringLiteral("description")),
                           r.value(i, QStringLiteral("state"))};
    return out;
}

void CopyToBackup(PgConnection& connection, const QString& schema, const TCheckItem& item)
{
    const QString backup = CodeControlBackupSchema(schema);
    if (item.type == QLatin1String("function") || item.type == QLatin1String("trigger_function")) {
        if (routineRows(connection, schema, item).isEmpty())
            return;
        // Nothing in B uses a copy of a function; copies of trigger functions carry the
        // trigger copies and are replaced in place.
        copyRoutines(connection, schema, backup, item, item.type == QLatin1String("function"));
    } else if (item.type == QLatin1String("trigger")) {
        const QList<TCatalogRow> source = triggerRows(connection, schema, item.name);
        if (source.isEmpty())
            return;
        // The copies go on the copies of their tables and call the copies of their functions:
        // what the trigger now names may be newer than the last synchronisation.
        SyncCodeControl(connection, schema, ccTables | ccViews | ccTriggerFunctions);
        // A trigger on a relation that has no copy (a foreign table) has none either.
        const QSet<QString> relations = copiedRelations(connection, backup);
        QList<TCatalogRow> copied;
        for (const TCatalogRow& row : source)
            if (relations.contains(row.text(QStringLiteral("table_name"))))
                copied << row;
        dropTriggers(connection, backup, triggerRows(connection, backup, item.name));
        createTriggers(connection, movedContext(schema, backup), copied);
    } else if (item.type == QLatin1String("view")) {
        const QString text = LoadViewDdl(connection, movedContext(schema, backup), item.name);
        if (text.isEmpty())
            return;
        // Made anew, since its columns may have changed; the trigger copies on it come back
        // as they were checked in.
        const QList<TCatalogRow> triggers = triggersOn(connection, backup, item.name);
        if (viewExists(connection, backup, item.name))
            run(connection, QStringLiteral("drop view ") + quoteQualified(backup, item.name));
        run(connection, text);
        TDdlOptions same;
        same.delimiter = QStringLiteral(";");
        createTriggers(connection, TDdlContext(backup, same), triggers);
    }
}

void RestoreFromBackup(PgConnection& connection, const QString& schema, const TCheckItem& item)
{
    const QString backup = CodeControlBackupSchema(schema);
    const QString missing = QStringLiteral("The backup schema %1 holds no copy of %2!").arg(backup, item.name);
    if (item.type == QLatin1String("function") || item.type == QLatin1String("trigger_function")) {
        if (routineRows(connection, backup, item).isEmpty())
            throw PgError(missing);
        copyRoutines(connection, backup, schema, item, false);
    } else if (item.type == QLatin1String("trigger")) {
        const QList<TCatalogRow> copies = triggerRows(connection, backup, item.name);
        if (copies.isEmpty())
            throw PgError(missing);
        dropTriggers(connection, schema, triggerRows(connection, schema, item.name));
        createTriggers(connection, movedContext(backup, schema), copies);
    } else if (item.type == QLatin1String("view")) {
        const QString text = LoadViewDdl(connection, movedContext(backup, schema), item.name);
        if (text.isEmpty())
            throw PgError(missing);
        // In place, so that what uses the view and its triggers stay; the server refuses a
        // view whose columns changed.
        if (viewExists(connection, schema, item.name))
            run(connection, QStringLiteral("comment on view %1 is null").arg(quoteQualified(schema, item.name)));
        run(connection, text);
    }
}

TCheckOutcome RunCheckOperation(PgConnection& connection, const TCheckRequest& request)
{
    const QString& S = request.schema;
    const QString date = CodeControlDateParameter(request.at);
    TCheckOutcome outcome;
    TCodeControlTransaction tx(connection);
    for (const TCheckItem& item : request.items) {
        PgParams params = itemParams(S, item);
        params << PgParam{QStringLiteral("user"), request.user} << PgParam{QStringLiteral("date"), date};
        const QString first = request.operation == TCheckOperation::CheckOut ? ClaimControlRowSql(S)
                                                                              : ReleaseControlRowSql(S);
        if (run(connection, first, params).affectedRows() == 0) {
            if (request.single) {
                outcome.refusal = refusalOf(connection, S, request.operation, item);
                return outcome; // rolled back: nothing was written
            }
            continue;
        }
        switch (request.operation) {
        case TCheckOperation::CheckOut: {
            PgParams insert = params;
            insert << PgParam{QStringLiteral("description"), request.description};
            run(connection, InsertHistoryRowSql(S), insert);
            break;
        }
        case TCheckOperation::CheckIn: {
            PgParams close = params;
            if (request.writeDescription)
                close << PgParam{QStringLiteral("description"), request.description};
            run(connection, CloseHistoryRowSql(S, request.writeDescription), close);
            CopyToBackup(connection, S, item);
            break;
        }
        case TCheckOperation::UndoCheckOut:
            run(connection, DeleteHistoryRowSql(S), params);
            RestoreFromBackup(connection, S, item);
            break;
        }
        outcome.done << item;
    }
    tx.commit();
    return outcome;
}
