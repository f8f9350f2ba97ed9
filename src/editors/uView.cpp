/*
 * Edits a view on several pages: name and definition, columns, rules, dependencies, data, DDL and
 * permissions. The Fields, Rules and Data pages are read on their first visit. Changes to rules
 * and column comments become statements handed to ApplyScript, and the refresh that follows reads
 * the lists again. Column comments are written in a separate dialog, which works on a copy of the
 * column and sends its script back through the view editor. The Data page ties a model, a row
 * reader and a navigator together, so they have to be taken apart in a fixed order when the editor
 * closes.
 */
#include "uView.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TitleWidth.h"
#include "common/uDataGrid.h"
#include "common/uParametros.h"
#include "common/uSqlTabResultModel.h"
#include "common/uStatementRun.h"
#include "sql/uFuncoes.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The column dialog now open, if there is one. The dialog deletes itself on closing and QPointer
// then turns null, so a plain test tells whether it still exists.
QPointer<TFcolumnPropertyView> FcolumnPropertyView;

namespace {

QToolButton* toolButton(const char* name, const QString& hint)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(hint);
    b->setToolTip(hint);
    return b;
}

// A read-only list in which a single whole row can be selected; the current row alone therefore
// says which column or rule a button acts on.
QTableWidget* grid(const char* name, const QStringList& titles)
{
    auto* g = new QTableWidget(0, int(titles.size()));
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The model a new view starts from. The template's first line is only provisional, since
// edtViewNameExit replaces it with the header for the name entered.
TViewModel newView(const TEditorTarget& target)
{
    TViewModel m;
    m.schema = target.schema;
    m.name = NamePrefixes.ViewPrefix;
    m.definition = ViewTemplate();
    return m;
}

} // namespace

TFview::TFview() : TFobjectEditorOf(bkView, {LoadView, BuildViewScript, BuildViewDDL, {}, newView})
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("tsView"));
    edtViewName = new QLineEdit;
    edtViewName->setObjectName(QStringLiteral("edtViewName"));
    edtViewName->setMaxLength(64);
    // Qt sends this signal when Enter is pressed or the box loses focus, so the header line is
    // rewritten once per finished edit and not on every key.
    connect(edtViewName, &QLineEdit::editingFinished, this, &TFview::edtViewNameExit);
    smDefinition = NewMemo(QStringLiteral("smDefinition"), false);
    auto* condition = new QGroupBox(QStringLiteral("Condition"));
    (new QVBoxLayout(condition))->addWidget(smDefinition);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edtViewName);
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->addLayout(form);
    viewLayout->addWidget(condition, 1);
    SetPageMemo(AddPage(view, QStringLiteral("View")), smDefinition);

    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("tsFields"));
    dbField = grid("dbField", {QStringLiteral("Field Name"), QStringLiteral("Data Type"), QStringLiteral("Description")});
    sbEditField = toolButton("sbEditField", QStringLiteral("Edit Field"));
    connect(sbEditField, &QToolButton::clicked, this, &TFview::OpenColumnDialog);
    connect(dbField, &QTableWidget::cellDoubleClicked, this, &TFview::OpenColumnDialog);
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->addWidget(sbEditField, 0, Qt::AlignLeft);
    fieldsLayout->addWidget(dbField);
    AddPage(fields, QStringLiteral("Fields"), true, TPageLoad::FirstVisit, [this] { LoadColumns(); });

    auto* rules = new QWidget;
    rules->setObjectName(QStringLiteral("tsRules"));
    dbRule = grid("dbRule", {QStringLiteral("Name"), QStringLiteral("Event"), QStringLiteral("Instead")});
    spNewRule = toolButton("spNewRule", QStringLiteral("Add Rule"));
    spEditRule = toolButton("spEditRule", QStringLiteral("Edit Rule"));
    spDropRule = toolButton("spDropRule", QStringLiteral("Drop Rule"));
    // An empty rule name asks OpenRuleEditor for a new rule.
    connect(spNewRule, &QToolButton::clicked, this, [this] { OpenRuleEditor(QString()); });
    // Shared by the button and the double click. Only the button can be used with no rule
    // selected, which is why the warning is needed.
    auto editRule = [this] {
        const QString rule = currentRule();
        if (rule.isEmpty()) {
            prompts().warning(QStringLiteral("Select a rule to edit !"), this);
            return;
        }
        OpenRuleEditor(rule);
    };
    connect(spEditRule, &QToolButton::clicked, this, editRule);
    connect(dbRule, &QTableWidget::cellDoubleClicked, this, editRule);
    connect(spDropRule, &QToolButton::clicked, this, &TFview::DropRule);
    auto* ruleButtons = new QHBoxLayout;
    for (QToolButton* b : {spNewRule, spEditRule, spDropRule})
        ruleButtons->addWidget(b);
    ruleButtons->addStretch(1);
    auto* rulesLayout = new QVBoxLayout(rules);
    rulesLayout->addLayout(ruleButtons);
    rulesLayout->addWidget(dbRule);
    AddPage(rules, QStringLiteral("Rules"), true, TPageLoad::FirstVisit, [this] { LoadRules(); });

    AddDependencyPage({"tsDependencies", "Dependencies", "Objects that depend on", "Objects that depends on"},
                      [this] { FillDependencies(); });

    AddDescriptionPage();

    auto* data = new QWidget;
    data->setObjectName(QStringLiteral("tsData"));
    dbData = new TResultGrid;
    dbData->setObjectName(QStringLiteral("dbData"));
    dbData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dataModel = new TResultModel(this);
    dbData->setModel(m_dataModel);
    m_dataRows = std::make_unique<TDataPageRows>(QStringLiteral("korvalde_view_data"), m_dataModel, dbData);
    // The queued connection adds rows only after the code that sent the signal has returned, not
    // in the middle of its work. The rows may have been closed by then, hence the check first.
    connect(m_dataModel, &TResultModel::moreWanted, this, [this] {
        // Scrolling onto the last row read reads the next rows; a failure shows on the page.
        if (!m_dataRows->rows())
            return;
        try {
            m_dataRows->More();
        } catch (const PgError& e) {
            lblInfoRows->setText(e.text());
        }
    }, Qt::QueuedConnection);
    lblInfoRows = new QLabel;
    lblInfoRows->setObjectName(QStringLiteral("lblInfoRows"));
    lblInfoRows->setWordWrap(true);
    // The count is that of the rows the reader holds, and it is shown again after each insertion
    // or reset of the model. With no rows open the label is left alone, so an error text stays
    // readable.
    auto showRowCount = [this] {
        if (m_dataRows->rows())
            lblInfoRows->setText(QStringLiteral("%1 rows").arg(m_dataRows->rows()->recordCount()));
    };
    connect(m_dataModel, &QAbstractItemModel::rowsInserted, this, showRowCount);
    connect(m_dataModel, &QAbstractItemModel::modelReset, this, showRowCount);
    dbNav = new QToolBar;
    dbNav->setObjectName(QStringLiteral("dbNav"));
    // The navigator keeps a plain pointer to the row reader, which this editor owns, so it must be
    // gone before the reader is.
    dataNavigator = new TDataPageNavigator(dbNav, dbData, m_dataRows.get(), [this] { LoadData(); }, this);
    connect(dataNavigator, &TDataPageNavigator::readFailed, lblInfoRows, &QLabel::setText);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->addWidget(dbNav);
    dataLayout->addWidget(dbData, 1);
    dataLayout->addWidget(lblInfoRows);
    AddPage(data, QStringLiteral("Data"), true, TPageLoad::FirstVisit, [this] { LoadData(); });

    AddDDLPage();
    AddPermissionsPage(TPermissionObject::View);

    bind(edtViewName, &TViewModel::name);
    bind(smDefinition, &TViewModel::definition);
    // The grid only displays the columns. The model is filled from m_columns, which keeps them in
    // full, and not from the text of the cells.
    bindCustom(
        dbField, [this](TViewModel& m) { m.columns = m_columns; },
        [this](const TViewModel& m) {
            m_columns = m.columns;
            showColumns();
        });
    // Named steps for the refresh after an apply; the columns are read again this way once a
    // column comment has been compiled.
    AddRefreshStep(QStringLiteral("LoadColumns"), [this] { LoadColumns(); });
    AddRefreshStep(QStringLiteral("LoadRules"), [this] { LoadRules(); });
}

TFview::~TFview()
{
    // The grid lets go of the model first, so it does not follow the changes made while the rows
    // are closed.
    dbData->setModel(nullptr);
    // The navigator and the row count read the rows on every change of the model, their
    // closing too.
    delete dataNavigator;
    // Closing the rows changes the model, and its signals would call this editor's handlers. Those
    // go through m_dataRows, which reset() sets to null before it destroys the reader, so the
    // connections have to be cut first.
    m_dataModel->disconnect(this);
    m_dataRows.reset();
    if (FcolumnPropertyView)
        FcolumnPropertyView->close();
}

void TFview::LoadObject()
{
    TFobjectEditorOf::LoadObject();
    // The name is fixed once the view exists; edtViewNameExit likewise leaves the definition of an
    // existing view alone.
    edtViewName->setEnabled(false);
}

void TFview::PrepareNew()
{
    TFobjectEditorOf::PrepareNew();
    edtViewName->setFocus();
    // With the prefix selected, typing replaces it at once.
    edtViewName->selectAll();
    // Setting the text from code does not send editingFinished, so the header line is brought in
    // step with the starting name by hand.
    edtViewNameExit();
}

// Puts the header for the current name on the first line of a new view's definition and keeps all
// lines after it. That line belongs to the header: anything else typed on it is replaced.
void TFview::edtViewNameExit()
{
    if (Mode != EditorModeNew || edtViewName->text().trimmed().isEmpty())
        return;
    QStringList lines = smDefinition->text().split(QLatin1Char('\n'));
    // Splitting an empty text still gives one empty line, so there is a first line to replace even
    // if the memo was cleared.
    lines[0] = ViewHeaderLine(SchemaName, edtViewName->text());
    smDefinition->setText(lines.join(QLatin1Char('\n')));
}

// Rebuilds the grid from m_columns in the same order. Row n of the grid is then entry n of the
// list, which OpenColumnDialog relies on; sorting the grid would break that.
void TFview::showColumns()
{
    dbField->setRowCount(0);
    for (const TViewColumn& c : std::as_const(m_columns)) {
        const int row = dbField->rowCount();
        dbField->insertRow(row);
        dbField->setItem(row, 0, new QTableWidgetItem(c.name));
        dbField->setItem(row, 1, new QTableWidgetItem(c.type));
        dbField->setItem(row, 2, new QTableWidgetItem(c.description));
    }
}

// Reads the columns again from the database. A new view has none there yet, so outside edit mode
// nothing happens.
void TFview::LoadColumns()
{
    if (Mode != EditorModeEdit)
        return;
    m_columns = LoadViewColumns(Connection(), SchemaName, LoadedName);
    // The loaded model gets the same list as the inputs, so a refresh does not leave the two
    // differing as if the user had edited the columns.
    Loaded.columns = m_columns;
    showColumns();
    // An open column dialog still holds the old description as its starting point, so it is
    // closed.
    if (FcolumnPropertyView)
        FcolumnPropertyView->close();
}

// Gives the name in the selected row, or an empty string when no row is selected; the callers take
// the empty string as "nothing chosen".
QString TFview::currentRule() const
{
    const int row = dbRule->currentRow();
    const QTableWidgetItem* item = row >= 0 ? dbRule->item(row, 0) : nullptr;
    return item ? item->text().trimmed() : QString();
}

void TFview::LoadRules()
{
    if (Mode != EditorModeEdit)
        return;
    // The query runs before the grid is cleared, so if it throws, the rows shown so far stay.
    const PgResult r = Connection().query(ViewRulesSql(), {{QStringLiteral("asschema"), SchemaName},
                                                            {QStringLiteral("asview"), LoadedName}});
    dbRule->setRowCount(0);
    for (int i = 0; i < r.rowCount(); ++i) {
        dbRule->insertRow(i);
        dbRule->setItem(i, 0, new QTableWidgetItem(r.value(i, QStringLiteral("rule_name"))));
        dbRule->setItem(i, 1, new QTableWidgetItem(r.value(i, QStringLiteral("event"))));
        auto* instead = new QTableWidgetItem;
        // Only the value "S" ticks the box; any other value leaves it unticked.
        instead->setCheckState(r.value(i, QStringLiteral("is_instead")) == QLatin1String("S") ? Qt::Checked : Qt::Unchecked);
        dbRule->setItem(i, 2, instead);
    }
    // After the rules are read again, an open rule editor that was opened from this view is
    // closed. One that belongs to another window is left open.
    if (QWidget* rule = ClassGlobal(QStringLiteral("TFrule")); rule && rule != this)
        if (auto* editor = dynamic_cast<TFobjectEditor*>(rule); editor && editor->ParentWindow() == this)
            editor->CloseAfterApply();
}

// Opens the rule editor for this view. The rule's name also sets the mode: empty means a new rule,
// anything else edits that rule.
void TFview::OpenRuleEditor(const QString& rule)
{
    TEditorTarget t;
    t.name = rule;
    t.table = LoadedName;
    t.mode = rule.isEmpty() ? EditorModeNew : EditorModeEdit;
    OpenSubEditor(bkRule, t);
}

void TFview::DropRule()
{
    const QString rule = currentRule();
    if (rule.isEmpty()) {
        prompts().warning(QStringLiteral("Select a rule to drop !"), this);
        return;
    }
    if (prompts().question(QStringLiteral("Confirm drop of the rule ?"), this) != Prompts::Yes)
        return;
    // Both names go into one arg call, which fills %1 and %2 in a single pass. With two chained
    // calls, a rule name containing "%2" would itself be replaced.
    Statements = {QStringLiteral("drop rule %1 on %2;").arg(quoteIdent(rule), quoteQualified(SchemaName, LoadedName))};
    ApplyScript(9);
}

// Reads the view's rows from the start, on the first visit and on the navigator's refresh. The old
// rows are closed while the grid is detached, so it does not draw from a model being emptied.
void TFview::LoadData()
{
    dbData->setModel(nullptr);
    m_dataRows->Close(HasConnection());
    dbData->setModel(m_dataModel);
    lblInfoRows->clear();
    try {
        // Further rows are read through the model's moreWanted signal as the user scrolls down.
        m_dataRows->Open(Connection(), QStringLiteral("select * from ") + quoteQualified(SchemaName, LoadedName));
    } catch (const PgError& e) {
        // The page says why it is empty; its navigator's refresh tries again.
        lblInfoRows->setText(e.text());
    }
}

void TFview::FillDependencies()
{
    TitleDependencyBoxes();
    const PgParams params = {{QStringLiteral("asschema"), SchemaName}, {QStringLiteral("asview"), LoadedName}};
    // The first string of each group is the object_type whose rows it collects, so it must match
    // the text the query returns.
    tvDepend->Fill({{QStringLiteral("view"), QStringLiteral("Views"), 1}, {QStringLiteral("rule"), QStringLiteral("Rules"), 2}},
                   Connection().query(ViewDependentsSql(), params), QStringLiteral("object_type"),
                   QStringLiteral("object_name"));
    tvDependOn->Fill({{QStringLiteral("table"), QStringLiteral("Table"), 0},
                      {QStringLiteral("view"), QStringLiteral("View"), 1},
                      {QStringLiteral("materialized view"), QStringLiteral("Materialized View"), 5},
                      {QStringLiteral("foreign table"), QStringLiteral("Foreign Table"), 6},
                      {QStringLiteral("sequence"), QStringLiteral("Sequence"), 7},
                      {QStringLiteral("composite type"), QStringLiteral("Composite Type"), 8},
                      {QStringLiteral("function"), QStringLiteral("Function"), 9},
                      {QStringLiteral("domain"), QStringLiteral("Domain"), 3}},
                     Connection().query(ViewDependOnSql(), params), QStringLiteral("object_type"),
                     QStringLiteral("object_name"));
}

// Opens the comment dialog for the selected column, after closing an earlier one. Without a
// selection the row is -1 and nothing opens.
void TFview::OpenColumnDialog()
{
    const int row = dbField->currentRow();
    if (row < 0 || row >= m_columns.size())
        return;
    if (FcolumnPropertyView)
        FcolumnPropertyView->close();
    // The pointer moves to the new dialog at once; the earlier one may be deleted later without
    // clearing it.
    FcolumnPropertyView = new TFcolumnPropertyView(this);
    FcolumnPropertyView->Init(SchemaName, LoadedName, m_columns.at(row), this);
}

// ---- Column comment dialog ---------------------------------------------------------------------

TFcolumnPropertyView::TFcolumnPropertyView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FcolumnPropertyView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Column Properties"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setEnabled(false);
    cbDataType = new QComboBox;
    cbDataType->setObjectName(QStringLiteral("cbDataType"));
    // Shown, never chosen from: a type these names do not hold (varchar(30), a domain) shows
    // as the box's text.
    cbDataType->setEditable(true);
    cbDataType->setEnabled(false);
    // The list ends at the first empty name. Each type but the one at index 0 is followed by its
    // array form, so three names give 1 + 2 + 2 = 5 items.
    for (int k = 0; !GetTypeNameByIndex(k).isEmpty(); ++k) {
        cbDataType->addItem(GetTypeNameByIndex(k));
        if (k > 0)
            cbDataType->addItem(GetTypeNameByIndex(k) + QStringLiteral("[]"));
    }
    mComment = new QPlainTextEdit;
    mComment->setObjectName(QStringLiteral("mComment"));
    btnCompile = new QPushButton(QStringLiteral("&Compile"));
    btnCompile->setObjectName(QStringLiteral("btnCompile"));
    btnClose = new QPushButton(QStringLiteral("C&lose"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnCompile, &QPushButton::clicked, this, &TFcolumnPropertyView::btnCompileClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Field Name:"), edtName);
    form->addRow(QStringLiteral("Type:"), cbDataType);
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

// Takes a copy of the column and shows it. The copy keeps the description as it was loaded, which
// btnCompileClick needs beside the edited text.
void TFcolumnPropertyView::Init(const QString& schema, const QString& view, const TViewColumn& column,
                                TFobjectEditor* editor)
{
    m_schema = schema;
    m_view = view;
    m_column = column;
    m_editor = editor;
    edtName->setText(column.name);
    cbDataType->setCurrentIndex(cbDataType->findText(column.type));
    // Set after the index, because choosing an index changes the text. For varchar(30) findText
    // gives -1 and this line alone makes the type visible.
    cbDataType->setEditText(column.type);
    mComment->setPlainText(column.description);
    setWindowTitle(QStringLiteral("Column Properties - ") + column.name);
    adjustSize();
    // Widens the dialog if its title needs more room than the layout, and never makes it narrower
    // than adjustSize left it.
    resize(std::max(width(), TitleBarWidth(windowTitle())), height());
    show();
    edtName->selectAll();
}

// Builds the script from the old and the new comment. With no statements to run, or no editor to
// run them through, the dialog just stays open.
void TFcolumnPropertyView::btnCompileClick()
{
    const QStringList list =
        BuildColumnCommentScript(m_schema, m_view, m_column.name, m_column.description, mComment->toPlainText());
    if (list.isEmpty() || !m_editor)
        return;
    // The view editor's road to the apply dialog: its refresh (code 15) reloads the columns,
    // which closes this dialog.
    m_editor->Statements = list;
    m_editor->ApplyScript(15);
}

// Makes the view editor known under bkView during static initialization.
static const TWindowRegistration registration(bkView, TWindowRole::Editor, [] { return new TFview; });
