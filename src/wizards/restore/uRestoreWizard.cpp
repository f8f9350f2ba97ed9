/*
 * Builds pages 2 to 4 of the restore wizard on the shared frame and carries out the restore at the
 * last step. Back and Next change Step in the frame and come back through RunStep, which picks the
 * work for that number. The choices live in the widgets themselves: Job() reads them into a
 * RestoreJob, Step4 has it prepared as a command, and RunTool runs that command into the log.
 * Step3 points the shared connection pconexao at the selected database, and Step4 creates a new
 * database over that same connection, so the steps depend on running in order.
 */
#include "uRestoreWizard.h"

#include "wizards/WizardCatalog.h"
#include "wizards/WizardFiles.h"
#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

TFrestoreWizard::TFrestoreWizard(QWidget* parent) : TFwizardFrame(Kind::Restore, parent)
{
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    SetCloseButton(btnClose);

    // Page 2: the dump file, the database and the log.
    pPasso2 = AddPage(2);
    auto* grid = new QGridLayout(pPasso2);
    grid->setContentsMargins(4, 8, 4, 0);
    grid->setVerticalSpacing(6);
    // Reads pPasso2 when it is called, so page 2 must already have been added.
    auto findButton = [this](const char* name) {
        auto* b = new QToolButton(pPasso2);
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("..."));
        return b;
    };
    edtSourceDumpFile = new QLineEdit(pPasso2);
    edtSourceDumpFile->setObjectName(QStringLiteral("edtSourceDumpFile"));
    edtSourceDumpFile->installEventFilter(this);
    spFindDump = findButton("spFindDump");
    cbDatabase = new QComboBox(pPasso2);
    cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    edtDatabase = new QLineEdit(pPasso2);
    edtDatabase->setObjectName(QStringLiteral("edtDatabase"));
    edtDatabase->setMaxLength(32);
    edtDatabase->hide();
    cbxCreateDatabase = new QCheckBox(QStringLiteral("Create Database"), pPasso2);
    cbxCreateDatabase->setObjectName(QStringLiteral("cbxCreateDatabase"));
    edtLogFile = new QLineEdit(pPasso2);
    edtLogFile->setObjectName(QStringLiteral("edtLogFile"));
    spFindLog = findButton("spFindLog");
    grid->addWidget(new QLabel(QStringLiteral("Source dump file:"), pPasso2), 0, 0);
    grid->addWidget(edtSourceDumpFile, 0, 1);
    grid->addWidget(spFindDump, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Database:"), pPasso2), 1, 0);
    grid->addWidget(cbDatabase, 1, 1);
    // Shares the grid cell of cbDatabase: the check box below shows one of the two and hides the
    // other, so the page does not shift.
    grid->addWidget(edtDatabase, 1, 1);
    grid->addWidget(cbxCreateDatabase, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Log file:"), pPasso2), 3, 0);
    grid->addWidget(edtLogFile, 3, 1);
    grid->addWidget(spFindLog, 3, 2);
    grid->setRowStretch(4, 1);
    connect(spFindDump, &QToolButton::clicked, this, &TFrestoreWizard::spFindDumpClick);
    connect(spFindLog, &QToolButton::clicked, this, &TFrestoreWizard::spFindLogClick);
    // The box starts unchecked and edtDatabase starts hidden, so both inputs agree with it before
    // the first toggle.
    connect(cbxCreateDatabase, &QCheckBox::toggled, this, [this](bool create) {
        edtDatabase->setVisible(create);
        cbDatabase->setVisible(!create);
    });

    // Page 3: restore options, two columns, row by row in the order of the option table.
    pPasso3 = AddPage(3);
    auto* page3 = new QVBoxLayout(pPasso3);
    page3->setContentsMargins(0, 0, 0, 0);
    auto* options = new QGroupBox(pPasso3);
    auto* boxes = new QGridLayout(options);
    const QList<WizardOption>& table = restoreOptions();
    // Option i goes to row i / 2, column i % 2: option 5 lands in row 2, right column. The order
    // of the table is therefore the reading order on the page.
    for (int i = 0; i < table.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(table[i].caption), options);
        // The object name from the table is the link between an option and its box: the members
        // below, Step3 and Job() all find the box by it.
        box->setObjectName(QLatin1String(table[i].box));
        boxes->addWidget(box, i / 2, i % 2);
    }
    page3->addWidget(options);
    // These lookups work after the loop has created the boxes; a name that the table lacks would
    // leave its pointer null.
    cbxDataOnly = findChild<QCheckBox*>(QStringLiteral("cbxDataOnly"));
    cbxClean = findChild<QCheckBox*>(QStringLiteral("cbxClean"));
    cbxExitOnError = findChild<QCheckBox*>(QStringLiteral("cbxExitOnError"));
    cbxSchemaOnly = findChild<QCheckBox*>(QStringLiteral("cbxSchemaOnly"));
    cbxDisableTrigger = findChild<QCheckBox*>(QStringLiteral("cbxDisableTrigger"));
    cbxUseSetSessionAuth = findChild<QCheckBox*>(QStringLiteral("cbxUseSetSessionAuth"));
    cbxNoDataForFailedTable = findChild<QCheckBox*>(QStringLiteral("cbxNoDataForFailedTable"));
    cbxNoTablespace = findChild<QCheckBox*>(QStringLiteral("cbxNoTablespace"));

    // Page 4: the log.
    pPasso4 = AddPage(4);
    mLog = AddLogMemo(pPasso4, QStringLiteral("mLog"));

    // The call reaches this class's RunStep because the frame is fully constructed by now; the
    // frame's own constructor could not make it.
    RunStep(1);
}

// The result of FrameStep2 is not needed here: when the login fails, it has already set Step back
// to 1 and shown page 1.
void TFrestoreWizard::RunStep(int step)
{
    switch (step) {
    case 1:
        FrameStep1();
        break;
    case 2:
        FrameStep2(cbDatabase);
        break;
    case 3:
        Step3();
        break;
    case 4:
        Step4();
        break;
    default:
        break;
    }
}

bool TFrestoreWizard::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the input by Tab or mouse counts; losing focus because a dialog or another program
    // came forward does not. The event still goes on to the frame, so the input handles its own
    // focus change.
    if (watched == edtSourceDumpFile && IsFocusMove(event, QEvent::FocusOut))
        edtSourceDumpFileExit();
    return TFwizardFrame::eventFilter(watched, event);
}

// Writes the unquoted name back so the user sees the path that will be used. When no log name can
// be derived from it, the log input keeps its text.
void TFrestoreWizard::edtSourceDumpFileExit()
{
    const QString name = withoutQuotes(edtSourceDumpFile->text());
    edtSourceDumpFile->setText(name);
    const QString log = restoreLogNameFor(name);
    if (!log.isEmpty())
        edtLogFile->setText(log);
}

void TFrestoreWizard::spFindDumpClick()
{
    const QString name = prompts().openFileName(
        QStringLiteral("Source dump file"),
        Prompts::qtFilter(QStringLiteral("Sql files (*.sql)|*.sql|Tar files (*.tar)|*.tar")),
        edtSourceDumpFile->text(), this);
    if (name.isEmpty())
        return;
    edtSourceDumpFile->setText(name);
    edtSourceDumpFile->setFocus();
    // Called directly because the focus has just moved into the input: without this, the log name
    // would not be proposed until the user left it.
    edtSourceDumpFileExit();
}

void TFrestoreWizard::spFindLogClick()
{
    // The log is written: a new file may be named, and an existing one is confirmed.
    const QString name = prompts().saveFileName(QStringLiteral("Log file"),
                                                Prompts::qtFilter(QStringLiteral("Text files (*.txt)|*.txt")),
                                                edtLogFile->text(), QStringLiteral("txt"), this);
    if (name.isEmpty())
        return;
    edtLogFile->setText(name);
    edtLogFile->setFocus();
}

// Page 3 comes up before the connection is tried, and a refused connection gives a warning without
// leaving the page.
void TFrestoreWizard::Step3()
{
    ShowPage(3);
    btnNext->setText(QStringLiteral("&Finish"));
    // A plain script takes none of the archive options: only "Exit on Error" means something.
    const bool archive = isArchive(dumpKindOf(withoutQuotes(edtSourceDumpFile->text())));
    // Sets the state both ways, so going back and choosing an archive after a script enables the
    // boxes again. A box disabled here keeps its check mark, which Job() then ignores.
    for (const WizardOption& option : restoreOptions())
        if (qstrcmp(option.option, kExitOnErrorOption) != 0)
            findChild<QCheckBox*>(QLatin1String(option.box))->setEnabled(archive);
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Uses the combo box even when a new database is to be created, because that one does not
        // exist yet and cannot be connected to.
        Reconnect(cbDatabase->currentText());
        QApplication::restoreOverrideCursor();
    } catch (const PgError& e) {
        // The wait cursor is taken off before the message opens; each override must be matched by
        // one restore on both paths.
        QApplication::restoreOverrideCursor();
        prompts().warning(e.text(), this);
    }
}

// Follows the same check box that decides which of the two database inputs is visible, so the job
// names the database the user can see.
QString TFrestoreWizard::TargetDatabase() const
{
    return cbxCreateDatabase->isChecked() ? edtDatabase->text() : cbDatabase->currentText();
}

RestoreJob TFrestoreWizard::Job() const
{
    RestoreJob job;
    job.server = LoginParams(TargetDatabase());
    job.sourceFile = withoutQuotes(edtSourceDumpFile->text());
    job.logFile = withoutQuotes(edtLogFile->text());
    for (const WizardOption& option : restoreOptions()) {
        const QCheckBox* box = findChild<QCheckBox*>(QLatin1String(option.box));
        // Both tests are needed: a box ticked for an archive stays ticked after the user switches
        // to a plain script, and its option must not reach the command.
        if (box->isEnabled() && box->isChecked())
            job.options << QLatin1String(option.option);
    }
    return job;
}

// The stages are: prepare the command, create the database if asked, run the setup SQL, run the
// tool, then log the outcome. A failed creation skips everything after it except the closing log
// lines.
void TFrestoreWizard::Step4()
{
    const RestoreJob job = Job();
    ShowPage(4);
    mLog->clear();
    // Opening the log truncates it: never when it names the dump file (the run is refused).
    WizardLog log(sameFile(job.logFile, job.sourceFile) ? QString() : job.logFile,
                  [this](const QString& line) { mLog->appendPlainText(line); });
    const PreparedRun prepared = prepareRestore(job, Programs);

    RunVerdict verdict;
    if (!prepared.problem.isEmpty()) {
        // With a problem set, RunTool logs it and returns a failed verdict without starting a
        // program, so the closing lines below work for this case too.
        verdict = RunTool(prepared, ToolKind::Restore, log);
        prompts().warning(prepared.problem, this);
    } else {
        // prepared is const; this copy is the one handed to leaveOutPublicSchema before the run.
        PreparedRun run = prepared;
        // The directory is deleted when this object goes out of scope, so it is declared outside
        // the creation block and outlives the RunTool call below.
        QTemporaryDir work;
        bool created = true;
        if (cbxCreateDatabase->isChecked()) {
            try {
                // Runs over the connection opened in Step3, with the charset chosen on page 1 as
                // the encoding of the new database.
                createDatabase(pconexao, job.server.database, cbCharset->currentText());
                const QString note = leaveOutPublicSchema(run, work.path());
                if (!note.isEmpty())
                    log.line(note);
            } catch (const PgError& e) {
                created = false;
                log.line(e.text());
                prompts().warning(QStringLiteral("There was an error creating the database!"), this);
            }
        }
        QString setupFailure;
        if (created && !run.setupSql.isEmpty()) {
            try {
                runInDatabase(job.server, run.setupSql);
            } catch (const PgError& e) {
                // Kept rather than acted on at once: the restore still runs, and the failure is
                // counted against its verdict afterwards.
                setupFailure = QStringLiteral("The schema public could not be given what the dump says of it: %1")
                                   .arg(e.text());
                log.line(setupFailure);
            }
        }
        if (created) {
            // A plain script is fed to psql, an archive to the restore tool; the kind also tells
            // judgeRun how to read the outcome.
            verdict = RunTool(run, run.plainScript ? ToolKind::Psql : ToolKind::Restore, log);
            // Turns a successful run into a failed one when the setup SQL failed. A run that
            // failed by itself keeps its own note, which is the more useful message.
            if (verdict.ok && !setupFailure.isEmpty()) {
                verdict.ok = false;
                verdict.note = setupFailure;
            }
            if (!verdict.ok)
                prompts().warning(verdict.note, this);
        }
    }
    log.line(QStringLiteral(" "));
    log.line(verdict.ok ? QStringLiteral("Restore completed without errors")
                        : QStringLiteral("Restore completed with errors"));
    // RunTool disables Next just when it starts a program, so this covers a refused command and a
    // failed creation as well. FrameStep1 enables the button again.
    btnNext->setEnabled(false);
}
