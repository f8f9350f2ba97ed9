#pragma once

// The object-list filter as plain code: the clauses that the eleven filterable browser lists
// append to their query text (conditions and order by), and the test of whether a kind's
// settings narrow its list at all.
//
// Names the user typed are compared as literals: quotes are doubled, and % and _ match
// themselves. Names and columns are compared in lower case.

#include <QString>

struct TFilterSettings;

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
QString FilterKindWord(int kind);

// What a kind's filter appends to its list text.
struct TFilterClause
{
    bool active = false; // the kind's TemFiltro: the Filter button shows its active image
    QString text;        // the conditions and the order by; the default order alone when inactive
};
TFilterClause FilterClause(TFilterKind kind, const TFilterSettings& settings);

// The kind's TemFiltro as the dialog's OK sets it: false when every control of the kind is at
// its initial state (names "<none>" and empty, choices at item 0, "Number of Records" off, the
// All event on). The record range and the foreign keys' Check Time do not count.
bool FilterNarrows(TFilterKind kind, const TFilterSettings& settings);

// One name condition: " and lower(<column>) like '<pattern>'" for the parts 0 to 6 ("<none>",
// "Start With", "End With", "Contain", "Not Start With", "Not End With", "Not Contain").
QString FilterNameCondition(int part, const QString& name, const QString& column);
