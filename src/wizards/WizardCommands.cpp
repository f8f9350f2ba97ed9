#include "WizardCommands.h"

#include "WizardFiles.h"
#include "WizardPrograms.h"
#include "platform/pg/PgQuote.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

const QList<WizardOption>& dumpOptions()
{
    static const QList<WizardOption> options = {
        {"cbxDataOnly", "Data Only", "--data-only"},
        {"cbxIncludeBlob", "Include Blobs", "--blobs"},
        {"cbxDataInsertCommand", "Data as Insert Commands", "--inserts"},
        {"cbxInsertWithColumnName", "Insert With Column Names", "--column-inserts"},
        {"cbxNoPrivilege", "No Privileges", "--no-privileges"},
        {"cbxDontUseQuoting", "Don't use $ Quoting", "--disable-dollar-quoting"},
        {"cbxDisableTrigger", "Disable Triggers", "--disable-triggers"},
        {"cbxUseSetSeccionAuth", "Use Set Session Authorization", "--use-set-session-authorization"},
        {"cbxNoTablespace", "No Tablespaces", "--no-tablespaces"},
        {"cbxNoUnloggedTableData", "No Unlogged Table Data", "--no-unlogged-table-data"},
    };
    return options;
}

const QList<WizardOption>& restoreOptions()
{
    static const QList<WizardOption> options = {
        {"cbxDataOnly", "Data Only", "--data-only"},
        {"cbxClean", "Clean", "--clean"},
        {"cbxExitOnError", "Exit on Error", kExitOnErrorOption},
        {"cbxSchemaOnly", "Schema Only", "--schema-only"},
        {"cbxDisableTrigger", "Disable Triggers", "--disable-triggers"},
        {"cbxUseSetSessionAuth", "Use Set Session Auth", "--use-set-session-authorization"},
        {"cbxNoDataForFailedTable", "No Data For Failed Tables", "--no-data-for-failed-tables"},
        {"cbxNoTablespace", "No Tablespaces", "--no-tablespaces"},
    };
    return options;
}

QString dbnameConnectionString(const QString& database)
{
    QString value = database;
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("dbname='%1'").arg(value);
}

QString exactSchemaPattern(const QString& schema) { return quoteIdent(schema); }

namespace {

void addConnection(QStringList& args, const PgConnectionParams& server)
{
    if (!server.host.isEmpty())
        args << QStringLiteral("--host=") + server.host;
    if (server.port > 0)
        args << QStringLiteral("--port=") + QString::number(server.port);
    if (!server.user.isEmpty())
        args << QStringLiteral("--username=") + server.user;
    // The password is in the environment; a program must never stop to ask for one.
    args << QStringLiteral("--no-password");
    args << QStringLiteral("--dbname=") + dbnameConnectionString(server.database);
}

void addOnce(QStringList& args, const QString& option)
{
    if (!args.contains(option))
        args << option;
}

const char* toolName(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Dump: return "pg_dump";
    case ToolKind::Restore: return "pg_restore";
    case ToolKind::Psql: return "psql";
    }
    return "";
}

} // namespace

QStringList dumpArguments(const BackupJob& job)
{
    QStringList args{QStringLiteral("--verbose")};
    // An archive carries the CREATE DATABASE for those who restore it with --create; a plain
    // script must not, or running it would create and fill the source database's namesake.
    if (!job.plainText)
        args << QStringLiteral("--create");
    for (const QString& option : job.options) {
        // pg_dump 16 renamed the switch; the old name is kept there only as a deprecated alias.
        if (option == QLatin1String("--blobs") && job.dumpMajor >= 16)
            addOnce(args, QStringLiteral("--large-objects"));
        else
            addOnce(args, option);
    }
    if (!job.server.user.isEmpty())
        args << QStringLiteral("--superuser=") + job.server.user;
    if (!job.encoding.trimmed().isEmpty())
        args << QStringLiteral("--encoding=") + job.encoding.trimmed();
    for (const QString& schema : job.schemas)
        args << QStringLiteral("--schema=") + exactSchemaPattern(schema);
    args << (job.plainText ? QStringLiteral("--format=p") : QStringLiteral("--format=t"));
    args << QStringLiteral("--file=") + withoutQuotes(job.outputFile);
    addConnection(args, job.server);
    return args;
}

QStringList restoreArguments(const RestoreJob& job)
{
    QStringList args{QStringLiteral("--verbose")};
    for (const QString& option : job.options) {
        addOnce(args, option);
        // Cleaning a database that lacks some of the objects is not an error.
        if (option == QLatin1String("--clean"))
            addOnce(args, QStringLiteral("--if-exists"));
    }
    addConnection(args, job.server);
    args << withoutQuotes(job.sourceFile);
    return args;
}

QStringList psqlArguments(const RestoreJob& job)
{
    QStringList args{QStringLiteral("--no-psqlrc")};
    if (job.options.contains(QLatin1String(kExitOnErrorOption)))
        args << QStringLiteral("--set=ON_ERROR_STOP=1");
    args << QStringLiteral("--file=") + withoutQuotes(job.sourceFile);
    addConnection(args, job.server);
    return args;
}

QProcessEnvironment toolEnvironment(const QProcessEnvironment& base, const PgConnectionParams& server)
{
    QProcessEnvironment env = base;
    if (!server.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), server.password);
    if (server.connectTimeout > 0)
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(server.connectTimeout));
    // LC_ALL would override LC_MESSAGES: its value becomes the default of every other category.
    if (env.contains(QStringLiteral("LC_ALL"))) {
        env.insert(QStringLiteral("LANG"), env.value(QStringLiteral("LC_ALL")));
        env.remove(QStringLiteral("LC_ALL"));
    }
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    env.remove(QStringLiteral("LANGUAGE"));
    return env;
}

PreparedRun prepareBackup(const BackupJob& job, const PgProgramFinder& programs, int serverMajor)
{
    PreparedRun run;
    const QString output = withoutQuotes(job.outputFile);
    if (output.trimmed().isEmpty()) {
        run.problem = QStringLiteral("No output file was given: choose the file the backup is written to.");
        return run;
    }
    if (sameFile(withoutQuotes(job.logFile), output)) {
        run.problem = QStringLiteral("The log file cannot be the backup file itself: choose another log file.");
        return run;
    }
    const QMap<int, QString> installed = programs.installed(QStringLiteral("pg_dump"));
    run.problem = dumpVersionProblem(job.dumpMajor, installed, serverMajor);
    if (!run.problem.isEmpty())
        return run;
    run.command.program = installed.value(job.dumpMajor);
    run.command.arguments = dumpArguments(job);
    run.command.environment = toolEnvironment(QProcessEnvironment::systemEnvironment(), job.server);
    return run;
}

PreparedRun prepareRestore(const RestoreJob& job, const PgProgramFinder& programs)
{
    PreparedRun run;
    const QString source = withoutQuotes(job.sourceFile);
    switch (dumpKindOf(source)) {
    case DumpKind::Missing:
        run.problem = source.trimmed().isEmpty()
                          ? QStringLiteral("No dump file was given: choose the file to restore.")
                          : QStringLiteral("The dump file %1 does not exist.").arg(source);
        return run;
    case DumpKind::Unreadable:
        run.problem = QStringLiteral("The dump file %1 cannot be read.").arg(source);
        return run;
    case DumpKind::PlainSql:
        run.plainScript = true;
        break;
    default:
        break;
    }
    if (sameFile(withoutQuotes(job.logFile), source)) {
        run.problem = QStringLiteral("The log file cannot be the dump file itself: choose another log file.");
        return run;
    }
    if (job.server.database.isEmpty()) {
        run.problem = QStringLiteral("No database was chosen to restore into.");
        return run;
    }
    const QString tool = run.plainScript ? QStringLiteral("psql") : QStringLiteral("pg_restore");
    // A newer program reads the archives and scripts of older ones; an older one may not.
    run.command.program = programs.newest(tool);
    if (run.command.program.isEmpty()) {
        run.problem = QStringLiteral("%1 is not installed on this computer; install the PostgreSQL "
                                     "client programs.")
                          .arg(tool);
        return run;
    }
    if (run.plainScript) {
        const QString other = databaseSwitchedToIn(source);
        if (!other.isEmpty()) {
            run.problem = QStringLiteral("The script connects to the database %1 by itself (\\connect), "
                                         "so it would not restore into %2; it was not run.")
                              .arg(quoteIdent(other), quoteIdent(job.server.database));
            return run;
        }
        run.command.arguments = psqlArguments(job);
    } else {
        run.command.arguments = restoreArguments(job);
    }
    run.command.environment = toolEnvironment(QProcessEnvironment::systemEnvironment(), job.server);
    return run;
}

QPair<qint64, qint64> publicSchemaStatementIn(const QString& scriptPath)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    // The head of a dump: settings, comments, then the schemas and extensions; the first line
    // of anything else ends the search, so that a function body is never looked into.
    static const QStringList head = {"--", "SET ", "SELECT pg_catalog.set_config(", "\\restrict ",
                                     "CREATE SCHEMA ", "ALTER SCHEMA ", "COMMENT ON SCHEMA ",
                                     "CREATE EXTENSION ", "COMMENT ON EXTENSION "};
    while (!file.atEnd()) {
        const qint64 start = file.pos();
        const QByteArray raw = file.readLine();
        const QByteArray line = raw.trimmed();
        if (line == "CREATE SCHEMA public;")
            return {start, raw.size()};
        if (line.isEmpty())
            continue;
        bool known = false;
        for (const QString& word : head)
            known = known || line.startsWith(word.toLatin1());
        if (!known)
            break;
    }
    return {0, 0};
}

namespace {

// "4; 2615 2200 SCHEMA - public pg_database_owner": dump id, catalog, object id, kind, namespace
// ("-" for a schema), name, owner. The owner is written as it is named, blanks and all.
bool isPublicSchemaEntry(const QString& tocLine)
{
    static const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ SCHEMA - public \\S.*$"));
    return entry.match(tocLine.trimmed()).hasMatch();
}

// The switches that change what pg_restore writes for the schema's entry.
bool shapesEntryText(const QString& argument)
{
    static const QStringList shaping = {"--use-set-session-authorization", "--no-owner", "--no-security-labels",
                                        "--no-comments", "--no-privileges", "--no-acl", "--data-only"};
    return shaping.contains(argument);
}

} // namespace

QString withoutPublicSchemaEntry(const QString& tocList)
{
    QStringList kept;
    for (const QString& line : tocList.split(QLatin1Char('\n')))
        if (!isPublicSchemaEntry(line))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

QString publicSchemaEntryWithoutCreate(const QString& entrySql)
{
    QStringList kept;
    bool created = false;
    bool sessionAuthorization = false;
    for (const QString& line : entrySql.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("SET SESSION AUTHORIZATION ")))
            sessionAuthorization = true;
        if (trimmed == QLatin1String("CREATE SCHEMA public;")) {
            created = true;
            // Under SET SESSION AUTHORIZATION the schema belongs to whoever creates it: the
            // schema that is there already is given to that role instead.
            if (sessionAuthorization)
                kept << QStringLiteral("ALTER SCHEMA public OWNER TO CURRENT_USER;");
            continue;
        }
        // psql's own commands (\restrict of newer dumps) are no SQL.
        if (trimmed.startsWith(QLatin1Char('\\')))
            continue;
        kept << line;
    }
    return created ? kept.join(QLatin1Char('\n')) : QString();
}

QString leaveOutPublicSchema(PreparedRun& run, const QString& listFolder)
{
    if (!run.problem.isEmpty())
        return {};
    const QString note = QStringLiteral("The new database has the schema public already: the dump's "
                                        "CREATE SCHEMA public is left out.");
    ToolCommand& c = run.command;
    if (run.plainScript) {
        const QString prefix = QStringLiteral("--file=");
        const auto file = std::find_if(c.arguments.begin(), c.arguments.end(),
                                       [&](const QString& a) { return a.startsWith(prefix); });
        if (file == c.arguments.end())
            return {};
        const QString script = file->mid(prefix.size());
        const auto [from, length] = publicSchemaStatementIn(script);
        if (length == 0)
            return {};
        // psql reads the script from its standard input, so that no copy of it is written.
        c.arguments.erase(file);
        c.inputFile = script;
        c.skipFrom = from;
        c.skipLength = length;
        return note;
    }
    const QString archive = c.arguments.last();
    QProcess list;
    list.setProcessEnvironment(c.environment);
    list.start(c.program, {QStringLiteral("--list"), archive});
    if (!list.waitForFinished(60000) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        return {}; // the restore itself then says what is wrong with the archive
    const QString toc = QString::fromUtf8(list.readAllStandardOutput());
    const QString shortened = withoutPublicSchemaEntry(toc);
    if (shortened == toc)
        return {};
    // The entry holds more than the CREATE: the schema's owner (ALTER SCHEMA ... OWNER TO) and
    // whatever else pg_dump puts there. It is written out alone as SQL, so that all of it but
    // the CREATE runs before the restore; a dump of a whole database has no CREATE in it (only
    // the owner, when it is not the default one), and its entry is then restored as it is.
    QStringList entryLines;
    for (const QString& line : toc.split(QLatin1Char('\n')))
        if (isPublicSchemaEntry(line))
            entryLines << line;
    QFile entryList(QDir(listFolder).filePath(QStringLiteral("public.list")));
    if (!entryList.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || entryList.write((entryLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0)
        return {};
    entryList.close();
    QStringList entryArguments;
    for (const QString& argument : std::as_const(c.arguments))
        if (shapesEntryText(argument))
            entryArguments << argument;
    const QString entryFile = QDir(listFolder).filePath(QStringLiteral("public.sql"));
    entryArguments << QStringLiteral("--use-list=") + entryList.fileName() << QStringLiteral("--file=") + entryFile
                   << archive;
    QProcess entry;
    entry.setProcessEnvironment(c.environment);
    entry.start(c.program, entryArguments);
    if (!entry.waitForFinished(60000) || entry.exitStatus() != QProcess::NormalExit || entry.exitCode() != 0)
        return {};
    QFile entrySql(entryFile);
    if (!entrySql.open(QIODevice::ReadOnly))
        return {};
    const QString setup = publicSchemaEntryWithoutCreate(QString::fromUtf8(entrySql.readAll()));
    if (setup.isEmpty())
        return {};
    QFile out(QDir(listFolder).filePath(QStringLiteral("restore.list")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(shortened.toUtf8()) < 0)
        return {};
    out.close();
    c.arguments.insert(c.arguments.size() - 1, QStringLiteral("--use-list=") + out.fileName());
    run.setupSql = setup;
    return note;
}

bool isErrorLine(const QString& line)
{
    // "pg_dump: error: ...", "psql:/x.sql:12: ERROR:  ...", "FATAL:  ..."
    static const QRegularExpression error(QStringLiteral("(?:^|:\\s*)(?:ERROR|FATAL|PANIC|error):\\s"));
    if (error.match(line).hasMatch())
        return true;
    // A server message that psql reports for a script line carries the server's severity word,
    // which a server set to another language translates: any word but the harmless ones counts.
    static const QRegularExpression serverMessage(QStringLiteral("^psql:.*:\\d+: ([^:\\s]+):  \\S"));
    static const QStringList harmless = {"NOTICE", "WARNING", "INFO", "LOG", "DEBUG", "warning"};
    const QRegularExpressionMatch m = serverMessage.match(line);
    return m.hasMatch() && !harmless.contains(m.captured(1));
}

bool isErrorsIgnoredLine(const QString& line)
{
    return line.startsWith(QLatin1String("pg_restore: warning: errors ignored on restore:"));
}

RunVerdict judgeRun(ToolKind kind, const ToolOutcome& outcome)
{
    const QString tool = QLatin1String(toolName(kind));
    RunVerdict v;
    if (!outcome.started) {
        v.note = QStringLiteral("%1 could not be started: %2").arg(tool, outcome.startError);
        return v;
    }
    if (outcome.crashed) {
        v.note = QStringLiteral("%1 stopped unexpectedly.").arg(tool);
        return v;
    }
    const QString seeAbove = QStringLiteral("see the messages above.");
    switch (kind) {
    case ToolKind::Dump:
        v.ok = outcome.exitCode == 0;
        if (!v.ok)
            v.note = QStringLiteral("pg_dump ended with exit code %1; %2").arg(outcome.exitCode).arg(seeAbove);
        return v;
    case ToolKind::Restore:
        v.ok = outcome.exitCode == 0;
        if (v.ok)
            return v;
        // Exit code 1 is also a refused login or a bad option: only pg_restore's own closing
        // line says that it went on past failed objects.
        if (outcome.exitCode == 1 && outcome.errorsIgnored)
            v.note = QStringLiteral("pg_restore skipped the objects that failed and went on (exit code 1): "
                                    "the database is only partly restored; %1")
                         .arg(seeAbove);
        else
            v.note = QStringLiteral("pg_restore stopped with exit code %1; %2").arg(outcome.exitCode).arg(seeAbove);
        return v;
    case ToolKind::Psql:
        // psql goes on after a failed statement and still ends with 0 unless told to stop.
        v.ok = outcome.exitCode == 0 && outcome.errorLines == 0;
        if (v.ok)
            return v;
        if (outcome.exitCode == 0)
            v.note = QStringLiteral("psql skipped %1 failed statement(s) and went on: the database is only "
                                    "partly restored; %2")
                         .arg(outcome.errorLines)
                         .arg(seeAbove);
        else if (outcome.exitCode == 3)
            v.note = QStringLiteral("psql stopped at the first error (exit code 3); %1").arg(seeAbove);
        else
            v.note = QStringLiteral("psql ended with exit code %1; %2").arg(outcome.exitCode).arg(seeAbove);
        return v;
    }
    return v;
}

QString commandLineText(const ToolCommand& command)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:,+@%-]+$"));
    QStringList words;
    for (const QString& word : QStringList{command.program} + command.arguments) {
        if (plain.match(word).hasMatch()) {
            words << word;
        } else {
            QString quoted = word;
            quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
            words << QLatin1Char('\'') + quoted + QLatin1Char('\'');
        }
    }
    return words.join(QLatin1Char(' '));
}
