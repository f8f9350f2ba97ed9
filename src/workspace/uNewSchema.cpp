/*
 * Builds and runs one workspace window: the object browser on the left, the SQL tabs on the right
 * and a status bar below, all working on the connection m_zconexao. The constructor makes and
 * wires the widgets, Connect() opens the session, and AddConnectionButton() registers the window
 * with the host from OpenConnectionHost(). NoPendingTransaction follows the signals of the
 * statement runner and of the connection, and ConfirmPendingTransaction() reads it to decide what
 * must be asked before closing. closeEvent() leads the way out: other windows on the connection
 * first, then the questions, then the teardown. The browser's width is shared by the windows
 * through split_left_background.
 */
#include "uNewSchema.h"
#include "uSqlTabs.h"

#include "platform/pg/PgQuote.h"
#include "platform/ui/Prompts.h"
#include "common/OpenConnectionList.h"
#include "common/uParametros.h"
#include "common/uCommandDispatch.h"
#include "common/uToolWindows.h"
#include "workspace/uCompletionAids.h"
#include "workspace/uMacroRecorder.h"
#include "workspace/uNewSchemaCommands.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TFnewSchema> FnewSchema;

// The row number is the browser kind. It must keep the order of tabOrderPositions() and of
// m_sheets, because ApplyTabOrder() uses the same number for all three.
const TBrowserSheet BrowserSheets[BrowserKindCount] = {
    {"tsTable", "Tables"},
    {"tsView", "Views"},
    {"tsTrigger", "Triggers"},
    {"tsTgFunction", "Trigger Functions"},
    {"tsFunction", "Functions"},
    {"tsPrimaryKey", "Primary Keys"},
    {"tsForeignKey", "Foreign Keys"},
    {"tsIndexes", "Indexes"},
    {"tsCheck", "Checks"},
    {"tsRules", "Rules"},
    {"tsDomain", "Domains"},
    {"tsSequences", "Sequences"},
    {"tsCompositeTypes", "Composite Types"},
    {"tsRole", "Roles"},
    {"tsSchema", "Schemas"},
    {"tsLanguage", "Languages"},
    {"tsUser", "Users"},
};

namespace {

constexpr int kBrowserWidth = 215;

QList<int> tabOrderPositions()
{
    // One position per kind, in the row order of BrowserSheets; swapping two entries would move
    // the wrong sheets.
    const TObjectTabOrder& o = ObjectTabOrder;
    return {o.table, o.view, o.trigger, o.tgfunction, o.function, o.primary_key, o.foreign_key,
            o.index, o.check, o.rule, o.domain, o.sequence, o.composite_type, o.role, o.schema,
            o.language, o.user};
}

} // namespace

QList<int> BrowserSheetOrder(const QList<int>& positions)
{
    // Starts from the natural order and moves one sheet after another, so a later move can shift a
    // sheet already placed. Positions {2, 0} first give 1, 2, 0, 3... and then leave that as it
    // is, since sheet 1 is already in front. Each sheet stays in the list exactly once, even when
    // positions repeat or are missing.
    QList<int> order;
    for (int k = 0; k < BrowserKindCount; ++k)
        order << k;
    for (int k = 0; k < BrowserKindCount && k < positions.size(); ++k) {
        const int position = positions.at(k);
        // A position outside the pages leaves the sheet where it is.
        if (position < 0 || position >= BrowserKindCount)
            continue;
        order.removeOne(k);
        order.insert(position, k);
    }
    return order;
}

QString SearchPathStatement(const QString& schema)
{
    // Quoting keeps a schema name with capitals, blanks or a comma as one name.
    return QStringLiteral("set search_path to ") + quoteIdent(schema);
}

// ---------------------------------------------------------------------------------------------

TFnewSchema::TFnewSchema(QWidget* parent)
    : QWidget(parent)
{
    ++SchemaWindowCount;
    setObjectName(QStringLiteral("NewSchema"));
    setWindowTitle(QStringLiteral("New schema"));
    // An accepted close also deletes the window, so pointers to it must be dropped by then or be
    // guarded.
    setAttribute(Qt::WA_DeleteOnClose);

    // The browser and pcScript come first: TSqlTabs is built on pcScript, and the splitter below
    // takes both.
    buildBrowser();
    pcScript = new QTabWidget;
    pcScript->setObjectName(QStringLiteral("pcScript"));
    pcScript->setTabPosition(QTabWidget::North);
    SqlTabs = new TSqlTabs(pcScript, m_zconexao, this);
    buildAssistantPanes();
    wireLoadInEditor();
    wireOpeners();
    wireObjectActions();

    splBackground = new QSplitter(Qt::Horizontal);
    splBackground->setObjectName(QStringLiteral("splBackground"));
    splBackground->addWidget(pcBrowser);
    splBackground->addWidget(pcScript);
    splBackground->setStretchFactor(0, 0);
    splBackground->setStretchFactor(1, 1);
    splBackground->setSizes({kBrowserWidth, 800});
    // A width the user drags here is remembered for the other windows too, which take it up in
    // ApplyPaneLayout().
    connect(splBackground, &QSplitter::splitterMoved, this,
            [](int pos, int) { split_left_background = pos; });

    buildStatusBar();
    buildMacros();
    buildMenus();
    buildCodeControl();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splBackground, 1);
    layout->addWidget(sbSchema);

    connect(SqlTabs, &TSqlTabs::statusText, this, &TFnewSchema::setStatusPanel);
    // The runner reports both ways, pending or not; the commit and rollback signals below can only
    // clear the pending state.
    connect(&SqlTabs->runner(), &TStatementRunner::noPendingTransactionChanged, this,
            [this](bool noPending) { NoPendingTransaction = noPending; });
    connect(m_zconexao.events(), &PgConnectionEvents::committed, this,
            [this] { NoPendingTransaction = true; });
    connect(m_zconexao.events(), &PgConnectionEvents::rolledBack, this,
            [this] { NoPendingTransaction = true; });
    // A connection opened again after the server ended it takes the window's settings again.
    connect(m_zconexao.events(), &PgConnectionEvents::reconnected, this, [this] {
        NoPendingTransaction = true;
        SetSearchPath(SchemaName);
    });

    FormShow();
}

TFnewSchema::~TFnewSchema()
{
    // The recorder and the aids watch the editors, which die with the window's widgets: they
    // go first, so that nothing reaches back into a window half taken down.
    delete sMacroRec;
    delete CompletionAids;
    // Still true when the window is destroyed without having gone through closeEvent().
    if (m_registered)
        UnregisterConnection();
    delete m_buttonAction;
    if (FnewSchema == this)
        FnewSchema = nullptr;
    ForgetActiveWorkspace(this);
}

void TFnewSchema::buildStatusBar()
{
    sbSchema = new QStatusBar;
    sbSchema->setObjectName(QStringLiteral("sbSchema"));
    sbSchema->setSizeGripEnabled(false);
    const int widths[4] = {350, 110, 300, 50};
    // Panel 0 takes the spare width and has 350 as its least; the others do not stretch.
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel;
        panel->setObjectName(QStringLiteral("sbSchemaPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        m_statusPanels[i] = panel;
        sbSchema->addWidget(panel, i == 0 ? 1 : 0);
    }
    m_statusPanels[1]->setAlignment(Qt::AlignCenter);
    m_statusPanels[1]->setText(QStringLiteral("1:1"));

    btnCodeControl = new QPushButton(QStringLiteral("Code Control"));
    btnCodeControl->setObjectName(QStringLiteral("btnCodeControl"));
    sbSchema->addPermanentWidget(btnCodeControl);
}

void TFnewSchema::buildMenus()
{
    pmCloseButton = new QMenu(this);
    pmCloseButton->setObjectName(QStringLiteral("pmCloseButton"));
    CloseConnection1 = pmCloseButton->addAction(QStringLiteral("Close Connection"));
    CloseConnection1->setObjectName(QStringLiteral("CloseConnection1"));
    connect(CloseConnection1, &QAction::triggered, this, [this] { closeWindow(); });

    pmPageControl = new QMenu(this);
    pmPageControl->setObjectName(QStringLiteral("pmPageControl"));
    ReorderTabs1 = pmPageControl->addAction(QStringLiteral("Reorder Tabs"));
    ReorderTabs1->setObjectName(QStringLiteral("ReorderTabs1"));
    connect(ReorderTabs1, &QAction::triggered, this, [] { OpenToolWindow(TToolWindow::ReorderTabs); });
    pcBrowser->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pcBrowser->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmPageControl->popup(pcBrowser->tabBar()->mapToGlobal(at)); });
}

QWidget* TFnewSchema::browserSheet(const QString& name) const
{
    for (QWidget* sheet : m_sheets)
        if (sheet && sheet->objectName() == name)
            return sheet;
    return nullptr;
}

QString TFnewSchema::statusPanel(int index) const
{
    return index >= 0 && index < 4 ? m_statusPanels[index]->text() : QString();
}

// An index outside 0 to 3 is ignored. This is also the slot for TSqlTabs::statusText, so the index
// can come from there.
void TFnewSchema::setStatusPanel(int index, const QString& text)
{
    if (index >= 0 && index < 4)
        m_statusPanels[index]->setText(text);
}

void TFnewSchema::FormShow()
{
    m_lastTab = -1;
    // Connect() sets this again from the schema it is given.
    BackupSchemaName = QStringLiteral("backup_") + SchemaName;
    // Every window starts at the form's own split and hands it to the shared setting.
    split_left_background = kBrowserWidth;
    m_statementList.clear();
    ApplyPaneLayout();
}

void TFnewSchema::ApplyPaneLayout()
{
    pcBrowser->setVisible(Browser_Palette);
    // The SQL-assistant panel under each browser page ("pSplitTable", "pSplitView"...).
    for (QWidget* panel : pcBrowser->findChildren<QWidget*>())
        if (panel->objectName().startsWith(QLatin1String("pSplit")))
            panel->setVisible(sql_assistant);
    // Shown again, the active page's pane catches up with the row it was not told about.
    for (int k = 0; sql_assistant && k < BrowserKindCount; ++k)
        if (m_sheets[k] && m_sheets[k] == ActiveBrowserPage)
            ShowAssistant(k);
    // A splitter 1000 wide with a left part of 215 is divided into 215 and 785. One that is only
    // 100 wide, as before its first layout, counts as 415, so the right side still gets 200. A
    // shared width of zero or less falls back to kBrowserWidth.
    const int left = split_left_background > 0 ? split_left_background : kBrowserWidth;
    const int total = qMax(splBackground->width(), left + 200);
    splBackground->setSizes({left, total - left});
}

void TFnewSchema::Connect(const QString& schema, const QString& database, const QString& host,
                          const QString& password, const QString& user,
                          const QString& clientEncoding, const QString& fontCharset, int port)
{
    // The connection always speaks UTF-8 and the widgets are Unicode, so the client encoding
    // and font character set of the connection details need no setting here.
    Q_UNUSED(clientEncoding)
    Q_UNUSED(fontCharset)

    m_editorCounter = 0;
    // The window may already have a session: it is closed here, and what belonged to it, such as
    // the pending flag and the function names, is reset below.
    m_zconexao.close();

    PgConnectionParams params;
    params.host = host;
    params.port = port;
    params.user = user;
    params.password = password;
    params.database = database;
    m_zconexao.open(params);
    m_zconexao.setAutoCommit(GeneralOptions.auto_commit);
    NoPendingTransaction = true;

    m_sourceCode.Connect(schema, database, host, password, user, port);
    BackupSchemaName = QStringLiteral("backup_") + schema;

    m_functionNames.clear();
    KeepListQueries();
    buildCompletion();
    startCodeControlAtConnect();
}

void TFnewSchema::AddConnectionButton(const QString& schema, const QString& database)
{
    // Without a host there is no button and m_registered stays false, so UnregisterConnection()
    // has nothing to undo later.
    TOpenConnectionHost* host = OpenConnectionHost();
    if (!host)
        return;
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("tbb%1").arg(SchemaWindowCount));
    // The caption, such as public@sales, also becomes the ConnectionKey below.
    button->setText(schema.trimmed() + QLatin1Char('@') + database.trimmed());
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(71, 36);
    button->setCheckable(true);
    button->setChecked(true);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::clicked, this, [this] { ConnectionButtonClick(); });
    connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint& at) {
        pmCloseButton->popup(button->mapToGlobal(at));
    });
    ConnectionButton = button;
    m_buttonAction = host->AddConnectionButton(button);

    ConnectionKey = button->text();
    if (CodeControlActive == 1)
        setStatusPanel(2, QStringLiteral("code control activated in ") + ConnectionKey);

    host->AddOpenConnection(schema, database, this);
    m_registered = true;
    // ConnectionButton has to be set by now, since it is how the new button is told apart from
    // those to release.
    releaseOtherButtons();
}

void TFnewSchema::releaseOtherButtons()
{
    TOpenConnectionHost* host = OpenConnectionHost();
    if (!host)
        return;
    // setChecked() does not emit clicked, so releasing a button does not bring its window to the
    // front.
    for (QToolButton* other : host->ConnectionButtons()) {
        if (other != ConnectionButton)
            other->setChecked(false);
    }
}

void TFnewSchema::ConnectionButtonClick()
{
    // Inside an MDI area the parent is the frame, and it is the frame that has to be activated and
    // maximized.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        frame->showMaximized();
    }
    raise();
    setFocus();
    // SchemaName stays as the window was opened: reading it back from the button caption
    // would cut a schema name that holds an "@".
    if (GeneralOptions.search_path)
        applySearchPath(SchemaName, false);
    // Clicking a checkable button that is already down releases it, so it is pressed again for the
    // window that is now in front.
    if (ConnectionButton)
        ConnectionButton->setChecked(true);
    releaseOtherButtons();
}

void TFnewSchema::AddSqlTab()
{
    SqlTabs->AddSqlTab();
}

void TFnewSchema::ApplyTabOrder()
{
    const QList<int> order = BrowserSheetOrder(tabOrderPositions());
    pcBrowser->setEnabled(false);
    {
        // Each removal and insertion could change the current page and load it; the signals stay
        // blocked until the final order stands.
        const QSignalBlocker blocker(pcBrowser);
        // removeTab() does not delete the page, so the sheets in m_sheets can be added again
        // below.
        while (pcBrowser->count() > 0)
            pcBrowser->removeTab(0);
        for (int k : order)
            pcBrowser->addTab(m_sheets[k], QString::fromLatin1(BrowserSheets[k].caption));
        pcBrowser->setCurrentIndex(0);
    }
    pcBrowser->setEnabled(true);
    // One load of the first page, whether or not the current page changed.
    pcBrowserChange();
}

void TFnewSchema::SetSearchPath(const QString& schema)
{
    // A failure is kept quiet on this way, while a click on the connection button shows it.
    if (GeneralOptions.search_path)
        applySearchPath(schema, true);
}

void TFnewSchema::applySearchPath(const QString& schema, bool swallowErrors)
{
    // Run outside any transaction so that a later rollback cannot undo it. While the user's
    // transaction is open the path set when the window connected still holds; setting it
    // inside that transaction would be undone by its rollback, so it waits.
    if (!m_zconexao.isOpen() || m_zconexao.inTransaction())
        return;
    try {
        m_zconexao.exec(SearchPathStatement(schema), {}, PgConnection::Mode::OutsideTransaction);
    } catch (const PgError& e) {
        if (!swallowErrors)
            prompts().warning(e.text(), this);
    }
}

void TFnewSchema::FormActivate()
{
    if (TOpenConnectionHost* host = OpenConnectionHost())
        host->EnableShortcuts(true);
    TNewSchemaCommands commands(*this);
    // The command is taken and cleared before it runs, so that activating the window again
    // meanwhile, for instance after a dialog, does not run it twice.
    const int code = PendingCommand;
    PendingCommand = Cmd::None;
    RunWorkspaceCommand(code, commands);
    PublishActiveWorkspace(this, SchemaName, &m_zconexao);
}

void TFnewSchema::FormDeactivate()
{
    if (TOpenConnectionHost* host = OpenConnectionHost())
        host->EnableShortcuts(false);
}

void TFnewSchema::ConfirmPendingTransaction()
{
    // Work that died with the session cannot be committed: say so instead of asking.
    if (!NoPendingTransaction && !m_zconexao.isBusy()) {
        QString lost;
        // The handler writes to a local variable, so it is connected only for the check and must
        // be disconnected before this block ends.
        const QMetaObject::Connection watch = connect(m_zconexao.events(), &PgConnectionEvents::connectionLost, this,
                                                      [&lost](const QString& text) { lost = text; });
        const bool alive = m_zconexao.checkAlive();
        disconnect(watch);
        if (!alive) {
            NoPendingTransaction = true;
            if (!lost.isEmpty())
                prompts().warning(lost, this);
        }
    }
    Prompts::Answer answer = Prompts::No;
    if (!NoPendingTransaction) {
        // Yes commits, No rolls back, and Cancel keeps the window open. The answer is only
        // remembered here and carried out further down.
        answer = prompts().questionCancel(
            QStringLiteral("There is pending transaction, you want to end with commit?"), this);
        if (answer == Prompts::Cancel) {
            MayClose = false;
            return;
        }
    }
    // The transaction is ended only once every edited tab has its answer: a Cancel there
    // keeps the window and the work in it exactly as they were.
    if (SqlTabs && !SqlTabs->AskToSaveAll()) {
        MayClose = false;
        return;
    }
    if (NoPendingTransaction) {
        MayClose = true;
        return;
    }
    // A failed commit or rollback does not hold the window: its text is kept, the session is
    // closed and the flags are set, and only then is the message shown.
    QString failure;
    try {
        if (answer == Prompts::Yes)
            m_zconexao.commit();
        else
            m_zconexao.rollback();
    } catch (const PgError& e) {
        failure = e.text();
    }
    m_zconexao.close();
    MayClose = true;
    NoPendingTransaction = true;
    if (!failure.isEmpty())
        prompts().warning(failure, this);
}

void TFnewSchema::UnregisterConnection()
{
    // Both closeEvent() and the destructor can lead here. The flag is cleared before the host is
    // called, so the host is told once.
    if (!m_registered)
        return;
    m_registered = false;
    if (TOpenConnectionHost* host = OpenConnectionHost())
        host->ClearOpenConnection(this);
}

bool TFnewSchema::closeWindow()
{
    // Closing the frame closes this widget with it and returns false when closeEvent() refuses;
    // closing only the widget would leave the frame to deal with.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return frame->close();
    return close();
}

void TFnewSchema::closeEvent(QCloseEvent* event)
{
    // A further close event after a completed close is accepted without asking anything again.
    if (m_closed) {
        event->accept();
        return;
    }
    // The editors of this connection close first: each may still apply its changes, and none
    // may outlive the connection.
    if (!CloseWindowsOn(&m_zconexao)) {
        event->ignore();
        return;
    }
    FormCloseQuery();
    ConfirmPendingTransaction();
    // ConfirmPendingTransaction() has just set MayClose. Nothing of this window has been taken
    // down yet, so ignoring the event leaves its tabs and its registration in place.
    if (!MayClose) {
        event->ignore();
        return;
    }
    m_closed = true;
    UnregisterConnection();
    // removeTab() only takes the page out, so each sheet is deleted by hand, while the connection
    // object its editors work with still exists.
    while (pcScript->count() > 0) {
        QWidget* sheet = pcScript->widget(0);
        pcScript->removeTab(0);
        delete sheet;
    }
    // The session is already closed here if a transaction had to be ended; with nothing pending it
    // is still open.
    m_zconexao.close();
    m_sourceCode.Disconnect();
    if (FnewSchema == this)
        FnewSchema = nullptr;
    ForgetActiveWorkspace(this);
    // Receivers still get a live window, since its deletion follows only after the event has been
    // accepted.
    emit workspaceClosed(this);
    event->accept();
}
