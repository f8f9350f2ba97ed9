// Argument lists of pg_dump, pg_restore and psql, the tools' environment, and how a run is judged.
#include "support/FakePrograms.h"
#include "platform/system/BusyGate.h"
#include "wizards/WizardCommands.h"
#include "wizards/WizardLog.h"
#include "wizards/WizardPrograms.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Connection data for building commands; the tests here never connect with it. The password holds
// a blank and a text that occurs nowhere else, so the tests can search the arguments for it.
PgConnectionParams server(const QString& database)
{
    PgConnectionParams p;
    p.host = QStringLiteral("db.example");
    p.port = 5433;
    p.user = QStringLiteral("ana");
    p.password = QStringLiteral("s3cret pass");
    p.database = database;
    return p;
}

// The part that pg_dump, pg_restore and psql share, matching server(). With --no-password a tool
// fails instead of waiting at a prompt; the password itself travels in the environment.
const QStringList kConnection = {"--host=db.example", "--port=5433", "--username=ana", "--no-password"};

// Turns a list into one text, so that a failed comparison prints both command lines in full.
QString joined(const QStringList& l) { return l.join(QStringLiteral(" | ")); }

} // namespace

TEST(DumpArguments, BuildsTheCommandLineOfEveryChoice)
{
    struct Case
    {
        const char* name;
        BackupJob job;
        QStringList expected;
    };
    // The base job. The next ones copy it and change only what their case is about, so unchanged
    // arguments such as --superuser and --dbname recur in the expected lists.
    BackupJob whole;
    whole.server = server(QStringLiteral("sales"));
    whole.encoding = QStringLiteral("SQL_ASCII");
    whole.outputFile = QStringLiteral("/b/sales.tar");
    whole.dumpMajor = 15;

    // The file name is given in double quotes and the encoding with blanks around it; both are
    // expected without them on the command line. This job also gets no --create, unlike the whole
    // database.
    BackupJob plainSchemas = whole;
    plainSchemas.plainText = true;
    plainSchemas.outputFile = QStringLiteral("\"/b/sales.sql\"");
    // pg_dump reads --schema as a pattern: it folds unquoted letters to lower case and gives *, ?
    // and the dot a meaning. Within double quotes the name is matched exactly, and a quote inside
    // it is doubled, so we"ird becomes "we""ird".
    plainSchemas.schemas = {QStringLiteral("Sales"), QStringLiteral("a*b.c?"), QStringLiteral("we\"ird")};
    plainSchemas.encoding = QStringLiteral("  UTF8 ");

    BackupJob options = whole;
    options.options = {"--data-only", "--blobs", "--inserts", "--column-inserts", "--no-privileges",
                       "--disable-dollar-quoting", "--disable-triggers", "--use-set-session-authorization",
                       "--no-tablespaces", "--no-unlogged-table-data"};
    // From version 16 on --blobs is passed as --large-objects, and an option chosen twice appears
    // once. The job before, with version 15, keeps --blobs.
    BackupJob options16 = options;
    options16.dumpMajor = 16;
    options16.options = {"--blobs", "--blobs"};

    // Only the database, the file and the version are set, so the arguments for host, port, user
    // and encoding must be left out rather than passed empty. pg_dump takes a --dbname value with
    // an equals sign for a connection string, so the name is wrapped as dbname='...', with a
    // backslash before each quote and backslash in it.
    BackupJob bare;
    bare.server.database = QStringLiteral("odd=name 'x'\\y");
    bare.outputFile = QStringLiteral("out.tar");
    bare.dumpMajor = 15;

    const QList<Case> cases = {
        {"whole database as tar", whole,
         QStringList{"--verbose", "--create", "--superuser=ana", "--encoding=SQL_ASCII", "--format=t",
                     "--file=/b/sales.tar"}
             + kConnection + QStringList{"--dbname=dbname='sales'"}},
        {"plain script of exact schemas", plainSchemas,
         QStringList{"--verbose", "--superuser=ana", "--encoding=UTF8", "--schema=\"Sales\"",
                     "--schema=\"a*b.c?\"", "--schema=\"we\"\"ird\"", "--format=p", "--file=/b/sales.sql"}
             + kConnection + QStringList{"--dbname=dbname='sales'"}},
        {"every option", options,
         QStringList{"--verbose", "--create", "--data-only", "--blobs", "--inserts", "--column-inserts",
                     "--no-privileges", "--disable-dollar-quoting", "--disable-triggers",
                     "--use-set-session-authorization", "--no-tablespaces", "--no-unlogged-table-data",
                     "--superuser=ana", "--encoding=SQL_ASCII", "--format=t", "--file=/b/sales.tar"}
             + kConnection + QStringList{"--dbname=dbname='sales'"}},
        {"blobs under their new name from 16", options16,
         QStringList{"--verbose", "--create", "--large-objects", "--superuser=ana", "--encoding=SQL_ASCII",
                     "--format=t", "--file=/b/sales.tar"}
             + kConnection + QStringList{"--dbname=dbname='sales'"}},
        {"no host, port, user or encoding", bare,
         {"--verbose", "--create", "--format=t", "--file=out.tar", "--no-password",
          "--dbname=dbname='odd=name \\'x\\'\\\\y'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList args = dumpArguments(c.job);
        EXPECT_EQ(joined(args), joined(c.expected));
        // Other users of a machine can often read the command line of a running program, so no
        // argument may hold the password.
        for (const QString& a : args) {
            EXPECT_FALSE(a.contains(QLatin1String("s3cret"))) << "password on the command line";
            EXPECT_FALSE(a.contains(QLatin1String("ignore-version")));
        }
    }
}

TEST(RestoreArguments, GoIntoTheChosenDatabaseOnly)
{
    struct Case
    {
        const char* name;
        QStringList options;
        QStringList restore; // pg_restore, before the connection
        QStringList psql;    // psql, before --file
    };
    // With --if-exists, dropping an object that is not there is no error for --clean. psql has no
    // --exit-on-error; its counterpart is the variable ON_ERROR_STOP, without which psql goes on
    // after a failed statement. The option --no-psqlrc keeps a user's startup file from changing
    // the run.
    const QList<Case> cases = {
        {"no options", {}, {"--verbose"}, {"--no-psqlrc"}},
        {"clean tolerates missing objects", {"--clean"}, {"--verbose", "--clean", "--if-exists"}, {"--no-psqlrc"}},
        {"exit on error", {"--exit-on-error"}, {"--verbose", "--exit-on-error"},
         {"--no-psqlrc", "--set=ON_ERROR_STOP=1"}},
        {"archive options mean nothing to psql",
         {"--data-only", "--schema-only", "--disable-triggers", "--use-set-session-authorization",
          "--no-data-for-failed-tables", "--no-tablespaces"},
         {"--verbose", "--data-only", "--schema-only", "--disable-triggers", "--use-set-session-authorization",
          "--no-data-for-failed-tables", "--no-tablespaces"},
         {"--no-psqlrc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreJob job;
        // A database name with a capital and a blank has to reach both tools unchanged, as one
        // argument.
        job.server = server(QStringLiteral("Sales Copy"));
        job.sourceFile = QStringLiteral("/b/sales.tar");
        job.options = c.options;
        const QString db = QStringLiteral("--dbname=dbname='Sales Copy'");
        // pg_restore takes the dump as its last, positional argument, while psql gets it through
        // --file ahead of the connection.
        EXPECT_EQ(joined(restoreArguments(job)), joined(c.restore + kConnection + QStringList{db, "/b/sales.tar"}));
        EXPECT_EQ(joined(psqlArguments(job)),
                  joined(c.psql + QStringList{"--file=/b/sales.tar"} + kConnection + QStringList{db}));
        for (const QString& a : restoreArguments(job) + psqlArguments(job)) {
            // With --create pg_restore would create the database named in the archive and restore
            // into that one, not into the database chosen in the job.
            EXPECT_NE(a, QLatin1String("--create"));
            EXPECT_FALSE(a.contains(QLatin1String("s3cret")));
        }
    }
}

TEST(ToolEnvironment, CarriesThePasswordAndTheTimeout)
{
    // An environment made up for the test, so the result does not depend on the variables of the
    // test process.
    QProcessEnvironment base;
    base.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("inherited"));
    base.insert(QStringLiteral("HOME"), QStringLiteral("/home/x"));

    PgConnectionParams p = server(QStringLiteral("sales"));
    QProcessEnvironment env = toolEnvironment(base, p);
    // The job's password replaces the inherited one, and variables that have nothing to do with
    // the connection pass through. libpq, which the tools are built on, reads both PG variables
    // itself.
    EXPECT_EQ(env.value(QStringLiteral("PGPASSWORD")), QStringLiteral("s3cret pass"));
    EXPECT_EQ(env.value(QStringLiteral("PGCONNECT_TIMEOUT")), QStringLiteral("15"));
    EXPECT_EQ(env.value(QStringLiteral("HOME")), QStringLiteral("/home/x"));

    // Without a password the wizard's own connection used the inherited one: so does the tool.
    p.password.clear();
    env = toolEnvironment(base, p);
    EXPECT_EQ(env.value(QStringLiteral("PGPASSWORD")), QStringLiteral("inherited"));

    // The run is judged by the tools' words: they must not be translated, whatever the locale.
    base.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    base.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    env = toolEnvironment(base, p);
    // LC_ALL would override LC_MESSAGES, and LANGUAGE would override the choice of message
    // language, so both are taken out. The value of LC_ALL moves to LANG, which keeps de_DE.UTF-8
    // for the other categories, such as the character encoding.
    EXPECT_EQ(env.value(QStringLiteral("LC_MESSAGES")), QStringLiteral("C"));
    EXPECT_FALSE(env.contains(QStringLiteral("LC_ALL")));
    EXPECT_FALSE(env.contains(QStringLiteral("LANGUAGE")));
    EXPECT_EQ(env.value(QStringLiteral("LANG")), QStringLiteral("de_DE.UTF-8"));
}

TEST(RunVerdict, JudgesExitCodesAndErrorLines)
{
    struct Case
    {
        const char* name;
        ToolKind kind;
        ToolOutcome outcome;
        bool ok;
        const char* noteContains;
    };
    // An outcome of a program that started and ended by itself. The defaults describe a clean end,
    // so each case names only what departs from it.
    auto ended = [](int code, int errors = 0, bool ignored = false) {
        ToolOutcome o;
        o.exitCode = code;
        o.errorLines = errors;
        o.errorsIgnored = ignored;
        return o;
    };
    // No exit code is set for the two outcomes below: a program that never started or that crashed
    // has none worth reading, and the verdict must come from the flags.
    ToolOutcome notStarted;
    notStarted.started = false;
    notStarted.startError = QStringLiteral("No such file or directory");
    ToolOutcome crashed;
    crashed.crashed = true;

    // The exit code alone does not decide. psql ends with 0 although statements failed, unless
    // ON_ERROR_STOP is set, so ended(0, 2) counts as a failure with 2 skipped statements; with the
    // variable set it ends with 3 at the first error. pg_restore ends with 1 both when it stopped
    // and when it skipped objects, and only errorsIgnored tells these apart.
    const QList<Case> cases = {
        {"dump ok", ToolKind::Dump, ended(0), true, ""},
        {"dump failed", ToolKind::Dump, ended(1, 1), false, "pg_dump ended with exit code 1"},
        {"dump not started", ToolKind::Dump, notStarted, false, "pg_dump could not be started: No such file"},
        {"restore crashed", ToolKind::Restore, crashed, false, "pg_restore stopped unexpectedly"},
        {"restore ok", ToolKind::Restore, ended(0), true, ""},
        {"restore skipped errors", ToolKind::Restore, ended(1, 3, true), false, "skipped the objects that failed"},
        {"restore stopped at the error", ToolKind::Restore, ended(1, 1), false, "stopped with exit code 1"},
        {"restore refused the login", ToolKind::Restore, ended(1, 1), false, "stopped with exit code 1"},
        {"psql ok", ToolKind::Psql, ended(0), true, ""},
        {"psql went on after errors", ToolKind::Psql, ended(0, 2), false, "psql skipped 2 failed statement"},
        {"psql stopped at the error", ToolKind::Psql, ended(3, 1), false, "stopped at the first error"},
        {"psql could not connect", ToolKind::Psql, ended(2, 1), false, "psql ended with exit code 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunVerdict v = judgeRun(c.kind, c.outcome);
        EXPECT_EQ(v.ok, c.ok);
        // A successful run carries no note, so a note is there only when there is something to
        // report.
        if (c.ok)
            EXPECT_TRUE(v.note.isEmpty());
        else
            EXPECT_TRUE(v.note.contains(QLatin1String(c.noteContains))) << v.note.toStdString();
    }
}

TEST(RunVerdict, RecognisesErrorLines)
{
    // What counts is the severity word in its place, not the word "error" somewhere in the line: a
    // table named public.errors is no error. The file name in front may itself hold a colon, as in
    // a:b.sql, and the translated FEHLER is recognised too. The closing count of pg_restore is a
    // warning and has a check of its own below.
    const QList<std::pair<const char*, bool>> cases = {
        {"psql:/tmp/a.sql:12: ERROR:  relation \"t\" already exists", true},
        {"psql:/tmp/a:b.sql:12: FEHLER:  Relation \u00bbt\u00ab existiert bereits", true},
        {"psql:/tmp/a.sql:12: error: invalid command \\foo", true},
        {"pg_dump: error: connection to server failed: FATAL:  password authentication failed", true},
        {"pg_restore: error: could not execute query: ERROR:  schema \"x\" already exists", true},
        {"FATAL:  database \"x\" does not exist", true},
        {"pg_dump: dumping contents of table \"public.errors\"", false},
        {"psql:/tmp/a.sql:3: NOTICE:  table \"x\" does not exist, skipping", false},
        {"psql:/tmp/a.sql:3: WARNING:  no privileges were granted for \"t\"", false},
        {"CREATE TABLE", false},
        {"pg_restore: warning: errors ignored on restore: 2", false},
    };
    for (const auto& [line, error] : cases)
        EXPECT_EQ(isErrorLine(QString::fromUtf8(line)), error) << line;
    EXPECT_TRUE(isErrorsIgnoredLine(QStringLiteral("pg_restore: warning: errors ignored on restore: 2")));
    EXPECT_FALSE(isErrorsIgnoredLine(QStringLiteral("pg_restore: error: connection to server failed")));
}

TEST(PrepareRun, RefusesWhatCannotWork)
{
    QTemporaryDir dir;
    // A small installation of fake programs, one folder for each major version: 14 has pg_dump
    // only, 16 has pg_dump and pg_restore. psql is left out until the end of the test, so that its
    // absence can be tested first.
    const QString lib = dir.filePath(QStringLiteral("lib"));
    writeFakeProgram(lib + QStringLiteral("/14/bin/pg_dump"), "pg_dump (PostgreSQL) 14.1");
    writeFakeProgram(lib + QStringLiteral("/16/bin/pg_dump"), "pg_dump (PostgreSQL) 16.1");
    writeFakeProgram(lib + QStringLiteral("/16/bin/pg_restore"), "pg_restore (PostgreSQL) 16.1");
    const PgProgramFinder withPrograms(lib, {});
    // Points at a folder that does not exist, which stands for a machine without any of the tools.
    const PgProgramFinder none(dir.filePath(QStringLiteral("nothing")), {});

    const QString plain = dir.filePath(QStringLiteral("plain.sql"));
    const QString connecting = dir.filePath(QStringLiteral("connecting.sql"));
    for (const auto& [file, text] : {std::pair{plain, QByteArray("create table t (a int);\n")},
                                     std::pair{connecting, QByteArray("\\connect sales\ncreate table t (a int);\n")}}) {
        // The file object lives for one pass of the loop; its destructor flushes and closes it, so
        // the script is complete on disk before prepareRestore reads it.
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    const QString tar = dir.filePath(QStringLiteral("dump.tar"));
    {
        QFile f(tar);
        f.open(QIODevice::WriteOnly);
        // A tar header is a block of 512 bytes with the word "ustar" at offset 257. The block has
        // no entries and no valid checksum, yet that mark is enough here for the file to be
        // treated as an archive and not as a script.
        QByteArray head(512, '\0');
        head.replace(257, 5, "ustar");
        f.write(head);
    }

    // A job that can run as it stands. Each case changes a copy of it in one respect, so a refusal
    // can be put down to that change.
    BackupJob backup;
    backup.server = server(QStringLiteral("sales"));
    backup.outputFile = dir.filePath(QStringLiteral("sales.tar"));
    backup.logFile = dir.filePath(QStringLiteral("sales.txt"));
    backup.dumpMajor = 16;

    // One backup attempt: the change made to the job, the programs that are installed and the
    // version of the server it is to dump.
    struct BackupCase
    {
        const char* name;
        std::function<void(BackupJob&)> change;
        const PgProgramFinder* programs;
        int serverMajor;
        const char* problem; // empty: runs
        const char* program;
    };
    // pg_dump refuses a server of a newer major version than its own, so 16 may dump 15 and 14 may
    // dump 14, but 14 may not dump 15. A name made of two quotes counts as no file, and the log is
    // recognised as the dump file even when its path is written in quotes.
    const QList<BackupCase> backups = {
        {"runs the chosen version", [](BackupJob&) {}, &withPrograms, 15, "", "/16/bin/pg_dump"},
        {"same version as the server", [](BackupJob& j) { j.dumpMajor = 14; }, &withPrograms, 14, "", "/14/bin/pg_dump"},
        {"older than the server", [](BackupJob& j) { j.dumpMajor = 14; }, &withPrograms, 15,
         "pg_dump 14 is older than the server (version 15)", ""},
        {"version not installed", [](BackupJob& j) { j.dumpMajor = 17; }, &withPrograms, 15,
         "pg_dump 17 is not installed", ""},
        {"nothing installed", [](BackupJob&) {}, &none, 15,
         "The server is PostgreSQL 15: its backup needs pg_dump 15 or later; installed: none", ""},
        {"server newer than every pg_dump", [](BackupJob&) {}, &withPrograms, 17,
         "The server is PostgreSQL 17: its backup needs pg_dump 17 or later; installed: 14, 16", ""},
        {"no output file", [](BackupJob& j) { j.outputFile = QStringLiteral("\"\""); }, &withPrograms, 15,
         "No output file", ""},
        {"log is the dump file", [&](BackupJob& j) { j.logFile = QStringLiteral("\"") + j.outputFile + QStringLiteral("\""); },
         &withPrograms, 15, "The log file cannot be the backup file", ""},
    };
    for (const BackupCase& c : backups) {
        SCOPED_TRACE(c.name);
        BackupJob job = backup;
        c.change(job);
        const PreparedRun run = prepareBackup(job, *c.programs, c.serverMajor);
        // An empty text is contained in any other, so this line proves nothing for the cases that
        // should run; the block below checks those for having no problem at all.
        EXPECT_TRUE(run.problem.contains(QLatin1String(c.problem))) << run.problem.toStdString();
        if (*c.problem == '\0') {
            EXPECT_TRUE(run.problem.isEmpty()) << run.problem.toStdString();
            EXPECT_TRUE(run.command.program.endsWith(QLatin1String(c.program))) << run.command.program.toStdString();
            EXPECT_EQ(run.command.environment.value(QStringLiteral("PGPASSWORD")), QStringLiteral("s3cret pass"));
        }
    }

    struct RestoreCase
    {
        const char* name;
        QString source;
        QString log;
        QString database;
        const PgProgramFinder* programs;
        const char* problem;
        bool plain;
    };
    // The content of the file picks the tool: the archive needs pg_restore, the script needs psql.
    // The last field is checked for refused runs too, so the script without psql must still be
    // reported as a plain script.
    const QList<RestoreCase> restores = {
        {"archive through pg_restore", tar, {}, "copy", &withPrograms, "", false},
        {"archive without pg_restore", tar, {}, "copy", &none, "pg_restore is not installed", false},
        {"script without psql", plain, {}, "copy", &withPrograms, "psql is not installed", true},
        {"missing file", dir.filePath(QStringLiteral("gone.tar")), {}, "copy", &withPrograms, "does not exist", false},
        {"no file", {}, {}, "copy", &withPrograms, "No dump file was given", false},
        {"log is the dump file", tar, tar, "copy", &withPrograms, "The log file cannot be the dump file", false},
        {"no database", tar, {}, "", &withPrograms, "No database was chosen", false},
    };
    for (const RestoreCase& c : restores) {
        SCOPED_TRACE(c.name);
        RestoreJob job;
        job.server = server(c.database);
        job.sourceFile = c.source;
        job.logFile = c.log;
        const PreparedRun run = prepareRestore(job, *c.programs);
        EXPECT_TRUE(run.problem.contains(QLatin1String(c.problem))) << run.problem.toStdString();
        if (*c.problem == '\0') {
            EXPECT_TRUE(run.problem.isEmpty()) << run.problem.toStdString();
            EXPECT_TRUE(run.command.program.endsWith(QLatin1String("/16/bin/pg_restore")));
            // The dump file comes last, as the positional argument of pg_restore.
            EXPECT_EQ(run.command.arguments.last(), c.source);
        }
        EXPECT_EQ(run.plainScript, c.plain);
    }

    // A script that switches to a database of its own is never run, with psql present or not.
    writeFakeProgram(lib + QStringLiteral("/16/bin/psql"), "psql (PostgreSQL) 16.1");
    const PgProgramFinder withPsql(lib, {});
    RestoreJob job;
    job.server = server(QStringLiteral("copy"));
    job.sourceFile = connecting;
    // psql is installed by now, so this refusal can only come from the \connect line in the
    // script. The plain script that follows is accepted with the same programs, which shows that
    // psql was found.
    PreparedRun run = prepareRestore(job, withPsql);
    EXPECT_TRUE(run.problem.contains(QLatin1String("connects to the database \"sales\""))) << run.problem.toStdString();
    job.sourceFile = plain;
    run = prepareRestore(job, withPsql);
    EXPECT_TRUE(run.problem.isEmpty());
    EXPECT_TRUE(run.command.program.endsWith(QLatin1String("/16/bin/psql")));
}

TEST(PublicSchema, OnlyTheDumpsOwnCreateStatementIsLeftOut)
{
    // The kind of opening pg_dump writes: comments, settings and the search path. The statement is
    // looked for only in this part and among the schema statements after it.
    const QByteArray head = "--\n-- PostgreSQL database dump\n--\n\nSET statement_timeout = 0;\n"
                            "SELECT pg_catalog.set_config('search_path', '', false);\n\n";
    const QByteArray create = "CREATE SCHEMA public;\n";
    const QByteArray owner = "ALTER SCHEMA public OWNER TO pg_database_owner;\n";
    const QByteArray table = "CREATE TABLE public.t (a integer);\n";
    // Opens a function body with $$, so a CREATE SCHEMA line after it is text of the function;
    // cutting it out would change what the function does.
    const QByteArray body = "CREATE FUNCTION public.f() RETURNS void LANGUAGE sql AS $$\n";
    // The expected position is a byte offset from the start of the file. The line that creates
    // "Sales" is 23 bytes long with its line end, hence head.size() + 23. With CR LF the seven
    // lines of the head grow by one byte each, so the offset moves by 7.
    const struct
    {
        const char* name;
        QByteArray script;
        qint64 from; // -1: nothing to leave out
    } cases[] = {
        {"after the head", head + create + owner + table, head.size()},
        {"after another schema", head + "CREATE SCHEMA \"Sales\";\n" + create + table, head.size() + 23},
        {"CR LF line ends", QByteArray(head).replace("\n", "\r\n") + "CREATE SCHEMA public;\r\n" + table,
         QByteArray(head).replace("\n", "\r\n").size()},
        {"none", head + table, -1},
        {"inside a body past the head", head + body + create + "$$;\n", -1},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("s.sql"));
        QFile f(path);
        // The cases share one path, so the script of the case before must be cut off, or its tail
        // could be found in this one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.script);
        // Closed before the search, because the function opens the file by its path and buffered
        // bytes would not be there yet.
        f.close();
        const auto [from, length] = publicSchemaStatementIn(path);
        // A length of 0 means that there is nothing to leave out, and the offset is then not
        // looked at.
        if (c.from < 0) {
            EXPECT_EQ(length, 0);
            continue;
        }
        EXPECT_EQ(from, c.from);
        // Trimmed, so the range may take in the line end after the statement.
        EXPECT_EQ(c.script.mid(from, length).trimmed(), QByteArray("CREATE SCHEMA public;"));
    }

    // A table of contents as pg_restore lists it. Only entry 4, the schema itself, goes. The
    // comment on the schema, a table inside it and the schema public_x also mention the name and
    // must stay, so a search for the word alone would drop too much.
    const QString toc = QStringLiteral(
        ";\n; Archive created at 2024-01-01\n;\n4; 2615 2200 SCHEMA - public pg_database_owner\n"
        "3345; 0 0 COMMENT - SCHEMA public pg_database_owner\n214; 1259 16550 TABLE public t ana\n"
        "215; 2615 16600 SCHEMA - public_x ana\n");
    EXPECT_EQ(withoutPublicSchemaEntry(toc),
              QStringLiteral(";\n; Archive created at 2024-01-01\n;\n3345; 0 0 COMMENT - SCHEMA public pg_database_owner\n"
                             "214; 1259 16550 TABLE public t ana\n215; 2615 16600 SCHEMA - public_x ana\n"));
    // An owner named with a blank is still the entry's owner.
    EXPECT_EQ(withoutPublicSchemaEntry(QStringLiteral("4; 2615 2200 SCHEMA - public kv owner\n5; 0 0 ACL - SCHEMA public kv owner")),
              QStringLiteral("5; 0 0 ACL - SCHEMA public kv owner"));

    // What the entry's SQL keeps once its CREATE is left out.
    struct Entry
    {
        const char* sql;
        const char* kept; // nullptr: the entry does not create the schema
    };
    // Only the CREATE is meant to go, while the owner must still be set. \restrict is a command of
    // psql and not SQL, so it is dropped too. When the owner came from SET SESSION AUTHORIZATION,
    // leaving out the CREATE would lose it, so an ALTER with CURRENT_USER takes its place. The
    // schema "public ", with a blank inside the quotes, is a different one.
    const Entry entries[] = {
        {"SET client_encoding = 'UTF8';\n\\restrict abc\nCREATE SCHEMA public;\n\nALTER SCHEMA public OWNER TO \"kv owner\";\n",
         "SET client_encoding = 'UTF8';\n\nALTER SCHEMA public OWNER TO \"kv owner\";\n"},
        // Under SET SESSION AUTHORIZATION the creator is the owner.
        {"SET SESSION AUTHORIZATION 'ana';\nCREATE SCHEMA public;\n",
         "SET SESSION AUTHORIZATION 'ana';\nALTER SCHEMA public OWNER TO CURRENT_USER;\n"},
        // A whole database's entry gives only the owner.
        {"-- *not* creating schema, since initdb creates it\nALTER SCHEMA public OWNER TO ana;\n", nullptr},
        {"CREATE SCHEMA \"public \";\n", nullptr},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.sql);
        EXPECT_EQ(publicSchemaEntryWithoutCreate(QString::fromUtf8(e.sql)),
                  e.kept ? QString::fromUtf8(e.kept) : QString());
    }
}

TEST(CommandLineText, QuotesWhatAShellWouldSplit)
{
    ToolCommand c;
    c.program = QStringLiteral("/usr/bin/pg_dump");
    c.arguments = {QStringLiteral("--verbose"), QStringLiteral("--schema=\"Sales\""),
                   QStringLiteral("--file=/my dir/x.tar"), QStringLiteral("--dbname=dbname='it''s'")};
    // Arguments with blanks or quotes are put in single quotes, and plain ones stay bare. A shell
    // knows no escape inside single quotes, so each inner one is written as '\'': close, an
    // escaped quote, open again. The doubled quote in it''s therefore becomes two such groups in a
    // row.
    EXPECT_EQ(commandLineText(c), QStringLiteral("/usr/bin/pg_dump --verbose '--schema=\"Sales\"' "
                                                 "'--file=/my dir/x.tar' '--dbname=dbname='\\''it'\\'''\\''s'\\'''"));
}

TEST(ToolRun, HoldsTheBusyGateWhileTheProgramRuns)
{
    // The half second between the two lines gives the timer below time to fire while the program
    // is still running.
    ToolCommand command;
    command.program = QStringLiteral("/bin/sh");
    command.arguments = {QStringLiteral("-c"), QStringLiteral("echo a; sleep 0.5; echo b")};
    bool seenBusy = false;
    QTimer probe;
    // The timer can fire only if run() keeps the event loop going while it waits. A tick every 20
    // ms leaves room for about 25 within the pause, and one that finds the gate busy is enough.
    QObject::connect(&probe, &QTimer::timeout, [&] { seenBusy |= BusyGate::busy(); });
    probe.start(20);
    QStringList lines;
    ToolRun run;
    const ToolOutcome outcome = run.run(command, [&](const QStringList& batch) { lines.append(batch); });
    probe.stop();
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(lines, QStringList({"a", "b"}));
    EXPECT_TRUE(seenBusy) << "a timer inside the wait saw the gate free";
    // The gate must be free again as soon as run() returns, or it would go on reporting busy with
    // no program running.
    EXPECT_FALSE(BusyGate::busy());
}

TEST(ToolRun, HandsOverEveryLineInOrderInBatchesAndTheLogFileHoldsTheSameBytes)
{
    // Fast output, a line without its end, and a blank line: what a verbose dump writes.
    ToolCommand command;
    command.program = QStringLiteral("/bin/sh");
    command.arguments = {QStringLiteral("-c"), QStringLiteral("seq 1 20000; echo; printf 'last, no end'")};
    // The program writes 20002 lines: the numbers, one blank line and one that ends without a
    // newline. Both of the last two must arrive as lines of their own.
    QStringList expected;
    for (int i = 1; i <= 20000; ++i)
        expected << QString::number(i);
    expected << QString() << QStringLiteral("last, no end");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("run.log"));
    QStringList memo;
    QList<QStringList> batches;
    {
        // The log lives in a block of its own, so its destructor has run before the file is read
        // back. The memo and the batches are declared outside because the checks need them
        // afterwards.
        WizardLog log(file, [&memo](const QString& text) { memo << text; });
        ToolRun run;
        const ToolOutcome outcome = run.run(command, [&](const QStringList& batch) {
            batches << batch;
            log.lines(batch);
        });
        EXPECT_TRUE(outcome.started);
    }
    QStringList lines;
    for (const QStringList& b : batches)
        lines << b;
    EXPECT_EQ(lines, expected);
    // Fewer than 1000 batches for 20002 lines means more than 20 lines in each on average. Calling
    // back for every line would make a verbose dump slow to show.
    EXPECT_LT(batches.size(), 1000) << "the lines were handed over one at a time";
    // The memo is given each batch as one text of lines: the same lines.
    EXPECT_EQ(memo.join(QLatin1Char('\n')).split(QLatin1Char('\n')), expected);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file ends with a newline although the program's last line had none.
    EXPECT_EQ(written.readAll(), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

TEST(ToolRun, TheLogShowsAndKeepsWhatTheProgramWroteWhereverItsOutputGoes)
{
    // Both channels in the order written, a line that arrives in two pieces (and a character
    // whose bytes arrive apart) between two reads, an error line, and a last line without its end.
    ToolCommand command;
    command.program = QStringLiteral("/bin/sh");
    // The pauses split the output in awkward places: "half" and " done" belong to one line, and
    // \303 and \251 are the two UTF-8 bytes of one é. Decoding each piece by itself would turn
    // that character into two broken ones. Standard error is written in between, to show that both
    // channels keep their common order.
    command.arguments = {QStringLiteral("-c"),
                         QStringLiteral("echo out; echo 'pg_dump: error: it broke' >&2; printf 'half'; sleep 0.3; "
                                        "printf ' done\\n'; printf 'caf\\303'; sleep 0.3; printf '\\251\\n'; "
                                        "echo err >&2; printf 'last, no end'")};
    const QStringList expected = {"header", "out", "pg_dump: error: it broke", "half done", QString::fromUtf8("café"),
                                  "err", "last, no end", "trailer"};
    // The two flags choose where the program's output goes: into the log file if there is one,
    // otherwise into a temporary file, and through a pipe when no temporary file can be created.
    // What the log shows must be the same in each case.
    struct Case
    {
        const char* what;
        bool logFile;
        bool temporaryFolder;
    };
    for (const Case& c : {Case{"into the log file", true, true}, Case{"into a temporary file", false, true},
                          Case{"through a pipe", false, false}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = c.logFile ? dir.filePath(QStringLiteral("run.log")) : QString();
        // A file from an earlier run is already there. The log has to start over, since any byte
        // left from the old text would fail the comparison at the end. This writer is closed at
        // the end of the block, before the log opens the same path.
        if (c.logFile) {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("a longer log of an earlier run, which must not show through\n");
        }
        // qgetenv returns a null array for a variable that is not set, which lets the code below
        // remove it again instead of leaving it set to nothing.
        const QByteArray tmp = qgetenv("TMPDIR");
        // Qt takes the temporary folder from TMPDIR on Unix. Pointing it at a folder that does not
        // exist makes creating a temporary file fail, and the run has to fall back to the pipe.
        if (!c.temporaryFolder)
            qputenv("TMPDIR", dir.filePath(QStringLiteral("missing")).toLocal8Bit());
        QStringList memo;
        ToolOutcome outcome;
        {
            WizardLog log(file, [&memo](const QString& text) { memo << text; });
            // Written by the test through the same log, before and after the run. These two lines
            // show that the program's output lands between them, even when the program writes to
            // the file itself.
            log.line(QStringLiteral("header"));
            ToolRun run;
            outcome = run.run(command, log);
            log.line(QStringLiteral("trailer"));
        }
        // Put back before the first check, because a failing ASSERT leaves the test at once and
        // later tests would inherit the missing folder.
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
        EXPECT_TRUE(outcome.started);
        // Only the line with "error:" counts. The line "err" also came through standard error, but
        // the channel does not make a line an error.
        EXPECT_EQ(outcome.errorLines, 1);
        EXPECT_EQ(memo.join(QLatin1Char('\n')).split(QLatin1Char('\n')), expected);
        if (c.logFile) {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // The trailer stands on a line of its own, so a newline was added after the program's
            // unfinished last line.
            EXPECT_EQ(written.readAll(), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
    }
}
