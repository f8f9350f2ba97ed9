#pragma once

// Catalog queries from which the DDL text of existing objects is written (Load in Editor and the
// metadata extraction run the same query for the same kind). Each routine only builds text: the
// schema (and, for the detail queries, a second name) is written into it as a string literal,
// and the single-object queries leave a named parameter (:asTable, :asView...) for the caller to
// set to the object name. Nothing here touches a connection.
//
// The queries run on PostgreSQL 12 to 17. Besides the columns every caller of the old texts
// reads (tablename, fill_factor, description...), they return what a text needs to recreate
// the object exactly; those extra columns are listed with each routine.
//
// Type references come as four columns with a common prefix P: P_schema (the schema of the type,
// of its element for an array of a user type), P_name (for a pg_catalog type the server's whole
// type text with modifiers and "[]", else the bare type name), P_modifier (the modifier of a
// user type, "(...)", or empty) and P_array (1 for an array of a user type). Collations come as
// collation_schema and collation_name, set only when they differ from the type's own.

#include <QString>

// Domain (:asDomain). Extra columns: type_* (the base type), collation_*.
QString BuildDomainSql(const QString& schema);
// Check constraints of the domain (:asDomain), by name. condition is the server's "(expr)"
// text, with " NOT VALID" after it when the check was added without validation; extra column
// check_comment.
QString BuildDomainChecksSql(const QString& schema);
// Composite type (:asCompType).
QString BuildCompTypeSql(const QString& schema);
// Attributes of the composite type, in order. Extra columns: type_*, collation_*,
// attribute_comment.
QString BuildCompTypeAttrsSql(const QString& schema, const QString& typeName);
// Sequence (:asSequence). Extra columns: the settings (start_value, increment_by, min_value,
// max_value, cache_value, is_cycled, data_type) read from the catalog, can_read (the login may
// read the sequence's position) and created_by ("serial" when a serial column creates it,
// "identity" for an identity column's sequence, else empty).
QString BuildSequenceSql(const QString& schema);
// The sequence's position and settings; reads the sequence itself, so it needs the SELECT
// privilege on it. Extra column start_value.
QString BuildSequenceValuesSql(const QString& schema, const QString& sequenceName);
// Table check constraint (:asCheck); a constraint declared on the table itself comes before
// copies that children inherit (extra column is_local). condition as in BuildDomainChecksSql.
// A table name takes only that table's check. Extra columns: check_expression (the server's
// expression alone), not_valid, no_inherit, inherit_count and inherited_from (the first parent
// holding a check of that name, quoted and qualified).
QString BuildTableCheckSql(const QString& schema, const QString& tableName = {});
// Foreign key of a table of the schema (:asFk); the referenced table may live in any schema.
// Extra columns: references_schema, not_valid, inherited_from (the table of the partitioned
// table's key that a partition's key is a copy of, quoted and qualified).
QString BuildForeignKeySql(const QString& schema);
// Referencing and referenced columns of the constraint, paired in key order. An empty table
// name takes the constraint of that name on any table of the schema.
QString BuildFKColumnsSql(const QString& schema, const QString& constraintName, const QString& tableName = {});
QString BuildFKRefColumnsSql(const QString& schema, const QString& constraintName,
                             const QString& tableName = {});
// Functions and procedures of that name (:asFunction) that return no trigger, one row per
// overload (aggregates are left out). serverVersion is PQserverVersion() (SQL-standard bodies
// are read from 14 on). Extra columns: oid, prokind, return_type_oid, argument_list, identity_arguments,
// result_type (the server's texts), language_name (quoted when needed), leakproof, parallel,
// cost, rows, config, binary_file, sql_body.
QString BuildFunctionSql(const QString& schema, int serverVersion);
// Index (:asIndex) that does not back a primary key. definition is the server's CREATE INDEX
// text. Extra columns: index_name, table_schema, index_prefix (the start of definition up to
// "USING "), constraint_type ('u' or 'x' when a constraint owns the index), constraint_definition,
// constraint_description, index_options, is_clustered, is_unique, index_method, index_condition
// (the server's predicate alone), fill_factor (the options' array text), index_tablespace,
// is_deferrable, is_deferred, nulls_not_distinct, is_replica_identity, is_partitioned,
// inherited_from and referenced_by (as for a primary key), has_unshown_parts (expressions, sort
// orders, operator classes or collations other than the columns' defaults, another method than
// btree, gin, hash or gist, an exclusion constraint).
QString BuildIndexSql(const QString& schema);
// Primary key (:aspk, the key's name). Extra columns: table_schema, constraint_description,
// is_deferrable, is_deferred, index_tablespace, is_clustered, is_replica_identity,
// is_partitioned (the key of a partitioned table), inherited_from (the parent table of a
// partition's key), referenced_by (the foreign keys that depend on it, "name on schema.table").
QString BuildPrimaryKeySql(const QString& schema);
// The primary key's columns of the table, in key order, then the covering columns (included).
QString BuildPKColumnsSql(const QString& schema, const QString& tableName);
// View (:asView). definition is the server's query text without its closing ";". Extra
// columns: view_options (the options besides check_option), check_option.
QString BuildViewSql(const QString& schema);
// Functions of that name returning trigger (:asFunction). Same columns as BuildFunctionSql.
QString BuildTriggerFunctionSql(const QString& schema, int serverVersion);
// Trigger (:asTrigger), the internal ones left out. Extra columns: table_schema, trigger_timing
// ("before", "after", "instead of"), event_words (all events, "insert or update of ..."),
// update_columns (quoted, joined by ", "), trigger_arguments (hex of the argument bytes),
// old_table, new_table, is_constraint, is_deferrable, is_deferred, constraint_table_schema,
// constraint_table, trigger_definition (the server's CREATE TRIGGER text).
QString BuildTriggerSql(const QString& schema);
// Ordinary or partitioned table (:asTable). Extra columns: relkind, relpersistence,
// partition_key, partition_bound, of_type_schema and of_type_name (the type of a typed table),
// table_oid and table_schema (a temporary table's is its session's pg_temp_N).
QString BuildTableSql(const QString& schema);
// The table's parents in inheritance order, with their schema (table_schema).
QString BuildParentTablesSql(const QString& schema, const QString& tableName);
// Columns of the table (or view), in order, the inherited ones too (is_local false). Extra
// columns: column_not_null (the column's own NOT NULL), identity, generated, type_*,
// collation_*, serial_type ("serial", "bigserial", "smallserial" when the column is one),
// owned_sequence and the settings of that sequence (seq_start, seq_increment, seq_min,
// seq_max, seq_cache, seq_cycle), is_local, type_category (pg_type.typcategory),
// parent_default (the first parent's default of an inherited column) and parent_not_null (a
// parent makes it NOT NULL).
QString BuildTableColumnsSql(const QString& schema, const QString& tableName);
// Rule (:asRule). rule_definition is the server's CREATE RULE text; condition and definition
// are cut from it by the text routines (SplitRuleDefinition). Extra columns: table_schema,
// rule_ident and table_ident (the names as the server writes them).
QString BuildRuleSql(const QString& schema);

// The shared fragments, also used by the SQL assistant's queries (which take the schema as a
// parameter) and by the batch loaders (whose name condition is "= any(...)" of a list):
// schemaExpr is the SQL expression of the schema name (a literal or ":asschema"). The detail
// queries name their owner too (owner_name and owner_schema of the table columns, comp_type
// of the attributes, table_name of the key columns, child_name of the parents), so that one
// query serves many objects.
namespace DdlSql {
QString domain(const QString& schemaExpr, const QString& nameExpr);
QString compTypeAttrs(const QString& schemaExpr, const QString& nameExpr);
QString tableCheck(const QString& schemaExpr, const QString& nameExpr, const QString& tableExpr = {});
QString foreignKey(const QString& schemaExpr, const QString& nameExpr);
QString keyColumns(const QString& schemaExpr, const QString& nameExpr, const QString& tableExpr,
                   bool referenced);
QString function(const QString& schemaExpr, const QString& nameExpr, int serverVersion, bool triggers,
                 bool both = false);
QString index(const QString& schemaExpr, const QString& nameExpr);
QString primaryKey(const QString& schemaExpr, const QString& nameExpr);
QString pkColumns(const QString& schemaExpr, const QString& tableExpr);
QString trigger(const QString& schemaExpr, const QString& nameExpr);
QString rule(const QString& schemaExpr, const QString& nameExpr);
QString sequence(const QString& schemaExpr, const QString& nameExpr);
// inheritedToo: the columns a table only inherits come too (is_local false).
QString tableColumns(const QString& schemaExpr, const QString& tableExpr, bool inheritedToo = false);
QString domainChecks(const QString& schemaExpr, const QString& nameExpr);
QString compType(const QString& schemaExpr, const QString& nameExpr);
QString view(const QString& schemaExpr, const QString& nameExpr);
QString table(const QString& schemaExpr, const QString& nameExpr);
QString parentTables(const QString& schemaExpr, const QString& tableExpr);
// The column pairs of the foreign keys of those names (constraint_name, table_name,
// column_name, referenced_name), in key order.
QString foreignKeyColumns(const QString& schemaExpr, const QString& nameExpr);
} // namespace DdlSql
