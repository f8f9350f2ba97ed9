#pragma once

// What makes a table view over a TResultModel an editing grid: the navigator's insert, delete,
// edit, post and cancel buttons, the Commit and Rollback buttons of its tool panel, posting a
// row when the user leaves it, Esc to drop the row in edit, Ctrl+C to copy the current cell,
// memo columns drawn from the top-left corner, and title clicks. Used by the SQL tabs and by
// any window that shows rows it may write back (a table's Data page).

#include <QHeaderView>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>

class PgConnection;
class QAction;
class QTableView;
class QToolBar;
class QToolButton;
class QWidget;
class TResultCursor;
class TResultModel;

// The row numbers beside a result's rows. The widest number is the last row's: the stock
// header measures the first and the last hundred sections for its width, on every change of
// the rows.
class TRowNumberHeader : public QHeaderView
{
public:
    explicit TRowNumberHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override;
};

// A table view over the rows of a result. A column fits the values of its first rows as the
// stock view fits them, but only the widest few are laid out: the stock view lays out the text
// of every row it considers, which costs more than reading the rows.
class TResultGrid : public QTableView
{
    Q_OBJECT
public:
    // One line per row, the row height of the grid's font, titles centred: every window that
    // shows rows shows them alike.
    explicit TResultGrid(QWidget* parent = nullptr);

    // Each column as wide as its first rows' widest value, up to 400 pixels; a number column
    // at least as wide as eleven digits and a sign, since later rows may have more digits.
    void FitColumnsToRows();

protected:
    int sizeHintForColumn(int column) const override;
};

// Memo columns (text, json, xml): the text from the top-left corner over several lines, clipped
// two pixels short of the cell's bottom; other columns as the view draws them.
class TDataGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TDataGridDelegate(TResultModel* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The editor open now, if any.
    QWidget* openEditor() const { return m_editor; }

private:
    TResultModel* m_model;
    mutable QPointer<QWidget> m_editor;
};

class TDataGridEditor : public QObject
{
    Q_OBJECT
public:
    // suffix ends the object names of the buttons (the tab number); the navigator's new buttons
    // go before `before` (at its end when null); the Commit and Rollback buttons are made as
    // children of toolPanel for the owner to lay out.
    TDataGridEditor(QTableView* grid, TResultModel* model, QToolBar* navigator, QAction* before,
                    QWidget* toolPanel, const QString& suffix, PgConnection& connection,
                    QObject* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    TResultModel* model() const { return m_model; }

    QAction* navInsert = nullptr;
    QAction* navDelete = nullptr;
    QAction* navEdit = nullptr;
    QAction* navPost = nullptr;
    QAction* navCancel = nullptr;
    QToolButton* btnCommitDataGrid = nullptr;
    QToolButton* btnRollbackDataGrid = nullptr;

    // Writes the row in edit, with any cell editor's text. False (after the warning) when the
    // write failed; the row then stays in edit.
    bool PostPending();
    void CancelPending();
    void InsertRow();
    void DeleteRow();
    void EditRow();
    // The current cell's whole text to the clipboard.
    void CopyCell();

signals:
    // A row was written (posted or deleted) in the connection's transaction.
    void written();
    void commitWanted();
    void rollbackWanted();
    void titleClicked(int column);
    // The user tried to change a result that cannot be written: why not.
    void notEditable(const QString& status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void currentRowChanged(int row);
    void commitEditor();
    void updateActions();

    QTableView* m_grid;
    QObject* m_viewport = nullptr;
    TResultModel* m_model;
    TDataGridDelegate* m_delegate;
    PgConnection& m_connection;
    bool m_posting = false;
};

// The rows of an object window's Data page (a view's, a table's): read into the page's model
// through a cursor of the window's own name, a step at a time (the options' row limit).
class TDataPageRows
{
public:
    // prefix names the window's cursor (TResultCursor::UniqueName).
    TDataPageRows(const QString& prefix, TResultModel* model, TResultGrid* grid);
    ~TDataPageRows();

    TResultCursor* rows() const { return m_rows.get(); }
    // Lets go of the rows read; with onServer, closes their cursor too, which otherwise lives on
    // in the open transaction under the name the next read declares.
    void Close(bool onServer = true);
    // Reads the first step of sql's rows into the model and fits the grid's columns to them.
    // Throws PgError; the page then stays empty.
    void Open(PgConnection& connection, const QString& sql);
    // The next step, when the grid has reached the last row read. Throws PgError.
    void More();
    // Every row still to come. Throws PgError; the rows read before stay.
    void ReadAll();

private:
    QString m_prefix;
    QString m_name;
    TResultModel* m_model;
    TResultGrid* m_grid;
    std::unique_ptr<TResultCursor> m_rows;
};

// The record buttons every grid's navigator starts with: first, prior, next, last and refresh,
// added to navigator and named after the window's component names (name + suffix).
struct TRecordNavigatorActions
{
    QAction* first;
    QAction* prior;
    QAction* next;
    QAction* last;
    QAction* refresh;
};
TRecordNavigatorActions AddRecordNavigatorActions(QToolBar* navigator, const QString& suffix = {});

// The navigator of a Data page: first, prior, next and last row, and refresh. Next reads the
// next step of rows when the grid stands on the last one read, Last reads them all, and
// refresh has the window read its rows again (what other sessions committed since shows),
// keeping the grid on the row it stood on (the last one, when fewer come back).
class TDataPageNavigator : public QObject
{
    Q_OBJECT
public:
    // The actions go on navigator, which the window lays out; refresh is the window's own read
    // of the page.
    TDataPageNavigator(QToolBar* navigator, TResultGrid* grid, TDataPageRows* rows, std::function<void()> refresh,
                       QObject* parent = nullptr);

    QAction* navFirst = nullptr;
    QAction* navPrior = nullptr;
    QAction* navNext = nullptr;
    QAction* navLast = nullptr;
    QAction* navRefresh = nullptr;

    void First();
    void Prior();
    void Next();
    void Last();
    void Refresh();

signals:
    // A read of further rows failed: the server's message.
    void readFailed(const QString& message);

private:
    int currentRow() const;
    void setCurrentRow(int row);
    void updateActions();
    void watchSelection();

    TResultGrid* m_grid;
    TDataPageRows* m_rows;
    std::function<void()> m_refresh;
    QPointer<QItemSelectionModel> m_watched;
};
