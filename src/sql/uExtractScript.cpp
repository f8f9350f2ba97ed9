// The metadata extraction's plain part.
#include "uExtractScript.h"

#include "uBrowserLists.h"
#include "uDdlBatch.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/SqlLexer.h"

#include <QHash>
#include <QtEndian>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace {

struct TKindList
{
    TBrowserKind list;
    const char* nameField;
    const char* tableField; // "" when the kind has no table
};

// The browser list of each kind, in the order of ExtractKinds().
const TKindList kLists[] = {
    {bkDomain, "domain_name", ""},         {bkCompType, "comp_type", ""},
    {bkTable, "tablename", ""},            {bkPrimaryKey, "constraint_name", "table_name"},
    {bkForeignKey, "constraint_name", "table_name"}, {bkIndex, "index_name", "table_name"},
    {bkCheck, "constraint_name", "table_name"}, {bkRule, "rulename", "tablename"},
    {bkSequence, "relname", ""},           {bkFunction, "proname", ""},
    {bkView, "viewname", ""},              {bkTrigger, "trigger_name", "table_name"},
    {bkTgFunction, "proname", ""},
};

bool isRoutine(const QString& kind)
{
    return kind == QLatin1String("function") || kind == QLatin1String("trigger_function");
}

// A catalog object: (class oid, object oid).
using TKey = std::pair<quint32, quint32>;

TKey keyOf(const QString& cls, const QString& obj)
{
    return {cls.toUInt(), obj.toUInt()};
}

// Every object of the schema that a list can hold, as the catalog object that stands for it
// (an index for a primary key, the type of a composite type).
const char* const kIdentitySql = R"(
with ns as (select oid from pg_namespace where nspname = :asschema)
select 'table' as kind, c.relname::text as name, '' as table_name, '' as routine,
  'pg_class'::regclass::oid as cls, c.oid as obj
  from pg_class c where c.relnamespace = (select oid from ns) and c.relkind in ('r', 'p')
union all select 'view', c.relname, '', '', 'pg_class'::regclass::oid, c.oid
  from pg_class c where c.relnamespace = (select oid from ns) and c.relkind = 'v'
union all select 'sequence', c.relname, '', '', 'pg_class'::regclass::oid, c.oid
  from pg_class c where c.relnamespace = (select oid from ns) and c.relkind = 'S'
union all select 'composite_type', c.relname, '', '', 'pg_type'::regclass::oid, c.reltype
  from pg_class c where c.relnamespace = (select oid from ns) and c.relkind = 'c'
union all select case when x.indisprimary then 'primary_key' else 'index' end, i.relname, t.relname, '',
  'pg_class'::regclass::oid, i.oid
  from pg_index x join pg_class i on i.oid = x.indexrelid join pg_class t on t.oid = x.indrelid
  where t.relnamespace = (select oid from ns)
union all select case c.contype when 'f' then 'foreign_key' else 'check' end, c.conname, t.relname, '',
  'pg_constraint'::regclass::oid, c.oid
  from pg_constraint c join pg_class t on t.oid = c.conrelid
  where t.relnamespace = (select oid from ns) and c.contype in ('f', 'c')
union all select 'rule', r.rulename, c.relname, '', 'pg_rewrite'::regclass::oid, r.oid
  from pg_rewrite r join pg_class c on c.oid = r.ev_class
  where c.relnamespace = (select oid from ns) and r.rulename <> '_RETURN'
union all select 'trigger', g.tgname, c.relname, '', 'pg_trigger'::regclass::oid, g.oid
  from pg_trigger g join pg_class c on c.oid = g.tgrelid
  where c.relnamespace = (select oid from ns) and not g.tgisinternal
union all select 'domain', t.typname, '', '', 'pg_type'::regclass::oid, t.oid
  from pg_type t where t.typnamespace = (select oid from ns) and t.typtype = 'd'
union all select case when p.prorettype = 'trigger'::regtype then 'trigger_function' else 'function' end,
  p.proname, '', p.oid::text, 'pg_proc'::regclass::oid, p.oid
  from pg_proc p where p.pronamespace = (select oid from ns) and p.prokind <> 'a'
)";

// What the order rests on, in one read: what = 'o' (the part a stands for the object b: a
// column default its table, a view's rule its view, a key its index, a row or array type its
// relation or element, a range type's multirange type and constructors the range type), 'd'
// (pg_depend: a needs b; extra is the dependency type), 'e' (a is a member of the extension b)
// and 'i' (pg_inherits: a inherits b; extra is a's relation kind). Dependencies on the
// server's own objects and a partition's on its parent's object (type P, the order the text
// needs is the other way) are left out.
const char* const kDependencySql = R"(
with ns as (select oid from pg_namespace where nspname = :asschema),
rels as (select c.oid, c.relkind, c.reltype from pg_class c where c.relnamespace = (select oid from ns))
select 'o' as what, 'pg_attrdef'::regclass::oid as a_cls, d.oid as a_obj,
  'pg_class'::regclass::oid as b_cls, d.adrelid as b_obj, '' as extra
  from pg_attrdef d join rels r on r.oid = d.adrelid
union all select 'o', 'pg_rewrite'::regclass::oid, w.oid, 'pg_class'::regclass::oid, w.ev_class, ''
  from pg_rewrite w join rels r on r.oid = w.ev_class where w.rulename = '_RETURN'
union all select 'o', 'pg_constraint'::regclass::oid, c.oid, 'pg_class'::regclass::oid, c.conindid, ''
  from pg_constraint c where c.connamespace = (select oid from ns) and c.contype in ('p', 'u', 'x')
  and c.conindid <> 0
union all select 'o', 'pg_constraint'::regclass::oid, c.oid, 'pg_type'::regclass::oid, c.contypid, ''
  from pg_constraint c where c.connamespace = (select oid from ns) and c.contypid <> 0
union all select 'o', 'pg_constraint'::regclass::oid, c.oid, 'pg_trigger'::regclass::oid, g.oid, ''
  from pg_constraint c join pg_trigger g on g.tgconstraint = c.oid
  where c.connamespace = (select oid from ns) and c.contype = 't'
union all select 'o', 'pg_type'::regclass::oid, t.oid, 'pg_class'::regclass::oid, t.typrelid, ''
  from pg_type t join rels r on r.oid = t.typrelid
  where t.typnamespace = (select oid from ns) and r.relkind <> 'c'
union all select 'o', 'pg_type'::regclass::oid, t.oid, 'pg_type'::regclass::oid, t.typelem, ''
  from pg_type t where t.typnamespace = (select oid from ns) and t.typelem <> 0 and t.typlen = -1
union all select 'o', 'pg_class'::regclass::oid, r.oid, 'pg_type'::regclass::oid, r.reltype, ''
  from rels r where r.relkind = 'c'
union all select 'o', d.classid, d.objid, d.refclassid, d.refobjid, ''
  from pg_depend d join pg_type t on t.oid = d.refobjid
  where d.refclassid = 'pg_type'::regclass and d.deptype = 'i' and t.typnamespace = (select oid from ns)
  and d.classid in ('pg_proc'::regclass, 'pg_type'::regclass)
union all select 'd', d.classid, d.objid, d.refclassid, d.refobjid, d.deptype::text
  from pg_depend d where d.deptype in ('n', 'a', 'i', 'S') and d.refobjid >= 16384 and d.objid >= 16384
union all select 'e', d.classid, d.objid, d.refclassid, d.refobjid, ''
  from pg_depend d where d.refclassid = 'pg_extension'::regclass and d.deptype = 'e'
union all select 'i', 'pg_class'::regclass::oid, i.inhrelid, 'pg_class'::regclass::oid, i.inhparent, r.relkind::text
  from pg_inherits i join rels r on r.oid = i.inhrelid
)";

// name: the object's own name, as a reference to it names it; extension: the extension it
// belongs to, "" when none.
const char* const kDescribeSql = R"(
select k.cls, k.obj, i.type, coalesce(i.schema = quote_ident(cast(:asschema as text)), false) as own,
  coalesce((select x.extname::text from pg_depend e join pg_extension x on x.oid = e.refobjid
    where e.classid = k.cls and e.objid = k.obj and e.refclassid = 'pg_extension'::regclass and e.deptype = 'e'
    limit 1), '') as extension,
  i.identity, coalesce(
    (select c.relname::text from pg_class c where k.cls = 'pg_class'::regclass and c.oid = k.obj),
    (select t.typname::text from pg_type t where k.cls = 'pg_type'::regclass and t.oid = k.obj),
    (select p.proname::text from pg_proc p where k.cls = 'pg_proc'::regclass and p.oid = k.obj),
    (select o.oprname::text from pg_operator o where k.cls = 'pg_operator'::regclass and o.oid = k.obj),
    (select l.collname::text from pg_collation l where k.cls = 'pg_collation'::regclass and l.oid = k.obj),
    (select f.cfgname::text from pg_ts_config f where k.cls = 'pg_ts_config'::regclass and f.oid = k.obj),
    (select x.dictname::text from pg_ts_dict x where k.cls = 'pg_ts_dict'::regclass and x.oid = k.obj),
    i.name) as name
  from unnest(cast(:classes as oid[]), cast(:objects as oid[])) with ordinality k(cls, obj, n)
  cross join lateral pg_identify_object(k.cls, k.obj, 0) i
  order by k.n
)";

QString oidArray(const QList<quint32>& oids)
{
    QStringList parts;
    for (quint32 o : oids)
        parts.append(QString::number(o));
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

struct TNode
{
    TDdlObject object;
    int rank = 0;  // of its kind in the chosen order
    int index = 0; // in tree order
    TDdlBatchText text;
    bool hasKey = false;
    TKey key;
};

// Keeps a transaction open for the reads: the user's, or one of its own that ends with them.
class TReadTransaction
{
public:
    explicit TReadTransaction(PgConnection& c) : m_c(c), m_own(!c.inTransaction())
    {
        if (m_own)
            m_c.exec(QStringLiteral("begin isolation level repeatable read read only"), {}, PgConnection::Mode::Raw);
    }
    ~TReadTransaction()
    {
        if (!m_own || !m_c.inTransaction())
            return;
        try {
            m_c.exec(QStringLiteral("rollback"), {}, PgConnection::Mode::Raw);
        } catch (const PgError&) {
        }
    }
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

private:
    PgConnection& m_c;
    bool m_own;
};

} // namespace

const QList<TExtractKind>& ExtractKinds()
{
    static const QList<TExtractKind> kinds = {
        {QStringLiteral("domain"), QStringLiteral("Domains"), QStringLiteral("--DOMAINS--"), 0},
        {QStringLiteral("composite_type"), QStringLiteral("Composite Types"), QStringLiteral("--COMPOSITE TYPES--"), 12},
        {QStringLiteral("table"), QStringLiteral("Tables"), QStringLiteral("--TABLES--"), 2},
        {QStringLiteral("primary_key"), QStringLiteral("Primary Keys"), QStringLiteral("--PRIMARY KEYS--"), 1},
        {QStringLiteral("foreign_key"), QStringLiteral("Foreign Keys"), QStringLiteral("--FOREIGN KEYS--"), 3},
        {QStringLiteral("index"), QStringLiteral("Indexes"), QStringLiteral("--INDEX--"), 4},
        {QStringLiteral("check"), QStringLiteral("Checks"), QStringLiteral("--CHECKS--"), 5},
        {QStringLiteral("rule"), QStringLiteral("Rules"), QStringLiteral("--RULES--"), 6},
        {QStringLiteral("sequence"), QStringLiteral("Sequences"), QStringLiteral("--SEQUENCES--"), 7},
        {QStringLiteral("function"), QStringLiteral("Functions"), QStringLiteral("--FUNCTIONS--"), 8},
        {QStringLiteral("view"), QStringLiteral("Views"), QStringLiteral("--VIEWS--"), 9},
        {QStringLiteral("trigger"), QStringLiteral("Triggers"), QStringLiteral("--TRIGGERS--"), 10},
        {QStringLiteral("trigger_function"), QStringLiteral("Trigger Functions"),
         QStringLiteral("--TRIGGERS FUNCTIONS--"), 11},
    };
    return kinds;
}

const TExtractKind* ExtractKindByCaption(const QString& caption)
{
    for (const TExtractKind& k : ExtractKinds())
        if (k.caption == caption)
            return &k;
    return nullptr;
}

const TExtractKind* ExtractKindByWord(const QString& word)
{
    for (const TExtractKind& k : ExtractKinds())
        if (k.word == word)
            return &k;
    return nullptr;
}

QStringList ExtractInitialOrder()
{
    return {QStringLiteral("Domains"),   QStringLiteral("Composite Types"), QStringLiteral("Sequences"),
            QStringLiteral("Tables"),    QStringLiteral("Functions"),       QStringLiteral("Views"),
            QStringLiteral("Trigger Functions"), QStringLiteral("Triggers"), QStringLiteral("Primary Keys"),
            QStringLiteral("Foreign Keys"), QStringLiteral("Indexes"),      QStringLiteral("Checks"),
            QStringLiteral("Rules")};
}

QList<TExtractObject> LoadExtractObjects(PgConnection& connection, const QString& schema)
{
    // The thirteen lists go to the server together; each is laid out while the next is read.
    QList<std::pair<QString, PgParams>> texts;
    for (int k = 0; k < ExtractKinds().size(); ++k)
        texts.append({BrowserListSql(kLists[k].list), {{QStringLiteral("asschema"), schema}}});
    QList<QList<TExtractObject>> kinds(ExtractKinds().size());
    connection.queryEach(texts, [&kinds](int k, const PgResult& r) {
        const TKindList& list = kLists[k];
        const bool routine = isRoutine(ExtractKinds().at(k).word);
        QList<TExtractObject> kind;
        QHash<QString, int> names;
        for (int row = 0; row < r.rowCount(); ++row) {
            TExtractObject o;
            o.object.kind = ExtractKinds().at(k).word;
            o.object.name = r.value(row, QLatin1String(list.nameField));
            if (*list.tableField)
                o.object.table = r.value(row, QLatin1String(list.tableField));
            if (routine) {
                if (r.columnIndex(QStringLiteral("argument_types_oids")) >= 0)
                    o.object.argumentTypes = r.value(row, QStringLiteral("argument_types_oids"));
                if (r.columnIndex(QStringLiteral("identity_arguments")) >= 0)
                    o.label = r.value(row, QStringLiteral("identity_arguments"));
            }
            ++names[o.object.name];
            kind.append(o);
        }
        for (TExtractObject& o : kind)
            o.label = names.value(o.object.name) > 1 && routine
                          ? o.object.name + QLatin1Char('(') + o.label + QLatin1Char(')')
                          : o.object.name;
        std::stable_sort(kind.begin(), kind.end(), [](const TExtractObject& a, const TExtractObject& b) {
            if (a.object.name != b.object.name)
                return a.object.name < b.object.name;
            if (a.object.table != b.object.table)
                return a.object.table < b.object.table;
            return a.label < b.label;
        });
        kinds[k] = kind;
    });
    QList<TExtractObject> out;
    for (const QList<TExtractObject>& kind : kinds)
        out += kind;
    return out;
}

namespace {

TExtractScript extractScript(PgConnection& connection, const QString& schema, const TDdlOptions& options,
                             const QStringList& order, const QList<TDdlObject>& objects)
{
    TExtractScript script;
    std::optional<TDdlContext> context(std::in_place, schema, options);

    // The texts, one batch per kind.
    QList<TNode> nodes;
    nodes.reserve(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        TNode n;
        n.object = objects.at(i);
        const TExtractKind* kind = ExtractKindByWord(n.object.kind);
        const int rank = kind ? order.indexOf(kind->caption) : -1;
        n.rank = rank < 0 ? order.size() : rank;
        n.index = i;
        nodes.append(n);
    }
    const auto loadTexts = [&] {
        for (const TExtractKind& kind : ExtractKinds()) {
            bool any = false;
            for (const TDdlObject& o : objects)
                any = any || o.kind == kind.word;
            if (!any)
                continue;
            const QList<TDdlBatchText> texts = LoadObjectsDdl(connection, *context, kind.word, objects);
            for (int i = 0; i < objects.size(); ++i)
                if (objects.at(i).kind == kind.word)
                    nodes[i].text = texts.at(i);
        }
    };
    loadTexts();

    // The catalog object of each node.
    // With what the order rests on: both reads go to the server together.
    const PgParams schemaParam = {{QStringLiteral("asschema"), schema}};
    PgResult identity, deps;
    connection.queryEach({{QString::fromUtf8(kIdentitySql), schemaParam}, {QString::fromUtf8(kDependencySql), schemaParam}},
                         [&identity, &deps](int index, const PgResult& r) { (index == 0 ? identity : deps) = r; });
    QHash<QString, TKey> byName;   // kind, name, table
    QHash<QString, TKey> byRoutine; // oid
    QSet<TKey> listed;
    for (int r = 0; r < identity.rowCount(); ++r) {
        const TKey key = keyOf(identity.value(r, QStringLiteral("cls")), identity.value(r, QStringLiteral("obj")));
        listed.insert(key);
        const QString kind = identity.value(r, QStringLiteral("kind"));
        const QString name = identity.value(r, QStringLiteral("name"));
        const QString table = identity.value(r, QStringLiteral("table_name"));
        byName.insert(kind + QLatin1Char('\x01') + name + QLatin1Char('\x01') + table, key);
        if (!byName.contains(kind + QLatin1Char('\x01') + name))
            byName.insert(kind + QLatin1Char('\x01') + name, key);
        if (!identity.value(r, QStringLiteral("routine")).isEmpty())
            byRoutine.insert(identity.value(r, QStringLiteral("routine")), key);
    }
    QHash<TKey, int> nodeOf;
    for (TNode& n : nodes) {
        if (!n.text.found)
            continue;
        const TDdlObject& o = n.object;
        const QString oid = isRoutine(o.kind) ? n.text.row.text(QStringLiteral("oid")) : QString();
        const QHash<QString, TKey>& map = oid.isEmpty() ? byName : byRoutine;
        const QString lookup = !oid.isEmpty()        ? oid
                               : !o.table.isEmpty() ? o.kind + QLatin1Char('\x01') + o.name + QLatin1Char('\x01') + o.table
                                                    : o.kind + QLatin1Char('\x01') + o.name;
        const auto it = map.constFind(lookup);
        if (it == map.constEnd())
            continue;
        n.hasKey = true;
        n.key = it.value();
        if (!nodeOf.contains(n.key))
            nodeOf.insert(n.key, n.index);
    }

    // The dependencies, each end taken to the object it belongs to.
    QHash<TKey, TKey> owner;
    QHash<TKey, TKey> memberOf; // object -> its extension
    struct TRawEdge
    {
        TKey from, to;
        QString what, extra;
    };
    QList<TRawEdge> raw;
    raw.reserve(deps.rowCount());
    for (int r = 0; r < deps.rowCount(); ++r) {
        const QString what = deps.value(r, QStringLiteral("what"));
        const TKey a = keyOf(deps.value(r, QStringLiteral("a_cls")), deps.value(r, QStringLiteral("a_obj")));
        const TKey b = keyOf(deps.value(r, QStringLiteral("b_cls")), deps.value(r, QStringLiteral("b_obj")));
        if (what == QLatin1String("o"))
            owner.insert(a, b);
        else if (what == QLatin1String("e"))
            memberOf.insert(a, b);
        else
            raw.append({a, b, what, deps.value(r, QStringLiteral("extra"))});
    }
    auto resolve = [&](TKey k) {
        for (int step = 0; step < 4; ++step) {
            const auto it = owner.constFind(k);
            if (it == owner.constEnd())
                break;
            k = it.value();
        }
        return k;
    };
    // A routine the server makes with a type (a range type's constructors) is made again by
    // that type: a copy of its own would stand apart from the type, or beside the type's.
    QHash<int, TKey> madeWith; // node -> the type or extension
    for (const TNode& n : nodes) {
        if (!n.hasKey || !isRoutine(n.object.kind))
            continue;
        const TKey type = resolve(n.key);
        if (type != n.key)
            madeWith.insert(n.index, type);
    }
    // So is what an extension's script made (a member, or a part of a member table: its key,
    // index, check, trigger, rule), as a dump leaves it to the extension: written, it would
    // collide with the extension's own, or stand beside them under another schema name. What
    // needs it waits for it, as for any other object the script does not make.
    QHash<TKey, QList<TKey>> partOf; // object -> what it belongs to
    for (const TRawEdge& e : raw)
        if (e.what == QLatin1String("d") && (e.extra == QLatin1String("a") || e.extra == QLatin1String("i")))
            partOf[e.from].append(e.to);
    QSet<TKey> ofExtension;
    for (const TNode& n : nodes) {
        if (!n.hasKey)
            continue;
        // A key's index belongs to its constraint, which belongs to its table.
        QList<TKey> candidates = {n.key, resolve(n.key)};
        for (qsizetype c = 0; c < candidates.size() && c < 8; ++c)
            for (const TKey& k : partOf.value(candidates.at(c)))
                if (!candidates.contains(k))
                    candidates.append(k);
        for (const TKey& k : candidates) {
            const auto it = memberOf.constFind(k);
            if (it == memberOf.constEnd())
                continue;
            madeWith.insert(n.index, it.value());
            ofExtension.insert(n.key);
            break;
        }
    }
    for (const TKey& k : ofExtension)
        nodeOf.remove(k);
    auto createdByColumn = [&](int node) {
        return !nodes.at(node).text.row.text(QStringLiteral("created_by")).isEmpty();
    };
    auto isSequence = [&](int node) { return nodes.at(node).object.kind == QLatin1String("sequence"); };
    auto isTable = [&](int node) { return nodes.at(node).object.kind == QLatin1String("table"); };

    // A sequence a column owns: made by the table's text (serial, identity) it comes after
    // the table; set owned by the table's text, it comes before.
    QSet<std::pair<int, int>> ownedAfter, ownedBefore; // (sequence, table)
    for (const TRawEdge& e : raw) {
        if (e.what != QLatin1String("d") || (e.extra != QLatin1String("a") && e.extra != QLatin1String("i")))
            continue;
        const auto s = nodeOf.constFind(resolve(e.from));
        const auto t = nodeOf.constFind(resolve(e.to));
        if (s == nodeOf.constEnd() || t == nodeOf.constEnd() || !isSequence(*s) || !isTable(*t))
            continue;
        (createdByColumn(*s) ? ownedAfter : ownedBefore).insert({*s, *t});
    }

    QList<QSet<int>> needs(nodes.size());
    QList<QList<int>> neededBy(nodes.size());
    auto addEdge = [&](int from, int to) {
        if (from == to || needs[from].contains(to))
            return;
        needs[from].insert(to);
        neededBy[to].append(from);
    };
    QList<TKey> missing;
    QSet<TKey> missingSeen;
    // What the objects outside the script need (to tell whether a missing one can be made
    // before the script), and which missing objects each node needs.
    QHash<TKey, QList<TKey>> outsideNeeds;
    QHash<int, QList<TKey>> needsMissing;
    for (const TRawEdge& e : raw) {
        const TKey a = resolve(e.from);
        const TKey b = resolve(e.to);
        if (a == b)
            continue;
        const auto from = nodeOf.constFind(a);
        if (from == nodeOf.constEnd()) {
            if (e.what == QLatin1String("d"))
                outsideNeeds[a].append(b);
            continue;
        }
        const auto to = nodeOf.constFind(b);
        if (to == nodeOf.constEnd()) {
            if (e.what == QLatin1String("d") && (!listed.contains(b) || ofExtension.contains(b))) {
                needsMissing[*from].append(b);
                if (!missingSeen.contains(b)) {
                    missingSeen.insert(b);
                    missing.append(b);
                }
            }
            continue;
        }
        int x = *from, y = *to;
        if (e.what == QLatin1String("i") && (e.extra == QLatin1String("i") || e.extra == QLatin1String("I")))
            std::swap(x, y); // a partition's index before its parent's, which takes it in
        if (ownedBefore.contains({x, y}))
            std::swap(x, y);
        if (ownedAfter.contains({y, x}))
            continue; // the table's default names a sequence its own column makes
        addEdge(x, y);
    }

    // Kahn's order: of the objects whose needs are written, the one first in the chosen kind
    // order, then in tree order; a cycle gives way in that same order.
    std::set<std::pair<int, int>> ready, waiting;
    QList<int> left(nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        left[i] = needs.at(i).size();
        (left[i] == 0 ? ready : waiting).insert({nodes.at(i).rank, i});
    }
    QList<int> ordered;
    ordered.reserve(nodes.size());
    QList<bool> done(nodes.size(), false);
    while (!ready.empty() || !waiting.empty()) {
        std::pair<int, int> next;
        if (!ready.empty()) {
            next = *ready.begin();
            ready.erase(ready.begin());
        } else {
            next = *waiting.begin();
            waiting.erase(waiting.begin());
        }
        const int i = next.second;
        done[i] = true;
        ordered.append(i);
        for (int d : neededBy.at(i)) {
            if (done.at(d))
                continue;
            if (--left[d] == 0) {
                waiting.erase({nodes.at(d).rank, d});
                ready.insert({nodes.at(d).rank, d});
            }
        }
    }

    // A missing object that needs something the script makes cannot be made before the
    // script, only between its end and what needs it. Under another schema name nothing
    // outside needs what the script makes: what the script cannot make stays where it is,
    // with the objects it needs.
    const bool moved = context->movesSchema();
    QHash<TKey, bool> madeAfter;
    for (const TKey& m : missing) {
        if (moved)
            break;
        QSet<TKey> seen{m};
        QList<TKey> queue{m};
        bool reaches = false;
        for (qsizetype q = 0; q < queue.size() && !reaches; ++q) {
            for (const TKey& next : outsideNeeds.value(queue.at(q))) {
                if (nodeOf.contains(next)) {
                    reaches = true;
                    break;
                }
                if (!seen.contains(next)) {
                    seen.insert(next);
                    queue.append(next);
                }
            }
        }
        madeAfter.insert(m, reaches);
    }

    // Named as the server names them, in one read.
    QHash<TKey, QString> described, names, types, extensions;
    QSet<TKey> own; // of the workspace schema
    const auto describe = [&](const QList<TKey>& keys) {
        if (keys.isEmpty())
            return;
        QList<quint32> classes, oids;
        for (const TKey& k : keys) {
            classes.append(k.first);
            oids.append(k.second);
        }
        const PgResult r = connection.query(
            QString::fromUtf8(kDescribeSql),
            {{QStringLiteral("classes"), oidArray(classes)},
             {QStringLiteral("objects"), oidArray(oids)},
             {QStringLiteral("asschema"), schema}});
        for (int row = 0; row < r.rowCount(); ++row) {
            const TKey key = keyOf(r.value(row, QStringLiteral("cls")), r.value(row, QStringLiteral("obj")));
            described.insert(key, r.value(row, QStringLiteral("type")) + QLatin1Char(' ')
                                      + r.value(row, QStringLiteral("identity")));
            names.insert(key, r.value(row, QStringLiteral("name")));
            if (r.value(row, QStringLiteral("own")) == QLatin1String("t"))
                own.insert(key);
            if (!r.value(row, QStringLiteral("extension")).isEmpty())
                extensions.insert(key, r.value(row, QStringLiteral("extension")));
            types.insert(key, r.value(row, QStringLiteral("type")));
        }
    };
    describe(missing);
    // An extension's object comes with its extension, made before the script.
    for (auto it = extensions.constBegin(); it != extensions.constEnd(); ++it)
        madeAfter.insert(it.key(), false);

    // What the script does not make: the schema's objects that no list offers, and objects of
    // other schemas (taken to exist) only where they need what the script makes.
    QList<TKey> lacking;
    for (const TKey& m : missing)
        if (described.contains(m) && (own.contains(m) || madeAfter.value(m)))
            lacking.append(m);

    // Whatever needs one of them, directly or through other chosen objects, is written after
    // everything else, so that the rest replays whether they exist or not, and the whole once
    // they are made.
    QHash<int, QList<TKey>> waitsFor; // node -> the lacking objects it needs, in lacking's order
    for (const TKey& m : lacking) {
        QList<int> queue;
        for (auto it = needsMissing.constBegin(); it != needsMissing.constEnd(); ++it)
            if (it.value().contains(m))
                queue.append(it.key());
        QSet<int> seen(queue.begin(), queue.end());
        for (qsizetype q = 0; q < queue.size(); ++q) {
            waitsFor[queue.at(q)].append(m);
            for (int d : neededBy.at(queue.at(q)))
                if (!seen.contains(d)) {
                    seen.insert(d);
                    queue.append(d);
                }
        }
    }
    // A second entry of the same object (a trigger listed once per event) waits with the first.
    for (int i = 0; i < nodes.size(); ++i) {
        if (!nodes.at(i).hasKey || waitsFor.contains(i))
            continue;
        const int first = nodeOf.value(nodes.at(i).key, i);
        if (waitsFor.contains(first))
            waitsFor.insert(i, waitsFor.value(first));
    }
    QList<int> leading, last;
    for (int i : ordered)
        if (!madeWith.contains(i))
            (waitsFor.contains(i) ? last : leading).append(i);

    QList<TKey> lastKeys;
    for (int n : last)
        if (nodes.at(n).hasKey && !lastKeys.contains(nodes.at(n).key))
            lastKeys.append(nodes.at(n).key);
    for (auto it = madeWith.constBegin(); it != madeWith.constEnd(); ++it)
        for (const TKey& k : {nodes.at(it.key()).key, it.value()})
            if (!lastKeys.contains(k) && !described.contains(k))
                lastKeys.append(k);
    describe(lastKeys);
    QSet<TKey> madeNamed; // a trigger listed once per event is named once
    for (int i : ordered)
        if (madeWith.contains(i) && !madeNamed.contains(nodes.at(i).key)) {
            madeNamed.insert(nodes.at(i).key);
            script.madeWith.append(described.value(nodes.at(i).key) + QStringLiteral(" (made with ")
                                   + described.value(madeWith.value(i)) + QLatin1Char(')'));
        }

    // Under another schema name the copy's references to what the script cannot make keep
    // naming the schema, and the list says so.
    QStringList kept;
    QStringList before, after;
    for (const TKey& m : lacking) {
        const bool there = moved && own.contains(m);
        const QString entry = described.value(m)
                              + (extensions.contains(m) ? QStringLiteral(" (of extension %1)").arg(extensions.value(m))
                                                        : QString())
                              + (there ? QStringLiteral(" (the copy keeps using it there)") : QString());
        script.notExtracted.append(entry);
        (madeAfter.value(m) ? after : before).append(entry);
        if (own.contains(m))
            kept.append(names.value(m));
        const QString type = types.value(m);
        if (!script.lacking.contains(type))
            script.lacking.append(type);
    }
    if (moved && !kept.isEmpty()) {
        TDdlOptions keeping = options;
        keeping.keepInSchema = kept;
        context.emplace(schema, keeping);
        loadTexts();
    }
    QSet<TKey> named;
    for (int n : last) {
        const TNode& node = nodes.at(n);
        if (node.hasKey && named.contains(node.key))
            continue;
        if (node.hasKey)
            named.insert(node.key);
        QStringList what;
        for (const TKey& m : waitsFor.value(n))
            what.append(described.value(m));
        script.waiting.append(described.value(node.key, node.object.kind + QLatin1Char(' ') + node.object.name)
                              + QStringLiteral(" (waits for ") + what.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }

    // The script, built once.
    QString text;
    for (const QString& m : before)
        text += QStringLiteral("-- not extracted: ") + m + QLatin1Char('\n');
    for (const QString& m : after)
        text += QStringLiteral("-- not extracted, needs objects of this script: ") + m + QLatin1Char('\n');
    for (const QString& w : script.waiting)
        text += QStringLiteral("-- written at the end, ") + w + QLatin1Char('\n');
    for (const QString& m : script.madeWith)
        text += QStringLiteral("-- not written, ") + m + QLatin1Char('\n');
    if (!script.notExtracted.isEmpty() || !script.waiting.isEmpty() || !script.madeWith.isEmpty())
        text += QLatin1Char('\n');
    bool routines = false;
    for (const TNode& n : nodes)
        routines = routines || (n.text.found && isRoutine(n.object.kind) && !madeWith.contains(n.index));
    // Bodies may name objects the script makes later.
    if (routines)
        text += context->statement(QStringLiteral("set check_function_bodies = false"));
    QString section;
    QSet<QString> checksWritten;
    const auto write = [&](int i) {
        const TNode& n = nodes.at(i);
        if (n.object.kind == QLatin1String("check") && n.text.found) {
            // Copies a child inherits write their parent's statement: once is enough.
            if (checksWritten.contains(n.text.text))
                return;
            checksWritten.insert(n.text.text);
        }
        if (n.object.kind != section) {
            section = n.object.kind;
            const TExtractKind* kind = ExtractKindByWord(section);
            text += (kind ? kind->header : QStringLiteral("--") + section.toUpper() + QStringLiteral("--"))
                    + QStringLiteral("\n\n");
        }
        if (n.text.found)
            text += n.text.text;
        else
            text += QStringLiteral("-- %1 %2 not found\n\n").arg(n.object.kind, n.object.name);
    };
    for (int i : leading)
        write(i);
    if (!last.isEmpty()) {
        text += QStringLiteral("-- What follows needs objects this script does not make, which must exist first:\n");
        for (const QString& m : before)
            text += QStringLiteral("--   ") + m + QLatin1Char('\n');
        for (const QString& m : after)
            text += QStringLiteral("--   ") + m + QStringLiteral(", once the statements above have run\n");
        text += QLatin1Char('\n');
        section.clear();
        for (int i : last)
            write(i);
    }
    script.text = text;
    script.notes = context->notes();
    return script;
}

} // namespace

TExtractScript BuildExtractScript(PgConnection& connection, const QString& schema, const TDdlOptions& options,
                                  const QStringList& order, const QList<TDdlObject>& objects)
{
    TExtractScript script;
    if (objects.isEmpty())
        return script;
    TReadTransaction transaction(connection);
    // Every name the server prints carries its schema, so that a copy under another schema
    // name can tell the schema's objects from the others'.
    WithCatalogSearchPath(connection, [&] { script = extractScript(connection, schema, options, order, objects); });
    return script;
}

QString ExtractFileText(const QString& script)
{
    QString text = script;
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (const SqlSpan& span : scanSqlRegions(text)) {
        const QStringView piece = QStringView(text).mid(span.start, span.length);
        if (span.region == SqlRegion::StringLiteral || span.region == SqlRegion::DollarBody
            || span.region == SqlRegion::QuotedIdent) {
            out += piece;
            continue;
        }
        qsizetype from = 0;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (piece.at(i) == QLatin1Char('\n') && (i == 0 || piece.at(i - 1) != QLatin1Char('\r'))) {
                out += piece.mid(from, i - from);
                out += QLatin1Char('\r');
                from = i;
            }
        }
        out += piece.mid(from);
    }
    return out;
}

QByteArray ExtractFileBytes(const QString& script)
{
    const QString text = ExtractFileText(script);
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

bool WriteExtractFile(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString ExtractDoneMessage(const TExtractScript& script)
{
    if (script.waiting.isEmpty())
        return QStringLiteral("Extraction completed successfully!");
    QStringList kinds;
    for (const QString& kind : script.lacking) {
        const bool vowel = !kind.isEmpty() && QStringLiteral("aeiou").contains(kind.at(0));
        kinds.append((vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + kind);
    }
    const qsizetype n = script.waiting.size();
    return QStringLiteral("Extraction completed, but %1 %2 what the file does not hold (%3): they are named at the "
                          "top of the file and written at its end.")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("object needs") : QStringLiteral("objects need"),
             kinds.join(QStringLiteral(", ")));
}
