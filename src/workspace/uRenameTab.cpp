/*
 * Asks for a new tab caption and hands it back through shared globals rather than a return value.
 * Open loads NewTabCaption into the box and returns while the dialog is still on screen. OK then
 * writes the new caption and a pending command, emits captionChosen and closes, while Cancel and
 * Esc close without touching either global.
 */
#include "uRenameTab.h"

#include "common/uParametros.h"

#include "platform/ui/Prompts.h"
#include "common/uCommandDispatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

QPointer<TFrenameTab> FrenameTab;

TFrenameTab::TFrenameTab(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrenameTab"));
    setWindowTitle(QStringLiteral("Rename Tab"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* label = new QLabel(QStringLiteral("New name:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // The limit also applies to setText, so a longer NewTabCaption is already cut to 32 characters
    // when Open loads it.
    edtName->setMaxLength(32);
    label->setBuddy(edtName);
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(265, 65);

    connect(btnOk, &QPushButton::clicked, this, &TFrenameTab::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
}

TFrenameTab::~TFrenameTab()
{
    // A later Open may have pointed FrenameTab at a newer dialog, so an older one clears the
    // global only if it still holds this one.
    if (FrenameTab == this)
        FrenameTab = nullptr;
}

TFrenameTab* TFrenameTab::Open(QWidget* mainWindow)
{
    auto* dialog = new TFrenameTab;
    FrenameTab = dialog;
    dialog->edtName->setText(NewTabCaption);
    dialog->edtName->selectAll();
    QRect area;
    if (mainWindow)
        area = mainWindow->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // The dialog's centre is taken from the window's: at 265 by 65 it is (132, 32), so a main
    // window centred on (499, 399) puts the corner at (367, 367).
    dialog->move(area.center() - dialog->rect().center());
    dialog->show();
    dialog->edtName->setFocus();
    return dialog;
}

void TFrenameTab::btnOkClick()
{
    // Trimming serves the test alone: a caption of blanks is refused, but " a " is stored with its
    // blanks.
    if (edtName->text().trimmed().isEmpty()) {
        prompts().warning(QStringLiteral("Enter a name!"), this);
        return;
    }
    NewTabCaption = edtName->text();
    PendingCommand = Cmd::ApplyTabCaption;
    emit captionChosen(NewTabCaption);
    close();
}

void TFrenameTab::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
