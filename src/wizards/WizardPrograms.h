#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The server versions a dump can be written for: the oldest and newest servers the programs
// support. Installed dump programs outside this range are offered too.
constexpr int kOldestServerMajor = 12;
constexpr int kNewestServerMajor = 17;

// Finds the PostgreSQL client programs installed on this machine: first the versioned folders
// <libRoot>/<major>/bin (where Debian puts every installed version side by side), then the
// folders of PATH, whose programs are asked for their version.
class PgProgramFinder
{
public:
    explicit PgProgramFinder(QString libRoot = defaultLibRoot(), QStringList pathDirs = systemPath());

    static QString defaultLibRoot();
    static QStringList systemPath();

    // Major version -> program path, for every installed version of the tool ("pg_dump"...).
    // Versions before 10 are left out: no supported server can be dumped or restored with them.
    QMap<int, QString> installed(const QString& tool) const;
    // The newest installed version of the tool; empty when there is none.
    QString newest(const QString& tool) const;

    // "pg_dump (PostgreSQL) 15.4 (Debian 15.4-1.pgdg120+1)" -> 15; "... 9.6.24" -> 9; -1 when the
    // text carries no version.
    static int majorFromVersionText(const QString& text);

private:
    int probeMajor(const QString& program) const;

    QString m_libRoot;
    QStringList m_pathDirs;
    mutable QMap<QString, QMap<int, QString>> m_cache;
};

// One line of the "Output Script for Server Version" list.
struct DumpVersionItem
{
    int major = 0;
    QString text;        // "15", "16 (not installed)", "13 (older than the server)"
    bool usable = false; // installed and not older than the server
};

// The versions offered for a dump of a server of serverMajor (0 when unknown): every supported
// version, every installed one and the server's own, ascending, each saying why it cannot be used.
QList<DumpVersionItem> dumpVersionItems(const QMap<int, QString>& installed, int serverMajor);
// The item to preselect: the usable version closest to the server's own; when none is usable,
// the server's own version (the one to install); else the first.
int preferredDumpVersion(const QList<DumpVersionItem>& items, int serverMajor);
// Why no installed pg_dump can dump a server of serverMajor, whichever version is chosen; empty
// when one can or the server is unknown.
QString noDumpForServer(const QMap<int, QString>& installed, int serverMajor);
// Why pg_dump of version major cannot dump this server; empty when it can.
QString dumpVersionProblem(int major, const QMap<int, QString>& installed, int serverMajor);
