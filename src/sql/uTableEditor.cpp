/*
 * Builds the SQL text that creates and alters a PostgreSQL table and its columns, and reads a
 * table's state from the catalog into the models this text is built from. A load fills one model.
 * The user's edits live in a second, and the script builders compare the two, so a loaded model
 * has to stay unchanged until the script is made. Compile scripts use "\r" as line end, while the
 * DDL page and BuildTableDDL use "\n". The DDL page is put together as sections first and laid out
 * by a single function afterwards. The queries returned as text at the end share the named
 * parameters :astableoid and, where names depend on the schema, :asschema.
 */
#include "uTableEditor.h"

#include "uDdlBatch.h"
#include "uDdlLoad.h"
#include "uDdlQueries.h"
#include "uDdlText.h"
#include "uFuncoes.h"
#include "uPrimaryKeyEditor.h"
#include "uTablePickLists.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

#include <QRegularExpression>

// The marker for a column without a built-in type. isNone compares against it exactly, so the text
// put in a model has to be this one or blank for the domain to take over.
const char* const NoTypeText = "<none>";

namespace {

const QString kNone = QString::fromLatin1(NoTypeText);
const QString kBr = QStringLiteral("\r");

// Blank text and the marker both count as no type, so a model that was never filled acts like one
// where the user picked the marker.
bool isNone(const QString& type)
{
    return type.trimmed().isEmpty() || type == kNone;
}

// Size 10 with precision 2 gives "(10,2)", size 10 with precision 0 gives "(10)", and size 0 gives
// nothing, whatever the precision. A zero scale is therefore not written out, and for numeric the
// server reads "(10)" as scale 0 anyway.
QString sizeClause(int size, int precision)
{
    if (size <= 0)
        return QString();
    return precision > 0 ? QStringLiteral("(%1,%2)").arg(size).arg(precision) : QStringLiteral("(%1)").arg(size);
}

// The integer type a serial name stands for; empty for any other type.
QString serialBase(const QString& type)
{
    if (type == QLatin1String("serial"))
        return QStringLiteral("integer");
    if (type == QLatin1String("bigserial"))
        return QStringLiteral("bigint");
    if (type == QLatin1String("smallserial"))
        return QStringLiteral("smallint");
    return QString();
}

// PostgreSQL removes a comment when it is set to null, so clearing the description in the window
// ends up as "is null" and not as a stored blank.
QString literalOrNull(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("null") : quoteLiteral(text.trimmed());
}

// A column line of the create statement.
QString columnLine(const TTableColumn& c)
{
    // The built-in type wins when both are set; the domain is used only if the type is blank or
    // the marker. A domain is already quoted SQL text and goes in as it stands, unlike the column
    // name.
    const QString type = isNone(c.dataType) ? c.domain : c.dataType;
    QString line = QStringLiteral("  ") + quoteIdent(c.name) + QLatin1Char(' ') + type
                   + sizeClause(c.size, c.precision) + (c.arrayDims > 0 ? GetArraySuffix(c.arrayDims) : QString());
    // The default is an SQL expression such as now() or 'x', so it is not quoted here: a text
    // default has to carry its own quotes in the model.
    if (!c.defaultValue.isEmpty())
        line += QStringLiteral(" default ") + c.defaultValue;
    if (c.notNull)
        line += QStringLiteral(" not null");
    return line;
}

QString parentReference(const TTableParent& p)
{
    return quoteQualified(p.schema, p.name);
}

// Clauses have to follow the order of PostgreSQL's grammar: columns, inherits, storage options, on
// commit, tablespace. Moving one of these blocks makes the statement a syntax error.
QString createStatement(const TTableModel& m)
{
    // A temporary table takes its bare name, because the server puts it in the session's temporary
    // schema and refuses an ordinary schema in front of it.
    QString text = m.temporary ? QStringLiteral("create local temporary table %1(\r").arg(quoteIdent(m.name))
                               : QStringLiteral("create table %1(\r").arg(quoteQualified(m.schema, m.name));
    QStringList lines;
    // Rows without a name are skipped, so an empty grid row does not leave a stray comma. With no
    // named row at all the list is empty and the statement becomes "create table x()", which
    // PostgreSQL accepts.
    for (const TTableColumn& c : m.columns)
        if (!c.name.trimmed().isEmpty())
            lines << columnLine(c);
    text += lines.join(QStringLiteral(",\r")) + QLatin1Char(')');
    if (!m.parents.isEmpty()) {
        QStringList parents;
        for (const TTableParent& p : m.parents)
            parents << parentReference(p);
        text += QStringLiteral(" inherits (") + parents.join(QLatin1Char(',')) + QStringLiteral(")\r");
    }
    // The server took no OIDs from 12 on: the box stays off, and "oids = false" still passes.
    text += m.defaultFillFactor ? QStringLiteral(" without oids ")
                                : QStringLiteral(" with (fillfactor = %1, oids = false) ").arg(m.fillFactor);
    if (m.temporary) {
        static const char* const actions[] = {"preserve rows", "delete rows", "drop"};
        // onCommit is an index into the three actions. It is clamped to 0..2, so -1 reads as
        // "preserve rows" and 7 as "drop" rather than reading outside the array.
        text += QStringLiteral("on commit ") + QLatin1String(actions[qBound(0, m.onCommit, 2)]);
    }
    const QString tablespace = m.tablespace.trimmed();
    // The default tablespace is left out, compared without regard to case. In that branch the text
    // is trimmed first, so the blank that the storage clause ends with does not stand before the
    // semicolon.
    if (!tablespace.isEmpty() && tablespace.toLower() != QLatin1String("pg_default"))
        text += QStringLiteral(" tablespace ") + quoteIdent(tablespace) + QLatin1Char(';');
    else
        text = text.trimmed() + QLatin1Char(';');
    return text + kBr;
}

QString tableRef(const TTableModel& m, const QString& name)
{
    return TableReference(m.schema, name, m.temporary);
}

// The key as the primary key editor's builder takes it: addressed where the table lives.
TPrimaryKeyModel keyOf(const TTableModel& m, const TPrimaryKeyModel& key)
{
    // The copy takes its columns, name and options from the given key, but its address from the
    // table model. The callers pass the loaded model along with the edited key, so a key edited in
    // the window still points at the table as the server knows it.
    TPrimaryKeyModel k = key;
    k.schema = m.temporary ? QStringLiteral("pg_temp") : m.schema;
    k.table = m.table.isEmpty() ? m.name : m.table;
    return k;
}

// Order matters: the comments and the key address the table, so its create statement has to run
// first. The same list feeds the compile script and, through BuildTableDDL, the readable text.
QStringList newScript(const TTableModel& m)
{
    QStringList list;
    list << createStatement(m);
    // A temporary table lives in pg_temp whatever the workspace's schema is.
    const QString table = tableRef(m, m.name);
    if (!m.description.trimmed().isEmpty())
        list << QStringLiteral("comment on table %1\r is %2;\r").arg(table, quoteLiteral(m.description.trimmed()));
    for (const TTableColumn& c : m.columns)
        if (!c.name.trimmed().isEmpty() && !c.comment.trimmed().isEmpty())
            list << QStringLiteral("comment on column %1.%2\r is %3;\r")
                        .arg(table, quoteIdent(c.name), quoteLiteral(c.comment.trimmed()));
    // The key columns come from the grid's primaryKey marks, in grid order, and not from
    // m.key.columns. The key model supplies just the constraint name and the fill factor.
    QStringList key;
    for (const TTableColumn& c : m.columns)
        if (!c.name.trimmed().isEmpty() && c.primaryKey)
            key << c.name;
    if (!key.isEmpty()) {
        QString add = QStringLiteral("alter table %1 \r  add constraint %2\rprimary key (%3)")
                          .arg(table, quoteIdent(m.key.name), quoteIdentList(key));
        if (!m.key.defaultFillFactor)
            add += QStringLiteral(" with (fillfactor = %1)").arg(m.key.fillFactor);
        list << add + QLatin1Char(';') + kBr;
    }
    return list;
}

// Compares the two models and writes a statement for what differs; equal parts add nothing. The
// address comes from the loaded model, since the edited name may not exist on the server. A
// refusal is thrown before anything is returned, so the caller gets no partial script.
QStringList editScript(const TTableModel& edited, const TTableModel& loaded)
{
    QStringList list;
    const QString table = tableRef(loaded, loaded.table);
    // An emptied box means going back to the default, and "set tablespace" needs a name, so
    // pg_default is written out here, although the create statement leaves it out.
    if (edited.tablespace.trimmed() != loaded.tablespace.trimmed()) {
        const QString ts = edited.tablespace.trimmed();
        list << QStringLiteral("alter table %1\r  set tablespace %2;\r")
                    .arg(table, ts.isEmpty() ? QStringLiteral("pg_default") : quoteIdent(ts));
    }
    // A partition's parent is its partitioned table: not a list the user edits.
    if (loaded.partitionOf.isEmpty()) {
        // Parents are compared as sets of schema and name. With A and B loaded and B and C edited,
        // A gets "no inherit", C gets "inherit" and B is left alone. A mere change of order gives
        // no statement.
        for (const TTableParent& p : loaded.parents)
            if (!edited.parents.contains(p))
                list << QStringLiteral("alter table %1 no inherit %2;").arg(table, parentReference(p));
        for (const TTableParent& p : edited.parents)
            if (!loaded.parents.contains(p))
                list << QStringLiteral("alter table %1 inherit %2;").arg(table, parentReference(p));
    }
    // A loaded key with an empty name is how LoadTableKey says that the table has no primary key,
    // so the name decides between adding and altering.
    const bool hadKey = !loaded.key.name.isEmpty();
    // Emptying the column list is not taken as a request to drop the key. Dropping has its own
    // action, DropPrimaryKey in TableActionStatement.
    if (hadKey && edited.key.columns.isEmpty())
        throw TCompileRefusal(QStringLiteral("The primary key needs a column; use Drop Primary Key!"));
    // Both keys pass through keyOf with the loaded table, so the builder sees the same address on
    // either side and its comparison turns on the key itself. For an unchanged key the edit call
    // yields an empty list.
    if (!hadKey && !edited.key.columns.isEmpty())
        list << BuildPrimaryKeyScript(keyOf(loaded, edited.key), {}, EditorModeNew);
    else if (hadKey)
        list << BuildPrimaryKeyScript(keyOf(loaded, edited.key), keyOf(loaded, loaded.key), EditorModeEdit);
    if (edited.description != loaded.description)
        list << QStringLiteral("comment on table %1\r is %2;\r").arg(table, literalOrNull(edited.description));
    return list;
}

// The columns of a row of the table columns query as the grid shows them.
TTableColumn columnOf(const TCatalogRow& r)
{
    // Turns one catalog row into the separate type, size, scale and array fields the grid edits. A
    // pg_catalog type fills dataType and a type of any other schema fills domain; columnLine and
    // ColumnTypeText rely on one of the two being blank.
    TTableColumn c;
    c.ord = r.number("ord");
    c.name = r.text("column_name");
    c.primaryKey = r.flag("is_pk");
    c.foreignKey = r.flag("is_fk");
    c.notNull = r.flag("column_not_null");
    c.comment = r.text("column_comment");
    c.identity = r.text("identity");
    c.generated = r.text("generated");
    c.ownedSequence = r.text("owned_sequence");
    c.typeCategory = r.text("type_category");
    c.inherited = !r.flag("is_local");
    const int dims = r.number("qtde_array");
    if (r.text("type_schema") == QLatin1String("pg_catalog")) {
        QString text = CatalogTypeText(r.text("type_name"));
        // Trailing "[]" pairs are counted and cut so that the size pattern can match to the end.
        // The larger of this count and the stored dimensions wins: text "numeric(10,2)[]" with 2
        // stored dimensions leaves "numeric(10,2)" and arrayDims 2.
        int arrays = 0;
        while (text.endsWith(QLatin1String("[]"))) {
            text.chop(2);
            ++arrays;
        }
        c.arrayDims = qMax(arrays, dims);
        // "numeric(10,2)" splits into numeric, 10 and 2, while "varchar(20)" has no third part,
        // which toInt reads as 0. The pattern is anchored at both ends, so a type with words after
        // the parentheses does not match.
        static const QRegularExpression sized(QStringLiteral("^([a-z ]+)\\((\\d+)(?:,(\\d+))?\\)$"));
        const QRegularExpressionMatch m = sized.match(text);
        if (m.hasMatch() && IsTypeWithLength(m.captured(1))) {
            c.dataType = m.captured(1);
            c.size = m.captured(2).toInt();
            if (IsTypeWithScale(c.dataType))
                c.precision = m.captured(3).toInt();
        } else {
            // A type that takes no length, or whose text does not fit the pattern, is kept whole,
            // parentheses included. Size and precision then stay as the model starts them, so the
            // size is not written twice.
            c.dataType = text;
        }
        // A column recognised as serial shows the serial name over the integer type beneath. This
        // has to come after the split above, which would overwrite it.
        if (!r.text("serial_type").isEmpty())
            c.dataType = r.text("serial_type");
    } else {
        // The modifier stays glued to the type text and is not split into size and precision, so
        // what is loaded here is written back unchanged.
        c.domain = quoteQualified(r.text("type_schema"), r.text("type_name")) + r.text("type_modifier");
        c.arrayDims = qMax(r.number("type_array"), dims);
    }
    // Identity and generated columns get their whole clause as the default text, so the grid shows
    // what fills them. BuildColumnScript checks the identity and generated fields and writes no
    // default change for such columns. A serial column gets no default here, because the serial
    // name already implies its sequence.
    const QString def = r.text("column_default");
    if (c.identity == QLatin1String("a"))
        c.defaultValue = QStringLiteral("generated always as identity");
    else if (c.identity == QLatin1String("d"))
        c.defaultValue = QStringLiteral("generated by default as identity");
    else if (c.generated == QLatin1String("s"))
        c.defaultValue = QStringLiteral("generated always as (%1) stored").arg(def);
    else if (r.text("serial_type").isEmpty())
        c.defaultValue = def;
    return c;
}

// The oid travels as text, and the queries cast it with ::oid. The names must match the :asschema
// and :astableoid placeholders in the SQL.
PgParams tableParams(const QString& tableSchema, quint32 oid)
{
    return {{QStringLiteral("asschema"), tableSchema}, {QStringLiteral("astableoid"), QString::number(oid)}};
}

} // namespace

// The counterpart of ParentOfText. A parent in the current schema shows its bare, unquoted name,
// and another schema's parent shows both parts quoted; both calls need the same schema for a name
// to survive the round trip.
QString ParentText(const TTableParent& parent, const QString& schema)
{
    return parent.schema == schema ? parent.name : quoteQualified(parent.schema, parent.name);
}

TTableParent ParentOfText(const QString& text, const QString& schema)
{
    // Only names of other schemas are written quoted and qualified.
    static const QRegularExpression qualified(QStringLiteral("^\"((?:[^\"]|\"\")*)\"\\.\"((?:[^\"]|\"\")*)\"$"));
    // A doubled quote inside a part stands for one quote: "a""b"."t" gives schema a"b and table t.
    // The dot counts only between two quoted parts, so unquoted x.y is taken as a table of that
    // name in the given schema.
    const QRegularExpressionMatch m = qualified.match(text);
    if (m.hasMatch())
        return {m.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\"")),
                m.captured(2).replace(QStringLiteral("\"\""), QStringLiteral("\""))};
    return {schema, text};
}

// pg_temp is PostgreSQL's alias for the session's own temporary schema, whose real name differs
// between sessions. The schema argument is ignored for a temporary table.
QString TableReference(const QString& schema, const QString& name, bool temporary)
{
    return temporary ? QStringLiteral("pg_temp.") + quoteIdent(name) : quoteQualified(schema, name);
}

namespace {

// A statement of the page ends its own line and no more: the page puts the separators.
QString pageStatement(QString text)
{
    // Trailing line ends and blanks go in whatever mix they come, so "x;\r \n" becomes "x;\n".
    // Text made of nothing else becomes empty, and the page code uses that result as its test for
    // an absent statement.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text.isEmpty() ? text : text + QLatin1Char('\n');
}

// A line holding one blank, as the page separates its sections.
const QString kSeparator = QStringLiteral(" \n");

// The target is ready SQL and goes in as it is; the text is quoted here. Both are passed in one
// arg call, which replaces in a single pass, so a comment containing "%2" is not expanded.
QString commentStatement(const QString& target, const QString& text)
{
    return QStringLiteral("comment on %1 \n  is %2;\n").arg(target, quoteLiteral(text));
}

} // namespace

QString TableDdlPageText(const TTableDdlSections& s)
{
    QString out = pageStatement(s.table);
    // Appends one titled block to the page. The layout is a blank line, the mark, then a blank
    // line before each statement; separatorAfterMark adds one more directly below the mark.
    const auto section = [&](const char* mark, const QStringList& statements, bool separatorAfterMark) {
        // Blank statements are filtered before the mark is written, so a section whose texts are
        // all blank leaves no title behind.
        QStringList written;
        for (const QString& statement : statements)
            if (!pageStatement(statement).isEmpty())
                written << pageStatement(statement);
        if (written.isEmpty())
            return;
        out += kSeparator + QLatin1String(mark) + QLatin1Char('\n');
        if (separatorAfterMark)
            out += kSeparator;
        for (const QString& statement : written)
            out += kSeparator + statement;
    };
    if (!pageStatement(s.tableComment).isEmpty())
        out += kSeparator + QStringLiteral("--COMMENTS--\n") + kSeparator + pageStatement(s.tableComment) + kSeparator;
    // This blank line comes on top of the one the section writes itself, so the column comments
    // stand one line further from what precedes them.
    if (!s.columnComments.isEmpty())
        out += kSeparator;
    section("--COMMENTS OF THE COLUMNS--", s.columnComments, false);
    if (!pageStatement(s.primaryKey).isEmpty())
        out += kSeparator + QStringLiteral("--PRIMARY KEY--\n") + kSeparator + pageStatement(s.primaryKey);
    section("--FOREIGN KEY--", s.foreignKeys, false);
    section("--INDEXES--", s.indexes, false);
    section("--CHECKS--", s.checks, true);
    section("--TRIGGERS--", s.triggers, false);
    section("--RULES--", s.rules, true);
    return out;
}

// The page text for a table that is not on the server yet, built from the model alone. It fills
// the table, its comment and the column comments; the other sections stay empty and
// TableDdlPageText skips them. The caller supplies inheritedColumns, for example from
// LoadParentColumnNames.
TTableDdlSections NewTableDdlSections(const TTableModel& m, const QSet<QString>& inheritedColumns)
{
    TTableDdlSections s;
    const TDdlContext ctx(m.schema, TDdlOptions{});
    QString text = m.temporary ? QStringLiteral("create local temporary table %1(\n").arg(quoteIdent(m.name))
                               : QStringLiteral("create table %1(\n").arg(quoteQualified(m.schema, m.name));
    QStringList lines;
    for (const TTableColumn& c : m.columns) {
        // A column that comes from a parent is left out, since the inherits clause already brings
        // it. The name is compared exactly, so a column differing in case counts as the table's
        // own.
        if (c.name.trimmed().isEmpty() || inheritedColumns.contains(c.name))
            continue;
        QString line = QStringLiteral("   ") + quoteIdent(c.name) + QLatin1Char(' ') + (isNone(c.domain) ? c.dataType : c.domain)
                       + sizeClause(c.size, c.precision) + (c.arrayDims > 0 ? GetArraySuffix(c.arrayDims) : QString());
        // The default passes through the DDL writer's own rule, and an empty result writes no
        // default clause at all.
        const QString defaultText = ColumnDefaultText(ctx, c.defaultValue.trimmed());
        if (!defaultText.isEmpty())
            line += QStringLiteral(" default ") + defaultText;
        if (c.notNull)
            line += QStringLiteral(" not null");
        lines << line;
    }
    // The line break before the closing parenthesis belongs to the last column, so a table whose
    // columns are all inherited reads "create table x(\n)".
    text += lines.join(QStringLiteral(",\n"));
    if (!lines.isEmpty())
        text += QLatin1Char('\n');
    text += QStringLiteral(")\n");
    if (!m.parents.isEmpty()) {
        QStringList parents;
        for (const TTableParent& p : m.parents)
            parents << parentReference(p);
        text += QStringLiteral("inherits (") + parents.join(QLatin1Char(',')) + QStringLiteral(")\n");
    }
    // The server has made no table with OIDs since 12: the box stays off.
    text += m.defaultFillFactor ? QStringLiteral("without oids")
                                : QStringLiteral("with (fillfactor = %1, oids = false)").arg(m.fillFactor);
    if (m.temporary) {
        static const char* const actions[] = {"preserve rows", "delete rows", "drop"};
        text += QStringLiteral(" on commit ") + QLatin1String(actions[qBound(0, m.onCommit, 2)]);
    }
    const QString tablespace = m.tablespace.trimmed();
    if (!tablespace.isEmpty() && tablespace.toLower() != QLatin1String("pg_default"))
        text += QStringLiteral(" tablespace ") + quoteIdent(tablespace);
    s.table = text + QStringLiteral(";\n");
    // A temporary table lives in pg_temp whatever the workspace's schema is.
    const QString table = tableRef(m, m.name);
    if (!m.description.trimmed().isEmpty())
        s.tableComment = commentStatement(QStringLiteral("table ") + table, m.description.trimmed());
    // Inherited names are not skipped here: the column line is left out, but the column exists in
    // this table once it is created and can carry its own comment.
    for (const TTableColumn& c : m.columns)
        if (!c.name.trimmed().isEmpty() && !c.comment.trimmed().isEmpty())
            s.columnComments << commentStatement(QStringLiteral("column ") + table + QLatin1Char('.') + quoteIdent(c.name),
                                                 c.comment.trimmed());
    return s;
}

// A set, so a column name shared by several parents counts once. Each parent is looked up
// separately on the server.
QSet<QString> LoadParentColumnNames(PgConnection& connection, const QList<TTableParent>& parents)
{
    QSet<QString> names;
    for (const TTableParent& p : parents)
        for (const QString& name : EditorTableColumns(connection, p.schema, p.name))
            names.insert(name);
    return names;
}

// Shows the table as the server has it, with the window's tablespace, parents, description and key
// laid over it. Other unsaved edits, such as column changes in the edited model, are not shown,
// since the columns are read from the catalog.
QString LoadTableEditorDdl(PgConnection& connection, const TTableModel& loaded, const TTableModel& edited)
{
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    const TDdlContext ctx(loaded.tableSchema, options);
    TTableDdlSections s;
    const QString reference = TableReference(loaded.schema, loaded.table, loaded.temporary);
    // A return inside the lambda below leaves the lambda alone, so this flag carries the missing
    // table out to the final line.
    bool found = true;
    // One read under the catalog's path for the whole page, as each loader would take its own.
    WithCatalogSearchPath(connection, [&] {
        QList<TCatalogRow> tables = CatalogRows(
            connection.query(BuildTableSql(ctx.schema()), {{QStringLiteral("asTable"), loaded.table}}));
        if (tables.isEmpty()) {
            found = false;
            return;
        }
        // A copy, because the row is changed before DdlTableText reads it: the window's values
        // take the place of the catalog's under the same keys.
        TCatalogRow table = tables.first();
        // The window's own: tablespace, parents and comments; the comments go to their sections.
        const QString tablespace = edited.tablespace.trimmed();
        table.insert(QStringLiteral("ntablespace"),
                     tablespace.toLower() == QLatin1String("pg_default") ? QString() : tablespace);
        table.insert(QStringLiteral("description"), QString());
        QList<TCatalogRow> parents =
            CatalogRows(connection.query(BuildParentTablesSql(ctx.schema(), loaded.table)));
        // A partition keeps the parents the server reports, in line with editScript, which writes
        // no inherit statements for one.
        const bool parentsEdited = loaded.partitionOf.isEmpty() && edited.parents != loaded.parents;
        if (parentsEdited) {
            parents.clear();
            for (const TTableParent& p : edited.parents)
                parents << TCatalogRow{{QStringLiteral("table_schema"), p.schema}, {QStringLiteral("tablename"), p.name}};
        }
        // A column the table only inherits comes with its parent; one whose parent the window lets
        // go stays in the table (as no inherit leaves it), so the page writes it.
        const QSet<QString> inherited = parentsEdited ? LoadParentColumnNames(connection, edited.parents) : QSet<QString>();
        QList<TCatalogRow> columns;
        for (TCatalogRow c : CatalogRows(connection.query(
                 DdlSql::tableColumns(quoteLiteral(ctx.schema()), quoteLiteral(loaded.table), true)))) {
            // Example: the table inherits id from A and the window removes A. The row says id is
            // not local and no remaining parent has it, so is_local is set and the text writes id
            // as the table's own column. When the parents are unchanged, the flag stays as read.
            const QString name = c.text(QStringLiteral("column_name"));
            // The text itself leaves an inherited column out and says what the table sets on it.
            if (parentsEdited && !c.flag(QStringLiteral("is_local")) && !inherited.contains(name))
                c.insert(QStringLiteral("is_local"), QStringLiteral("t"));
            // The comment moves to the column comments section, and the row's own copy is blanked
            // so that the table text does not write it a second time.
            const QString comment = c.text(QStringLiteral("column_comment"));
            if (!comment.trimmed().isEmpty())
                s.columnComments << commentStatement(QStringLiteral("column ") + reference + QLatin1Char('.') + quoteIdent(name),
                                                     comment);
            c.insert(QStringLiteral("column_comment"), QString());
            columns << c;
        }
        s.table = DdlTableText(ctx, table, columns, parents);
        // An untouched description is shown exactly as stored, outer blanks included. An edited
        // one is trimmed, as the compile script trims it.
        const QString description = edited.description == loaded.description ? loaded.description : edited.description.trimmed();
        if (!description.trimmed().isEmpty())
            s.tableComment = commentStatement(QStringLiteral("table ") + reference, description);

        const PgParams params = {{QStringLiteral("asschema"), loaded.schema},
                                 {QStringLiteral("astableoid"), QString::number(loaded.oid)}};
        // Turns object names into their DDL texts with one batch load per kind. An object the
        // loader reports as not found is left out, so the result can be shorter than the list of
        // names.
        const auto texts = [&](const QString& kind, const QStringList& names) {
            QList<TDdlObject> objects;
            for (const QString& name : names)
                objects << TDdlObject{kind, name, loaded.name, QString()};
            QStringList out;
            for (const TDdlBatchText& part : LoadObjectsDdl(connection, ctx, kind, objects))
                if (part.found)
                    out << part.text;
            return out;
        };
        // The query has to return the names as a single column, which is why the calls below wrap
        // the grid queries in "select ... from (...) x". The same two parameters are given to each
        // query.
        const auto named = [&](const QString& kind, const QString& sql) { return texts(kind, connection.query(sql, params).column()); };

        // The key as the Primary key page stands: the server's own text while the page is as loaded,
        // else what Compile would add.
        if (!edited.key.columns.isEmpty()) {
            bool asLoaded = false;
            if (!loaded.key.name.isEmpty()) {
                try {
                    // The same call that editScript makes, so page and compile agree on whether
                    // the key has changed: an empty script means there is nothing to do. A refusal
                    // leaves asLoaded false, and the window's key is shown.
                    asLoaded = BuildPrimaryKeyScript(keyOf(loaded, edited.key), keyOf(loaded, loaded.key), EditorModeEdit)
                                   .isEmpty();
                } catch (const TCompileRefusal&) {
                    // Compile says why it cannot make this key; the page shows the key the window holds.
                }
            }
            if (asLoaded) {
                // PostgreSQL gives the index behind a primary key the constraint's name, so the
                // index name is enough to ask for the key's text.
                s.primaryKey = named(QStringLiteral("primary_key"),
                                     QStringLiteral("select ic.relname from pg_index i join pg_class ic on ic.oid = i.indexrelid"
                                                    " where i.indrelid = :astableoid::oid and i.indisprimary"))
                                   .join(QString());
            } else {
                // Also reached when the table had no key and the user has entered one. The comment
                // statement follows the key, because it needs the constraint to exist.
                const TPrimaryKeyModel key = keyOf(loaded, edited.key);
                s.primaryKey = BuildPrimaryKeyDDL(key) + QLatin1Char('\n');
                if (!key.description.trimmed().isEmpty())
                    s.primaryKey += commentStatement(PrimaryKeyCommentOn(key), key.description);
            }
        }
        s.foreignKeys = named(QStringLiteral("foreign_key"), QStringLiteral("select constraint_name from (%1) x").arg(TableForeignKeysSql()));
        s.indexes = named(QStringLiteral("index"), QStringLiteral("select index_name from (%1) x").arg(TableIndexesSql()));
        s.checks = named(QStringLiteral("check"), QStringLiteral("select check_name from (%1) x").arg(TableChecksSql()));
        s.triggers = named(QStringLiteral("trigger"), QStringLiteral("select name from (%1) x").arg(TableTriggersSql()));
        s.rules = named(QStringLiteral("rule"), QStringLiteral("select rule_name from (%1) x").arg(TableRulesSql()));
    });
    // A table that is gone gives empty text, not an empty page with titles.
    return found ? TableDdlPageText(s) : QString();
}

// Each statement drops or switches one object of the table at once, without going through the
// compared models. An action outside the listed cases gives an empty string.
QString TableActionStatement(TTableAction action, const QString& schema, const QString& table, bool temporary,
                             const QString& name)
{
    const QString t = TableReference(schema, table, temporary);
    const QString n = quoteIdent(name);
    switch (action) {
    case TTableAction::DropColumn: return QStringLiteral("alter table %1 \r drop column %2;").arg(t, n);
    case TTableAction::DropPrimaryKey: return QStringLiteral("alter table %1 \r drop constraint %2;").arg(t, n);
    case TTableAction::DropForeignKey:
    case TTableAction::DropCheck: return QStringLiteral("alter table %1 drop constraint %2;").arg(t, n);
    case TTableAction::DropUniqueKey: return QStringLiteral("alter table %1 \r drop constraint %2 restrict;").arg(t, n);
    // An index lives where its table does.
    case TTableAction::DropIndex: return QStringLiteral("drop index %1;").arg(TableReference(schema, name, temporary));
    // Rules and triggers belong to their table and have no schema of their own, so the name stays
    // bare and the table after "on" tells which one is meant.
    case TTableAction::DropRule: return QStringLiteral("drop rule %1 on %2;").arg(n, t);
    case TTableAction::DropTrigger: return QStringLiteral("drop trigger %1 on %2;").arg(n, t);
    // Qualified: a bare name would reach whichever table the search path finds first.
    case TTableAction::EnableTrigger: return QStringLiteral("alter table %1\renable trigger %2;").arg(t, n);
    case TTableAction::DisableTrigger: return QStringLiteral("alter table %1\rdisable trigger %2;").arg(t, n);
    }
    return QString();
}

// Reads the whole editor model: the table row first, then parents, columns and key, which need the
// schema and oid found in it. A table that is not found raises TObjectNotFound, so the caller gets
// no half-filled model.
TTableModel LoadTable(PgConnection& connection, const TEditorTarget& target)
{
    const QList<TCatalogRow> found =
        CatalogRows(connection.query(BuildTableSql(target.schema), {{QStringLiteral("asTable"), target.name}}));
    // Points into the list above, which therefore has to outlive the pointer and stay unchanged.
    const TCatalogRow* row = nullptr;
    // A temporary and a permanent table can share a name. Persistence 't' marks the temporary one,
    // and the first row that agrees with the target is taken.
    for (const TCatalogRow& r : found)
        if ((r.text("relpersistence") == QLatin1String("t")) == target.temporary) {
            row = &r;
            break;
        }
    if (!row)
        throw TObjectNotFound();
    TTableModel m;
    // schema is the one asked for and serves for writing statements, while tableSchema is the one
    // the catalog reports and serves for lookups. Scripts for a temporary table use neither and
    // say pg_temp.
    m.schema = target.schema;
    m.name = row->text("tablename");
    m.table = m.name;
    m.temporary = target.temporary;
    m.tableSchema = row->text("table_schema");
    m.oid = row->text("table_oid").toUInt();
    m.description = row->text("description");
    m.tablespace = row->text("ntablespace");
    m.partitioned = row->text("relkind") == QLatin1String("p");
    // The option has to start the text or follow a comma and a blank, so a longer option name
    // ending in the same word is not taken for it. "autovacuum_enabled=false, fillfactor=70" gives
    // 70.
    static const QRegularExpression fillFactor(QStringLiteral("(?:^|, )fillfactor=(\\d+)"));
    const QString fill = fillFactor.match(StorageOptionsText(row->text("fill_factor"))).captured(1);
    // Without the option the model keeps its default flag, and the create statement then writes no
    // fill factor.
    if (!fill.isEmpty()) {
        m.defaultFillFactor = false;
        m.fillFactor = fill.toInt();
    }
    const bool partition = !row->text("partition_bound").isEmpty();
    for (const TCatalogRow& p :
         CatalogRows(connection.query(DdlSql::parentTables(quoteLiteral(m.tableSchema), quoteLiteral(m.name)))))
        m.parents << TTableParent{p.text("table_schema"), p.text("tablename")};
    // A partition has a single parent, so the first row is its partitioned table. A filled
    // partitionOf is what makes editScript and the DDL page leave the parents alone.
    if (partition && !m.parents.isEmpty())
        m.partitionOf = quoteQualified(m.parents.first().schema, m.parents.first().name);
    m.columns = LoadTableColumns(connection, m.tableSchema, m.name, m.oid);
    m.key = LoadTableKey(connection, m.tableSchema, m.name, m.oid, m.temporary);
    return m;
}

QList<TTableColumn> LoadTableColumns(PgConnection& connection, const QString& tableSchema, const QString& table,
                                     quint32 oid)
{
    // The shared column query is wrapped to add the two key marks. ord is compared with conkey,
    // the constraint's array of column numbers, so a column in a key of several columns is marked
    // as well. The inner text gets ":asschema" as its schema, bound by the same parameter as the
    // outer filter.
    const QString sql =
        QStringLiteral("select q.*,"
                       " exists (select from pg_constraint k where k.conrelid = :astableoid::oid and k.contype = 'p'"
                       " and q.ord = any(k.conkey)) as is_pk,"
                       " exists (select from pg_constraint k where k.conrelid = :astableoid::oid and k.contype = 'f'"
                       " and q.ord = any(k.conkey)) as is_fk"
                       " from (%1) q where q.owner_schema = :asschema")
            .arg(DdlSql::tableColumns(QStringLiteral(":asschema"), quoteLiteral(table), true));
    QList<TTableColumn> columns;
    // Read as the table's text is read, so that a default names its sequence (and anything
    // else) the way the table's DDL does, whatever the session's search path.
    WithCatalogSearchPath(connection, [&] {
        for (const TCatalogRow& r : CatalogRows(connection.query(sql, tableParams(tableSchema, oid))))
            columns << columnOf(r);
    });
    return columns;
}

// Finds the key through the table's oid and then loads it by name. Without a key, the returned
// model has no name and no columns, which editScript reads as "had no key".
TPrimaryKeyModel LoadTableKey(PgConnection& connection, const QString& tableSchema, const QString& table,
                              quint32 oid, bool temporary)
{
    const PgResult r = connection.query(
        QStringLiteral("select ic.relname from pg_index i join pg_class ic on ic.oid = i.indexrelid"
                       " where i.indrelid = :astableoid::oid and i.indisprimary"),
        {{QStringLiteral("astableoid"), QString::number(oid)}});
    if (r.rowCount() == 0) {
        TPrimaryKeyModel none;
        none.table = table;
        return none;
    }
    TEditorTarget t;
    t.schema = tableSchema;
    t.name = r.value(0, 0);
    TPrimaryKeyModel key = LoadPrimaryKey(connection, t);
    // The lookup needs the real schema, but the statements made from the key have to say pg_temp,
    // so the schema is swapped after loading.
    if (temporary)
        key.schema = QStringLiteral("pg_temp");
    return key;
}

// Any mode other than EditorModeNew is treated as an edit. For a new table the loaded model is not
// looked at.
QStringList BuildTableScript(const TTableModel& edited, const TTableModel& loaded, int mode)
{
    return mode == EditorModeNew ? newScript(edited) : editScript(edited, loaded);
}

// The create script made readable: line ends become "\n", statements are parted by one empty line,
// and the text ends with a single line end.
QString BuildTableDDL(const TTableModel& model)
{
    QStringList lines;
    for (QString statement : newScript(model)) {
        statement.replace(QStringLiteral("\r"), QStringLiteral("\n"));
        lines << statement.trimmed();
    }
    return lines.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

// ---- The column dialog ----

TColumnModel ColumnModelOf(const TTableColumn& c, const QString& schema, const QString& table, bool temporary)
{
    // The grid's position, key and foreign key marks and inherited flag are not carried over, so a
    // column script cannot change them.
    TColumnModel m;
    m.schema = schema;
    m.table = table;
    m.temporary = temporary;
    m.name = c.name;
    m.dataType = c.dataType;
    m.domain = c.domain;
    m.comment = c.comment;
    m.defaultValue = c.defaultValue;
    m.size = c.size;
    m.precision = c.precision;
    m.arrayDims = c.arrayDims;
    m.notNull = c.notNull;
    m.identity = c.identity;
    m.generated = c.generated;
    m.ownedSequence = c.ownedSequence;
    m.typeCategory = c.typeCategory;
    return m;
}

// Gives type text such as "numeric(10,2)", followed by an array suffix when there are dimensions.
// It serves for the add statement and for a type change, except that a serial name is replaced by
// its integer type in the latter.
QString ColumnTypeText(const TColumnModel& c)
{
    const QString type = isNone(c.dataType) ? c.domain : c.dataType;
    return type + sizeClause(c.size, c.size > 0 ? c.precision : 0)
           + (c.arrayDims > 0 ? GetArraySuffix(c.arrayDims) : QString());
}

// For a new column, writes one add statement and perhaps a comment. For an existing one, compares
// the two models and writes rename, combined changes, sequence and comment in that order, because
// the later statements use the new name. Equal models give an empty list.
QStringList BuildColumnScript(const TColumnModel& edited, const TColumnModel& loaded, int mode)
{
    QStringList list;
    const QString table = TableReference(edited.schema, edited.table, edited.temporary);
    const QString column = quoteIdent(edited.name);
    // Built from the edited name, so in edit mode it has to run after the rename. An emptied
    // comment is written as '', which PostgreSQL treats as removing the comment.
    const QString commentStatement = QStringLiteral("comment on column %1.%2\ris %3;\r")
                                         .arg(table, column, quoteLiteral(edited.comment));
    if (mode != EditorModeEdit) {
        QString add = QStringLiteral("alter table %1\r  add column %2 %3").arg(table, column, ColumnTypeText(edited));
        if (!edited.defaultValue.isEmpty())
            add += QStringLiteral(" default ") + edited.defaultValue;
        if (edited.notNull)
            add += QStringLiteral(" not null");
        list << add + QLatin1Char(';') + kBr;
        if (!edited.comment.isEmpty())
            list << commentStatement;
        return list;
    }
    if (edited.name != loaded.name)
        list << QStringLiteral("alter table %1\rrename column %2 to %3;\r").arg(table, quoteIdent(loaded.name), column);

    // The changes after the rename go as one statement: one rewrite of the table, not a
    // rewrite and then a scan for NOT NULL.
    QStringList changes;
    // Kept apart because a sequence cannot be altered inside "alter table"; it is added after the
    // column changes.
    QString sequenceStatement;
    // Any part of the type counts: going from varchar(20) to varchar(30) differs in size alone and
    // still has to restate the full type.
    const bool typeChanged = edited.dataType != loaded.dataType || edited.domain != loaded.domain
                             || edited.size != loaded.size || edited.precision != loaded.precision
                             || edited.arrayDims != loaded.arrayDims;
    if (typeChanged) {
        QString type = ColumnTypeText(edited);
        const QString integer = serialBase(edited.dataType);
        if (!integer.isEmpty()) {
            // A serial name is an integer column and its own sequence: only a column that owns
            // one can be it, and the sequence follows the column's width.
            if (loaded.ownedSequence.isEmpty())
                throw TCompileRefusal(QStringLiteral("Only a column that owns its sequence can be serial!"));
            // The size is dropped, since integers take none. Changing an integer column that owns
            // a sequence to bigserial gives "type bigint" for the column and "as bigint" for the
            // sequence.
            type = integer + (edited.arrayDims > 0 ? GetArraySuffix(edited.arrayDims) : QString());
            sequenceStatement = QStringLiteral("alter sequence %1 as %2;\r")
                                    .arg(TableReference(edited.schema, loaded.ownedSequence, edited.temporary), integer);
        }
        QString change = QStringLiteral("alter column %1 type %2").arg(column, type);
        // Within one category the assignment cast refuses a value that does not fit; an
        // explicit cast would cut it silently. Across categories the server needs one.
        if (!loaded.typeCategory.isEmpty() && !edited.typeCategory.isEmpty()
            && loaded.typeCategory != edited.typeCategory)
            change += QStringLiteral(" using %1::%2").arg(column, type);
        changes << change;
    }
    // Identity and generated columns keep their own default and NOT NULL.
    const bool ownDefault = edited.identity.isEmpty() && edited.generated.isEmpty();
    if (ownDefault && edited.notNull && !loaded.notNull)
        changes << QStringLiteral("alter column %1 set not null").arg(column);
    // An emptied default has to be dropped explicitly, because "set default" with nothing after it
    // is not valid SQL.
    if (ownDefault && edited.defaultValue != loaded.defaultValue)
        changes << (edited.defaultValue.isEmpty() ? QStringLiteral("alter column %1 drop default").arg(column)
                                                  : QStringLiteral("alter column %1 set default %2")
                                                        .arg(column, edited.defaultValue));
    if (ownDefault && !edited.notNull && loaded.notNull)
        changes << QStringLiteral("alter column %1 drop not null").arg(column);
    // A new size together with a new NOT NULL gives a single "alter table" with two clauses parted
    // by a comma. Without changes, no bare "alter table" is written.
    if (!changes.isEmpty())
        list << QStringLiteral("alter table %1\r%2;\r").arg(table, changes.join(QStringLiteral(",\r")));
    if (!sequenceStatement.isEmpty())
        list << sequenceStatement;
    if (edited.comment != loaded.comment)
        list << commentStatement;
    return list;
}

// Gives the one-letter category that BuildColumnScript compares, for example N for integer, S for
// varchar and A for an array. to_regtype returns null for an unknown name instead of failing, so
// no row matches and the result is empty, which later means no cast.
QString TypeCategory(PgConnection& connection, const QString& typeText)
{
    if (typeText.trimmed().isEmpty())
        return QString();
    const PgResult r = connection.query(QStringLiteral("select t.typcategory from pg_type t where t.oid = to_regtype(:astype)"),
                                        {{QStringLiteral("astype"), typeText}});
    return r.rowCount() > 0 ? r.value(0, 0) : QString();
}

// ---- Lists ----

QStringList LoadUserTypeList(PgConnection& connection, const QString& schema)
{
    // A sequence is a type only where it still has a row type (before 12... never on 15).
    const PgResult r = connection.query(
        QStringLiteral("select schema_name, type_name from ("
                       "select 1 as k, n.nspname as schema_name, t.typname as type_name, 0::oid as o"
                       " from pg_type t join pg_namespace n on n.oid = t.typnamespace"
                       " where t.typtype = 'd' and n.nspname = :asschema"
                       " union all select 2, n.nspname, c.relname, c.oid from pg_class c"
                       " join pg_namespace n on n.oid = c.relnamespace"
                       " where c.relkind = 'S' and c.reltype <> 0 and n.nspname = :asschema"
                       " union all select 3, n.nspname, c.relname, 0 from pg_class c"
                       " join pg_namespace n on n.oid = c.relnamespace"
                       " where c.relkind = 'c' and n.nspname = :asschema"
                       ") x order by k, o, type_name"),
        {{QStringLiteral("asschema"), schema}});
    // The query's k puts domains first, then sequences, then composite types. Domains and
    // composite types carry 0 in o and so sort by name, while sequences sort by oid. Both parts
    // are quoted, so an entry can stand as a column's type text.
    QStringList list;
    for (int i = 0; i < r.rowCount(); ++i)
        list << quoteQualified(r.value(i, 0), r.value(i, 1));
    return list;
}

// The list includes pg_default, which the create statements leave out and the alter statement
// writes.
QStringList LoadTablespaceNames(PgConnection& connection)
{
    return connection.query(QStringLiteral("select spcname from pg_tablespace order by spcname")).column();
}

// unnest with ordinality keeps the key's own column order: conkey {3,1} lists column 3 before
// column 1, and confkey is listed the same way, so both lists pair up by position. A referenced
// table shows its bare name in :asschema and a quoted, qualified one elsewhere. The yes and no
// flags are the letters S and N.
QString TableForeignKeysSql()
{
    return QStringLiteral(
        "select c.conname as constraint_name,"
        " (select string_agg(a.attname, ',' order by k.n) from unnest(c.conkey) with ordinality k(attnum, n)"
        " join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.attnum) as fields_table,"
        " case when rn.nspname = :asschema then rc.relname::text"
        " else quote_ident(rn.nspname) || '.' || quote_ident(rc.relname) end as table_reference,"
        " (select string_agg(a.attname, ',' order by k.n) from unnest(c.confkey) with ordinality k(attnum, n)"
        " join pg_attribute a on a.attrelid = c.confrelid and a.attnum = k.attnum) as fields_reference,"
        " case c.confdeltype when 'a' then 'No Action' when 'r' then 'Restrict' when 'c' then 'Cascade'"
        " when 'n' then 'Set Null' when 'd' then 'Set Default' end as delete_action,"
        " case c.confupdtype when 'a' then 'No Action' when 'r' then 'Restrict' when 'c' then 'Cascade'"
        " when 'n' then 'Set Null' when 'd' then 'Set Default' end as update_action,"
        " case when c.condeferrable then 'S' else 'N' end as deferrable,"
        " case when c.condeferrable and c.condeferred then 'Deferred' else 'Immediate' end as check_time,"
        " case c.confmatchtype when 'f' then 'Full' else 'Simple' end as match_type"
        " from pg_constraint c"
        " join pg_class rc on rc.oid = c.confrelid"
        " join pg_namespace rn on rn.oid = rc.relnamespace"
        " where c.contype = 'f' and c.conrelid = :astableoid::oid"
        " order by c.conname");
}

// indnkeyatts counts key columns alone, so columns added with "include" are not listed. The
// constraint test comes before indisunique because the index behind a unique constraint is unique
// too and would otherwise show as "Unique Index". The primary key's index is left out, as the key
// is loaded separately.
QString TableIndexesSql()
{
    return QStringLiteral(
        "select ic.relname as index_name,"
        " (select string_agg(pg_get_indexdef(i.indexrelid, k, true), ',' order by k)"
        " from generate_series(1, i.indnkeyatts) k) as index_keys,"
        " case when exists (select from pg_constraint con where con.conindid = i.indexrelid"
        " and con.conrelid = i.indrelid and con.contype = 'u') then 'Unique Key'"
        " when i.indisunique then 'Unique Index' else 'Index' end as type,"
        " am.amname as index_type"
        " from pg_index i"
        " join pg_class ic on ic.oid = i.indexrelid"
        " join pg_am am on am.oid = ic.relam"
        " where i.indrelid = :astableoid::oid and not i.indisprimary"
        " order by ic.relname");
}

// A constraint added without checking the existing rows gets " NOT VALID" after its expression.
// The other branch gives '' and not null, since joining null would blank the whole condition.
QString TableChecksSql()
{
    return QStringLiteral(
        "select c.conname as check_name,"
        " pg_get_expr(c.conbin, c.conrelid) || case when c.convalidated then '' else ' NOT VALID' end as condition,"
        " obj_description(c.oid, 'pg_constraint') as description"
        " from pg_constraint c"
        " where c.contype = 'c' and c.conrelid = :astableoid::oid"
        " order by c.conname");
}

// tgtype is a bit mask. The value 29 is 16+8+4+1: neither 64 nor 2 is set, so the type is "after",
// the event "insert or update or delete" and for_each "row". concat_ws skips the nulls of unset
// events, so no stray "or" appears. Internal triggers and those of constraint triggers are left
// out.
QString TableTriggersSql(const QString& controlledSchema)
{
    // Both variants return the same columns. Without a controlled schema the two state columns are
    // constants, so a reader of the result needs no second case.
    const bool controlled = !controlledSchema.isEmpty();
    // The left join keeps triggers that have no row in the controlled list, and coalesce gives
    // them the same 'N' and ' ' as the plain variant. Both parts go in through one arg call, so
    // the inserted SQL is not searched for placeholders again.
    return QStringLiteral(
               "select t.tgname as name,"
               " case when t.tgtype & 64 <> 0 then 'instead of' when t.tgtype & 2 <> 0 then 'before' else 'after' end as type,"
               " concat_ws(' or ', case when t.tgtype & 4 <> 0 then 'insert' end, case when t.tgtype & 16 <> 0 then 'update' end,"
               " case when t.tgtype & 8 <> 0 then 'delete' end, case when t.tgtype & 32 <> 0 then 'truncate' end) as event,"
               " case t.tgtype & 1 when 0 then 'statement' else 'row' end as for_each,"
               " case when fn.nspname = :asschema then p.proname::text"
               " else quote_ident(fn.nspname) || '.' || quote_ident(p.proname) end as function,"
               " case when t.tgenabled in ('O', 'A', 'R') then 'S' else 'N' end as enabled,"
               " %1"
               " from pg_trigger t"
               " join pg_proc p on p.oid = t.tgfoid"
               " join pg_namespace fn on fn.oid = p.pronamespace"
               " %2"
               " where t.tgrelid = :astableoid::oid and not t.tgisinternal and t.tgconstraint = 0"
               " order by t.tgname")
        .arg(controlled ? QStringLiteral("coalesce(cc.state_sc, 'N') as state_sc,"
                                         " coalesce(cc.checked_user_sc, ' ') as checked_user_sc")
                        : QStringLiteral("'N' as state_sc, ' ' as checked_user_sc"),
             controlled ? QStringLiteral("join pg_class tc on tc.oid = t.tgrelid left join (%1) cc"
                                         " on cc.trigger_name::text = t.tgname::text and cc.table_name::text = tc.relname::text")
                              .arg(BuildCCTriggerListSql9(controlledSchema))
                        : QString());
}

// "_RETURN" is the rule PostgreSQL keeps for a view's own query, so it is not listed among the
// user's rules.
QString TableRulesSql()
{
    return QStringLiteral(
        "select r.rulename as rule_name,"
        " case r.ev_type when '1' then 'select' when '2' then 'update' when '3' then 'insert'"
        " when '4' then 'delete' end as event,"
        " case when r.is_instead then 'S' else 'N' end as is_instead"
        " from pg_rewrite r"
        " where r.ev_class = :astableoid::oid and r.rulename <> '_RETURN'"
        " order by r.rulename");
}

// Lists what hangs on the table, one branch per kind, all with the same three columns. A view is
// found through its rewrite rule, and since it can depend on several columns, distinct folds those
// rows into one. For 'fk' the auxiliary column names the table that holds the key, and the order
// by positions 1, 3, 2 groups keys by that table.
QString TableDependentsSql()
{
    return QStringLiteral(
        "select 'table' as object_type, c.relname::text as object_name, '' as auxiliary"
        " from pg_inherits i join pg_class c on c.oid = i.inhrelid where i.inhparent = :astableoid::oid"
        " union all select distinct 'view', v.relname::text, ''"
        " from pg_depend d join pg_rewrite w on w.oid = d.objid join pg_class v on v.oid = w.ev_class"
        " where d.classid = 'pg_rewrite'::regclass and d.refobjid = :astableoid::oid and v.oid <> :astableoid::oid"
        " union all select 'fk', k.conname::text, t.relname::text"
        " from pg_constraint k join pg_class t on t.oid = k.conrelid"
        " where k.contype = 'f' and k.confrelid = :astableoid::oid"
        " union all select 'rule', r.rulename::text, '' from pg_rewrite r"
        " where r.ev_class = :astableoid::oid and r.rulename <> '_RETURN'"
        " union all select 'trigger', t.tgname::text, '' from pg_trigger t"
        " where t.tgrelid = :astableoid::oid and not t.tgisinternal and t.tgconstraint = 0"
        " union all select 'index', ic.relname::text, '' from pg_index i join pg_class ic on ic.oid = i.indexrelid"
        " where i.indrelid = :astableoid::oid and not i.indisprimary"
        " order by 1, 3, 2");
}

// The opposite direction of TableDependentsSql: foreign keys are matched on conrelid, and
// auxiliary names the referenced table. Distinct lists a domain once even when several columns use
// it; system and dropped columns are not considered.
QString TableDependsOnSql()
{
    return QStringLiteral(
        "select 'fk' as object_type, k.conname::text as object_name, t.relname::text as auxiliary"
        " from pg_constraint k join pg_class t on t.oid = k.confrelid"
        " where k.contype = 'f' and k.conrelid = :astableoid::oid"
        " union all select distinct 'domain', ty.typname::text, ''"
        " from pg_attribute a join pg_type ty on ty.oid = a.atttypid"
        " where a.attrelid = :astableoid::oid and a.attnum > 0 and not a.attisdropped and ty.typtype = 'd'"
        " union all select 'table', p.relname::text, '' from pg_inherits i join pg_class p on p.oid = i.inhparent"
        " where i.inhrelid = :astableoid::oid"
        " order by 1, 3, 2");
}

// The marker comes first, so a column can be set to no built-in type and take a domain instead.
// The serial names are no real types: BuildColumnScript turns them into their integer type when an
// existing column is changed.
QStringList TableDataTypes()
{
    return {kNone,
            QStringLiteral("bigint"), QStringLiteral("bigserial"), QStringLiteral("bit"), QStringLiteral("bit varying"),
            QStringLiteral("boolean"), QStringLiteral("box"), QStringLiteral("bytea"), QStringLiteral("char"),
            QStringLiteral("cidr"), QStringLiteral("circle"), QStringLiteral("date"),
            QStringLiteral("double precision"), QStringLiteral("inet"), QStringLiteral("integer"),
            QStringLiteral("interval"), QStringLiteral("line"), QStringLiteral("lseg"), QStringLiteral("macaddr"),
            QStringLiteral("money"), QStringLiteral("name"), QStringLiteral("numeric"), QStringLiteral("path"),
            QStringLiteral("point"), QStringLiteral("polygon"), QStringLiteral("real"), QStringLiteral("serial"),
            QStringLiteral("smallint"), QStringLiteral("text"), QStringLiteral("time"), QStringLiteral("timestamp"),
            QStringLiteral("timestamptz"), QStringLiteral("timetz"), QStringLiteral("varchar")};
}
