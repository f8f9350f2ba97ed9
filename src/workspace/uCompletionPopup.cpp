#include "uCompletionPopup.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kVisibleRows = 10;

} // namespace

// The entries as rows: the text of a row is made when the view paints it, so that a list of
// tens of thousands of entries costs only the rows on screen.
class TCompletionRows : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QList<TCompletionItem>* entries)
    {
        beginResetModel();
        m_entries = entries;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_entries ? 0 : int(m_entries->size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !m_entries || index.row() >= m_entries->size())
            return {};
        const TCompletionItem& item = m_entries->at(index.row());
        return QString(item.name + QLatin1String("  (") + item.kind + QLatin1Char(')'));
    }
    // The text of the row with the most characters.
    QString longestRow() const
    {
        qsizetype longest = -1;
        int row = -1;
        for (int i = 0; m_entries && i < m_entries->size(); ++i)
            if (const TCompletionItem& item = m_entries->at(i); item.name.size() + item.kind.size() > longest) {
                longest = item.name.size() + item.kind.size();
                row = i;
            }
        return row < 0 ? QString() : data(index(row), Qt::DisplayRole).toString();
    }

private:
    const QList<TCompletionItem>* m_entries = nullptr;
};

TCompletionPopup::TCompletionPopup(QWidget* parent)
    : QListView(parent), m_rows(new TCompletionRows(this))
{
    setObjectName(QStringLiteral("completionList"));
    // A window of its own, so that the list is not cut at the editor's edge; it never takes the
    // keyboard from the editor.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setModel(m_rows);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit chosen(); });
}

void TCompletionPopup::setEntries(const QList<TCompletionItem>* entries, int current)
{
    m_rows->setEntries(entries);
    if (m_rows->rowCount() == 0)
        return;
    const QFontMetrics metrics(font());
    const int rowHeight = std::max(sizeHintForRow(0), metrics.height());
    const int rows = std::min(m_rows->rowCount(), kVisibleRows);
    const int frame = 2 * frameWidth();
    const int scrollBar = m_rows->rowCount() > kVisibleRows ? verticalScrollBar()->sizeHint().width() : 0;
    // The longest row measured, with room to spare for a shorter one in wider letters: measuring
    // every row would cost more than the rest of the list.
    const int text = metrics.horizontalAdvance(m_rows->longestRow());
    const int widest = screen() ? screen()->availableGeometry().width() / 2 : 800;
    resize(std::min(text + text / 5 + metrics.averageCharWidth() * 2, widest) + frame + scrollBar,
           rowHeight * rows + frame);
    const QModelIndex index = m_rows->index(std::clamp(current, 0, std::max(0, m_rows->rowCount() - 1)));
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtTop);
}

int TCompletionPopup::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int TCompletionPopup::pageRows() const
{
    return std::max(1, std::min(m_rows->rowCount(), kVisibleRows) - 1);
}

void TCompletionPopup::moveBy(int rows)
{
    const int count = m_rows->rowCount();
    if (count == 0)
        return;
    const QModelIndex index = m_rows->index(std::clamp(currentRow() + rows, 0, count - 1));
    setCurrentIndex(index);
    scrollTo(index);
}

void TCompletionPopup::placeAt(QPoint lineTopLeft, int lineHeight)
{
    QPoint at(lineTopLeft.x(), lineTopLeft.y() + lineHeight);
    const QScreen* screen = QGuiApplication::screenAt(lineTopLeft);
    if (screen) {
        const QRect room = screen->availableGeometry();
        if (at.y() + height() > room.bottom() && lineTopLeft.y() - height() >= room.top())
            at.setY(lineTopLeft.y() - height());
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    }
    move(at);
}
