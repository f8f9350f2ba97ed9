// How long the backup and restore wizards take on a large schema, next to pg_dump and
// pg_restore run directly with the same arguments in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_wizards [--repeat R] [--rebuild]
//
// The first run creates the database korvalde_bench_wizards (KORVALDE_BENCH_DATABASE names
// another) with the schema "bench": 10,000 tables, each with a primary key and two more indexes
// (30,000 indexes). Later runs reuse it; --rebuild makes it again. Per repeat, taking turns:
//   backup   the backup wizard, walked through its pages offscreen, dumps the schema to a
//            custom-format file: from Finish until the log's last line; then pg_dump with the
//            arguments and environment the wizard gave it, its output thrown away;
//   restore  the restore wizard restores that file into an empty database: from Finish until
//            the log's last line; then pg_restore with the wizard's arguments into the same
//            database made empty again.
// The wizards' programs write one --verbose line per object (about 68,000 here), all of which
// the wizard shows in its log and writes to its log file.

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
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>

#include <cstdio>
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

void login(TFwizardFrame& w, const PgConnectionParams& p)
{
    w.edtHost->setText(p.host);
    w.edtPort->setText(QString::number(p.port));
    w.edtUsername->setText(p.user);
    w.edtPassword->setText(p.password);
    w.btnNext->click();
}

QString lastLine(const QPlainTextEdit* memo)
{
    return memo->toPlainText().section(QLatin1Char('\n'), -1);
}

// The program as the wizard would start it, run directly: its output thrown away.
double runDirectly(const ToolCommand& command, const char* what)
{
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setProcessEnvironment(command.environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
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

    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("bench.backup"));
    const PgConnectionParams who = serverParams(database);
    std::vector<double> backupMs, dumpMs, restoreMs, pgRestoreMs;
    int logLines = 0;
    for (int r = 0; r < options.repeat; ++r) {
        {
            TFbackupWizard w;
            w.show();
            login(w, who);
            w.cbDatabase->setCurrentText(database);
            w.cbOutputFormat->setCurrentIndex(1);
            w.edtOutputFilename->setText(dump);
            QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(w.edtLogFilename, &enter);
            w.btnNext->click();
            const QList<QListWidgetItem*> found = w.lbAvailableSchemas->findItems(kSchema, Qt::MatchExactly);
            if (w.Step != 3 || found.size() != 1) {
                std::fprintf(stderr, "the backup wizard did not reach its schema page\n");
                return 2;
            }
            w.lbAvailableSchemas->setCurrentItem(found.first());
            w.spAdd->click();
            w.btnNext->click();
            const PreparedRun prepared = prepareBackup(w.Job(), w.Programs, w.ServerMajor);
            QElapsedTimer clock;
            clock.start();
            w.btnNext->click();
            backupMs.push_back(clock.nsecsElapsed() / 1e6);
            if (lastLine(w.mMonitor) != QLatin1String("Backup completed without errors")) {
                std::fprintf(stderr, "backup failed:\n%s\n", qPrintable(w.mMonitor->toPlainText().right(2000)));
                return 2;
            }
            logLines = int(w.mMonitor->blockCount());
            dumpMs.push_back(runDirectly(prepared.command, "pg_dump"));
        }
        {
            emptyDatabase(target);
            TFrestoreWizard w;
            w.show();
            login(w, who);
            w.edtSourceDumpFile->setText(dump);
            w.edtLogFile->setText(dir.filePath(QStringLiteral("restore.txt")));
            w.cbxCreateDatabase->setChecked(false);
            w.cbDatabase->setCurrentText(target);
            w.btnNext->click();
            if (w.Step != 3) {
                std::fprintf(stderr, "the restore wizard did not reach its options page\n");
                return 2;
            }
            const PreparedRun prepared = prepareRestore(w.Job(), w.Programs);
            QElapsedTimer clock;
            clock.start();
            w.btnNext->click();
            restoreMs.push_back(clock.nsecsElapsed() / 1e6);
            if (lastLine(w.mLog) != QLatin1String("Restore completed without errors")) {
                std::fprintf(stderr, "restore failed:\n%s\n", qPrintable(w.mLog->toPlainText().right(2000)));
                return 2;
            }
            emptyDatabase(target);
            pgRestoreMs.push_back(runDirectly(prepared.command, "pg_restore"));
        }
    }
    PgConnection admin;
    admin.open(serverParams(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdent(target)), {},
               PgConnection::Mode::OutsideTransaction);

    BenchReport report("bench_wizards", options.repeat);
    report.note(QStringLiteral("10,000 tables, 30,000 indexes; %1 lines in the backup's log").arg(logLines).toStdString());
    report.measure("backup wizard", backupMs, "pg_dump run directly, same arguments", dumpMs, "ms",
                   BenchGoal::atMost(1.05));
    report.measure("restore wizard", restoreMs, "pg_restore run directly, same arguments", pgRestoreMs, "ms",
                   BenchGoal::atMost(1.05));
    return report.finish();
}
