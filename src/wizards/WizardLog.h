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
// as one text of lines (laying out a growing memo once per line costs more than the program
// spends writing them), and the file is flushed once per batch.
class WizardLog
{
public:
    using Sink = std::function<void(const QString&)>;

    // memo is handed one or more lines, separated by "\n".
    WizardLog(const QString& logFile, Sink memo);

    // Empty when the log file is open or none was asked for; else why it could not be written.
    QString fileProblem() const { return m_problem; }
    // The log file being written; empty when there is none. It is written in append mode, so
    // that a program may write its own output into it between the wizard's lines.
    QString filePath() const { return m_file.isOpen() ? m_file.fileName() : QString(); }
    void line(const QString& text);
    void lines(const QStringList& texts);
    // Lines that are in the log file already (a program wrote them there): the memo only.
    void shown(const QStringList& texts);

private:
    Sink m_memo;
    QFile m_file;
    QString m_problem;
};

// Runs one program, handing the lines of its output (stdout and stderr, in order) to a sink
// while the window's events keep flowing, and tells how it ended. The lines go in batches: what
// came within kBatchMs.
//
// The program writes its output straight into a file, which is read back every kBatchMs: a
// program that writes a line at a time (pg_dump --verbose writes some 60,000 of them) would
// otherwise wake the window once per line, and wait on a full pipe whenever the window is busy
// laying out the memo. The file is the log file when there is one (so it holds exactly what the
// program wrote), else a temporary file; only when neither can be written does a pipe carry it.
class ToolRun : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QStringList&)>;
    static constexpr int kBatchMs = 100;

    // The lines go to the log: into its file by the program itself, then to its memo.
    ToolOutcome run(const ToolCommand& command, WizardLog& log);
    // The lines go to the sink only.
    ToolOutcome run(const ToolCommand& command, const Sink& sink);
    bool isRunning() const { return !m_process.isNull(); }
    // Stops the running program (the window is closing).
    void kill();

private:
    // outputFile: where the program appends its output; empty for a temporary file.
    ToolOutcome runInto(const ToolCommand& command, const Sink& sink, const QString& outputFile);

    QPointer<QProcess> m_process;
};
