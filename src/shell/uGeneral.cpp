/*
 * Edits two flags of the shared GeneralOptions through check boxes. The constructor copies the
 * flags into the boxes, Ok copies them back, saves them and tells the user to restart, and Cancel
 * closes without touching them.
 */
#include "uGeneral.h"

#include "platform/ui/Prompts.h"
#include "common/FormKit.h"
#include "shell/uKorvalde.h"
#include "common/uParametros.h"
#include "common/uRegistry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFgeneral> Fgeneral;

TFgeneral::TFgeneral(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("Fgeneral"));
    setWindowTitle(QStringLiteral("General"));
    resize(514, 310);

    cbxSearchPath = NamedCheckBox("cbxSearchPath", QStringLiteral("Change Search Path to change schema"));
    cbxAutoCommit = NamedCheckBox("cbxAutoCommit", QStringLiteral("Auto Commit"));
    btnOk = NamedButton("btnOk", QStringLiteral("&OK"));
    btnOk->setDefault(true);
    btnCancel = NamedButton("btnCancel", QStringLiteral("&Cancel"));
    auto* options = new QGroupBox(QStringLiteral("Options"));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(cbxSearchPath);
    optionsLayout->addWidget(cbxAutoCommit);
    optionsLayout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options, 1);
    layout->addLayout(buttons);

    cbxSearchPath->setChecked(GeneralOptions.search_path);
    cbxAutoCommit->setChecked(GeneralOptions.auto_commit);
    connect(btnOk, &QPushButton::clicked, this, &TFgeneral::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

TFgeneral* TFgeneral::Open()
{
    // A new dialog is built on each call, and Fgeneral follows the newest; as a QPointer it turns
    // null when that dialog is destroyed.
    auto* dialog = new TFgeneral(Fkorvalde);
    Fgeneral = dialog;
    CentreOnScreen(dialog);
    dialog->show();
    return dialog;
}

void TFgeneral::Ok()
{
    // SaveGeneralOptions takes no arguments, so the shared flags must be set before it is called.
    GeneralOptions.search_path = cbxSearchPath->isChecked();
    GeneralOptions.auto_commit = cbxAutoCommit->isChecked();
    SaveGeneralOptions();
    prompts().information(QStringLiteral("That some of the changes take effect, you must restart the application!"), this);
    close();
}

void TFgeneral::FormClose()
{
    TFpadrao::FormClose();
    // Fkorvalde is null once the main window is destroyed, and this dialog may be closing as part
    // of that.
    if (Fkorvalde)
        Fkorvalde->raise();
}
