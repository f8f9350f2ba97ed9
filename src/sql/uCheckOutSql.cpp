// Check-out, check-in and undo of objects under code control.
#include "uCheckOutSql.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"
#include "sql/uDdlLoad.h"
#include "sql/uDdlQueries.h"
#include "sql/uSourceControl.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>

// Moves views, routines and triggers between a schema and its backup schema, and records who holds
// each object in a control table and a history table. RunCheckOperation drives the work in one
// transaction: a conditional update of the control row decides whether an item may proceed, the
// history row is then opened, closed or deleted, and a check-in copies the object to the backup
// while an undo copies it back. Views and routines are replaced in place where the server allows
// it, otherwise dropped and created again with their grants and other attached parts. An error on
// any item leaves the transaction uncommitted, so control rows and objects stay in step.
const QString NotCheckedOutByYouMessage = QStringLiteral("The object is not checked out by you!");
const QString NotUnderCodeControlMessage = QStringLiteral("The object is not under code control!");

namespace {

// The table lives in the working schema itself; the name of the backup schema is a value in its
// schema_backup column. An identifier cannot be bound as a parameter, so it is quoted into the
// text.
QString control(const QString& schema)
{
    return quoteIdent(schema) + QStringLiteral(".xx_source_control");
}

QString history(const QString& schema)
{
    return quoteIdent(schema) + QStringLiteral(".xx_source_control_hist");
}

// A timestamp column as ISO text, whatever DateStyle the session has.
QString isoColumn(const QString& column, const QString& as)
{
    // The fixed pattern drops fractions of a second, and CodeControlDateText parses exactly this
    // pattern, so the two must change together.
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS') as %2").arg(column, as);
}

// The three values that pick one object's row in both tables. Callers append user, date or
// description where their statement has such a placeholder.
PgParams itemParams(const QString& schema, const TCheckItem& item)
{
    return {{QStringLiteral("b"), CodeControlBackupSchema(schema)},
            {QStringLiteral("type"), item.type},
            {QStringLiteral("name"), item.name}};
}

// The statements here that change data or objects, and the savepoints, go through this call; the
// catalog and table reads use c.query.
PgResult run(PgConnection& c, const QString& sql, const PgParams& params = {})
{
    return c.exec(sql, params, PgConnection::Mode::Raw);
}

// The parameter is the name of the placeholder in the given query, for example asFunction for
// routines and asView for views.
QList<TCatalogRow> rowsNamed(PgConnection& c, const QString& sql, const char* parameter, const QString& name)
{
    return CatalogRows(c.query(sql, {{QLatin1String(parameter), name}}));
}

// Texts of one schema's objects written for another: only the objects' own names move.
TDdlContext movedContext(const QString& from, const QString& to)
{
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    options.schemaName = to;
    // A view's copy therefore still selects from the working schema's objects, which is why an
    // undo may find copies in the way of a drop (see setCopiesAside).
    options.ownNameOnly = true;
    return TDdlContext(from, options);
}

// Gives one row per overload of the name. Trigger functions have a query of their own, so the
// item's type must be right for the rows to be found; an empty list is how callers learn that the
// object is missing.
QList<TCatalogRow> routineRows(PgConnection& c, const QString& schema, const TCheckItem& item)
{
    const QString sql = item.type == QLatin1String("trigger_function")
                            ? BuildTriggerFunctionSql(schema, c.serverVersion())
                            : BuildFunctionSql(schema, c.serverVersion());
    return rowsNamed(c, sql, "asFunction", item.name);
}

// The argument list is part of the reference because a name alone is ambiguous once a routine has
// overloads: f(integer) and f(text) are two objects.
QString routineSignature(const QString& schema, const TCatalogRow& row)
{
    return quoteQualified(schema, row.text(QStringLiteral("procedure_name"))) + QLatin1Char('(')
           + row.text(QStringLiteral("identity_arguments")) + QLatin1Char(')');
}

// The relations of the schema that carry a trigger of that name the user made (a partition's
// clone of its parent's trigger comes and goes with the parent's).
QSet<QString> triggerTables(PgConnection& c, const QString& schema, const QString& name)
{
    // A trigger name is unique per table, not per schema, so one name can give several tables, and
    // they are handled together as one item. Internal triggers, such as those behind foreign keys,
    // are left out.
    const QStringList tables =
        c.query(QStringLiteral("select tbl.relname from pg_trigger t join pg_class tbl on tbl.oid = t.tgrelid "
                               "join pg_namespace n on n.oid = tbl.relnamespace "
                               "where n.nspname = :s and t.tgname = :n and not t.tgisinternal "
                               "and not exists (select 1 from pg_depend d where d.classid = 'pg_trigger'::regclass "
                               "and d.objid = t.oid and d.deptype = 'P')"),
                {{QStringLiteral("s"), schema}, {QStringLiteral("n"), name}})
            .column();
    return QSet<QString>(tables.begin(), tables.end());
}

// The query by name can also return partition clones, which the server refuses to drop on their
// own, so the rows are narrowed to the tables found by triggerTables.
QList<TCatalogRow> triggerRows(PgConnection& c, const QString& schema, const QString& name)
{
    const QSet<QString> tables = triggerTables(c, schema, name);
    QList<TCatalogRow> out;
    for (const TCatalogRow& row : rowsNamed(c, BuildTriggerSql(schema), "asTrigger", name))
        if (tables.contains(row.text(QStringLiteral("table_name"))))
            out << row;
    return out;
}

// The relations of the backup schema, which trigger copies can go on.
QSet<QString> copiedRelations(PgConnection& c, const QString& backup)
{
    // The kinds are ordinary tables, partitioned tables and views.
    const QStringList names =
        c.query(QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                               "where n.nspname = :b and c.relkind in ('r', 'p', 'v')"),
                {{QStringLiteral("b"), backup}})
            .column();
    return QSet<QString>(names.begin(), names.end());
}

// Each row is dropped on its own table, since the same trigger name may sit on several.
void dropTriggers(PgConnection& c, const QString& schema, const QList<TCatalogRow>& rows)
{
    for (const TCatalogRow& row : rows)
        run(c, QStringLiteral("drop trigger %1 on %2")
                   .arg(quoteIdent(row.text(QStringLiteral("trigger_name"))),
                        quoteQualified(schema, row.text(QStringLiteral("table_name")))));
}

// The context decides the schema the text is written for: movedContext sends the triggers to the
// other schema, a plain context puts them back where they were.
void createTriggers(PgConnection& c, const TDdlContext& ctx, const QList<TCatalogRow>& rows)
{
    for (const TCatalogRow& row : rows)
        run(c, DdlTriggerText(ctx, row));
}

bool viewExists(PgConnection& c, const QString& schema, const QString& name)
{
    return !rowsNamed(c, BuildViewSql(schema), "asView", name).isEmpty();
}

QList<TCatalogRow> triggersOn(PgConnection& c, const QString& schema, const QString& table)
{
    // The trigger query filters by trigger name, so the names on this table are read first and
    // each is looked up. The rows then need filtering by table, because the same name may also
    // exist elsewhere in the schema.
    QList<TCatalogRow> out;
    const PgResult names = c.query(
        QStringLiteral("select distinct t.tgname from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                       "join pg_namespace n on n.oid = c.relnamespace "
                       "where n.nspname = :s and c.relname = :t and not t.tgisinternal order by 1"),
        {{QStringLiteral("s"), schema}, {QStringLiteral("t"), table}});
    for (const QString& name : names.column())
        for (const TCatalogRow& row : rowsNamed(c, BuildTriggerSql(schema), "asTrigger", name))
            if (row.text(QStringLiteral("table_name")) == table)
                out << row;
    return out;
}

// An overload is the same one when its argument types are: names, defaults and the result may
// have changed since.
QString overloadKey(const TCatalogRow& row)
{
    return row.text(QStringLiteral("argument_types_oids"));
}

// Runs body under a savepoint of the operation's transaction: a refusal puts the transaction
// back as it was before body and comes out.
void underSavepoint(PgConnection& c, const std::function<void()>& body)
{
    // The one name is safe to nest, as happens when bringCopiesBack calls restoreKept: the server
    // stacks savepoints of the same name and uses the newest one.
    run(c, QStringLiteral("savepoint code_control_step"));
    try {
        body();
    } catch (const PgError&) {
        // After an error the server rejects further statements until a rollback. When no
        // transaction is left there is nothing to roll back, and trying would hide the first error
        // behind a second one.
        if (c.inTransaction()) {
            run(c, QStringLiteral("rollback to savepoint code_control_step"));
            // A rollback to a savepoint keeps that savepoint, so it is released too; otherwise an
            // outer savepoint of the same name would stay hidden beneath it.
            run(c, QStringLiteral("release savepoint code_control_step"));
        }
        throw;
    }
    run(c, QStringLiteral("release savepoint code_control_step"));
}

// The server will not replace the object in place: a routine whose result, argument names,
// defaults or kind changed; a view whose columns changed.
bool shapeRefused(const PgError& e)
{
    // For example, a function that returned integer and now returns text gives 42P13, a view that
    // lost a column gives 42P16, and a function that became a procedure gives 42809. Other errors,
    // such as a syntax error, do not lead to a drop.
    return e.sqlState == QLatin1String("42P13") || e.sqlState == QLatin1String("42P16")
           || e.sqlState == QLatin1String("42809");
}

// An object of S or B that a check-in or an undo replaces.
struct TReplaced
{
    // False means a view. The flag picks the catalog to read and the words used in the statements.
    bool routine = false;
    QString reference; // "schema"."name" with a routine's argument list
    // Identifies the object as it was before the drop. Once it is created again it has another
    // oid, so later steps go by the reference.
    QString oid;
    QString label; // as a message names it: "view ...", "function ..."
};

TReplaced replacedRoutine(const QString& schema, const TCatalogRow& row)
{
    const QString reference = routineSignature(schema, row);
    // The exact kind matters only to the message; the statements say "routine", which covers
    // functions and procedures alike.
    const QString word = row.text(QStringLiteral("prokind")) == QLatin1String("p") ? QStringLiteral("procedure ")
                                                                                     : QStringLiteral("function ");
    return {true, reference, row.text(QStringLiteral("oid")), word + reference};
}

// The word for alter and drop, with a trailing blank so that the reference can follow directly.
QString ownerWord(const TReplaced& t)
{
    return t.routine ? QStringLiteral("routine ") : QStringLiteral("view ");
}

// Differs from ownerWord because grant and revoke have no keyword for views: a view's rights are
// given as those of a table.
QString grantWord(const TReplaced& t)
{
    return t.routine ? QStringLiteral("routine ") : QStringLiteral("table ");
}

// What a drop takes with it and the object's own text does not bring back.
struct TKeptParts
{
    struct Grant
    {
        QString column; // "" for the object
        QString grantee; // "" for public
        QString privilege;
        // True when the grantee may pass the privilege on.
        bool grantable = false;
    };
    // Stays empty when the object was not found, which restoreKept takes as no owner to hand over
    // to.
    QString owner;
    // True while the catalog holds no access list, meaning that the object has the server's
    // built-in rights. The new object's defaults are then left alone.
    bool defaultAcl = true;
    QList<Grant> grants;
    QList<TCatalogRow> triggers; // a view's
    QStringList rules;           // a view's, as the server writes them
};

// Must run before the drop, because everything is looked up through the oid of the object that is
// about to go.
TKeptParts readKept(PgConnection& c, const QString& schema, const QString& name, const TReplaced& t)
{
    TKeptParts kept;
    const PgParams byOid = {{QStringLiteral("oid"), t.oid}};
    // Grantee 0 stands for public in an access list and has no role name, so it becomes an empty
    // text that restoreKept turns back into the keyword.
    const QString grantee = QStringLiteral("case when a.grantee = 0 then '' else pg_get_userbyid(a.grantee) end "
                                           "as grantee, a.privilege_type, a.is_grantable");
    const PgResult head = c.query(
        t.routine ? QStringLiteral("select pg_get_userbyid(proowner) as owner, proacl is null as default_acl "
                                   "from pg_proc where oid = cast(:oid as oid)")
                  : QStringLiteral("select pg_get_userbyid(relowner) as owner, relacl is null as default_acl "
                                   "from pg_class where oid = cast(:oid as oid)"),
        byOid);
    // The untouched defaults make restoreKept change no owner, grants, triggers or rules.
    if (head.rowCount() == 0)
        return kept;
    kept.owner = head.value(0, QStringLiteral("owner"));
    kept.defaultAcl = head.value(0, QStringLiteral("default_acl")) == QLatin1String("t");
    // Ordinality keeps the order of the access list, so grants are replayed as they were listed. A
    // view's columns have lists of their own: with select on the view for one role and on column a
    // for another, the view's row comes first under attnum 0, then the column's. A null list
    // yields no rows.
    const PgResult grants = c.query(
        t.routine
            ? QStringLiteral("select '' as attname, %1 from pg_proc p cross join lateral aclexplode(p.proacl) "
                             "with ordinality a(grantor, grantee, privilege_type, is_grantable, n) "
                             "where p.oid = cast(:oid as oid) order by a.n")
                  .arg(grantee)
            : QStringLiteral("select '' as attname, %1, 0 as attnum, a.n from pg_class r "
                             "cross join lateral aclexplode(r.relacl) with ordinality "
                             "a(grantor, grantee, privilege_type, is_grantable, n) where r.oid = cast(:oid as oid) "
                             "union all select t.attname, %1, t.attnum, a.n from pg_attribute t "
                             "cross join lateral aclexplode(t.attacl) with ordinality "
                             "a(grantor, grantee, privilege_type, is_grantable, n) "
                             "where t.attrelid = cast(:oid as oid) and t.attnum > 0 and not t.attisdropped "
                             "order by attnum, n")
                  .arg(grantee),
        byOid);
    for (int i = 0; i < grants.rowCount(); ++i)
        kept.grants << TKeptParts::Grant{grants.value(i, QStringLiteral("attname")), grants.value(i, QStringLiteral("grantee")),
                                         grants.value(i, QStringLiteral("privilege_type")),
                                         grants.value(i, QStringLiteral("is_grantable")) == QLatin1String("t")};
    // The rule _RETURN is the view's own query, which create view makes again; replaying it as a
    // separate rule would clash.
    if (!t.routine) {
        kept.triggers = triggersOn(c, schema, name);
        kept.rules = c.query(QStringLiteral("select pg_get_ruledef(r.oid) from pg_rewrite r "
                                            "where r.ev_class = cast(:oid as oid) and r.rulename <> '_RETURN' "
                                            "order by r.rulename"),
                             byOid)
                         .column();
    }
    return kept;
}

// Gives the object made anew what the dropped one had: its triggers and rules, its owner (when
// this login may hand it over) and its grants.
void restoreKept(PgConnection& c, const QString& schema, const TReplaced& t, const TKeptParts& kept)
{
    // Source and target schema are the same here, so the trigger texts come out with their names
    // unchanged.
    TDdlOptions same;
    same.delimiter = QStringLiteral(";");
    // Triggers and rules go on first, while the login that created the object still owns it.
    createTriggers(c, TDdlContext(schema, same), kept.triggers);
    for (const QString& rule : kept.rules)
        run(c, rule);
    const QString self = c.query(QStringLiteral("select current_user")).value(0, 0);
    QString owner = self;
    if (!kept.owner.isEmpty() && kept.owner != self) {
        // A refused change of owner would otherwise spoil the whole transaction, so it is tried
        // under a savepoint and only that step is given up.
        try {
            underSavepoint(c, [&] {
                run(c, QStringLiteral("alter ") + ownerWord(t) + t.reference + QStringLiteral(" owner to ")
                           + quoteIdent(kept.owner));
            });
            // Set only after the change succeeded, because the grants below depend on who really
            // owns the object now.
            owner = kept.owner;
        } catch (const PgError& e) {
            // Not a member of the owning role: the object stays this login's, as any it creates.
            if (e.sqlState != QLatin1String("42501"))
                throw;
        }
    }
    // The defaults of the new object go first, so that it ends with exactly the grants it had.
    if (!kept.defaultAcl)
        run(c, QStringLiteral("revoke all on ") + grantWord(t) + t.reference + QStringLiteral(" from public"));
    // A column the checked-in view does not have takes its grants with it.
    QStringList columns;
    // The new view is found by its quoted name, since t.oid belongs to the dropped one. For a
    // routine the list stays empty, and its grants carry no column name that would be looked up in
    // it.
    if (!t.routine)
        columns = c.query(QStringLiteral("select attname from pg_attribute where attrelid = cast(:oid as oid) "
                                         "and attnum > 0 and not attisdropped"),
                          {{QStringLiteral("oid"), c.query(QStringLiteral("select cast(cast(:r as regclass) as oid)"),
                                                           {{QStringLiteral("r"), t.reference}})
                                                       .value(0, 0)}})
                      .column();
    for (const TKeptParts::Grant& g : kept.grants) {
        // The owner has its object-wide rights already. If the hand-over from login dev to role
        // app was refused, owner is still dev, so the entries of app are replayed as ordinary
        // grants and app keeps its access.
        if ((g.grantee == owner && g.column.isEmpty()) || (!g.column.isEmpty() && !columns.contains(g.column)))
            continue;
        // A column grant becomes, for example, grant SELECT ("a") on table "s"."v" to "bob"; for
        // the whole object the bracketed part is empty.
        const QString on = g.column.isEmpty() ? QString() : QStringLiteral(" (") + quoteIdent(g.column) + QLatin1Char(')');
        run(c, QStringLiteral("grant ") + g.privilege + on + QStringLiteral(" on ") + grantWord(t) + t.reference
                   + QStringLiteral(" to ") + (g.grantee.isEmpty() ? QStringLiteral("public") : quoteIdent(g.grantee))
                   + (g.grantable ? QStringLiteral(" with grant option") : QString()));
    }
}

// What the server says depends on the object, one name per line of its detail.
QStringList dependentsOf(const PgError& e)
{
    // From "view app.v2 depends on view app.v1" the part kept is "view app.v2".
    static const QRegularExpression dependsOn(QStringLiteral("^(.*) depends on .*$"));
    QStringList out;
    for (const QString& line : e.detail.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = dependsOn.match(line.trimmed());
        // A line in another form, such as one in another server language, is kept whole so that
        // the user still sees what the server reported.
        const QString name = m.hasMatch() ? m.captured(1) : line.trimmed();
        // One object can be listed more than once, for instance when it depends on several parts,
        // and is named once.
        if (!out.contains(name))
            out << name;
    }
    return out;
}

// Drops the object without cascade. What depends on it stops the operation, which then undoes
// everything it did, with a message that says so in words.
void dropOrRefuse(PgConnection& c, TCheckOperation operation, const TReplaced& t, const QString& objectName)
{
    try {
        run(c, QStringLiteral("drop ") + ownerWord(t) + t.reference);
    } catch (const PgError& e) {
        // 2BP01 is the server's code for objects that still depend on the one being dropped. Other
        // failures pass through unchanged.
        if (e.sqlState != QLatin1String("2BP01"))
            throw;
        // The new error keeps the original code and statement, so a handler can still tell the
        // cause while the text speaks of the user's object.
        PgError refusal(DependentsBlockMessage(operation, objectName, t.label, dependentsOf(e)), e.sqlState);
        refusal.statement = e.statement;
        throw refusal;
    }
}

// A copy in B of another view of S that uses the object: the copies select from the objects of
// S, so they hold the object's drop up as much as the views they copy do.
struct TCopyAside
{
    QString name;
    // The create statement, read while the copy still exists.
    QString text;
    TReplaced view;
    // The copy's own owner, grants, triggers and rules, which its drop would lose as well.
    TKeptParts kept;
};

// Takes the enrolled view copies of B that use the object of S out of the way of its drop.
QList<TCopyAside> setCopiesAside(PgConnection& c, const QString& schema, const TReplaced& t)
{
    const QString backup = CodeControlBackupSchema(schema);
    // A view's dependencies hang on its rewrite rule, so the path goes from the used object to the
    // rule and on to the view. Using three columns gives three dependency rows, hence distinct. A
    // view in the backup schema with no control row is not taken, and its dependency then stops
    // the drop as any other would.
    const PgResult r = c.query(
        QStringLiteral("select distinct v.oid, v.relname from pg_depend d "
                       "join pg_rewrite w on w.oid = d.objid join pg_class v on v.oid = w.ev_class "
                       "join pg_namespace n on n.oid = v.relnamespace "
                       "where d.classid = 'pg_rewrite'::regclass and d.refclassid = cast(:cls as regclass) "
                       "and d.refobjid = cast(:oid as oid) and d.deptype = 'n' and n.nspname = :b and v.relkind = 'v' "
                       "and exists (select 1 from %1.xx_source_control x where x.schema_backup = :b "
                       "and x.object_type = 'view' and x.object_name = v.relname) order by 2")
            .arg(quoteIdent(schema)),
        {{QStringLiteral("cls"), t.routine ? QStringLiteral("pg_proc") : QStringLiteral("pg_class")},
         {QStringLiteral("oid"), t.oid},
         {QStringLiteral("b"), backup}});
    TDdlOptions same;
    same.delimiter = QStringLiteral(";");
    QList<TCopyAside> copies;
    // Text and attached parts are read for all the copies before the first one is dropped.
    for (int i = 0; i < r.rowCount(); ++i) {
        TCopyAside copy;
        copy.name = r.value(i, QStringLiteral("relname"));
        const QString reference = quoteQualified(backup, copy.name);
        copy.view = {false, reference, r.value(i, QStringLiteral("oid")), QStringLiteral("view ") + reference};
        copy.text = LoadViewDdl(c, TDdlContext(backup, same), copy.name);
        copy.kept = readKept(c, backup, copy.name, copy.view);
        copies << copy;
    }
    // Without cascade, so nothing beyond the listed copies disappears.
    for (const TCopyAside& copy : copies)
        run(c, QStringLiteral("drop view ") + copy.view.reference);
    return copies;
}

// Makes the copies set aside again over the object made anew; one that no longer fits it (it
// uses a column the object lost) holds the operation up as the view it copies would.
void bringCopiesBack(PgConnection& c, TCheckOperation operation, const QString& schema, const QString& name,
                     const TReplaced& t, const QList<TCopyAside>& copies)
{
    const QString backup = CodeControlBackupSchema(schema);
    // Failures are collected instead of stopping at the first one, so the message names every copy
    // that no longer fits.
    QStringList failed;
    for (const TCopyAside& copy : copies) {
        try {
            // The savepoint covers both the creation and the restored parts: a copy that fails
            // leaves nothing half made, and the next one can still be tried.
            underSavepoint(c, [&] {
                run(c, copy.text);
                restoreKept(c, backup, copy.view, copy.kept);
            });
        } catch (const PgError&) {
            failed << copy.view.label;
        }
    }
    // The error leaves the outer transaction uncommitted, which also brings back the dropped
    // object and the copies set aside.
    if (!failed.isEmpty())
        throw PgError(DependentsBlockMessage(operation, name, t.label, failed), QStringLiteral("2BP01"));
}

// Replaces the object by the text in place, so that what uses it keeps working; when the server
// refuses because its shape changed, drops it (never with cascade) and creates it from the text
// with what the drop took. One step of the operation's transaction either way.
void replaceOrRecreate(PgConnection& c, TCheckOperation operation, const QString& schema, const QString& name,
                       const TReplaced& t, const std::function<void()>& inPlace, const std::function<void()>& create)
{
    try {
        // If this is refused the savepoint takes back whatever inPlace had already done, such as a
        // cleared comment, so the steps below start from the unchanged object.
        underSavepoint(c, inPlace);
        return;
    } catch (const PgError& e) {
        if (!shapeRefused(e))
            throw;
    }
    // The order from here on is fixed: read what would be lost, move the copies away, drop,
    // create, restore, and only then rebuild the copies that select from the new object.
    const TKeptParts kept = readKept(c, schema, name, t);
    // Only an undo replaces an object of the working schema, the one that view copies select from.
    // A check-in replaces the copy in the backup schema, so none are set aside.
    const QList<TCopyAside> copies =
        operation == TCheckOperation::UndoCheckOut ? setCopiesAside(c, schema, t) : QList<TCopyAside>();
    dropOrRefuse(c, operation, t, name);
    create();
    restoreKept(c, schema, t, kept);
    bringCopiesBack(c, operation, schema, name, t, copies);
}

// Copies the overloads of `from` into `to`: an overload `to` has and `from` lacks is dropped
// (without cascade), the others are replaced in place where the server allows it, so that what
// depends on them stays, and made anew where it does not.
void copyRoutines(PgConnection& c, TCheckOperation operation, const QString& from, const QString& to,
                  const TCheckItem& item)
{
    // Both lists are read before anything changes. Callers must make sure that the source is not
    // empty, or every overload in the target would count as removed and be dropped.
    const QList<TCatalogRow> source = routineRows(c, from, item);
    const QList<TCatalogRow> target = routineRows(c, to, item);
    QSet<QString> sourceKeys;
    for (const TCatalogRow& row : source)
        sourceKeys.insert(overloadKey(row));
    QHash<QString, TCatalogRow> remaining;
    // With f(int) and f(text) in the source and f(int) and f(date) in the target, f(date) is
    // dropped here, f(int) is remembered for replacement, and f(text) is created below.
    for (const TCatalogRow& row : target) {
        const TReplaced t = replacedRoutine(to, row);
        if (sourceKeys.contains(overloadKey(row)))
            remaining.insert(overloadKey(row), row);
        else
            dropOrRefuse(c, operation, t, item.name);
    }
    const TDdlContext ctx = movedContext(from, to);
    for (const TCatalogRow& row : source) {
        const QString text = DdlFunctionText(ctx, row);
        const auto old = remaining.constFind(overloadKey(row));
        // The target has no overload with these argument types, so there is nothing to replace and
        // nothing to keep.
        if (old == remaining.constEnd()) {
            run(c, text);
            continue;
        }
        // Built from the target's row, because the oid and the kind must be those of the routine
        // being replaced.
        const TReplaced t = replacedRoutine(to, *old);
        replaceOrRecreate(
            c, operation, to, item.name, t,
            [&] {
                // A comment removed since comes off too: the text only writes one that is there.
                if (row.text(QStringLiteral("description")).trimmed().isEmpty())
                    run(c, QStringLiteral("comment on routine ") + t.reference + QStringLiteral(" is null"));
                run(c, text);
            },
            [&] { run(c, text); });
    }
}

// Gives the view of `to` the text of the view of `from` (written for `to`).
void copyView(PgConnection& c, TCheckOperation operation, const QString& from, const QString& to, const QString& name)
{
    // Read first, so that a text that cannot be loaded stops the operation before the target is
    // touched.
    const QString text = LoadViewDdl(c, movedContext(from, to), name);
    const PgResult found = c.query(QStringLiteral("select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                                  "where n.nspname = :s and c.relname = :n and c.relkind = 'v'"),
                                   {{QStringLiteral("s"), to}, {QStringLiteral("n"), name}});
    // No view of that name in the target: a plain create is enough.
    if (found.rowCount() == 0) {
        run(c, text);
        return;
    }
    const QString reference = quoteQualified(to, name);
    const TReplaced t{false, reference, found.value(0, 0), QStringLiteral("view ") + reference};
    replaceOrRecreate(
        c, operation, to, name, t,
        [&] {
            // As with routines, a comment deleted at the source must vanish here too, and the text
            // writes one only if it exists. The recreate path needs no such step, since a new view
            // starts without a comment.
            run(c, QStringLiteral("comment on view %1 is null").arg(t.reference));
            run(c, text);
        },
        [&] { run(c, text); });
}

// Why an object cannot be taken, from its row as it is now.
QString refusalOf(PgConnection& c, const QString& schema, TCheckOperation operation, const TCheckItem& item)
{
    // Read after the conditional update changed no row, so the answer reflects the state that
    // caused the refusal. An empty state means that there is no control row.
    const QPair<QString, QString> row = ReadControlRow(c, schema, item.type, item.name);
    if (row.first.isEmpty())
        return NotUnderCodeControlMessage;
    // A check-out claims rows in state U, so a row that exists but was not claimed is held by
    // someone, possibly by the same user.
    if (operation == TCheckOperation::CheckOut)
        return AlreadyCheckedOutMessage(row.second.trimmed());
    return NotCheckedOutByYouMessage;
}

} // namespace

// The test for state U sits in the update itself, so checking and claiming are one step. If two
// users try at once under read committed isolation, the second waits for the row, finds state C
// and changes no rows.
QString ClaimControlRowSql(const QString& schema)
{
    return QStringLiteral("update %1 set checked_user = :user, checked_date = cast(:date as timestamp), state = 'C' "
                          "where schema_backup = :b and object_type = :type and object_name = :name and state = 'U'")
        .arg(control(schema));
}

// The row opens in state C without a check-in date; a check-in closes it and an undo deletes it.
QString InsertHistoryRowSql(const QString& schema)
{
    return QStringLiteral("insert into %1 (schema_backup, object_name, object_type, check_out_date, user_check, "
                          "description, state) values (:b, :name, :type, cast(:date as timestamp), :user, "
                          ":description, 'C')")
        .arg(history(schema));
}

// Matches the row only while this user holds the object, so nobody can release another user's
// check-out. The holder is reset to a single blank, which is why readers trim it.
QString ReleaseControlRowSql(const QString& schema)
{
    return QStringLiteral("update %1 set checked_user = ' ', checked_date = cast(:date as timestamp), state = 'U' "
                          "where schema_backup = :b and object_type = :type and object_name = :name and state = 'C' "
                          "and checked_user = :user")
        .arg(control(schema));
}

// The flag adds a :description placeholder, so the caller must bind that value exactly when the
// flag is set. Without it, the description given at check-out stays.
QString CloseHistoryRowSql(const QString& schema, bool withDescription)
{
    return QStringLiteral("update %1 set check_in_date = cast(:date as timestamp), state = 'U'%2 "
                          "where state = 'C' and schema_backup = :b and object_type = :type and object_name = :name "
                          "and user_check = :user")
        .arg(history(schema), withDescription ? QStringLiteral(", description = :description") : QString());
}

// An undone check-out leaves no trace in the history, because its open row is removed rather than
// closed.
QString DeleteHistoryRowSql(const QString& schema)
{
    return QStringLiteral("delete from %1 where state = 'C' and schema_backup = :b and object_type = :type "
                          "and object_name = :name and user_check = :user")
        .arg(history(schema));
}

QString ControlRowSql(const QString& schema)
{
    return QStringLiteral("select state, checked_user from %1 where schema_backup = :b and object_type = :type "
                          "and object_name = :name")
        .arg(control(schema));
}

// A release also writes checked_date, so the test for state C keeps the date of a free object from
// being taken for a check-out date.
QString CheckedDateSql(const QString& schema)
{
    return QStringLiteral("select %1 from %2 where schema_backup = :b and object_name = :name and object_type = :type "
                          "and state = 'C'")
        .arg(isoColumn(QStringLiteral("checked_date"), QStringLiteral("checked_date")), control(schema));
}

// Newest first, because the caller takes the first row.
QString OpenDescriptionSql(const QString& schema)
{
    return QStringLiteral("select description from %1 where schema_backup = :b and object_name = :name "
                          "and object_type = :type and state = 'C' and user_check = :user order by check_out_date desc")
        .arg(history(schema));
}

QString ObjectsCheckedSql(const QString& schema)
{
    return QStringLiteral("select object_type, object_name, %1 from %2 where schema_backup = :b and state = 'C' "
                          "and checked_user = :user order by object_type, object_name")
        .arg(isoColumn(QStringLiteral("checked_date"), QStringLiteral("checked_date")), control(schema));
}

// Its conditions match those of ObjectsCheckedSql, so the count agrees with the length of that
// list.
QString ObjectsCheckedCountSql(const QString& schema)
{
    return QStringLiteral("select coalesce(count(*), 0) as qtde from %1 where schema_backup = :b and state = 'C' "
                          "and checked_user = :user")
        .arg(control(schema));
}

// For rows checked out at the same moment, the one still open comes last. A state other than U or
// C gives null.
QString HistorySql(const QString& schema)
{
    return QStringLiteral("select %1, %2, hist.user_check, hist.description, "
                          "cast(case hist.state when 'U' then 'Unchecked' when 'C' then 'Checked' end as varchar(300)) "
                          "as state from %3 hist where hist.schema_backup = :b and hist.object_type = :astype "
                          "and hist.object_name = :asobject "
                          "order by hist.check_out_date, hist.check_in_date nulls last")
        .arg(isoColumn(QStringLiteral("hist.check_out_date"), QStringLiteral("check_out_date")),
             isoColumn(QStringLiteral("hist.check_in_date"), QStringLiteral("check_in_date")), history(schema));
}

// Milliseconds are kept, as in 14:07:09.250, and the server casts the text to a timestamp. No time
// zone is written: the value is the clock time that the given moment carries.
QString CodeControlDateParameter(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString CodeControlDateText(const QString& isoTimestamp)
{
    const QDateTime at = QDateTime::fromString(isoTimestamp.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text in another form, for example with a fraction after the seconds, is shown as it came
    // instead of being lost.
    if (!at.isValid())
        return isoTimestamp.trimmed();
    return at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString CheckedDateText(const QString& isoTimestamp, const QDateTime& now)
{
    if (!isoTimestamp.trimmed().isEmpty())
        return CodeControlDateText(isoTimestamp);
    // With no stored date the current time stands in, cut to the minute: 14:07:42 becomes
    // 14:07:00.
    QDateTime minute = now;
    minute.setTime(QTime(now.time().hour(), now.time().minute()));
    return minute.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString AlreadyCheckedOutMessage(const QString& holder)
{
    return QStringLiteral("The object is already checked out by %1!").arg(holder);
}

// Gives the names the operation could take at this moment, in their original order. The answer can
// be out of date by the time the user acts, so RunCheckOperation decides again through its
// conditional update.
QStringList FilterByState(PgConnection& connection, const QString& schema, TCheckOperation operation,
                          const QString& type, const QStringList& names, const QString& user)
{
    QStringList kept;
    for (const QString& name : names) {
        // A name that was already accepted is not repeated.
        if (kept.contains(name))
            continue;
        const QPair<QString, QString> row = ReadControlRow(connection, schema, type, name);
        // A check-out needs a free object; a check-in or an undo needs one held by this very user.
        const bool take = operation == TCheckOperation::CheckOut
                              ? row.first == QLatin1String("U")
                              : row.first == QLatin1String("C") && row.second == user;
        if (take)
            kept << name;
    }
    return kept;
}

QString GetCheckedDate(PgConnection& connection, const QString& schema, const TCheckItem& item)
{
    const PgResult r = connection.query(CheckedDateSql(schema), itemParams(schema, item));
    // Empty when the object is not checked out, which CheckedDateText replaces by the current
    // time.
    return r.rowCount() > 0 ? r.value(0, QStringLiteral("checked_date")) : QString();
}

QString GetOpenDescription(PgConnection& connection, const QString& schema, const TCheckItem& item,
                           const QString& user)
{
    PgParams params = itemParams(schema, item);
    params << PgParam{QStringLiteral("user"), user};
    const PgResult r = connection.query(OpenDescriptionSql(schema), params);
    // A single blank, not an empty text, is returned when this user has no open check-out of the
    // object.
    return r.rowCount() > 0 ? r.value(0, QStringLiteral("description")) : QStringLiteral(" ");
}

QList<THeldObject> ObjectsChecked(PgConnection& connection, const QString& schema, const QString& user)
{
    const PgResult r = connection.query(
        ObjectsCheckedSql(schema),
        {{QStringLiteral("b"), CodeControlBackupSchema(schema)}, {QStringLiteral("user"), user}});
    QList<THeldObject> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << THeldObject{{r.value(i, QStringLiteral("object_type")), r.value(i, QStringLiteral("object_name"))},
                           r.value(i, QStringLiteral("checked_date"))};
    return out;
}

int ObjectsCheckedCount(PgConnection& connection, const QString& schema, const QString& user)
{
    return connection
        .query(ObjectsCheckedCountSql(schema),
               {{QStringLiteral("b"), CodeControlBackupSchema(schema)}, {QStringLiteral("user"), user}})
        .value(0, QStringLiteral("qtde"))
        .toInt();
}

QList<THistoryRow> ReadHistory(PgConnection& connection, const QString& schema, const TCheckItem& item)
{
    // The history query names its placeholders astype and asobject, so itemParams cannot be used
    // here.
    const PgResult r = connection.query(HistorySql(schema), {{QStringLiteral("b"), CodeControlBackupSchema(schema)},
                                                             {QStringLiteral("astype"), item.type},
                                                             {QStringLiteral("asobject"), item.name}});
    QList<THistoryRow> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << THistoryRow{r.value(i, QStringLiteral("check_out_date")), r.value(i, QStringLiteral("check_in_date")),
                           r.value(i, QStringLiteral("user_check")), r.value(i, QStringLiteral("description")),
                           r.value(i, QStringLiteral("state"))};
    return out;
}

// The check-in direction. An object that no longer exists in the working schema is no error: the
// function returns and the copy in the backup stays as it was. A type that is not listed does
// nothing.
void CopyToBackup(PgConnection& connection, const QString& schema, const TCheckItem& item)
{
    const QString backup = CodeControlBackupSchema(schema);
    if (item.type == QLatin1String("function") || item.type == QLatin1String("trigger_function")) {
        // Needed before copyRoutines, which would read an empty source as "all overloads removed"
        // and drop the copies.
        if (routineRows(connection, schema, item).isEmpty())
            return;
        copyRoutines(connection, TCheckOperation::CheckIn, schema, backup, item);
    } else if (item.type == QLatin1String("trigger")) {
        const QList<TCatalogRow> source = triggerRows(connection, schema, item.name);
        if (source.isEmpty())
            return;
        // The copies go on the copies of their tables and call the copies of their functions:
        // what the trigger now names may be newer than the last synchronisation.
        SyncCodeControl(connection, schema, ccTables | ccViews | ccTriggerFunctions);
        // A trigger on a relation that has no copy (a foreign table) has none either.
        const QSet<QString> relations = copiedRelations(connection, backup);
        // Keeps the triggers whose table or view exists in the backup; creating one of the others
        // would fail and stop the check-in.
        QList<TCatalogRow> copied;
        for (const TCatalogRow& row : source)
            if (relations.contains(row.text(QStringLiteral("table_name"))))
                copied << row;
        // The old copies go first, because a trigger of the same name on the same table would
        // block the create. They are looked up in the backup itself, so a copy on a table that no
        // longer has the trigger goes too.
        dropTriggers(connection, backup, triggerRows(connection, backup, item.name));
        createTriggers(connection, movedContext(schema, backup), copied);
    } else if (item.type == QLatin1String("view")) {
        if (!viewExists(connection, schema, item.name))
            return;
        copyView(connection, TCheckOperation::CheckIn, schema, backup, item.name);
    }
}

// The undo direction. Unlike a check-in, a missing copy is an error, since there is nothing to
// return to; the error also takes back the release of the control row made just before.
void RestoreFromBackup(PgConnection& connection, const QString& schema, const TCheckItem& item)
{
    const QString backup = CodeControlBackupSchema(schema);
    const QString missing = QStringLiteral("The backup schema %1 holds no copy of %2!").arg(backup, item.name);
    if (item.type == QLatin1String("function") || item.type == QLatin1String("trigger_function")) {
        // Without this test the empty source would make copyRoutines drop the user's own routines.
        if (routineRows(connection, backup, item).isEmpty())
            throw PgError(missing);
        copyRoutines(connection, TCheckOperation::UndoCheckOut, backup, schema, item);
    } else if (item.type == QLatin1String("trigger")) {
        const QList<TCatalogRow> copies = triggerRows(connection, backup, item.name);
        if (copies.isEmpty())
            throw PgError(missing);
        // The copies were read and found present above, so the working triggers are not dropped
        // unless there is something to put in their place.
        dropTriggers(connection, schema, triggerRows(connection, schema, item.name));
        createTriggers(connection, movedContext(backup, schema), copies);
    } else if (item.type == QLatin1String("view")) {
        if (!viewExists(connection, backup, item.name))
            throw PgError(missing);
        copyView(connection, TCheckOperation::UndoCheckOut, backup, schema, item.name);
    }
}

QString DependentsBlockMessage(TCheckOperation operation, const QString& objectName, const QString& object,
                               const QStringList& dependents)
{
    // One dependent reads "view a depends on it", two read "view a, view b depend on it".
    const QString what = dependents.join(QStringLiteral(", "));
    const QString verb = dependents.size() == 1 ? QStringLiteral("depends") : QStringLiteral("depend");
    const QString text =
        operation == TCheckOperation::CheckIn
            ? QStringLiteral("Nothing was checked in: the copy %1 must be dropped and created again to take the new "
                             "definition, but %2 %3 on it. The object %4 is still checked out.")
            : QStringLiteral("Nothing was undone: %1 must be dropped and created again to get back its checked-in "
                             "definition, but %2 %3 on it. The object %4 is still checked out.");
    // The four values go in with one call, so a name that itself contains "%1" is not taken for a
    // placeholder, as it could be with chained calls.
    return text.arg(object, what, verb, objectName);
}

TCheckOutcome RunCheckOperation(PgConnection& connection, const TCheckRequest& request)
{
    const QString& S = request.schema;
    const QString date = CodeControlDateParameter(request.at);
    TCheckOutcome outcome;
    // Leaving the function in any way other than through commit, by return or by error, rolls
    // everything back.
    TCodeControlTransaction tx(connection);
    for (const TCheckItem& item : request.items) {
        PgParams params = itemParams(S, item);
        params << PgParam{QStringLiteral("user"), request.user} << PgParam{QStringLiteral("date"), date};
        // This update comes first because it is both the permission test and the lock: later steps
        // run only for a row that it changed.
        const QString first = request.operation == TCheckOperation::CheckOut ? ClaimControlRowSql(S)
                                                                              : ReleaseControlRowSql(S);
        // No row changed means that the object has no control row, is in the wrong state or is
        // held by someone else. A single request reports which; a batch skips the item and goes
        // on. An item listed twice in a batch is skipped the second time, since the first pass
        // already changed its state.
        if (run(connection, first, params).affectedRows() == 0) {
            if (request.single) {
                outcome.refusal = refusalOf(connection, S, request.operation, item);
                return outcome; // rolled back: nothing was written
            }
            continue;
        }
        switch (request.operation) {
        case TCheckOperation::CheckOut: {
            PgParams insert = params;
            insert << PgParam{QStringLiteral("description"), request.description};
            run(connection, InsertHistoryRowSql(S), insert);
            break;
        }
        case TCheckOperation::CheckIn: {
            // The description is bound under the same flag that adds its placeholder to the
            // statement.
            PgParams close = params;
            if (request.writeDescription)
                close << PgParam{QStringLiteral("description"), request.description};
            run(connection, CloseHistoryRowSql(S, request.writeDescription), close);
            // Runs in the same transaction as the table updates, so a copy that fails leaves the
            // object checked out with its history row still open.
            CopyToBackup(connection, S, item);
            break;
        }
        case TCheckOperation::UndoCheckOut:
            run(connection, DeleteHistoryRowSql(S), params);
            // If the restore is refused, the deleted history row comes back with the rollback and
            // the user still holds the object.
            RestoreFromBackup(connection, S, item);
            break;
        }
        // Reached only when every step for the item succeeded, so skipped items are absent from
        // the list.
        outcome.done << item;
    }
    // One commit for the whole batch: an error on the third item also takes back the first two.
    tx.commit();
    return outcome;
}
