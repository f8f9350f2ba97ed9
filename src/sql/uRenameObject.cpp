/*
 * Builds the SQL that renames one database object, in two stages. The first reads the object's
 * present facts from the server into a TRenameSource: its overload, its temporary state and, under
 * code control, what the backup copy needs. The second turns that source and the new name into an
 * ordered statement list without touching the connection. Schemas go through the schema editor's
 * builder, while other kinds share one statement writer, which runs a second time against the
 * backup schema for controlled objects.
 */
#include "uRenameObject.h"

#include "uSchemaEditor.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"

namespace {

const QString CR = QStringLiteral("\r");

// The schema argument is ignored for a temporary table, so only permanent tables follow the schema
// the caller chose.
QString qualified(const TRenameSource& s, const QString& schema)
{
    // This session's temporary schema is named for the server to find, not by its number.
    if (s.temporary)
        return QStringLiteral("pg_temp.") + quoteIdent(s.name);
    return quoteQualified(schema, s.name);
}

// The rename statement of the object, written for schema (its own, or the backup schema).
QString renameStatement(const TRenameSource& s, const QString& schema, const QString& newName)
{
    // The new name is quoted but never schema-qualified: RENAME TO takes a bare name and leaves
    // the object in its schema.
    const QString to = quoteIdent(newName);
    switch (s.kind) {
    case bkUser:
    case bkRole:
        return QStringLiteral("alter role %1\r  rename to %2;\r").arg(quoteIdent(s.name), to);
    case bkTable:
        return QStringLiteral("alter table %1 \rrename to %2;").arg(qualified(s, schema), to);
    case bkCheck:
        // Renamed in place: the condition, NOT VALID, NO INHERIT, the comment and the copies of
        // child tables stay as they are, and no row is checked again.
        return QStringLiteral("alter table %1 \rrename constraint %2 to %3;\r")
            .arg(quoteQualified(schema, s.table), quoteIdent(s.name), to);
    // A primary key is renamed through its index; PostgreSQL renames the constraint that owns the
    // index along with it.
    case bkIndex:
    case bkPrimaryKey:
        return QStringLiteral("alter index %1 \rrename to %2;").arg(quoteQualified(schema, s.name), to);
    case bkLanguage:
        return QStringLiteral("alter language %1\r  rename to %2;\r").arg(quoteIdent(s.name), to);
    // The identity arguments pick the overload: name f with identity "integer, text" gives "alter
    // function s.f(integer, text)". A procedure needs its own keyword, as ALTER FUNCTION does not
    // accept one.
    case bkTgFunction:
    case bkFunction:
        return QStringLiteral("alter %1 %2(%3)%4\rrename to %5;\r")
            .arg(s.procedure ? QStringLiteral("procedure") : QStringLiteral("function"),
                 quoteQualified(schema, s.name), s.identity,
                 s.kind == bkTgFunction ? QStringLiteral(" ") : QString(), to);
    case bkTrigger:
        return QStringLiteral("alter trigger %1 on %2 \rrename to %3;\r")
            .arg(quoteIdent(s.name), quoteQualified(schema, s.table), to);
    // ALTER TABLE accepts a view here, so no separate ALTER VIEW form is needed.
    case bkView:
        return QStringLiteral("alter table %1 \rrename to %2;\r").arg(quoteQualified(schema, s.name), to);
    default:
        return {};
    }
}

} // namespace

// Keep this list in step with renameStatement: a kind accepted here without a case there would
// yield an empty statement. bkSchema is the one exception, since BuildRenameScript handles it
// before reaching that switch.
bool RenameKind(TBrowserKind kind)
{
    switch (kind) {
    case bkUser:
    case bkRole:
    case bkTable:
    case bkCheck:
    case bkIndex:
    case bkPrimaryKey:
    case bkSchema:
    case bkLanguage:
    case bkTgFunction:
    case bkFunction:
    case bkTrigger:
    case bkView:
        return true;
    default:
        return false;
    }
}

// Pass null for controlled to ask only whether the kind is kept. On false the output is left
// untouched, so callers must test the result before reading it.
bool ControlledKindOf(TBrowserKind kind, TControlledKind* controlled)
{
    TControlledKind k;
    switch (kind) {
    case bkTgFunction: k = TControlledKind::TriggerFunction; break;
    case bkFunction: k = TControlledKind::Function; break;
    case bkTrigger: k = TControlledKind::Trigger; break;
    case bkView: k = TControlledKind::View; break;
    default: return false;
    }
    if (controlled)
        *controlled = k;
    return true;
}

TRenameSource LoadRenameSource(PgConnection& connection, TBrowserKind kind, const TEditorTarget& target,
                               const QString& newName)
{
    TRenameSource s;
    s.kind = kind;
    s.schema = target.schema;
    s.backupSchema = target.backupSchema;
    s.name = target.name;
    s.table = target.table;
    s.temporary = kind == bkTable && target.temporary;
    quint32 oid = target.objectOid;
    // With an oid of 0 the routine is looked up by name, and two overloads return two rows, which
    // ends in TObjectNotFound rather than a guess. With an oid the name is not compared, but the
    // routine must still be in the target's schema.
    if (kind == bkFunction || kind == bkTgFunction) {
        // The row's own overload; without one, the name must name a single routine.
        const PgResult r = connection.query(
            QStringLiteral("select p.oid, p.proname, pg_catalog.pg_get_function_identity_arguments(p.oid)"
                           " as identity_arguments, p.prokind from pg_catalog.pg_proc p"
                           " join pg_catalog.pg_namespace n on n.oid = p.pronamespace"
                           " where n.nspname = :asschema and case when cast(:asoid as pg_catalog.oid) = 0 then p.proname = :asname"
                           " else p.oid = cast(:asoid as pg_catalog.oid) end"),
            {{QStringLiteral("asschema"), target.schema},
             {QStringLiteral("asname"), target.name},
             {QStringLiteral("asoid"), QString::number(oid)}});
        if (r.rowCount() != 1)
            throw TObjectNotFound();
        // From here on the catalog's oid and name replace the target's, so a routine renamed since
        // the target was made is still addressed correctly. The code-control read below depends on
        // both.
        oid = r.value(0, QStringLiteral("oid")).toUInt();
        s.name = r.value(0, QStringLiteral("proname"));
        s.identity = r.value(0, QStringLiteral("identity_arguments"));
        s.procedure = r.value(0, QStringLiteral("prokind")) == QLatin1String("p");
    }
    // For a schema the flag comes from the schema as loaded now, not from target.codeControl, and
    // no control facts are read.
    if (kind == bkSchema) {
        s.codeControl = LoadSchema(connection, target.name).codeControl;
        return s;
    }
    TControlledKind controlled;
    if (target.codeControl && ControlledKindOf(kind, &controlled)) {
        s.codeControl = true;
        s.control = ReadCodeControlRenameFacts(connection, controlled, s.schema, s.backupSchema, s.name, newName, oid,
                                               s.table);
    }
    return s;
}

QStringList BuildRenameScript(const TRenameSource& s, const QString& newName)
{
    // The two models differ in name alone, so the schema editor's builder sees a rename and no
    // other change.
    if (s.kind == bkSchema) {
        TSchemaModel loaded;
        loaded.name = s.name;
        loaded.codeControl = s.codeControl;
        TSchemaModel edited = loaded;
        edited.name = newName;
        return BuildSchemaScript(edited, loaded, EditorModeEdit);
    }
    // The object's own rename comes first; the code-control statements are appended after it and
    // include the same rename written for the backup schema.
    QStringList list{renameStatement(s, s.schema, newName)};
    TControlledKind controlled;
    if (s.codeControl && ControlledKindOf(s.kind, &controlled))
        list << CodeControlRenameStatements(controlled, s.schema, s.backupSchema, s.name, newName,
                                            renameStatement(s, s.backupSchema, newName), s.control);
    return list;
}
