/*
 * Hands a typed filter expression to the TSqlTabs object given to Init and lets its answer decide
 * whether the dialog closes. Init has to supply that object and the current text first. OK sends
 * the text to ApplyResultFilter: an empty return accepts the dialog, any other string is shown as
 * the reason and the dialog stays open. Cancel goes through reject and leaves the filter alone.
 */
#include "uFilterDataGrid.h"

#include "uSqlTabs.h"

#include "platform/ui/Prompts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFfilterDataGrid> FfilterDataGrid;

TFfilterDataGrid::TFfilterDataGrid(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FfilterDataGrid"));
    setWindowTitle(QStringLiteral("Filter"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Expression"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(139);
    mExpression = new QPlainTextEdit(GroupBox1);
    mExpression->setObjectName(QStringLiteral("mExpression"));
    mExpression->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mExpression->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mExpression->setLineWrapMode(QPlainTextEdit::NoWrap);
    (new QVBoxLayout(GroupBox1))->addWidget(mExpression);

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    resize(362, 172);

    connect(btnOk, &QPushButton::clicked, this, &TFfilterDataGrid::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFfilterDataGrid::~TFfilterDataGrid()
{
    // Cleared only if it still points here, so destroying an old dialog cannot wipe the pointer to
    // a newer one.
    if (FfilterDataGrid == this)
        FfilterDataGrid = nullptr;
}

void TFfilterDataGrid::Init(TSqlTabs* workspace, const QString& filterText)
{
    m_workspace = workspace;
    mExpression->setPlainText(filterText);
}

void TFfilterDataGrid::btnOkClick()
{
    // A QPointer, so it turns null if the tabs are destroyed while the dialog is open; OK then
    // closes without applying anything.
    if (m_workspace) {
        const QString reason = m_workspace->ApplyResultFilter(mExpression->toPlainText());
        if (!reason.isEmpty()) {
            prompts().warning(QStringLiteral("Invalid filter expression: ") + reason, this);
            mExpression->setFocus();
            // Returning before accept() is what keeps the refused text on screen for correction.
            return;
        }
    }
    accept();
}
