/*
 * Edits one index or unique key of a table: name, table, type, access method, fill factor, columns
 * and condition. The base class supplies the name, the table box and the column lists; the
 * constructor arranges them with its own inputs and binds those to TIndexModel. The chosen type
 * decides which inputs are enabled, and choosing a table clears the columns and proposes a name.
 */
#include "uIndex.h"

#include "common/uParametros.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

TFindex::TFindex()
    : TFcolumnListEditor(bkIndex, {LoadIndex, BuildIndexScript, BuildIndexDDL, IndexCommentOn, {}}, true,
                         QStringLiteral("Select a column for the index!"))
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName->setText(QStringLiteral("idx_"));
    cbType = new QComboBox;
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems({QString::fromLatin1(IndexKindUniqueKey), QString::fromLatin1(IndexKindUniqueIndex),
                      QString::fromLatin1(IndexKindIndex)});
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Table:"), cbTable);
    form->addRow(QStringLiteral("Type:"), cbType);

    lblIndexType = new QLabel(QStringLiteral("Index Type:"));
    lblIndexType->setObjectName(QStringLiteral("lblIndexType"));
    cbIndexType = new QComboBox;
    cbIndexType->setObjectName(QStringLiteral("cbIndexType"));
    cbIndexType->addItems({QStringLiteral("btree"), QStringLiteral("gin"), QStringLiteral("hash"), QStringLiteral("gist")});
    cbxDefaultFillFactor = new QCheckBox(QStringLiteral("Use Default Fillfactor"));
    cbxDefaultFillFactor->setObjectName(QStringLiteral("cbxDefaultFillFactor"));
    // The checkbox starts checked and its handler is connected only further down, so the label and
    // the number are disabled by hand to match.
    cbxDefaultFillFactor->setChecked(true);
    lblFillFactor = new QLabel(QStringLiteral("FillFactor:"));
    lblFillFactor->setObjectName(QStringLiteral("lblFillFactor"));
    lblFillFactor->setEnabled(false);
    edtFillFactor = new QSpinBox;
    edtFillFactor->setObjectName(QStringLiteral("edtFillFactor"));
    // PostgreSQL accepts 10 to 100 for a btree and uses 90 when nothing is given.
    edtFillFactor->setRange(10, 100);
    edtFillFactor->setValue(90);
    edtFillFactor->setEnabled(false);
    auto* options = new QHBoxLayout;
    options->addWidget(lblIndexType);
    options->addWidget(cbIndexType);
    options->addWidget(cbxDefaultFillFactor);
    options->addWidget(lblFillFactor);
    options->addWidget(edtFillFactor);
    options->addStretch(1);

    gbCondition = new QGroupBox(QStringLiteral("Condition for partial index"));
    gbCondition->setObjectName(QStringLiteral("gbCondition"));
    smCondition = NewMemo(QStringLiteral("smCondition"), false);
    (new QVBoxLayout(gbCondition))->addWidget(smCondition);

    auto* layout = new QVBoxLayout(properties);
    layout->addLayout(form);
    layout->addLayout(ColumnCaptions);
    layout->addWidget(columnLists, 1);
    layout->addLayout(options);
    layout->addWidget(gbCondition, 1);
    const int page = AddPage(properties, QStringLiteral("Properties"));
    SetPageMemo(page, smCondition);
    AddDescriptionPage();
    AddDDLPage();

    bind(cbType, &TIndexModel::kind);
    // A method the box does not offer is shown as it is, so that an unchanged index stays so.
    bindCustom(
        cbIndexType, [this](TIndexModel& m) { m.method = cbIndexType->currentText(); },
        [this](const TIndexModel& m) {
            const QSignalBlocker blocker(cbIndexType);
            // Showing "brin", for example, finds no entry, so it is appended and then selected.
            // Without this the box would have no selection and the method would read back as
            // empty.
            if (cbIndexType->findText(m.method) < 0)
                cbIndexType->addItem(m.method);
            cbIndexType->setCurrentIndex(cbIndexType->findText(m.method));
        });
    WatchChanges(cbIndexType);
    bind(cbxDefaultFillFactor, &TIndexModel::defaultFillFactor);
    bind(edtFillFactor, &TIndexModel::fillFactor);
    bind(smCondition, &TIndexModel::condition);
    connect(cbxDefaultFillFactor, &QCheckBox::toggled, this, [this](bool useDefault) {
        lblFillFactor->setEnabled(!useDefault);
        edtFillFactor->setEnabled(!useDefault);
    });
    connect(cbType, &QComboBox::currentIndexChanged, this, &TFindex::cbTypeChange);
    // The first type was selected before the handler was connected, so it is run once here to
    // bring the inputs in line with it.
    cbTypeChange();
}

// Fill factor is not among the inputs switched here, since a unique key can have one too. Going
// back to an index type enables the condition again, but its text has been cleared.
void TFindex::cbTypeChange()
{
    const bool key = cbType->currentText() == QLatin1String(IndexKindUniqueKey);
    for (QWidget* w : std::initializer_list<QWidget*>{lblIndexType, cbIndexType, smCondition, gbCondition})
        w->setEnabled(!key);
    if (key) {
        // A unique key is a btree without a condition.
        smCondition->setText(QString());
        cbIndexType->setCurrentIndex(cbIndexType->findText(QStringLiteral("btree")));
    }
    wp_modificou();
}

void TFindex::cbTableChange()
{
    // The listed columns belong to the table chosen before.
    ClearColumnLists();
    const QString table = TableName();
    // Counted from the table's indexes, and past any name another relation or constraint holds.
    edtName->setText(FreeName(NamePrefixes.PrefixIndex + table, TakenPartNames(Connection(), SchemaName, table),
                              CountTableIndexes(Connection(), SchemaName, table) + 1, QStringLiteral("_")));
    wp_modificou();
}

// Registers the window under bkIndex when the program's static objects are constructed; each call
// of the factory makes a new editor.
static const TWindowRegistration registration(bkIndex, TWindowRole::Editor, [] { return new TFindex; });
