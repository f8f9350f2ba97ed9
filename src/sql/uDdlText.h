#pragma once

// The DDL text of each object kind, written from the rows of its catalog queries (uDdlQueries).
// Every text recreates the object as it is when it is run into an empty schema: names are
// quoted, types of other schemas keep their schema, expressions are the server's own text.
//
// Statements are separated by one empty line ("\n\n" after each). The metadata extraction adds
// its delimiter after each statement and may qualify the objects with another schema name, or
// with none; Load in Editor writes no delimiter and qualifies with the workspace schema.

#include "platform/pg/PgError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

class PgResult;

// A column a row does not have: a misspelt name, or a query that no longer selects it. A
// PgError, so that a window reports it as a failed read instead of writing a wrong text.
class TMissingColumn : public PgError
{
public:
    explicit TMissingColumn(const QString& column);
    QString column;
};

// One catalog row, read by column name; nulls read as "", Booleans as "t"/"f". Reading a column
// the row does not have throws TMissingColumn, so that a typo never reads as an empty value.
class TCatalogRow
{
public:
    TCatalogRow() = default;
    TCatalogRow(std::initializer_list<std::pair<QString, QString>> columns);

    QString text(const QString& column) const;
    // "t", "true" or "1" (any case, blanks around it ignored).
    bool flag(const QString& column) const;
    // The text as an integer, 0 when it is none.
    int number(const QString& column) const;

    bool isEmpty() const { return m_columns.isEmpty(); }
    bool has(const QString& column) const { return m_columns.contains(column); }
    void insert(const QString& column, const QString& value) { m_columns.insert(column, value); }
    QStringList columns() const { return m_columns.keys(); }

    bool operator==(const TCatalogRow& other) const { return m_columns == other.m_columns; }

private:
    QHash<QString, QString> m_columns;
};

QList<TCatalogRow> CatalogRows(const PgResult& result);

struct TDdlOptions
{
    QString delimiter;         // written right after each statement
    bool includeSchema = true; // qualify the objects of the schema
    QString schemaName;        // the schema written in that qualification; empty: the catalog schema
    // Only the object's own name (a trigger's also its table, and its function when it is the
    // schema's) moves to schemaName: what the server wrote (a view's query, argument and result
    // types, a WHEN condition) keeps naming the catalog schema. A copy of the object in another
    // schema that still works on the originals.
    bool ownNameOnly = false;
    // A copy under another name (the duplicate dialogs): the object's own name is written as
    // this, it is created anew ("create", never "or replace", never the "alter" of a column's
    // sequence), and the types and collations it uses keep their own schemas. Empty: the
    // object's own name.
    QString copyName;
    // Objects of the catalog schema that stay there when the texts move to schemaName (what
    // the script cannot bring along): a reference to one of these names keeps its schema.
    QStringList keepInSchema;
};

// The schema the objects are read from and how their texts are written.
class TDdlContext
{
public:
    explicit TDdlContext(const QString& catalogSchema, const TDdlOptions& options = {});

    const QString& schema() const { return m_schema; }
    const TDdlOptions& options() const { return m_options; }

    // The qualification of the schema's own objects: "\"schema\"." or "".
    QString prefix() const;
    // An object of schema objectSchema: the prefix for the catalog schema's own objects, its
    // own quoted schema otherwise.
    QString qualify(const QString& objectSchema, const QString& name) const;
    // A type or collation the object uses: qualified as qualify() does, except that a copy
    // keeps using the catalog schema's own.
    QString reference(const QString& objectSchema, const QString& name) const;
    // The object's own name: copyName for a copy, else name.
    QString ownName(const QString& name) const;
    // A finished statement: the text, the delimiter and one empty line.
    QString statement(const QString& text) const;
    // A text the server wrote (an expression, a query, a type list), with the catalog schema's
    // qualifications turned into the prefix when the two differ.
    QString server(const QString& text) const;

    // The texts name the schema's objects otherwise than the server does (another schema
    // name, or none): server() then moves the names.
    bool movesSchema() const;

    // What a text could not say (a value the login may not read...), for the window to show
    // beside the text: the loaders add them as they write.
    void addNote(const QString& note) const { m_notes.append(note); }
    const QStringList& notes() const { return m_notes; }

private:
    QString m_schema;
    TDdlOptions m_options;
    mutable QStringList m_notes;
};

// "schema." (as the server writes a schema name: quoted only when it must be) replaced by
// prefix wherever it qualifies a name in code, but for the names in keep; literals, bodies
// and comments are left alone.
QString RequalifySchema(const QString& text, const QString& schema, const QString& prefix,
                        const QStringList& keep = {});

// A pg_catalog type as the server writes it ("character varying(20)", "timestamp(3) with time
// zone", "integer[]") in the short form of the type lists where that keeps its meaning
// ("varchar(20)", "timestamptz(3)"); "bpchar" and unknown names stay as they are. dimensions
// adds the array dimensions the server's text leaves out.
QString CatalogTypeText(const QString& formatTypeText, int dimensions = 0);

// The type of a column, attribute or domain from its type_* columns (uDdlQueries).
QString DdlTypeText(const TDdlContext& ctx, const TCatalogRow& row, int dimensions = 0);

// The parts of the server's rule text after "ON <event> TO <table>".
struct TRuleParts
{
    bool ok = false;   // the text had the expected form
    QString condition; // the WHERE expression, "" when the rule has none
    QString actions;   // after DO [INSTEAD|ALSO], without the closing ";"
    QString body;      // everything after the table: "WHERE ... DO ...", without the closing ";"
};
TRuleParts SplitRuleDefinition(const TCatalogRow& rule);

// The WHEN expression of the server's CREATE TRIGGER text, "(...)" with its parentheses, or "".
QString TriggerWhenClause(const QString& triggerDefinition);
// The trigger's arguments from the hex text of their bytes, each as a string literal.
QStringList TriggerArguments(const QString& hexBytes, int count);
// "set search_path to 'a', 'b'" clauses of a routine's settings, from their array text.
QStringList RoutineSettingClauses(const QString& configArray);
// "fillfactor=70, autovacuum_enabled=false" from the array text of a relation's options.
QString StorageOptionsText(const QString& optionsArray);

// A column's default as every text of a table writes it, empty for none: the server's
// expression as read (with pg_catalog alone on the search path, so that the sequence a
// serial-like default draws from, a cast to a user type, a function, all carry their schema),
// moved to the context's schema like every other name of the schema. The table editor's page
// writes its columns' defaults with it too, so that one table has one text wherever it shows.
QString ColumnDefaultText(const TDdlContext& ctx, const QString& expression);
// What a child table sets itself on the columns the create statement leaves to its parents
// (is_local false), which inheriting would not give it: its own default or none where a parent
// has one, its own NOT NULL; and the parent's default a column declared by the child itself
// would still take. One "alter table only" statement each, from the rows of
// BuildTableColumnsSql (parent_default, parent_not_null).
QString InheritedColumnSettings(const TDdlContext& ctx, const QString& qualifiedTable,
                                const QList<TCatalogRow>& columns);

// ---- The texts, one per kind ----
// columns: all of the table's columns (BuildTableColumnsSql), the inherited ones too.
QString DdlTableText(const TDdlContext& ctx, const TCatalogRow& table, const QList<TCatalogRow>& columns,
                     const QList<TCatalogRow>& parents);
QString DdlPrimaryKeyText(const TDdlContext& ctx, const TCatalogRow& key, const QList<TCatalogRow>& columns);
QString DdlForeignKeyText(const TDdlContext& ctx, const TCatalogRow& key, const QStringList& columns,
                          const QStringList& referencedColumns);
QString DdlCheckText(const TDdlContext& ctx, const TCatalogRow& check);
QString DdlIndexText(const TDdlContext& ctx, const TCatalogRow& index);
// Functions, procedures and trigger functions.
QString DdlFunctionText(const TDdlContext& ctx, const TCatalogRow& function);
QString DdlTriggerText(const TDdlContext& ctx, const TCatalogRow& trigger);
QString DdlRuleText(const TDdlContext& ctx, const TCatalogRow& rule);
// columns: the view's column rows (for their comments).
QString DdlViewText(const TDdlContext& ctx, const TCatalogRow& view, const QList<TCatalogRow>& columns);
QString DdlDomainText(const TDdlContext& ctx, const TCatalogRow& domain, const QList<TCatalogRow>& checks);
QString DdlCompTypeText(const TDdlContext& ctx, const TCatalogRow& type, const QList<TCatalogRow>& attributes);
// sequence: the row of BuildSequenceSql; values: the row of BuildSequenceValuesSql, or null
// when the login may not read the sequence: unreadReason (the server's word) then stands in a
// comment line where the statement that sets its position would be.
QString DdlSequenceText(const TDdlContext& ctx, const TCatalogRow& sequence, const TCatalogRow* values,
                        const QString& unreadReason = {});
// The events of a trigger row (BuildTriggerSql) as CREATE TRIGGER takes them:
// "insert or update of a, b or delete".
QString TriggerEventsText(const TCatalogRow& trigger);
// "select setval('<qualifiedName>', <last value>, <is called>)": where the sequence stands now;
// empty while it stands at its start, never called.
QString SequencePositionCall(const QString& qualifiedName, const TCatalogRow& sequence, const TCatalogRow& values);
// The comment line written instead of that call when the position could not be read, so that
// a replay that restarts the sequence never comes as a surprise.
QString SequenceUnreadComment(const QString& reason);
