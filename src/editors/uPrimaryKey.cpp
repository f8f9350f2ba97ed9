/*
 * Builds the primary key window on the shared column-list frame: the constructor lays out the
 * controls, adds the pages and binds the fill factor pair, while loading and script building go to
 * the plain functions handed to the base. Choosing another table drops the columns and proposes a
 * fresh name. The dependency page reads the referencing keys on its first visit. A static
 * registration at the end makes the window available for its kind.
 */
#include "uPrimaryKey.h"

#include "common/uParametros.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

TFprimaryKey::TFprimaryKey()
    : TFcolumnListEditor(bkPrimaryKey, {LoadPrimaryKey, BuildPrimaryKeyScript, BuildPrimaryKeyDDL, PrimaryKeyCommentOn, {}},
                         false, QStringLiteral("Select a column for the primary key!"))
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName->setText(QStringLiteral("pk_"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Table:"), cbTable);


    cbxDefFillFactor = new QCheckBox(QStringLiteral("Default Fillfactor"));
    cbxDefFillFactor->setObjectName(QStringLiteral("cbxDefFillFactor"));
    cbxDefFillFactor->setChecked(true);
    edtFillFactor = new QSpinBox;
    edtFillFactor->setObjectName(QStringLiteral("edtFillFactor"));
    edtFillFactor->setRange(10, 100);
    edtFillFactor->setValue(90);
    // Matches the ticked box by hand, because the toggled handler is connected only further down
    // and fires only on a change.
    edtFillFactor->setEnabled(false);
    auto* fill = new QHBoxLayout;
    fill->addWidget(cbxDefFillFactor);
    fill->addWidget(edtFillFactor);
    fill->addStretch(1);

    auto* layout = new QVBoxLayout(properties);
    layout->addLayout(form);
    layout->addLayout(ColumnCaptions);
    layout->addWidget(columnLists, 1);
    layout->addLayout(fill);
    AddPage(properties, QStringLiteral("Properties"));

    AddDependencyPage({"tsDependencies", "Dependencies", "", ""}, [this] { FillDependencies(); });
    AddDescriptionPage();
    AddDDLPage();

    // Bindings write in the order they are added, so the box must come before the number. For a
    // model with the default off and 70, unticking enables the spin box, then 70 goes in; in the
    // reverse order, ticking the box could overwrite a number just written with 90.
    bind(cbxDefFillFactor, &TPrimaryKeyModel::defaultFillFactor);
    bind(edtFillFactor, &TPrimaryKeyModel::fillFactor);
    connect(cbxDefFillFactor, &QCheckBox::toggled, this, [this](bool useDefault) {
        edtFillFactor->setEnabled(!useDefault);
        if (useDefault)
            edtFillFactor->setValue(90);
    });
}

void TFprimaryKey::cbTableChange()
{
    ClearColumnLists();
    const QString table = TableName();
    // Replaces whatever name was typed. With no table only the prefix remains; otherwise the
    // default name is checked against the names already taken for that table.
    edtName->setText(table.isEmpty() ? NamePrefixes.PKPrefix
                                     : FreeName(DefaultPrimaryKeyName(NamePrefixes.PKPrefix, table),
                                                TakenPartNames(Connection(), SchemaName, table), 0));
    wp_modificou();
}

void TFprimaryKey::FillDependencies()
{
    TitleDependencyBoxes();
    // The referencing tables, each with its keys under it.
    tvDepend->clear();
    auto* tables = new QTreeWidgetItem(tvDepend, {QStringLiteral("Tables")});
    QTreeWidgetItem* table = nullptr;
    for (const auto& [name, constraint] : LoadReferencingKeys(Connection(), SchemaName, Loaded.table)) {
        // Compares with the previous row only, so a table's keys must arrive together: orders/fk1,
        // orders/fk2, items/fk3 give two table nodes, the first with two keys.
        if (!table || table->text(0) != name)
            table = new QTreeWidgetItem(tables, {name});
        new QTreeWidgetItem(table, {constraint});
    }
    if (tables->childCount() == 0)
        delete tables;
    tvDepend->expandAll();
    tvDependOn->clear();
    auto* columns = new QTreeWidgetItem(tvDependOn, {QStringLiteral("Tables")});
    // Takes the columns from the list as it stands now, unlike the tree above, which asks about
    // the loaded table.
    for (const QString& column : columnLists->selectedNames())
        new QTreeWidgetItem(columns, {column});
    if (columns->childCount() == 0)
        delete columns;
    tvDependOn->expandAll();
}

static const TWindowRegistration registration(bkPrimaryKey, TWindowRole::Editor, [] { return new TFprimaryKey; });
