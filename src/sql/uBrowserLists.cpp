// The browser pages' lists: page definitions, the catalog texts of the lists and the loader.
//
// The texts are written for the catalogs of PostgreSQL 12 and later and keep the aliases that
// the filter conditions name (c, t, t2, i, n, trg, tbl, pr, r, dm). The Views, Triggers, Trigger
// Functions and Functions texts are the shared helpers' (code control swaps them).
#include "uBrowserLists.h"

#include "platform/pg/PgConnection.h"
#include "sql/uFuncoes.h"

namespace {

using B = TBrowserButton;

// The switches from which menuItemsOf makes a kind's menu. The rows of kFacts fill the members by
// position, so a member inserted in the middle or two members swapped would silently shift the
// flags of every row.
struct KindFacts
{
    const char* object;  // "Table": the word of the item captions
    bool codeControl;    // Check Out, Check In, Undo Check Out, Show History
    bool cascade;        // Drop ... Cascade
    bool enableDisable;  // Enable Trigger, Disable Trigger
    bool rename;
    bool duplicate;
    bool reindex;
    bool truncate;
    bool loadInEditor;
};

// Indexed by TBrowserKind.
const KindFacts kFacts[BrowserKindCount] = {
    {"Table", false, true, false, true, true, true, true, true},
    {"View", true, true, false, true, true, false, false, true},
    {"Trigger", true, false, true, true, false, false, false, true},
    {"Trigger Function", true, false, false, true, true, false, false, true},
    {"Function", true, false, false, true, true, false, false, true},
    {"Primary Key", false, true, false, true, false, true, false, true},
    {"Foreign Key", false, false, false, false, false, false, false, true},
    {"Index", false, false, false, true, false, true, false, true},
    {"Check", false, false, false, true, false, false, false, true},
    {"Rule", false, false, false, false, false, false, false, true},
    {"Domain", false, true, false, false, true, false, false, true},
    {"Sequence", false, false, false, false, true, false, false, true},
    {"Composite Type", false, true, false, false, true, false, false, true},
    {"Role", false, false, false, true, false, false, false, false},
    {"Schema", false, true, false, true, true, false, false, false},
    {"Language", false, true, false, true, true, false, false, false},
    {"User", false, false, false, true, false, false, false, false},
};

// Gives the item captions of one kind in menu order. The Check row, for example, sets only rename
// and loadInEditor and so gives New Check, Edit Check, Drop Check, Rename Check and Load in
// Editor. The kind indexes kFacts unchecked, so it must be below BrowserKindCount.
QStringList menuItemsOf(TBrowserKind kind)
{
    const KindFacts& f = kFacts[kind];
    const QString o = QString::fromLatin1(f.object);
    QStringList items;
    if (f.codeControl)
        items << QStringLiteral("Check Out") << QStringLiteral("Check In") << QStringLiteral("Undo Check Out")
              << QStringLiteral("Show History");
    // New, Edit and Drop depend on no flag: each kind has them.
    items << QStringLiteral("New ") + o << QStringLiteral("Edit ") + o << QStringLiteral("Drop ") + o;
    if (f.cascade)
        items << QStringLiteral("Drop %1 Cascade").arg(o);
    if (f.enableDisable)
        items << QStringLiteral("Enable ") + o << QStringLiteral("Disable ") + o;
    if (f.rename)
        items << QStringLiteral("Rename ") + o;
    if (f.duplicate)
        items << QStringLiteral("Duplicate ") + o;
    if (f.reindex)
        items << QStringLiteral("Reindex");
    if (f.truncate)
        items << QStringLiteral("Truncate ") + o;
    if (f.loadInEditor)
        items << QStringLiteral("Load in Editor");
    return items;
}

// Assembles one page definition from literals. The menu is not a parameter but comes from kFacts
// through the kind, so a change to a page's menu belongs in that table and not in the calls below.
TBrowserPageDef page(TBrowserKind kind, const char* suffix,
                     const char* toolBar, const char* store, const char* query, const char* nameField,
                     const char* kindWord, const char* filterWord, QStringList fields,
                     QList<TBrowserColumn> columns, TBrowserMark mark, QList<TBrowserButton> buttons)
{
    TBrowserPageDef d;
    d.kind = kind;
    d.suffix = QString::fromLatin1(suffix);
    d.toolBar = QString::fromLatin1(toolBar);
    d.store = QString::fromLatin1(store);
    d.query = QString::fromLatin1(query);
    d.nameField = QString::fromLatin1(nameField);
    d.kindWord = QString::fromLatin1(kindWord);
    d.filterWord = QString::fromLatin1(filterWord);
    d.fields = std::move(fields);
    d.columns = std::move(columns);
    d.mark = mark;
    d.buttons = std::move(buttons);
    d.menuItems = menuItemsOf(kind);
    return d;
}

// Without a title the field name heads the column: col("tmp", 2, "T") is titled T,
// col("tablename", 100) is titled tablename. The arguments come in another order than the members
// they fill, because the title is the optional one.
TBrowserColumn col(const char* field, int chars, const char* title = nullptr)
{
    return {QString::fromLatin1(field), QString::fromLatin1(title ? title : field), chars};
}

B btn(const char* name, const char* hint, B::Role role)
{
    return {QString::fromLatin1(name), QString::fromLatin1(hint), role};
}

// Builds the definitions in the order of TBrowserKind. BrowserPageDef takes the kind as the
// position in this list, so a page added out of order would hand every later kind the wrong
// definition. The fields of a page must also be result columns of its list text, because
// TBrowserRows::append finds them by name.
QList<TBrowserPageDef> buildDefs()
{
    const TBrowserColumn sc = col("state_sc", 1, "SC");
    // Appended to the fields of the four kinds whose kFacts row sets codeControl.
    const QStringList ccFields = {QStringLiteral("state_sc"), QStringLiteral("checked_user_sc")};
    // Shared by the two function pages. Of these, function_oid also serves BrowserRowKey, which
    // uses it to tell overloads of one name apart.
    const QStringList routineFields = {QStringLiteral("arguments"), QStringLiteral("proargmodes"),
                                       QStringLiteral("proargnames"), QStringLiteral("function_oid")};
    QList<TBrowserPageDef> d;
    // The field is called tmp here while the list texts name the column atemp;
    // TBrowserRows::append translates between the two.
    d << page(bkTable, "Table", "tbTable", "cdsTable", "ztable", "tablename", "table",
              "table", {QStringLiteral("tmp"), QStringLiteral("tablename")},
              {col("tmp", 2, "T"), col("tablename", 100)}, TBrowserMark::Temporary,
              {btn("tbNewTable", "New Table", B::New), btn("tbEditTable", "Edit Table", B::Edit),
               btn("tbTableDelete", "Drop Table", B::Drop), btn("tbTableFilter", "Filter", B::Filter),
               btn("tbTableRefresh", "Refresh", B::Refresh), btn("tbReindexTable", "Reindex", B::Reindex)});
    d << page(bkView, "View", "tbView", "cdsView", "zview", "viewname", "view", "view",
              QStringList{QStringLiteral("viewname")} + ccFields, {sc, col("viewname", 100)},
              TBrowserMark::CodeControl,
              {btn("tbNewView", "New View", B::New), btn("tbEditView", "Edit View", B::Edit),
               btn("tbDropView", "Drop View", B::Drop), btn("tbFilterView", "Filter", B::Filter),
               btn("tbViewRefresh", "Refresh", B::Refresh)});
    // The enabled field has no column of its own in the grid. TBrowserRows::value turns whatever
    // the catalog gives for it into "true" or "false".
    d << page(bkTrigger, "Trigger", "tbTrigger", "cdsTrigger", "ztrigger", "trigger_name",
              "trigger", "trigger",
              QStringList{QStringLiteral("trigger_name"), QStringLiteral("table_name"), QStringLiteral("enabled")} +
                  ccFields,
              {sc, col("trigger_name", 100)}, TBrowserMark::CodeControl,
              {btn("tbNewTrigger", "New Trigger", B::New), btn("tbEditTrigger", "Edit Trigger", B::Edit),
               btn("tbDropTrigger", "Drop Trigger", B::Drop), btn("tbEnableTrigger", "Enable Trigger", B::Enable),
               btn("tbDisableTrigger", "Disable Trigger", B::Disable), btn("tbTriggerFilter", "Filter", B::Filter),
               btn("tbTriggerRefresh", "Refresh", B::Refresh)});
    d << page(bkTgFunction, "TgFunction", "tbTgFunction", "cdstg_function",
              "ztg_function", "proname", "trigger_function", "tg_function",
              QStringList{QStringLiteral("proname")} + routineFields + ccFields, {sc, col("proname", 100)},
              TBrowserMark::CodeControl,
              {btn("tbNewTgFunction", "New Trigger Function", B::New),
               btn("tbEditTgFunction", "Edit Trigger Function", B::Edit),
               btn("tbDropTriggerFunction", "Drop Trigger Function", B::Drop),
               btn("tbFilterTgFunction", "Filter", B::Filter), btn("tbTgFunctionRefresh", "Refresh", B::Refresh)});
    // Overloaded functions share a proname, so this page shows argument_types_oids as a further
    // column beside it.
    d << page(bkFunction, "Function", "tbFunction", "cdsFunction", "zfunction", "proname",
              "function", "function",
              QStringList{QStringLiteral("proname"), QStringLiteral("argument_types_oids")} + routineFields +
                  QStringList{QStringLiteral("identity_arguments"), QStringLiteral("prokind")} + ccFields,
              {sc, col("proname", 100), col("argument_types_oids", 255)}, TBrowserMark::CodeControl,
              {btn("tbNewFunction", "New Function", B::New), btn("tbEditFunction", "Edit Function", B::Edit),
               btn("tbDropFunction", "Drop Function", B::Drop), btn("tbFilterFunction", "Filter", B::Filter),
               btn("tbFunctionRefresh", "Refresh", B::Refresh)});
    d << page(bkPrimaryKey, "PK", "tbPK", "cdsPrimaryKey", "zprimarykey",
              "constraint_name", "primary_key", "pk", {QStringLiteral("constraint_name"), QStringLiteral("table_name")},
              {col("constraint_name", 100)}, TBrowserMark::None,
              {btn("tbNewPK", "New Primary Key", B::New), btn("tbEditPK", "Edit Primary Key", B::Edit),
               btn("tbDropPK", "Drop Primary Key", B::Drop), btn("tbFilterPK", "Filter", B::Filter),
               btn("tbPKRefresh", "Refresh", B::Refresh), btn("tbReindexPK", "Reindex", B::Reindex)});
    d << page(bkForeignKey, "FK", "tbFK", "cdsForeignKey", "zforeignkey",
              "constraint_name", "foreign_key", "fk", {QStringLiteral("constraint_name"), QStringLiteral("table_name")},
              {col("constraint_name", 100)}, TBrowserMark::None,
              {btn("tbNewFK", "New Foreign Key", B::New), btn("tbEditFK", "Edit Foreign Key", B::Edit),
               btn("tbDropFK", "Drop Foreign Key", B::Drop), btn("tbFilterFK", "Filter", B::Filter),
               btn("tbFKRefresh", "Refresh", B::Refresh)});
    // is_unique is loaded with each row but not shown as a column; it holds 'S' or 'N' from the
    // list text.
    d << page(bkIndex, "Index", "tbIndex", "cdsIndex", "zIndex", "index_name", "index",
              "index",
              {QStringLiteral("index_name"), QStringLiteral("table_name"), QStringLiteral("is_unique")},
              {col("index_name", 100)}, TBrowserMark::None,
              {btn("tbNewIndex", "New Index", B::New), btn("tbEditIndex", "Edit Index", B::Edit),
               btn("tbDropIndex", "Drop Index", B::Drop), btn("tbFilterIndex", "Filter", B::Filter),
               btn("tbRefreshIndex", "Refresh", B::Refresh), btn("tbReindexIndex", "Reindex", B::Reindex)});
    d << page(bkCheck, "Check", "tbCheck", "cdsCheck", "zCheck", "constraint_name", "check",
              "check", {QStringLiteral("constraint_name"), QStringLiteral("table_name")},
              {col("constraint_name", 100)}, TBrowserMark::None,
              {btn("tbNewCheck", "New Check", B::New), btn("tbEditCheck", "Edit Check", B::Edit),
               btn("tbDropCheck", "Drop Check", B::Drop), btn("tbFilterCheck", "Filter", B::Filter),
               btn("tbRefreshCheck", "Refresh", B::Refresh)});
    d << page(bkRule, "Rule", "tbRule", "cdsRule", "zRule", "rulename", "rule", "rule",
              {QStringLiteral("rulename"), QStringLiteral("tablename")}, {col("rulename", 100)}, TBrowserMark::None,
              {btn("tbNewRule", "New Rule", B::New), btn("tbEditRule", "Edit Rule", B::Edit),
               btn("tbDropRule", "Drop Rule", B::Drop), btn("tbFilterRule", "Filter", B::Filter),
               btn("tbRuleRefresh", "Refresh", B::Refresh)});
    d << page(bkDomain, "Domain", "tbDomain", "cdsDomain", "zdomain", "domain_name", "domain",
              "domain", {QStringLiteral("domain_name")}, {col("domain_name", 100)}, TBrowserMark::None,
              {btn("tbNewDomain", "New Domain", B::New), btn("tbEditDomain", "Edit Domain", B::Edit),
               btn("tbDropDomain", "Drop Domain", B::Drop), btn("tbFilterDomain", "Filter", B::Filter),
               btn("tbDomainRefresh", "Refresh", B::Refresh)});
    // From this page on, filterWord is empty and there is no Filter button, so button(B::Filter)
    // gives an empty name for these pages.
    d << page(bkSequence, "Sequence", "tbSequence", "cdsSequence", "zSequence", "relname",
              "sequence", "", {QStringLiteral("relname")}, {col("relname", 100)}, TBrowserMark::None,
              {btn("tbNewSequence", "New Sequence", B::New), btn("tbEditSequence", "Edit Sequence", B::Edit),
               btn("tbDropSequence", "Drop Sequence", B::Drop), btn("tbSequenceRefresh", "Refresh", B::Refresh)});
    d << page(bkCompType, "CompType", "tbCompType", "cdsCompType", "zCompType",
              "comp_type", "composite_type", "", {QStringLiteral("comp_type")}, {col("comp_type", 100)},
              TBrowserMark::None,
              {btn("tbNewCompTypes", "New Composite Type", B::New),
               btn("tbEditCompTypes", "Edit Composite Type", B::Edit),
               btn("tbDropCompTypes", "Drop Composite Type", B::Drop),
               btn("tbCompTypeRefresh", "Refresh", B::Refresh)});
    // Roles, schemas, languages and users also leave kindWord empty. They are the same four kinds
    // whose list takes no schema parameter, see BrowserListHasSchemaParameter.
    d << page(bkRole, "Role", "tbRole", "cdsRole", "zRole", "rolname", "", "",
              {QStringLiteral("rolname")}, {col("rolname", 100)}, TBrowserMark::None,
              {btn("tbNewRole", "New Role", B::New), btn("tbEditRole", "Edit Role", B::Edit),
               btn("tbDropRole", "Drop Role", B::Drop), btn("tbRoleRefresh", "Refresh", B::Refresh)});
    // The main window's connection tool bar is tbSchema: the Schemas page's own bar takes the
    // plural so that a search by name never finds the wrong one.
    d << page(bkSchema, "Schema", "tbSchemas", "cdsSchema", "zschema", "schema_name", "", "",
              {QStringLiteral("schema_name")}, {col("schema_name", 100)}, TBrowserMark::None,
              {btn("tbNewSchema", "New Schema", B::New), btn("tbEditSchema", "Edit Schema", B::Edit),
               btn("tbDropSchema", "Drop Schema", B::Drop), btn("tbSchemaRefresh", "Refresh", B::Refresh)});
    d << page(bkLanguage, "Language", "tbLanguage", "cdsLanguage", "zLanguage", "lang", "",
              "", {QStringLiteral("lang")}, {col("lang", 100)}, TBrowserMark::None,
              {btn("tbNewLanguage", "New Language", B::New), btn("tbEditLanguage", "Edit Language", B::Edit),
               btn("tbDropLanguage", "Drop Language", B::Drop), btn("tbLanguageRefresh", "Refresh", B::Refresh)});
    d << page(bkUser, "User", "tbUser", "cdsUser", "zuser", "usename", "", "",
              {QStringLiteral("usename")}, {col("usename", 100)}, TBrowserMark::None,
              {btn("tbNewUser", "New User", B::New), btn("tbEditUser", "Edit User", B::Edit),
               btn("tbDropUser", "Drop User", B::Drop), btn("tbUserRefresh", "Refresh", B::Refresh)});
    return d;
}

// Begins with "and" and names alias c, so it can only follow a where clause over pg_class c, and
// the text before it must end in a blank.
const QString kNotControlTable = QStringLiteral(
    "and c.relname not in ('xx_source_control','xx_source_control_config','xx_source_control_user',"
    "'xx_source_control_hist')");

} // namespace

// Gives the name of the first button with that role, or an empty string when the page has none, as
// with Filter on the Sequence page.
QString TBrowserPageDef::button(TBrowserButton::Role role) const
{
    for (const TBrowserButton& b : buttons)
        if (b.role == role)
            return b.name;
    return {};
}

const QList<TBrowserPageDef>& BrowserPageDefs()
{
    // Built on the first call and then kept, so references into the list stay valid for callers
    // until the program ends.
    static const QList<TBrowserPageDef> defs = buildDefs();
    return defs;
}

const TBrowserPageDef& BrowserPageDef(TBrowserKind kind)
{
    // The kind is used as a list position. QList::at checks it only by an assertion, so a release
    // build does not catch a value outside the enum.
    return BrowserPageDefs().at(kind);
}

// Derives an item's name from its caption by dropping the blanks and adding a 1: "Drop Table
// Cascade" becomes "DropTableCascade1". Changing a caption in menuItemsOf therefore changes the
// name as well.
QString PropertiesItemName(const QString& caption)
{
    QString name = caption;
    name.remove(QLatin1Char(' '));
    return name + QLatin1Char('1');
}

// Merges the menus of all kinds into one list in which a caption stands once. The code-control
// items lead, the items particular to each kind follow in enum order, and Reindex, Truncate Table
// and Load in Editor close it.
const QStringList& PropertiesMenuLayout()
{
    static const QStringList layout = [] {
        QStringList items = {QStringLiteral("Check Out"), QStringLiteral("Check In"), QStringLiteral("Undo Check Out"),
                             QStringLiteral("Show History"), QStringLiteral("-")};
        // Several kinds have these two items. The loop passes over them so that they appear only
        // in the closing group, and it skips Truncate by its prefix for the same reason.
        QStringList shared = {QStringLiteral("Reindex"), QStringLiteral("Load in Editor")};
        // Table comes first and adds New Table, Edit Table, Drop Table, Drop Table Cascade, Rename
        // Table and Duplicate Table. View then finds Check Out and its companions already in the
        // list and adds only its own captions.
        for (int k = 0; k < BrowserKindCount; ++k)
            for (const QString& item : menuItemsOf(TBrowserKind(k)))
                if (!items.contains(item) && !shared.contains(item) && !item.startsWith(QLatin1String("Truncate")))
                    items << item;
        items << QStringLiteral("-") << QStringLiteral("Reindex") << QStringLiteral("Truncate Table")
              << QStringLiteral("-") << QStringLiteral("Load in Editor");
        return items;
    }();
    return layout;
}

// ---------------------------------------------------------------------------------------------

QString BrowserListSql(TBrowserKind kind)
{
    // The texts spelled out here for pages with a Filter button end inside their where clause,
    // without an order by, so a further condition can follow with "and". Those for pages without
    // one carry their own order by, after which nothing can be appended that way. The column
    // aliases must match the page's fields.
    switch (kind) {
    case bkTable:
        // Relation kind 'r' is an ordinary table and 'p' a partitioned one; partitions are
        // relations of their own and are listed too. The constant 'N' marks the rows as not
        // temporary, against the 'S' of BrowserTempTableListSql.
        return QStringLiteral(
                   "select 'N' as atemp, cast(c.relname as varchar(255)) as tablename "
                   "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                   "where c.relkind in ('r', 'p') and n.nspname = :asschema ")
               + kNotControlTable;
    case bkView:
        return BuildViewListSql();
    case bkTrigger:
        return BuildTriggerEnabledListSql();
    case bkTgFunction:
        return BuildTriggerFuncListSql();
    case bkFunction:
        return BuildFunctionListSql();
    // The key is found through its index, which in PostgreSQL carries the same name as the
    // constraint. That is why the index's relname can be returned as constraint_name.
    case bkPrimaryKey:
        return QStringLiteral(
            "select cast(i.relname as varchar(255)) as constraint_name, cast(c.relname as varchar(255)) as table_name "
            "from pg_index x join pg_class c on c.oid = x.indrelid join pg_class i on i.oid = x.indexrelid "
            "join pg_namespace n on n.oid = c.relnamespace "
            "where n.nspname = :asschema and x.indisprimary");
    case bkForeignKey:
        // A key declared on a partitioned table, or referencing one, leaves clones on the
        // partitions (conparentid set): the key is listed once, where it was declared. The
        // referenced table may live in any schema. A table's constraints live in its schema:
        // taking the schema from the constraint lets the server find the table of each by its
        // key instead of hashing every relation of the schema first.
        return QStringLiteral(
            "select cast(c.conname as varchar(255)) as constraint_name, cast(t.relname as varchar(255)) as table_name "
            "from pg_constraint c join pg_class t on t.oid = c.conrelid join pg_class t2 on t2.oid = c.confrelid "
            "join pg_namespace n on n.oid = c.connamespace "
            "where n.nspname = :asschema and c.contype = 'f' and c.conparentid = 0");
    // Primary key indexes are left to the Primary Key page. The contype test is needed because a
    // foreign key also fills conindid, with the index it relies on in the referenced table: a key
    // that references its own table would otherwise turn is_unique to 'S'.
    case bkIndex:
        // is_unique: a unique or exclusion constraint owns the index, which then goes with it.
        return QStringLiteral(
            "select cast(i.relname as varchar(255)) as index_name, cast(c.relname as varchar(255)) as table_name, "
            "case when exists (select 1 from pg_constraint con where con.conindid = i.oid and con.contype in ('u', 'x') "
            "and con.conrelid = c.oid) then 'S' else 'N' end as is_unique "
            "from pg_index x join pg_class c on c.oid = x.indrelid join pg_class i on i.oid = x.indexrelid "
            "join pg_namespace n on n.oid = c.relnamespace "
            "where n.nspname = :asschema and not x.indisprimary");
    // Checks of domains have contype 'c' as well, but no table: their conrelid is 0, so the join
    // to pg_class drops them.
    case bkCheck:
        // The schema from the constraint, as for foreign keys.
        return QStringLiteral(
            "select cast(t.relname as varchar(255)) as table_name, cast(c.conname as varchar(255)) as constraint_name "
            "from pg_constraint c join pg_class t on t.oid = c.conrelid join pg_namespace n on n.oid = c.connamespace "
            "where n.nspname = :asschema and c.contype = 'c'");
    // PostgreSQL stores the query of a view as a rule named _RETURN. Without the condition each
    // view of the schema would show up here as a rule.
    case bkRule:
        return QStringLiteral(
            "select cast(c.relname as varchar(255)) as tablename, cast(r.rulename as varchar(255)) as rulename "
            "from pg_rewrite r join pg_class c on c.oid = r.ev_class join pg_namespace n on n.oid = c.relnamespace "
            "where r.rulename <> '_RETURN' and n.nspname = :asschema");
    // Unlike pg_type, the information_schema view shows only the domains the asking role may use
    // or owns, so two logins can see different lists for one schema.
    case bkDomain:
        return QStringLiteral(
            "select cast(dm.domain_name as varchar(255)) as domain_name "
            "from information_schema.domains dm where dm.domain_schema = :asschema");
    case bkSequence:
        return QStringLiteral(
            "select cast(c.relname as varchar(255)) as relname "
            "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "where c.relkind = 'S' and n.nspname = :asschema order by c.relname");
    // Relation kind 'c' stands for types made on their own with CREATE TYPE; the row type that
    // comes with each table is not a relation of this kind and stays out.
    case bkCompType:
        return QStringLiteral(
            "select cast(c.relname as varchar(255)) as comp_type "
            "from pg_class c join pg_namespace nc on nc.oid = c.relnamespace "
            "where c.relkind = 'c' and nc.nspname = :asschema order by c.relname");
    case bkRole:
        // pg_roles answers every login; the roles that cannot log in are the Roles, the others
        // the Users. The predefined pg_* roles are the server's own.
        return QStringLiteral(
            "select cast(r.rolname as varchar(255)) as rolname from pg_roles r "
            "where not r.rolcanlogin and r.rolname !~ '^pg_' order by r.rolname");
    case bkUser:
        return QStringLiteral("select cast(usename as varchar(255)) as usename from pg_user order by usename");
    // With schemas sales and backup_sales the second is hidden, because adding backup_ to sales
    // gives its name. A schema backup_old is listed as long as there is no schema old.
    case bkSchema:
        // Names beginning with pg_ are reserved for the server's own schemas (catalog, toast,
        // every session's temporary ones); a backup schema of code control is hidden with it.
        return QStringLiteral(
            "select cast(n.nspname as varchar(255)) as schema_name from pg_namespace n "
            "where n.nspname !~ '^pg_' and n.nspname <> 'information_schema' "
            "and not exists (select 1 from pg_namespace b where 'backup_' || b.nspname = n.nspname) "
            "order by n.nspname");
    // The built-in languages internal, c and sql are catalog rows like the others and are listed
    // with them.
    case bkLanguage:
        return QStringLiteral("select cast(lanname as varchar(255)) as lang from pg_language order by 1");
    }
    // Reached only for a value that is none of the cases; the switch has no default.
    return {};
}

// Gives the same two columns as the Tables text, so both results can be appended to one
// TBrowserRows. In a session without temporary objects pg_my_temp_schema() is 0, which matches no
// relation, and the result is empty. The text has no :asschema, so it must be loaded without the
// schema even though bkTable otherwise takes one.
QString BrowserTempTableListSql()
{
    return QStringLiteral(
        "select 'S' as atemp, cast(c.relname as varchar(255)) as tablename "
        "from pg_class c where c.relkind in ('r', 'p') and c.relnamespace = pg_my_temp_schema()");
}

// Must agree with BrowserListSql: it says whether the text holds :asschema and so whether the
// schema has to be bound. A new kind that lists across the whole database or server belongs in
// this condition.
bool BrowserListHasSchemaParameter(TBrowserKind kind)
{
    return kind != bkRole && kind != bkUser && kind != bkSchema && kind != bkLanguage;
}

// ---------------------------------------------------------------------------------------------

QString TBrowserRows::value(int row, int field) const
{
    // A row or field out of range reads as empty text rather than failing. BrowserRowKey depends
    // on this when it asks for fields that only some kinds have.
    if (row < 0 || row >= m_rowCount || field < 0 || field >= m_fields.size())
        return {};
    // A list has one segment, the Tables list two: walking them is cheap.
    for (qsizetype k = m_segments.size() - 1; k >= 0; --k) {
        const Segment& s = m_segments.at(k);
        // Going backwards, the first segment that starts at or before the row holds it. With 3
        // rows in the first segment and 2 in the second, row 4 is row 1 of the second (4 - 3),
        // while row 2 falls through to the first. An empty segment is never picked: it starts
        // either past the last row or where a later segment, tried earlier, also starts.
        if (row < s.firstRow)
            continue;
        const QString v = s.result.value(row - s.firstRow, s.source.at(field));
        // Only the enabled field is rewritten; the others are returned as the server gave them.
        if (field != m_enabledField)
            return v;
        // A boolean column ("t"/"f") or the catalog's own letter ('D' disabled).
        const bool on = v == QLatin1String("t") || v == QLatin1String("true")
                        || (v.size() == 1 && v != QLatin1String("f") && IsTriggerEnabled(v));
        // The letter "f" is ruled out before IsTriggerEnabled is asked, since it too is one
        // character long but means false. An empty value matches none of the tests and gives
        // "false".
        return on ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

QString TBrowserRows::value(int row, const QString& field) const
{
    // The name is looked up on each call. Loops should fetch the index once and use the other
    // overload, as column and FindBrowserRow do.
    return value(row, fieldIndex(field));
}

// Gives one field of all rows in list order. The values pass through value(), so enabled arrives
// here as "true" or "false" too.
QStringList TBrowserRows::column(const QString& field) const
{
    QStringList list;
    const int f = fieldIndex(field);
    list.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r)
        list << value(r, f);
    return list;
}

// Adds a result below the rows already held, as a segment with its own column map. Results whose
// columns differ in order can therefore share one list, as long as the names match the fields.
void TBrowserRows::append(const PgResult& result)
{
    Segment segment;
    segment.result = result;
    // Taken before m_rowCount grows below: the rows held so far are the position of the new
    // segment's first row.
    segment.firstRow = m_rowCount;
    // source gets one entry per field, in field order, holding that field's column in this result.
    // value() relies on this when it indexes source by field.
    for (const QString& name : m_fields)
        segment.source << result.columnIndex(name == QLatin1String("tmp") ? QStringLiteral("atemp") : name);
    m_enabledField = fieldIndex(QStringLiteral("enabled"));
    m_rowCount += result.rowCount();
    m_segments << std::move(segment);
}

namespace {

// The field of a list that holds a row's table; empty for the kinds not kept per table.
QString tableFieldOf(TBrowserKind kind)
{
    // Rules have to be named apart because they call the field tablename. The Tables page has a
    // field of that name as well, but there it is the object itself, so bkTable correctly ends
    // with an empty answer.
    if (kind == bkRule)
        return QStringLiteral("tablename");
    if (BrowserPageDef(kind).fields.contains(QStringLiteral("table_name")))
        return QStringLiteral("table_name");
    return {};
}

} // namespace

// Captures what identifies a row so that FindBrowserRow can find it again in a list loaded later,
// where its position may differ. A row out of range gives a key without a name, which
// FindBrowserRow answers with -1.
TBrowserRowKey BrowserRowKey(TBrowserKind kind, const TBrowserRows& rows, int row)
{
    TBrowserRowKey key;
    if (row < 0 || row >= rows.rowCount())
        return key;
    key.name = rows.value(row, BrowserPageDef(kind).nameField);
    if (const QString field = tableFieldOf(kind); !field.isEmpty())
        key.table = rows.value(row, field);
    // For kinds without this field the value is empty and toUInt gives 0, which FindBrowserRow
    // takes as no oid to compare.
    key.oid = rows.value(row, QStringLiteral("function_oid")).toUInt();
    // A temporary table may bear the name of a table in the schema, and the Tables list can hold
    // both, so the name alone would not be enough.
    key.temporary = kind == bkTable && rows.value(row, QStringLiteral("tmp")) == QLatin1String("S");
    return key;
}

// Returns the first row that agrees with every known part of the key, or -1. The parts a kind or a
// key does not have are switched off by an index of -1, so they never rule a row out.
int FindBrowserRow(TBrowserKind kind, const TBrowserRows& rows, const TBrowserRowKey& key)
{
    if (key.name.isEmpty())
        return -1;
    const int name = rows.fieldIndex(BrowserPageDef(kind).nameField);
    const QString tableField = tableFieldOf(kind);
    // Needs both a table in the key and a table field in this kind; otherwise the name decides
    // without it.
    const int table = key.table.isEmpty() || tableField.isEmpty() ? -1 : rows.fieldIndex(tableField);
    const int oid = key.oid == 0 ? -1 : rows.fieldIndex(QStringLiteral("function_oid"));
    const int tmp = kind == bkTable ? rows.fieldIndex(QStringLiteral("tmp")) : -1;
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.value(r, name) != key.name)
            continue;
        // Triggers, rules and table constraints may repeat a name on different tables of one
        // schema: with a trigger audit on both orders and items, only this test finds the right
        // one.
        if (table >= 0 && rows.value(r, table) != key.table)
            continue;
        // Picks the right one among overloads. A function dropped and created again gets a new
        // oid, so its old key finds nothing even though the name is unchanged.
        if (oid >= 0 && rows.value(r, oid).toUInt() != key.oid)
            continue;
        // The flag must be equal both ways: a key of an ordinary table does not settle for a
        // temporary one of the same name, nor the reverse.
        if (tmp >= 0 && (rows.value(r, tmp) == QLatin1String("S")) != key.temporary)
            continue;
        return r;
    }
    return -1;
}

// Runs one list text and adds its rows to those already in rows; nothing is cleared, so a reload
// needs a fresh object. Two calls with the same rows, one with the Tables text and one with
// BrowserTempTableListSql, join both kinds of table in one list.
void LoadBrowserRows(PgConnection& connection, const QString& sql, const QString& schema, bool withSchema,
                     TBrowserRows& rows)
{
    PgParams params;
    // Bound only when the text names :asschema, which BrowserListHasSchemaParameter tells for the
    // texts of BrowserListSql.
    if (withSchema)
        params << PgParam{QStringLiteral("asschema"), schema};
    // The query finishes before append starts, so an exception from it leaves rows as it was.
    rows.append(connection.query(sql, params));
}
