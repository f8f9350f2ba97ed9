/*
 * Asks how often to play something back and writes the answer straight into the caller's
 * TPlaybackChoice. Ask runs the dialog modally, and the count typed is checked by PlaybackCountOf
 * both when the box loses the focus and when OK is pressed. The choice is written in btnOkClick
 * alone, just before accept(), so a refused count or a cancelled dialog leaves it unchanged.
 */
#include "uSeveralPlayback.h"

#include "platform/ui/Prompts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

QPointer<TFseveralPlayback> FseveralPlayback;

namespace {
const QString kRangeMessage = QStringLiteral("Enter a number from 1 to 65535.");
}

int PlaybackCountOf(const QString& text)
{
    bool ok = false;
    // Parsing into 64 bits lets "70000" be read and then refused by the range test, before the
    // cast to int. "007" gives 7; empty text, or digits too many even for 64 bits, clear ok and
    // give 0.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n >= 1 && n <= 65535 ? int(n) : 0;
}

TFseveralPlayback::TFseveralPlayback(TPlaybackChoice& choice, QWidget* parent)
    : TFpadrao(parent), m_choice(choice)
{
    setObjectName(QStringLiteral("FseveralPlayback"));
    setWindowTitle(QStringLiteral("Several Playback"));

    rbSpecifiedNumberTimes = new QRadioButton(QStringLiteral("Specified number of times:"), this);
    rbSpecifiedNumberTimes->setObjectName(QStringLiteral("rbSpecifiedNumberTimes"));
    rbSpecifiedNumberTimes->setChecked(true);
    edtNumberTimes = new QLineEdit(QStringLiteral("1"), this);
    edtNumberTimes->setObjectName(QStringLiteral("edtNumberTimes"));
    // The pattern keeps out everything but digits, yet still lets through an empty box, "0" and
    // "70000"; those are left to PlaybackCountOf.
    edtNumberTimes->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtNumberTimes));
    edtNumberTimes->installEventFilter(this);
    // Both radio buttons have the dialog as parent, which makes them exclusive: checking this one
    // unchecks the other.
    rbByTheEndFile = new QRadioButton(QStringLiteral("By the end of the file"), this);
    rbByTheEndFile->setObjectName(QStringLiteral("rbByTheEndFile"));
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(rbSpecifiedNumberTimes, 0, 0);
    grid->addWidget(edtNumberTimes, 0, 1);
    grid->addWidget(rbByTheEndFile, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(273, 102);

    connect(btnOk, &QPushButton::clicked, this, &TFseveralPlayback::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFseveralPlayback::~TFseveralPlayback()
{
    if (FseveralPlayback == this)
        FseveralPlayback = nullptr;
}

bool TFseveralPlayback::Ask(TPlaybackChoice& choice, QWidget* workspace)
{
    auto* dialog = new TFseveralPlayback(choice, workspace ? workspace->window() : nullptr);
    FseveralPlayback = dialog;
    return dialog->exec() == QDialog::Accepted;
}

bool TFseveralPlayback::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtNumberTimes && event->type() == QEvent::FocusOut)
        edtNumberTimesExit();
    // The event is passed on whatever the check said, so the box still handles its own loss of
    // focus.
    return TFpadrao::eventFilter(watched, event);
}

bool TFseveralPlayback::edtNumberTimesExit()
{
    if (PlaybackCountOf(edtNumberTimes->text()) > 0)
        return true;
    // The text is reset before the prompt opens. If the prompt takes the focus from the box, the
    // filter runs this check again, finds "1" and does not warn a second time.
    edtNumberTimes->setText(QStringLiteral("1"));
    prompts().warning(kRangeMessage, this);
    return false;
}

void TFseveralPlayback::btnOkClick()
{
    // An empty or out-of-range count never becomes the choice.
    const int count = PlaybackCountOf(edtNumberTimes->text());
    // OK can come while the box still has the focus, so the count is checked here too. A bad count
    // matters only if it is the chosen mode.
    if (count == 0 && rbSpecifiedNumberTimes->isChecked()) {
        edtNumberTimesExit();
        return;
    }
    // With "By the end of the file" and an unusable count, the earlier count stays; a valid one is
    // stored even though toEnd is set.
    m_choice.count = count > 0 ? count : m_choice.count;
    m_choice.toEnd = rbByTheEndFile->isChecked();
    accept();
}
