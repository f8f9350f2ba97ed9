/*
 * Loads a sequence into a model, builds the statements that create or alter it, and lists the
 * columns tied to it. LoadSequence joins the catalog settings with the current position, which
 * SequenceNextValue turns into the value nextval would give. BuildSequenceScript compares an
 * edited model with that loaded one and writes only what differs, the rename first. Temporary
 * sequences take two paths: catalog reads need the session's real temporary schema, while
 * statements use the pg_temp alias.
 */
#include "uSequenceEditor.h"

#include "uDdlLoad.h"
#include "uDdlQueries.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

#include <limits>

namespace {

// Any other mode value makes BuildSequenceScript write a create statement.
constexpr int EditMode = 1;

// The schema the sequence lives in: a temporary one lives in this session's own.
QString catalogSchema(PgConnection& connection, const QString& schema, bool temporary)
{
    if (!temporary)
        return schema;
    const PgResult r =
        connection.query(QStringLiteral("select nspname from pg_namespace where oid = pg_my_temp_schema()"));
    // A session that has made no temporary object has no such schema: the function gives 0, no row
    // matches, and the sequence cannot exist either.
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    return r.value(0, QStringLiteral("nspname"));
}

bool isTrue(const QString& flag)
{
    return flag == QLatin1String("t");
}

// An empty bound is spelled out, as "no minvalue", because an alter that leaves the clause out
// keeps the old limit.
QString bound(const QString& word, const QString& value)
{
    return value.isEmpty() ? QStringLiteral("no ") + word : word + QLatin1Char(' ') + value;
}

// "word value" parts, an empty value leaving its word out (the server's default).
QString parts(const QList<QPair<QString, QString>>& items)
{
    QStringList out;
    // An item without a word carries its text ready made, as the results of bound do.
    for (const auto& [word, value] : items)
        if (!value.isEmpty())
            out << (word.isEmpty() ? value : word + QLatin1Char(' ') + value);
    return out.join(QLatin1Char(' '));
}

// Increment 1, no minimum, maximum 100 and start 5 give "increment 1 no minvalue" on one line and
// "maxvalue 100 start 5" on the next. An alter passes withStart as false, since its start clause
// would not move the sequence; restart does that.
QString settings(const TSequenceModel& m, bool withStart)
{
    return QStringLiteral("  ") + parts({{QStringLiteral("increment"), m.increment}, {{}, bound(QStringLiteral("minvalue"), m.minValue)}})
           + QStringLiteral("\r  ")
           + parts({{{}, bound(QStringLiteral("maxvalue"), m.maxValue)},
                    {QStringLiteral("start"), withStart ? m.start : QString()}});
}

// A temporary sequence goes unqualified: the server refuses to create one in an ordinary schema
// such as the model's.
QString createHead(const TSequenceModel& m)
{
    return m.temporary ? QStringLiteral("create temporary sequence ") + quoteIdent(m.name)
                       : QStringLiteral("create sequence ") + quoteQualified(m.schema, m.name);
}

// The callers add the cycle clause and the semicolon to this line.
QString cacheLine(const TSequenceModel& m)
{
    return QStringLiteral("  ") + parts({{QStringLiteral("cache"), m.cache}});
}

} // namespace

QString SequenceRelation(const TSequenceModel& model)
{
    // The alias stands for the session's own temporary schema, so no catalog read is needed. The
    // catalog itself lists that schema under its real name, which is why catalogSchema has to look
    // it up.
    return model.temporary ? QStringLiteral("pg_temp.") + quoteIdent(model.name)
                           : quoteQualified(model.schema, model.name);
}

QString SequenceCommentOn(const TSequenceModel& model)
{
    return QStringLiteral("sequence ") + SequenceRelation(model);
}

QString SequenceNextValue(const QString& lastValue, bool isCalled, const QString& increment, const QString& minValue,
                          const QString& maxValue, bool cycle)
{
    bool ok[4] = {};
    // The server's sequences count in 64-bit integers, so qint64 holds their whole range.
    const qint64 last = lastValue.toLongLong(&ok[0]);
    const qint64 step = increment.toLongLong(&ok[1]);
    const qint64 min = minValue.toLongLong(&ok[2]);
    const qint64 max = maxValue.toLongLong(&ok[3]);
    if (!ok[0])
        return {};
    // An unused sequence hands out last_value unchanged, so this comes before the step and the
    // bounds are required to be numbers.
    if (!isCalled)
        return lastValue;
    if (!ok[1] || !ok[2] || !ok[3])
        return {};
    qint64 next = 0;
    // Near the end of the 64-bit range a plain addition would be undefined; an overflow counts as
    // passing the bound. With last 100, step 10 and maximum 105 the sum 110 is out too.
    const bool overflow = __builtin_add_overflow(last, step, &next);
    if (!overflow && next >= min && next <= max)
        return QString::number(next);
    // Past its bound: a cycling sequence starts again at the other end, another one has no
    // next value at all.
    if (!cycle)
        return {};
    // The direction picks the end: with step -1 and bounds 1 to 10, the value after 1 is 10.
    return QString::number(step > 0 ? min : max);
}

TSequenceModel LoadSequence(PgConnection& connection, const QString& schema, const QString& name, bool temporary)
{
    // This name serves the catalog reads only; the model keeps the schema it was asked for.
    const QString where = catalogSchema(connection, schema, temporary);
    const PgResult r = connection.query(BuildSequenceSql(where), {{QStringLiteral("asSequence"), name}});
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    TSequenceModel m;
    m.schema = schema;
    m.temporary = temporary;
    m.name = r.value(0, QStringLiteral("name"));
    m.description = r.value(0, QStringLiteral("description"));
    m.increment = r.value(0, QStringLiteral("increment_by"));
    m.minValue = r.value(0, QStringLiteral("min_value"));
    m.maxValue = r.value(0, QStringLiteral("max_value"));
    m.cache = r.value(0, QStringLiteral("cache_value"));
    m.cycle = isTrue(r.value(0, QStringLiteral("is_cycled")));
    m.canRead = isTrue(r.value(0, QStringLiteral("can_read")));
    // Reading the position without the right to do so would raise an error, so start stays empty
    // then. It also stays empty when the read brings no row, and canRead is cleared to tell so.
    if (m.canRead) {
        const TSequencePosition position = ReadSequencePosition(connection, where, m.name);
        if (const TCatalogRow* row = position.row())
            m.start = SequenceNextValue(row->text(QStringLiteral("last_value")),
                                        row->flag(QStringLiteral("is_called")), m.increment, m.minValue,
                                        m.maxValue, m.cycle);
        else
            m.canRead = false;
    }
    return m;
}

QStringList BuildSequenceScript(const TSequenceModel& edited, const TSequenceModel& loaded, int mode)
{
    QStringList list;
    if (mode == EditMode) {
        // The old name is used here and the new one in the statements after it, so the rename has
        // to run first. The server accepts alter table for sequences as well.
        if (edited.name != loaded.name)
            list << QStringLiteral("alter table %1 \r rename to %2;\r")
                        .arg(SequenceRelation(loaded), quoteIdent(edited.name));
        // Sessions may have drawn values since the load, so an untouched Next Value must not be
        // sent: restarting there would hand out used numbers again. An emptied field leaves the
        // position alone.
        const bool restart = edited.start != loaded.start && !edited.start.isEmpty();
        if (restart || edited.increment != loaded.increment || edited.minValue != loaded.minValue
            || edited.maxValue != loaded.maxValue || edited.cache != loaded.cache || edited.cycle != loaded.cycle) {
            // One changed setting writes them all: raising only the cache from 1 to 20 repeats the
            // increment and both bounds with their present values.
            QString s = QStringLiteral("alter sequence ") + SequenceRelation(edited) + QStringLiteral(" \r")
                        + settings(edited, false);
            // After a restart the next nextval gives exactly this value, which is what start means
            // for an existing sequence.
            if (restart)
                s += QStringLiteral(" restart ") + edited.start + QLatin1Char('\r');
            // The alter has to say "no cycle", as leaving it out would keep cycling on; a create
            // may leave it out because that is the default.
            s += cacheLine(edited) + (edited.cycle ? QStringLiteral(" cycle;\r") : QStringLiteral(" no cycle;\r"));
            list << s;
        }
    } else {
        list << createHead(edited) + QStringLiteral(" \r") + settings(edited, true) + QLatin1Char('\r')
                    + cacheLine(edited) + (edited.cycle ? QStringLiteral(" cycle") : QString())
                    + QStringLiteral(";\r");
    }
    // Both sides are trimmed, so a change of outer blanks alone writes nothing. An emptied
    // description is sent as null, which removes the comment.
    const QString description = edited.description.trimmed();
    const bool changed = mode == EditMode ? description != loaded.description.trimmed() : !description.isEmpty();
    if (changed)
        list << QStringLiteral("comment on sequence %1 \r  is %2;\r")
                    .arg(SequenceRelation(edited),
                         description.isEmpty() ? QStringLiteral("null") : quoteLiteral(description));
    return list;
}

QString BuildSequenceDDL(const TSequenceModel& model)
{
    QString text = createHead(model) + QLatin1Char('\n') + settings(model, true) + QLatin1Char('\n')
                   + cacheLine(model) + (model.cycle ? QStringLiteral(" cycle") : QString()) + QStringLiteral(";\n");
    // The shared helpers break lines with a carriage return for the scripts, while this text uses
    // line feeds.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QList<QStringList> LoadSequenceDependencies(PgConnection& connection, const QString& schema, const QString& name,
                                            bool temporary)
{
    // For a temporary sequence this is also the schema whose relations appear without a prefix;
    // those elsewhere are shown as quoted schema and name. The union drops duplicates, so a serial
    // column, which both owns the sequence and calls it in its default, appears once.
    const QString where = catalogSchema(connection, schema, temporary);
    // A column default that calls the sequence depends on it through pg_attrdef; the column
    // that owns it (serial, OWNED BY, identity) is what the sequence itself depends on.
    const PgResult r = connection.query(
        QStringLiteral(
            "with s as (select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace"
            " where c.relkind = 'S' and n.nspname = :asschema and c.relname = :assequence),"
            " used as (select ad.adrelid as relid, ad.adnum as attnum from pg_depend d"
            " join pg_attrdef ad on d.classid = 'pg_attrdef'::regclass and ad.oid = d.objid"
            " where d.refclassid = 'pg_class'::regclass and d.refobjid in (select oid from s)"
            " union select d.refobjid, d.refobjsubid from pg_depend d"
            " where d.classid = 'pg_class'::regclass and d.objid in (select oid from s)"
            " and d.refclassid = 'pg_class'::regclass and d.refobjsubid > 0 and d.deptype in ('a', 'i'))"
            " select case when c.relkind in ('v', 'm') then 'Views' else 'Tables' end as object_type,"
            " case when n.nspname = :asschema then c.relname::text"
            " else quote_ident(n.nspname) || '.' || quote_ident(c.relname) end as object_name,"
            " a.attname as field_name"
            " from used u join pg_class c on c.oid = u.relid join pg_namespace n on n.oid = c.relnamespace"
            " join pg_attribute a on a.attrelid = u.relid and a.attnum = u.attnum"
            " order by case when c.relkind in ('v', 'm') then 2 else 1 end, 2, a.attnum"),
        {{QStringLiteral("asschema"), where}, {QStringLiteral("assequence"), name}});
    QList<QStringList> rows;
    for (int k = 0; k < r.rowCount(); ++k)
        rows << QStringList{r.value(k, QStringLiteral("object_type")), r.value(k, QStringLiteral("object_name")),
                            r.value(k, QStringLiteral("field_name"))};
    return rows;
}

bool SameSequenceDefinition(const TSequenceModel& a, const TSequenceModel& b)
{
    // Only the position is levelled before the comparison, so canRead and the other fields still
    // count, as would a field added to the model later.
    TSequenceModel position = b;
    position.start = a.start;
    return a == position;
}
