/*
 * Shows a server's sessions, locks, prepared statements and cursors on four pages and cancels the
 * statement of a chosen session. A refresh is a chain: sessions, then locks, both read
 * asynchronously on the window's own connection, then prepared statements and cursors, read on the
 * workspace's connection when it is free. m_refreshing stays set for the whole chain, which ends
 * in finishRefresh() or refreshFailed() while the window stays open. The timer, the Refresh button
 * and a successful cancel all start that chain. The chosen session is kept by pid in
 * m_selectedPid, which ties the list, the statement text and Stop Session together.
 */
#include "uSessionBrowser.h"

#include "common/uToolWindows.h"
#include "platform/system/BusyGate.h"
#include "platform/ui/PgResultModel.h"
#include "platform/ui/ColumnWidths.h"
#include "platform/ui/Prompts.h"
#include "common/FormKit.h"
#include "common/uFuncoesEditor.h"
#include "shell/uKorvalde.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TFsessionBrowser> FsessionBrowser;

namespace {

QTableView* grid(const char* name, PgResultModel* model)
{
    auto* view = new QTableView;
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

int columnNamed(const PgResultModel* model, const char* name)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String(name))
            return c;
    return -1;
}

PgResultModel* model(const char* name, QObject* parent)
{
    auto* m = new PgResultModel(parent);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

} // namespace

TFsessionBrowser::TFsessionBrowser(QWidget* parent)
    : TWorkspaceMonitor(parent)
{
    setObjectName(QStringLiteral("FsessionBrowser"));
    setWindowTitle(QStringLiteral("Session Browser"));
    resize(816, 537);

    edtRefresh = new QSpinBox;
    edtRefresh->setObjectName(QStringLiteral("edtRefresh"));
    edtRefresh->setRange(0, 59);
    edtRefresh->setValue(m_rule.shownSeconds());
    cbxStopRefresh = NamedCheckBox("cbxStopRefresh", QStringLiteral("Stop Refresh"));
    btnStopSession = NamedButton("btnStopSession", QStringLiteral("Stop Session"));
    btnRefresh = NamedButton("btnRefresh", QStringLiteral("Refresh"));
    btnClose = NamedButton("btnClose", QStringLiteral("Close"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Refresh(sec):")));
    top->addWidget(edtRefresh);
    top->addWidget(cbxStopRefresh);
    top->addStretch();
    top->addWidget(btnStopSession);
    top->addWidget(btnRefresh);

    zCurrentStm = model("zCurrentStm", this);
    zLocks = model("zLocks", this);
    zPreparedStm = model("zPreparedStm", this);
    zCursors = model("zCursors", this);
    dbCurrentStatement = grid("dbCurrentStatement", zCurrentStm);
    dbLokcs = grid("dbLokcs", zLocks);
    dbPreparedStm = grid("dbPreparedStm", zPreparedStm);
    dbCursors = grid("dbCursors", zCursors);

    smCurrentStatement = new QsciScintilla;
    smCurrentStatement->setObjectName(QStringLiteral("smCurrentStatement"));
    smCurrentStatement->setReadOnly(true);
    smCurrentStatement->setWrapMode(QsciScintilla::WrapWord);
    LetEscapeReach(smCurrentStatement, this);
    sSqlSyn = new SqlHighlighter(this);
    sSqlSyn->setObjectName(QStringLiteral("sSqlSyn"));

    auto* backend = new QGroupBox(QStringLiteral("Backend"));
    (new QVBoxLayout(backend))->addWidget(dbCurrentStatement);
    auto* statement = new QGroupBox(QStringLiteral("Current Statement"));
    (new QVBoxLayout(statement))->addWidget(smCurrentStatement);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(backend);
    split->addWidget(statement);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    pcProperties = new QTabWidget;
    pcProperties->setObjectName(QStringLiteral("pcProperties"));
    pcProperties->addTab(split, QStringLiteral("Current Statement"));
    pcProperties->addTab(dbLokcs, QStringLiteral("Locks"));
    pcProperties->addTab(dbPreparedStm, QStringLiteral("Prepared Statements"));
    pcProperties->addTab(dbCursors, QStringLiteral("Cursors"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pcProperties, 1);
    layout->addLayout(bottom);

    tempo = new QTimer(this);
    tempo->setObjectName(QStringLiteral("tempo"));

    connect(tempo, &QTimer::timeout, this, [this] {
        // A tick that comes while some statement waits for its server waits for the next turn.
        if (!BusyGate::busy())
            Refresh();
    });
    connect(btnRefresh, &QPushButton::clicked, this, &TFsessionBrowser::Refresh);
    connect(btnStopSession, &QPushButton::clicked, this, &TFsessionBrowser::CancelQuery);
    connect(btnClose, &QPushButton::clicked, this, &TWorkspaceMonitor::closeWindow);
    // Also runs when refreshFailed() checks the box, so a failure and the user stop the timer by
    // the same path.
    connect(cbxStopRefresh, &QCheckBox::toggled, this, [this](bool on) {
        m_rule.setStopped(on);
        applyTimer();
    });
    connect(edtRefresh, &QSpinBox::valueChanged, this, [this](int seconds) {
        m_rule.periodChanged(seconds);
        applyTimer();
    });
    // Stop Session acts on the session chosen on the first page, so the other pages disable it.
    connect(pcProperties, &QTabWidget::currentChanged, this,
            [this](int page) { btnStopSession->setEnabled(page == 0); });
    // A view gets its selection model with its model, so this must come after grid() has set the
    // model; a later setModel() would leave the connection on the old one.
    connect(dbCurrentStatement->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFsessionBrowser::currentSessionChanged);
    if (Fkorvalde)
        connect(Fkorvalde, &TFkorvalde::editorSettingsChanged, this, &TFsessionBrowser::restyle);
    applyTimer();
}

TFsessionBrowser::~TFsessionBrowser() = default;

TFsessionBrowser* TFsessionBrowser::Open(PgConnection& workspaceConnection, QObject* workspace)
{
    TFsessionBrowser* browser = TWorkspaceMonitor::Open<TFsessionBrowser>(workspaceConnection, workspace);
    if (browser)
        FsessionBrowser = browser;
    return browser;
}

void TFsessionBrowser::Init(PgConnection& workspaceConnection, QObject* workspace)
{
    // Both are set before Refresh(), whose last step reads the workspace's pages through them.
    m_workspaceConnection = &workspaceConnection;
    m_workspace = workspace;
    bindWorkspace(workspaceConnection, workspace);
    restyle();
    Refresh();
}

void TFsessionBrowser::restyle()
{
    ApplyEditorSettings(smCurrentStatement, sSqlSyn, false);
}

void TFsessionBrowser::applyTimer()
{
    const int interval = m_rule.interval();
    // A QTimer with interval 0 would fire on every turn of the event loop, so zero has to stop it
    // instead.
    if (interval <= 0) {
        tempo->stop();
        return;
    }
    tempo->start(interval);
}

// ---- Refresh ---------------------------------------------------------------------------------

void TFsessionBrowser::Refresh()
{
    // The flag stays set until the last answer, so a tick or click in between does nothing. A new
    // way out of the chain must clear it through finishRefresh() or refreshFailed(), or no later
    // refresh would start.
    if (m_refreshing || closing())
        return;
    m_refreshing = true;
    if (!m_own.isOpen()) {
        // The session was lost (the server restarted, or an administrator ended it): a
        // refresh the user asks for connects again.
        try {
            reopen();
        } catch (const PgError& e) {
            refreshFailed(e.text());
            return;
        }
    }
    // Each read is asked for in the answer of the one before, and error is null on success. A
    // failure ends the chain there: when the sessions fail, the locks and the workspace's pages
    // keep their old rows.
    readOwn(SessionListSql(), {}, [this](const PgResult& sessions, const PgError* error) {
        if (error) {
            refreshFailed(error->text());
            return;
        }
        sessionsRead(sessions);
        readOwn(LockListSql(), {}, [this](const PgResult& locks, const PgError* lockError) {
            if (lockError) {
                refreshFailed(lockError->text());
                return;
            }
            zLocks->setResult(locks);
            FitColumnsOnce(dbLokcs, 200);
            readWorkspacePages();
        });
    });
}

void TFsessionBrowser::readWorkspacePages()
{
    // Prepared statements and cursors belong to the session that asks: the workspace's. Read
    // under the connection's guard, and only while it is free and its transaction sound.
    // Each read waits in a nested event loop, where the window may be closed and freed: nothing
    // of it is touched once that has happened.
    PgConnection* c = m_workspace ? m_workspaceConnection : nullptr;
    // The QPointer tells whether the workspace still lives; once it is gone, c is null and the
    // bare connection pointer is not used. A skipped read is no failure: both pages keep their
    // rows and the refresh ends normally.
    if (c && c->isOpen() && !c->isBusy() && !c->transactionFailed() && !BusyGate::busy()) {
        const QPointer<TFsessionBrowser> self(this);
        QString failure;
        try {
            // After each query self is tested before closing(), since closing() is a call on a
            // window that may already be freed. The prepared statements are shown before the
            // cursors are asked for, so a failure of the second query leaves new statements beside
            // old cursors.
            const PgResult prepared = c->query(PreparedStatementListSql());
            if (!self || closing())
                return;
            zPreparedStm->setResult(prepared);
            const PgResult cursors = c->query(CursorListSql());
            if (!self || closing())
                return;
            zCursors->setResult(cursors);
            FitColumnsOnce(dbPreparedStm, 200, columnNamed(zPreparedStm, "asstatement"));
            FitColumnsOnce(dbCursors, 200, columnNamed(zCursors, "asstatement"));
        } catch (const PgError& e) {
            if (!self || closing())
                return;
            failure = e.text();
        }
        if (!failure.isEmpty()) {
            refreshFailed(failure);
            return;
        }
    }
    finishRefresh();
}

void TFsessionBrowser::finishRefresh()
{
    // Cleared before the signal, so that a slot on refreshed() can start the next refresh.
    m_refreshing = false;
    emit refreshed();
}

void TFsessionBrowser::refreshFailed(const QString& text)
{
    // One message, not one every few seconds: the automatic refresh stops; Refresh retries.
    m_refreshing = false;
    // Has to come before the message, whose event loop would let the timer tick on and start
    // another refresh behind it.
    cbxStopRefresh->setChecked(true);
    // The window may be deleted while the message is open.
    QPointer<TFsessionBrowser> self(this);
    prompts().warning(text, this);
    if (self)
        emit refreshed();
}

void TFsessionBrowser::sessionsRead(const PgResult& result)
{
    // The chosen session is followed by its pid, not by its place in the list: a session gone
    // leaves nothing chosen, so that Stop Session never reaches another one.
    const bool first = zCurrentStm->result().isNull();
    // Moving the current row fires currentSessionChanged(), which would overwrite m_selectedPid
    // before it is looked up. The flag makes that handler return at once while the rows are
    // exchanged.
    m_showingRows = true;
    zCurrentStm->setResult(result);
    // The query is what the user reads here: it takes the room the short columns leave.
    FitColumnsOnce(dbCurrentStatement, 220, columnNamed(zCurrentStm, "current_query"));
    // If pid 4711 was chosen on row 2 and now stands on row 5, row becomes 5; if it is gone, row
    // is -1 and the choice is cleared. Only the first result, with no chosen pid found in it,
    // falls back to row 0.
    int row = m_selectedPid > 0 ? zCurrentStm->findRow(QStringLiteral("procpid"), QString::number(m_selectedPid)) : -1;
    if (first && row < 0 && zCurrentStm->rowCount() > 0)
        row = 0;
    if (row >= 0)
        dbCurrentStatement->setCurrentIndex(zCurrentStm->index(row, 0));
    else
        dbCurrentStatement->setCurrentIndex(QModelIndex());
    m_showingRows = false;
    // Run by hand because the signals were ignored: it takes over the new pid and text, even when
    // the row number is the same as before.
    currentSessionChanged();
}

void TFsessionBrowser::currentSessionChanged()
{
    if (m_showingRows)
        return;
    const QModelIndex current = dbCurrentStatement->currentIndex();
    if (!current.isValid()) {
        m_selectedPid = 0;
        smCurrentStatement->clear();
        return;
    }
    const PgResult& r = zCurrentStm->result();
    m_selectedPid = r.value(current.row(), QStringLiteral("procpid")).toInt();
    smCurrentStatement->setText(r.value(current.row(), QStringLiteral("current_query")));
}

// ---- Stop Session ----------------------------------------------------------------------------

void TFsessionBrowser::CancelQuery()
{
    // The session shown when the user asked is the one cancelled, whatever a refresh does
    // while the question is open.
    const int pid = m_selectedPid;
    if (pid <= 0 || zCurrentStm->findRow(QStringLiteral("procpid"), QString::number(pid)) < 0) {
        prompts().warning(QStringLiteral("Select a query to cancel!"), this);
        return;
    }
    QPointer<TFsessionBrowser> self(this);
    // The window may go while the question is open, so self is tested after the answer and before
    // any member is used.
    if (prompts().question(QStringLiteral("Confirms cancellation of the query?"), this) != Prompts::Yes || !self)
        return;
    // Throws away earlier notices, so that old ones are not shown as the reason for this refusal.
    m_own.takeNotices();
    readOwn(CancelBackendSql(), {{QStringLiteral("pid"), pid}}, [this, pid](const PgResult& r, const PgError* e) {
        if (e) {
            prompts().warning(e->text(), this);
            return;
        }
        // PostgreSQL writes true as t; anything else counts as a refusal. The notices then give
        // the reason, or, when there are none, the fixed sentence names the pid.
        if (r.value(0, 0) != QLatin1String("t")) {
            QString text = m_own.takeNotices().join(QLatin1Char('\n'));
            if (text.isEmpty())
                text = QStringLiteral("The server did not cancel the query of session %1.").arg(pid);
            prompts().warning(text, this);
            return;
        }
        // Shows the sessions as they are after the cancel; does nothing if a refresh is already
        // under way.
        Refresh();
    });
}

namespace {
// The workspace opens this window by kind, without its header.
const TToolWindowRegistration toolWindowRegistration(TToolWindow::SessionBrowser,
                                        [](PgConnection* connection, QObject* workspace) {
                                            // This window needs the workspace's connection, so the
                                            // request is dropped without one.
                                            if (connection)
                                                TFsessionBrowser::Open(*connection, workspace);
                                        });
} // namespace
