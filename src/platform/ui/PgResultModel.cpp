/*
 * Hands one stored query result to Qt's item views. Replacing the result swaps everything under a
 * single reset, after which the views ask for counts, headers and cells and are answered straight
 * from that result.
 */
#include "PgResultModel.h"

void PgResultModel::setResult(const PgResult& result)
{
    beginResetModel();
    m_result = result;
    endResetModel();
}

int PgResultModel::findRow(const QString& column, const QString& value) const
{
    // An unknown column gives -1 just as a missing value does. The text comparison is exact, and
    // the first of several matching rows wins.
    if (m_result.isNull() || m_result.columnIndex(column) < 0)
        return -1;
    const int c = m_result.columnIndex(column);
    for (int row = 0; row < m_result.rowCount(); ++row)
        if (m_result.value(row, c) == value)
            return row;
    return -1;
}

int PgResultModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children here.
    return parent.isValid() || m_result.isNull() ? 0 : m_result.rowCount();
}

int PgResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_result.isNull() ? 0 : m_result.columnCount();
}

QVariant PgResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // A null gives an empty variant, while an empty text still gives a string.
    if (m_result.isNullValue(index.row(), index.column()))
        return {};
    return m_result.value(index.row(), index.column());
}

QVariant PgResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && !m_result.isNull())
        return m_result.columnName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
