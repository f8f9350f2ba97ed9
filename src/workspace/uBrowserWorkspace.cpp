// The workspace window's browser pages: building them, loading each list on its first showing
// and on every reload, the filter of the eleven filterable lists, the selection that names the
// current object, and the popup menu of the lists.
#include "uNewSchema.h"

#include "uBrowserPage.h"
#include "uFilter.h"
#include "sql/uFilterSql.h"
#include "uSqlTabs.h"

#include "platform/ui/Prompts.h"
#include "common/uFuncoesEditor.h"
#include "common/uParametros.h"

#include <QAction>
#include <QPointer>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

namespace {

// Roles and Users keep quiet about a failing list (a login that may not read it): the page's
// New, Edit and Drop are taken away instead.
bool failsQuietly(TBrowserKind kind)
{
    return kind == bkRole || kind == bkUser;
}

} // namespace

void TFnewSchema::buildBrowser()
{
    pcBrowser = new QTabWidget;
    pcBrowser->setObjectName(QStringLiteral("pcBrowser"));
    pcBrowser->setTabPosition(QTabWidget::North);
    pcBrowser->setUsesScrollButtons(true);
    buildPropertiesMenu();
    for (int k = 0; k < BrowserKindCount; ++k) {
        const TBrowserKind kind = TBrowserKind(k);
        auto* page = new TBrowserPage(BrowserPageDef(kind), QString::fromLatin1(BrowserSheets[k].name), pmProperties);
        m_pages[k] = page;
        m_sheets[k] = page;
        pcBrowser->addTab(page, QString::fromLatin1(BrowserSheets[k].caption));
        connect(page, &TBrowserPage::refreshRequested, this, [this, kind] { reloadPage(kind); });
        connect(page, &TBrowserPage::currentRowChanged, this, [this, kind](int row) { browserRowChanged(kind, row); });
        if (page->def().hasFilter())
            connect(page, &TBrowserPage::filterRequested, this,
                    [this, kind] { OpenFilter(BrowserPageDef(kind).filterWord); });
    }
    connect(pcBrowser, &QTabWidget::currentChanged, this, [this] { pcBrowserChange(); });
    KeepListQueries();
}

void TFnewSchema::buildPropertiesMenu()
{
    pmProperties = new QMenu(this);
    pmProperties->setObjectName(QStringLiteral("pmProperties"));
    pmProperties->setSeparatorsCollapsible(true);
    for (const QString& caption : PropertiesMenuLayout()) {
        if (caption == QLatin1String("-")) {
            pmProperties->addSeparator();
            continue;
        }
        QAction* item = pmProperties->addAction(caption);
        item->setObjectName(PropertiesItemName(caption));
        // Editors, object statements, Load in Editor and code control are not part of the
        // workbench yet: their items are shown disabled rather than do nothing.
        item->setEnabled(false);
    }
    connect(pmProperties, &QMenu::aboutToShow, this, &TFnewSchema::pmPropertiesPopup);
}

void TFnewSchema::KeepListQueries()
{
    for (int k = 0; k < BrowserKindCount; ++k)
        m_listSql[k] = BrowserListSql(TBrowserKind(k));
    m_tempTableSql = BrowserTempTableListSql();
}

void TFnewSchema::pcBrowserChange()
{
    ActiveBrowserPage = pcBrowser->currentWidget();
    auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage);
    if (!page)
        return;
    const TBrowserKind kind = page->kind();
    if (!m_pageLoaded[kind] && reloadPage(kind))
        m_pageLoaded[kind] = true;
    EnableOpeners();
}

// ---- Reloads --------------------------------------------------------------------------------

bool TFnewSchema::reloadPage(TBrowserKind kind)
{
    const bool suspended = (kind == bkView && !ReloadViewsAllowed) || (kind == bkTrigger && !ReloadTriggersAllowed)
                           || (kind == bkTgFunction && !ReloadTriggerFunctionsAllowed)
                           || (kind == bkFunction && !ReloadFunctionsAllowed);
    if (suspended)
        return false;
    // New objects are enrolled as they are listed. A controlled list that no filter narrows
    // shows every object of its kind with its control row, so the list itself tells whether
    // anything is new ('N'): only then does a synchronisation run and the list come again. A
    // reload with nothing new then costs the list's query alone, as with code control off.
    const bool controlled = kind == bkView || kind == bkTrigger || kind == bkTgFunction || kind == bkFunction;
    // A list that cannot be read (code control turned off elsewhere drops its table) takes the
    // road of the synchronisation, which finds out why and says so.
    if (CodeControlActive == 1 && controlled && !listFiltered(kind) && reloadListOf(kind, true)) {
        if (!m_pages[kind]->rows().column(QStringLiteral("state_sc")).contains(QStringLiteral("N")))
            return true;
        return !syncBeforeReload(kind) || reloadListOf(kind);
    }
    syncBeforeReload(kind);
    return reloadListOf(kind);
}

bool TFnewSchema::reloadListOf(TBrowserKind kind, bool quiet)
{
    const bool schema = BrowserListHasSchemaParameter(kind);
    switch (kind) {
    case bkTable:
        return reloadList(kind, {{FilteredTablesSql(), true}, {FilteredTempTablesSql(), false}}, quiet);
    case bkView:
        return reloadList(kind, {{FilteredViewsSql(), true}}, quiet);
    case bkTrigger:
        return reloadList(kind, {{FilteredTriggersSql(), true}}, quiet);
    case bkTgFunction:
        return reloadList(kind, {{FilteredTriggerFunctionsSql(), true}}, quiet);
    case bkFunction:
        return reloadList(kind, {{FilteredFunctionsSql(), true}}, quiet);
    case bkPrimaryKey:
        return reloadList(kind, {{FilteredPrimaryKeysSql(), true}}, quiet);
    case bkForeignKey:
        return reloadList(kind, {{FilteredForeignKeysSql(), true}}, quiet);
    case bkIndex:
        return reloadList(kind, {{FilteredIndexesSql(), true}}, quiet);
    case bkCheck:
        return reloadList(kind, {{FilteredChecksSql(), true}}, quiet);
    case bkRule:
        return reloadList(kind, {{FilteredRulesSql(), true}}, quiet);
    case bkDomain:
        return reloadList(kind, {{FilteredDomainsSql(), true}}, quiet);
    default:
        return reloadList(kind, {{m_listSql[kind], schema}}, quiet);
    }
}

bool TFnewSchema::reloadList(TBrowserKind kind, const QList<QPair<QString, bool>>& queries, bool quiet)
{
    TBrowserPage* page = m_pages[kind];
    // A window that is not connected has nothing to list; one whose connection the server
    // ended connects again on this read.
    if (!m_zconexao.isOpen() && !m_zconexao.wasLost())
        return false;
    TBrowserRows rows(page->def().fields);
    try {
        for (const auto& [sql, withSchema] : queries)
            LoadBrowserRows(m_zconexao, sql, SchemaName, withSchema, rows);
    } catch (const PgError& e) {
        // The list keeps the rows it had; the user's transaction is as it was (the read ran
        // under a savepoint).
        if (quiet)
            return false;
        if (failsQuietly(kind) && !e.connectionLost) {
            m_openersRefused[kind] = true;
            for (TBrowserButton::Role role : {TBrowserButton::New, TBrowserButton::Edit, TBrowserButton::Drop})
                if (QAction* a = page->toolAction(page->def().button(role)))
                    a->setEnabled(false);
        } else {
            prompts().warning(e.text(), this);
        }
        return false;
    }
    int current = 0;
    for (const TBrowserRowKey& key : m_keepRows[kind])
        if (const int row = FindBrowserRow(kind, rows, key); row >= 0) {
            current = row;
            break;
        }
    page->setRows(std::move(rows), current);
    if (kind == bkTable && SqlTabs && SqlTabs->sSqlSyn) {
        const QPointer<TBrowserPage> tables = page;
        SqlTabs->sSqlSyn->setTableNamesSource([tables] {
            return tables ? tables->rows().column(QStringLiteral("tablename")) : QStringList();
        });
    }
    emit listReloaded(kind);
    return true;
}

void TFnewSchema::ReloadBrowserPageAt(TBrowserKind kind, const TEditorTarget& object)
{
    // A page never shown loads when it is first shown.
    if (!m_pageLoaded[kind])
        return;
    // The list keeps the object the editor shows current, so that the highlighted row and its
    // preview name what the editor edits; when the list does not hold it (another schema, a
    // filter), the row that was current stays so.
    QList<TBrowserRowKey>& keep = m_keepRows[kind];
    keep.clear();
    if (!BrowserListHasSchemaParameter(kind) || object.schema == SchemaName)
        keep << TBrowserRowKey{object.name, object.table, object.objectOid, object.temporary};
    const TBrowserPage* page = m_pages[kind];
    keep << BrowserRowKey(kind, page->rows(), page->currentRow());
    reloadPage(kind);
    keep.clear();
}

void TFnewSchema::LoadTables() { reloadPage(bkTable); }
void TFnewSchema::LoadViews() { reloadPage(bkView); }
void TFnewSchema::LoadTriggers() { reloadPage(bkTrigger); }
void TFnewSchema::LoadTriggerFunctions() { reloadPage(bkTgFunction); }
void TFnewSchema::LoadFunctions() { reloadPage(bkFunction); }
void TFnewSchema::LoadPrimaryKeys() { reloadPage(bkPrimaryKey); }
void TFnewSchema::LoadForeignKeys() { reloadPage(bkForeignKey); }
void TFnewSchema::LoadIndexes() { reloadPage(bkIndex); }
void TFnewSchema::LoadChecks() { reloadPage(bkCheck); }
void TFnewSchema::LoadRules() { reloadPage(bkRule); }
void TFnewSchema::LoadDomains() { reloadPage(bkDomain); }
void TFnewSchema::LoadSequences() { reloadPage(bkSequence); }
void TFnewSchema::LoadCompositeTypes() { reloadPage(bkCompType); }
void TFnewSchema::LoadRoles() { reloadPage(bkRole); }
void TFnewSchema::LoadUsers() { reloadPage(bkUser); }
void TFnewSchema::LoadSchemas() { reloadPage(bkSchema); }
void TFnewSchema::LoadLanguages() { reloadPage(bkLanguage); }

void TFnewSchema::ReloadActivePage()
{
    auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage);
    if (page && page->def().hasFilter())
        reloadPage(page->kind());
}

// ---- Filter ---------------------------------------------------------------------------------

TFilterClause TFnewSchema::filterClause(TBrowserKind kind) const
{
    return FilterClause(TFilterKind(FilterKindOfWord(BrowserPageDef(kind).filterWord)), FilterSettings,
                        m_zconexao.serverVersion());
}

bool TFnewSchema::listFiltered(TBrowserKind kind) const { return filterClause(kind).active; }

QString TFnewSchema::filteredSql(TBrowserKind kind, const QString& base)
{
    const TFilterClause clause = filterClause(kind);
    m_pages[kind]->setFilterImage(clause.active ? 1 : 0);
    return base + clause.text;
}

QString TFnewSchema::FilteredTablesSql() { return filteredSql(bkTable, m_listSql[bkTable]); }
QString TFnewSchema::FilteredTempTablesSql() { return filteredSql(bkTable, m_tempTableSql); }
QString TFnewSchema::FilteredViewsSql() { return filteredSql(bkView, m_listSql[bkView]); }
QString TFnewSchema::FilteredTriggersSql() { return filteredSql(bkTrigger, m_listSql[bkTrigger]); }
QString TFnewSchema::FilteredTriggerFunctionsSql() { return filteredSql(bkTgFunction, m_listSql[bkTgFunction]); }
QString TFnewSchema::FilteredFunctionsSql() { return filteredSql(bkFunction, m_listSql[bkFunction]); }
QString TFnewSchema::FilteredPrimaryKeysSql() { return filteredSql(bkPrimaryKey, m_listSql[bkPrimaryKey]); }
QString TFnewSchema::FilteredForeignKeysSql() { return filteredSql(bkForeignKey, m_listSql[bkForeignKey]); }
QString TFnewSchema::FilteredIndexesSql() { return filteredSql(bkIndex, m_listSql[bkIndex]); }
QString TFnewSchema::FilteredChecksSql() { return filteredSql(bkCheck, m_listSql[bkCheck]); }
QString TFnewSchema::FilteredRulesSql() { return filteredSql(bkRule, m_listSql[bkRule]); }
QString TFnewSchema::FilteredDomainsSql() { return filteredSql(bkDomain, m_listSql[bkDomain]); }

void TFnewSchema::OpenFilter(const QString& kindWord)
{
    auto* dialog = new TFfilter;
    Ffilter = dialog;
    dialog->Init(kindWord);
    dialog->exec();
    ReloadActivePage();
}

// ---- Selection and popup --------------------------------------------------------------------

void TFnewSchema::browserRowChanged(TBrowserKind kind, int row)
{
    const TBrowserPageDef& def = BrowserPageDef(kind);
    const TBrowserRows& rows = m_pages[kind]->rows();
    if (!def.kindWord.isEmpty()) {
        CurrentObject.name = rows.value(row, def.nameField);
        CurrentObject.kind = def.kindWord;
        // Only the four kinds under code control carry a mark.
        CurrentObject.mark = rows.value(row, QStringLiteral("state_sc"));
        CurrentObject.checkedUser = rows.value(row, QStringLiteral("checked_user_sc"));
        if (def.mark == TBrowserMark::CodeControl)
            SetCodeControlMenuState(CurrentObject.mark, CurrentObject.checkedUser);
    }
    if (sql_assistant)
        ShowAssistant(kind);
}

void TFnewSchema::pmPropertiesPopup()
{
    auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage);
    const QStringList visible = page ? page->def().menuItems : QStringList();
    for (QAction* item : pmProperties->actions())
        if (!item->isSeparator())
            item->setVisible(visible.contains(item->text()));
    EnableOpeners();
    codeControlItemsFromPage();
    if (CodeControlActive == 0)
        if (QAction* item = pmProperties->findChild<QAction*>(QStringLiteral("ShowHistory1")))
            item->setEnabled(false);
}
