// Finding the installed client programs and the versions a dump can be written with.
#include "wizards/WizardPrograms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void fakeProgram(const QString& path, const QByteArray& versionLine, bool executable = true)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho '" + versionLine + "'\n");
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

TEST(ProgramFinder, ReadsTheMajorVersion)
{
    const QList<std::pair<const char*, int>> cases = {
        {"pg_dump (PostgreSQL) 15.4 (Debian 15.4-1.pgdg120+1)", 15},
        {"pg_restore (PostgreSQL) 17.0", 17},
        {"psql (PostgreSQL) 12beta2", 12},
        {"pg_dump (PostgreSQL) 9.6.24", 9},
        {"pg_dump 15.4", -1},
        {"", -1},
    };
    for (const auto& [text, major] : cases)
        EXPECT_EQ(PgProgramFinder::majorFromVersionText(QString::fromUtf8(text)), major) << text;
}

TEST(ProgramFinder, PrefersVersionedFoldersThenPath)
{
    QTemporaryDir dir;
    const QString lib = dir.filePath(QStringLiteral("lib"));
    fakeProgram(lib + QStringLiteral("/12/bin/pg_dump"), "pg_dump (PostgreSQL) 12.20");
    fakeProgram(lib + QStringLiteral("/15/bin/pg_dump"), "pg_dump (PostgreSQL) 15.8");
    fakeProgram(lib + QStringLiteral("/15/bin/pg_restore"), "pg_restore (PostgreSQL) 15.8");
    QDir().mkpath(lib + QStringLiteral("/16/bin")); // server folder without the client
    fakeProgram(lib + QStringLiteral("/9.6/bin/pg_dump"), "pg_dump (PostgreSQL) 9.6.24");
    fakeProgram(lib + QStringLiteral("/common/bin/pg_dump"), "pg_dump (PostgreSQL) 13.1");
    fakeProgram(lib + QStringLiteral("/13/bin/pg_dump"), "pg_dump (PostgreSQL) 13.1", false);
    const QString path1 = dir.filePath(QStringLiteral("path1"));
    const QString path2 = dir.filePath(QStringLiteral("path2"));
    const QString path3 = dir.filePath(QStringLiteral("path3"));
    fakeProgram(path1 + QStringLiteral("/pg_dump"), "pg_dump (PostgreSQL) 17.2");
    fakeProgram(path2 + QStringLiteral("/pg_dump"), "pg_dump (PostgreSQL) 15.9");
    fakeProgram(path3 + QStringLiteral("/pg_dump"), "not a postgres program");

    const PgProgramFinder finder(lib, {path1, path2, path3, dir.filePath(QStringLiteral("missing"))});
    const QMap<int, QString> dump = finder.installed(QStringLiteral("pg_dump"));
    EXPECT_EQ(dump.keys(), (QList<int>{12, 15, 17}));
    EXPECT_EQ(dump.value(15), lib + QStringLiteral("/15/bin/pg_dump"));
    EXPECT_EQ(dump.value(17), path1 + QStringLiteral("/pg_dump"));
    EXPECT_EQ(finder.newest(QStringLiteral("pg_dump")), path1 + QStringLiteral("/pg_dump"));
    EXPECT_EQ(finder.newest(QStringLiteral("pg_restore")), lib + QStringLiteral("/15/bin/pg_restore"));
    EXPECT_EQ(finder.newest(QStringLiteral("psql")), QString());
}

TEST(DumpVersions, OfferInstalledVersionsNotOlderThanTheServer)
{
    struct Case
    {
        const char* name;
        QMap<int, QString> installed;
        int serverMajor;
        QStringList texts;
        const char* preferred;
    };
    const QMap<int, QString> i13_15_16{{13, "a"}, {15, "b"}, {16, "c"}};
    const QList<Case> cases = {
        {"server's own version installed", i13_15_16, 15,
         {"12 (not installed)", "13 (older than the server)", "14 (not installed)", "15", "16", "17 (not installed)"},
         "15"},
        {"only newer versions", i13_15_16, 14,
         {"12 (not installed)", "13 (older than the server)", "14 (not installed)", "15", "16", "17 (not installed)"},
         "15"},
        {"server unknown: newest installed", i13_15_16, 0,
         {"12 (not installed)", "13", "14 (not installed)", "15", "16", "17 (not installed)"}, "16"},
        {"nothing usable", {{12, "a"}}, 15,
         {"12 (older than the server)", "13 (not installed)", "14 (not installed)", "15 (not installed)",
          "16 (not installed)", "17 (not installed)"},
         "12 (older than the server)"},
        {"installed outside the known range", {{10, "a"}, {18, "b"}}, 17,
         {"10 (older than the server)", "12 (not installed)", "13 (not installed)", "14 (not installed)",
          "15 (not installed)", "16 (not installed)", "17 (not installed)", "18"},
         "18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<DumpVersionItem> items = dumpVersionItems(c.installed, c.serverMajor);
        QStringList texts;
        for (const DumpVersionItem& item : items) {
            texts << item.text;
            EXPECT_EQ(item.usable, dumpVersionProblem(item.major, c.installed, c.serverMajor).isEmpty());
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(items.value(preferredDumpVersion(items, c.serverMajor)).text, QString::fromUtf8(c.preferred));
    }
}
