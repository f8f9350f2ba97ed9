#pragma once

// The schema workspace: one window per opened connection and schema, an MDI child of the main
// window. It owns its connection (zconexao), the browser pages (pcBrowser), the SQL tabs
// (pcScript), the status bar (sbSchema) and its button on the main window's tbSchema.
//
// Creation is one fixed sequence (OpenWorkspace in uNewConnection): construct, name, caption,
// SchemaName, Connect, DatabaseName, AddConnectionButton, AddSqlTab, ApplyTabOrder,
// SetSearchPath. Closing asks about a pending transaction and only a close that goes ahead
// unregisters the window.

#include "platform/pg/PgConnection.h"
#include "shell/uCommands.h"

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
class TSqlTabs;

// The 17 browser sheets in their fixed kind order (the order ApplyTabOrder walks).
struct TBrowserSheet
{
    const char* name;    // object name of the sheet: "tsTable"...
    const char* caption; // "Tables"...
};
extern const TBrowserSheet BrowserSheets[17];

// The sheet order ApplyTabOrder produces from the 17 positions (in the kind order above):
// each sheet in turn is taken out and put back at its position (clamped to the page count).
// Returns indexes into BrowserSheets, page 0 first.
QList<int> BrowserSheetOrder(const QList<int>& positions);

// "set search_path to <quoted schema>".
QString SearchPathStatement(const QString& schema);

class TFnewSchema : public QWidget, public TCommandTarget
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

    // The pending-transaction question: sets MayClose.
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

    // ---- Browser pages ----
    void pcBrowserChange();

signals:
    // The window is going away (its close went ahead).
    void workspaceClosed(TFnewSchema* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void buildBrowser();
    void buildStatusBar();
    void buildMenus();
    void applySearchPath(const QString& schema, bool swallowErrors);
    void releaseOtherButtons();

    PgConnection m_zconexao;
    QWidget* m_sheets[17] = {};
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
