/*
 * Shows which connection is meant, takes its password and hands it to the connect dialog, which
 * does the connecting. Init fills the three labels and is to be called before the prompt is shown.
 * Ok then writes the password into the connect dialog's own field, closes the prompt and calls
 * Connect() there.
 */
#include "uEnterPassword.h"

#include "platform/ui/Prompts.h"
#include "shell/uNewConnection.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFenterPassword::TFenterPassword(TFnewConnection* connectDialog)
    : TFpadrao(connectDialog), m_connectDialog(connectDialog)
{
    setObjectName(QStringLiteral("FenterPassword"));
    setWindowTitle(QStringLiteral("Enter Password"));
    resize(288, 140);

    lblDatabase = new QLabel;
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    lblUsername = new QLabel;
    lblUsername->setObjectName(QStringLiteral("lblUsername"));
    lblSchema = new QLabel;
    lblSchema->setObjectName(QStringLiteral("lblSchema"));
    edtPassword = new QLineEdit;
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setMaxLength(128);
    edtPassword->setEchoMode(QLineEdit::Password);

    btnOk = new QPushButton(QStringLiteral("&OK"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Database:"), lblDatabase);
    form->addRow(QStringLiteral("Username:"), lblUsername);
    form->addRow(QStringLiteral("Schema:"), lblSchema);
    form->addRow(QStringLiteral("Password:"), edtPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFenterPassword::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

void TFenterPassword::Init(const QString& database, const QString& username, const QString& schema)
{
    lblDatabase->setText(database);
    lblUsername->setText(username);
    lblSchema->setText(schema);
}

// An empty password, or one of blanks only, is refused and the prompt stays open. Trimming serves
// this test alone: " abc " is passed on with both its blanks.
void TFenterPassword::Ok()
{
    if (edtPassword->text().trimmed().isEmpty()) {
        prompts().information(QStringLiteral("Enter the Password!"), this);
        return;
    }
    // A connect dialog closed meanwhile takes its prompt with it; the guard covers the rest.
    if (TFnewConnection* dialog = m_connectDialog) {
        // The field is filled before Connect() is called. The local pointer is used from here on,
        // so nothing of the prompt is touched after close().
        dialog->edtPassword->setText(edtPassword->text());
        close();
        dialog->Connect();
        return;
    }
    close();
}
