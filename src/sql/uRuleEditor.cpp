/*
 * Loads a rewrite rule and writes the SQL that creates or replaces it. Loading finds the rule
 * through the catalog query, splits its definition into condition and action, and reads its
 * enabled state separately. An edit drops the loaded rule and creates the edited one, then
 * restores what the drop took with it. The script and the DDL text share the same builders and
 * differ in their line breaks. Two further queries list the relations a rule can be put on and
 * propose a name for a new rule.
 */
#include "uRuleEditor.h"

#include "uDdlQueries.h"
#include "uDdlText.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

namespace {

// Only this value makes BuildRuleScript write the drop and restore the state; any other mode is
// treated as a new rule.
constexpr int EditMode = 1;

// Removes one closing semicolon, because the callers add their own. The second trim handles a
// space before it: "notify x ; " becomes "notify x". Semicolons inside a parenthesised list of
// actions stay.
QString withoutFinalSemicolon(QString text)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text.trimmed();
}

QString relation(const TRuleModel& m)
{
    return quoteQualified(m.schema, m.table);
}

// The text is left open after DO so that the caller can append the action and its semicolon. The
// event and condition go in as SQL text, unquoted, and a condition of blanks alone counts as none,
// since a bare WHERE would not parse.
QString createText(const TRuleModel& m, const QString& lineBreak)
{
    QString s = QStringLiteral("create rule ") + quoteIdent(m.name) + lineBreak + QStringLiteral(" as on ") + m.event
                + QStringLiteral(" to ") + relation(m) + lineBreak;
    if (!m.condition.trimmed().isEmpty())
        s += QStringLiteral("where ") + m.condition + lineBreak;
    s += m.instead ? QStringLiteral("  do instead ") : QStringLiteral("  do ");
    return s;
}

// D, R and A are the states PostgreSQL keeps in ev_enabled for disabled, replica and always. Any
// other value, including the ordinary O, returns nothing because a newly created rule already
// fires that way.
QString enableStatement(const TRuleModel& m)
{
    const QString name = quoteIdent(m.name);
    if (m.enabled == QLatin1String("D"))
        return QStringLiteral("alter table %1 disable rule %2;\r").arg(relation(m), name);
    if (m.enabled == QLatin1String("R"))
        return QStringLiteral("alter table %1 enable replica rule %2;\r").arg(relation(m), name);
    if (m.enabled == QLatin1String("A"))
        return QStringLiteral("alter table %1 enable always rule %2;\r").arg(relation(m), name);
    return {};
}

} // namespace

TRuleModel LoadRule(PgConnection& connection, const QString& schema, const QString& table, const QString& name)
{
    const QList<TCatalogRow> found =
        CatalogRows(connection.query(BuildRuleSql(schema), {{QStringLiteral("asRule"), name}}));
    const TCatalogRow* row = nullptr;
    // Rule names are unique only within their table, so the query can return several rows for one
    // name. The table decides between them; with an empty table the first row is taken. row points
    // into found, which must stay alive while it is read.
    for (const TCatalogRow& r : found)
        if (table.isEmpty() || r.text(QStringLiteral("table_name")) == table) {
            row = &r;
            break;
        }
    if (!row)
        throw TObjectNotFound();
    TRuleModel m;
    m.schema = schema;
    m.table = row->text(QStringLiteral("table_name"));
    m.name = row->text(QStringLiteral("rule_name"));
    m.event = row->text(QStringLiteral("event_type"));
    m.description = row->text(QStringLiteral("description"));
    m.instead = row->flag(QStringLiteral("instead"));
    const TRuleParts parts = SplitRuleDefinition(*row);
    if (parts.ok) {
        m.condition = parts.condition;
        m.action = parts.actions;
    } else {
        m.action = withoutFinalSemicolon(row->text(QStringLiteral("rule_definition")));
    }
    // This lookup uses the table and name from the row just found, so it also works when the
    // caller gave no table. If no row comes back, the model keeps its default state.
    const PgResult enabled = connection.query(
        QStringLiteral("select r.ev_enabled from pg_rewrite r join pg_class c on c.oid = r.ev_class"
                       " join pg_namespace n on n.oid = c.relnamespace"
                       " where n.nspname = :asschema and c.relname = :astable and r.rulename = :asrule"),
        {{QStringLiteral("asschema"), schema}, {QStringLiteral("astable"), m.table}, {QStringLiteral("asrule"), m.name}});
    if (enabled.rowCount() > 0)
        m.enabled = enabled.value(0, QStringLiteral("ev_enabled"));
    return m;
}

// The table name is checked before anything is built. In edit mode the drop must run before the
// create, or an unchanged name would clash with the existing rule; it uses the loaded name and
// table because either may have been edited.
QStringList BuildRuleScript(const TRuleModel& edited, const TRuleModel& loaded, int mode)
{
    RequireName(edited.table, NoTableMessage());
    QStringList list;
    if (mode == EditMode)
        list << QStringLiteral("drop rule %1 on %2;\r").arg(quoteIdent(loaded.name), relation(loaded));
    list << createText(edited, QStringLiteral("\r")) + withoutFinalSemicolon(edited.action) + QStringLiteral(";\r");
    // Dropping the rule dropped its state and comment: both are written again.
    if (mode == EditMode) {
        // The state comes from the loaded rule but is written for the edited name and table, where
        // the new rule now lives. A rule loaded as D and renamed from a to b thus ends with
        // "disable rule b".
        TRuleModel state = edited;
        state.enabled = loaded.enabled;
        if (const QString enable = enableStatement(state); !enable.isEmpty())
            list << enable;
    }
    // Blanks alone count as no comment, yet a real one is written untrimmed. Clearing a comment in
    // edit mode needs no statement, since the drop already removed the old one.
    const QString description = edited.description.trimmed();
    if (!description.isEmpty())
        list << QStringLiteral("comment on rule %1 on %2\r  is %3;\r")
                    .arg(quoteIdent(edited.name), relation(edited), quoteLiteral(edited.description));
    return list;
}

QString BuildRuleDDL(const TRuleModel& model)
{
    // enableStatement ends its line with a carriage return for the script, so it is turned into a
    // line feed to match the rest of the DDL. Unlike the script, this uses the state of the model
    // passed in.
    QString enable = enableStatement(model);
    enable.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return createText(model, QStringLiteral("\n")) + withoutFinalSemicolon(model.action) + QStringLiteral(";\n")
           + enable;
}

// Names the rule in the form COMMENT ON expects, such as "rule r on s.t"; the table is part of it
// because a rule name alone is not unique.
QString RuleCommentOn(const TRuleModel& model)
{
    return QStringLiteral("rule ") + quoteIdent(model.name) + QStringLiteral(" on ") + relation(model);
}

QList<QPair<QString, int>> LoadRuleRelations(PgConnection& connection, const QString& schema)
{
    // The number paired with each name is 0 for plain and partitioned tables and 1 for views and
    // materialized views. Sorting by it first puts the tables ahead of the views, each group by
    // name. The code-control tables are left out.
    const PgResult r = connection.query(
        QStringLiteral("select c.relname, case when c.relkind in ('v', 'm') then 1 else 0 end as image"
                       " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                       " where n.nspname = :asschema and (c.relkind in ('v', 'm') or (c.relkind in ('r', 'p')"
                       " and c.relname not in ('xx_source_control', 'xx_source_control_config',"
                       " 'xx_source_control_user')))"
                       " order by 2, 1"),
        {{QStringLiteral("asschema"), schema}});
    QList<QPair<QString, int>> list;
    for (int k = 0; k < r.rowCount(); ++k)
        list.append({r.value(k, QStringLiteral("relname")), r.value(k, QStringLiteral("image")).toInt()});
    return list;
}

// Counts the table's rules and adds one: two rules on orders give the prefix followed by
// "orders_3". _RETURN is skipped because it is the rule PostgreSQL itself keeps for a view's
// query, so a view with no other rule starts at 1.
QString DefaultRuleName(PgConnection& connection, const QString& prefix, const QString& schema, const QString& table)
{
    const PgResult r = connection.query(
        QStringLiteral("select coalesce(count(*), 0) as qtde from pg_rewrite r join pg_class c on c.oid = r.ev_class"
                       " join pg_namespace n on n.oid = c.relnamespace"
                       " where r.rulename <> '_RETURN' and n.nspname = :asschema and c.relname = :astable"),
        {{QStringLiteral("asschema"), schema}, {QStringLiteral("astable"), table}});
    return prefix + table + QLatin1Char('_') + QString::number(r.value(0, QStringLiteral("qtde")).toLongLong() + 1);
}
