#pragma once

// One SQL tab of a workspace window: the sheet with its editor, the "Query Result" panel with
// the pages "Data Grid" and "Output", the navigator, and the tab's result query.

#include "common/uDataGrid.h"
#include "common/uStatementRun.h"

#include <QObject>
#include <QPair>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QFrame;
class QMainWindow;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QsciScintilla;
class TResultModel;
class TDataGridEditor;
class PgConnection;

// Replaces a word the user mistyped when a separator follows it.
class TSqlTabAutoCorrect : public QObject
{
    Q_OBJECT
public:
    explicit TSqlTabAutoCorrect(QObject* parent = nullptr);

    // The pairs of every SQL tab ("wher" -> "where"...). A word a user may type on purpose
    // ("al" as an alias, "form" as a table or column) is not among them.
    static const QList<QPair<QString, QString>>& Pairs();
    // The replacement of a whole word, or an empty text.
    static QString Correction(const QString& word);

    void Attach(QsciScintilla* editor);

private:
    void charAdded(int ch);
    QsciScintilla* m_editor = nullptr;
    QMetaObject::Connection m_watch;
};

// The rows of a tab's last query, with what is needed to read it again.
class TResultQuery : public QObject
{
    Q_OBJECT
public:
    explicit TResultQuery(QObject* parent = nullptr) : QObject(parent) {}

    std::unique_ptr<TResultCursor> rows;
    QString sql;
    PgParams params;

    bool isOpen() const { return rows != nullptr; }
    // Frees the rows and the cursor on the server.
    void Close();
};

class TSqlTab : public QWidget
{
    Q_OBJECT
public:
    // n: the tab's creation number; fetchStep: the editor's row limit (LimitRowStatement).
    TSqlTab(int n, int fetchStep, QWidget* parent = nullptr);
    ~TSqlTab() override;

    int number() const { return m_number; }

    QsciScintilla* editor = nullptr;           // "TSE" + n
    TSqlTabAutoCorrect* autoCorrect = nullptr; // "TSAC" + n
    QMainWindow* dockSite = nullptr;           // "DXDS" + n
    QDockWidget* resultPanel = nullptr;        // "DXDP" + n, "Query Result"
    TResultQuery* resultQuery = nullptr;       // "ZQ" + n
    TResultModel* dataSource = nullptr;        // "DS" + n
    QTabWidget* resultPages = nullptr;         // "PCRS" + n
    QWidget* gridPage = nullptr;               // "TSDG" + n, "Data Grid"
    TResultGrid* grid = nullptr;               // "DXDBG" + n
    QWidget* toolPanel = nullptr;              // "PDG" + n
    QToolBar* navigator = nullptr;             // "DBNAV" + n
    QFrame* separator = nullptr;               // "ibv" + n
    QWidget* outputPage = nullptr;             // "TSOP" + n, "Output"
    QPlainTextEdit* output = nullptr;          // "MOP" + n

    QAction* navFirst = nullptr;
    QAction* navPrior = nullptr;
    QAction* navNext = nullptr;
    QAction* navLast = nullptr;
    QAction* navRefresh = nullptr;
    // Insert, delete, edit, post and cancel, and the Commit and Rollback buttons of the panel.
    TDataGridEditor* gridEditor = nullptr;

    // Makes the grid an editing grid on connection (once, right after the tab is built).
    void AttachGridEditor(PgConnection& connection);

    bool saved = true;     // no unsaved change
    QString resultFilter;  // the grid's filter expression, cleared by every new result
    TRowStatus rowStatus;  // row count and the growing fetch limit

    // 1-based current record of the grid, 0 when there is none.
    qint64 currentRecord() const;
    // Moves the grid's current row (0-based, kept within the rows read).
    void setCurrentRow(qint64 row);

    void AppendOutput(const QString& line);
    // The program's own switches: they keep the Output memo.
    void ShowGridPage();
    void ShowOutputPage();
    bool resultVisible() const;
    void setResultVisible(bool shown);

    // The rows of a run go to the grid (nullptr shows nothing); sql is what the navigator's
    // refresh runs again, empty when the rows must not be asked for again.
    void AttachResult(std::unique_ptr<TResultCursor> rows, const QString& sql, const PgParams& params);
    // Runs a sort or filter of the rows shown: the model's reset would give each column its
    // first width back, and the user's widths are kept instead.
    void KeepColumnWidths(const std::function<void()>& change);
    void CloseResult();

    // Lines as written to a file: trailing blanks of each line are left out.
    QString ScriptText() const;

signals:
    // The user closed the result panel with its close button.
    void resultPanelClosed();
    // Navigation or scrolling moved the grid's current row or wants more rows.
    void currentRecordChanged();
    void moreRowsWanted();
    void refreshWanted();
    void lastWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateNavigator();
    int m_number = 0;
    bool m_attaching = false;
};
