/*
 * Turns a table's check constraint into an editable model and turns an edited model back into SQL
 * text. Loading is the one step that talks to the server; the script builders work only on the
 * models they are given and return statements for the caller to run. An edit is judged by
 * comparing the edited model with the loaded one, so the loaded copy must stay as it was read.
 */
#include "uCheckEditor.h"

#include "uDdlQueries.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

namespace {

QString tableOf(const TCheckModel& m)
{
    return quoteQualified(m.schema, m.table);
}

QString addStatement(const TCheckModel& m)
{
    // The five texts go in with one arg call, so a %1 inside the condition is not taken for a
    // placeholder, as it could be with chained calls.
    return QStringLiteral("alter table %1\r  add constraint %2\rcheck (%3)%4%5;\r")
        .arg(tableOf(m), quoteIdent(m.name), m.condition,
             m.noInherit ? QStringLiteral(" no inherit") : QString(),
             m.notValid ? QStringLiteral(" not valid") : QString());
}

QString commentStatement(const TCheckModel& m)
{
    // A description of spaces alone counts as none: it gives "is null", which removes the comment
    // on the server.
    const bool blank = m.description.trimmed().isEmpty();
    return QStringLiteral("comment on constraint %1 on %2\r is %3;\r")
        .arg(quoteIdent(m.name), tableOf(m), blank ? QStringLiteral("null") : quoteLiteral(m.description));
}

bool sameCondition(const QString& a, const QString& b)
{
    // Only the ends are trimmed: " a > 0 " equals "a > 0", but "a>0" differs and leads to a
    // re-create.
    return a.trimmed() == b.trimmed();
}

} // namespace

QString InheritedConstraintMessage(const QString& parent)
{
    return QStringLiteral("This constraint is inherited from %1; change it there!").arg(parent);
}

TCheckModel LoadCheck(PgConnection& connection, const TEditorTarget& target)
{
    const PgResult r = connection.query(BuildTableCheckSql(target.schema, target.table),
                                        {{QStringLiteral("asCheck"), target.name}});
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    TCheckModel m;
    m.schema = target.schema;
    m.name = r.value(0, QStringLiteral("check_name"));
    m.table = r.value(0, QStringLiteral("table_name"));
    m.description = r.value(0, QStringLiteral("check_comment"));
    m.condition = r.value(0, QStringLiteral("check_expression"));
    m.notValid = r.value(0, QStringLiteral("not_valid")) == QLatin1String("t");
    m.noInherit = r.value(0, QStringLiteral("no_inherit")) == QLatin1String("t");
    // A check the table only merged with its parent's is still the parent's: the server
    // refuses to drop or rename it here.
    if (r.value(0, QStringLiteral("inherit_count")).toInt() > 0) {
        m.inheritedFrom = r.value(0, QStringLiteral("inherited_from"));
        // The parent must not stay empty, because BuildCheckScript takes an empty inheritedFrom
        // for a local check; the table itself stands in.
        if (m.inheritedFrom.isEmpty())
            m.inheritedFrom = quoteQualified(m.schema, m.table);
    }
    return m;
}

QStringList BuildCheckScript(const TCheckModel& edited, const TCheckModel& loaded, int mode)
{
    RequireName(edited.table, NoTableMessage());
    QStringList list;
    if (mode == EditorModeNew) {
        list << addStatement(edited);
        if (!edited.description.trimmed().isEmpty())
            list << commentStatement(edited);
        return list;
    }
    const bool recreate = !sameCondition(edited.condition, loaded.condition) || edited.table != loaded.table;
    const bool renamed = edited.name != loaded.name;
    if ((recreate || renamed) && !loaded.inheritedFrom.isEmpty())
        throw TCompileRefusal(InheritedConstraintMessage(loaded.inheritedFrom));
    if (recreate) {
        // The drop uses the loaded table and name, the add the edited ones, so a changed table
        // moves the check.
        list << QStringLiteral("alter table %1 drop constraint %2;\r").arg(tableOf(loaded), quoteIdent(loaded.name))
             << addStatement(edited);
        // Dropping a constraint also drops its comment, so even an unchanged description is
        // written again.
        if (!edited.description.trimmed().isEmpty())
            list << commentStatement(edited);
        return list;
    }
    // The rename comes first because the comment statement already uses the new name.
    if (renamed)
        list << QStringLiteral("alter table %1 rename constraint %2 to %3;\r")
                    .arg(tableOf(loaded), quoteIdent(loaded.name), quoteIdent(edited.name));
    if (edited.description != loaded.description)
        list << commentStatement(edited);
    return list;
}

QString BuildCheckDDL(const TCheckModel& model)
{
    return QStringLiteral("alter table %1\n  add constraint %2\ncheck (%3)%4%5;")
        .arg(tableOf(model), quoteIdent(model.name), model.condition,
             model.noInherit ? QStringLiteral(" no inherit") : QString(),
             model.notValid ? QStringLiteral(" not valid") : QString());
}

QString CheckCommentOn(const TCheckModel& model)
{
    return QStringLiteral("constraint %1 on %2").arg(quoteIdent(model.name), tableOf(model));
}
