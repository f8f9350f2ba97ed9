/*
 * Answers the catalog questions asked while a key, index, check or trigger is being named or
 * filled in: what can be picked, how many parts a table already has, and which names are occupied.
 * Each catalog function runs one query with the schema and table bound as parameters, so they are
 * compared exactly, case included. DefaultPrimaryKeyName and FreeName use no connection and work
 * only on what they are given, such as a list from TakenPartNames. Nothing is cached, so an answer
 * holds only for the moment of its query.
 */
#include "uTablePickLists.h"

#include "uEditorModel.h"

#include "platform/pg/PgConnection.h"

namespace {

// The statement must use :asschema and :astable and name its count qtde; more carries further
// parameters, such as contype. A result without rows counts as 0.
int countOf(PgConnection& connection, const QString& sql, const QString& schema, const QString& table,
            const PgParams& more = {})
{
    PgParams params{{QStringLiteral("asschema"), schema}, {QStringLiteral("astable"), table}};
    params += more;
    const PgResult r = connection.query(sql, params);
    return r.rowCount() > 0 ? r.value(0, QStringLiteral("qtde")).toInt() : 0;
}

} // namespace

QStringList EditorTableNames(PgConnection& connection, const QString& schema)
{
    return connection
        .query(QStringLiteral("select c.relname as tablename from pg_class c"
                              " join pg_namespace n on n.oid = c.relnamespace"
                              " where c.relkind in ('r', 'p') and n.nspname = :asschema"
                              " and c.relname not in ('xx_source_control', 'xx_source_control_config',"
                              " 'xx_source_control_user')"
                              " order by c.relname"),
               {{QStringLiteral("asschema"), schema}})
        .column();
}

// Positive attnum values leave out system columns such as ctid. A dropped column keeps its row in
// pg_attribute, hence the attisdropped test.
QStringList EditorTableColumns(PgConnection& connection, const QString& schema, const QString& table)
{
    return connection
        .query(QStringLiteral("select a.attname as column_name from pg_attribute a"
                              " join pg_class c on c.oid = a.attrelid"
                              " join pg_namespace n on n.oid = c.relnamespace"
                              " where n.nspname = :asschema and c.relname = :astable"
                              " and a.attnum > 0 and not a.attisdropped"
                              " order by a.attnum"),
               {{QStringLiteral("asschema"), schema}, {QStringLiteral("astable"), table}})
        .column();
}

int CountTableConstraints(PgConnection& connection, const QString& schema, const QString& table, char contype)
{
    return countOf(connection,
                   QStringLiteral("select count(*) as qtde from pg_constraint con"
                                  " join pg_class c on c.oid = con.conrelid"
                                  " join pg_namespace n on n.oid = c.relnamespace"
                                  " where n.nspname = :asschema and c.relname = :astable and con.contype = :contype"),
                   schema, table, {{QStringLiteral("contype"), QString(QLatin1Char(contype))}});
}

// The index behind a unique constraint is counted too, since only indisprimary is tested.
int CountTableIndexes(PgConnection& connection, const QString& schema, const QString& table)
{
    return countOf(connection,
                   QStringLiteral("select count(*) as qtde from pg_index i"
                                  " join pg_class c on c.oid = i.indrelid"
                                  " join pg_namespace n on n.oid = c.relnamespace"
                                  " where n.nspname = :asschema and c.relname = :astable and not i.indisprimary"),
                   schema, table);
}

QString DefaultPrimaryKeyName(const QString& prefix, const QString& table)
{
    // Only the test trims: a prefix of blanks counts as none, any other is used exactly as given.
    if (!prefix.trimmed().isEmpty())
        return prefix + table;
    const QString suffix = QStringLiteral("_pkey");
    QString cut = table;
    // The whole name is measured again after each cut, because the limit is in bytes while chop
    // removes UTF-16 units. A table name of 60 ASCII letters loses two: 58 plus the 5 of "_pkey"
    // makes 63.
    while (!cut.isEmpty() && NameTooLong(cut + suffix)) {
        cut.chop(1);
        // A character outside the first plane is two QChars: never leave half of one.
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
    }
    return cut + suffix;
}

// The union merges duplicates, so a key whose index bears its name appears once.
QStringList TakenPartNames(PgConnection& connection, const QString& schema, const QString& table)
{
    return connection
        .query(QStringLiteral("select c.relname::text as name from pg_class c"
                              " join pg_namespace n on n.oid = c.relnamespace where n.nspname = :asschema"
                              " union select con.conname from pg_constraint con"
                              " join pg_class c on c.oid = con.conrelid join pg_namespace n on n.oid = c.relnamespace"
                              " where n.nspname = :asschema and c.relname = :astable"),
               {{QStringLiteral("asschema"), schema}, {QStringLiteral("astable"), table}})
        .column();
}

// Limited to one table because the server requires trigger names to be unique per table, not per
// schema.
QStringList TakenTriggerNames(PgConnection& connection, const QString& schema, const QString& table)
{
    return connection
        .query(QStringLiteral("select t.tgname as name from pg_trigger t"
                              " join pg_class c on c.oid = t.tgrelid join pg_namespace n on n.oid = c.relnamespace"
                              " where n.nspname = :asschema and c.relname = :astable"),
               {{QStringLiteral("asschema"), schema}, {QStringLiteral("astable"), table}})
        .column();
}

QString FreeName(const QString& base, const QStringList& taken, int first, const QString& separator)
{
    // With first 0 and the base taken, numbering starts at 1, so a 0 is never appended.
    if (first == 0) {
        if (!taken.contains(base))
            return base;
        first = 1;
    }
    // Ends because taken is finite. With base "idx", taken "idx" and "idx1", first 0 and no
    // separator, the result is "idx2".
    for (int n = first;; ++n) {
        const QString name = base + separator + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
}
