/*
 * Turns stored filter settings into the SQL tail of a catalog query: conditions that each begin
 * with " and ", then an "order by". FilterClause looks up the kind's on/off flag and sort column,
 * adds the conditions only while the flag is on, and puts the sort last. The conditions name table
 * aliases such as c, trg or dm, so the query that receives the text must define them and already
 * have a where clause. FilterNarrows reads the same settings separately and answers whether they
 * depart from their neutral values, so a new setting has to be added in both places.
 */
#include "uFilterSql.h"

#include "platform/pg/PgQuote.h"
#include "sql/uFuncoes.h"

namespace {

// A word's position is the number FilterKindOfWord returns, so reordering the words changes what
// callers get. There must be FilterKindCount of them: a shorter list would leave null pointers at
// the end for the lookup to compare with.
const char* const kWords[FilterKindCount] = {"table", "view",  "trigger", "tg_function", "function", "pk",
                                             "fk",    "index", "check",   "rule",        "domain"};

// The name as a LIKE pattern that matches only itself.
QString likeLiteral(const QString& name)
{
    // The name is lower-cased because FilterNameCondition compares it with lower(column). For
    // example "A_b%" becomes a\_b\%. Quoting as an SQL string is still left to the caller.
    QString escaped;
    escaped.reserve(name.size() + 4);
    for (const QChar c : name.toLower()) {
        // The backslash is LIKE's default escape character, so it must be escaped too; otherwise a
        // name ending in one would disable the % that FilterNameCondition adds after it.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// Only 1 sorts descending; 0 and other values sort ascending. The leading blank lets the text
// follow the conditions directly, and the tail is added as it stands.
QString order(const QString& column, int orderBy, const QString& tail = {})
{
    return QStringLiteral(" order by %1 %2").arg(column, orderBy == 1 ? QStringLiteral("desc") : QStringLiteral("asc"))
           + tail;
}

// Yes (1) / No (2) of a Boolean column; nothing for All.
QString yesNo(int choice, const QString& column)
{
    // The column may be a whole expression, as in domainNotNull, if it is parenthesised. A null
    // value satisfies neither choice.
    if (choice == 1)
        return QStringLiteral(" and %1 = true").arg(column);
    if (choice == 2)
        return QStringLiteral(" and %1 = false").arg(column);
    return {};
}

// One letter of a "char" catalog column, chosen by item index 1..n.
QString letter(int choice, const QString& column, const char* letters)
{
    const int n = int(qstrlen(letters));
    // Item 0 and numbers past the end add no condition. With "isv", item 2 gives the letter 's'
    // and item 4 gives nothing.
    if (choice < 1 || choice > n)
        return {};
    return QStringLiteral(" and %1 = '%2'").arg(column, QString(QLatin1Char(letters[choice - 1])));
}

// "Default Fillfactor": Yes lists the relations that leave the fillfactor at its default (no
// fillfactor among their storage options, whatever other options they have); No those that set it.
QString defaultFillfactor(int choice, const QString& alias)
{
    // A relation without storage options has a null reloptions, which unnest turns into no rows.
    // The exists is then false, not null, so such a relation counts as one with the default.
    const QString set = QStringLiteral("exists (select 1 from unnest(%1.reloptions) as ro(opt) "
                                       "where ro.opt like 'fillfactor=%')")
                            .arg(alias);
    if (choice == 1)
        return QStringLiteral(" and not ") + set;
    if (choice == 2)
        return QStringLiteral(" and ") + set;
    return {};
}

// The events of a trigger or rule the user ticked, as alternatives; nothing when All is on or
// when no event is ticked (a stored filter may hold that: it means every event).
QString alternatives(const QStringList& parts)
{
    // The parentheses are needed because "and" binds tighter than "or": without them the second
    // event would let rows in past the conditions before it.
    return parts.isEmpty() ? QString() : QStringLiteral(" and (") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString triggerEvents(const TFilterSettings& f)
{
    if (f.TriggerAllEvent)
        return {};
    // The bits of tgtype are 4 for insert, 8 for delete and 16 for update. A trigger on insert or
    // update holds 4 + 16 = 20, so ticking either event lists it, while ticking delete alone does
    // not (20 & 8 is 0).
    QStringList parts;
    if (f.TriggerInsEvent)
        parts << QStringLiteral("(trg.tgtype & 4) <> 0");
    if (f.TriggerUpdEvent)
        parts << QStringLiteral("(trg.tgtype & 16) <> 0");
    if (f.TriggerDelEvent)
        parts << QStringLiteral("(trg.tgtype & 8) <> 0");
    return alternatives(parts);
}

QString ruleEvents(const TFilterSettings& f)
{
    if (f.RuleAllEvent)
        return {};
    // ev_type is a "char": '1' select, '2' update, '3' insert, '4' delete.
    QStringList parts;
    if (f.RuleUpdEvent)
        parts << QStringLiteral("r.ev_type = '2'");
    if (f.RuleInsEvent)
        parts << QStringLiteral("r.ev_type = '3'");
    if (f.RuleDelEvent)
        parts << QStringLiteral("r.ev_type = '4'");
    if (f.RuleSelEvent)
        parts << QStringLiteral("r.ev_type = '1'");
    return alternatives(parts);
}

QString routineConditions(int replace, int returns, int returnNull, int privileges)
{
    // The first choice picks the volatility: 1 immutable, 2 stable, 3 volatile. The choice on
    // returns is 1 for a single result and 2 for a set; 0 leaves it open.
    QString s = letter(replace, QStringLiteral("pr.provolatile"), "isv");
    s += yesNo(returnNull, QStringLiteral("pr.proisstrict"));
    if (returns == 1)
        s += QStringLiteral(" and pr.proretset = false");
    else if (returns == 2)
        s += QStringLiteral(" and pr.proretset = true");
    s += yesNo(privileges, QStringLiteral("pr.prosecdef"));
    return s;
}

QString domainType(int index)
{
    // The lookup runs before the index is tested, so it is also called with 0, the choice that
    // sets no type.
    const QString name = GetTypeNameByIndex(index);
    if (index <= 0 || name.isEmpty())
        return {};
    // An array domain has the data type "array" and its element type in udt_name after an
    // underscore, so _int4 is cut to int4 and the domain is listed with those of the plain type.
    // Both the displayed name and the catalog name are compared, since data_type and udt_name can
    // spell one type differently.
    return QStringLiteral(" and case when lower(dm.data_type) = 'array' then substr(dm.udt_name, 2) "
                          "else lower(dm.data_type) end in (%1,%2)")
        .arg(quoteLiteral(name.toLower()), quoteLiteral(GetCatalogTypeName(name).toLower()));
}

QString domainNotNull(int choice)
{
    // The flag is read from pg_type by schema and name together, because domains in different
    // schemas may share a name; that pair is unique, so the subselect gives at most one row.
    return yesNo(choice, QStringLiteral("(select pt.typnotnull from pg_type pt join pg_namespace pn "
                                        "on pn.oid = pt.typnamespace where pn.nspname = dm.domain_schema "
                                        "and pt.typname = dm.domain_name)"));
}

QString conditions(TFilterKind kind, const TFilterSettings& f, int serverVersion)
{
    const auto name = [](int part, const QString& s, const char* column) {
        return FilterNameCondition(part, s, QString::fromLatin1(column));
    };
    switch (kind) {
    // The row count range includes both ends: 10 and 100 keep tables with an estimate of 10 to
    // 100, besides those not counted yet.
    case fkTable: {
        // relhasoids is gone from the catalog of every supported server: no table has OIDs, so
        // "With OIDs" narrows nothing.
        QString s = name(f.tablePart, f.tableName, "c.relname") + defaultFillfactor(f.tableFillFactor, QStringLiteral("c"));
        // A table never vacuumed or analysed has no row count yet, so it stays in the list rather
        // than vanish. Servers from 14 on mark it with reltuples -1; older ones leave reltuples 0
        // on a table without pages, which an analysed empty table also shows.
        if (f.tableNumberRecord)
            s += QStringLiteral(" and (%1 or c.reltuples between %2 and %3)")
                     .arg(serverVersion >= 140000 ? QStringLiteral("c.reltuples < 0")
                                                  : QStringLiteral("(c.reltuples = 0 and c.relpages = 0)"))
                     .arg(f.tableRecordIni)
                     .arg(f.tableRecordFim);
        return s;
    }
    case fkView:
        return name(f.viewPart, f.viewName, "c.relname");
    case fkTrigger: {
        QString s = name(f.TriggerPart, f.TriggerName, "trg.tgname")
                    + name(f.TriggerTablePart, f.TriggerTableName, "tbl.relname")
                    + name(f.TriggerFuncPart, f.TriggerFuncName,
                           "(select p.proname from pg_proc p where p.oid = trg.tgfoid)");
        // Bit 2 of tgtype marks a BEFORE trigger: choice 1 wants it clear, choice 2 wants it set.
        if (f.TriggerType == 1 || f.TriggerType == 2)
            s += QStringLiteral(" and (trg.tgtype & 2) %1 0").arg(f.TriggerType == 1 ? "=" : "<>");
        // Bit 1 marks a row-level trigger. Here choice 1 wants the bit set and choice 2 wants it
        // clear, the reverse of the test above.
        if (f.TriggerForEach == 1 || f.TriggerForEach == 2)
            s += QStringLiteral(" and (trg.tgtype & 1) %1 0").arg(f.TriggerForEach == 1 ? "<>" : "=");
        // tgenabled is a "char": 'D' disabled; 'O', 'R' and 'A' fire.
        if (f.TriggerState == 1)
            s += QStringLiteral(" and trg.tgenabled <> 'D'");
        else if (f.TriggerState == 2)
            s += QStringLiteral(" and trg.tgenabled = 'D'");
        return s + triggerEvents(f);
    }
    // Trigger functions have no choice on what they return, so 0 is passed and no condition on
    // proretset is added.
    case fkTgFunction:
        return name(f.TgFunctionPart, f.TgFunctionName, "pr.proname")
               + routineConditions(f.TgFunctionReplace, 0, f.TgFunctionReturnNull, f.TgFunctionExexWithPriv);
    case fkFunction:
        return name(f.FunctionPart, f.FunctionName, "pr.proname")
               + routineConditions(f.FunctionReplace, f.FunctionReturn, f.FunctionReturnNull, f.FunctionExexWithPriv);
    // The fillfactor is that of the key's index, not of its table, hence the alias i.
    case fkPK:
        return name(f.PKPart, f.PKName, "i.relname") + name(f.PKTablePart, f.PKTableName, "c.relname")
               + defaultFillfactor(f.PKFillFactor, QStringLiteral("i"));
    // The action letters follow the item order: no action, restrict, cascade, set null, set
    // default. Item 3 for deletes therefore gives confdeltype = 'c'.
    case fkFK: {
        // confmatchtype: 's' simple, 'f' full.
        QString s = name(f.FKPart, f.FKName, "c.conname") + name(f.FKTablePart, f.FKTableName, "t.relname")
                    + name(f.FKTableRefPart, f.FKTableRefName, "t2.relname")
                    + letter(f.FKOnDeleteAction, QStringLiteral("c.confdeltype"), "arcnd")
                    + letter(f.FKOnUpdateAction, QStringLiteral("c.confupdtype"), "arcnd")
                    + letter(f.FKMatchType, QStringLiteral("c.confmatchtype"), "sf");
        // The check time counts only for deferrable constraints, as one that is not deferrable
        // cannot be initially deferred.
        if (f.FKDeferrable == 1) {
            s += QStringLiteral(" and c.condeferrable = true");
            if (f.FKCheckTime == 1)
                s += QStringLiteral(" and c.condeferred = true");
            else if (f.FKCheckTime == 2)
                s += QStringLiteral(" and c.condeferred = false");
        } else if (f.FKDeferrable == 2) {
            s += QStringLiteral(" and c.condeferrable = false");
        }
        return s;
    }
    case fkIndex:
        return name(f.IdxPart, f.IdxName, "i.relname") + name(f.IdxTablePart, f.IdxTableName, "c.relname");
    case fkCheck:
        return name(f.CheckPart, f.CheckName, "c.conname") + name(f.CheckTablePart, f.CheckTableName, "t.relname");
    case fkRule:
        return name(f.RulePart, f.RuleName, "r.rulename") + name(f.RuleTablePart, f.RuleTableName, "c.relname")
               + ruleEvents(f) + yesNo(f.RuleInstead, QStringLiteral("r.is_instead"));
    case fkDomain:
        return name(f.DomainPart, f.DomainName, "dm.domain_name") + domainType(f.DomainDataType)
               + domainNotNull(f.DomainNotNull);
    }
    return {};
}

// The rows in kindSettings fill these fields by position, so a new field belongs at the end or
// every row must change.
struct KindSettings
{
    bool active;
    int orderBy;
    QString orderColumn;
    QString orderTail;
};

KindSettings kindSettings(TFilterKind kind, const TFilterSettings& f)
{
    switch (kind) {
    case fkTable: return {f.TemFiltroTable, f.tableOrderBy, QStringLiteral("c.relname"), {}};
    case fkView: return {f.TemFiltroView, f.viewOrderBy, QStringLiteral("c.relname"), {}};
    // The blank as tail closes the trigger clause whether the filter is active or not.
    case fkTrigger: return {f.TemFiltroTrigger, f.TriggerOrderBy, QStringLiteral("trg.tgname"), QStringLiteral(" ")};
    case fkTgFunction: return {f.TemFiltroTgFunction, f.TgFunctionOrderBy, QStringLiteral("pr.proname"), {}};
    case fkFunction: return {f.TemFiltroFunction, f.FunctionOrderBy, QStringLiteral("pr.proname"), {}};
    case fkPK: return {f.TemFiltroPK, f.PKOrderBy, QStringLiteral("i.relname"), {}};
    case fkFK: return {f.TemFiltroFK, f.FKOrderBy, QStringLiteral("c.conname"), {}};
    case fkIndex: return {f.TemFiltroIndex, f.IdxOrderBy, QStringLiteral("i.relname"), {}};
    case fkCheck: return {f.TemFiltroCheck, f.CheckOrderBy, QStringLiteral("c.conname"), {}};
    case fkRule: return {f.TemFiltroRule, f.RuleOrderBy, QStringLiteral("r.rulename"), {}};
    case fkDomain: return {f.TemFiltroDomain, f.DomainOrderBy, QStringLiteral("dm.domain_name"), {}};
    }
    return {false, 0, {}, {}};
}

bool nameUnset(int part, const QString& name)
{
    // Mirrors case 0 of FilterNameCondition, the one case where an empty name adds no condition.
    // The two tests must stay alike.
    return part == 0 && name.trimmed().isEmpty();
}

} // namespace

int FilterKindOfWord(const QString& word)
{
    // The match is exact, including case; an unknown word gives -1, which callers must check
    // before using the number as a kind.
    for (int k = 0; k < FilterKindCount; ++k)
        if (word == QLatin1String(kWords[k]))
            return k;
    return -1;
}

QString FilterNameCondition(int part, const QString& name, const QString& column)
{
    // Part 3 with the name "A_b" makes the pattern %a\_b%, which finds "xa_by" but not "xacby".
    const QString s = likeLiteral(name);
    const QString like = QStringLiteral(" and lower(%1) like ").arg(column);
    const QString notLike = QStringLiteral(" and lower(%1) not like ").arg(column);
    switch (part) {
    // Blanks are trimmed only to decide whether a name was given; the pattern keeps them as typed.
    case 0: return name.trimmed().isEmpty() ? QString() : like + quoteLiteral(s);
    case 1: return like + quoteLiteral(s + QLatin1Char('%'));
    case 2: return like + quoteLiteral(QLatin1Char('%') + s);
    case 3: return like + quoteLiteral(QLatin1Char('%') + s + QLatin1Char('%'));
    // Parts 4 to 6 negate 1 to 3. An empty name is not skipped here: the pattern is then made of %
    // alone, which matches every name, so "not like" leaves no row, whereas parts 1 to 3 keep them
    // all.
    case 4: return notLike + quoteLiteral(s + QLatin1Char('%'));
    case 5: return notLike + quoteLiteral(QLatin1Char('%') + s);
    case 6: return notLike + quoteLiteral(QLatin1Char('%') + s + QLatin1Char('%'));
    default: return {};
    }
}

TFilterClause FilterClause(TFilterKind kind, const TFilterSettings& settings, int serverVersion)
{
    const KindSettings k = kindSettings(kind, settings);
    TFilterClause clause;
    clause.active = k.active;
    // While the filter is off, its stored conditions and direction are both ignored and the list
    // is sorted ascending by name.
    if (k.active)
        clause.text = conditions(kind, settings, serverVersion) + order(k.orderColumn, k.orderBy, k.orderTail);
    else
        clause.text = order(k.orderColumn, 0, k.orderTail);
    return clause;
}

bool FilterNarrows(TFilterKind kind, const TFilterSettings& f)
{
    // The on/off flag of the filter is not looked at, and a descending sort alone is enough for
    // true.
    switch (kind) {
    case fkTable:
        return !nameUnset(f.tablePart, f.tableName) || f.tableFillFactor != 0 || f.tableNumberRecord
               || f.tableOrderBy != 0;
    case fkView:
        return !nameUnset(f.viewPart, f.viewName) || f.viewOrderBy != 0;
    case fkTrigger:
        return !nameUnset(f.TriggerPart, f.TriggerName) || !nameUnset(f.TriggerTablePart, f.TriggerTableName)
               || !nameUnset(f.TriggerFuncPart, f.TriggerFuncName) || f.TriggerType != 0 || f.TriggerForEach != 0
               || f.TriggerState != 0 || !f.TriggerAllEvent || f.TriggerOrderBy != 0;
    case fkTgFunction:
        return !nameUnset(f.TgFunctionPart, f.TgFunctionName) || f.TgFunctionReplace != 0
               || f.TgFunctionReturnNull != 0 || f.TgFunctionExexWithPriv != 0 || f.TgFunctionOrderBy != 0;
    case fkFunction:
        return !nameUnset(f.FunctionPart, f.FunctionName) || f.FunctionReplace != 0 || f.FunctionReturn != 0
               || f.FunctionReturnNull != 0 || f.FunctionExexWithPriv != 0 || f.FunctionOrderBy != 0;
    case fkPK:
        return !nameUnset(f.PKPart, f.PKName) || !nameUnset(f.PKTablePart, f.PKTableName) || f.PKFillFactor != 0
               || f.PKOrderBy != 0;
    // FKCheckTime needs no test of its own: it has an effect only when FKDeferrable is 1, which
    // already counts.
    case fkFK:
        return !nameUnset(f.FKPart, f.FKName) || !nameUnset(f.FKTablePart, f.FKTableName)
               || !nameUnset(f.FKTableRefPart, f.FKTableRefName) || f.FKOnDeleteAction != 0
               || f.FKOnUpdateAction != 0 || f.FKMatchType != 0 || f.FKDeferrable != 0 || f.FKOrderBy != 0;
    case fkIndex:
        return !nameUnset(f.IdxPart, f.IdxName) || !nameUnset(f.IdxTablePart, f.IdxTableName) || f.IdxOrderBy != 0;
    case fkCheck:
        return !nameUnset(f.CheckPart, f.CheckName) || !nameUnset(f.CheckTablePart, f.CheckTableName)
               || f.CheckOrderBy != 0;
    case fkRule:
        return !nameUnset(f.RulePart, f.RuleName) || !nameUnset(f.RuleTablePart, f.RuleTableName) || !f.RuleAllEvent
               || f.RuleInstead != 0 || f.RuleOrderBy != 0;
    case fkDomain:
        return !nameUnset(f.DomainPart, f.DomainName) || f.DomainDataType != 0 || f.DomainNotNull != 0
               || f.DomainOrderBy != 0;
    }
    return false;
}
