#pragma once

// The small "Execute Statement" window shown while a statement runs. It is application-modal,
// so nothing else can start meanwhile, and its Cancel asks the server to stop the statement.
//
// InstallExecuteStatementWindow() makes every PgConnection show it when a statement has been
// running for a moment (PgConnection::setWaitObserver).

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class PgConnection;
class QLabel;
class QPushButton;
class QTimer;

class TFexecuteStatement : public QWidget
{
    Q_OBJECT
public:
    explicit TFexecuteStatement(PgConnection* connection, QWidget* parent = nullptr);
    ~TFexecuteStatement() override;

    QLabel* lblTempo = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* tmTimer = nullptr;

    QDateTime startTime() const { return m_start; }
    bool cancelRequested() const { return m_cancelRequested; }

    void Cancel();
    // Closes the window once its statement has returned.
    void finish();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showElapsed();

    PgConnection* m_connection;
    QDateTime m_start;
    bool m_cancelRequested = false;
    bool m_finished = false;
};

// The window of the statement running now, nullptr when none.
extern QPointer<TFexecuteStatement> FexecuteStatement;

void InstallExecuteStatementWindow();
void RemoveExecuteStatementWindow();
