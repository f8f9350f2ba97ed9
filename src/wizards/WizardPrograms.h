#pragma once

#include "platform/system/PgProgramFinder.h"

#include <QList>
#include <QMap>
#include <QString>

// The server versions a dump can be written for: the oldest and newest servers the programs
// support. Installed dump programs outside this range are offered too.
constexpr int kOldestServerMajor = 12;
constexpr int kNewestServerMajor = 17;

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
