/*
 * Reads a schema from the catalogs into a model and turns the difference between an edited and a
 * loaded model into SQL text. LoadSchema comes first: the owner, description and code-control flag
 * it reads are what BuildSchemaScript compares against, and the flag decides whether a rename
 * takes the backup schema along. The builders use no connection; they return statements that have
 * to run in list order. The other functions read the owners, the current login and the dependency
 * rows, whose captions must match the roots of the tree.
 */
#include "uSchemaEditor.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

namespace {

// Any other mode value takes the create branch of BuildSchemaScript.
constexpr int EditMode = 1;

// LoadSchema's query spells this prefix in its own text, so the two have to change together.
const QString kBackup = QStringLiteral("backup_");

} // namespace

TSchemaModel LoadSchema(PgConnection& connection, const QString& name)
{
    // The flag needs all three: the backup schema and both control tables, ordinary or
    // partitioned. With one of them absent it is false, and a rename then leaves the others as
    // they are. The columns of the control tables are not looked at.
    const PgResult r = connection.query(
        QStringLiteral(
            "select n.nspname, pg_get_userbyid(n.nspowner) as schema_owner,"
            " obj_description(n.oid, 'pg_namespace') as description,"
            " exists (select 1 from pg_namespace b where b.nspname = 'backup_' || n.nspname)"
            " and exists (select 1 from pg_class c where c.relnamespace = n.oid and c.relkind in ('r', 'p')"
            " and c.relname = 'xx_source_control')"
            " and exists (select 1 from pg_class c where c.relnamespace = n.oid and c.relkind in ('r', 'p')"
            " and c.relname = 'xx_source_control_hist') as code_control"
            " from pg_namespace n where n.nspname = :asschema"),
        {{QStringLiteral("asschema"), name}});
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    TSchemaModel m;
    m.name = r.value(0, QStringLiteral("nspname"));
    m.owner = r.value(0, QStringLiteral("schema_owner"));
    m.description = r.value(0, QStringLiteral("description"));
    m.codeControl = r.value(0, QStringLiteral("code_control")) == QLatin1String("t");
    return m;
}

QStringList BuildSchemaScript(const TSchemaModel& edited, const TSchemaModel& loaded, int mode)
{
    QStringList list;
    // The rename test below works on this result and not on the raw field.
    const QString name = mode == EditMode ? TypedName(edited.name, loaded.name) : edited.name.trimmed();
    if (mode == EditMode) {
        const QString& old = loaded.name;
        // The rename leads the list, so the statements after it must already use the new name.
        if (name != old) {
            list << QStringLiteral("alter schema %1 rename to %2;\r").arg(quoteIdent(old), quoteIdent(name));
            if (loaded.codeControl) {
                // The history of the schema's objects lives under the backup schema's name.
                const QString backup = kBackup + name;
                // The server cuts longer identifiers, and the rows updated below would then hold a
                // name no schema has. The prefix takes 7 bytes: a name of 60 bytes gives 67, over
                // a limit of 63. Throwing here returns nothing, not even the rename already in the
                // list.
                if (NameTooLong(backup))
                    throw TCompileRefusal(QStringLiteral("The backup schema name \"%1\" is longer than %2 bytes!")
                                              .arg(backup)
                                              .arg(MaxNameBytes));
                // Renaming sales to shop also turns backup_sales into backup_shop, then changes
                // schema_backup from backup_sales to backup_shop in both control tables. Those are
                // addressed through shop, because the first statement has already moved them.
                // Without the updates their rows would not be found under the new backup name.
                list << QStringLiteral("alter schema %1 rename to %2;\r").arg(quoteIdent(kBackup + old), quoteIdent(backup));
                for (const char* table : {"xx_source_control", "xx_source_control_hist"})
                    list << QStringLiteral("update %1 set schema_backup = %2 where schema_backup = %3;\r")
                                .arg(quoteQualified(name, QString::fromLatin1(table)), quoteLiteral(backup),
                                     quoteLiteral(kBackup + old));
            }
        }
        // Only the schema itself changes hands here; its backup schema keeps its owner.
        if (edited.owner != loaded.owner)
            list << QStringLiteral("alter schema %1 owner to %2;\r").arg(quoteIdent(name), quoteIdent(edited.owner));
    } else {
        list << QStringLiteral("create schema %1 authorization %2;\r").arg(quoteIdent(name), quoteIdent(edited.owner.trimmed()));
    }
    // Both modes compare with the loaded model, so a new schema gets a comment only when its
    // description differs from the one passed as loaded.
    if (edited.description != loaded.description)
        list << QStringLiteral("comment on schema %1 is %2;\r").arg(quoteIdent(name), quoteLiteral(edited.description));
    return list;
}

QString BuildSchemaDDL(const TSchemaModel& model)
{
    // The description is not part of this text.
    return QStringLiteral("create schema %1\nauthorization %2;\n").arg(quoteIdent(model.name), quoteIdent(model.owner));
}

QString SchemaCommentOn(const TSchemaModel& model)
{
    return QStringLiteral("schema ") + quoteIdent(model.name);
}

QStringList LoadSchemaOwners(PgConnection& connection)
{
    // The anchored pattern takes the underscore literally, where LIKE would match any character
    // there. Roles that cannot log in are listed too, since they can own schemas.
    return connection.query(QStringLiteral("select rolname from pg_roles where rolname !~ '^pg_' order by rolname"))
        .column(0);
}

QString CurrentLogin(PgConnection& connection)
{
    // After a SET ROLE this is the role taken on, not the one that logged in.
    return connection.query(QStringLiteral("select current_user as login")).value(0, QStringLiteral("login"));
}

QList<QPair<QString, int>> SchemaDependencyKinds()
{
    // These captions are the keys that LoadSchemaDependencies returns as tipo, so a change of
    // spelling has to be made in both places. The order here is the tree's own and differs from
    // the query's.
    return {{QStringLiteral("Tables"), 10},          {QStringLiteral("Views"), 0},
            {QStringLiteral("Triggers"), 1},         {QStringLiteral("Triggers Functions"), 2},
            {QStringLiteral("Functions"), 3},        {QStringLiteral("Indexes"), 9},
            {QStringLiteral("Primary Keys"), 4},     {QStringLiteral("Foreign Keys"), 5},
            {QStringLiteral("Rules"), 6},            {QStringLiteral("Domains"), 7},
            {QStringLiteral("Sequences"), 8},        {QStringLiteral("Composite Types"), 9}};
}

QList<QPair<QString, QString>> LoadSchemaDependencies(PgConnection& connection, const QString& schema)
{
    // The number k sets the order of the kinds; primary and foreign keys share 7 and are then
    // ordered by caption. Triggers are distinct because tables may share a trigger name, while
    // overloaded functions give one row each. A primary key's index is left out, as the key has
    // its own row, and so is _RETURN, the rule that makes a view. An unknown schema leaves ns
    // empty and gives an empty list, not an error.
    const PgResult r = connection.query(
        QStringLiteral(
            "with ns as (select oid from pg_namespace where nspname = :asschema)"
            " select tipo, name from ("
            " select 1 as k, 'Tables' as tipo, c.relname::text as name from pg_class c"
            "  where c.relnamespace in (select oid from ns) and c.relkind in ('r', 'p')"
            "  and c.relname <> 'xx_source_control'"
            " union all select 2, 'Views', c.relname from pg_class c"
            "  where c.relnamespace in (select oid from ns) and c.relkind in ('v', 'm')"
            " union all select distinct 3, 'Triggers', t.tgname from pg_trigger t join pg_class c on c.oid = t.tgrelid"
            "  where c.relnamespace in (select oid from ns) and not t.tgisinternal"
            " union all select 4, 'Triggers Functions', p.proname from pg_proc p"
            "  where p.pronamespace in (select oid from ns) and p.prokind <> 'a'"
            "  and p.prorettype = 'trigger'::regtype"
            " union all select 5, 'Functions', p.proname from pg_proc p"
            "  where p.pronamespace in (select oid from ns) and p.prokind <> 'a'"
            "  and p.prorettype <> 'trigger'::regtype"
            " union all select 6, 'Indexes', c.relname from pg_index i join pg_class c on c.oid = i.indexrelid"
            "  where c.relnamespace in (select oid from ns) and not i.indisprimary"
            " union all select 7, case o.contype when 'p' then 'Primary Keys' else 'Foreign Keys' end, o.conname"
            "  from pg_constraint o join pg_class c on c.oid = o.conrelid"
            "  where c.relnamespace in (select oid from ns) and o.contype in ('p', 'f')"
            " union all select 9, 'Rules', r.rulename from pg_rewrite r join pg_class c on c.oid = r.ev_class"
            "  where c.relnamespace in (select oid from ns) and r.rulename <> '_RETURN'"
            " union all select 10, 'Domains', t.typname from pg_type t"
            "  where t.typnamespace in (select oid from ns) and t.typtype = 'd'"
            " union all select 11, 'Sequences', c.relname from pg_class c"
            "  where c.relnamespace in (select oid from ns) and c.relkind = 'S'"
            " union all select 12, 'Composite Types', c.relname from pg_class c"
            "  where c.relnamespace in (select oid from ns) and c.relkind = 'c'"
            ") d order by k, tipo, name"),
        {{QStringLiteral("asschema"), schema}});
    QList<QPair<QString, QString>> rows;
    rows.reserve(r.rowCount());
    for (int k = 0; k < r.rowCount(); ++k)
        rows.append({r.value(k, QStringLiteral("tipo")), r.value(k, QStringLiteral("name"))});
    return rows;
}
