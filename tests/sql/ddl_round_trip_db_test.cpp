// The proof of the DDL texts: a fixture schema holding one object of every kind and the hard
// cases, every object's text run into an empty schema of a new database, and the two schemas
// compared: the texts read back from the copy equal the originals, and pg_dump of both is the
// same where the installed pg_dump can dump the server. The same again with the extraction's
// options (a delimiter, another schema name), and the catalog queries as an ordinary login.
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlLexer.h"
#include "sql/ddl_fixture.h"
#include "support/PgTestDatabase.h"
#include "sql/uDdlLoad.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSignalSpy>

#include <iostream>

#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using namespace DdlFixture;

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Mixed case, a blank and a double quote: every place that writes the name must quote it.
const QString S = QStringLiteral("Round \"Trip\"");

// Every object of the fixture, in an order that runs: what a text names exists before it.
// The sequences of serial and identity columns come after the tables that make them.
struct Entry
{
    const char* kind;
    const char* name;
    const char* table = "";
    const PgFeature* needs = nullptr; // made by NewerFixture
};
const Entry Objects[] = {
    {"domain", "d_money"}, {"domain", "d_text"}, {"domain", "d_other"}, {"domain", "d_arr"},
    {"domain", "d_ts"}, {"domain", "d_kind"}, {"domain", "d_codes"}, {"domain", "d\"quoted"},
    {"composite_type", "ct_pair"},
    {"sequence", "seq_plain"}, {"sequence", "seq_fresh"}, {"sequence", "seq_int"},
    {"sequence", "seq_restarted"}, {"sequence", "seq_shared"}, {"sequence", "seq_big"}, {"sequence", "seq_typed"},
    {"table", "t_parent"}, {"table", "t_main"}, {"table", "t_child"}, {"table", "t\"quote"},
    {"table", "t_unlogged"}, {"table", "t_detail"}, {"table", "t_dup"}, {"table", "t_ident"},
    {"table", "t_owned"}, {"table", "t_parts"}, {"table", "t_parts_low"}, {"table", "sql_log"},
    {"table", "t_doc"}, {"table", "t_typed"},
    {"sequence", "t_main_id_seq"}, {"sequence", "t\"quote_id2_seq"}, {"sequence", "t\"quote_id3_seq"},
    {"sequence", "t_main_ident_seq"}, {"sequence", "seq_of_ident"},
    {"function", "f_plain"}, {"function", "f_modes"}, {"function", "f_setof"}, {"function", "f_table"},
    {"function", "f_arr"}, {"function", "f_secdef"}, {"function", "f_atomic", "", &kBeginAtomic},
    {"function", "p_proc"},
    {"view", "v_main"}, {"view", "v_barrier"}, {"view", "v_check"}, {"view", "v_other"},
    {"trigger_function", "tf_audit"},
    {"trigger", "trg_row"}, {"trigger", "trg_trunc"}, {"trigger", "trg_instead"}, {"trigger", "trg_off"},
    {"trigger", "trg_always"}, {"trigger", "trg_trans"}, {"trigger", "trg_tsv"}, {"trigger", "trg_con"},
    {"primary_key", "pk_main"}, {"primary_key", "pk \"q\""}, {"primary_key", "pk_typed"},
    // A partition's key and index before its parent's, as the lists order them: the parent's
    // then takes them in.
    {"primary_key", "t_parts_low_pkey"}, {"primary_key", "pk_parts"},
    {"foreign_key", "fk_multi"}, {"foreign_key", "fk_ref"}, {"foreign_key", "fk_main"},
    {"foreign_key", "fk_setnull", "", &kSetNullColumns},
    {"foreign_key", "fk_dup", "t_detail"}, {"foreign_key", "fk_dup", "t_dup"},
    {"foreign_key", "fk_parts", "t_parts_low"}, {"foreign_key", "fk_parts", "t_parts"},
    {"index", "ix_plain"}, {"index", "ix_unique"}, {"index", "ix_multi"}, {"index", "ix_gist"},
    {"index", "uq_main"}, {"index", "ex_box"}, {"index", "t_parts_low_v_idx"}, {"index", "ix_parts_v"},
    // The copy of ck_name that t_child inherits stands for its parent's.
    {"check", "ck_name", "t_child"}, {"check", "ck_pid"}, {"check", "ck;dup"},
    {"rule", "r_where"}, {"rule", "r_multi"}, {"rule", "r_nothing"}, {"rule", "r \"q\""},
};

// Every object of the schema that a browser list shows, as "kind name": what the table above
// must cover.
const char* const SchemaObjects = R"(
select 'domain ' || t.typname from pg_type t where t.typtype = 'd' and t.typnamespace = $1::regnamespace
union select 'composite_type ' || c.relname from pg_class c where c.relkind = 'c' and c.relnamespace = $1::regnamespace
union select 'sequence ' || c.relname from pg_class c where c.relkind = 'S' and c.relnamespace = $1::regnamespace
union select 'table ' || c.relname from pg_class c where c.relkind in ('r', 'p') and c.relnamespace = $1::regnamespace
union select 'view ' || c.relname from pg_class c where c.relkind = 'v' and c.relnamespace = $1::regnamespace
union select case when t.typname = 'trigger' then 'trigger_function ' else 'function ' end || p.proname
  from pg_proc p join pg_type t on t.oid = p.prorettype where p.prokind <> 'a' and p.pronamespace = $1::regnamespace
union select 'trigger ' || g.tgname from pg_trigger g join pg_class c on c.oid = g.tgrelid
  where not g.tgisinternal and c.relnamespace = $1::regnamespace
union select case x.contype when 'p' then 'primary_key ' when 'f' then 'foreign_key ' when 'c' then 'check ' end
  || x.conname from pg_constraint x join pg_class c on c.oid = x.conrelid
  where x.contype in ('p', 'f', 'c') and c.relnamespace = $1::regnamespace and x.conislocal
union select 'index ' || c.relname from pg_class c join pg_index i on i.indexrelid = c.oid
  where not i.indisprimary and c.relnamespace = $1::regnamespace
union select 'rule ' || r.rulename from pg_rewrite r join pg_class c on c.oid = r.ev_class
  where r.rulename <> '_RETURN' and c.relnamespace = $1::regnamespace
)";

// The objects of the table that this server has.
QList<Entry> objectsHere()
{
    QList<Entry> out;
    for (const Entry& e : Objects)
        if (!e.needs || db().has(*e.needs))
            out.append(e);
    return out;
}

// The statements of a text without delimiters: each ends at an empty line in code.
QStringList statementsOf(const QString& text)
{
    const QList<bool> code = sqlCodeMask(text);
    QStringList out;
    int start = 0;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') && text.at(i + 1) == QLatin1Char('\n') && code.at(i) && code.at(i + 1)) {
            const QString piece = text.mid(start, i - start).trimmed();
            if (!piece.isEmpty())
                out.append(piece);
            start = i + 2;
        }
    }
    const QString last = text.mid(start).trimmed();
    if (!last.isEmpty())
        out.append(last);
    return out;
}

// Sequence positions "name last_value is_called" of a schema.
QStringList sequencePositions(PgConnection& c, const QString& schema)
{
    QStringList out;
    const PgResult names = c.query(QStringLiteral("select relname from pg_class where relkind = 'S' "
                                                  "and relnamespace = :s::regnamespace order by relname"),
                                   {{QStringLiteral("s"), quoteIdent(schema)}});
    for (const QString& name : names.column()) {
        const PgResult r = c.query(QStringLiteral("select last_value, is_called from %1").arg(quoteQualified(schema, name)));
        out.append(name + QLatin1Char(' ') + r.value(0, 0) + QLatin1Char(' ') + r.value(0, 1));
    }
    return out;
}

class DdlRoundTrip : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString fixture = QString::fromUtf8(Fixture);
        for (const NewerObject& o : NewerFixture) {
            if (db().has(o.needs))
                fixture += QLatin1Char('\n') + QString::fromUtf8(o.sql);
            else
                std::cout << "[   NOTE   ] left out of the fixture: " << db().lacks(o.needs) << std::endl;
        }
        db().execSuper(QString::fromUtf8(OtherSchema));
        db().execSuper(QStringLiteral("create schema %1; set search_path to %1; ").arg(quoteIdent(S)) + fixture);
    }

    static QString textOf(PgConnection& c, const TDdlContext& ctx, const Entry& e)
    {
        return LoadObjectDdl(c, ctx, {QString::fromUtf8(e.kind), QString::fromUtf8(e.name), QString::fromUtf8(e.table), {}});
    }

    // Runs every object's text into an empty schema of a new database and compares the two.
    // The replaying session's search path never holds the schema, so that a name the texts
    // leave unqualified fails there; schemaOnReadersPath puts it on the path of the session
    // that reads the texts, where the server would leave its names unqualified.
    void replay(const TDdlOptions& options, const QString& target, bool splitAtEmptyLines,
                bool schemaOnReadersPath = false)
    {
        PgConnection source = db().connectSuper();
        if (schemaOnReadersPath)
            source.exec(QStringLiteral("set search_path to %1, aux, public").arg(quoteIdent(S)));
        const QString readersPath = source.query(QStringLiteral("show search_path")).value(0, 0);
        const TDdlContext ctx(S, options);
        ScratchDatabase scratch(QStringLiteral("_replay"));
        PgConnection c = scratch.connect();
        c.exec(QString::fromUtf8(OtherSchema));
        c.exec(QStringLiteral("create schema %1").arg(quoteIdent(target)));
        // Routine bodies are the user's own text, which no path-free reading qualifies: they
        // are checked when run, as in a dump.
        c.exec(QStringLiteral("set search_path to public; set check_function_bodies = false"));
        const QList<Entry> objects = objectsHere();
        QStringList texts;
        for (const Entry& e : objects) {
            const QString text = textOf(source, ctx, e);
            texts.append(text);
            ASSERT_FALSE(text.trimmed().isEmpty()) << e.kind << ' ' << e.name;
            QStringList statements;
            if (splitAtEmptyLines) {
                statements = statementsOf(text);
            } else {
                // With a delimiter the text is a script the server takes whole.
                statements.append(text);
            }
            for (const QString& statement : statements) {
                try {
                    c.exec(statement);
                } catch (const PgError& error) {
                    FAIL() << e.kind << ' ' << e.name << ": " << error.text().toStdString() << "\n--- statement:\n"
                           << statement.toStdString() << "\n--- whole text:\n" << text.toStdString();
                }
            }
        }
        // Reading the texts left the reader's own session as it was.
        EXPECT_EQ(source.query(QStringLiteral("show search_path")).value(0, 0), readersPath);
        // The copy read back through the same options names the same schema as the texts.
        PgConnection reader = scratch.connect();
        const TDdlContext copy(target, options);
        for (int i = 0; i < objects.size(); ++i)
            EXPECT_EQ(textOf(reader, copy, objects[i]), texts[i]) << objects[i].kind << ' ' << objects[i].name;
        EXPECT_EQ(sequencePositions(source, S), sequencePositions(c, target));

        std::string noDump;
        if (db().pgDumpProgram(&noDump).isEmpty()) {
            std::cout << "[ COMPARED ] the texts read back from the copy; not pg_dump: " << noDump << std::endl;
            return;
        }
        std::cout << "[ COMPARED ] the texts read back from the copy, and pg_dump of both schemas" << std::endl;
        QString expected = dumpSchema(db().name(), S);
        QString actual = dumpSchema(scratch.name(), target);
        if (target != S) {
            // The schema's name as pg_dump writes it, quoted and in its comment lines.
            actual.replace(quoteIdent(target), quoteIdent(S));
            actual.replace(QStringLiteral("Schema: ") + target, QStringLiteral("Schema: ") + S);
            actual.replace(QStringLiteral("Name: ") + target, QStringLiteral("Name: ") + S);
        }
        EXPECT_TRUE(expected == actual) << firstDifference(expected, actual);
    }
};

} // namespace

TEST_F(DdlRoundTrip, TheObjectTableCoversEverySchemaObject)
{
    PgConnection c = db().connectSuper();
    const PgResult r = c.query(QString::fromUtf8(SchemaObjects), {{QString(), quoteIdent(S)}});
    const QStringList names = r.column();
    QSet<QString> inSchema(names.begin(), names.end());
    QSet<QString> listed;
    for (const Entry& e : Objects)
        listed.insert(QString::fromUtf8(e.kind) + QLatin1Char(' ') + QString::fromUtf8(e.name));
    EXPECT_EQ(QStringList(inSchema.subtract(listed).values()), QStringList());
}

TEST_F(DdlRoundTrip, LoadInEditorTextsRecreateTheSchema)
{
    replay(TDdlOptions(), S, true);
}

TEST_F(DdlRoundTrip, ExtractionOptionsRecreateTheSchemaUnderAnotherName)
{
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    options.schemaName = QStringLiteral("Copy Of\"It\"");
    replay(options, options.schemaName, false);
}

TEST_F(DdlRoundTrip, TextsReadWithTheSchemaOnThePathReplayWhereItIsNot)
{
    replay(TDdlOptions(), S, true, true);
}

TEST_F(DdlRoundTrip, AnOrdinaryLoginReadsTheSameTexts)
{
    db().grantUsage(S);
    PgConnection super = db().connectSuper();
    PgConnection user = db().connectUser();
    const TDdlContext ctx(S);
    for (const Entry& e : objectsHere())
        EXPECT_EQ(textOf(user, ctx, e), textOf(super, ctx, e)) << e.kind << ' ' << e.name;
}

TEST(DdlReading, UnderTheCatalogPathTheSessionStaysAsItWas)
{
    db().execSuper(QStringLiteral("create schema path_s; create table path_s.t(i int); grant all on schema path_s to public;"
                                  "grant all on path_s.t to public;"));
    const QString read = QStringLiteral("select 'path_s.t'::regclass::oid::regclass::text");
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "inside the user's open transaction" : "no transaction open");
        PgConnection c = db().connectUser();
        c.setAutoCommit(false);
        c.exec(QStringLiteral("set search_path to path_s, public"), {}, PgConnection::Mode::Raw);
        if (pending) {
            c.exec(QStringLiteral("insert into path_s.t values (1)"));
            c.exec(QStringLiteral("set local search_path to public, path_s"));
        }
        const QString path = c.query(QStringLiteral("show search_path")).value(0, 0);
        QSignalSpy started(c.events(), &PgConnectionEvents::transactionStarted);
        QSignalSpy ended(c.events(), &PgConnectionEvents::rolledBack);
        QString seen;
        WithCatalogSearchPath(c, [&] {
            seen = c.query(read).value(0, 0);
            // A failed read inside, caught by the reader, leaves the rest readable.
            EXPECT_THROW(c.query(QStringLiteral("select * from no_such_table")), PgError);
            WithCatalogSearchPath(c, [&] { EXPECT_EQ(c.query(read).value(0, 0), seen); });
        });
        EXPECT_EQ(seen, QStringLiteral("path_s.t"));
        EXPECT_EQ(c.query(QStringLiteral("show search_path")).value(0, 0), path);
        EXPECT_EQ(c.query(read).value(0, 0), QStringLiteral("t"));
        EXPECT_EQ(c.inTransaction(), pending);
        EXPECT_EQ(started.count() + ended.count(), 0) << "the reads' own transaction is nobody's business";
        // A body that fails gives the session back as well.
        EXPECT_THROW(WithCatalogSearchPath(c, [&] { c.query(QStringLiteral("select 1/0")); }), PgError);
        EXPECT_EQ(c.query(QStringLiteral("show search_path")).value(0, 0), path);
        if (pending) {
            EXPECT_EQ(c.query(QStringLiteral("select count(*) from path_s.t")).value(0, 0), QStringLiteral("1"));
            c.rollback();
        }
    }
}
