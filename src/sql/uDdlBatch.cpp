// Batch loaders of the DDL texts.
#include "uDdlBatch.h"

#include "uDdlQueries.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgQuote.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace {

// Handed to the DdlSql builders in place of a single quoted name, so that one query covers each
// name in the :asNames array.
const QString kAnyName = QStringLiteral("any(cast(:asNames as name[]))");

QString col(const TCatalogRow& row, const char* name)
{
    return row.text(QLatin1String(name));
}

// The names as an array literal: one parameter, however many names.
QString arrayLiteral(const QStringList& items)
{
    // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
    // added for the quotes would be doubled as well. The name a"b becomes "a\"b". Quoting each
    // item keeps commas, braces and the word NULL inside a name as plain text. An empty list gives
    // {}.
    QStringList quoted;
    for (QString item : items) {
        item.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        quoted.append(QLatin1Char('"') + item + QLatin1Char('"'));
    }
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}

QList<TCatalogRow> rowsFor(PgConnection& connection, const QString& sql, const QStringList& names)
{
    // With no names there is nothing to match, so the round trip to the server is saved. Callers
    // can therefore pass the keys of an empty result straight on.
    if (names.isEmpty())
        return {};
    return CatalogRows(connection.query(sql, {{QStringLiteral("asNames"), arrayLiteral(names)}}));
}

// Overloaded functions, or triggers of the same name on different tables, repeat a name in the
// list; it is asked for once, at its first place.
QStringList distinctNames(const QList<TDdlObject>& objects)
{
    QStringList out;
    QSet<QString> seen;
    for (const TDdlObject& o : objects)
        if (!seen.contains(o.name)) {
            seen.insert(o.name);
            out.append(o.name);
        }
    return out;
}

// Rows by the value of one column, each group in the order of the query.
QHash<QString, QList<TCatalogRow>> groupBy(const QList<TCatalogRow>& rows, const char* column)
{
    QHash<QString, QList<TCatalogRow>> out;
    for (const TCatalogRow& row : rows)
        out[col(row, column)].append(row);
    return out;
}

// The first row of each name (the queries put the schema's own object first).
QHash<QString, TCatalogRow> firstBy(const QList<TCatalogRow>& rows, const char* column)
{
    QHash<QString, TCatalogRow> out;
    for (const TCatalogRow& row : rows)
        if (!out.contains(col(row, column)))
            out.insert(col(row, column), row);
    return out;
}

// The row of the object's table among the rows of its name; with no table named, the first.
const TCatalogRow* pick(const QList<TCatalogRow>& found, const char* tableColumn, const QString& table)
{
    // The pointer refers into found, so it holds only as long as the caller's list does. It is
    // null when a table is named and no row belongs to it.
    for (const TCatalogRow& row : found)
        if (table.isEmpty() || col(row, tableColumn) == table)
            return &row;
    return nullptr;
}

// Gives exactly one entry per object, in the order given, which loadObjectsDdl relies on when it
// hands the entries out by position. A null from find leaves the entry as not found. The row find
// points to must stay alive until text has run; it is then copied into the entry.
QList<TDdlBatchText> each(const QList<TDdlObject>& objects,
                          const std::function<const TCatalogRow*(const TDdlObject&)>& find,
                          const std::function<QString(const TDdlObject&, const TCatalogRow&)>& text)
{
    QList<TDdlBatchText> out;
    out.reserve(objects.size());
    for (const TDdlObject& o : objects) {
        TDdlBatchText t;
        if (const TCatalogRow* row = find(o)) {
            t.found = true;
            t.row = *row;
            t.text = text(o, *row);
        }
        out.append(t);
    }
    return out;
}

// Where the sequences of those names stand, in the columns of BuildSequenceValuesSql. The
// position lives only in each sequence's own row, so each is read by a small query of its own,
// run by the server for all of them in one statement: a UNION ALL over a thousand sequences
// takes the server seconds to plan, this milliseconds.
const char* const kSequenceValuesSql = R"(
select s.sequence_name, substring(s.x from '<last_value>(-?[0-9]+)</last_value>') as last_value,
  s.increment_by, s.max_value, s.min_value, s.cache_value, s.is_cycled,
  substring(s.x from '<is_called>([a-z]+)</is_called>') = 'true' as is_called, s.start_value
  from (select c.relname as sequence_name, q.seqincrement as increment_by, q.seqmax as max_value,
      q.seqmin as min_value, q.seqcache as cache_value, q.seqcycle as is_cycled, q.seqstart as start_value,
      cast(query_to_xml(format('select last_value, is_called from %I.%I', n.nspname, c.relname), false, true, '')
        as text) as x
    from pg_sequence q join pg_class c on c.oid = q.seqrelid join pg_namespace n on n.oid = c.relnamespace
    where n.nspname = :asSchema and c.relname = any(cast(:asNames as name[]))
    offset 0) s
)";

// Where the readable sequences stand, read in one statement; a sequence the login may not
// read (or one dropped meanwhile) is read alone, so that its text says why as Load in
// Editor's does.
QHash<QString, TSequencePosition> sequencePositions(PgConnection& connection, const QString& schema,
                                                    const QList<TCatalogRow>& sequences)
{
    // By the end this has an entry for each sequence passed in: from the joint statement, or from
    // a read of its own for those collected in alone.
    QHash<QString, TSequencePosition> out;
    QStringList readable;
    QStringList alone;
    for (const TCatalogRow& s : sequences) {
        const QString v = col(s, "can_read");
        if (v == QLatin1String("t") || v == QLatin1String("true"))
            readable.append(col(s, "name"));
        else
            alone.append(col(s, "name"));
    }
    if (!readable.isEmpty()) {
        try {
            for (const TCatalogRow& row : CatalogRows(connection.query(
                     QString::fromUtf8(kSequenceValuesSql),
                     {{QStringLiteral("asSchema"), schema}, {QStringLiteral("asNames"), arrayLiteral(readable)}})))
                out[col(row, "sequence_name")].values.append(row);
            // Dropped since the catalog was read: said so, as when read alone.
            for (const QString& name : readable)
                if (!out.contains(name))
                    alone.append(name);
        } catch (const PgError& e) {
            // 0A000: a server that cannot write XML; the others as Load in Editor.
            if (e.sqlState != QLatin1String("42501") && e.sqlState != QLatin1String("42P01")
                && e.sqlState != QLatin1String("0A000"))
                throw;
            // One sequence that is refused or gone fails the joint statement for all of them, so
            // each is now read by itself. Both containers are emptied first: alone already holds
            // the unreadable ones, and refilling it from the full list would otherwise read those
            // twice.
            out.clear();
            alone.clear();
            for (const TCatalogRow& s : sequences)
                alone.append(col(s, "name"));
        }
    }
    // A sequence that cannot be read still gets an entry, whose unreadReason the sequence branch
    // of loadObjectsDdl passes on.
    for (const QString& name : alone)
        out.insert(name, ReadSequencePosition(connection, schema, name));
    return out;
}

} // namespace

namespace {

// Each known kind takes the same path: read the rows of all distinct names at once, index them by
// name, read any detail rows in a second query, then build one text per object. Whatever the
// branch, texts must end up as long as objects and in the same order. The number of queries so
// depends on the kind and not on how many objects there are, apart from sequences that must be
// read alone.
QList<TDdlBatchText> loadObjectsDdl(PgConnection& connection, const TDdlContext& ctx, const QString& kind,
                                    const QList<TDdlObject>& all)
{
    QList<TDdlObject> objects;
    for (const TDdlObject& o : all)
        if (o.kind == kind)
            objects.append(o);
    // The quoted form goes into the DdlSql query texts. Comparisons with catalog values, and the
    // :asSchema parameter of the sequence query, use the plain ctx.schema().
    const QString schema = quoteLiteral(ctx.schema());
    const QStringList names = distinctNames(objects);
    QList<TDdlBatchText> texts;

    if (kind == QLatin1String("table") || kind == QLatin1String("view")) {
        const bool table = kind == QLatin1String("table");
        const QHash<QString, TCatalogRow> found =
            firstBy(rowsFor(connection, table ? DdlSql::table(schema, kAnyName) : DdlSql::view(schema, kAnyName), names),
                    table ? "tablename" : "view_name");
        QHash<QString, QList<TCatalogRow>> columns;
        // Only the owners found above are asked for. Rows whose owner_schema differs are passed
        // over, so the columns of a namesake in another schema do not mix with this one's.
        for (const TCatalogRow& c : rowsFor(connection, DdlSql::tableColumns(schema, kAnyName, table), found.keys()))
            if (col(c, "owner_schema") == ctx.schema())
                columns[col(c, "owner_name")].append(c);
        QHash<QString, QList<TCatalogRow>> parents;
        if (table)
            parents = groupBy(rowsFor(connection, DdlSql::parentTables(schema, kAnyName), found.keys()), "child_name");
        // The lambda returns an address inside found. That is sound because found is const and
        // outlives the call, so no insertion can move its values.
        texts = each(
            objects, [&](const TDdlObject& o) { return found.contains(o.name) ? &found.find(o.name).value() : nullptr; },
            [&](const TDdlObject& o, const TCatalogRow& row) {
                return table ? DdlTableText(ctx, row, columns.value(o.name), parents.value(o.name))
                             : DdlViewText(ctx, row, columns.value(o.name));
            });
    } else if (kind == QLatin1String("trigger") || kind == QLatin1String("rule") || kind == QLatin1String("check")
               || kind == QLatin1String("foreign_key")) {
        // Names of these four kinds are unique only within a table, so one name may bring several
        // rows. They are all kept in groups, and the object's table picks the right one.
        QString sql;
        const char* nameColumn = "";
        if (kind == QLatin1String("trigger")) {
            sql = DdlSql::trigger(schema, kAnyName);
            nameColumn = "trigger_name";
        } else if (kind == QLatin1String("rule")) {
            sql = DdlSql::rule(schema, kAnyName);
            nameColumn = "rule_name";
        } else if (kind == QLatin1String("check")) {
            sql = DdlSql::tableCheck(schema, kAnyName);
            nameColumn = "check_name";
        } else {
            sql = DdlSql::foreignKey(schema, kAnyName);
            nameColumn = "constraint_name";
        }
        const QHash<QString, QList<TCatalogRow>> found = groupBy(rowsFor(connection, sql, names), nameColumn);
        // Two tables may each have a foreign key of the same name, so the key joins constraint and
        // table name. The separator keeps the pairs "a", "bc" and "ab", "c" from giving the same
        // key.
        QHash<QString, QList<TCatalogRow>> keyColumns;
        if (kind == QLatin1String("foreign_key"))
            for (const TCatalogRow& c : rowsFor(connection, DdlSql::foreignKeyColumns(schema, kAnyName), names))
                keyColumns[col(c, "constraint_name") + QLatin1Char('\x01') + col(c, "table_name")].append(c);
        texts = each(
            objects,
            [&](const TDdlObject& o) -> const TCatalogRow* {
                const auto it = found.find(o.name);
                if (it == found.end())
                    return nullptr;
                const TCatalogRow* row = pick(it.value(), "table_name", o.table);
                // A check a child only inherits is made by its parent's: that is the statement
                // to write (the local ones come first).
                if (row && kind == QLatin1String("check") && col(*row, "is_local") == QLatin1String("f")
                    && col(it.value().first(), "is_local") == QLatin1String("t"))
                    row = &it.value().first();
                return row;
            },
            [&](const TDdlObject&, const TCatalogRow& row) {
                if (kind == QLatin1String("trigger"))
                    return DdlTriggerText(ctx, row);
                if (kind == QLatin1String("rule"))
                    return DdlRuleText(ctx, row);
                if (kind == QLatin1String("check"))
                    return DdlCheckText(ctx, row);
                // Both lists are filled from the same row in each step, so entry i of columns
                // refers to entry i of referenced; the query's order carries through to the
                // statement.
                QStringList columns, referenced;
                for (const TCatalogRow& c : keyColumns.value(col(row, "constraint_name") + QLatin1Char('\x01')
                                                             + col(row, "table_name"))) {
                    columns.append(col(c, "column_name"));
                    referenced.append(col(c, "referenced_name"));
                }
                return DdlForeignKeyText(ctx, row, columns, referenced);
            });
    } else if (kind == QLatin1String("function") || kind == QLatin1String("trigger_function")) {
        // Overloads share a name, so the rows are grouped by it and told apart below by their
        // argument types.
        const QHash<QString, QList<TCatalogRow>> found = groupBy(
            rowsFor(connection,
                    DdlSql::function(schema, kAnyName, connection.serverVersion(), kind == QLatin1String("trigger_function")),
                    names),
            "procedure_name");
        for (const TDdlObject& o : objects) {
            TDdlBatchText t;
            // Both sides are simplified, so differences in spacing between the type oids do not
            // matter: "23  25 " matches "23 25". An empty text matches the overload without
            // arguments.
            const QString wanted = o.argumentTypes.simplified();
            for (const TCatalogRow& row : found.value(o.name)) {
                if (col(row, "argument_types_oids").simplified() != wanted)
                    continue;
                // Should several rows match, their texts are joined in query order, while the
                // entry keeps the first row. This is also why the loop is written out here: each()
                // handles a single row per object.
                if (!t.found)
                    t.row = row;
                t.found = true;
                t.text += DdlFunctionText(ctx, row);
            }
            texts.append(t);
        }
    } else if (kind == QLatin1String("primary_key")) {
        const QHash<QString, TCatalogRow> found = firstBy(rowsFor(connection, DdlSql::primaryKey(schema, kAnyName), names), "pk");
        // The columns are looked up by table instead of by key name. A table has at most one
        // primary key, so its name is enough to identify them.
        QStringList tables;
        for (const TCatalogRow& row : found)
            tables.append(col(row, "tablename"));
        tables.removeDuplicates();
        const QHash<QString, QList<TCatalogRow>> columns =
            groupBy(rowsFor(connection, DdlSql::pkColumns(schema, kAnyName), tables), "table_name");
        texts = each(
            objects, [&](const TDdlObject& o) { return found.contains(o.name) ? &found.find(o.name).value() : nullptr; },
            [&](const TDdlObject&, const TCatalogRow& row) {
                return DdlPrimaryKeyText(ctx, row, columns.value(col(row, "tablename")));
            });
    } else if (kind == QLatin1String("index")) {
        // Index names are unique within a schema, so the first row of a name is enough and no
        // table has to be compared.
        const QHash<QString, TCatalogRow> found =
            firstBy(rowsFor(connection, DdlSql::index(schema, kAnyName), names), "index_name");
        texts = each(
            objects, [&](const TDdlObject& o) { return found.contains(o.name) ? &found.find(o.name).value() : nullptr; },
            [&](const TDdlObject&, const TCatalogRow& row) { return DdlIndexText(ctx, row); });
    } else if (kind == QLatin1String("domain")) {
        const QHash<QString, TCatalogRow> found =
            firstBy(rowsFor(connection, DdlSql::domain(schema, kAnyName), names), "domain_name");
        // The checks are read only for domains that were found. A domain with no check has no
        // group here, and value() then gives the text builder an empty list.
        const QHash<QString, QList<TCatalogRow>> checks =
            groupBy(rowsFor(connection, DdlSql::domainChecks(schema, kAnyName), found.keys()), "domain_name");
        texts = each(
            objects, [&](const TDdlObject& o) { return found.contains(o.name) ? &found.find(o.name).value() : nullptr; },
            [&](const TDdlObject& o, const TCatalogRow& row) { return DdlDomainText(ctx, row, checks.value(o.name)); });
    } else if (kind == QLatin1String("composite_type")) {
        const QHash<QString, TCatalogRow> found =
            firstBy(rowsFor(connection, DdlSql::compType(schema, kAnyName), names), "comp_type");
        // A second query brings the attributes of all found types together; grouping keeps the
        // query's order within each type, and that order becomes the attribute order in the text.
        const QHash<QString, QList<TCatalogRow>> attributes =
            groupBy(rowsFor(connection, DdlSql::compTypeAttrs(schema, kAnyName), found.keys()), "comp_type");
        texts = each(
            objects, [&](const TDdlObject& o) { return found.contains(o.name) ? &found.find(o.name).value() : nullptr; },
            [&](const TDdlObject& o, const TCatalogRow& row) {
                return DdlCompTypeText(ctx, row, attributes.value(o.name));
            });
    } else if (kind == QLatin1String("sequence")) {
        const QHash<QString, TCatalogRow> found =
            firstBy(rowsFor(connection, DdlSql::sequence(schema, kAnyName), names), "name");
        // The catalog rows do not tell how far a sequence has run, so the positions are read
        // separately and in advance, for all found sequences together.
        const QHash<QString, TSequencePosition> positions =
            sequencePositions(connection, ctx.schema(), found.values());
        texts = each(
            objects, [&](const TDdlObject& o) { return found.contains(o.name) ? &found.find(o.name).value() : nullptr; },
            [&](const TDdlObject& o, const TCatalogRow& row) {
                const TSequencePosition position = positions.value(o.name);
                // An unread position does not make the object count as not found: its text is
                // still built, with the reason passed to the builder and also added to the
                // context's notes.
                if (!position.unreadReason.isEmpty())
                    ctx.addNote(position.unreadReason);
                return DdlSequenceText(ctx, row, position.row(), position.unreadReason);
            });
    } else {
        // An unknown kind still needs one empty entry per object, because the loop below takes an
        // entry for each of them.
        for (int i = 0; i < objects.size(); ++i)
            texts.append(TDdlBatchText());
    }

    // Back to the caller's list, objects of other kinds not found.
    QList<TDdlBatchText> out;
    out.reserve(all.size());
    // Advances only on objects of the wanted kind, the same test that filled objects, so it cannot
    // run past the end of texts. For table, view, table with kind "table", the result is texts 0,
    // an empty entry, texts 1.
    int next = 0;
    for (const TDdlObject& o : all)
        out.append(o.kind == kind ? texts.at(next++) : TDdlBatchText());
    return out;
}

} // namespace

QList<TDdlBatchText> LoadObjectsDdl(PgConnection& connection, const TDdlContext& ctx, const QString& kind,
                                    const QList<TDdlObject>& objects)
{
    // Read as the single-object loaders read: names the server prints carry their schema.
    QList<TDdlBatchText> texts;
    // The whole load runs inside the callback, the sequences read one by one included, so that
    // each query and text builder works under the same search path. If it throws, no partial list
    // is returned.
    WithCatalogSearchPath(connection, [&] { texts = loadObjectsDdl(connection, ctx, kind, objects); });
    return texts;
}
