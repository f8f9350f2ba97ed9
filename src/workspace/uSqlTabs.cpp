/*
 * Runs the SQL tabs of a workspace window: it makes and frees the sheets, builds the popup menus
 * they share, and carries out editing, saving, printing, running and result-grid commands, mostly
 * on the current tab. Statements of all tabs go through one runner and so one connection;
 * m_running marks a run or a long read, and commands that would start another return at once. A
 * run closes the old rows, executes, attaches the new cursor to the tab, shows it and plans the
 * grid's edits. Sorting, counting and exporting read the remaining rows first. Dialogs hand values
 * back through PendingCommand and shared variables.
 */
#include "uSqlTabs.h"

#include "uParameter.h"
#include "common/uDataGrid.h"
#include "uFilterDataGrid.h"
#include "uGridExport.h"
#include "uRenameTab.h"
#include "uSortField.h"
#include "uSqlTab.h"
#include "common/uSqlTabResultModel.h"

#include "editors/uApi.h"
#include "editors/uGoToLine.h"
#include "common/PrinterSetup.h"
#include "common/uFuncoesEditor.h"
#include "common/uParametros.h"

#include "platform/ui/Prompts.h"
#include "common/uCommandDispatch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

// ---------------------------------------------------------------------------------------------

QString CapitalizeText(const QString& text)
{
    // A word starts at the first character or after a blank, and nowhere else: " hello WORLD
    // foo_bar" becomes "Hello World Foo_bar". A letter after a tab, a line break or an underscore
    // stays small.
    QString t = text.trimmed().toLower();
    for (int i = 0; i < t.size(); ++i) {
        if (i > 0 && t.at(i - 1) != QLatin1Char(' '))
            continue;
        QChar c = t.at(i);
        // Plain Latin letters are raised by arithmetic; UpCaseAccentedChar then gets the first
        // character of every word, raised or not.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
        t[i] = UpCaseAccentedChar(c);
    }
    return t;
}

bool LoadScriptFile(const QString& fileName, QString* text, QString* error)
{
    // Both output pointers may be null. When the file cannot be opened only error is written and
    // text keeps its old value; an empty file succeeds with an empty text.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    QString decoded;
    // A byte-order mark of UTF-16 (the metadata extraction writes one) says how to read it.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        decoded = utf16.decode(bytes);
    } else {
        // Bytes without a UTF-16 mark are tried as UTF-8. A single invalid sequence makes the
        // whole file be read again as Latin-1, where each byte is a character and decoding cannot
        // fail: a file with the lone byte E9 loads with an "é" in that place.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        decoded = utf8.decode(bytes);
        if (utf8.hasError())
            decoded = QString::fromLatin1(bytes);
    }
    // A mark that is still there after decoding would stand in the editor as an invisible first
    // character and be sent with the first statement.
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    // Only the pair is folded into a line feed; a lone carriage return stays as it is.
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text)
        *text = decoded;
    return true;
}

namespace {

// Prints a script with the tab caption above and the page number below.
class TScriptPrinter : public QsciPrinter
{
public:
    explicit TScriptPrinter(const QString& title) : QsciPrinter(QPrinter::HighResolution), m_title(title) {}

    // QsciPrinter calls this for each page, also with drawing false when it only works out where
    // the pages break. Nothing may be painted then.
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber) override
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Two text lines high, used once for the caption above and once for the page number below.
        const int band = painter.fontMetrics().height() * 2;
        if (drawing) {
            const QRect header(area.left(), area.top(), area.width(), band);
            painter.drawText(header.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, m_title);
            const QRect footer(area.left(), area.bottom() - band, area.width(), band);
            painter.drawText(footer.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(pageNumber));
        }
        // The script's area shrinks by both bands whether or not the page is drawn. Doing it only
        // when drawing would make the measured page breaks differ from the printed ones.
        area.adjust(0, band, 0, -band);
    }

private:
    QString m_title;
};

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// Modifiers outside this mask are ignored. Qt adds KeypadModifier to keys of the number pad, for
// one, and a comparison with NoModifier would then fail.
constexpr Qt::KeyboardModifiers kShiftCtrlAlt = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Reading every row of a large result takes many steps, each too short to bring up the
// execute-statement window on its own: the whole read shows one window, and its Cancel ends
// the read between two steps, keeping the rows read so far.
class TLongRead
{
public:
    // Takes the installed wait observer away as long as the object lives, so that the single steps
    // of the read do not report to it one by one. The object must therefore enclose the whole read
    // and end right after it.
    explicit TLongRead(PgConnection& connection)
        : m_connection(connection), m_observer(PgConnection::waitObserver())
    {
        PgConnection::setWaitObserver(nullptr);
        m_clock.start();
    }
    ~TLongRead()
    {
        // The window is closed only when GoOn has opened it, and before the observer is installed
        // again for later statements.
        if (m_shown)
            m_observer->waitFinished(m_connection);
        PgConnection::setWaitObserver(m_observer);
    }
    TLongRead(const TLongRead&) = delete;
    TLongRead& operator=(const TLongRead&) = delete;

    // Between two steps: false when the user cancelled.
    bool GoOn()
    {
        // Without an observer there is neither a window nor a Cancel, and the read runs to its
        // end. It also means that m_shown is never set while m_observer is null, which the
        // destructor relies on.
        if (!m_observer)
            return true;
        // A read that ends within the delay never brings up the window.
        if (!m_shown && m_clock.elapsed() >= kShowAfterMs) {
            m_observer->waitStarted(m_connection, QString());
            m_shown = true;
        }
        if (!m_shown)
            return true;
        // Paints the window and delivers a click on its Cancel button. Other handlers of the
        // program can run here as well, which is why readRest sets m_running before the first
        // step.
        QCoreApplication::processEvents();
        return !m_observer->waitCancelled();
    }

private:
    static constexpr int kShowAfterMs = 300;
    PgConnection& m_connection;
    PgWaitObserver* m_observer;
    QElapsedTimer m_clock;
    bool m_shown = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------

TSqlTabs::TSqlTabs(QTabWidget* pcScript, PgConnection& zconexao, QWidget* window)
    : QObject(window), m_pcScript(pcScript), m_window(window), m_runner(zconexao)
{
    // The menus and the highlighter are made once and serve every tab. AddSqlTab only connects the
    // menu requests of a new sheet to them, so the menu commands have to find their tab through
    // CurrentTab.
    setObjectName(QStringLiteral("SqlTabs"));
    if (m_pcScript->objectName().isEmpty())
        m_pcScript->setObjectName(QStringLiteral("pcScript"));
    m_pcScript->setDocumentMode(true);

    sSqlSyn = new SqlHighlighter(this);
    sSqlSyn->setObjectName(QStringLiteral("sSqlSyn"));
    // Key words blue, PL/pgSQL words in the hot-light colour, table names red, until the colour
    // settings say otherwise.
    sSqlSyn->setColor(Qt::blue, QsciLexerSQL::Keyword);
    sSqlSyn->setColor(QColor(0, 102, 204), QsciLexerSQL::KeywordSet7);
    sSqlSyn->setColor(Qt::red, SqlHighlighter::TableName);

    pmScript = new QMenu(window);
    pmScript->setObjectName(QStringLiteral("pmScript"));
    auto item = [](QMenu* menu, const QString& caption, const char* name, const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        // Limits the key to the widget that holds the action. With the default context Ctrl+C or
        // Ctrl+Z would be caught for the whole window and no longer reach the field that has the
        // focus.
        a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    connect(item(pmScript, QStringLiteral("New Tab"), "NewTab1"), &QAction::triggered, this, [this] { AddSqlTab(); });
    pmScript->addSeparator();
    connect(item(pmScript, QStringLiteral("Close Tab"), "CloseTab1"), &QAction::triggered, this, &TSqlTabs::CloseTab);
    connect(item(pmScript, QStringLiteral("Close all Tabs"), "CloseallTabs1"), &QAction::triggered, this,
            &TSqlTabs::CloseAllTabs);
    connect(item(pmScript, QStringLiteral("Close all Tabs Under This"), "closealltabsunderthis1"), &QAction::triggered,
            this, &TSqlTabs::CloseOtherTabs);
    pmScript->addSeparator();
    connect(item(pmScript, QStringLiteral("Rename"), "Rename1"), &QAction::triggered, this, &TSqlTabs::RenameTab);
    connect(item(pmScript, QStringLiteral("Save"), "Save1"), &QAction::triggered, this, [this] { SaveScript(); });

    pmFunctionAPI = new QMenu(window);
    pmFunctionAPI->setObjectName(QStringLiteral("pmFunctionAPI"));
    connect(item(pmFunctionAPI, QStringLiteral("Undo"), "Undo1", QKeySequence(QStringLiteral("Ctrl+Z"))),
            &QAction::triggered, this, &TSqlTabs::Undo);
    connect(item(pmFunctionAPI, QStringLiteral("Redo"), "Redo1", QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
            &QAction::triggered, this, &TSqlTabs::Redo);
    pmFunctionAPI->addSeparator();
    connect(item(pmFunctionAPI, QStringLiteral("Cut"), "Cut1", QKeySequence(QStringLiteral("Ctrl+X"))),
            &QAction::triggered, this, &TSqlTabs::CutSelection);
    connect(item(pmFunctionAPI, QStringLiteral("Copy"), "Copy1", QKeySequence(QStringLiteral("Ctrl+C"))),
            &QAction::triggered, this, &TSqlTabs::CopySelection);
    connect(item(pmFunctionAPI, QStringLiteral("Paste"), "Paste1", QKeySequence(QStringLiteral("Ctrl+V"))),
            &QAction::triggered, this, &TSqlTabs::PasteText);
    pmFunctionAPI->addSeparator();
    connect(item(pmFunctionAPI, QStringLiteral("Select All"), "SelectAll1", QKeySequence(QStringLiteral("Ctrl+A"))),
            &QAction::triggered, this, &TSqlTabs::SelectAll);
    pmFunctionAPI->addSeparator();
    connect(item(pmFunctionAPI, QStringLiteral("Find"), "Find1", QKeySequence(QStringLiteral("Ctrl+F"))),
            &QAction::triggered, this, &TSqlTabs::FindText);
    connect(item(pmFunctionAPI, QStringLiteral("Go to line"), "Gotoline1", QKeySequence(QStringLiteral("Ctrl+G"))),
            &QAction::triggered, this, &TSqlTabs::ShowGoToLine);
    connect(item(pmFunctionAPI, QStringLiteral("Replace"), "Replace1", QKeySequence(QStringLiteral("Ctrl+R"))),
            &QAction::triggered, this, &TSqlTabs::ReplaceText);
    pmFunctionAPI->addSeparator();
    QueryResult1 = item(pmFunctionAPI, QStringLiteral("Query Result"), "QueryResult1");
    QueryResult1->setCheckable(true);
    QueryResult1->setChecked(true);
    // triggered comes from the user's choice and not from setChecked, so the places that bring the
    // mark in line with a tab do not run the toggle.
    connect(QueryResult1, &QAction::triggered, this, &TSqlTabs::ToggleQueryResult);

    pmOutput = new QMenu(window);
    pmOutput->setObjectName(QStringLiteral("pmOutput"));
    connect(item(pmOutput, QStringLiteral("Clear"), "Clear1"), &QAction::triggered, this, &TSqlTabs::ClearOutput);
    connect(item(pmOutput, QStringLiteral("Copy"), "Copy2"), &QAction::triggered, this, &TSqlTabs::CopyOutput);

    pmDataGrid = new QMenu(window);
    pmDataGrid->setObjectName(QStringLiteral("pmDataGrid"));
    connect(item(pmDataGrid, QStringLiteral("Filter"), "Filter1"), &QAction::triggered, this, &TSqlTabs::Filter1Click);
    connect(item(pmDataGrid, QStringLiteral("Record Count"), "RecordCount1"), &QAction::triggered, this,
            &TSqlTabs::RecordCount1Click);
    pmDataGrid->addSeparator();
    connect(item(pmDataGrid, QStringLiteral("Export to Excel"), "ExporttoExcel1"), &QAction::triggered, this,
            &TSqlTabs::ExporttoExcel1Click);

    connect(m_pcScript, &QTabWidget::currentChanged, this, &TSqlTabs::pcScriptChange);
    m_pcScript->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pcScript->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu acts on the tab that was current before the click.
        pmScript->popup(m_pcScript->tabBar()->mapToGlobal(at));
    });

    connect(&m_runner, &TStatementRunner::transactionStarted, this, [this] { emit statusText(0, QString()); });
    // The runner serves the whole window, so the page is switched on the tab that is current when
    // the transaction ends, whichever tab began it.
    connect(&m_runner, &TStatementRunner::transactionEnded, this, [this] {
        if (TSqlTab* tab = CurrentTab())
            tab->ShowOutputPage();
    });
}

TSqlTabs::~TSqlTabs()
{
    // Both dialogs are made on first use, so either may still be null here.
    if (m_findDlg)
        delete m_findDlg;
    if (m_replaceDlg)
        delete m_replaceDlg;
}

// ---- Tabs ----------------------------------------------------------------------------------

TSqlTab* TSqlTabs::CurrentTab() const
{
    // Null when there is no page, or when the current page is not an SQL tab; callers have to test
    // for it.
    return qobject_cast<TSqlTab*>(m_pcScript->currentWidget());
}

int TSqlTabs::CurrentTabNumber() const
{
    const TSqlTab* tab = CurrentTab();
    return tab ? tab->number() : -1;
}

TSqlTab* TSqlTabs::Tab(int n) const
{
    // A tab's number is its index in m_tabs and is not used twice, because FreeSqlTab leaves a
    // null entry behind. After tabs 0, 1 and 2 are made and 1 is freed, Tab(1) is null and the
    // next new tab gets number 3.
    return n >= 0 && n < m_tabs.size() ? m_tabs.at(n).data() : nullptr;
}

QString TSqlTabs::TabCaption(const TSqlTab* tab) const
{
    const int index = m_pcScript->indexOf(const_cast<TSqlTab*>(tab));
    return index >= 0 ? m_pcScript->tabText(index) : QString();
}

void TSqlTabs::SetTabCaption(TSqlTab* tab, const QString& caption)
{
    const int index = m_pcScript->indexOf(tab);
    if (index >= 0)
        m_pcScript->setTabText(index, caption);
}

TSqlTab* TSqlTabs::AddSqlTab()
{
    // Commands such as ApplyTabCaption act on the current tab, and that is about to change, so a
    // command still pending is dropped.
    PendingCommand = Cmd::None;
    // Taken before the append, so that the number given to the tab equals its place in the list.
    const int n = int(m_tabs.size());
    auto* tab = new TSqlTab(n, EditorOptions.LimitRowStatement);
    m_tabs.append(tab);
    tab->saved = true;
    tab->editor->installEventFilter(this);

    connect(tab->editor, &QsciScintilla::textChanged, this, [this, tab] { tseChange(tab); });
    connect(tab->editor, &QsciScintilla::cursorPositionChanged, this, [this, tab] {
        if (tab == CurrentTab())
            updateCaretStatus(tab);
    });
    connect(tab->editor, &QWidget::customContextMenuRequested, this, [this, tab](const QPoint& at) {
        // The panel's state belongs to the tab but the check mark to the shared menu, so the mark
        // is set again before the menu opens.
        QueryResult1->setChecked(tab->resultVisible());
        pmFunctionAPI->popup(tab->editor->mapToGlobal(at));
    });
    connect(tab->output, &QWidget::customContextMenuRequested, this,
            [this, tab](const QPoint& at) { pmOutput->popup(tab->output->mapToGlobal(at)); });
    connect(tab, &TSqlTab::resultPanelClosed, this, [this, tab] {
        if (tab == CurrentTab())
            QueryResult1->setChecked(false);
    });
    // These signals come from the tab itself: the connections end when it is destroyed, and the
    // captured pointer is not used after that. Each handler works on the tab that sent the signal,
    // even when another one is current.
    connect(tab, &TSqlTab::currentRecordChanged, this, [this, tab] { ShowRowStatus(tab); });
    connect(tab, &TSqlTab::moreRowsWanted, this, [this, tab] { growRows(tab); });
    connect(tab, &TSqlTab::lastWanted, this, [this, tab] { readAllRows(tab); });
    connect(tab, &TSqlTab::refreshWanted, this, [this, tab] { refreshResult(tab); });
    // Must come before the connections to gridEditor further down, which need the editor that this
    // call makes.
    tab->AttachGridEditor(m_runner.connection());
    connect(tab->grid, &QWidget::customContextMenuRequested, this, [this, tab](const QPoint& at) {
        // A scroll area reports the position in the coordinates of its viewport; mapping it from
        // the grid itself would shift the menu by the size of the headers.
        pmDataGrid->popup(tab->grid->viewport()->mapToGlobal(at));
    });
    connect(tab->gridEditor, &TDataGridEditor::written, this, [this] {
        // The row went into the window's transaction: closing the window must ask about it.
        if (m_runner.connection().inTransaction())
            m_runner.SetNoPendingTransaction(false);
    });
    connect(tab->gridEditor, &TDataGridEditor::commitWanted, this, &TSqlTabs::onCommitDataGrid);
    connect(tab->gridEditor, &TDataGridEditor::rollbackWanted, this, &TSqlTabs::onRollbackDataGrid);
    connect(tab->gridEditor, &TDataGridEditor::titleClicked, this, &TSqlTabs::dxdbgTitleButtonClick);
    connect(tab->gridEditor, &TDataGridEditor::notEditable, this, [this](const QString& status) {
        emit statusText(0, status);
    });

    int index = 0;
    {
        // Making the new sheet active is not a page change of its own: the end of this
        // routine refreshes what the change handler would.
        const QSignalBlocker block(m_pcScript);
        index = m_pcScript->addTab(tab, QStringLiteral("No name"));
        m_pcScript->setCurrentIndex(index);
    }
    tab->setResultVisible(true);
    styleTab(tab);
    tab->editor->setFocus();
    // Stands in for the page change signal that was blocked above, after the panel and the style
    // of the new sheet are set.
    pcScriptChange();
    return tab;
}

void TSqlTabs::pcScriptChange()
{
    TSqlTab* tab = CurrentTab();
    if (tab) {
        QueryResult1->setChecked(tab->resultVisible());
        updateCaretStatus(tab);
    }
    // Sent with null too, when the last page has gone, so receivers must accept that.
    emit currentTabChanged(tab);
}

void TSqlTabs::updateCaretStatus(TSqlTab* tab)
{
    if (tab->editor->text().trimmed().isEmpty()) {
        emit statusText(1, QStringLiteral("1:1"));
        return;
    }
    int line = 0;
    int index = 0;
    tab->editor->getCursorPosition(&line, &index);
    emit statusText(1, QStringLiteral("%1:%2").arg(line + 1).arg(index + 1));
}

void TSqlTabs::tseChange(TSqlTab* tab)
{
    // The first change after a save only clears the flag. Later changes look at the text, so a
    // changed tab that is emptied counts as saved again. When a saved text is deleted in one step
    // the flag stays false, which is why askToClose tests for a blank text as well.
    if (tab->saved)
        tab->saved = false;
    else if (tab->editor->text().trimmed().isEmpty())
        tab->saved = true;
    if (tab == CurrentTab())
        updateCaretStatus(tab);
}

void TSqlTabs::FreeSqlTab(int n)
{
    TSqlTab* tab = Tab(n);
    if (!tab)
        return;
    // Cleared first, so that handlers of the page change caused by removeTab no longer find the
    // tab by its number. The entry itself stays, or the numbers of later tabs would shift.
    m_tabs[n] = nullptr;
    // Frees the rows and the server's cursor now rather than when the widget is deleted later.
    tab->CloseResult();
    const int index = m_pcScript->indexOf(tab);
    if (index >= 0)
        m_pcScript->removeTab(index);
    tab->hide();
    tab->setParent(nullptr);
    // removeTab takes the page out without deleting it. Deletion waits for the event loop, so a
    // handler of this tab that is still on the call stack can finish.
    tab->deleteLater();
}

void TSqlTabs::ensureOneTab()
{
    // After a close command the window has at least one tab. When others are left, the caret
    // status and the menu mark are refreshed for the one now current.
    if (m_pcScript->count() == 0)
        AddSqlTab();
    else
        pcScriptChange();
}

TSqlTabs::CloseAnswer TSqlTabs::askToClose(TSqlTab* tab, const QString& question)
{
    // Free lets the caller drop the tab, Stop ends the whole closing. A saved or blank tab is Free
    // without a question.
    if (tab->saved || tab->editor->text().trimmed().isEmpty())
        return CloseAnswer::Free;
    switch (prompts().questionCancel(question, m_window)) {
    case Prompts::Yes:
        // A save that was cancelled or failed keeps the tab and its text.
        return SaveTab(tab) ? CloseAnswer::Free : CloseAnswer::Stop;
    case Prompts::No:
        return CloseAnswer::Free;
    // Any answer other than Yes or No counts as a cancel.
    default:
        return CloseAnswer::Stop;
    }
}

void TSqlTabs::CloseTab()
{
    TSqlTab* tab = CurrentTab();
    if (tab) {
        const QString question = QStringLiteral("Save your changes in '%1'?").arg(TabCaption(tab).trimmed());
        if (askToClose(tab, question) == CloseAnswer::Free)
            FreeSqlTab(tab->number());
    }
    ensureOneTab();
}

void TSqlTabs::CloseAllTabs()
{
    if (prompts().question(QStringLiteral("Close all tabs?"), m_window) != Prompts::Yes)
        return;
    // The count is taken up front because each pass removes a page. A pass works on whichever tab
    // is current, and removing it makes another one current. When the user stops, the tabs closed
    // so far stay closed and the rest stay open.
    const int pages = m_pcScript->count();
    for (int i = 0; i < pages; ++i) {
        TSqlTab* tab = CurrentTab();
        if (!tab)
            break;
        const QString question = QStringLiteral("Save your changes of %1?").arg(TabCaption(tab));
        if (askToClose(tab, question) != CloseAnswer::Free)
            break;
        FreeSqlTab(tab->number());
    }
    ensureOneTab();
}

void TSqlTabs::CloseOtherTabs()
{
    if (prompts().question(QStringLiteral("Close all tabs under this?"), m_window) != Prompts::Yes)
        return;
    // The number is remembered rather than the page index, since indexes shift as pages are
    // removed while numbers do not.
    const int current = CurrentTabNumber();
    // Tabs with lower and with higher numbers are both closed; freed numbers give null and are
    // passed over. A tab without a caption is left open.
    for (int i = 0; i <= LastTabNumber(); ++i) {
        TSqlTab* tab = Tab(i);
        if (!tab || i == current || TabCaption(tab).trimmed().isEmpty())
            continue;
        const QString question = QStringLiteral("Save your changes of %1?").arg(TabCaption(tab));
        if (askToClose(tab, question) != CloseAnswer::Free)
            break;
        FreeSqlTab(i);
    }
    if (TSqlTab* keep = Tab(current))
        m_pcScript->setCurrentWidget(keep);
    ensureOneTab();
}

bool TSqlTabs::AskToSaveAll()
{
    // Closes no tab. False means that the user stopped or that a save failed. Answering No lets
    // the loop go on but leaves the tab marked as changed, so a later call asks about it again.
    for (int i = 0; i <= LastTabNumber(); ++i) {
        TSqlTab* tab = Tab(i);
        if (!tab || tab->saved || tab->editor->text().trimmed().isEmpty())
            continue;
        // Brings up the tab the question is about, so the user sees the text before answering.
        m_pcScript->setCurrentWidget(tab);
        const QString question = QStringLiteral("Save your changes in '%1'?").arg(TabCaption(tab).trimmed());
        if (askToClose(tab, question) != CloseAnswer::Free)
            return false;
    }
    return true;
}

void TSqlTabs::RenameTab()
{
    // The present caption goes into the shared variable before the dialog opens; ApplyTabCaption
    // later takes the new one from the same variable.
    if (TSqlTab* tab = CurrentTab())
        NewTabCaption = TabCaption(tab);
    ShowRenameTab();
}

void TSqlTabs::ShowRenameTab()
{
    TFrenameTab* dialog = TFrenameTab::Open(m_window ? m_window->window() : nullptr);
    // The caption is handed over through the command protocol; this window is the one that
    // asked, so it takes it as soon as the dialog hands it over.
    connect(dialog, &TFrenameTab::captionChosen, this, [this] {
        // The command is cleared before it is carried out, so one choice is applied once: a second
        // handler connected to the same dialog finds None and does nothing.
        if (PendingCommand == Cmd::ApplyTabCaption) {
            PendingCommand = Cmd::None;
            ApplyTabCaption();
        }
    });
}

void TSqlTabs::ApplyTabCaption()
{
    if (TSqlTab* tab = CurrentTab())
        SetTabCaption(tab, NewTabCaption);
}

bool TSqlTabs::SaveTab(TSqlTab* tab)
{
    const QString file = prompts().saveFileName(QStringLiteral("Save As"), Prompts::qtFilter(QStringLiteral("SQL Files|*.sql")),
                                                {}, QStringLiteral("sql"), m_window);
    if (file.isEmpty() || !tab)
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit. A full disk or
    // a failed write therefore leaves an existing script as it was.
    QSaveFile out(file);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ok) {
        // UTF-8 without a byte-order mark, which LoadScriptFile tries first for files that have no
        // UTF-16 mark. A short write counts as a failure, and commit is then not reached.
        const QByteArray bytes = tab->ScriptText().toUtf8();
        ok = out.write(bytes) == bytes.size() && out.commit();
    }
    if (!ok) {
        warn(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(file), out.errorString()));
        return false;
    }
    tab->saved = true;
    return true;
}

bool TSqlTabs::SaveScript()
{
    return SaveTab(CurrentTab());
}

TSqlTab* TSqlTabs::OpenScript(const QString& text)
{
    TSqlTab* tab = AddSqlTab();
    // setText fires textChanged and so runs tseChange, which clears the saved flag. The flag has
    // to be set after this call, not before.
    tab->editor->setText(text);
    // The tab holds what the file holds: closing it at once asks nothing.
    tab->saved = true;
    return tab;
}

bool TSqlTabs::PrintScript(const QString& pdfFile)
{
    TSqlTab* tab = CurrentTab();
    if (!tab)
        return false;
    TScriptPrinter printer(TabCaption(tab));
    // A file name sends the pages to a PDF and skips the test for a printer, so this way works on
    // a machine that has none.
    if (!pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    } else if (!PrinterAvailable()) {
        warn(NoPrinterMessage());
        return false;
    }
    ApplyPrinterSetup(printer);
    printer.setDocName(TabCaption(tab));
    // Set after the shared printer setup, so that one copy and wrapping at words hold whatever the
    // setup applied.
    printer.setCopyCount(1);
    printer.setWrapMode(QsciScintilla::WrapWord);
    // The colour mode is a setting of the editor, not of the printer. It is remembered, switched
    // to coloured text on white for the print, and put back afterwards.
    const long mode = tab->editor->SendScintilla(QsciScintillaBase::SCI_GETPRINTCOLOURMODE);
    tab->editor->SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, QsciScintillaBase::SC_PRINT_COLOURONWHITE);
    const int pages = printer.printRange(tab->editor);
    tab->editor->SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, mode);
    return pages >= 0;
}

void TSqlTabs::ToggleQueryResult()
{
    TSqlTab* tab = CurrentTab();
    if (!tab)
        return;
    // The item's check mark has already flipped when this runs.
    const bool shown = QueryResult1->isChecked();
    tab->setResultVisible(shown);
    QueryResult1->setChecked(shown);
}

// ---- Editor commands -----------------------------------------------------------------------

void TSqlTabs::CopySelection()
{
    if (TSqlTab* tab = CurrentTab())
        CopyToClipboard(tab->editor);
}

void TSqlTabs::CutSelection()
{
    if (TSqlTab* tab = CurrentTab())
        CutToClipboard(tab->editor);
}

void TSqlTabs::PasteText()
{
    if (TSqlTab* tab = CurrentTab())
        PasteFromClipboard(tab->editor);
}

void TSqlTabs::SelectAll()
{
    if (TSqlTab* tab = CurrentTab())
        SelectAllText(tab->editor);
}

void TSqlTabs::Undo()
{
    if (TSqlTab* tab = CurrentTab())
        tab->editor->undo();
}

void TSqlTabs::Redo()
{
    if (TSqlTab* tab = CurrentTab())
        tab->editor->redo();
}

void TSqlTabs::selectRange(TSqlTab* tab, int start, int length)
{
    SelectTextRange(tab->editor, start, length);
}

void TSqlTabs::FindText()
{
    // Each Find command starts the search over; between two presses of the dialog's button
    // m_finder keeps its place.
    m_finder.Reset();
    // Made and connected once, then shown again. Connecting on every call would run the search
    // several times for one press.
    if (!m_findDlg) {
        m_findDlg = new TFindDialog(m_window);
        connect(m_findDlg, &TFindDialog::find, this, &TSqlTabs::FindDlgFind);
    }
    m_findDlg->show();
    m_findDlg->raise();
    m_findDlg->activateWindow();
}

void TSqlTabs::FindDlgFind()
{
    if (m_findDlg)
        findIn(m_findDlg, m_findDlg->findText());
}

void TSqlTabs::findIn(QWidget* dialog, const QString& what)
{
    TSqlTab* tab = CurrentTab();
    if (!tab || what.isEmpty())
        return;
    // Both dialogs search through the same m_finder, and ReplaceText does not reset it, so a
    // search begun in one can go on in the other. The text is read afresh each time, as it may
    // have been edited in between.
    const TTextFinder::Step step = m_finder.FindNext(tab->editor->text(), what);
    if (!step.found) {
        prompts().information(step.message, dialog);
        return;
    }
    selectRange(tab, step.start, step.length);
    tab->editor->setFocus();
}

void TSqlTabs::ReplaceText()
{
    if (!m_replaceDlg) {
        m_replaceDlg = new TReplaceDialog(m_window);
        connect(m_replaceDlg, &TReplaceDialog::find, this,
                [this] { findIn(m_replaceDlg, m_replaceDlg->findText()); });
        connect(m_replaceDlg, &TReplaceDialog::replace, this, [this] { replaceDlgReplace(false); });
        connect(m_replaceDlg, &TReplaceDialog::replaceAll, this, [this] { replaceDlgReplace(true); });
    }
    m_replaceDlg->show();
    m_replaceDlg->raise();
    m_replaceDlg->activateWindow();
}

void TSqlTabs::replaceDlgReplace(bool all)
{
    TSqlTab* tab = CurrentTab();
    if (!tab || !m_replaceDlg)
        return;
    const QString what = m_replaceDlg->findText();
    const QString with = m_replaceDlg->replaceText();
    const QString text = tab->editor->text();
    if (!all) {
        // A single replacement takes the occurrence that FindFirst gives for the whole text,
        // independent of where m_finder stands. It is selected first because replaceSelectedText
        // works on the selection.
        const int at = FindFirst(text, what);
        if (at < 0)
            return;
        selectRange(tab, at, int(what.size()));
        tab->editor->replaceSelectedText(with);
        tab->editor->setFocus();
        return;
    }
    // Every occurrence once, from the last to the first so that earlier offsets stay valid,
    // as one undoable edit.
    const QList<int> at = ReplaceAllOffsets(text, what);
    if (at.isEmpty())
        return;
    // The editor counts in UTF-8 bytes.
    QList<long> bytes;
    // Each pass adds the UTF-8 length of the stretch since the previous offset, so the text is
    // converted only once; this needs the offsets in ascending order. In "é a a" a search for "a"
    // gives offsets 2 and 4, which become bytes 3 and 5 because "é" takes two bytes.
    long byte = 0;
    int previous = 0;
    for (const int offset : at) {
        byte += long(QStringView(text).mid(previous, offset - previous).toUtf8().size());
        bytes << byte;
        previous = offset;
    }
    const long whatBytes = long(what.toUtf8().size());
    const QByteArray replacement = with.toUtf8();
    QsciScintilla* e = tab->editor;
    e->beginUndoAction();
    for (int k = int(at.size()) - 1; k >= 0; --k) {
        // The target range is separate from the selection, so no occurrence has to be selected or
        // scrolled to. The length is passed along with the text, so an empty replacement simply
        // deletes.
        e->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, bytes.at(k));
        e->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, bytes.at(k) + whatBytes);
        e->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, replacement.size(), replacement.constData());
    }
    e->endUndoAction();
    e->setFocus();
}

void TSqlTabs::ShowGoToLine()
{
    TSqlTab* tab = CurrentTab();
    if (!tab)
        return;
    ::ShowGoToLine(tab->editor);
    // The pointer is tested because it may hold no dialog. The chosen line travels in
    // GotoLineNumber, and clearing the command before the jump keeps a second connected handler
    // from jumping again.
    if (FgoToLine) {
        connect(FgoToLine.data(), &TFgoToLine::lineChosen, this, [this] {
            if (PendingCommand == Cmd::GoToLine) {
                PendingCommand = Cmd::None;
                GoToLine();
            }
        });
    }
}

void TSqlTabs::GoToLine()
{
    if (TSqlTab* tab = CurrentTab())
        GoToLineOf(tab->editor, GotoLineNumber);
}

void TSqlTabs::UpperCaseSelection()
{
    if (TSqlTab* tab = CurrentTab())
        tab->editor->replaceSelectedText(ChangeCaseOutsideQuotes(tab->editor->selectedText(), 1));
}

void TSqlTabs::LowerCaseSelection()
{
    if (TSqlTab* tab = CurrentTab())
        tab->editor->replaceSelectedText(ChangeCaseOutsideQuotes(tab->editor->selectedText(), 0));
}

void TSqlTabs::CapitalizeSelection()
{
    // Works on the whole selection, quoted text included, and drops the blanks at its ends,
    // because CapitalizeText trims.
    if (TSqlTab* tab = CurrentTab())
        tab->editor->replaceSelectedText(CapitalizeText(tab->editor->selectedText()));
}

void TSqlTabs::styleTab(TSqlTab* tab)
{
    ApplyEditorSettings(tab->editor, sSqlSyn, false);
    // The Output memo shows statements and their messages: in the editor's face.
    tab->output->setFont(SqlEditorFont(tab->output->font(), EditorOptions.FontName, EditorOptions.FontSize));
}

void TSqlTabs::RestyleEditors()
{
    // The list keeps null entries for freed tabs, so each one is tested.
    for (const auto& tab : m_tabs)
        if (tab)
            styleTab(tab);
}

void TSqlTabs::ClearOutput()
{
    if (TSqlTab* tab = CurrentTab())
        tab->output->clear();
}

void TSqlTabs::CopyOutput()
{
    if (TSqlTab* tab = CurrentTab()) {
        tab->output->selectAll();
        // The clipboard gets the memo's whole text directly; the selection above only marks on
        // screen what was copied.
        QApplication::clipboard()->setText(tab->output->toPlainText());
    }
}

// ---- Keys ------------------------------------------------------------------------------------

bool TSqlTabs::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on each tab's editor. Returning true keeps the key from the editor; other events
    // and keys go on to it.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & kShiftCtrlAlt;
    if (event->type() == QEvent::KeyPress) {
        // Repeats are left out so that holding the key down does not start one run after another.
        // F9 with Shift does not match here and passes through; its run starts on the release
        // below.
        if (mods == Qt::NoModifier && !key->isAutoRepeat()) {
            if (key->key() == Qt::Key_F9) {
                ExecuteStatement(false);
                return true;
            }
            if (key->key() == Qt::Key_F5) {
                RunScript();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    // Key up: Shift+F9 runs the statement at the caret when F9 comes up with Shift still held.
    if (key->key() == Qt::Key_F9 && mods == Qt::ShiftModifier && !key->isAutoRepeat()) {
        ExecuteStatement(true);
        return true;
    }
    // Done on the release because a filter sees the press before the editor does, when the caret
    // has not moved yet.
    if (isNavigationKey(key->key()))
        if (TSqlTab* tab = CurrentTab())
            updateCaretStatus(tab);
    if (key->key() == Qt::Key_F4 && !key->isAutoRepeat())
        if (TSqlTab* tab = CurrentTab())
            emit openObjectAtCaret(tab);
    return QObject::eventFilter(watched, event);
}

// ---- Running -------------------------------------------------------------------------------

void TSqlTabs::warn(const QString& text, QWidget* parent)
{
    prompts().warning(text, parent ? parent : m_window);
}

QString TSqlTabs::nextCursorName(const TSqlTab* tab)
{
    // Cursors of several tabs can be open on the one connection, where a name may be in use only
    // once; the tab's number keeps their names apart.
    return TResultCursor::UniqueName(QStringLiteral("korvalde_rows_%1").arg(tab->number()));
}

void TSqlTabs::ExecuteStatement(bool atCaret)
{
    PendingCommand = Cmd::None;
    TSqlTab* tab = CurrentTab();
    // Handlers can run while a statement is waiting, so another F9 may arrive during a run; it is
    // dropped, not queued.
    if (!tab || m_running)
        return;
    QString caretText;
    if (atCaret) {
        int line = 0;
        int index = 0;
        tab->editor->getCursorPosition(&line, &index);
        // The statement is looked up by the caret's line alone, counted from 0; the column plays
        // no part.
        caretText = GetStatementAtCaret(tab->editor->text(), line, EditorOptions.Delimiter);
    }
    const QString text = ChooseStatementText(atCaret, caretText, tab->editor->selectedText(), tab->editor->text());
    if (text.trimmed().isEmpty())
        return;
    const TStatementKind kind = GetStatementKind(text, ActiveSchema);
    // A row in edit is written before its rows go (a failed write keeps them and the run waits).
    if (tab->gridEditor && !tab->gridEditor->PostPending())
        return;

    // Marks are parameters only where the kind takes values (queries, data changes and
    // statements no rule knows); in DDL they are sent as written.
    QList<TQueryParameter> parameters;
    // Relies on the order of the enumeration: kinds up to and including Insert are asked for
    // values. Where a new kind is put in that list decides whether its marks become parameters.
    if (kind <= TStatementKind::Insert)
        parameters = QueryParameters(text);
    // Set before the parameter dialog opens, so that no other run can start while the user is
    // typing values. Each return from here on has to clear it first.
    m_running = true;
    // The old rows go before the values are asked for, so cancelling the dialog leaves the tab
    // without them.
    tab->CloseResult();
    // The row status of the rows just closed would describe nothing on screen.
    emit statusText(0, QString());
    PgParams values;
    if (!parameters.isEmpty()) {
        if (!AskParameterValues(parameters, m_window)) {
            m_running = false;
            return; // Cancel cancels the run
        }
        // An error here ends the run before anything has been sent to the server.
        try {
            values = ParameterValues(parameters);
        } catch (const PgError& e) {
            m_running = false;
            warn(e.text());
            return;
        }
    }
    // StartRun supplies the row limit for the first read; growRows later reads on from there
    // through the same rowStatus.
    TStatementRunner::Outcome outcome =
        m_runner.Execute(text, kind, values, tab->rowStatus.StartRun(), nextCursorName(tab));
    m_running = false;
    if (outcome.status != TStatementRunner::Outcome::Done) {
        warn(outcome.warning);
        return;
    }
    if (outcome.rows) {
        // Only a query is read again by the navigator's refresh: other statements that
        // answered with rows may have changed data on the way.
        tab->AttachResult(std::move(outcome.rows), kind == TStatementKind::Select ? text : QString(), values);
        if (kind == TStatementKind::Select)
            emit statusText(3, FormatFetchTime(outcome.fetchMs));
    }
    ShowStatementResult(tab, outcome);
    // Planning goes through the connection, so it is left until the rows are already on screen.
    // Statements without rows have nothing to plan.
    if (tab->resultQuery->isOpen())
        planEdits(tab);
}

void TSqlTabs::ShowStatementResult(TSqlTab* tab, TStatementRunner::Outcome& outcome)
{
    if (tab->resultQuery->isOpen()) {
        // With open rows this is the number read so far, not the total of the query; without rows
        // the other branch takes the number of rows the statement affected.
        tab->rowStatus.setRowCount(tab->dataSource->rowCount());
        tab->ShowGridPage();
        ShowRowStatus(tab);
    } else {
        tab->rowStatus.setRowCount(outcome.affected);
        tab->dataSource->setCursor(nullptr);
        tab->ShowOutputPage();
    }
    if (!outcome.message.isEmpty()) {
        // A message takes precedence: even when rows were attached, the row status just sent is
        // cleared and the Output page ends up in front of the grid.
        emit statusText(0, QString());
        tab->AppendOutput(outcome.message);
        tab->ShowOutputPage();
    }
}

void TSqlTabs::ShowRowStatus(TSqlTab* tab)
{
    TResultCursor* rows = tab->resultQuery->rows.get();
    // Update is handed the cursor and can fail with a server error, so it is not called while the
    // connection is busy. Grid signals that arrive during a read end here.
    if (!rows || m_runner.connection().isBusy())
        return;
    try {
        const QString text = tab->rowStatus.Update(tab->currentRecord(), *rows);
        emit statusText(0, text);
    } catch (const PgError& e) {
        warn(e.text());
    }
}

void TSqlTabs::growRows(TSqlTab* tab)
{
    TResultCursor* rows = tab->resultQuery->rows.get();
    // Scrolling can ask for more while a step is still being read; such a request is dropped, and
    // the grid can ask again later.
    if (!rows || rows->exhausted() || m_runner.connection().isBusy())
        return;
    try {
        // Reads one further step. The cursor announces the new rows through rowsRead and the model
        // inserts them, so nothing is handed to the grid here.
        tab->rowStatus.Grow(*rows);
        tab->rowStatus.setRowCount(rows->recordCount());
    } catch (const PgError& e) {
        // After a failure the rows read earlier stay, and the status below is still brought up to
        // date for them.
        warn(e.text());
    }
    if (tab == CurrentTab())
        ShowRowStatus(tab);
}

void TSqlTabs::readAllRows(TSqlTab* tab)
{
    if (!tab->resultQuery->rows || m_running || m_runner.connection().isBusy())
        return;
    readRest(tab);
    // Also done when the read was cancelled or failed: the grid then goes to the last of the rows
    // it did get.
    tab->setCurrentRow(tab->dataSource->rowCount() - 1);
}

bool TSqlTabs::readRest(TSqlTab* tab)
{
    // Gives true only when the cursor has no more rows, at once if it was already read to its end.
    // Callers that need the whole result stop on false; the failure has been shown by then.
    TResultCursor* rows = tab->resultQuery->rows.get();
    if (!rows || m_running || m_runner.connection().isBusy())
        return false;
    m_running = true;
    QString failure;
    const qint64 before = rows->recordCount();
    {
        // The inner block closes the wait window and lifts the signal block before rowsRead is
        // emitted below. Emitted inside it, the signal would not reach the model.
        TLongRead read(m_runner.connection());
        // The grid takes the rows in one insertion at the end instead of one per step.
        const QSignalBlocker quiet(rows);
        try {
            // fetchTo takes a total, not a number of rows to add: with 500 rows read and a chunk
            // of 100 the next call asks for 600. Cancel is looked at between two chunks, so the
            // chunk in progress is still finished.
            while (!rows->exhausted() && read.GoOn())
                rows->fetchTo(rows->recordCount() + TResultCursor::kChunk);
        } catch (const PgError& e) {
            failure = e.text();
        }
    }
    // Makes up for the signals held back. Starting from 200 rows and ending at 950, the model gets
    // both totals and inserts rows 200 to 949. Rows read before a cancel or an error are shown as
    // well.
    if (rows->recordCount() > before)
        emit rows->rowsRead(before, rows->recordCount());
    m_running = false;
    if (!failure.isEmpty())
        warn(failure);
    return failure.isEmpty() && rows->exhausted();
}

bool TSqlTabs::ReadRestOfResult()
{
    TSqlTab* tab = CurrentTab();
    return tab && readRest(tab);
}

void TSqlTabs::planEdits(TSqlTab* tab)
{
    TResultModel* model = tab->dataSource;
    if (!model->cursor())
        return;
    TGridEditPlan plan;
    try {
        plan = PlanGridEdits(model->columnOrigins(), m_runner.connection());
    } catch (const PgError& e) {
        // A fresh plan replaces whatever was there when the error came, with the error as its
        // reason. The rows stay on display.
        plan = TGridEditPlan();
        plan.reason = e.message;
    }
    // Why it cannot be written shows when the user tries to; the row status keeps its panel.
    model->setEditPlan(plan);
}

void TSqlTabs::onCommitDataGrid()
{
    TSqlTab* tab = CurrentTab();
    if (!tab || m_running)
        return;
    // The row in edit is written first, or the commit would leave it out. When writing fails
    // nothing is committed, and when the commit fails the rows are not read again.
    if (!tab->gridEditor->PostPending())
        return;
    try {
        m_runner.Commit();
    } catch (const PgError& e) {
        warn(e.text());
        return;
    }
    refreshResult(tab);
}

void TSqlTabs::onRollbackDataGrid()
{
    TSqlTab* tab = CurrentTab();
    if (!tab || m_running)
        return;
    // The row in edit is dropped rather than written. Unlike a failed commit, a failed rollback is
    // still followed by a refresh, so the grid shows what the server returns now.
    tab->gridEditor->CancelPending();
    try {
        m_runner.Rollback();
    } catch (const PgError& e) {
        warn(e.text());
    }
    refreshResult(tab);
}

void TSqlTabs::SortResultGrid(const QString& fieldName, const QString& order, int column)
{
    TSqlTab* tab = CurrentTab();
    if (!tab || !tab->dataSource->cursor() || !tab->gridEditor->PostPending())
        return;
    TResultModel* model = tab->dataSource;
    if (fieldName.trimmed().isEmpty()) {
        // A blank field name is passed on as column -1 and needs no further rows.
        tab->KeepColumnWidths([model] { model->Sort(-1, false); });
    } else {
        // Names can repeat in a result, as in "select a.id, b.id", and a name alone cannot tell
        // the two apart. The column number is kept when that column carries the name; the lookup
        // by name serves only when it does not.
        if (column < 0 || model->columnName(column) != fieldName)
            column = model->columnIndex(fieldName);
        if (column < 0)
            return;
        // Sorting only the rows read would put rows not read yet nowhere.
        if (!readRest(tab))
            return;
        // Any order text other than this one sorts ascending.
        const bool descending = order == QLatin1String("stDescending");
        tab->KeepColumnWidths([model, column, descending] { model->Sort(column, descending); });
    }
    tab->setCurrentRow(0);
}

QString TSqlTabs::ResultFilterText() const
{
    TSqlTab* tab = CurrentTab();
    return tab ? tab->resultFilter : QString();
}

QString TSqlTabs::ApplyResultFilter(const QString& expression)
{
    TSqlTab* tab = CurrentTab();
    // An empty answer means that there is nothing to report: the filter was set or removed, there
    // were no rows, or a pending row could not be written. Any other text is the reason the
    // expression was refused.
    if (!tab || !tab->dataSource->cursor())
        return {};
    if (!tab->gridEditor->PostPending())
        return {};
    TResultModel* model = tab->dataSource;
    if (expression.trimmed().isEmpty()) {
        // A blank expression takes the filter off without going through the parser.
        tab->KeepColumnWidths([model] { model->setFilter(nullptr); });
        tab->resultFilter = expression;
        tab->setCurrentRow(0);
        return {};
    }
    QList<TGridFilterColumn> columns;
    // The model's column number is used for the cursor too, so both must keep their columns in the
    // same order.
    for (int c = 0; c < model->columnCount(); ++c)
        columns << TGridFilterColumn{model->columnName(c), model->cursor()->columnType(c)};
    QString reason;
    std::shared_ptr<const TGridFilter> filter = TGridFilter::Parse(expression, columns, &reason);
    // The filter in force and its text stay as they were, since neither has been touched yet.
    if (!filter)
        return reason;
    // The lambda holds filter by reference, so KeepColumnWidths has to run it before returning and
    // may not keep it for later.
    tab->KeepColumnWidths([model, &filter] { model->setFilter(filter); });
    tab->resultFilter = expression;
    // Matches among the rows read show at once; scrolling on reads further.
    if (model->rowCount() == 0 && model->canFetchMore({}))
        growRows(tab);
    tab->setCurrentRow(0);
    return {};
}

void TSqlTabs::Filter1Click()
{
    TSqlTab* tab = CurrentTab();
    if (!tab || !tab->dataSource->cursor())
        return;
    auto* dialog = new TFfilterDataGrid(m_window);
    FfilterDataGrid = dialog;
    // The dialog gets the tab's present expression before exec, which returns only once the dialog
    // is closed.
    dialog->Init(this, tab->resultFilter);
    dialog->exec();
}

void TSqlTabs::dxdbgTitleButtonClick(int column)
{
    TSqlTab* tab = CurrentTab();
    if (!tab || column < 0 || column >= tab->dataSource->columnCount())
        return;
    auto* dialog = new TFsortField(m_window);
    FsortField = dialog;
    // The column's number goes along with its name, as SortResultGrid takes both.
    dialog->Init(tab->dataSource->columnName(column), this, column);
    dialog->exec();
}

void TSqlTabs::RecordCount1Click()
{
    TSqlTab* tab = CurrentTab();
    if (!tab || !tab->dataSource->cursor())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool whole = readRest(tab);
    // Restored before the outcome is looked at, so that the wait cursor stays neither on the
    // message nor after a cancelled read.
    QApplication::restoreOverrideCursor();
    if (!whole)
        return; // cancelled, or the failure was shown
    // Counted in the model and not in the cursor: the figure is the number of rows the grid shows.
    const qint64 n = tab->dataSource->rowCount();
    tab->rowStatus.setRowCount(n);
    ShowRowStatus(tab);
    prompts().informationTitled(QStringLiteral("Record Count"), QStringLiteral("Record Count: %1").arg(n), m_window);
}

void TSqlTabs::ExporttoExcel1Click()
{
    TSqlTab* tab = CurrentTab();
    if (!tab || !tab->dataSource->cursor() || !tab->gridEditor->PostPending())
        return;
    // The file is asked for before the remaining rows are read, so a cancelled dialog costs no
    // long read.
    const QString file = prompts().saveFileName(QStringLiteral("Export to Excel"), QStringLiteral("Excel files (*.xlsx)"),
                                                {}, QStringLiteral("xlsx"), m_window);
    if (file.isEmpty())
        return;
    // Every row in the grid's order and filter: the rows not read yet are read first.
    if (!readRest(tab))
        return;
    // The wait cursor covers only the writing of the file; the read before it has its own window
    // with a Cancel.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = ExportGridToXlsx(*tab->dataSource, file, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        warn(error);
        return;
    }
    OpenExportedFile(file);
}

void TSqlTabs::refreshResult(TSqlTab* tab)
{
    // An empty sql marks rows that must not be asked for again, so the navigator's refresh and the
    // one after a commit or rollback leave such rows alone.
    if (!tab->resultQuery->isOpen() || tab->resultQuery->sql.isEmpty() || m_running)
        return;
    // Copied before CloseResult, because both belong to the query object that is about to be
    // closed. The old values are used again, so the user is not asked for parameters.
    const QString sql = tab->resultQuery->sql;
    const PgParams params = tab->resultQuery->params;
    tab->CloseResult();
    emit statusText(0, QString());
    m_running = true;
    // The kind needs no new test: ExecuteStatement stores the text only for a Select.
    TStatementRunner::Outcome outcome =
        m_runner.Execute(sql, TStatementKind::Select, params, tab->rowStatus.StartRun(), nextCursorName(tab));
    m_running = false;
    if (outcome.status != TStatementRunner::Outcome::Done) {
        // The former rows were closed before the run, so a failed refresh leaves the tab without a
        // result.
        warn(outcome.warning);
        return;
    }
    tab->AttachResult(std::move(outcome.rows), sql, params);
    emit statusText(3, FormatFetchTime(outcome.fetchMs));
    planEdits(tab);
    ShowStatementResult(tab, outcome);
}

void TSqlTabs::RunScript()
{
    TSqlTab* tab = CurrentTab();
    if (!tab || m_running)
        return;
    m_running = true;
    // Takes the editor's whole text whatever is selected and asks for no parameter values. The
    // rows of an earlier query are not closed here.
    const TStatementRunner::ScriptOutcome outcome = m_runner.RunScript(tab->editor->text(), [tab] {
        tab->ShowOutputPage();
        tab->AppendOutput(QStringLiteral("script executed"));
    });
    m_running = false;
    if (outcome.failed) {
        warn(outcome.warning);
    } else if (outcome.executed == 0) {
        // Blanks and comments only: say so, rather than leave the user guessing what ran.
        tab->ShowOutputPage();
        tab->AppendOutput(QStringLiteral("no statement to run"));
    }
}

void TSqlTabs::CancelStatement()
{
    PgConnection& c = m_runner.connection();
    // The command has two meanings. While the connection is busy it stops the running statement,
    // whichever tab started it; when idle it closes the rows of the current tab.
    if (c.isBusy()) {
        // The statement stops on the server; its guard undoes it alone.
        c.cancel();
        return;
    }
    if (TSqlTab* tab = CurrentTab())
        tab->CloseResult();
}

void TSqlTabs::Commit()
{
    // Ends the transaction that all tabs of the window share. The grid's own Commit goes through
    // onCommitDataGrid, which also writes the row in edit and reads the rows again.
    try {
        m_runner.Commit();
    } catch (const PgError& e) {
        warn(e.text());
    }
}

void TSqlTabs::Rollback()
{
    // Undoes the work of every tab in the shared transaction, and leaves a row in edit and the
    // rows on display to onRollbackDataGrid.
    try {
        m_runner.Rollback();
    } catch (const PgError& e) {
        warn(e.text());
    }
}
