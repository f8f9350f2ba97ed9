/*
 * Shows a running SQL trace in an editor and lets the user start, stop and clear it. One window is
 * in use at a time: Open() reuses the one FSQLmonitor points to. Start copies the fields of the
 * top bar into the window's own TSqlMonitor, which hands each line back through OnLogTrace to be
 * appended to the log. Closing stops the trace and releases FSQLmonitor before the object itself
 * is deleted, so the next Open() builds a new window.
 */
#include "uSQLmonitor.h"

#include "common/uToolWindows.h"
#include "platform/ui/Prompts.h"
#include "common/FormKit.h"
#include "common/uFuncoesEditor.h"
#include "shell/uKorvalde.h"
#include "sql/uSqlMonitorTrace.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

QPointer<TFSQLmonitor> FSQLmonitor;

TFSQLmonitor::TFSQLmonitor(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FSQLmonitor"));
    setWindowTitle(QStringLiteral("SQL monitor"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    pTop = new QFrame;
    pTop->setObjectName(QStringLiteral("pTop"));
    pTop->setFixedHeight(41);
    cbxAutoSave = NamedCheckBox("cbxAutoSave", QStringLiteral("Auto save"));
    Label1 = new QLabel(QStringLiteral("Filename:"));
    Label1->setObjectName(QStringLiteral("Label1"));
    edtFilename = NamedEdit("edtFilename");
    edtFilenameBrowse = edtFilename->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                               QLineEdit::TrailingPosition);
    edtFilenameBrowse->setObjectName(QStringLiteral("edtFilenameBrowse"));
    Label1->setBuddy(edtFilename);
    Label2 = new QLabel(QStringLiteral("Max trace count:"));
    Label2->setObjectName(QStringLiteral("Label2"));
    edtMaxTrace = new QSpinBox;
    edtMaxTrace->setObjectName(QStringLiteral("edtMaxTrace"));
    edtMaxTrace->setAlignment(Qt::AlignRight);
    edtMaxTrace->setRange(1, TSqlMonitor::MaxTraceLimit);
    edtMaxTrace->setValue(100);
    Label2->setBuddy(edtMaxTrace);
    btnStartStop = NamedButton("btnStartStop", QStringLiteral("Start"));
    auto* top = new QHBoxLayout(pTop);
    top->addWidget(cbxAutoSave);
    top->addWidget(Label1);
    top->addWidget(edtFilename, 1);
    top->addWidget(Label2);
    top->addWidget(edtMaxTrace);
    top->addWidget(btnStartStop);

    sLog = new QsciScintilla;
    sLog->setObjectName(QStringLiteral("sLog"));
    sSyn = new SqlHighlighter(this);
    sSyn->setObjectName(QStringLiteral("sSyn"));
    LetEscapeReach(sLog, this);

    pBotton = new QFrame;
    pBotton->setObjectName(QStringLiteral("pBotton"));
    pBotton->setFixedHeight(41);
    btnClear = NamedButton("btnClear", QStringLiteral("C&lear"));
    btnClose = NamedButton("btnClose", QStringLiteral("&Close"));
    auto* bottom = new QHBoxLayout(pBotton);
    bottom->addStretch();
    bottom->addWidget(btnClear);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pTop);
    layout->addWidget(sLog, 1);
    layout->addWidget(pBotton);
    resize(757, 523);

    sqlMonitor = std::make_unique<TSqlMonitor>();
    // The callback holds a bare this. The window owns the monitor through sqlMonitor, so the
    // monitor goes when the window does.
    sqlMonitor->OnLogTrace = [this](const QString& line) { sqlMonitorLogTrace(line); };
    connect(btnStartStop, &QPushButton::clicked, this, &TFSQLmonitor::btnStartStopClick);
    connect(btnClear, &QPushButton::clicked, this, &TFSQLmonitor::btnClearClick);
    connect(btnClose, &QPushButton::clicked, this, &TFSQLmonitor::btnCloseClick);
    connect(edtFilenameBrowse, &QAction::triggered, this, &TFSQLmonitor::browseFilename);
}

TFSQLmonitor::~TFSQLmonitor()
{
    // A closed window may be deleted after a new one was opened; the comparison keeps the pointer
    // to the newer one from being cleared.
    if (FSQLmonitor == this)
        FSQLmonitor = nullptr;
}

TFSQLmonitor* TFSQLmonitor::Open()
{
    // It already logs every connection of the program: a second one would only hide the first
    // behind the workspace windows, still running.
    if (FSQLmonitor) {
        if (Fkorvalde)
            Fkorvalde->bringMdiChildToFront(FSQLmonitor);
        else
            FSQLmonitor->raise();
        return FSQLmonitor;
    }
    auto* monitor = new TFSQLmonitor;
    FSQLmonitor = monitor;
    monitor->Init();
    if (Fkorvalde) {
        // A change of the editor settings runs Init() again. With the monitor as receiver, Qt
        // drops the connection when the monitor is deleted.
        connect(Fkorvalde, &TFkorvalde::editorSettingsChanged, monitor, &TFSQLmonitor::Init);
        Fkorvalde->showMdiChild(monitor);
    } else {
        monitor->show();
    }
    return monitor;
}

void TFSQLmonitor::Init()
{
    // Styled as the SQL editors are, with the monitor's own highlighter: the workspace that
    // opened it may close first.
    ApplyEditorSettings(sLog, sSyn, false);
    sLog->setMarginType(0, QsciScintilla::NumberMargin);
    sLog->setMarginLineNumbers(0, true);
    sLog->setMarginWidth(0, QStringLiteral("00000"));
}

void TFSQLmonitor::btnStartStopClick()
{
    if (Running) {
        Running = false;
        sqlMonitor->Stop();
        btnStartStop->setText(QStringLiteral("Start"));
        return;
    }
    // The fields are read only here, at each start, so an edit made while the trace runs counts
    // from the next Start.
    sqlMonitor->AutoSave = cbxAutoSave->isChecked();
    sqlMonitor->FileName = edtFilename->text();
    sqlMonitor->MaxTraceCount = edtMaxTrace->value();
    QString error;
    // A failed start shows the reason and leaves Running false and the button on Start, so the
    // user can correct the fields and click again.
    if (!sqlMonitor->Start(&error)) {
        prompts().warning(error, this);
        return;
    }
    Running = true;
    btnStartStop->setText(QStringLiteral("Stop"));
}

void TFSQLmonitor::btnClearClick()
{
    sLog->clear();
}

void TFSQLmonitor::btnCloseClick()
{
    close();
}

void TFSQLmonitor::sqlMonitorLogTrace(const QString& line)
{
    // The editor's append() adds no line end, so each trace line brings its own; without it all
    // would run together on one line.
    sLog->append(line + QLatin1Char('\n'));
}

void TFSQLmonitor::FormClose()
{
    TFpadrao::FormClose();
    // Closed, it waits for its deletion: the command opens a new one from now on.
    if (FSQLmonitor == this)
        FSQLmonitor = nullptr;
    // Until its deletion the closed window could still be called back with new lines, so the trace
    // ends here, whether or not one was started.
    sqlMonitor->Stop();
    Running = false;
}

void TFSQLmonitor::browseFilename()
{
    const QString name = prompts().saveFileName(QStringLiteral("Save As"), QStringLiteral("Log files (*.log)"),
                                                {}, QStringLiteral("log"), this);
    // An empty name, as after a cancelled dialog, keeps what the field holds. The name reaches the
    // monitor at the next start.
    if (!name.isEmpty())
        edtFilename->setText(name);
}

namespace {
// The workspace opens this window by kind, without its header.
const TToolWindowRegistration toolWindowRegistration(TToolWindow::SqlMonitor,
                                        [](PgConnection*, QObject*) { TFSQLmonitor::Open(); });
} // namespace
