#include "WizardLog.h"

#include <QEventLoop>
#include <QStringDecoder>

WizardLog::WizardLog(const QString& logFile, Sink memo) : m_memo(std::move(memo))
{
    if (logFile.trimmed().isEmpty())
        return;
    m_file.setFileName(logFile);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        m_problem = QStringLiteral("The log file %1 cannot be written: %2").arg(logFile, m_file.errorString());
}

void WizardLog::line(const QString& text)
{
    if (m_memo)
        m_memo(text);
    if (m_file.isOpen()) {
        m_file.write(text.toUtf8());
        m_file.write("\n");
        m_file.flush();
    }
}

ToolOutcome ToolRun::run(const ToolCommand& command, const Sink& sink)
{
    ToolOutcome outcome;
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setProcessEnvironment(command.environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());

    QStringDecoder decoder(QStringDecoder::System);
    QString pending;
    auto emitLine = [&](QString text) {
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (isErrorLine(text))
            ++outcome.errorLines;
        if (isErrorsIgnoredLine(text))
            outcome.errorsIgnored = true;
        sink(text);
    };
    auto drain = [&] {
        pending += decoder.decode(process.readAll());
        int newline;
        while ((newline = pending.indexOf(QLatin1Char('\n'))) >= 0) {
            emitLine(pending.left(newline));
            pending.remove(0, newline + 1);
        }
    };

    QEventLoop loop;
    bool failedToStart = false;
    connect(&process, &QProcess::readyRead, &loop, drain);
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });

    m_process = &process;
    process.start();
    if (!failedToStart && process.state() != QProcess::NotRunning)
        loop.exec();
    else if (!failedToStart)
        process.waitForFinished();
    m_process.clear();

    if (failedToStart || process.error() == QProcess::FailedToStart) {
        outcome.started = false;
        outcome.startError = process.errorString();
        return outcome;
    }
    if (process.state() != QProcess::NotRunning) {
        // The loop was left early (the program is being closed).
        process.kill();
        process.waitForFinished(3000);
    }
    drain();
    if (!pending.isEmpty())
        emitLine(pending);
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}

void ToolRun::kill()
{
    if (m_process)
        m_process->kill();
}
