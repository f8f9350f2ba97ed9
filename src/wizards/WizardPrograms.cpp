#include "WizardPrograms.h"

#include <algorithm>

QList<DumpVersionItem> dumpVersionItems(const QMap<int, QString>& installed, int serverMajor)
{
    QList<int> majors;
    for (int m = kOldestServerMajor; m <= kNewestServerMajor; ++m)
        majors << m;
    for (int m : installed.keys())
        if (!majors.contains(m))
            majors << m;
    if (serverMajor > 0 && !majors.contains(serverMajor))
        majors << serverMajor;
    std::sort(majors.begin(), majors.end());

    QList<DumpVersionItem> items;
    for (int m : majors) {
        DumpVersionItem item;
        item.major = m;
        item.text = QString::number(m);
        if (!installed.contains(m))
            item.text += QStringLiteral(" (not installed)");
        else if (serverMajor > 0 && m < serverMajor)
            item.text += QStringLiteral(" (older than the server)");
        else
            item.usable = true;
        items << item;
    }
    return items;
}

int preferredDumpVersion(const QList<DumpVersionItem>& items, int serverMajor)
{
    // The server's own version first: its script suits that server best. Then the oldest newer
    // one, and when the server is unknown, the newest installed. With none usable, the server's
    // own version, which is the one to install; never an old one that cannot dump it.
    int best = -1;
    int own = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].major == serverMajor)
            own = i;
        if (!items[i].usable)
            continue;
        if (serverMajor <= 0) {
            best = i;
            continue;
        }
        if (best < 0)
            best = i;
        if (items[i].major == serverMajor)
            return i;
    }
    if (best >= 0)
        return best;
    return own >= 0 ? own : 0;
}

QString noDumpForServer(const QMap<int, QString>& installed, int serverMajor)
{
    if (serverMajor <= 0)
        return {};
    QStringList versions;
    for (auto it = installed.constBegin(); it != installed.constEnd(); ++it) {
        if (it.key() >= serverMajor)
            return {};
        versions << QString::number(it.key());
    }
    return QStringLiteral("The server is PostgreSQL %1: its backup needs pg_dump %1 or later; installed: %2")
        .arg(serverMajor)
        .arg(versions.isEmpty() ? QStringLiteral("none") : versions.join(QStringLiteral(", ")));
}

QString dumpVersionProblem(int major, const QMap<int, QString>& installed, int serverMajor)
{
    // Naming one version to install would mislead when none installed can dump this server.
    if (const QString none = noDumpForServer(installed, serverMajor); !none.isEmpty())
        return none;
    if (!installed.contains(major))
        return QStringLiteral("pg_dump %1 is not installed on this computer; choose an installed "
                              "version or install the PostgreSQL %1 client programs.")
            .arg(major);
    if (serverMajor > 0 && major < serverMajor)
        return QStringLiteral("pg_dump %1 is older than the server (version %2) and cannot dump it; "
                              "choose version %2 or newer.")
            .arg(major)
            .arg(serverMajor);
    return {};
}
