/*
 * Finds out which database object a word stands for. LookupObject has ObjectNameCandidates turn
 * the word into the names it may mean, then runs the query of ObjectLookupSql for one name after
 * another and stops at the first that finds something. Names are compared exactly in SQL, so the
 * handling of case and quotes lies wholly in partCandidates.
 */
#include "uObjectLookup.h"

#include "platform/pg/PgConnection.h"
#include "sql/uFuncoes.h"

namespace {

// The names one part of a word can stand for.
QStringList partCandidates(const QString& part)
{
    const QString p = part.trimmed();
    // The size check keeps a lone quote from passing as both the opening and the closing one; it
    // falls through and yields no name.
    if (p.size() >= 2 && p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"'))) {
        // Quoted text means exactly one name, with its case kept and doubled quotes made single:
        // "a""b" gives a"b.
        QString inner = p.mid(1, p.size() - 2);
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return {inner};
    }
    if (p.isEmpty() || p.contains(QLatin1Char('"')))
        return {};
    // PostgreSQL folds unquoted names to lower case, yet the spelling as written is tried first:
    // Orders gives Orders, then orders, while orders gives just itself.
    QStringList names = {p};
    if (p.toLower() != p)
        names << p.toLower();
    return names;
}

} // namespace

// A qualifier has to stand for the given schema, or there are no candidates at all. With schema
// public, the qualifier Public passes through its lower-case form, but "Public" in quotes does
// not.
QStringList ObjectNameCandidates(const QString& word, const QString& schema)
{
    const QString qualifier = GetSchemaPart(word);
    if (!qualifier.isEmpty() && !partCandidates(qualifier).contains(schema))
        return {};
    return partCandidates(GetObjectPart(word));
}

// Each branch looks for one kind of object, and its number is its rank when several share the
// name: a table (1) wins over an index (8). object_aux holds the owning table for triggers,
// constraints, indexes and rules, and the database for a schema. object_oid is filled for
// functions only, as overloads share a name; among those the lowest oid is returned.
QString ObjectLookupSql()
{
    // Roles, users and schemas are matched without :asschema, since they lie in no schema. Primary
    // key indexes are kept out of branch 8 because branch 6 reports them as constraints, while a
    // unique key is found there as an index. conparentid = 0 passes over foreign keys derived from
    // a parent constraint on partitioned tables.
    return QStringLiteral(
        "select * from ("
        "select 1 as object_order, 'table' as object_type, '' as object_aux, 0::oid as object_oid "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and c.relname = :asobject and c.relkind in ('r', 'p') "
        "union all select 2, 'view', '', 0 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and c.relname = :asobject and c.relkind = 'v' "
        "union all select 3, 'trigger', c.relname, 0 from pg_trigger t join pg_class c on c.oid = t.tgrelid "
        "join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and t.tgname = :asobject and not t.tgisinternal "
        "union all select 4, 'trigger_function', '', p.oid from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
        "where n.nspname = :asschema and p.proname = :asobject and p.prokind = 'f' "
        "and p.prorettype = 'trigger'::regtype "
        "union all select 5, 'function', '', p.oid from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
        "where n.nspname = :asschema and p.proname = :asobject and p.prokind <> 'a' "
        "and p.prorettype <> 'trigger'::regtype "
        "union all select 6, 'primary_key', c.relname, 0 from pg_constraint k join pg_class c on c.oid = k.conrelid "
        "join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and k.conname = :asobject and k.contype = 'p' "
        "union all select 7, 'foreign_key', c.relname, 0 from pg_constraint k join pg_class c on c.oid = k.conrelid "
        "join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and k.conname = :asobject and k.contype = 'f' and k.conparentid = 0 "
        "union all select 8, 'index', c.relname, 0 from pg_index x join pg_class i on i.oid = x.indexrelid "
        "join pg_class c on c.oid = x.indrelid join pg_namespace n on n.oid = i.relnamespace "
        "where n.nspname = :asschema and i.relname = :asobject and not x.indisprimary "
        "union all select 9, 'check', c.relname, 0 from pg_constraint k join pg_class c on c.oid = k.conrelid "
        "join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and k.conname = :asobject and k.contype = 'c' "
        "union all select 10, 'rule', c.relname, 0 from pg_rewrite r join pg_class c on c.oid = r.ev_class "
        "join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and r.rulename = :asobject and r.rulename <> '_RETURN' "
        "union all select 11, 'domain', '', 0 from pg_type t join pg_namespace n on n.oid = t.typnamespace "
        "where n.nspname = :asschema and t.typname = :asobject and t.typtype = 'd' "
        "union all select 12, 'sequence', '', 0 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and c.relname = :asobject and c.relkind = 'S' "
        "union all select 13, 'composite_type', '', 0 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = :asschema and c.relname = :asobject and c.relkind = 'c' "
        "union all select 14, 'role', '', 0 from pg_roles r "
        "where r.rolname = :asobject and not r.rolcanlogin and r.rolname !~ '^pg_' "
        "union all select 15, 'user', '', 0 from pg_roles r where r.rolname = :asobject and r.rolcanlogin "
        "union all select 16, 'schema', current_database(), 0 from pg_namespace n where n.nspname = :asobject"
        ") o order by object_order, object_oid limit 1");
}

std::optional<TFoundObject> LookupObject(PgConnection& connection, const QString& schema, const QString& word)
{
    // The spelling outranks the kind: for Orders, a check named Orders is returned before a table
    // named orders is looked for. With no candidates, no query is run.
    for (const QString& name : ObjectNameCandidates(word, schema)) {
        const PgResult r = connection.query(ObjectLookupSql(), {{QStringLiteral("asschema"), schema},
                                                                {QStringLiteral("asobject"), name}});
        if (r.rowCount() == 0)
            continue;
        TFoundObject found;
        found.type = r.value(0, QStringLiteral("object_type"));
        // The name that matched, which can differ from the word in case, quotes and qualifier.
        found.name = name;
        found.aux = r.value(0, QStringLiteral("object_aux"));
        // An oid is an unsigned 32-bit number, so a signed conversion would fail for the upper
        // half of the range.
        found.oid = r.value(0, QStringLiteral("object_oid")).toUInt();
        return found;
    }
    return std::nullopt;
}
