#pragma once

#include "WizardCommands.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// The run log of a wizard: every line goes to the window's memo and, when a log file was
// given, to that file. A program's output comes in batches of lines: the memo takes each batch
// as one text of lines (laying out a growing memo once per line would keep the program waiting
// on a full pipe), and the file is flushed once per batch.
class WizardLog
{
public:
    using Sink = std::function<void(const QString&)>;

    // memo is handed one or more lines, separated by "\n".
    WizardLog(const QString& logFile, Sink memo);

    // Empty when the log file is open or none was asked for; else why it could not be written.
    QString fileProblem() const { return m_problem; }
    void line(const QString& text);
    void lines(const QStringList& texts);

private:
    Sink m_memo;
    QFile m_file;
    QString m_problem;
};

// Runs one program, handing the lines of its output (stdout and stderr, in order) to a sink
// while the window's events keep flowing, and tells how it ended. The lines go in batches: what
// came within kBatchMs, so that a program that writes fast is read as fast as it writes.
class ToolRun : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QStringList&)>;
    static constexpr int kBatchMs = 100;

    ToolOutcome run(const ToolCommand& command, const Sink& sink);
    bool isRunning() const { return !m_process.isNull(); }
    // Stops the running program (the window is closing).
    void kill();

private:
    QPointer<QProcess> m_process;
};
