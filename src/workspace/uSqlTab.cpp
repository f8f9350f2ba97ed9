/*
 * Builds one SQL tab, with an editor in the centre and a dockable result panel holding a data grid
 * and a text output page, and corrects a few mistyped keywords as the user types. Result rows
 * belong to resultQuery, while the grid's model works on a plain pointer to the same cursor, so
 * the model must let go before the query closes. AttachResult and CloseResult keep that order.
 * Navigator actions move the current row or emit signals for work done outside the tab, and
 * updateNavigator recomputes which of them are enabled whenever the row or the rows change.
 */
#include "uSqlTab.h"

#include "common/uDataGrid.h"
#include "common/uSqlTabResultModel.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

// ---------------------------------------------------------------------------------------------

TSqlTabAutoCorrect::TSqlTabAutoCorrect(QObject* parent) : QObject(parent) {}

const QList<QPair<QString, QString>>& TSqlTabAutoCorrect::Pairs()
{
    // Built once, on the first call, so handing out a reference is cheap and stays valid.
    static const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("selec"), QStringLiteral("select")},
        {QStringLiteral("selecs"), QStringLiteral("select")}, {QStringLiteral("wher"), QStringLiteral("where")},
        {QStringLiteral("unio"), QStringLiteral("union")},  {QStringLiteral("grou"), QStringLiteral("group")},
        {QStringLiteral("grop"), QStringLiteral("group")},
    };
    return pairs;
}

QString TSqlTabAutoCorrect::Correction(const QString& word)
{
    // The match is exact and case-sensitive: "selec" becomes "select", but "SELEC" is left as
    // typed. An empty result means there is nothing to correct.
    for (const auto& pair : Pairs())
        if (pair.first == word)
            return pair.second;
    return {};
}

void TSqlTabAutoCorrect::Attach(QsciScintilla* editor)
{
    // The previous connection goes first; otherwise the old editor would still trigger
    // corrections, and attaching the same one twice would run each of them twice. A null editor
    // just detaches.
    if (m_watch)
        disconnect(m_watch);
    m_editor = editor;
    if (editor)
        m_watch = connect(editor, &QsciScintilla::SCN_CHARADDED, this, &TSqlTabAutoCorrect::charAdded);
}

void TSqlTabAutoCorrect::charAdded(int ch)
{
    if (!m_editor)
        return;
    const QChar c(ch);
    // Only a character that ends a word goes further. Anything beyond ASCII counts as part of the
    // word, as do letters, digits and the underscore.
    if (ch >= 0x80 || c.isLetterOrNumber() || c == QLatin1Char('_'))
        return;
    // The typed character is already in the text. After "selec " the caret is at 6 and the
    // separator at 5, so the word runs from 0 to 5.
    const long caret = m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long separator = m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, caret);
    // A line break of two characters is added as "\r" then "\n": look before the whole break.
    long end = separator;
    if (ch == '\n' && end > 0 && m_editor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, end - 1) == '\r')
        end = m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, end);
    const long start = m_editor->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, end, true);
    // No word stands right before the separator, as after a second blank in a row.
    if (start >= end)
        return;
    const QString replacement = Correction(m_editor->text(int(start), int(end)));
    if (replacement.isEmpty())
        return;
    const QByteArray utf8 = replacement.toUtf8();
    // Replacing through the target leaves the user's selection alone, and the caret, which lies
    // behind the word, moves along with the text. Positions and length are in bytes, hence the
    // UTF-8 copy.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, start);
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, end);
    m_editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, utf8.size(), utf8.constData());
}

// ---------------------------------------------------------------------------------------------

void TResultQuery::Close()
{
    // Closing twice does nothing, so AttachResult, CloseResult and the destructor can all call
    // this without asking whether a result is open.
    if (!rows)
        return;
    // The cursor ends on the server now, before the connection serves anything else; freeing
    // millions of rows waits until the event loop is idle again, so that a re-run is sent at once.
    rows->Close();
    // release() empties the pointer at once, so a new cursor can be moved in while the old one
    // still waits for its deletion.
    rows.release()->deleteLater();
}

// ---------------------------------------------------------------------------------------------

TSqlTab::TSqlTab(int n, int fetchStep, QWidget* parent) : QWidget(parent), rowStatus(fetchStep), m_number(n)
{
    // The tab number ends each object name: tab 3 has the editor "TSE3" and the grid "DXDBG3".
    const QString num = QString::number(n);
    setObjectName(QStringLiteral("TPS") + num);

    dockSite = new QMainWindow(this);
    dockSite->setObjectName(QStringLiteral("DXDS") + num);
    // A QMainWindow is a top-level window even when it has a parent; this flag turns it into an
    // ordinary child that fits in the layout.
    dockSite->setWindowFlags(Qt::Widget);
    dockSite->setDockOptions(QMainWindow::AnimatedDocks);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dockSite);

    editor = new QsciScintilla(dockSite);
    editor->setObjectName(QStringLiteral("TSE") + num);
    editor->setUtf8(true);
    // This sets the line break for newly typed lines. Text from elsewhere may still hold "\r\n",
    // which charAdded and ScriptText allow for.
    editor->setEolMode(QsciScintilla::EolUnix);
    editor->setMarginType(0, QsciScintilla::NumberMargin);
    // The margin is as wide as this sample text, which leaves room for six digits.
    editor->setMarginWidth(0, QStringLiteral("000000"));
    editor->setMarginLineNumbers(0, true);
    editor->setIndentationsUseTabs(true);
    editor->setTabIndents(true);
    editor->setAutoIndent(true);
    editor->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 1);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    editor->clear();
    dockSite->setCentralWidget(editor);

    autoCorrect = new TSqlTabAutoCorrect(this);
    autoCorrect->setObjectName(QStringLiteral("TSAC") + num);
    autoCorrect->Attach(editor);

    resultPanel = new QDockWidget(QStringLiteral("Query Result"), dockSite);
    resultPanel->setObjectName(QStringLiteral("DXDP") + num);
    resultPanel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable
                             | QDockWidget::DockWidgetMovable);
    resultPanel->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    resultPanel->hide();
    resultPanel->installEventFilter(this);

    resultQuery = new TResultQuery(this);
    resultQuery->setObjectName(QStringLiteral("ZQ") + num);
    dataSource = new TResultModel(this);
    dataSource->setObjectName(QStringLiteral("DS") + num);

    resultPages = new QTabWidget(resultPanel);
    resultPages->setObjectName(QStringLiteral("PCRS") + num);
    resultPages->setTabPosition(QTabWidget::South);

    gridPage = new QWidget;
    gridPage->setObjectName(QStringLiteral("TSDG") + num);
    toolPanel = new QWidget(gridPage);
    toolPanel->setObjectName(QStringLiteral("PDG") + num);
    toolPanel->setFixedHeight(24);
    toolPanel->setAutoFillBackground(true);
    navigator = new QToolBar(toolPanel);
    navigator->setObjectName(QStringLiteral("DBNAV") + num);
    navigator->setIconSize(QSize(16, 16));
    navigator->setFixedHeight(22);
    const TRecordNavigatorActions actions = AddRecordNavigatorActions(navigator, num);
    navFirst = actions.first;
    navPrior = actions.prior;
    navNext = actions.next;
    navLast = actions.last;
    navRefresh = actions.refresh;
    separator = new QFrame(toolPanel);
    separator->setObjectName(QStringLiteral("ibv") + num);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedSize(6, 20);
    auto* toolLayout = new QHBoxLayout(toolPanel);
    toolLayout->setContentsMargins(0, 1, 0, 1);
    toolLayout->setSpacing(3);
    toolLayout->addWidget(navigator);
    toolLayout->addWidget(separator);
    toolLayout->addStretch();

    grid = new TResultGrid(gridPage);
    grid->setObjectName(QStringLiteral("DXDBG") + num);
    grid->setModel(dataSource);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionsClickable(true);
    auto* gridLayout = new QVBoxLayout(gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(toolPanel);
    gridLayout->addWidget(grid);

    outputPage = new QWidget;
    outputPage->setObjectName(QStringLiteral("TSOP") + num);
    output = new QPlainTextEdit(outputPage);
    output->setObjectName(QStringLiteral("MOP") + num);
    output->setReadOnly(true);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    output->setContextMenuPolicy(Qt::CustomContextMenu);
    output->clear();
    auto* outLayout = new QVBoxLayout(outputPage);
    outLayout->setContentsMargins(0, 0, 0, 0);
    outLayout->addWidget(output);

    // The order matters: ShowGridPage, ShowOutputPage and the tab click handler below use index 0
    // for the grid and 1 for the output.
    resultPages->addTab(gridPage, QStringLiteral("Data Grid"));
    resultPages->addTab(outputPage, QStringLiteral("Output"));
    resultPanel->setWidget(resultPages);
    dockSite->addDockWidget(Qt::BottomDockWidgetArea, resultPanel);

    // The user's own switch to the Output page starts it afresh; the program's does not.
    connect(resultPages->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // The click is reported before the page changes, so currentIndex() is still the page being
        // left. Clicking the Output tab while it is already open keeps its text.
        if (index == 1 && resultPages->currentIndex() != 1)
            output->clear();
    });

    // setModel gives the grid a new selection model, so this connection has to come after it.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        updateNavigator();
        if (!m_attaching)
            emit currentRecordChanged();
    });
    // Queued, so the request for more rows runs from the event loop and not inside the model call
    // that raised it.
    connect(dataSource, &TResultModel::moreWanted, this, &TSqlTab::moreRowsWanted, Qt::QueuedConnection);
    connect(dataSource, &QAbstractItemModel::rowsInserted, this, &TSqlTab::updateNavigator);
    connect(dataSource, &QAbstractItemModel::modelReset, this, &TSqlTab::updateNavigator);
    connect(navFirst, &QAction::triggered, this, [this] { setCurrentRow(0); });
    // currentRecord() counts from 1 and setCurrentRow from 0: from record 5 (row 4) the previous
    // row is 5 - 2 = 3. On the first record the result is held at 0.
    connect(navPrior, &QAction::triggered, this, [this] { setCurrentRow(qMax<qint64>(0, currentRecord() - 2)); });
    connect(navNext, &QAction::triggered, this, [this] {
        // Taken as a row, the 1-based record number is already the next row: record 5 leads to row
        // 5, which is record 6.
        const qint64 r = currentRecord();
        // On the last loaded record more rows are asked for first. If none have arrived by the
        // time the signal returns, setCurrentRow stays on the last row.
        if (r >= dataSource->rowCount() && dataSource->canFetchMore({}))
            emit moreRowsWanted();
        setCurrentRow(r);
    });
    connect(navLast, &QAction::triggered, this, &TSqlTab::lastWanted);
    connect(navRefresh, &QAction::triggered, this, &TSqlTab::refreshWanted);

    resultPanel->show();
    dockSite->resizeDocks({resultPanel}, {220}, Qt::Vertical);
    updateNavigator();
}

TSqlTab::~TSqlTab()
{
    // The child objects still exist here; they are deleted after this body, so the cursor can be
    // ended through resultQuery.
    resultQuery->Close();
}

qint64 TSqlTab::currentRecord() const
{
    const QModelIndex current = grid->currentIndex();
    // Counts from 1, so that 0 can mean that no row is current.
    return current.isValid() ? current.row() + 1 : 0;
}

void TSqlTab::setCurrentRow(qint64 row)
{
    const int rows = dataSource->rowCount();
    if (rows == 0)
        return;
    // Bounded while still 64 bits wide, then narrowed: row 250 of 100 loaded rows becomes 99.
    const int r = int(qBound(qint64(0), row, qint64(rows - 1)));
    // The column is kept while moving between rows; with no current cell it is -1 and becomes 0.
    const int column = qMax(0, grid->currentIndex().column());
    grid->setCurrentIndex(dataSource->index(r, column));
    grid->scrollTo(dataSource->index(r, column));
}

void TSqlTab::updateNavigator()
{
    const qint64 r = currentRecord();
    const int rows = dataSource->rowCount();
    const bool more = dataSource->canFetchMore({});
    navFirst->setEnabled(r > 1);
    navPrior->setEnabled(r > 1);
    // On the last loaded row, Next and Last stay enabled as long as the model can fetch more.
    navNext->setEnabled(rows > 0 && (r < rows || more));
    navLast->setEnabled(rows > 0 && (r < rows || more));
    // Refresh needs the text of the query to run it again; CloseResult clears it.
    navRefresh->setEnabled(resultQuery->isOpen() && !resultQuery->sql.isEmpty());
}

void TSqlTab::AttachGridEditor(PgConnection& connection)
{
    // One grid editor per tab: a later call returns here, and its connection is not used.
    if (gridEditor)
        return;
    gridEditor = new TDataGridEditor(grid, dataSource, navigator, navRefresh, toolPanel, QString::number(m_number),
                                     connection, this);
    gridEditor->setObjectName(QStringLiteral("DGE") + QString::number(m_number));
    // The two slots beside the navigator, after its separator.
    if (auto* layout = qobject_cast<QHBoxLayout*>(toolPanel->layout())) {
        // The navigator is at 0 and the separator at 1, so the buttons go to 2 and 3, ahead of the
        // stretch.
        const int at = layout->indexOf(separator) + 1;
        layout->insertWidget(at, gridEditor->btnCommitDataGrid);
        layout->insertWidget(at + 1, gridEditor->btnRollbackDataGrid);
    }
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TSqlTab::AppendOutput(const QString& line)
{
    output->appendPlainText(line);
}

void TSqlTab::ShowGridPage() { resultPages->setCurrentIndex(0); }
void TSqlTab::ShowOutputPage() { resultPages->setCurrentIndex(1); }

// Tests the panel's own hidden state, so a shown panel still counts as visible while its whole tab
// is in the background.
bool TSqlTab::resultVisible() const { return !resultPanel->isHidden(); }

void TSqlTab::setResultVisible(bool shown)
{
    resultPanel->setVisible(shown);
}

// Saves the column widths, runs the change and puts them back by position. If the change leaves a
// different number of columns, the old widths no longer fit and are dropped.
void TSqlTab::KeepColumnWidths(const std::function<void()>& change)
{
    QList<int> widths;
    for (int c = 0; c < dataSource->columnCount(); ++c)
        widths << grid->columnWidth(c);
    change();
    if (widths.size() == dataSource->columnCount())
        for (int c = 0; c < widths.size(); ++c)
            grid->setColumnWidth(c, widths[c]);
}

// Takes over the rows and makes them the tab's result, replacing any earlier one. A null cursor is
// accepted: the grid then stays empty, but the query text and parameters are still stored.
void TSqlTab::AttachResult(std::unique_ptr<TResultCursor> rows, const QString& sql, const PgParams& params)
{
    // The grid lets go of the rows before they go; after a run's CloseResult it holds none, and
    // the reset of the new rows below clears the rest.
    if (dataSource->cursor())
        dataSource->setCursor(nullptr);
    resultFilter.clear();
    resultQuery->Close();
    resultQuery->rows = std::move(rows);
    resultQuery->sql = sql;
    resultQuery->params = params;
    // The model gets a plain pointer; resultQuery remains the owner. The same pointer must
    // therefore be taken back from the model before the next Close.
    dataSource->setCursor(resultQuery->rows.get());
    if (resultQuery->rows) {
        grid->FitColumnsToRows();
        if (dataSource->rowCount() > 0) {
            // The run shows the row status itself, once.
            m_attaching = true;
            // This fires currentRowChanged, which updates the navigator but, with m_attaching set,
            // does not emit currentRecordChanged.
            grid->setCurrentIndex(dataSource->index(0, 0));
            m_attaching = false;
        }
    }
    updateNavigator();
}

// Detaches the model before the cursor closes, then forgets the query text and parameters, so that
// updateNavigator finds nothing to refresh.
void TSqlTab::CloseResult()
{
    dataSource->setCursor(nullptr);
    resultFilter.clear();
    resultQuery->Close();
    resultQuery->sql.clear();
    resultQuery->params.clear();
    updateNavigator();
}

QString TSqlTab::ScriptText() const
{
    QStringList lines = editor->text().split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // The "\r" has to go first, or it would hide the blanks before it: "select 1 \t\r\nfrom t
        // " comes out as "select 1\nfrom t". The editor's own text is not changed.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        int end = line.size();
        while (end > 0 && (line.at(end - 1) == QLatin1Char(' ') || line.at(end - 1) == QLatin1Char('\t')))
            --end;
        line.truncate(end);
    }
    return lines.join(QLatin1Char('\n'));
}

bool TSqlTab::eventFilter(QObject* watched, QEvent* event)
{
    // Queued, so resultPanelClosed runs after the panel has handled the event. Hiding it through
    // setResultVisible sends no Close event and does not come through here.
    if (watched == resultPanel && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &TSqlTab::resultPanelClosed, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
