#include "uPadrao.h"

#include <QCloseEvent>
#include <QKeyEvent>

TFpadrao::TFpadrao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Fpadrao"));
    setWindowTitle(QStringLiteral("Fpadrao"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(550, 314);
}

TFpadrao::~TFpadrao() = default;

void TFpadrao::FormClose() {}

void TFpadrao::runFormCloseOnce()
{
    if (m_closeHandled)
        return;
    m_closeHandled = true;
    FormClose();
}

void TFpadrao::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Keys reach a window only while it has the focus; the check keeps a key delivered
        // to a window that just lost it from closing the wrong dialog.
        if (isActiveWindow())
            close();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFpadrao::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        runFormCloseOnce();
}

void TFpadrao::done(int result)
{
    // QDialog::done() closes the window without a close event reaching closeEvent().
    runFormCloseOnce();
    QDialog::done(result);
}
