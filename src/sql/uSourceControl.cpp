// Code control's storage: state, turning on and off, synchronisation of the copies.
#include "uSourceControl.h"

#include "uCheckOutSql.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"
#include "sql/uDdlBatch.h"
#include "sql/uDdlLoad.h"
#include "sql/uDdlQueries.h"
#include "sql/uFuncoes.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

const QString CodeControlNameTooLong = QStringLiteral("The schema name is too long for code control!");

namespace {

const QString kControl = QStringLiteral("xx_source_control");
const QString kHistory = QStringLiteral("xx_source_control_hist");
constexpr int kMaxNameBytes = 63; // NAMEDATALEN - 1

// The columns code control reads and writes, with the least each must hold.
struct TColumnNeed
{
    const char* name;
    const char* declaration; // as created
    enum Kind { Text, Timestamp } kind;
    int length; // the least length of a text column
};

const QList<TColumnNeed>& controlColumns()
{
    static const QList<TColumnNeed> columns = {
        {"schema_backup", "varchar(64)", TColumnNeed::Text, 64},
        {"object_name", "varchar(64)", TColumnNeed::Text, 64},
        {"object_type", "varchar(64)", TColumnNeed::Text, 64},
        {"checked_user", "varchar(64)", TColumnNeed::Text, 64},
        {"checked_date", "timestamp", TColumnNeed::Timestamp, 0},
        {"state", "char(1)", TColumnNeed::Text, 1},
    };
    return columns;
}

const QList<TColumnNeed>& historyColumns()
{
    static const QList<TColumnNeed> columns = {
        {"schema_backup", "varchar(64)", TColumnNeed::Text, 64},
        {"object_name", "varchar(64)", TColumnNeed::Text, 64},
        {"object_type", "varchar(64)", TColumnNeed::Text, 64},
        {"check_out_date", "timestamp", TColumnNeed::Timestamp, 0},
        {"check_in_date", "timestamp", TColumnNeed::Timestamp, 0},
        {"user_check", "varchar(64)", TColumnNeed::Text, 64},
        {"description", "varchar(300)", TColumnNeed::Text, 300},
        {"state", "char(1)", TColumnNeed::Text, 1},
    };
    return columns;
}

PgResult run(PgConnection& c, const QString& sql, const PgParams& params = {})
{
    return c.exec(sql, params, PgConnection::Mode::Raw);
}

QString table(const QString& schema, const QString& name)
{
    return quoteIdent(schema) + QLatin1Char('.') + name;
}

struct TTableLayout
{
    bool exists = false;
    bool isTable = true;
    bool usable = false;
    QStringList missing;   // columns to add
    QStringList wrongType; // columns of a type code control cannot use
};

struct TLayout
{
    bool backup = false;
    bool backupUsable = false;
    TTableLayout control;
    TTableLayout history;
};

bool typeFits(const TColumnNeed& need, const QString& typeName, int typmod)
{
    if (need.kind == TColumnNeed::Timestamp)
        return typeName == QLatin1String("timestamp") || typeName == QLatin1String("timestamptz");
    if (typeName == QLatin1String("text"))
        return true;
    if (typeName == QLatin1String("varchar") || typeName == QLatin1String("bpchar"))
        return typmod < 0 || typmod - 4 >= need.length;
    return false;
}

TLayout readLayout(PgConnection& c, const QString& schema)
{
    TLayout layout;
    const QString backup = CodeControlBackupSchema(schema);
    const PgResult b = c.query(
        QStringLiteral("select has_schema_privilege(n.oid, 'USAGE') and has_schema_privilege(n.oid, 'CREATE') "
                       "as usable from pg_namespace n where n.nspname = :b"),
        {{QStringLiteral("b"), backup}});
    layout.backup = b.rowCount() > 0;
    layout.backupUsable = layout.backup && b.value(0, QStringLiteral("usable")) == QLatin1String("t");

    const PgResult r = c.query(
        QStringLiteral(
            "select c.relname, c.relkind, a.attname, t.typname, a.atttypmod, "
            "has_table_privilege(c.oid, 'SELECT') and has_table_privilege(c.oid, 'INSERT') "
            "and has_table_privilege(c.oid, 'UPDATE') and has_table_privilege(c.oid, 'DELETE') "
            "and has_schema_privilege(n.oid, 'USAGE') as usable "
            "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "left join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
            "left join pg_type t on t.oid = a.atttypid "
            "where n.nspname = :s and c.relname in ('xx_source_control', 'xx_source_control_hist')"),
        {{QStringLiteral("s"), schema}});
    struct Column
    {
        QString type;
        int typmod;
    };
    QHash<QString, QHash<QString, Column>> columns;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString rel = r.value(i, QStringLiteral("relname"));
        TTableLayout& t = rel == kControl ? layout.control : layout.history;
        t.exists = true;
        const QString kind = r.value(i, QStringLiteral("relkind"));
        t.isTable = kind == QLatin1String("r") || kind == QLatin1String("p");
        t.usable = r.value(i, QStringLiteral("usable")) == QLatin1String("t");
        if (!r.isNullValue(i, QStringLiteral("attname")))
            columns[rel].insert(r.value(i, QStringLiteral("attname")),
                                {r.value(i, QStringLiteral("typname")), r.value(i, QStringLiteral("atttypmod")).toInt()});
    }
    const auto check = [&columns](TTableLayout& t, const QString& rel, const QList<TColumnNeed>& needs) {
        if (!t.exists)
            return;
        const QHash<QString, Column>& have = columns.value(rel);
        for (const TColumnNeed& need : needs) {
            const QString name = QString::fromLatin1(need.name);
            const auto it = have.constFind(name);
            if (it == have.constEnd())
                t.missing << name;
            else if (!typeFits(need, it->type, it->typmod))
                t.wrongType << name;
        }
    };
    check(layout.control, kControl, controlColumns());
    check(layout.history, kHistory, historyColumns());
    return layout;
}

TCodeControlState stateOf(const TLayout& l)
{
    const auto bad = [](const TTableLayout& t) { return t.exists && (!t.isTable || !t.wrongType.isEmpty()); };
    if (bad(l.control) || bad(l.history))
        return TCodeControlState::OtherLayout;
    if (!l.backup)
        return l.control.exists || l.history.exists ? TCodeControlState::Incomplete : TCodeControlState::Off;
    const auto complete = [](const TTableLayout& t) { return t.exists && t.missing.isEmpty(); };
    return complete(l.control) && complete(l.history) ? TCodeControlState::On : TCodeControlState::Incomplete;
}

void completeTable(PgConnection& c, const QString& schema, const QString& name, const TTableLayout& t,
                   const QList<TColumnNeed>& needs)
{
    if (!t.exists) {
        QStringList cols;
        for (const TColumnNeed& need : needs)
            cols << QString::fromLatin1(need.name) + QLatin1Char(' ') + QString::fromLatin1(need.declaration);
        run(c, QStringLiteral("create table %1( %2 )").arg(table(schema, name), cols.join(QStringLiteral(", "))));
        return;
    }
    for (const TColumnNeed& need : needs)
        if (t.missing.contains(QString::fromLatin1(need.name)))
            run(c, QStringLiteral("alter table %1 add column %2 %3")
                       .arg(table(schema, name), QString::fromLatin1(need.name), QString::fromLatin1(need.declaration)));
}

// The DDL texts of S's objects, written as copies in B.
TDdlContext copyContext(const QString& schema)
{
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    options.schemaName = CodeControlBackupSchema(schema);
    options.ownNameOnly = true;
    return TDdlContext(schema, options);
}

// Enrols the names of one kind in one statement. One row per name: overloads and same-named
// triggers share it, and a row left from before (its copy was dropped by hand) keeps its state
// and holder. The names go in as literals so that the statement reads the same in a trace as it
// ran.
void enrol(PgConnection& c, const QString& schema, const QString& type, const QStringList& names)
{
    if (names.isEmpty())
        return;
    QStringList rows;
    rows.reserve(names.size());
    for (const QString& name : names)
        rows << QLatin1Char('(') + quoteLiteral(name) + QLatin1Char(')');
    run(c, QStringLiteral("insert into %1 (schema_backup, object_name, object_type, checked_user, checked_date, state) "
                          "select %2, v.name, %3, ' ', current_timestamp, 'U' from (values %4) v(name) "
                          "where not exists (select 1 from %1 x where x.schema_backup = %2 and x.object_type = %3 "
                          "and x.object_name = v.name)")
               .arg(table(schema, kControl), quoteLiteral(CodeControlBackupSchema(schema)), quoteLiteral(type),
                    rows.join(QStringLiteral(", "))));
}

// Runs the copies of one kind and enrols their names: the texts go as one script, so that a
// schema of thousands of objects costs a few round trips.
QStringList copyAndEnrol(PgConnection& c, const QString& schema, const QString& type, const QList<TDdlObject>& objects,
                         const QList<TDdlBatchText>& texts)
{
    QString script;
    QStringList names;
    QSet<QString> seen;
    for (int i = 0; i < objects.size(); ++i) {
        if (!texts.at(i).found || texts.at(i).text.isEmpty())
            continue;
        script += texts.at(i).text;
        const QString& name = objects.at(i).name;
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    if (script.isEmpty())
        return {};
    run(c, script);
    enrol(c, schema, type, names);
    return names;
}

PgParams schemaParams(const QString& schema)
{
    return {{QStringLiteral("s"), schema}, {QStringLiteral("b"), CodeControlBackupSchema(schema)}};
}

const QString kRelationsOfS = QStringLiteral("from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                             "where n.nspname = :s ");
const QString kInB = QStringLiteral("select 1 from pg_class cc join pg_namespace nn on nn.oid = cc.relnamespace "
                                    "where nn.nspname = :b and cc.relname = c.relname ");

// What a synchronisation would copy, kind by kind (parameters :s and :b).
QString tablesToCopySql()
{
    return QStringLiteral("select c.relname, c.relkind ") + kRelationsOfS
           + QStringLiteral("and c.relkind in ('r', 'p', 'f') and c.relname not in ('xx_source_control', "
                            "'xx_source_control_hist', 'xx_source_control_config', 'xx_source_control_user') "
                            "and not exists (")
           + kInB + QLatin1Char(')');
}

// Columns a table got since its copy was made.
QString newColumnsSql()
{
    return QStringLiteral(
            "select c.relname, a.attname, format_type(a.atttypid, a.atttypmod) as type_text "
            "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
            "join pg_class bc on bc.relname = c.relname and bc.relkind in ('r', 'p') "
            "and bc.relnamespace = (select oid from pg_namespace where nspname = :b) "
            "where n.nspname = :s and c.relkind in ('r', 'p', 'f') "
            "and not exists (select 1 from pg_attribute ba where ba.attrelid = bc.oid and ba.attname = a.attname "
            "and ba.attnum > 0 and not ba.attisdropped)");
}

QString viewsToCopySql()
{
    return QStringLiteral("select c.relname ") + kRelationsOfS + QStringLiteral("and c.relkind = 'v' and not exists (")
           + kInB + QStringLiteral("and cc.relkind = 'v')");
}

// Whether a synchronisation of those kinds has anything to do: one read, so that the sync
// before each list reload costs no transaction when nothing is new.
bool anythingToSync(PgConnection& c, const QString& schema, int kinds)
{
    const QString backup = CodeControlBackupSchema(schema);
    QStringList probes;
    // A table copy is needed by the triggers to copy: with none missing, the triggers' sync has
    // nothing to do even when a table is new.
    if (kinds & ccTables)
        probes << tablesToCopySql() << newColumnsSql();
    if (kinds & ccViews)
        probes << viewsToCopySql();
    if (kinds & ccFunctions)
        probes << SqlFunctionsNotInBackup(schema, backup);
    if (kinds & ccTriggerFunctions)
        probes << SqlTriggerFunctionsNotInBackup(schema, backup);
    if (kinds & ccTriggers)
        probes << SqlTriggersNotInBackup(schema, backup);
    if (probes.isEmpty())
        return false;
    return c.query(QStringLiteral("select exists (") + probes.join(QStringLiteral(") or exists ("))
                       + QLatin1Char(')'),
                   schemaParams(schema))
               .value(0, 0)
           == QLatin1String("t");
}

void syncTables(PgConnection& c, const QString& schema)
{
    const QString backup = CodeControlBackupSchema(schema);
    const PgResult tables = c.query(tablesToCopySql() + QStringLiteral(" order by 1"), schemaParams(schema));
    QString script;
    for (int i = 0; i < tables.rowCount(); ++i) {
        const QString t = tables.value(i, QStringLiteral("relname"));
        // A foreign table is copied from its columns alone: selecting from it, even no row,
        // would reach its server. The copy is a plain table, which takes every trigger a
        // foreign table can have.
        script += (tables.value(i, QStringLiteral("relkind")) == QLatin1String("f")
                       ? QStringLiteral("create table %1 (like %2);\n")
                       : QStringLiteral("create table %1 as select * from %2 limit 0;\n"))
                      .arg(quoteQualified(backup, t), quoteQualified(schema, t));
    }
    if (!script.isEmpty())
        run(c, script);
    // A copy made earlier gains the columns its table got since: a trigger's UPDATE OF and
    // WHEN may name them.
    const PgResult missing = c.query(newColumnsSql() + QStringLiteral(" order by c.relname, a.attnum"), schemaParams(schema));
    QString added;
    for (int i = 0; i < missing.rowCount(); ++i)
        added += QStringLiteral("alter table %1 add column %2 %3;\n")
                     .arg(quoteQualified(backup, missing.value(i, QStringLiteral("relname"))),
                          quoteIdent(missing.value(i, QStringLiteral("attname"))),
                          missing.value(i, QStringLiteral("type_text")));
    if (!added.isEmpty())
        run(c, added);
}

QStringList syncViews(PgConnection& c, const QString& schema)
{
    const QStringList views = c.query(viewsToCopySql() + QStringLiteral(" order by 1"), schemaParams(schema)).column();
    QList<TDdlObject> objects;
    for (const QString& v : views)
        objects.append({QStringLiteral("view"), v, {}, {}});
    const QString type = QStringLiteral("view");
    return copyAndEnrol(c, schema, type, objects, LoadObjectsDdl(c, copyContext(schema), type, objects));
}

// Routines of S whose name has no routine of the same sort in B: every overload is copied.
QStringList syncRoutines(PgConnection& c, const QString& schema, bool triggers)
{
    const QString sql = triggers ? SqlTriggerFunctionsNotInBackup(schema, CodeControlBackupSchema(schema))
                                 : SqlFunctionsNotInBackup(schema, CodeControlBackupSchema(schema));
    const PgResult found = c.query(QStringLiteral("select procedure_name, argument_types_oids from (") + sql
                                   + QStringLiteral(") r order by 1, 2"));
    const QString type = triggers ? QStringLiteral("trigger_function") : QStringLiteral("function");
    QList<TDdlObject> objects;
    for (int i = 0; i < found.rowCount(); ++i)
        objects.append({type, found.value(i, QStringLiteral("procedure_name")), {},
                        found.value(i, QStringLiteral("argument_types_oids"))});
    return copyAndEnrol(c, schema, type, objects, LoadObjectsDdl(c, copyContext(schema), type, objects));
}

QStringList syncTriggers(PgConnection& c, const QString& schema)
{
    const QString backup = CodeControlBackupSchema(schema);
    // The triggers a user made (a partition's clone of its parent's trigger is none), by name.
    const PgResult found = c.query(SqlTriggersNotInBackup(schema, backup) + QStringLiteral(" order by 1, 2"));
    QStringList names;
    QHash<QString, QSet<QString>> tablesOf;
    for (int i = 0; i < found.rowCount(); ++i) {
        const QString name = found.value(i, QStringLiteral("trigger_name"));
        if (!tablesOf.contains(name))
            names << name;
        tablesOf[name].insert(found.value(i, QStringLiteral("table_name")));
    }
    if (names.isEmpty())
        return {};
    const QStringList copies = c.query(QStringLiteral("select c.relname from pg_class c where c.relkind in ('r', 'p', 'v') "
                                                      "and c.relnamespace = (select oid from pg_namespace where nspname = :b)"),
                                       {{QStringLiteral("b"), backup}})
                                   .column();
    const QSet<QString> copied(copies.begin(), copies.end());
    // Each trigger on its table's copy, the tables of one name together.
    QList<TDdlObject> objects;
    for (const QString& name : names)
        for (const QString& t : tablesOf.value(name))
            if (copied.contains(t))
                objects.append({QStringLiteral("trigger"), name, t, {}});
    std::stable_sort(objects.begin(), objects.end(), [](const TDdlObject& a, const TDdlObject& b) {
        return a.name != b.name ? a.name < b.name : a.table < b.table;
    });
    const QString type = QStringLiteral("trigger");
    return copyAndEnrol(c, schema, type, objects, LoadObjectsDdl(c, copyContext(schema), type, objects));
}

// One thing the backup schema holds: each object that lives in it and each part of one of its
// tables or views (trigger, index, constraint, default, rule, policy, owned sequence), with
// whether code control makes such a thing there. Code control makes only empty tables,
// enrolled views, enrolled routines and enrolled triggers; anything else is the user's.
struct TBackupObject
{
    QString description; // as the server names it
    QString kind;        // relkind for relations, "routine", or empty
    QString identity;    // qualified name (relations) or signature (routines) as the server writes it
    bool ours = false;
};

QList<TBackupObject> readBackupContent(PgConnection& c, const QString& schema, const TLayout& layout)
{
    // Without the control table nothing in the schema is code control's.
    const QString enrolled =
        layout.control.exists && layout.control.isTable
            ? QStringLiteral("select object_type::text, object_name::text from %1 where schema_backup = :b")
                  .arg(table(schema, kControl))
            : QStringLiteral("select null::text, null::text where false");
    const QString sql = QStringLiteral(
        "with ctl(object_type, object_name) as (%1), "
        "bn as (select oid from pg_namespace where nspname = :b), "
        "objs as (select d.classid, d.objid from pg_depend d "
        "where d.refclassid = 'pg_namespace'::regclass and d.refobjid = (select oid from bn) and d.deptype = 'n' "
        "union select d.classid, d.objid from pg_depend d join pg_class r on r.oid = d.refobjid "
        "where d.refclassid = 'pg_class'::regclass and r.relnamespace = (select oid from bn) and d.deptype = 'a') "
        "select pg_describe_object(o.classid, o.objid, 0) as description, "
        "case when c.oid is not null then c.relkind::text when p.oid is not null then 'routine' else '' end as kind, "
        "case when c.oid is not null then c.oid::regclass::text when p.oid is not null "
        "then p.oid::regprocedure::text else '' end as identity, "
        "coalesce((c.relkind in ('r', 'p') and %2) "
        "or (c.relkind = 'v' and exists (select 1 from ctl where ctl.object_type = 'view' "
        "and ctl.object_name = c.relname::text)) "
        "or (p.prokind in ('f', 'p') and exists (select 1 from ctl where ctl.object_type = "
        "case when p.prorettype = 'trigger'::regtype then 'trigger_function' else 'function' end "
        "and ctl.object_name = p.proname::text)) "
        "or (not t.tgisinternal and exists (select 1 from ctl where ctl.object_type = 'trigger' "
        "and ctl.object_name = t.tgname::text)) "
        // A copy made with LIKE keeps its columns' NOT NULL, which newer servers list as constraints.
        "or (k.contype = 'n'), false) as ours "
        "from objs o "
        "left join pg_class c on o.classid = 'pg_class'::regclass and c.oid = o.objid "
        "left join pg_proc p on o.classid = 'pg_proc'::regclass and p.oid = o.objid "
        "left join pg_trigger t on o.classid = 'pg_trigger'::regclass and t.oid = o.objid "
        "left join pg_constraint k on o.classid = 'pg_constraint'::regclass and k.oid = o.objid "
        "order by 1")
        .arg(enrolled, layout.control.exists ? QStringLiteral("true") : QStringLiteral("false"));
    const PgResult r = c.query(sql, {{QStringLiteral("b"), CodeControlBackupSchema(schema)}});
    QList<TBackupObject> objects;
    objects.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        objects.append({r.value(i, QStringLiteral("description")), r.value(i, QStringLiteral("kind")),
                        r.value(i, QStringLiteral("identity")), r.value(i, QStringLiteral("ours")) == QLatin1String("t")});
    return objects;
}

// The tables of the backup schema that hold rows: a copy is always empty, so rows are someone's
// data.
QStringList backupTablesWithRows(PgConnection& c, const QString& schema)
{
    const QString backup = CodeControlBackupSchema(schema);
    const QStringList tables = c.query(QStringLiteral("select c.relname from pg_class c where c.relkind in ('r', 'p') "
                                                      "and c.relnamespace = (select oid from pg_namespace where "
                                                      "nspname = :b) order by 1"),
                                       {{QStringLiteral("b"), backup}})
                                   .column();
    QStringList withRows;
    for (qsizetype from = 0; from < tables.size(); from += 200) {
        const QStringList chunk = tables.mid(from, 200);
        QStringList probes;
        for (const QString& t : chunk)
            probes << QStringLiteral("exists (select 1 from %1)").arg(quoteQualified(backup, t));
        const PgResult r = c.query(QStringLiteral("select ") + probes.join(QStringLiteral(", ")));
        for (int i = 0; i < chunk.size(); ++i)
            if (r.value(0, i) == QLatin1String("t"))
                withRows << chunk.at(i);
    }
    return withRows;
}

// What in the backup schema code control did not make, as the server names it.
QStringList foreignBackupContent(const QList<TBackupObject>& content)
{
    QStringList foreign;
    for (const TBackupObject& o : content)
        if (!o.ours)
            foreign << o.description;
    return foreign;
}

QStringList syncKinds(PgConnection& c, const QString& schema, int kinds, const TCodeControlStep& step)
{
    const auto say = [&step](int n) {
        if (step)
            step(n);
    };
    QStringList enrolled;
    if (kinds & (ccTables | ccTriggers))
        syncTables(c, schema);
    if (kinds & ccViews) {
        say(2);
        enrolled << syncViews(c, schema);
    }
    if (kinds & ccFunctions) {
        say(5);
        enrolled << syncRoutines(c, schema, false);
    }
    if (kinds & ccTriggerFunctions) {
        say(4);
        enrolled << syncRoutines(c, schema, true);
    }
    if (kinds & ccTriggers) {
        say(3);
        enrolled << syncTriggers(c, schema);
    }
    return enrolled;
}

} // namespace

TCodeControlTransaction::TCodeControlTransaction(PgConnection& connection)
    : m_c(connection), m_own(!connection.inTransaction())
{
    // Inside the caller's transaction a savepoint stands for it: a failure here takes back this
    // work alone.
    run(m_c, m_own ? QStringLiteral("begin") : QStringLiteral("savepoint code_control_work"));
    // Copies are made, and bodies checked in, before what they name may exist in the backup
    // schema: a body is kept as it was written.
    run(m_c, QStringLiteral("set local check_function_bodies = off"));
}

TCodeControlTransaction::~TCodeControlTransaction()
{
    if (m_done || !m_c.inTransaction())
        return;
    try {
        if (m_own) {
            m_c.rollback();
        } else {
            run(m_c, QStringLiteral("rollback to savepoint code_control_work"));
            run(m_c, QStringLiteral("release savepoint code_control_work"));
        }
    } catch (const PgError&) {
        // The connection is gone: the server ended the transaction with it.
    }
}

void TCodeControlTransaction::commit()
{
    if (m_own)
        m_c.commit();
    else
        run(m_c, QStringLiteral("release savepoint code_control_work"));
    m_done = true;
}

QString CodeControlBackupSchema(const QString& schema)
{
    return QStringLiteral("backup_") + schema;
}

bool CodeControlNameFits(const QString& schema)
{
    return CodeControlBackupSchema(schema).toUtf8().size() <= kMaxNameBytes;
}

QString CodeControlOtherLayoutMessage(const QString& schema)
{
    return QStringLiteral("The code-control tables of %1 have another layout!").arg(schema);
}

QString CodeControlBackupNotOursMessage(const QString& backupSchema, const QStringList& objects, bool enabling)
{
    constexpr int kShown = 10;
    QString list = QStringList(objects.mid(0, kShown)).join(QStringLiteral(", "));
    if (objects.size() > kShown)
        list += QStringLiteral(" and %1 more").arg(objects.size() - kShown);
    return QStringLiteral("The schema %1 holds what code control did not make: %2. %3")
        .arg(backupSchema, list,
             enabling ? QStringLiteral("Code control was not enabled.") : QStringLiteral("Nothing was dropped."));
}

QString CodeControlBackupHoldsDataMessage(const QString& backupSchema)
{
    return QStringLiteral("The schema %1 holds data and will not be dropped!").arg(backupSchema);
}

TCodeControlStatus ReadCodeControlState(PgConnection& connection, const QString& schema)
{
    const TLayout l = readLayout(connection, schema);
    TCodeControlStatus status;
    status.state = stateOf(l);
    status.usable = l.backupUsable && l.control.usable && l.history.usable;
    return status;
}

void PrepareCodeControlConnection(PgConnection& connection)
{
    connection.exec(QStringLiteral("set search_path = pg_catalog; set lock_timeout = '5s'"), {},
                    PgConnection::Mode::OutsideTransaction);
}

void EnableCodeControl(PgConnection& connection, const QString& schema, const QString& owner,
                       const TCodeControlStep& step)
{
    if (!CodeControlNameFits(schema))
        throw PgError(CodeControlNameTooLong);
    const auto say = [&step](int n) {
        if (step)
            step(n);
    };
    TCodeControlTransaction tx(connection);
    const TLayout layout = readLayout(connection, schema);
    if (stateOf(layout) == TCodeControlState::OtherLayout)
        throw PgError(CodeControlOtherLayoutMessage(schema));
    if (layout.backup) {
        // A schema of that name that holds what code control would not have put there is the
        // user's: adopting it would hand it to Disable, which drops the backup schema.
        const QString backup = CodeControlBackupSchema(schema);
        QStringList foreign = foreignBackupContent(readBackupContent(connection, schema, layout));
        for (const QString& t : backupTablesWithRows(connection, schema))
            foreign << QStringLiteral("rows in table %1").arg(quoteQualified(backup, t));
        if (!foreign.isEmpty())
            throw PgError(CodeControlBackupNotOursMessage(backup, foreign));
    }
    say(1);
    if (!layout.backup)
        run(connection, SqlCreateBackupSchema(CodeControlBackupSchema(schema), owner));
    completeTable(connection, schema, kControl, layout.control, controlColumns());
    completeTable(connection, schema, kHistory, layout.history, historyColumns());
    syncKinds(connection, schema, ccAll, step);
    say(10);
    tx.commit();
    say(11);
}

void DisableCodeControl(PgConnection& connection, const QString& schema, const TCodeControlStep& step)
{
    const auto say = [&step](int n) {
        if (step)
            step(n);
    };
    const QString backup = CodeControlBackupSchema(schema);
    TCodeControlTransaction tx(connection);
    const TLayout layout = readLayout(connection, schema);
    QList<TBackupObject> content;
    if (layout.backup) {
        if (!backupTablesWithRows(connection, schema).isEmpty())
            throw PgError(CodeControlBackupHoldsDataMessage(backup));
        content = readBackupContent(connection, schema, layout);
        const QStringList foreign = foreignBackupContent(content);
        if (!foreign.isEmpty())
            throw PgError(CodeControlBackupNotOursMessage(backup, foreign, false));
    }
    say(6);
    try {
        if (layout.backup) {
            // Code control's own objects one kind at a time and never with cascade: what another
            // schema built on a copy stops the drop, with the server's word on what depends on
            // what. Views first (their instead-of triggers go with them), then the table copies
            // (with their triggers), then the routines those triggers ran.
            for (const auto& [kinds, statement] :
                 {std::pair{QStringList{QStringLiteral("v")}, QStringLiteral("drop view ")},
                  {QStringList{QStringLiteral("r"), QStringLiteral("p")}, QStringLiteral("drop table ")},
                  {QStringList{QStringLiteral("routine")}, QStringLiteral("drop routine ")}}) {
                QStringList names;
                for (const TBackupObject& o : content)
                    if (kinds.contains(o.kind) && !o.identity.isEmpty())
                        names << o.identity;
                if (!names.isEmpty())
                    run(connection, statement + names.join(QStringLiteral(", ")));
            }
            run(connection, SqlDropBackupSchema(backup));
        }
        say(7);
        if (layout.control.exists)
            run(connection, QStringLiteral("drop table ") + table(schema, kControl));
        if (layout.history.exists)
            run(connection, QStringLiteral("drop table ") + table(schema, kHistory));
    } catch (PgError& e) {
        // The server's hint would be to cascade, which is what this refuses to do.
        if (e.sqlState == QLatin1String("2BP01"))
            e.hint = QStringLiteral("Nothing was dropped.");
        throw;
    }
    say(8);
    tx.commit();
    say(9);
}

QStringList SyncCodeControl(PgConnection& connection, const QString& schema, int kinds, const TCodeControlStep& step)
{
    if (!connection.inTransaction() && !anythingToSync(connection, schema, kinds)) {
        // Nothing new: the steps are still the ones a synchronisation shows.
        if (step)
            for (const auto& [kind, number] : {std::pair{ccViews, 2}, {ccFunctions, 5}, {ccTriggerFunctions, 4},
                                               {ccTriggers, 3}})
                if (kinds & kind)
                    step(number);
        return {};
    }
    TCodeControlTransaction tx(connection);
    const QStringList enrolled = syncKinds(connection, schema, kinds, step);
    tx.commit();
    return enrolled;
}

QPair<QString, QString> ReadControlRow(PgConnection& connection, const QString& schema, const QString& type,
                                       const QString& name)
{
    const PgResult r = connection.query(ControlRowSql(schema), {{QStringLiteral("b"), CodeControlBackupSchema(schema)},
                                                                {QStringLiteral("type"), type},
                                                                {QStringLiteral("name"), name}});
    if (r.rowCount() == 0)
        return {};
    return {r.value(0, QStringLiteral("state")).trimmed(), r.value(0, QStringLiteral("checked_user"))};
}
