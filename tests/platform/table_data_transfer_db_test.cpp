/*
 * Exports PostgreSQL tables to each file format and to a clipboard string, loads the result into
 * an empty copy, and has the server compare copy and source. Data goes from ExportTableData
 * through a writer to a file, then through a reader and a column-to-field mapping into
 * ImportTableData; SQL scripts are replayed with psql instead. The superuser creates tables and
 * grants rights, while the transfers run as an ordinary role, so each new table needs its own
 * grant. Each suite creates its source table once and its tests share it unchanged, writing to
 * copies with names of their own. Other tests cover the failure side: refused rights, a bad record
 * late in a large import, and a session ended in the middle of an export.
 */
#include "platform/export/TableDataReader.h"
#include "platform/export/TableDataTransfer.h"
#include "platform/export/TableDataWriter.h"
#include "platform/export/XmlDataWriter.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Runs a script file with psql as the superuser, stopping at the first error.
void replayScript(const QString& file)
{
    // The script runs in a psql session of its own, which inherits none of the settings made on a
    // test's connection. Its literals must therefore mean the same under the server's defaults.
    const PgTestServer& s = PgTestServer::get();
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes in through the environment because psql takes none on its command line and
    // would otherwise prompt for it.
    env.insert(QStringLiteral("PGPASSWORD"), s.superPassword);
    psql.setProcessEnvironment(env);
    // -X keeps a local psqlrc from changing the run. Without ON_ERROR_STOP psql carries on after a
    // failed statement and still exits with 0, so the exit code check below would prove nothing.
    psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                        QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port),
                                        QStringLiteral("-U"), s.superUser, QStringLiteral("-d"), db().name(),
                                        QStringLiteral("-f"), file});
    // A failed ASSERT returns from this function alone, not from the test that called it. A caller
    // that must not go on afterwards has to ask HasFatalFailure().
    ASSERT_TRUE(psql.waitForFinished(60000));
    EXPECT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
}

// The name is held raw, with a single double quote. In SQL text the same schema is spelt
// "Sch""ema", either by hand or through qualified() and quoteIdent().
const TableName kSource{QStringLiteral("Sch\"ema"), QStringLiteral("Ta;ble")};

// A table of hostile values in a hostile name, with a public twin that must stay untouched.
class TableDataTransfer : public ::testing::Test
{
protected:
    // Runs once for the suite, before its first test. The tests rely on exactly these four rows,
    // so a changed row also changes the expected counts and text fragments below.
    static void SetUpTestSuite()
    {
        // Row 2 is NULL in every column but the key and row 3 holds empty strings, so a format
        // that confuses the two shows up as a difference. The numeric has two decimals, which is
        // why 1234.5 comes out as 1234,50 in the text tests. The closing grant covers the tables
        // that exist at this moment; tables created later in the schema need their own.
        db().execSuper(QStringLiteral(
            "create schema \"Sch\"\"ema\";"
            "create table \"Sch\"\"ema\".\"Ta;ble\"(id int primary key, n numeric(12,2), t text, d date, ts timestamptz,"
            " b boolean, f float8, by bytea, \"Odd \"\"col\"\"\" varchar(20));"
            "insert into \"Sch\"\"ema\".\"Ta;ble\" values"
            " (1, 1234.5, E'quote '' \" semi; comma, tab\\t line\\r\\nbreak', '1850-01-02', '2024-02-29 13:45:30.25+05:30', true,"
            "  0.1, '\\x00ff', 'x'),"
            " (2, null, null, null, null, null, null, null, null),"
            " (3, -0.01, '', '2024-12-31', '1899-12-31 23:59:59-03', false, -1e-300, '', ''),"
            " (4, 9999999999.99, E'ünïcødé \\\\ back \\\\N', '0044-03-15 BC', 'infinity', true, 'NaN', null, 'R$');"
            "create table public.\"Ta;ble\"(id int); insert into public.\"Ta;ble\" values (42);"
            "grant usage on schema \"Sch\"\"ema\" to public; grant select on all tables in schema \"Sch\"\"ema\" to public;"
            "grant all on public.\"Ta;ble\" to public;"));
    }

    // An empty copy of the source that the ordinary role may fill.
    static TableName emptyCopy(const QString& name, const TableName& source = kSource)
    {
        // "including all" takes over the primary key as well, so a record loaded twice is refused
        // rather than stored twice. The name must be new to the schema, since create table fails
        // on an existing one. Both arguments go into one arg() call, which fills the placeholders
        // in a single pass and leaves a percent sign inside a name alone.
        db().execSuper(QStringLiteral("create table \"Sch\"\"ema\".%1 (like %2 including all);"
                                      "grant all on \"Sch\"\"ema\".%1 to public;").arg(quoteIdent(name), source.qualified()));
        return {kSource.schema, name};
    }

    // Counts the rows found on one side but not the other, in both directions, so 0 means equal
    // contents. "except all" respects duplicates and treats NULLs as equal. One altered cell gives
    // 2: the source row is missing from the copy and the changed row is missing from the source.
    // Both tables need the same column order and column types that have an equality operator.
    static long long differences(PgConnection& c, const TableName& copy, const TableName& source = kSource)
    {
        return c.query(QStringLiteral("select count(*) from ((table %1 except all table %2) union all (table %2 except all table %1)) x")
                           .arg(source.qualified(), copy.qualified()))
            .value(0, 0)
            .toLongLong();
    }

    // Maps column i to field i, which fits formats that write every field of a record, NULLs
    // included. The names are read from the source and fit the copy too, because "like" keeps
    // them.
    static QList<ImportMapping> sameOrder(PgConnection& c, const TableName& source = kSource)
    {
        QList<ImportMapping> m;
        int i = 0;
        for (const ExportColumn& col : ReadTableColumns(c, source))
            m << ImportMapping{col.name, i++};
        return m;
    }

    // Each test gets a fixture object of its own and so an empty directory, removed with its files
    // when the object goes. File names need to differ only within one test.
    QTemporaryDir dir;
};

TEST_F(TableDataTransfer, TextAndClipboardRoundTripsKeepEveryValue)
{
    PgConnection c = db().connectUser();
    // Writer and reader must agree on the title row. With it written but not announced to the
    // reader, the column names would be taken for a record and "id" would fail as an integer.
    for (const bool titles : {false, true}) {
        SCOPED_TRACE(titles ? "title row" : "no title row");
        ExportOptions options;
        options.titleRow = titles;
        const QString file = dir.filePath(QStringLiteral("t%1.txt").arg(titles));
        auto writer = makeTableDataWriter(ExportFormat::Text, file, options);
        EXPECT_EQ(ExportTableData(c, kSource, *writer), 4);

        // The writer is still alive here, so this also checks that ExportTableData has the
        // complete file on disk when it returns.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a byte-order mark";
        // Row 1 in the default formats: semicolons between fields, a decimal comma, day before
        // month (1850-01-02 becomes 02/01/1850), and quotes around a text that holds separators or
        // line breaks, with its inner quote doubled.
        EXPECT_TRUE(bytes.contains("1;1234,50;\"quote ' \"\" semi; comma, tab\t line\r\nbreak\";02/01/1850;"));
        // Nine columns make eight semicolons: the key 2 and then eight empty fields. The empty
        // text of row 3 must still come back as empty rather than NULL, which the comparison below
        // checks.
        EXPECT_TRUE(bytes.contains("\r\n2;;;;;;;;\r\n")) << "NULL is an empty field";

        const TableName copy = emptyCopy(QStringLiteral("text copy %1").arg(titles));
        ImportOptions in;
        in.titleRow = titles;
        auto reader = makeTableDataReader(ImportFormat::Text, file, in);
        const ImportOutcome outcome = ImportTableData(c, copy, sameOrder(c), *reader, in.formats);
        EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_EQ(outcome.message, QStringLiteral("4 row(s) imported."));
        EXPECT_EQ(differences(c, copy), 0);
    }

    // The writer fills this string through the pointer it is given, so the string has to outlive
    // it. The reader takes the text as a value in place of a file name.
    QString clipboard;
    auto writer = makeTableDataWriter(ExportFormat::Clipboard, QString(), ExportOptions(), &clipboard);
    ExportTableData(c, kSource, *writer);
    EXPECT_TRUE(clipboard.contains(QStringLiteral("1\t1234,50\t")));
    const TableName copy = emptyCopy(QStringLiteral("clipboard copy"));
    auto reader = makeTableDataReader(ImportFormat::Clipboard, QString(), ImportOptions(), clipboard);
    EXPECT_TRUE(ImportTableData(c, copy, sameOrder(c), *reader, DataFormats()).ok);
    EXPECT_EQ(differences(c, copy), 0);
    // The twin in public has the same table name. If a statement lost the schema, it would reach
    // this table and the single 42 would change.
    EXPECT_EQ(c.query(QStringLiteral("select id from public.\"Ta;ble\"")).column(0), QStringList{QStringLiteral("42")});
}

// The XML writer leaves a NULL out of its record, so the first record need not name every field:
// a column that is NULL there must still be mapped, and its later values loaded.
TEST_F(TableDataTransfer, XmlRoundTripKeepsTheFieldsTheFirstRecordLeavesOut)
{
    // Row 1 has a value in id alone, t and n first appear in row 2 and the last column in row 3. A
    // reader that took its field list from the first record would know one field out of four. The
    // table is newer than the suite's grant, hence the grant of its own.
    db().execSuper(QStringLiteral("create table \"Sch\"\"ema\".sparse (id int, t text, n numeric(12,2), \"Odd \"\"col\"\"\" text);"
                                  "insert into \"Sch\"\"ema\".sparse values (1, null, null, null), (2, 'late', 2.5, null),"
                                  " (3, '', null, 'last');"
                                  "grant select on \"Sch\"\"ema\".sparse to public;"));
    PgConnection c = db().connectUser();
    for (const TableName& source : {kSource, TableName{kSource.schema, QStringLiteral("sparse")}}) {
        SCOPED_TRACE(source.table.toStdString());
        const QString file = dir.filePath(source.table + QStringLiteral(".xml"));
        auto writer = makeTableDataWriter(ExportFormat::Xml, file, ExportOptions());
        const long long rows = ExportTableData(c, source, *writer);

        const TableName copy = emptyCopy(QStringLiteral("xml copy of ") + source.table, source);
        // This reader is opened just to learn the field names. The import gets a fresh one, so
        // that it starts from the beginning of the file.
        auto reader = makeTableDataReader(ImportFormat::Xml, file, ImportOptions());
        const QStringList fields = reader->open();
        const QList<ExportColumn> columns = ReadTableColumns(c, source);
        const QStringList elements = xmlElementNames(columns); // "Odd \"col\"" is no element name
        QList<ImportMapping> mapping;
        // Element names are matched to columns by index, then looked up among the reader's fields.
        // indexOf gives -1 for a name that is absent, so the expectation before it names the
        // missing element instead of leaving a puzzling import result.
        for (int i = 0; i < columns.size(); ++i) {
            EXPECT_TRUE(fields.contains(elements.at(i))) << elements.at(i).toStdString();
            mapping << ImportMapping{columns.at(i).name, int(fields.indexOf(elements.at(i)))};
        }
        auto again = makeTableDataReader(ImportFormat::Xml, file, ImportOptions());
        const ImportOutcome outcome = ImportTableData(c, copy, mapping, *again, ImportOptions().formats);
        EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
        // The expected count is the one the export returned, so the same check serves the four
        // rows of one table and the three of the other.
        EXPECT_EQ(outcome.message, QStringLiteral("%1 row(s) imported.").arg(rows));
        EXPECT_EQ(differences(c, copy, source), 0);
    }
}

TEST_F(TableDataTransfer, SqlExportReplaysToTheSameRows)
{
    PgConnection c = db().connectUser();
    // Settings that break careless literals: a session in another date order.
    c.query(QStringLiteral("select set_config('DateStyle', 'SQL, DMY', false)"));
    const TableName copy = emptyCopy(QStringLiteral("sql copy"));
    ExportOptions options;
    // The script inserts into the table named here, not into the one exported, so replaying it
    // fills the copy and leaves the source alone.
    options.schema = copy.schema;
    options.table = copy.table;
    const QString file = dir.filePath(QStringLiteral("out.sql"));
    auto writer = makeTableDataWriter(ExportFormat::Sql, file, options);
    EXPECT_EQ(ExportTableData(c, kSource, *writer), 4);
    // The false given to set_config makes the setting last for the session rather than the
    // transaction. An export that switches DateStyle for its own literals has to restore it, or
    // later queries on this connection would read and print dates differently.
    EXPECT_EQ(c.query(QStringLiteral("select current_setting('DateStyle')")).value(0, 0), QStringLiteral("SQL, DMY"))
        << "the user's setting is put back";

    replayScript(file);
    EXPECT_EQ(differences(c, copy), 0);
}

TEST_F(TableDataTransfer, AnImportThatFailsLoadsNothingAndKeepsPendingWork)
{
    // The file has 600000 records of about 19 bytes, some 11 MB, and its one bad date, 31
    // February, is at record 500000. By then a large part of the data has been processed, so
    // loading nothing means real work has to be undone.
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 1; i <= 600000; ++i) {
            chunk += QByteArray::number(i) + (i == 500000 ? ";31/02/2024\r\n" : ";01/02/2024\r\n");
            // Flushes whenever the buffer passes 1 MiB; the write after the loop adds what is
            // left. The block around it closes the file before a reader opens it.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    db().execSuper(QStringLiteral("create table public.imp(id int primary key, d date); grant all on public.imp to public;"));
    const TableName target{QStringLiteral("public"), QStringLiteral("imp")};
    const QList<ImportMapping> mapping = {{QStringLiteral("id"), 0}, {QStringLiteral("d"), 1}};

    // Both passes run the same steps. What differs is whether the row with key 0 is committed or
    // still pending when the imports fail.
    for (const bool autoCommit : {false, true}) {
        SCOPED_TRACE(autoCommit ? "auto-commit" : "pending transaction");
        // Truncate needs an exclusive lock on the table, so no transaction that touched it may
        // still be open. The connection of the previous pass, with its pending rows, has gone out
        // of scope by now.
        db().execSuper(QStringLiteral("truncate public.imp"));
        PgConnection c = db().connectUser();
        c.setAutoCommit(autoCommit);
        // This row stands for the user's earlier work. Without auto-commit it leaves a transaction
        // open that the failing import must neither commit nor roll back.
        c.exec(QStringLiteral("insert into public.imp values (0, null)"));
        auto reader = makeTableDataReader(ImportFormat::Text, file, ImportOptions());
        const ImportOutcome bad = ImportTableData(c, target, mapping, *reader, DataFormats());
        EXPECT_FALSE(bad.ok);
        // Records count from 1 and there is no title row, so the loop value 500000 is also the
        // record number. The message goes on with the column, d, and then the reason.
        EXPECT_TRUE(bad.message.startsWith(QStringLiteral("No row was imported: record 500000: d: "))) << bad.message.toStdString();
        EXPECT_EQ(c.inTransaction(), !autoCommit);
        PgConnection other = db().connectSuper();
        // A second session sees committed rows alone: 1 with auto-commit and 0 while the insert is
        // pending. The importing session sees its own row in both cases, which shows that the
        // failed import removed nothing but its own rows.
        EXPECT_EQ(other.query(QStringLiteral("select count(*) from public.imp")).value(0, 0), autoCommit ? "1" : "0");
        EXPECT_EQ(c.query(QStringLiteral("select count(*) from public.imp")).value(0, 0), QStringLiteral("1"));

        // The server's own refusal names its record too: a duplicate key at record 3.
        QFile dup(dir.filePath(QStringLiteral("dup.txt")));
        ASSERT_TRUE(dup.open(QIODevice::WriteOnly));
        // Records 5 and 6 are valid, 6 with an empty date that loads as NULL. The third clashes
        // with the key 0 inserted above, so the refusal comes from the primary key and not from
        // reading the file.
        dup.write("5;01/01/2000\r\n6;\r\n0;01/01/2000\r\n");
        dup.close();
        auto dupReader = makeTableDataReader(ImportFormat::Text, dup.fileName(), ImportOptions());
        const ImportOutcome refused = ImportTableData(c, target, mapping, *dupReader, DataFormats());
        EXPECT_TRUE(refused.message.startsWith(QStringLiteral("No row was imported: record 3: duplicate key")))
            << refused.message.toStdString();

        auto goodReader = makeTableDataReader(ImportFormat::Text, dup.fileName(), ImportOptions());
        // Mapping id alone leaves d out of the import, but the same key 0 still blocks it.
        const ImportOutcome good = ImportTableData(c, target, {{QStringLiteral("id"), 0}}, *goodReader, DataFormats());
        EXPECT_FALSE(good.ok) << "0 is taken";
        // Frees key 0 for the last import. With auto-commit the row is committed and this delete
        // removes it; otherwise the superuser's session cannot see it, the delete matches nothing,
        // and the rollback below discards it.
        db().execSuper(QStringLiteral("delete from public.imp where id = 0"));
        if (!autoCommit)
            c.rollback();
        auto again = makeTableDataReader(ImportFormat::Text, dup.fileName(), ImportOptions());
        const ImportOutcome ok = ImportTableData(c, target, mapping, *again, DataFormats());
        EXPECT_EQ(ok.message, QStringLiteral("3 row(s) imported."));
        EXPECT_EQ(c.inTransaction(), !autoCommit) << "the rows stay pending without auto-commit";
        // The other session sees the three rows at once with auto-commit and none of them while
        // they are pending.
        EXPECT_EQ(other.query(QStringLiteral("select count(*) from public.imp")).value(0, 0), autoCommit ? "3" : "0");
    }
}

TEST_F(TableDataTransfer, RefusalsComeWithTheServersMessage)
{
    db().execSuper(QStringLiteral("create table public.secret(id int); revoke all on public.secret from public;"
                                  "create table public.readonly(id int); grant select on public.readonly to public;"));
    PgConnection c = db().connectUser();
    QString clipboard;
    auto writer = makeTableDataWriter(ExportFormat::Clipboard, QString(), ExportOptions(), &clipboard);
    try {
        // ExportTableData reports a server error by throwing PgError, whereas ImportTableData
        // returns it in its outcome. A caller has to handle the two differently.
        ExportTableData(c, {QStringLiteral("public"), QStringLiteral("secret")}, *writer);
        ADD_FAILURE() << "exported a table without the right to read it";
    } catch (const PgError& e) {
        // 42501 is PostgreSQL's code for insufficient privilege. Unlike the message text it does
        // not depend on the server's language.
        EXPECT_EQ(e.sqlState, QStringLiteral("42501"));
    }
    auto reader = makeTableDataReader(ImportFormat::Clipboard, QString(), ImportOptions(), QStringLiteral("1\n"));
    const ImportOutcome o = ImportTableData(c, {QStringLiteral("public"), QStringLiteral("readonly")},
                                            {{QStringLiteral("id"), 0}}, *reader, DataFormats());
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains(QStringLiteral("permission denied"))) << o.message.toStdString();
    // Names are listed raw, without SQL quoting, and the schema is passed raw as well.
    EXPECT_TRUE(ListTransferTables(c, QStringLiteral("Sch\"ema")).contains(QStringLiteral("Ta;ble")));
}

// The server ends the session in the middle of a long export: what was written is no export of
// the table, so it goes, and the message says in words what happened to the file.
TEST_F(TableDataTransfer, AnExportTheServerCutsShortLeavesNoFileThatPassesForTheTable)
{
    // A million rows of more than 40 characters keep the export running long enough for another
    // session to catch it halfway.
    db().execSuper(QStringLiteral("create table public.million as select g as id, repeat('x', 40) || g as label"
                                  " from generate_series(1, 1000000) g; grant select on public.million to public;"));
    const PgTestServer& s = PgTestServer::get();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.superPassword);
    // Bounds the waiting loop: if the COPY never shows up, the server cancels the block after 60
    // seconds, psql exits with an error and the exit code check below fails, instead of a hang.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c statement_timeout=60000"));
    // Another session waits for the export's COPY to have started and ends its backend.
    const QString kill = QStringLiteral(
        "do $$ begin loop perform pg_sleep(0.05) from pg_stat_activity where pid = %1 and state = 'active'"
        " and query like 'copy (select * from %million%'; exit when found; perform pg_sleep(0.005);"
        // A transaction keeps the activity it read first: without this the loop never sees the COPY.
        " perform pg_stat_clear_snapshot(); end loop;"
        " perform pg_terminate_backend(%1); end $$");
    const TableName million{QStringLiteral("public"), QStringLiteral("million")};

    // Each pass needs a new connection, because the killer ends the backend of the one it used.
    for (const ExportFormat format : {ExportFormat::Text, ExportFormat::Xlsx, ExportFormat::Clipboard}) {
        SCOPED_TRACE(exportFormatName(format).toStdString());
        PgConnection c = db().connectUser();
        QProcess killer;
        killer.setProcessEnvironment(env);
        // arg() puts the backend's pid in both places marked %1 and leaves %million% alone, as no
        // digit follows its percent signs. The first pg_sleep runs only for a matching row, so it
        // both sets "found" and gives the COPY another 50 ms before the backend is terminated.
        killer.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), s.host,
                                              QStringLiteral("-p"), QString::number(s.port), QStringLiteral("-U"), s.superUser,
                                              QStringLiteral("-d"), db().name(), QStringLiteral("-c"), kill.arg(c.backendPid())});
        ASSERT_TRUE(killer.waitForStarted());
        // The export starts once the killer watches: a slow psql start would miss a quick export.
        PgConnection watch = db().connectSuper();
        QElapsedTimer waited;
        waited.start();
        // The pattern is the beginning of the killer's own statement, so a change to the start of
        // that text has to be made here too.
        while (watch.query(QStringLiteral("select count(*) from pg_stat_activity where pid <> pg_backend_pid()"
                                          " and query like 'do $$ begin loop perform pg_sleep(0.05)%'"))
                   .value(0, 0) == QLatin1String("0")) {
            ASSERT_LT(waited.elapsed(), 30000) << killer.readAllStandardError().toStdString();
            QThread::msleep(10);
        }
        const QString file = format == ExportFormat::Clipboard ? QString() : dir.filePath(QStringLiteral("million.") + exportFormatSuffix(format));
        QString clipboard;
        // Unlike ExportTableData this call catches the failure and returns it as an outcome, with
        // the fate of the file or clipboard at the end of the message.
        const ExportOutcome o = ExportTableToFile(c, million, format, file, ExportOptions(), &clipboard);
        // The export's own waits may have seen the killer end already.
        if (killer.state() != QProcess::NotRunning) {
            // waitForFinished() returns false for a process that has already ended, so asserting
            // it without the state check would fail a good run.
            ASSERT_TRUE(killer.waitForFinished(60000));
        }
        // An exit code of 0 shows that the block left its loop and went on to the termination, so
        // the error examined next is the intended one.
        EXPECT_EQ(killer.exitCode(), 0) << killer.readAllStandardError().toStdString();
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.startsWith(QStringLiteral("The export did not finish"))) << o.message.toStdString();
        // The wording depends on what arrives first: the server's notice that it is terminating
        // the connection, or the client library's finding that the connection was closed.
        EXPECT_TRUE(o.message.contains(QStringLiteral("terminat")) || o.message.contains(QStringLiteral("closed the connection")))
            << "and the reason: " << o.message.toStdString();
        if (format == ExportFormat::Clipboard) {
            EXPECT_TRUE(clipboard.isEmpty());
            EXPECT_TRUE(o.message.endsWith(QStringLiteral("Nothing was copied to the clipboard."))) << o.message.toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(file)) << "the incomplete file is gone";
            EXPECT_TRUE(o.message.endsWith(QStringLiteral("The incomplete file %1 was deleted.").arg(file))) << o.message.toStdString();
        }
    }

    // A file the export never began to write is not the export's to delete.
    const QString theirs = dir.filePath(QStringLiteral("theirs.txt"));
    {
        QFile f(theirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    PgConnection c = db().connectUser();
    // The table lookup fails before anything is written, so the existing file must keep its
    // contents byte for byte. Deleting the target after every failure would destroy it.
    const ExportOutcome o = ExportTableToFile(c, {QStringLiteral("public"), QStringLiteral("no such table")}, ExportFormat::Text,
                                              theirs, ExportOptions());
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains(QStringLiteral("does not exist"))) << o.message.toStdString();
    QFile f(theirs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));

    // The same file is now replaced by a full export, over the connection that has just seen an
    // error. The row count also shows that the million rows themselves are intact.
    const ExportOutcome done = ExportTableToFile(c, million, ExportFormat::Text, theirs, ExportOptions());
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.message, QStringLiteral("1000000 row(s) exported."));
}

// The hard values: every type spelt at its edges, in a table and columns whose names carry
// quotes, blanks and semicolons, two of them alike in their first ten characters.
const TableName kHard{QStringLiteral("Sch\"ema"), QStringLiteral(" Hard; \"values\" ")};

// One column of the source and the rows in which a format is expected to change it.
struct Loss
{
    // Written without the blanks at its ends, because the test trims the real name before
    // comparing: " t ext; "q" " is declared as "t ext; "q"".
    const char* column;
    QList<int> ids; // the rows whose value the format cannot keep
};

// One test case: a format to write, the way to load it back, and the exact losses. The cases below
// fill it by position, so the order of the fields matters.
struct Fidelity
{
    ExportFormat out;
    ImportFormat in; // Sql: replayed by psql instead
    // Passed to the reader alone. The export keeps its default options, so this must state what
    // the writer does by itself.
    bool titles;     // the writer puts the names in a first row
    // Checked in both directions: a difference not listed fails the test, and so does a listed
    // cell that comes back intact.
    QList<Loss> losses;
    // When set, the script goes through psql and the import format is not looked at.
    bool replay = false;
};

// GoogleTest finds this overload through the namespace of Fidelity. Without it a failing case
// would be described by the raw bytes of the struct.
void PrintTo(const Fidelity& f, std::ostream* os) { *os << exportFormatName(f.out).toStdString(); }

class HardValues : public ::testing::TestWithParam<Fidelity>
{
protected:
    static void SetUpTestSuite()
    {
        // "if not exists" lets this suite run alone or after the one that creates the same schema.
        // In rows 1 and 3, 02:30+02 and 02:30+01 on 2024-10-27 both read 02:30 in Berlin, where
        // that hour occurs twice, so a local time without an offset would merge them.
        // 9223372036854775807 and the long numerics do not fit a double, and 0.30000000000000004
        // needs 17 digits.
        db().execSuper(QStringLiteral(
            "create schema if not exists \"Sch\"\"ema\";"
            "create table \"Sch\"\"ema\".\" Hard; \"\"values\"\" \"(id int primary key, \" t ext; \"\"q\"\" \" text,"
            " \"long column one\" numeric(30,10), \"long column two\" bigint, i2 smallint, f8 float8, d date,"
            " ts timestamptz, tsn timestamp, tm time, ttz timetz, iv interval, b boolean, by bytea, arr int[], j json, m money);"
            "insert into \"Sch\"\"ema\".\" Hard; \"\"values\"\" \" values"
            " (1, E'quote '' \" semi; comma, tab\\t line\\r\\nbreak', 1234.5, 9223372036854775807, 7, 0.1, '2024-02-29',"
            "  '2024-10-27 02:30:00+02', '2024-02-29 13:45:30.25', '13:45:30.5', '13:45:30+05:30',"
            "  '1 year 2 mons 3 days 04:05:06.789', true, '\\x00ff', '{1,NULL,3}', '{\"a\": [1, \"x\\\"y\"]}', 1234.56),"
            " (2, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null),"
            " (3, '', -0.0000000001, -9223372036854775808, -32768, '-0', '4713-11-24 BC', '2024-10-27 02:30:00+01',"
            "  '0044-03-15 12:00:00 BC', '24:00:00', '23:59:59.999999-12', '-1 days +02:03:04', false, '', '{}', '[]', -0.01),"
            " (4, E'lone\\rCR \\U0001F600 \\U0001D11E  two  spaces ', 12345678901234567890.0123456789, 1000000000000000,"
            "  32767, 0.30000000000000004, '12345-06-07', '1850-01-02 10:00:00+00', 'infinity', '00:00:00', '12:00:00+00',"
            "  '00:00:00', true, '\\x5c00', '{-1,0}', '\"\\u00e9\"', 0),"
            " (5, E'NULL R$ 1,5; \"x\" \\\\N', 0.5, 0, 0, 'Infinity', '-infinity', 'infinity', '1900-01-01 00:00:00',"
            "  '00:00:00.000001', '00:00:00+00', '1 mon', false, '\\x0a0d09', '{1}', 'null', 1000000),"
            " (6, 'NULL', null, -1, 1, '-Infinity', '2000-01-01', '2024-03-31 02:30:00+00', null, null, null, null, null,"
            "  null, null, null, null),"
            // The largest value of its numeric: a double rounds it to 10^20, past the column's precision.
            " (7, null, 99999999999999999999.9999999999, null, null, null, null, null, null, null, null, null, null,"
            "  null, null, null, null);"
            // The trimmed twin, which no export or import may touch.
            "create table \"Sch\"\"ema\".\"Hard; \"\"values\"\"\"(id int); insert into \"Sch\"\"ema\".\"Hard; \"\"values\"\"\" values (42);"
            "grant usage on schema \"Sch\"\"ema\" to public; grant select on all tables in schema \"Sch\"\"ema\" to public;"));
    }
    // Loads the exported file into copy through the format's reader.
    static void importInto(PgConnection& in, const TableName& copy, const Fidelity& fc, const QString& file,
                           const QString& clipboard)
    {
        ImportOptions inOptions;
        inOptions.titleRow = fc.titles;
        // Fields are taken by position, so it does not matter if a format shortens or alters the
        // column names. XML replaces these positions below.
        const QList<ExportColumn> columns = ReadTableColumns(in, kHard);
        QList<ImportMapping> mapping;
        for (int i = 0; i < columns.size(); ++i)
            mapping << ImportMapping{columns.at(i).name, i};
        if (fc.in == ImportFormat::Xml) {
            // A record leaves its NULLs out: the fields go by their element names.
            auto names = makeTableDataReader(fc.in, file, inOptions, clipboard);
            const QStringList fields = names->open();
            const QStringList elements = xmlElementNames(columns);
            for (int i = 0; i < columns.size(); ++i)
                mapping[i].field = int(fields.indexOf(elements.at(i)));
        }
        auto reader = makeTableDataReader(fc.in, file, inOptions, clipboard);
        const ImportOutcome o = ImportTableData(in, copy, mapping, *reader, inOptions.formats);
        // A failure here leaves this helper only; the test looks for it with HasFatalFailure()
        // before it compares.
        ASSERT_TRUE(o.ok) << o.message.toStdString();
        EXPECT_EQ(o.rows, 7);
    }
    QTemporaryDir dir;
};

// Exported in one time zone and imported in another: each column of each row compared with the
// source, and only the declared losses of the format may differ.
TEST_P(HardValues, ComeBackInAnotherTimeZoneButForWhatTheFormatCannotHold)
{
    const Fidelity& fc = GetParam();
    const QString name = exportFormatName(fc.out);
    PgConnection out = db().connectUser();
    // Source and copy sessions are hours apart: Berlin is at +01 in winter and São Paulo at -03. A
    // timestamptz written as local time without its zone would come back four hours off.
    out.query(QStringLiteral("select set_config('TimeZone', 'Europe/Berlin', false)"));
    const QString file = dir.filePath(QStringLiteral("hard.") + exportFormatSuffix(fc.out));
    QString clipboard;
    const TableName copy{kHard.schema, QStringLiteral(" Hard; \"values\" %1").arg(name)};
    // The name includes the format, so the cases do not collide in the shared database. Plain
    // "like" copies the columns and their types without the primary key.
    db().execSuper(QStringLiteral("create table %1 (like %2); grant all on %1 to public;").arg(copy.qualified(), kHard.qualified()));
    // The target names serve the SQL script, which must insert into the copy.
    ExportOptions options;
    options.schema = copy.schema;
    options.table = copy.table;
    auto writer = makeTableDataWriter(fc.out, file, options, &clipboard);
    ASSERT_EQ(ExportTableData(out, kHard, *writer), 7);

    PgConnection in = db().connectUser();
    in.query(QStringLiteral("select set_config('TimeZone', 'America/Sao_Paulo', false)"));
    if (fc.replay)
        replayScript(file);
    else
        importInto(in, copy, fc, file, clipboard);
    // Without this stop a failed load would be reported again as a difference in nearly every
    // cell.
    if (HasFatalFailure())
        return;

    QSet<QString> differing, declared;
    QMap<QString, QString> values; // what each differing cell holds in the source and the copy
    for (const ExportColumn& c : ReadTableColumns(in, kHard)) {
        // Comparing as text copes with json, which has no equality operator, and tells -0 from 0,
        // which are equal as numbers. Both sides are printed by one session, so its time zone
        // cannot cause a difference. "is distinct from" separates NULL from empty text, and the
        // left join shows a lost row as NULLs. The coalesce serves the failure message alone.
        const PgResult r = in.query(QStringLiteral("select s.id, coalesce(s.%3::text, 'NULL'), coalesce(c.%3::text, 'NULL')"
                                                   " from %1 s left join %2 c on c.id = s.id"
                                                   " where s.%3::text is distinct from c.%3::text order by s.id")
                                        .arg(kHard.qualified(), copy.qualified(), quoteIdent(c.name)));
        for (int row = 0; row < r.rowCount(); ++row) {
            // A cell is identified by trimmed column name and row, for example "tm@5", the same
            // form the declared losses are turned into below.
            const QString key = c.name.trimmed() + QLatin1Char('@') + r.value(row, 0);
            differing << key;
            values.insert(key, QStringLiteral("[%1] became [%2]").arg(r.value(row, 1), r.value(row, 2)));
        }
    }
    for (const Loss& l : fc.losses)
        for (int id : l.ids)
            declared << QString::fromUtf8(l.column) + QLatin1Char('@') + QString::number(id);
    // Two set differences split the result: changes nobody declared, and declarations that no
    // longer hold. Sets have no stable order, so both lists are sorted to keep the failure output
    // the same from run to run.
    QStringList unexpected = (differing - declared).values(), kept = (declared - differing).values();
    unexpected.sort();
    kept.sort();
    for (const QString& cell : unexpected)
        ADD_FAILURE() << "the format should have kept " << cell.toStdString() << ": " << values.value(cell).toStdString();
    for (const QString& cell : kept)
        ADD_FAILURE() << "a loss declared that the format no longer has: " << cell.toStdString();
    // The twin's name is the source's without its outer blanks. Had a transfer trimmed the name,
    // it would have reached this table.
    EXPECT_EQ(in.query(QStringLiteral("select id from \"Sch\"\"ema\".\"Hard; \"\"values\"\"\"")).column(0), QStringList{QStringLiteral("42")});
}

// Row 3 is the empty text, which returns as NULL from the formats that cannot tell the two apart.
// Row 4 has double blanks, a trailing blank and characters outside code page 1252; row 1 has a tab
// and a CRLF. For "tm", row 5 is one microsecond past midnight, too fine for milliseconds. The
// last argument names the cases after their formats, and GoogleTest requires such names to be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Formats, HardValues,
    ::testing::Values(Fidelity{ExportFormat::Sql, ImportFormat::Text, false, {}, true},
                      Fidelity{ExportFormat::Text, ImportFormat::Text, false, {}},
                      Fidelity{ExportFormat::Clipboard, ImportFormat::Clipboard, false, {}},
                      Fidelity{ExportFormat::Xml, ImportFormat::Xml, false, {}},
                      Fidelity{ExportFormat::Ods, ImportFormat::Ods, true, {}},
                      // An empty cell for NULL and empty text alike, white space folded, a line
                      // break read as a line feed.
                      Fidelity{ExportFormat::Html, ImportFormat::Html, true, {{"t ext; \"q\"", {1, 3, 4}}}},
                      // No NULL text; the blanks at a text's end are the field's padding.
                      Fidelity{ExportFormat::Dbase, ImportFormat::Dbase, false, {{"t ext; \"q\"", {3, 4}}}},
                      // No NULL text, code page 1252, times in milliseconds; numbers a double
                      // cannot give back go as text.
                      Fidelity{ExportFormat::Paradox, ImportFormat::Paradox, false,
                               {{"t ext; \"q\"", {3, 4}}, {"tm", {5}}}},
                      // No NULL text, padding blanks; numbers as for Paradox.
                      Fidelity{ExportFormat::Spss, ImportFormat::Spss, false, {{"t ext; \"q\"", {3, 4}}}}),
    [](const ::testing::TestParamInfo<Fidelity>& info) { return exportFormatName(info.param.out).toStdString(); });

} // namespace
