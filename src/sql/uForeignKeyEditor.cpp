/*
 * Reads a foreign key from the catalog into a model and turns an edited model back into PostgreSQL
 * statements. LoadForeignKey fills the model; BuildForeignKeyScript compares the edited copy with
 * the loaded one and returns the statements in the order they must run. The script and
 * BuildForeignKeyDDL share one add statement and differ only in its line break. What "rename
 * constraint" and "alter constraint" can change is done in place, the rest by drop and add. The
 * connection is used for loading alone; building only produces text.
 */
#include "uForeignKeyEditor.h"

#include "uCheckEditor.h"
#include "uDdlQueries.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

namespace {

QString tableOf(const TForeignKeyModel& m)
{
    return quoteQualified(m.schema, m.table);
}

// The deferrability clause: "deferrable initially deferred" or "not deferrable".
QString deferrability(const TForeignKeyModel& m)
{
    return m.deferrable ? QStringLiteral("deferrable initially ") + m.checkTime : QStringLiteral("not deferrable");
}

// The check time counts only while both keys are deferrable, because deferrability() does not
// write it otherwise. Without that, changing it on a "not deferrable" key would add a statement
// that alters nothing.
bool sameDeferrability(const TForeignKeyModel& a, const TForeignKeyModel& b)
{
    return a.deferrable == b.deferrable && (!a.deferrable || a.checkTime == b.checkTime);
}

QString addStatement(const TForeignKeyModel& m, const QString& br)
{
    // All values go into one arg call, which replaces in a single pass, so a "%1" inside a name is
    // not taken for a marker. An empty refSchema means the key's own schema.
    QString text = QStringLiteral("alter table %1 add constraint %2 %6foreign key (%3) references %4 (%5) %6")
                       .arg(tableOf(m), quoteIdent(m.name), quoteIdentList(m.columns),
                            quoteQualified(m.refSchema.isEmpty() ? m.schema : m.refSchema, m.refTable),
                            quoteIdentList(m.refColumns), br);
    if (m.matchType == QLatin1String("full"))
        text += QStringLiteral(" match full") + br;
    // "set null" with "(a, b)" gives "on delete set null (a, b) "; without columns only the action
    // is written.
    text += QStringLiteral("   on delete ") + m.onDelete
            + (m.deleteSetColumns.isEmpty() ? QString() : QLatin1Char(' ') + m.deleteSetColumns) + QLatin1Char(' ') + br;
    text += QStringLiteral("   on update ") + m.onUpdate + QLatin1Char(' ') + br;
    // NOT VALID spares the server the check of existing rows, so a key loaded that way can be
    // added again even if old rows break it.
    text += deferrability(m) + (m.notValid ? QStringLiteral(" not valid") : QString()) + QStringLiteral("; ");
    return text;
}

QString commentStatement(const TForeignKeyModel& m)
{
    // A comment of null removes the stored one, so a blank description clears it.
    const bool blank = m.description.trimmed().isEmpty();
    return QStringLiteral("comment on constraint %1 on %2\r  is %3;\r")
        .arg(quoteIdent(m.name), tableOf(m), blank ? QStringLiteral("null") : quoteLiteral(m.description));
}

} // namespace

TForeignKeyModel LoadForeignKey(PgConnection& connection, const TEditorTarget& target)
{
    const PgResult r = connection.query(BuildForeignKeySql(target.schema), {{QStringLiteral("asFk"), target.name}});
    // Constraint names are unique per table only, so several rows may come back; the first one on
    // the wanted table is taken, or simply the first when no table is named.
    int row = -1;
    for (int k = 0; k < r.rowCount() && row < 0; ++k)
        if (target.table.isEmpty() || r.value(k, QStringLiteral("table_name")) == target.table)
            row = k;
    if (row < 0)
        throw TObjectNotFound();
    auto text = [&](const char* column) { return r.value(row, QString::fromLatin1(column)); };
    TForeignKeyModel m;
    m.schema = target.schema;
    m.name = text("constraint_name");
    m.table = text("table_name");
    m.description = text("description");
    m.refSchema = text("references_schema");
    m.refTable = text("references_table");
    m.onUpdate = text("on_update");
    // "set null (a, b)": the action, then the columns it sets.
    const QString onDelete = text("on_delete");
    // In "set null (a, b)" the " (" is at 8: left(8) gives "set null" and mid(9) gives "(a, b)".
    const int columns = onDelete.indexOf(QLatin1String(" ("));
    m.onDelete = columns < 0 ? onDelete : onDelete.left(columns);
    m.deleteSetColumns = columns < 0 ? QString() : onDelete.mid(columns + 1);
    m.matchType = text("match_type");
    m.deferrable = text("is_deferrable") == QLatin1String("S");
    m.checkTime = text("is_deferred") == QLatin1String("D") ? QStringLiteral("deferred") : QStringLiteral("immediate");
    m.notValid = text("not_valid") == QLatin1String("t");
    m.inheritedFrom = text("inherited_from");
    // The table found is passed, not target.table, which may be empty.
    m.columns = connection.query(BuildFKColumnsSql(target.schema, m.name, m.table)).column();
    m.refColumns = connection.query(BuildFKRefColumnsSql(target.schema, m.name, m.table)).column();
    return m;
}

QStringList BuildForeignKeyScript(const TForeignKeyModel& edited, const TForeignKeyModel& loaded, int mode)
{
    RequireName(edited.table, NoTableMessage());
    RequireName(edited.refTable, QStringLiteral("Select the table the foreign key references!"));
    QStringList list;
    const QString br = QStringLiteral("\r");
    if (mode == EditorModeNew) {
        list << addStatement(edited, br) + br;
        if (!edited.description.trimmed().isEmpty())
            list << commentStatement(edited);
        return list;
    }
    // Name, description and deferrability are left out of this test: they are changed in place
    // further down.
    const bool recreate = edited.columns != loaded.columns || edited.table != loaded.table
                          || edited.refSchema != loaded.refSchema || edited.refTable != loaded.refTable
                          || edited.refColumns != loaded.refColumns || edited.onDelete != loaded.onDelete
                          || edited.onUpdate != loaded.onUpdate || edited.matchType != loaded.matchType;
    const bool renamed = edited.name != loaded.name;
    if ((recreate || renamed) && !loaded.inheritedFrom.isEmpty())
        throw TCompileRefusal(InheritedConstraintMessage(loaded.inheritedFrom));
    if (recreate) {
        TForeignKeyModel made = edited;
        // The columns SET NULL / SET DEFAULT names belong to that action only.
        if (made.onDelete != loaded.onDelete)
            made.deleteSetColumns.clear();
        // The drop uses the loaded table and name, as the server still knows them, and goes first
        // so that an unchanged name is free again.
        list << QStringLiteral("alter table %1\r drop constraint %2;\r").arg(tableOf(loaded), quoteIdent(loaded.name))
             << addStatement(made, br) + br;
        // The old comment went with the dropped key, so it is written even when the description
        // did not change.
        if (!edited.description.trimmed().isEmpty())
            list << commentStatement(edited);
        return list;
    }
    // The rename precedes the other changes because they address the key by its new name.
    if (renamed)
        list << QStringLiteral("alter table %1 rename constraint %2 to %3;\r")
                    .arg(tableOf(loaded), quoteIdent(loaded.name), quoteIdent(edited.name));
    if (!sameDeferrability(edited, loaded))
        list << QStringLiteral("alter table %1 alter constraint %2 %3;\r")
                    .arg(tableOf(edited), quoteIdent(edited.name), deferrability(edited));
    if (edited.description != loaded.description)
        list << commentStatement(edited);
    return list;
}

QString BuildForeignKeyDDL(const TForeignKeyModel& model)
{
    return addStatement(model, QStringLiteral("\n")).trimmed();
}

QString ForeignKeyCommentOn(const TForeignKeyModel& model)
{
    return QStringLiteral("constraint %1 on %2").arg(quoteIdent(model.name), tableOf(model));
}

QStringList LoadPrimaryKeyColumns(PgConnection& connection, const QString& schema, const QString& table)
{
    const PgResult r = connection.query(BuildPKColumnsSql(schema, table));
    QStringList columns;
    // INCLUDE columns are stored in the index but are no part of the key, so they are skipped.
    for (int k = 0; k < r.rowCount(); ++k)
        if (r.value(k, QStringLiteral("included")) != QLatin1String("t"))
            columns << r.value(k, QStringLiteral("column_name"));
    return columns;
}
