/*
 * Lays out the trigger form, binds its inputs to a TTriggerModel and keeps name, function list and
 * function body in step with what is chosen. LoadObject and PrepareNew look tables and functions
 * up in the boxes, so FillPickLists has to run before them. A change of table, timing or event
 * then leads to SetDefaultName, and a change of function schema to LoadFunctionNames and on to
 * ShowFunctionBody. These handlers share m_filling: while it is set, values put in by code neither
 * rename the trigger nor mark it modified. BuildScript takes the base's statements and, for a
 * rename under code control, adds those for the backup copy.
 */
#include "uTrigger.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "common/uParametros.h"
#include "sql/uCodeControlRename.h"
#include "sql/uTablePickLists.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The name prefix of a timing and its ticked events.
QString prefixOf(bool after, bool insert, bool update, bool remove)
{
    const TNamePrefixes& p = NamePrefixes;
    // Each event is one bit: insert 1, update 2, delete 4. Insert with delete gives 5, which picks
    // TriggerAfterDelIns or TriggerBeforeDelIns. With no event ticked the sum is 0 and the prefix
    // is empty, so the default name is the table's name alone.
    const int events = (insert ? 1 : 0) | (update ? 2 : 0) | (remove ? 4 : 0);
    switch (events) {
    case 1: return after ? p.TriggerAfterIns : p.TriggerBeforeIns;
    case 2: return after ? p.TriggerAfterUpd : p.TriggerBeforeUpd;
    case 4: return after ? p.TriggerAfterDel : p.TriggerBeforeDel;
    case 3: return after ? p.TriggerAfterInsUpd : p.TriggerBeforeInsUpd;
    case 6: return after ? p.TriggerAfterUpdDel : p.TriggerBeforeUpdDel;
    case 5: return after ? p.TriggerAfterDelIns : p.TriggerBeforeDelIns;
    case 7: return after ? p.TriggerAfterInsUpdDel : p.TriggerBeforeInsUpdDel;
    default: return {};
    }
}

// Reads one named column of each row, in the order of the result; a result without rows gives an
// empty list, which leaves the box it fills empty.
QStringList column(const PgResult& r, const QString& name)
{
    QStringList list;
    for (int i = 0; i < r.rowCount(); ++i)
        list << r.value(i, name);
    return list;
}

// Both buttons become children of the same box, and Qt makes radio buttons exclusive among
// siblings. The separate boxes are what lets Before/After and Row/Statement be chosen
// independently.
QGroupBox* radioGroup(const char* name, const QString& caption, QRadioButton* first, QRadioButton* second)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(first);
    layout->addWidget(second);
    return box;
}

QRadioButton* radio(const char* name, const QString& caption)
{
    auto* b = new QRadioButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// The widgets get their starting checks before the default-name handler is connected at the end,
// so those checks do not call it on a half-built form.
TFtrigger::TFtrigger() : TFobjectEditorOf(bkTrigger, {LoadTrigger, BuildTriggerScript, BuildTriggerDDL, {}, {}})
{
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    cbTable = new QComboBox;
    cbTable->setObjectName(QStringLiteral("cbTable"));
    cbxEnabled = new QCheckBox(QStringLiteral("Enabled"));
    cbxEnabled->setObjectName(QStringLiteral("cbxEnabled"));
    cbxEnabled->setChecked(true);
    rbBefore = radio("rbBefore", QStringLiteral("Before"));
    rbAfter = radio("rbAfter", QStringLiteral("After"));
    rbBefore->setChecked(true);
    rgType = radioGroup("rgType", QStringLiteral("Type"), rbBefore, rbAfter);
    rbRow = radio("rbRow", QStringLiteral("Row"));
    rbStatement = radio("rbStatement", QStringLiteral("Statement"));
    rbStatement->setChecked(true);
    rgForEach = radioGroup("rgForEach", QStringLiteral("For each"), rbRow, rbStatement);
    cbInsert = new QCheckBox(QStringLiteral("Insert"));
    cbInsert->setObjectName(QStringLiteral("cbInsert"));
    cbInsert->setChecked(true);
    cbUpdate = new QCheckBox(QStringLiteral("Update"));
    cbUpdate->setObjectName(QStringLiteral("cbUpdate"));
    cbDelete = new QCheckBox(QStringLiteral("Delete"));
    cbDelete->setObjectName(QStringLiteral("cbDelete"));
    auto* events = new QGroupBox(QStringLiteral("On event"));
    auto* eventsLayout = new QHBoxLayout(events);
    for (QCheckBox* b : {cbInsert, cbUpdate, cbDelete})
        eventsLayout->addWidget(b);
    cbFunctionSchema = new QComboBox;
    cbFunctionSchema->setObjectName(QStringLiteral("cbFunctionSchema"));
    cbFunctionName = new QComboBox;
    cbFunctionName->setObjectName(QStringLiteral("cbFunctionName"));
    auto* function = new QGroupBox(QStringLiteral("Trigger Function"));
    auto* functionLayout = new QFormLayout(function);
    functionLayout->addRow(QStringLiteral("Schema:"), cbFunctionSchema);
    functionLayout->addRow(QStringLiteral("Function:"), cbFunctionName);

    // The inputs are gathered in one panel so that they can be put in front of the base's layout
    // as a single widget. The cast there is unchecked and relies on the base having installed a
    // QVBoxLayout.
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("pnlTrigger"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("For table:"), cbTable);
    form->addRow(QString(), cbxEnabled);
    auto* groups = new QHBoxLayout;
    groups->addWidget(rgType);
    groups->addWidget(rgForEach);
    auto* controlsLayout = new QVBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->addLayout(form);
    controlsLayout->addLayout(groups);
    controlsLayout->addWidget(events);
    controlsLayout->addWidget(function);
    // The trigger's inputs stand above its pages.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, controls);

    smFunctionDetail = NewMemo(QStringLiteral("smFunctionDetail"), false, true);
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("tsFunctionDetail"));
    (new QVBoxLayout(details))->addWidget(smFunctionDetail);
    SetPageMemo(AddPage(details, QStringLiteral("Function Details")), smFunctionDetail);

    AddDependencyPage({"tsDependences", "Dependences", nullptr, "Objects that this depends on"}, [this] { FillDependencies(); });
    AddDescriptionPage();
    AddDDLPage();

    bind(edtName, &TTriggerModel::name);
    // A trigger of a view or a foreign table shows its relation, which the box does not offer.
    bindCustom(
        cbTable, [this](TTriggerModel& m) { m.table = cbTable->currentText(); },
        [this](const TTriggerModel& m) {
            if (!m.table.isEmpty() && cbTable->findText(m.table) < 0)
                cbTable->addItem(m.table);
            // A name that is not found gives index -1, which leaves the box with nothing selected.
            cbTable->setCurrentIndex(cbTable->findText(m.table));
        });
    WatchChanges(cbTable);
    bind(cbxEnabled, &TTriggerModel::enabled);
    // The model holds a flag, the form two buttons: reading looks at one of them, and showing
    // checks the one that applies, which unchecks its sibling.
    bindCustom(
        rgType, [this](TTriggerModel& m) { m.before = rbBefore->isChecked(); },
        [this](const TTriggerModel& m) { (m.before ? rbBefore : rbAfter)->setChecked(true); });
    bindCustom(
        rgForEach, [this](TTriggerModel& m) { m.forEachRow = rbRow->isChecked(); },
        [this](const TTriggerModel& m) { (m.forEachRow ? rbRow : rbStatement)->setChecked(true); });
    // One button of each pair is enough to watch, since choosing its sibling switches it off and
    // so changes it too.
    WatchChanges(rbAfter);
    WatchChanges(rbRow);
    bind(cbInsert, &TTriggerModel::onInsert);
    bind(cbUpdate, &TTriggerModel::onUpdate);
    bind(cbDelete, &TTriggerModel::onDelete);
    // A loaded trigger's function shows even where the lists do not offer it (a built-in trigger
    // function of pg_catalog, one of a backup schema), so that an unchanged trigger stays so.
    bindCustom(
        cbFunctionSchema, [this](TTriggerModel& m) { m.functionSchema = cbFunctionSchema->currentText(); },
        [this](const TTriggerModel& m) {
            if (!m.functionSchema.isEmpty() && cbFunctionSchema->findText(m.functionSchema) < 0)
                cbFunctionSchema->addItem(m.functionSchema);
            cbFunctionSchema->setCurrentIndex(cbFunctionSchema->findText(m.functionSchema));
            // The schema box's own handler returns early while m_filling is set, as it is during a
            // load, so the names of the shown schema are fetched here.
            LoadFunctionNames();
        });
    bindCustom(
        cbFunctionName, [this](TTriggerModel& m) { m.functionName = cbFunctionName->currentText(); },
        [this](const TTriggerModel& m) {
            // An item added here lasts only until LoadFunctionNames next clears the box. The
            // function therefore has to be shown after its schema, whose binding does that reload.
            if (!m.functionName.isEmpty() && cbFunctionName->findText(m.functionName) < 0)
                cbFunctionName->addItem(m.functionName);
            cbFunctionName->setCurrentIndex(cbFunctionName->findText(m.functionName));
        });
    WatchChanges(cbFunctionName);

    // The guard keeps a name that comes from the model from being overwritten while the other
    // inputs are being shown.
    auto defaultName = [this] {
        if (!m_filling)
            SetDefaultName();
    };
    connect(cbTable, &QComboBox::currentTextChanged, this, defaultName);
    connect(rbAfter, &QRadioButton::toggled, this, defaultName);
    for (QCheckBox* b : {cbInsert, cbUpdate, cbDelete})
        connect(b, &QCheckBox::toggled, this, defaultName);
    // This box is not given to WatchChanges, so the handler marks the change itself. It returns
    // early during a fill, because the filling code calls LoadFunctionNames on its own.
    connect(cbFunctionSchema, &QComboBox::currentTextChanged, this, [this] {
        if (m_filling)
            return;
        LoadFunctionNames();
        wp_modificou();
    });
    // The body follows the box during a fill as well; only the modified flag waits for a change
    // that does not come from filling.
    connect(cbFunctionName, &QComboBox::currentTextChanged, this, [this] {
        ShowFunctionBody();
        if (!m_filling)
            wp_modificou();
    });
}

// Fills the schema, function and table boxes with m_filling set, so that clearing and refilling
// them sets off no default name and no modified flag.
void TFtrigger::FillPickLists()
{
    m_filling = true;
    const PgParams schema = {{QStringLiteral("asschema"), SchemaName}};
    cbFunctionSchema->clear();
    cbFunctionSchema->addItems(column(Connection().query(TriggerSchemasSql()), QStringLiteral("schema_name")));
    // The schema is chosen before the next call because LoadFunctionNames reads it from the box.
    cbFunctionSchema->setCurrentIndex(cbFunctionSchema->findText(SchemaName));
    LoadFunctionNames();
    cbTable->clear();
    cbTable->addItems(column(Connection().query(TriggerTablesSql(), schema), QStringLiteral("tablename")));
    m_filling = false;
}

// Refills the function box for the schema now shown and keeps the chosen function if the new
// schema has one of the same name. Otherwise the box stays on the first function, which Qt selects
// when items enter an empty box that cannot be edited.
void TFtrigger::LoadFunctionNames()
{
    const QString current = cbFunctionName->currentText();
    // The flag is saved and put back, not simply cleared, because this also runs inside fills.
    // Called from LoadObject it must leave m_filling true, and called after the user picks a
    // schema it must leave it false.
    const bool filling = m_filling;
    m_filling = true;
    cbFunctionName->clear();
    cbFunctionName->addItems(column(
        Connection().query(TriggerFunctionNamesSql(), {{QStringLiteral("asschema"), cbFunctionSchema->currentText()}}),
        QStringLiteral("function_name")));
    if (const int i = cbFunctionName->findText(current); i >= 0)
        cbFunctionName->setCurrentIndex(i);
    m_filling = filling;
    // The last call makes the memo fit the final pair of schema and function, also when the list
    // came back empty.
    ShowFunctionBody();
}

// Shows the source of the chosen function, or an empty memo when the query finds none. It runs on
// each change of the function box, so it checks for a connection before asking for one.
void TFtrigger::ShowFunctionBody()
{
    if (!HasConnection())
        return;
    // Schema and name are enough to find the function, because PostgreSQL trigger functions are
    // declared without arguments and so cannot be overloaded.
    const PgResult r = Connection().query(TriggerFunctionBodySql(),
                                          {{QStringLiteral("asschema"), cbFunctionSchema->currentText()},
                                           {QStringLiteral("asfunction"), cbFunctionName->currentText()}});
    smFunctionDetail->setText(r.rowCount() > 0 ? r.value(0, QStringLiteral("body")).trimmed() : QString());
}

// Writes the name made of the prefix and the table. For a new trigger this replaces whatever the
// name box holds, a typed name included, each time the table, the timing or an event changes.
void TFtrigger::SetDefaultName()
{
    // Marked before the early return below: a changed event modifies the trigger even when its
    // name stays.
    wp_modificou();
    // An existing trigger keeps its name unless it bears the default name of its events.
    if (Mode == EditorModeEdit && !m_nameFollowsEvents)
        return;
    const QString table = cbTable->currentText();
    QStringList taken = table.isEmpty() ? QStringList() : TakenTriggerNames(Connection(), SchemaName, table);
    // The trigger's own name does not count as taken. Otherwise ticking an event and unticking it
    // again would not lead back to the loaded name.
    if (Mode == EditorModeEdit)
        taken.removeAll(Loaded.name);
    // With empty prefixes every event gives the table's name: a second trigger takes a number.
    edtName->setText(FreeName(prefixOf(rbAfter->isChecked(), cbInsert->isChecked(), cbUpdate->isChecked(),
                                       cbDelete->isChecked())
                                  + table,
                              taken, 0, QStringLiteral("_")));
}

// Shows the loaded trigger with the handlers silenced, then works out whether its name may follow
// later changes. On an error the flag is reset before the exception goes on, or the handlers would
// stay silent.
void TFtrigger::LoadObject()
{
    m_filling = true;
    try {
        TFobjectEditorOf::LoadObject();
    } catch (...) {
        m_filling = false;
        throw;
    }
    m_filling = false;
    ShowFunctionBody();
    // PostgreSQL cannot move an existing trigger to another table.
    cbTable->setEnabled(false);
    // prefixOf expects "after", hence the negated flag. An after-insert trigger on orders follows
    // its events only if it is named TriggerAfterIns plus "orders"; a name that got a number to be
    // free does not match and stays fixed.
    m_nameFollowsEvents =
        Loaded.name == prefixOf(!Loaded.before, Loaded.onInsert, Loaded.onUpdate, Loaded.onDelete) + Loaded.table;
}

// Sets all starting values silently and builds the default name once at the end, not once per
// changed input. A table given by the opener is selected and locked; otherwise the first table
// offered is taken.
void TFtrigger::PrepareNew()
{
    m_filling = true;
    TFobjectEditorOf::PrepareNew();
    // These follow the base call so that they replace whatever it showed for a new object.
    cbxEnabled->setChecked(true);
    cbFunctionSchema->setCurrentIndex(cbFunctionSchema->findText(SchemaName));
    LoadFunctionNames();
    if (!Target.table.isEmpty()) {
        cbTable->setCurrentIndex(cbTable->findText(Target.table));
        cbTable->setEnabled(false);
    } else if (cbTable->count() > 0) {
        cbTable->setCurrentIndex(0);
    }
    m_filling = false;
    // The handlers were silent until here, so the name is built by a direct call, which also marks
    // the new trigger as modified.
    SetDefaultName();
}

QStringList TFtrigger::BuildScript()
{
    QStringList list = TFobjectEditorOf::BuildScript();
    const TTriggerModel m = Inputs();
    // Built from the loaded trigger and the new name so that it can be found in the list below,
    // which compares whole statements: the text must equal the script's own rename exactly.
    const QString rename = TriggerRenameStatement(Loaded, SchemaName, m.name);
    if (Mode != EditorModeEdit || !Target.codeControl || m.name == Loaded.name || list.isEmpty())
        return list;
    TCodeControlRenameFacts facts;
    try {
        facts = ReadCodeControlRenameFacts(Connection(), TControlledKind::Trigger, SchemaName, Target.backupSchema,
                                           Loaded.name, m.name, 0, Loaded.table);
    } catch (const PgError& e) {
        // A failed read stops the build with the error's text, so no script is returned that
        // leaves out the backup copy.
        throw TCompileRefusal(e.text());
    }
    const QStringList control = CodeControlRenameStatements(TControlledKind::Trigger, SchemaName, Target.backupSchema,
                                                            Loaded.name, m.name,
                                                            TriggerRenameStatement(Loaded, Target.backupSchema, m.name),
                                                            facts);
    // A trigger redefined under its new name is dropped and created again: its copy and rows
    // follow the name all the same, once the new trigger exists.
    const int at = int(list.indexOf(rename));
    if (at < 0)
        return list + control;
    // The control statements go right behind the rename. With the rename at position 1 of three
    // statements, the first two stay in front, the control statements follow, and the third comes
    // last.
    return list.mid(0, at + 1) + control + list.mid(at + 1);
}

void TFtrigger::FillDependencies()
{
    gbDependOn->setTitle(QStringLiteral("Objects that ") + LoadedName + QStringLiteral(" depends on"));
    const PgResult r = Connection().query(TriggerDependOnSql(), {{QStringLiteral("asschema"), SchemaName},
                                                                 {QStringLiteral("astable"), Target.table},
                                                                 {QStringLiteral("astrigger"), LoadedName}});
    // Each row pairs the object type with a "schema - name" text; the type decides which of the
    // groups below the row belongs to, so the strings there must equal those the query returns.
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < r.rowCount(); ++i)
        rows << qMakePair(r.value(i, QStringLiteral("object_type")),
                          r.value(i, QStringLiteral("schema_name")) + QStringLiteral(" - ")
                              + r.value(i, QStringLiteral("object_name")));
    tvDependOn->Fill({{QStringLiteral("table"), QStringLiteral("Tables"), 0},
                      {QStringLiteral("trigger_function"), QStringLiteral("Trigger Functions"), 1}},
                     rows);
}

// Registers the editor during static initialization, without a call from elsewhere; the function
// given here makes a new editor each time it is called.
static const TWindowRegistration registration(bkTrigger, TWindowRole::Editor, [] { return new TFtrigger; });
