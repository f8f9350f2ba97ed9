#pragma once

#include "WizardCommands.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <functional>

// The run log of a wizard: every line goes to the window's memo and, when a log file was
// given, to that file as it comes.
class WizardLog
{
public:
    using Sink = std::function<void(const QString&)>;

    WizardLog(const QString& logFile, Sink memo);

    // Empty when the log file is open or none was asked for; else why it could not be written.
    QString fileProblem() const { return m_problem; }
    void line(const QString& text);

private:
    Sink m_memo;
    QFile m_file;
    QString m_problem;
};

// Runs one program, handing each line of its output (stdout and stderr, in order) to a sink
// while the window's events keep flowing, and tells how it ended.
class ToolRun : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QString&)>;

    ToolOutcome run(const ToolCommand& command, const Sink& sink);
    bool isRunning() const { return !m_process.isNull(); }
    // Stops the running program (the window is closing).
    void kill();

private:
    QPointer<QProcess> m_process;
};
