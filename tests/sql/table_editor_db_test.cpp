// The table editor's plain side on the real server, as the superuser and as an ordinary login
// in schemas of its own, over one fixture of the hard cases: what a table loads as, that an
// unchanged table compiles to nothing, that each change is made in place keeping the rows, and
// that a failing change leaves the table and the user's pending work as they were.
#include "sql/uApplyScript.h"
#include "sql/uTableEditor.h"

#include "platform/pg/PgQuote.h"
#include "sql/ddl_fixture.h"
#include "support/RoleSchemaTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test runs twice, as superuser and as an ordinary login, over two schemas: the one of the
// base class and a second for parents, types and references that must be shown qualified. Both
// names hold a blank and capitals, and the first also double quotes, so a name that reaches the
// server unquoted makes the statement fail.
class TableEditorDb : public RoleSchemaTest
{
protected:
    TableEditorDb() : RoleSchemaTest(QStringLiteral("Tab \"%1\"")) {}
    void SetUp() override
    {
        // The base comes first, since the second schema's name is built from schema and the
        // fixture below runs on connection.
        RoleSchemaTest::SetUp();
        other = QStringLiteral("Other ") + schema;
        // The superuser creates the schema, but it belongs to the owner of the test's login, so
        // that the fixture can put its domain and tables there without further grants.
        db().execSuper(QStringLiteral("create schema %1 authorization %2").arg(quoteIdent(other), quoteIdent(owner())));
        // The order follows the dependencies: types, parents and referenced tables before t, then
        // what hangs on t, then the rows. The insert leaves out id, ident, gen and price: the
        // server numbers the first two from 1 to 50, computes the third and takes 0.5 for price,
        // which passes chk_price. The '%@%' of the domain survives the arg() call because only a %
        // followed by a digit is a place marker.
        connection->exec(QStringLiteral(
                             "create domain %2.email as text not null check (value like '%@%');"
                             "create type %1.mood as enum ('calm', 'busy');"
                             "create table %1.p1 (base int);"
                             "create table %2.p2 (other text);"
                             "create table %1.ref (id int, code int, constraint pk_ref primary key (id) include (code));"
                             "create table %2.far (id int primary key);"
                             "create table %1.t (id serial primary key,"
                             " ident int generated always as identity,"
                             " gen int generated always as (f * 2) stored,"
                             " e %2.email, m %1.mood, amounts numeric(10,2)[], name varchar(30),"
                             " r int references %1.ref, f int references %2.far, qty int, pt point,"
                             " price numeric(10,2) not null default 0.5) inherits (%1.p1, %2.p2);"
                             "comment on table %1.t is 'Orders';"
                             "comment on column %1.t.name is 'the name';"
                             "create index idx_origin on %1.t using gist (pt);"
                             "alter table %1.t add constraint chk_price check (price > 0) not valid;"
                             "create function %1.trg() returns trigger language plpgsql as $$begin return new; end$$;"
                             "create trigger tr_disabled before insert on %1.t for each row execute function %1.trg();"
                             "alter table %1.t disable trigger tr_disabled;"
                             "create trigger tr_always after update on %1.t for each row execute function %1.trg();"
                             "alter table %1.t enable always trigger tr_always;"
                             "create rule r_where as on update to %1.t where old.f < 0 do instead nothing;"
                             "create rule r_plain as on delete to %1.t do also notify t;"
                             "insert into %1.ref values (1, 1); insert into %2.far values (1);"
                             "insert into %1.t (e, m, amounts, name, r, f, qty, pt)"
                             " select 'a@b', 'calm', '{1.5}', 'n' || g, 1, 1, g, point(g, g) from generate_series(1, 50) g;"
                             "create table %1.parted (id int, k int) partition by range (k);"
                             "create table %1.part1 partition of %1.parted for values from (0) to (10);")
                             .arg(quoteIdent(schema), quoteIdent(other)));
    }
    void TearDown() override
    {
        RoleSchemaTest::TearDown();
        // PostgreSQL refuses to drop a schema that still holds objects, so cascade is needed to
        // take them along.
        db().execSuper(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(other)));
    }

    // The schema stays the test's own even for a temporary table; the flag alone says that the
    // table is to be looked for among the session's temporary ones.
    TEditorTarget target(const QString& name, bool temporary = false) const
    {
        TEditorTarget t;
        t.schema = schema;
        t.name = name;
        t.temporary = temporary;
        t.mode = EditorModeEdit;
        return t;
    }
    // Reads the table from the server again at each call, so a test that calls it before and after
    // a change compares two separate states.
    TTableModel table(bool temporary = false) const { return LoadTable(*connection, target(QStringLiteral("t"), temporary)); }
    // Returns a reference into the model that was passed in, so the model must live as long as the
    // result is used. For an unknown name the test is marked as failed and goes on with the first
    // column, which needs a model with at least one.
    const TTableColumn& columnOf(const TTableModel& m, const char* name) const
    {
        for (const TTableColumn& c : m.columns)
            if (c.name == QLatin1String(name))
                return c;
        ADD_FAILURE() << "no column " << name;
        return m.columns.first();
    }
    TColumnModel columnModel(const TTableModel& m, const char* name) const
    {
        return ColumnModelOf(columnOf(m, name), schema, m.name, m.temporary);
    }
    // The statements are joined with nothing between them, as each one brings its own semicolon.
    TApplyOutcome apply(const QStringList& script) { return ApplyScriptText(*connection, script.join(QString())); }
    // Digests whole rows, so it covers each column of t, but it also changes when a column is
    // added or dropped. The order by inside the aggregate is needed: without it the server may
    // join the rows in another order after a rewrite and the digest would differ for the same
    // data.
    QString checksum() const
    {
        return connection
            ->query(QStringLiteral("select md5(string_agg(t::text, ',' order by id)) from %1.t t").arg(quoteIdent(schema)))
            .value(0, 0);
    }
    // Runs one list query of the editor with the two named parameters it expects and keeps the
    // asked columns, in the asked order. Rows stay in the order of the query, so the tests check
    // its sorting as well.
    QList<QStringList> page(const QString& sql, const TTableModel& m, const QStringList& columns) const
    {
        const PgResult r = connection->query(sql, {{QStringLiteral("asschema"), schema},
                                                   {QStringLiteral("astableoid"), QString::number(m.oid)}});
        QList<QStringList> rows;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList row;
            for (const QString& c : columns)
                row << r.value(i, c);
            rows << row;
        }
        return rows;
    }

    // The plain name, without quotes. Each statement quotes it where it is used; a quoted name
    // kept here would be quoted twice by quoteQualified.
    QString other;
};

} // namespace

TEST_P(TableEditorDb, LoadsColumnsAsTheyAre)
{
    const TTableModel m = table();
    EXPECT_EQ(m.description, QStringLiteral("Orders"));
    // The parents must come in the order of the inherits clause, with p2 under its own schema.
    EXPECT_EQ(m.parents, (QList<TTableParent>{{schema, QStringLiteral("p1")}, {other, QStringLiteral("p2")}}));
    EXPECT_EQ(m.key.name, QStringLiteral("t_pkey"));
    EXPECT_EQ(m.key.columns, QStringList{QStringLiteral("id")});
    EXPECT_TRUE(columnOf(m, "base").inherited);
    EXPECT_FALSE(columnOf(m, "id").inherited);

    struct Expected
    {
        const char* name;
        const char* dataType;
        QString domain;
        int size, precision, dims;
        bool notNull, pk, fk;
        const char* defaultValue;
    };
    const QString none = QString::fromLatin1(NoTypeText);
    // The serial column shows no default, although the server keeps a nextval() there: it is told
    // by its type and by ownedSequence, checked below. The generated columns show their clause in
    // the default's place. For gen the server's own parentheses come inside those of the clause,
    // hence the double pair.
    const Expected expected[] = {
        {"id", "serial", none, 0, 0, 0, true, true, false, ""},
        {"ident", "integer", none, 0, 0, 0, true, false, false, "generated always as identity"},
        {"gen", "integer", none, 0, 0, 0, false, false, false, "generated always as ((f * 2)) stored"},
        // The domain's NOT NULL is the domain's, not the column's.
        {"e", "<none>", quoteQualified(other, QStringLiteral("email")), 0, 0, 0, false, false, false, ""},
        {"m", "<none>", quoteQualified(schema, QStringLiteral("mood")), 0, 0, 0, false, false, false, ""},
        {"amounts", "numeric", none, 10, 2, 1, false, false, false, ""},
        {"name", "varchar", none, 30, 0, 0, false, false, false, ""},
        {"f", "integer", none, 0, 0, 0, false, false, true, ""},
        {"pt", "point", none, 0, 0, 0, false, false, false, ""},
        {"price", "numeric", none, 10, 2, 0, true, false, false, "0.5"},
    };
    // Sizes and flags are compared as lists, so a failure prints the whole group for the column
    // and not just the first value that differs.
    for (const Expected& e : expected) {
        const TTableColumn& c = columnOf(m, e.name);
        EXPECT_EQ(c.dataType, QString::fromLatin1(e.dataType)) << e.name;
        EXPECT_EQ(c.domain, e.domain) << e.name;
        EXPECT_EQ(QList<int>({c.size, c.precision, c.arrayDims}), QList<int>({e.size, e.precision, e.dims})) << e.name;
        EXPECT_EQ(QList<bool>({c.notNull, c.primaryKey, c.foreignKey}), QList<bool>({e.notNull, e.pk, e.fk})) << e.name;
        EXPECT_EQ(c.defaultValue, QString::fromLatin1(e.defaultValue)) << e.name;
    }
    EXPECT_EQ(columnOf(m, "id").ownedSequence, QStringLiteral("t_id_seq"));
    EXPECT_EQ(columnOf(m, "name").comment, QStringLiteral("the name"));

    // An unchanged table and unchanged columns send nothing.
    EXPECT_TRUE(BuildTableScript(m, m, EditorModeEdit).isEmpty());
    for (const TTableColumn& c : m.columns) {
        // Goes over all columns, including those without a row in the table above, such as the
        // inherited base and other. A type that loads in one form and is compared in another would
        // show here as a needless alter statement.
        const TColumnModel cm = ColumnModelOf(c, schema, m.name, false);
        EXPECT_TRUE(BuildColumnScript(cm, cm, EditorModeEdit).isEmpty()) << c.name.toStdString();
    }
}

TEST_P(TableEditorDb, PagesListTheTablesParts)
{
    const TTableModel m = table();
    // The rows are sorted by field, so f comes before r although r was created first. A table of
    // the same schema has its bare name and one of another schema is qualified. The key of ref
    // also includes the column code, which must not appear as a referenced field.
    EXPECT_EQ(page(TableForeignKeysSql(), m, {QStringLiteral("fields_table"), QStringLiteral("table_reference"),
                                              QStringLiteral("fields_reference")}),
              (QList<QStringList>{{QStringLiteral("f"), quoteIdent(other) + QStringLiteral(".far"), QStringLiteral("id")},
                                  {QStringLiteral("r"), QStringLiteral("ref"), QStringLiteral("id")}}));
    // One row is expected although t has two indexes: the one behind the primary key belongs to
    // the key and is not listed.
    EXPECT_EQ(page(TableIndexesSql(), m, {QStringLiteral("index_name"), QStringLiteral("index_keys"),
                                          QStringLiteral("type"), QStringLiteral("index_type")}),
              (QList<QStringList>{{QStringLiteral("idx_origin"), QStringLiteral("pt"), QStringLiteral("Index"),
                                   QStringLiteral("gist")}}));
    // The condition is the server's rendering, not the text typed in the fixture: 0 comes back as
    // (0)::numeric, and the suffix shows that the existing rows were not checked.
    EXPECT_EQ(page(TableChecksSql(), m, {QStringLiteral("check_name"), QStringLiteral("condition")}),
              (QList<QStringList>{{QStringLiteral("chk_price"), QStringLiteral("(price > (0)::numeric) NOT VALID")}}));
    // A trigger set to "enable always" has the same mark as any enabled one; the other mark is for
    // the disabled one. The rows are sorted by name.
    EXPECT_EQ(page(TableTriggersSql(), m, {QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("event"),
                                           QStringLiteral("enabled")}),
              (QList<QStringList>{{QStringLiteral("tr_always"), QStringLiteral("after"), QStringLiteral("update"), QStringLiteral("S")},
                                  {QStringLiteral("tr_disabled"), QStringLiteral("before"), QStringLiteral("insert"),
                                   QStringLiteral("N")}}));
    // The difference lies in the last column: r_plain was made with "do also" and r_where with "do
    // instead".
    EXPECT_EQ(page(TableRulesSql(), m, {QStringLiteral("rule_name"), QStringLiteral("event"), QStringLiteral("is_instead")}),
              (QList<QStringList>{{QStringLiteral("r_plain"), QStringLiteral("delete"), QStringLiteral("N")},
                                  {QStringLiteral("r_where"), QStringLiteral("update"), QStringLiteral("S")}}));
    // These lists hold more than the test names, so it asks only for chosen rows: a domain used by
    // a column and a parent of another schema here, an index and a rule of the table below.
    const QList<QStringList> dependsOn =
        page(TableDependsOnSql(), m, {QStringLiteral("object_type"), QStringLiteral("object_name")});
    EXPECT_TRUE(dependsOn.contains(QStringList{QStringLiteral("domain"), QStringLiteral("email")}));
    EXPECT_TRUE(dependsOn.contains(QStringList{QStringLiteral("table"), QStringLiteral("p2")}));
    const QList<QStringList> dependents =
        page(TableDependentsSql(), m, {QStringLiteral("object_type"), QStringLiteral("object_name")});
    EXPECT_TRUE(dependents.contains(QStringList{QStringLiteral("index"), QStringLiteral("idx_origin")}));
    EXPECT_TRUE(dependents.contains(QStringList{QStringLiteral("rule"), QStringLiteral("r_where")}));

    const QStringList types = LoadUserTypeList(*connection, schema);
    EXPECT_TRUE(types.contains(quoteQualified(schema, QStringLiteral("mood"))) == false); // enums are no list item
    EXPECT_FALSE(LoadTablespaceNames(*connection).isEmpty());
}

TEST_P(TableEditorDb, ChangesInPlaceKeepTheRows)
{
    // Taken before the first change. Widening an integer leaves its text as it is, and a new
    // default touches only rows inserted later, so the digest can be compared with this one after
    // all the changes.
    const QString rows = checksum();
    struct Change
    {
        const char* title;
        const char* column;
        std::function<void(TColumnModel&)> edit;
    };
    // The changes run one after the other on the same table and stay, so each starts from what the
    // earlier ones left.
    const Change changes[] = {
        {"longer varchar and not null", "name",
         [](TColumnModel& m) {
             m.size = 40;
             m.notNull = true;
         }},
        {"integer to bigint", "qty", [](TColumnModel& m) { m.dataType = QStringLiteral("bigint"); }},
        {"serial to bigserial", "id", [](TColumnModel& m) { m.dataType = QStringLiteral("bigserial"); }},
        {"identity widened", "ident", [](TColumnModel& m) { m.dataType = QStringLiteral("bigint"); }},
        {"a default and a comment", "price",
         [](TColumnModel& m) {
             m.defaultValue = QStringLiteral("1.25");
             m.comment = QStringLiteral("it's a price");
         }},
    };
    for (const Change& change : changes) {
        const TTableModel before = table();
        TColumnModel edited = columnModel(before, change.column);
        change.edit(edited);
        // The copied model still has the category of the old type. It has to be asked again for
        // the new one, because the builder decides by it whether the type change needs a cast.
        edited.typeCategory = TypeCategory(*connection, ColumnTypeText(edited));
        const TApplyOutcome outcome = apply(BuildColumnScript(edited, columnModel(before, change.column), EditorModeEdit));
        ASSERT_TRUE(outcome.committed()) << change.title << outcome.message().toStdString();
        const TTableModel after = table();
        EXPECT_EQ(after.columns.size(), before.columns.size()) << change.title;
        const TColumnModel reread = columnModel(after, change.column);
        EXPECT_EQ(ColumnTypeText(reread), ColumnTypeText(edited)) << change.title;
        EXPECT_EQ(reread.notNull, edited.notNull) << change.title;
        // Identity columns are left out here: their default field holds the identity clause and
        // not an expression that the dialog sets.
        if (edited.identity.isEmpty()) {
            EXPECT_EQ(reread.defaultValue, edited.defaultValue) << change.title;
        }
        EXPECT_EQ(reread.comment, edited.comment) << change.title;
        // Every other column is as it was.
        for (const TTableColumn& c : before.columns)
            if (c.name != QLatin1String(change.column)) {
                // Compares the complete column, so a side effect such as a lost comment or not
                // null on a neighbour shows up under the title of the change that caused it.
                EXPECT_EQ(columnOf(after, c.name.toUtf8().constData()), c) << change.title << " " << c.name.toStdString();
            }
    }
    // A serial starts with an integer sequence, which would run out long before the widened
    // column. The name is quoted twice on purpose: first as an identifier, then as the literal
    // that regclass reads.
    EXPECT_EQ(connection
                  ->query(QStringLiteral("select seqtypid::regtype::text from pg_sequence where seqrelid = %1::regclass")
                              .arg(quoteLiteral(quoteQualified(schema, QStringLiteral("t_id_seq")))))
                  .value(0, 0),
              QStringLiteral("bigint"));
    // Only the bigint columns' text changed; the data stayed.
    EXPECT_EQ(checksum(), rows);

    // Table-level: parents, key name, comment.
    TTableModel loaded = table();
    TTableModel edited = loaded;
    // Removes p2, the last of the two parents. Its column stays in t, now as one of the table's
    // own, which is why the rows keep their shape.
    edited.parents.removeLast();
    edited.key.name = QStringLiteral("pk_t");
    edited.description = QStringLiteral("ORDERS");
    ASSERT_TRUE(apply(BuildTableScript(edited, loaded, EditorModeEdit)).committed());
    const TTableModel after = table();
    EXPECT_EQ(after.parents, edited.parents);
    EXPECT_EQ(after.key.name, QStringLiteral("pk_t"));
    EXPECT_EQ(after.description, QStringLiteral("ORDERS"));
    // The reread table must again compile to nothing, otherwise the next Compile would send the
    // same changes once more.
    EXPECT_TRUE(BuildTableScript(after, after, EditorModeEdit).isEmpty());
}

TEST_P(TableEditorDb, AFailedShorteningKeepsTableAndPendingWork)
{
    const TTableModel loaded = table();
    // Makes one value of 30 characters, so that row 1 alone does not fit varchar(5); the names of
    // the others have at most three. It runs before auto-commit is switched off and is therefore
    // already stored when the pending work begins.
    connection->exec(QStringLiteral("update %1.t set name = repeat('x', 30) where id = 1").arg(quoteIdent(schema)));
    connection->setAutoCommit(false);
    // The user's pending work: a second row in ref, inside a transaction that stays open while the
    // script is applied.
    connection->exec(QStringLiteral("insert into %1.ref values (2, 2)").arg(quoteIdent(schema)));
    TColumnModel edited = columnModel(loaded, "name");
    edited.size = 5;
    edited.typeCategory = TypeCategory(*connection, ColumnTypeText(edited));
    const QStringList script = BuildColumnScript(edited, columnModel(loaded, "name"), EditorModeEdit);
    // The script must be free of a cast. With "using" and a cast to varchar(5) the server would
    // cut the 30 characters and report success, and this test would find no failure.
    EXPECT_EQ(script, QStringList{QStringLiteral("alter table %1.\"t\"\ralter column \"name\" type varchar(5);\r")
                                      .arg(quoteIdent(schema))});
    const TApplyOutcome outcome = apply(script);
    EXPECT_FALSE(outcome.committed());
    // In the same session both rows are still there, so the failure undid the script and not the
    // transaction around it. Had the whole transaction been rolled back, this would give 1; had it
    // stayed in the failed state, the query itself would be refused.
    EXPECT_EQ(connection->query(QStringLiteral("select count(*) from %1.ref").arg(quoteIdent(schema))).value(0, 0),
              QStringLiteral("2"));
    // A second session under the same role sees only what is committed. It must still count 1,
    // which shows that the script did not commit the pending row on its way.
    PgConnection second = GetParam() ? db().connectSuper() : db().connectUser();
    EXPECT_EQ(second.query(QStringLiteral("select count(*) from %1.ref").arg(quoteIdent(schema))).value(0, 0),
              QStringLiteral("1"));
    EXPECT_EQ(columnOf(LoadTable(second, target(QStringLiteral("t"))), "name").size, 30);
    // The transaction is still usable: after the commit the other session sees the second row as
    // well.
    connection->commit();
    EXPECT_EQ(second.query(QStringLiteral("select count(*) from %1.ref").arg(quoteIdent(schema))).value(0, 0),
              QStringLiteral("2"));
}

TEST_P(TableEditorDb, TemporaryAndPartitionedTables)
{
    // The same name as the table of the schema, on purpose. A load or a statement that ignores the
    // temporary flag then works on the wrong table, and the column counts below show it.
    connection->exec(QStringLiteral("create temporary table t (x int)"));
    const TTableModel temp = table(true);
    ASSERT_EQ(temp.columns.size(), 1);
    // The load gives the session's real schema, pg_temp_ and a number, while the statements can
    // use the alias pg_temp.
    EXPECT_TRUE(temp.tableSchema.startsWith(QLatin1String("pg_temp_")));
    TColumnModel edited = columnModel(temp, "x");
    edited.notNull = true;
    ASSERT_TRUE(apply(BuildColumnScript(edited, columnModel(temp, "x"), EditorModeEdit)).committed());
    EXPECT_TRUE(table(true).columns.first().notNull);
    EXPECT_GT(table().columns.size(), 1); // the schema's t is another table, untouched

    // A new temporary table with comment and key is created and addressed in pg_temp.
    TTableModel fresh;
    fresh.schema = schema;
    fresh.name = QStringLiteral("t");
    fresh.temporary = true;
    fresh.description = QStringLiteral("scratch");
    // The key gets its name here and its column through the primaryKey flag below, as for any new
    // table.
    fresh.key.name = QStringLiteral("pk_tmp");
    TTableColumn id;
    id.name = QStringLiteral("id");
    id.dataType = QStringLiteral("integer");
    id.primaryKey = true;
    fresh.columns = {id};
    // The first temporary table has to make room for the new one of the same name. The pg_temp
    // prefix states which t is meant.
    connection->exec(QStringLiteral("drop table pg_temp.t"));
    // The loaded model is empty, because there is nothing on the server to compare a new table
    // with.
    ASSERT_TRUE(apply(BuildTableScript(fresh, {}, EditorModeNew)).committed());
    const TTableModel created = table(true);
    EXPECT_EQ(created.description, QStringLiteral("scratch"));
    EXPECT_EQ(created.key.columns, QStringList{QStringLiteral("id")});
    // The comment has gone to the temporary table alone; without pg_temp in the statement it might
    // have replaced the one of the other t.
    EXPECT_EQ(table().description, QStringLiteral("Orders"));

    const TTableModel parted = LoadTable(*connection, target(QStringLiteral("parted")));
    EXPECT_TRUE(parted.partitioned);
    const TTableModel part = LoadTable(*connection, target(QStringLiteral("part1")));
    EXPECT_EQ(part.partitionOf, quoteQualified(schema, QStringLiteral("parted")));
    // The same check as with a built model, now with a partition as it loads: partitionOf is
    // filled, so an emptied parent list gives no statement.
    TTableModel noParent = part;
    noParent.parents.clear();
    EXPECT_TRUE(BuildTableScript(noParent, part, EditorModeEdit).isEmpty());
    // A table that does not exist is reported by an exception, so a caller need not tell an empty
    // model from a real one.
    EXPECT_THROW(LoadTable(*connection, target(QStringLiteral("gone"))), TObjectNotFound);
}

TEST_P(TableEditorDb, EachActionChangesTheDumpByItselfAlone)
{
    std::string noDump;
    // The steps are judged by what pg_dump writes, so without the program the test is skipped,
    // with the reason it was given.
    if (db().pgDumpProgram(&noDump).isEmpty())
        GTEST_SKIP() << noDump;
    const QString s = quoteIdent(schema);
    // The rows by the columns no action drops.
    const auto rows = [&] {
        // The column pt is left out because a later step drops it, and so is the one that a step
        // adds. With either of them the query would fail or the digest would change at that step.
        return connection
            ->query(QStringLiteral("select md5(string_agg(concat_ws('|', id, ident, gen, e, m, amounts, name, r, f, qty,"
                                   " price, base, other), ',' order by id)) from %1.t")
                        .arg(s))
            .value(0, 0);
    };
    // Gives a function that turns the dump before a step into the dump expected after it. The text
    // must be found, otherwise the expectation would equal the old dump and hide a wrong search
    // text. Each occurrence is replaced.
    const auto replaced = [](const QString& from, const QString& to) {
        return [from, to](QString dump) {
            EXPECT_TRUE(dump.contains(from)) << from.toStdString();
            return dump.replace(from, to);
        };
    };
    // Without the dump's entry of one object ("t chk_price; Type: CHECK CONSTRAINT").
    const auto withoutEntry = [](const QString& title) {
        return [title](QString dump) {
            // An entry starts with a line "--", then the name line, then "--" again. The position
            // found is that of the name line, so the entry begins three characters earlier, which
            // is also why a position below 3 cannot be used.
            const qsizetype at = dump.indexOf(QStringLiteral("-- Name: ") + title + QLatin1Char(';'));
            EXPECT_GE(at, 3) << title.toStdString();
            if (at < 3)
                return dump;
            const qsizetype header = dump.indexOf(QStringLiteral("\n--\n"), at);
            // The search goes on after the four characters of the header's closing line and finds
            // the line that opens the next entry, so another block must follow. Removing up to
            // next + 1 takes the line break and keeps that "--" for its own entry.
            const qsizetype next = dump.indexOf(QStringLiteral("\n--\n"), header + 4);
            return dump.remove(at - 3, next + 1 - (at - 3));
        };
    };
    // Gives a function that loads the table and builds the script only when the step runs, because
    // the earlier steps have changed the table by then. The edit is captured by value, as the
    // parameter is gone when the function is called.
    const auto compile = [&](const std::function<void(TTableModel&)>& edit) {
        return [this, edit] {
            const TTableModel loaded = table();
            TTableModel edited = loaded;
            edit(edited);
            return BuildTableScript(edited, loaded, EditorModeEdit);
        };
    };
    const auto column = [&](const char* name, int mode, const std::function<void(TColumnModel&)>& edit) {
        return [this, name, mode, edit] {
            const TTableModel loaded = table();
            // For a new column the starting point is the model of an empty one and the name is not
            // used; otherwise it is the column as loaded at that moment.
            const TColumnModel before = mode == EditorModeNew ? ColumnModelOf(TTableColumn{}, schema, loaded.name, false)
                                                              : columnModel(loaded, name);
            TColumnModel edited = before;
            edit(edited);
            edited.typeCategory = TypeCategory(*connection, ColumnTypeText(edited));
            return BuildColumnScript(edited, before, mode);
        };
    };
    // The actions of the lists are one finished statement each, made from the names alone, so no
    // model is loaded for them.
    const auto action = [&](TTableAction a, const char* name) {
        return [this, a, name] {
            return QStringList{TableActionStatement(a, schema, QStringLiteral("t"), false, QString::fromLatin1(name))};
        };
    };
    // The order matters, as steps build on each other. The added column is looked for after
    // "DEFAULT 1.25 NOT NULL", which the default step has written; tr_always is disabled before it
    // is dropped; and the last step drops the key as pk_t, the name given by the second.
    const struct
    {
        const char* title;
        std::function<QStringList()> script;
        std::function<QString(QString)> expected;
    } steps[] = {
        {"comment", compile([](TTableModel& m) { m.description = QStringLiteral("Orders, all"); }),
         replaced(QStringLiteral("IS 'Orders';"), QStringLiteral("IS 'Orders, all';"))},
        {"key renamed", compile([](TTableModel& m) { m.key.name = QStringLiteral("pk_t"); }),
         replaced(QStringLiteral("t_pkey"), QStringLiteral("pk_t"))},
        {"longer varchar, not null",
         column("name", EditorModeEdit,
                [](TColumnModel& m) {
                    m.size = 40;
                    m.notNull = true;
                }),
         replaced(QStringLiteral("    name character varying(30),"), QStringLiteral("    name character varying(40) NOT NULL,"))},
        {"integer to bigint", column("qty", EditorModeEdit, [](TColumnModel& m) { m.dataType = QStringLiteral("bigint"); }),
         replaced(QStringLiteral("    qty integer,"), QStringLiteral("    qty bigint,"))},
        {"default", column("price", EditorModeEdit, [](TColumnModel& m) { m.defaultValue = QStringLiteral("1.25"); }),
         replaced(QStringLiteral("DEFAULT 0.5 NOT NULL"), QStringLiteral("DEFAULT 1.25 NOT NULL"))},
        {"column added",
         column("", EditorModeNew,
                [](TColumnModel& m) {
                    m.name = QStringLiteral("added");
                    m.dataType = QStringLiteral("integer");
                }),
         replaced(QStringLiteral("DEFAULT 1.25 NOT NULL\n)"), QStringLiteral("DEFAULT 1.25 NOT NULL,\n    added integer\n)"))},
        {"always trigger disabled", action(TTableAction::DisableTrigger, "tr_always"),
         replaced(QStringLiteral("ENABLE ALWAYS TRIGGER tr_always"), QStringLiteral("DISABLE TRIGGER tr_always"))},
        {"disabled trigger enabled", action(TTableAction::EnableTrigger, "tr_disabled"),
         replaced(QStringLiteral("ALTER TABLE %1.t DISABLE TRIGGER tr_disabled;\n\n").arg(s), QString())},
        {"rule dropped", action(TTableAction::DropRule, "r_plain"), withoutEntry(QStringLiteral("t r_plain; Type: RULE"))},
        {"check dropped", action(TTableAction::DropCheck, "chk_price"),
         withoutEntry(QStringLiteral("t chk_price; Type: CHECK CONSTRAINT"))},
        {"index dropped", action(TTableAction::DropIndex, "idx_origin"), withoutEntry(QStringLiteral("idx_origin; Type: INDEX"))},
        {"foreign key dropped", action(TTableAction::DropForeignKey, "t_r_fkey"),
         withoutEntry(QStringLiteral("t t_r_fkey; Type: FK CONSTRAINT"))},
        {"trigger dropped", action(TTableAction::DropTrigger, "tr_always"),
         withoutEntry(QStringLiteral("t tr_always; Type: TRIGGER"))},
        {"column dropped", action(TTableAction::DropColumn, "pt"), replaced(QStringLiteral("    pt point,\n"), QString())},
        {"key dropped", action(TTableAction::DropPrimaryKey, "pk_t"), withoutEntry(QStringLiteral("t pk_t; Type: CONSTRAINT"))},
    };
    // Taken once, before the first step, and compared after each one, so a loss of data is
    // reported under the title of the step that caused it.
    const QString data = rows();
    for (const auto& step : steps) {
        // The expectation is derived from the dump just before the step, not from the first one. A
        // step that changes more than its own object therefore differs here and does not pass the
        // difference on to the next.
        const QString before = DdlFixture::dumpSchema(db().name(), schema);
        const QStringList script = step.script();
        const TApplyOutcome outcome = apply(script);
        // Stops the test at the first step that fails, because the later ones rely on its result.
        ASSERT_TRUE(outcome.committed()) << step.title << ": " << outcome.message().toStdString();
        const QString expected = step.expected(before);
        const QString after = DdlFixture::dumpSchema(db().name(), schema);
        EXPECT_EQ(after, expected) << step.title << "\n" << script.join(QString()).toStdString() << "\n"
                                   << DdlFixture::firstDifference(expected, after);
        EXPECT_EQ(rows(), data) << step.title;
    }
}

// The page is the window as it stands: replayed after the table is dropped, it makes the table
// that Compile would leave, unsaved edits included.
TEST_P(TableEditorDb, TheDdlPageReplaysTheTable)
{
    std::string noDump;
    if (db().pgDumpProgram(&noDump).isEmpty())
        GTEST_SKIP() << noDump;
    // The new parent has no columns, since PostgreSQL accepts a table as parent only if the child
    // already has the parent's columns.
    connection->exec(QStringLiteral("create table %1.q ()").arg(quoteIdent(schema)));
    struct Case
    {
        const char* title;
        std::function<void(TTableModel&)> edit;
    };
    const Case cases[] = {
        {"as loaded", [](TTableModel&) {}},
        // Each page the window keeps until Compile: the key's name and fill factor, the
        // comment, the parents (one let go, whose column stays; one taken).
        {"unsaved edits on each page",
         [this](TTableModel& m) {
             // A blank, a capital and quotes in the name, so the page must quote it just as
             // Compile does for the two dumps to agree.
             m.key.name = QStringLiteral("Pk \"t\"");
             m.key.defaultFillFactor = false;
             m.key.fillFactor = 70;
             m.description = QStringLiteral("it's");
             m.parents.removeLast();
             m.parents << TTableParent{schema, QStringLiteral("q")};
         }},
    };
    for (const Case& c : cases) {
        const TTableModel loaded = table();
        TTableModel edited = loaded;
        c.edit(edited);
        // The page is made before anything is compiled, from the table as it is on the server and
        // the edits still only in the model. Read after Compile, it would no longer show that
        // unsaved edits are included.
        const QString ddl = LoadTableEditorDdl(*connection, loaded, edited);
        // The fixture gives t something for each section, so all eight headings must be present in
        // both cases.
        for (const char* mark : {"--COMMENTS--", "--COMMENTS OF THE COLUMNS--", "--PRIMARY KEY--", "--FOREIGN KEY--",
                                 "--INDEXES--", "--CHECKS--", "--TRIGGERS--", "--RULES--"})
            EXPECT_TRUE(ddl.contains(QLatin1String(mark))) << c.title << ": " << mark;
        const QStringList compile = BuildTableScript(edited, loaded, EditorModeEdit);
        // The case "as loaded" has an empty script, and then the untouched table itself is the
        // target of the comparison.
        if (!compile.isEmpty()) {
            ASSERT_TRUE(apply(compile).committed()) << c.title;
        }
        // The state to reach: the table after Compile. The dump has to be taken before the drop,
        // since the replay starts from a schema without t.
        const QString compiled = DdlFixture::dumpSchema(db().name(), schema);
        // The drop takes the owned sequence, the indexes, triggers and rules with it, so the page
        // has to bring them all back. The types, the parents, the referenced tables and the
        // trigger function stay and can be used by it.
        ASSERT_TRUE(apply({QStringLiteral("drop table %1.t;").arg(quoteIdent(schema))}).committed());
        const TApplyOutcome replayed = ApplyScriptText(*connection, ddl);
        ASSERT_TRUE(replayed.committed()) << c.title << ": " << replayed.message().toStdString() << "\n"
                                          << ddl.toStdString();
        const QString after = DdlFixture::dumpSchema(db().name(), schema);
        // The dumps cover the whole schema, so something the page leaves out or writes twice shows
        // as well. The rows of t are gone after the drop; this test compares definitions only, and
        // the next case starts from the table replayed here.
        EXPECT_EQ(after, compiled) << c.title << "\n"
                                   << ddl.toStdString() << "\n"
                                   << DdlFixture::firstDifference(compiled, after);
    }
}

// The parameter is the superuser flag that tests read through GetParam(), for example to open a
// second connection under the same role.
INSTANTIATE_TEST_SUITE_P(Roles, TableEditorDb, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "superuser" : "ordinary"; });
