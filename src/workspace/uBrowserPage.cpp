/*
 * Shows one kind of database object as a list with a tool bar, an area below it for an assistant,
 * and a count line. A TBrowserPageDef describes the page: its columns, buttons, mark column and
 * object names. The owner hands rows to TBrowserPage::setRows, which passes them to
 * TBrowserListModel; the grid draws them through its own row header and cell delegate. The page
 * runs no queries: user actions leave it as signals such as refreshRequested, openRequested and
 * currentRowChanged. While m_filling is set, changes of the current row are kept quiet, so a
 * reload announces one row at its end.
 */
#include "uBrowserPage.h"

#include "common/uParametros.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QPaintEvent>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Side of the square icons in pixels. The drawings below use fixed coordinates within 16 by 16, so
// a larger value would add empty space without enlarging them.
constexpr int kIcon = 16;
// A column wider than this many characters scrolls rather than push the name out of sight.
constexpr int kMaxColumnChars = 40;

QPixmap canvas()
{
    QPixmap pixmap(kIcon, kIcon);
    // A new pixmap has undefined contents, so it must be filled before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// active changes the colours of the Filter icon and has no effect on the other roles.
QIcon toolIcon(TBrowserButton::Role role, bool active = false)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (role) {
    case TBrowserButton::New:
        p.setPen(QPen(QColor(0, 140, 60), 3));
        p.drawLine(8, 2, 8, 14);
        p.drawLine(2, 8, 14, 8);
        break;
    case TBrowserButton::Edit: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 170, 30));
        QPainterPath pencil;
        pencil.moveTo(3, 13);
        pencil.lineTo(4, 9);
        pencil.lineTo(11, 2);
        pencil.lineTo(14, 5);
        pencil.lineTo(7, 12);
        pencil.closeSubpath();
        p.drawPath(pencil);
        break;
    }
    case TBrowserButton::Drop:
        p.setPen(QPen(QColor(200, 30, 30), 3));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    case TBrowserButton::Enable:
        p.setPen(QPen(QColor(0, 140, 60), 3));
        p.drawLine(2, 8, 6, 12);
        p.drawLine(6, 12, 14, 3);
        break;
    case TBrowserButton::Disable:
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.drawLine(4, 12, 12, 4);
        break;
    case TBrowserButton::Filter: {
        QPainterPath funnel;
        funnel.moveTo(1.5, 2.5);
        funnel.lineTo(14.5, 2.5);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 14);
        funnel.lineTo(6.5, 12.5);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        p.setPen(QPen(active ? QColor(170, 90, 0) : QColor(90, 90, 90), 1));
        p.setBrush(active ? QColor(250, 160, 20) : QColor(235, 235, 235));
        p.drawPath(funnel);
        break;
    }
    case TBrowserButton::Refresh: {
        p.setPen(QPen(QColor(30, 100, 200), 2));
        // Angles are in sixteenths of a degree: the arc starts at 60 degrees and sweeps 280,
        // leaving a gap of 80 degrees at the right for the arrow head.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 100, 200));
        QPainterPath head;
        head.moveTo(9, 0.5);
        head.lineTo(14, 4);
        head.lineTo(8.5, 6.5);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    case TBrowserButton::Reindex:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 110, 160));
        p.drawRoundedRect(QRectF(0.5, 1.5, 15, 13), 3, 3);
        p.setPen(Qt::white);
        {
            QFont f = p.font();
            f.setPixelSize(10);
            f.setBold(true);
            p.setFont(f);
        }
        p.drawText(QRectF(0.5, 1.5, 15, 13), Qt::AlignCenter, QStringLiteral("R"));
        break;
    }
    return QIcon(pixmap);
}

// The temporary-table mark.
const QPixmap& temporaryMark()
{
    // Drawn at the first call and then shared by all rows. A pixmap needs the running application,
    // so it cannot be built as a plain global before main.
    static const QPixmap mark = [] {
        QPixmap pixmap = canvas();
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(150, 110, 0), 1.2));
        p.setBrush(QColor(255, 215, 90));
        p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
        // Two hands from the centre of the disc make it read as a clock.
        p.drawLine(QPointF(7.5, 7.5), QPointF(7.5, 4));
        p.drawLine(QPointF(7.5, 7.5), QPointF(10.5, 9));
        return pixmap;
    }();
    return mark;
}

// Code-control marks: 0 checked out by another user, 1 checked out by this user, 2 free.
QPixmap codeControlMark(int image)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Red for 0, green for 1, grey for any other number; the shape is the same for all.
    const QColor colour = image == 0 ? QColor(200, 30, 30) : image == 1 ? QColor(0, 140, 60) : QColor(120, 120, 120);
    p.setPen(QPen(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    // The upper half of an ellipse and two short lines form the shackle of a padlock; the filled
    // rectangle below is its body.
    p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7));
    p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.5, 1.5);
    return pixmap;
}

const QPixmap& codeControlImage(int image)
{
    static const QPixmap images[3] = {codeControlMark(0), codeControlMark(1), codeControlMark(2)};
    // Expects 0 to 2. The -1 that codeControlImageIndex gives for "no mark" must be sorted out by
    // the caller, as data() does.
    return images[image];
}

// The image of a state mark, -1 for none.
int codeControlImageIndex(const QString& state, const QString& user)
{
    if (state == QLatin1String("U"))
        return 2;
    // Names are compared without surrounding blanks but with case: "dev " matches a CheckOutUser
    // of "dev" and gives 1, "Dev" gives 0.
    if (state == QLatin1String("C"))
        return user.trimmed() == CheckOutUser.trimmed() ? 1 : 0;
    return -1;
}

// The row indicator: a narrow strip with the current row's arrow. The stock header measures
// the text of two hundred sections for its size hint after every reload and paints each
// section as a bevelled button; the strip has a fixed width and is painted in one pass.
class TBrowserRowHeader : public QHeaderView
{
public:
    explicit TBrowserRowHeader(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
    {
    }

    // The width is the one fixed by the page through setFixedWidth, so no section text has to be
    // measured.
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }

protected:
    // Paints just the strip that the event asks for; sections outside it are not visited.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        const QPalette& pal = palette();
        const QRect area = event->rect();
        painter.fillRect(area, pal.button());
        const QColor line = pal.color(QPalette::Mid);
        const int width = viewport()->width();
        painter.fillRect(QRect(width - 1, area.top(), 1, area.height()), line);
        // Must come before the loop: with no sections, count() - 1 would not be a valid row.
        if (count() == 0)
            return;
        // visualIndexAt gives -1 where no section lies, as in the space below the last row. The
        // two checks that follow turn that into the first or last section: with 5 rows in a tall
        // window, last becomes 4.
        int first = visualIndexAt(area.top());
        int last = visualIndexAt(area.bottom());
        if (first < 0)
            first = 0;
        if (last < 0)
            last = count() - 1;
        for (int visual = first; visual <= last; ++visual) {
            const int logical = logicalIndex(visual);
            if (isSectionHidden(logical))
                continue;
            const QRect section(0, sectionViewportPosition(logical), width, sectionSize(logical));
            painter.fillRect(QRect(section.left(), section.bottom(), section.width(), 1), line);
            // The model gives an arrow for its current row and an empty text for the others, so
            // usually one section draws text.
            const QString text = model() ? model()->headerData(logical, Qt::Vertical).toString() : QString();
            if (!text.isEmpty()) {
                painter.setPen(pal.color(QPalette::ButtonText));
                painter.drawText(section.adjusted(0, 0, -1, -1), Qt::AlignCenter, text);
            }
        }
    }
};

// One cell of a list: its grid lines, selection, mark and text. The stock delegate measures,
// elides and lays the text out three times over for every cell it paints, which is most of what
// showing a reloaded list costs; a name here is shaped once unless it may need eliding.
class TBrowserCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The order matters: grid lines and selection first, then mark and text on top of them, and
    // the focus frame last.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* view = option.widget;
        const bool enabled = option.state & QStyle::State_Enabled;
        const QPalette::ColorGroup group = !enabled                                ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        const QStyle* style = view ? view->style() : QApplication::style();
        // The grid line under and right of the cell, as two filled strips: the view's own grid
        // strokes every line through the pen stroker, which costs more than the cells' text.
        const QRect cell = option.rect.adjusted(0, 0, -1, -1);
        const QColor grid = QColor::fromRgba(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option, view)));
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), grid);
        // One pixel shorter than the cell, because the horizontal strip has already painted the
        // corner.
        painter->fillRect(QRect(option.rect.right(), option.rect.top(), 1, option.rect.height() - 1), grid);
        if (selected)
            painter->fillRect(cell, option.palette.brush(group, QPalette::Highlight));

        // Marks go at the cell's left + 1, top + 1.
        const QVariant decoration = index.data(Qt::DecorationRole);
        // The text is not moved aside for a mark: the model returns no display text for the mark
        // column, so the two do not meet in one cell.
        if (decoration.isValid()) {
            const QPixmap mark = decoration.value<QPixmap>();
            if (!mark.isNull())
                painter->drawPixmap(cell.left() + 1, cell.top() + 1, mark);
        }

        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            QColor colour = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
            // A selected cell keeps the highlight text colour, since the red of a disabled object
            // could be hard to read on the selection.
            if (!selected) {
                const QVariant foreground = index.data(Qt::ForegroundRole);
                if (foreground.isValid())
                    colour = foreground.value<QColor>();
            }
            // One pixel more than the style's focus frame margin, so the text stays clear of the
            // frame.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            const QRect area = cell.adjusted(margin, 0, -margin, 0);
            // The view passes the same painter on to the next cell, so pen, font and clip are put
            // back after the text.
            painter->save();
            painter->setPen(colour);
            painter->setFont(option.font);
            // Narrows the clip the view has set instead of replacing it, so nothing is drawn
            // outside the area being repainted.
            painter->setClipRect(cell, Qt::IntersectClip);
            const QFontMetrics metrics(option.font, painter->device());
            // A name that cannot be wider than the cell (each character at the font's widest) is
            // drawn straight from its baseline; only a longer one is measured and elided.
            if (qsizetype(metrics.maxWidth()) * text.size() <= area.width()) {
                // Reached when even the widest characters would fit: at a maximum width of 12, ten
                // characters need at most 120 and go straight into an area of 130, while eleven
                // could need 132 and are measured. The baseline centres the line: for an area 20
                // high with a text height of 16 and an ascent of 12, it lies 2 + 12 = 14 below the
                // top.
                const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
                painter->drawText(QPoint(area.left(), baseline), text);
            } else {
                painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                  metrics.elidedText(text, Qt::ElideRight, area.width()));
            }
            painter->restore();
        }

        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies the general part of the cell's option. The rectangle is set after it, because
            // this assignment overwrites it.
            focus.QStyleOption::operator=(option);
            focus.rect = cell;
            focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
        }
    }
};

} // namespace

QString BrowserCountText(int count)
{
    return QString::number(count) + QStringLiteral(" object(s)");
}

// ---------------------------------------------------------------------------------------------

TBrowserListModel::TBrowserListModel(const TBrowserPageDef& def, QObject* parent)
    : QAbstractTableModel(parent)
    , m_def(def)
    , m_rows(def.fields)
{
    setObjectName(def.store);
    // Maps each visible column to the position of its field in the rows, so data() needs no search
    // by name. A field that is not among def.fields is stored as -1.
    for (const TBrowserColumn& c : def.columns)
        m_columnFields << def.fields.indexOf(c.field);
    // -1 on pages whose rows carry no such field; data() then never colours a row.
    m_enabledField = def.fields.indexOf(QStringLiteral("enabled"));
    m_userField = def.fields.indexOf(QStringLiteral("checked_user_sc"));
}

// The reset tells the view to drop its indexes and its current row, so the model forgets its own
// as well. No arrow is shown until setCurrentRow is called again.
void TBrowserListModel::setRows(TBrowserRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_currentRow = -1;
    endResetModel();
}

// Moves the arrow by announcing two header sections, the one that loses it and the one that gains
// it, so the rest is not repainted. A row of -1 removes the arrow.
void TBrowserListModel::setCurrentRow(int row)
{
    const int previous = m_currentRow;
    m_currentRow = row;
    if (previous >= 0 && previous < rowCount())
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}

int TBrowserListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int TBrowserListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columnFields.size());
}

QVariant TBrowserListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int field = m_columnFields.value(index.column(), -1);
    // A page with marks keeps them in its first column.
    const bool markColumn = index.column() == 0 && m_def.mark != TBrowserMark::None;
    switch (role) {
    case Qt::DisplayRole:
        // The mark column draws an image instead of its letter.
        return markColumn ? QVariant() : QVariant(m_rows.value(row, field));
    case Qt::DecorationRole:
        if (!markColumn)
            return {};
        // Any stored text other than "N" shows the temporary mark.
        if (m_def.mark == TBrowserMark::Temporary)
            return m_rows.value(row, field) != QLatin1String("N") ? QVariant(temporaryMark()) : QVariant();
        if (const int image = codeControlImageIndex(m_rows.value(row, field), m_rows.value(row, m_userField));
            image >= 0)
            return codeControlImage(image);
        return {};
    case Qt::ForegroundRole:
        // Values are held as text, so the comparison is with the word "false". The colour applies
        // to all cells of the row.
        if (m_enabledField >= 0 && m_rows.value(row, m_enabledField) == QLatin1String("false"))
            return QColor(Qt::red);
        return {};
    case Qt::UserRole:
        // The stored text, mark columns included.
        return m_rows.value(row, field);
    default:
        return {};
    }
}

QVariant TBrowserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // The vertical header carries the row arrow; setCurrentRow tells the view when it has moved.
    if (orientation == Qt::Vertical)
        return section == m_currentRow ? QStringLiteral("\u25B8") : QString();
    return section >= 0 && section < m_def.columns.size() ? m_def.columns.at(section).title : QString();
}

// ---------------------------------------------------------------------------------------------

TBrowserPage::TBrowserPage(const TBrowserPageDef& def, const QString& sheet, QMenu* popup, QWidget* parent)
    : QWidget(parent)
    , m_def(def)
{
    // The object names set here and below come from the page definition, so the parts of a page
    // can be found by name.
    setObjectName(sheet);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(def.toolBar);
    m_toolBar->setIconSize(QSize(kIcon, kIcon));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const TBrowserButton& b : def.buttons) {
        auto* action = new QAction(toolIcon(b.role), b.hint, this);
        action->setObjectName(b.name);
        action->setToolTip(b.hint);
        m_toolBar->addAction(action);
        // The button gets the action's name too, so a search finds either the action or the widget
        // that shows it.
        if (QWidget* button = m_toolBar->widgetForAction(action))
            button->setObjectName(b.name);
        switch (b.role) {
        case TBrowserButton::Refresh:
            connect(action, &QAction::triggered, this, &TBrowserPage::refreshRequested);
            break;
        case TBrowserButton::Filter:
            // Remembered for setFilterImage. On a page without a filter button it stays unset, and
            // setFilterImage then does nothing.
            m_filterAction = action;
            action->setProperty("imageIndex", 0);
            connect(action, &QAction::triggered, this, &TBrowserPage::filterRequested);
            break;
        default:
            // What New, Edit, Drop, Enable, Disable and Reindex run belongs to the window: a
            // button stays disabled until the window wires it, rather than do nothing when pressed.
            action->setEnabled(false);
            break;
        }
    }

    m_store = new TBrowserListModel(def, this);
    m_grid = new QTableView;
    m_grid->setObjectName(def.grid());
    m_grid->setVerticalHeader(new TBrowserRowHeader(m_grid));
    m_grid->setItemDelegate(new TBrowserCellDelegate(m_grid));
    m_grid->setModel(m_store);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSortingEnabled(false);
    m_grid->setWordWrap(false);
    m_grid->setShowGrid(false); // the cells draw it
    m_grid->setIconSize(QSize(kIcon, kIcon));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tall enough for the text with 4 pixels of air, and for an icon with 2: a font height of 13
    // gives 17, so the icon decides with 18; a font height of 16 gives 20.
    const int rowHeight = qMax(m_grid->fontMetrics().height() + 4, kIcon + 2);
    QHeaderView* rowsHeader = m_grid->verticalHeader();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(rowHeight);
    rowsHeader->setMinimumSectionSize(rowHeight);
    // Also supplies the minimum width that TBrowserRowHeader::sizeHint returns.
    rowsHeader->setFixedWidth(12);
    rowsHeader->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView* titles = m_grid->horizontalHeader();
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    const int charWidth = m_grid->fontMetrics().averageCharWidth();
    // The last column fills the width that is left (the header remembers the width a stretched
    // section had before, and never shrinks it below that: it starts narrow).
    for (int c = 0; c + 1 < def.columns.size(); ++c) {
        // With an average character of 7 pixels, a column of 60 characters is cut to 40 and
        // becomes 40 * 7 + 8 = 288 wide. A mark column is at least 16 + 6 = 22 so that its icon
        // fits.
        const int chars = qMin(def.columns.at(c).chars, kMaxColumnChars);
        const int minimum = def.mark != TBrowserMark::None && c == 0 ? kIcon + 6 : 0;
        m_grid->setColumnWidth(c, qMax(minimum, chars * charWidth + 8));
    }
    // Needs at least one column in the definition. The narrow width is set before stretching is
    // turned on, for the reason given above.
    m_grid->setColumnWidth(int(def.columns.size()) - 1, 60);
    titles->setStretchLastSection(true);
    // The filter sits on the grid itself, which receives the resize and key events handled in
    // eventFilter.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit openRequested();
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& at) {
        // The position arrives in viewport coordinates, so it is mapped from the viewport; mapping
        // from the grid would be off by the headers. Without a menu, a right click does nothing.
        if (popup)
            popup->popup(m_grid->viewport()->mapToGlobal(at));
    });
    // The selection model is created by setModel, so this must follow it. Giving the grid another
    // model later would leave this connection on the old selection model.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_filling)
                    return;
                // The arrow is moved before the signal goes out, so listeners find the model and
                // the grid in step.
                m_store->setCurrentRow(current.isValid() ? current.row() : -1);
                emit currentRowChanged(current.isValid() ? current.row() : -1);
            });

    m_assistantHost = new QWidget;
    m_assistantHost->setObjectName(def.assistantHost());
    auto* hostLayout = new QVBoxLayout(m_assistantHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(def.splitter());
    m_splitter->setChildrenCollapsible(false);
    // The splitter becomes the owner of both widgets, which were created without a parent.
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_assistantHost);
    // Extra height is shared three to one in favour of the list.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);

    m_countPanel = new QLabel(BrowserCountText(0));
    m_countPanel->setObjectName(def.countPanel());
    m_countPanel->setEnabled(false);
    m_countPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_countPanel->setFrameShape(QFrame::StyledPanel);
    m_countPanel->setContentsMargins(4, 1, 4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_countPanel);
}

// Returns null for a name that no button of this page has; callers check for that.
QAction* TBrowserPage::toolAction(const QString& name) const
{
    for (QAction* a : m_toolBar->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void TBrowserPage::setRows(TBrowserRows rows, int current)
{
    // One reset of the model for the whole list: the grid draws and previews nothing per row.
    m_filling = true;
    m_store->setRows(std::move(rows));
    // Lay the rows out now rather than on the view's timer: the timer would fire after the
    // first paint and paint the whole list a second time.
    m_grid->doItemsLayout();
    // Has to be lowered before the current row is set below, or that change would be swallowed and
    // listeners would keep showing the old object.
    m_filling = false;
    m_countPanel->setText(BrowserCountText(m_store->rowCount()));
    if (m_store->rowCount() > 0) {
        // The current cell goes to the name rather than to the mark, so the focus frame appears on
        // text.
        const int column = m_def.mark != TBrowserMark::None ? 1 : 0;
        // A row outside the new list falls back to the first: asking for row 7 of 5 gives row 0.
        const QModelIndex index = m_store->index(current >= 0 && current < m_store->rowCount() ? current : 0, column);
        // The reset has cleared the current index, so this counts as a change and emits
        // currentRowChanged even when the row number is the same as before the reload.
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
    } else {
        // With no rows there is no index to set and so no signal from the selection model: the
        // arrow is cleared and -1 announced by hand, so that listeners can empty their views.
        m_store->setCurrentRow(-1);
        emit currentRowChanged(-1);
    }
}

int TBrowserPage::currentRow() const
{
    const QModelIndex current = m_grid->selectionModel()->currentIndex();
    // The current row is the one with the focus; it may differ from the rows selected.
    return current.isValid() ? current.row() : -1;
}

QString TBrowserPage::currentValue(const QString& field) const
{
    return rows().value(currentRow(), field);
}

QList<int> TBrowserPage::selectedRows() const
{
    QList<int> list;
    // The order follows the selection model and need not run from top to bottom.
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        list << index.row();
    return list;
}

void TBrowserPage::setFilterImage(int image)
{
    // A new icon lays the tool bar out again: only when it changes.
    if (image == m_filterImage || !m_filterAction)
        return;
    m_filterImage = image;
    m_filterAction->setProperty("imageIndex", image);
    // Image 1 stands for an active filter and gets the orange funnel; any other number gets the
    // grey one.
    m_filterAction->setIcon(toolIcon(TBrowserButton::Filter, image == 1));
}

// Returning true keeps a key from the grid's own handling. Resize events and all other keys go on
// to the grid.
bool TBrowserPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_grid)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        fitNameColumn();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The key is consumed even without a current row; it just opens nothing then.
            if (currentRow() >= 0)
                emit openRequested();
            return true;
        case Qt::Key_Delete:
            emit deleteRequested();
            return true;
        case Qt::Key_F5:
            // Triggers the button's action instead of emitting the signal, so F5 takes the same
            // path as a click and does nothing where the page has no such button or it is
            // disabled.
            if (QAction* refresh = toolAction(m_def.button(TBrowserButton::Refresh)))
                refresh->trigger();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Acts on the release of A while Ctrl is still held; the press passes through to the grid
        // untouched.
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            m_grid->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TBrowserPage::fitNameColumn()
{
    // The name column takes the width of the page, after the mark column; a column after it
    // (the Functions' argument types) is reached by scrolling.
    const int nameColumn = m_def.mark != TBrowserMark::None ? 1 : 0;
    if (nameColumn == m_def.columns.size() - 1)
        return; // the header stretches it
    // What remains for the names once the fixed parts are taken off: a grid 500 wide with a row
    // header of 12 and a frame of 1 leaves 486; a scroll bar of 15 makes it 471, and a mark column
    // of 22 makes it 449.
    int width = m_grid->width() - m_grid->verticalHeader()->width() - 2 * m_grid->frameWidth();
    if (m_grid->verticalScrollBar()->isVisible())
        width -= m_grid->verticalScrollBar()->width();
    if (nameColumn == 1)
        width -= m_grid->columnWidth(0);
    // A very narrow page still leaves 60 pixels for the name, and the grid then scrolls sideways.
    m_grid->setColumnWidth(nameColumn, qMax(60, width));
}
