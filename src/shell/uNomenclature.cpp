/*
 * Edits a shared set of name prefixes through a form built from a table. Each entry of
 * ObjectPrefixBindings() gives a control name, a caption and a pointer to a member of
 * NamePrefixes. The constructor turns the entries into inputs, FormShow fills them from
 * NamePrefixes, and Ok copies them back and saves. The trigger box takes no text: it opens a
 * second dialog that changes the same NamePrefixes, so the save here covers both.
 */
#include "uNomenclature.h"

#include "common/FormKit.h"
#include "shell/OptionSettings.h"
#include "shell/uKorvalde.h"
#include "shell/uNomenclatureTrigger.h"
#include "common/uRegistry.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFnomenclature> Fnomenclature;

namespace {

QGroupBox* prefixGroup(const QString& caption, QLineEdit* edit)
{
    auto* group = new QGroupBox(caption);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Prefix:"), edit);
    return group;
}

} // namespace

TFnomenclature::TFnomenclature(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("Fnomenclature"));
    setWindowTitle(QStringLiteral("Nomenclatures"));
    resize(580, 312);

    auto* grid = new QGridLayout;
    int place = 0;
    for (const TPrefixBinding& b : ObjectPrefixBindings()) {
        QLineEdit* edit = NamedEdit(b.control, 10);
        m_edits.insert(QString::fromLatin1(b.control), edit);
        // Cells fill row by row, three to a row: place 4 lands in row 1, column 1. After the loop
        // place is the number of bindings, so the trigger group takes the next cell.
        grid->addWidget(prefixGroup(QString::fromLatin1(b.caption), edit), place / 3, place % 3);
        ++place;
    }
    edtPrefixTrigger = NamedEdit("edtPrefixTrigger", 0, QStringLiteral("<various values>"));
    edtPrefixTrigger->setReadOnly(true);
    edtPrefixTrigger->setCursor(Qt::PointingHandCursor);
    // A line edit has no clicked signal, so clicks and keys are caught in eventFilter.
    edtPrefixTrigger->installEventFilter(this);
    grid->addWidget(prefixGroup(QStringLiteral("Triggers"), edtPrefixTrigger), place / 3, place % 3);

    btnOk = NamedButton("btnOk", QStringLiteral("&OK"));
    btnOk->setDefault(true);
    btnCancel = NamedButton("btnCancel", QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFnomenclature::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    // Has to come after the loop above: FormShow uses the result of each m_edits lookup without a
    // null check.
    FormShow();
}

TFnomenclature* TFnomenclature::Open()
{
    auto* dialog = new TFnomenclature(Fkorvalde);
    Fnomenclature = dialog;
    CentreOnScreen(dialog);
    dialog->show();
    return dialog;
}

void TFnomenclature::FormShow()
{
    for (const TPrefixBinding& b : ObjectPrefixBindings())
        m_edits.value(QString::fromLatin1(b.control))->setText(NamePrefixes.*b.member);
}

void TFnomenclature::Ok()
{
    for (const TPrefixBinding& b : ObjectPrefixBindings())
        NamePrefixes.*b.member = m_edits.value(QString::fromLatin1(b.control))->text();
    // Saving takes no argument and works from NamePrefixes, so the inputs have to be copied there
    // first. The texts go in as typed, empty ones included.
    SaveNamePrefixes();
    close();
}

void TFnomenclature::OpenTriggerPrefixes()
{
    auto* dialog = new TFnomenclatureTrigger(this);
    FnomenclatureTrigger = dialog;
    CentreOnMainWindow(dialog);
    dialog->show();
}

bool TFnomenclature::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPrefixTrigger && event->type() == QEvent::MouseButtonRelease) {
        OpenTriggerPrefixes();
        // Returning true consumes the event, so neither the box nor the dialog handles it further.
        return true;
    }
    // The box shows no prefix of its own to type: the keys that press a button open its
    // dialog, so that it is reached without a mouse (Enter would otherwise press OK).
    if (watched == edtPrefixTrigger && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            OpenTriggerPrefixes();
            return true;
        }
    }
    return TFpadrao::eventFilter(watched, event);
}

void TFnomenclature::FormClose()
{
    TFpadrao::FormClose();
    if (Fkorvalde)
        Fkorvalde->raise();
}
