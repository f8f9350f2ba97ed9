/*
 * Edits a table in two ways. A new one is typed into the column grid and header and compiled as a
 * whole; for an existing one the grid only displays m_columns, and columns, keys, indexes, checks,
 * triggers and rules are changed one by one through dialogs, sub-editors or single statements.
 * Those statements go into Statements and on to ApplyScript, whose refresh steps read the changed
 * part again. Part pages and data load on first visit. Mode decides between the two ways
 * throughout, and Loaded.oid must be known before a page query runs.
 */
#include "uTable.h"

#include "uOpeningSize.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/ui/ColumnWidths.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TitleWidth.h"
#include "common/uParametros.h"
#include "sql/uDdlBatch.h"
#include "sql/uFuncoes.h"
#include "sql/uTablePickLists.h"
#include "codecontrol/uCodeControlGate.h"
#include "common/uDataGrid.h"
#include "common/uSqlTabResultModel.h"
#include "common/uStatementRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// One column dialog is open at a time for all table editors. It deletes itself on closing, and the
// QPointer then turns null, which is what the tests before close() rely on.
QPointer<TFcolumnProperty> FcolumnProperty;

namespace {

// The columns of the column grid.
enum FieldColumn {
    // The order is that of the titles set in the constructor, and fcCount, standing last, gives
    // the number of grid columns.
    fcOrd,
    fcPK,
    fcFK,
    fcName,
    fcDomain,
    fcDataType,
    fcSize,
    fcPrecision,
    fcArray,
    fcNotNull,
    fcDefault,
    fcComment,
    fcCount
};

// The hidden columns of the trigger grid.
enum TriggerColumn { tcEnabled = 5, tcState = 6, tcCheckedUser = 7 };

QToolButton* toolButton(const char* name, const QString& caption)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(caption);
    return b;
}

// A display grid: whole rows are selected, one at a time, and cells cannot be typed into.
QTableWidget* grid(const char* name, const QStringList& titles)
{
    auto* g = new QTableWidget(0, int(titles.size()));
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    FitColumns(g);
    return g;
}

// A page of a grid with its buttons above it.
QWidget* gridPage(const char* name, QTableWidget* g, const QList<QToolButton*>& buttons)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout;
    for (QToolButton* b : buttons)
        row->addWidget(b);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(g, 1);
    return page;
}

QTableWidgetItem* textItem(const QString& text)
{
    return new QTableWidgetItem(text);
}

// The flags are set outright and leave out ItemIsEditable, so the cell offers a tick but no text
// editor. appendGridRow adds that flag back for a new table.
QTableWidgetItem* checkItem(bool checked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Zero stands for no size, precision or dimensions and shows as a blank cell, which gridColumns
// reads back as 0; 10 shows as 10.
QString number(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

// Rows of a page query into its grid, column by column.
void fillGrid(QTableWidget* g, const PgResult& r, const QStringList& columns, const QStringList& checkColumns = {})
{
    // The names in columns must stand in the order of the grid's titles, since the index of one is
    // the index of the other. A column named in checkColumns becomes a tick, set for the value S
    // and clear for others. The first row is made current at the end, when its cells exist, so
    // that handlers of the current cell find them.
    g->setRowCount(0);
    for (int i = 0; i < r.rowCount(); ++i) {
        g->insertRow(i);
        for (int k = 0; k < columns.size(); ++k) {
            const QString value = r.value(i, columns.at(k));
            g->setItem(i, k, checkColumns.contains(columns.at(k)) ? checkItem(value == QLatin1String("S"))
                                                                  : textItem(value));
        }
    }
    if (g->rowCount() > 0)
        g->setCurrentCell(0, 0);
    FitColumnsOnce(g);
}

// The name starts as the configured prefix, which PrepareNew selects for typing over. The key
// begins with the default fillfactor.
TTableModel newTable(const TEditorTarget& target)
{
    TTableModel m;
    m.schema = target.schema;
    m.name = NamePrefixes.TablePrefix;
    m.key.defaultFillFactor = true;
    return m;
}

// A current value the list lacks is appended instead of dropped, so that a type unknown to the
// list is still shown and read back unchanged.
QComboBox* typeCombo(const QStringList& items, const QString& current)
{
    auto* combo = new QComboBox;
    combo->addItems(items);
    if (combo->findText(current) < 0)
        combo->addItem(current);
    combo->setCurrentIndex(combo->findText(current));
    return combo;
}

} // namespace

// Makes the header and the pages in tab order, and then the bindings, which need the controls to
// exist. The handlers connected here also run while a model is being shown, so many of them test
// Mode and the code that fills controls blocks signals. The fourth slot of the definition, the
// comment builder, is left empty.
TFtable::TFtable() : TFobjectEditorOf(bkTable, {LoadTable, BuildTableScript, BuildTableDDL, {}, newTable})
{
    // ---- Above the pages ----
    edtTableName = new QLineEdit;
    edtTableName->setObjectName(QStringLiteral("edtTableName"));
    edtTableName->setMaxLength(64);
    cbTablespace = new QComboBox;
    cbTablespace->setObjectName(QStringLiteral("cbTablespace"));
    gbOptions = new QGroupBox(QStringLiteral("Options"));
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    cbxWithOid = new QCheckBox(QStringLiteral("With OIDs"));
    cbxWithOid->setObjectName(QStringLiteral("cbxWithOid"));
    // Servers from 12 on create no table with OIDs.
    cbxWithOid->setEnabled(false);
    cbxTemporary = new QCheckBox(QStringLiteral("Temporary"));
    cbxTemporary->setObjectName(QStringLiteral("cbxTemporary"));
    auto* options = new QVBoxLayout(gbOptions);
    options->addWidget(cbxWithOid);
    options->addWidget(cbxTemporary);
    rgTemporaryTable = new QGroupBox(QStringLiteral("Temporary table behavior on end of transaction"));
    rgTemporaryTable->setObjectName(QStringLiteral("rgTemporaryTable"));
    rbPreserveRows = new QRadioButton(QStringLiteral("Preserve rows"));
    rbPreserveRows->setObjectName(QStringLiteral("rbPreserveRows"));
    rbPreserveRows->setChecked(true);
    rbDeleteRow = new QRadioButton(QStringLiteral("Delete rows"));
    rbDeleteRow->setObjectName(QStringLiteral("rbDeleteRow"));
    rbDropTable = new QRadioButton(QStringLiteral("Drop table"));
    rbDropTable->setObjectName(QStringLiteral("rbDropTable"));
    auto* temporary = new QVBoxLayout(rgTemporaryTable);
    for (QRadioButton* b : {rbPreserveRows, rbDeleteRow, rbDropTable}) {
        b->setEnabled(false);
        temporary->addWidget(b);
    }
    gbFillFactor = new QGroupBox(QStringLiteral("Fillfactor"));
    gbFillFactor->setObjectName(QStringLiteral("gbFillFactor"));
    cbxFillFactor = new QCheckBox(QStringLiteral("Use default"));
    cbxFillFactor->setObjectName(QStringLiteral("cbxFillFactor"));
    cbxFillFactor->setChecked(true);
    lblFillFactor = new QLabel(QStringLiteral("Fillfactor:"));
    lblFillFactor->setObjectName(QStringLiteral("lblFillFactor"));
    edtFillFactor = new QSpinBox;
    edtFillFactor->setObjectName(QStringLiteral("edtFillFactor"));
    // These are the limits PostgreSQL sets on a table's fillfactor, in percent.
    edtFillFactor->setRange(10, 100);
    edtFillFactor->setValue(10);
    lblFillFactor->setEnabled(false);
    edtFillFactor->setEnabled(false);
    auto* fill = new QHBoxLayout(gbFillFactor);
    fill->addWidget(cbxFillFactor);
    fill->addWidget(lblFillFactor);
    fill->addWidget(edtFillFactor);
    auto* names = new QFormLayout;
    names->addRow(QStringLiteral("Name:"), edtTableName);
    names->addRow(QStringLiteral("Tablespace:"), cbTablespace);
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addLayout(names, 1);
    headerLayout->addWidget(gbOptions);
    headerLayout->addWidget(rgTemporaryTable);
    headerLayout->addWidget(gbFillFactor);
    // The base window's own layout takes the header at index 0, which puts it above the page
    // control.
    if (auto* frame = qobject_cast<QVBoxLayout*>(layout()))
        frame->insertWidget(0, header);
    // Showing a loaded temporary table toggles the box as well, so the test of Mode keeps the
    // choices disabled for a table that exists.
    connect(cbxTemporary, &QCheckBox::toggled, this, [this](bool on) {
        for (QRadioButton* b : {rbPreserveRows, rbDeleteRow, rbDropTable})
            b->setEnabled(on && Mode == EditorModeNew);
    });
    connect(cbxFillFactor, &QCheckBox::toggled, this, [this](bool useDefault) {
        lblFillFactor->setEnabled(!useDefault && Mode == EditorModeNew);
        edtFillFactor->setEnabled(!useDefault && Mode == EditorModeNew);
    });

    // ---- Fields ----
    dbTableFields = new QTableWidget(0, fcCount);
    dbTableFields->setObjectName(QStringLiteral("dbTableFields"));
    dbTableFields->setHorizontalHeaderLabels({QStringLiteral("Ord"), QStringLiteral("PK"), QStringLiteral("FK"),
                                              QStringLiteral("Column Name"), QStringLiteral("User Defined"),
                                              QStringLiteral("Data Type"), QStringLiteral("Size"),
                                              QStringLiteral("Precision"), QStringLiteral("Array Dims"),
                                              QStringLiteral("Not Null"), QStringLiteral("Default Value"),
                                              QStringLiteral("Comment")});
    dbTableFields->horizontalHeader()->setStretchLastSection(true);
    dbTableFields->setSelectionMode(QAbstractItemView::SingleSelection);
    FitColumns(dbTableFields);
    // The column grid is the window's work: a dozen columns in sight and room for each.
    SetEditorOpeningSize(this, 980, 660);
    spAddColumn = toolButton("spAddColumn", QStringLiteral("Add Column"));
    spEditColumn = toolButton("spEditColumn", QStringLiteral("Edit Column"));
    spDropColumn = toolButton("spDropColumn", QStringLiteral("Drop Column"));
    connect(spAddColumn, &QToolButton::clicked, this, &TFtable::AddColumn);
    connect(spEditColumn, &QToolButton::clicked, this, &TFtable::EditColumn);
    connect(spDropColumn, &QToolButton::clicked, this, &TFtable::DropColumn);
    // In an existing table a double click anywhere opens the column dialog. In a new one it
    // matters only in the PK column, where it sets or clears the mark; clearing it leaves Not Null
    // as it is, since a column may be NOT NULL without being a key.
    connect(dbTableFields, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (Mode == EditorModeEdit) {
            EditColumn();
        } else if (column == fcPK) {
            // The key mark; a key column is NOT NULL.
            QTableWidgetItem* pk = dbTableFields->item(row, fcPK);
            const bool mark = pk->text().isEmpty();
            pk->setText(mark ? QStringLiteral("PK") : QString());
            if (mark)
                dbTableFields->item(row, fcNotNull)->setCheckState(Qt::Checked);
            wp_modificou();
        }
    });
    // Sends the grid's key presses through eventFilter, which turns some of them into column
    // commands.
    dbTableFields->installEventFilter(this);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        // Leaving the column grid of a new table, from a cell being typed into too, drops its
        // rows without a name (the cell's text is in by then); moving into one of its own cells
        // or type lists is no leaving.
        const auto inGrid = [this](const QWidget* w) { return w && (w == dbTableFields || dbTableFields->isAncestorOf(w)); };
        // A null target means that the focus left the application, for instance to another
        // program; the rows then stay, and typing can go on afterwards.
        if (Mode == EditorModeNew && inGrid(from) && to && !inGrid(to))
            dropBlankRows();
    });
    connect(dbTableFields->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A second click on the same title reverses the order.
        const QHeaderView* header = dbTableFields->horizontalHeader();
        // The first click on a title sorts upwards, the second downwards, the third upwards again;
        // another title starts upwards. Sorting happens on the click alone, not through
        // setSortingEnabled, so a row does not jump away while its cells are edited.
        const bool again = header->isSortIndicatorShown() && header->sortIndicatorSection() == column
                           && header->sortIndicatorOrder() == Qt::AscendingOrder;
        const Qt::SortOrder order = again ? Qt::DescendingOrder : Qt::AscendingOrder;
        dbTableFields->horizontalHeader()->setSortIndicatorShown(true);
        dbTableFields->horizontalHeader()->setSortIndicator(column, order);
        dbTableFields->sortItems(column, order);
    });
    // The cells of an existing table are display only, so changes to them are not the user's
    // edits.
    connect(dbTableFields, &QTableWidget::itemChanged, this, [this] {
        if (Mode == EditorModeNew)
            wp_modificou();
    });
    AddPage(gridPage("tsFields", dbTableFields, {spAddColumn, spEditColumn, spDropColumn}), QStringLiteral("Fields"));

    // ---- Primary key ----
    auto* key = new QWidget;
    key->setObjectName(QStringLiteral("tsPrimaryKey"));
    edtPrimaryKey = new QLineEdit;
    edtPrimaryKey->setObjectName(QStringLiteral("edtPrimaryKey"));
    edtPrimaryKey->setMaxLength(64);
    pkLists = new TListPair({QStringLiteral("lbAvaliableFieldsPK"), QStringLiteral("lbSelectedFieldsPK"),
                             QStringLiteral("spAddPK"), QStringLiteral("spRemovePK"), QStringLiteral("spAddAllPK"),
                             QStringLiteral("spRemoveAllPK"), QStringLiteral("Select a column for the primary key!"),
                             QStringLiteral("Select a column to remove!")});
    lbAvaliableFieldsPK = pkLists->available();
    lbSelectedFieldsPK = pkLists->selected();
    spDropPK = toolButton("spDropPK", QStringLiteral("Drop Primary Key"));
    connect(spDropPK, &QToolButton::clicked, this, &TFtable::DropPrimaryKey);
    cbxFillFactorPK = new QCheckBox(QStringLiteral("Use default fillfactor"));
    cbxFillFactorPK->setObjectName(QStringLiteral("cbxFillFactorPK"));
    cbxFillFactorPK->setChecked(true);
    edtFillFactorPK = new QSpinBox;
    edtFillFactorPK->setObjectName(QStringLiteral("edtFillFactorPK"));
    edtFillFactorPK->setRange(10, 100);
    edtFillFactorPK->setValue(90);
    edtFillFactorPK->setEnabled(false);
    // Both directions put the value back to 90, PostgreSQL's default for B-tree indexes, so an
    // earlier number does not survive a tick. showKey blocks this handler for the same reason: it
    // would wipe out the loaded value.
    connect(cbxFillFactorPK, &QCheckBox::toggled, this, [this](bool useDefault) {
        edtFillFactorPK->setEnabled(!useDefault);
        edtFillFactorPK->setValue(90);
    });
    auto* keyForm = new QFormLayout;
    keyForm->addRow(QStringLiteral("Name:"), edtPrimaryKey);
    auto* captions = new QHBoxLayout;
    captions->addWidget(new QLabel(QStringLiteral("Available Fields")));
    captions->addStretch(1);
    captions->addWidget(new QLabel(QStringLiteral("Selected Fields")));
    auto* keyOptions = new QHBoxLayout;
    keyOptions->addWidget(spDropPK);
    keyOptions->addWidget(cbxFillFactorPK);
    keyOptions->addWidget(edtFillFactorPK);
    keyOptions->addStretch(1);
    auto* keyLayout = new QVBoxLayout(key);
    keyLayout->addLayout(keyForm);
    keyLayout->addLayout(captions);
    keyLayout->addWidget(pkLists, 1);
    keyLayout->addLayout(keyOptions);
    AddPage(key, QStringLiteral("Primary key"), true);

    // ---- Part pages ----
    dbForeignKey = grid("dbForeignKey", {QStringLiteral("Constraint Name"), QStringLiteral("On Fields"),
                                         QStringLiteral("FK Table"), QStringLiteral("FK Fields"),
                                         QStringLiteral("Delete Action"), QStringLiteral("Update Action"),
                                         QStringLiteral("Deferrable"), QStringLiteral("Check Time"),
                                         QStringLiteral("Match Type")});
    auto* addFk = toolButton("spAddForeignKey", QStringLiteral("Add Foreign Key"));
    auto* editFk = toolButton("spEditForeignKey", QStringLiteral("Edit Foreign Key"));
    auto* dropFk = toolButton("spDropForeignKey", QStringLiteral("Drop Foreign Key"));
    AddPage(gridPage("tsForeignKey", dbForeignKey, {addFk, editFk, dropFk}), QStringLiteral("Foreign keys"), true,
            TPageLoad::FirstVisit, [this] { LoadForeignKeys(); });

    dbIndex = grid("dbIndex", {QStringLiteral("Index Name"), QStringLiteral("Fields"), QStringLiteral("Type"),
                               QStringLiteral("Index Type")});
    auto* addIndex = toolButton("spAddIndex", QStringLiteral("Add Index"));
    auto* editIndex = toolButton("spEditIndex", QStringLiteral("Edit Index"));
    auto* dropIndex = toolButton("spDropIndex", QStringLiteral("Drop Index"));
    AddPage(gridPage("tsIndexes", dbIndex, {addIndex, editIndex, dropIndex}), QStringLiteral("Indexes"), true,
            TPageLoad::FirstVisit, [this] { LoadIndexes(); });

    dbCheck = grid("dbCheck", {QStringLiteral("Check Name"), QStringLiteral("Condition"), QStringLiteral("Description")});
    auto* addCheck = toolButton("spAddCheck", QStringLiteral("Add Check"));
    auto* editCheck = toolButton("spEditCheck", QStringLiteral("Edit Check"));
    editCheck->setToolTip(QStringLiteral("Edit Index"));
    auto* dropCheck = toolButton("spDropCheck", QStringLiteral("Drop Check"));
    AddPage(gridPage("tsChecks", dbCheck, {addCheck, editCheck, dropCheck}), QStringLiteral("Checks"), true,
            TPageLoad::FirstVisit, [this] { LoadChecks(); });

    dbTrigger = grid("dbTrigger", {QStringLiteral("Trigger Name"), QStringLiteral("Type"), QStringLiteral("Event"),
                                   QStringLiteral("For Each"), QStringLiteral("Function"), QStringLiteral("Enabled"),
                                   QStringLiteral("state"), QStringLiteral("checked_user")});
    // Code control's state and holder of each trigger, read for its gate. The last column in
    // sight (Enabled) takes the rest of the row.
    dbTrigger->setColumnHidden(tcState, true);
    dbTrigger->setColumnHidden(tcCheckedUser, true);
    auto* addTrigger = toolButton("spAddTrigger", QStringLiteral("Add Trigger"));
    auto* editTrigger = toolButton("spEditTrigger", QStringLiteral("Edit Trigger"));
    auto* dropTrigger = toolButton("spDropTrigger", QStringLiteral("Drop Trigger"));
    spEnableTrigger = toolButton("spEnableTrigger", QStringLiteral("Enable Trigger"));
    spDisableTrigger = toolButton("spDisableTrigger", QStringLiteral("Disable Trigger"));
    // Moving to another trigger decides which of the two buttons can be used.
    connect(dbTrigger, &QTableWidget::currentCellChanged, this, &TFtable::showTrigger);
    connect(spEnableTrigger, &QToolButton::clicked, this, [this] { EnableTrigger(true); });
    connect(spDisableTrigger, &QToolButton::clicked, this, [this] { EnableTrigger(false); });
    AddPage(gridPage("tsTriggers", dbTrigger, {addTrigger, editTrigger, dropTrigger, spEnableTrigger, spDisableTrigger}),
            QStringLiteral("Triggers"), true, TPageLoad::FirstVisit, [this] { LoadTriggers(); });

    dbRule = grid("dbRule", {QStringLiteral("Rule Name"), QStringLiteral("Event"), QStringLiteral("Instead")});
    auto* addRule = toolButton("spAddRule", QStringLiteral("Add Rule"));
    auto* editRule = toolButton("spEditRule", QStringLiteral("Edit Rule"));
    auto* dropRule = toolButton("spDropRule", QStringLiteral("Drop Rule"));
    AddPage(gridPage("tsRules", dbRule, {addRule, editRule, dropRule}), QStringLiteral("Rules"), true,
            TPageLoad::FirstVisit, [this] { LoadRules(); });

    // The add, edit and drop buttons of the part pages, one row each.
    struct PartPage
    {
        TBrowserKind kind;
        QTableWidget* grid;
        QToolButton *add, *edit, *drop;
        const char* editMessage;
        void (TFtable::*dropAction)();
    };
    // The rows tie each part's grid and buttons to its editor kind and drop method, so a further
    // part page needs one more row here besides its page and loader.
    const PartPage parts[] = {
        {bkForeignKey, dbForeignKey, addFk, editFk, dropFk, "Select a foreign key to edit !", &TFtable::DropForeignKey},
        {bkIndex, dbIndex, addIndex, editIndex, dropIndex, "Select a index to edit !", &TFtable::DropIndex},
        {bkCheck, dbCheck, addCheck, editCheck, dropCheck, "Select a check to edit !", &TFtable::DropCheck},
        {bkTrigger, dbTrigger, addTrigger, editTrigger, dropTrigger, "Select a trigger to edit !", &TFtable::DropTrigger},
        {bkRule, dbRule, addRule, editRule, dropRule, "Select a rule to edit !", &TFtable::DropRule},
    };
    for (const PartPage& p : parts) {
        const TBrowserKind kind = p.kind;
        QTableWidget* g = p.grid;
        const QString message = QString::fromLatin1(p.editMessage);
        // Button and double click share this function. It captures copies of kind, grid and
        // message, because the parts array is gone when a click arrives.
        auto edit = [this, kind, g, message] {
            const QString name = currentText(g);
            if (name.isEmpty()) {
                prompts().warning(message, this);
                return;
            }
            OpenPartEditor(kind, name);
        };
        // An empty name asks OpenPartEditor for a new part.
        connect(p.add, &QToolButton::clicked, this, [this, kind] { OpenPartEditor(kind, QString()); });
        connect(p.edit, &QToolButton::clicked, this, edit);
        connect(g, &QTableWidget::cellDoubleClicked, this, edit);
        connect(p.drop, &QToolButton::clicked, this, p.dropAction);
    }

    // ---- Dependencies ----
    AddDependencyPage({"tsDependencies", "Dependencies", "Objects that depend on", "Objects that depends on"},
                      [this] { FillDependencies(); });

    AddDescriptionPage();

    // ---- Data ----
    auto* data = new QWidget;
    data->setObjectName(QStringLiteral("tsData"));
    dbData = new TResultGrid;
    dbData->setObjectName(QStringLiteral("dbData"));
    m_dataModel = new TResultModel(this);
    dbData->setModel(m_dataModel);
    // The order matters: the rows object takes the model and the grid, and the navigator below
    // takes a plain pointer to the rows object. The destructor takes them down the other way
    // round.
    m_dataRows = std::make_unique<TDataPageRows>(QStringLiteral("korvalde_table_data"), m_dataModel, dbData);
    dbNav = new QToolBar;
    dbNav->setObjectName(QStringLiteral("dbNav"));
    dataNavigator = new TDataPageNavigator(dbNav, dbData, m_dataRows.get(), [this] {
        // A row in edit is written first, as leaving it would; refused, the rows stay as shown.
        if (!dataEditor || dataEditor->PostPending())
            OpenData();
    }, this);
    connect(dataNavigator, &TDataPageNavigator::readFailed, this, [this](const QString& message) {
        prompts().warning(message, this);
    });
    auto* dataTools = new QWidget;
    sbCommit = toolButton("sbCommit", QStringLiteral("Commit"));
    sbRollback = toolButton("sbRollback", QStringLiteral("Rollback"));
    connect(sbCommit, &QToolButton::clicked, this, &TFtable::sbCommitClick);
    connect(sbRollback, &QToolButton::clicked, this, &TFtable::sbRollbackClick);
    // The queued connection lets the call that asked for more rows return first, so that the model
    // does not grow in the middle of the view's own work on it.
    connect(m_dataModel, &TResultModel::moreWanted, this, [this] {
        // Reaching the last row read reads the next step of rows (the options' row limit).
        // Asked while a statement of this window still runs, the cursor reads nothing and waits
        // for the grid's next asking.
        if (!HasConnection())
            return;
        try {
            m_dataRows->More();
        } catch (const PgError& e) {
            prompts().warning(e.text(), this);
        }
    }, Qt::QueuedConnection);
    auto* dataToolsLayout = new QHBoxLayout(dataTools);
    dataToolsLayout->setContentsMargins(0, 0, 0, 0);
    dataToolsLayout->addWidget(dbNav);
    dataToolsLayout->addWidget(sbCommit);
    dataToolsLayout->addWidget(sbRollback);
    dataToolsLayout->addStretch(1);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->addWidget(dataTools);
    dataLayout->addWidget(dbData, 1);
    AddPage(data, QStringLiteral("Data"), true, TPageLoad::FirstVisit, [this] { OpenData(); });

    AddPermissionsPage(TPermissionObject::Table);

    // ---- Inherits from ----
    auto* inherits = new QWidget;
    inherits->setObjectName(QStringLiteral("tsInheritFrom"));
    inheritLists = new TListPair({QStringLiteral("lbInherits"), QStringLiteral("lbSelectedTables"),
                                  QStringLiteral("spAddInherit"), QStringLiteral("spRemoveInherit"),
                                  QStringLiteral("spAddAllInherit"), QStringLiteral("spRemoveAllInherit"),
                                  QStringLiteral("Select a table to inherit!"), QStringLiteral("Select a table to remove!")});
    inheritLists->setMoveAllQuestions(QStringLiteral("Inheriting all the tables?"), QStringLiteral("Remove all tables?"));
    lbInherits = inheritLists->available();
    lbSelectedTables = inheritLists->selected();
    auto* inheritCaptions = new QHBoxLayout;
    inheritCaptions->addWidget(new QLabel(QStringLiteral("Tables")));
    inheritCaptions->addStretch(1);
    inheritCaptions->addWidget(new QLabel(QStringLiteral("Selected Tables")));
    auto* inheritLayout = new QVBoxLayout(inherits);
    inheritLayout->addLayout(inheritCaptions);
    inheritLayout->addWidget(inheritLists, 1);
    AddPage(inherits, QStringLiteral("Inherits from"));

    AddDDLPage();

    // ---- Bindings ----
    bind(edtTableName, &TTableModel::name);
    // A tablespace missing from the list is added so that it can be selected. Signals are blocked
    // meanwhile, because showing a model is no change by the user.
    bindCustom(
        cbTablespace, [this](TTableModel& m) { m.tablespace = cbTablespace->currentText().trimmed(); },
        [this](const TTableModel& m) {
            const QSignalBlocker blocker(cbTablespace);
            if (cbTablespace->findText(m.tablespace) < 0)
                cbTablespace->addItem(m.tablespace);
            cbTablespace->setCurrentIndex(cbTablespace->findText(m.tablespace));
        });
    WatchChanges(cbTablespace);
    bind(cbxTemporary, &TTableModel::temporary);
    // Three buttons make one value. Reading falls back to preserving the rows when neither of the
    // other two is checked, and showing does the same for a value that is neither drop nor delete.
    bindCustom(
        rgTemporaryTable,
        [this](TTableModel& m) {
            m.onCommit = rbDropTable->isChecked() ? ocDrop : rbDeleteRow->isChecked() ? ocDeleteRows : ocPreserveRows;
        },
        [this](const TTableModel& m) {
            (m.onCommit == ocDrop ? rbDropTable : m.onCommit == ocDeleteRows ? rbDeleteRow : rbPreserveRows)
                ->setChecked(true);
        });
    for (QRadioButton* b : {rbPreserveRows, rbDeleteRow, rbDropTable})
        WatchChanges(b);
    bind(cbxFillFactor, &TTableModel::defaultFillFactor);
    bind(edtFillFactor, &TTableModel::fillFactor);
    // m_columns is kept beside the grid because gridColumns returns it, and not the cells, for an
    // existing table. Showing a model must therefore set both.
    bindCustom(
        dbTableFields, [this](TTableModel& m) { m.columns = gridColumns(); },
        [this](const TTableModel& m) {
            m_columns = m.columns;
            showColumns(m.columns);
        });
    // Showing the key lists the available columns out of m_columns, which the binding of the
    // column grid sets.
    bindCustom(
        pkLists,
        [this](TTableModel& m) {
            if (Mode == EditorModeNew) {
                // A new table's key is the marked columns under the prefix and the table's name.
                m.key.name = DefaultPrimaryKeyName(NamePrefixes.PKPrefix, edtTableName->text().trimmed());
            } else {
                m.key.name = edtPrimaryKey->text().trimmed();
                m.key.columns = pkLists->selectedNames();
            }
            m.key.defaultFillFactor = cbxFillFactorPK->isChecked();
            m.key.fillFactor = edtFillFactorPK->value();
        },
        [this](const TTableModel& m) { showKey(m.key); });
    // The lists hold texts, the model holds parents: ParentOfText turns one into the other,
    // reading a text relative to this table's schema, and ParentText does the reverse in
    // showInheritLists.
    bindCustom(
        inheritLists,
        [this](TTableModel& m) {
            m.parents.clear();
            for (const QString& text : inheritLists->selectedNames())
                m.parents << ParentOfText(text, SchemaName);
        },
        [this](const TTableModel& m) { showInheritLists(m.parents); });
    // Compile sends the parents' changes of an existing table too: closing asks before they go.
    connect(inheritLists, &TListPair::changed, this, [this] { wp_modificou(); });

    // The steps are registered by name for the refresh that follows an applied script. Their
    // loaders return at once for a table that is still new.
    AddRefreshStep(QStringLiteral("LoadColumns"), [this] { LoadColumns(); });
    AddRefreshStep(QStringLiteral("LoadPrimaryKey"), [this] { LoadPrimaryKey(); });
    AddRefreshStep(QStringLiteral("LoadForeignKeys"), [this] { LoadForeignKeys(); });
    AddRefreshStep(QStringLiteral("LoadIndexes"), [this] { LoadIndexes(); });
    AddRefreshStep(QStringLiteral("LoadChecks"), [this] { LoadChecks(); });
    AddRefreshStep(QStringLiteral("LoadTriggers"), [this] { LoadTriggers(); });
    AddRefreshStep(QStringLiteral("LoadRules"), [this] { LoadRules(); });
}

// Returning true keeps the grid from handling the key as well. In a new table the keys pass
// through, since there they belong to typing in the cells.
bool TFtable::eventFilter(QObject* watched, QEvent* event)
{
    // The column grid of an existing table: Enter edits, Insert adds, Delete drops a column.
    if (watched == dbTableFields && event->type() == QEvent::KeyPress && Mode == EditorModeEdit) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: EditColumn(); return true;
        case Qt::Key_Insert: AddColumn(); return true;
        case Qt::Key_Delete: DropColumn(); return true;
        default: break;
        }
    }
    return TFobjectEditorOf::eventFilter(watched, event);
}

TFtable::~TFtable()
{
    // The grid goes with the window's children, after this body: no focus change may reach it.
    disconnect(m_focusWatch);
    // The navigator reads the rows' state on every change of the model, their closing too.
    delete dataNavigator;
    m_dataRows.reset();
    if (FcolumnProperty)
        FcolumnProperty->close();
}

// ---- Modes ---------------------------------------------------------------------------------------

void TFtable::FillPickLists()
{
    {
        // Refilling would otherwise count as a change by the user. The empty entry in front leaves
        // the tablespace unnamed, which means the default one.
        const QSignalBlocker blocker(cbTablespace);
        cbTablespace->clear();
        cbTablespace->addItem(QString());
        cbTablespace->addItems(LoadTablespaceNames(Connection()));
    }
    // Kept for showInheritLists, which offers these tables as possible parents.
    m_schemaTables = EditorTableNames(Connection(), SchemaName);
}

// The base fills Loaded and shows it; what follows turns the window into the form for an existing
// table, where the header is display only and columns are picked by whole rows.
void TFtable::LoadObject()
{
    TFobjectEditorOf::LoadObject();
    m_columns = Loaded.columns;
    edtTableName->setEnabled(false);
    // These settings are chosen at creation. They are disabled after the base has shown the model,
    // because showing it runs handlers that enable or disable some of them.
    for (QWidget* w : std::initializer_list<QWidget*>{gbOptions, cbxWithOid, cbxTemporary, rgTemporaryTable, rbPreserveRows,
                                                      rbDeleteRow, rbDropTable, gbFillFactor, cbxFillFactor, edtFillFactor,
                                                      lblFillFactor})
        w->setEnabled(false);
    dbTableFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbTableFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    TitleDependencyBoxes();
    // A partition's parent is its partitioned table: shown, not changed here.
    inheritLists->setEnabled(Loaded.partitionOf.isEmpty());
}

void TFtable::PrepareNew()
{
    // Stays set after the table is created, unlike Mode, so that EditCaption can still tell how
    // the window began.
    m_createdNew = true;
    TFobjectEditorOf::PrepareNew();
    // A new table is typed directly into the cells, so editing opens on a click or key and cells
    // are selected one by one.
    dbTableFields->setEditTriggers(QAbstractItemView::AllEditTriggers);
    dbTableFields->setSelectionBehavior(QAbstractItemView::SelectItems);
    edtTableName->setFocus();
    edtTableName->selectAll();
}

QString TFtable::EditCaption() const
{
    // The caption a table created here gets differs in case from the one it opens with.
    const QString prefix = m_createdNew ? QStringLiteral("Edit table - ") : Kind().captionEdit;
    return prefix + SchemaName + QLatin1Char('.') + LoadedName;
}

// From here on Target.temporary decides how statements, sub-editors and the permissions page refer
// to the table, so it has to follow the tick that was compiled.
void TFtable::CommitTarget()
{
    TFobjectEditorOf::CommitTarget();
    Target.temporary = Inputs().temporary;
}

// Adds the temporary flag to the base's target, so that privileges are looked up on the session's
// table and not on an ordinary one of the same name.
TPermissionTarget TFtable::PermissionTarget() const
{
    TPermissionTarget t = TFobjectEditor::PermissionTarget();
    t.temporary = Target.temporary;
    return t;
}

void TFtable::AfterCommit()
{
    // Read before the base runs, since the base switches Mode once the table has been created.
    // Both values together single out the commit that made the table.
    const bool wasNew = Mode == EditorModeNew;
    TFobjectEditorOf::AfterCommit();
    if (wasNew && Mode == EditorModeEdit) {
        // The inheritance of a table just created is changed from the table's own editor.
        const int inherits = pcProperties->indexOf(lbInherits->parentWidget()->parentWidget());
        if (inherits >= 0)
            pcProperties->setTabVisible(inherits, false);
    }
}

QString TFtable::BuildDDL()
{
    // The window as it stands, what is not compiled yet included.
    const TTableModel inputs = Inputs();
    if (Mode == EditorModeNew) {
        // Columns that come from the parents are looked up so that the DDL can treat them apart
        // from the table's own. Without parents or a connection there is nothing to ask, and the
        // set is empty.
        const QSet<QString> inherited = inputs.parents.isEmpty() || !HasConnection()
                                            ? QSet<QString>()
                                            : LoadParentColumnNames(Connection(), inputs.parents);
        return TableDdlPageText(NewTableDdlSections(inputs, inherited));
    }
    // An existing table's text needs both models: Loaded for what the server has and inputs for
    // what the window holds now.
    return LoadTableEditorDdl(Connection(), Loaded, inputs);
}

// ---- The column grid ---------------------------------------------------------------------------

void TFtable::appendGridRow(const TTableColumn& c)
{
    // Setting cells emits itemChanged, which would report a change for a row that is only being
    // filled.
    const QSignalBlocker blocker(dbTableFields);
    const int row = dbTableFields->rowCount();
    dbTableFields->insertRow(row);
    auto readOnly = [](QTableWidgetItem* item) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    auto* ord = readOnly(new QTableWidgetItem);
    // A column without a position gets an empty cell, as in a row just added to a new table.
    if (c.ord > 0)
        ord->setData(Qt::DisplayRole, c.ord); // a number, so that ordering by it is numeric
    dbTableFields->setItem(row, fcOrd, ord);
    dbTableFields->setItem(row, fcPK, readOnly(textItem(c.primaryKey ? QStringLiteral("PK") : QString())));
    dbTableFields->setItem(row, fcFK, readOnly(textItem(c.foreignKey ? QStringLiteral("FK") : QString())));
    dbTableFields->setItem(row, fcName, textItem(c.name));
    dbTableFields->setItem(row, fcSize, textItem(number(c.size)));
    dbTableFields->setItem(row, fcPrecision, textItem(number(c.precision)));
    dbTableFields->setItem(row, fcArray, textItem(number(c.arrayDims)));
    QTableWidgetItem* notNull = checkItem(c.notNull);
    if (Mode == EditorModeNew)
        notNull->setFlags(notNull->flags() | Qt::ItemIsEditable);
    dbTableFields->setItem(row, fcNotNull, notNull);
    dbTableFields->setItem(row, fcDefault, textItem(c.defaultValue));
    dbTableFields->setItem(row, fcComment, textItem(c.comment));
    if (Mode == EditorModeNew) {
        // The first entry means that no user-defined type is chosen; the handlers below rely on
        // its being entry 0.
        QStringList domains{QString::fromLatin1(NoTypeText)};
        if (HasConnection())
            domains << LoadUserTypeList(Connection(), SchemaName);
        // The lists get their values before the signals are connected, so filling a row does not
        // run the handlers.
        QComboBox* domain = typeCombo(domains, c.domain);
        QComboBox* type = typeCombo(TableDataTypes(), c.dataType);
        domain->setObjectName(QStringLiteral("dbDomain"));
        type->setObjectName(QStringLiteral("dbTipoDado"));
        // A column has a type or a user-defined type, not both.
        connect(domain, &QComboBox::currentIndexChanged, this, [this, domain, type] {
            // Choosing a user-defined type sets the type list back to entry 0. That emits the
            // other list's signal, but its handler finds index 0 and changes nothing back, so the
            // two do not chase each other.
            if (domain->currentIndex() > 0)
                type->setCurrentIndex(0);
            wp_modificou();
        });
        connect(type, &QComboBox::currentIndexChanged, this, [this, domain, type] {
            if (type->currentIndex() > 0)
                domain->setCurrentIndex(0);
            wp_modificou();
        });
        // The table takes ownership of both lists and deletes them with the row. gridColumns has
        // to ask for them through cellWidget, as these two cells hold no items.
        dbTableFields->setCellWidget(row, fcDomain, domain);
        dbTableFields->setCellWidget(row, fcDataType, type);
    } else {
        dbTableFields->setItem(row, fcDomain, textItem(c.domain));
        dbTableFields->setItem(row, fcDataType, textItem(c.dataType));
    }
}

// Rebuilds the grid from the list and does not touch m_columns; callers that load new columns set
// it themselves.
void TFtable::showColumns(const QList<TTableColumn>& columns)
{
    {
        // The blocker ends with this block, since appendGridRow sets its own for each row.
        const QSignalBlocker blocker(dbTableFields);
        dbTableFields->setRowCount(0);
    }
    for (const TTableColumn& c : columns)
        appendGridRow(c);
    if (!columns.isEmpty())
        dbTableFields->setCurrentCell(0, fcName);
    QStringList names;
    for (const TTableColumn& c : columns)
        names << c.name;
    // Gives the key's lists the order of the table's columns to sort by, in place of the order in
    // which names are moved.
    pkLists->setOrder(names);
    FitColumnsOnce(dbTableFields);
    // A new table's names are still to be typed: room for a long one.
    if (Mode == EditorModeNew)
        dbTableFields->horizontalHeader()->resizeSection(
            fcName, std::max(dbTableFields->horizontalHeader()->sectionSize(fcName),
                             dbTableFields->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('m')))));
}

// For an existing table the grid may be sorted by a title and shows zeros as blanks, so the loaded
// list is returned as it is. For a new table the rows are read from top to bottom, and that is the
// order of the columns.
QList<TTableColumn> TFtable::gridColumns() const
{
    if (Mode == EditorModeEdit)
        return m_columns;
    QList<TTableColumn> columns;
    for (int row = 0; row < dbTableFields->rowCount(); ++row) {
        // Cells without an item, such as the two that hold lists, read as an empty text.
        auto text = [&](int column) {
            const QTableWidgetItem* item = dbTableFields->item(row, column);
            return item ? item->text() : QString();
        };
        TTableColumn c;
        c.name = text(fcName);
        c.primaryKey = !text(fcPK).isEmpty();
        if (auto* domain = qobject_cast<QComboBox*>(dbTableFields->cellWidget(row, fcDomain)))
            c.domain = domain->currentText();
        if (auto* type = qobject_cast<QComboBox*>(dbTableFields->cellWidget(row, fcDataType)))
            c.dataType = type->currentText();
        // toInt gives 0 for a blank or for text that is no number: 12 is read as 12, an empty cell
        // as 0, which means no size.
        c.size = text(fcSize).trimmed().toInt();
        c.precision = text(fcPrecision).trimmed().toInt();
        c.arrayDims = text(fcArray).trimmed().toInt();
        const QTableWidgetItem* notNull = dbTableFields->item(row, fcNotNull);
        c.notNull = notNull && notNull->checkState() == Qt::Checked;
        c.defaultValue = text(fcDefault).trimmed();
        c.comment = text(fcComment);
        columns << c;
    }
    return columns;
}

// Renews Loaded along with the grid, so that the next comparison starts from what the server has
// now. An open column dialog is closed, because the column it was opened with may have been
// changed or dropped.
void TFtable::LoadColumns()
{
    if (Mode != EditorModeEdit)
        return;
    Loaded.columns = LoadTableColumns(Connection(), Loaded.tableSchema, LoadedName, Loaded.oid);
    m_columns = Loaded.columns;
    showColumns(m_columns);
    if (FcolumnProperty)
        FcolumnProperty->close();
}

// A new table gets an empty row to type in, and nothing is sent. For an existing table the column
// dialog opens instead and sends its own statement.
void TFtable::AddColumn()
{
    if (Mode == EditorModeNew) {
        appendGridRow(TTableColumn{});
        dbTableFields->setCurrentCell(dbTableFields->rowCount() - 1, fcName);
        wp_modificou();
        return;
    }
    TColumnModel column;
    column.schema = SchemaName;
    column.table = LoadedName;
    column.temporary = Target.temporary;
    // The earlier dialog closes and is deleted later by Qt; the pointer can take the new one at
    // once.
    if (FcolumnProperty)
        FcolumnProperty->close();
    FcolumnProperty = new TFcolumnProperty(this);
    FcolumnProperty->Init(column, EditorModeNew, this);
}

void TFtable::EditColumn()
{
    if (Mode != EditorModeEdit)
        return;
    const int row = dbTableFields->currentRow();
    const QTableWidgetItem* name = row >= 0 ? dbTableFields->item(row, fcName) : nullptr;
    // By name: the rows may have been ordered by a title click.
    const auto it = std::find_if(m_columns.cbegin(), m_columns.cend(),
                                 [name](const TTableColumn& c) { return name && c.name == name->text(); });
    // Covers both an empty grid, where there is no name to search for, and a name the loaded list
    // does not have.
    if (it == m_columns.cend())
        return;
    if (FcolumnProperty)
        FcolumnProperty->close();
    FcolumnProperty = new TFcolumnProperty(this);
    FcolumnProperty->Init(ColumnModelOf(*it, SchemaName, LoadedName, Target.temporary), EditorModeEdit, this);
}

// In a new table this removes the row and sends nothing. In an existing one it sends a statement,
// whose refresh reloads the columns.
void TFtable::DropColumn()
{
    const int row = dbTableFields->currentRow();
    const QTableWidgetItem* item = row >= 0 ? dbTableFields->item(row, fcName) : nullptr;
    // A row still without a name can be removed from a new table, but an existing table's
    // statement needs a name.
    if (!item || (Mode == EditorModeEdit && item->text().trimmed().isEmpty())) {
        prompts().warning(QStringLiteral("Select a field to drop !"), this);
        return;
    }
    const QString name = item->text();
    if (prompts().question(QStringLiteral("Confirm drop of the field '%1'?").arg(name), this, Prompts::No) != Prompts::Yes)
        return;
    if (Mode == EditorModeNew) {
        dbTableFields->removeRow(row);
        wp_modificou();
        return;
    }
    // Replaces whatever statements the editor held, so that ApplyScript runs the drop alone and
    // not edits still waiting for Compile.
    Statements = {actionStatement(TTableAction::DropColumn, name)};
    ApplyScript(15);
}

// ---- Primary key ------------------------------------------------------------------------------

void TFtable::showKey(const TPrimaryKeyModel& key)
{
    // A table without a key is offered the name its key would get. The name in the box is thus no
    // proof of a key, which is why DropPrimaryKey looks at Loaded.
    QString name = key.name;
    if (name.isEmpty())
        name = DefaultPrimaryKeyName(NamePrefixes.PKPrefix, edtTableName->text());
    edtPrimaryKey->setText(name);
    // With columns id, name and city and a key on id, name and city are available and id is
    // selected.
    QStringList available;
    for (const TTableColumn& c : m_columns)
        if (!key.columns.contains(c.name))
            available << c.name;
    pkLists->setAvailable(available);
    pkLists->setSelected(key.columns);
    // The toggled handler would set the value back to 90, so it is kept out and the spin box is
    // enabled or disabled here by hand. With the default, 90 is shown whatever the model carries.
    const QSignalBlocker blocker(cbxFillFactorPK);
    cbxFillFactorPK->setChecked(key.defaultFillFactor);
    edtFillFactorPK->setEnabled(!key.defaultFillFactor);
    edtFillFactorPK->setValue(key.defaultFillFactor ? 90 : key.fillFactor);
}

// Reads only the key again, for the refresh after a change to it. Unlike LoadColumns it leaves
// m_columns alone, and showKey works out the available side from that list.
void TFtable::LoadPrimaryKey()
{
    if (Mode != EditorModeEdit)
        return;
    Loaded.key = LoadTableKey(Connection(), Loaded.tableSchema, LoadedName, Loaded.oid, Target.temporary);
    showKey(Loaded.key);
}

void TFtable::DropPrimaryKey()
{
    // Only a key the table has can be dropped: the box's text may be a name still to come.
    if (Loaded.key.name.isEmpty()) {
        prompts().warning(QStringLiteral("There is no primary key to drop!"), this);
        return;
    }
    if (prompts().question(QStringLiteral("Confirm drop of the primary key ?"), this, Prompts::No) != Prompts::Yes)
        return;
    // Uses the loaded name and not the box, whose text may have been edited since.
    Statements = {actionStatement(TTableAction::DropPrimaryKey, Loaded.key.name)};
    ApplyScript(16);
}

// ---- Inherits from ----------------------------------------------------------------------------

void TFtable::showInheritLists(const QList<TTableParent>& parents)
{
    QStringList selected;
    for (const TTableParent& p : parents)
        selected << ParentText(p, SchemaName);
    QStringList available;
    // Leaves out the chosen parents and the table itself, which cannot be its own parent. A
    // temporary table does not hide its namesake: the schema's table of that name is another
    // table.
    for (const QString& t : std::as_const(m_schemaTables))
        if (!selected.contains(t) && !(Mode == EditorModeEdit && t == LoadedName && !Target.temporary))
            available << t;
    inheritLists->setAvailable(available);
    inheritLists->setSelected(selected);
}

// ---- Part pages ------------------------------------------------------------------------------

PgParams TFtable::pageParams() const
{
    // Shared by the queries of the part pages and of the dependency trees. The OID names this very
    // table, so a temporary table is not confused with one of the same name; it is valid only once
    // Loaded is filled.
    return {{QStringLiteral("asschema"), SchemaName}, {QStringLiteral("astableoid"), QString::number(Loaded.oid)}};
}

void TFtable::dropBlankRows()
{
    bool dropped = false;
    // Goes from the last row up, so that removing one does not shift those still to be visited.
    // With rows 1 and 2 blank, a pass from the top would remove row 1 and then step over the old
    // row 2.
    for (int row = dbTableFields->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* name = dbTableFields->item(row, fcName);
        if (!name || name->text().trimmed().isEmpty()) {
            dbTableFields->removeRow(row);
            dropped = true;
        }
    }
    if (dropped)
        wp_modificou();
}

// Writes the table's name for use in a statement; the temporary flag tells the builder which table
// of that name is meant.
QString TFtable::tableReference() const
{
    return TableReference(SchemaName, LoadedName, Target.temporary);
}

QString TFtable::actionStatement(TTableAction action, const QString& name) const
{
    return TableActionStatement(action, SchemaName, LoadedName, Target.temporary, name);
}

// Gives the part's name, which stands in the first column of these grids. An empty result means
// that no row is current, and callers take it as nothing selected.
QString TFtable::currentText(QTableWidget* g) const
{
    const int row = g->currentRow();
    const QTableWidgetItem* item = row >= 0 ? g->item(row, 0) : nullptr;
    return item ? item->text().trimmed() : QString();
}

void TFtable::closeSubEditors(const QString& windowClass)
{
    // A window of that class may belong to another table, so it is closed only if this editor
    // opened it. It closes because the part it shows has just been read again and may have
    // changed.
    if (QWidget* window = ClassGlobal(windowClass); window && window != this)
        if (auto* editor = dynamic_cast<TFobjectEditor*>(window); editor && editor->ParentWindow() == this)
            editor->CloseAfterApply();
}

// The model for the other part loaders: skip a new table, which has no OID to query by, fill the
// grid, then close the sub-editor of that class opened from here. It serves both the first visit
// to the page and the refresh after a change.
void TFtable::LoadForeignKeys()
{
    if (Mode != EditorModeEdit)
        return;
    // The names follow the grid's titles from left to right; deferrable, named again in the second
    // list, becomes a tick.
    fillGrid(dbForeignKey, Connection().query(TableForeignKeysSql(), pageParams()),
             {QStringLiteral("constraint_name"), QStringLiteral("fields_table"), QStringLiteral("table_reference"),
              QStringLiteral("fields_reference"), QStringLiteral("delete_action"), QStringLiteral("update_action"),
              QStringLiteral("deferrable"), QStringLiteral("check_time"), QStringLiteral("match_type")},
             {QStringLiteral("deferrable")});
    closeSubEditors(QStringLiteral("TFforeignKey"));
}

void TFtable::LoadIndexes()
{
    if (Mode != EditorModeEdit)
        return;
    fillGrid(dbIndex, Connection().query(TableIndexesSql(), pageParams()),
             {QStringLiteral("index_name"), QStringLiteral("index_keys"), QStringLiteral("type"),
              QStringLiteral("index_type")});
    closeSubEditors(QStringLiteral("TFindex"));
}

void TFtable::LoadChecks()
{
    if (Mode != EditorModeEdit)
        return;
    // These three names stand in the order of the titles Check Name, Condition and Description.
    fillGrid(dbCheck, Connection().query(TableChecksSql(), pageParams()),
             {QStringLiteral("check_name"), QStringLiteral("condition"), QStringLiteral("description")});
    closeSubEditors(QStringLiteral("TFcheck"));
}

void TFtable::LoadTriggers()
{
    if (Mode != EditorModeEdit)
        return;
    // The schema is passed to the SQL builder only under code control. The last two columns land
    // in the hidden ones, from which passTriggerGate reads them.
    fillGrid(dbTrigger, Connection().query(TableTriggersSql(Target.codeControl ? SchemaName : QString()), pageParams()),
             {QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("event"), QStringLiteral("for_each"),
              QStringLiteral("function"), QStringLiteral("enabled"), QStringLiteral("state_sc"),
              QStringLiteral("checked_user_sc")},
             {QStringLiteral("enabled")});
    // Called directly because a result without rows sets no current cell, and the buttons would
    // keep the state of the trigger shown before.
    showTrigger();
    closeSubEditors(QStringLiteral("TFtrigger"));
}

// Enables the one button that would change the current trigger's state. Without a current trigger
// both are disabled.
void TFtable::showTrigger()
{
    const int row = dbTrigger->currentRow();
    const QTableWidgetItem* enabled = row >= 0 ? dbTrigger->item(row, tcEnabled) : nullptr;
    const bool on = enabled && enabled->checkState() == Qt::Checked;
    spEnableTrigger->setEnabled(enabled && !on);
    spDisableTrigger->setEnabled(enabled && on);
}

void TFtable::LoadRules()
{
    if (Mode != EditorModeEdit)
        return;
    fillGrid(dbRule, Connection().query(TableRulesSql(), pageParams()),
             {QStringLiteral("rule_name"), QStringLiteral("event"), QStringLiteral("is_instead")},
             {QStringLiteral("is_instead")});
    closeSubEditors(QStringLiteral("TFrule"));
}

// Turns two queries into two trees of the same shape: what depends on this table, and what it
// depends on.
void TFtable::FillDependencies()
{
    // Foreign keys stand under their table (the referencing one, or the referenced one); the
    // queries give them ordered by it.
    const auto rows = [this](const QString& sql) {
        // Each row becomes kind, parent and child. A foreign key fk_order of table orders gives
        // fk, orders, fk_order and so hangs one level deeper; a view gives view, its name and an
        // empty third text.
        const PgResult r = Connection().query(sql, pageParams());
        QList<QStringList> out;
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString kind = r.value(i, QStringLiteral("object_type"));
            const QString name = r.value(i, QStringLiteral("object_name"));
            out << (kind == QLatin1String("fk") ? QStringList{kind, r.value(i, QStringLiteral("auxiliary")), name}
                                                : QStringList{kind, name, QString()});
        }
        return out;
    };
    // The first text of each root is the object_type the query returns, by which rows find their
    // root; the second is the title shown.
    tvDepend->FillNested({{QStringLiteral("table"), QStringLiteral("Tables"), 0},
                          {QStringLiteral("view"), QStringLiteral("Views"), 1},
                          {QStringLiteral("fk"), QStringLiteral("Foreign Keys"), 2},
                          {QStringLiteral("rule"), QStringLiteral("Rules"), 3},
                          {QStringLiteral("trigger"), QStringLiteral("Triggers"), 4},
                          {QStringLiteral("index"), QStringLiteral("Indexes"), 5}},
                         rows(TableDependentsSql()), 2);
    tvDependOn->FillNested({{QStringLiteral("fk"), QStringLiteral("Foreign Keys"), 2},
                            {QStringLiteral("domain"), QStringLiteral("Domains"), 6},
                            {QStringLiteral("table"), QStringLiteral("Tables"), 0}},
                           rows(TableDependsOnSql()), 2);
}

// Reads the rows from the start, on the first visit and again after a refresh, commit or rollback.
// A failed read is reported and leaves without setting an edit plan.
void TFtable::OpenData()
{
    if (Mode != EditorModeEdit)
        return;
    if (!dataEditor) {
        // The grid writes on the workspace's connection, known from Init on.
        auto* unused = new QWidget(dbData->parentWidget());
        // The grid editor asks for a widget this page has no use for, so it gets one that stays
        // hidden.
        unused->hide();
        dataEditor = new TDataGridEditor(dbData, m_dataModel, dbNav, dataNavigator->navRefresh, unused, QString(),
                                         Connection(), this);
        connect(dataEditor, &TDataGridEditor::notEditable, this,
                [this](const QString& status) { prompts().warning(status, this); });
        // A row written by the grid is not committed yet, so the host is told that work is pending
        // on the connection.
        connect(dataEditor, &TDataGridEditor::written, this, [this] {
            if (TEditorHost* host = Host())
                host->HostWorkPending();
        });
    }
    // The rows are about to be replaced, so a row still in edit is given up here. Callers that
    // want to keep it, such as the refresh and Commit, write it with PostPending beforehand.
    dataEditor->CancelPending();
    try {
        // A partitioned table's rows are read and written through the table itself.
        m_dataRows->Open(Connection(), QStringLiteral("select * from ") + tableReference());
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        return;
    }
    // Works out which cells can be written back, from where the result's columns come from, so it
    // has to follow Open. If that fails, the plan carries the message as its reason and the rows
    // are still shown.
    TGridEditPlan plan;
    try {
        plan = PlanGridEdits(m_dataModel->columnOrigins(), Connection());
    } catch (const PgError& e) {
        plan.reason = e.message;
    }
    m_dataModel->setEditPlan(plan);
}

// Writes the row in edit, commits, and reads the rows again. The connection is the workspace's, so
// the commit also covers other work left open on it.
void TFtable::sbCommitClick()
{
    // A row the server refuses stops the commit here, leaving it in the grid to be corrected.
    if (!HasConnection() || (dataEditor && !dataEditor->PostPending()))
        return;
    try {
        Connection().commit();
    } catch (const PgError& e) {
        // A refused commit must not leave the connection in a failed transaction, where further
        // statements would be rejected until it ends.
        try {
            Connection().rollback();
        } catch (const PgError&) {
            // Ended by the refused commit already.
        }
        prompts().warning(e.text(), this);
    }
    // Runs after a failure too, so that the grid shows what the server holds and not the changes
    // that were lost.
    OpenData();
}

void TFtable::sbRollbackClick()
{
    if (!HasConnection())
        return;
    // The row in edit goes before the rollback, so that it is not written into the transaction
    // that follows.
    if (dataEditor)
        dataEditor->CancelPending();
    try {
        Connection().rollback();
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
    }
    OpenData();
}

// Opens the editor of a part as a child of this one; an empty name means a new part. Code
// control's setting is handed on from this table's target.
void TFtable::OpenPartEditor(TBrowserKind kind, const QString& name)
{
    // The table goes with the name: two tables may each have a part of that name.
    TEditorTarget t;
    t.name = name;
    t.table = LoadedName;
    t.mode = name.isEmpty() ? EditorModeNew : EditorModeEdit;
    t.codeControl = Target.codeControl;
    // Only an existing trigger meets the gate, since a new one has no state or holder yet. The
    // gate may refuse the opening or let the editor open for reading only, through t.readOnly.
    if (kind == bkTrigger && t.mode == EditorModeEdit && !passTriggerGate(TGateVariant::EditorOpening, &t.readOnly))
        return;
    OpenSubEditor(kind, t);
}

// Asks the host whether the current trigger may be opened or changed. Without code control, a host
// or a current row there is nothing to ask and the answer is yes. The caller's readOnly is cleared
// first, so it has a defined value on that path too.
bool TFtable::passTriggerGate(TGateVariant variant, bool* readOnly)
{
    if (readOnly)
        *readOnly = false;
    TEditorHost* host = Host();
    const int row = dbTrigger->currentRow();
    if (!Target.codeControl || !host || row < 0)
        return true;
    // Copied out before the gate, because the reload below deletes the grid's items.
    const QString name = currentText(dbTrigger);
    const auto cell = [&](int column) {
        const QTableWidgetItem* item = dbTrigger->item(row, column);
        return item ? item->text() : QString();
    };
    const QString mark = cell(tcState);
    const bool pass = host->HostPassGate(variant, bkTrigger, name, mark, cell(tcCheckedUser), readOnly);
    // mark is the state from before the gate. With another state the grid stays as it is and the
    // current row does not move.
    if (mark == QLatin1String("U")) {
        // A check-out the gate offered changes the trigger's state: read again, same row.
        LoadTriggers();
        // findItems searches the whole grid, and a function, for instance, may bear the trigger's
        // name; the test of the column keeps to the name column. The reload made the first row
        // current, and the caller goes on to act on the current one.
        const QList<QTableWidgetItem*> found = dbTrigger->findItems(name, Qt::MatchExactly);
        for (QTableWidgetItem* item : found)
            if (item->column() == 0)
                dbTrigger->setCurrentCell(item->row(), 0);
    }
    return pass;
}

// The common road of the drop and enable buttons: take the current name, ask, build the statement
// and apply it. The name is read here, so a row chosen beforehand must still be current. The code
// goes to ApplyScript unchanged.
void TFtable::dropPart(QTableWidget* g, const QString& selectMessage, const QString& question,
                       const std::function<QString(const QString&)>& statement, int code)
{
    const QString name = currentText(g);
    if (name.isEmpty()) {
        prompts().warning(selectMessage, this);
        return;
    }
    // An empty question skips the confirmation, as for enabling a trigger, which can be undone
    // with the other button. No is the default answer.
    if (!question.isEmpty() && prompts().question(question, this, Prompts::No) != Prompts::Yes)
        return;
    Statements = {statement(name)};
    ApplyScript(code);
}

void TFtable::DropForeignKey()
{
    dropPart(dbForeignKey, QStringLiteral("Select a foreign key to drop !"), QStringLiteral("Confirm drop of the foreign key ?"),
             [this](const QString& n) { return actionStatement(TTableAction::DropForeignKey, n); }, 3);
}

// A unique key is a constraint with an index behind it, and PostgreSQL refuses to drop that index
// by itself. The Type column therefore decides which statement is sent: a row reading Unique Key
// drops the constraint, other rows the index.
void TFtable::DropIndex()
{
    const int row = dbIndex->currentRow();
    const bool key = row >= 0 && dbIndex->item(row, 2) && dbIndex->item(row, 2)->text() == QLatin1String("Unique Key");
    dropPart(dbIndex, QStringLiteral("Select a index to drop !"), QStringLiteral("Confirm drop of the index ?"),
             [this, key](const QString& n) {
                 return actionStatement(key ? TTableAction::DropUniqueKey : TTableAction::DropIndex, n);
             },
             13);
}

void TFtable::DropCheck()
{
    dropPart(dbCheck, QStringLiteral("Select a check to drop !"), QStringLiteral("Confirm drop of the check ?"),
             [this](const QString& n) { return actionStatement(TTableAction::DropCheck, n); }, 14);
}

void TFtable::DropRule()
{
    dropPart(dbRule, QStringLiteral("Select a rule to drop !"), QStringLiteral("Confirm drop of the rule ?"),
             [this](const QString& n) { return actionStatement(TTableAction::DropRule, n); },
             9);
}

// The gate comes before the question, so nobody confirms a drop that is then refused. Without a
// current trigger it is skipped, and dropPart gives the warning about the missing selection.
void TFtable::DropTrigger()
{
    if (!currentText(dbTrigger).isEmpty() && !passTriggerGate(TGateVariant::Action))
        return;
    dropPart(dbTrigger, QStringLiteral("Select a trigger to drop !"), QStringLiteral("Confirm drop of the trigger ?"),
             [this](const QString& n) { return actionStatement(TTableAction::DropTrigger, n); },
             5);
}

// Goes the same way as DropTrigger, gate first, but asks no question. It passes the same code, so
// the same refresh follows.
void TFtable::EnableTrigger(bool enable)
{
    if (!currentText(dbTrigger).isEmpty() && !passTriggerGate(TGateVariant::Action))
        return;
    dropPart(dbTrigger,
             enable ? QStringLiteral("Select a trigger to enable !") : QStringLiteral("Select a trigger to disable !"),
             QString(),
             [this, enable](const QString& n) {
                 return actionStatement(enable ? TTableAction::EnableTrigger : TTableAction::DisableTrigger, n);
             },
             5);
}

// ---- Column dialog ------------------------------------------------------------------------------

TFcolumnProperty::TFcolumnProperty(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FcolumnProperty"));
    // Closing destroys the dialog, which sets FcolumnProperty to null; the code that opens one
    // makes a new dialog each time.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Column Properties"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    cbDomain = new QComboBox;
    cbDomain->setObjectName(QStringLiteral("cbDomain"));
    cbDataType = new QComboBox;
    cbDataType->setObjectName(QStringLiteral("cbDataType"));
    cbDataType->addItems(TableDataTypes());
    // Zero is the lowest value and stands for not given, as in the column grid.
    auto spin = [](const char* name) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, 9999);
        return s;
    };
    edtSize = spin("edtSize");
    edtPrecision = spin("edtPrecision");
    edtArray = spin("edtArray");
    cbxNotNull = new QCheckBox(QStringLiteral("Not Null"));
    cbxNotNull->setObjectName(QStringLiteral("cbxNotNull"));
    edtDefaultValue = new QLineEdit;
    edtDefaultValue->setObjectName(QStringLiteral("edtDefaultValue"));
    mComment = new QPlainTextEdit;
    mComment->setObjectName(QStringLiteral("mComment"));
    btnCompile = new QPushButton(QStringLiteral("&Compile"));
    btnCompile->setObjectName(QStringLiteral("btnCompile"));
    btnCompile->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("C&lose"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnCompile, &QPushButton::clicked, this, &TFcolumnProperty::btnCompileClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Connected before Init fills the lists, so Init has to block both signals and run the two
    // handlers itself.
    connect(cbDomain, &QComboBox::currentIndexChanged, this, &TFcolumnProperty::cbDomainChange);
    connect(cbDataType, &QComboBox::currentIndexChanged, this, &TFcolumnProperty::cbDataTypeChange);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Field Name:"), edtName);
    form->addRow(QStringLiteral("User Defined:"), cbDomain);
    form->addRow(QStringLiteral("Type:"), cbDataType);
    form->addRow(QStringLiteral("Size:"), edtSize);
    form->addRow(QStringLiteral("Precision:"), edtPrecision);
    form->addRow(QStringLiteral("N\u00ba Array dims:"), edtArray);
    form->addRow(QString(), cbxNotNull);
    form->addRow(QStringLiteral("Default Value:"), edtDefaultValue);
    auto* comment = new QGroupBox(QStringLiteral("Comment"));
    (new QVBoxLayout(comment))->addWidget(mComment);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCompile);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(comment, 1);
    layout->addLayout(buttons);
}

// Fills the dialog from the column and shows it; call it once, right after construction. Every
// mode but edit counts as new.
void TFcolumnProperty::Init(const TColumnModel& column, int mode, TFobjectEditor* editor)
{
    // Kept as the starting point of Inputs and as the side BuildColumnScript compares with.
    m_loaded = column;
    m_mode = mode == EditorModeEdit ? EditorModeEdit : EditorModeNew;
    m_editor = editor;
    {
        // Filling the lists moves their current entries. The handlers would then reset each
        // other's list while only one of the two holds its value.
        const QSignalBlocker domainBlocker(cbDomain);
        const QSignalBlocker typeBlocker(cbDataType);
        cbDomain->clear();
        cbDomain->addItem(QString::fromLatin1(NoTypeText));
        if (editor && editor->HasConnection())
            cbDomain->addItems(LoadUserTypeList(editor->Connection(), column.schema));
        // A type of another schema, an enum...: shown as the column has it, so that an
        // unchanged column sends nothing.
        for (auto [combo, text] : {std::pair{cbDomain, column.domain}, std::pair{cbDataType, column.dataType}})
            if (combo->findText(text) < 0)
                combo->addItem(text);
        cbDomain->setCurrentIndex(cbDomain->findText(column.domain));
        cbDataType->setCurrentIndex(cbDataType->findText(column.dataType));
    }
    if (m_mode == EditorModeNew) {
        edtName->setText(QStringLiteral("new_field"));
        cbDataTypeChange();
    } else {
        edtName->setText(column.name);
        edtDefaultValue->setText(column.defaultValue);
        cbxNotNull->setChecked(column.notNull);
        mComment->setPlainText(column.comment);
        // The handlers run before the numbers are set, because they put the size and precision to
        // 0 where the type takes none. In the other order the boxes' loaded values would pass
        // through that reset. The type's handler comes second and so has the last word on which
        // boxes are enabled.
        cbDomainChange();
        cbDataTypeChange();
        edtSize->setValue(column.size);
        edtPrecision->setValue(column.precision);
        edtArray->setValue(column.arrayDims);
        // Identity and generated columns keep their own default and NOT NULL.
        const bool own = column.identity.isEmpty() && column.generated.isEmpty();
        edtDefaultValue->setReadOnly(!own);
        cbxNotNull->setEnabled(own);
        setWindowTitle(QStringLiteral("Column Properties - ") + column.name);
    }
    // Over the table it belongs to, which stands in the middle of the main window.
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        // Makes the dialog wide enough for its contents, its title and at least 420 pixels,
        // whichever is most: contents of 300 and a title of 500 give 500. The height is at least
        // 380.
        adjustSize();
        resize(std::max({width(), 420, TitleBarWidth(windowTitle())}), std::max(height(), 380));
        move(owner->geometry().center() - rect().center());
    }
    show();
    edtName->setFocus();
    edtName->selectAll();
}

// A chosen user-defined type clears the built-in one and, as it brings its own size, sets size and
// precision to 0 and disables them.
void TFcolumnProperty::cbDomainChange()
{
    // An index of -1, no entry at all, counts as none, like entry 0.
    const bool none = cbDomain->currentIndex() <= 0;
    if (!none) {
        const QSignalBlocker blocker(cbDataType);
        cbDataType->setCurrentIndex(0);
    }
    for (QSpinBox* s : {edtSize, edtPrecision}) {
        if (!none)
            s->setValue(0);
        s->setEnabled(none);
    }
}

// Does the reverse of cbDomainChange and then fits the size and precision boxes to the type: one
// it does not take is set to 0 and disabled, so that an earlier number is not sent along.
void TFcolumnProperty::cbDataTypeChange()
{
    if (cbDataType->currentIndex() > 0) {
        // Without the blocker cbDomainChange would answer and enable both number boxes, whatever
        // the type.
        const QSignalBlocker blocker(cbDomain);
        cbDomain->setCurrentIndex(0);
    }
    const QString type = cbDataType->currentText();
    const bool length = IsTypeWithLength(type);
    const bool scale = IsTypeWithScale(type);
    if (!length)
        edtSize->setValue(0);
    if (!scale)
        edtPrecision->setValue(0);
    edtSize->setEnabled(length);
    edtPrecision->setEnabled(scale);
}

// Starts from the loaded column, so that what has no control here, such as schema, table, identity
// and the temporary flag, is carried over unchanged.
TColumnModel TFcolumnProperty::Inputs() const
{
    TColumnModel m = m_loaded;
    m.name = edtName->text();
    m.dataType = cbDataType->currentText();
    m.domain = cbDomain->currentText();
    m.size = edtSize->value();
    m.precision = edtPrecision->value();
    m.arrayDims = edtArray->value();
    m.notNull = cbxNotNull->isChecked();
    m.defaultValue = edtDefaultValue->text();
    m.comment = mComment->toPlainText();
    return m;
}

// Compares the inputs with the loaded column, builds the statements and hands them to the table
// editor. A refusal, a server error or an unchanged column ends with a message, and the dialog
// stays open with what was typed.
void TFcolumnProperty::btnCompileClick()
{
    if (!m_editor)
        return;
    TColumnModel edited = Inputs();
    QStringList list;
    try {
        // The category is looked up on the server, and it has to be in the model before the
        // statements are built from it. The lookup can fail for a type the server does not know,
        // hence its place inside the try.
        edited.typeCategory = TypeCategory(m_editor->Connection(), ColumnTypeText(edited));
        list = BuildColumnScript(edited, m_loaded, m_mode);
    } catch (const TCompileRefusal& refusal) {
        prompts().warning(refusal.message(), this);
        return;
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        return;
    }
    // No statements means that no input differs from the loaded column.
    if (list.isEmpty()) {
        prompts().warning(QStringLiteral("The object has not changed!"), this);
        return;
    }
    // The table editor's road to the apply dialog: its refresh (code 15) reloads the columns,
    // which closes this dialog.
    m_editor->Statements = list;
    m_editor->ApplyScript(15);
}

// A plain QWidget window, unlike a QDialog, does not close on Esc by itself.
void TFcolumnProperty::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Constructed during static initialisation, before the application object exists, when no widget
// may be made yet; so it is given a function that makes the window, not a window.
static const TWindowRegistration registration(bkTable, TWindowRole::Editor, [] { return new TFtable; });
