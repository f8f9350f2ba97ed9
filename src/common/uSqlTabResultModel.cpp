/*
 * Maps the rows of a grid to records and finds each value in the newest place that holds it. A
 * record number of 0 or more is a row of the cursor, and -(k + 1) is entry k of the inserted rows.
 * A shown row becomes a record through recordAt(), and its value then comes from the edit buffer,
 * a row written back, or the cursor. Edits collect in the buffer until Post writes them or Cancel
 * drops them. Sort and setFilter rebuild the row map from the natural order and are refused during
 * an edit.
 */
#include "uSqlTabResultModel.h"

#include "uStatementRun.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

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

// Types whose empty text is a value of its own; a cleared cell of any other type is NULL.
bool isTextType(unsigned int oid)
{
    switch (oid) {
    case 18: case 19: case 25: case 1042: case 1043:
        return true;
    default:
        return false;
    }
}

// Qt counts model rows in int while the cursor counts in qint64, so larger results stop at the int
// maximum.
int clampRows(qint64 n)
{
    return int(qMin<qint64>(n, std::numeric_limits<int>::max()));
}

// A prefix of at most max bytes that does not cut a UTF-8 character.
QByteArrayView utf8Prefix(QByteArrayView t, int max)
{
    if (t.size() <= max)
        return t;
    qsizetype n = max;
    // Bytes of the form 10xxxxxx continue a character. If the first byte left out is one, the cut
    // would split a character, so it moves back to the lead byte: "abcé" is 5 bytes, and with max
    // 4 the result is "abc".
    while (n > 0 && (uchar(t.at(n)) & 0xC0) == 0x80)
        --n;
    return t.first(n);
}
} // namespace

TResultModel::TResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void TResultModel::setCursor(TResultCursor* cursor)
{
    // Everything below describes rows of the previous cursor by number, so it has to be cleared
    // within the same reset; a leftover entry would be applied to an unrelated row.
    beginResetModel();
    // Without this, rows read later by the previous cursor would still be added to this view.
    if (m_watch)
        disconnect(m_watch);
    m_cursor = cursor;
    m_rows = cursor ? clampRows(cursor->recordCount()) : 0;
    m_columns = cursor ? cursor->columnCount() : 0;
    if (cursor)
        m_watch = connect(cursor, &TResultCursor::rowsRead, this, &TResultModel::rowsRead);
    m_plan = TGridEditPlan();
    m_posted.clear();
    m_inserted.clear();
    m_insertedAt.clear();
    m_deleted.clear();
    m_editRow = -1;
    m_inserting = false;
    m_buffer.clear();
    m_filled.clear();
    m_mapped = false;
    m_map.clear();
    // clear() alone keeps the capacity, which can be one int per row of a large result.
    m_map.shrink_to_fit();
    m_sortColumn = -1;
    m_sortDesc = false;
    m_filter.reset();
    endResetModel();
    emit editStateChanged();
}

// Works from the model's own row count, not the previous count passed in. With 100 rows known and
// a count of 150, records 100 to 149 are new; a count that is no larger changes nothing.
void TResultModel::rowsRead(qint64, qint64 count)
{
    const int n = clampRows(count);
    if (n <= m_rows)
        return;
    const int before = m_rows;
    m_rows = n;
    if (!m_mapped) {
        // One insertion for the whole step: the grid's header then grows once, not per chunk.
        beginInsertRows({}, before, n - 1);
        endInsertRows();
        return;
    }
    // With a map, a view row is no longer a record number, so only the records that pass the
    // filter are added, behind the existing rows.
    std::vector<int> added;
    for (int r = before; r < n; ++r)
        if (!m_deleted.contains(r) && passes(r))
            added.push_back(r);
    if (added.empty())
        return;
    const int at = int(m_map.size());
    beginInsertRows({}, at, at + int(added.size()) - 1);
    m_map.insert(m_map.end(), added.begin(), added.end());
    endInsertRows();
}

bool TResultModel::isNumericColumn(int column) const
{
    return m_cursor && isNumericType(m_cursor->columnType(column));
}

bool TResultModel::isMemoColumn(int column) const
{
    if (!m_cursor)
        return false;
    switch (m_cursor->columnType(column)) {
    case 25: case 114: case 142: case 3802:
        return true;
    default:
        return false;
    }
}

QString TResultModel::columnName(int column) const
{
    return m_cursor ? m_cursor->columnNames().value(column) : QString();
}

// When several columns share the name, the first one is returned.
int TResultModel::columnIndex(const QString& name) const
{
    return m_cursor ? int(m_cursor->columnNames().indexOf(name)) : -1;
}

QList<TGridColumnOrigin> TResultModel::columnOrigins() const
{
    QList<TGridColumnOrigin> origins;
    for (int c = 0; c < m_columns; ++c)
        origins << TGridColumnOrigin{m_cursor->columnTable(c), m_cursor->columnTableColumn(c)};
    return origins;
}

// ---- values ----

bool TResultModel::recordNull(int record, int column) const
{
    // An invalid QVariant stands for NULL, an empty string for an empty value. Record -1 is entry
    // 0 of the inserted rows, -2 is entry 1.
    if (record < 0)
        return !m_inserted.value(-record - 1).value(column).isValid();
    auto it = m_posted.constFind(record);
    if (it != m_posted.constEnd())
        return !it->value(column).isValid();
    return m_cursor->isNull(record, column);
}

// The view returned points into the cursor or into scratch, so scratch must outlive it. NULL in a
// written or inserted row comes out as empty bytes; ask recordNull first to tell the two apart.
QByteArrayView TResultModel::recordRaw(int record, int column, QByteArray& scratch) const
{
    const TGridRow* row = nullptr;
    if (record < 0) {
        row = &m_inserted.at(-record - 1);
    } else {
        auto it = m_posted.constFind(record);
        if (it != m_posted.constEnd())
            row = &*it;
    }
    if (!row)
        return m_cursor->rawValue(record, column);
    scratch = row->value(column).toString().toUtf8();
    return scratch;
}

// Copies a whole record, NULL as an invalid QVariant. It fills the edit buffer and also supplies
// the stored values from which update and delete statements are built.
TGridRow TResultModel::recordRow(int record) const
{
    if (record < 0)
        return m_inserted.at(-record - 1);
    auto it = m_posted.constFind(record);
    if (it != m_posted.constEnd())
        return *it;
    TGridRow row;
    for (int c = 0; c < m_columns; ++c)
        row << (m_cursor->isNull(record, c) ? QVariant() : QVariant(m_cursor->value(record, c)));
    return row;
}

bool TResultModel::isNull(int row, int column) const
{
    // Cells outside the view count as NULL, which lets text() return an empty string for them.
    if (!m_cursor || row < 0 || row >= rowCount())
        return true;
    if (row == m_editRow)
        return !m_buffer.value(column).isValid();
    return recordNull(recordAt(row), column);
}

QString TResultModel::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    if (row == m_editRow)
        return m_buffer.value(column).toString();
    QByteArray scratch;
    const QByteArrayView t = recordRaw(recordAt(row), column, scratch);
    return QString::fromUtf8(t.data(), t.size());
}

// The row must be one of those shown, and isNull should be asked first, as NULL in the edit buffer
// yields empty bytes.
QByteArrayView TResultModel::raw(int row, int column, QByteArray& scratch) const
{
    if (row == m_editRow) {
        scratch = m_buffer.value(column).toString().toUtf8();
        return scratch;
    }
    return recordRaw(recordAt(row), column, scratch);
}

int TResultModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_cursor)
        return 0;
    return m_mapped ? int(m_map.size()) : m_rows;
}

int TResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_cursor ? 0 : m_columns;
}

QVariant TResultModel::data(const QModelIndex& index, int role) const
{
    if (!m_cursor || !index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        if (isNull(index.row(), index.column()))
            return {};
        if (index.row() == m_editRow)
            return m_buffer.value(index.column()).toString();
        // A long value costs only the part a cell can show.
        QByteArray scratch;
        const QByteArrayView t = utf8Prefix(recordRaw(recordAt(index.row()), index.column(), scratch), kShownBytes);
        return QString::fromUtf8(t.data(), t.size());
    }
    // The editor gets the whole value, not the shortened display text; otherwise posting an edit
    // could cut a long value in the table.
    case Qt::EditRole:
        if (isNull(index.row(), index.column()))
            return QString();
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (isMemoColumn(index.column()))
            return int(Qt::AlignLeft | Qt::AlignTop);
        if (isNumericColumn(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // While a row is in edit, only its own cells stay editable, so a second row cannot be started
    // before Post or Cancel.
    if (index.isValid() && m_plan.editable && m_plan.writable.value(index.column())
        && (m_editRow < 0 || m_editRow == index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TResultModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The first changed cell puts its row in edit; for further cells of that row this call just
    // returns true.
    if (!BeginEdit(index.row()))
        return false;
    const int c = index.column();
    QVariant v = value;
    // Clearing a cell of a text type stores an empty string, clearing one of any other type stores
    // NULL.
    if (v.isValid() && v.toString().isEmpty() && !isTextType(m_cursor->columnType(c)))
        v = QVariant();
    if (v.isValid())
        v = v.toString();
    m_buffer[c] = v;
    // Marks the cell as set by the user, even when set to NULL, so that an insert can tell it from
    // a cell never touched.
    m_filled[c] = true;
    emit dataChanged(index, index);
    return true;
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && m_cursor) {
        if (role == Qt::DisplayRole && section < m_columns)
            return m_cursor->columnNames().value(section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        if (section == m_editRow)
            return m_inserting ? QStringLiteral("*") : QStringLiteral("I");
        // This is the position in the view, not the record number, so it changes with order and
        // filter.
        return section + 1;
    }
    return {};
}

bool TResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_cursor && !m_cursor->exhausted();
}

// Reads nothing itself. The receiver of the signal makes the cursor read, and the new rows arrive
// through rowsRead.
void TResultModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        emit moreWanted();
}

// ---- editing ----

void TResultModel::setEditPlan(const TGridEditPlan& plan)
{
    m_plan = plan;
    // Whether a cell can be edited depends on the plan, so views are told to ask again for all
    // cells.
    if (m_columns > 0)
        emit dataChanged(index(0, 0), index(qMax(0, rowCount() - 1), m_columns - 1));
    emit editStateChanged();
}

bool TResultModel::BeginEdit(int row)
{
    if (!m_plan.editable || row < 0 || row >= rowCount())
        return false;
    if (m_editRow == row)
        return true;
    if (m_editRow >= 0)
        return false;
    m_editRow = row;
    m_inserting = false;
    // Edits go to this copy; the stored record stays as it was, which lets Cancel simply drop the
    // buffer and Post compare old with new.
    m_buffer = recordRow(recordAt(row));
    m_filled = QList<bool>(m_columns, false);
    emit headerDataChanged(Qt::Vertical, row, row);
    emit editStateChanged();
    return true;
}

// Without a map, row and record are the same number, which cannot express an inserted or removed
// row. Three rows read become the map 0, 1, 2.
void TResultModel::materialize()
{
    if (m_mapped)
        return;
    m_map.resize(size_t(m_rows));
    std::iota(m_map.begin(), m_map.end(), 0);
    m_mapped = true;
}

bool TResultModel::BeginInsert(int row)
{
    if (!m_plan.editable || m_editRow >= 0)
        return false;
    materialize();
    // Bounding to rowCount() itself, not one less, allows a new row behind the last one.
    row = qBound(0, row, rowCount());
    m_inserted << TGridRow(m_columns);
    // The first new row is record -1, the second -2. Entries are not taken out of the list later,
    // so these numbers stay valid.
    const int record = -int(m_inserted.size());
    // Where it stands among the rows as read, so that removing an order keeps it there.
    int anchor = row < rowCount() ? recordAt(row) : std::numeric_limits<int>::max();
    // A new row placed before another new row takes over that row's anchor. If record -1 has
    // anchor 1, inserting at its place gives record -2 anchor 1 as well. The int maximum means
    // behind all rows read.
    while (anchor < 0)
        anchor = m_insertedAt.at(-anchor - 1);
    m_insertedAt << anchor;
    beginInsertRows({}, row, row);
    m_map.insert(m_map.begin() + row, record);
    endInsertRows();
    m_editRow = row;
    m_inserting = true;
    m_buffer = TGridRow(m_columns);
    m_filled = QList<bool>(m_columns, false);
    emit editStateChanged();
    return true;
}

void TResultModel::Cancel()
{
    if (m_editRow < 0)
        return;
    const int row = m_editRow;
    // Ended before the signals below, so that views reading the row again get the stored values
    // and not the buffer.
    m_editRow = -1;
    m_buffer.clear();
    m_filled.clear();
    if (m_inserting) {
        m_inserting = false;
        // The slot of the new row stays (records keep their numbers); it is shown nowhere.
        m_deleted.insert(m_map[size_t(row)]);
        beginRemoveRows({}, row, row);
        m_map.erase(m_map.begin() + row);
        endRemoveRows();
    } else {
        emit dataChanged(index(row, 0), index(row, m_columns - 1));
        emit headerDataChanged(Qt::Vertical, row, row);
    }
    emit editStateChanged();
}

// An update is built from the stored row and the buffer, an insert from the buffer and its filled
// marks. An empty statement means there is nothing to write: the edit ends and the result is
// false. The row keeps its place even if its new values no longer suit the order or filter.
bool TResultModel::Post(PgConnection& connection)
{
    if (m_editRow < 0)
        return false;
    const int row = m_editRow;
    const int record = recordAt(row);
    TGridStatement s;
    if (m_inserting)
        s = BuildGridInsert(m_plan, m_buffer, m_filled);
    else
        s = BuildGridUpdate(m_plan, recordRow(record), m_buffer);
    bool wrote = false;
    if (!s.sql.isEmpty()) {
        const TGridRow stored = WriteGridRow(connection, m_plan, s); // throws: the row stays in edit
        // The row handed back by the write replaces what was typed, so the grid shows what the
        // table holds.
        if (record < 0)
            m_inserted[-record - 1] = stored;
        else
            m_posted.insert(record, stored);
        wrote = true;
    }
    m_editRow = -1;
    m_inserting = false;
    m_buffer.clear();
    m_filled.clear();
    emit dataChanged(index(row, 0), index(row, m_columns - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
    emit editStateChanged();
    return wrote;
}

void TResultModel::DeleteRow(int row, PgConnection& connection)
{
    if (!m_plan.editable || row < 0 || row >= rowCount() || (m_editRow >= 0 && m_editRow != row))
        return;
    // A new row not yet posted is not in the table, so dropping it needs no statement.
    if (m_editRow == row && m_inserting) {
        Cancel();
        return;
    }
    const int record = recordAt(row);
    // Runs before any change to the model, so a failed delete leaves view and edit as they were.
    // The row is identified by its stored values, not by unsaved changes in the buffer.
    WriteGridRow(connection, m_plan, BuildGridDelete(m_plan, recordRow(record)));
    m_editRow = -1;
    m_buffer.clear();
    m_filled.clear();
    materialize();
    beginRemoveRows({}, row, row);
    m_map.erase(m_map.begin() + row);
    // Remembered by record number, since the cursor still holds the row and a later rebuild would
    // show it again.
    m_deleted.insert(record);
    endRemoveRows();
    emit editStateChanged();
}

// ---- order and filter ----

class TResultModel::Cells
{
public:
    // Gives filter and sort one way to read any record, written and inserted ones included. The
    // function keeps the plain model pointer, so it must not outlive the model.
    static TGridValueAt of(const TResultModel* m)
    {
        return [m](int record, int column, bool* null, QByteArray& scratch) -> QByteArrayView {
            *null = m->recordNull(record, column);
            if (*null)
                return {};
            return m->recordRaw(record, column, scratch);
        };
    }
};

bool TResultModel::passes(int record) const
{
    return !m_filter || m_filter->Passes(record, Cells::of(this));
}

std::vector<int> TResultModel::naturalOrder() const
{
    std::vector<int> order;
    order.reserve(size_t(m_rows) + size_t(m_inserted.size()));
    // Inserted rows stand before the row they were inserted at; the rest follow the rows read.
    QMultiHash<int, int> before;
    QList<int> atEnd;
    for (int k = 0; k < m_inserted.size(); ++k) {
        const int record = -(k + 1);
        if (m_deleted.contains(record))
            continue; // a new row that was cancelled or deleted
        if (m_insertedAt.at(k) == std::numeric_limits<int>::max())
            atEnd << record;
        else
            before.insert(m_insertedAt.at(k), record);
    }
    for (int r = 0; r < m_rows; ++r) {
        if (!before.isEmpty()) {
            // values() returns the latest entry first, so the list is turned round to follow the
            // order of insertion: records -1 and -2 with anchor 1 give 0, -1, -2, 1.
            QList<int> here = before.values(r);
            std::reverse(here.begin(), here.end());
            for (int rec : here)
                order.push_back(rec);
        }
        // Tested after the inserted rows are added, so new rows keep their place even when the row
        // they were anchored to is deleted.
        if (!m_deleted.contains(r))
            order.push_back(r);
    }
    for (int rec : atEnd)
        order.push_back(rec);
    return order;
}

// Must run between beginResetModel and endResetModel, as any row may move. Filtering comes before
// sorting, so that only the rows kept are sorted.
void TResultModel::rebuildView()
{
    std::vector<int> order = naturalOrder();
    if (m_filter) {
        std::vector<int> kept;
        kept.reserve(order.size() / 4);
        const TGridValueAt at = Cells::of(this);
        for (int rec : order)
            if (m_filter->Passes(rec, at))
                kept.push_back(rec);
        order.swap(kept);
    }
    if (m_sortColumn >= 0)
        order = SortGridRecords(std::move(order), m_sortColumn, m_cursor->columnType(m_sortColumn), m_sortDesc, Cells::of(this));
    m_map.swap(order);
    // After the swap, order holds the previous map; this releases its memory at once.
    std::vector<int>().swap(order);
    // With no filter, order, deletion or insertion the map would only repeat the row numbers, so
    // it is dropped and rows are records again.
    m_mapped = m_filter || m_sortColumn >= 0 || !m_deleted.isEmpty() || !m_inserted.isEmpty();
    if (!m_mapped) {
        m_map.clear();
        m_map.shrink_to_fit();
    }
}

void TResultModel::Sort(int column, bool descending)
{
    // The row in edit is kept as a view position, which a new order would turn into a different
    // record.
    if (!m_cursor || m_editRow >= 0)
        return;
    beginResetModel();
    // A column outside the result counts as no order: with 5 columns, column 5 becomes -1.
    m_sortColumn = column >= 0 && column < m_columns ? column : -1;
    m_sortDesc = descending;
    rebuildView();
    endResetModel();
}

void TResultModel::setFilter(std::shared_ptr<const TGridFilter> filter)
{
    if (!m_cursor || m_editRow >= 0)
        return;
    beginResetModel();
    m_filter = std::move(filter);
    // The current order is applied again to the rows the new filter keeps.
    rebuildView();
    endResetModel();
}
