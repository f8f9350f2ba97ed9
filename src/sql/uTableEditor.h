#pragma once

// The table editor's plain side: the table as its inputs show it (options, columns, parents,
// primary key, comment), its loader, the statements of Compile in both modes, the column
// dialog's statements, and the catalog texts of the editor's lists. A table is changed in place:
// nothing here drops and re-creates a table or a column.

#include "uDdlText.h"
#include "uEditorModel.h"
#include "uPrimaryKeyEditor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class PgConnection;

// "<none>": the User Defined or Data Type cell holds no type.
extern const char* const NoTypeText;

struct TTableColumn
{
    int ord = 0;
    bool primaryKey = false; // the PK mark (new mode: the key Compile adds)
    bool foreignKey = false;
    QString name;
    QString domain = QString::fromLatin1(NoTypeText);   // "\"schema\".\"type\"" of a type not of pg_catalog
    QString dataType = QString::fromLatin1(NoTypeText); // a pg_catalog type in its short form
    int size = 0;
    int precision = 0;
    int arrayDims = 0;
    bool notNull = false;      // the column's own (a domain's NOT NULL is the domain's)
    QString defaultValue;      // as the server writes it; identity and generated as such
    QString comment;
    // What the catalog says and the inputs do not type:
    QString identity;      // "a" always, "d" by default, "" none
    QString generated;     // "s" stored, "" none
    QString ownedSequence; // the sequence the column owns (serial, OWNED BY)
    QString typeCategory;  // pg_type.typcategory of the column's type
    bool inherited = false; // only inherited: not written in a create

    bool operator==(const TTableColumn&) const = default;
};

struct TTableParent
{
    QString schema;
    QString name;
    bool operator==(const TTableParent&) const = default;
};
// How the inherit lists show a parent: its name, qualified when it lives in another schema.
QString ParentText(const TTableParent& parent, const QString& schema);
TTableParent ParentOfText(const QString& text, const QString& schema);

enum TOnCommit { ocPreserveRows = 0, ocDeleteRows = 1, ocDrop = 2 };

struct TTableModel : TObjectModel
{
    // name is the Name box, table its loaded name.
    bool temporary = false;
    int onCommit = ocPreserveRows;
    bool defaultFillFactor = true;
    int fillFactor = 10;
    QString tablespace; // empty: the database's default
    QList<TTableParent> parents;
    QString partitionOf; // a partition's parent, qualified; read-only
    bool partitioned = false;
    QList<TTableColumn> columns;
    // The Primary key page: name, columns, fill factor; loaded with what a re-create keeps.
    // An empty name in the loaded model: the table has no key.
    TPrimaryKeyModel key;
    // Where the table lives: its schema, or this session's pg_temp_N.
    QString tableSchema;
    quint32 oid = 0;

    bool operator==(const TTableModel&) const = default;
};

// The table (with its columns, parents and primary key) named by the target; the temporary
// one of the session when the target says so. Throws TObjectNotFound, PgError.
TTableModel LoadTable(PgConnection& connection, const TEditorTarget& target);
// The Fields page alone: one query.
QList<TTableColumn> LoadTableColumns(PgConnection& connection, const QString& tableSchema, const QString& table,
                                     quint32 oid);
// The Primary key page: the key of the table (an empty name when it has none).
TPrimaryKeyModel LoadTableKey(PgConnection& connection, const QString& tableSchema, const QString& table,
                              quint32 oid, bool temporary);

// How statements name the table: pg_temp."n" for a temporary one, else "schema"."n".
QString TableReference(const QString& schema, const QString& name, bool temporary);

// New: the create statement, the comments and the primary key of the marked columns (the key
// is named edited.key.name). Edit: tablespace, inheritance, primary key (through the primary
// key editor's builder) and comment; columns change through the column dialog. Throws
// TCompileRefusal for an emptied key.
QStringList BuildTableScript(const TTableModel& edited, const TTableModel& loaded, int mode);
// A table not yet created: its statements as Compile would send them.
QString BuildTableDDL(const TTableModel& model);

// The table editor's DDL page, section by section; each entry holds whole statements.
struct TTableDdlSections
{
    QString table; // the create statement and what goes with it (a sequence's ownership)
    QString tableComment;
    QStringList columnComments;
    QString primaryKey;
    QStringList foreignKeys;
    QStringList indexes;
    QStringList checks;
    QStringList triggers;
    QStringList rules;
};
// The page: the table, then each section that has statements under its mark ("--COMMENTS--",
// "--COMMENTS OF THE COLUMNS--", "--PRIMARY KEY--", "--FOREIGN KEY--", "--INDEXES--",
// "--CHECKS--", "--TRIGGERS--", "--RULES--"), blank-line separated. It runs as a script.
QString TableDdlPageText(const TTableDdlSections& sections);

// The page of a table not yet created, as its window describes it: one line per column, a
// column of a selected parent (inheritedColumns) left out, the options line, the comments.
// Its key is Compile's business alone: the table it would be added to does not exist yet.
TTableDdlSections NewTableDdlSections(const TTableModel& model, const QSet<QString>& inheritedColumns);
// The columns of the parents, as the page of a new table leaves them out.
QSet<QString> LoadParentColumnNames(PgConnection& connection, const QList<TTableParent>& parents);

// The page of an existing table as its window stands, unsaved edits included: the table as the
// server holds it but in the window's tablespace, with its parents, comment and primary key,
// then its foreign keys, indexes, checks, triggers and rules as the server holds them (those
// pages change the table at once). Each statement as the DDL writers write it, so that the
// page replays the table.
QString LoadTableEditorDdl(PgConnection& connection, const TTableModel& loaded, const TTableModel& edited);
inline QString LoadTableEditorDdl(PgConnection& connection, const TTableModel& loaded)
{
    return LoadTableEditorDdl(connection, loaded, loaded);
}

// The one statement of each page action of an existing table; name is the column, constraint,
// index, rule or trigger the action is about.
enum class TTableAction {
    DropColumn,
    DropPrimaryKey,
    DropForeignKey,
    DropUniqueKey, // an index that is a unique constraint
    DropIndex,
    DropCheck,
    DropRule,
    DropTrigger,
    EnableTrigger,
    DisableTrigger,
};
QString TableActionStatement(TTableAction action, const QString& schema, const QString& table, bool temporary,
                             const QString& name);

// ---- The column dialog ----
struct TColumnModel
{
    QString schema;
    QString table;
    bool temporary = false;
    QString name;
    QString dataType = QString::fromLatin1(NoTypeText);
    QString domain = QString::fromLatin1(NoTypeText);
    QString comment;
    QString defaultValue;
    int size = 0;
    int precision = 0;
    int arrayDims = 0;
    bool notNull = false;
    QString identity;
    QString generated;
    QString ownedSequence;
    QString typeCategory; // of the type the inputs name (the window asks the server)

    bool operator==(const TColumnModel&) const = default;
};
TColumnModel ColumnModelOf(const TTableColumn& column, const QString& schema, const QString& table, bool temporary);
// The type the inputs name: Type, else User Defined, with size, precision and array suffix.
QString ColumnTypeText(const TColumnModel& column);
// Edit: rename, then the other changes as one alter table, the owned sequence's type, the
// comment. Add: the add column statement and the comment. Throws TCompileRefusal for a serial
// type on a column that owns no sequence.
QStringList BuildColumnScript(const TColumnModel& edited, const TColumnModel& loaded, int mode);
// typcategory of a type text ("" when the server does not know it).
QString TypeCategory(PgConnection& connection, const QString& typeText);

// ---- Lists ----
// "<none>" is not among them: domains by name, sequences that have a row type, composite types
// by name; each "\"schema\".\"name\"".
QStringList LoadUserTypeList(PgConnection& connection, const QString& schema);
QStringList LoadTablespaceNames(PgConnection& connection);
// The page lists of a table, by its oid (:astableoid) and schema (:asschema, to qualify what
// lives elsewhere). One query each.
QString TableForeignKeysSql();
QString TableIndexesSql();
QString TableChecksSql();
// With controlledSchema (code control on in it), each trigger's control state and holder
// (state_sc, checked_user_sc) as the workspace's trigger list reads them; else 'N' and ' '.
QString TableTriggersSql(const QString& controlledSchema = QString());
QString TableRulesSql();
// Objects that depend on the table / that it depends on (object_type, object_name, auxiliary).
QString TableDependentsSql();
QString TableDependsOnSql();

// The 34 items of the Data Type lists, "<none>" first.
QStringList TableDataTypes();
