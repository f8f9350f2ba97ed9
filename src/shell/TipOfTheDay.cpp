/*
 * Shows one tip at a time in a small dialog that starts at a random tip and then steps through the
 * list in order, wrapping at the end. The current index is the only state behind the text, and
 * both the constructor and the button's slot copy the tip at that index into the label. The dialog
 * deletes itself when closed.
 */
#include "TipOfTheDay.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

const QStringList& TTipOfTheDay::tips()
{
    // Built once and shared by all dialogs. The list must keep at least one entry, since the first
    // tip is drawn from its size and the next one is found modulo that size.
    static const QStringList list = {
        QStringLiteral("Para abrir um objeto da lista, selecione-o e tecle F4 ou dê um duplo clique sobre ele."),
        QStringLiteral("O botão 'Code Control' ativa o controle de código do schema: views, funções, "
                       "funções de trigger e triggers passam a ter check-out, check-in e histórico."),
        QStringLiteral("Com o controle de código ativo, um objeto só pode ser alterado por quem fez o "
                       "check-out dele."),
        QStringLiteral("Os prefixos dos nomes de novos objetos são definidos em Options>Editor>Nomenclatures."),
        QStringLiteral("As cores do editor SQL são definidas em Options>Editor>Color."),
        QStringLiteral("A fonte, a cor de fundo e o limite de linhas do editor são definidos em "
                       "Options>Editor>Editor."),
        QStringLiteral("Use os filtros de cada página para listar apenas os objetos que interessam."),
        QStringLiteral("Cada janela de schema pode ter várias abas de editor: Shift+Ctrl+N abre uma nova."),
        QStringLiteral("Os dados de uma tabela podem ser exportados em Database>Export Table Data e "
                       "importados em Database>Import Table Data."),
    };
    return list;
}

TTipOfTheDay::TTipOfTheDay(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("tipDay"));
    setWindowTitle(QStringLiteral("Tips and Tricks"));
    // The dialog must therefore be created with new, and a plain pointer to it is no longer valid
    // once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* header = new QLabel(QStringLiteral("Did you know"));
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    // font() gave a copy, so the changed font has to be set back.
    header->setFont(bold);

    // This label and the widgets below are created without a parent; adding them to the dialog's
    // layout makes the dialog their owner.
    lblTip = new QLabel;
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    // Leaves room for a wrapped tip of several lines, so that a short first tip does not make the
    // dialog too small for the next.
    lblTip->setMinimumSize(360, 90);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cbShowTips = new QCheckBox(QStringLiteral("&Show Tips on Startup"));
    cbShowTips->setObjectName(QStringLiteral("cbShowTips"));
    btnNextTip = new QPushButton(QStringLiteral("&Next Tip"));
    btnNextTip->setObjectName(QStringLiteral("btnNextTip"));
    btnClose = new QPushButton(QStringLiteral("&Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter closes the dialog unless another button has the focus.
    btnClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbShowTips);
    buttons->addStretch();
    buttons->addWidget(btnNextTip);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    // The stretch of 1 gives the tip any extra height when the dialog is enlarged.
    layout->addWidget(lblTip, 1);
    layout->addLayout(buttons);

    connect(btnNextTip, &QPushButton::clicked, this, &TTipOfTheDay::nextTip);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // bounded(n) gives 0 to n - 1, so with nine tips the index is 0 to 8 and always fits the list.
    m_current = int(QRandomGenerator::global()->bounded(tips().size()));
    lblTip->setText(tips().at(m_current));
}

void TTipOfTheDay::nextTip()
{
    // After the last tip the first one follows: with nine tips, index 8 goes to 9 % 9 = 0.
    // Starting anywhere, every tip is seen once before one repeats.
    m_current = (m_current + 1) % tips().size();
    lblTip->setText(tips().at(m_current));
}
