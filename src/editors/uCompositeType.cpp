/*
 * Shows and edits a composite type: its name, a grid with one row per attribute, its dependencies,
 * comment and DDL. compTypeDef hands the shared editor base the functions that load the type and
 * build its script and DDL, and the constructor binds the name edit and the grid to the model.
 * writeGrid puts a model's attributes into the grid and readGrid builds them back; data the user
 * can't see travels between the two on each row's name cell. The row buttons change the grid and
 * then mark the editor as changed themselves.
 */
#include "uCompositeType.h"

#include "platform/pg/PgConnection.h"
#include "platform/ui/Prompts.h"
#include "common/uParametros.h"

#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are the grid's column indexes, so they follow the order of the header labels.
// insertRow loops from ColName to ColPrecision, which must therefore stay first and last, and
// another column would also need the table's column count of 5 raised.
enum Column { ColName, ColType, ColDims, ColSize, ColPrecision };

// The loaded attribute a row stands for, kept on its name cell.
constexpr int LoadedRole = Qt::UserRole + 1;

// FillPickLists offers each of these twice, plain and as an array: integer gives integer and
// integer[]. Entries here therefore carry no brackets of their own.
const char* const kTypes[] = {"bigint", "bigserial", "bit", "bit varying", "boolean", "box", "bytea", "char",
                              "cidr", "circle", "date", "double precision", "inet", "integer", "interval", "line",
                              "lseg", "macaddr", "money", "name", "numeric", "path", "point", "polygon", "real",
                              "serial", "smallint", "text", "time", "timestamp", "timestamptz", "timetz", "varchar"};

// dbTipoDado: the type cells are edited through an editable combo of the type items.
class TTypeDelegate : public QStyledItemDelegate
{
public:
    // Keeps a pointer to the list, not a copy: the delegate is made while TypeItems is still
    // empty, and an editor opened later reads what FillPickLists has put there since. The list
    // must live as long as editors can open.
    TTypeDelegate(const QStringList* items, QObject* parent) : QStyledItemDelegate(parent), m_items(items) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("dbTipoDado"));
        // Editable, so that a type missing from the list can be typed, and so that setCurrentText
        // can show one the cell already holds; a fixed list would ignore such a text.
        combo->setEditable(true);
        combo->addItems(*m_items);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // A freshly filled combo stands on its first item, so the cell's own text has to replace
        // it, even when that text is empty.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    const QStringList* m_items;
};

TEditorModelDef<TCompTypeModel> compTypeDef()
{
    TEditorModelDef<TCompTypeModel> def;
    def.load = [](PgConnection& connection, const TEditorTarget& target) {
        return LoadCompType(connection, target.schema, target.name);
    };
    def.buildScript = BuildCompTypeScript;
    def.buildDDL = BuildCompTypeDDL; // with the type's and the attributes' comments
    def.newModel = [](const TEditorTarget& target) {
        TCompTypeModel m;
        m.schema = target.schema;
        // A new type starts with the prefix as its name; the target supplies just the schema.
        m.name = NamePrefixes.CompTypePrefix;
        return m;
    };
    return def;
}

QPushButton* speedButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QString number(int value)
{
    // Zero and negative numbers show as a blank cell, which readGrid turns back into 0.
    return value > 0 ? QString::number(value) : QString();
}

} // namespace

TFcompositeType::TFcompositeType() : TFobjectEditorOf(bkCompType, compTypeDef())
{
    pcProperties->setObjectName(QStringLiteral("pcCompositeType"));

    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    dbColumns = new QTableWidget(0, 5);
    dbColumns->setObjectName(QStringLiteral("dbColumns"));
    dbColumns->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Array Dims"),
                                          QStringLiteral("Size"), QStringLiteral("Precision")});
    dbColumns->horizontalHeader()->setStretchLastSection(true);
    dbColumns->setItemDelegateForColumn(ColType, new TTypeDelegate(&TypeItems, dbColumns));
    spAddCollumn = speedButton("spAddCollumn", QStringLiteral("Add column"));
    spAddColumnBelow = speedButton("spAddColumnBelow", QStringLiteral("Add column below"));
    spAddColumnAbove = speedButton("spAddColumnAbove", QStringLiteral("Add column above"));
    spRemoveColumn = speedButton("spRemoveColumn", QStringLiteral("Remove column"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name:")));
    nameRow->addWidget(edtName, 1);
    auto* columns = new QGroupBox(QStringLiteral("Columns"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {spAddCollumn, spAddColumnBelow, spAddColumnAbove, spRemoveColumn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* columnsLayout = new QVBoxLayout(columns);
    columnsLayout->addLayout(buttons);
    columnsLayout->addWidget(dbColumns, 1);
    auto* propertiesLayout = new QVBoxLayout(properties);
    propertiesLayout->addLayout(nameRow);
    propertiesLayout->addWidget(columns, 1);
    AddPage(properties, QStringLiteral("Properties"));

    AddDependencyPage({"tsDependences", "Dependences", "", "", Qt::Vertical}, [this] { FillDependencies(); });

    AddDescriptionPage();
    AddDDLPage();

    bind(edtName, &TCompTypeModel::name);
    // The grid has no single value to bind, so reading rebuilds the whole attribute list from the
    // rows, and showing rebuilds all rows from the list.
    bindCustom(
        dbColumns, [this](TCompTypeModel& m) { m.attributes = readGrid(); },
        [this](const TCompTypeModel& m) { writeGrid(m.attributes); });
    // Cell edits mark the editor as changed here. writeGrid and insertRow block this signal while
    // they fill cells, so showing a loaded type does not count as an edit.
    connect(dbColumns, &QTableWidget::itemChanged, this, [this] { wp_modificou(); });
    connect(spAddCollumn, &QPushButton::clicked, this, &TFcompositeType::spAddCollumnClick);
    connect(spAddColumnBelow, &QPushButton::clicked, this, &TFcompositeType::spAddColumnBelowClick);
    connect(spAddColumnAbove, &QPushButton::clicked, this, &TFcompositeType::spAddColumnAboveClick);
    connect(spRemoveColumn, &QPushButton::clicked, this, &TFcompositeType::spRemoveColumnClick);
}

void TFcompositeType::FillPickLists()
{
    // Cleared first, so that a further call does not double the items. The domains added last need
    // the connection and SchemaName to be set by then.
    TypeItems.clear();
    TypeItems << QStringLiteral("<none>");
    for (const char* type : kTypes) {
        TypeItems << QString::fromLatin1(type);
        TypeItems << QString::fromLatin1(type) + QStringLiteral("[]");
    }
    TypeItems << LoadSchemaDomainItems(Connection(), SchemaName);
}

void TFcompositeType::LoadObject()
{
    TFobjectEditorOf::LoadObject();
    // The name of an existing type can be read here but not edited.
    edtName->setEnabled(false);
    TitleDependencyBoxes();
}

void TFcompositeType::PrepareNew()
{
    TFobjectEditorOf::PrepareNew();
    edtName->setFocus();
}

void TFcompositeType::writeGrid(const QList<TCompTypeAttribute>& attributes)
{
    // Without the blocker each setItem would fire itemChanged and mark a type as modified that was
    // merely shown. The view still updates, because the table's model keeps its own signals.
    const QSignalBlocker blocker(dbColumns);
    dbColumns->setRowCount(0);
    for (const TCompTypeAttribute& a : attributes) {
        const int row = dbColumns->rowCount();
        dbColumns->insertRow(row);
        auto* name = new QTableWidgetItem(a.name);
        // Order matters, as readGrid takes these by position: 0 attnum, 1 typeText, 2 collation, 3
        // comment, 4 the name as loaded. They move with the row when others are inserted or
        // removed above it, so an attribute is known by its attnum and not by its place in the
        // grid.
        name->setData(LoadedRole, QVariant::fromValue(QStringList{QString::number(a.attnum), a.typeText, a.collation, a.comment, a.name}));
        dbColumns->setItem(row, ColName, name);
        dbColumns->setItem(row, ColType, new QTableWidgetItem(a.type));
        dbColumns->setItem(row, ColDims, new QTableWidgetItem(number(a.dimensions)));
        dbColumns->setItem(row, ColSize, new QTableWidgetItem(number(a.size)));
        dbColumns->setItem(row, ColPrecision, new QTableWidgetItem(number(a.precision)));
    }
}

QList<TCompTypeAttribute> TFcompositeType::readGrid() const
{
    QList<TCompTypeAttribute> attributes;
    auto text = [this](int row, int column) {
        const QTableWidgetItem* item = dbColumns->item(row, column);
        return item ? item->text().trimmed() : QString();
    };
    for (int row = 0; row < dbColumns->rowCount(); ++row) {
        TCompTypeAttribute a;
        const QTableWidgetItem* nameItem = dbColumns->item(row, ColName);
        // A row the user added has no such list: this is then empty, value(4) gives an empty
        // string, and attnum and the other hidden fields keep the defaults of TCompTypeAttribute.
        const QStringList loaded = nameItem ? nameItem->data(LoadedRole).toStringList() : QStringList();
        // A loaded attribute keeps its stored name, blanks and all, until the user changes it.
        a.name = TypedName(nameItem ? nameItem->text() : QString(), loaded.value(4));
        a.type = text(row, ColType);
        // toInt gives 0 for blank or non-numeric text, so a size of 20 returns as 20 and a blank
        // one as 0.
        a.dimensions = text(row, ColDims).toInt();
        a.size = text(row, ColSize).toInt();
        a.precision = text(row, ColPrecision).toInt();
        // The count must match the list built in writeGrid. If a sixth entry were added there
        // alone, this test would fail and loaded attributes would lose their attnum, collation and
        // comment.
        if (loaded.size() == 5) {
            a.attnum = loaded.at(0).toInt();
            a.typeText = loaded.at(1);
            a.collation = loaded.at(2);
            a.comment = loaded.at(3);
        }
        attributes << a;
    }
    return attributes;
}

// Gives each cell of the new row an empty item while signals are blocked, so a single wp_modificou
// stands in for five itemChanged signals. The inner block ends the blocking before the new row
// becomes current. A row equal to the row count appends.
void TFcompositeType::insertRow(int row)
{
    {
        const QSignalBlocker blocker(dbColumns);
        dbColumns->insertRow(row);
        for (int column = ColName; column <= ColPrecision; ++column)
            dbColumns->setItem(row, column, new QTableWidgetItem);
    }
    dbColumns->setCurrentCell(row, ColName);
    wp_modificou();
}

void TFcompositeType::spAddCollumnClick()
{
    insertRow(dbColumns->rowCount());
}

void TFcompositeType::spAddColumnAboveClick()
{
    // currentRow is -1 when no cell is current, and qMax turns that into 0, the top of the grid.
    insertRow(qMax(0, dbColumns->currentRow()));
}

void TFcompositeType::spAddColumnBelowClick()
{
    // With no current cell the row goes to the end. In a grid of three rows with row 1 current,
    // this inserts at 2, while spAddColumnAboveClick inserts at 1.
    insertRow(dbColumns->currentRow() < 0 ? dbColumns->rowCount() : dbColumns->currentRow() + 1);
}

void TFcompositeType::spRemoveColumnClick()
{
    const int row = dbColumns->currentRow();
    if (row < 0)
        return;
    if (prompts().question(QStringLiteral("Confirm removal of the column?"), this) != Prompts::Yes)
        return;
    // The hidden data goes with the row, so the attribute is absent from the next readGrid.
    // Removing a row fires no itemChanged, hence the explicit wp_modificou.
    dbColumns->removeRow(row);
    wp_modificou();
}

void TFcompositeType::FillDependencies()
{
    // Looks the type up by the name it was loaded under, not by the text in the name edit.
    const PgParams params = {{QStringLiteral("asschema"), SchemaName}, {QStringLiteral("astype"), LoadedName}};
    tvDepend->Fill({{QStringLiteral("Tables"), QStringLiteral("Tables"), 1},
                    {QStringLiteral("Views"), QStringLiteral("Views"), 0},
                    {QStringLiteral("Composite Types"), QStringLiteral("Composite Types"), 3}},
                   Connection().query(CompTypeDependSql(), params), QStringLiteral("tipo"),
                   QStringLiteral("object_name"), QStringLiteral("column_name"));
    tvDependOn->Fill({{QStringLiteral("Domains"), QStringLiteral("Domains"), 0},
                      {QStringLiteral("Composite Types"), QStringLiteral("Composite Types"), 1}},
                     Connection().query(CompTypeDependOnSql(), params), QStringLiteral("tipo"),
                     QStringLiteral("object_name"));
}

// Constructed during static initialisation, so the factory for bkCompType editors is registered
// without a call from elsewhere.
static const TWindowRegistration registration(bkCompType, TWindowRole::Editor, [] { return new TFcompositeType; });
