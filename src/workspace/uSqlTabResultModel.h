#pragma once

// The rows of a tab's result query as the grid shows them. Values stay in the cursor's own
// storage and become text only when a cell is painted, so a large result costs what libpq holds.

#include <QAbstractTableModel>
#include <QPointer>

class TResultCursor;

class TResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TResultModel(QObject* parent = nullptr);

    // Shows the cursor's rows (not owned; nullptr shows nothing). Rows the cursor reads later
    // are added as they come.
    void setCursor(TResultCursor* cursor);
    TResultCursor* cursor() const { return m_cursor; }

    // Numbers stand right-aligned and need room for more digits than the first rows show.
    bool isNumericColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Scrolling past the rows read asks for more; the tab decides how many (its fetch limit).
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void moreWanted();

private:
    void rowsRead(qint64 previousCount, qint64 count);

    QPointer<TResultCursor> m_cursor;
    int m_rows = 0;
    int m_columns = 0;
    QMetaObject::Connection m_watch;
};
