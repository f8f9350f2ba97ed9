// The key, index and check editors' plain side on the real server, as the superuser and as an
// ordinary login in a schema of its own, over one fixture of the hard cases: what loads, what
// changes in place without touching the rest, what is refused, and a re-create that fails.
#include "sql/uApplyScript.h"
#include "sql/uCheckEditor.h"
#include "sql/uForeignKeyEditor.h"
#include "sql/uIndexEditor.h"
#include "sql/uPrimaryKeyEditor.h"

#include "platform/pg/PgQuote.h"
#include "support/RoleSchemaTest.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The helpers share the connection and schema of the base class. A test loads a model, changes a
// copy of it, lets a Build function compare the two and then either runs the resulting script with
// apply or reads the refusal. SetUp runs before each test and uses plain creates, so it needs a
// schema that does not hold these tables yet.
class TablePartEditorsDb : public RoleSchemaTest
{
protected:
    // The pattern holds a capital, a blank and double quotes, so a schema name made from it works
    // in SQL only when it is quoted; a script that pastes it bare fails.
    TablePartEditorsDb() : RoleSchemaTest(QStringLiteral("Hard \"%1\"")) {}
    void SetUp() override
    {
        // Has to come first, because the statements below already use connection and schema.
        RoleSchemaTest::SetUp();
        // Names and kinds are crossed on purpose: idx_origin_gin is a gist index. Expression,
        // descending order and exclusion operator are three different things a plain column list
        // cannot carry. The partition is created after the key and the index of its parent, so the
        // server gives it matching ones under names of its own choice, part1_pkey and part1_k_idx.
        connection->exec(QStringLiteral(
                             "create table %1.customers (id int, code int, name text,"
                             " constraint pk_customers primary key (id) include (code));"
                             // No foreign key may reference a deferrable key.
                             "create table %1.later (id int, code int,"
                             " constraint pk_later primary key (id) include (code) deferrable);"
                             "create table %1.orders (id int primary key, cust_id int, qty int, p point, b box,"
                             " code varchar(10), constraint fk_orders_cust foreign key (cust_id) references %1.customers,"
                             " constraint chk_qty check (qty > 0));"
                             "create index idx_origin_gin on %1.orders using gist (p) with (buffering = on);"
                             "create index idx_expr on %1.orders (lower(code)) with (fillfactor = 70);"
                             "create index idx_desc on %1.orders (qty desc);"
                             "alter table %1.orders add constraint ex_b exclude using gist (b with &&);"
                             "create table %1.parted (id int, k int, primary key (id, k)) partition by range (k);"
                             "create index idx_parted on %1.parted (k);"
                             "create table %1.part1 partition of %1.parted for values from (0) to (10);")
                             .arg(quoteIdent(schema)));
    }

    // The table may stay empty for keys and indexes, whose index name is unique within a schema.
    // Foreign keys and checks need it, since PostgreSQL allows the same constraint name on several
    // tables.
    TEditorTarget target(const char* name, const char* table = "") const
    {
        return target(QString::fromLatin1(name), QString::fromLatin1(table));
    }
    TEditorTarget target(const QString& name, const QString& table = {}) const
    {
        TEditorTarget t;
        t.schema = schema;
        t.name = name;
        t.table = table;
        t.mode = EditorModeEdit;
        return t;
    }
    // The server's definition of an index, with its name left out.
    QString indexDefinition(const QString& name) const
    {
        // Replacing the name by # makes the texts before and after a rename comparable;
        // quote_ident is needed because the definition shows a name such as "Renamed ex_b" in
        // quotes. The exclusion constraint is appended since the index definition leaves out its
        // operators. Both coalesce calls matter: one null part would turn the whole concatenation
        // into null.
        return connection
            ->query(QStringLiteral("select replace(pg_get_indexdef(c.oid), quote_ident(c.relname), '#')"
                                   " || coalesce(array_to_string(c.reloptions, ','), '')"
                                   " || coalesce((select pg_get_constraintdef(con.oid) from pg_constraint con"
                                   " where con.conindid = c.oid and con.contype = 'x'), '')"
                                   " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                                   " where n.nspname = :s and c.relname = :n"),
                    {{QStringLiteral("s"), schema}, {QStringLiteral("n"), name}})
            .value(0, 0);
    }
    // Gives the message of the refusal, or an empty string when the script could be built, so a
    // refusal that fails to come shows up as a mismatch with the expected text. The script is not
    // run. Callers name Model explicitly, because it cannot be deduced from a lambda passed as a
    // std::function.
    template <typename Model>
    QString refusal(QStringList (*build)(const Model&, const Model&, int), const Model& loaded,
                    const std::function<void(Model&)>& edit) const
    {
        // The edit works on a copy, as build needs the loaded state untouched to find out what
        // changed.
        Model edited = loaded;
        edit(edited);
        try {
            build(edited, loaded, EditorModeEdit);
        } catch (const TCompileRefusal& r) {
            return r.message();
        }
        return QString();
    }
    // pg_dump --schema-only of the schema.
    QString dump() const
    {
        QProcess dump;
        // Starts from the system environment because setProcessEnvironment replaces the whole set;
        // with the password alone the program would lose its search paths.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const PgConnectionParams p = db().superParams();
        env.insert(QStringLiteral("PGPASSWORD"), p.password);
        dump.setProcessEnvironment(env);
        // Dumps with the superuser's parameters, whichever login the test runs under. With
        // --no-password a missing password ends in an error instead of a prompt that would hang
        // the test. The argument of -n is a pattern: without quotes it would be folded to lower
        // case and the schema not found.
        dump.start(db().pgDumpProgram(),
                   {QStringLiteral("--schema-only"), QStringLiteral("--no-password"), QStringLiteral("-h"), p.host,
                    QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"), p.user, QStringLiteral("-n"),
                    quoteIdent(schema), db().name()});
        // Waits up to two minutes. A failed expectation does not leave the function, so the caller
        // still gets whatever was written up to then.
        EXPECT_TRUE(dump.waitForFinished(120000));
        EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Newer pg_dump versions fence the script with a random key.
        lines.removeIf([](const QString& line) {
            // Left in, these lines would make two dumps of an unchanged schema differ.
            return line.startsWith(QLatin1String("\\restrict ")) || line.startsWith(QLatin1String("\\unrestrict "));
        });
        return lines.join(QLatin1Char('\n'));
    }
    // Loads, changes a copy and returns the script without running it; apply does that. The load
    // happens at the moment of the call, so the object must exist under the target's name by then.
    template <typename Model>
    QStringList edit(Model (*load)(PgConnection&, const TEditorTarget&),
                     QStringList (*build)(const Model&, const Model&, int), const TEditorTarget& t,
                     const std::function<void(Model&)>& change)
    {
        const Model loaded = load(*connection, t);
        Model edited = loaded;
        change(edited);
        return build(edited, loaded, EditorModeEdit);
    }
    void apply(const QStringList& script)
    {
        // The parts are joined with nothing between them, so they have to bring their own
        // separators.
        const TApplyOutcome outcome = ApplyScriptText(*connection, script.join(QString()));
        // A fatal assertion leaves only this function, not the test that called it, so the checks
        // after a failed apply still run and may report follow-up failures.
        ASSERT_TRUE(outcome.committed()) << outcome.message().toStdString();
    }
};

} // namespace

TEST_P(TablePartEditorsDb, LoadsWhatARecreateNeeds)
{
    // A re-create drops the key and adds it again from the model, so an included column that is
    // not loaded would be lost without an error.
    const TPrimaryKeyModel key = LoadPrimaryKey(*connection, target(QStringLiteral("pk_customers")));
    EXPECT_EQ(key.columns, QStringList({QStringLiteral("id")}));
    EXPECT_EQ(key.included, QStringList({QStringLiteral("code")}));
    // The text carries the quoted schema, and the refusal in the next test repeats it word for
    // word.
    EXPECT_EQ(key.referencedBy, QStringLiteral("fk_orders_cust on %1.orders").arg(quoteIdent(schema)));

    const TPrimaryKeyModel later = LoadPrimaryKey(*connection, target(QStringLiteral("pk_later")));
    EXPECT_TRUE(later.deferrable);
    EXPECT_EQ(later.included, QStringList({QStringLiteral("code")}));

    const TIndexModel gist = LoadIndex(*connection, target(QStringLiteral("idx_origin_gin")));
    // The method has to come from the catalog; the index name would suggest another one.
    EXPECT_EQ(gist.method, QStringLiteral("gist"));
    EXPECT_FALSE(gist.unshownParts);
    EXPECT_EQ(gist.otherOptions, QStringLiteral("buffering=on"));
    EXPECT_EQ(gist.kind, QStringLiteral("Index"));
    for (const char* unshown : {"idx_expr", "idx_desc", "ex_b"})
        EXPECT_TRUE(LoadIndex(*connection, target(QString::fromLatin1(unshown))).unshownParts) << unshown;

    // The name is the server's: table name plus _pkey for the key, and table, column and _idx for
    // the index below.
    const TPrimaryKeyModel partition = LoadPrimaryKey(*connection, target(QStringLiteral("part1_pkey")));
    EXPECT_EQ(partition.inheritedFrom, quoteIdent(schema) + QStringLiteral(".parted"));
    const TPrimaryKeyModel parent = LoadPrimaryKey(*connection, target(QStringLiteral("parted_pkey")));
    EXPECT_TRUE(parent.partitioned);
    EXPECT_EQ(LoadIndex(*connection, target(QStringLiteral("part1_k_idx"))).inheritedFrom,
              quoteIdent(schema) + QStringLiteral(".parted"));

    // A primary key has an index of the same name, yet the index loader does not accept it, while
    // it does accept the one behind the exclusion constraint ex_b.
    EXPECT_THROW(LoadIndex(*connection, target(QStringLiteral("pk_customers"))), TObjectNotFound);
    // The constraint exists, but on orders. The target must name the referencing table, not the
    // referenced one.
    EXPECT_THROW(LoadForeignKey(*connection, target(QStringLiteral("fk_orders_cust"), QStringLiteral("customers"))),
                 TObjectNotFound);
}

TEST_P(TablePartEditorsDb, RefusalsNameTheirReason)
{
    const QString s = quoteIdent(schema);
    const TPrimaryKeyModel key = LoadPrimaryKey(*connection, target(QStringLiteral("pk_customers")));
    // Another column needs a new key, and the old one cannot be dropped while fk_orders_cust
    // relies on it. A rename of the same key goes through in the next test.
    EXPECT_EQ(refusal<TPrimaryKeyModel>(BuildPrimaryKeyScript, key,
                                        [](TPrimaryKeyModel& m) { m.columns << QStringLiteral("name"); }),
              QStringLiteral("Foreign keys depend on \"pk_customers\": fk_orders_cust on %1.orders. Drop them first!").arg(s));
    // A new column list would mean building the index from the model, which cannot express the
    // expression, the descending order or the exclusion operator.
    for (const char* unshown : {"idx_expr", "idx_desc", "ex_b"})
        EXPECT_EQ(refusal<TIndexModel>(BuildIndexScript, LoadIndex(*connection, target(QString::fromLatin1(unshown))),
                                       [](TIndexModel& m) { m.columns << QStringLiteral("id"); }),
                  UnshownIndexMessage())
            << unshown;
    // The key has the columns id and k, so removeLast takes k away and leaves a list that is still
    // valid; the refusal comes from the inheritance alone.
    EXPECT_EQ(refusal<TPrimaryKeyModel>(BuildPrimaryKeyScript, LoadPrimaryKey(*connection, target(QStringLiteral("part1_pkey"))),
                                        [](TPrimaryKeyModel& m) { m.columns.removeLast(); }),
              QStringLiteral("This constraint is inherited from %1.parted; change it there!").arg(s));
    // The index gets the same sentence as the key, including the word constraint.
    EXPECT_EQ(refusal<TIndexModel>(BuildIndexScript, LoadIndex(*connection, target(QStringLiteral("part1_k_idx"))),
                                   [](TIndexModel& m) { m.columns << QStringLiteral("id"); }),
              QStringLiteral("This constraint is inherited from %1.parted; change it there!").arg(s));
}

TEST_P(TablePartEditorsDb, InPlaceChangesKeepTheRest)
{
    // Indexes with parts the editor cannot show take a new name and comment; their definition
    // stays the server's own.
    for (const char* name : {"idx_expr", "ex_b"}) {
        // Must be read before the script runs, while the index still has its old name.
        const QString before = indexDefinition(QString::fromLatin1(name));
        TIndexModel loaded = LoadIndex(*connection, target(QString::fromLatin1(name)));
        TIndexModel edited = loaded;
        // The capital and the blank make the new name one that has to be quoted in the script.
        edited.name = QStringLiteral("Renamed ") + QString::fromLatin1(name);
        edited.description = QStringLiteral("kept");
        apply(BuildIndexScript(edited, loaded, EditorModeEdit));
        EXPECT_EQ(indexDefinition(edited.name), before) << name;
        EXPECT_EQ(LoadIndex(*connection, target(edited.name)).description, QStringLiteral("kept"));
    }
    // A referenced key renamed and given another fill factor: the foreign key follows it.
    const TPrimaryKeyModel key = LoadPrimaryKey(*connection, target(QStringLiteral("pk_customers")));
    TPrimaryKeyModel edited = key;
    edited.name = QStringLiteral("Pk Customers");
    // The flag and the number belong together: the flag says the server's default applies, so it
    // is cleared along with setting 60.
    edited.defaultFillFactor = false;
    edited.fillFactor = 60;
    apply(BuildPrimaryKeyScript(edited, key, EditorModeEdit));
    const TPrimaryKeyModel again = LoadPrimaryKey(*connection, target(edited.name));
    // The expected value is the loaded key with just the name and the fill factor changed, so the
    // rest is compared against what was there before.
    EXPECT_TRUE(again == edited);
    // A partitioned table's key takes a new fill factor by a re-create on the parent.
    const TPrimaryKeyModel parent = LoadPrimaryKey(*connection, target(QStringLiteral("parted_pkey")));
    TPrimaryKeyModel filled = parent;
    filled.defaultFillFactor = false;
    filled.fillFactor = 75;
    apply(BuildPrimaryKeyScript(filled, parent, EditorModeEdit));
    EXPECT_EQ(LoadPrimaryKey(*connection, target(QStringLiteral("parted_pkey"))).fillFactor, 75);
    // The partition's key is replaced together with its parent's and receives the same setting.
    // The server forms the same name again, which is why part1_pkey can still be looked up.
    EXPECT_EQ(LoadPrimaryKey(*connection, target(QStringLiteral("part1_pkey"))).fillFactor, 75);
}

TEST_P(TablePartEditorsDb, ARecreateKeepsTheClusterMarkAndTheReplicaIdentity)
{
    // Both columns are not null because PostgreSQL accepts only such columns in a replica identity
    // index, and code joins the index further down.
    connection->exec(QStringLiteral("create table %1.ri (id int not null, code int not null);"
                                    "create unique index idx_ri on %1.ri (id) with (fillfactor = 80);"
                                    "alter table %1.ri cluster on idx_ri;"
                                    "alter table %1.ri replica identity using index idx_ri")
                         .arg(quoteIdent(schema)));
    const TIndexModel loaded = LoadIndex(*connection, target(QStringLiteral("idx_ri")));
    EXPECT_TRUE(loaded.clustered && loaded.replicaIdentity);
    EXPECT_EQ(loaded.fillFactor, 80);
    TIndexModel edited = loaded;
    // A new column cannot be added to an existing index, so this forces a drop and a create. The
    // cluster mark and the replica identity go with the dropped index, and the script has to set
    // them again.
    edited.columns << QStringLiteral("code");
    apply(BuildIndexScript(edited, loaded, EditorModeEdit));
    EXPECT_TRUE(LoadIndex(*connection, target(QStringLiteral("idx_ri"))) == edited);
}

TEST_P(TablePartEditorsDb, TheDumpChangesByTheEditAlone)
{
    std::string noDump;
    // An empty program path means there is nothing to dump with; noDump then holds the reason
    // shown for the skip.
    if (db().pgDumpProgram(&noDump).isEmpty())
        GTEST_SKIP() << noDump;
    const QString s = quoteIdent(schema);
    // Appends _r to every occurrence of the name, so "pk_customers" is expected as
    // "pk_customers_r" in the statements and in the dump's own comment headers alike.
    auto renamed = [](const char* from) {
        return [from](QString dump) {
            return dump.replace(QString::fromLatin1(from), QString::fromLatin1(from) + QStringLiteral("_r"));
        };
    };
    auto replaced = [](QString from, QString to) {
        return [from, to](QString dump) {
            // If the text were missing, replace would change nothing, and a step whose edit had no
            // effect would pass.
            EXPECT_TRUE(dump.contains(from)) << from.toStdString();
            return dump.replace(from, to);
        };
    };
    // The generic parameter lets one lambda serve the key, foreign key, check and index models,
    // which share the field name.
    auto rename = [](const char* name) {
        return [name](auto& m) { m.name = QString::fromLatin1(name) + QStringLiteral("_r"); };
    };
    // The order counts: the steps work on one schema, and the last three look for names ending in
    // _r that earlier steps created. Therefore script is a function called in the loop; built up
    // front, those loads would not find their objects.
    const struct
    {
        const char* title;
        std::function<QStringList()> script;
        std::function<QString(QString)> expected;
    } steps[] = {
        {"primary key renamed",
         [&] { return edit<TPrimaryKeyModel>(LoadPrimaryKey, BuildPrimaryKeyScript, target("pk_customers"), rename("pk_customers")); },
         renamed("pk_customers")},
        {"foreign key renamed",
         [&] {
             return edit<TForeignKeyModel>(LoadForeignKey, BuildForeignKeyScript, target("fk_orders_cust", "orders"),
                                           rename("fk_orders_cust"));
         },
         renamed("fk_orders_cust")},
        {"check renamed",
         [&] { return edit<TCheckModel>(LoadCheck, BuildCheckScript, target("chk_qty", "orders"), rename("chk_qty")); },
         renamed("chk_qty")},
        {"gist index renamed",
         [&] { return edit<TIndexModel>(LoadIndex, BuildIndexScript, target("idx_origin_gin"), rename("idx_origin_gin")); },
         renamed("idx_origin_gin")},
        {"expression index renamed",
         [&] { return edit<TIndexModel>(LoadIndex, BuildIndexScript, target("idx_expr"), rename("idx_expr")); },
         renamed("idx_expr")},
        {"exclusion renamed", [&] { return edit<TIndexModel>(LoadIndex, BuildIndexScript, target("ex_b"), rename("ex_b")); },
         renamed("ex_b")},
        {"foreign key re-created",
         [&] {
             // A changed update action cannot be altered in place, so the key is dropped and
             // added. The semicolon in the searched text shows that no action stood there before.
             return edit<TForeignKeyModel>(LoadForeignKey, BuildForeignKeyScript, target("fk_orders_cust_r", "orders"),
                                           [](TForeignKeyModel& m) { m.onUpdate = QStringLiteral("cascade"); });
         },
         replaced(QStringLiteral("REFERENCES %1.customers(id);").arg(s),
                  QStringLiteral("REFERENCES %1.customers(id) ON UPDATE CASCADE;").arg(s))},
        {"gist index re-created",
         [&] {
             // The dump writes the option value in quotes and the condition after the options, so
             // the expected text grows at its end.
             return edit<TIndexModel>(LoadIndex, BuildIndexScript, target("idx_origin_gin_r"),
                                      [](TIndexModel& m) { m.condition = QStringLiteral("qty > 0"); });
         },
         replaced(QStringLiteral("WITH (buffering='on');"), QStringLiteral("WITH (buffering='on') WHERE (qty > 0);"))},
        {"check re-created",
         [&] {
             // The searched text begins with CHECK and doubled parentheses, so it does not match
             // the WHERE (qty > 0) that the previous step gave the gist index.
             return edit<TCheckModel>(LoadCheck, BuildCheckScript, target("chk_qty_r", "orders"),
                                      [](TCheckModel& m) { m.condition = QStringLiteral("qty > 1"); });
         },
         replaced(QStringLiteral("CHECK ((qty > 0))"), QStringLiteral("CHECK ((qty > 1))"))},
    };
    for (const auto& step : steps) {
        // Taken anew for every step, so a difference is measured against the result of the step
        // before and not against the fixture.
        const QString before = dump();
        apply(step.script());
        EXPECT_EQ(dump(), step.expected(before)) << step.title;
    }
}

TEST_P(TablePartEditorsDb, AFailingRecreateLeavesTheKeyAndThePendingWork)
{
    // With autocommit off the insert below stays in an open transaction, and the script has to run
    // inside it.
    connection->setAutoCommit(false);
    connection->exec(QStringLiteral("insert into %1.customers values (1, 1, 'pending')").arg(quoteIdent(schema)));
    const TForeignKeyModel loaded =
        LoadForeignKey(*connection, target(QStringLiteral("fk_orders_cust"), QStringLiteral("orders")));
    TForeignKeyModel edited = loaded;
    // The editor still builds this script; the error comes from the server, when the key is to be
    // added.
    edited.refColumns = QStringList{QStringLiteral("name")}; // text against an integer column
    const TApplyOutcome outcome =
        ApplyScriptText(*connection, BuildForeignKeyScript(edited, loaded, EditorModeEdit).join(QString()));
    EXPECT_EQ(outcome.status, TApplyOutcome::Failed);
    EXPECT_TRUE(outcome.pendingKept);
    // The foreign key is as it was, so the drop was undone too. That the query runs at all shows
    // the transaction is usable, since PostgreSQL rejects further queries in an aborted one.
    EXPECT_TRUE(LoadForeignKey(*connection, target(QStringLiteral("fk_orders_cust"), QStringLiteral("orders"))) == loaded);
    EXPECT_EQ(connection->query(QStringLiteral("select name from %1.customers").arg(quoteIdent(schema))).value(0, 0),
              QStringLiteral("pending"));
    // A second connection sees committed rows only. A count of 0 proves that the failed script did
    // not commit the pending insert along the way.
    PgConnection other = db().connectSuper();
    EXPECT_EQ(other.query(QStringLiteral("select count(*) from %1.customers").arg(quoteIdent(schema))).value(0, 0),
              QStringLiteral("0"));
    // Ends the transaction the insert left open, and with it the locks it holds on customers.
    connection->rollback();
}

TEST_P(TablePartEditorsDb, SetNullColumnsSurviveARecreate)
{
    // The column list after set null is not known to every server release, and the create below
    // would fail on those without it.
    if (!db().has(kSetNullColumns))
        GTEST_SKIP() << db().lacks(kSetNullColumns);
    connection->exec(QStringLiteral("create table %1.pairs (a int, b int, primary key (a, b));"
                                    "create table %1.lines (order_id int, cust_id int,"
                                    " constraint fk_lines foreign key (order_id, cust_id) references %1.pairs (a, b)"
                                    " on delete set null (cust_id))")
                         .arg(quoteIdent(schema)));
    const TForeignKeyModel loaded = LoadForeignKey(*connection, target(QStringLiteral("fk_lines"), QStringLiteral("lines")));
    EXPECT_EQ(loaded.onDelete, QStringLiteral("set null"));
    // Only cust_id is set to null on delete, while order_id keeps its value. The list is loaded as
    // text, parentheses included.
    EXPECT_EQ(loaded.deleteSetColumns, QStringLiteral("(cust_id)"));
    TForeignKeyModel edited = loaded;
    // The edit touches the update action only, but it forces a re-create. If the script left out
    // the column list, a delete would set both columns to null.
    edited.onUpdate = QStringLiteral("cascade");
    apply(BuildForeignKeyScript(edited, loaded, EditorModeEdit));
    EXPECT_TRUE(LoadForeignKey(*connection, target(QStringLiteral("fk_lines"), QStringLiteral("lines"))) == edited);
}

// Runs each test twice, with false for the ordinary login and true for the superuser; the lambda
// puts that word at the end of the test name.
INSTANTIATE_TEST_SUITE_P(Logins, TablePartEditorsDb, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "superuser" : "ordinary"; });
