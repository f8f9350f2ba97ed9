/*
 * Edits the trigger members of NamePrefixes in two columns, built from TriggerPrefixBindings() in
 * the same way as the name-prefix dialog builds its grid. The constructor creates and fills the
 * inputs; Ok copies them back and closes, while Cancel closes and leaves NamePrefixes as it was.
 */
#include "uNomenclatureTrigger.h"

#include "common/FormKit.h"
#include "shell/OptionSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFnomenclatureTrigger> FnomenclatureTrigger;

TFnomenclatureTrigger::TFnomenclatureTrigger(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FnomenclatureTrigger"));
    setWindowTitle(QStringLiteral("Nomenclatures for Triggers"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    resize(543, 253);

    auto* after = new QGroupBox(QStringLiteral("After Prefix"));
    auto* afterForm = new QFormLayout(after);
    auto* before = new QGroupBox(QStringLiteral("Before Prefix"));
    auto* beforeForm = new QFormLayout(before);
    for (const TPrefixBinding& b : TriggerPrefixBindings()) {
        QLineEdit* edit = NamedEdit(b.control);
        m_edits.insert(QString::fromLatin1(b.control), edit);
        // The control name alone picks the column: a name starting with "edtAfter" goes under
        // After Prefix, any other under Before Prefix. A new binding has to follow that naming to
        // land on the right side.
        const bool isAfter = QByteArray(b.control).startsWith("edtAfter");
        (isAfter ? afterForm : beforeForm)->addRow(QString::fromLatin1(b.caption), edit);
    }
    btnOk = NamedButton("btnOk", QStringLiteral("&OK"));
    btnOk->setDefault(true);
    btnCancel = NamedButton("btnCancel", QStringLiteral("&Cancel"));
    auto* groups = new QHBoxLayout;
    groups->addWidget(after);
    groups->addWidget(before);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFnomenclatureTrigger::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    FormShow();
}

void TFnomenclatureTrigger::FormShow()
{
    for (const TPrefixBinding& b : TriggerPrefixBindings())
        m_edits.value(QString::fromLatin1(b.control))->setText(NamePrefixes.*b.member);
}

void TFnomenclatureTrigger::Ok()
{
    // Changes memory only; nothing is saved here. The name-prefix dialog does not copy these
    // members in its own Ok, so it cannot overwrite them with older text.
    for (const TPrefixBinding& b : TriggerPrefixBindings())
        NamePrefixes.*b.member = m_edits.value(QString::fromLatin1(b.control))->text();
    close();
}
