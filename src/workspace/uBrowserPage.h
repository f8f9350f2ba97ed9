#pragma once

// One browser page of the workspace: tool bar, list grid over its store, the splitter with the
// SQL-assistant host under the list, and the count panel. The page only shows rows and reports
// what the user does; the window loads the rows (uBrowserLists) and acts.

#include "sql/uBrowserLists.h"

#include <QAbstractTableModel>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class QToolBar;

// The store of one page as the grid shows it.
class TBrowserListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TBrowserListModel(const TBrowserPageDef& def, QObject* parent = nullptr);

    const TBrowserRows& rows() const { return m_rows; }
    void setRows(TBrowserRows rows);
    // The row the indicator points at (-1: none).
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TBrowserPageDef& m_def;
    TBrowserRows m_rows;
    QList<int> m_columnFields; // store field of each shown column
    int m_enabledField = -1;
    int m_userField = -1;
    int m_currentRow = -1;
};

class TBrowserPage : public QWidget
{
    Q_OBJECT
public:
    // sheet: the page's object name (tsTable...); popup: the window's pmProperties, shared by
    // every list.
    TBrowserPage(const TBrowserPageDef& def, const QString& sheet, QMenu* popup, QWidget* parent = nullptr);

    const TBrowserPageDef& def() const { return m_def; }
    TBrowserKind kind() const { return m_def.kind; }

    QToolBar* toolBar() const { return m_toolBar; }
    QTableView* grid() const { return m_grid; }
    TBrowserListModel* store() const { return m_store; }
    QSplitter* splitter() const { return m_splitter; }
    QWidget* assistantHost() const { return m_assistantHost; }
    QLabel* countPanel() const { return m_countPanel; }
    // A tool button's action by its object name (tbNewTable...); nullptr when the page has none.
    QAction* toolAction(const QString& name) const;

    // Replaces the rows (the grid is detached while they change, so that no row is drawn or
    // previewed on the way), moves to the current row given (the first when it has no such
    // row) and shows the count.
    void setRows(TBrowserRows rows, int current = 0);
    const TBrowserRows& rows() const { return m_store->rows(); }
    // True while setRows runs: the selection step then leaves the preview alone.
    bool isFilling() const { return m_filling; }

    int currentRow() const;
    QString currentValue(const QString& field) const;
    // Selected rows in the order the user selected them.
    QList<int> selectedRows() const;

    // 1 while the kind's filter is active, 0 otherwise.
    void setFilterImage(int image);
    int filterImage() const { return m_filterImage; }

signals:
    void refreshRequested();
    void filterRequested();
    void openRequested();   // double-click or Enter on a row
    void deleteRequested(); // Delete key
    void currentRowChanged(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitNameColumn();

    const TBrowserPageDef& m_def;
    QToolBar* m_toolBar = nullptr;
    QTableView* m_grid = nullptr;
    TBrowserListModel* m_store = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_assistantHost = nullptr;
    QLabel* m_countPanel = nullptr;
    QAction* m_filterAction = nullptr;
    int m_filterImage = 0;
    bool m_filling = false;
};

// "N object(s)"
QString BrowserCountText(int count);
