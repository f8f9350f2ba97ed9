/*
 * Runs the main window: it builds the actions, menus and tool bars, hosts workspace and tool
 * windows in an MDI area, and routes commands to the window that should take them. Actions are
 * found by object name, which is how the command and shortcut tables connect them, enable them and
 * set their keys. When another sub-window comes to the front, m_activeWorkspace and m_macros
 * change with it, and the enabled state is worked out again. Open connections live in m_open, each
 * paired with an item of the pmClose menu. Settings are loaded on the first show, not in the
 * constructor.
 */
#include "uKorvalde.h"

#include "common/PrinterSetup.h"
#include "TipOfTheDay.h"
#include "platform/ui/Prompts.h"
#include "common/FocusedEdit.h"
#include "shell/uCloseConnection.h"
#include "common/uCommands.h"
#include "shell/uCreateDatabase.h"
#include "shell/uAbout.h"
#include "shell/uErrorFound.h"
#include "shell/uExportData.h"
#include "shell/uDmconexao.h"
#include "shell/uDropDatabase.h"
#include "shell/uEditor.h"
#include "shell/uEditorColor.h"
#include "common/uFuncoesEditor.h"
#include "sql/uFuncoes.h"
#include "shell/uGeneral.h"
#include "shell/uNewConnection.h"
#include "shell/uNomenclature.h"
#include "common/uParametros.h"
#include "shell/uReorderTabs.h"
#include "shell/uStartWizard.h"
#include "shell/WorkspaceMonitor.h"
#include "shell/uSQLmonitor.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTabs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// Set by the first main window constructed and cleared by its destructor, so code that can run
// during start-up or shutdown has to test it for null.
TFkorvalde* Fkorvalde = nullptr;

namespace {

// A small tool image: a rounded tile with a short text, or a plain disc. Its disabled form is
// faded, so that a grey tile still shows plainly whether its command can be used.
QPixmap tilePixmap(const QString& text, const QColor& color, qreal opacity)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // With no text the disc is 14 pixels wide and starts at 5, which centres it in the 24-pixel
    // image: 5 + 14 + 5. The Record action uses this form.
    if (text.isEmpty()) {
        p.drawEllipse(QRectF(5, 5, 14, 14));
        return pixmap;
    }
    p.drawRoundedRect(QRectF(1, 3, 22, 18), 4, 4);
    QFont font = p.font();
    // Three characters such as "DB+" get 8 pixels and two such as "BK" get 10, so that the longer
    // text still fits the 22-pixel tile.
    font.setPixelSize(text.size() > 2 ? 8 : 10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 3, 22, 18), Qt::AlignCenter, text);
    return pixmap;
}

QIcon tileIcon(const QString& text, const QColor& color)
{
    QIcon icon(tilePixmap(text, color, 1.0));
    // qGray weighs red, green and blue as 11, 16 and 5 parts of 32. The green 0x2e, 0x7d, 0x32
    // becomes (506 + 2000 + 250) / 32 = 86, so the disabled tile is drawn in grey 86 at opacity
    // 0.3.
    const int grey = qGray(color.rgb());
    icon.addPixmap(tilePixmap(text, QColor(grey, grey, grey), 0.3), QIcon::Disabled);
    return icon;
}

WindowStateKeeper::State keeperState(Qt::WindowStates states)
{
    // Qt can report a window as minimized and maximized at once. Minimized is tested first, so a
    // maximized window that is sent to the task bar counts as Minimized.
    if (states & Qt::WindowMinimized)
        return WindowStateKeeper::Minimized;
    if (states & Qt::WindowMaximized)
        return WindowStateKeeper::Maximized;
    return WindowStateKeeper::Normal;
}

} // namespace

TFkorvalde::TFkorvalde(QWidget* parent)
    : QMainWindow(parent)
{
    // A second main window does not take over the global pointer; the destructor makes the
    // matching test before it clears it.
    if (!Fkorvalde)
        Fkorvalde = this;
    setObjectName(QStringLiteral("Fkorvalde"));
    setWindowTitle(QStringLiteral("Korvalde - Powerfull for PostgreSQL"));
    SchemaWindowCount = 0;

    mdiArea = new QMdiArea;
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &TFkorvalde::onSubWindowActivated);

    // The order matters: menus and tool bars place actions that buildActions creates, and
    // EnableConnectionActions uses mnNewObject, which buildMenus creates. The last call also gives
    // the commands their state for zero open connections.
    buildActions();
    buildMenus();
    buildToolBars();
    buildStatusBar();
    EnableConnectionActions();
}

TFkorvalde::~TFkorvalde()
{
    // The handler installed by FirstShow captures this window, so it goes first; an error raised
    // during the teardown below must not open a report on a half-destroyed parent.
    AppExceptionHandler = nullptr;
    // Closing the sub-windows below changes the MDI area's activation: no activation may reach
    // a window that is going away.
    disconnect(mdiArea, nullptr, this, nullptr);
    // Workspace windows unregister themselves when destroyed: let them go while the
    // bookkeeping they call into still exists.
    const QList<TFnewSchema*> windows = workspaces();
    // The loop runs over a list of its own, so the MDI area can drop each frame's content while
    // the windows are deleted.
    for (TFnewSchema* w : windows)
        delete w;
    // The other children signal this window as they go (the MDI area its last activation, the
    // connect dialog its end): let them go while this window is still whole, not from the base
    // class's destructor.
    QList<QPointer<QWidget>> children;
    // Deleting one child can take another with it. The guarded pointers turn null in that case,
    // and deleting a null pointer does nothing.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        children.append(child);
    for (const QPointer<QWidget>& child : children)
        delete child.data();
    if (Fkorvalde == this)
        Fkorvalde = nullptr;
}

// ---- Construction ---------------------------------------------------------------------------

QAction* TFkorvalde::makeAction(const char* name, const QString& caption, const QKeySequence& shortcut)
{
    auto* a = new QAction(caption, this);
    // The object name is more than a label: findChild looks actions up by it when commands are
    // wired, enabled and given their keys. It has to match the control name in the command tables.
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString(caption).remove(QLatin1Char('&')));
    a->setShortcut(shortcut);
    return a;
}

void TFkorvalde::buildActions()
{
    const auto ks = [](const char* s) { return QKeySequence(QString::fromLatin1(s)); };
    QStyle* st = style();

    actNewConnection = makeAction("actNewConnection", QStringLiteral("New connection"));
    actNewConnection->setIcon(st->standardIcon(QStyle::SP_DriveNetIcon));
    actCloseConnection = makeAction("actCloseConnection", QStringLiteral("Close connection"));
    actCloseConnection->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    actCreateDatabase = makeAction("actCreateDatabase", QStringLiteral("Create database"));
    actCreateDatabase->setIcon(tileIcon(QStringLiteral("DB+"), QColor(0x2e, 0x7d, 0x32)));
    actDropDatabase = makeAction("actDropDatabase", QStringLiteral("Drop database"));
    actDropDatabase->setIcon(tileIcon(QStringLiteral("DB-"), QColor(0xc6, 0x28, 0x28)));
    actBackup = makeAction("actBackup", QStringLiteral("Backup"));
    actBackup->setIcon(tileIcon(QStringLiteral("BK"), QColor(0x15, 0x65, 0xc0)));
    actRestore = makeAction("actRestore", QStringLiteral("Restore"));
    actRestore->setIcon(tileIcon(QStringLiteral("RS"), QColor(0x15, 0x65, 0xc0)));
    actCommit = makeAction("actCommit", QStringLiteral("Commit"));
    actCommit->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    actRollback = makeAction("actRollback", QStringLiteral("Rollback"));
    actRollback->setIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
    // Keys given at creation are only a starting point. EnableShortcuts replaces those of the
    // controls listed in StandardShortcuts, and EnableConnectionActions works out the keys of
    // Record and Stop again, for the first time at the end of the constructor.
    actExecuteStatement = makeAction("actExecuteStatement", QStringLiteral("Execute statement"), ks("F9"));
    actExecuteStatement->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    actUndo = makeAction("actUndo", QStringLiteral("Undo"), ks("Ctrl+Z"));
    actRedo = makeAction("actRedo", QStringLiteral("Redo"), ks("Shift+Ctrl+Z"));
    actCut = makeAction("actCut", QStringLiteral("Cut"), ks("Ctrl+X"));
    actCopy = makeAction("actCopy", QStringLiteral("Copy"), ks("Ctrl+C"));
    actPaste = makeAction("actPaste", QStringLiteral("Paste"), ks("Ctrl+V"));
    actSelectAll = makeAction("actSelectAll", QStringLiteral("Select all"), ks("Ctrl+A"));
    actFind = makeAction("actFind", QStringLiteral("Find"), ks("Ctrl+F"));
    actReplace = makeAction("actReplace", QStringLiteral("Replace"), ks("Ctrl+R"));
    actGotoLine = makeAction("actGotoLine", QStringLiteral("Goto line"), ks("Ctrl+G"));
    actOpenScript = makeAction("actOpenScript", QStringLiteral("Open script"), ks("Ctrl+O"));
    actOpenScript->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    actSaveScript = makeAction("actSaveScript", QStringLiteral("Save script"), ks("Ctrl+S"));
    actSaveScript->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    actSessionBrowser = makeAction("actSessionBrowser", QStringLiteral("Session browser"));
    actSessionBrowser->setIcon(tileIcon(QStringLiteral("SB"), QColor(0x6a, 0x1b, 0x9a)));
    actNewTab = makeAction("actNewTab", QStringLiteral("New tab"), ks("Shift+Ctrl+N"));
    actNewTab->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    actCloseTab = makeAction("actCloseTab", QStringLiteral("Close tab"), ks("Shift+Ctrl+C"));
    actCloseTab->setIcon(tileIcon(QStringLiteral("X"), QColor(0x75, 0x75, 0x75)));
    actCloseAllTab = makeAction("actCloseAllTab", QStringLiteral("Close all tabs"), ks("Shift+Ctrl+A"));
    actCloseAllTab->setIcon(tileIcon(QStringLiteral("XX"), QColor(0x75, 0x75, 0x75)));
    actRenameTab = makeAction("actRenameTab", QStringLiteral("Rename tab"), ks("Shift+Ctrl+T"));
    actPrint = makeAction("actPrint", QStringLiteral("Print"), ks("Ctrl+P"));
    actPrint->setIcon(tileIcon(QStringLiteral("PR"), QColor(0x45, 0x5a, 0x64)));
    actRecordMacro = makeAction("actRecordMacro", QStringLiteral("Record"), ks("Shift+Ctrl+R"));
    actRecordMacro->setIcon(tileIcon(QString(), QColor(0xd3, 0x2f, 0x2f)));
    actStopMacro = makeAction("actStopMacro", QStringLiteral("Stop"));
    actStopMacro->setIcon(st->standardIcon(QStyle::SP_MediaStop));
    actPauseMacro = makeAction("actPauseMacro", QStringLiteral("Pause"));
    actPauseMacro->setIcon(st->standardIcon(QStyle::SP_MediaPause));
    actContinueMacro = makeAction("actContinueMacro", QStringLiteral("Continue"));
    actContinueMacro->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    actPlaybackMacro = makeAction("actPlaybackMacro", QStringLiteral("Playback"), ks("Shift+Ctrl+P"));
    actPlaybackMacro->setIcon(tileIcon(QStringLiteral("PB"), QColor(0x45, 0x5a, 0x64)));
    actSeveralPlayback = makeAction("actSeveralPlayback", QStringLiteral("Several playback"));
    actOpenMacroSave = makeAction("actOpenMacroSave", QStringLiteral("Open macro saves"));
    actSaveMacro = makeAction("actSaveMacro", QStringLiteral("Save macro"));
    actSQLMonitor = makeAction("actSQLMonitor", QStringLiteral("SQL monitor"));
    actExtractMetadata = makeAction("actExtractMetadata", QStringLiteral("Extract metadata"));

    miPrinterSetup = makeAction("miPrinterSetup", QStringLiteral("Printer Setup"));
    miExit = makeAction("miExit", QStringLiteral("Exit"));
    miBrowserPalette = makeAction("miBrowserPalette", QStringLiteral("Browser Palette"));
    miBrowserPalette->setCheckable(true);
    miSQLAssistant = makeAction("miSQLAssistant", QStringLiteral("SQL Assistant"));
    miSQLAssistant->setCheckable(true);
    miSessionBrowser = makeAction("miSessionBrowser", QStringLiteral("Session Browser"));
    miObjectsSize = makeAction("miObjectsSize", QStringLiteral("Objects Size"));
    miExportTableData = makeAction("miExportTableData", QStringLiteral("Export Table Data"));
    miImportTableData = makeAction("miImportTableData", QStringLiteral("Import Table Data"));
    miNomenclatures = makeAction("miNomenclatures", QStringLiteral("Nomenclatures"));
    miColor = makeAction("miColor", QStringLiteral("Color"));
    miEditor = makeAction("miEditor", QStringLiteral("Editor"));
    miReorderTabs = makeAction("miReorderTabs", QStringLiteral("Reorder Tabs"));
    miGeneral = makeAction("miGeneral", QStringLiteral("General"));
    miAbout = makeAction("miAbout", QStringLiteral("About"));
    miTipOfTheDay = makeAction("miTipOfTheDay", QStringLiteral("Tip of the day"));
    miContents = makeAction("miContents", QStringLiteral("Contents"));

    tbUpperCase = makeAction("tbUpperCase", QStringLiteral("Uppercase"));
    tbLowerCase = makeAction("tbLowerCase", QStringLiteral("Lowercase"));
    tbUpCaseFirstLetter = makeAction("tbUpCaseFirstLetter", QStringLiteral("Uppercase First Letter"));

    // Commands that act directly.
    connect(actNewConnection, &QAction::triggered, this, [] {
        // A command still pending from before is dropped, and the recent connections are read
        // again before the dialog opens. Without dmConexao the reading is skipped and the dialog
        // still opens.
        PendingCommand = Cmd::None;
        if (dmConexao)
            dmConexao->LoadRecentConnections();
        TFnewConnection::Open();
    });
    connect(actCloseConnection, &QAction::triggered, this, [] { TFcloseConnection::Open(); });
    connect(actCreateDatabase, &QAction::triggered, this, [] { TFcreateDatabase::Open(); });
    connect(actDropDatabase, &QAction::triggered, this, [] { TFdropDatabase::Open(); });
    connect(miNomenclatures, &QAction::triggered, this, [] { TFnomenclature::Open(); });
    connect(miColor, &QAction::triggered, this, [] { TFeditorColor::Open(); });
    connect(miEditor, &QAction::triggered, this, [] { TFeditor::Open(); });
    connect(miReorderTabs, &QAction::triggered, this, [] { TFreorderTabs::Open(); });
    connect(miGeneral, &QAction::triggered, this, [] { TFgeneral::Open(); });
    connect(miPrinterSetup, &QAction::triggered, this, [this] { RunPrinterSetup(this); });
    connect(miExit, &QAction::triggered, this, &TFkorvalde::exitProgram);
    connect(miAbout, &QAction::triggered, this, [this] {
        auto* about = new TFabout(this);
        about->exec();
    });
    connect(miExportTableData, &QAction::triggered, this, [] { TFexportData::Open(); });
    connect(miTipOfTheDay, &QAction::triggered, this, [this] {
        // The flag ends up set, so the start-up step queued by FirstShow does not show the tip a
        // second time if the user asked for it first.
        m_tipShown = false;
        ShowTipOfTheDay();
        m_tipShown = true;
    });

    // Commands that hand a code to the active workspace window.
    for (const TCommandSender& sender : CommandSenders()) {
        // A table entry whose name matches no action is skipped without a message, so renaming an
        // action without its table entry leaves the command dead. PaneLayout entries connected
        // here would send their code twice, since the toggles below send it themselves.
        QAction* action = findChild<QAction*>(QString::fromLatin1(sender.control));
        // The View toggles change their setting first; New Object is wired with its menu.
        if (!action || sender.code == Cmd::PaneLayout)
            continue;
        // Open script has to pick and read a file before its code is sent, so it gets its own
        // slot. The other codes go straight to sendCommand; the code is copied into the lambda
        // because the slot runs long after this loop has ended.
        if (sender.code == Cmd::OpenScript)
            connect(action, &QAction::triggered, this, &TFkorvalde::OpenScript);
        else
            connect(action, &QAction::triggered, this, [this, code = sender.code] { sendCommand(code); });
    }
    // The triggered signal is used, not toggled: setChecked in FirstShow emits only toggled, so
    // loading the saved settings ticks the entry without sending a pane layout command.
    connect(miBrowserPalette, &QAction::triggered, this, [this](bool on) {
        Browser_Palette = on;
        sendCommand(Cmd::PaneLayout);
    });
    connect(miSQLAssistant, &QAction::triggered, this, [this](bool on) {
        sql_assistant = on;
        sendCommand(Cmd::PaneLayout);
    });

    connect(actBackup, &QAction::triggered, this, [] { StartWizard(QStringLiteral("Korvalde_Backup")); });
    connect(actRestore, &QAction::triggered, this, [] { StartWizard(QStringLiteral("Korvalde_Restore")); });
}

void TFkorvalde::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mKorvalde"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(actOpenScript);
    file->addSeparator();
    file->addAction(actSaveScript);
    file->addSeparator();
    file->addAction(miPrinterSetup);
    file->addAction(actPrint);
    file->addSeparator();
    file->addAction(miExit);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(actUndo);
    edit->addAction(actRedo);
    edit->addSeparator();
    edit->addAction(actCopy);
    edit->addAction(actCut);
    edit->addAction(actPaste);
    edit->addSeparator();
    edit->addAction(actSelectAll);

    QMenu* search = bar->addMenu(QStringLiteral("&Search"));
    search->addAction(actFind);
    search->addAction(actReplace);
    search->addSeparator();
    search->addAction(actGotoLine);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->addAction(miBrowserPalette);
    view->addAction(miSQLAssistant);

    QMenu* editor = bar->addMenu(QStringLiteral("Ed&itor"));
    editor->addAction(actNewTab);
    editor->addAction(actCloseTab);
    editor->addAction(actCloseAllTab);
    editor->addSeparator();
    editor->addAction(actRenameTab);

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->addAction(actSQLMonitor);
    tools->addAction(actExtractMetadata);
    tools->addSeparator();
    tools->addAction(miSessionBrowser);
    tools->addSeparator();
    tools->addAction(miObjectsSize);

    QMenu* database = bar->addMenu(QStringLiteral("&Database"));
    database->addAction(actNewConnection);
    database->addAction(actCloseConnection);
    database->addSeparator();
    database->addAction(actCreateDatabase);
    database->addAction(actDropDatabase);
    database->addSeparator();
    database->addAction(miExportTableData);
    database->addSeparator();
    database->addAction(actBackup);
    database->addAction(actRestore);
    database->addSeparator();
    database->addAction(miImportTableData);
    database->addSeparator();
    mnNewObject = database->addMenu(QStringLiteral("New Object"));
    mnNewObject->setObjectName(QStringLiteral("mnNewObject"));
    // Each caption carries its own code because the numbers cannot be derived from the position:
    // they run from 38 to 52, but the last entry, Languages, is 64.
    const QList<QPair<QString, int>> kinds = {
        {QStringLiteral("Tables"), 38}, {QStringLiteral("Views"), 39},
        {QStringLiteral("Triggers"), 40}, {QStringLiteral("Trigger Functions"), 41},
        {QStringLiteral("Functions"), 42}, {QStringLiteral("Primary Keys"), 43},
        {QStringLiteral("Foreign Keys"), 44}, {QStringLiteral("Indexes"), 45},
        {QStringLiteral("Checks "), 46}, {QStringLiteral("Rules"), 47},
        {QStringLiteral("Domains"), 48}, {QStringLiteral("Sequences"), 49},
        {QStringLiteral("Composite Types"), 50}, {QStringLiteral("Roles"), 51},
        {QStringLiteral("Schemas"), 52}, {QStringLiteral("Languages"), 64}};
    for (const auto& [caption, code] : kinds) {
        QAction* a = mnNewObject->addAction(caption);
        // The code becomes part of the name, so Tables is miNewObject38 and Languages is
        // miNewObject64. The lambda below copies the code under a new capture, because older C++
        // standards do not allow a structured binding to be captured directly.
        a->setObjectName(QStringLiteral("miNewObject%1").arg(code));
        connect(a, &QAction::triggered, this, [this, code = code] { sendCommand(code); });
    }

    QMenu* macros = bar->addMenu(QStringLiteral("&Macros"));
    macros->addAction(actRecordMacro);
    macros->addAction(actStopMacro);
    macros->addAction(actPauseMacro);
    macros->addAction(actContinueMacro);
    macros->addSeparator();
    macros->addAction(actPlaybackMacro);
    macros->addAction(actSeveralPlayback);
    macros->addSeparator();
    macros->addAction(actOpenMacroSave);
    macros->addAction(actSaveMacro);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    QMenu* editorOptions = options->addMenu(QStringLiteral("Editor"));
    editorOptions->addAction(miNomenclatures);
    editorOptions->addAction(miColor);
    editorOptions->addAction(miEditor);
    options->addAction(miReorderTabs);
    options->addSeparator();
    options->addAction(miGeneral);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(miAbout);
    help->addAction(miTipOfTheDay);
    help->addAction(miContents);
}

void TFkorvalde::buildToolBars()
{
    tbTools = addToolBar(QStringLiteral("Tools"));
    tbTools->setObjectName(QStringLiteral("tbTools"));
    tbTools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A tool bar makes its own button for each action added to it, and widgetForAction is the way
    // to reach that button. This gives the button a name different from the action's.
    const auto named = [](QToolBar* bar, QAction* action, const char* name) {
        bar->addAction(action);
        if (QWidget* w = bar->widgetForAction(action))
            w->setObjectName(QString::fromLatin1(name));
    };
    named(tbTools, actNewConnection, "tbNewConnection");
    named(tbTools, actCloseConnection, "tbCloseConnection");
    tbTools->addAction(actCreateDatabase);
    tbTools->addAction(actDropDatabase);
    tbTools->addAction(actBackup);
    tbTools->addAction(actRestore);
    tbTools->addSeparator();
    tbTools->addAction(actExecuteStatement);
    tbTools->addAction(actCommit);
    tbTools->addAction(actRollback);
    tbTools->addAction(actSessionBrowser);
    tbTools->addSeparator();
    tbTools->addAction(actRecordMacro);
    tbTools->addAction(actStopMacro);
    tbTools->addAction(actPauseMacro);
    tbTools->addAction(actContinueMacro);
    tbTools->addAction(actPlaybackMacro);
    tbTools->addSeparator();

    popupRecNew = new QMenu(this);
    popupRecNew->setObjectName(QStringLiteral("popupRecNew"));
    tbbNewConnection = new QToolButton;
    tbbNewConnection->setObjectName(QStringLiteral("tbbNewConnection"));
    tbbNewConnection->setToolTip(QStringLiteral("New Recent Connection"));
    tbbNewConnection->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    tbbNewConnection->setMenu(popupRecNew);
    // The button is split: its main part starts the same action as the menu entry, and its arrow
    // opens the list that BuildRecentMenu fills.
    tbbNewConnection->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tbbNewConnection, &QToolButton::clicked, actNewConnection, &QAction::trigger);
    tbTools->addWidget(tbbNewConnection);

    pmClose = new QMenu(this);
    pmClose->setObjectName(QStringLiteral("pmClose"));
    tbbCloseConnection = new QToolButton;
    tbbCloseConnection->setObjectName(QStringLiteral("tbbCloseConnection"));
    tbbCloseConnection->setToolTip(QStringLiteral("Close Recent Connection"));
    tbbCloseConnection->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // AddOpenConnection puts one item per open connection into this menu. A closed connection's
    // item is hidden, not removed, so the menu can hold more actions than it shows.
    tbbCloseConnection->setMenu(pmClose);
    tbbCloseConnection->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tbbCloseConnection, &QToolButton::clicked, actCloseConnection, &QAction::trigger);
    tbTools->addWidget(tbbCloseConnection);

    tbEdits = addToolBar(QStringLiteral("Edits"));
    tbEdits->setObjectName(QStringLiteral("tbEdits"));
    tbEdits->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbEdits->addAction(actOpenScript);
    tbEdits->addAction(actSaveScript);
    tbEdits->addAction(actPrint);
    tbEdits->addSeparator();
    // These three actions have no icon, so on a bar that otherwise shows icons only their buttons
    // are switched to text. The icon text supplies the short label, while the tool tip set in
    // makeAction keeps the full caption.
    for (auto [action, text] : {std::pair{tbUpperCase, "AB"}, std::pair{tbLowerCase, "ab"},
                                std::pair{tbUpCaseFirstLetter, "Ab"}}) {
        action->setIconText(QString::fromLatin1(text));
        tbEdits->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(tbEdits->widgetForAction(action))) {
            // Button and action may share a name, because the lookups elsewhere ask findChild for
            // a QAction and so pass over the button.
            button->setObjectName(action->objectName());
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }
    tbEdits->addSeparator();
    tbEdits->addAction(actNewTab);
    tbEdits->addAction(actCloseTab);
    tbEdits->addAction(actCloseAllTab);

    // The break puts the Schema bar on a row of its own. It starts empty and gets its buttons
    // through AddConnectionButton.
    addToolBarBreak();
    tbSchema = addToolBar(QStringLiteral("Schema"));
    tbSchema->setObjectName(QStringLiteral("tbSchema"));
    tbSchema->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TFkorvalde::buildStatusBar()
{
    sbOthers = statusBar();
    sbOthers->setObjectName(QStringLiteral("sbOthers"));
    const int widths[2] = {500, 50};
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel;
        m_statusPanels[i]->setMinimumWidth(widths[i]);
        sbOthers->addWidget(m_statusPanels[i]);
    }
}

// ---- Start-up --------------------------------------------------------------------------------

void TFkorvalde::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, but the start-up work must run once.
    // The flag is set before FirstShow is called, so a show event that arrives while it runs does
    // not start it again.
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    FirstShow();
}

void TFkorvalde::FirstShow()
{
    m_recent.clear();
    PendingCommand = Cmd::None;
    CheckOutUser = GetWindowsUserName();

    // The settings have to be loaded before the two View entries are ticked from them, and before
    // the queued step below reads tip_day.
    LoadAllSettings();
    miBrowserPalette->setChecked(Browser_Palette);
    miSQLAssistant->setChecked(sql_assistant);
    BuildRecentMenu();
    EnableConnectionActions();

    // The connect dialog comes once the main window is on screen, then the tip of the day.
    QTimer::singleShot(0, this, [this] {
        ShowConnectDialog();
        // The flag is set even when tip_day is off, so it records that start-up has dealt with the
        // tip, not that a tip was seen.
        if (!m_tipShown) {
            m_tipShown = true;
            if (tip_day)
                ShowTipOfTheDay();
        }
    });
    // Although written after the timer, this runs before it: the queued step waits until control
    // is back in the event loop. Errors raised while the connect dialog opens therefore already
    // find the handler.
    AppExceptionHandler = [this](QObject* sender, const QString& text) { AppEventException(sender, text); };
    CheckNewVersion();
}

void TFkorvalde::AppEventException(QObject* sender, const QString& exceptionText)
{
    auto* report = new TFerrorFound(this);
    // The facts are gathered before the dialog is shown, so they describe the program as it was at
    // the error and not with the report in front.
    report->Init(GatherErrorFacts(sender, exceptionText));
    // The dialog frees itself on close: its Close button sets the request here.
    connect(report->btnClose, &QPushButton::clicked, this, [this] { haltRequest = true; });
    // exec blocks until the report is closed. Closed by a way other than btnClose, it does not set
    // haltRequest here, and the program carries on.
    report->exec();
    if (!haltRequest)
        return;
    // The request is cleared before the exit is tried: if the user cancels at a workspace's
    // question, the next report must not start with an exit already asked for. The exit is queued
    // so that this handler has returned by then.
    haltRequest = false;
    // As File > Exit: pending work is asked about, Cancel returns to the program, and the
    // configuration is not written.
    QTimer::singleShot(0, this, &TFkorvalde::exitProgram);
}

void TFkorvalde::CheckNewVersion()
{
    const QString base = GetWebServiceUrl();
    // An empty address turns the check off.
    if (base.isEmpty())
        return;
    // The answer comes back through the callback, so start-up does not wait for it. A failed
    // request, or a reply that does not yield "S", ends without a message; only "S" leads to the
    // question and, on Yes, to the download page.
    PostToWebService(NewVersionUrl(base, versionNumber), QByteArray(), WebServiceTimeoutMs, this,
                     [this, base](bool ok, const QByteArray& reply, const QString&) {
                         if (!ok || NewVersionAnswer(reply) != QLatin1String("S"))
                             return;
                         if (prompts().question(QStringLiteral("A new version is available, you want to download the new version?"),
                                                this) == Prompts::Yes)
                             OpenWebPage(DownloadPageUrl(base), this);
                     });
}

void TFkorvalde::BuildRecentMenu()
{
    // Menu and m_recent are emptied together because each item refers to its record by position.
    popupRecNew->clear();
    m_recent.clear();
    if (!dmConexao)
        return;
    const TRecentConnectionList& list = dmConexao->cdsConexaoRec;
    for (int row = 0; row < list.count(); ++row) {
        const TRecentConnection& r = list.record(row);
        // Taken before the append, so the first record gets 0 and the third gets 2. The index
        // points into m_recent, a copy of the list, so an item still opens the connection it names
        // after dmConexao has read its own list again.
        const int index = int(m_recent.size());
        m_recent.append(r);
        QAction* item = popupRecNew->addAction(r.catalog + QLatin1Char('@') + r.database);
        item->setData(index);
        connect(item, &QAction::triggered, this, [this, index] {
            OpenRecentConnection(index);
            EnableConnectionActions();
        });
    }
}

void TFkorvalde::ShowConnectDialog()
{
    // The guarded pointer alone sees the dialog go during its first paint: a slot on its
    // destroyed signal could still run while this window is being torn down.
    QPointer<TFnewConnection> dialog = TFnewConnection::Open();
    if (!dialog)
        return;
    // repaint draws the dialog at once instead of at the next pass of the event loop, so it is
    // visible before AutoConnect starts its work. The pointer is then tested again, because the
    // dialog can be gone by the time the painting is done.
    dialog->repaint();
    if (!dialog)
        return;
    dialog->activateWindow();
    dialog->AutoConnect();
}

void TFkorvalde::ShowTipOfTheDay()
{
    // The dialog is created on first use and shown again later. The tick is set from tip_day each
    // time, so it does not show a stale choice.
    if (!m_tipDialog) {
        m_tipDialog = new TTipOfTheDay(this);
        connect(m_tipDialog, &QDialog::finished, this, &TFkorvalde::tipClosed);
    }
    m_tipDialog->cbShowTips->setChecked(tip_day);
    m_tipDialog->show();
    m_tipDialog->raise();
}

void TFkorvalde::tipClosed()
{
    // QDialog emits finished when it is accepted and when it is rejected, so the tick is taken
    // over whichever way the user leaves the dialog.
    if (m_tipDialog)
        tip_day = m_tipDialog->cbShowTips->isChecked();
}

// ---- Window state and closing ----------------------------------------------------------------

void TFkorvalde::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // True from the keeper means the window has to be maximized again. The call is queued because
    // it changes the window state itself, and doing that here would start a second change while Qt
    // is still reporting the first.
    if (m_stateKeeper.stateChanged(keeperState(windowState())))
        QTimer::singleShot(0, this, [this] { showMaximized(); });
}

QList<TFnewSchema*> TFkorvalde::workspaces() const
{
    QList<TFnewSchema*> list;
    // Tool windows share the MDI area with the workspaces, so the cast keeps only the TFnewSchema
    // ones. The result is a separate list, which lets callers close or delete windows while they
    // loop over it.
    for (QMdiSubWindow* frame : mdiArea->subWindowList())
        if (auto* w = qobject_cast<TFnewSchema*>(frame->widget()))
            list << w;
    return list;
}

bool TFkorvalde::closeAllWorkspaces()
{
    for (TFnewSchema* w : workspaces()) {
        // The first refusal stops the round, and nothing is undone. With three windows of which
        // the second refuses, the first is already closed, and the third is not asked.
        if (!w->closeWindow())
            return false;
    }
    return true;
}

void TFkorvalde::closeEvent(QCloseEvent* event)
{
    if (!closeAllWorkspaces()) {
        event->ignore();
        return;
    }
    // The configuration is saved only once the workspaces have agreed to close, so a cancelled
    // close writes nothing.
    if (!m_exiting)
        SaveConfigurations();
    event->accept();
}

void TFkorvalde::exitProgram()
{
    // Exit leaves the configuration flags unwritten, but never drops uncommitted work
    // silently: every workspace asks its question first, and Cancel stops the exit. Closing
    // the main window ends the program's event loop.
    if (!closeAllWorkspaces())
        return;
    // Set only after the workspaces have agreed. If a cancelled exit left it set, closing the
    // window by its title bar later would skip saving the configuration.
    m_exiting = true;
    close();
}

// ---- Workspace windows -----------------------------------------------------------------------

void TFkorvalde::addWorkspace(TFnewSchema* window)
{
    connect(window, &TFnewSchema::macroCommandsChanged, this, [this, window] {
        // Changes in a window behind are ignored, because the macro controls show the front
        // window's recorder. Its current state is picked up in onSubWindowActivated when it comes
        // forward.
        if (window == m_activeWorkspace)
            followMacroCommands(window);
    });
    // Shown last, because showing can activate the window at once, and by then its signal has to
    // be connected.
    showMdiChild(window);
}

namespace {

// A child window that closes itself (its Close button, Esc) takes its frame along: left behind,
// the empty frame would stay in front as the active child window, and the commands that go to
// the active workspace window would find none.
class FrameFollowsWindow : public QObject
{
public:
    // The object is a child of the frame and dies with it, so the plain m_frame pointer cannot
    // outlast its target. The window can be destroyed before the frame, which is why m_window is
    // guarded.
    FrameFollowsWindow(QMdiSubWindow* frame, QWidget* window) : QObject(frame), m_frame(frame), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Whether the window lets itself close is known only after its own handler has run.
        if (watched == m_window && event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [this] {
                // A window that refused to close is still visible, and its frame stays. A hidden
                // or destroyed window takes its frame along, unless the frame is hidden already,
                // as when the close began at the frame.
                if ((!m_window || m_window->isHidden()) && !m_frame->isHidden())
                    m_frame->close();
            });
        // The event is only watched: returning true would keep it from the window, and the window
        // could no longer decide whether it closes.
        return false;
    }

private:
    QMdiSubWindow* m_frame;
    QPointer<QWidget> m_window;
};

} // namespace

void TFkorvalde::showMdiChild(QWidget* window)
{
    QMdiSubWindow* frame = mdiArea->addSubWindow(window);
    // The frame is the window's parent, so a closed frame is deleted and takes the window with it.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    new FrameFollowsWindow(frame, window);
    // The title is copied once by hand because the signal connected below reports only later
    // changes.
    frame->setWindowTitle(window->windowTitle());
    connect(window, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
    frame->showMaximized();
}

void TFkorvalde::bringMdiChildToFront(QWidget* window)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    // A window that stands on its own, or sits in another MDI area, has no frame to raise here,
    // and the call does nothing.
    if (!frame || frame->mdiArea() != mdiArea)
        return;
    // Back in the layout of the others: the area maximizes it when the window in front is.
    if (frame->isMinimized())
        frame->showNormal();
    mdiArea->setActiveSubWindow(frame);
}

void TFkorvalde::onSubWindowActivated(QMdiSubWindow* frame)
{
    // The frame is null when no sub-window is active, and the cast yields null for a tool window.
    // In both cases there is no active workspace, and the previous one is told to step down.
    auto* next = frame ? qobject_cast<TFnewSchema*>(frame->widget()) : nullptr;
    if (next == m_activeWorkspace)
        return;
    if (m_activeWorkspace)
        m_activeWorkspace->FormDeactivate();
    // The old window has stepped down before the new one steps up, so shared state such as the
    // keys ends as the new window sets it. The pointer changes before FormActivate, so that a
    // macro signal sent from there is already recognised as coming from the active window.
    m_activeWorkspace = next;
    if (next) {
        next->FormActivate();
        followMacroCommands(next);
    }
}

void TFkorvalde::followMacroCommands(TFnewSchema* window)
{
    // Each window has its own recorder: the macro controls show the state of the one in front.
    m_macros = window->MacroCommands;
    // Applies the new state to the enabled flags and to the Record and Stop keys. With no open
    // connection this call empties m_macros again.
    EnableConnectionActions();
}

namespace {

// The child windows of the Tools menu, which belong to no workspace of their own.
bool isToolWindow(const QWidget* window)
{
    return qobject_cast<const TWorkspaceMonitor*>(window) || qobject_cast<const TFSQLmonitor*>(window);
}

bool isEditCommand(int code)
{
    return code == Cmd::Copy || code == Cmd::Cut || code == Cmd::Paste || code == Cmd::SelectAll || code == Cmd::Undo
           || code == Cmd::Redo;
}

} // namespace

TCommandTarget* TFkorvalde::commandTarget() const
{
    // CurrentActiveForms takes a non-const window, hence the cast. A null result means that no
    // window in front takes commands.
    return CommandTarget(CurrentActiveForms(const_cast<TFkorvalde*>(this), mdiArea));
}

void TFkorvalde::sendCommand(int code)
{
    // A code that no window takes is dropped at once (SendCommand clears it).
    TCommandTarget* target = commandTarget();
    // currentSubWindow still names the front window while the application itself is inactive, when
    // activeSubWindow would give null. The modal test beside it keeps a command from reaching past
    // an open dialog to the tool window behind it.
    const QMdiSubWindow* front = mdiArea->currentSubWindow();
    const bool toolInFront = front && isToolWindow(front->widget()) && !QApplication::activeModalWidget();
    // The Edit menu and its keys with a tool window in front act on the pane with the focus there
    // (the monitor's log, a session grid), as they do in a workspace: no workspace takes them.
    if (!target && toolInFront && isEditCommand(code)) {
        // If the focus is outside the tool window, or nowhere, the edit command ends here without
        // effect instead of changing text the user is not looking at.
        QWidget* focus = QApplication::focusWidget();
        if (focus && front->widget()->isAncestorOf(focus))
            RunEditCommand(focus, code);
        return;
    }
    // A tool window in front (sessions, sizes, monitor) belongs to the workspace activated
    // last: the commands that open tool windows go there, so that one tool window leads to the
    // next without a click on the workspace. Other commands are not meant for a hidden window.
    bool behind = false;
    if (!target && toolInFront
        && (code == Cmd::SqlMonitor || code == Cmd::ExtractMetadata || code == Cmd::SessionBrowser
            || code == Cmd::ObjectsSize)) {
        // The owner may be missing or may take no commands. The cast then gives null, behind stays
        // false, and the command is sent without a target.
        target = dynamic_cast<TCommandTarget*>(ActiveConnection.owner());
        behind = target != nullptr;
    }
    const bool taken = SendCommand(code, target);
    // The workspace that took the command turned its keys on as if it were in front; it is not,
    // and a window opened over a tool window activates no workspace that would turn them off.
    if (behind) {
        // The front window is asked for again because the command may have opened or raised one.
        // If that is a workspace, its keys stay on; otherwise they are switched off.
        const QMdiSubWindow* now = mdiArea->currentSubWindow();
        if (!now || !qobject_cast<TFnewSchema*>(now->widget()))
            EnableShortcuts(false);
    }
    // The test relies on the macro codes forming one unbroken range from RecordMacro to SaveMacro.
    // After such a command the controls have to follow the recorder of the window that took it, so
    // that Stop, for example, reflects a recording just started.
    if (taken && code >= Cmd::RecordMacro && code <= Cmd::SaveMacro)
        if (auto* window = dynamic_cast<TFnewSchema*>(target))
            followMacroCommands(window);
}

void TFkorvalde::RestyleEditors()
{
    for (TFnewSchema* w : workspaces())
        w->SqlTabs->RestyleEditors();
    // Workspace editors are restyled directly above; the signal tells other listeners that the
    // settings have changed.
    emit editorSettingsChanged();
}

void TFkorvalde::OpenScript()
{
    // The window is chosen before the file: the file dialog takes the activation away.
    TCommandTarget* target = commandTarget();
    if (!target)
        return;
    // The file dialog runs its own event loop, in which the target can be closed and deleted. The
    // guarded pointer shows that afterwards; a target that is not a QObject counts as gone too,
    // and the script is not opened.
    QPointer<QObject> alive = dynamic_cast<QObject*>(target);
    const QString fileName = prompts().openFileName(
        QStringLiteral("Open script"), Prompts::qtFilter(QStringLiteral("SQL Files|*.sql|Text Files|*.txt")), {}, this);
    if (fileName.isEmpty() || !alive)
        return;
    // Older scripts are often Latin-1 or carry a byte-order mark: read as they are meant.
    QString text;
    QString error;
    if (!LoadScriptFile(fileName, &text, &error)) {
        prompts().warning(error, this);
        return;
    }
    // The text travels through this shared variable, because a command carries only a code. It
    // must be set before SendCommand and is emptied afterwards, so the target has to take it
    // during the call.
    ScriptToOpen = text;
    SendCommand(Cmd::OpenScript, target);
    ScriptToOpen.clear();
}

TOpenConnectionHost* OpenConnectionHost()
{
    // Null before the main window exists and after it is destroyed, so callers have to test the
    // result.
    return Fkorvalde;
}

int TFkorvalde::AddOpenConnection(const QString& schema, const QString& database, QObject* window)
{
    // The list entry, the menu item and the returned index belong together. The item is stored in
    // the entry so that ClearOpenConnection can hide it later knowing only the window.
    const int index = m_open.add(schema, database, window);
    QAction* item = pmClose->addAction(schema + QLatin1Char('@') + database);
    item->setData(index);
    m_open.setCloseItem(index, item);
    // The item outlives the window it closes, so it holds a guarded pointer. If the window is
    // destroyed, or is not a TFnewSchema, choosing the item does nothing.
    QPointer<TFnewSchema> target = qobject_cast<TFnewSchema*>(window);
    connect(item, &QAction::triggered, this, [target] {
        // The window's own close step clears its entry; a refused close changes nothing.
        if (target)
            target->closeWindow();
    });
    EnableConnectionActions();
    return index;
}

void TFkorvalde::ClearOpenConnection(QObject* window)
{
    const int index = m_open.clear(window);
    // A negative index means that the window has no entry, and the menu and the actions stay as
    // they are.
    if (index < 0)
        return;
    // The item is hidden and not deleted because this can run from the item's own triggered
    // signal, when its handler closes the window. The entry itself can still be read at its index
    // after clear.
    if (QAction* item = m_open.at(index).closeItem)
        item->setVisible(false);
    EnableConnectionActions();
    HideClosedConnections();
}

QAction* TFkorvalde::AddConnectionButton(QToolButton* button)
{
    // The returned action is what shows or hides the button: in a tool bar, visibility is
    // controlled through the action and not through the widget.
    return tbSchema->addWidget(button);
}

QList<QToolButton*> TFkorvalde::ConnectionButtons() const
{
    QList<QToolButton*> buttons;
    // The search also finds buttons that Qt adds itself, such as the one that opens the overflow
    // of a narrow bar. The "tbb" prefix leaves those out.
    for (QToolButton* b : tbSchema->findChildren<QToolButton*>())
        if (b->objectName().startsWith(QLatin1String("tbb")))
            buttons.append(b);
    return buttons;
}

void TFkorvalde::DropLastOpenConnection(TFnewSchema* window)
{
    QAction* item = nullptr;
    // The entry is gone once dropLast succeeds, so it hands out the menu item it held. A false
    // result means nothing was dropped, and the menu is left alone.
    if (!m_open.dropLast(window, &item))
        return;
    if (item) {
        // Unlike ClearOpenConnection, which hides the item, this takes it out of the menu and
        // deletes it, since no entry refers to it any more.
        pmClose->removeAction(item);
        delete item;
    }
    EnableConnectionActions();
}

void TFkorvalde::HideClosedConnections()
{
    for (int i = 0; i < m_open.size(); ++i) {
        const OpenConnectionList::Entry& e = m_open.at(i);
        // Hiding an item twice changes nothing, so the sweep can be repeated at will and also
        // catches entries whose items were left visible.
        if (!e.isOpen() && e.closeItem)
            e.closeItem->setVisible(false);
    }
    EnableConnectionActions();
}

void TFkorvalde::EnableConnectionActions()
{
    const int count = m_open.openCount();
    // Without an open connection there is no recorder to show, so the state left by the last
    // window is dropped before it can influence the flags and keys below.
    if (count == 0)
        m_macros.reset();
    // The state depends only on the name, the number of open connections and m_macros. A control
    // listed in more than one table gets the same answer each time, and a name without an action
    // is skipped.
    const auto apply = [&](const QString& name) {
        if (QAction* a = findChild<QAction*>(name))
            a->setEnabled(ControlEnabled(name, count, m_macros));
    };
    for (const TCommandSender& s : CommandSenders())
        apply(QString::fromLatin1(s.control));
    for (const TDirectCommand& d : DirectCommands())
        apply(QString::fromLatin1(d.control));
    for (const QString& name : ConnectionDependentControls())
        apply(name);
    // This is a QMenu, which the QAction lookup in apply does not find, so it is set directly.
    mnNewObject->setEnabled(ControlEnabled(mnNewObject->objectName(), count, m_macros));
    // These two keys depend on the recorder state as well as on m_shortcutsOn, so they are worked
    // out again whenever the macro state may have changed and not only in EnableShortcuts.
    actRecordMacro->setShortcut(ShortcutOf(actRecordMacro->objectName(), m_shortcutsOn, m_macros));
    actStopMacro->setShortcut(ShortcutOf(actStopMacro->objectName(), m_shortcutsOn, m_macros));
}

void TFkorvalde::EnableShortcuts(bool on)
{
    // Remembered because EnableConnectionActions needs it later: without it, a change of macro
    // state could bring back keys that were switched off here.
    m_shortcutsOn = on;
    for (const TStandardShortcut& s : StandardShortcuts()) {
        const QString name = QString::fromLatin1(s.control);
        if (QAction* a = findChild<QAction*>(name))
            a->setShortcut(ShortcutOf(name, on, m_macros));
    }
    // Stop gets no key in makeAction; what it has comes from ShortcutOf, which takes the recorder
    // state into account. It is set here so that it follows the switch together with the table's
    // keys.
    actStopMacro->setShortcut(ShortcutOf(actStopMacro->objectName(), on, m_macros));
}

void TFkorvalde::OpenRecentConnection(int i)
{
    // The list may have been rebuilt and become shorter since the caller got its index, so an
    // index outside it is ignored.
    if (i < 0 || i >= m_recent.size())
        return;
    OpenWorkspace(m_recent.at(i));
}

TTipOfTheDay* TFkorvalde::tipDay() const
{
    // Null until the tip has been shown for the first time, because ShowTipOfTheDay creates the
    // dialog on demand.
    return m_tipDialog;
}
