/*
 * Edits one foreign key of a table: its name, both tables, the columns on each side and the rules
 * for delete, update, matching and deferral. The constructor builds the controls and binds them to
 * TForeignKeyModel, in both directions. Choosing a table refills its column lists, and the
 * referenced side starts from that table's primary key. Both sides go through showAvailable, which
 * subtracts what is already selected, so the Selected list must be set first.
 */
#include "uForeignKey.h"

#include "common/uParametros.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The two empty names leave out the move-all buttons. The values follow the member order of
// TListPair::Names, which are all strings, so a swapped pair would still compile. Passing FK twice
// gives lbAvailableFieldsFK and spAddColumnFK.
TListPair* columnLists(const QString& suffix, const QString& buttonSuffix)
{
    return new TListPair({QStringLiteral("lbAvailableFields") + suffix, QStringLiteral("lbSelectedFields") + suffix,
                          QStringLiteral("spAddColumn") + buttonSuffix, QStringLiteral("spRemoveColumn") + buttonSuffix,
                          QString(), QString(), QStringLiteral("Select a column for the foreign key!"),
                          QStringLiteral("Select a column to remove!")});
}

QWidget* listsWithCaptions(TListPair* lists)
{
    auto* box = new QWidget;
    auto* captions = new QHBoxLayout;
    captions->addWidget(new QLabel(QStringLiteral("Available Fieds")));
    captions->addStretch(1);
    captions->addWidget(new QLabel(QStringLiteral("Selected Fields")));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(captions);
    layout->addWidget(lists, 1);
    lists->addButton()->setToolTip(QStringLiteral("Add"));
    lists->removeButton()->setToolTip(QStringLiteral("Remove"));
    return box;
}

QComboBox* choices(const char* name, const QStringList& items)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

} // namespace

TFforeignKey::TFforeignKey()
    : TFtablePartEditor(bkForeignKey,
                        {LoadForeignKey, BuildForeignKeyScript, BuildForeignKeyDDL, ForeignKeyCommentOn, {}}, true)
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName->setText(QStringLiteral("fk_"));
    tableColumns = columnLists(QStringLiteral("Table"), QString());
    lbAvailableFieldsTable = tableColumns->available();
    lbSelectedFieldsTable = tableColumns->selected();
    spAddColumn = tableColumns->addButton();
    spRemoveColumn = tableColumns->removeButton();
    cbTableReference = new QComboBox;
    cbTableReference->setObjectName(QStringLiteral("cbTableReference"));
    referenceColumns = columnLists(QStringLiteral("FK"), QStringLiteral("FK"));
    lbAvailableFieldsFK = referenceColumns->available();
    lbSelectedFieldsFK = referenceColumns->selected();
    spAddColumnFK = referenceColumns->addButton();
    spRemoveColumnFK = referenceColumns->removeButton();

    const QStringList actions = {QStringLiteral("no action"), QStringLiteral("restrict"), QStringLiteral("cascade"),
                                 QStringLiteral("set null"), QStringLiteral("set default")};
    cbDeleteAction = choices("cbDeleteAction", actions);
    cbUpdateAction = choices("cbUpdateAction", actions);
    cbMatchType = choices("cbMatchType", {QStringLiteral("simple"), QStringLiteral("full")});
    cbDeferrable = new QCheckBox(QStringLiteral("Deferrable"));
    cbDeferrable->setObjectName(QStringLiteral("cbDeferrable"));
    lblCheckTime = new QLabel(QStringLiteral("Check Time:"));
    lblCheckTime->setObjectName(QStringLiteral("lblCheckTime"));
    cbCheckTime = choices("cbCheckTime", {QStringLiteral("immediate"), QStringLiteral("deferred")});
    // A new check box starts unchecked and toggled fires only on a change, so the first disabled
    // state has to be set by hand.
    lblCheckTime->setEnabled(false);
    cbCheckTime->setEnabled(false);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Name:"), edtName);
    top->addRow(QStringLiteral("Table:"), cbTable);
    auto* reference = new QFormLayout;
    reference->addRow(QStringLiteral("Table Reference:"), cbTableReference);
    auto* sides = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(listsWithCaptions(tableColumns), 1);
    auto* right = new QVBoxLayout;
    right->addLayout(reference);
    right->addWidget(listsWithCaptions(referenceColumns), 1);
    sides->addLayout(left);
    sides->addLayout(right);
    auto* rules = new QFormLayout;
    rules->addRow(QStringLiteral("On Delete Action:"), cbDeleteAction);
    rules->addRow(QStringLiteral("On Update Action:"), cbUpdateAction);
    rules->addRow(QStringLiteral("Match Type:"), cbMatchType);
    rules->addRow(cbDeferrable);
    rules->addRow(lblCheckTime, cbCheckTime);
    auto* layout = new QVBoxLayout(properties);
    layout->addLayout(sides, 1);
    layout->addLayout(rules);
    AddPage(properties, QStringLiteral("Properties"));
    AddDescriptionPage();
    AddDDLPage();
    smDescription->setObjectName(QStringLiteral("meDescription"));
    smDDL->setObjectName(QStringLiteral("meDDL"));

    bindCustom(
        tableColumns, [this](TForeignKeyModel& m) { m.columns = tableColumns->selectedNames(); },
        [this](const TForeignKeyModel& m) { tableColumns->setSelected(m.columns); });
    // Each item of the box holds its table's schema and name: a key into another schema shows
    // that table qualified and keeps pointing at it.
    bindCustom(
        cbTableReference,
        [this](TForeignKeyModel& m) {
            const QStringList ref = referenced();
            m.refSchema = ref.value(0);
            m.refTable = ref.value(1);
        },
        [this](const TForeignKeyModel& m) {
            // Without the blocker, a new index would run cbTableReferenceChange, which replaces
            // the referenced columns with the primary key and calls wp_modificou although the user
            // changed nothing.
            const QSignalBlocker blocker(cbTableReference);
            // An empty schema in the model stands for SchemaName. With SchemaName public and a
            // model of sales and orders, an item sales.orders is added if none matches, then
            // selected; with no table in the model the index stays -1 and nothing is chosen.
            const QStringList ref = {m.refSchema.isEmpty() ? SchemaName : m.refSchema, m.refTable};
            int index = cbTableReference->findData(ref);
            if (index < 0 && !m.refTable.isEmpty()) {
                cbTableReference->addItem(ref.at(0) + QLatin1Char('.') + ref.at(1), ref);
                index = cbTableReference->count() - 1;
            }
            cbTableReference->setCurrentIndex(index);
        });
    // SQL matches the columns of a foreign key by position, so the order of both Selected lists
    // matters: a, b against x, y pairs a with x and b with y.
    bindCustom(
        referenceColumns, [this](TForeignKeyModel& m) { m.refColumns = referenceColumns->selectedNames(); },
        [this](const TForeignKeyModel& m) { referenceColumns->setSelected(m.refColumns); });
    bind(cbDeleteAction, &TForeignKeyModel::onDelete);
    bind(cbUpdateAction, &TForeignKeyModel::onUpdate);
    bind(cbMatchType, &TForeignKeyModel::matchType);
    bind(cbDeferrable, &TForeignKeyModel::deferrable);
    bind(cbCheckTime, &TForeignKeyModel::checkTime);

    // Selecting row 0 after each move lets Add be pressed repeatedly without its warning. Remove
    // needs it too, since rebuilding Available leaves that list with no current row.
    for (TListPair* lists : {tableColumns, referenceColumns})
        connect(lists, &TListPair::changed, this, [this, lists] {
            wp_modificou();
            if (lists->available()->count() > 0)
                lists->available()->setCurrentRow(0);
        });
    connect(cbTableReference, &QComboBox::currentIndexChanged, this, &TFforeignKey::cbTableReferenceChange);
    connect(cbDeferrable, &QCheckBox::toggled, this, [this](bool deferrable) {
        lblCheckTime->setEnabled(deferrable);
        cbCheckTime->setEnabled(deferrable);
        // Index 0 is immediate, so a key that is not deferrable does not keep deferred behind the
        // disabled box.
        if (!deferrable)
            cbCheckTime->setCurrentIndex(0);
    });
}

QStringList TFforeignKey::referenced() const
{
    return cbTableReference->currentData().toStringList();
}

void TFforeignKey::FillPickLists()
{
    // The base has to run first, since cbTable's items are copied here. The blocker spans the
    // clear and the inserts, which change the current index and would otherwise reload the
    // referenced columns midway.
    TFtablePartEditor::FillPickLists();
    const QSignalBlocker blocker(cbTableReference);
    cbTableReference->clear();
    for (int k = 0; k < cbTable->count(); ++k)
        cbTableReference->addItem(cbTable->itemText(k), QStringList{SchemaName, cbTable->itemText(k)});
    cbTableReference->setCurrentIndex(cbTableReference->count() > 0 ? 0 : -1);
}

void TFforeignKey::PrepareNew()
{
    TFtablePartEditor::PrepareNew();
    if (cbTableReference->currentIndex() < 0 && cbTableReference->count() > 0) {
        const QSignalBlocker blocker(cbTableReference);
        cbTableReference->setCurrentIndex(0);
    }
    // The first referenced table brings its key as a chosen one does.
    cbTableReferenceChange();
}

// Available becomes the table's columns minus the selected ones, and the full list becomes the
// order Remove uses to put a name back. With columns id, name, dept and dept selected, Available
// shows id, name; removing dept restores all three in that order. An empty table name skips the
// query and empties Available.
void TFforeignKey::showAvailable(TListPair* lists, const QString& schema, const QString& table)
{
    const QStringList all = table.isEmpty() ? QStringList() : EditorTableColumns(Connection(), schema, table);
    const QStringList selected = lists->selectedNames();
    QStringList rest;
    for (const QString& name : all)
        if (!selected.contains(name))
            rest << name;
    lists->setOrder(all);
    lists->setAvailable(rest);
}

void TFforeignKey::cbTableChange()
{
    const QString table = TableName();
    // The number passed to FreeName is one past the count of the table's foreign keys, so with 2
    // present it is 3. The result replaces whatever name edtName held.
    edtName->setText(FreeName(NamePrefixes.FKPrefix + table, TakenPartNames(Connection(), SchemaName, table),
                              CountTableConstraints(Connection(), SchemaName, table, 'f') + 1, QStringLiteral("_")));
    // Cleared before showAvailable: a column selected for the old table, say id, would otherwise
    // be held back from the new table's list.
    tableColumns->setSelected({});
    showAvailable(tableColumns, SchemaName, table);
    wp_modificou();
}

void TFforeignKey::cbTableReferenceChange()
{
    const QStringList ref = referenced();
    referenceColumns->setSelected(ref.size() == 2 ? LoadPrimaryKeyColumns(Connection(), ref.at(0), ref.at(1))
                                                  : QStringList());
    showAvailable(referenceColumns, ref.value(0), ref.value(1));
    wp_modificou();
}

// Rebuilds only the Available lists, leaving the key's name and selected columns as they are and
// not calling wp_modificou, unlike the two change handlers.
void TFforeignKey::ShowTableLists()
{
    showAvailable(tableColumns, SchemaName, TableName());
    const QStringList ref = referenced();
    showAvailable(referenceColumns, ref.value(0), ref.value(1));
}

// Constructed during static initialisation, so the editor is registered without an explicit call;
// the lambda makes a new one each time it runs.
static const TWindowRegistration registration(bkForeignKey, TWindowRole::Editor, [] { return new TFforeignKey; });
