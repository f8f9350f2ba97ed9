// The workspace's own statements on the objects of its lists: drop, enable and disable
// triggers, reindex, truncate. The statements come from uObjectStatements; each action asks,
// passes the code-control gate where the kind is controlled, hands the list to the apply
// dialog and reloads the page.
#include "uNewSchema.h"

#include "uBrowserPage.h"

#include "editors/uChangingMetadata.h"
#include "platform/ui/Prompts.h"
#include "sql/uObjectStatements.h"

#include <QAction>
#include <QMenu>

namespace {

// The kinds whose rows must pass the code-control gate. suspendReload has a reload flag for these
// same four, so a kind added here needs one there too.
bool controlled(TBrowserKind kind)
{
    return kind == bkView || kind == bkTrigger || kind == bkTgFunction || kind == bkFunction;
}

} // namespace

// Connects menu items and page buttons to the action methods. The properties menu and all the
// pages in m_pages must exist before this runs, as both are used without a null check.
void TFnewSchema::wireObjectActions()
{
    auto wire = [this](const QString& caption, std::function<void()> run) {
        // Items are found by the object name derived from their caption. A caption without an item
        // in the menu is skipped silently.
        if (QAction* item = pmProperties->findChild<QAction*>(PropertiesItemName(caption))) {
            item->setEnabled(true);
            connect(item, &QAction::triggered, this, std::move(run));
        }
    };
    auto button = [this](QAction* action, std::function<void()> run) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    for (int k = 0; k < BrowserKindCount; ++k) {
        const TBrowserKind kind = TBrowserKind(k);
        TBrowserPage* page = m_pages[k];
        const TBrowserPageDef& def = page->def();
        for (const QString& caption : def.menuItems) {
            if (!caption.startsWith(QLatin1String("Drop ")))
                continue;
            // The caption alone carries the variant: one that starts with "Drop " and ends with "
            // Cascade" drops with cascade, without that ending it is a plain drop. Rewording a
            // menu caption therefore changes or disconnects its action.
            const bool cascade = caption.endsWith(QLatin1String(" Cascade"));
            // Kind and cascade are captured by value, because the action runs long after this loop
            // has ended.
            wire(caption, [this, kind, cascade] { DropObjects(kind, cascade); });
        }
        // The buttons run what the items run, on the same rows: the action itself decides what
        // no row or several rows mean (nothing, a warning, the several-objects variant), so the
        // buttons stay enabled whatever is selected.
        if (QAction* a = page->toolAction(def.button(TBrowserButton::Drop)))
            button(a, [this, kind] { DropObjects(kind, false); });
        // A delete request from the page itself takes the same path as the Drop button, without
        // cascade.
        connect(page, &TBrowserPage::deleteRequested, this, [this, kind] { DropObjects(kind, false); });
        if (QAction* a = page->toolAction(def.button(TBrowserButton::Reindex)))
            button(a, [this, kind] { ReindexObject(kind); });
    }
    // One pass for enabling and one for disabling; the flag picks the caption, the button and the
    // argument of the action.
    for (bool enable : {true, false}) {
        wire(enable ? QStringLiteral("Enable Trigger") : QStringLiteral("Disable Trigger"),
             [this, enable] { SetTriggersEnabled(enable); });
        TBrowserPage* page = m_pages[bkTrigger];
        if (QAction* a = page->toolAction(page->def().button(enable ? TBrowserButton::Enable : TBrowserButton::Disable)))
            button(a, [this, enable] { SetTriggersEnabled(enable); });
    }
    wire(QStringLiteral("Reindex"), [this] {
        // The Reindex item is shared by the pages, so the kind is taken from the active page at
        // the time of the click. If that is not a browser page, nothing happens.
        if (auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage))
            ReindexObject(page->kind());
    });
    wire(QStringLiteral("Truncate Table"), [this] { TruncateTable(); });
}

// Copies what the statement builders need out of one list row. The result is a value of its own,
// so it stays usable after the list has been reloaded.
TObjectRow TFnewSchema::objectRow(TBrowserKind kind, int row) const
{
    const TBrowserPageDef& def = BrowserPageDef(kind);
    const TBrowserRows& rows = m_pages[kind]->rows();
    TObjectRow r;
    r.name = rows.value(row, def.nameField);
    // The rule list names its table column differently from the other lists.
    r.table = rows.value(row, kind == bkRule ? QStringLiteral("tablename") : QStringLiteral("table_name"));
    r.identityArguments = rows.value(row, QStringLiteral("identity_arguments"));
    // PostgreSQL marks procedures with "p" in prokind; they need other statements than functions
    // do.
    r.procedure = rows.value(row, QStringLiteral("prokind")) == QLatin1String("p");
    // This flag and the next are tied to their kind, so a column of the same name in another list
    // cannot set them.
    r.temporary = kind == bkTable && rows.value(row, QStringLiteral("tmp")) == QLatin1String("S");
    r.constraintIndex = kind == bkIndex && rows.value(row, QStringLiteral("is_unique")) == QLatin1String("S");
    return r;
}

// Gathers the window's settings for the statement builders. The several flag is not set here;
// DropObjects sets it from the size of the selection.
TStatementContext TFnewSchema::statementContext(bool cascade) const
{
    TStatementContext c;
    c.schema = SchemaName;
    c.backupSchema = BackupSchemaName;
    c.codeControl = CodeControlActive == 1;
    c.cascade = cascade;
    return c;
}

// True when the row may be changed. Kinds outside code control pass at once and leave
// CurrentObject alone; for the others CurrentObject is overwritten with this row, and after a walk
// over several rows it still describes the last one checked.
bool TFnewSchema::passRowGate(TBrowserKind kind, int row)
{
    if (!controlled(kind))
        return true;
    // The gate reads the current object: the row walked, without moving the list under it.
    const TBrowserRows& rows = m_pages[kind]->rows();
    CurrentObject.name = rows.value(row, BrowserPageDef(kind).nameField);
    CurrentObject.kind = BrowserPageDef(kind).kindWord;
    CurrentObject.mark = rows.value(row, QStringLiteral("state_sc"));
    CurrentObject.checkedUser = rows.value(row, QStringLiteral("checked_user_sc"));
    return PassGate(TGateVariant::Action);
}

// Sets the reload flag of a controlled kind outright, without counting or remembering the earlier
// state. Calls must therefore not be nested: the first call with false allows reloading again.
// Other kinds never reach the gate and need no flag.
void TFnewSchema::suspendReload(TBrowserKind kind, bool suspended)
{
    switch (kind) {
    case bkView: ReloadViewsAllowed = !suspended; break;
    case bkTrigger: ReloadTriggersAllowed = !suspended; break;
    case bkTgFunction: ReloadTriggerFunctionsAllowed = !suspended; break;
    case bkFunction: ReloadFunctionsAllowed = !suspended; break;
    default: break;
    }
}

// Hands over m_statementList as it stands, so the caller must have filled it for this action
// first. With runAlone the statements are meant to run outside a transaction block.
bool TFnewSchema::ApplyStatements(int changeKind, bool runAlone)
{
    return ShowChangingMetadata(this, nullptr, m_zconexao, m_statementList, changeKind, runAlone);
}

// A single row is gated first and then confirmed by name. Several rows are confirmed once for all
// of them and then gated one by one, so a refused row drops out while the others go on.
void TFnewSchema::DropObjects(TBrowserKind kind, bool cascade)
{
    TBrowserPage* page = m_pages[kind];
    const QList<int> selected = page->selectedRows();
    if (selected.isEmpty() || !m_zconexao.isOpen())
        return;
    TStatementContext context = statementContext(cascade);
    context.several = selected.size() > 1;
    if (selected.size() == 1) {
        const int row = selected.first();
        // Read before the gate, because a check-out there can reload the list, after which the row
        // number might point to another object.
        const TObjectRow object = objectRow(kind, row);
        if (!passRowGate(kind, row))
            return;
        if (prompts().question(DropQuestion(kind, object.name), this, Prompts::No) != Prompts::Yes)
            return;
        m_statementList = DropStatements(kind, object, context);
    } else {
        if (prompts().question(DropSelectedQuestion(kind), this, Prompts::No) != Prompts::Yes)
            return;
        m_statementList.clear();
        // A check-out by the gate inside the walk must not reload the list under it.
        suspendReload(kind, true);
        // A row contributes its statements only after passing the gate. With rows 2, 5 and 7
        // selected and 5 refused, the list holds the statements for 2 and 7, in that order.
        for (int row : selected)
            if (passRowGate(kind, row))
                m_statementList << DropStatements(kind, objectRow(kind, row), context);
        suspendReload(kind, false);
    }
    ApplyStatements(EditorKind(kind).changeKind);
    // Runs whatever the apply dialog returned, so the page is read again even after a cancelled or
    // failed drop.
    reloadPage(kind);
}

// Works on the selection when it has more than one row, otherwise on the current row. Unlike
// DropObjects, the single case asks its question before the gate, so declining it never starts a
// check-out.
void TFnewSchema::SetTriggersEnabled(bool enable)
{
    TBrowserPage* page = m_pages[bkTrigger];
    const QList<int> selected = page->selectedRows();
    const TStatementContext context = statementContext(false);
    if (selected.size() > 1) {
        if (prompts().question(TriggerStateSelectedQuestion(enable), this, Prompts::No) != Prompts::Yes)
            return;
        m_statementList.clear();
        suspendReload(bkTrigger, true);
        for (int row : selected)
            if (passRowGate(bkTrigger, row))
                m_statementList << TriggerStateStatements(objectRow(bkTrigger, row), enable, context);
        suspendReload(bkTrigger, false);
    } else {
        const int row = page->currentRow();
        // Without a current row the object stays empty, and the name test below turns that into a
        // warning.
        const TObjectRow object = row >= 0 ? objectRow(bkTrigger, row) : TObjectRow{};
        if (object.name.trimmed().isEmpty()) {
            prompts().warning(TriggerStateWarning(enable), this);
            return;
        }
        if (prompts().question(TriggerStateQuestion(enable, object.name), this, Prompts::No) != Prompts::Yes)
            return;
        if (!passRowGate(bkTrigger, row))
            return;
        m_statementList = TriggerStateStatements(object, enable, context);
    }
    ApplyStatements(EditorKind(bkTrigger).changeKind);
    reloadPage(bkTrigger);
}

void TFnewSchema::ReindexObject(TBrowserKind kind)
{
    // The shared menu item can pass the kind of whatever page is active, so the kinds that cannot
    // be reindexed are turned away here.
    if (kind != bkTable && kind != bkPrimaryKey && kind != bkIndex)
        return;
    const int row = m_pages[kind]->currentRow();
    const TObjectRow object = row >= 0 ? objectRow(kind, row) : TObjectRow{};
    // Emptied before the checks, so statements left from an earlier action cannot be applied
    // together with the new one.
    m_statementList.clear();
    if (object.name.trimmed().isEmpty())
        return;
    if (prompts().question(ReindexQuestion(kind, object.name), this) != Prompts::Yes)
        return;
    const TStatementContext context = statementContext(false);
    // From PostgreSQL 14 the REINDEX of a partitioned table or index runs only outside a
    // transaction block.
    bool alone = false;
    // On version 13 the query is skipped and alone stays false. On 14 or later a first value of
    // "t" makes it true, while "f" or an empty result leaves it false.
    if (m_zconexao.serverMajorVersion() >= 14) {
        try {
            const PgResult r = m_zconexao.query(PartitionedRelationSql(),
                                                {{QStringLiteral("asobject"), QualifiedRelation(object, context)}});
            alone = r.rowCount() > 0 && r.value(0, 0) == QLatin1String("t");
        } catch (const PgError& e) {
            // Without an answer it is unknown how the statement has to run, so the action ends
            // here and nothing is applied.
            prompts().warning(e.text(), this);
            return;
        }
    }
    m_statementList << ReindexStatement(kind, object, context);
    // Change kind 0 is passed instead of the page's own, and the page is not reloaded, since a
    // reindex leaves the listed objects in place.
    ApplyStatements(0, alone);
}

// Acts on the current row of the table page only, even when several rows are selected. The table
// itself remains, so the list needs no reload afterwards.
void TFnewSchema::TruncateTable()
{
    const int row = m_pages[bkTable]->currentRow();
    const TObjectRow object = row >= 0 ? objectRow(bkTable, row) : TObjectRow{};
    if (object.name.trimmed().isEmpty())
        return;
    if (prompts().question(TruncateQuestion(object.name), this, Prompts::No) != Prompts::Yes)
        return;
    m_statementList = {TruncateStatement(object, statementContext(false))};
    ApplyStatements(EditorKind(bkTable).changeKind);
}
