#pragma once

#include "platform/pg/PgConnection.h"

#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class PgProgramFinder;

// A check box of an options page and the program switch it adds.
struct WizardOption
{
    const char* box;     // object name of the check box
    const char* caption; // its caption
    const char* option;  // the switch
};

// The dump options, in the order of the options page.
const QList<WizardOption>& dumpOptions();
// The restore options, in the order of the options page. Only "Exit on Error" applies to a plain
// script; the others are archive options.
const QList<WizardOption>& restoreOptions();
inline constexpr char kExitOnErrorOption[] = "--exit-on-error";

// A program to start: the password travels only in the environment.
struct ToolCommand
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    // When set, the program reads this file on its standard input, less the skipLength bytes
    // from skipFrom on (none when skipFrom is negative).
    QString inputFile;
    qint64 skipFrom = -1;
    qint64 skipLength = 0;
};

// What the backup wizard has gathered when it runs.
struct BackupJob
{
    PgConnectionParams server; // host, port, user, password and the database to dump
    QString encoding;          // dump encoding; empty: the database's own
    bool plainText = false;    // plain SQL script, else tar archive
    QStringList schemas;       // exact names; empty: the whole database
    QStringList options;       // switches of the ticked boxes
    QString outputFile;
    QString logFile;
    int dumpMajor = 0;         // the chosen pg_dump version
};

// What the restore wizard has gathered when it runs.
struct RestoreJob
{
    PgConnectionParams server; // the database to restore into
    QString sourceFile;
    QString logFile;
    QStringList options;       // switches of the ticked boxes
};

// A libpq connection string holding only dbname, so that a database name with "=" or blanks
// still names a database when handed to --dbname (which reads anything with "=" as a string).
QString dbnameConnectionString(const QString& database);
// A name for a --schema pattern that matches exactly that schema: case kept, and "*", "?" and
// "." meaning themselves.
QString exactSchemaPattern(const QString& schema);

QStringList dumpArguments(const BackupJob& job);
QStringList restoreArguments(const RestoreJob& job);
// A plain script goes through psql: archive options have no meaning there.
QStringList psqlArguments(const RestoreJob& job);
// The tools inherit the environment with the password in PGPASSWORD (never on the command
// line); without a password, the inherited one (or ~/.pgpass) applies as it did for the
// wizard's own connection. Their messages are kept untranslated, since the run is judged by them.
QProcessEnvironment toolEnvironment(const QProcessEnvironment& base, const PgConnectionParams& server);

// A command ready to start, or the reason there is none.
struct PreparedRun
{
    ToolCommand command;
    QString problem;
    bool plainScript = false; // a restore through psql
    // SQL the target database runs before the program (what the dump says of the schema
    // public besides creating it); empty when there is none.
    QString setupSql;
};

PreparedRun prepareBackup(const BackupJob& job, const PgProgramFinder& programs, int serverMajor);
PreparedRun prepareRestore(const RestoreJob& job, const PgProgramFinder& programs);

// Every new database has the schema public, and a dump of that schema creates it again: a
// restore into a database the wizard has just created would report that one statement as
// failed (and "Exit on Error" would stop there) although all else comes back. This changes a
// prepared restore into such a database to leave that statement out: an archive through a
// shortened table of contents written into listFolder (which must outlive the run), a script
// fed to psql without that line. Returns the line for the log, empty when the dump does not
// create public (the run is then unchanged). The rest of what the dump says of the schema (its
// owner above all) is kept: a script keeps those lines, an archive's entry gives setupSql.
QString leaveOutPublicSchema(PreparedRun& run, const QString& listFolder);
// The byte range of a plain script's "CREATE SCHEMA public;", which pg_dump writes among the
// schema statements at the head of the script; length 0 when there is none.
QPair<qint64, qint64> publicSchemaStatementIn(const QString& scriptPath);
// pg_restore's table of contents (--list output) without the entry that creates the schema
// public; the same text when there is none.
QString withoutPublicSchemaEntry(const QString& tocList);
// The SQL pg_restore writes for that entry, less its "CREATE SCHEMA public;" (and psql's own
// commands); empty when the entry does not create the schema.
QString publicSchemaEntryWithoutCreate(const QString& entrySql);

// How a program ended, as ToolRun saw it.
struct ToolOutcome
{
    bool started = true;
    QString startError;  // why it did not start
    bool crashed = false;
    int exitCode = 0;
    int errorLines = 0;  // error lines in its output
    bool errorsIgnored = false; // pg_restore said it went on past failed objects
};

enum class ToolKind { Dump, Restore, Psql };

struct RunVerdict
{
    bool ok = false;
    QString note; // what went wrong, for the log (and the restore's message box)
};

RunVerdict judgeRun(ToolKind kind, const ToolOutcome& outcome);
// A line of the program's output that reports an error.
bool isErrorLine(const QString& line);
// pg_restore's closing line when it skipped objects that failed ("errors ignored on restore: 2").
bool isErrorsIgnoredLine(const QString& line);

// The command line as the log shows it (the password is never part of it).
QString commandLineText(const ToolCommand& command);
