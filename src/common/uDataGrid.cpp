/*
 * Shows query results in a grid, lets the user edit them row by row, and steps through a cursor
 * that is read in portions. TDataPageRows opens the cursor, lends it to the model and has the grid
 * size its columns; TDataPageNavigator moves the current row and asks for more rows when it
 * reaches the last one loaded. TDataGridEditor keeps one row in edit at a time: moving to another
 * row posts it, and a failed post brings the grid back to it. The m_posting flag marks row moves
 * made by the editor itself, so that they do not start another post. Commit and rollback are only
 * signalled, for the owner to carry out.
 */
#include "uDataGrid.h"

#include "uParametros.h"
#include "uSqlTabResultModel.h"
#include "uStatementRun.h"

#include "platform/pg/PgConnection.h"
#include "platform/ui/Prompts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <vector>

// Measures just the first and the last section, so the cost does not grow with the number of rows.
// With a single row both are section 0; with none, n - 1 is -1 and is skipped.
QSize TRowNumberHeader::sizeHint() const
{
    QSize hint(0, 0);
    const int n = count();
    for (const int logical : {0, n - 1})
        if (logical >= 0 && !isSectionHidden(logical))
            hint = hint.expandedTo(sectionSizeFromContents(logical));
    return hint;
}

TResultGrid::TResultGrid(QWidget* parent) : QTableView(parent)
{
    // The header is replaced first, because the calls below that set the row height and the resize
    // mode must reach the new one.
    setVerticalHeader(new TRowNumberHeader(this));
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Fixed sections give every row the same height, so rows are not measured by their contents,
    // however many lines a value has.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setResizeContentsPrecision(60);
}

// Sizes the columns once from the rows loaded so far. A text column that asks for 900 pixels gets
// 400, while a numeric one that asks for 30 is widened to hold a minus sign and eleven digits. A
// grid with another kind of model is left as it is.
void TResultGrid::FitColumnsToRows()
{
    const auto* rows = qobject_cast<const TResultModel*>(model());
    if (!rows)
        return;
    resizeColumnsToContents();
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("-00000000000")) + 12;
    for (int c = 0; c < rows->columnCount(); ++c) {
        // The cap is applied before the numeric minimum, so with a very large font a numeric
        // column may still exceed 400 and show its number whole.
        int width = qMin(columnWidth(c), 400);
        if (rows->isNumericColumn(c))
            width = qMax(width, numberWidth);
        setColumnWidth(c, width);
    }
}

// Finds the width in three steps, each dearer per value and applied to fewer of them: byte lengths
// for the rows considered, summed character widths for the longest of those, and a real layout by
// the delegate for the widest three.
int TResultGrid::sizeHintForColumn(int column) const
{
    const auto* rows = qobject_cast<const TResultModel*>(model());
    if (!rows)
        return QTableView::sizeHintForColumn(column);
    // The rows the stock view would consider. The widest text is among the longest, but values
    // of one length differ in width in a proportional font (the hex digits of a hash, a
    // timestamp's digits): every value near the longest is weighed by the font's advances,
    // which cost little, and the delegate lays out only the widest few as the stock view would.
    constexpr int kMeasured = 8;
    constexpr int kLaidOut = 3;
    const int considered = qMin(rows->rowCount(), qMax(verticalHeader()->resizeContentsPrecision(), 1));
    std::vector<std::pair<qsizetype, int>> lengths; // (bytes, row)
    lengths.reserve(size_t(considered));
    QByteArray scratch;
    for (int row = 0; row < considered; ++row)
        if (!isRowHidden(row))
            lengths.emplace_back(rows->raw(row, column, scratch).size(), row);
    // The stable sort keeps rows of equal length in row order, so the same data gives the same
    // candidates each time.
    std::stable_sort(lengths.begin(), lengths.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> candidates;
    for (size_t i = 0; i < lengths.size(); ++i) {
        // The eight longest always stay in. After them a value needs at least three quarters of
        // the greatest length: with 40 bytes at the top, 30 is kept (120 is not below 120) and 29
        // ends the loop (116 is). Stopping at the first short one is right because the list is
        // sorted.
        if (int(i) >= kMeasured && lengths[i].first * 4 < lengths.front().first * 3)
            break;
        candidates.push_back(lengths[i].second);
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // With eight candidates or fewer the delegate lays them all out and this step is skipped. More
    // than eight also guarantees that the three taken from widths below exist.
    if (int(candidates.size()) > kMeasured) {
        // Weighed by the advances of the characters, each asked of the font once: shaping
        // each value whole costs as much as laying it out.
        const QFontMetrics metrics(option.font);
        std::array<int, 128> ascii;
        // Minus one marks a character not asked for yet; zero could not, since it is a possible
        // advance.
        ascii.fill(-1);
        QHash<char16_t, int> others;
        // Works on single UTF-16 units and ignores kerning, so the sum is an estimate. That is
        // enough, as it just ranks the rows and the final width comes from the delegate.
        const auto advance = [&](char16_t c) {
            if (c < 128) {
                if (ascii[c] < 0)
                    ascii[c] = metrics.horizontalAdvance(QChar(c));
                return ascii[c];
            }
            auto known = others.constFind(c);
            if (known == others.constEnd())
                known = others.insert(c, metrics.horizontalAdvance(QChar(c)));
            return known.value();
        };
        std::vector<std::pair<int, int>> widths; // (advance, row)
        widths.reserve(candidates.size());
        for (const int row : candidates) {
            const QByteArrayView bytes = rows->raw(row, column, scratch);
            int width = 0;
            // A value of plain ASCII is summed straight from its bytes, which saves building a
            // QString for it. Any byte of 128 or more means UTF-8 has to be decoded first.
            if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return uchar(b) < 128; })) {
                for (const char b : bytes)
                    width += advance(char16_t(b));
            } else {
                for (const QChar c : QString::fromUtf8(bytes))
                    width += advance(c.unicode());
            }
            widths.emplace_back(width, row);
        }
        // Only the three widest need to be in front; the order of the rest does not matter.
        std::partial_sort(widths.begin(), widths.begin() + kLaidOut, widths.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        candidates.clear();
        for (int i = 0; i < kLaidOut; ++i)
            candidates.push_back(widths[size_t(i)].second);
    }
    int hint = 0;
    for (const int row : candidates) {
        const QModelIndex index = rows->index(row, column);
        // The delegate in force for the cell is asked, so a delegate set on the grid also decides
        // the width. With no candidates the hint stays 0.
        hint = qMax(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // The grid line takes one pixel of the column, which the text would otherwise lack.
    return hint + (showGrid() ? 1 : 0);
}

TDataGridDelegate::TDataGridDelegate(TResultModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

// Memo cells are drawn in two passes: the style paints the cell with no text, then the text is
// drawn from the top left corner, so a long value shows its first lines. Other columns go to the
// stock delegate.
void TDataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_model->isMemoColumn(index.column())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The text is copied out before it is cleared; left in the option, the style would draw it as
    // well and the two would overlap.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus as any cell; the text is the memo's own.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    QRect r = option.rect.adjusted(2, 1, -2, -2);
    // The painter is shared with the cells drawn after this one, so the clip and the pen set here
    // must not outlast it.
    painter->save();
    painter->setClipRect(r);
    painter->setPen(opt.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
    // No word wrap is asked for: lines break where the value itself breaks, and what passes the
    // cell's edge is cut by the clip.
    painter->drawText(r, int(Qt::AlignLeft | Qt::AlignTop), text);
    painter->restore();
}

// Remembers the editor made last, because the view offers no public way to get at it and
// TDataGridEditor has to commit or close it by itself.
QWidget* TDataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    m_editor = editor;
    return editor;
}

// ---------------------------------------------------------------------------------------------

TDataGridEditor::TDataGridEditor(QTableView* grid, TResultModel* model, QToolBar* navigator, QAction* before,
                                 QWidget* toolPanel, const QString& suffix, PgConnection& connection,
                                 QObject* parent)
    : QObject(parent), m_grid(grid), m_model(model), m_connection(connection)
{
    // A view does not own its delegate, so this object is given as the parent to free it.
    m_delegate = new TDataGridDelegate(model, this);
    grid->setItemDelegate(m_delegate);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    // Two filters are needed: key presses arrive at the grid, but double clicks arrive at its
    // viewport.
    grid->installEventFilter(this);
    m_viewport = grid->viewport();
    m_viewport->installEventFilter(this);

    QStyle* st = grid->style();
    // Each action goes in front of the same one, before, so the five stand on the bar in the order
    // they are added. The suffix keeps object names apart when several grids are in one window.
    auto add = [&](QStyle::StandardPixmap icon, const QString& hint, const char* name) {
        auto* a = new QAction(st->standardIcon(icon), hint, navigator);
        a->setObjectName(QLatin1String(name) + suffix);
        a->setToolTip(hint);
        navigator->insertAction(before, a);
        return a;
    };
    navInsert = add(QStyle::SP_FileDialogNewFolder, QStringLiteral("Insert record"), "navInsert");
    navDelete = add(QStyle::SP_TrashIcon, QStringLiteral("Delete record"), "navDelete");
    navEdit = add(QStyle::SP_FileDialogContentsView, QStringLiteral("Edit record"), "navEdit");
    navPost = add(QStyle::SP_DialogApplyButton, QStringLiteral("Post edit"), "navPost");
    navCancel = add(QStyle::SP_DialogCancelButton, QStringLiteral("Cancel edit"), "navCancel");

    btnCommitDataGrid = new QToolButton(toolPanel);
    btnCommitDataGrid->setObjectName(QStringLiteral("btnCommitDataGrid") + suffix);
    btnCommitDataGrid->setText(QStringLiteral("Commit"));
    btnCommitDataGrid->setToolTip(QStringLiteral("Commit"));
    btnRollbackDataGrid = new QToolButton(toolPanel);
    btnRollbackDataGrid->setObjectName(QStringLiteral("btnRollbackDataGrid") + suffix);
    btnRollbackDataGrid->setText(QStringLiteral("Rollback"));
    btnRollbackDataGrid->setToolTip(QStringLiteral("Rollback"));

    connect(navInsert, &QAction::triggered, this, &TDataGridEditor::InsertRow);
    connect(navDelete, &QAction::triggered, this, &TDataGridEditor::DeleteRow);
    connect(navEdit, &QAction::triggered, this, &TDataGridEditor::EditRow);
    connect(navPost, &QAction::triggered, this, &TDataGridEditor::PostPending);
    connect(navCancel, &QAction::triggered, this, &TDataGridEditor::CancelPending);
    connect(btnCommitDataGrid, &QToolButton::clicked, this, &TDataGridEditor::commitWanted);
    connect(btnRollbackDataGrid, &QToolButton::clicked, this, &TDataGridEditor::rollbackWanted);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataGridEditor::titleClicked);
    // The grid must have its model before this constructor runs: the selection model belongs to
    // the model set at that moment. An invalid index is passed on as row -1.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentRowChanged(current.isValid() ? current.row() : -1); });
    connect(model, &TResultModel::editStateChanged, this, &TDataGridEditor::updateActions);
    connect(model, &QAbstractItemModel::modelReset, this, &TDataGridEditor::updateActions);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TDataGridEditor::updateActions);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TDataGridEditor::updateActions);
    // Sets the first state of the buttons, as none of the signals above has fired yet.
    updateActions();
}

// The single place where the buttons are enabled, worked out afresh from the model and the current
// cell, so it can be called after any change and in any order.
void TDataGridEditor::updateActions()
{
    const bool editable = m_model->isEditable();
    const bool editing = m_model->isEditing();
    const bool hasRow = m_grid->currentIndex().isValid();
    navInsert->setEnabled(editable && !editing);
    // While a row is in edit, only that row can be deleted: with row 4 in edit the button is on at
    // row 4 and off at row 6.
    navDelete->setEnabled(editable && hasRow && (!editing || m_model->editRow() == m_grid->currentIndex().row()));
    navEdit->setEnabled(editable && hasRow && !editing);
    navPost->setEnabled(editing);
    navCancel->setEnabled(editing);
    // Commit and Rollback need just an open result, since a result that cannot be edited may still
    // belong to a transaction.
    const bool shown = m_model->cursor() != nullptr;
    btnCommitDataGrid->setEnabled(shown);
    btnRollbackDataGrid->setEnabled(shown);
}

// Moves text still in an open cell editor into the model, so that posting does not miss the cell
// being typed in.
void TDataGridEditor::commitEditor()
{
    QWidget* editor = m_delegate->openEditor();
    // A closed editor is hidden at once but deleted later, so the pointer can still name one that
    // is already done with.
    if (!editor || editor->isHidden())
        return;
    // Both are protected slots of the view, hence the calls by name. The value must be committed
    // before the editor is closed, and NoHint stops the view from opening the next cell.
    QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

// Writes the row in edit, if there is one. True means the caller may go on: nothing was pending or
// the post raised no error. False means the database refused and the row is still in edit, so
// InsertRow and DeleteRow stop there.
bool TDataGridEditor::PostPending()
{
    commitEditor();
    if (!m_model->isEditing())
        return true;
    const int row = m_model->editRow();
    m_posting = true;
    bool ok = true;
    try {
        // A false result from Post just leaves out the written signal; it does not count as a
        // failure. Only a PgError does.
        if (m_model->Post(m_connection))
            emit written();
    } catch (const PgError& e) {
        ok = false;
        prompts().warning(e.text(), m_grid->window());
    }
    // Reached after an error too, because the exception is caught above. If the flag stayed set,
    // leaving a row would no longer post it.
    m_posting = false;
    if (!ok) {
        // The row stays in edit, and the grid on it.
        const int column = qMax(0, m_grid->currentIndex().column());
        m_posting = true;
        // When the post was started by a click on another row, the current cell is already there.
        // This takes it back to the refused row and keeps the column.
        m_grid->setCurrentIndex(m_model->index(row, column));
        m_posting = false;
    }
    updateActions();
    return ok;
}

// Drops the whole row edit. The cell editor is closed first and without commitData, so its text
// never reaches the model, and no editor is left open on a row whose edit is gone.
void TDataGridEditor::CancelPending()
{
    if (QWidget* editor = m_delegate->openEditor()) {
        if (!editor->isHidden())
            QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget*, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    }
    m_model->Cancel();
    updateActions();
}

void TDataGridEditor::InsertRow()
{
    if (!m_model->isEditable()) {
        emit notEditable(m_model->editPlan().status());
        return;
    }
    // There is room for one row in edit, so the pending one has to be written before a new one
    // starts. If that fails, the user stays on it.
    if (!PostPending())
        return;
    // An empty grid has no current cell and gives row -1, which becomes 0, so the first record can
    // be inserted.
    const int row = qMax(0, m_grid->currentIndex().row());
    m_posting = true;
    const bool started = m_model->BeginInsert(row);
    int column = 0;
    // Puts the user on the first column that can be written: with columns 0 and 1 read-only and 2
    // writable, the new row opens at 2. If none is writable, column 0 is used.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->editPlan().writable.value(c)) {
            column = c;
            break;
        }
    if (started)
        m_grid->setCurrentIndex(m_model->index(row, column));
    m_posting = false;
    updateActions();
}

void TDataGridEditor::DeleteRow()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    if (!m_model->isEditable()) {
        emit notEditable(m_model->editPlan().status());
        return;
    }
    // A pending edit on another row is written first. One on the row being deleted is not, as it
    // would be lost with the row anyway.
    if (m_model->isEditing() && m_model->editRow() != current.row() && !PostPending())
        return;
    // Removing the row moves the current cell, and without the flag that move could be taken for
    // leaving a row in edit.
    m_posting = true;
    try {
        m_model->DeleteRow(current.row(), m_connection);
        emit written();
    } catch (const PgError& e) {
        prompts().warning(e.text(), m_grid->window());
    }
    m_posting = false;
    updateActions();
}

void TDataGridEditor::EditRow()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    if (!m_model->isEditable()) {
        emit notEditable(m_model->editPlan().status());
        return;
    }
    // The row may go into edit even when the current cell is read-only. No cell editor opens then,
    // but Post and Cancel become available and the user can move to a writable column.
    if (m_model->BeginEdit(current.row()) && (m_model->flags(current) & Qt::ItemIsEditable))
        m_grid->edit(current);
    updateActions();
}

void TDataGridEditor::CopyCell()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    QGuiApplication::clipboard()->setText(m_model->text(current.row(), current.column()));
}

// With row 3 in edit, a click on row 5 posts row 3; if that fails, PostPending brings the grid
// back. The buttons are refreshed before the test, so they follow the editor's own moves as well.
void TDataGridEditor::currentRowChanged(int row)
{
    updateActions();
    if (m_posting || !m_model->isEditing() || row == m_model->editRow())
        return;
    // Leaving the row in edit writes it.
    PostPending();
}

bool TDataGridEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled here and not passed on, so the grid's own copy does not write the clipboard a
        // second time.
        if (key->matches(QKeySequence::Copy)) {
            CopyCell();
            return true;
        }
        // Escape works in two stages. While a cell editor is open it is left to that editor, and
        // once none is open it cancels the row.
        if (key->key() == Qt::Key_Escape && m_model->isEditing()
            && !(m_delegate->openEditor() && !m_delegate->openEditor()->isHidden())) {
            CancelPending();
            return true;
        }
        // Typing means a printable character without Ctrl or Alt, so shortcuts are not taken for
        // an attempt to edit. Shift is allowed, as capitals need it.
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint()
                            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Tells the user why nothing happens when they try to edit a read-only result. The key is
        // not consumed, so the grid still uses it, and with no result open nothing is reported.
        if ((typing || key->key() == Qt::Key_F2) && m_model->cursor() && !m_model->isEditable()
            && m_grid->currentIndex().isValid())
            emit notEditable(m_model->editPlan().status());
    }
    // The viewport's events go on while the grid is taken down: the grid is no longer asked.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_viewport && m_model->cursor()
        && !m_model->isEditable())
        emit notEditable(m_model->editPlan().status());
    return QObject::eventFilter(watched, event);
}

TDataPageRows::TDataPageRows(const QString& prefix, TResultModel* model, TResultGrid* grid)
    : m_prefix(prefix), m_model(model), m_grid(grid)
{
}

// The model is used here, so it must outlive this object. The cursor is freed without calling its
// Close.
TDataPageRows::~TDataPageRows()
{
    Close(false);
}

void TDataPageRows::Close(bool onServer)
{
    // The model holds a plain pointer to the cursor, so it has to let go before the cursor is
    // freed. The call does no harm when nothing is open.
    m_model->setCursor(nullptr);
    if (m_rows && onServer)
        m_rows->Close();
    m_rows.reset();
}

// Replaces the rows shown. The old cursor is closed before the new one is opened, so if opening
// throws, the model is left without a cursor and this object without rows.
void TDataPageRows::Open(PgConnection& connection, const QString& sql)
{
    Close();
    // The name is made at the first opening and used again for later ones, which is another reason
    // to close the previous cursor first.
    if (m_name.isEmpty())
        m_name = TResultCursor::UniqueName(m_prefix);
    m_rows = TResultCursor::Open(connection, sql, {}, m_name, TRowStatus::StepFor(EditorOptions.LimitRowStatement));
    m_model->setCursor(m_rows.get());
    // Comes after the model has its cursor, because the widths are measured from the rows just
    // read.
    m_grid->FitColumnsToRows();
    // The rows open on the first one, as the SQL tab's do: the navigator's Next then goes to the
    // second, and a refresh keeps the row the user stood on.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void TDataPageRows::More()
{
    // fetchTo takes a total, not an increment: with 200 rows loaded and a step of 100 it is asked
    // for 300.
    if (m_rows)
        m_rows->fetchTo(m_rows->recordCount() + TRowStatus::StepFor(EditorOptions.LimitRowStatement));
}

void TDataPageRows::ReadAll()
{
    // Zero stands for no limit here, so the cursor is read to its end, which can take long on a
    // large table.
    if (m_rows)
        m_rows->fetchTo(0);
}

// ---- Data page navigator ------------------------------------------------------------------------

TRecordNavigatorActions AddRecordNavigatorActions(QToolBar* navigator, const QString& suffix)
{
    QStyle* style = navigator->style();
    auto nav = [&](QStyle::StandardPixmap icon, const QString& hint, const char* name) {
        QAction* a = navigator->addAction(style->standardIcon(icon), hint);
        a->setObjectName(QLatin1String(name) + suffix);
        a->setToolTip(hint);
        return a;
    };
    // A braced list is evaluated from left to right, so the buttons land on the bar in this order.
    // It must also match the order of the fields in TRecordNavigatorActions.
    return {nav(QStyle::SP_MediaSkipBackward, QStringLiteral("First record"), "navFirst"),
            nav(QStyle::SP_MediaSeekBackward, QStringLiteral("Prior record"), "navPrior"),
            nav(QStyle::SP_MediaSeekForward, QStringLiteral("Next record"), "navNext"),
            nav(QStyle::SP_MediaSkipForward, QStringLiteral("Last record"), "navLast"),
            nav(QStyle::SP_BrowserReload, QStringLiteral("Refresh data"), "navRefresh")};
}

TDataPageNavigator::TDataPageNavigator(QToolBar* navigator, TResultGrid* grid, TDataPageRows* rows,
                                       std::function<void()> refresh, QObject* parent)
    : QObject(parent), m_grid(grid), m_rows(rows), m_refresh(std::move(refresh))
{
    const TRecordNavigatorActions actions = AddRecordNavigatorActions(navigator);
    navFirst = actions.first;
    navPrior = actions.prior;
    navNext = actions.next;
    navLast = actions.last;
    navRefresh = actions.refresh;
    connect(navFirst, &QAction::triggered, this, &TDataPageNavigator::First);
    connect(navPrior, &QAction::triggered, this, &TDataPageNavigator::Prior);
    connect(navNext, &QAction::triggered, this, &TDataPageNavigator::Next);
    connect(navLast, &QAction::triggered, this, &TDataPageNavigator::Last);
    connect(navRefresh, &QAction::triggered, this, &TDataPageNavigator::Refresh);
    // The window may give the grid its model again (a new selection model each time).
    if (QAbstractItemModel* model = grid->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &TDataPageNavigator::updateActions);
        connect(model, &QAbstractItemModel::rowsInserted, this, &TDataPageNavigator::updateActions);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TDataPageNavigator::updateActions);
    }
    // Besides setting the buttons, this first call hooks up the selection model the grid has now.
    updateActions();
}

int TDataPageNavigator::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Brings any row number into range, so callers need not check: with 10 rows loaded, 12 becomes 9
// and -1 becomes 0. The column is kept, or is 0 when there was no current cell. Without rows
// nothing happens.
void TDataPageNavigator::setCurrentRow(int row)
{
    QAbstractItemModel* model = m_grid->model();
    if (!model || model->rowCount() == 0)
        return;
    const QModelIndex at = model->index(qBound(0, row, model->rowCount() - 1), qMax(0, m_grid->currentIndex().column()));
    m_grid->setCurrentIndex(at);
    m_grid->scrollTo(at);
}

void TDataPageNavigator::First()
{
    setCurrentRow(0);
}

void TDataPageNavigator::Prior()
{
    setCurrentRow(currentRow() - 1);
}

void TDataPageNavigator::Next()
{
    QAbstractItemModel* model = m_grid->model();
    if (!model)
        return;
    const int row = currentRow();
    // Reads the next portion just when the step would pass the loaded rows. With 100 loaded and
    // row 99 current, 100 >= 100 asks for more, and row 100 then exists.
    if (row + 1 >= model->rowCount() && m_rows->rows() && !m_rows->rows()->exhausted()) {
        try {
            m_rows->More();
        } catch (const PgError& e) {
            emit readFailed(e.text());
        }
    }
    // Also runs after a failed read or at the true end, where the clamp in setCurrentRow keeps the
    // user on the last loaded row.
    setCurrentRow(row + 1);
}

void TDataPageNavigator::Last()
{
    try {
        m_rows->ReadAll();
    } catch (const PgError& e) {
        emit readFailed(e.text());
    }
    // After a failed read this still goes to the last of the rows that did arrive.
    if (QAbstractItemModel* model = m_grid->model())
        setCurrentRow(model->rowCount() - 1);
}

void TDataPageNavigator::Refresh()
{
    // The row is noted before the refresh, which may replace the rows and move the current cell.
    // It is a position, not a record, so other data may stand there afterwards, and it is clamped
    // if fewer rows are loaded.
    const int row = currentRow();
    m_refresh();
    if (row >= 0)
        setCurrentRow(row);
    updateActions();
}

void TDataPageNavigator::watchSelection()
{
    QItemSelectionModel* selection = m_grid->selectionModel();
    // Connecting again to the same selection model would run updateActions several times for one
    // move, so the last one connected is remembered.
    if (!selection || selection == m_watched)
        return;
    m_watched = selection;
    connect(selection, &QItemSelectionModel::currentRowChanged, this, &TDataPageNavigator::updateActions);
}

void TDataPageNavigator::updateActions()
{
    // Done at each update because giving the grid a model also gives it a new selection model,
    // whose signals would otherwise be missed.
    watchSelection();
    const QAbstractItemModel* model = m_grid->model();
    const int rows = model ? model->rowCount() : 0;
    const int row = currentRow();
    const bool more = m_rows->rows() && !m_rows->rows()->exhausted();
    navFirst->setEnabled(row > 0);
    navPrior->setEnabled(row > 0);
    // At the last loaded row the button stays on while the cursor has more to give: row 99 of 100
    // is enabled until the cursor is exhausted. With rows but no current cell, row is -1 and Next
    // leads to the first one.
    navNext->setEnabled(rows > 0 && (row + 1 < rows || more));
    navLast->setEnabled(rows > 0 && (row + 1 < rows || more));
}
