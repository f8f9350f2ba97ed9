/*
 * Turns the rename of a controlled object into the extra SQL it needs, in two steps: one query
 * reads three yes-or-no facts, and from these a list of statements is put together as text.
 * Nothing is changed on the server here; the caller gets the list. The facts look objects up by
 * the old name, so they must be read before the rename or any of these statements runs. Both steps
 * find control rows by the same backup schema and type word.
 */
#include "uCodeControlRename.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"

namespace {

// Serves only the SQL comment placed above the backup rename. The word stored in the control rows
// comes from ControlledTypeWord, so the two must not be swapped.
QString kindWord(TControlledKind kind)
{
    switch (kind) {
    case TControlledKind::TriggerFunction: return QStringLiteral("TRIGGER FUNCTION");
    case TControlledKind::Function: return QStringLiteral("FUNCTION");
    case TControlledKind::Trigger: return QStringLiteral("TRIGGER");
    case TControlledKind::View: return QStringLiteral("VIEW");
    }
    return {};
}

// The facts' catalog text by kind. Parameters: :schema, :backup, :old, :new, :oid, :table;
// the control table's name is put in quoted.
QString factsSql(TControlledKind kind, const QString& controlTable)
{
    // Both strings are boolean SQL expressions that become columns of the one select at the end.
    QString copy;
    QString shared;
    switch (kind) {
    case TControlledKind::Function:
    case TControlledKind::TriggerFunction:
        // The copy is the overload of the same argument types; the row is shared by the
        // routines of the same kind (trigger functions or not) and name.
        copy = QStringLiteral(
            "exists (select 1 from pg_proc b join pg_namespace bn on bn.oid = b.pronamespace, pg_proc p"
            " where p.oid = :oid and bn.nspname = :backup and b.proname = :old and b.proargtypes = p.proargtypes)");
        // The last condition compares two booleans, so a trigger function f() and an ordinary
        // f(integer) do not count as sharing the name: they have different type words and so
        // separate control rows.
        shared = QStringLiteral(
            "exists (select 1 from pg_proc o join pg_namespace n on n.oid = o.pronamespace, pg_proc p"
            " where p.oid = :oid and n.nspname = :schema and o.proname = :old and o.oid <> p.oid"
            " and (o.prorettype = 'pg_catalog.trigger'::pg_catalog.regtype)"
            " = (p.prorettype = 'pg_catalog.trigger'::pg_catalog.regtype))");
        break;
    case TControlledKind::Trigger:
        // A trigger's name is unique only within its table, so the copy must sit on the table of
        // the same name. Internal triggers, such as those behind foreign keys, are left out.
        copy = QStringLiteral(
            "exists (select 1 from pg_trigger t join pg_class c on c.oid = t.tgrelid"
            " join pg_namespace n on n.oid = c.relnamespace"
            " where n.nspname = :backup and c.relname = :table and t.tgname = :old and not t.tgisinternal)");
        shared = QStringLiteral(
            "exists (select 1 from pg_trigger t join pg_class c on c.oid = t.tgrelid"
            " join pg_namespace n on n.oid = c.relnamespace"
            " where n.nspname = :schema and c.relname <> :table and t.tgname = :old and not t.tgisinternal)");
        break;
    case TControlledKind::View:
        copy = QStringLiteral(
            "exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace"
            " where n.nspname = :backup and c.relname = :old and c.relkind in ('v', 'm'))");
        // A schema cannot hold two relations of one name, so no other view can keep the old one.
        shared = QStringLiteral("false");
        break;
    }
    // The three texts go in with a single arg() call, so a percent sign in one of them is not
    // taken for a place marker. The table name is an identifier and cannot be a bound value.
    return QStringLiteral("select %1 as copy_exists, %2 as old_shared,"
                          " exists (select 1 from %3 where schema_backup = :backup and object_type = :type"
                          " and object_name = :new) as new_has_row")
        .arg(copy, shared, controlTable);
}

} // namespace

// This word is compared with object_type in both the facts query and the statements; changing it
// would leave existing rows unmatched.
QString ControlledTypeWord(TControlledKind kind)
{
    switch (kind) {
    case TControlledKind::TriggerFunction: return QStringLiteral("trigger_function");
    case TControlledKind::Function: return QStringLiteral("function");
    case TControlledKind::Trigger: return QStringLiteral("trigger");
    case TControlledKind::View: return QStringLiteral("view");
    }
    return {};
}

QStringList CodeControlRenameStatements(TControlledKind kind, const QString& schema, const QString& backupSchema,
                                        const QString& oldName, const QString& newName,
                                        const QString& renameInBackup, const TCodeControlRenameFacts& facts)
{
    const QString type = ControlledTypeWord(kind);
    const QString control = quoteQualified(schema, QStringLiteral("xx_source_control"));
    // The condition is left open after "object_name =": each statement adds the quoted old name
    // and the semicolon. It is joined on after arg() has run, so a percent sign in a name stays as
    // it is.
    const QString where = QStringLiteral(" \r where schema_backup = %1 \r   and object_type = %2 \r   and object_name = ")
                              .arg(quoteLiteral(backupSchema), quoteLiteral(type));
    QStringList list;
    if (facts.copyExists)
        list << QStringLiteral("/*UPDATE %1 OF THE CODE CONTROL*/").arg(kindWord(kind)) + QLatin1Char('\r')
                    + renameInBackup;
    // With f(integer) renamed to g while f(text) remains, row f stays and g gets a copy of its
    // holder, date and state. If g has a row already, nothing is added and that row keeps its own
    // state.
    if (facts.oldNameShared) {
        if (!facts.newNameHasRow)
            list << QStringLiteral("insert into %1 \r   (schema_backup, object_name, object_type, checked_user, "
                                   "checked_date, state) \rselect schema_backup, %2, object_type, checked_user, "
                                   "checked_date, state \r  from %1")
                            .arg(control, quoteLiteral(newName))
                        + where + quoteLiteral(oldName) + QStringLiteral("; \r");
        return list;
    }
    // Moving the old row onto a name that has one would give two rows for the same object name, so
    // the old row is deleted and the state of the new name's row stands.
    if (facts.newNameHasRow)
        list << QStringLiteral("delete from %1").arg(control) + where + quoteLiteral(oldName) + QStringLiteral("; \r");
    else
        list << QStringLiteral("update %1 \r   set object_name = %2").arg(control, quoteLiteral(newName)) + where
                    + quoteLiteral(oldName) + QStringLiteral("; \r");
    // Reached only when nothing keeps the old name; the history moves whether the control row was
    // updated or deleted.
    list << QStringLiteral("update %1 \r   set object_name = %2 \r where object_name = %3 \r"
                           "   and object_type = %4 \r   and schema_backup = %5; \r")
                .arg(quoteQualified(schema, QStringLiteral("xx_source_control_hist")), quoteLiteral(newName),
                     quoteLiteral(oldName), quoteLiteral(type), quoteLiteral(backupSchema));
    return list;
}

TCodeControlRenameFacts ReadCodeControlRenameFacts(PgConnection& connection, TControlledKind kind,
                                                   const QString& schema, const QString& backupSchema,
                                                   const QString& oldName, const QString& newName, quint32 oid,
                                                   const QString& table)
{
    // One parameter list serves all kinds, though each text uses only some of it: the view's, for
    // example, mentions neither :oid nor :table.
    const PgResult r = connection.query(
        factsSql(kind, quoteQualified(schema, QStringLiteral("xx_source_control"))),
        {{QStringLiteral("schema"), schema},
         {QStringLiteral("backup"), backupSchema},
         {QStringLiteral("old"), oldName},
         {QStringLiteral("new"), newName},
         {QStringLiteral("oid"), QString::number(oid)},
         {QStringLiteral("table"), table},
         {QStringLiteral("type"), ControlledTypeWord(kind)}});
    TCodeControlRenameFacts f;
    // Without a row the struct's defaults stand: a copy exists, the old name is not shared and the
    // new name has no row.
    if (r.rowCount() == 0)
        return f;
    // The server writes a boolean as "t" or "f"; anything but "t" counts as false.
    const auto flag = [&r](const char* column) { return r.value(0, QString::fromLatin1(column)) == QLatin1String("t"); };
    f.copyExists = flag("copy_exists");
    f.oldNameShared = flag("old_shared");
    f.newNameHasRow = flag("new_has_row");
    return f;
}
