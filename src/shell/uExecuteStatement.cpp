/*
 * Shows a window with a running clock while a statement is waited for. PgConnection calls the
 * observer at the bottom: waitStarted opens the window, waitCancelled reports whether Cancel was
 * pressed, and waitFinished closes it. FexecuteStatement is the link between these calls and is
 * null outside a wait. The window frees itself on closing, and finish() is what allows it to
 * close.
 */
#include "uExecuteStatement.h"

#include "platform/pg/PgConnection.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TFexecuteStatement> FexecuteStatement;

TFexecuteStatement::TFexecuteStatement(PgConnection* connection, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_connection(connection), m_start(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("FexecuteStatement"));
    setWindowTitle(QStringLiteral("Execute Statement"));
    setWindowModality(Qt::ApplicationModal);
    // The observer creates the window with new and never deletes it; closing is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(337, 103);

    auto* caption = new QLabel(QStringLiteral("Executing Statement"));
    caption->setAlignment(Qt::AlignCenter);
    lblTempo = new QLabel(QStringLiteral("00:00:00"));
    lblTempo->setObjectName(QStringLiteral("lblTempo"));
    lblTempo->setAlignment(Qt::AlignCenter);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(lblTempo);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    tmTimer->setInterval(1000);
    connect(tmTimer, &QTimer::timeout, this, &TFexecuteStatement::showElapsed);
    tmTimer->start();

    connect(btnCancel, &QPushButton::clicked, this, &TFexecuteStatement::Cancel);

    // The fixed size is set by now, so rect() is final. On a free area of 1920 by 1040 at the
    // origin, (959, 519) less (168, 51) puts the corner at (791, 468).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFexecuteStatement::~TFexecuteStatement()
{
    // Cleared only if it still points here, so that a late deletion cannot wipe the pointer to a
    // newer window.
    if (FexecuteStatement == this)
        FexecuteStatement = nullptr;
}

// Counts from the start time and not by ticks, so a late tick loses nothing. 3725 seconds give
// 01:02:05; the hours are not wrapped and take a third digit from 100 on.
void TFexecuteStatement::showElapsed()
{
    const qint64 seconds = m_start.secsTo(QDateTime::currentDateTime());
    lblTempo->setText(QStringLiteral("%1:%2:%3")
                          .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                          .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                          .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

// Asks the server once, however often it is called. The flag is set before the request so that
// waitCancelled() already answers true while it is made. The window stays open until the statement
// has returned.
void TFexecuteStatement::Cancel()
{
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    btnCancel->setEnabled(false);
    // The statement's own call returns with the server's "canceling statement" error, and the
    // connection puts the transaction back as it was before the statement.
    if (m_connection)
        m_connection->cancel();
}

void TFexecuteStatement::finish()
{
    m_finished = true;
    tmTimer->stop();
    close();
}

void TFexecuteStatement::closeEvent(QCloseEvent* event)
{
    // Only the end of the statement closes the window; the user has Cancel.
    if (!m_finished) {
        event->ignore();
        return;
    }
    if (FexecuteStatement == this)
        FexecuteStatement = nullptr;
    event->accept();
}

// Escape is taken here and does nothing: it neither closes the window nor cancels the statement.
void TFexecuteStatement::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

class ExecuteStatementObserver : public PgWaitObserver
{
public:
    void waitStarted(PgConnection& connection, const QString&) override
    {
        auto* window = new TFexecuteStatement(&connection);
        FexecuteStatement = window;
        window->show();
        window->raise();
    }

    void waitFinished(PgConnection&) override
    {
        if (TFexecuteStatement* window = FexecuteStatement) {
            // Cleared before finish(), so that the global no longer leads to a window that is
            // closing.
            FexecuteStatement = nullptr;
            window->finish();
        }
    }

    bool waitCancelled() const override
    {
        return FexecuteStatement && FexecuteStatement->cancelRequested();
    }
};

// Lives as long as the program, so the pointer given to PgConnection stays valid until it is
// removed.
ExecuteStatementObserver g_observer;

} // namespace

void InstallExecuteStatementWindow()
{
    PgConnection::setWaitObserver(&g_observer);
}

void RemoveExecuteStatementWindow()
{
    // An observer that someone else has set in the meantime is left in place.
    if (PgConnection::waitObserver() == &g_observer)
        PgConnection::setWaitObserver(nullptr);
}
