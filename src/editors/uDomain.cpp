/*
 * Edits a domain and its check constraints. The inputs on the first page are bound to a
 * TDomainModel and go through the shared editor's script, while the Checks page works on one check
 * at a time: Add and Edit open TFcheckDomain, and Drop applies a single statement. After a check's
 * commit the LoadChecks refresh step reads the checks again and raises m_checkCommitted, and the
 * AfterCommit that follows renews Loaded but leaves the inputs alone. For an existing domain the
 * name, type and size inputs are locked.
 */
#include "uDomain.h"

#include "uCheckDomain.h"

#include "platform/pg/PgConnection.h"
#include "platform/ui/Prompts.h"
#include "common/uParametros.h"
#include "sql/uFuncoes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The first entry is what the combo shows once filled, and cbDataTypeChange compares with this
// exact text, so the two must change together.
const char* const kTypes[] = {"<none>", "bigint", "bigserial", "bit", "bit varying", "boolean", "box", "bytea",
                              "char", "cidr", "circle", "date", "double precision", "inet", "integer", "interval",
                              "line", "lseg", "macaddr", "money", "name", "numeric", "path", "point", "polygon",
                              "real", "serial", "smallint", "text", "time", "timestamp", "timestamptz", "timetz",
                              "varchar"};

TEditorModelDef<TDomainModel> domainDef()
{
    TEditorModelDef<TDomainModel> def;
    def.load = [](PgConnection& connection, const TEditorTarget& target) {
        return LoadDomain(connection, target.schema, target.name);
    };
    def.buildScript = BuildDomainScript;
    def.buildDDL = BuildDomainDDL; // the comment block stands before the checks
    def.newModel = [](const TEditorTarget& target) {
        TDomainModel m;
        m.schema = target.schema;
        // A new domain starts with the prefix as its name; PrepareNew selects the name's text so
        // that typing replaces it.
        m.name = NamePrefixes.DomainPrefix;
        return m;
    };
    return def;
}

QSpinBox* spin(const char* name, int maximum)
{
    auto* s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    // Qt keeps the value inside this range, so nothing below 0 can be entered, and a larger number
    // passed to setValue ends at the maximum: with a maximum of 6, 8 becomes 6.
    s->setRange(0, maximum);
    return s;
}

QPushButton* speedButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFdomain::TFdomain() : TFobjectEditorOf(bkDomain, domainDef())
{
    pcProperties->setObjectName(QStringLiteral("pcDomain"));

    auto* domain = new QWidget;
    domain->setObjectName(QStringLiteral("tsDomain"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    cbDataType = new QComboBox;
    cbDataType->setObjectName(QStringLiteral("cbDataType"));
    cbDataType->setEditable(true);
    // A type typed by hand stays in the edit line and is not added to the list.
    cbDataType->setInsertPolicy(QComboBox::NoInsert);
    for (const char* type : kTypes)
        cbDataType->addItem(QString::fromLatin1(type));
    cbxNotNull = new QCheckBox(QStringLiteral("Not Null"));
    cbxNotNull->setObjectName(QStringLiteral("cbxNotNull"));
    edtSize = spin("edtSize", 10485760);
    cbxUnlimited = new QCheckBox(QStringLiteral("Unlimited"));
    cbxUnlimited->setObjectName(QStringLiteral("cbxUnlimited"));
    edtPrecision = spin("edtPrecision", 1000);
    edtNumberArray = spin("edtNumberArray", 6);
    edtDefaultValue = new QLineEdit;
    edtDefaultValue->setObjectName(QStringLiteral("edtDefaultValue"));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(edtSize, 1);
    sizeRow->addWidget(cbxUnlimited);
    auto* form = new QFormLayout(domain);
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Data Type:"), cbDataType);
    form->addRow(QString(), cbxNotNull);
    form->addRow(QStringLiteral("Size:"), sizeRow);
    form->addRow(QStringLiteral("Precision:"), edtPrecision);
    form->addRow(QStringLiteral("N\u00b0 Array Dims:"), edtNumberArray);
    form->addRow(QStringLiteral("Default Value:"), edtDefaultValue);
    AddPage(domain, QStringLiteral("Domain"));

    auto* checks = new QWidget;
    checks->setObjectName(QStringLiteral("tsChecks"));
    spAddCheck = speedButton("spAddCheck", QStringLiteral("Add Check"));
    spEditCheck = speedButton("spEditCheck", QStringLiteral("Edit Check"));
    spRemoveCheck = speedButton("spRemoveCheck", QStringLiteral("Drop Check"));
    dbCheck = new QTableWidget(0, 2);
    dbCheck->setObjectName(QStringLiteral("dbCheck"));
    dbCheck->setHorizontalHeaderLabels({QStringLiteral("Check Name"), QStringLiteral("Condition")});
    dbCheck->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbCheck->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells can't be edited in place, because a check is changed by its own statements and the
    // grid is never read back into the model.
    dbCheck->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbCheck->horizontalHeader()->setStretchLastSection(true);
    auto* checkButtons = new QHBoxLayout;
    for (QPushButton* b : {spAddCheck, spEditCheck, spRemoveCheck})
        checkButtons->addWidget(b);
    checkButtons->addStretch(1);
    auto* checksLayout = new QVBoxLayout(checks);
    checksLayout->addLayout(checkButtons);
    checksLayout->addWidget(dbCheck, 1);
    AddPage(checks, QStringLiteral("Checks"), true, TPageLoad::FirstVisit, [this] { LoadChecks(); });

    auto* dependences = new QWidget;
    dependences->setObjectName(QStringLiteral("tsDependences"));
    tvDependences = new TDependencyTree(QStringLiteral("tvDependences"));
    auto* dependencesLayout = new QVBoxLayout(dependences);
    dependencesLayout->addWidget(tvDependences);
    AddPage(dependences, QStringLiteral("Dependences"), true, TPageLoad::FirstVisit, [this] { FillDependencies(); });

    AddDescriptionPage();
    AddDDLPage();

    bind(edtName, &TDomainModel::name);
    bind(cbDataType, &TDomainModel::dataType);
    bind(cbxNotNull, &TDomainModel::notNull);
    bind(edtSize, &TDomainModel::size);
    bind(edtPrecision, &TDomainModel::precision);
    bind(edtNumberArray, &TDomainModel::dimensions);
    bind(edtDefaultValue, &TDomainModel::defaultValue);
    // The reading half is empty on purpose of the binding: the grid shows checks but gives none to
    // the model. LoadChecks therefore has to set them in the model itself before it calls
    // ShowModel.
    bindCustom(dbCheck, [](TDomainModel&) {}, [this](const TDomainModel& m) { showChecks(m.checks); });
    // This box is bound to no model field, since unlimited is expressed as size 0 and precision 0.
    // It is watched separately so that toggling it still counts as a change.
    WatchChanges(cbxUnlimited);

    connect(cbDataType, &QComboBox::currentTextChanged, this, [this] { cbDataTypeChange(); });
    connect(cbxUnlimited, &QCheckBox::toggled, this, [this] { cbxUnlimitedClick(); });
    connect(spAddCheck, &QPushButton::clicked, this, &TFdomain::spAddCheckClick);
    connect(spEditCheck, &QPushButton::clicked, this, &TFdomain::spEditCheckClick);
    connect(spRemoveCheck, &QPushButton::clicked, this, &TFdomain::spRemoveCheckClick);
    AddRefreshStep(QStringLiteral("LoadChecks"), [this] {
        // A check's commit: the after-commit step that follows it keeps what the user typed.
        m_checkCommitted = true;
        LoadChecks();
        // Clears the flag once control is back in the event loop. An AfterCommit called in the
        // same run still finds it set; if none comes, a later commit of the domain's own inputs is
        // not mistaken for a check's commit.
        QTimer::singleShot(0, this, [this] { m_checkCommitted = false; });
    });
}

void TFdomain::LoadObject()
{
    TFobjectEditorOf::LoadObject();
    // Derived from the loaded numbers: size 50 with precision 0 leaves the box clear, 0 and 0 tick
    // it.
    cbxUnlimited->setChecked(Loaded.size == 0 && Loaded.precision == 0);
    // ALTER DOMAIN changes neither the name here nor the type: those inputs only show them.
    for (QWidget* w : std::initializer_list<QWidget*>{edtName, cbDataType, edtSize, cbxUnlimited, edtPrecision,
                                                     edtNumberArray})
        w->setEnabled(false);
}

void TFdomain::AfterCommit()
{
    // The base step handles an ordinary commit. The short path below is for a check's commit on an
    // existing domain, where the inputs may hold edits that are not compiled yet.
    if (!m_checkCommitted || Mode != EditorModeEdit) {
        TFobjectEditorOf::AfterCommit();
        return;
    }
    // Cleared before the load, so that the flag serves one commit even when the load throws.
    m_checkCommitted = false;
    try {
        const TDomainModel loaded = LoadDomain(Connection(), SchemaName, LoadedName);
        // Assigned after LoadDomain has returned, so a failed load leaves the previous model in
        // place. The inputs are not shown again: a default value typed but not yet compiled
        // survives the check's commit.
        Loaded = loaded;
    } catch (const TObjectNotFound&) {
    } catch (const PgError&) {
    }
}

void TFdomain::PrepareNew()
{
    TFobjectEditorOf::PrepareNew();
    edtName->setFocus();
    edtName->selectAll();
}

void TFdomain::cbDataTypeChange()
{
    const QString type = cbDataType->currentText();
    if (Mode == EditorModeEdit || type == QLatin1String("<none>"))
        return;
    // Each input needs a type that takes it and a clear Unlimited box. A type with a length but no
    // scale enables the size and disables the precision; ticking Unlimited disables both.
    edtSize->setEnabled(IsTypeWithLength(type) && !cbxUnlimited->isChecked());
    edtPrecision->setEnabled(IsTypeWithScale(type) && !cbxUnlimited->isChecked());
}

void TFdomain::cbxUnlimitedClick()
{
    // LoadObject sets the box for display, which can fire this handler; returning here keeps it
    // from zeroing or unlocking the inputs of an existing domain.
    if (Mode == EditorModeEdit)
        return;
    const bool unlimited = cbxUnlimited->isChecked();
    if (unlimited) {
        // Zeros in the two bound inputs are how unlimited reaches the model.
        edtSize->setValue(0);
        edtPrecision->setValue(0);
    }
    edtSize->setEnabled(!unlimited);
    edtPrecision->setEnabled(!unlimited);
}

void TFdomain::showChecks(const QList<TDomainCheck>& checks)
{
    dbCheck->setRowCount(0);
    for (const TDomainCheck& c : checks) {
        const int row = dbCheck->rowCount();
        dbCheck->insertRow(row);
        dbCheck->setItem(row, 0, new QTableWidgetItem(c.name));
        // The suffix is for display and stays out of column 0, which must hold the bare name:
        // SelectedCheck hands that on to the dialog and to the drop statement.
        dbCheck->setItem(row, 1, new QTableWidgetItem(c.condition + (c.notValid ? QStringLiteral(" NOT VALID") : QString())));
    }
    // Selecting a row gives Edit and Drop a target straight away. With no checks nothing is
    // selected and SelectedCheck returns an empty string.
    if (dbCheck->rowCount() > 0)
        dbCheck->selectRow(0);
}

void TFdomain::LoadChecks()
{
    // A domain not yet created has no stored checks to read.
    if (Mode != EditorModeEdit || !HasConnection())
        return;
    const QList<TDomainCheck> checks = LoadDomainChecks(Connection(), SchemaName, LoadedName);
    // The loaded model gets the new checks too, so that it agrees with what the grid is about to
    // show.
    Loaded.checks = checks;
    // Only the checks are read again: what the user typed in the other inputs stays.
    TDomainModel shown = Inputs();
    shown.checks = checks;
    // ShowModel writes the inputs again, which can set Modified. Restoring the earlier value keeps
    // unsaved edits marked and does not mark a mere reload.
    const bool modified = Modified;
    // Keeps cbDataTypeChange from running when ShowModel writes the type back.
    const QSignalBlocker blocker(cbDataType);
    ShowModel(shown);
    Modified = modified;
}

void TFdomain::FillDependencies()
{
    const PgResult r = Connection().query(DomainDependencesSql(), {{QStringLiteral("asschema"), SchemaName},
                                                                   {QStringLiteral("asdomain"), LoadedName}});
    tvDependences->Fill({{QStringLiteral("Tables"), QStringLiteral("Tables"), 0},
                         {QStringLiteral("Views"), QStringLiteral("Views"), 1}},
                        r, QStringLiteral("tipo"), QStringLiteral("table_name"), QStringLiteral("column_name"));
}

QString TFdomain::SelectedCheck() const
{
    const int row = dbCheck->currentRow();
    // currentRow is -1 when no row is current; the callers take the empty result as no selection.
    if (row < 0 || !dbCheck->item(row, 0))
        return {};
    return dbCheck->item(row, 0)->text();
}

// Mode 0 adds a check and comes with an empty name; mode 1 edits the named one. Passing this
// editor as the parent is what lets the dialog's commits reach the LoadChecks step and
// AfterCommit. The result of Init can be ignored, because the dialog itself reports a missing
// check and closes.
void TFdomain::openCheckDialog(int mode, const QString& check)
{
    if (!HasConnection())
        return;
    auto* dialog = new TFcheckDomain;
    FcheckDomain = dialog;
    dialog->show();
    dialog->Init(SchemaName, LoadedName, check, mode, Connection(), this);
}

void TFdomain::spAddCheckClick()
{
    openCheckDialog(0, QString());
}

void TFdomain::spEditCheckClick()
{
    const QString check = SelectedCheck();
    // Trimmed for the test alone: the dialog gets the name with its blanks, as it has to match the
    // stored one.
    if (check.trimmed().isEmpty()) {
        prompts().warning(QStringLiteral("Select a check to edit!"), this);
        return;
    }
    openCheckDialog(1, check);
}

void TFdomain::spRemoveCheckClick()
{
    const QString check = SelectedCheck();
    if (check.trimmed().isEmpty()) {
        prompts().warning(QStringLiteral("Select a check to delete!"), this);
        return;
    }
    // Any answer but Yes ends here, before Statements is touched.
    if (prompts().question(QStringLiteral("Confirm delete of the check ") + check + QLatin1Char('?'), this, Prompts::No)
        != Prompts::Yes)
        return;
    // Replaces the whole list with the one drop statement, so edits waiting in the other inputs
    // are not committed along with it.
    Statements = {BuildDropDomainCheck(SchemaName, LoadedName, check)};
    ApplyScript(20);
}

static const TWindowRegistration registration(bkDomain, TWindowRole::Editor, [] { return new TFdomain; });
