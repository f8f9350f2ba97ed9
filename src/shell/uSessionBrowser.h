#pragma once

// The session browser: the server's sessions with their statements, the locks, and the
// prepared statements and cursors of one workspace's session, refreshed on a timer; Stop
// Session cancels the statement of the chosen session.
//
// Sessions, locks and the cancel go through a connection of the browser's own (auto-commit,
// with the workspace's details), answered asynchronously so that no refresh holds up typing
// and none touches the user's transaction. Only the prepared statements and cursors, which a
// session lists for itself, are read on the workspace's connection: guarded, and skipped while
// it is busy. The browser closes with its workspace.

#include "shell/WorkspaceMonitor.h"
#include "sql/SessionQueries.h"

class PgResultModel;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class QsciScintilla;
class SqlHighlighter;

class TFsessionBrowser : public TWorkspaceMonitor
{
    Q_OBJECT
public:
    explicit TFsessionBrowser(QWidget* parent = nullptr);
    ~TFsessionBrowser() override;

    // Creates a browser for this workspace window's connection, as a maximized MDI child of
    // the main window. nullptr (after a warning) when its own connection cannot be opened.
    static TFsessionBrowser* Open(PgConnection& workspaceConnection, QObject* workspace);

    QSpinBox* edtRefresh = nullptr;
    QCheckBox* cbxStopRefresh = nullptr;
    QPushButton *btnStopSession, *btnRefresh, *btnClose;
    QTabWidget* pcProperties = nullptr;
    QTableView *dbCurrentStatement, *dbLokcs, *dbPreparedStm, *dbCursors;
    QsciScintilla* smCurrentStatement = nullptr;
    SqlHighlighter* sSqlSyn = nullptr;
    QTimer* tempo = nullptr;
    PgResultModel *zCurrentStm, *zLocks, *zPreparedStm, *zCursors;

    // Opens the browser's own connection with the workspace's details and loads the pages.
    // Throws PgError when the connection cannot be opened.
    void Init(PgConnection& workspaceConnection, QObject* workspace);
    // Reads the four pages again (a refresh still running is not started twice).
    void Refresh();
    void CancelQuery();
    // True while a refresh waits for the server.
    bool refreshing() const { return m_refreshing; }
    // The session chosen on the first page (its pid), 0 when none.
    int selectedPid() const { return m_selectedPid; }
    const TRefreshTimerRule& timerRule() const { return m_rule; }

signals:
    // A refresh has shown its results (or failed).
    void refreshed();

private:
    void sessionsRead(const PgResult& result);
    void readWorkspacePages();
    void refreshFailed(const QString& text);
    void finishRefresh();
    void currentSessionChanged();
    void applyTimer();
    void restyle();

    PgConnection* m_workspaceConnection = nullptr;
    QPointer<QObject> m_workspace;
    TRefreshTimerRule m_rule;
    int m_selectedPid = 0;
    bool m_refreshing = false;
    bool m_showingRows = false;
};

extern QPointer<TFsessionBrowser> FsessionBrowser;
