/*
 * Carries a wizard's messages to its memo and log file, and runs an outside program whose output
 * joins them. Both run overloads end in runInto, which points the program's output at a file or a
 * pipe, reads it back, cuts it into lines and hands them on in batches. A nested event loop drives
 * this, so the caller waits inside run while window events are still handled. When the log has a
 * file, the program and WizardLog both append to it, so the program's lines go through shown
 * instead of lines.
 */
#include "WizardLog.h"

#include "platform/system/BusyGate.h"

#include <QEventLoop>
#include <QFile>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>

// A blank name or a failed open leaves m_file closed. The log still works then: filePath is empty
// and the lines reach the memo alone.
WizardLog::WizardLog(const QString& logFile, Sink memo) : m_memo(std::move(memo))
{
    if (logFile.trimmed().isEmpty())
        return;
    m_file.setFileName(logFile);
    // Appending: a program's own writes into the file land between the wizard's lines, never
    // under them.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Append | QIODevice::Text))
        m_problem = QStringLiteral("The log file %1 cannot be written: %2").arg(logFile, m_file.errorString());
}

void WizardLog::line(const QString& text)
{
    lines({text});
}

void WizardLog::lines(const QStringList& texts)
{
    // An empty list would otherwise write a blank line. A wanted blank line comes as a list
    // holding one empty string.
    if (texts.isEmpty())
        return;
    const QString text = texts.join(QLatin1Char('\n'));
    if (m_memo)
        m_memo(text);
    if (m_file.isOpen()) {
        m_file.write(text.toUtf8());
        m_file.write("\n");
        // The program appends through a handle of its own, so lines still sitting in this buffer
        // would land after its output instead of before it.
        m_file.flush();
    }
}

void WizardLog::shown(const QStringList& texts)
{
    if (!texts.isEmpty() && m_memo)
        m_memo(texts.join(QLatin1Char('\n')));
}

ToolOutcome ToolRun::run(const ToolCommand& command, WizardLog& log)
{
    const QString file = log.filePath();
    if (file.isEmpty())
        return runInto(command, [&log](const QStringList& lines) { log.lines(lines); }, {});
    return runInto(command, [&log](const QStringList& lines) { log.shown(lines); }, file);
}

ToolOutcome ToolRun::run(const ToolCommand& command, const Sink& sink)
{
    return runInto(command, sink, {});
}

ToolOutcome ToolRun::runInto(const ToolCommand& command, const Sink& sink, const QString& outputFile)
{
    ToolOutcome outcome;
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setProcessEnvironment(command.environment);

    QTemporaryFile temporary;
    QString target = outputFile;
    if (target.isEmpty() && temporary.open())
        target = temporary.fileName();
    // The output is read from where it has got to in the file: what was there before is not
    // the program's.
    QFile output;
    if (!target.isEmpty()) {
        output.setFileName(target);
        // Starting at the current end skips earlier content: in a log of 120 bytes, reading begins
        // at offset 120.
        if (output.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            output.seek(output.size());
        else
            target.clear();
    }
    const bool toFile = !target.isEmpty();
    if (toFile) {
        // QProcess truncates the file by default, which would wipe the lines the wizard has
        // already written.
        process.setStandardOutputFile(target, QIODevice::Append);
        process.setStandardErrorFile(target, QIODevice::Append);
    } else {
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    QFile input;
    if (command.inputFile.isEmpty()) {
        // A program that reads its input meets the end at once instead of waiting for it.
        process.setStandardInputFile(QProcess::nullDevice());
    } else {
        input.setFileName(command.inputFile);
        if (!input.open(QIODevice::ReadOnly)) {
            outcome.started = false;
            outcome.startError = QStringLiteral("%1 cannot be read: %2").arg(command.inputFile, input.errorString());
            return outcome;
        }
    }
    // Feeds the input a piece at a time as the program takes it, leaving out the skipped range.
    auto feed = [&] {
        constexpr qint64 kPiece = 256 * 1024;
        while (input.isOpen() && process.state() == QProcess::Running && process.bytesToWrite() < kPiece) {
            qint64 size = kPiece;
            // A piece stops short at the range to skip. With skipFrom 300000 and skipLength 50,
            // the reads are 262144 and 37856 bytes, then reading goes on at 300050.
            if (command.skipFrom >= input.pos())
                size = qMin(size, command.skipFrom - input.pos());
            const QByteArray piece = size > 0 ? input.read(size) : QByteArray();
            if (!piece.isEmpty())
                process.write(piece);
            // Tested before the empty piece, because a read of size 0 right at skipFrom is also
            // empty and must not pass for the end of the input.
            if (input.pos() == command.skipFrom)
                input.seek(command.skipFrom + command.skipLength);
            else if (piece.isEmpty()) {
                input.close();
                // Takes effect once the queued bytes are written, and tells the program that its
                // input is complete.
                process.closeWriteChannel();
            }
        }
    };

    // Keeps its state between reads, so a character whose bytes are split over two reads is still
    // decoded whole.
    QStringDecoder decoder(QStringDecoder::System);
    QString pending;
    QStringList batch;
    QElapsedTimer sinceHandOver;
    sinceHandOver.start();
    auto handOver = [&] {
        sinceHandOver.restart();
        if (batch.isEmpty())
            return;
        const QStringList lines = std::move(batch);
        batch.clear();
        sink(lines);
    };
    auto emitLine = [&](QString text) {
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (isErrorLine(text))
            ++outcome.errorLines;
        if (isErrorsIgnoredLine(text))
            outcome.errorsIgnored = true;
        batch.append(text);
    };
    bool endsLine = true; // the output read so far ends with a line end (or is empty)
    auto drain = [&] {
        const QByteArray bytes = toFile ? output.readAll() : process.readAll();
        if (!bytes.isEmpty())
            endsLine = bytes.endsWith('\n');
        pending += decoder.decode(bytes);
        // Only finished lines leave pending: "a\nb\nc" emits a and b, and c waits for the rest of
        // its line.
        qsizetype from = 0, newline;
        while ((newline = pending.indexOf(QLatin1Char('\n'), from)) >= 0) {
            emitLine(pending.mid(from, newline - from));
            from = newline + 1;
        }
        pending.remove(0, from);
        // Reads of a file are already paced by the timer. A pipe can signal far more often, so its
        // lines are held until kBatchMs has passed.
        if (toFile || sinceHandOver.elapsed() >= kBatchMs)
            handOver();
    };

    QEventLoop loop;
    bool failedToStart = false;
    // Lines of a program that has gone quiet are not held back longer than a batch; a file is
    // read once per batch.
    QTimer quiet;
    quiet.setInterval(kBatchMs);
    if (toFile)
        connect(&quiet, &QTimer::timeout, &loop, drain);
    else
        connect(&quiet, &QTimer::timeout, &loop, handOver);
    quiet.start();
    if (!toFile)
        connect(&process, &QProcess::readyRead, &loop, drain);
    connect(&process, &QProcess::started, &loop, feed);
    connect(&process, &QProcess::bytesWritten, &loop, feed);
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        // No finished signal follows a failed start, so the loop has to be ended here.
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });

    m_process = &process;
    process.start();
    // A start can fail inside start() itself. The quit would then come before exec and be lost,
    // leaving the loop with nothing to end it.
    if (!failedToStart && process.state() != QProcess::NotRunning) {
        const BusyGate::Hold hold;
        loop.exec();
    }
    else if (!failedToStart)
        process.waitForFinished();
    m_process.clear();

    if (failedToStart || process.error() == QProcess::FailedToStart) {
        outcome.started = false;
        outcome.startError = process.errorString();
        return outcome;
    }
    quiet.stop();
    if (process.state() != QProcess::NotRunning) {
        // The loop was left early (the program is being closed).
        process.kill();
        process.waitForFinished(3000);
    }
    quiet.stop();
    // Picks up what was written after the last timer tick or read signal.
    drain();
    if (!pending.isEmpty())
        emitLine(pending);
    handOver();
    // The wizard's next line starts a line of its own, as it does after a pipe's last line.
    if (toFile && !endsLine) {
        QFile end(target);
        if (end.open(QIODevice::WriteOnly | QIODevice::Append))
            end.write("\n");
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}

void ToolRun::kill()
{
    // The pointer is null unless runInto is waiting. The kill only ends the process; its finished
    // signal then ends the loop, and run returns in the usual way.
    if (m_process)
        m_process->kill();
}
