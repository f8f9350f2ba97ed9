/*
 * Builds the pages of the backup wizard and takes the user from choosing a database to a finished
 * dump. RunStep maps each step to its work: step 2 learns the server's version, step 3 loads the
 * schemas of the chosen database, step 4 shows the options and step 5 runs the dump. The widgets
 * themselves hold the user's choices until Job gathers them into a BackupJob right before the run.
 * ServerMajor, set in step 2, decides both the versions offered and how the run is prepared, so
 * that step has to come first.
 */
#include "uBackupWizard.h"

#include "wizards/WizardCatalog.h"
#include "wizards/WizardFiles.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Filters are kept as caption|pattern and go through Prompts::qtFilter before a file dialog gets
// them.
const QString kSqlFilter = QStringLiteral("Sql files (*.sql)|*.sql");
const QString kTarFilter = QStringLiteral("Tar files (*.tar)|*.tar");
const QString kTextFilter = QStringLiteral("Text files (*.txt)|*.txt");

// An item can be current without being selected, so both are checked. takeItem gives up ownership
// of the item and addItem hands it to the other list; the item lands at the end, so the target
// shows the order of the moves.
void moveSelected(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    if (!item || !item->isSelected())
        return;
    to->addItem(from->takeItem(from->row(item)));
}

void moveAll(QListWidget* from, QListWidget* to)
{
    // Each take shifts the rest up, so taking row 0 until the list is empty keeps the order: a, b,
    // c arrive as a, b, c.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
}

} // namespace

TFbackupWizard::TFbackupWizard(QWidget* parent) : TFwizardFrame(Kind::Backup, parent)
{
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetCloseButton(btnCancel);

    // Page 2: database, format and files.
    pPasso2 = AddPage(2);
    auto* form = new QFormLayout(pPasso2);
    form->setContentsMargins(4, 8, 4, 0);
    form->setVerticalSpacing(5);
    cbDatabase = new QComboBox(pPasso2);
    cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    cbOutputFormat = new QComboBox(pPasso2);
    cbOutputFormat->setObjectName(QStringLiteral("cbOutputFormat"));
    cbOutputFormat->addItems({QStringLiteral("Plain-text SQL Script"), QStringLiteral("Tar Archive")});
    // The change signal is not connected yet, so cbOutputFormatChange does not run for this. The
    // filter and suffix below are set by hand and must match index 1, the tar archive.
    cbOutputFormat->setCurrentIndex(1);
    m_outputFilter = kTarFilter;
    m_outputSuffix = QStringLiteral("tar");
    const QIcon browse = style()->standardIcon(QStyle::SP_DirOpenIcon);
    edtOutputFilename = new QLineEdit(pPasso2);
    edtOutputFilename->setObjectName(QStringLiteral("edtOutputFilename"));
    actOutputFilename = new QAction(browse, QStringLiteral("Output Filename"), edtOutputFilename);
    actOutputFilename->setObjectName(QStringLiteral("actOutputFilename"));
    edtOutputFilename->addAction(actOutputFilename, QLineEdit::TrailingPosition);
    cbFileEncoding = new QComboBox(pPasso2);
    cbFileEncoding->setObjectName(QStringLiteral("cbFileEncoding"));
    cbFileEncoding->addItems(EncodingNames());
    cbFileEncoding->setCurrentText(QStringLiteral("SQL_ASCII"));
    edtLogFilename = new QLineEdit(pPasso2);
    edtLogFilename->setObjectName(QStringLiteral("edtLogFilename"));
    actLogFilename = new QAction(browse, QStringLiteral("Log Filename"), edtLogFilename);
    actLogFilename->setObjectName(QStringLiteral("actLogFilename"));
    edtLogFilename->addAction(actLogFilename, QLineEdit::TrailingPosition);
    // The log name goes with the output name until the user gives one of his own; it is never
    // rewritten under the user's caret.
    connect(edtOutputFilename, &QLineEdit::textChanged, this, [this](const QString& output) {
        // Emptying the log field makes it follow the output name again, even after the user had
        // typed a name there.
        if (!m_logNameEdited || edtLogFilename->text().trimmed().isEmpty())
            edtLogFilename->setText(logNameFor(output));
    });
    // textEdited is not emitted for setText, so the name filled in above does not count as the
    // user's own.
    connect(edtLogFilename, &QLineEdit::textEdited, this, [this] { m_logNameEdited = true; });
    cbOutputServerVersion = new QComboBox(pPasso2);
    cbOutputServerVersion->setObjectName(QStringLiteral("cbOutputServerVersion"));
    form->addRow(QStringLiteral("Database:"), cbDatabase);
    form->addRow(QStringLiteral("Output Format:"), cbOutputFormat);
    form->addRow(QStringLiteral("Output Filename:"), edtOutputFilename);
    form->addRow(QStringLiteral("File Encoding:"), cbFileEncoding);
    form->addRow(QStringLiteral("Log Filename:"), edtLogFilename);
    form->addRow(QStringLiteral("Output Script for Server Version:"), cbOutputServerVersion);
    connect(cbOutputFormat, &QComboBox::currentIndexChanged, this, &TFbackupWizard::cbOutputFormatChange);
    connect(actOutputFilename, &QAction::triggered, this, &TFbackupWizard::ChooseOutputFile);
    connect(actLogFilename, &QAction::triggered, this, &TFbackupWizard::ChooseLogFile);
    // Gives the list its entries while the window is being built; step 2 fills it again once the
    // server's version has been read.
    FillServerVersions();

    // Page 3: the schemas to dump.
    pPasso3 = AddPage(3);
    auto* lists = new QHBoxLayout(pPasso3);
    lists->setContentsMargins(0, 0, 0, 0);
    // The list is passed as a reference to the member pointer, so the call itself sets
    // lbAvailableSchemas or lbSelectedSchemas.
    auto listGroup = [this](const QString& title, const char* name, QListWidget*& list) {
        auto* group = new QGroupBox(title, pPasso3);
        auto* layout = new QVBoxLayout(group);
        layout->setContentsMargins(4, 4, 4, 4);
        list = new QListWidget(group);
        list->setObjectName(QLatin1String(name));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        layout->addWidget(list);
        return group;
    };
    lists->addWidget(listGroup(QStringLiteral("Available Schemas"), "lbAvailableSchemas", lbAvailableSchemas), 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    // Each call adds to the column at once, so the order of the calls is the order on the page.
    // The stretches before and after keep the buttons centred.
    auto button = [this, buttons](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(pPasso3);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setFixedWidth(32);
        buttons->addWidget(b);
        return b;
    };
    spAdd = button("spAdd", QStringLiteral(">"), QStringLiteral("Add Schema"));
    spRemove = button("spRemove", QStringLiteral("<"), QStringLiteral("Remove Schema"));
    spAddAll = button("spAddAll", QStringLiteral(">>"), QStringLiteral("Add All Schema"));
    spRemoveAll = button("spRemoveAll", QStringLiteral("<<"), QStringLiteral("Remove All Schema"));
    buttons->addStretch();
    lists->addLayout(buttons);
    lists->addWidget(listGroup(QStringLiteral("Selected Schemas"), "lbSelectedSchemas", lbSelectedSchemas), 1);
    connect(spAdd, &QToolButton::clicked, this, &TFbackupWizard::spAddClick);
    connect(spRemove, &QToolButton::clicked, this, &TFbackupWizard::spRemoveClick);
    connect(spAddAll, &QToolButton::clicked, this, &TFbackupWizard::spAddAllClick);
    connect(spRemoveAll, &QToolButton::clicked, this, &TFbackupWizard::spRemoveAllClick);
    connect(lbAvailableSchemas, &QListWidget::itemDoubleClicked, this, &TFbackupWizard::spAddClick);
    connect(lbSelectedSchemas, &QListWidget::itemDoubleClicked, this, &TFbackupWizard::spRemoveClick);

    // Page 4: dump options, two columns, row by row in the order of the option table.
    pPasso4 = AddPage(4);
    auto* page4 = new QVBoxLayout(pPasso4);
    page4->setContentsMargins(0, 0, 0, 0);
    auto* options = new QGroupBox(QStringLiteral("Structure and Data Options"), pPasso4);
    auto* grid = new QGridLayout(options);
    grid->setContentsMargins(6, 4, 2, 4);
    grid->setHorizontalSpacing(4);
    // The table decides which boxes exist and where: entry 5 goes to row 2, column 1. Its box name
    // becomes the object name by which Job finds the box again, so the names in the table must be
    // unique.
    const QList<WizardOption>& table = dumpOptions();
    for (int i = 0; i < table.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(table[i].caption), options);
        box->setObjectName(QLatin1String(table[i].box));
        grid->addWidget(box, i / 2, i % 2);
    }
    page4->addWidget(options);
    // These lookups work only after the loop has created the boxes. findChild returns null for a
    // name the table does not hold, so renaming an entry there means renaming it here too.
    cbxDataOnly = findChild<QCheckBox*>(QStringLiteral("cbxDataOnly"));
    cbxIncludeBlob = findChild<QCheckBox*>(QStringLiteral("cbxIncludeBlob"));
    cbxDataInsertCommand = findChild<QCheckBox*>(QStringLiteral("cbxDataInsertCommand"));
    cbxInsertWithColumnName = findChild<QCheckBox*>(QStringLiteral("cbxInsertWithColumnName"));
    cbxNoPrivilege = findChild<QCheckBox*>(QStringLiteral("cbxNoPrivilege"));
    cbxDontUseQuoting = findChild<QCheckBox*>(QStringLiteral("cbxDontUseQuoting"));
    cbxDisableTrigger = findChild<QCheckBox*>(QStringLiteral("cbxDisableTrigger"));
    cbxUseSetSeccionAuth = findChild<QCheckBox*>(QStringLiteral("cbxUseSetSeccionAuth"));
    cbxNoTablespace = findChild<QCheckBox*>(QStringLiteral("cbxNoTablespace"));
    cbxNoUnloggedTableData = findChild<QCheckBox*>(QStringLiteral("cbxNoUnloggedTableData"));

    // Page 5: the log.
    pPasso5 = AddPage(5);
    mMonitor = AddLogMemo(pPasso5, QStringLiteral("mMonitor"));

    // Comes last, since the steps work on pages and buttons that must exist by then.
    RunStep(1);
}

// Rebuilds the list and selects the preferred version, which drops an earlier choice. The rows are
// added in the order of items, so the index from preferredDumpVersion is also the row. With 15 and
// 17 installed and a server of version 16, it selects 17: 15 is too old and 16 is not installed.
void TFbackupWizard::FillServerVersions()
{
    const QList<DumpVersionItem> items = dumpVersionItems(Programs.installed(QStringLiteral("pg_dump")), ServerMajor);
    cbOutputServerVersion->clear();
    for (const DumpVersionItem& item : items)
        cbOutputServerVersion->addItem(item.text, item.major);
    cbOutputServerVersion->setCurrentIndex(preferredDumpVersion(items, ServerMajor));
}

void TFbackupWizard::RunStep(int step)
{
    switch (step) {
    case 1:
        FrameStep1();
        break;
    case 2:
        // When FrameStep2 returns false, the known version and its list stay as they were.
        if (FrameStep2(cbDatabase)) {
            // Must be set before the refill, which reads ServerMajor to mark and choose the
            // versions.
            ServerMajor = pconexao.serverMajorVersion();
            FillServerVersions();
        }
        break;
    case 3:
        Step3();
        break;
    case 4:
        ShowPage(4);
        // Step 3 sets the caption back to Next when the user returns from here.
        btnNext->setText(QStringLiteral("&Finish"));
        break;
    case 5:
        Step5();
        break;
    default:
        break;
    }
}

// Loads the schemas of the chosen database into the two lists. A PgError from the connection or
// the query is shown as a warning; it arises before the lists are touched, so they keep their
// former content.
void TFbackupWizard::Step3()
{
    ShowPage(3);
    btnNext->setText(QStringLiteral("&Next"));
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString database = cbDatabase->currentText();
        // Schemas belong to one database, so the connection has to move to the chosen one before
        // they are listed.
        Reconnect(database);
        const QStringList schemas = listSchemas(pconexao);
        // Coming back from the options to the same database keeps the choice made.
        QStringList selected;
        // Collected before the lists are cleared, and only for schemas that still exist. If public
        // and old were selected and the server now reports public and sales, public stays
        // selected, sales becomes available and old disappears.
        if (database == m_schemasOf)
            for (int i = 0; i < lbSelectedSchemas->count(); ++i)
                if (schemas.contains(lbSelectedSchemas->item(i)->text()))
                    selected << lbSelectedSchemas->item(i)->text();
        lbAvailableSchemas->clear();
        lbSelectedSchemas->clear();
        for (const QString& schema : schemas)
            if (!selected.contains(schema))
                lbAvailableSchemas->addItem(schema);
        lbSelectedSchemas->addItems(selected);
        // Set only after the lists are filled, so it names the database they came from even when a
        // later load fails.
        m_schemasOf = database;
        QApplication::restoreOverrideCursor();
    } catch (const PgError& e) {
        // Override cursors stack in Qt, so each path must undo its own. Here it happens before the
        // warning, which would otherwise show under the wait cursor.
        QApplication::restoreOverrideCursor();
        prompts().warning(e.text(), this);
    }
}

void TFbackupWizard::spAddClick()
{
    // The same test as in moveSelected, which would return without a word; here the user is told
    // why nothing moves.
    if (!lbAvailableSchemas->currentItem() || !lbAvailableSchemas->currentItem()->isSelected()) {
        prompts().warning(QStringLiteral("Select a schema for the backup!"), this);
        return;
    }
    moveSelected(lbAvailableSchemas, lbSelectedSchemas);
}

void TFbackupWizard::spRemoveClick()
{
    if (!lbSelectedSchemas->currentItem() || !lbSelectedSchemas->currentItem()->isSelected()) {
        prompts().warning(QStringLiteral("Select a schema for remove to backup!"), this);
        return;
    }
    moveSelected(lbSelectedSchemas, lbAvailableSchemas);
}

// Needs no selection and gives no warning: with an empty source list nothing happens.
void TFbackupWizard::spAddAllClick() { moveAll(lbAvailableSchemas, lbSelectedSchemas); }
void TFbackupWizard::spRemoveAllClick() { moveAll(lbSelectedSchemas, lbAvailableSchemas); }

void TFbackupWizard::cbOutputFormatChange(int index)
{
    m_outputFilter = index == 0 ? kSqlFilter : kTarFilter;
    m_outputSuffix = index == 0 ? QStringLiteral("sql") : QStringLiteral("tar");
    // A name chosen for the other format would carry the wrong extension. Clearing it also fires
    // textChanged, which empties the log name unless the user has given one.
    edtOutputFilename->clear();
}

void TFbackupWizard::ChooseOutputFile()
{
    const QString name = prompts().saveFileName(QStringLiteral("Output Filename"), Prompts::qtFilter(m_outputFilter),
                                                edtOutputFilename->text(), m_outputSuffix, this);
    // An empty result keeps the present name. A new one also updates the log name through
    // textChanged.
    if (!name.isEmpty())
        edtOutputFilename->setText(name);
}

void TFbackupWizard::ChooseLogFile()
{
    const QString name = prompts().saveFileName(QStringLiteral("Log Filename"), Prompts::qtFilter(kTextFilter),
                                                edtLogFilename->text(), QStringLiteral("txt"), this);
    if (!name.isEmpty()) {
        // setText does not emit textEdited, so the choice is recorded here; otherwise the next
        // change of the output name would replace it.
        m_logNameEdited = true;
        edtLogFilename->setText(name);
    }
}

// Takes a snapshot of the widgets, so the run works from fixed values. Schemas go in the order of
// the selected list and options in the order of the table.
BackupJob TFbackupWizard::Job() const
{
    BackupJob job;
    job.server = LoginParams(cbDatabase->currentText());
    job.encoding = cbFileEncoding->currentText().trimmed();
    // Relies on the order in which the formats were added: index 0 is the script.
    // cbOutputFormatChange depends on the same order.
    job.plainText = cbOutputFormat->currentIndex() == 0;
    for (int i = 0; i < lbSelectedSchemas->count(); ++i)
        job.schemas << lbSelectedSchemas->item(i)->text();
    for (const WizardOption& option : dumpOptions())
        if (findChild<QCheckBox*>(QLatin1String(option.box))->isChecked())
            job.options << QLatin1String(option.option);
    job.outputFile = withoutQuotes(edtOutputFilename->text());
    job.logFile = withoutQuotes(edtLogFilename->text());
    // Reads the number stored with the row, since the text may say more, as in "16 (not
    // installed)".
    job.dumpMajor = cbOutputServerVersion->currentData().toInt();
    return job;
}

// Runs the backup and reports it on page 5. The log is local, so its file is closed when this
// method returns, while the memo keeps the text on screen.
void TFbackupWizard::Step5()
{
    const BackupJob job = Job();
    ShowPage(5);
    mMonitor->clear();
    // Never open the dump file as the log: the check below refuses the run, and the log goes
    // to the window only.
    WizardLog log(sameFile(job.logFile, job.outputFile) ? QString() : job.logFile,
                  [this](const QString& line) { mMonitor->appendPlainText(line); });
    const PreparedRun prepared = prepareBackup(job, Programs, ServerMajor);
    // Has to be taken before RunTool: afterwards an older file could not be told from one this run
    // wrote.
    const FileMark outputBefore = fileMarkOf(job.outputFile);
    const RunVerdict verdict = RunTool(prepared, ToolKind::Dump, log);
    if (verdict.ok) {
        log.line(QStringLiteral("Backup finished"));
    } else if (prepared.problem.isEmpty()) {
        // A half-written dump looks like a backup: nobody should find it and restore from it.
        const QString removed = removeFailedOutput(job.outputFile, outputBefore);
        if (!removed.isEmpty())
            log.line(removed);
    }
    log.line(QStringLiteral(" "));
    log.line(verdict.ok ? QStringLiteral("Backup completed without errors")
                        : QStringLiteral("Backup completed with errors"));
    // The job is over, whichever way it ended, so the only button left to use is the one that
    // closes the window.
    btnNext->setEnabled(false);
    btnCancel->setText(QStringLiteral("&Close"));
}
