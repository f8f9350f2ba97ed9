// The workspace's side of code control: turning it on and off for the window's schema, the
// synchronisation at connect and before the controlled lists reload, the list texts with the
// code-control state, and the code-control items of the lists' popup menu.
//
// All of it runs on the window's own code-control connection (dmSourceCode), so the user's
// pending work on zconexao is never committed or lost by it; only the lists read on zconexao.
#include "uNewSchema.h"

#include "uBrowserPage.h"
#include "codecontrol/uConfCodeControl.h"
#include "platform/ui/Prompts.h"
#include "common/uParametros.h"
#include "sql/uFuncoes.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace {

bool controlledList(TBrowserKind kind)
{
    return kind == bkView || kind == bkTrigger || kind == bkTgFunction || kind == bkFunction;
}

// The progress window and the hourglass for as long as a code-control sequence runs; both go
// when it ends, also by an exception.
class TProgress
{
public:
    explicit TProgress(bool show)
    {
        if (show) {
            m_window = new TFconfCodeControl;
            m_window->show();
        }
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TProgress()
    {
        QGuiApplication::restoreOverrideCursor();
        if (m_window)
            m_window->close();
    }
    TCodeControlStep step()
    {
        return [window = m_window](int n) {
            if (window)
                window->ShowStep(n);
        };
    }

private:
    QPointer<TFconfCodeControl> m_window;
};

} // namespace

void TFnewSchema::buildCodeControl()
{
    pmSourceCodeConfig = new QMenu(this);
    pmSourceCodeConfig->setObjectName(QStringLiteral("pmSourceCodeConfig"));
    Enable1 = pmSourceCodeConfig->addAction(QStringLiteral("Enable"));
    Enable1->setObjectName(QStringLiteral("Enable1"));
    Disable1 = pmSourceCodeConfig->addAction(QStringLiteral("Disable"));
    Disable1->setObjectName(QStringLiteral("Disable1"));
    connect(Enable1, &QAction::triggered, this, &TFnewSchema::EnableCodeControl);
    connect(Disable1, &QAction::triggered, this, &TFnewSchema::DisableCodeControl);
    connect(pmSourceCodeConfig, &QMenu::aboutToShow, this, &TFnewSchema::pmSourceCodeConfigPopup);
    btnCodeControl->setEnabled(true);
    connect(btnCodeControl, &QPushButton::clicked, this, &TFnewSchema::btnCodeControlClick);

    // The gate's second look at an object, after the check-out was offered.
    ReadCurrentState = [this]() -> QPair<QString, QString> {
        try {
            return m_sourceCode.ReadObjectState(CurrentObject.kind, CurrentObject.name);
        } catch (const PgError& e) {
            prompts().warning(e.text(), this);
            return {};
        }
    };
    wireCheckOut();
}

void TFnewSchema::btnCodeControlClick()
{
    pmSourceCodeConfig->popup(QCursor::pos());
}

void TFnewSchema::pmSourceCodeConfigPopup()
{
    Enable1->setEnabled(CodeControlActive == 0);
    Disable1->setEnabled(CodeControlActive == 1);
}

void TFnewSchema::startCodeControlAtConnect()
{
    CodeControlActive = 0;
    try {
        CodeControlActive = ReadCodeControlState(m_zconexao, SchemaName).active() ? 1 : 0;
    } catch (const PgError&) {
        // A login that may not read the catalog this way works without code control.
    }
    if (CodeControlActive != 1)
        return;
    TProgress progress(true);
    progress.step()(1);
    UseCodeControlListSql();
    try {
        m_sourceCode.SyncAll(progress.step());
    } catch (const PgError& e) {
        // The lists still load; what the synchronisation could not do is said where the
        // window says its messages.
        setStatusPanel(0, e.text().section(QLatin1Char('\n'), 0, 0));
    }
}

void TFnewSchema::EnableCodeControl()
{
    if (!m_zconexao.isOpen() && !m_zconexao.wasLost())
        return;
    if (!CodeControlNameFits(SchemaName)) {
        prompts().warning(CodeControlNameTooLong, this);
        return;
    }
    QString failure;
    {
        TProgress progress(true);
        try {
            m_sourceCode.EnableCodeControl(m_zconexao.params().user, progress.step());
        } catch (const PgError& e) {
            failure = e.text();
        }
    }
    if (!failure.isEmpty()) {
        prompts().warning(failure, this);
        return;
    }
    UseCodeControlListSql();
    setStatusPanel(2, QStringLiteral("code control activated in ") + SchemaName + QLatin1Char('@') + DatabaseName);
    BackupSchemaName = CodeControlBackupSchema(SchemaName);
    for (TBrowserKind kind : {bkView, bkTrigger, bkTgFunction, bkFunction})
        reloadPage(kind);
    CodeControlActive = 1;
    codeControlItemsFromPage();
}

void TFnewSchema::DisableCodeControl()
{
    const QString backup = CodeControlBackupSchema(SchemaName);
    if (prompts().question(QStringLiteral("Disable code control in %1? Code control's own objects will be dropped: "
                                          "its copies of the views, functions, trigger functions, triggers and "
                                          "tables in the schema %2, that schema, and the tables "
                                          "xx_source_control and xx_source_control_hist of %1 with the state and "
                                          "history of every object. Nothing else is dropped: when anything else "
                                          "is in %2 or depends on a copy, nothing is.")
                               .arg(SchemaName, backup),
                           this, Prompts::No)
        != Prompts::Yes)
        return;
    // The window's own reads of the control tables hold them until its transaction ends: it
    // ends first, as the user says.
    if (m_zconexao.inTransaction()) {
        const Prompts::Answer answer =
            prompts().questionCancel(QStringLiteral("There is pending transaction, you want to end with commit?"), this);
        if (answer == Prompts::Cancel)
            return;
        try {
            if (answer == Prompts::Yes)
                m_zconexao.commit();
            else
                m_zconexao.rollback();
        } catch (const PgError& e) {
            prompts().warning(e.text(), this);
            return;
        }
    }
    QString failure;
    {
        TProgress progress(true);
        try {
            m_sourceCode.DisableCodeControl(progress.step());
        } catch (const PgError& e) {
            failure = e.text();
        }
    }
    if (!failure.isEmpty()) {
        prompts().warning(failure, this);
        return;
    }
    leaveCodeControl();
}

void TFnewSchema::leaveCodeControl()
{
    UsePlainListSql();
    setStatusPanel(2, QString());
    for (TBrowserKind kind : {bkView, bkTrigger, bkTgFunction, bkFunction})
        if (m_pageLoaded[kind])
            reloadPage(kind);
    codeControlItemsFromPage();
}

void TFnewSchema::UseCodeControlListSql()
{
    m_listSql[bkView] = BuildCCViewListSql(SchemaName);
    m_listSql[bkTrigger] = BuildCCTriggerListSql9(SchemaName);
    m_listSql[bkTgFunction] = BuildCCTriggerFuncListSql(SchemaName);
    m_listSql[bkFunction] = BuildCCFunctionListSql(SchemaName);
    for (TBrowserKind kind : {bkView, bkTrigger, bkTgFunction, bkFunction})
        m_pageLoaded[kind] = false;
}

void TFnewSchema::UsePlainListSql()
{
    CodeControlActive = 0;
    for (TBrowserKind kind : {bkView, bkTrigger, bkTgFunction, bkFunction}) {
        m_listSql[kind] = BrowserListSql(kind);
        m_pageLoaded[kind] = false;
    }
    auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage);
    if (page && controlledList(page->kind()) && reloadPage(page->kind()))
        m_pageLoaded[page->kind()] = true;
}

bool TFnewSchema::syncBeforeReload(TBrowserKind kind)
{
    if (CodeControlActive != 1)
        return false;
    int kinds = 0;
    switch (kind) {
    case bkView: kinds = ccViews; break;
    case bkTrigger:
    case bkTable: kinds = ccTriggers; break;
    case bkTgFunction: kinds = ccTriggerFunctions; break;
    case bkFunction: kinds = ccFunctions; break;
    default: return false;
    }
    try {
        return !m_sourceCode.Sync(kinds).isEmpty();
    } catch (const PgError& e) {
        setStatusPanel(0, e.text().section(QLatin1Char('\n'), 0, 0));
        // Turned off elsewhere (another window, by hand): this window follows.
        bool gone = false;
        try {
            gone = !m_sourceCode.State().active();
        } catch (const PgError&) {
        }
        if (gone) {
            CodeControlActive = 0;
            for (TBrowserKind k : {bkView, bkTrigger, bkTgFunction, bkFunction})
                m_listSql[k] = BrowserListSql(k);
            setStatusPanel(2, QString());
        }
        return gone;
    }
}

void TFnewSchema::SetCodeControlMenuState(const QString& mark, const QString& checkedUser)
{
    const TCodeControlMenuState s = CodeControlMenuState(mark, checkedUser, CheckOutUser);
    if (!s.known)
        return;
    const auto set = [this](const char* name, bool on, const std::function<void()>& opener) {
        if (QAction* item = pmProperties->findChild<QAction*>(QString::fromLatin1(name)))
            item->setEnabled(on && bool(opener));
    };
    set("CheckOut1", s.checkOut, CheckOutSelected);
    set("CheckIn1", s.checkIn, CheckInSelected);
    set("UndoCheckOut1", s.undoCheckOut, UndoCheckOutSelected);
    set("ShowHistory1", s.showHistory && CodeControlActive == 1, ShowObjectHistory);
}

void TFnewSchema::codeControlItemsFromPage()
{
    auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage);
    QString mark = QStringLiteral("N");
    QString user;
    if (page && controlledList(page->kind()) && page->currentRow() >= 0) {
        mark = page->rows().value(page->currentRow(), QStringLiteral("state_sc"));
        user = page->rows().value(page->currentRow(), QStringLiteral("checked_user_sc"));
        // A mark of no meaning: the three items go off all the same.
        if (!CodeControlMenuState(mark, user, CheckOutUser).known)
            mark = QStringLiteral("N");
    }
    SetCodeControlMenuState(mark, user);
}
