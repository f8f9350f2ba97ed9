/*
 * Maps each major version of a PostgreSQL client tool to a program path. installed() reads the
 * version from folder names under the library root, then runs the programs found on PATH through
 * probeMajor() to learn theirs. The result is cached per tool, and newest() picks from it.
 */
#include "PgProgramFinder.h"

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
    // With the null device as input, a program that reads stdin meets end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--version")});
    // Blocks the caller for up to ten seconds; a program that cannot be started also ends up here
    // and gives -1.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    return majorFromVersionText(QString::fromLocal8Bit(process.readAll()));
}

QMap<int, QString> PgProgramFinder::installed(const QString& tool) const
{
    // An empty result is cached too, so this object does not notice a tool installed after the
    // first question.
    auto cached = m_cache.constFind(tool);
    if (cached != m_cache.constEnd())
        return *cached;

    QMap<int, QString> found;
    const QDir root(m_libRoot);
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const int major = entry.toInt(&numeric);
        // "15" passes; "9" is too old and "9.6" is not a whole number.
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
        // The -1 of a failed probe drops out here as well; among PATH folders with the same major,
        // the first wins.
        if (major >= kOldestUsableMajor && !found.contains(major))
            found.insert(major, program);
    }
    m_cache.insert(tool, found);
    return found;
}

QString PgProgramFinder::newest(const QString& tool) const
{
    const QMap<int, QString> all = installed(tool);
    // QMap keeps its keys sorted, so the last entry has the highest major version.
    return all.isEmpty() ? QString() : all.last();
}
