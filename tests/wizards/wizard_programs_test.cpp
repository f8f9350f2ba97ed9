// Finding the installed client programs and the versions a dump can be written with.
#include "support/FakePrograms.h"
#include "wizards/WizardPrograms.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks the search for client programs and the choice of a dump version against invented
// installations, so the result does not depend on what the machine has installed. The finder reads
// version lines and turns folders into a map from major version to program path. The dump version
// functions take such a map and the server's major version and produce the entries to offer, the
// reason against each and the one to preselect. Their tests build the maps by hand, with
// placeholder paths, and so do not rely on the search.
TEST(ProgramFinder, ReadsTheMajorVersion)
{
    // The number is taken after "(PostgreSQL)", so "pg_dump 15.4" without it gives -1, as empty
    // text does. Only the leading digits count: "12beta2" is 12 and "9.6.24" is 9.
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
    writeFakeProgram(lib + QStringLiteral("/12/bin/pg_dump"), "pg_dump (PostgreSQL) 12.20");
    writeFakeProgram(lib + QStringLiteral("/15/bin/pg_dump"), "pg_dump (PostgreSQL) 15.8");
    writeFakeProgram(lib + QStringLiteral("/15/bin/pg_restore"), "pg_restore (PostgreSQL) 15.8");
    QDir().mkpath(lib + QStringLiteral("/16/bin")); // server folder without the client
    writeFakeProgram(lib + QStringLiteral("/9.6/bin/pg_dump"), "pg_dump (PostgreSQL) 9.6.24");
    // Reports a usable version, but sits in a folder whose name is no version number; 13 must not
    // turn up in the result because of it.
    writeFakeProgram(lib + QStringLiteral("/common/bin/pg_dump"), "pg_dump (PostgreSQL) 13.1");
    writeFakeProgram(lib + QStringLiteral("/13/bin/pg_dump"), "pg_dump (PostgreSQL) 13.1", false);
    const QString path1 = dir.filePath(QStringLiteral("path1"));
    const QString path2 = dir.filePath(QStringLiteral("path2"));
    const QString path3 = dir.filePath(QStringLiteral("path3"));
    writeFakeProgram(path1 + QStringLiteral("/pg_dump"), "pg_dump (PostgreSQL) 17.2");
    // Offers 15 a second time, to show that the copy in the versioned folder wins.
    writeFakeProgram(path2 + QStringLiteral("/pg_dump"), "pg_dump (PostgreSQL) 15.9");
    writeFakeProgram(path3 + QStringLiteral("/pg_dump"), "not a postgres program");

    // The last search folder does not exist; the search has to pass over it.
    const PgProgramFinder finder(lib, {path1, path2, path3, dir.filePath(QStringLiteral("missing"))});
    const QMap<int, QString> dump = finder.installed(QStringLiteral("pg_dump"));
    // 12 and 15 come from the versioned folders and 17 from the search path. The 9.6 folder, both
    // programs reporting 13.1 and the one with unreadable version text are left out.
    EXPECT_EQ(dump.keys(), (QList<int>{12, 15, 17}));
    EXPECT_EQ(dump.value(15), lib + QStringLiteral("/15/bin/pg_dump"));
    EXPECT_EQ(dump.value(17), path1 + QStringLiteral("/pg_dump"));
    // Versioned folders win only within the same major version. Across versions the higher number
    // decides, so 17 from the search path beats 15 from the library folder.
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
    // The entries run from 12 to 17, widened by the server's version and by installed ones outside
    // that range, as 10 and 18 in the last row. The preferred entry is the lowest installed one
    // the server allows: server 14 with 13, 15 and 16 installed gives 15. With server 0, meaning
    // unknown, nothing is too old and the newest is taken. If nothing is usable, the server's own
    // version is preselected.
    const QList<Case> cases = {
        {"server's own version installed", i13_15_16, 15,
         {"12 (not installed)", "13 (older than the server)", "14 (not installed)", "15", "16", "17 (not installed)"},
         "15"},
        {"only newer versions", i13_15_16, 14,
         {"12 (not installed)", "13 (older than the server)", "14 (not installed)", "15", "16", "17 (not installed)"},
         "15"},
        {"server unknown: newest installed", i13_15_16, 0,
         {"12 (not installed)", "13", "14 (not installed)", "15", "16", "17 (not installed)"}, "16"},
        {"nothing usable: the server's own version, to install", {{12, "a"}, {15, "b"}}, 17,
         {"12 (older than the server)", "13 (not installed)", "14 (not installed)", "15 (older than the server)",
          "16 (not installed)", "17 (not installed)"},
         "17 (not installed)"},
        {"a server newer than every supported version", {{15, "a"}}, 18,
         {"12 (not installed)", "13 (not installed)", "14 (not installed)", "15 (older than the server)",
          "16 (not installed)", "17 (not installed)", "18 (not installed)"},
         "18 (not installed)"},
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
            // The flag on the entry and the reason text are asked for separately and must agree:
            // usable means an empty reason.
            EXPECT_EQ(item.usable, dumpVersionProblem(item.major, c.installed, c.serverMajor).isEmpty());
        }
        EXPECT_EQ(texts, c.texts);
        // The preferred version is an index into the entries, not a version number. QList::value
        // yields a default entry for an index out of range, so a wrong one fails the comparison
        // instead of crashing.
        EXPECT_EQ(items.value(preferredDumpVersion(items, c.serverMajor)).text, QString::fromUtf8(c.preferred));
    }
}

TEST(DumpVersions, AServerNewerThanEveryDumpProgramNamesTheVersionItNeeds)
{
    struct Case
    {
        QMap<int, QString> installed;
        int serverMajor;
        const char* problem; // for every version chosen
    };
    // The installed versions are listed in ascending order, or as "none" for an empty map.
    const QList<Case> cases = {
        {{{15, "a"}}, 17, "The server is PostgreSQL 17: its backup needs pg_dump 17 or later; installed: 15"},
        {{{12, "a"}, {15, "b"}}, 16,
         "The server is PostgreSQL 16: its backup needs pg_dump 16 or later; installed: 12, 15"},
        {{}, 15, "The server is PostgreSQL 15: its backup needs pg_dump 15 or later; installed: none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverMajor);
        EXPECT_EQ(noDumpForServer(c.installed, c.serverMajor), QString::fromUtf8(c.problem));
        // When no installed program is new enough, every entry gives this one message, even those
        // that would otherwise be "not installed" or "older than the server".
        for (const DumpVersionItem& item : dumpVersionItems(c.installed, c.serverMajor))
            EXPECT_EQ(dumpVersionProblem(item.major, c.installed, c.serverMajor), QString::fromUtf8(c.problem))
                << item.text.toStdString();
    }
    // One that can dump it leaves each version its own reason.
    const QMap<int, QString> i15_17{{15, "a"}, {17, "b"}};
    // pg_dump 17 is enough for server 17, so there is no general problem to report.
    EXPECT_EQ(noDumpForServer(i15_17, 17), QString());
    // An unknown server version cannot rule out any installed program.
    EXPECT_EQ(noDumpForServer(i15_17, 0), QString());
    EXPECT_TRUE(dumpVersionProblem(16, i15_17, 17).contains(QLatin1String("is not installed")));
    EXPECT_TRUE(dumpVersionProblem(15, i15_17, 17).contains(QLatin1String("is older than the server")));
}
