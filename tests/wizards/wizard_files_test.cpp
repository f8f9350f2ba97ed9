// Log names, file identity, what a dump file holds, and scripts that switch databases.
#include "wizards/WizardFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Feeds the wizards' file helpers tables of inputs and expected results, with no database server
// involved. The two name tests pass plain strings, so their paths need not exist; the tests after
// them create small files in a QTemporaryDir, which removes its content when the test ends. Where
// a run is imitated, the output is marked first, then written, then handed to the cleanup, because
// the cleanup judges by that mark. Rows are compared with EXPECT checks that print the input, so
// one wrong row does not hide the next.
TEST(LogName, FollowsTheDumpFileButNeverIsIt)
{
    // Blanks and quotes round the name are dropped and the last extension is replaced. A dot in a
    // folder, as in "/b/my.dir/sales", or at the start of the name is no extension, so ".txt" is
    // appended. A dump already called .txt gets ".log.txt", or the log would overwrite it. Fewer
    // than four characters give no log name: "x.t" is empty, while "  x.ta  " trims to four and
    // gives "x.txt".
    const QList<std::pair<const char*, const char*>> cases = {
        {"d:\\b\\sales.tar", "d:\\b\\sales.txt"},
        {"/b/sales.sql", "/b/sales.txt"},
        {"\"/b/quoted.tar\"", "/b/quoted.txt"},
        {"/b/sales.txt", "/b/sales.log.txt"},
        {"/b/sales", "/b/sales.txt"},
        {"/b/my.dir/sales", "/b/my.dir/sales.txt"},
        {"/b/.hidden", "/b/.hidden.txt"},
        {"/b/sales.backup", "/b/sales.txt"},
        {"  x.ta  ", "x.txt"},
        {"x.t", ""},
        {"abc", ""},
        {"", ""},
    };
    for (const auto& [dump, log] : cases)
        EXPECT_EQ(logNameFor(QString::fromUtf8(dump)), QString::fromUtf8(log)) << dump;
}

TEST(LogName, ARestoreLogIsNeverTheBackupLog)
{
    const QList<std::pair<const char*, const char*>> cases = {
        {"/b/sales.tar", "/b/sales-restore.txt"},
        {"\"/b/sales.sql\"", "/b/sales-restore.txt"},
        {"/b/sales-restore.txt", "/b/sales-restore-restore.txt"},
        {"x.t", ""},
    };
    for (const auto& [dump, log] : cases) {
        EXPECT_EQ(restoreLogNameFor(QString::fromUtf8(dump)), QString::fromUtf8(log)) << dump;
        // A dump name that is too short gives an empty string from both functions, so only rows
        // with a log name can be required to differ.
        if (*log) {
            EXPECT_NE(restoreLogNameFor(QString::fromUtf8(dump)), logNameFor(QString::fromUtf8(dump))) << dump;
        }
    }
}

TEST(FailedOutput, OnlyWhatTheRunWroteIsRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.tar"));
    // The QFile closes at the end of the lambda, so the bytes are on disk before the file is
    // marked or examined. Truncate makes an empty write leave a file of zero bytes.
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    struct Case
    {
        const char* name;
        const char* before; // nullptr: no file
        const char* after;  // what the run left, nullptr: nothing written
        bool removed;
    };
    const Case cases[] = {
        {"created by the run", nullptr, "partial", true},
        {"emptied by the run", "an older backup", "", true},
        {"never touched", "an older backup", nullptr, false},
        {"nothing there", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one path, and the "never touched" row leaves its file behind, which would
        // spoil the "nothing there" row.
        QFile::remove(path);
        if (c.before)
            write(c.before);
        // The mark has to be taken before the imitated run writes; afterwards the earlier state
        // could no longer be told.
        const FileMark mark = fileMarkOf(path);
        if (c.after)
            write(c.after);
        const QString line = removeFailedOutput(path, mark);
        EXPECT_EQ(!line.isEmpty(), c.removed) << line.toStdString();
        // A file remains only if it was there before and was not removed. The emptied backup
        // existed, but is removed, so nothing is left of it.
        EXPECT_EQ(QFile::exists(path), c.before && !c.removed);
    }
}

TEST(LogName, SameFileSeesThroughSpellings)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.tar"));
    QFile(a).open(QIODevice::WriteOnly);
    // The relative spellings below resolve against the working directory, so it must be the
    // temporary one before sameFile runs.
    QDir::setCurrent(dir.path());
    // Neither "new.txt" nor the folder "sub" is created, so equal paths must be recognised without
    // them on disk. Two empty names do not count as the same file.
    const QList<std::tuple<QString, QString, bool>> cases = {
        {a, a, true},
        {a, QStringLiteral("a.tar"), true},
        {a, dir.filePath(QStringLiteral("sub/../a.tar")), true},
        {dir.filePath(QStringLiteral("new.txt")), QStringLiteral("./new.txt"), true},
        {a, dir.filePath(QStringLiteral("a.txt")), false},
        {a, QString(), false},
        {QString(), QString(), false},
    };
    for (const auto& [x, y, same] : cases)
        EXPECT_EQ(sameFile(x, y), same) << x.toStdString() << " / " << y.toStdString();
}

TEST(DumpKind, IsReadFromTheContentNotTheName)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    // Imitates the first tar header: the entry name at the start and the "ustar" magic at offset
    // 257. Each replacement is as long as what it replaces, so the offsets and the size of 1024
    // hold.
    QByteArray tarHead(1024, '\0');
    tarHead.replace(0, 7, "toc.dat");
    tarHead.replace(257, 5, "ustar");
    QDir().mkpath(dir.filePath(QStringLiteral("archive")));
    write("archive/toc.dat", "PGDMP");
    QDir().mkpath(dir.filePath(QStringLiteral("folder")));
    const QString unreadable = write("locked.tar", "x");
    QFile::setPermissions(unreadable, QFileDevice::Permissions());

    // Several names contradict their content on purpose: "tar-named.sql" must come out as Tar and
    // "script.tar" as PlainSql. An empty file counts as a plain script, an empty path as Missing.
    const QList<std::pair<QString, DumpKind>> cases = {
        {write("dump.tar", tarHead), DumpKind::Tar},
        {write("tar-named.sql", tarHead), DumpKind::Tar},
        {write("custom.backup", "PGDMP\x01\x0e"), DumpKind::Custom},
        {write("script.sql", "--\n-- PostgreSQL database dump\n"), DumpKind::PlainSql},
        {write("script.tar", "create table t (a int);\n"), DumpKind::PlainSql},
        {write("empty.sql", ""), DumpKind::PlainSql},
        {dir.filePath(QStringLiteral("archive")), DumpKind::Directory},
        {dir.filePath(QStringLiteral("gone.tar")), DumpKind::Missing},
        {QString(), DumpKind::Missing},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(int(dumpKindOf(path)), int(kind)) << path.toStdString();
    if (!QFile(unreadable).open(QIODevice::ReadOnly)) { // root reads anything
        EXPECT_EQ(int(dumpKindOf(unreadable)), int(DumpKind::Unreadable));
    }
    EXPECT_TRUE(isArchive(DumpKind::Tar));
    EXPECT_TRUE(isArchive(DumpKind::Directory));
    EXPECT_FALSE(isArchive(DumpKind::PlainSql));
}

TEST(ScriptDatabaseSwitch, FindsTheDatabaseAScriptConnectsTo)
{
    QTemporaryDir dir;
    // Only \connect or \c with a database name counts; "-" keeps the current one, and \copy and
    // \conninfo merely begin alike. Lines between COPY ... FROM stdin and "\." are data. In the
    // pg_dump row two layers of quoting come off: doubled quotes become single ones, giving
    // dbname='kv_sal\'es "x"', then \' becomes ', giving kv_sal'es "x".
    const QList<std::pair<const char*, const char*>> cases = {
        {"create table t (a int);\n", ""},
        {"SET x = 1;\n\\connect sales\ncreate table t (a int);\n", "sales"},
        // As pg_dump --create writes it.
        {"\\restrict abc\n\\connect -reuse-previous=on \"dbname='kv_sal\\'es \"\"x\"\"'\"\n", "kv_sal'es \"x\""},
        {"  \\c \"Mixed Name\"\n", "Mixed Name"},
        {"\\connect - postgres\n", ""},
        {"\\c\n", ""},
        {"\\copy t from 'x.csv'\n\\conninfo\n", ""},
        {"COPY public.t (a) FROM stdin;\n\\connect inside_data\n\\.\n", ""},
        {"COPY public.t (a) FROM stdin;\n1\n\\.\n\\connect after_data\n", "after_data"},
    };
    int n = 0;
    for (const auto& [script, database] : cases) {
        const QString path = dir.filePath(QStringLiteral("s%1.sql").arg(++n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(script);
        // Closing flushes the script, which databaseSwitchedToIn then opens by its path.
        f.close();
        EXPECT_EQ(databaseSwitchedToIn(path), QString::fromUtf8(database)) << script;
    }
}
