// Catalog queries of the DDL texts.
#include "uDdlQueries.h"

#include "platform/pg/PgQuote.h"

namespace {

// The four type_* columns of a type oid and modifier: pg_catalog types keep the server's own
// text; other types are named by schema and name, so that a text can qualify them as it must.
QString typeRefJoin(const QString& typeOid, const QString& typmod, const QString& alias)
{
    // For an array, et is the element type, otherwise the type itself. A pg_catalog type is
    // complete in type_name: numeric(10,2)[] gives that whole text, an empty modifier and is_array
    // 0. For a type vec(3)[] of another schema the parts are split: type_name vec, modifier (3),
    // is_array 1. The modifier is what format_type adds to the text it gives without one. The left
    // join on true keeps the outer row even when no type is found.
    return QStringLiteral(
               " left join lateral (select en.nspname as schema_name,"
               " case when en.nspname = 'pg_catalog' then format_type(tt.oid, %2) else et.typname::text end as type_name,"
               " case when en.nspname = 'pg_catalog' then ''"
               " else substr(format_type(et.oid, %2), length(format_type(et.oid, null)) + 1) end as modifier,"
               " case when en.nspname <> 'pg_catalog' and et.oid <> tt.oid then 1 else 0 end as is_array"
               " from pg_type tt"
               " join pg_type et on et.oid = case when tt.typcategory = 'A' and tt.typelem <> 0 and tt.typlen = -1"
               " then tt.typelem else tt.oid end"
               " join pg_namespace en on en.oid = et.typnamespace"
               " where tt.oid = %1) %3 on true")
        .arg(typeOid, typmod, alias);
}

// The output names are fixed whatever the alias, so columns, attributes and domains all give their
// type under the same four names.
QString typeRefColumns(const QString& alias)
{
    return QStringLiteral("%1.schema_name as type_schema, %1.type_name as type_name, "
                          "%1.modifier as type_modifier, %1.is_array as type_array")
        .arg(alias);
}

// collation_schema and collation_name of a collation that differs from the type's own.
QString collationJoin(const QString& collation, const QString& typeCollation, const QString& alias)
{
    // Gives null columns when the collation is the type's own, so that a text need not name it. A
    // type that takes no collation has oid 0 here, which matches no row of pg_collation either.
    return QStringLiteral(" left join lateral (select cn.nspname as schema_name, co.collname as collation_name"
                          " from pg_collation co join pg_namespace cn on cn.oid = co.collnamespace"
                          " where co.oid = %1 and %1 <> %2) %3 on true")
        .arg(collation, typeCollation, alias);
}

QString collationColumns(const QString& alias)
{
    return QStringLiteral("%1.schema_name as collation_schema, %1.collation_name as collation_name").arg(alias);
}

// The type_* and collation_* columns of a column, attribute or domain, and the joins they need.
struct TypeFragment
{
    // A piece of a select list with no comma at either end; the query that takes it writes the
    // comma before it.
    QString columns;
    // Begins with a blank, so it can directly follow another join. It refers to aliases of the
    // surrounding query and so has to stand after the joins that make them.
    QString joins;
};

// Always uses the aliases ty and cl, so a query can hold this fragment only once and must not use
// those two names for anything else. columns and joins belong together: neither works in a query
// without the other.
TypeFragment typeAndCollation(const QString& typeOid, const QString& typmod, const QString& collation,
                              const QString& typeCollation)
{
    return {typeRefColumns(QStringLiteral("ty")) + QStringLiteral(", ") + collationColumns(QStringLiteral("cl")),
            typeRefJoin(typeOid, typmod, QStringLiteral("ty"))
                + collationJoin(collation, typeCollation, QStringLiteral("cl"))};
}

// Of an attribute a of type t (a column or a composite type's attribute).
TypeFragment attributeType()
{
    // Works only in a query where pg_attribute is a and pg_type is t, both joined before the
    // fragment. Comparing with t.typcollation is what hides a collation that the column simply
    // takes from its type.
    return typeAndCollation(QStringLiteral("a.atttypid"), QStringLiteral("a.atttypmod"), QStringLiteral("a.attcollation"),
                            QStringLiteral("t.typcollation"));
}

// The sequence owned by a column (by serial or OWNED BY, or an identity column's), with the
// column that owns it: its table, attribute and default rows are the aliases owner, column and
// def, made by joins after pg_depend d; condition ties d to the column or to the sequence.
QString ownedSequenceJoin(const QString& owner, const QString& column, const QString& def, const QString& joins,
                          const QString& condition, const QString& alias)
{
    // An oid is unique only within its catalog, hence the tests of classid and refclassid beside
    // those of the ids. An 'i' dependency (identity) sorts before an 'a' one (serial or OWNED BY),
    // and limit 1 keeps a column with several owned sequences from giving several rows. A column
    // without one still gets its row, with nulls in the alias's columns. The extra joins go in
    // after pg_sequence, before the where.
    return QStringLiteral(
               " left join lateral (select d.deptype, s.oid as seq_oid, s.relname as seq_name,"
               " s.relnamespace as seq_namespace, q.seqtypid, q.seqstart, q.seqincrement, q.seqmin, q.seqmax,"
               " q.seqcache, q.seqcycle, %1.relname as table_name, %1.relnamespace as table_namespace,"
               " %2.attname, %2.atttypid, %2.attidentity, %2.attgenerated, %2.attnotnull,"
               " pg_get_expr(%3.adbin, %3.adrelid) as column_default"
               " from pg_depend d"
               " join pg_class s on s.oid = d.objid and s.relkind = 'S'"
               " join pg_sequence q on q.seqrelid = s.oid%4"
               " where d.classid = 'pg_class'::regclass and d.refclassid = 'pg_class'::regclass"
               " and d.deptype in ('a', 'i') and %5"
               " order by d.deptype desc, s.oid limit 1) %6 on true")
        .arg(owner, column, def, joins, condition, alias);
}

// For the sequence c: its owner's rows read by the lateral itself.
QString ownershipJoin(const QString& condition, const QString& alias)
{
    // pg_attrdef is left joined because an owning column need not have a default: an identity
    // column has none, nor does one tied to the sequence by OWNED BY alone. An inner join would
    // lose the owner in those cases.
    return ownedSequenceJoin(QStringLiteral("oc"), QStringLiteral("oa"), QStringLiteral("od"),
                             QStringLiteral(" join pg_class oc on oc.oid = d.refobjid"
                                            " join pg_attribute oa on oa.attrelid = d.refobjid and oa.attnum = d.refobjsubid"
                                            " left join pg_attrdef od on od.adrelid = oa.attrelid and od.adnum = oa.attnum"),
                             condition, alias);
}

// For the column a of the table c whose default ad is joined already: those rows are the
// owner's, not looked up again for every column (the lookups cost about a tenth of reading the
// columns of a thousand tables).
QString columnOwnershipJoin(const QString& alias)
{
    // No joins are passed, because the lateral can see c, a and ad of the outer query. It
    // therefore has to come after the join of ad, as it does in tableColumns.
    return ownedSequenceJoin(QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("ad"), QString(),
                             QStringLiteral("d.refobjid = a.attrelid and d.refobjsubid = a.attnum"), alias);
}

// "serial", "bigserial" or "smallserial" when writing the column as such recreates both the
// column and its sequence: the sequence is the one serial would make (owned by the column,
// of its type, named table_column_seq in the table's schema) and the default is its nextval.
QString serialCase(const QString& x)
{
    // x is the alias of an ownedSequenceJoin. For column id of table t the sequence must be called
    // t_id_seq; one that was renamed, moved to another schema or given another type yields '' and
    // so has to be written out. The default is compared as text: the server prints both the
    // default and the regclass under the same search path, so a schema prefix is on both or on
    // neither. Without an owned sequence the tests are null and the else gives '' too.
    return QStringLiteral(
               "case when %1.deptype = 'a' and %1.attidentity = '' and %1.attgenerated = '' and %1.attnotnull"
               " and %1.atttypid in (20, 21, 23) and %1.seqtypid = %1.atttypid"
               " and %1.seq_namespace = %1.table_namespace"
               " and %1.seq_name = %1.table_name || '_' || %1.attname || '_seq'"
               " and %1.column_default = 'nextval(' || quote_literal(%1.seq_oid::regclass::text) || '::regclass)'"
               " then case %1.atttypid when 21 then 'smallserial' when 23 then 'serial' else 'bigserial' end"
               " else '' end")
        .arg(x);
}

// The condition of a check as the server writes it, without the leading "CHECK ".
QString checkCondition(const QString& constraint)
{
    // "CHECK ((a > 0)) NOT VALID" becomes "((a > 0)) NOT VALID": words after the condition stay in
    // the text. The ^ limits the cut to the start, so the same word inside a literal of the
    // condition is kept.
    return QStringLiteral("regexp_replace(pg_get_constraintdef(%1.oid), '^CHECK ', '')").arg(constraint);
}

// Expects pg_proc under the alias p.
QString volatilityCase()
{
    return QStringLiteral("case p.provolatile when 'v' then 'volatile' when 's' then 'stable' "
                          "when 'i' then 'immutable' end");
}

// Turns the one-letter action code of a foreign key into the words of the clause, for ON UPDATE
// and ON DELETE alike. A letter outside the five gives null.
QString actionCase(const QString& column, bool capitalNoAction = false)
{
    return QStringLiteral("case %1 when 'a' then '%2' when 'r' then 'restrict' when 'c' then 'cascade' "
                          "when 'n' then 'set null' when 'd' then 'set default' end")
        .arg(column, capitalNoAction ? QStringLiteral("No Action") : QStringLiteral("no action"));
}

// The column list of ON DELETE SET NULL / SET DEFAULT when the key names one (from 15 on), as
// the server writes it: "(a, b)", else null. Read from the server's text, which every version
// has; the greedy start takes the last match, the clause itself, never a name that looks like it.
QString deleteSetColumns(const QString& constraint)
{
    // "... ON DELETE SET NULL (b)" gives "(b)", and the clause without a list gives null. The list
    // is matched name by name, with quoted names taken whole, so a parenthesis or a doubled quote
    // inside a quoted name does not end it early. The outer pair is the only capturing group,
    // since substring returns the first one; the inner groups have to stay (?:...).
    return QStringLiteral("substring(pg_get_constraintdef(%1.oid) from "
                          "'.* ON DELETE SET (?:NULL|DEFAULT) (\\((?:[^)\"]|\"(?:[^\"]|\"\")*\")*\\))')")
        .arg(constraint);
}

// The table of the partitioned index an index is attached to (quoted, qualified), or null.
QString attachedIndexParent(const QString& index)
{
    // pg_inherits records the attachment of indexes as well as of tables. An index that is
    // attached to nothing has no row there, which makes the subquery null. The limit keeps it to
    // the single value a select list allows.
    return QStringLiteral("(select quote_ident(pn.nspname) || '.' || quote_ident(pt.relname) from pg_inherits h"
                          " join pg_index pi on pi.indexrelid = h.inhparent"
                          " join pg_class pt on pt.oid = pi.indrelid join pg_namespace pn on pn.oid = pt.relnamespace"
                          " where h.inhrelid = %1.oid limit 1)")
        .arg(index);
}

// The foreign keys that reference a key through its index: "name on schema.table", joined by
// ", ", or null. A partition's copies of a key are left out: dropping their parent drops them.
QString referencingKeys(const QString& index)
{
    // pg_constraint has no index on conindid: the keys are found through their dependency on
    // the index, so that listing a thousand keys does not read pg_constraint a thousand times.
    return QStringLiteral("(select string_agg(quote_ident(fk.conname) || ' on ' || quote_ident(fn.nspname) || '.'"
                          " || quote_ident(ft.relname), ', ' order by fn.nspname, ft.relname, fk.conname)"
                          " from pg_constraint fk join pg_class ft on ft.oid = fk.conrelid"
                          " join pg_namespace fn on fn.oid = ft.relnamespace"
                          " where fk.oid in (select kd.objid from pg_depend kd where kd.refclassid = 'pg_class'::regclass"
                          " and kd.refobjid = %1.oid and kd.classid = 'pg_constraint'::regclass)"
                          " and fk.contype = 'f' and fk.conindid = %1.oid and fk.conparentid = 0)")
        .arg(index);
}

} // namespace

namespace DdlSql {

// schemaExpr and nameExpr, here and in the other functions of DdlSql, are SQL expressions that go
// into the query as they stand: a quoted literal or a parameter marker. A raw name must never be
// passed, as nothing quotes it on the way.
QString domain(const QString& schemaExpr, const QString& nameExpr)
{
    // A domain can name a collation of its own, so it is compared with that of its base type bt,
    // just as a column's is compared with that of its type.
    const TypeFragment type = typeAndCollation(QStringLiteral("t.typbasetype"), QStringLiteral("t.typtypmod"),
                                               QStringLiteral("t.typcollation"), QStringLiteral("bt.typcollation"));
    // For a domain over an array, data_type is the element type, array is 1 and qtde_array the
    // number of dimensions, at least 1. Over varchar(30), precision holds 30; over numeric(10,2)
    // it holds 10 and numeric_scale 2. tipo_dado keeps the complete type in one text. All the
    // values go in through one arg() call, so a % in a schema name is not taken for a place
    // marker.
    return QStringLiteral(
               "select t.typname as domain_name,"
               " case when nbt.nspname = 'pg_catalog'"
               " then format_type(case when bt.typcategory = 'A' and bt.typelem <> 0 then bt.typelem else bt.oid end, null)"
               " else quote_ident(nbt.nspname) || '.' || quote_ident(case when bt.typcategory = 'A' and bt.typelem <> 0"
               " then (select e.typname from pg_type e where e.oid = bt.typelem) else bt.typname end) end as data_type,"
               " coalesce(information_schema._pg_char_max_length(t.typbasetype, t.typtypmod),"
               " information_schema._pg_numeric_precision(t.typbasetype, t.typtypmod)) as precision,"
               " information_schema._pg_numeric_scale(t.typbasetype, t.typtypmod) as numeric_scale,"
               " case when bt.typcategory = 'A' and bt.typelem <> 0 then 1 else 0 end as array,"
               " t.typnotnull as not_null, t.typdefault as domain_default,"
               " obj_description(t.oid, 'pg_type') as description,"
               " case when bt.typcategory = 'A' and bt.typelem <> 0 then greatest(t.typndims, 1) else 0 end as qtde_array,"
               " format_type(t.typbasetype, t.typtypmod) as tipo_dado, %3"
               " from pg_type t"
               " join pg_namespace nt on nt.oid = t.typnamespace"
               " join pg_type bt on bt.oid = t.typbasetype"
               " join pg_namespace nbt on nbt.oid = bt.typnamespace"
               "%4"
               " where t.typtype = 'd' and nt.nspname = %1 and t.typname = %2")
        .arg(schemaExpr, nameExpr, type.columns, type.joins);
}

// Lists the attributes in their declared order. ordinal_position is the attnum, which keeps a gap
// where an attribute was dropped, so it is an order and not a count.
QString compTypeAttrs(const QString& schemaExpr, const QString& nameExpr)
{
    // not_null reads the other way round from its name: 'NO' means that the attribute refuses
    // null, either by itself or through its domain, and 'YES' that it accepts null. Relation kind
    // 'c' leaves out the columns of tables and views, which are stored in pg_attribute too. The
    // type fragment stands last among the joins because it needs both a and t.
    return QStringLiteral(
               "select a.attnum as ordinal_position, a.attname as attribute_name, c.relname as comp_type,"
               " case when t.typtype = 'd' and nt.nspname = nc.nspname then nc.nspname || '.' || t.typname"
               " else t.typname::text end as data_type,"
               " a.attndims as qtde_array,"
               " case when a.attnotnull or t.typtype = 'd' and t.typnotnull then 'NO' else 'YES' end as not_null,"
               " case when a.attndims = 0 then coalesce("
               "information_schema._pg_char_max_length(information_schema._pg_truetypid(a.*, t.*), information_schema._pg_truetypmod(a.*, t.*)),"
               " information_schema._pg_numeric_precision(information_schema._pg_truetypid(a.*, t.*), information_schema._pg_truetypmod(a.*, t.*)))"
               " when a.atttypmod > 4 then a.atttypmod - 4 end as size,"
               " information_schema._pg_numeric_scale(information_schema._pg_truetypid(a.*, t.*),"
               " information_schema._pg_truetypmod(a.*, t.*)) as numeric_scale,"
               " col_description(c.oid, a.attnum) as attribute_comment, %3"
               " from pg_attribute a"
               " join pg_class c on c.oid = a.attrelid"
               " join pg_namespace nc on nc.oid = c.relnamespace"
               " join pg_type t on t.oid = a.atttypid"
               " join pg_namespace nt on nt.oid = t.typnamespace"
               "%4"
               " where a.attnum > 0 and not a.attisdropped and c.relkind = 'c' and nc.nspname = %1 and c.relname = %2"
               " order by a.attnum")
        .arg(schemaExpr, nameExpr, attributeType().columns, attributeType().joins);
}

// A check name is unique only within its table, so without tableExpr one name can give rows of
// several tables.
QString tableCheck(const QString& schemaExpr, const QString& nameExpr, const QString& tableExpr)
{
    // An empty expression means all tables, and the filter then vanishes from the query instead of
    // comparing with an empty name.
    const QString tableFilter = tableExpr.isEmpty() ? QString() : QStringLiteral(" and c.relname = %1").arg(tableExpr);
    // The order is part of the contract: true sorts above false in a descending order, so a check
    // defined on its own table comes before the merely inherited ones, and LoadCheckDdl relies on
    // that for its first row. inherited_from looks for a check of the same name on the direct
    // parents, takes the first parent by inhseqno, and is null when no parent has one. A check can
    // be local and inherited at once; is_local and inherit_count are therefore separate columns.
    return QStringLiteral(
               "select c.relname as table_name, con.conname as check_name, %3 as condition,"
               " obj_description(con.oid, 'pg_constraint') as check_comment, n.nspname as table_schema,"
               " con.conislocal as is_local, pg_get_expr(con.conbin, con.conrelid, true) as check_expression,"
               " not con.convalidated as not_valid, con.connoinherit as no_inherit,"
               " con.coninhcount as inherit_count,"
               " (select quote_ident(pn.nspname) || '.' || quote_ident(pc.relname) from pg_inherits h"
               " join pg_class pc on pc.oid = h.inhparent join pg_namespace pn on pn.oid = pc.relnamespace"
               " join pg_constraint pcon on pcon.conrelid = pc.oid and pcon.contype = 'c'"
               " and pcon.conname = con.conname"
               " where h.inhrelid = c.oid order by h.inhseqno limit 1) as inherited_from"
               " from pg_constraint con"
               " join pg_class c on c.oid = con.conrelid"
               " join pg_namespace n on n.oid = c.relnamespace"
               " where con.contype = 'c' and n.nspname = %1 and con.conname = %2%4"
               " order by con.conislocal desc, con.coninhcount, c.relname")
        .arg(schemaExpr, nameExpr, checkCondition(QStringLiteral("con")), tableFilter);
}

// One name can belong to keys of several tables. Local keys come first, then table names in order;
// keyColumns sorts in the same way, so both settle on the same key when no table is given.
QString foreignKey(const QString& schemaExpr, const QString& nameExpr)
{
    // on_delete joins the action and its column list: "set null" with "(b)" gives "set null (b)".
    // Joining a blank to a null list gives null, which coalesce turns into '', so a key without a
    // list ends up as plain "set null" and not as null. conparentid is 0 for a key that is no
    // partition's copy, which leaves inherited_from null.
    return QStringLiteral(
               "select c.conname as constraint_name,"
               " case when c.condeferrable then 'S' else 'N' end as is_deferrable,"
               " case when c.condeferred then 'D' else 'I' end as is_deferred,"
               " t.relname as table_name, %3 as on_update, %4 || coalesce(' ' || %5, '') as on_delete,"
               " case c.confmatchtype when 'f' then 'full' when 'p' then 'partial' else 'simple' end as match_type,"
               " t2.relname as references_table, obj_description(c.oid, 'pg_constraint') as description,"
               " n.nspname as table_schema, n2.nspname as references_schema, not c.convalidated as not_valid,"
               " (select quote_ident(pn.nspname) || '.' || quote_ident(pt.relname) from pg_constraint pc"
               " join pg_class pt on pt.oid = pc.conrelid join pg_namespace pn on pn.oid = pt.relnamespace"
               " where pc.oid = c.conparentid) as inherited_from"
               " from pg_constraint c"
               " join pg_class t on t.oid = c.conrelid"
               " join pg_namespace n on n.oid = t.relnamespace"
               " join pg_class t2 on t2.oid = c.confrelid"
               " join pg_namespace n2 on n2.oid = t2.relnamespace"
               " where c.contype = 'f' and n.nspname = %1 and c.conname = %2"
               " order by c.conislocal desc, t.relname")
        .arg(schemaExpr, nameExpr, actionCase(QStringLiteral("c.confupdtype")),
             actionCase(QStringLiteral("c.confdeltype")), deleteSetColumns(QStringLiteral("c")));
}

// referenced chooses the side: false reads conkey on the table that has the key, true reads
// confkey on the table it points to. Everything else is the same for both, so the two lists always
// have the same length and order.
QString keyColumns(const QString& schemaExpr, const QString& nameExpr, const QString& tableExpr, bool referenced)
{
    // Both lists come from the same constraint row, position by position, so the pairs of a
    // multi-column key stay in their real order.
    const QString tableFilter =
        tableExpr.isEmpty() ? QString()
                            : QStringLiteral(" and t.relname = %1").arg(tableExpr);
    // The inner select settles on one constraint before the keys are unfolded; without its limit,
    // keys of the same name on two tables would mix their columns. With conkey {3,1} the
    // ordinality gives attribute 3 position 1 and attribute 1 position 2. Sorting by k.n keeps
    // that order, where sorting by attnum would turn it round.
    return QStringLiteral(
               "select a.attname as column_name, k.n as ordinal_position"
               " from (select c.oid, c.%4 as keys, c.%5 as relid from pg_constraint c"
               " join pg_class t on t.oid = c.conrelid"
               " join pg_namespace n on n.oid = t.relnamespace"
               " where c.contype = 'f' and n.nspname = %1 and c.conname = %2%3"
               " order by c.conislocal desc, t.relname limit 1) fk"
               " cross join lateral unnest(fk.keys) with ordinality k(attnum, n)"
               " join pg_attribute a on a.attrelid = fk.relid and a.attnum = k.attnum"
               " order by k.n")
        .arg(schemaExpr, nameExpr, tableFilter, referenced ? QStringLiteral("confkey") : QStringLiteral("conkey"),
             referenced ? QStringLiteral("confrelid") : QStringLiteral("conrelid"));
}

// triggers chooses between functions that return trigger and all the others. both drops that
// condition, and triggers then has no effect.
QString function(const QString& schemaExpr, const QString& nameExpr, int serverVersion, bool triggers, bool both)
{
    // Decided here and not inside the SQL, because a server below 14 has no column prosqlbody and
    // rejects any query that names it, even in a branch it would not take. The null of type text
    // keeps sql_body in the result for those servers.
    const QString sqlBody = serverVersion >= 140000
                                ? QStringLiteral("case when p.prosqlbody is not null then pg_get_function_sqlbody(p.oid) end")
                                : QStringLiteral("cast(null as text)");
    // t1 is left joined, so its name could be null; coalesce makes each comparison a plain true or
    // false. Without it a row with a null name would fail both conditions and be in neither list.
    QString kind;
    if (!both)
        kind = triggers ? QStringLiteral(" and coalesce(t1.typname, '') = 'trigger'")
                        : QStringLiteral(" and coalesce(t1.typname, '') <> 'trigger'");
    // proallargtypes is null when a function has input arguments only, so arguments then falls
    // back to proargtypes. argument_types_oids is always proargtypes, the input types, which is
    // what tells overloads apart and what routines compares. Aggregates are left out; procedures
    // and window functions are not. A schema that does not exist makes the subselect null, which
    // gives no rows rather than an error. The order by oid keeps the overloads of a name in a
    // steady order.
    return QStringLiteral(
               "select p.proname as procedure_name, p.oid, p.prokind, p.proargmodes, l.lanname as language,"
               " coalesce(p.proallargtypes, p.proargtypes) as arguments, %4 as replace_multiple_call,"
               " t1.typname as return_type, p.prorettype as return_type_oid, p.proargtypes as argument_types_oids, p.proretset,"
               " p.proisstrict as return_null_input, p.prosecdef as execute_with_privilege,"
               " p.prokind = 'a' as proisagg, p.proargnames, p.prosrc as body,"
               " obj_description(p.oid, 'pg_proc') as description,"
               " pg_get_function_arguments(p.oid) as argument_list,"
               " pg_get_function_identity_arguments(p.oid) as identity_arguments,"
               " pg_get_function_result(p.oid) as result_type, quote_ident(l.lanname) as language_name,"
               " p.proleakproof as leakproof, p.proparallel as parallel, p.procost as cost, p.prorows as rows,"
               " p.proconfig as config, p.probin as binary_file, %5 as sql_body"
               " from pg_proc p"
               " left join pg_type t1 on t1.oid = p.prorettype"
               " left join pg_language l on l.oid = p.prolang"
               " where p.pronamespace = (select oid from pg_namespace where nspname = %1)"
               " and p.prokind <> 'a'%3 and p.proname = %2"
               " order by p.oid")
        .arg(schemaExpr, nameExpr, kind, volatilityCase(), sqlBody);
}

// Covers every index but those of primary keys, which primaryKey reads. The index of a unique or
// exclusion constraint is included and brings the constraint's own definition and comment along.
QString index(const QString& schemaExpr, const QString& nameExpr)
{
    // nulls_not_distinct is read by way of to_jsonb, so that a server whose pg_index lacks the
    // column answers false instead of failing. Foreign keys carry the conindid of the index they
    // refer to; the tests of contype and conrelid keep them from repeating the row.
    // has_unshown_parts is true when the other columns do not tell everything: expressions, sort
    // options, a non-default operator class, a collation unlike the column's, an exclusion
    // constraint or another access method. indkey counts from 0 and ordinality from 1, hence k.n -
    // 1.
    return QStringLiteral(
               "select obj_description(c.oid, 'pg_class') as description, pg_get_indexdef(c.oid) as definition,"
               " t.relname, c.relname as index_name, n.nspname as table_schema,"
               " 'CREATE ' || case when i.indisunique then 'UNIQUE ' else '' end || 'INDEX ' || quote_ident(c.relname)"
               " || ' ON ' || case when t.relkind = 'p' then 'ONLY ' else '' end"
               " || quote_ident(n.nspname) || '.' || quote_ident(t.relname) || ' USING ' as index_prefix,"
               " coalesce(con.contype::text, '') as constraint_type,"
               " case when con.oid is not null then pg_get_constraintdef(con.oid) end as constraint_definition,"
               " case when con.oid is not null then obj_description(con.oid, 'pg_constraint') end as constraint_description,"
               " array_to_string(c.reloptions, ',') as index_options, i.indisclustered as is_clustered,"
               " i.indisunique as is_unique, am.amname as index_method,"
               " pg_get_expr(i.indpred, i.indrelid, true) as index_condition,"
               " cast(c.reloptions as varchar[]) as fill_factor,"
               " (select ts.spcname from pg_tablespace ts where ts.oid = c.reltablespace) as index_tablespace,"
               " coalesce(con.condeferrable, false) as is_deferrable, coalesce(con.condeferred, false) as is_deferred,"
               " coalesce((to_jsonb(i) ->> 'indnullsnotdistinct')::boolean, false) as nulls_not_distinct,"
               " i.indisreplident as is_replica_identity, c.relkind = 'I' as is_partitioned,"
               " %3 as inherited_from, %4 as referenced_by,"
               " (i.indexprs is not null or am.amname not in ('btree', 'gin', 'hash', 'gist')"
               " or coalesce(con.contype = 'x', false)"
               " or exists (select from unnest(i.indoption::int2[]) o where o <> 0)"
               " or exists (select from unnest(i.indclass::oid[]) oc join pg_opclass op on op.oid = oc"
               " where not op.opcdefault)"
               " or exists (select from unnest(i.indcollation::oid[]) with ordinality k(coll, n)"
               " join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[k.n - 1]"
               " where k.coll <> 0 and k.coll <> a.attcollation)) as has_unshown_parts"
               " from pg_class c"
               " join pg_namespace n on n.oid = c.relnamespace"
               " join pg_index i on i.indexrelid = c.oid"
               " join pg_class t on t.oid = i.indrelid"
               " join pg_am am on am.oid = c.relam"
               " left join pg_constraint con on con.conindid = c.oid and con.conrelid = t.oid"
               " and con.contype in ('u', 'x')"
               " where c.relkind in ('i', 'I') and not i.indisprimary and n.nspname = %1 and c.relname = %2"
               " order by c.relname")
        .arg(schemaExpr, nameExpr, attachedIndexParent(QStringLiteral("c")), referencingKeys(QStringLiteral("c")));
}

// A primary key is found by the name of its index, which is also the name the key goes by.
QString primaryKey(const QString& schemaExpr, const QString& nameExpr)
{
    // pg_index leads the query, with the constraint left joined only for its comment and its
    // deferrable settings. A reltablespace of 0, meaning the database's default, matches no
    // tablespace and gives null. The comments on the index and on the constraint are separate in
    // the catalog, so both are returned.
    return QStringLiteral(
               "select ic.relname as pk, c.relname as tablename, obj_description(ic.oid, 'pg_class') as description,"
               " cast(ic.reloptions as varchar[]) as fill_factor, n.nspname as table_schema,"
               " obj_description(cn.oid, 'pg_constraint') as constraint_description,"
               " cn.condeferrable as is_deferrable, cn.condeferred as is_deferred,"
               " (select ts.spcname from pg_tablespace ts where ts.oid = ic.reltablespace) as index_tablespace,"
               " i.indisclustered as is_clustered, i.indisreplident as is_replica_identity,"
               " ic.relkind = 'I' as is_partitioned, %3 as inherited_from, %4 as referenced_by"
               " from pg_index i"
               " join pg_class c on c.oid = i.indrelid"
               " join pg_class ic on ic.oid = i.indexrelid"
               " join pg_namespace n on n.oid = ic.relnamespace"
               " left join pg_constraint cn on cn.conindid = ic.oid and cn.conrelid = c.oid and cn.contype = 'p'"
               " where i.indisprimary and n.nspname = %1 and ic.relname = %2")
        .arg(schemaExpr, nameExpr, attachedIndexParent(QStringLiteral("ic")), referencingKeys(QStringLiteral("ic")));
}

// Takes the table and not the key, as a table has one primary key at most. table_name is returned
// with each column so that rows of several tables could be told apart.
QString pkColumns(const QString& schemaExpr, const QString& tableExpr)
{
    // indkey holds the key columns first and the INCLUDE columns after them; indnkeyatts is the
    // number of the former. With indkey "2 1 4" and indnkeyatts 2, columns 2 and 1 form the key
    // and 4 is only included. A union all promises no order, so the outer select sorts: included
    // false comes before true, then by position in the index.
    return QStringLiteral(
               "select column_name, included, table_name from ("
               "select a.attname as column_name, k.n as position, false as included, c.relname as table_name"
               " from pg_index i"
               " join pg_class c on c.oid = i.indrelid"
               " join pg_namespace n on n.oid = c.relnamespace"
               " cross join lateral unnest(i.indkey::int2[]) with ordinality k(attnum, n)"
               " join pg_attribute a on a.attrelid = c.oid and a.attnum = k.attnum"
               " where i.indisprimary and n.nspname = %1 and c.relname = %2 and k.n <= i.indnkeyatts"
               " union all "
               "select a.attname, k.n, true, c.relname"
               " from pg_index i"
               " join pg_class c on c.oid = i.indrelid"
               " join pg_namespace n on n.oid = c.relnamespace"
               " cross join lateral unnest(i.indkey::int2[]) with ordinality k(attnum, n)"
               " join pg_attribute a on a.attrelid = c.oid and a.attnum = k.attnum"
               " where i.indisprimary and n.nspname = %1 and c.relname = %2 and k.n > i.indnkeyatts"
               ") cols order by included, position")
        .arg(schemaExpr, tableExpr);
}

// A trigger name is unique only within its table, so rows of several tables can come back, sorted
// by table; LoadTriggerDdl picks among them by table_name.
QString trigger(const QString& schemaExpr, const QString& nameExpr)
{
    // tgtype is a set of bits. For 7 = 1 + 2 + 4 the row says for each row, before, insert; an
    // event part of 20 = 16 + 4 is "insert or update". event_table knows only those three events
    // and is null for a trigger on truncate alone, which on_truncate reports. trigger_timing also
    // knows "instead of", which trigger_type does not. The arguments are stored as bytes with a
    // zero byte after each, so they travel as hex. Internal triggers, such as those behind foreign
    // keys, are left out.
    return QStringLiteral(
               "select trg.tgname as trigger_name, tbl.relname as table_name, fn.nspname as schema_function,"
               " p.proname as function_name,"
               " case trg.tgtype & 2 when 0 then 'after' else 'before' end as trigger_type,"
               " case trg.tgtype & 28 when 16 then 'update' when 8 then 'delete' when 4 then 'insert'"
               " when 20 then 'insert or update' when 28 then 'insert or update or delete'"
               " when 24 then 'update or delete' when 12 then 'insert or delete' end as event_table,"
               " case trg.tgtype & 1 when 0 then 'statement' else 'row' end as for_each,"
               " trg.tgenabled as enabled, obj_description(trg.oid, 'pg_trigger') as description,"
               " n.nspname as table_schema,"
               " case when trg.tgtype & 64 <> 0 then 'instead of' when trg.tgtype & 2 <> 0 then 'before'"
               " else 'after' end as trigger_timing,"
               " (select string_agg(quote_ident(a.attname), ', ' order by k.n)"
               " from unnest(trg.tgattr::int2[]) with ordinality k(attnum, n)"
               " join pg_attribute a on a.attrelid = trg.tgrelid and a.attnum = k.attnum) as update_columns,"
               " trg.tgtype & 4 <> 0 as on_insert, trg.tgtype & 8 <> 0 as on_delete,"
               " trg.tgtype & 16 <> 0 as on_update, trg.tgtype & 32 <> 0 as on_truncate,"
               " encode(trg.tgargs, 'hex') as trigger_arguments, trg.tgnargs as argument_count,"
               " trg.tgoldtable as old_table, trg.tgnewtable as new_table,"
               " trg.tgconstraint <> 0 as is_constraint, trg.tgdeferrable as is_deferrable,"
               " trg.tginitdeferred as is_deferred, cn.nspname as constraint_table_schema,"
               " cc.relname as constraint_table, pg_get_triggerdef(trg.oid) as trigger_definition"
               " from pg_trigger trg"
               " join pg_class tbl on tbl.oid = trg.tgrelid"
               " join pg_namespace n on n.oid = tbl.relnamespace"
               " join pg_proc p on p.oid = trg.tgfoid"
               " join pg_namespace fn on fn.oid = p.pronamespace"
               " left join pg_class cc on cc.oid = trg.tgconstrrelid"
               " left join pg_namespace cn on cn.oid = cc.relnamespace"
               " where not trg.tgisinternal and n.nspname = %1 and trg.tgname = %2"
               " order by tbl.relname")
        .arg(schemaExpr, nameExpr);
}

// Rule names, too, are unique only within their table, so the rows are sorted by table and the
// caller picks among them by table_name.
QString rule(const QString& schemaExpr, const QString& nameExpr)
{
    // A rule named _RETURN is the one that holds a view's query and belongs to the text of the
    // view, so it is left out. Names come in two forms: table_name and rule_name are raw, for
    // comparing, while table_ident and rule_ident are already quoted and can go into a statement
    // unchanged.
    return QStringLiteral(
               "select c.relname as table_name, r.rulename as rule_name,"
               " case r.ev_type when '2' then 'update' when '4' then 'delete' when '3' then 'insert'"
               " else 'select' end as event_type,"
               " pg_get_ruledef(r.oid) as rule_definition, obj_description(r.oid, 'pg_rewrite') as description,"
               " r.is_instead as instead, n.nspname as table_schema, quote_ident(r.rulename) as rule_ident,"
               " quote_ident(n.nspname) || '.' || quote_ident(c.relname) as table_ident"
               " from pg_rewrite r"
               " join pg_class c on c.oid = r.ev_class"
               " join pg_namespace n on n.oid = c.relnamespace"
               " where r.rulename <> '_RETURN' and n.nspname = %1 and r.rulename = %2"
               " order by c.relname")
        .arg(schemaExpr, nameExpr);
}

// Reads the settings from pg_sequence and never touches the sequence itself, so it also works for
// a login without rights on it. The position needs BuildSequenceValuesSql.
QString sequence(const QString& schemaExpr, const QString& nameExpr)
{
    // can_read asks for the privilege without causing an error when it is missing. created_by
    // tells whether a column definition makes this sequence: 'identity', one of the serial words,
    // or '' for a sequence that stands alone or whose column has to be written out. The ownership
    // join depends on the alias c and therefore follows the other joins.
    return QStringLiteral(
               "select c.relname as name, obj_description(c.oid, 'pg_class') as description,"
               " q.seqstart as start_value, q.seqincrement as increment_by, q.seqmin as min_value,"
               " q.seqmax as max_value, q.seqcache as cache_value, q.seqcycle as is_cycled,"
               " format_type(q.seqtypid, null) as data_type,"
               " has_sequence_privilege(c.oid, 'SELECT') as can_read,"
               " case when ow.deptype = 'i' then 'identity' else %3 end as created_by"
               " from pg_class c"
               " join pg_namespace n on n.oid = c.relnamespace"
               " join pg_sequence q on q.seqrelid = c.oid"
               "%4"
               " where c.relkind = 'S' and n.nspname = %1 and c.relname = %2")
        .arg(schemaExpr, nameExpr, serialCase(QStringLiteral("ow")),
             ownershipJoin(QStringLiteral("d.objid = c.oid"), QStringLiteral("ow")));
}

// Serves tables, partitioned tables and views. inheritedToo false leaves out columns that come
// from a parent alone; one that the child declares as well is local and stays.
QString tableColumns(const QString& schemaExpr, const QString& tableExpr, bool inheritedToo)
{
    // not_null also counts a NOT NULL of the column's domain, while column_not_null is the
    // column's own setting. size is not proof of a written modifier: numeric(10,2) gives 10, but a
    // plain integer gives 32. For a generated column, column_default holds its expression, so
    // generated has to be looked at first. Temporary tables of this session are found too; the
    // order puts the columns from the named schema ahead of theirs.
    return QStringLiteral(
               "select a.attnum as ord, a.attname as column_name, c.relname as owner_name, nc.nspname as owner_schema,"
               " case when t.typtype in ('c', 'd') then t.typname::text else '<none>' end as domain_name,"
               " format_type(a.atttypid, a.atttypmod) as data_type,"
               " coalesce(information_schema._pg_numeric_precision(tru.id, tru.mod),"
               " information_schema._pg_char_max_length(tru.id, tru.mod)) as size,"
               " information_schema._pg_numeric_scale(tru.id, tru.mod) as scale,"
               " a.attndims as qtde_array,"
               " a.attnotnull or (t.typtype = 'd' and t.typnotnull) as not_null,"
               " a.attnotnull as column_not_null,"
               " pg_get_expr(ad.adbin, ad.adrelid) as column_default,"
               " dsc.description as column_comment,"
               " a.attidentity as identity, a.attgenerated as generated, a.attislocal as is_local,"
               // What the column would take from its parents if the child set nothing itself:
               // the first parent's default and whether any parent makes it NOT NULL.
               " case when a.attinhcount > 0 then (select pg_get_expr(pd.adbin, pd.adrelid) from pg_inherits i"
               " join pg_attribute pa on pa.attrelid = i.inhparent and pa.attname = a.attname"
               " join pg_attrdef pd on pd.adrelid = pa.attrelid and pd.adnum = pa.attnum"
               " where i.inhrelid = a.attrelid order by i.inhseqno limit 1) end as parent_default,"
               " a.attinhcount > 0 and exists (select from pg_inherits i"
               " join pg_attribute pa on pa.attrelid = i.inhparent and pa.attname = a.attname"
               " where i.inhrelid = a.attrelid and pa.attnotnull) as parent_not_null,"
               " t.typcategory as type_category, %3,"
               " %4 as serial_type, os.seq_name as owned_sequence, os.seqstart as seq_start,"
               " os.seqincrement as seq_increment, os.seqmin as seq_min, os.seqmax as seq_max,"
               " os.seqcache as seq_cache, os.seqcycle as seq_cycle"
               " from pg_attribute a"
               " join pg_class c on c.oid = a.attrelid"
               " join pg_namespace nc on nc.oid = c.relnamespace"
               " join pg_type t on t.oid = a.atttypid"
               // What information_schema._pg_truetypid and _pg_truetypmod answer, without building
               // the whole pg_attribute and pg_type rows they take for each column.
               " cross join lateral (select case when t.typtype = 'd' then t.typbasetype else a.atttypid end as id,"
               " case when t.typtype = 'd' then t.typtypmod else a.atttypmod end as mod) tru"
               " left join pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum"
               // col_description's row, joined: the function reads it by a query of its own per column.
               " left join pg_description dsc on dsc.objoid = a.attrelid and dsc.classoid = 'pg_class'::regclass"
               " and dsc.objsubid = a.attnum"
               "%5%6"
               " where a.attnum > 0 and not a.attisdropped%7"
               " and c.relkind in ('r', 'p', 'v') and not pg_is_other_temp_schema(nc.oid)"
               " and (nc.nspname = %1 or nc.nspname like 'pg\\_temp\\_%') and c.relname = %2"
               " order by nc.nspname = %1 desc, a.attnum")
        .arg(schemaExpr, tableExpr, attributeType().columns, serialCase(QStringLiteral("os")), attributeType().joins,
             columnOwnershipJoin(QStringLiteral("os")),
             inheritedToo ? QString() : QStringLiteral(" and a.attislocal"));
}

// A domain's checks hang on contypid, not on conrelid as those of a table do, which is why
// tableCheck cannot return them. The order by name makes the text the same at every read.
QString domainChecks(const QString& schemaExpr, const QString& nameExpr)
{
    // The name expression is %3 and the condition %2, so the arguments below are not in the order
    // of the parameters. Contype 'c' leaves out constraints of any other kind.
    return QStringLiteral(
               "select con.conname as constraint_name, t.typname as domain_name, %2 as condition,"
               " obj_description(con.oid, 'pg_constraint') as check_comment"
               " from pg_constraint con"
               " join pg_type t on t.oid = con.contypid"
               " join pg_namespace n on n.oid = t.typnamespace"
               " where con.contype = 'c' and n.nspname = %1 and t.typname = %3"
               " order by con.conname")
        .arg(schemaExpr, checkCondition(QStringLiteral("con")), nameExpr);
}

// Each table and view also has a row type in pg_type; relation kind 'c' restricts the answer to
// types made as composite types.
QString compType(const QString& schemaExpr, const QString& nameExpr)
{
    // The comment is read from the type and not from its pg_class row, since COMMENT ON TYPE
    // stores it there.
    return QStringLiteral(
               "select c.relname as comp_type, obj_description(t.oid, 'pg_type') as description"
               " from pg_class c"
               " join pg_namespace nc on nc.oid = c.relnamespace"
               " join pg_type t on t.oid = c.reltype"
               " where c.relkind = 'c' and nc.nspname = %1 and c.relname = %2")
        .arg(schemaExpr, nameExpr);
}

// The options are split because check_option has a clause of its own in CREATE VIEW.
// "check_option=" has 13 characters, so substr from 14 turns "check_option=local" into "local".
// The backslash makes the underscore a literal one, which LIKE would otherwise take for any
// character. Only relations of kind 'v' are read, so a materialized view is not found.
QString view(const QString& schemaExpr, const QString& nameExpr)
{
    // Only the closing ";" goes: one inside a literal or a name belongs to the query.
    return QStringLiteral(
               "select c.relname as view_name, regexp_replace(pg_get_viewdef(c.oid), ';\\s*$', '') as definition,"
               " obj_description(c.oid, 'pg_class') as description,"
               " (select string_agg(o, ',') from unnest(c.reloptions) o where o not like 'check\\_option=%')"
               " as view_options,"
               " (select substr(o, 14) from unnest(c.reloptions) o where o like 'check\\_option=%') as check_option"
               " from pg_class c"
               " join pg_namespace n on n.oid = c.relnamespace"
               " where c.relkind = 'v' and n.nspname = %1 and c.relname = %2")
        .arg(schemaExpr, nameExpr);
}

// A temporary table is accepted only from this session's own temporary schema. partition_key is
// filled for a partitioned table and partition_bound for a partition; a table that is both has
// both. The tables named in the xx_source_control list give no row, so LoadTableDdl answers "" for
// them as if they did not exist.
QString table(const QString& schemaExpr, const QString& nameExpr)
{
    // A table of the schema comes before a temporary one of the same name.
    return QStringLiteral(
               "select c.relname as tablename, false as with_oids, cast(c.reloptions as varchar[]) as fill_factor,"
               " obj_description(c.oid, 'pg_class') as description,"
               " (select t.spcname from pg_tablespace t where t.oid = c.reltablespace) as ntablespace,"
               " c.relkind, c.relpersistence,"
               " case when c.relkind = 'p' then pg_get_partkeydef(c.oid) end as partition_key,"
               " case when c.relispartition then pg_get_expr(c.relpartbound, c.oid) end as partition_bound,"
               " ofn.nspname as of_type_schema, oft.typname as of_type_name,"
               " c.oid as table_oid, n.nspname as table_schema"
               " from pg_class c"
               " join pg_namespace n on n.oid = c.relnamespace"
               " left join pg_type oft on oft.oid = c.reloftype"
               " left join pg_namespace ofn on ofn.oid = oft.typnamespace"
               " where c.relkind in ('r', 'p') and c.relname = %2"
               " and (n.nspname = %1 or (n.nspname like 'pg\\_temp\\_%' and not pg_is_other_temp_schema(n.oid)))"
               " and c.relname not in ('xx_source_control', 'xx_source_control_config', 'xx_source_control_user',"
               " 'xx_source_control_hist')"
               " order by n.nspname = %1 desc, c.relname")
        .arg(schemaExpr, nameExpr);
}

// The order by inhseqno is the order of the parents in INHERITS, and it matters: the child takes
// its columns from the parents in that order. A partition has its row in pg_inherits as well, so
// its partitioned table is returned here as the parent.
QString parentTables(const QString& schemaExpr, const QString& tableExpr)
{
    // The parent may live in another schema than the child, so table_schema is the parent's, while
    // the condition on the schema applies to the child.
    return QStringLiteral(
               "select pc.relname as tablename, pn.nspname as table_schema, c.relname as child_name"
               " from pg_inherits i"
               " join pg_class c on c.oid = i.inhrelid"
               " join pg_namespace n on n.oid = c.relnamespace"
               " join pg_class pc on pc.oid = i.inhparent"
               " join pg_namespace pn on pn.oid = pc.relnamespace"
               " where n.nspname = %1 and c.relname = %2"
               " order by i.inhseqno")
        .arg(schemaExpr, tableExpr);
}

// unnest with two arrays walks them in step: conkey {2,3} and confkey {1,4} give the pairs 2-1 and
// 3-4. Unlike keyColumns it does not stop at one constraint; sorting by oid keeps the rows of each
// key together even when several tables share its name.
QString foreignKeyColumns(const QString& schemaExpr, const QString& nameExpr)
{
    // Every key of those names at once, referencing and referenced column side by side.
    return QStringLiteral(
               "select c.conname as constraint_name, t.relname as table_name, a.attname as column_name,"
               " ra.attname as referenced_name"
               " from pg_constraint c"
               " join pg_class t on t.oid = c.conrelid"
               " join pg_namespace n on n.oid = t.relnamespace"
               " cross join lateral unnest(c.conkey, c.confkey) with ordinality k(attnum, refnum, n)"
               " join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.attnum"
               " join pg_attribute ra on ra.attrelid = c.confrelid and ra.attnum = k.refnum"
               " where c.contype = 'f' and n.nspname = %1 and c.conname = %2"
               " order by c.oid, k.n")
        .arg(schemaExpr, nameExpr);
}

} // namespace DdlSql

// The pattern of most builders below: the schema becomes a literal in the text, while the object's
// name stays a parameter that the caller has to bind under exactly this marker.
QString BuildDomainSql(const QString& schema)
{
    return DdlSql::domain(quoteLiteral(schema), QStringLiteral(":asDomain"));
}



// Has no parameter left to bind: schema and type name are both literals, so the text can be run as
// it is.
QString BuildCompTypeAttrsSql(const QString& schema, const QString& typeName)
{
    return DdlSql::compTypeAttrs(quoteLiteral(schema), quoteLiteral(typeName));
}

// Gives the settings only; the sequence's position comes from BuildSequenceValuesSql.
QString BuildSequenceSql(const QString& schema)
{
    return DdlSql::sequence(quoteLiteral(schema), QStringLiteral(":asSequence"));
}

// Unlike the other builders this one trims both names, and it fails on the server when the
// sequence is missing or may not be read, because it selects from the sequence itself.
// ReadSequencePosition catches just those two errors.
QString BuildSequenceValuesSql(const QString& schema, const QString& sequenceName)
{
    // The position lives only in the sequence itself; the settings come from the catalog.
    const QString relation = quoteQualified(schema.trimmed(), sequenceName.trimmed());
    // The quoted name is used twice: as a relation in the from clause, where a parameter is not
    // allowed, and as a literal cast to regclass, which parses the same quoted form into the oid.
    // The sequence has a single row and the where keeps one row of pg_sequence, so the cross join
    // gives one row.
    return QStringLiteral(
               "select c.relname as sequence_name, v.last_value, q.seqincrement as increment_by,"
               " q.seqmax as max_value, q.seqmin as min_value, q.seqcache as cache_value,"
               " q.seqcycle as is_cycled, v.is_called, q.seqstart as start_value"
               " from %1 v, pg_sequence q join pg_class c on c.oid = q.seqrelid"
               " where q.seqrelid = %2::regclass")
        .arg(relation, quoteLiteral(relation));
}

// An empty tableName is passed on as an empty expression. Quoting it would give a filter on a
// table with an empty name, and no check would be found.
QString BuildTableCheckSql(const QString& schema, const QString& tableName)
{
    return DdlSql::tableCheck(quoteLiteral(schema), QStringLiteral(":asCheck"),
                              tableName.isEmpty() ? QString() : quoteLiteral(tableName));
}

// Returns all keys of the bound name in the schema; the caller chooses one by table_name and then
// asks for its columns.
QString BuildForeignKeySql(const QString& schema)
{
    return DdlSql::foreignKey(quoteLiteral(schema), QStringLiteral(":asFk"));
}

// The referencing side of the key. An empty tableName takes the first key of that name, local ones
// first, as in foreignKey.
QString BuildFKColumnsSql(const QString& schema, const QString& constraintName, const QString& tableName)
{
    return DdlSql::keyColumns(quoteLiteral(schema), quoteLiteral(constraintName),
                              tableName.isEmpty() ? QString() : quoteLiteral(tableName), false);
}

// The referenced side. Call it with the same three names as BuildFKColumnsSql, or the two lists
// may come from different constraints and no longer pair up.
QString BuildFKRefColumnsSql(const QString& schema, const QString& constraintName, const QString& tableName)
{
    return DdlSql::keyColumns(quoteLiteral(schema), quoteLiteral(constraintName),
                              tableName.isEmpty() ? QString() : quoteLiteral(tableName), true);
}

// Leaves out functions that return trigger, so the name of one gives no rows here;
// BuildTriggerFunctionSql finds it.
QString BuildFunctionSql(const QString& schema, int serverVersion)
{
    return DdlSql::function(quoteLiteral(schema), QStringLiteral(":asFunction"), serverVersion, false);
}

// An index that belongs to a primary key is not returned; BuildPrimaryKeySql is the query for it.
QString BuildIndexSql(const QString& schema)
{
    return DdlSql::index(quoteLiteral(schema), QStringLiteral(":asIndex"));
}

// The marker is written :aspk, in lower case unlike the others, and LoadPrimaryKeyDdl binds it in
// that spelling.
QString BuildPrimaryKeySql(const QString& schema)
{
    return DdlSql::primaryKey(quoteLiteral(schema), QStringLiteral(":aspk"));
}

// Wants the name of the table, not of the key; LoadPrimaryKeyDdl takes it from the tablename of
// the key's row.
QString BuildPKColumnsSql(const QString& schema, const QString& tableName)
{
    return DdlSql::pkColumns(quoteLiteral(schema), quoteLiteral(tableName));
}


// Uses the same marker as BuildFunctionSql, so routines can bind the name for either query.
QString BuildTriggerFunctionSql(const QString& schema, int serverVersion)
{
    return DdlSql::function(quoteLiteral(schema), QStringLiteral(":asFunction"), serverVersion, true);
}

QString BuildTriggerSql(const QString& schema)
{
    return DdlSql::trigger(quoteLiteral(schema), QStringLiteral(":asTrigger"));
}



// Inherited columns are included, and is_local, parent_default and parent_not_null let the writer
// separate what the child declares from what it takes over. Views are read with it as well.
QString BuildTableColumnsSql(const QString& schema, const QString& tableName)
{
    return DdlSql::tableColumns(quoteLiteral(schema), quoteLiteral(tableName), true);
}

QString BuildRuleSql(const QString& schema)
{
    return DdlSql::rule(quoteLiteral(schema), QStringLiteral(":asRule"));
}

// Shares the marker :asDomain with BuildDomainSql, so one name serves both queries of a domain.
QString BuildDomainChecksSql(const QString& schema)
{
    return DdlSql::domainChecks(quoteLiteral(schema), QStringLiteral(":asDomain"));
}

// Returns the type's name and comment; the attributes come from BuildCompTypeAttrsSql.
QString BuildCompTypeSql(const QString& schema)
{
    return DdlSql::compType(quoteLiteral(schema), QStringLiteral(":asCompType"));
}

QString BuildViewSql(const QString& schema)
{
    return DdlSql::view(quoteLiteral(schema), QStringLiteral(":asView"));
}

// Can give two rows, the schema's table and a temporary one of the same name, in that order, so a
// caller that wants one takes the first.
QString BuildTableSql(const QString& schema)
{
    return DdlSql::table(quoteLiteral(schema), QStringLiteral(":asTable"));
}

// No rows is the normal answer for a table without parents. tableName is the child, and the rows
// name its direct parents only.
QString BuildParentTablesSql(const QString& schema, const QString& tableName)
{
    return DdlSql::parentTables(quoteLiteral(schema), quoteLiteral(tableName));
}
