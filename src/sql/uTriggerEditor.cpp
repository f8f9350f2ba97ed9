/*
 * Carries a trigger between its catalog row, the editor's fields and SQL text. LoadTrigger fills
 * the model, keeps the raw row and marks parts the fields cannot express. BuildTriggerScript
 * compares the edited model with the loaded one and returns either small changes or a drop and
 * create, while BuildTriggerDDL lays the fields over the raw row for the shared DDL writer. The
 * loaded model must stay as it was read, since the old name, table and state come from it. Scripts
 * are returned, not run, and the functions at the end only supply query texts whose parameters the
 * caller binds.
 */
#include "uTriggerEditor.h"

#include "uDdlQueries.h"
#include "uFuncoes.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgResult.h"
#include "platform/pg/PgQuote.h"

const QString TriggerHiddenPartsMessage =
    QStringLiteral("This trigger has parts the editor cannot show; only its name, state and comment can change!");

const QString TriggerNoFunctionMessage = QStringLiteral("Select a trigger function!");

namespace {

// Breaks lines inside the statements; the server reads a lone carriage return as white space.
const QString CR = QStringLiteral("\r");

// The server sends a boolean as "t", but one cast to text as "true". Anything else, an empty value
// included, is false.
bool isTrue(const QString& v)
{
    return v == QLatin1String("t") || v == QLatin1String("true");
}

QString tf(bool b)
{
    return b ? QStringLiteral("t") : QStringLiteral("f");
}

// Name, enabled and description are left out because each has a statement of its own. A difference
// in any field compared here leads to a drop and create.
bool sameDefinition(const TTriggerFields& a, const TTriggerFields& b)
{
    return a.table == b.table && a.before == b.before && a.forEachRow == b.forEachRow && a.onInsert == b.onInsert
           && a.onUpdate == b.onUpdate && a.onDelete == b.onDelete && a.functionSchema == b.functionSchema
           && a.functionName == b.functionName;
}

QString tableOf(const TTriggerFields& m)
{
    return quoteQualified(m.schema, m.table);
}

// Writes only what the fields hold: no arguments, WHEN clause, column list or transition tables. A
// new part added here must also leave the hiddenParts test in LoadTrigger. The wording "execute
// procedure" is accepted by older and newer servers alike.
QString createStatement(const TTriggerFields& m)
{
    RequireName(m.table, NoTableMessage());
    RequireName(m.functionSchema, TriggerNoFunctionMessage);
    RequireName(m.functionName, TriggerNoFunctionMessage);
    return QStringLiteral("create trigger ") + quoteIdent(m.name) + QLatin1Char(' ')
           + (m.before ? QStringLiteral("before ") : QStringLiteral("after ")) + TriggerEventText(m) + CR
           + QStringLiteral(" on ") + tableOf(m) + QStringLiteral(" for ")
           + (m.forEachRow ? QStringLiteral("row") : QStringLiteral("statement")) + CR
           + QStringLiteral("execute procedure ") + quoteQualified(m.functionSchema, m.functionName)
           + QStringLiteral("();") + CR;
}

// The statement that puts the trigger into state to.
QString stateStatement(const TTriggerFields& m, const QString& to)
{
    RequireName(m.table, NoTableMessage());
    QString word;
    // The letters are those of pg_trigger.tgenabled. Any other value, "O" among them, becomes a
    // plain enable, which fires in origin and local sessions but not in replica mode.
    if (to == QLatin1String("D"))
        word = QStringLiteral("disable ");
    else if (to == QLatin1String("A"))
        word = QStringLiteral("enable always ");
    else if (to == QLatin1String("R"))
        word = QStringLiteral("enable replica ");
    else
        word = QStringLiteral("enable ");
    return QStringLiteral("alter table ") + tableOf(m) + CR + word + QStringLiteral("trigger ") + quoteIdent(m.name)
           + QLatin1Char(';') + CR;
}

QString commentStatement(const TTriggerFields& m)
{
    RequireName(m.table, NoTableMessage());
    // Writing null removes the comment on the server, so clearing the box in edit mode deletes it.
    // Text that is not blank is written untrimmed.
    const QString text = m.description.trimmed().isEmpty() ? QStringLiteral("null") : quoteLiteral(m.description);
    return QStringLiteral("comment on trigger ") + quoteIdent(m.name) + QStringLiteral(" on ") + tableOf(m) + CR
           + QStringLiteral("  is ") + text + QLatin1Char(';') + CR;
}

// The state the inputs ask for: Enabled keeps an ALWAYS or REPLICA trigger as it was.
QString wantedState(const TTriggerFields& edited, const TTriggerModel& loaded)
{
    if (!edited.enabled)
        return QStringLiteral("D");
    // A trigger loaded as "A" and still ticked stays "A"; one loaded as "D" and then ticked
    // becomes "O", as its earlier firing mode is not known.
    if (loaded.state == QLatin1String("A") || loaded.state == QLatin1String("R"))
        return loaded.state;
    return QStringLiteral("O");
}

} // namespace

// The order is fixed as insert, update, delete: insert and delete ticked give "insert or delete",
// and no tick gives an empty text.
QString TriggerEventText(const TTriggerFields& m)
{
    QStringList events;
    if (m.onInsert)
        events << QStringLiteral("insert");
    if (m.onUpdate)
        events << QStringLiteral("update");
    if (m.onDelete)
        events << QStringLiteral("delete");
    return events.join(QStringLiteral(" or "));
}

TTriggerModel LoadTrigger(PgConnection& connection, const TEditorTarget& target)
{
    const PgResult found =
        connection.query(BuildTriggerSql(target.schema), {{QStringLiteral("asTrigger"), target.name}});
    // Tables of one schema can have triggers of the same name, so the target's table decides
    // between the rows. Without a table the first row is taken.
    int pick = -1;
    for (int i = 0; i < found.rowCount() && pick < 0; ++i)
        if (target.table.isEmpty() || found.value(i, QStringLiteral("table_name")) == target.table)
            pick = i;
    if (pick < 0)
        throw TObjectNotFound();
    const auto value = [&found, pick](const char* column) { return found.value(pick, QLatin1String(column)); };

    TTriggerModel m;
    // The whole row is kept because BuildTriggerDDL needs columns that have no field of their own,
    // such as the arguments.
    for (const QString& column : found.columnNames())
        m.catalog.insert(column, found.value(pick, column));
    m.schema = target.schema;
    m.name = value("trigger_name");
    m.table = value("table_name");
    m.description = value("description");
    m.functionSchema = value("schema_function");
    m.functionName = value("function_name");
    m.state = value("enabled").trimmed();
    m.enabled = IsTriggerEnabled(m.state);
    // An INSTEAD OF trigger gives false here, just as an AFTER trigger does. The hiddenParts test
    // below tells them apart.
    m.before = value("trigger_timing") == QLatin1String("before");
    m.forEachRow = value("for_each") == QLatin1String("row");
    m.onInsert = isTrue(value("on_insert"));
    m.onUpdate = isTrue(value("on_update"));
    m.onDelete = isTrue(value("on_delete"));
    // True for whatever createStatement could not write back: arguments, a WHEN clause, update
    // columns, truncate, INSTEAD OF, transition tables or a constraint trigger. Re-creating such a
    // trigger from the fields would lose that part.
    m.hiddenParts = value("argument_count").toInt() > 0 || !TriggerWhenClause(value("trigger_definition")).isEmpty()
                    || !value("update_columns").isEmpty() || isTrue(value("on_truncate"))
                    || value("trigger_timing") == QLatin1String("instead of") || !value("old_table").isEmpty()
                    || !value("new_table").isEmpty() || isTrue(value("is_constraint"));
    // pg_trigger has tgparentid only from server 13 on, so the query would fail on an older one.
    // It is also skipped when the trigger is already marked.
    if (!m.hiddenParts && connection.serverVersion() >= 130000) {
        // A partition's copy of its parent's trigger follows the parent: it cannot be re-created.
        const PgResult clone = connection.query(
            QStringLiteral("select t.tgparentid <> 0 as cloned from pg_trigger t"
                           " join pg_class c on c.oid = t.tgrelid join pg_namespace n on n.oid = c.relnamespace"
                           " where n.nspname = :asschema and c.relname = :astable and t.tgname = :astrigger"),
            {{QStringLiteral("asschema"), m.schema},
             {QStringLiteral("astable"), m.table},
             {QStringLiteral("astrigger"), m.name}});
        m.hiddenParts = clone.rowCount() > 0 && isTrue(clone.value(0, QStringLiteral("cloned")));
    }
    return m;
}

QStringList BuildTriggerScript(const TTriggerModel& edited, const TTriggerModel& loaded, int mode)
{
    QStringList list;
    // New mode never reads loaded. The create comes first because the statements after it name the
    // trigger.
    if (mode == EditorModeNew) {
        list << createStatement(edited);
        if (!edited.enabled)
            list << QStringLiteral("alter table ") + tableOf(edited) + CR + QStringLiteral("disable trigger ")
                        + quoteIdent(edited.name) + QLatin1Char(';') + CR;
        if (!edited.description.trimmed().isEmpty())
            list << commentStatement(edited);
        return list;
    }
    // This branch also covers a new name, state or comment made in the same edit, so no rename is
    // needed: the create already uses the edited name.
    if (!sameDefinition(edited, loaded)) {
        // Refused before any statement is listed, so the drop is never handed out. Rename, state
        // and comment changes do not come through here and still work.
        if (loaded.hiddenParts)
            throw TCompileRefusal(TriggerHiddenPartsMessage);
        // The drop takes name and table from loaded, since that is what the server still holds;
        // the create after it takes the edited ones.
        list << QStringLiteral("drop trigger ") + quoteIdent(loaded.name) + QStringLiteral(" on ") + tableOf(loaded)
                    + QLatin1Char(';') + CR;
        list << createStatement(edited);
        // A trigger comes back enabled and without its comment.
        const QString state = wantedState(edited, loaded);
        if (state != QLatin1String("O"))
            list << stateStatement(edited, state);
        if (!edited.description.trimmed().isEmpty())
            list << commentStatement(edited);
        return list;
    }
    // The rename must come first, because the statements below use the new name. Renaming t1 to t2
    // and disabling it gives the rename, then "disable trigger" for t2.
    if (edited.name != loaded.name)
        list << TriggerRenameStatement(loaded, loaded.schema, edited.name);
    // The ticks are compared, not the states, so an ALWAYS or REPLICA trigger left enabled gets no
    // statement.
    if (edited.enabled != loaded.enabled)
        list << stateStatement(edited, wantedState(edited, loaded));
    // A change only in leading or trailing blanks writes nothing.
    if (edited.description.trimmed() != loaded.description.trimmed())
        list << commentStatement(edited);
    return list;
}

QString TriggerRenameStatement(const TTriggerFields& loaded, const QString& schema, const QString& newName)
{
    return QStringLiteral("alter trigger ") + quoteIdent(loaded.name) + QStringLiteral(" on ")
           + quoteQualified(schema, loaded.table) + CR + QStringLiteral("   rename to ") + quoteIdent(newName)
           + QLatin1Char(';') + CR;
}

QString BuildTriggerDDL(const TTriggerModel& m)
{
    // The DDL page writes the trigger as Load in Editor writes its catalog row, with what the
    // inputs say in place of the loaded values.
    TCatalogRow row = m.catalog;
    // The parts a trigger keeps from its catalog row (its INSTEAD OF timing among them).
    const bool keepsParts = m.hiddenParts && !row.isEmpty();
    // An empty row means the model was not loaded from the catalog. The columns without a field
    // are then filled as absent or false, giving the DDL writer a plain trigger.
    if (row.isEmpty()) {
        for (const char* column : {"update_columns", "old_table", "new_table", "constraint_table_schema",
                                   "constraint_table", "trigger_definition", "trigger_arguments"})
            row.insert(QLatin1String(column), QString());
        row.insert(QStringLiteral("argument_count"), QStringLiteral("0"));
        for (const char* column : {"on_truncate", "is_constraint", "is_deferrable", "is_deferred"})
            row.insert(QLatin1String(column), QStringLiteral("f"));
    }
    row.insert(QStringLiteral("trigger_name"), m.name);
    row.insert(QStringLiteral("table_schema"), m.schema);
    row.insert(QStringLiteral("table_name"), m.table);
    // An INSTEAD OF trigger has before false and would be written as AFTER, so a trigger with
    // hidden parts keeps its stored timing.
    if (!keepsParts)
        row.insert(QStringLiteral("trigger_timing"), m.before ? QStringLiteral("before") : QStringLiteral("after"));
    row.insert(QStringLiteral("on_insert"), tf(m.onInsert));
    row.insert(QStringLiteral("on_update"), tf(m.onUpdate));
    row.insert(QStringLiteral("on_delete"), tf(m.onDelete));
    row.insert(QStringLiteral("for_each"), m.forEachRow ? QStringLiteral("row") : QStringLiteral("statement"));
    row.insert(QStringLiteral("schema_function"), m.functionSchema);
    row.insert(QStringLiteral("function_name"), m.functionName);
    row.insert(QStringLiteral("description"), m.description);
    // wantedState reads only the state of its second argument, so a model holding just that is
    // enough. State "R" with the box ticked stays "R"; unticked it gives "D".
    TTriggerModel loaded;
    loaded.state = m.state;
    row.insert(QStringLiteral("enabled"), wantedState(m, loaded));
    // The page's statements end with ";", so that the page runs as it stands.
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    return DdlTriggerText(TDdlContext(m.schema, options), row);
}

// pg_tables holds no views, so none are offered.
QString TriggerTablesSql()
{
    return QStringLiteral("select tablename from pg_tables where schemaname = :asschema"
                          " and tablename not in ('xx_source_control', 'xx_source_control_hist') order by tablename");
}

// Requiring the return type trigger also leaves out event trigger functions, which return
// event_trigger. The prokind column exists from server 11 on.
QString TriggerFunctionNamesSql()
{
    return QStringLiteral("select distinct p.proname as function_name from pg_proc p"
                          " join pg_namespace n on n.oid = p.pronamespace"
                          " where n.nspname = :asschema and p.prokind <> 'a' and p.prorettype = 'trigger'::regtype"
                          " order by 1");
}

// The escaped underscore matches literally, so pg_catalog is left out but a schema named pgdata
// stays. A schema backup_sales is hidden while sales exists and listed when it does not.
QString TriggerSchemasSql()
{
    return QStringLiteral("select n.nspname as schema_name from pg_namespace n"
                          " where n.nspname <> 'information_schema' and n.nspname not like 'pg\\_%'"
                          " and not exists (select 1 from pg_namespace o where n.nspname = 'backup_' || o.nspname)"
                          " order by 1");
}

// Returns at most one row: should several functions match, the one with the lowest oid is taken.
QString TriggerFunctionBodySql()
{
    return QStringLiteral("select p.prosrc as body from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
                          " where n.nspname = :asschema and p.proname = :asfunction"
                          " and p.prorettype = 'trigger'::regtype order by p.oid limit 1");
}

// Gives one row for the trigger's table and one for its function, which may live in another
// schema. The same three parameters serve both halves.
QString TriggerDependOnSql()
{
    return QStringLiteral(
        "select 'table' as object_type, n.nspname as schema_name, c.relname as object_name"
        " from pg_trigger t join pg_class c on c.oid = t.tgrelid join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname = :asschema and c.relname = :astable and t.tgname = :astrigger"
        " union all "
        "select 'trigger_function', fn.nspname, p.proname"
        " from pg_trigger t join pg_class c on c.oid = t.tgrelid join pg_namespace n on n.oid = c.relnamespace"
        " join pg_proc p on p.oid = t.tgfoid join pg_namespace fn on fn.oid = p.pronamespace"
        " where n.nspname = :asschema and c.relname = :astable and t.tgname = :astrigger");
}
