/*
 * Launches a wizard executable from the Utils folder as a detached process and warns the user when
 * the launch fails; StartWizard only supplies the running application's own folder.
 */
#include "uStartWizard.h"

#include "platform/ui/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

bool StartWizard(const QString& programName)
{
    return StartWizardFrom(QCoreApplication::applicationDirPath(), programName);
}

bool StartWizardFrom(const QString& programFolder, const QString& programName)
{
#ifdef Q_OS_WIN
    const QString file = programName + QStringLiteral(".exe");
#else
    const QString file = programName;
#endif
    const QString program = QDir(programFolder).filePath(QStringLiteral("Utils/") + file);
    QProcess process;
    process.setProgram(program);
    // The wizard's working directory is the program folder itself, not Utils.
    process.setWorkingDirectory(programFolder);
    if (process.startDetached())
        return true;
    prompts().warning(QStringLiteral("The program %1 could not be started.").arg(QDir::toNativeSeparators(program)));
    return false;
}
