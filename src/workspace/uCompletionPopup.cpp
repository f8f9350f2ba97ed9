#include "uCompletionPopup.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kVisibleRows = 10;

// The roles a row gives besides its display text: the kind word and the name apart.
constexpr int KindRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// Two columns: the kind word, then the name in bold, every name starting at one place.
class TCompletionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int kindWidth = 0;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, view);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &o, view);
        painter->save();
        painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(o.font);
        const QRect kind(text.left(), text.top(), kindWidth, text.height());
        painter->drawText(kind, Qt::AlignLeft | Qt::AlignVCenter, index.data(KindRole).toString());
        painter->setFont(boldOf(o.font));
        const QRect name(text.left() + kindWidth, text.top(), std::max(0, text.width() - kindWidth), text.height());
        const QString shown = QFontMetrics(painter->font())
                                  .elidedText(index.data(NameRole).toString(), Qt::ElideRight, name.width());
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter, shown);
        painter->restore();
    }
};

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
        if (!m_entries || index.row() >= m_entries->size())
            return {};
        const TCompletionItem& item = m_entries->at(index.row());
        switch (role) {
        case Qt::DisplayRole: return QString(item.name + QLatin1String("  (") + item.kind + QLatin1Char(')'));
        case KindRole: return item.kind;
        case NameRole: return item.name;
        default: return {};
        }
    }
    // The longest name, and the kind words (a few, so each is measured).
    QString longestName() const
    {
        QString longest;
        for (int i = 0; m_entries && i < m_entries->size(); ++i)
            if (m_entries->at(i).name.size() > longest.size())
                longest = m_entries->at(i).name;
        return longest;
    }
    QSet<QString> kinds() const
    {
        QSet<QString> out;
        for (int i = 0; m_entries && i < m_entries->size(); ++i)
            out.insert(m_entries->at(i).kind);
        return out;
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
    setItemDelegate(new TCompletionDelegate(this));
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
    // The kind column as wide as its widest word; the longest name measured, with room to spare
    // for a shorter one in wider letters: measuring every row would cost more than the rest of
    // the list.
    int kindWidth = 0;
    for (const QString& kind : m_rows->kinds())
        kindWidth = std::max(kindWidth, metrics.horizontalAdvance(kind));
    kindWidth += metrics.averageCharWidth() * 2;
    static_cast<TCompletionDelegate*>(itemDelegate())->kindWidth = kindWidth;
    const int name = QFontMetrics(boldOf(font())).horizontalAdvance(m_rows->longestName());
    const int text = kindWidth + name;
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
