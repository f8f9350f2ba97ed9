// The statements of the table editor (Compile of a new and of an existing table) and of its
// column dialog: one table of (loaded, edit, mode) -> statements each.
#include "sql/uTableEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A size or precision of 0 means that none is written: column("id", "integer") comes out as
// integer, size 40 as varchar(40), and 10 with 2 as numeric(10,2).
TTableColumn column(const char* name, const char* type, int size = 0, int precision = 0)
{
    TTableColumn c;
    c.name = QString::fromUtf8(name);
    c.dataType = QString::fromUtf8(type);
    c.size = size;
    c.precision = precision;
    return c;
}

// s.t1 (id integer not null, key; name varchar(40) commented), key name pk_t1.
TTableModel newTable()
{
    TTableModel m;
    m.schema = QStringLiteral("s");
    m.name = QStringLiteral("t1");
    TTableColumn id = column("id", "integer");
    id.notNull = true;
    // A new table takes its key columns from this flag on the columns; only the key's name is set
    // in m.key. An existing table names them in key.columns instead, as existing() does.
    id.primaryKey = true;
    TTableColumn name = column("name", "varchar", 40);
    // The quote is there to be doubled: the script must read 'person''s name', or the literal
    // would end after "person".
    name.comment = QStringLiteral("person's name");
    m.columns = {id, name};
    m.key.name = QStringLiteral("pk_t1");
    return m;
}

// An existing s.t (a, b, c) with the key pk_t on a, the parent p, in tablespace ts.
TTableModel existing()
{
    TTableModel m;
    m.schema = QStringLiteral("s");
    // An existing table carries its name twice, in name and in table, and its schema in
    // tableSchema too. newTable() leaves table and tableSchema empty, since nothing is on the
    // server yet.
    m.name = m.table = QStringLiteral("t");
    m.tableSchema = QStringLiteral("s");
    m.tablespace = QStringLiteral("ts");
    m.description = QStringLiteral("Orders");
    m.columns = {column("a", "integer"), column("b", "text"), column("c", "integer")};
    m.parents = {{QStringLiteral("s"), QStringLiteral("p")}};
    m.key.schema = QStringLiteral("s");
    m.key.table = QStringLiteral("t");
    m.key.name = QStringLiteral("pk_t");
    // For an existing table the key's columns are compared through this list, so the edit cases
    // change the key here and leave the columns' primaryKey flags alone.
    m.key.columns = {QStringLiteral("a")};
    return m;
}

struct TableCase
{
    const char* title;
    TTableModel loaded;
    // Works on a copy of loaded, so the builder gets the two states side by side and the case
    // stays as it was written.
    std::function<void(TTableModel&)> edit;
    int mode;
    const char* statements; // joined by "|"; "!message" for a refusal
};

// Turns one case into one comparable string. A refusal arrives as an exception and gets a leading
// "!", which keeps it apart from a script; an empty script gives an empty string, the expected
// value of the cases that change nothing.
QString built(const TableCase& c)
{
    TTableModel edited = c.loaded;
    c.edit(edited);
    try {
        return BuildTableScript(edited, c.loaded, c.mode).join(QLatin1Char('|'));
    } catch (const TCompileRefusal& r) {
        return QLatin1Char('!') + r.message();
    }
}

class TableScript : public testing::TestWithParam<TableCase>
{
};

TEST_P(TableScript, Builds)
{
    EXPECT_EQ(built(GetParam()), QString::fromUtf8(GetParam().statements)) << GetParam().title;
}

// For the cases that compile the loaded model just as it is.
const auto none = [](TTableModel&) {};

// In EditorModeNew the whole table is written, whatever the loaded model says: first the create,
// then the comments, then the key as a statement of its own. The order is needed because comment
// and key address a table that must exist by then. The single \r are part of the expected text and
// are compared exactly.
INSTANTIATE_TEST_SUITE_P(
    NewTable, TableScript,
    testing::Values(
        TableCase{"create, column comment and key", newTable(), none, EditorModeNew,
                  "create table \"s\".\"t1\"(\r  \"id\" integer not null,\r  \"name\" varchar(40)) without oids;\r|"
                  "comment on column \"s\".\"t1\".\"name\"\r is 'person''s name';\r|"
                  "alter table \"s\".\"t1\" \r  add constraint \"pk_t1\"\rprimary key (\"id\");\r"},
        TableCase{"temporary: created in pg_temp, then addressed there", newTable(),
                  [](TTableModel& m) {
                      // A temporary table cannot be created in a named schema, so the "s" of
                      // newTable() disappears: the create has the bare name and the later
                      // statements go through pg_temp. Without that prefix they would depend on
                      // the search path.
                      m.temporary = true;
                      m.onCommit = ocDrop;
                      m.description = QStringLiteral("scratch");
                      // Clears the column's comment from newTable(), which leaves the table's
                      // comment as the only one in the expected script.
                      m.columns[1].comment.clear();
                  },
                  EditorModeNew,
                  "create local temporary table \"t1\"(\r  \"id\" integer not null,\r  \"name\" varchar(40))"
                  " without oids on commit drop;\r|"
                  "comment on table pg_temp.\"t1\"\r is 'scratch';\r|"
                  "alter table pg_temp.\"t1\" \r  add constraint \"pk_t1\"\rprimary key (\"id\");\r"},
        TableCase{"hostile and mixed-case names stay names",
                  newTable(),
                  [](TTableModel& m) {
                      // The semicolon and the words after it must stay inside the quoted
                      // identifier, as part of one name. The quote in the key's name is doubled in
                      // the same way: Pk"X becomes "Pk""X".
                      m.name = QStringLiteral("x; drop table t");
                      m.key.name = QStringLiteral("Pk\"X");
                      m.columns = {column("a\"b", "integer"), column("MixedCase", "text")};
                      m.columns[0].primaryKey = true;
                      // A default is an SQL expression and goes into the script unchanged. The
                      // quotes here are already those of a literal; quoting them again would
                      // change the value.
                      m.columns[1].defaultValue = QStringLiteral("'it''s'");
                  },
                  EditorModeNew,
                  "create table \"s\".\"x; drop table t\"(\r  \"a\"\"b\" integer,\r  \"MixedCase\" text default 'it''s')"
                  " without oids;\r|"
                  "alter table \"s\".\"x; drop table t\" \r  add constraint \"Pk\"\"X\"\rprimary key (\"a\"\"b\");\r"},
        TableCase{"fill factor, key fill factor, parents of two schemas, numeric array", newTable(),
                  [](TTableModel& m) {
                      // The number counts only with the default flag off, for the table and for
                      // the key separately. With a fill factor the closing "without oids" gives
                      // way to "with (fillfactor = 70, oids = false)", one list that holds both
                      // options.
                      m.defaultFillFactor = false;
                      m.fillFactor = 70;
                      m.key.defaultFillFactor = false;
                      m.key.fillFactor = 80;
                      // Parents are written with their schema in both cases, even "s"."p", which
                      // lies in the table's own schema.
                      m.parents = {{QStringLiteral("s"), QStringLiteral("p")}, {QStringLiteral("o"), QStringLiteral("q")}};
                      m.columns[1] = column("amounts", "numeric", 10, 2);
                      // One dimension adds one pair of brackets after the size, so 10, 2 and 1
                      // give numeric(10,2)[].
                      m.columns[1].arrayDims = 1;
                  },
                  EditorModeNew,
                  "create table \"s\".\"t1\"(\r  \"id\" integer not null,\r  \"amounts\" numeric(10,2)[])"
                  " inherits (\"s\".\"p\",\"o\".\"q\")\r with (fillfactor = 70, oids = false);\r|"
                  "alter table \"s\".\"t1\" \r  add constraint \"pk_t1\"\rprimary key (\"id\") with (fillfactor = 80);\r"},
        TableCase{"pg_default adds no tablespace; blank rows are left out", newTable(),
                  [](TTableModel& m) {
                      m.tablespace = QStringLiteral("pg_default");
                      // These columns replace those of newTable() and none is flagged as key, so
                      // no key statement follows although the key still has its name. A name of
                      // blanks counts as an empty row of the grid and leaves no column behind.
                      m.columns = {column("id", "integer"), column("  ", "text")};
                  },
                  EditorModeNew, "create table \"s\".\"t1\"(\r  \"id\" integer) without oids;\r"},
        TableCase{"a named tablespace is quoted as named; a domain column", newTable(),
                  [](TTableModel& m) {
                      m.tablespace = QStringLiteral("TS1");
                      // The data type stays empty here and the domain supplies the type. Its text
                      // is already quoted and qualified, so the builder writes it as it stands;
                      // quoting it once more would make one odd name of it.
                      TTableColumn d;
                      d.name = QStringLiteral("e");
                      d.domain = QStringLiteral("\"o\".\"email\"");
                      m.columns = {d};
                  },
                  EditorModeNew, "create table \"s\".\"t1\"(\r  \"e\" \"o\".\"email\") without oids  tablespace \"TS1\";\r"}),
    [](const auto& info) { return std::to_string(info.index); });

// In EditorModeEdit the script is the difference between the two models, and an unchanged part
// adds nothing. The cases take one part at a time from existing(). Note the two ways to empty
// something: an empty tablespace becomes pg_default and an empty comment becomes null, but a key
// without columns is refused.
INSTANTIATE_TEST_SUITE_P(
    EditTable, TableScript,
    testing::Values(
        TableCase{"nothing changed", existing(), none, EditorModeEdit, ""},
        TableCase{"columns are the column dialog's", existing(),
                  [](TTableModel& m) { m.columns[0].name = QStringLiteral("z"); }, EditorModeEdit, ""},
        TableCase{"another tablespace, quoted as named", existing(),
                  [](TTableModel& m) { m.tablespace = QStringLiteral("Fast"); }, EditorModeEdit,
                  "alter table \"s\".\"t\"\r  set tablespace \"Fast\";\r"},
        TableCase{"an emptied tablespace is the default one", existing(),
                  [](TTableModel& m) { m.tablespace.clear(); }, EditorModeEdit,
                  "alter table \"s\".\"t\"\r  set tablespace pg_default;\r"},
        TableCase{"parent p removed before q of another schema is added", existing(),
                  [](TTableModel& m) { m.parents = {{QStringLiteral("o"), QStringLiteral("q")}}; }, EditorModeEdit,
                  "alter table \"s\".\"t\" no inherit \"s\".\"p\";|alter table \"s\".\"t\" inherit \"o\".\"q\";"},
        TableCase{"renaming the key alone", existing(), [](TTableModel& m) { m.key.name = QStringLiteral("pk_new"); },
                  EditorModeEdit, "alter table \"s\".\"t\" rename constraint \"pk_t\" to \"pk_new\";\r"},
        TableCase{"new name and columns: the key comes back under the new name", existing(),
                  [](TTableModel& m) {
                      // With new columns the constraint must be dropped and added again, as
                      // PostgreSQL cannot change its columns in place. The drop uses the loaded
                      // name, pk_t, which the server still knows, and the add uses the new one. A
                      // change of name alone takes the shorter way, rename constraint, and keeps
                      // the constraint.
                      m.key.name = QStringLiteral("pk_new");
                      m.key.columns = {QStringLiteral("a"), QStringLiteral("c")};
                  },
                  EditorModeEdit,
                  "alter table \"s\".\"t\" \r drop constraint \"pk_t\";\r|"
                  "alter table \"s\".\"t\" \r  add constraint \"pk_new\" \r primary key (\"a\",\"c\");\r"},
        TableCase{"an emptied key is refused", existing(), [](TTableModel& m) { m.key.columns.clear(); },
                  EditorModeEdit, "!The primary key needs a column; use Drop Primary Key!"},
        TableCase{"a letter case of the comment is a change", existing(),
                  [](TTableModel& m) { m.description = QStringLiteral("ORDERS"); }, EditorModeEdit,
                  "comment on table \"s\".\"t\"\r is 'ORDERS';\r"},
        TableCase{"an emptied comment is removed", existing(), [](TTableModel& m) { m.description.clear(); },
                  EditorModeEdit, "comment on table \"s\".\"t\"\r is null;\r"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(TableScriptFixtures, PartitionAndKeylessTables)
{
    // The cases above that need a loaded model other than existing().
    TTableModel partition = existing();
    // For a partition the parent is not a matter of inherit and no inherit, which PostgreSQL
    // refuses there. Clearing the parents must therefore give nothing, where the same edit on
    // existing() would write a "no inherit" statement.
    partition.partitionOf = QStringLiteral("\"s\".\"p\"");
    TTableModel edited = partition;
    edited.parents.clear();
    EXPECT_TRUE(BuildTableScript(edited, partition, EditorModeEdit).isEmpty());

    TTableModel keyless = existing();
    // Without name and columns on both sides there is no key to compare, so the refusal for an
    // emptied key does not apply: that one needs a key in the loaded model.
    keyless.key.name.clear();
    keyless.key.columns.clear();
    edited = keyless;
    EXPECT_TRUE(BuildTableScript(edited, keyless, EditorModeEdit).isEmpty());
    // With no loaded key there is nothing to drop, so the script is the add alone.
    edited.key.name = QStringLiteral("pk_t");
    edited.key.columns = {QStringLiteral("b")};
    EXPECT_EQ(BuildTableScript(edited, keyless, EditorModeEdit).join(QLatin1Char('|')),
              QStringLiteral("alter table \"s\".\"t\" \r  add constraint \"pk_t\" \r primary key (\"b\");\r"));

    // A temporary table is reached through pg_temp although the model still says schema "s". The
    // key statement writes the name quoted and the comment statement unquoted; both mean the same
    // schema, since it is all lower case.
    TTableModel temporary = keyless;
    temporary.temporary = true;
    edited = temporary;
    edited.key.name = QStringLiteral("pk_t");
    edited.key.columns = {QStringLiteral("b")};
    edited.description = QStringLiteral("x");
    EXPECT_EQ(BuildTableScript(edited, temporary, EditorModeEdit).join(QLatin1Char('|')),
              QStringLiteral("alter table \"pg_temp\".\"t\" \r  add constraint \"pk_t\" \r primary key (\"b\");\r|"
                             "comment on table pg_temp.\"t\"\r is 'x';\r"));
}

// ---- The column dialog ----

TColumnModel col(const char* name, const char* type, int size = 0, const char* category = "N")
{
    TColumnModel m;
    m.schema = QStringLiteral("s");
    m.table = QStringLiteral("t");
    m.name = QString::fromUtf8(name);
    m.dataType = QString::fromUtf8(type);
    m.size = size;
    // The category follows PostgreSQL's type categories: N for numbers, S for strings, A for
    // arrays. The builder compares that of the loaded and of the edited model, so an edit that
    // moves to another kind of type must set it as well.
    m.typeCategory = QString::fromUtf8(category);
    return m;
}

struct ColumnCase
{
    const char* title;
    TColumnModel loaded;
    // Edits a copy of loaded, as in TableCase. In EditorModeNew the loaded model only supplies the
    // starting values, and the whole column is written even where nothing differs.
    std::function<void(TColumnModel&)> edit;
    int mode;
    const char* statements;
};

class ColumnScript : public testing::TestWithParam<ColumnCase>
{
};

// Runs each case the way built() does for tables, with a refusal turned into a "!" string, so that
// one comparison covers both outcomes.
TEST_P(ColumnScript, Builds)
{
    const ColumnCase& c = GetParam();
    TColumnModel edited = c.loaded;
    c.edit(edited);
    QString out;
    try {
        out = BuildColumnScript(edited, c.loaded, c.mode).join(QLatin1Char('|'));
    } catch (const TCompileRefusal& r) {
        out = QLatin1Char('!') + r.message();
    }
    EXPECT_EQ(out, QString::fromUtf8(c.statements)) << c.title;
}

TColumnModel owningSequence()
{
    TColumnModel m = col("id", "integer");
    // An integer column with a sequence of its own is what makes a change to bigserial possible;
    // without this name the builder refuses a serial type.
    m.ownedSequence = QStringLiteral("t_id_seq");
    m.notNull = true;
    return m;
}

TColumnModel identity()
{
    TColumnModel m = col("id", "integer");
    // The letter is PostgreSQL's own code for "generated always". A value here marks the column as
    // identity, and the default text below is then a description, not an expression to be set.
    m.identity = QStringLiteral("a");
    m.notNull = true;
    m.defaultValue = QStringLiteral("generated always as identity");
    return m;
}

// A type change within one category is written without "using": varchar(20) to varchar(5) stays a
// plain "type varchar(5)", and the server then rejects values that are too long. An explicit cast
// to varchar(5) would cut them silently. Between categories, where PostgreSQL may have no implicit
// conversion, the cast is written out.
INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnScript,
    testing::Values(
        ColumnCase{"no change", col("c", "varchar", 20, "S"), [](TColumnModel&) {}, EditorModeEdit, ""},
        ColumnCase{"a longer varchar: the one statement, no cast", col("c", "varchar", 20, "S"),
                   [](TColumnModel& m) { m.size = 40; }, EditorModeEdit,
                   "alter table \"s\".\"t\"\ralter column \"c\" type varchar(40);\r"},
        ColumnCase{"a shorter varchar refuses long values instead of cutting them", col("c", "varchar", 20, "S"),
                   [](TColumnModel& m) { m.size = 5; }, EditorModeEdit,
                   "alter table \"s\".\"t\"\ralter column \"c\" type varchar(5);\r"},
        ColumnCase{"integer to numeric(10,2)[]: an array is another category", col("c", "integer"),
                   [](TColumnModel& m) {
                       m.dataType = QStringLiteral("numeric");
                       m.size = 10;
                       m.precision = 2;
                       m.arrayDims = 1;
                       // The move from N to A is what brings in the "using" clause; the cast
                       // repeats the full type text, size and brackets included.
                       m.typeCategory = QStringLiteral("A");
                   },
                   EditorModeEdit, "alter table \"s\".\"t\"\ralter column \"c\" type numeric(10,2)[] using \"c\"::numeric(10,2)[];\r"},
        ColumnCase{"text to integer casts across categories", col("c", "text", 0, "S"),
                   [](TColumnModel& m) {
                       // From S to N the server has no automatic conversion, so without "using"
                       // the statement would fail even on an empty table.
                       m.dataType = QStringLiteral("integer");
                       m.typeCategory = QStringLiteral("N");
                   },
                   EditorModeEdit, "alter table \"s\".\"t\"\ralter column \"c\" type integer using \"c\"::integer;\r"},
        ColumnCase{"rename, then the default under the new name", col("c", "integer"),
                   [](TColumnModel& m) {
                       // The rename goes first and stands alone. Once it has run, the column is no
                       // longer called "c", so the default must address "d".
                       m.name = QStringLiteral("d");
                       m.defaultValue = QStringLiteral("0");
                   },
                   EditorModeEdit,
                   "alter table \"s\".\"t\"\rrename column \"c\" to \"d\";\r|"
                   "alter table \"s\".\"t\"\ralter column \"d\" set default 0;\r"},
        ColumnCase{"a cleared default is dropped",
                   [] { TColumnModel m = col("c", "integer"); m.defaultValue = QStringLiteral("1"); return m; }(),
                   [](TColumnModel& m) { m.defaultValue.clear(); }, EditorModeEdit,
                   "alter table \"s\".\"t\"\ralter column \"c\" drop default;\r"},
        ColumnCase{"integer to bigint and not null: one statement", col("c", "integer"),
                   [](TColumnModel& m) {
                       // Type and not null are two actions of one alter table, separated by a
                       // comma, so the server makes both changes or neither.
                       m.dataType = QStringLiteral("bigint");
                       m.notNull = true;
                   },
                   EditorModeEdit,
                   "alter table \"s\".\"t\"\ralter column \"c\" type bigint,\ralter column \"c\" set not null;\r"},
        ColumnCase{"not null dropped, comment with a quote",
                   [] { TColumnModel m = col("c", "integer"); m.notNull = true; return m; }(),
                   [](TColumnModel& m) {
                       // The comment is a statement of its own and comes after the alter table.
                       // Its quote is doubled like that of any literal.
                       m.notNull = false;
                       m.comment = QStringLiteral("it's");
                   },
                   EditorModeEdit,
                   "alter table \"s\".\"t\"\ralter column \"c\" drop not null;\r|"
                   "comment on column \"s\".\"t\".\"c\"\ris 'it''s';\r"},
        ColumnCase{"bigserial: bigint, and the owned sequence follows", owningSequence(),
                   [](TColumnModel& m) { m.dataType = QStringLiteral("bigserial"); }, EditorModeEdit,
                   "alter table \"s\".\"t\"\ralter column \"id\" type bigint;\r|"
                   "alter sequence \"s\".\"t_id_seq\" as bigint;\r"},
        ColumnCase{"serial without an owned sequence is refused", col("c", "bigint"),
                   [](TColumnModel& m) { m.dataType = QStringLiteral("serial"); }, EditorModeEdit,
                   "!Only a column that owns its sequence can be serial!"},
        ColumnCase{"identity: type and name change, default and not null do not", identity(),
                   [](TColumnModel& m) {
                       // All four fields change, but two statements come out. An identity column
                       // has to stay not null and cannot take a default, so those two edits are
                       // passed over and only the rename and the type remain.
                       m.dataType = QStringLiteral("bigint");
                       m.notNull = false;
                       m.defaultValue = QStringLiteral("7");
                       m.name = QStringLiteral("key");
                   },
                   EditorModeEdit,
                   "alter table \"s\".\"t\"\rrename column \"id\" to \"key\";\r|"
                   "alter table \"s\".\"t\"\ralter column \"key\" type bigint;\r"},
        ColumnCase{"a domain named by the list", col("c", "text", 0, "S"),
                   [](TColumnModel& m) {
                       // This text in dataType says that the type is to be taken from domain. The
                       // domain's text is already quoted and is written unchanged; the category is
                       // still S, so no cast is added.
                       m.dataType = QString::fromLatin1(NoTypeText);
                       m.domain = QStringLiteral("\"o\".\"email\"");
                   },
                   EditorModeEdit, "alter table \"s\".\"t\"\ralter column \"c\" type \"o\".\"email\";\r"},
        ColumnCase{"a temporary table's column", [] { TColumnModel m = col("c", "integer"); m.temporary = true; return m; }(),
                   [](TColumnModel& m) { m.notNull = true; }, EditorModeEdit,
                   "alter table pg_temp.\"t\"\ralter column \"c\" set not null;\r"},
        ColumnCase{"add: type, not null, comment with a quote", col("new_field", "integer"),
                   [](TColumnModel& m) {
                       // For a new column, not null belongs to the "add column" action itself. The
                       // comment cannot, and follows as a second statement, when the column
                       // exists.
                       m.notNull = true;
                       m.comment = QStringLiteral("it's new");
                   },
                   EditorModeNew,
                   "alter table \"s\".\"t\"\r  add column \"new_field\" integer not null;\r|"
                   "comment on column \"s\".\"t\".\"new_field\"\ris 'it''s new';\r"},
        ColumnCase{"add: hostile name, size and default", col("a\"b; drop", "varchar", 3),
                   [](TColumnModel& m) { m.defaultValue = QStringLiteral("'x'"); }, EditorModeNew,
                   "alter table \"s\".\"t\"\r  add column \"a\"\"b; drop\" varchar(3) default 'x';\r"}),
    [](const auto& info) { return std::to_string(info.index); });

// A parent's text must lead back to the same parent. One from the table's own schema takes that
// schema when read back; the other has a quote in its schema and a dot in its name, so a reader
// that split at the first dot or left the doubled quote would get another pair.
TEST(ParentTexts, OtherSchemasAreQualifiedAndReadBack)
{
    const QString schema = QStringLiteral("s");
    const QList<TTableParent> parents = {{QStringLiteral("s"), QStringLiteral("p")},
                                         {QStringLiteral("o\"x"), QStringLiteral("q.r")}};
    for (const TTableParent& p : parents)
        EXPECT_EQ(ParentOfText(ParentText(p, schema), schema), p);
    EXPECT_EQ(ParentText(parents[1], schema), QStringLiteral("\"o\"\"x\".\"q.r\""));
}

} // namespace

// A table not yet created: the page's lines as the window describes it.
TEST(TableDdlPage, ANewTableAsItsWindowDescribesIt)
{
    // The three models start from the same two columns and the copies are taken after the key flag
    // is set. Each expected text therefore differs from the plain one only by what its copy adds.
    TTableModel plain;
    plain.schema = QStringLiteral("s");
    plain.name = QStringLiteral("t1");
    plain.columns = {column("id", "integer"), column("name", "varchar", 40)};
    plain.columns[0].notNull = true;
    plain.columns[0].primaryKey = true;
    TTableModel temporary = plain;
    temporary.temporary = true;
    // As in Compile, a fill factor turns the closing "without oids" into the "with (...)" list;
    // the page puts "on commit drop" after it.
    temporary.defaultFillFactor = false;
    temporary.fillFactor = 70;
    temporary.onCommit = ocDrop;
    TTableModel child = plain;
    child.parents = {{QStringLiteral("s"), QStringLiteral("p")}};
    child.description = QStringLiteral("it's");
    // The blanks around the text are there to be trimmed: the page writes 'a name'.
    child.columns[1].comment = QStringLiteral(" a name ");
    struct Case
    {
        const char* title;
        TTableModel model;
        // Names of the columns that the parents supply. They are left out of the column list, so
        // with "id" in the set the child's create statement has only "name" and takes the rest
        // through inherits.
        QSet<QString> inherited;
        QString expected;
    };
    const Case cases[] = {
        // No key section: the key is Compile's, the table it would go on does not exist yet.
        {"plain", plain, {},
         QStringLiteral("create table \"s\".\"t1\"(\n   \"id\" integer not null,\n   \"name\" varchar(40)\n)\nwithout oids;\n")},
        {"temporary", temporary, {},
         QStringLiteral("create local temporary table \"t1\"(\n   \"id\" integer not null,\n   \"name\" varchar(40)\n)\n"
                        "with (fillfactor = 70, oids = false) on commit drop;\n")},
        {"inherited column left out, comments", child, {QStringLiteral("id")},
         QStringLiteral("create table \"s\".\"t1\"(\n   \"name\" varchar(40)\n)\ninherits (\"s\".\"p\")\nwithout oids;\n"
                        " \n--COMMENTS--\n \ncomment on table \"s\".\"t1\" \n  is 'it''s';\n \n"
                        " \n \n--COMMENTS OF THE COLUMNS--\n \ncomment on column \"s\".\"t1\".\"name\" \n  is 'a name';\n")},
    };
    // The page breaks its lines with \n where the statements of Compile have \r, so the two texts
    // cannot be compared with each other directly.
    for (const Case& c : cases)
        EXPECT_EQ(TableDdlPageText(NewTableDdlSections(c.model, c.inherited)), c.expected) << c.title;
}
