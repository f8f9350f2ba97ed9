#pragma once

// The schema workspace: one window per opened connection and schema, an MDI child of the main
// window. It owns its connection (zconexao), the browser pages (pcBrowser), the SQL tabs
// (pcScript), the status bar (sbSchema) and its button on the main window's tbSchema.
//
// Creation is one fixed sequence (OpenWorkspace in uNewConnection): construct, name, caption,
// SchemaName, Connect, DatabaseName, AddConnectionButton, AddSqlTab, ApplyTabOrder,
// SetSearchPath. Closing asks about a pending transaction and only a close that goes ahead
// unregisters the window.

#include "codecontrol/uDmSourceCode.h"
#include "platform/pg/PgConnection.h"
#include "common/uCommands.h"
#include "common/uEditorKinds.h"
#include "sql/uObjectStatements.h"
#include "codecontrol/uCodeControlGate.h"
#include "sql/uBrowserLists.h"
#include "sql/uCheckOutSql.h"
#include "workspace/uSeveralPlayback.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QsciScintilla;
class TBrowserPage;
class TSqlTab;
class TSqlTabs;
class TMacroRecorder;
class TCompletionAids;
struct TDdlObject;
struct TFilterClause;

// The 17 browser sheets in their fixed kind order (the order ApplyTabOrder walks).
struct TBrowserSheet
{
    const char* name;    // object name of the sheet: "tsTable"...
    const char* caption; // "Tables"...
};
extern const TBrowserSheet BrowserSheets[BrowserKindCount];

// The sheet order ApplyTabOrder produces from the 17 positions (in the kind order above):
// each sheet in turn is taken out and put back at its position (clamped to the page count).
// Returns indexes into BrowserSheets, page 0 first.
QList<int> BrowserSheetOrder(const QList<int>& positions);

// "set search_path to <quoted schema>".
QString SearchPathStatement(const QString& schema);

// The object of the browser row selected last (name, kind word "table", "view"...,
// code-control mark and the user who has it checked out).
struct TCurrentObject
{
    QString name;
    QString kind;
    QString mark;
    QString checkedUser;
};

class TFnewSchema : public QWidget, public TCommandTarget, public TEditorHost
{
    Q_OBJECT
public:
    explicit TFnewSchema(QWidget* parent = nullptr);
    ~TFnewSchema() override;

    // ---- State of the window ----
    QString SchemaName;
    QString DatabaseName;
    QString BackupSchemaName;
    QString ConnectionKey;        // trimmed schema "@" trimmed database
    int CodeControlActive = 0;    // 1 while code control is on for the schema
    bool MayClose = false;
    bool NoPendingTransaction = true;

    // ---- Components ----
    PgConnection& zconexao() { return m_zconexao; }
    const PgConnection& zconexao() const { return m_zconexao; }

    QSplitter* splBackground = nullptr;
    QTabWidget* pcBrowser = nullptr;
    QTabWidget* pcScript = nullptr;
    TSqlTabs* SqlTabs = nullptr;  // the SQL tabs of pcScript and the statement runs
    QStatusBar* sbSchema = nullptr;
    QPushButton* btnCodeControl = nullptr;
    QMenu* pmCloseButton = nullptr;
    QAction* CloseConnection1 = nullptr;
    QMenu* pmPageControl = nullptr;
    QAction* ReorderTabs1 = nullptr;
    QPointer<QToolButton> ConnectionButton;

    // The browser sheet of that object name ("tsTable"...).
    QWidget* browserSheet(const QString& name) const;
    // Text of status panel 0 (messages), 1 (caret), 2 (macro, code control), 3 (fetch time).
    QString statusPanel(int index) const;
    void setStatusPanel(int index, const QString& text);

    // ---- Life cycle ----
    // Opens zconexao and points the code-control module at it. Throws PgError when the
    // server refuses; the creator reports it and closes the window.
    void Connect(const QString& schema, const QString& database, const QString& host,
                 const QString& password, const QString& user, const QString& clientEncoding,
                 const QString& fontCharset, int port);
    // Puts the window's button on the main window's tbSchema and registers the window there.
    void AddConnectionButton(const QString& schema, const QString& database);
    // A new SQL tab, made current.
    void AddSqlTab();
    // Orders the browser sheets by the tab-order setting, shows page 0 and loads it.
    void ApplyTabOrder();
    // With the search_path setting on, sets the connection's search path to the schema.
    void SetSearchPath(const QString& schema);
    // Browser palette, SQL-assistant panels and the splitter from the settings.
    void ApplyPaneLayout();
    void ConnectionButtonClick();

    // The pending-transaction question, then the save question of every edited SQL tab; the
    // transaction is committed or rolled back once all were answered. Sets MayClose.
    void ConfirmPendingTransaction();
    // Removes the window's entry from the main window's lists.
    void UnregisterConnection();

    // Activation and deactivation inside the main window's MDI area. Activation runs the
    // pending command code (the main window's commands hand theirs over this way).
    void FormActivate() override;
    void FormDeactivate();

    // Closes the window (its MDI frame too) as the close box would; false when refused.
    bool closeWindow();
    // True once the connection button registered the window with the main window.
    bool isRegistered() const { return m_registered; }

    // ---- Keyboard macros (the recorder follows the current SQL tab's editor) ----
    TMacroRecorder* sMacroRec = nullptr;
    TPlaybackChoice MacroPlayback;      // written by Several Playback's OK
    TMacroCommandState MacroCommands;   // what the macro commands allow in this window
    void StartMacroRecording();         // command 30
    void StopMacroRecording();          // command 31
    void PauseMacroRecording();         // command 32
    void ResumeMacroRecording();        // command 33
    void PlayMacro();                   // command 34
    void PlayMacroSeveral();            // command 35
    void OpenMacro();                   // command 36
    void SaveMacro();                   // command 37

    // ---- Completion in the SQL editors (made when the window connects) ----
    TCompletionAids* CompletionAids = nullptr;

    // ---- Browser pages ----
    QWidget* ActiveBrowserPage = nullptr; // the sheet shown last
    TCurrentObject CurrentObject;
    // While one is false, the reload of that list does nothing: a multi-object action walks it.
    bool ReloadViewsAllowed = true;
    bool ReloadTriggersAllowed = true;
    bool ReloadTriggerFunctionsAllowed = true;
    bool ReloadFunctionsAllowed = true;
    QMenu* pmProperties = nullptr; // popup menu of every list

    TBrowserPage* browserPage(TBrowserKind kind) const { return m_pages[kind]; }
    // The kept list text of a page (the base of every reload); code control swaps four of them.
    QString listSql(TBrowserKind kind) const { return m_listSql[kind]; }
    void setListSql(TBrowserKind kind, const QString& sql) { m_listSql[kind] = sql; }
    // Forgets that a page was loaded: its next showing loads it again.
    void clearPageLoaded(TBrowserKind kind) { m_pageLoaded[kind] = false; }
    bool isPageLoaded(TBrowserKind kind) const { return m_pageLoaded[kind]; }

    void KeepListQueries();
    void pcBrowserChange();
    void LoadTables();
    void LoadViews();
    void LoadTriggers();
    void LoadTriggerFunctions();
    void LoadFunctions();
    void LoadPrimaryKeys();
    void LoadForeignKeys();
    void LoadIndexes();
    void LoadChecks();
    void LoadRules();
    void LoadDomains();
    void LoadSequences();
    void LoadCompositeTypes();
    void LoadRoles();
    void LoadUsers();
    void LoadSchemas();
    void LoadLanguages();
    // Reloads the active page when it is one of the eleven with a filter.
    void ReloadActivePage();
    // A list's kept text followed by its filter's conditions and order; each also shows the
    // state of its kind's filter on the page's Filter button.
    QString FilteredTablesSql();
    QString FilteredTempTablesSql();
    QString FilteredViewsSql();
    QString FilteredTriggersSql();
    QString FilteredTriggerFunctionsSql();
    QString FilteredFunctionsSql();
    QString FilteredPrimaryKeysSql();
    QString FilteredForeignKeysSql();
    QString FilteredIndexesSql();
    QString FilteredChecksSql();
    QString FilteredRulesSql();
    QString FilteredDomainsSql();
    // The filter dialog of a kind ("table", "view", "trigger", "tg_function", "function", "pk",
    // "fk", "index", "check", "rule", "domain"), then the active page's reload.
    void OpenFilter(const QString& kindWord);
    // Shows the active page's items of pmProperties.
    void pmPropertiesPopup();
    // Fills the SQL-assistant pane of a page (index in BrowserSheets) for its current row.
    void ShowAssistant(int sheetIndex);
    // Load in Editor: the popup item, and a new SQL tab captioned with the object's name
    // holding its DDL.
    void LoadinEditor1Click();
    void LoadInEditor(const QString& kind, const QString& name);
    // The new tab, or nullptr when none was made.
    TSqlTab* LoadInEditor(const TDdlObject& object);

    // ---- Editors, rename and duplicate dialogs ----
    // The editor counter: 1, 2, 3... for the numbered kinds' Tag.
    int NextEditorNumber();
    // New: the kind's editor for a new object.
    void NewObject(TBrowserKind kind);
    // The main window's New Object commands (38 to 52, 64).
    void NewObjectByCommand(int code);
    // Edit: the editor of the page's current row; a warning when there is none.
    void EditObject(TBrowserKind kind);
    void RenameObject(TBrowserKind kind);
    void DuplicateObject(TBrowserKind kind);
    // Opens the kind's editor (the gate first for the controlled kinds in edit mode). nullptr
    // when the kind has no editor or it could not show its object.
    TOpenedWindow* OpenObjectEditor(TBrowserKind kind, const QString& name, int mode, const QString& table = {},
                                    quint32 oid = 0, bool temporary = false);
    // F4 in an SQL tab: the editor of the object named under the caret.
    void OpenObjectAtCaret(TSqlTab* tab);
    void OpenObjectByName(const QString& objectType, const QString& name, const QString& aux, quint32 oid = 0);
    // New, Edit, Rename and Duplicate (items, buttons) enabled exactly for the kinds whose
    // windows exist.
    void EnableOpeners();

    // The code-control gate on the current object. False: the action stops (or skips the
    // object). For the editor opening it is always true and readOnly tells how to open.
    bool PassGate(TGateVariant variant, bool* readOnly = nullptr);
    // What the gate's Yes runs: the check-out of the selected rows (code control's dialogs).
    // The code-control commands of the lists stay disabled while their dialog is not set.
    std::function<void()> CheckOutSelected;
    std::function<void()> CheckInSelected;
    std::function<void()> UndoCheckOutSelected;
    std::function<void()> ShowObjectHistory;
    // The current object's state read again after a check-out: its mark and holder.
    std::function<QPair<QString, QString>()> ReadCurrentState;

    // ---- Code control ----
    // The window's own code-control module and connection (never zconexao).
    TdmSourceCode& SourceCode() { return m_sourceCode; }
    QMenu* pmSourceCodeConfig = nullptr;
    QAction* Enable1 = nullptr;
    QAction* Disable1 = nullptr;
    void btnCodeControlClick();
    void pmSourceCodeConfigPopup();
    // Turns code control on or off for the window's schema; a failure changes nothing and
    // says why.
    void EnableCodeControl();
    void DisableCodeControl();
    // Switch the Views, Triggers, Trigger Functions and Functions lists to the texts with and
    // without the code-control state.
    void UseCodeControlListSql();
    void UsePlainListSql();
    // Check Out, Check In, Undo Check Out and Show History by the mark of the current object.
    void SetCodeControlMenuState(const QString& mark, const QString& checkedUser);
    // Reloads the current page when it is one of the four controlled lists.
    void RefreshWorkspacePage();
    // The user's held objects of the schema, listed before the window closes (a reminder).
    void FormCloseQuery();

    // ---- Object statements ----
    // Drop of the page's selected rows (one or several), with or without cascade.
    void DropObjects(TBrowserKind kind, bool cascade);
    // Enable or disable the selected triggers (or the current one).
    void SetTriggersEnabled(bool enable);
    // Reindex the current table, primary key or index.
    void ReindexObject(TBrowserKind kind);
    void TruncateTable();
    // The workspace statement list through the apply dialog; true when committed.
    bool ApplyStatements(int changeKind, bool runAlone = false);
    const QStringList& StatementList() const { return m_statementList; }

    // TEditorHost
    PgConnection& HostConnection() override { return m_zconexao; }
    QString HostSchema() const override { return SchemaName; }
    QString HostDatabase() const override { return DatabaseName; }
    QStringList HostTableNames() const override;
    void ReloadBrowserPage(TBrowserKind kind) override;
    void ReloadBrowserPageAt(TBrowserKind kind, const TEditorTarget& object) override;
    QWidget* HostWindow() override { return this; }
    void HostWorkPending() override;
    bool HostPassGate(TGateVariant variant, TBrowserKind kind, const QString& name, const QString& mark,
                      const QString& checkedUser, bool* readOnly) override;

signals:
    // The window is going away (its close went ahead).
    void workspaceClosed(TFnewSchema* window);
    // MacroCommands changed without a command of the main window (the recorded tab closed).
    void macroCommandsChanged();
    // A browser list was read again (its page shows the new rows).
    void listReloaded(TBrowserKind kind);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void buildBrowser();
    void buildPropertiesMenu();
    void buildAssistantPanes();
    void wireLoadInEditor();
    void wireOpeners();
    TEditorTarget targetOfRow(TBrowserKind kind, int row) const;
    void openRowDialog(TBrowserKind kind, TWindowRole role, const QString& warning, bool gated);
    void wireObjectActions();
    TObjectRow objectRow(TBrowserKind kind, int row) const;
    TStatementContext statementContext(bool cascade) const;
    bool passRowGate(TBrowserKind kind, int row);
    void suspendReload(TBrowserKind kind, bool suspended);
    bool reloadPage(TBrowserKind kind);
    // The list's query alone, without the synchronisation that may go before it; quiet: a
    // failed read says nothing (the caller takes another road).
    bool reloadListOf(TBrowserKind kind, bool quiet = false);
    bool reloadList(TBrowserKind kind, const QList<QPair<QString, bool>>& queries, bool quiet = false);
    QString filteredSql(TBrowserKind kind, const QString& base);
    TFilterClause filterClause(TBrowserKind kind) const;
    // The user's filter narrows the kind's list (an order alone does not).
    bool listFiltered(TBrowserKind kind) const;
    void browserRowChanged(TBrowserKind kind, int row);
    void buildStatusBar();
    void buildMacros();
    void buildCompletion();
    void macroCommandDone(int code, const QString& status);
    void buildMenus();
    void applySearchPath(const QString& schema, bool swallowErrors);
    void releaseOtherButtons();
    void buildCodeControl();
    void startCodeControlAtConnect();
    // Enrols what is new of the kind listed; true when the list must be read (again): something
    // was enrolled, or code control turned out to be off and the list is the plain one now.
    bool syncBeforeReload(TBrowserKind kind);
    void leaveCodeControl();
    void codeControlItemsFromPage();
    void wireCheckOut();
    // The check-out, check-in or undo dialog of the selected rows; currentOnly: of the current
    // object alone (the gate's question is about that one).
    void openCheckDialog(TCheckOperation operation, bool currentOnly);
    void showObjectHistory();

    PgConnection m_zconexao;
    TdmSourceCode m_sourceCode;
    QWidget* m_sheets[BrowserKindCount] = {};
    TBrowserPage* m_pages[BrowserKindCount] = {};
    QString m_listSql[BrowserKindCount];
    QString m_tempTableSql;
    bool m_pageLoaded[BrowserKindCount] = {};
    QList<TBrowserRowKey> m_keepRows[BrowserKindCount]; // the next reload's current row: the first found
    bool m_openersRefused[BrowserKindCount] = {}; // a list the login may not read: New and Edit stay off
    QLabel* m_statusPanels[4] = {};
    QStringList m_statementList;  // the workspace statement list shared with the apply dialog
    QStringList m_functionNames;  // filled by completion
    int m_editorCounter = 0;
    int m_lastTab = -1;           // creation number of the newest SQL tab
    bool m_registered = false;
    QAction* m_buttonAction = nullptr; // the button's place on tbSchema
    bool m_closed = false;
};

// The workspace window created last (not necessarily the active one); cleared when it closes.
extern QPointer<TFnewSchema> FnewSchema;
