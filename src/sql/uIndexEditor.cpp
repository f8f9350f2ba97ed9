/*
 * Reads an index or unique key from the PostgreSQL catalogs into a TIndexModel and turns models
 * back into SQL. LoadIndex gives the model of the current state; BuildIndexScript compares an
 * edited model with it and either alters the index in place or drops and creates it again, while
 * BuildIndexDDL writes one model out as readable text. Both builders share createStatement and
 * kept, so what a script creates and what the DDL shows stay alike. Nothing is held between calls:
 * whatever a re-create must restore has to travel inside the edited model.
 */
#include "uIndexEditor.h"

#include "uCheckEditor.h"
#include "uDdlQueries.h"
#include "uPrimaryKeyEditor.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

const char* const IndexKindUniqueKey = "Unique Key";
const char* const IndexKindUniqueIndex = "Unique Index";
const char* const IndexKindIndex = "Index";

namespace {

// A unique key is a table constraint, made and dropped through alter table; the other kinds are
// indexes in their own right.
bool isKey(const TIndexModel& m)
{
    return m.kind == QLatin1String(IndexKindUniqueKey);
}

QString tableOf(const TIndexModel& m)
{
    return quoteQualified(m.schema, m.table);
}

// 0 stands for the default, so a number left in fillFactor while defaultFillFactor is set counts
// for nothing: default with 90 and default with 70 both give 0 and are no change.
int effectiveFill(const TIndexModel& m)
{
    return m.defaultFillFactor ? 0 : m.fillFactor;
}

// The create statement; lines end with br (the script's "\r", the DDL page's "\n").
QString createStatement(const TIndexModel& m, const QString& br)
{
    const QString with = IndexWithOptions(m.defaultFillFactor, m.fillFactor, m.otherOptions);
    QString text;
    if (isKey(m)) {
        // One arg call with several strings fills the places in a single pass, so a name that
        // itself holds "%1" stays as it is. A unique constraint takes neither an access method nor
        // a condition, so both are left out here.
        text = QStringLiteral("alter table %1%3  add constraint %2%3  unique ").arg(tableOf(m), quoteIdent(m.name), br);
        if (m.nullsNotDistinct)
            text += QStringLiteral("nulls not distinct ");
        // The clause order is PostgreSQL's: in a constraint, nulls not distinct stands before the
        // column list, in create index after include.
        text += QLatin1Char('(') + quoteIdentList(m.columns) + QLatin1Char(')');
        if (!m.included.isEmpty())
            text += QStringLiteral(" include (%1)").arg(quoteIdentList(m.included));
        if (!with.isEmpty())
            text += QStringLiteral(" with (%1)").arg(with);
        if (!m.tablespace.isEmpty())
            text += QStringLiteral(" using index tablespace ") + quoteIdent(m.tablespace);
        // deferred counts only together with deferrable; alone it writes nothing.
        if (m.deferrable)
            text += m.deferred ? QStringLiteral(" deferrable initially deferred") : QStringLiteral(" deferrable");
        return text + QLatin1Char(';');
    }
    text = QStringLiteral("create %1index %2 on %3%4  using %5 (%6)%4")
               .arg(m.kind == QLatin1String(IndexKindUniqueIndex) ? QStringLiteral("unique ") : QString(),
                    quoteIdent(m.name), tableOf(m), br, m.method, quoteIdentList(m.columns));
    if (!m.included.isEmpty())
        text += QStringLiteral("  include (%1)").arg(quoteIdentList(m.included)) + br;
    // Tied to the kind because the flag stays in the model when a unique index is turned into a
    // plain one.
    if (m.nullsNotDistinct && m.kind == QLatin1String(IndexKindUniqueIndex))
        text += QStringLiteral("  nulls not distinct") + br;
    if (!with.isEmpty())
        text += QStringLiteral("  with (%1)").arg(with) + br;
    if (!m.tablespace.isEmpty())
        text += QStringLiteral("  tablespace ") + quoteIdent(m.tablespace) + br;
    if (!m.condition.trimmed().isEmpty())
        text += QStringLiteral("  where ") + m.condition.trimmed() + br;
    // Each clause ends with br; trimming takes off the last one so that the semicolon follows the
    // text directly.
    return text.trimmed() + QLatin1Char(';');
}

// These statements name the index, so callers put them after the create statement. The constraint
// comment is passed for a unique key only and is dropped when the key becomes an index.
QStringList kept(const TIndexModel& m, const QString& br)
{
    // A replica identity needs a unique index without a condition; a constraint comment, a
    // constraint.
    return KeptIndexStatements(tableOf(m), m.name, isKey(m) ? m.constraintComment : QString(), m.clustered,
                               m.replicaIdentity && m.kind != QLatin1String(IndexKindIndex)
                                   && m.condition.trimmed().isEmpty(),
                               br);
}

// Serves unique keys too, since PostgreSQL gives a constraint's index the constraint's name. A
// blank description writes "is null", which removes the comment.
QString indexComment(const TIndexModel& m)
{
    const bool blank = m.description.trimmed().isEmpty();
    return QStringLiteral("comment on index %1\r  is %2;\r")
        .arg(quoteQualified(m.schema, m.name), blank ? QStringLiteral("null") : quoteLiteral(m.description));
}

} // namespace

QString UnshownIndexMessage()
{
    return QStringLiteral("This index has parts the editor cannot show; only its name and comment can change!");
}

TIndexModel LoadIndex(PgConnection& connection, const TEditorTarget& target)
{
    const PgResult r = connection.query(BuildIndexSql(target.schema), {{QStringLiteral("asIndex"), target.name}});
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    auto text = [&](const char* column) { return r.value(0, QString::fromLatin1(column)); };
    auto flag = [&](const char* column) { return text(column) == QLatin1String("t"); };
    TIndexModel m;
    m.schema = target.schema;
    m.name = text("index_name");
    m.table = text("relname");
    m.description = text("description");
    const QString constraint = text("constraint_type");
    // The constraint is tested first because the index behind a unique key is unique as well and
    // would otherwise load as a Unique Index.
    m.kind = QString::fromLatin1(constraint == QLatin1String("u") ? IndexKindUniqueKey
                                 : flag("is_unique")              ? IndexKindUniqueIndex
                                                                  : IndexKindIndex);
    m.method = text("index_method");
    m.condition = text("index_condition");
    const TIndexStorage storage = ReadIndexStorage(text("fill_factor"));
    m.defaultFillFactor = storage.defaultFillFactor;
    m.fillFactor = storage.fillFactor;
    m.otherOptions = storage.otherOptions;
    m.tablespace = text("index_tablespace");
    m.nullsNotDistinct = flag("nulls_not_distinct");
    m.deferrable = flag("is_deferrable");
    m.deferred = flag("is_deferred");
    m.constraintComment = text("constraint_description");
    m.clustered = flag("is_clustered");
    m.replicaIdentity = flag("is_replica_identity");
    m.partitioned = flag("is_partitioned");
    m.inheritedFrom = text("inherited_from");
    m.referencedBy = text("referenced_by");
    m.unshownParts = flag("has_unshown_parts");
    // The columns from the index key in its order: the key part, then the covering part.
    const PgResult columns = connection.query(
        QStringLiteral("select a.attname as column_name, k.n > i.indnkeyatts as included"
                       " from pg_index i join pg_class c on c.oid = i.indexrelid"
                       " join pg_namespace n on n.oid = c.relnamespace"
                       " cross join lateral unnest(i.indkey::int2[]) with ordinality k(attnum, n)"
                       " join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum"
                       " where n.nspname = :asschema and c.relname = :asindex"
                       " order by k.n"),
        {{QStringLiteral("asschema"), target.schema}, {QStringLiteral("asindex"), m.name}});
    // The ordinality counts from 1, so for an index on (a, b) include (c), with indnkeyatts 2, a
    // and b go to columns and c, at 3, to included. An expression has attnum 0, joins no attribute
    // and gives no row, so columns can end up shorter than the key or empty.
    for (int k = 0; k < columns.rowCount(); ++k)
        (columns.value(k, QStringLiteral("included")) == QLatin1String("t") ? m.included : m.columns)
            << columns.value(k, QStringLiteral("column_name"));
    return m;
}

// In new mode loaded is not looked at. In edit mode the refusals are thrown before a statement is
// returned, so the caller never gets half a script.
QStringList BuildIndexScript(const TIndexModel& edited, const TIndexModel& loaded, int mode)
{
    RequireName(edited.table, NoTableMessage());
    // An index made only of expressions loads with no columns; it must get past this check so that
    // its name and comment can still be edited.
    if (edited.columns.isEmpty() && (mode == EditorModeNew || !loaded.unshownParts))
        throw TCompileRefusal(QStringLiteral("No field specified for the index!"));
    QStringList list;
    const QString br = QStringLiteral("\r");
    if (mode == EditorModeNew) {
        list << createStatement(edited, br) + br;
        if (!edited.description.trimmed().isEmpty())
            list << indexComment(edited);
        return list;
    }
    // A change of name is not among the reasons to re-create, nor is space around the condition. A
    // new fill factor is set in place, except on a partitioned index, where it forces a re-create.
    const bool fillChanged = effectiveFill(edited) != effectiveFill(loaded);
    const bool recreate = edited.kind != loaded.kind || edited.columns != loaded.columns
                          || edited.method != loaded.method || edited.table != loaded.table
                          || edited.condition.trimmed() != loaded.condition.trimmed()
                          || (fillChanged && loaded.partitioned);
    // createStatement knows plain columns only, so a re-create would lose expressions or sort
    // orders. With neither flag set, a rename or comment goes on below.
    if ((recreate || fillChanged) && loaded.unshownParts)
        throw TCompileRefusal(UnshownIndexMessage());
    if (recreate) {
        if (!loaded.inheritedFrom.isEmpty())
            throw TCompileRefusal(InheritedConstraintMessage(loaded.inheritedFrom));
        if (!loaded.referencedBy.isEmpty())
            throw TCompileRefusal(ReferencedKeyMessage(quoteIdent(loaded.name), loaded.referencedBy));
        // The drop follows the loaded kind and name, the create the edited ones: turning a Unique
        // Key into an Index drops the constraint, then creates an index, and a rename is covered
        // on the way. PostgreSQL refuses drop index for an index that a constraint owns.
        if (isKey(loaded))
            list << QStringLiteral("alter table %1\r drop constraint %2 restrict;\r")
                        .arg(tableOf(loaded), quoteIdent(loaded.name));
        else
            list << QStringLiteral("drop index %1;\r").arg(quoteQualified(loaded.schema, loaded.name));
        list << createStatement(edited, br) + br;
        // Dropping the index took its comment along, so it is written again even when the
        // description did not change.
        if (!edited.description.trimmed().isEmpty())
            list << indexComment(edited);
        list << kept(edited, br);
        return list;
    }
    // The rename comes first because the comment and fill factor statements below already use the
    // new name. Renaming a constraint renames its index too.
    if (edited.name != loaded.name)
        list << (isKey(loaded) ? QStringLiteral("alter table %1 rename constraint %2 to %3;\r")
                                     .arg(tableOf(loaded), quoteIdent(loaded.name), quoteIdent(edited.name))
                               : QStringLiteral("alter index %1 rename to %2;\r")
                                     .arg(quoteQualified(loaded.schema, loaded.name), quoteIdent(edited.name)));
    if (edited.description != loaded.description)
        list << indexComment(edited);
    if (fillChanged)
        list << IndexFillFactorStatements(edited.schema, edited.name, edited.defaultFillFactor, edited.fillFactor);
    return list;
}

// The description is not part of this text; only the constraint's comment goes in, through kept.
QString BuildIndexDDL(const TIndexModel& model)
{
    const QString br = QStringLiteral("\n");
    return (QStringList{createStatement(model, br)} + kept(model, br)).join(br);
}

// The same object text that indexComment puts after "comment on".
QString IndexCommentOn(const TIndexModel& model)
{
    return QStringLiteral("index ") + quoteQualified(model.schema, model.name);
}
