#pragma once

// The queries of the objects-size window: tablespaces, the sizes of a tablespace's databases
// and of a schema's tables, and the schemas to choose from.

#include <QString>

// tablespace_name, by name.
QString TablespaceListSql();
// Databases of tablespace :asTablespace that the asking role may measure, smallest first:
// database_name ("name - size"), tablespace_name, size_full (bytes).
QString DatabaseSizesSql();
// Ordinary tables of schema :asschema, smallest first, the code-control tables left out:
// table_name ("name - size"), size_full (bytes). Measured by oid: the search path plays no part.
QString TableSizesSql();
// schema_name of every schema but the system's own and the backup schemas of code control
// (backup_s where a schema s exists), by name.
QString SchemaListSql();
