/*
 * Edits one rewrite rule through controls bound to a TRuleModel, and proposes a name for a new one
 * from its table. The pick list of tables and views has to be filled before PrepareNew, which
 * takes its table from the box when the target names none. Changes of the table box lead to
 * SetDefaultName, so code that fills or sets the box itself blocks its signals.
 */
#include "uRule.h"

#include "common/uParametros.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

TEditorModelDef<TRuleModel> RuleModelDef()
{
    // A rule's name is unique only within its table, so the lookup takes schema, table and name.
    // The last slot stays empty because PrepareNew builds the new model itself.
    return {[](PgConnection& connection, const TEditorTarget& target) {
                return LoadRule(connection, target.schema, target.table, target.name);
            },
            BuildRuleScript, BuildRuleDDL, RuleCommentOn, {}};
}

TFrule::TFrule() : TFobjectEditorOf(bkRule, RuleModelDef())
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName = new QLineEdit(properties);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    cbTable = new QComboBox(properties);
    cbTable->setObjectName(QStringLiteral("cbTable"));
    cbEvent = new QComboBox(properties);
    cbEvent->setObjectName(QStringLiteral("cbEvent"));
    cbEvent->addItems({QStringLiteral("select"), QStringLiteral("update"), QStringLiteral("insert"),
                       QStringLiteral("delete")});
    edtCondition = new QLineEdit(properties);
    edtCondition->setObjectName(QStringLiteral("edtCondition"));
    cbxInstead = new QCheckBox(QStringLiteral("Instead"), properties);
    cbxInstead->setObjectName(QStringLiteral("cbxInstead"));
    smAction = NewMemo(QStringLiteral("smAction"), false);
    auto* action = new QGroupBox(QStringLiteral("Action"), properties);
    action->setObjectName(QStringLiteral("gbAction"));
    auto* actionLayout = new QVBoxLayout(action);
    actionLayout->addWidget(smAction);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("For Table/View:"), cbTable);
    form->addRow(QStringLiteral("On Event:"), cbEvent);
    form->addRow(QStringLiteral("Condition:"), edtCondition);
    form->addRow(QString(), cbxInstead);
    auto* layout = new QVBoxLayout(properties);
    layout->addLayout(form);
    layout->addWidget(action, 1);
    SetPageMemo(AddPage(properties, QStringLiteral("Properties")), smAction);
    AddDescriptionPage();
    AddDDLPage();

    bind(edtName, &TRuleModel::name);
    bind(cbTable, &TRuleModel::table);
    bind(cbEvent, &TRuleModel::event);
    bind(edtCondition, &TRuleModel::condition);
    bind(cbxInstead, &TRuleModel::instead);
    bind(smAction, &TRuleModel::action);
    connect(cbTable, &QComboBox::currentIndexChanged, this, [this] { SetDefaultName(); });
}

void TFrule::LoadTablesAndViews()
{
    // Clearing and refilling would emit currentIndexChanged, and with it a name query for a table
    // nobody chose.
    const QSignalBlocker blocker(cbTable);
    cbTable->clear();
    const QIcon images[] = {QApplication::style()->standardIcon(QStyle::SP_FileIcon),
                            QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView)};
    for (const auto& [name, image] : LoadRuleRelations(Connection(), SchemaName)) {
        // An image of 1 takes the second icon, other values the first; the number itself is kept
        // as the item's data.
        cbTable->addItem(images[image == 1 ? 1 : 0], name, image);
    }
    cbTable->setCurrentIndex(cbTable->count() > 0 ? 0 : -1);
}

// Replaces the text of the name box, so it stops for an existing rule, whose name must stay, and
// where there is no connection or table to derive a name from.
void TFrule::SetDefaultName()
{
    if (Mode != EditorModeNew || !HasConnection() || cbTable->currentText().isEmpty())
        return;
    edtName->setText(DefaultRuleName(Connection(), NamePrefixes.RulePrefix, SchemaName, cbTable->currentText()));
}

void TFrule::LoadObject()
{
    TFobjectEditorOf::LoadObject();
    // The table is part of what identifies the rule, so it is fixed once the rule exists.
    cbTable->setEnabled(false);
}

// Takes the place of the base's preparation. A table given by the target wins over the one in the
// box, and one the list lacks is added so that it can be shown.
void TFrule::PrepareNew()
{
    TRuleModel m;
    m.schema = SchemaName;
    m.table = Target.table.isEmpty() ? cbTable->currentText() : Target.table;
    if (!m.table.isEmpty() && cbTable->findText(m.table) < 0)
        cbTable->addItem(m.table);
    if (!m.table.isEmpty())
        m.name = DefaultRuleName(Connection(), NamePrefixes.RulePrefix, SchemaName, m.table);
    // Loaded gets the schema and table but not the proposed name, which is not stored anywhere
    // yet.
    Loaded = TRuleModel{};
    Loaded.schema = m.schema;
    Loaded.table = m.table;
    {
        // The name is already worked out; without the blocker, showing the table would ask for it
        // a second time.
        const QSignalBlocker blocker(cbTable);
        ShowModel(m);
    }
    // A rule written from its table's or view's own editor stays on it.
    cbTable->setEnabled(Target.table.isEmpty());
    edtName->setFocus();
}

static const TWindowRegistration registration(bkRule, TWindowRole::Editor, [] { return new TFrule; });
