#include "WizardPrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString executableName(const QString& tool)
{
#ifdef Q_OS_WIN
    return tool + QStringLiteral(".exe");
#else
    return tool;
#endif
}

bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

constexpr int kOldestUsableMajor = 10;

} // namespace

PgProgramFinder::PgProgramFinder(QString libRoot, QStringList pathDirs)
    : m_libRoot(std::move(libRoot)), m_pathDirs(std::move(pathDirs))
{
}

QString PgProgramFinder::defaultLibRoot() { return QStringLiteral("/usr/lib/postgresql"); }

QStringList PgProgramFinder::systemPath()
{
    return qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
}

int PgProgramFinder::majorFromVersionText(const QString& text)
{
    static const QRegularExpression version(QStringLiteral("\\(PostgreSQL\\)\\s+(\\d+)"));
    const QRegularExpressionMatch m = version.match(text);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt();
}

int PgProgramFinder::probeMajor(const QString& program) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    return majorFromVersionText(QString::fromLocal8Bit(process.readAll()));
}

QMap<int, QString> PgProgramFinder::installed(const QString& tool) const
{
    auto cached = m_cache.constFind(tool);
    if (cached != m_cache.constEnd())
        return *cached;

    QMap<int, QString> found;
    const QDir root(m_libRoot);
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const int major = entry.toInt(&numeric);
        if (!numeric || major < kOldestUsableMajor)
            continue;
        const QString program = root.filePath(entry + QStringLiteral("/bin/") + executableName(tool));
        if (isProgram(program))
            found.insert(major, program);
    }
    // A program on PATH only adds a version the versioned folders lack; on Debian it is a
    // wrapper that starts one of them anyway.
    for (const QString& dir : m_pathDirs) {
        const QString program = QDir(dir).filePath(executableName(tool));
        if (!isProgram(program))
            continue;
        const int major = probeMajor(program);
        if (major >= kOldestUsableMajor && !found.contains(major))
            found.insert(major, program);
    }
    m_cache.insert(tool, found);
    return found;
}

QString PgProgramFinder::newest(const QString& tool) const
{
    const QMap<int, QString> all = installed(tool);
    return all.isEmpty() ? QString() : all.last();
}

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
