#pragma once

// The rows of a result query as a grid shows them. Values stay in the cursor's own storage and
// become text only when a cell is painted, so a large result costs what libpq holds. On top of
// the rows read the model keeps what the user wrote back (the rows as the table returned them,
// inserted rows, deleted rows), the row being edited, and the order and filter of the view:
// one row-number array, built only when the view differs from the rows as read.

#include "sql/uGridEdit.h"
#include "sql/uGridRows.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class TResultCursor;

class TResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TResultModel(QObject* parent = nullptr);

    // Shows the cursor's rows (not owned; nullptr shows nothing). Rows the cursor reads later
    // are added as they come. Edits, order and filter of the previous rows are dropped.
    void setCursor(TResultCursor* cursor);
    TResultCursor* cursor() const { return m_cursor; }

    // Numbers stand right-aligned and need room for more digits than the first rows show.
    bool isNumericColumn(int column) const;
    // Text, json and xml: drawn as memos.
    bool isMemoColumn(int column) const;
    QString columnName(int column) const;
    int columnIndex(const QString& name) const; // -1 when none
    QList<TGridColumnOrigin> columnOrigins() const;

    // ---- Editing ----
    // Without a plan (or with one that is not editable) the rows are read-only.
    void setEditPlan(const TGridEditPlan& plan);
    const TGridEditPlan& editPlan() const { return m_plan; }
    bool isEditable() const { return m_plan.editable; }
    bool isEditing() const { return m_editRow >= 0; }
    bool isInserting() const { return m_editRow >= 0 && m_inserting; }
    int editRow() const { return m_editRow; }
    // Starts editing a row (a no-op when it is edited already). False when the rows are
    // read-only or another row is in edit.
    bool BeginEdit(int row);
    // A new empty row at row (clamped), in edit: only the cells the user fills are written.
    bool BeginInsert(int row);
    // Writes the row in edit through connection (see WriteGridRow). Throws PgError and keeps
    // the row in edit when the write fails. True when something was written.
    bool Post(PgConnection& connection);
    // Drops the row in edit (a new row goes away).
    void Cancel();
    // Deletes the row from its table and from the view. Throws PgError, keeping the row.
    void DeleteRow(int row, PgConnection& connection);

    // ---- Order and filter ----
    // Sorts by column (stable, NULLs last); -1 puts back the order of the query. The rows
    // should all be read first: rows read later are only appended.
    void Sort(int column, bool descending);
    int sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_sortDesc; }
    // Shows only the rows the filter passes (nullptr: all rows); rows read later are filtered
    // as they come.
    void setFilter(std::shared_ptr<const TGridFilter> filter);
    bool isFiltered() const { return m_filter != nullptr; }

    // ---- Reading values of the rows shown ----
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;    // the whole value
    // Bytes of the value as UTF-8 (scratch holds them when they are not in the cursor).
    QByteArrayView raw(int row, int column, QByteArray& scratch) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Scrolling past the rows read asks for more; the owner decides how many (its fetch limit).
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // At most this much of a value is turned into text for painting.
    static constexpr int kShownBytes = 8192;

signals:
    void moreWanted();
    // The row in edit started or ended (posted or cancelled).
    void editStateChanged();

private:
    class Cells;
    void rowsRead(qint64 previousCount, qint64 count);
    int recordAt(int row) const { return m_mapped ? m_map[size_t(row)] : row; }
    bool recordNull(int record, int column) const;
    QByteArrayView recordRaw(int record, int column, QByteArray& scratch) const;
    TGridRow recordRow(int record) const;
    // The view's rows without order and filter: the rows read, deleted ones left out.
    std::vector<int> naturalOrder() const;
    void rebuildView();
    bool passes(int record) const;
    void materialize();

    QPointer<TResultCursor> m_cursor;
    int m_rows = 0; // rows read
    int m_columns = 0;
    QMetaObject::Connection m_watch;

    TGridEditPlan m_plan;
    QHash<int, TGridRow> m_posted;   // base rows as the table returned them after a write
    QList<TGridRow> m_inserted;      // record -(k + 1)
    QSet<int> m_deleted;
    QList<int> m_insertedAt;         // where each inserted record stands in the natural order

    int m_editRow = -1;
    bool m_inserting = false;
    TGridRow m_buffer;
    QList<bool> m_filled;

    bool m_mapped = false;
    std::vector<int> m_map;
    int m_sortColumn = -1;
    bool m_sortDesc = false;
    std::shared_ptr<const TGridFilter> m_filter;
};
