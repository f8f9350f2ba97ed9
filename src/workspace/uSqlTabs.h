#pragma once

// The SQL tabs of a workspace window (its page control pcScript): building, switching, closing,
// renaming, saving, opening and printing tabs, the editor commands, and running statements on
// the window's connection. The workspace window delegates its tab and run operations here; the
// main window's command codes reach them through these public methods.

#include "common/uStatementRun.h"
#include "common/uSqlTabFind.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QTabWidget;
class QWidget;
class SqlHighlighter;
class TSqlTab;
class TFindDialog;
class TReplaceDialog;

// The capitalised form of a selection: trimmed, lower-cased, then the first character and
// every character after a blank upper-cased (accented vowels too). Tabs and line breaks do not
// start a word.
QString CapitalizeText(const QString& text);

// Reads a script file: UTF-8 (with or without a byte-order mark), else Latin-1.
bool LoadScriptFile(const QString& fileName, QString* text, QString* error);

class TSqlTabs : public QObject
{
    Q_OBJECT
public:
    // pcScript: the window's page control (its pages become the SQL tabs); window: the
    // workspace window, owner of the dialogs and of the messages.
    TSqlTabs(QTabWidget* pcScript, PgConnection& zconexao, QWidget* window);
    ~TSqlTabs() override;

    QTabWidget* pcScript() const { return m_pcScript; }
    TStatementRunner& runner() { return m_runner; }
    // True when the connection holds no uncommitted work started by a run.
    bool NoPendingTransaction() const { return m_runner.NoPendingTransaction(); }

    SqlHighlighter* sSqlSyn = nullptr; // the highlighter shared by the window's SQL memos
    QMenu* pmScript = nullptr;         // tab strip popup
    QMenu* pmFunctionAPI = nullptr;    // editor popup
    QMenu* pmOutput = nullptr;         // Output memo popup
    QAction* QueryResult1 = nullptr;   // "Query Result" check item of pmFunctionAPI
    QMenu* pmDataGrid = nullptr;       // result grid popup: Filter, Record Count, Export to Excel

    // ---- Tabs ----
    TSqlTab* AddSqlTab();                      // command 24
    TSqlTab* CurrentTab() const;
    int CurrentTabNumber() const;              // -1 when there is no tab
    int LastTabNumber() const { return int(m_tabs.size()) - 1; }
    TSqlTab* Tab(int n) const;                 // nullptr for a closed tab
    QString TabCaption(const TSqlTab* tab) const;
    void SetTabCaption(TSqlTab* tab, const QString& caption);
    void CloseTab();                           // command 27
    void CloseAllTabs();                       // command 28
    void CloseOtherTabs();                     // "Close all Tabs Under This"
    // Before the window closes: asks about every tab with unsaved text, each shown in turn
    // (Yes saves it, No leaves it). False when the user cancelled or a save did not happen.
    bool AskToSaveAll();
    void RenameTab();                          // popup "Rename": the dialog shows the caption
    void ShowRenameTab();                      // command 7: the dialog shows NewTabCaption
    void ApplyTabCaption();                    // command 63
    bool SaveScript();                         // command 26; false when cancelled or failed
    TSqlTab* OpenScript(const QString& text);  // command 25: a new tab holding the text
    // Command 29. With a file name the tab is printed to that PDF file instead of the printer.
    bool PrintScript(const QString& pdfFile = {});
    void ToggleQueryResult();                  // popup "Query Result"

    // ---- Editor commands on the current tab ----
    void CopySelection();                      // command 14
    void CutSelection();                       // command 17
    void PasteText();
    void SelectAll();                          // command 16
    void Undo();                               // command 21
    void Redo();                               // command 22
    void FindText();                           // command 18
    void ReplaceText();                        // command 20
    void ShowGoToLine();                       // command 19
    void GoToLine();                           // command 8: line GotoLineNumber
    void UpperCaseSelection();                 // command 10
    void LowerCaseSelection();                 // command 11
    void CapitalizeSelection();                // command 12
    void RestyleEditors();                     // command 6
    void ClearOutput();                        // pmOutput "Clear"
    void CopyOutput();                         // pmOutput "Copy"

    // ---- Running ----
    void ExecuteStatement(bool atCaret);       // F9 (flag off), Shift+F9 (flag on), command 3
    void RunScript();                          // F5
    void CancelStatement();                    // command 5
    void Commit();                             // command 1
    void Rollback();                           // command 2
    bool isRunning() const { return m_running; }

    // ---- The current tab's result grid ----
    // Writes the row in edit, commits the connection (all of its pending work) and reads the
    // rows again.
    void onCommitDataGrid();
    // Drops the row in edit, rolls the connection back and reads the rows again, so that no
    // rolled-back value stays on screen.
    void onRollbackDataGrid();
    // Sorts by the column (by name when column is -1) after reading every row; order
    // "stDescending" sorts downwards, anything else upwards; an empty name puts back the order
    // of the query.
    void SortResultGrid(const QString& fieldName, const QString& order, int column = -1);
    // Filters the rows shown; an empty (blank) expression shows all. The reason when the
    // expression cannot be parsed (nothing changes then), else empty.
    QString ApplyResultFilter(const QString& expression);
    QString ResultFilterText() const;
    void Filter1Click();                       // pmDataGrid "Filter"
    void RecordCount1Click();                  // pmDataGrid "Record Count"
    void ExporttoExcel1Click();                // pmDataGrid "Export to Excel"
    void dxdbgTitleButtonClick(int column);    // a title click opens the sort dialog
    // Reads every row of the current tab's result (cancellable). False when cancelled or failed.
    bool ReadRestOfResult();

    // The find state and dialogs (tests drive them).
    TTextFinder& finder() { return m_finder; }
    TFindDialog* FindDlg() const { return m_findDlg; }
    TReplaceDialog* replaceDlg() const { return m_replaceDlg; }
    void FindDlgFind();
    void replaceDlgReplace(bool all);

signals:
    // Status bar sbSchema: 0 messages and row status, 1 caret position, 3 fetch time.
    void statusText(int panel, const QString& text);
    void currentTabChanged(TSqlTab* tab);
    // F4 came up in an editor: the window opens the object named under the caret.
    void openObjectAtCaret(TSqlTab* tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pcScriptChange();
    void FreeSqlTab(int n);
    bool SaveTab(TSqlTab* tab);
    // Asks about unsaved text; true when the tab may go (saved, or the user said No).
    enum class CloseAnswer { Free, Keep, Stop };
    CloseAnswer askToClose(TSqlTab* tab, const QString& question);
    void ensureOneTab();
    void styleTab(TSqlTab* tab);
    void updateCaretStatus(TSqlTab* tab);
    void tseChange(TSqlTab* tab);
    void ShowStatementResult(TSqlTab* tab, TStatementRunner::Outcome& outcome);
    void ShowRowStatus(TSqlTab* tab);
    void growRows(TSqlTab* tab);
    void readAllRows(TSqlTab* tab);
    bool readRest(TSqlTab* tab);
    void planEdits(TSqlTab* tab);
    void refreshResult(TSqlTab* tab);
    QString nextCursorName(const TSqlTab* tab);
    void warn(const QString& text, QWidget* parent = nullptr);
    void selectRange(TSqlTab* tab, int start, int length);
    void findIn(QWidget* dialog, const QString& what);

    QTabWidget* m_pcScript;
    QWidget* m_window;
    TStatementRunner m_runner;
    QList<QPointer<TSqlTab>> m_tabs;
    TTextFinder m_finder;
    QPointer<TFindDialog> m_findDlg;
    QPointer<TReplaceDialog> m_replaceDlg;
    bool m_running = false;
};
