/*
 * Lets the user pick ascending or descending order for one result column and passes the request to
 * the workspace, which does the sorting. Init must come before either button is used, as it
 * supplies the field, column and workspace that ApplySort reads. Both buttons end in ApplySort,
 * which also accepts the dialog; removing the order is the same call with an empty field name.
 */
#include "uSortField.h"

#include "uSqlTabs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QPointer<TFsortField> FsortField;

TFsortField::TFsortField(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FsortField"));
    setWindowTitle(QStringLiteral("Sort Fields"));
    // CustomizeWindowHint switches off the default title bar hints, so the window gets just the
    // ones listed, without minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Field:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblField = new QLabel(this);
    lblField->setObjectName(QStringLiteral("lblField"));
    QFont bold = lblField->font();
    bold.setBold(true);
    lblField->setFont(bold);

    rgSort = new QGroupBox(QStringLiteral("Order By"), this);
    rgSort->setObjectName(QStringLiteral("rgSort"));
    // The group box as parent makes the two buttons exclusive, so ApplySort need only look at
    // rbDesc.
    rbAsc = new QRadioButton(QStringLiteral("Asc"), rgSort);
    rbAsc->setObjectName(QStringLiteral("rbAsc"));
    rbDesc = new QRadioButton(QStringLiteral("Desc"), rgSort);
    rbDesc->setObjectName(QStringLiteral("rbDesc"));
    rbAsc->setChecked(true);
    auto* order = new QHBoxLayout(rgSort);
    order->addWidget(rbAsc);
    order->addWidget(rbDesc);

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnRemoveFilter = new QPushButton(QStringLiteral("&Remove Filter"), this);
    btnRemoveFilter->setObjectName(QStringLiteral("btnRemoveFilter"));

    auto* field = new QHBoxLayout;
    field->addWidget(Label1);
    field->addWidget(lblField, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnRemoveFilter);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(field);
    left->addWidget(rgSort);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(287, 101);

    connect(btnOk, &QPushButton::clicked, this, &TFsortField::btnOkClick);
    connect(btnRemoveFilter, &QPushButton::clicked, this, &TFsortField::btnRemoveFilterClick);
}

TFsortField::~TFsortField()
{
    // Only the dialog the global still points to may clear it; a newer one keeps its entry.
    if (FsortField == this)
        FsortField = nullptr;
}

void TFsortField::Init(const QString& fieldName, TSqlTabs* workspace, int column)
{
    m_fieldName = fieldName;
    m_column = column;
    // Held in a QPointer, this turns null if the workspace is destroyed while the dialog is open.
    m_workspace = workspace;
    lblField->setText(fieldName);
}

void TFsortField::ApplySort()
{
    const QString order = rbDesc->isChecked() ? QStringLiteral("stDescending") : QStringLiteral("stAscending");
    // Without a workspace nothing is sorted, but the dialog still closes as accepted.
    if (m_workspace)
        m_workspace->SortResultGrid(m_fieldName, order, m_column);
    accept();
}

void TFsortField::btnOkClick()
{
    ApplySort();
}

void TFsortField::btnRemoveFilterClick()
{
    rbAsc->setChecked(true);
    // The empty name is what tells SortResultGrid to drop the order. It goes with "stAscending"
    // and the unchanged m_column, while lblField keeps showing the old name.
    m_fieldName.clear();
    ApplySort();
}
