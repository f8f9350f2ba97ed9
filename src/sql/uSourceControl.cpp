// Code control's storage: state, turning on and off, synchronisation of the copies.
#include "uSourceControl.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"
#include "sql/uDdlLoad.h"
#include "sql/uDdlQueries.h"
#include "sql/uFuncoes.h"

#include <QHash>
#include <QSet>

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

// A transaction of the code-control connection, rolled back unless committed; inside one the
// caller opened already it leaves the ending to the caller.
class TTransaction
{
public:
    explicit TTransaction(PgConnection& c) : m_c(c), m_own(!c.inTransaction())
    {
        if (m_own)
            run(m_c, QStringLiteral("begin"));
        // Copies are made before what their bodies name may exist in the backup schema.
        run(m_c, QStringLiteral("set local check_function_bodies = off"));
    }
    ~TTransaction()
    {
        if (m_own && m_c.inTransaction()) {
            try {
                m_c.rollback();
            } catch (const PgError&) {
                // The connection is gone: the server ended the transaction with it.
            }
        }
    }
    void commit()
    {
        if (m_own)
            m_c.commit();
    }

private:
    PgConnection& m_c;
    bool m_own;
};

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

void enrol(PgConnection& c, const QString& schema, const QString& type, const QString& name)
{
    // One row per name: overloads and same-named triggers share it, and a row left from before
    // (its copy was dropped by hand) keeps its state and holder.
    run(c,
        QStringLiteral("insert into %1 (schema_backup, object_name, object_type, checked_user, checked_date, state) "
                       "select v.b, v.name, v.type, ' ', current_timestamp, 'U' "
                       "from (select cast(:b as text) as b, cast(:name as text) as name, cast(:type as text) as type) v "
                       "where not exists (select 1 from %1 x where x.schema_backup = v.b and x.object_type = v.type "
                       "and x.object_name = v.name)")
            .arg(table(schema, kControl)),
        {{QStringLiteral("b"), CodeControlBackupSchema(schema)},
         {QStringLiteral("name"), name},
         {QStringLiteral("type"), type}});
}

PgParams schemaParams(const QString& schema)
{
    return {{QStringLiteral("s"), schema}, {QStringLiteral("b"), CodeControlBackupSchema(schema)}};
}

const QString kRelationsOfS = QStringLiteral("from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                             "where n.nspname = :s ");
const QString kInB = QStringLiteral("select 1 from pg_class cc join pg_namespace nn on nn.oid = cc.relnamespace "
                                    "where nn.nspname = :b and cc.relname = c.relname ");

void syncTables(PgConnection& c, const QString& schema)
{
    const QString backup = CodeControlBackupSchema(schema);
    const QStringList tables =
        c.query(QStringLiteral("select c.relname ") + kRelationsOfS
                    + QStringLiteral("and c.relkind in ('r', 'p') and c.relname not in ('xx_source_control', "
                                     "'xx_source_control_hist', 'xx_source_control_config', 'xx_source_control_user') "
                                     "and not exists (")
                    + kInB + QStringLiteral(") order by 1"),
                schemaParams(schema))
            .column();
    for (const QString& t : tables)
        run(c, QStringLiteral("create table %1 as select * from %2 limit 0")
                   .arg(quoteQualified(backup, t), quoteQualified(schema, t)));
    // A copy made earlier gains the columns its table got since: a trigger's UPDATE OF and
    // WHEN may name them.
    const PgResult missing = c.query(
        QStringLiteral(
            "select c.relname, a.attname, format_type(a.atttypid, a.atttypmod) as type_text "
            "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
            "join pg_class bc on bc.relname = c.relname and bc.relkind in ('r', 'p') "
            "and bc.relnamespace = (select oid from pg_namespace where nspname = :b) "
            "where n.nspname = :s and c.relkind in ('r', 'p') "
            "and not exists (select 1 from pg_attribute ba where ba.attrelid = bc.oid and ba.attname = a.attname "
            "and ba.attnum > 0 and not ba.attisdropped) order by c.relname, a.attnum"),
        schemaParams(schema));
    for (int i = 0; i < missing.rowCount(); ++i)
        run(c, QStringLiteral("alter table %1 add column %2 %3")
                   .arg(quoteQualified(backup, missing.value(i, QStringLiteral("relname"))),
                        quoteIdent(missing.value(i, QStringLiteral("attname"))),
                        missing.value(i, QStringLiteral("type_text"))));
}

QStringList syncViews(PgConnection& c, const QString& schema)
{
    const QStringList views = c.query(QStringLiteral("select c.relname ") + kRelationsOfS
                                          + QStringLiteral("and c.relkind = 'v' and not exists (") + kInB
                                          + QStringLiteral("and cc.relkind = 'v') order by 1"),
                                      schemaParams(schema))
                                  .column();
    const TDdlContext ctx = copyContext(schema);
    QStringList enrolled;
    for (const QString& v : views) {
        const QString text = LoadViewDdl(c, ctx, v);
        if (text.isEmpty())
            continue;
        run(c, text);
        enrol(c, schema, QStringLiteral("view"), v);
        enrolled << v;
    }
    return enrolled;
}

// Routines of S whose name has no routine of the same sort in B: every overload is copied.
QStringList syncRoutines(PgConnection& c, const QString& schema, bool triggers)
{
    const QString sql = triggers ? SqlTriggerFunctionsNotInBackup(schema, CodeControlBackupSchema(schema))
                                 : SqlFunctionsNotInBackup(schema, CodeControlBackupSchema(schema));
    const QStringList names =
        c.query(QStringLiteral("select distinct procedure_name from (") + sql + QStringLiteral(") r order by 1"))
            .column();
    const TDdlContext ctx = copyContext(schema);
    const QString type = triggers ? QStringLiteral("trigger_function") : QStringLiteral("function");
    QStringList enrolled;
    for (const QString& name : names) {
        const QString text = triggers ? LoadTriggerFunctionDdl(c, ctx, name) : LoadFunctionDdl(c, ctx, name);
        if (text.isEmpty())
            continue;
        run(c, text);
        enrol(c, schema, type, name);
        enrolled << name;
    }
    return enrolled;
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
    const TDdlContext ctx = copyContext(schema);
    QStringList enrolled;
    for (const QString& name : names) {
        const QList<TCatalogRow> rows =
            CatalogRows(c.query(BuildTriggerSql(schema), {{QStringLiteral("asTrigger"), name}}));
        QString text;
        for (const TCatalogRow& row : rows) {
            const QString t = row.text(QStringLiteral("table_name"));
            // A trigger on a relation that has no copy (a foreign table) stays out.
            if (tablesOf.value(name).contains(t) && copied.contains(t))
                text += DdlTriggerText(ctx, row);
        }
        if (text.isEmpty())
            continue;
        run(c, text);
        enrol(c, schema, QStringLiteral("trigger"), name);
        enrolled << name;
    }
    return enrolled;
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
    TTransaction tx(connection);
    const TLayout layout = readLayout(connection, schema);
    if (stateOf(layout) == TCodeControlState::OtherLayout)
        throw PgError(CodeControlOtherLayoutMessage(schema));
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
    TTransaction tx(connection);
    const TLayout layout = readLayout(connection, schema);
    if (layout.backup) {
        // The copies are always empty: rows in the backup schema are someone's data.
        const QStringList tables = connection.query(
            QStringLiteral("select c.relname from pg_class c where c.relkind in ('r', 'p') "
                           "and c.relnamespace = (select oid from pg_namespace where nspname = :b) order by 1"),
            {{QStringLiteral("b"), backup}}).column();
        for (qsizetype from = 0; from < tables.size(); from += 200) {
            QStringList probes;
            for (const QString& t : tables.mid(from, 200))
                probes << QStringLiteral("exists (select 1 from %1)").arg(quoteQualified(backup, t));
            if (connection.query(QStringLiteral("select ") + probes.join(QStringLiteral(" or "))).value(0, 0)
                == QLatin1String("t"))
                throw PgError(CodeControlBackupHoldsDataMessage(backup));
        }
    }
    say(6);
    if (layout.backup)
        run(connection, SqlDropBackupSchema(backup));
    say(7);
    if (layout.control.exists)
        run(connection, QStringLiteral("drop table ") + table(schema, kControl));
    if (layout.history.exists)
        run(connection, QStringLiteral("drop table ") + table(schema, kHistory));
    say(8);
    tx.commit();
    say(9);
}

QStringList SyncCodeControl(PgConnection& connection, const QString& schema, int kinds, const TCodeControlStep& step)
{
    TTransaction tx(connection);
    const QStringList enrolled = syncKinds(connection, schema, kinds, step);
    tx.commit();
    return enrolled;
}

QPair<QString, QString> ReadControlRow(PgConnection& connection, const QString& schema, const QString& type,
                                       const QString& name)
{
    const PgResult r = connection.query(
        QStringLiteral("select state, checked_user from %1 where schema_backup = :b and object_type = :type "
                       "and object_name = :name")
            .arg(table(schema, kControl)),
        {{QStringLiteral("b"), CodeControlBackupSchema(schema)},
         {QStringLiteral("type"), type},
         {QStringLiteral("name"), name}});
    if (r.rowCount() == 0)
        return {};
    return {r.value(0, QStringLiteral("state")).trimmed(), r.value(0, QStringLiteral("checked_user"))};
}
