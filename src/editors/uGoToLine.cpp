/*
 * Asks for a line number in a small modeless dialog and leaves the answer in two globals, followed
 * by a signal. Open creates and shows the dialog, btnOkClick checks the text and hands it over,
 * and closing in another way leaves the globals untouched. FgoToLine refers to the dialog opened
 * last.
 */
#include "uGoToLine.h"

#include "common/uParametros.h"

#include "platform/ui/Prompts.h"
#include "common/uCommandDispatch.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

QPointer<TFgoToLine> FgoToLine;

TFgoToLine::TFgoToLine(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FgoToLine"));
    setWindowTitle(QStringLiteral("Go to Line"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* label = new QLabel(QStringLiteral("Line:"), this);
    edtLine = new QLineEdit(QStringLiteral("1"), this);
    edtLine->setObjectName(QStringLiteral("edtLine"));
    edtLine->setAlignment(Qt::AlignRight);
    // Digits only: a typed letter is dropped.
    edtLine->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtLine));
    // Leaving the box is an event of the line edit, not of the dialog, so the dialog has to filter
    // it.
    edtLine->installEventFilter(this);
    label->setBuddy(edtLine);
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtLine);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TFgoToLine::btnOkClick);
    // Wide enough for the window manager to show the caption whole.
    setMinimumWidth(260);
    adjustSize();
}

TFgoToLine::~TFgoToLine()
{
    // With two dialogs open the pointer belongs to the newer one, and closing the older must not
    // clear it.
    if (FgoToLine == this)
        FgoToLine = nullptr;
}

TFgoToLine* TFgoToLine::Open(int line)
{
    auto* dialog = new TFgoToLine;
    FgoToLine = dialog;
    dialog->edtLine->setText(QString::number(line));
    dialog->edtLine->selectAll();
    // Half the dialog's size is taken off the screen's centre: with centre (960, 540) and a dialog
    // of 260 by 90 the corner goes to (831, 496).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    dialog->show();
    dialog->edtLine->setFocus();
    return dialog;
}

// Raises "0" to "1". Text that is no int, such as an empty box, is left for btnOkClick to report.
void TFgoToLine::edtLineExit()
{
    bool ok = false;
    const int n = edtLine->text().toInt(&ok);
    if (ok && n < 1)
        edtLine->setText(QStringLiteral("1"));
}

void TFgoToLine::btnOkClick()
{
    // Enter presses OK without the box losing focus, so the lower limit is applied here as well.
    edtLineExit();
    bool ok = false;
    const int n = edtLine->text().trimmed().toInt(&ok);
    // Digits alone can still fail: an empty box, or a number above 2147483647.
    if (!ok) {
        // Nothing is handed over: the dialog stays open for a number.
        prompts().warning(QStringLiteral("'%1' is not a valid integer value").arg(edtLine->text()), this);
        return;
    }
    // The globals are set before the signal so that a slot can read them. Closing comes last,
    // because it also disposes of the dialog.
    PendingCommand = Cmd::GoToLine;
    GotoLineNumber = n;
    emit lineChosen(n);
    close();
}

bool TFgoToLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtLine && event->type() == QEvent::FocusOut)
        edtLineExit();
    return QDialog::eventFilter(watched, event);
}

void TFgoToLine::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close(); // no line is handed over
        return;
    }
    QDialog::keyPressEvent(event);
}
