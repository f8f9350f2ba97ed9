// The metadata extraction proven by running it: a schema with objects of every kind and the
// traps of order (a view reading a view that sorts after it, a default calling a function, a
// foreign key to a unique constraint, owned sequences, partitions, a domain check calling a
// function, objects needing a type and an aggregate that no list offers, a range type's
// constructors, a table an extension holds), extracted whole,
// replayed with psql into an empty database (where what no list offers is made first, by hand)
// and compared with the source through pg_dump and through extracting the copy again.
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlLexer.h"
#include "platform/system/PgProgramFinder.h"
#include "sql/ddl_fixture.h"
#include "sql/uExtractScript.h"
#include "support/PgTestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <iostream>

#include <gtest/gtest.h>

// Lets a failed comparison show readable text. It stands outside the unnamed namespace because
// googletest finds it by looking where QString is declared.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using namespace DdlFixture;

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Capitals, a space and double quotes: the name works only where it is quoted, and then reads
// "Extract ""Me""". Any place that writes it bare breaks the replay.
const QString S = QStringLiteral("Extract \"Me\"");

// Created with the schema on the search path, so the names are bare. aa_top reads zz_base, so
// writing views by name would fail. aa_cat needs a_cat only through zz_cat, so waiting must pass
// from one view to the next. t_to_moody does not wait, only its foreign key does. ck_same and
// trg_same each exist on two tables. The literals with a line break test that the file keeps them.
const char* const Traps = R"(
create function f_default() returns int language sql immutable as 'select 7';
create table t_defaulted (a int default f_default(), b int);
create view zz_base as select id, name from t_main;
create view aa_top as select id from zz_base;
create function f_reads_view() returns bigint language sql as 'select count(*) from aa_top';
create table t_uref (x int constraint uq_uref unique);
create table t_fkuq (x int, constraint fk_to_unique foreign key (x) references t_uref (x));
create function f_positive(numeric) returns boolean language sql immutable as 'select $1 > 0';
create domain d_checked as numeric constraint d_checked_pos check (f_positive(value));
alter table t_parent add constraint ck_same check (pid < 1000000);
alter table t_unlogged add constraint ck_same check (a < 5);
create trigger trg_same after insert on t_parent for each row execute procedure tf_audit();
create trigger trg_same after insert on t_unlogged for each row execute procedure tf_audit();
create function f_lines() returns text language sql as $$select 'one
two'$$;
comment on table t_uref is 'first line
second line';
create type e_mood as enum ('calm', 'busy');
create table t_moody (id serial constraint pk_moody primary key, m e_mood default 'calm'
  constraint ck_moody check (m <> 'busy'));
create index ix_moody on t_moody (m);
create trigger trg_moody before insert on t_moody for each row execute procedure tf_audit();
create table t_to_moody (id int constraint fk_to_moody references t_moody);
create function f_cat(text, text) returns text language sql immutable as $$select coalesce($1 || ', ', '') || $2$$;
create aggregate a_cat(text) (sfunc = f_cat, stype = text);
create view zz_cat as select a_cat(name) as names from t_main;
create view aa_cat as select names from zz_cat;
create type r_span as range (subtype = int4);
create table t_span (s r_span);
create view v_span as select r_span(1, 2) as s;
create table t_ext (a int constraint pk_ext primary key, b int constraint ck_ext check (b > 0));
create index ix_ext on t_ext (b);
alter extension plpgsql add table t_ext;
)";

// What the lists do not offer, or the script leaves to the type or extension that makes it, as
// the traps above have it: the replay makes it first, by hand.
const char* const MadeByHand = R"(
create type e_mood as enum ('calm', 'busy');
create function f_cat(text, text) returns text language sql immutable as $$select coalesce($1 || ', ', '') || $2$$;
create aggregate a_cat(text) (sfunc = f_cat, stype = text);
create type r_span as range (subtype = int4);
create table t_ext (a int constraint pk_ext primary key, b int constraint ck_ext check (b > 0));
create index ix_ext on t_ext (b);
alter extension plpgsql add table t_ext;
)";

// Everything the lists offer, as if the user had picked it all. Only the object itself is kept
// from each entry.
QList<TDdlObject> everything(PgConnection& c, const QString& schema)
{
    QList<TDdlObject> out;
    for (const TExtractObject& o : LoadExtractObjects(c, schema))
        out.append(o.object);
    return out;
}

QString psqlProgram()
{
    return PgProgramFinder().newest(QStringLiteral("psql"));
}

// Runs a script file with psql, stopping at the first error; the error output when it fails.
QString runPsql(const QString& database, const QString& file)
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, since psql takes none on its command line. The
    // rest of the environment is kept so that psql still finds its libraries.
    env.insert(QStringLiteral("PGPASSWORD"), db().superParams().password);
    psql.setProcessEnvironment(env);
    const PgConnectionParams p = db().superParams();
    // -X skips the user's psqlrc, whose settings could change the run. ON_ERROR_STOP makes psql
    // end with a failure code at the first error; without it a script with errors would still end
    // in 0.
    psql.start(psqlProgram(), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                               QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), p.host, QStringLiteral("-p"),
                               QString::number(p.port), QStringLiteral("-U"), p.user, QStringLiteral("-d"), database,
                               QStringLiteral("-f"), file});
    // Waits up to five minutes. The result is also false when psql could not be started.
    if (!psql.waitForFinished(300000))
        return QStringLiteral("psql did not finish");
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0)
        return QString::fromUtf8(psql.readAllStandardError());
    // An empty answer means success, so notices that psql printed along the way are not taken for
    // errors.
    return {};
}

// The source schema is built once in the shared test database and read by all tests of the suite.
// A test that makes something beside it must remove it, or later tests would meet it.
class ExtractScript : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString fixture = QString::fromUtf8(Fixture);
        // Objects that need a newer server are added only where the server has the feature, since
        // one failing statement would stop the whole setup.
        for (const NewerObject& o : NewerFixture)
            if (db().has(o.needs))
                fixture += QLatin1Char('\n') + QString::fromUtf8(o.sql);
        // Made before the fixture, and again in the scratch database before the replay, so the
        // replay meets the same surroundings.
        db().execSuper(QString::fromUtf8(OtherSchema));
        // The search path puts all bare names of the fixture into the new schema. arg() works on
        // the first piece only, before the fixture is joined on, so a percent sign in the SQL is
        // left alone.
        db().execSuper(QStringLiteral("create schema %1; set search_path to %1; ").arg(quoteIdent(S)) + fixture
                       + QString::fromUtf8(Traps));
        // The ordinary login extracts this schema too. The right appears in the dump, which is why
        // roundTrip grants it again on the copy.
        db().grantUsage(S);
    }

    // Extracts every object, checks the file's form, replays it into a new database and
    // compares the copy with the source.
    void roundTrip(PgConnection& source, const QStringList& order, const QString& schemaName)
    {
        TDdlOptions options;
        options.delimiter = QStringLiteral(";");
        options.schemaName = schemaName;
        // An empty schemaName means the objects keep the source's schema.
        const QString target = schemaName.isEmpty() ? S : schemaName;
        const TExtractScript script = BuildExtractScript(source, S, options, order, everything(source, S));
        // Under another name the copy goes on using the source's aggregate and types, and each
        // entry then says so. Under the same name nothing is added.
        const QString there = target == S ? QString() : QStringLiteral(" (the copy keeps using it there)");
        // Named in the order the catalog gives: compared as sets.
        QStringList notExtracted = script.notExtracted;
        notExtracted.sort();
        // f_cat is not in this list because the lists do offer functions. The replay still makes
        // it by hand first, as an aggregate cannot be created before its state function.
        EXPECT_EQ(notExtracted,
                  QStringList({QStringLiteral("aggregate \"Extract \"\"Me\"\"\".a_cat(pg_catalog.text)") + there,
                               QStringLiteral("type \"Extract \"\"Me\"\"\".e_mood") + there,
                               QStringLiteral("type \"Extract \"\"Me\"\"\".r_span") + there}));
        // A range type makes its constructors again, and an extension what its script made
        // (a table with its key, check and index): the script writes none of its own.
        QStringList constructors = {QStringLiteral("r_span(integer,integer)"),
                                    QStringLiteral("r_span(integer,integer,pg_catalog.text)")};
        // From PostgreSQL 14 a range type also brings a multirange type, with constructors for no
        // range, a list of ranges and a single range.
        if (db().has({14, "multirange types"}))
            constructors += {QStringLiteral("r_span_multirange()"),
                             QStringLiteral("r_span_multirange(\"Extract \"\"Me\"\"\".r_span[])"),
                             QStringLiteral("r_span_multirange(\"Extract \"\"Me\"\"\".r_span)")};
        QStringList made;
        for (const QString& f : constructors)
            made.append(QStringLiteral("function \"Extract \"\"Me\"\"\".") + f
                        + QStringLiteral(" (made with type \"Extract \"\"Me\"\"\".r_span)"));
        // The key and the index belong to t_ext, and t_ext belongs to the extension, so all four
        // are left to it.
        for (const char* part : {"table \"Extract \"\"Me\"\"\".t_ext", "index \"Extract \"\"Me\"\"\".pk_ext",
                                 "index \"Extract \"\"Me\"\"\".ix_ext",
                                 "table constraint ck_ext on \"Extract \"\"Me\"\"\".t_ext"})
            made.append(QString::fromUtf8(part) + QStringLiteral(" (made with extension plpgsql)"));
        QStringList madeWith = script.madeWith;
        madeWith.sort();
        made.sort();
        EXPECT_EQ(madeWith, made);
        // Everything that needs them, and what needs that, comes last: the rest replays without them.
        QStringList last = script.waiting;
        for (QString& w : last)
            w = w.section(QStringLiteral(" ("), 0, 0);
        last.sort();
        // t_moody needs the enum, so its sequence, key, index, check and trigger wait with it. Of
        // t_to_moody only the foreign key is here. aa_cat waits through zz_cat, and v_span because
        // it calls the range's constructor.
        EXPECT_EQ(last, QStringList({QStringLiteral("index \"Extract \"\"Me\"\"\".ix_moody"),
                                     QStringLiteral("index \"Extract \"\"Me\"\"\".pk_moody"),
                                     QStringLiteral("sequence \"Extract \"\"Me\"\"\".t_moody_id_seq"),
                                     QStringLiteral("table \"Extract \"\"Me\"\"\".t_moody"),
                                     QStringLiteral("table \"Extract \"\"Me\"\"\".t_span"),
                                     QStringLiteral("table constraint ck_moody on \"Extract \"\"Me\"\"\".t_moody"),
                                     QStringLiteral("table constraint fk_to_moody on \"Extract \"\"Me\"\"\".t_to_moody"),
                                     QStringLiteral("trigger trg_moody on \"Extract \"\"Me\"\"\".t_moody"),
                                     QStringLiteral("view \"Extract \"\"Me\"\"\".aa_cat"),
                                     QStringLiteral("view \"Extract \"\"Me\"\"\".v_span"),
                                     QStringLiteral("view \"Extract \"\"Me\"\"\".zz_cat")}));
        ASSERT_FALSE(script.text.isEmpty());

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("extract.sql"));
        QString error;
        // Writes through the same two functions as the product, so the checks below read the file
        // a user would get.
        ASSERT_TRUE(WriteExtractFile(file, ExtractFileBytes(script.text), &error)) << error.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // FF FE is the byte order mark of UTF-16 little endian. It is skipped before decoding,
        // hence mid(2).
        ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        QString decoded = utf16.decode(bytes.mid(2));
        // The text ends with its last statement: the blank line after it is cut. Between
        // statements the blank line stays, as CR LF twice.
        EXPECT_FALSE(decoded.endsWith(QLatin1Char('\n')));
        EXPECT_TRUE(decoded.contains(QStringLiteral(";\r\n\r\n")));
        // Every break in code is CR LF; a literal or body keeps the catalog's own.
        for (const SqlSpan& span : scanSqlRegions(decoded)) {
            // Literals, function bodies and quoted names belong to the data and are not checked
            // here; a changed break there would change the object.
            if (span.region != SqlRegion::Code && span.region != SqlRegion::LineComment)
                continue;
            for (int i = span.start; i < span.start + span.length; ++i) {
                if (decoded.at(i) == QLatin1Char('\n')) {
                    // The test for i > 0 keeps a break at the very start from reading before the
                    // text.
                    ASSERT_TRUE(i > 0 && decoded.at(i - 1) == QLatin1Char('\r')) << i;
                }
            }
        }
        EXPECT_TRUE(decoded.contains(QStringLiteral("'first line\nsecond line'")));
        EXPECT_TRUE(decoded.contains(QStringLiteral("'one\ntwo'")));

        // A new empty database, so that nothing the script forgot could be found there by chance.
        ScratchDatabase scratch(QStringLiteral("_extract"));
        {
            // The connection lives in its own block and is gone before psql starts.
            PgConnection c = scratch.connect();
            c.exec(QString::fromUtf8(OtherSchema));
            c.exec(QStringLiteral("create schema %1").arg(quoteIdent(target)));
            // A copy under another name keeps using the source's; made in the copy's schema
            // too, they leave both dumps alike.
            QStringList byHand = {S};
            if (target != S) {
                // The copy's tables and views name the source's types, so under another name the
                // source's schema must exist here as well, though it holds only what is made by
                // hand.
                c.exec(QStringLiteral("create schema %1").arg(quoteIdent(S)));
                byHand.append(target);
            }
            // The same bare statements run once for each schema, steered by the search path. The
            // reset keeps the last schema from staying on the path.
            for (const QString& schema : byHand)
                c.exec(QStringLiteral("set search_path to %1; ").arg(quoteIdent(schema)) + QString::fromUtf8(MadeByHand)
                       + QStringLiteral("; reset search_path"));
        }
        // psql reads UTF-8: the decoded text, CR LF and all.
        const QString utf8 = dir.filePath(QStringLiteral("replay.sql"));
        QFile out(utf8);
        // Opened without the text flag, so that no platform changes the line breaks of the script.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(decoded.toUtf8());
        // Closing writes out what is still buffered; psql would otherwise read a short file.
        out.close();
        const QString failure = runPsql(scratch.name(), utf8);
        // The whole script goes into the failure message, because psql names only a line of a
        // temporary file that is deleted afterwards.
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString() << "\n--- script:\n" << script.text.toStdString();
        // The source's grants to the ordinary login, which the script does not carry.
        {
            PgConnection c = scratch.connect();
            const QString s = quoteIdent(target);
            const QString u = quoteIdent(PgTestServer::get().user);
            // Comes after the replay, since ALL TABLES covers only the tables that exist at that
            // moment. The dumps list these rights, so without them the comparison would fail.
            c.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2; "
                                  "GRANT SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2;")
                       .arg(s, u));
        }

        // Extracted again from the copy, under the same name, the script is the same (a copy
        // under another name uses objects of the source's schema, which no longer wait).
        if (target == S) {
            PgConnection copy = scratch.connect();
            TDdlOptions again = options;
            // The first extraction left the name empty and this one gives the source's own name.
            // The same text must come out, so naming the own schema counts as no renaming.
            again.schemaName = target;
            const TExtractScript second = BuildExtractScript(copy, target, again, order, everything(copy, target));
            EXPECT_TRUE(second.text == script.text) << firstDifference(script.text, second.text);
        }

        std::string noDump;
        // Without pg_dump the test does not count as skipped, because the replay was already
        // checked. The printed line says which comparison was left out.
        if (db().pgDumpProgram(&noDump).isEmpty()) {
            std::cout << "[ COMPARED ] the scripts extracted from both; not pg_dump: " << noDump << std::endl;
            return;
        }
        QString expected = dumpSchema(db().name(), S);
        QString actual = dumpSchema(scratch.name(), target);
        if (target != S) {
            // In statements the schema's name is quoted, in the dump's heading comments it is bare
            // after Schema: and Name:. All three forms are turned back into the source's before
            // the texts are compared.
            actual.replace(quoteIdent(target), quoteIdent(S));
            actual.replace(QStringLiteral("Schema: ") + target, QStringLiteral("Schema: ") + S);
            actual.replace(QStringLiteral("Name: ") + target, QStringLiteral("Name: ") + S);
        }
        EXPECT_TRUE(expected == actual) << firstDifference(expected, actual);
    }
};

} // namespace

TEST_F(ExtractScript, TheWholeSchemaReplaysInTheInitialOrder)
{
    PgConnection c = db().connectSuper();
    roundTrip(c, ExtractInitialOrder(), QString());
}

TEST_F(ExtractScript, RulesAndTriggersFirstUnderAnotherNameReplayToo)
{
    // Prepending Triggers and then Rules gives Rules, Triggers and the rest. Both now stand before
    // the tables they belong to, so a script that followed this order blindly could not be
    // replayed. The new name has quotes as well, so quoting is tested on the copy's side.
    QStringList order = ExtractInitialOrder();
    order.removeAll(QStringLiteral("Rules"));
    order.removeAll(QStringLiteral("Triggers"));
    order.prepend(QStringLiteral("Triggers"));
    order.prepend(QStringLiteral("Rules"));
    PgConnection c = db().connectSuper();
    roundTrip(c, order, QStringLiteral("Copy \"Of\" It"));
}

TEST_F(ExtractScript, AnOrdinaryLoginExtractsAScriptThatReplays)
{
    // Only the extraction runs with the ordinary login's rights. The replay and the dumps still
    // use the superuser, so a difference would come from what this login could not read.
    PgConnection c = db().connectUser();
    roundTrip(c, ExtractInitialOrder(), QString());
}

// Sequence positions "name last_value is_called" of a schema.
QStringList positionsOf(PgConnection& c, const QString& schema)
{
    QStringList out;
    // regnamespace reads its input as an identifier, so the bound value must be quoted: a bare
    // name with capitals would be folded to lower case. The order by makes two readings
    // comparable.
    const PgResult names = c.query(QStringLiteral("select relname from pg_class where relkind = 'S' "
                                                  "and relnamespace = :s::regnamespace order by relname"),
                                   {{QStringLiteral("s"), quoteIdent(schema)}});
    for (const QString& name : names.column()) {
        // A sequence can be read like a table with one row. Reading it this way does not move it,
        // unlike nextval.
        const PgResult r =
            c.query(QStringLiteral("select last_value, is_called from %1").arg(quoteQualified(schema, name)));
        out.append(name + QLatin1Char(' ') + r.value(0, 0) + QLatin1Char(' ') + r.value(0, 1));
    }
    return out;
}

TEST_F(ExtractScript, UnderAnotherNameBesideTheSourceTheCopyUsesItsOwnObjects)
{
    // Read with the schema on the reader's path, where the server leaves its names bare.
    PgConnection c = db().connectSuper();
    // With the schema on the path, the server's own functions for definitions leave its name out.
    // Such a text would then find the source's objects when it is meant for the copy.
    c.exec(QStringLiteral("set search_path to %1, public").arg(quoteIdent(S)));
    const QString P = QStringLiteral("Beside \"Me\"");
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    options.schemaName = P;
    const TExtractScript script = BuildExtractScript(c, S, options, ExtractInitialOrder(), everything(c, S));
    ASSERT_FALSE(script.text.isEmpty());
    // The reader's path must be as it was, even if the extraction changes it on the way.
    EXPECT_EQ(c.query(QStringLiteral("show search_path")).value(0, 0), quoteIdent(S) + QStringLiteral(", public"));

    c.exec(QStringLiteral("create schema %1").arg(quoteIdent(P)));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("beside.sql"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(script.text.toUtf8());
    out.close();
    // Runs in the source's own database, so the types and the aggregate no list offers are already
    // there. Nothing is made by hand this time.
    const QString failure = runPsql(db().name(), file);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString() << "\n--- script:\n" << script.text.toStdString();

    // Taken before the inserts, so that any use of the source's sequences or tables shows up as a
    // difference.
    const QStringList before = positionsOf(c, S);
    const QString viewBefore = c.query(QStringLiteral("select count(*) from %1.v_main").arg(quoteIdent(S))).value(0, 0);
    // Each copy draws its defaults (sequences, a function, a type's cast) from the copy.
    const struct
    {
        const char* table;
        const char* values;
    } inserts[] = {
        {"t_main", "default values"},
        {"t_child", "(name, amount, pid, ident) values ('c', 1, 1, 1)"},
        {"t_owned", "default values"},
        {"t_typed", "default values"},
        {"t\"quote", "(\"Mixed Col\", \"x\"\"y\") values (3, 3)"},
        {"t_ident", "default values"},
        {"t_defaulted", "default values"},
    };
    for (const auto& i : inserts) {
        try {
            c.exec(QStringLiteral("insert into %1 %2").arg(quoteQualified(P, QString::fromUtf8(i.table)),
                                                            QString::fromUtf8(i.values)));
        } catch (const PgError& e) {
            // A failing insert is recorded with its table and the loop goes on, so one run shows
            // all the tables that fail.
            ADD_FAILURE() << i.table << ": " << e.text().toStdString();
        }
    }
    // If a default of the copy still named a sequence of the source, that sequence would have
    // moved. The next check proves that sequences were drawn at all, so this one cannot pass on
    // inserts that used none.
    EXPECT_EQ(positionsOf(c, S), before);
    EXPECT_NE(positionsOf(c, P), before);
    // The copy's view reads the copy's table (the child's row comes with its parent's).
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from %1.v_main").arg(quoteIdent(P))).value(0, 0),
              QStringLiteral("2"));
    // The source's view gives the same count as before, so no row went into the source's tables.
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from %1.v_main").arg(quoteIdent(S))).value(0, 0), viewBefore);
    // The insert into t_child does not name this column, so the value was filled in by the copy
    // itself.
    EXPECT_EQ(c.query(QStringLiteral("select note from %1.t_child").arg(quoteIdent(P))).value(0, 0),
              QStringLiteral("x"));
    // The database is shared, so the copy is removed for the tests that follow.
    c.exec(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(P)));
}

namespace {

// A small schema whose scripts can be compared letter by letter. No list offers its enum and its
// materialized views. mv stands on nothing else, while mv_t reads small.t, so it can be made only
// after part of the script has run. Each has a view and an index that must wait for it.
const char* const Small = R"(
create schema small;
create table small.t (id int primary key, v text);
create function small.tf() returns trigger language plpgsql as $$begin return new; end$$;
create trigger trg before insert on small.t for each row execute procedure small.tf();
create type small.mood as enum ('a', 'b');
create table small.t_mood (m small.mood);
create materialized view small.mv as select 1 as x;
create view small.v_mv as select x from small.mv;
create index mv_x on small.mv (x);
create materialized view small.mv_t as select id from small.t;
create index mv_t_x on small.mv_t (id);
create view small.v_mv_t as select id from small.mv_t;
)";

class ExtractSmall : public ::testing::Test
{
protected:
    // Built once for the suite. The tests only read it, and what they replay goes to another
    // database.
    static void SetUpTestSuite() { db().execSuper(QString::fromUtf8(Small)); }
};

// Compares the bare name only. Overloaded functions, or triggers of the same name on two tables,
// all come through, and the result can be longer than the list of names.
QList<TDdlObject> named(PgConnection& c, const QString& schema, const QStringList& names)
{
    QList<TDdlObject> out;
    for (const TDdlObject& o : everything(c, schema))
        if (names.contains(o.name))
            out.append(o);
    return out;
}

} // namespace

TEST_F(ExtractSmall, DelimiterAndSchemaOptionsShapeEveryStatement)
{
    struct Case
    {
        const char* delimiter;
        bool includeSchema;
        const char* schemaName;
        const char* prefix; // what qualifies the schema's objects
    };
    // Two cases leave the schema out. The last one gives a name as well, and still nothing is
    // qualified: includeSchema off wins. The empty delimiter checks that no semicolon is put in
    // its place.
    const Case cases[] = {
        {";", true, "", "\"small\"."},     {"", true, "", "\"small\"."}, {"GO", true, "Other", "\"Other\"."},
        {";", false, "", ""},              {";", false, "Other", ""},
    };
    PgConnection c = db().connectSuper();
    const QList<TDdlObject> objects = named(c, QStringLiteral("small"), {QStringLiteral("t"), QStringLiteral("tf"),
                                                                         QStringLiteral("trg"), QStringLiteral("t_pkey")});
    // A missing object would make the searches below fail in a confusing way, so the count is
    // checked first.
    ASSERT_EQ(objects.size(), 4);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("delimiter '") + k.delimiter + "' include " + (k.includeSchema ? "on" : "off") + " name '"
                     + k.schemaName + "'");
        TDdlOptions options;
        options.delimiter = QString::fromUtf8(k.delimiter);
        options.includeSchema = k.includeSchema;
        options.schemaName = QString::fromUtf8(k.schemaName);
        const QString text = BuildExtractScript(c, QStringLiteral("small"), options, ExtractInitialOrder(), objects).text;
        const QString d = options.delimiter;
        const QString p = QString::fromUtf8(k.prefix);
        // The setting comes first and lets functions be created before the objects their bodies
        // use. The delimiter follows the statement directly, followed by a blank line.
        EXPECT_TRUE(text.startsWith(QStringLiteral("set check_function_bodies = false") + d + QStringLiteral("\n\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("create table ") + p + QStringLiteral("\"t\" (")));
        // The trigger's function is qualified as everything else, never by another rule.
        EXPECT_TRUE(text.contains(QStringLiteral("execute procedure ") + p + QStringLiteral("\"tf\"()") + d
                                  + QStringLiteral("\n\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("alter table ") + p + QStringLiteral("\"t\" \n  add constraint")));
        // The source's name appears exactly when the prefix asks for it: with Other, or without
        // any schema, no reference to small may be left.
        EXPECT_EQ(text.contains(QStringLiteral("\"small\".")), p.contains(QStringLiteral("small")));
        // An empty schema must drop out together with its dot, not be written as an empty quoted
        // name.
        EXPECT_FALSE(text.contains(QStringLiteral("\"\".")));
        // One section per kind in the initial order: trigger functions, triggers, then keys.
        const qsizetype tables = text.indexOf(QStringLiteral("--TABLES--\n\n"));
        const qsizetype functions = text.indexOf(QStringLiteral("--TRIGGERS FUNCTIONS--\n\n"));
        const qsizetype triggers = text.indexOf(QStringLiteral("--TRIGGERS--\n\n"));
        const qsizetype keys = text.indexOf(QStringLiteral("--PRIMARY KEYS--\n\n"));
        // indexOf gives -1 for a missing heading. As the first must be 0 or more and each next one
        // greater, a single missing section fails the chain.
        EXPECT_TRUE(tables >= 0 && tables < functions && functions < triggers && triggers < keys) << text.toStdString();
    }
}

TEST_F(ExtractSmall, ObjectsNoListHoldsAreNamedAtTheTopAndWhatNeedsThemIsWrittenLast)
{
    PgConnection c = db().connectSuper();
    QList<TDdlObject> objects = named(c, QStringLiteral("small"), {QStringLiteral("t_mood"), QStringLiteral("v_mv")});
    ASSERT_EQ(objects.size(), 2);
    // An object the catalog does not know, as when it was dropped after the list was read. The
    // script has to note it and go on.
    objects.append({QStringLiteral("table"), QStringLiteral("gone"), {}, {}});
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    const TExtractScript script =
        BuildExtractScript(c, QStringLiteral("small"), options, ExtractInitialOrder(), objects);
    // Type first, then materialized view. Both are found through the objects that use them, since
    // the input names neither.
    EXPECT_EQ(script.notExtracted,
              QStringList({QStringLiteral("type small.mood"), QStringLiteral("materialized view small.mv")}));
    // The head lists what is missing and what waits for it. Then come the sections that can run,
    // here only the note about gone. A second head follows with the sections that wait, and TABLES
    // appears a second time there because t_mood belongs to it.
    EXPECT_TRUE(script.text.startsWith(
              QStringLiteral("-- not extracted: type small.mood\n"
                             "-- not extracted: materialized view small.mv\n"
                             "-- written at the end, table small.t_mood (waits for type small.mood)\n"
                             "-- written at the end, view small.v_mv (waits for materialized view small.mv)\n\n"
                             "--TABLES--\n\n"
                             "-- table gone not found\n\n"
                             "-- What follows needs objects this script does not make, which must exist first:\n"
                             "--   type small.mood\n"
                             "--   materialized view small.mv\n\n"
                             "--TABLES--\n\n"
                             "create table \"small\".\"t_mood\" (\n  \"m\"  \"small\".\"mood\");\n\n"
                             "--VIEWS--\n\n"
                             "create or replace view \"small\".\"v_mv\" as \n")))
        << script.text.toStdString();
    EXPECT_TRUE(script.text.endsWith(QStringLiteral("FROM small.mv;\n\n")));
    // The file is no success: the window says what it lacks.
    EXPECT_EQ(ExtractDoneMessage(script),
              QStringLiteral("Extraction completed, but 2 objects need what the file does not hold (a type, a "
                             "materialized view): they are named at the top of the file and written at its end."));

    // Under another name the copy still uses them where they are, and the list says so.
    options.schemaName = QStringLiteral("Other");
    const TExtractScript moved = BuildExtractScript(c, QStringLiteral("small"), options, ExtractInitialOrder(), objects);
    EXPECT_EQ(moved.notExtracted, QStringList({QStringLiteral("type small.mood (the copy keeps using it there)"),
                                               QStringLiteral("materialized view small.mv (the copy keeps using it there)")}));
    // Two schemas in one statement: the table moves to Other, while its column keeps the type in
    // small, as no copy of that type is made.
    EXPECT_TRUE(moved.text.contains(QStringLiteral("create table \"Other\".\"t_mood\" (\n  \"m\"  \"small\".\"mood\")")))
        << moved.text.toStdString();
    EXPECT_TRUE(moved.text.contains(QStringLiteral("FROM small.mv"))) << moved.text.toStdString();
    // The new name changes where objects go, not what they wait for, and the entries still name
    // the source.
    EXPECT_EQ(moved.waiting, script.waiting);
}

TEST_F(ExtractScript, EachObjectOfASharedNameWritesItselfOnce)
{
    PgConnection c = db().connectSuper();
    // These names stand for more than one object each. named() returns every match, and the
    // builder must tell them apart by table or by arguments. Looking them up by name again would
    // write some twice and miss others.
    const QList<TDdlObject> objects =
        named(c, S, {QStringLiteral("trg_same"), QStringLiteral("trg_row"), QStringLiteral("ck_same"),
                     QStringLiteral("f_plain"), QStringLiteral("fk_dup"), QStringLiteral("fk_parts")});
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    const QString text = BuildExtractScript(c, S, options, ExtractInitialOrder(), objects).text;
    const struct
    {
        const char* statement;
        int count;
    } expected[] = {
        {"create trigger \"trg_same\" after insert \n  on \"Extract \"\"Me\"\"\".\"t_parent\"", 1},
        {"create trigger \"trg_same\" after insert \n  on \"Extract \"\"Me\"\"\".\"t_unlogged\"", 1},
        {"create trigger \"trg_row\"", 1},
        {"add constraint \"ck_same\"", 2}, // t_child's inherited copy is t_parent's
        {"function \"Extract \"\"Me\"\"\".\"f_plain\"(a integer, b text", 2}, // with its comment
        {"function \"Extract \"\"Me\"\"\".\"f_plain\"(a bigint)", 1},
        {"add constraint \"fk_dup\"", 2},
        {"add constraint \"fk_parts\"", 1}, // the partitions' clones are the parent's
    };
    // Counts the text, so both a missing statement and a doubled one fail.
    for (const auto& e : expected)
        EXPECT_EQ(text.count(QString::fromUtf8(e.statement)), e.count) << e.statement << "\n" << text.toStdString();
}

TEST_F(ExtractScript, ReadsLeaveTheUsersTransactionOpenAndOpenNoneOfTheirOwn)
{
    PgConnection c = db().connectSuper();
    const QList<TDdlObject> objects = named(c, S, {QStringLiteral("t_main")});
    // With auto commit on, the connection has no open transaction before the call and must have
    // none after it.
    c.setAutoCommit(true);
    BuildExtractScript(c, S, {}, ExtractInitialOrder(), objects);
    EXPECT_FALSE(c.inTransaction());
    c.setAutoCommit(false);
    // With auto commit off, this statement opens a transaction. The table is not committed, so it
    // exists only as long as that transaction lasts.
    c.exec(QStringLiteral("create temporary table pending (a int)"));
    ASSERT_TRUE(c.inTransaction());
    BuildExtractScript(c, S, {}, ExtractInitialOrder(), objects);
    EXPECT_TRUE(c.inTransaction());
    // If the extraction had rolled back, the table would be gone and this query would fail.
    // inTransaction() above rules out a commit, so both together show the same transaction.
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from pending")).value(0, 0), QStringLiteral("0"));
    c.rollback();
}

TEST(ExtractFile, BreaksInCodeBecomeCrLfAndLiteralsKeepTheirs)
{
    // Four breaks that must stay, or be changed, by where they stand: in a quoted name, in a
    // literal and in a $b$ body they are kept, while those after a statement become CR LF. The
    // break at the end of the file is dropped.
    const QString script = QStringLiteral("create table \"a\nb\" (x text default 'l1\nl2');\n\n"
                                          "create function f() returns int as $b$\nselect 1$b$;\n\n");
    EXPECT_EQ(ExtractFileText(script), QStringLiteral("create table \"a\nb\" (x text default 'l1\nl2');\r\n\r\n"
                                                      "create function f() returns int as $b$\nselect 1$b$;"));
    const QByteArray bytes = ExtractFileBytes(QStringLiteral("é;\n"));
    // Two bytes of mark, E9 00 for é and 3B 00 for the semicolon: six in all, as the last break is
    // cut. The length is given because the text contains zero bytes, where a plain C string would
    // end.
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE\xE9\x00;\x00", 6));
}

TEST_F(ExtractSmall, WhatNeedsAnObjectMadeFromTheScriptsOwnComesLastAndTheRestReplaysWithoutIt)
{
    PgConnection c = db().connectSuper();
    // Both materialized views are left out, but their indexes and the views that read them are in.
    const QList<TDdlObject> objects =
        named(c, QStringLiteral("small"),
              {QStringLiteral("t"), QStringLiteral("t_pkey"), QStringLiteral("tf"), QStringLiteral("trg"),
               QStringLiteral("mv_x"), QStringLiteral("v_mv"), QStringLiteral("mv_t_x"), QStringLiteral("v_mv_t")});
    // Eight names and eight objects, so none of them is shared or missing.
    ASSERT_EQ(objects.size(), 8);
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    const TExtractScript script =
        BuildExtractScript(c, QStringLiteral("small"), options, ExtractInitialOrder(), objects);
    QStringList notExtracted = script.notExtracted;
    notExtracted.sort();
    EXPECT_EQ(notExtracted, QStringList({QStringLiteral("materialized view small.mv"),
                                         QStringLiteral("materialized view small.mv_t")}));
    // The two missing views get different wording. mv can be made before the script starts, mv_t
    // only after it has made small.t. Among the waiting objects the views come before the indexes,
    // and the first replay below relies on that order.
    EXPECT_TRUE(script.text.startsWith(
        QStringLiteral("-- not extracted: materialized view small.mv\n"
                       "-- not extracted, needs objects of this script: materialized view small.mv_t\n"
                       "-- written at the end, view small.v_mv (waits for materialized view small.mv)\n"
                       "-- written at the end, view small.v_mv_t (waits for materialized view small.mv_t)\n"
                       "-- written at the end, index small.mv_t_x (waits for materialized view small.mv_t)\n"
                       "-- written at the end, index small.mv_x (waits for materialized view small.mv)\n\n")))
        << script.text.toStdString();
    // Also used below as the mark where the second replay starts.
    const QString tail = QStringLiteral("-- What follows needs objects this script does not make, which must exist "
                                        "first:\n--   materialized view small.mv\n--   materialized view small.mv_t, "
                                        "once the statements above have run\n\n");
    ASSERT_TRUE(script.text.contains(tail)) << script.text.toStdString();

    // Without what it lacks the file makes all the rest before it stops; with it, the end runs.
    ScratchDatabase scratch(QStringLiteral("_waits"));
    // mv is made and mv_t is not, so the first replay gets into the last part and stops there.
    scratch.connect().exec(QStringLiteral("create schema small; create materialized view small.mv as select 1 as x"));
    QTemporaryDir dir;
    // Writes to the same file each time. Opening it for writing empties it, so nothing of the
    // earlier text is left behind.
    const auto replay = [&dir, &scratch](const QString& text) {
        QFile file(dir.filePath(QStringLiteral("replay.sql")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        return runPsql(scratch.name(), file.fileName());
    };
    // Names those of the six objects that exist, joined in alphabetical order. A new connection
    // each time shows what psql has really committed.
    const auto made = [&scratch] {
        return scratch.connect()
            .query(QStringLiteral("select string_agg(relname, ',' order by relname) from pg_class where relnamespace "
                                  "= 'small'::regnamespace and relname in ('mv_x', 'v_mv', 't', 't_pkey', 'mv_t_x', "
                                  "'v_mv_t')"))
            .value(0, 0);
    };
    // Stops at v_mv_t, the first statement that reads mv_t, and the error names it.
    EXPECT_TRUE(replay(script.text).contains(QStringLiteral("mv_t")));
    // psql commits each statement on its own, so what ran before the error stays. v_mv was made
    // because mv exists. mv_x is missing although it could be made, as it comes after the
    // statement that failed.
    EXPECT_EQ(made(), QStringLiteral("t,t_pkey,v_mv"));
    // Possible only now, because the first replay has made small.t.
    scratch.connect().exec(QStringLiteral("create materialized view small.mv_t as select id from small.t"));
    // Starts at the last part, since creating table t a second time would fail. v_mv exists
    // already and is written again, which create or replace allows.
    const QString failure = replay(script.text.mid(script.text.indexOf(tail)));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString() << "\n--- script:\n" << script.text.toStdString();
    // With both materialized views in place, the rest of the file completes the set.
    EXPECT_EQ(made(), QStringLiteral("mv_t_x,mv_x,t,t_pkey,v_mv,v_mv_t"));
}
