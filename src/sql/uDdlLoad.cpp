// Loaders of the DDL texts.
#include "uDdlLoad.h"

#include "uDdlQueries.h"

#include "platform/pg/PgConnection.h"

#include <QSet>

namespace {

// Gives each result the TCatalogRow form that the text writers of uDdlText take, so no loader
// handles the connection's own result type for them.
QList<TCatalogRow> rows(PgConnection& connection, const QString& sql, const PgParams& params = {})
{
    return CatalogRows(connection.query(sql, params));
}

// Binds name as a parameter instead of splicing it into the SQL, so it needs no quoting here.
// parameter is the query's marker without its colon: "asTable" fills :asTable in BuildTableSql.
QList<TCatalogRow> rowsNamed(PgConnection& connection, const QString& sql, const char* parameter, const QString& name)
{
    return rows(connection, sql, {{QLatin1String(parameter), name}});
}

// The row of the wanted table when one is named (and found), else the first.
const TCatalogRow* pick(const QList<TCatalogRow>& found, const char* tableColumn, const QString& table)
{
    // The returned pointer points into found, so the caller has to keep that list alive and
    // unchanged while it uses the row. Null means that the query gave nothing.
    if (found.isEmpty())
        return nullptr;
    // A table that matches no row is not an error: with rows of tables a and b, asking for c falls
    // through to the row of a.
    if (!table.isEmpty())
        for (const TCatalogRow& row : found)
            if (row.text(QLatin1String(tableColumn)) == table)
                return &row;
    return &found.first();
}

// Joins the texts of the overloads that fit argumentTypes. When none fits, or none was asked for,
// it writes every overload of the name, in the order of the query (by oid).
QString routines(PgConnection& connection, const TDdlContext& ctx, const QString& sql, const QString& name,
                 const QString& argumentTypes)
{
    QString out;
    const QList<TCatalogRow> found = rowsNamed(connection, sql, "asFunction", name);
    // Both sides are simplified before they are compared, so extra blanks do not matter: " 23  20
    // " matches the catalog's "23 20". The order of the oids does matter.
    const QString wanted = argumentTypes.simplified();
    bool matched = false;
    for (const TCatalogRow& row : found)
        if (!wanted.isEmpty() && row.text("argument_types_oids").simplified() == wanted) {
            out += DdlFunctionText(ctx, row);
            matched = true;
        }
    // Also reached for an empty argumentTypes, since the loop above skips it. An overload without
    // arguments therefore cannot be picked alone here; it comes with the others.
    if (!matched)
        for (const TCatalogRow& row : found)
            out += DdlFunctionText(ctx, row);
    return out;
}

// The connections inside WithCatalogSearchPath (all on the one thread of the windows).
QSet<const PgConnection*>& onPath()
{
    // The pointers serve only as identities and are never followed. An entry lasts from the
    // setting of the path until restore, so a nested call can tell that the path is already in
    // place.
    static QSet<const PgConnection*> connections;
    return connections;
}

// Declared ahead because LoadObjectDdl calls it before its definition below. The two names differ
// only in the case of the first letter: this one reads on the path it finds, the public one sets
// the path first.
QString loadObjectDdl(PgConnection& connection, const TDdlContext& ctx, const TDdlObject& object);

} // namespace

// Sets the path, marks the connection, runs read and undoes both, on the normal way out as well as
// on an exception.
void WithCatalogSearchPath(PgConnection& connection, const std::function<void()>& read)
{
    if (onPath().contains(&connection) || connection.transactionFailed()) {
        // A failed transaction takes nothing but its rollback: the reads report that themselves.
        read();
        return;
    }
    // Taken before the begin below, as inTransaction() would then no longer tell the two cases
    // apart. restore needs the same answer to undo what was really opened.
    const bool own = !connection.inTransaction();
    // A catalog read neither begins the user's transaction nor tells anyone of its own; inside
    // the user's, the savepoint keeps the setting from outliving the reads.
    if (own)
        connection.exec(QStringLiteral("begin; set local search_path = pg_catalog"), {}, PgConnection::Mode::Catalog);
    else
        connection.exec(QStringLiteral("savepoint korvalde_path; set local search_path = pg_catalog"), {},
                        PgConnection::Mode::Raw);
    // Marked only once the setting has gone through: if the exec above throws, nothing is left in
    // the set and a later call tries again.
    onPath().insert(&connection);
    // Undoing the savepoint (or the own transaction) undoes the setting with it; reads leave
    // nothing else to keep.
    const auto restore = [&] {
        // Removed before the statements below, which can throw. Otherwise a failed restore would
        // leave the connection marked, and later calls would read on the session's own path.
        onPath().remove(&connection);
        // If read itself ended the transaction, the setting and the savepoint went with it, and
        // there is nothing left to roll back.
        if (!connection.inTransaction())
            return;
        if (own)
            connection.exec(QStringLiteral("rollback"), {}, PgConnection::Mode::Catalog);
        else
            connection.exec(QStringLiteral("rollback to savepoint korvalde_path; release savepoint korvalde_path"), {},
                            PgConnection::Mode::Raw);
    };
    try {
        read();
    } catch (...) {
        // A server error while restoring is dropped here, so that the caller gets the error that
        // stopped read and not the one that followed from it.
        try {
            restore();
        } catch (const PgError&) {
        }
        throw;
    }
    // Outside the try block: on the normal way an error of restore reaches the caller, and restore
    // is not run a second time for it.
    restore();
}

QString LoadObjectDdl(PgConnection& connection, const TDdlContext& ctx, const TDdlObject& object)
{
    QString text;
    WithCatalogSearchPath(connection, [&] { text = loadObjectDdl(connection, ctx, object); });
    return text;
}

namespace {

// Chooses the loader by an exact, case-sensitive kind word. object.table is passed on only for
// triggers, foreign keys, checks and rules, and object.argumentTypes only for the two kinds of
// function; for other kinds they are ignored.
QString loadObjectDdl(PgConnection& connection, const TDdlContext& ctx, const TDdlObject& object)
{
    const QString& k = object.kind;
    if (k == QLatin1String("table"))
        return LoadTableDdl(connection, ctx, object.name);
    if (k == QLatin1String("view"))
        return LoadViewDdl(connection, ctx, object.name);
    if (k == QLatin1String("trigger"))
        return LoadTriggerDdl(connection, ctx, object.name, object.table);
    if (k == QLatin1String("trigger_function"))
        return LoadTriggerFunctionDdl(connection, ctx, object.name, object.argumentTypes);
    if (k == QLatin1String("function"))
        return LoadFunctionDdl(connection, ctx, object.name, object.argumentTypes);
    if (k == QLatin1String("primary_key"))
        return LoadPrimaryKeyDdl(connection, ctx, object.name);
    if (k == QLatin1String("foreign_key"))
        return LoadForeignKeyDdl(connection, ctx, object.name, object.table);
    if (k == QLatin1String("index"))
        return LoadIndexDdl(connection, ctx, object.name);
    if (k == QLatin1String("check"))
        return LoadCheckDdl(connection, ctx, object.name, object.table);
    if (k == QLatin1String("rule"))
        return LoadRuleDdl(connection, ctx, object.name, object.table);
    if (k == QLatin1String("domain"))
        return LoadDomainDdl(connection, ctx, object.name);
    if (k == QLatin1String("sequence"))
        return LoadSequenceDdl(connection, ctx, object.name);
    if (k == QLatin1String("composite_type"))
        return LoadCompTypeDdl(connection, ctx, object.name);
    // The same answer as for a missing object, so a caller cannot tell a misspelt kind from an
    // object that is gone.
    return QString();
}

} // namespace

QString LoadTableDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name)
{
    // The main row is read first, so a missing table costs one query instead of three. The query
    // puts the schema's own table before a temporary one of that name, hence first() below.
    const QList<TCatalogRow> table = rowsNamed(connection, BuildTableSql(ctx.schema()), "asTable", name);
    if (table.isEmpty())
        return QString();
    return DdlTableText(ctx, table.first(), rows(connection, BuildTableColumnsSql(ctx.schema(), name)),
                        rows(connection, BuildParentTablesSql(ctx.schema(), name)));
}

QString LoadViewDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name)
{
    const QList<TCatalogRow> view = rowsNamed(connection, BuildViewSql(ctx.schema()), "asView", name);
    if (view.isEmpty())
        return QString();
    // The column query of tables serves here too, as it accepts relations of kind 'v'.
    return DdlViewText(ctx, view.first(), rows(connection, BuildTableColumnsSql(ctx.schema(), name)));
}

QString LoadTriggerDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name, const QString& table)
{
    const QList<TCatalogRow> found = rowsNamed(connection, BuildTriggerSql(ctx.schema()), "asTrigger", name);
    const TCatalogRow* row = pick(found, "table_name", table);
    return row ? DdlTriggerText(ctx, *row) : QString();
}

QString LoadTriggerFunctionDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name,
                               const QString& argumentTypes)
{
    return routines(connection, ctx, BuildTriggerFunctionSql(ctx.schema(), connection.serverVersion()), name,
                    argumentTypes);
}

QString LoadFunctionDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name,
                        const QString& argumentTypes)
{
    return routines(connection, ctx, BuildFunctionSql(ctx.schema(), connection.serverVersion()), name,
                    argumentTypes);
}

QString LoadPrimaryKeyDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name)
{
    const QList<TCatalogRow> key = rowsNamed(connection, BuildPrimaryKeySql(ctx.schema()), "aspk", name);
    if (key.isEmpty())
        return QString();
    // The columns are found by table, not by key name, so the table has to come from the key's
    // row. That is enough because a table has at most one primary key.
    const QString table = key.first().text("tablename");
    return DdlPrimaryKeyText(ctx, key.first(), rows(connection, BuildPKColumnsSql(ctx.schema(), table)));
}

QString LoadForeignKeyDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name, const QString& table)
{
    const QList<TCatalogRow> found = rowsNamed(connection, BuildForeignKeySql(ctx.schema()), "asFk", name);
    const TCatalogRow* row = pick(found, "table_name", table);
    if (!row)
        return QString();
    // Taken from the chosen row and not from the table argument, which may be empty or match
    // nothing. Both column lists then describe the same constraint as the row, and the nth column
    // pairs with the nth referenced one.
    const QString owner = row->text("table_name");
    const QStringList columns = connection.query(BuildFKColumnsSql(ctx.schema(), name, owner)).column();
    const QStringList referenced = connection.query(BuildFKRefColumnsSql(ctx.schema(), name, owner)).column();
    return DdlForeignKeyText(ctx, *row, columns, referenced);
}

QString LoadIndexDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name)
{
    // The query leaves out the indexes of primary keys, so the name of one gives "" here;
    // LoadPrimaryKeyDdl is the loader for it.
    const QList<TCatalogRow> index = rowsNamed(connection, BuildIndexSql(ctx.schema()), "asIndex", name);
    return index.isEmpty() ? QString() : DdlIndexText(ctx, index.first());
}

QString LoadCheckDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name, const QString& table)
{
    // Read for all tables of the schema, not just the wanted one, as the parent's row may be
    // needed. With a local check on p and the inherited one on c, asking for c picks c's row and
    // the test below then moves to p's.
    const QList<TCatalogRow> found = rowsNamed(connection, BuildTableCheckSql(ctx.schema()), "asCheck", name);
    const TCatalogRow* row = pick(found, "table_name", table);
    // A check a child only inherits is made by its parent's: that is the statement to write
    // (the local ones come first).
    if (row && !row->flag("is_local")
        && found.first().flag("is_local"))
        row = &found.first();
    return row ? DdlCheckText(ctx, *row) : QString();
}

QString LoadRuleDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name, const QString& table)
{
    const QList<TCatalogRow> found = rowsNamed(connection, BuildRuleSql(ctx.schema()), "asRule", name);
    const TCatalogRow* row = pick(found, "table_name", table);
    return row ? DdlRuleText(ctx, *row) : QString();
}

QString LoadDomainDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name)
{
    const QList<TCatalogRow> domain = rowsNamed(connection, BuildDomainSql(ctx.schema()), "asDomain", name);
    if (domain.isEmpty())
        return QString();
    return DdlDomainText(ctx, domain.first(), rowsNamed(connection, BuildDomainChecksSql(ctx.schema()), "asDomain", name));
}

QString LoadSequenceDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name)
{
    const QList<TCatalogRow> sequence = rowsNamed(connection, BuildSequenceSql(ctx.schema()), "asSequence", name);
    if (sequence.isEmpty())
        return QString();
    // Read by a query of its own, since it selects from the sequence itself, which the login may
    // not be allowed to do. The settings in the first row come from the catalog and are written
    // either way.
    const TSequencePosition position = ReadSequencePosition(connection, ctx.schema(), name);
    if (!position.unreadReason.isEmpty())
        ctx.addNote(position.unreadReason);
    // row() points into position, or is null when nothing could be read; in that case unreadReason
    // says why.
    return DdlSequenceText(ctx, sequence.first(), position.row(), position.unreadReason);
}

TSequencePosition ReadSequencePosition(PgConnection& connection, const QString& schema, const QString& name)
{
    TSequencePosition position;
    try {
        position.values = rows(connection, BuildSequenceValuesSql(schema, name));
    } catch (const PgError& e) {
        // Only the login's rights (or a sequence gone meanwhile) are a reason to go on without
        // the position; anything else is the reader's failure.
        if (e.sqlState != QLatin1String("42501") && e.sqlState != QLatin1String("42P01"))
            throw;
        position.unreadReason = e.message;
    }
    // Covers a query that succeeded without a row, and keeps a message the server already gave.
    // After this line an empty values always comes with a reason.
    if (position.values.isEmpty() && position.unreadReason.isEmpty())
        position.unreadReason = QStringLiteral("the sequence no longer exists");
    return position;
}

QString LoadCompTypeDdl(PgConnection& connection, const TDdlContext& ctx, const QString& name)
{
    const QList<TCatalogRow> type = rowsNamed(connection, BuildCompTypeSql(ctx.schema()), "asCompType", name);
    if (type.isEmpty())
        return QString();
    return DdlCompTypeText(ctx, type.first(), rows(connection, BuildCompTypeAttrsSql(ctx.schema(), name)));
}
