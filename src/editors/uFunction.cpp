/*
 * Lets the user create or alter a function and turns the inputs into SQL. The base class builds
 * the Properties page and binds each input to a field of TFunctionModel; the function window adds
 * the argument grid, the type lists and the further pages. Loading fills Loaded and shows it in
 * the inputs, Inputs() reads them back, and BuildScript works from both. After a commit the
 * routine is looked up again by its signature. Code that fills combo boxes or the grid blocks
 * their signals, because a change signal marks the window as modified or, for the language,
 * replaces the body.
 */
#include "uFunction.h"

#include "uOpeningSize.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "common/uParametros.h"
#include "sql/uCodeControlRename.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The built-in names offered both as return type and as argument type. "serial" has to stay in the
// list: LoadReturnTypes uses its index to place "record".
const QStringList& builtInTypes()
{
    static const QStringList names = {
        QStringLiteral("bigint"),   QStringLiteral("bigserial"), QStringLiteral("bit"),
        QStringLiteral("bit varying"), QStringLiteral("boolean"), QStringLiteral("box"),
        QStringLiteral("bytea"),    QStringLiteral("char"),      QStringLiteral("cidr"),
        QStringLiteral("circle"),   QStringLiteral("date"),      QStringLiteral("double precision"),
        QStringLiteral("inet"),     QStringLiteral("integer"),   QStringLiteral("interval"),
        QStringLiteral("line"),     QStringLiteral("lseg"),      QStringLiteral("macaddr"),
        QStringLiteral("money"),    QStringLiteral("name"),      QStringLiteral("numeric"),
        QStringLiteral("path"),     QStringLiteral("point"),     QStringLiteral("polygon"),
        QStringLiteral("real"),     QStringLiteral("serial"),    QStringLiteral("smallint"),
        QStringLiteral("text"),     QStringLiteral("time"),      QStringLiteral("timestamp"),
        QStringLiteral("timestamptz"), QStringLiteral("timetz"), QStringLiteral("varchar"),
    };
    return names;
}

// A drop-down editor for a grid column: the type names (free text allowed) or the modes.
class TComboDelegate : public QStyledItemDelegate
{
public:
    // Takes a function instead of a list, so a delegate made in the constructor still offers names
    // that are loaded later.
    TComboDelegate(std::function<QStringList()> items, bool editable, QObject* parent)
        : QStyledItemDelegate(parent), m_items(std::move(items)), m_editable(editable)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setEditable(m_editable);
        // Asked anew for each editor that opens, so the list is as current as its source.
        combo->addItems(m_items());
        return combo;
    }
    // A listed text is selected. With free text allowed, an unlisted one goes into the edit field:
    // "numeric(10,2)" gives findText -1 and is shown as it stands, so opening the cell does not
    // lose it.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString text = index.data().toString();
        const int i = combo->findText(text);
        if (i >= 0)
            combo->setCurrentIndex(i);
        else if (m_editable)
            combo->setEditText(text);
    }
    // currentText covers a picked item and a typed one alike. A changed value makes the table emit
    // itemChanged, which marks the window as modified.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    std::function<QStringList()> m_items;
    bool m_editable;
};

// A cell that never got an item has a null pointer here and reads as an empty string.
QString textOf(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// The starting model of a new function. The template is chosen by the language the model starts
// with, so the Language box and the body agree from the start.
TFunctionModel newFunction(const TEditorTarget& target)
{
    TFunctionModel m;
    m.schema = target.schema;
    m.name = NamePrefixes.FunctionPrefix;
    m.definition = FunctionTemplate(m.language);
    return m;
}

} // namespace

// ---- The routine editors' shared part ------------------------------------------------------------

TFroutineEditor::TFroutineEditor(TBrowserKind kind, TEditorModelDef<TFunctionModel> def)
    : TFobjectEditorOf(kind, std::move(def))
{
}

// Creates the inputs, lays them out and binds them to the model, in that order, since a binding
// needs its widget. A derived constructor calls this before it touches any of these members. extra
// may be null; otherwise the page's layout takes it over.
QWidget* TFroutineEditor::BuildProperties(QWidget* extra)
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    rbSingleValue = new QRadioButton(QStringLiteral("Single Value"));
    rbSingleValue->setObjectName(QStringLiteral("rbSingleValue"));
    rbSingleValue->setChecked(true);
    rbSetOfValues = new QRadioButton(QStringLiteral("Set of Values"));
    rbSetOfValues->setObjectName(QStringLiteral("rbSetOfValues"));
    cbReturnType = new QComboBox;
    cbReturnType->setObjectName(QStringLiteral("cbReturnType"));
    cbReturnType->setEditable(true);
    cbLanguage = new QComboBox;
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setEditable(true);
    smDefinition = NewMemo(QStringLiteral("smDefinition"), false);
    cbxReturnNull = new QCheckBox(QStringLiteral("Returns null on null input"));
    cbxReturnNull->setObjectName(QStringLiteral("cbxReturnNull"));
    cbxExecuteWithPrivileges = new QCheckBox(QStringLiteral("Execute with definer's privileges"));
    cbxExecuteWithPrivileges->setObjectName(QStringLiteral("cbxExecuteWithPrivileges"));
    rgReplaceMultiple = new QGroupBox(QStringLiteral("Replace multiple calls with single on same arguments"));
    rgReplaceMultiple->setObjectName(QStringLiteral("rgReplaceMultiple"));
    // Radio buttons with the same parent exclude each other. The group box as parent keeps these
    // three apart from the Single Value and Set of Values pair.
    auto* volatility = new QHBoxLayout(rgReplaceMultiple);
    QList<QRadioButton*> items;
    // The order is the stored value: position 0 is immutable, 1 stable and 2 volatile. Reordering
    // the captions would change what m.volatility means.
    for (const char* caption : {"Always (Immutable)", "Within transaction (Stable)", "Never (Volatile)"}) {
        auto* item = new QRadioButton(QString::fromLatin1(caption));
        volatility->addWidget(item);
        items << item;
        // A switch toggles two buttons, one off and one on. Only the one turned on reports, so one
        // choice counts as one change.
        connect(item, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                wp_modificou();
        });
    }
    // Volatile is what PostgreSQL assumes for a function that states nothing.
    items.last()->setChecked(true);

    auto* returns = new QHBoxLayout;
    returns->addWidget(rbSingleValue);
    returns->addWidget(rbSetOfValues);
    returns->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Returns:"), returns);
    form->addRow(QStringLiteral("Return Type:"), cbReturnType);
    form->addRow(QStringLiteral("Language:"), cbLanguage);
    auto* definition = new QGroupBox(QStringLiteral("Definition"));
    auto* definitionLayout = new QVBoxLayout(definition);
    definitionLayout->addWidget(smDefinition);
    auto* layout = new QVBoxLayout(properties);
    layout->addLayout(form);
    if (extra)
        layout->addWidget(extra);
    layout->addWidget(definition, 1);
    layout->addWidget(cbxReturnNull);
    layout->addWidget(cbxExecuteWithPrivileges);
    layout->addWidget(rgReplaceMultiple);

    const int page = AddPage(properties, QStringLiteral("Properties"));
    SetPageMemo(page, smDefinition);
    // The body is what the user works on: room for a screenful of it under the other inputs.
    SetEditorOpeningSize(this, 820, 720);
    smDefinition->setMinimumHeight(smDefinition->fontMetrics().lineSpacing() * 12);

    bind(edtName, &TFunctionModel::name);
    bind(cbLanguage, &TFunctionModel::language);
    bind(smDefinition, &TFunctionModel::definition);
    bind(cbReturnType, &TFunctionModel::returnType);
    // Reading needs one button of the pair, but showing sets both. Qt ignores unchecking the
    // checked button of an exclusive pair, so for setOf false it is the second call, checking
    // Single Value, that switches the pair over.
    bindCustom(
        rbSetOfValues, [this](TFunctionModel& m) { m.setOf = rbSetOfValues->isChecked(); },
        [this](const TFunctionModel& m) {
            rbSetOfValues->setChecked(m.setOf);
            rbSingleValue->setChecked(!m.setOf);
        });
    // Watching one button is enough: either choice in the pair toggles it.
    WatchChanges(rbSetOfValues);
    bind(cbxReturnNull, &TFunctionModel::returnNull);
    bind(cbxExecuteWithPrivileges, &TFunctionModel::definer);
    // Stores the position of the checked button. On the way back a number outside 0 to 2 falls to
    // the last button, so 5 shows as volatile. The lambdas hold their own copy of the button list,
    // which is local to this method.
    bindCustom(
        rgReplaceMultiple,
        [items](TFunctionModel& m) {
            for (int i = 0; i < items.size(); ++i)
                if (items.at(i)->isChecked())
                    m.volatility = i;
        },
        [items](const TFunctionModel& m) { items.value(m.volatility, items.last())->setChecked(true); });
    // The box is editable, so typing a language counts as a change just as picking one does.
    connect(cbLanguage, &QComboBox::currentTextChanged, this, [this] { SetTemplate(); });
    return properties;
}

// The base call comes first because it fills Loaded, from which the line break is read.
void TFroutineEditor::LoadObject()
{
    TFobjectEditorOf::LoadObject();
    const QString& body = Loaded.definition;
    // The pair is tested before the single carriage return, because a body with "\r\n" contains
    // "\r" too. "a\r\nb" selects Windows, "a\rb" Mac, and "a\nb" or a body on one line Unix. The
    // mode applies to breaks typed from now on and leaves the existing text as it is.
    smDefinition->setEolMode(body.contains(QLatin1String("\r\n")) ? QsciScintilla::EolWindows
                             : body.contains(QLatin1Char('\r'))     ? QsciScintilla::EolMac
                                                                    : QsciScintilla::EolUnix);
}

void TFroutineEditor::SetTemplate()
{
    // The template replaces the whole Definition, so an existing routine must not get here:
    // choosing another language for it keeps its body.
    if (Mode != EditorModeNew)
        return;
    smDefinition->setText(FunctionTemplate(cbLanguage->currentText()));
}

// Refills the language list from the server and keeps the text in the box, even if the server does
// not list that language.
void TFroutineEditor::LoadLanguages()
{
    // Clearing the box and adding the first item both change its text. Unblocked, each would run
    // SetTemplate and overwrite the Definition of a new routine.
    const QSignalBlocker blocker(cbLanguage);
    const QString current = cbLanguage->currentText();
    cbLanguage->clear();
    const PgResult r = Connection().query(QStringLiteral("select lanname from pg_language order by 1"));
    for (int i = 0; i < r.rowCount(); ++i)
        cbLanguage->addItem(r.value(i, 0));
    cbLanguage->setEditText(current);
}

// Overloaded routines share a schema and a name, so the permission target also carries the oid and
// the argument types that tell them apart.
TPermissionTarget TFroutineEditor::PermissionTarget() const
{
    TPermissionTarget t = TFobjectEditorOf::PermissionTarget();
    t.oid = Loaded.oid;
    t.identityArguments = Loaded.identityArguments;
    t.procedure = Loaded.procedure();
    return t;
}

void TFroutineEditor::CommitTarget()
{
    TFobjectEditorOf::CommitTarget();
    // A drop and create gives the routine another oid: it is found again by what the inputs say.
    const TFunctionModel m = Inputs();
    // A failed lookup does not escape to the caller. The oid becomes 0, because the old one may
    // belong to a routine that has been dropped.
    try {
        Target.objectOid = ResolveRoutineOid(Connection(), SchemaName, m.name, FunctionIdentityOf(m));
    } catch (const PgError&) {
        Target.objectOid = 0;
    }
}

// Adds the code control statements to the base script when an existing routine is renamed. This
// reads from the database, so building the script needs a working connection and can end in
// TCompileRefusal.
QStringList TFroutineEditor::BuildScript()
{
    QStringList list = TFobjectEditorOf::BuildScript();
    const TFunctionModel m = Inputs();
    const QString rename = RoutineRenameStatement(Loaded, SchemaName, m.name);
    // The extra statements apply only if the script really starts with the rename. value(0) gives
    // an empty string for an empty script, so that case ends here as well.
    if (Mode != EditorModeEdit || !Target.codeControl || m.name == Loaded.name || list.value(0) != rename)
        return list;
    const TControlledKind kind = Kind().kind == bkTgFunction ? TControlledKind::TriggerFunction : TControlledKind::Function;
    TCodeControlRenameFacts facts;
    // A read error refuses the compile with the server's text, so the routine is not renamed while
    // its backup copy and control rows keep the old name.
    try {
        facts = ReadCodeControlRenameFacts(Connection(), kind, SchemaName, Target.backupSchema, Loaded.name, m.name,
                                           Loaded.oid, QString());
    } catch (const PgError& e) {
        throw TCompileRefusal(e.text());
    }
    // The rename statement is built a second time with the backup schema in place of the routine's
    // own, for the backup copy.
    const QStringList control = CodeControlRenameStatements(kind, SchemaName, Target.backupSchema, Loaded.name, m.name,
                                                            RoutineRenameStatement(Loaded, Target.backupSchema, m.name),
                                                            facts);
    // The control statements go directly behind the rename: {rename, A, B} with control {x, y}
    // becomes {rename, x, y, A, B}.
    return list.mid(0, 1) + control + list.mid(1);
}

// ---- The function editor ----------------------------------------------------------------------

TFfunction::TFfunction()
    : TFroutineEditor(bkFunction, {LoadFunction, BuildFunctionScript, BuildFunctionDDL, {}, newFunction})
{
    // The grid is made before BuildProperties, which receives its group box and places it above
    // the Definition. The grid is bound at the very end, once both exist.
    auto* arguments = new QGroupBox(QStringLiteral("Arguments"));
    dbArgument = new QTableWidget(0, 3);
    dbArgument->setObjectName(QStringLiteral("dbArgument"));
    dbArgument->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Mode")});
    dbArgument->horizontalHeader()->setStretchLastSection(true);
    // Four arguments in sight, and the types wide enough to read.
    dbArgument->setMinimumHeight(dbArgument->horizontalHeader()->sizeHint().height()
                                 + dbArgument->verticalHeader()->defaultSectionSize() * 4 + 4);
    dbArgument->horizontalHeader()->resizeSection(0, 160);
    dbArgument->horizontalHeader()->resizeSection(1, 220);
    // The type column allows free text and reads m_typeNames whenever a cell opens, since the list
    // is still empty at this point. The mode column takes only the listed words. The grid is
    // passed as parent because a view does not take ownership of its delegates.
    dbArgument->setItemDelegateForColumn(1, new TComboDelegate([this] { return m_typeNames; }, true, dbArgument));
    dbArgument->setItemDelegateForColumn(2, new TComboDelegate([] { return ArgumentModeWords(); }, false, dbArgument));
    // setItem emits this signal too, so the methods that fill rows block it and report the change
    // themselves where there is one.
    connect(dbArgument, &QTableWidget::itemChanged, this, [this] { wp_modificou(); });
    spAddArgument = new QToolButton;
    spAddArgument->setObjectName(QStringLiteral("spAddArgument"));
    spAddArgument->setText(QStringLiteral("+"));
    spAddArgument->setToolTip(QStringLiteral("Add Argument"));
    spRemoveArgument = new QToolButton;
    spRemoveArgument->setObjectName(QStringLiteral("spRemoveArgument"));
    spRemoveArgument->setText(QStringLiteral("-"));
    spRemoveArgument->setToolTip(QStringLiteral("Delete Argument"));
    connect(spAddArgument, &QToolButton::clicked, this, &TFfunction::spAddArgumentClick);
    connect(spRemoveArgument, &QToolButton::clicked, this, &TFfunction::spRemoveArgumentClick);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(spAddArgument);
    buttons->addWidget(spRemoveArgument);
    buttons->addStretch(1);
    auto* argumentsLayout = new QHBoxLayout(arguments);
    argumentsLayout->addWidget(dbArgument, 1);
    argumentsLayout->addLayout(buttons);
    BuildProperties(arguments);

    AddDependencyPage({"tsDependences", "Dependences", "Objects that depend on this", "Objects that this is dependent on"},
                      [this] { FillDependencies(); });
    AddDescriptionPage();
    AddDDLPage();
    AddPermissionsPage(TPermissionObject::Function);

    // The argument list travels as a whole: each read builds it from all the rows, and each show
    // replaces all the rows.
    bindCustom(
        dbArgument, [this](TFunctionModel& m) { m.arguments = gridArguments(); },
        [this](const TFunctionModel& m) { showArguments(m.arguments); });
}

void TFfunction::FillPickLists()
{
    LoadLanguages();
    LoadReturnTypes();
}

// Fills the Return Type box and, for the grid's Type column, m_typeNames. Both get the built-in
// names and then the types of the schema; "record" goes only into the box.
void TFfunction::LoadReturnTypes()
{
    QStringList names = builtInTypes();
    // names is a copy, so the shared list stays without "record". "serial" is at index 25, which
    // puts "record" between "real" and "serial" and keeps the alphabetical order.
    names.insert(names.indexOf(QStringLiteral("serial")), QStringLiteral("record"));
    const QString current = cbReturnType->currentText();
    // Blocked until the end of the method, so refilling the box and restoring its text do not
    // count as a change by the user.
    const QSignalBlocker blocker(cbReturnType);
    cbReturnType->clear();
    cbReturnType->addItems(names);
    m_typeNames = builtInTypes();
    const PgResult r = Connection().query(FunctionSchemaTypesSql(), {{QStringLiteral("asschema"), SchemaName}});
    QStyle* style = QApplication::style();
    // An object type without an entry here gets an empty icon, and its name is listed without a
    // picture.
    const QHash<QString, QIcon> pictures = {
        {QStringLiteral("table"), style->standardIcon(QStyle::SP_FileIcon)},
        {QStringLiteral("view"), style->standardIcon(QStyle::SP_FileDialogContentsView)},
        {QStringLiteral("domain"), style->standardIcon(QStyle::SP_DriveHDIcon)},
        {QStringLiteral("composite_type"), style->standardIcon(QStyle::SP_DirIcon)},
        {QStringLiteral("sequence"), style->standardIcon(QStyle::SP_ArrowDown)},
    };
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString name = r.value(i, QStringLiteral("type_name"));
        cbReturnType->addItem(pictures.value(r.value(i, QStringLiteral("object_type"))), name);
        m_typeNames << name;
    }
    cbReturnType->setEditText(current);
}

// The base loads the routine first; only then does Loaded say whether its arguments may be edited.
void TFfunction::LoadObject()
{
    TFroutineEditor::LoadObject();
    lockArguments(Loaded.argumentsFixed);
}

// Sets the grid and both buttons in either direction, so loading a routine with editable arguments
// also undoes an earlier lock.
void TFfunction::lockArguments(bool locked)
{
    // Arguments the grid cannot show whole (VARIADIC, TABLE, defaults) are kept as the server
    // has them: the grid only shows them.
    dbArgument->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
    spAddArgument->setEnabled(!locked);
    spRemoveArgument->setEnabled(!locked);
}

// Rows are read from top to bottom, which is the order of the arguments in the signature. A row
// left blank is included with empty texts.
QList<TFunctionArgument> TFfunction::gridArguments() const
{
    QList<TFunctionArgument> list;
    for (int row = 0; row < dbArgument->rowCount(); ++row)
        list << TFunctionArgument{textOf(dbArgument, row, 0), textOf(dbArgument, row, 1), textOf(dbArgument, row, 2)};
    return list;
}

void TFfunction::showArguments(const QList<TFunctionArgument>& arguments)
{
    // Silences the grid's own signals, so showing a loaded routine does not mark it as modified.
    // The model inside the grid still notifies the view, and the rows appear as usual.
    const QSignalBlocker blocker(dbArgument);
    dbArgument->setRowCount(0);
    for (const TFunctionArgument& a : arguments) {
        const int row = dbArgument->rowCount();
        dbArgument->insertRow(row);
        dbArgument->setItem(row, 0, new QTableWidgetItem(a.name));
        dbArgument->setItem(row, 1, new QTableWidgetItem(a.type));
        dbArgument->setItem(row, 2, new QTableWidgetItem(a.mode));
    }
}

void TFfunction::spAddArgumentClick()
{
    const int row = dbArgument->rowCount();
    {
        // Filling three cells would report three changes. They are blocked, and the single call at
        // the end reports the new row once.
        const QSignalBlocker blocker(dbArgument);
        dbArgument->insertRow(row);
        dbArgument->setItem(row, 0, new QTableWidgetItem);
        dbArgument->setItem(row, 1, new QTableWidgetItem);
        dbArgument->setItem(row, 2, new QTableWidgetItem(QStringLiteral("input")));
    }
    dbArgument->setCurrentCell(row, 0);
    wp_modificou();
}

void TFfunction::spRemoveArgumentClick()
{
    const int row = dbArgument->currentRow();
    // currentRow is -1 when no cell is current, which includes an empty grid.
    if (row < 0 || dbArgument->rowCount() == 0) {
        prompts().warning(QStringLiteral("Select the argument to remove!"), this);
        return;
    }
    dbArgument->removeRow(row);
    // Removing a row emits no itemChanged, so the change is reported by hand.
    wp_modificou();
}

// Both trees are queried by the oid of the loaded routine, so overloads with the same name do not
// mix their dependencies.
void TFfunction::FillDependencies()
{
    gbDependOn->setTitle(QStringLiteral("Objects that this is dependent on ") + LoadedName);
    const PgParams byOid = {{QStringLiteral("oid"), QString::number(Loaded.oid)}};
    tvDependOn->Fill({{QStringLiteral("table"), QStringLiteral("Tables"), 0},
                      {QStringLiteral("view"), QStringLiteral("Views"), 1},
                      {QStringLiteral("domain"), QStringLiteral("Domains"), 2},
                      {QStringLiteral("composite_type"), QStringLiteral("Composite Types"), 3},
                      {QStringLiteral("sequence"), QStringLiteral("Sequences"), 4},
                      {QStringLiteral("language"), QStringLiteral("Languages"), 5}},
                     Connection().query(FunctionDependOnSql(), byOid), QStringLiteral("object_type"),
                     QStringLiteral("object_name"));
    tvDepend->Fill({{QStringLiteral("view"), QStringLiteral("Views"), 1},
                    {QStringLiteral("trigger"), QStringLiteral("Triggers"), 0},
                    {QStringLiteral("function"), QStringLiteral("Functions"), 2},
                    {QStringLiteral("other"), QStringLiteral("Other objects"), 3}},
                   Connection().query(FunctionDependentsSql(), byOid), QStringLiteral("object_type"),
                   QStringLiteral("object_name"));
}

// Constructing this static object registers the window under bkFunction. The factory makes a new
// window on each call.
static const TWindowRegistration registration(bkFunction, TWindowRole::Editor, [] { return new TFfunction; });
