/*
 * Lays out the check constraint page on top of TFtablePartEditor, which is given the functions
 * that load a check and build its script and DDL. Choosing a table proposes a constraint name and
 * lists the table's columns, and a double-click adds a column to the condition.
 */
#include "uCheck.h"

#include "common/uParametros.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

TFcheck::TFcheck()
    : TFtablePartEditor(bkCheck, {LoadCheck, BuildCheckScript, BuildCheckDDL, CheckCommentOn, {}}, true)
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Table:"), cbTable);

    smCondition = NewMemo(QStringLiteral("smCondition"), false);
    auto* condition = new QGroupBox(QStringLiteral("Condition"));
    (new QVBoxLayout(condition))->addWidget(smCondition);
    lbFields = new QListWidget;
    lbFields->setObjectName(QStringLiteral("lbFields"));
    auto* fields = new QGroupBox(QStringLiteral("Fields"));
    (new QVBoxLayout(fields))->addWidget(lbFields);
    auto* lower = new QHBoxLayout;
    lower->addWidget(condition, 3);
    lower->addWidget(fields, 1);

    auto* layout = new QVBoxLayout(properties);
    layout->addLayout(form);
    layout->addLayout(lower, 1);
    const int page = AddPage(properties, QStringLiteral("Properties"));
    SetPageMemo(page, smCondition);
    AddDescriptionPage();
    AddDDLPage();

    // Ties the memo to the condition field of the model, so the memo must have been created by
    // now.
    bind(smCondition, &TCheckModel::condition);
    connect(lbFields, &QListWidget::itemDoubleClicked, this, &TFcheck::lbFieldsDblClick);
}

void TFcheck::cbTableChange()
{
    wp_modificou();
    const QString table = TableName();
    // The proposal replaces whatever name was in the box. The number passed is one above the count
    // for 'c': with 2 counted, FreeName is given 3, along with the names already taken.
    edtName->setText(FreeName(NamePrefixes.PrefixCheck + table, TakenPartNames(Connection(), SchemaName, table),
                              CountTableConstraints(Connection(), SchemaName, table, 'c') + 1, QStringLiteral("_")));
    ShowTableLists();
}

void TFcheck::ShowTableLists()
{
    lbFields->clear();
    lbFields->addItems(EditorTableColumns(Connection(), SchemaName, TableName()));
}

void TFcheck::lbFieldsDblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // The name is added as it is, without a space: "price > " and a double-click on cost give
    // "price > cost".
    smCondition->setText(smCondition->text() + item->text());
}

// Runs during static initialisation; each call of the lambda makes a new editor.
static const TWindowRegistration registration(bkCheck, TWindowRole::Editor, [] { return new TFcheck; });
