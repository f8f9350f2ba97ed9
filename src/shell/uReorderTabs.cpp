/*
 * Lets the user drag the object-tab kinds into a new order and stores it. Opening fills the list
 * from ObjectTabOrder, dragging changes only the rows, and OK turns the captions, read from top to
 * bottom, back into ObjectTabOrder and saves it. A caption is the only link from a row to its
 * kind, so its text must stay exactly as TabKinds() gives it. Closing without OK leaves the stored
 * order alone.
 */
#include "uReorderTabs.h"

#include "common/uToolWindows.h"
#include "common/FormKit.h"
#include "platform/ui/KindIcon.h"
#include "shell/OptionSettings.h"
#include "shell/uKorvalde.h"
#include "common/uRegistry.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QPointer<TFreorderTabs> FreorderTabs;

namespace {
constexpr int kRowHeight = 23;
}

TFreorderTabs::TFreorderTabs(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FreorderTabs"));
    setWindowTitle(QStringLiteral("Reorder Tabs"));
    resize(211, 477);

    bgTabs = new QListWidget;
    bgTabs->setObjectName(QStringLiteral("bgTabs"));
    bgTabs->setDragDropMode(QAbstractItemView::InternalMove);
    bgTabs->setDefaultDropAction(Qt::MoveAction);
    bgTabs->setSelectionMode(QAbstractItemView::SingleSelection);
    bgTabs->setSpacing(1);
    // Every kind in view at once: the user drags one past the others, which a scrolled list hides.
    bgTabs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bgTabs->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    btnOk = NamedButton("btnOk", QStringLiteral("&OK"));
    btnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bgTabs, 1);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFreorderTabs::Ok);
    // The rows must exist before the sizes below are taken, which count them and measure their
    // width. A row takes its 23 pixels plus the spacing of 1 on both sides, so 10 kinds need 10 *
    // 25 = 250 pixels plus the frame.
    BuildList();
    const int rows = bgTabs->count() * (kRowHeight + 2 * bgTabs->spacing()) + 2 * bgTabs->frameWidth();
    bgTabs->setMinimumHeight(rows);
    bgTabs->setMinimumWidth(bgTabs->sizeHintForColumn(0) + 2 * bgTabs->frameWidth() + 2 * bgTabs->spacing());
    resize(sizeHint().expandedTo(QSize(211, 477)));
}

TFreorderTabs* TFreorderTabs::Open()
{
    auto* dialog = new TFreorderTabs(Fkorvalde);
    FreorderTabs = dialog;
    CentreOnScreen(dialog);
    dialog->show();
    return dialog;
}

void TFreorderTabs::BuildList()
{
    bgTabs->setEnabled(false);
    bgTabs->clear();
    for (int k : TabKindsInOrder(ObjectTabOrder)) {
        const QString caption = QString::fromLatin1(TabKinds().at(k).caption);
        auto* item = new QListWidgetItem(KindIcon(caption), caption);
        // The caption's width plus the icon and 16 pixels of room; the constructor takes the
        // list's minimum width from these hints.
        const int width = bgTabs->fontMetrics().horizontalAdvance(caption) + bgTabs->style()->pixelMetric(QStyle::PM_SmallIconSize) + 16;
        item->setSizeHint(QSize(width, kRowHeight));
        bgTabs->addItem(item);
    }
    bgTabs->setEnabled(true);
}

QStringList TFreorderTabs::captions() const
{
    QStringList list;
    for (int i = 0; i < bgTabs->count(); ++i)
        list << bgTabs->item(i)->text();
    return list;
}

void TFreorderTabs::Ok()
{
    // The order so far goes in with the captions, and the global is replaced before
    // SaveTabOrder(), which takes no argument.
    ObjectTabOrder = TabOrderFromCaptions(captions(), ObjectTabOrder);
    SaveTabOrder();
    close();
}

void TFreorderTabs::FormClose()
{
    TFpadrao::FormClose();
    if (Fkorvalde)
        Fkorvalde->raise();
}

namespace {
// The workspace opens this window by kind, without its header.
const TToolWindowRegistration toolWindowRegistration(TToolWindow::ReorderTabs,
                                        [](PgConnection*, QObject*) { TFreorderTabs::Open(); });
} // namespace
