#pragma once

// The object-list filter as plain code: the clauses that the eleven filterable browser lists
// append to their query text (conditions and order by), and the test of whether a kind's
// settings narrow its list at all.
//
// Names the user typed are compared as literals: quotes are doubled, and % and _ match
// themselves. Names and columns are compared in lower case.

#include <QString>

// The object-list filter settings of the browser pages (the program keeps them under the key
// "Tools\filter").
// "Part" members are name-condition indexes, the other integers the item index of their
// control (0: "All", no condition); TemFiltro* says the kind's filter is active.
struct TFilterSettings
{
    int tablePart = 0;
    QString tableName;
    int tableWithOid = 0;
    int tableFillFactor = 0;
    bool tableNumberRecord = false;
    int tableRecordIni = 0;
    int tableRecordFim = 0;
    int tableOrderBy = 0;

    int viewPart = 0;
    QString viewName;
    int viewOrderBy = 0;

    int TriggerPart = 0;
    QString TriggerName;
    int TriggerTablePart = 0;
    QString TriggerTableName;
    int TriggerFuncPart = 0;
    QString TriggerFuncName;
    int TriggerType = 0;
    int TriggerForEach = 0;
    int TriggerState = 0;
    bool TriggerAllEvent = false;
    bool TriggerInsEvent = false;
    bool TriggerUpdEvent = false;
    bool TriggerDelEvent = false;
    int TriggerOrderBy = 0;

    int TgFunctionPart = 0;
    QString TgFunctionName;
    int TgFunctionReplace = 0;
    int TgFunctionReturnNull = 0;
    int TgFunctionExexWithPriv = 0;
    int TgFunctionOrderBy = 0;

    int FunctionPart = 0;
    QString FunctionName;
    int FunctionReplace = 0;
    int FunctionReturn = 0;
    int FunctionReturnNull = 0;
    int FunctionExexWithPriv = 0;
    int FunctionOrderBy = 0;

    int PKPart = 0;
    QString PKName;
    int PKTablePart = 0;
    QString PKTableName;
    int PKFillFactor = 0;
    int PKOrderBy = 0;

    int FKPart = 0;
    QString FKName;
    int FKTablePart = 0;
    QString FKTableName;
    int FKTableRefPart = 0;
    QString FKTableRefName;
    int FKOnDeleteAction = 0;
    int FKOnUpdateAction = 0;
    int FKMatchType = 0;
    int FKDeferrable = 0;
    int FKCheckTime = 0;
    int FKOrderBy = 0;

    int IdxPart = 0;
    QString IdxName;
    int IdxTablePart = 0;
    QString IdxTableName;
    int IdxOrderBy = 0;

    int CheckPart = 0;
    QString CheckName;
    int CheckTablePart = 0;
    QString CheckTableName;
    int CheckOrderBy = 0;

    int RulePart = 0;
    QString RuleName;
    int RuleTablePart = 0;
    QString RuleTableName;
    bool RuleAllEvent = false;
    bool RuleInsEvent = false;
    bool RuleUpdEvent = false;
    bool RuleDelEvent = false;
    bool RuleSelEvent = false;
    int RuleInstead = 0;
    int RuleOrderBy = 0;

    int DomainPart = 0;
    QString DomainName;
    int DomainDataType = 0;
    int DomainNotNull = 0;
    int DomainOrderBy = 0;

    bool TemFiltroTable = false;
    bool TemFiltroView = false;
    bool TemFiltroTgFunction = false;
    bool TemFiltroFunction = false;
    bool TemFiltroTrigger = false;
    bool TemFiltroPK = false;
    bool TemFiltroFK = false;
    bool TemFiltroIndex = false;
    bool TemFiltroCheck = false;
    bool TemFiltroRule = false;
    bool TemFiltroDomain = false;
};

// The eleven filter kinds in the order of the filter dialog's pages (and of its kind words
// "table", "view", "trigger", "tg_function", "function", "pk", "fk", "index", "check", "rule",
// "domain").
enum TFilterKind {
    fkTable,
    fkView,
    fkTrigger,
    fkTgFunction,
    fkFunction,
    fkPK,
    fkFK,
    fkIndex,
    fkCheck,
    fkRule,
    fkDomain,
};
constexpr int FilterKindCount = 11;

// "table" -> fkTable...; -1 for any other word.
int FilterKindOfWord(const QString& word);

// What a kind's filter appends to its list text.
struct TFilterClause
{
    bool active = false; // the kind's TemFiltro: the Filter button shows its active image
    QString text;        // the conditions and the order by; the default order alone when inactive
};
// serverVersion is the connection's (PQserverVersion): servers mark unknown row counts apart.
TFilterClause FilterClause(TFilterKind kind, const TFilterSettings& settings, int serverVersion);

// The kind's TemFiltro as the dialog's OK sets it: false when every control of the kind is at
// its initial state (names "<none>" and empty, choices at item 0, "Number of Records" off, the
// All event on). The record range and the foreign keys' Check Time do not count.
bool FilterNarrows(TFilterKind kind, const TFilterSettings& settings);

// One name condition: " and lower(<column>) like '<pattern>'" for the parts 0 to 6 ("<none>",
// "Start With", "End With", "Contain", "Not Start With", "Not End With", "Not Contain").
QString FilterNameCondition(int part, const QString& name, const QString& column);
