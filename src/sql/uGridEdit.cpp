/*
 * Turns edits of result rows into parameterised SQL and runs it. PlanGridEdits traces the result's
 * columns to one table, loaded through LoadGridTable, and leaves a plan whose lists are parallel
 * to the result columns. The update, insert and delete builders read that plan and give an empty
 * statement when it is not editable. WriteGridRow needs the same plan the statement was built
 * with, because it matches the returned values to the result columns by position.
 */
#include "uGridEdit.h"

#include "platform/pg/PgQuote.h"

#include <QSet>

bool TGridTable::hasKey() const
{
    for (const TGridTableColumn& c : columns)
        if (c.key)
            return true;
    return false;
}

// The pointer points into this table's own column list, so it holds only while the table lives and
// the list is unchanged. Null means no column has that number.
const TGridTableColumn* TGridTable::column(int number) const
{
    for (const TGridTableColumn& c : columns)
        if (c.number == number)
            return &c;
    return nullptr;
}

// One row comes back per live column, with the table's own fields repeated in each. An oid that
// matches nothing gives no rows, so the returned table keeps oid 0, which PlanGridEdits tests for.
// Without a primary key the left join leaves indkey null, and coalesce turns that into false. An
// identity column is read-only just when it is "generated always" ('a'); a "by default" one stays
// writable.
TGridTable LoadGridTable(PgConnection& connection, unsigned int oid)
{
    // The key by the table's own primary key index: a partitioned table has one of its own, a
    // view or a table without a key has none.
    static const QString sql = QStringLiteral(
        "select n.nspname, c.relname, c.relkind::text as relkind, a.attnum, a.attname,\n"
        "       format_type(a.atttypid, a.atttypmod) as typname,\n"
        "       coalesce(a.attnum = any(i.indkey::int2[]), false) as iskey,\n"
        "       (a.attgenerated <> '' or a.attidentity = 'a') as readonly\n"
        "  from pg_class c\n"
        "  join pg_namespace n on n.oid = c.relnamespace\n"
        "  join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped\n"
        "  left join pg_index i on i.indrelid = c.oid and i.indisprimary\n"
        " where c.oid = :oid\n"
        " order by a.attnum");
    const PgResult r = connection.query(sql, {{QStringLiteral("oid"), QString::number(oid)}});
    TGridTable table;
    for (int row = 0; row < r.rowCount(); ++row) {
        if (row == 0) {
            table.oid = oid;
            table.schema = r.value(row, QStringLiteral("nspname"));
            table.name = r.value(row, QStringLiteral("relname"));
            const QString kind = r.value(row, QStringLiteral("relkind"));
            table.kind = kind.isEmpty() ? QChar() : kind.at(0);
        }
        TGridTableColumn c;
        c.number = r.value(row, QStringLiteral("attnum")).toInt();
        c.name = r.value(row, QStringLiteral("attname"));
        c.typeName = r.value(row, QStringLiteral("typname"));
        c.key = r.value(row, QStringLiteral("iskey")) == QLatin1String("t");
        c.readOnly = r.value(row, QStringLiteral("readonly")) == QLatin1String("t");
        table.columns << c;
    }
    return table;
}

QString TGridEditPlan::status() const
{
    if (editable)
        return {};
    return QStringLiteral("This result cannot be edited: ") + reason;
}

TGridEditPlan PlanGridEdits(const QList<TGridColumnOrigin>& origins,
                            const std::function<TGridTable(unsigned int)>& loadTable)
{
    TGridEditPlan plan;
    const int n = int(origins.size());
    // Every list gets its full length before the first early return, so even a refused plan can be
    // indexed by result column.
    for (int i = 0; i < n; ++i) {
        plan.names << QString();
        plan.types << QString();
        plan.key << false;
        plan.writable << false;
    }
    QSet<unsigned int> tables;
    for (const TGridColumnOrigin& o : origins)
        if (o.table != 0)
            tables.insert(o.table);
    if (tables.isEmpty()) {
        plan.reason = QLatin1String(GridEditReason::kNoTable);
        return plan;
    }
    if (tables.size() > 1) {
        plan.reason = QLatin1String(GridEditReason::kSeveralTables);
        return plan;
    }
    const TGridTable table = loadTable(*tables.begin());
    if (table.oid == 0) {
        plan.reason = QLatin1String(GridEditReason::kNoTable);
        return plan;
    }
    if (!table.hasKey()) {
        plan.reason = QLatin1String(GridEditReason::kNoKey);
        return plan;
    }
    QSet<int> seen;
    for (int i = 0; i < n; ++i) {
        // Just one table oid is left here, so a nonzero origin means this table. Computed columns,
        // and system columns, whose numbers are not positive and are not loaded, keep an empty
        // name and stay unwritable.
        const TGridTableColumn* c = origins.at(i).table ? table.column(origins.at(i).column) : nullptr;
        if (!c)
            continue;
        // A column shown twice is written and compared through its first copy only.
        if (seen.contains(c->number))
            continue;
        seen.insert(c->number);
        plan.names[i] = c->name;
        plan.types[i] = c->typeName;
        plan.key[i] = c->key;
        plan.writable[i] = !c->readOnly;
    }
    // The whole key must be in the result: with a key of (a, b) and only a shown, a condition on a
    // could match several rows.
    for (const TGridTableColumn& c : table.columns)
        if (c.key && !seen.contains(c.number)) {
            plan.reason = QLatin1String(GridEditReason::kKeyMissing);
            return plan;
        }
    plan.table = quoteQualified(table.schema, table.name);
    plan.editable = true;
    return plan;
}

TGridEditPlan PlanGridEdits(const QList<TGridColumnOrigin>& origins, PgConnection& connection)
{
    return PlanGridEdits(origins, [&connection](unsigned int oid) { return LoadGridTable(connection, oid); });
}

QString GridRowNotWrittenMessage()
{
    return QStringLiteral("No row was written: the row was changed or deleted since it was read.");
}

namespace {

// Null and an empty string are different values here, so changing one to the other counts as an
// edit. Two nulls are equal, and anything else is compared as text.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a.toString() == b.toString();
}

// Appends the value and returns its placeholder, numbered by the new list size: the first value is
// $1. Calls must therefore share one list per statement.
QString mark(PgParams& params, const QVariant& value)
{
    params << PgParam{QString(), value};
    return QStringLiteral("$%1").arg(params.size());
}

// The row as it was read: its key, and every other table column still holding what was read,
// compared as text through the column's own type so that types without an equality operator
// (json, point...) compare too.
QString rowCondition(const TGridEditPlan& plan, const TGridRow& read, PgParams& params)
{
    // A key column uses a plain "=", as a primary key is never null. The others use "is not
    // distinct from", since "= null" would match no row.
    QStringList parts;
    for (int i = 0; i < plan.columnCount(); ++i) {
        if (plan.names.at(i).isEmpty())
            continue;
        const QString name = quoteIdent(plan.names.at(i));
        if (plan.key.at(i))
            parts << name + QStringLiteral(" = ") + mark(params, read.value(i));
        else
            parts << QStringLiteral("%1::text is not distinct from %2::%3::text")
                         .arg(name, mark(params, read.value(i)), plan.types.at(i));
    }
    return parts.join(QStringLiteral(" and "));
}

// Computed columns are returned as null to keep the positions, so value i of the returned row
// belongs to result column i.
QString returningList(const TGridEditPlan& plan)
{
    QStringList names;
    for (int i = 0; i < plan.columnCount(); ++i) {
        if (plan.names.at(i).isEmpty())
            names << QStringLiteral("null");
        else
            names << quoteIdent(plan.names.at(i));
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

// The set values are numbered before those of the condition. For key id 7 and name changed from a
// to b, both in the result, this gives "set name = $1 where id = $2 and name::text is not distinct
// from $3::text::text" with the parameters b, 7, a.
TGridStatement BuildGridUpdate(const TGridEditPlan& plan, const TGridRow& read, const TGridRow& edited)
{
    TGridStatement s;
    if (!plan.editable)
        return s;
    QStringList sets;
    for (int i = 0; i < plan.columnCount(); ++i)
        if (plan.writable.at(i) && !sameValue(read.value(i), edited.value(i)))
            sets << quoteIdent(plan.names.at(i)) + QStringLiteral(" = ") + mark(s.params, edited.value(i));
    if (sets.isEmpty()) {
        s.params.clear();
        return s;
    }
    // The several-argument arg() replaces all places in one pass, so a "%2" inside a column name
    // is left alone.
    s.sql = QStringLiteral("update %1 set %2 where %3 returning %4")
                .arg(plan.table, sets.join(QStringLiteral(", ")), rowCondition(plan, read, s.params),
                     returningList(plan));
    return s;
}

TGridStatement BuildGridInsert(const TGridEditPlan& plan, const TGridRow& values, const QList<bool>& filled)
{
    TGridStatement s;
    if (!plan.editable)
        return s;
    QStringList names;
    QStringList marks;
    // A filled cell holding an invalid value writes an explicit null, while an unfilled one is
    // left out and gets the column's default. Positions past the end of filled count as unfilled.
    for (int i = 0; i < plan.columnCount(); ++i)
        if (plan.writable.at(i) && filled.value(i)) {
            names << quoteIdent(plan.names.at(i));
            marks << mark(s.params, values.value(i));
        }
    // PostgreSQL does not accept empty column and value lists, so a row with nothing filled needs
    // "default values".
    if (names.isEmpty())
        s.sql = QStringLiteral("insert into %1 default values returning %2").arg(plan.table, returningList(plan));
    else
        s.sql = QStringLiteral("insert into %1 (%2) values (%3) returning %4")
                    .arg(plan.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                         returningList(plan));
    return s;
}

TGridStatement BuildGridDelete(const TGridEditPlan& plan, const TGridRow& read)
{
    TGridStatement s;
    if (!plan.editable)
        return s;
    s.sql = QStringLiteral("delete from %1 where %2").arg(plan.table, rowCondition(plan, read, s.params));
    return s;
}

TGridRow WriteGridRow(PgConnection& connection, const TGridEditPlan& plan, const TGridStatement& statement)
{
    if (statement.sql.isEmpty())
        return {};
    const auto raw = [&connection](const char* sql) {
        connection.exec(QString::fromLatin1(sql), {}, PgConnection::Mode::Raw);
    };
    // Read before BEGIN is sent, as it decides the rest: a transaction begun here is rolled back
    // whole, while one already open is only taken back to the savepoint, keeping its earlier work.
    const bool began = !connection.inTransaction();
    if (began)
        raw("BEGIN");
    const auto undo = [&] {
        try {
            if (began) {
                connection.rollback();
            } else {
                raw("ROLLBACK TO SAVEPOINT korvalde_grid_write");
                // Rolling back to a savepoint does not remove it, so it is released as well.
                raw("RELEASE SAVEPOINT korvalde_grid_write");
            }
        } catch (const PgError&) {
            // The statement's own error is the one to report.
        }
    };
    PgResult r;
    try {
        if (!began)
            raw("SAVEPOINT korvalde_grid_write");
        r = connection.exec(statement.sql, statement.params, PgConnection::Mode::Raw);
    } catch (const PgError&) {
        undo();
        // The handler inside undo has already ended, so this rethrows the statement's own error.
        throw;
    }
    // The count is checked before the release or commit, while the write can still be undone. Zero
    // means the condition no longer matched the row.
    if (statement.oneRow && r.affectedRows() != 1) {
        undo();
        PgError e(GridRowNotWrittenMessage());
        e.statement = statement.sql;
        throw e;
    }
    // With auto-commit off, a transaction begun here stays open and later writes join it through
    // savepoints.
    if (!began)
        raw("RELEASE SAVEPOINT korvalde_grid_write");
    else if (connection.autoCommit())
        connection.commit();
    // A delete has no returning clause, so the row stays empty. Nulls become invalid values, the
    // form the builders expect when this row is next passed as the one read.
    TGridRow row;
    if (r.hasRows() && r.rowCount() == 1)
        for (int i = 0; i < plan.columnCount() && i < r.columnCount(); ++i)
            row << (r.isNullValue(0, i) ? QVariant() : QVariant(r.value(0, i)));
    return row;
}
