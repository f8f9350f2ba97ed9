#pragma once

// The workbench's main window: an MDI frame holding the workspace windows, with the menus and
// tool bars of every command, the recent-connection drop-down, the close menu of the open
// connections and the bookkeeping that the workspace windows register with.

#include "common/OpenConnectionList.h"
#include "shell/WindowStateKeeper.h"
#include "common/uCommands.h"
#include "common/uRegistry.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class TFnewSchema;
class TTipOfTheDay;

class TFkorvalde : public QMainWindow, public TOpenConnectionHost
{
    Q_OBJECT
public:
    explicit TFkorvalde(QWidget* parent = nullptr);
    ~TFkorvalde() override;

    // ---- Components ----
    QMdiArea* mdiArea = nullptr;
    QToolBar* tbTools = nullptr;
    QToolBar* tbEdits = nullptr;
    QToolBar* tbSchema = nullptr;
    QStatusBar* sbOthers = nullptr;
    QMenu* pmClose = nullptr;       // one item per open workspace window
    QMenu* popupRecNew = nullptr;   // recent connections, built at first show
    QToolButton* tbbNewConnection = nullptr;
    QToolButton* tbbCloseConnection = nullptr;

    // Actions of the commands (menus and tool buttons share them).
    QAction *actNewConnection, *actCloseConnection, *actCreateDatabase, *actDropDatabase,
        *actBackup, *actRestore, *actCommit, *actRollback, *actExecuteStatement, *actUndo,
        *actRedo, *actCut, *actCopy, *actPaste, *actSelectAll, *actFind, *actReplace,
        *actGotoLine, *actOpenScript, *actSaveScript, *actSessionBrowser, *actNewTab,
        *actCloseTab, *actCloseAllTab, *actRenameTab, *actPrint, *actRecordMacro, *actStopMacro,
        *actPauseMacro, *actContinueMacro, *actPlaybackMacro, *actSeveralPlayback,
        *actOpenMacroSave, *actSaveMacro, *actSQLMonitor, *actExtractMetadata;
    // Menu items and tool buttons that are no action of the list above.
    QAction *miPrinterSetup, *miExit, *miBrowserPalette, *miSQLAssistant, *miSessionBrowser,
        *miObjectsSize, *miExportTableData, *miImportTableData, *miNomenclatures, *miColor,
        *miEditor, *miReorderTabs, *miGeneral, *miAbout, *miTipOfTheDay, *miContents;
    QAction *tbUpperCase, *tbLowerCase, *tbUpCaseFirstLetter;
    QMenu* mnNewObject = nullptr;

    // ---- Workspace bookkeeping ----
    // Registers a workspace window: an entry and a close-menu item captioned schema@database.
    int AddOpenConnection(const QString& schema, const QString& database, QObject* window) override;
    // Clears the entry of a window that closed and hides its close-menu item.
    void ClearOpenConnection(QObject* window) override;
    QAction* AddConnectionButton(QToolButton* button) override;
    QList<QToolButton*> ConnectionButtons() const override;
    // Takes back the registration a failed opening of this window made (nothing when it made
    // none).
    void DropLastOpenConnection(TFnewSchema* window);
    void HideClosedConnections();
    // Enables or disables the connection-dependent commands by the number of open windows.
    void EnableConnectionActions();
    // Gives the editor actions their standard shortcuts back (true) or takes them away.
    void EnableShortcuts(bool on) override;
    // Opens a workspace window for recent entry i of the recent-connection menu.
    void OpenRecentConnection(int i);

    const OpenConnectionList& openConnections() const { return m_open; }
    int openConnectionCount() const { return m_open.openCount(); }
    QList<TFnewSchema*> workspaces() const;

    // Shows a new workspace window as an MDI child.
    void addWorkspace(TFnewSchema* window);
    // Shows another window as a maximized MDI child; closing it frees it.
    void showMdiChild(QWidget* window);
    // Brings a window shown by showMdiChild back to the front (out of its minimized state).
    void bringMdiChildToFront(QWidget* window);
    // Asks every workspace window to close (each asks its pending-transaction question);
    // false as soon as one refuses.
    bool closeAllWorkspaces();

    // Stores a command code and lets the window that takes commands run it (the current
    // workspace window, or an editor window when one is active); a code that no window takes
    // is dropped at once.
    void sendCommand(int code);
    // Every SQL editor of every window takes the editor settings as they are now.
    void RestyleEditors();
    // File > Open script: asks for the file and hands its text to the current window (code 25).
    void OpenScript();

    // Start-up: shows the connect dialog and runs its auto-connect.
    void ShowConnectDialog();
    // Shows the tip dialog; closing it stores the state of its "Show Tips on Startup" box.
    void ShowTipOfTheDay();
    TTipOfTheDay* tipDay() const;
    // Set by the error report's Close button: the process ends after that dialog.
    bool haltRequest = false;
    int versionNumber = 8;
    // An exception no code caught, raised while sender handled an event: the error report.
    void AppEventException(QObject* sender, const QString& exceptionText);
    // Asks the web service for a newer version without holding up the start.
    void CheckNewVersion();

signals:
    // The editor settings changed: windows with SQL editors of their own restyle them.
    void editorSettingsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* makeAction(const char* name, const QString& caption, const QKeySequence& shortcut = {});
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void FirstShow();
    void BuildRecentMenu();
    void exitProgram();
    void onSubWindowActivated(QMdiSubWindow* window);
    TCommandTarget* commandTarget() const;
    void tipClosed();
    void followMacroCommands(TFnewSchema* window);

    OpenConnectionList m_open;
    QList<TRecentConnection> m_recent;
    TMacroCommandState m_macros;  // the active workspace's, shown on the macro controls
    bool m_shortcutsOn = true;
    QPointer<TFnewSchema> m_activeWorkspace;
    QPointer<TTipOfTheDay> m_tipDialog;
    WindowStateKeeper m_stateKeeper;
    bool m_firstShowDone = false;
    bool m_exiting = false;
    bool m_tipShown = false;
    QLabel* m_statusPanels[2] = {};
};

extern TFkorvalde* Fkorvalde;
