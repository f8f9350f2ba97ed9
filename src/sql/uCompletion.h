#pragma once

// What the SQL editor's completion aids list, without any widget: the schema's objects (from
// the browser pages' own list texts), the columns of a table or view, the parameters of a
// function, and how a name typed in the editor is read and a chosen name written back.
//
// Names are read as SQL reads them: a quoted name exactly, any other folded to lower case; a
// name written back is quoted where quote_ident would quote it, so that what completion inserts
// means the object it listed.

#include "sql/uBrowserLists.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class PgConnection;

struct TCompletionItem
{
    QString kind;   // "table", "view", "function"...; "field" in the column list
    QString name;   // as the catalog holds it
    QString insert; // what choosing it writes into the editor
};

// The object list's sources, in the order the list shows them.
struct TCompletionSource
{
    TBrowserKind kind;
    const char* kindWord;
    bool ordered; // sorted by the name column (the other lists come in their own order)
};
const QList<TCompletionSource>& CompletionSources();
// The text that reads the names of one source (parameter :asschema where the list has it).
QString CompletionListSql(const TCompletionSource& source);

// The words quote_ident quotes on this server (every keyword that is not unreserved).
QSet<QString> LoadQuotedWords(PgConnection& connection);
// name as quote_ident would write it: bare when it is lower case letters, digits, "_" and "$"
// (not first) and no such keyword; otherwise in double quotes with inner quotes doubled.
QString QuoteNameAsNeeded(const QString& name, const QSet<QString>& quotedWords);

// The object list: every source's rows in turn, each as its kind word, name and quoted name.
// Throws PgError when a list other than the schemas' fails (the schema list failing leaves
// the schemas out).
QList<TCompletionItem> LoadCompletionProposals(PgConnection& connection, const QString& schema,
                                               const QSet<QString>& quotedWords);
// The names of the schema's functions, as the Functions page lists them.
QStringList LoadFunctionNames(PgConnection& connection, const QString& schema);

// The parts of a possibly qualified name as SQL reads it ("Orders" -> Orders, Orders ->
// orders, s."T" -> s, T). Empty when the text is not a name (unbalanced quotes, empty parts).
QStringList ReadSqlName(const QString& text);
// The object a word before "." or "(" names in the window's schema: a bare name, or one
// qualified by that very schema. Empty otherwise.
QString CompletionTableName(const QString& word, const QString& schema);
// The word that ends right before the caret (a name, possibly qualified and quoted): the last
// run of name characters and quoted names, without the "." or "(" that follows it.
QString WordBeforeCaret(const QString& textBeforeCaret);

// The columns of a table, view, partitioned table, materialized view or foreign table of the
// schema (or of this session's temporary schema), in column order.
QString ColumnListSql();
QStringList LoadColumnNames(PgConnection& connection, const QString& schema, const QString& table);
// The column list's entries: "*" first (its insert text: every column, joined by ","), then the
// columns.
QList<TCompletionItem> ColumnItems(const QStringList& columns, const QSet<QString>& quotedWords);

// The call the caret is in: the function name before the innermost open "(" whose name (bare,
// or qualified by the window's schema) isFunction accepts, and the 0-based argument the caret
// is in. Literals, quoted names, comments and closed calls are skipped.
struct THintCall
{
    bool found = false;
    QString name; // as SQL reads it
    int argument = 0;
};
THintCall FindHintCall(const QString& textBeforeCaret, const QString& schema,
                       const std::function<bool(const QString&)>& isFunction);

// The hint text of a function of the schema: of its overloads the one with the fewest
// arguments (then the lowest oid); empty when there is none.
QString FunctionHintSql();
QString BuildFunctionHint(PgConnection& connection, const QString& schema, const QString& name);
