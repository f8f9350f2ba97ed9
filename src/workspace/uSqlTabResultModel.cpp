/*
 * Serves the rows of a result cursor to a grid as a table model. setCursor swaps the source inside
 * a model reset and listens for rows read later; rowsRead turns each larger total into one row
 * insertion. The model keeps its own row and column counts, so what a view sees changes only
 * between the begin and end calls. Scrolling past the last row ends in fetchMore, which reads
 * nothing itself and just emits a signal.
 */
#include "uSqlTabResultModel.h"

#include "uStatementRun.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <limits>

namespace {
bool isNumericType(unsigned int oid)
{
    switch (oid) {
    case 20: case 21: case 23: case 26: case 700: case 701: case 790: case 1700:
        return true;
    default:
        return false;
    }
}

// Qt counts model rows in int: a larger 64-bit count is cut to the largest int instead of wrapping
// to a negative number.
int clampRows(qint64 n)
{
    return int(qMin<qint64>(n, std::numeric_limits<int>::max()));
}
} // namespace

TResultModel::TResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void TResultModel::setCursor(TResultCursor* cursor)
{
    beginResetModel();
    // A former cursor that is still alive would otherwise go on adding its rows to the new result.
    if (m_watch)
        disconnect(m_watch);
    m_cursor = cursor;
    m_rows = cursor ? clampRows(cursor->recordCount()) : 0;
    m_columns = cursor ? cursor->columnCount() : 0;
    if (cursor)
        m_watch = connect(cursor, &TResultCursor::rowsRead, this, &TResultModel::rowsRead);
    endResetModel();
}

void TResultModel::rowsRead(qint64, qint64 count)
{
    // count is the total read so far, not the size of the step: with 100 rows shown and a total of
    // 250, rows 100 to 249 are inserted.
    const int n = clampRows(count);
    if (n <= m_rows)
        return;
    // One insertion for the whole step: the grid's header then grows once, not per chunk.
    beginInsertRows({}, m_rows, n - 1);
    m_rows = n;
    endInsertRows();
}

bool TResultModel::isNumericColumn(int column) const
{
    return m_cursor && isNumericType(m_cursor->columnType(column));
}

int TResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_cursor ? 0 : m_rows;
}

int TResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_cursor ? 0 : m_columns;
}

QVariant TResultModel::data(const QModelIndex& index, int role) const
{
    // m_cursor turns null by itself when the cursor is destroyed, so a view that paints after that
    // gets empty cells.
    if (!m_cursor || !index.isValid() || index.row() >= m_rows)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (m_cursor->isNull(index.row(), index.column()))
            return {};
        return m_cursor->value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (isNumericColumn(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && m_cursor) {
        if (role == Qt::DisplayRole && section < m_columns)
            return m_cursor->columnNames().value(section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

bool TResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_cursor && !m_cursor->exhausted();
}

void TResultModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        emit moreWanted();
}
