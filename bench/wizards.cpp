// How long the backup and restore wizards take on a large schema, next to pg_dump and
// pg_restore run directly with the same arguments in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_wizards [--repeat R] [--rebuild]
//
// The first run creates the database korvalde_bench_wizards (KORVALDE_BENCH_DATABASE names
// another) with the schema "bench": 10,000 tables, each with a primary key and two more indexes
// (30,000 indexes). Later runs reuse it; --rebuild makes it again. Per repeat:
//   backup   the backup wizard, walked through its pages offscreen, dumps the schema to a tar
//            file: from Finish until the log's last line; and pg_dump with the arguments and
//            environment the wizard gave it (the wizard's log starts with that command line, and
//            the benchmark checks it), writing the same dump file, its output going to the same
//            log file as the wizard's, as a user's "pg_dump ... >log.txt 2>&1" would;
//   restore  the restore wizard restores that file into an empty database: from Finish until
//            the log's last line; and pg_restore with the wizard's arguments into the same
//            database made empty again, its output into the wizard's log file.
// Each kind runs twice per repeat, in the order wizard, program, program, wizard (or the other
// way round, changing from repeat to repeat), and the repeat's figure for each is the mean of its
// two: of two runs in a row, the first has run slower here (by up to a third), and with one run
// of each per repeat an odd number of repeats puts that on one side more often than the other.
// Each repeat's runs of a kind follow one run of the program, not timed, which warms the server
// and the file cache for both alike; a checkpoint before every timed run leaves it no earlier
// run's pages to write, and the restored database is dropped once its repeat is timed.
// The wizards' programs write one --verbose line per object (some 60,000 to 68,000 here, by
// version), all of which the wizard shows in its log and writes to its log file.

#include "BenchReport.h"
#include "BenchServer.h"
#include "FailingPrompts.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/ui/Prompts.h"
#include "wizards/WizardCommands.h"
#include "wizards/backup/uBackupWizard.h"
#include "wizards/restore/uRestoreWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

const QString kSchema = QStringLiteral("bench");

bool prepare(const QString& database, bool rebuild)
{
    try {
        ensureDatabase(database);
        PgConnection c;
        c.open(serverParams(database));
        const bool there =
            c.query(QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                   "where n.nspname = 'bench' and c.relkind = 'r'"))
                .value(0, 0)
            == QLatin1String("10000");
        if (there && !rebuild)
            return true;
        c.exec(QStringLiteral("drop schema if exists bench cascade"), {}, PgConnection::Mode::Raw);
        c.exec(QStringLiteral("create schema bench"), {}, PgConnection::Mode::Raw);
        batches(c, "tables", 10000, 250,
                QStringLiteral("execute format('create table bench.t%1$s (id int primary key, a int, b text)', i); "
                               "execute format('create index t%1$s_a on bench.t%1$s (a)', i); "
                               "execute format('create index t%1$s_b on bench.t%1$s (b)', i);"));
        return true;
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot make the schema: %s\n", qPrintable(e.text()));
        return false;
    }
}

// The restore's target, empty.
void emptyDatabase(const QString& name)
{
    PgConnection admin;
    admin.open(serverParams(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdent(name)), {},
               PgConnection::Mode::OutsideTransaction);
    admin.exec(QStringLiteral("create database %1 template template0").arg(quoteIdent(name)), {},
               PgConnection::Mode::OutsideTransaction);
}

// The restore's target dropped as soon as its run is timed: a database of 10,000 fresh tables
// draws the autovacuum to its catalogs, and that work would slow whichever run came next.
void dropDatabase(const QString& name)
{
    PgConnection admin;
    admin.open(serverParams(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdent(name)), {},
               PgConnection::Mode::OutsideTransaction);
}

// Every timed run starts from the same server: what an earlier run left in the shared buffers
// written out first, so that no run pays for writing its predecessor's pages.
void settle()
{
    PgConnection admin;
    admin.open(serverParams(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("checkpoint"), {}, PgConnection::Mode::OutsideTransaction);
}

void login(TFwizardFrame& w, const PgConnectionParams& p)
{
    w.edtHost->setText(p.host);
    w.edtPort->setText(QString::number(p.port));
    w.edtUsername->setText(p.user);
    w.edtPassword->setText(p.password);
    w.btnNext->click();
}

// The processor time the wizard's own process has used (its programs not counted).
double ownCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The program as the wizard would start it, run directly: stdout and stderr appended to the
// log file, as the wizard has the program write them.
double runDirectly(const ToolCommand& command, const QString& logFile, const char* what)
{
    QFile::remove(logFile);
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setProcessEnvironment(command.environment);
    process.setStandardOutputFile(logFile, QIODevice::Append);
    process.setStandardErrorFile(logFile, QIODevice::Append);
    process.setStandardInputFile(QProcess::nullDevice());
    settle();
    QElapsedTimer clock;
    clock.start();
    process.start();
    process.waitForFinished(-1);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s run directly failed\n", what);
        std::exit(2);
    }
    return ms;
}

// The backup wizard walked to its last options page, the schema chosen.
bool walkBackup(TFbackupWizard& w, const PgConnectionParams& who, const QString& database, const QString& dump)
{
    w.show();
    login(w, who);
    w.cbDatabase->setCurrentText(database);
    w.cbOutputFormat->setCurrentIndex(1);
    w.edtOutputFilename->setText(dump);
    w.btnNext->click();
    const QList<QListWidgetItem*> found = w.lbAvailableSchemas->findItems(kSchema, Qt::MatchExactly);
    if (w.Step != 3 || found.size() != 1) {
        std::fprintf(stderr, "the backup wizard did not reach its schema page\n");
        return false;
    }
    w.lbAvailableSchemas->setCurrentItem(found.first());
    w.spAdd->click();
    w.btnNext->click();
    if (w.Job().logFile.isEmpty()) {
        std::fprintf(stderr, "the backup wizard gave no log file\n");
        return false;
    }
    return true;
}

// The restore wizard walked to its options page.
bool walkRestore(TFrestoreWizard& w, const PgConnectionParams& who, const QString& dump, const QString& log,
                 const QString& target)
{
    w.show();
    login(w, who);
    w.edtSourceDumpFile->setText(dump);
    w.edtLogFile->setText(log);
    w.cbxCreateDatabase->setChecked(false);
    w.cbDatabase->setCurrentText(target);
    w.btnNext->click();
    if (w.Step != 3) {
        std::fprintf(stderr, "the restore wizard did not reach its options page\n");
        return false;
    }
    return true;
}

// Times Finish until the run's end; false when the log does not show the run that was asked
// for (the command line the direct run uses) ending well.
bool timeWizard(QPushButton* finish, const QPlainTextEdit* memo, const PreparedRun& prepared, const char* done,
                std::vector<double>& ms, std::vector<double>& cpuMs)
{
    settle();
    const double cpuBefore = ownCpuMs();
    QElapsedTimer clock;
    clock.start();
    finish->click();
    ms.push_back(clock.nsecsElapsed() / 1e6);
    cpuMs.push_back(ownCpuMs() - cpuBefore);
    const QString text = memo->toPlainText();
    if (text.section(QLatin1Char('\n'), 0, 0) != commandLineText(prepared.command)) {
        std::fprintf(stderr, "the wizard ran another command than the direct run:\n%s\n%s\n",
                     qPrintable(text.section(QLatin1Char('\n'), 0, 0)), qPrintable(commandLineText(prepared.command)));
        return false;
    }
    if (text.section(QLatin1Char('\n'), -1) != QLatin1String(done)) {
        std::fprintf(stderr, "the wizard's run failed:\n%s\n", qPrintable(text.right(2000)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchOptions options{.repeat = 3, .takesRebuild = true};
    if (!readBenchOptions(argc, argv, options))
        return 2;
    if (!serverNamed())
        return 2;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_wizards"));
    const QString target = database + QStringLiteral("_restored");
    if (!prepare(database, options.rebuild))
        return 2;
    FailingPrompts prompts;
    Prompts::install(&prompts);
    BenchReport report("bench_wizards", options.repeat);

    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("bench.tar"));
    const QString restoreLog = dir.filePath(QStringLiteral("restore.txt"));
    const PgConnectionParams who = serverParams(database);
    std::vector<double> backupMs, dumpMs, restoreMs, pgRestoreMs, backupCpuMs, restoreCpuMs;
    int logLines = 0;
    // The mean of a repeat's two runs of one kind.
    const auto mean2 = [](const std::vector<double>& two) { return (two.at(0) + two.at(1)) / 2; };
    for (int r = 0; r < options.repeat; ++r) {
        const bool wizardFirst = r % 2 == 0;
        // Each kind runs twice per repeat, in the order ABBA: a drift of the machine during the
        // repeat, and whatever makes a run slower for coming first or second, fall on both alike.
        const QString order = wizardFirst ? QStringLiteral("WPPW") : QStringLiteral("PWWP");
        std::vector<double> wizard, direct, cpu;
        PreparedRun backup;
        QString backupLog;
        {
            TFbackupWizard w;
            if (!walkBackup(w, who, database, dump))
                return 2;
            backup = prepareBackup(w.Job(), w.Programs, w.ServerMajor);
            backupLog = w.Job().logFile;
        }
        if (r == 0)
            report.note("pg_dump: " + commandLineText(backup.command).toStdString());
        runDirectly(backup.command, backupLog, "pg_dump"); // the warm-up, not timed
        for (const QChar run : order) {
            if (run == QLatin1Char('P')) {
                direct.push_back(runDirectly(backup.command, backupLog, "pg_dump"));
                continue;
            }
            TFbackupWizard w;
            if (!walkBackup(w, who, database, dump))
                return 2;
            if (!timeWizard(w.btnNext, w.mMonitor, backup, "Backup completed without errors", wizard, cpu))
                return 2;
            logLines = int(w.mMonitor->blockCount());
        }
        backupMs.push_back(mean2(wizard));
        dumpMs.push_back(mean2(direct));
        backupCpuMs.push_back(mean2(cpu));
        const std::vector<double> backupRuns = wizard, dumpRuns = direct;

        wizard.clear();
        direct.clear();
        cpu.clear();
        PreparedRun restore;
        {
            TFrestoreWizard w;
            emptyDatabase(target);
            if (!walkRestore(w, who, dump, restoreLog, target))
                return 2;
            restore = prepareRestore(w.Job(), w.Programs);
        }
        if (r == 0)
            report.note("pg_restore: " + commandLineText(restore.command).toStdString());
        runDirectly(restore.command, restoreLog, "pg_restore"); // the warm-up, not timed
        for (const QChar run : order) {
            emptyDatabase(target);
            if (run == QLatin1Char('P')) {
                direct.push_back(runDirectly(restore.command, restoreLog, "pg_restore"));
                continue;
            }
            TFrestoreWizard w;
            if (!walkRestore(w, who, dump, restoreLog, target))
                return 2;
            if (!timeWizard(w.btnNext, w.mLog, restore, "Restore completed without errors", wizard, cpu))
                return 2;
        }
        dropDatabase(target);
        restoreMs.push_back(mean2(wizard));
        pgRestoreMs.push_back(mean2(direct));
        restoreCpuMs.push_back(mean2(cpu));
        const auto runs = [&](const std::vector<double>& w, const std::vector<double>& p) {
            return wizardFirst ? QStringLiteral("wizard %1, program %2 and %3, wizard %4")
                                     .arg(w[0], 0, 'f', 0).arg(p[0], 0, 'f', 0).arg(p[1], 0, 'f', 0).arg(w[1], 0, 'f', 0)
                               : QStringLiteral("program %1, wizard %2 and %3, program %4")
                                     .arg(p[0], 0, 'f', 0).arg(w[0], 0, 'f', 0).arg(w[1], 0, 'f', 0).arg(p[1], 0, 'f', 0);
        };
        report.note(QStringLiteral("repeat %1 (ms): backup %2; restore %3")
                        .arg(r + 1)
                        .arg(runs(backupRuns, dumpRuns), runs(wizard, direct))
                        .toStdString());
    }
    report.note(QStringLiteral("10,000 tables, 30,000 indexes; %1 lines in the backup's log").arg(logLines).toStdString());
    report.measure("backup wizard", backupMs, "pg_dump run directly, same arguments", dumpMs, "ms",
                   BenchGoal::atMost(1.05));
    report.measure("restore wizard", restoreMs, "pg_restore run directly, same arguments", pgRestoreMs, "ms",
                   BenchGoal::atMost(1.05));
    report.note("the wizards' own processor time while their program ran (not the program's): backup "
                + benchSpreadText(spreadOf(backupCpuMs), "ms") + ", restore " + benchSpreadText(spreadOf(restoreCpuMs), "ms"));
    return report.finish();
}
