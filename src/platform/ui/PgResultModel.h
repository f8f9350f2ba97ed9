#pragma once

// A read-only table of one finished result: its columns by name, its values as text, a null as
// an empty cell. Replacing the result resets the model.

#include "platform/pg/PgResult.h"

#include <QAbstractTableModel>

class PgResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setResult(const PgResult& result);
    void clear() { setResult(PgResult()); }
    const PgResult& result() const { return m_result; }

    // The row whose value in column equals value; -1 when there is none.
    int findRow(const QString& column, const QString& value) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    PgResult m_result;
};
