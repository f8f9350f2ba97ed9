#pragma once

#include <QString>

// A file name typed or pasted with double quotes around it ("C:\x\sales.tar") means the name
// without them.
QString withoutQuotes(const QString& fileName);

// The log file that goes with a dump file: its name with the extension turned into "txt"
// (sales.tar -> sales.txt, sales -> sales.txt). Empty for names shorter than four characters.
// Never the dump file itself: sales.txt gives sales.log.txt.
QString logNameFor(const QString& dumpFile);
// The log of a restore of that dump file: sales.tar -> sales-restore.txt, so that restoring a
// dump never writes over the log of the backup that made it.
QString restoreLogNameFor(const QString& dumpFile);

// What a file was before a program ran, to tell afterwards whether the program wrote it.
struct FileMark
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedMs = 0;
};
FileMark fileMarkOf(const QString& path);
// After a failed backup: removes the output file when the run created or rewrote it (a file
// that was there before and that the run never touched stays). Returns the line for the log,
// empty when nothing was removed.
QString removeFailedOutput(const QString& path, const FileMark& before);

// Both names lead to the same file (relative names are taken from the current folder).
bool sameFile(const QString& a, const QString& b);

// What a restore source holds, read from its first bytes rather than its name.
enum class DumpKind {
    Missing,    // no such file or folder
    Unreadable, // exists but cannot be read
    PlainSql,   // a script, restored with psql
    Tar,        // pg_dump's tar archive
    Custom,     // pg_dump's custom archive
    Directory,  // pg_dump's directory archive (a folder with toc.dat)
};
DumpKind dumpKindOf(const QString& path);
bool isArchive(DumpKind kind);

// A plain script that connects to a database of its own (a "\connect name" line, as written by a
// dump made with --create or by pg_dumpall) would restore there instead of into the chosen
// database. Returns the first such database name, or empty. "\connect -" keeps the database and
// does not count.
QString databaseSwitchedToIn(const QString& scriptPath);
