// The workspace's side of check-out, check-in, undo and history: the dialogs opened for the
// selected rows of a controlled list, the reload of the current page afterwards, and the
// reminder of the held objects when the window closes. Every dialog works on the window's
// code-control connection, never on zconexao.
#include "uNewSchema.h"

#include "uBrowserPage.h"
#include "codecontrol/uCheckIn.h"
#include "codecontrol/uCheckOut.h"
#include "codecontrol/uObjectChecked.h"
#include "codecontrol/uShowHistory.h"
#include "codecontrol/uUndoCheckOut.h"
#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "common/uParametros.h"
#include "sql/uCheckOutSql.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

// The list of a controlled kind word; false for any other word.
bool controlledKind(const QString& word, TBrowserKind* found = nullptr)
{
    for (TBrowserKind kind : {bkView, bkTrigger, bkTgFunction, bkFunction})
        if (BrowserPageDef(kind).kindWord == word) {
            // A caller that needs only the yes or no passes no pointer. On false, *found keeps the
            // value it had.
            if (found)
                *found = kind;
            return true;
        }
    return false;
}

} // namespace

// Fills the four openers and hangs them on the popup menu's items. SetCodeControlMenuState enables
// an item only while its opener is set, so the items stay off until this has run.
void TFnewSchema::wireCheckOut()
{
    CheckOutSelected = [this] { openCheckDialog(TCheckOperation::CheckOut, false); };
    CheckInSelected = [this] { openCheckDialog(TCheckOperation::CheckIn, false); };
    UndoCheckOutSelected = [this] { openCheckDialog(TCheckOperation::UndoCheckOut, false); };
    ShowObjectHistory = [this] { showObjectHistory(); };
    // The connection keeps its own copy of the function, so the openers must be set before the
    // calls below, and setting one anew later does not change what its menu item runs. An item the
    // menu does not have is skipped.
    const auto wire = [this](const char* name, const std::function<void()>& run) {
        if (QAction* item = pmProperties->findChild<QAction*>(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, [run] { run(); });
    };
    wire("CheckOut1", CheckOutSelected);
    wire("CheckIn1", CheckInSelected);
    wire("UndoCheckOut1", UndoCheckOutSelected);
    wire("ShowHistory1", ShowObjectHistory);
}

// Picks one of six dialogs from the operation and the number of selected rows, runs it modally and
// reloads the active page if it was accepted. With currentOnly the current object alone is taken,
// even when several rows are selected.
void TFnewSchema::openCheckDialog(TCheckOperation operation, bool currentOnly)
{
    TBrowserKind kind = bkView;
    if (!controlledKind(CurrentObject.kind, &kind) || CodeControlActive != 1)
        return;
    // The rows come from the page of the current object's kind, not from ActiveBrowserPage, so the
    // names always fit the kind word handed to Init.
    const TBrowserPage* page = m_pages[kind];
    const QList<int> selected = page->selectedRows();
    TFcheckDialog* dialog = nullptr;
    // Three selected rows give the multiple dialog with three names. One row or none falls to the
    // else branch, which works on CurrentObject and not on the selection.
    if (!currentOnly && selected.size() > 1) {
        QStringList names;
        for (int row : selected)
            names << page->rows().value(row, BrowserPageDef(kind).nameField);
        switch (operation) {
        case TCheckOperation::CheckOut: {
            auto* d = new TFcheckOutMultiple;
            d->Init(CurrentObject.kind, CheckOutUser, names, m_sourceCode);
            dialog = d;
            break;
        }
        case TCheckOperation::CheckIn: {
            auto* d = new TFcheckInMultiple;
            d->Init(CurrentObject.kind, CheckOutUser, names, m_sourceCode);
            dialog = d;
            break;
        }
        case TCheckOperation::UndoCheckOut: {
            auto* d = new TFundoCheckOutMultiple;
            d->Init(CurrentObject.kind, CheckOutUser, names, m_sourceCode);
            dialog = d;
            break;
        }
        }
    } else {
        if (CurrentObject.name.isEmpty())
            return;
        switch (operation) {
        case TCheckOperation::CheckOut: {
            auto* d = new TFcheckOut;
            d->Init(CurrentObject.kind, CurrentObject.name, CheckOutUser, m_sourceCode);
            dialog = d;
            break;
        }
        case TCheckOperation::CheckIn: {
            auto* d = new TFcheckIn;
            d->Init(CurrentObject.kind, CurrentObject.name, CheckOutUser, m_sourceCode);
            dialog = d;
            break;
        }
        case TCheckOperation::UndoCheckOut: {
            auto* d = new TFundoCheckOut;
            d->Init(CurrentObject.kind, CurrentObject.name, CheckOutUser, m_sourceCode);
            dialog = d;
            break;
        }
        }
    }
    if (!dialog)
        return;
    // exec() runs its own event loop, in which this window may be destroyed. The guarded pointer
    // is then null, and no member is touched after the dialog.
    const QPointer<TFnewSchema> self(this);
    if (dialog->exec() == QDialog::Accepted && self)
        RefreshWorkspacePage();
}

// Reloads the page that is active now, whatever kind the dialog worked on. A page of another kind,
// or no browser page at all, is left alone.
void TFnewSchema::RefreshWorkspacePage()
{
    auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage);
    if (!page)
        return;
    switch (page->kind()) {
    case bkView: LoadViews(); break;
    case bkTrigger: LoadTriggers(); break;
    case bkTgFunction: LoadTriggerFunctions(); break;
    case bkFunction: LoadFunctions(); break;
    default: break;
    }
}

void TFnewSchema::showObjectHistory()
{
    // CodeControlActive is not asked here, unlike in openCheckDialog: SetCodeControlMenuState
    // takes it into account when it enables ShowHistory1.
    if (!controlledKind(CurrentObject.kind) || CurrentObject.name.isEmpty())
        return;
    auto* dialog = new TFshowHistory;
    dialog->Init(CurrentObject.kind, CurrentObject.name, CurrentObject.checkedUser, CurrentObject.mark, m_sourceCode);
    dialog->exec();
}

// Returns nothing, so it can delay the close while its window is open but cannot refuse it. The
// count is read first, and the window is made only when at least one object is held.
void TFnewSchema::FormCloseQuery()
{
    if (CodeControlActive != 1)
        return;
    int held = 0;
    try {
        held = ObjectsCheckedCount(m_sourceCode.zConSC(), SchemaName, CheckOutUser);
    } catch (const PgError& e) {
        // A reminder only: the close goes on.
        prompts().warning(e.text(), this);
        return;
    }
    if (held <= 0)
        return;
    auto* window = new TFobjectChecked;
    // When Init returns false the window is never shown, so it is deleted here.
    if (window->Init(m_sourceCode, SchemaName, this, CheckOutUser))
        window->exec();
    else
        delete window;
}
