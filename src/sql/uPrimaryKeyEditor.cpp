/*
 * Loads a primary key from the catalog into a model and turns a model back into SQL, either as a
 * script of changes or as DDL text. BuildPrimaryKeyScript compares the edited model with the
 * loaded one and chooses between creating, altering in place, and dropping and adding anew.
 * addStatement serves the create, recreate and DDL cases, with the line end passed in: carriage
 * returns for scripts, line feeds for DDL. A drop loses comments, the cluster mark and the replica
 * identity, so LoadPrimaryKey reads those as well and KeptIndexStatements puts them back.
 */
#include "uPrimaryKeyEditor.h"

#include "uCheckEditor.h"
#include "uDdlQueries.h"
#include "uDdlText.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

namespace {

QString tableOf(const TPrimaryKeyModel& m)
{
    return quoteQualified(m.schema, m.table);
}

// Zero stands for the default and cannot clash with a real setting, as PostgreSQL accepts 10 to
// 100. A number left behind while the default is on is ignored: default with 70 and default with
// 90 both give 0.
int effectiveFill(const TPrimaryKeyModel& m)
{
    return m.defaultFillFactor ? 0 : m.fillFactor;
}

// The clauses stand in the order the server's grammar demands, so a new one must be put in its
// proper place. The text ends at the semicolon, and callers add a line end where they need one.
QString addStatement(const TPrimaryKeyModel& m, const QString& lineEnd)
{
    QString text = QStringLiteral("alter table %1 %3  add constraint %2 %3 primary key (%4)")
                       .arg(tableOf(m), quoteIdent(m.name), lineEnd, quoteIdentList(m.columns));
    if (!m.included.isEmpty())
        text += QStringLiteral(" include (%1)").arg(quoteIdentList(m.included));
    const QString with = IndexWithOptions(m.defaultFillFactor, m.fillFactor, m.otherOptions);
    if (!with.isEmpty())
        text += lineEnd + QStringLiteral(" with (%1)").arg(with);
    if (!m.tablespace.isEmpty())
        text += QStringLiteral(" using index tablespace ") + quoteIdent(m.tablespace);
    // A deferred flag without deferrable is ignored, since an initially deferred key has to be
    // deferrable.
    if (m.deferrable)
        text += m.deferred ? QStringLiteral(" deferrable initially deferred") : QStringLiteral(" deferrable");
    return text + QLatin1Char(';');
}

// The description belongs to the index, while the constraint's own comment travels separately in
// constraintComment. Blank text becomes null, which removes the comment on the server.
QString indexComment(const TPrimaryKeyModel& m)
{
    const bool blank = m.description.trimmed().isEmpty();
    return QStringLiteral("comment on index %1\r  is %2;\r")
        .arg(quoteQualified(m.schema, m.name), blank ? QStringLiteral("null") : quoteLiteral(m.description));
}

} // namespace

// Separates the fill factor from the other options, which stay as text to be written back. An
// option text of "fillfactor=70, deduplicate_items=off" gives 70 and "deduplicate_items=off".
TIndexStorage ReadIndexStorage(const QString& optionsArray)
{
    TIndexStorage s;
    QStringList others;
    for (const QString& option : StorageOptionsText(optionsArray).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (option.startsWith(QLatin1String("fillfactor="))) {
            // An explicit option counts as not default, whatever its number. The prefix is 11
            // characters long, so mid(11) starts at the digits.
            s.defaultFillFactor = false;
            s.fillFactor = option.mid(11).toInt();
        } else {
            others << option;
        }
    }
    s.otherOptions = others.join(QStringLiteral(", "));
    return s;
}

// Returns an empty string when there is nothing to set; addStatement then leaves out the whole
// clause, as empty parentheses would be a syntax error.
QString IndexWithOptions(bool defaultFillFactor, int fillFactor, const QString& otherOptions)
{
    QStringList parts;
    if (!defaultFillFactor)
        parts << QStringLiteral("fillfactor = %1").arg(fillFactor);
    if (!otherOptions.isEmpty())
        parts << otherOptions;
    return parts.join(QStringLiteral(", "));
}

// The new setting alone does not rewrite existing pages. The reindex applies it to them and so has
// to come second.
QStringList IndexFillFactorStatements(const QString& schema, const QString& index, bool defaultFillFactor,
                                      int fillFactor)
{
    const QString name = quoteQualified(schema, index);
    return {defaultFillFactor ? QStringLiteral("alter index %1 reset (fillfactor);\r").arg(name)
                              : QStringLiteral("alter index %1 set (fillfactor = %2);\r").arg(name).arg(fillFactor),
            QStringLiteral("reindex index %1;\r").arg(name)};
}

// The caller must place these after the statement that adds the key, since they refer to the new
// constraint and its index. The table arrives already quoted and qualified, the name raw. With a
// line feed as br, the final chop takes off exactly that one character.
QStringList KeptIndexStatements(const QString& table, const QString& name, const QString& constraintComment,
                                bool clustered, bool replicaIdentity, const QString& br)
{
    QStringList list;
    if (!constraintComment.trimmed().isEmpty())
        list << QStringLiteral("comment on constraint %1 on %2%4  is %3;%4")
                    .arg(quoteIdent(name), table, quoteLiteral(constraintComment), br);
    if (clustered)
        list << QStringLiteral("alter table %1 cluster on %2;%3").arg(table, quoteIdent(name), br);
    if (replicaIdentity)
        list << QStringLiteral("alter table %1 replica identity using index %2;%3").arg(table, quoteIdent(name), br);
    // The DDL page joins its statements with line breaks itself.
    if (br == QLatin1String("\n"))
        for (QString& statement : list)
            statement.chop(1);
    return list;
}

QString ReferencedKeyMessage(const QString& name, const QString& keys)
{
    return QStringLiteral("Foreign keys depend on %1: %2. Drop them first!").arg(name, keys);
}

// The second query needs the table name found by the first. A key that is gone throws
// TObjectNotFound before any field is read.
TPrimaryKeyModel LoadPrimaryKey(PgConnection& connection, const TEditorTarget& target)
{
    const PgResult r = connection.query(BuildPrimaryKeySql(target.schema), {{QStringLiteral("aspk"), target.name}});
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    // Booleans arrive as text; whatever is not 't', an empty value included, reads as false.
    auto flag = [&](const char* column) { return r.value(0, QString::fromLatin1(column)) == QLatin1String("t"); };
    TPrimaryKeyModel m;
    m.schema = target.schema;
    m.name = r.value(0, QStringLiteral("pk"));
    m.table = r.value(0, QStringLiteral("tablename"));
    m.description = r.value(0, QStringLiteral("description"));
    const TIndexStorage storage = ReadIndexStorage(r.value(0, QStringLiteral("fill_factor")));
    m.defaultFillFactor = storage.defaultFillFactor;
    m.fillFactor = storage.fillFactor;
    m.otherOptions = storage.otherOptions;
    m.tablespace = r.value(0, QStringLiteral("index_tablespace"));
    m.deferrable = flag("is_deferrable");
    m.deferred = flag("is_deferred");
    m.constraintComment = r.value(0, QStringLiteral("constraint_description"));
    m.clustered = flag("is_clustered");
    m.replicaIdentity = flag("is_replica_identity");
    m.partitioned = flag("is_partitioned");
    m.inheritedFrom = r.value(0, QStringLiteral("inherited_from"));
    m.referencedBy = r.value(0, QStringLiteral("referenced_by"));
    const PgResult columns = connection.query(BuildPKColumnsSql(target.schema, m.table));
    // Key columns and included columns come in one result and are parted by the flag. Row order is
    // kept because it matters: a key on (a, b) differs from one on (b, a).
    for (int k = 0; k < columns.rowCount(); ++k)
        (columns.value(k, QStringLiteral("included")) == QLatin1String("t") ? m.included : m.columns)
            << columns.value(k, QStringLiteral("column_name"));
    return m;
}

// Refusals are thrown before anything is returned, so the caller gets either a whole script or an
// exception. Outside new mode, a model without changes passes the checks and gives an empty list.
QStringList BuildPrimaryKeyScript(const TPrimaryKeyModel& edited, const TPrimaryKeyModel& loaded, int mode)
{
    RequireName(edited.table, NoTableMessage());
    if (edited.columns.isEmpty())
        throw TCompileRefusal(QStringLiteral("No field specified for primary key!"));
    QStringList list;
    const QString after = QStringLiteral("\r");
    if (mode == EditorModeNew) {
        list << addStatement(edited, after) + after;
        if (!edited.description.trimmed().isEmpty())
            list << indexComment(edited);
        return list;
    }
    const bool fillChanged = effectiveFill(edited) != effectiveFill(loaded);
    // The columns of a key cannot be changed in place, so other columns, another order or another
    // table call for drop and add. A fill factor going from 90 to 70 is altered in place, except
    // on a partitioned key, which is recreated.
    const bool recreate = edited.columns != loaded.columns || edited.table != loaded.table
                          || (fillChanged && loaded.partitioned);
    if (recreate) {
        // PostgreSQL does not let an inherited constraint be dropped on its own, so the refusal
        // comes before any statement is built.
        if (!loaded.inheritedFrom.isEmpty())
            throw TCompileRefusal(InheritedConstraintMessage(loaded.inheritedFrom));
        // The drop below has no cascade and the server would reject it while foreign keys point at
        // this key; the message names them.
        if (!loaded.referencedBy.isEmpty())
            throw TCompileRefusal(ReferencedKeyMessage(quoteIdent(loaded.name), loaded.referencedBy));
        // The drop uses the loaded names and the add the edited ones, so a changed name needs no
        // rename. The drop goes first because a table can have just one primary key.
        list << QStringLiteral("alter table %1 \r drop constraint %2;\r").arg(tableOf(loaded), quoteIdent(loaded.name))
             << addStatement(edited, after) + after;
        if (!edited.description.trimmed().isEmpty())
            list << indexComment(edited);
        list << KeptIndexStatements(tableOf(edited), edited.name, edited.constraintComment, edited.clustered,
                                    edited.replicaIdentity, after);
        return list;
    }
    // The rename has to come first: it renames the index along with the constraint, and the
    // statements after it address the index by the edited name.
    if (edited.name != loaded.name)
        list << QStringLiteral("alter table %1 rename constraint %2 to %3;\r")
                    .arg(tableOf(loaded), quoteIdent(loaded.name), quoteIdent(edited.name));
    if (edited.description != loaded.description)
        list << indexComment(edited);
    if (fillChanged)
        list << IndexFillFactorStatements(edited.schema, edited.name, edited.defaultFillFactor, edited.fillFactor);
    return list;
}

// The key comes first because the other statements refer to it. None of them ends in a line break
// at this point, so join puts exactly one between neighbours.
QString BuildPrimaryKeyDDL(const TPrimaryKeyModel& model)
{
    const QString br = QStringLiteral("\n");
    return (QStringList{addStatement(model, br)}
            + KeptIndexStatements(tableOf(model), model.name, model.constraintComment, model.clustered,
                                  model.replicaIdentity, br))
        .join(br);
}

// Names the index and not the constraint, in line with indexComment, which puts the description
// there.
QString PrimaryKeyCommentOn(const TPrimaryKeyModel& model)
{
    return QStringLiteral("index ") + quoteQualified(model.schema, model.name);
}

// A referencing table in the same schema is listed by its bare name, others with their schema: for
// schema shop, shop.orders reads "orders" and crm.orders reads "crm.orders". The conparentid test
// leaves out the copies PostgreSQL makes of a foreign key for partitions. The names come unquoted,
// so they need quoting before they go into a statement.
QList<QPair<QString, QString>> LoadReferencingKeys(PgConnection& connection, const QString& schema,
                                                   const QString& table)
{
    const PgResult r = connection.query(
        QStringLiteral("select case when fn.nspname = :asschema then ft.relname::text"
                       " else fn.nspname || '.' || ft.relname end as tablename, fk.conname as constraintname"
                       " from pg_constraint fk"
                       " join pg_class ft on ft.oid = fk.conrelid join pg_namespace fn on fn.oid = ft.relnamespace"
                       " join pg_class t on t.oid = fk.confrelid join pg_namespace n on n.oid = t.relnamespace"
                       " where fk.contype = 'f' and fk.conparentid = 0 and n.nspname = :asschema"
                       " and t.relname = :astable"
                       " order by 1, 2"),
        {{QStringLiteral("asschema"), schema}, {QStringLiteral("astable"), table}});
    QList<QPair<QString, QString>> keys;
    for (int k = 0; k < r.rowCount(); ++k)
        keys << qMakePair(r.value(k, QStringLiteral("tablename")), r.value(k, QStringLiteral("constraintname")));
    return keys;
}
