#pragma once

// The error report: what went wrong and on which machine, which the user may send to the
// maker's web service, leave behind, or end the program with.

#include "shell/WebService.h"
#include "common/uPadrao.h"

#include <QApplication>
#include <exception>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFerrorFound : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFerrorFound(QWidget* parent = nullptr);

    QLineEdit* edtEmail = nullptr;
    QPlainTextEdit* mDescription = nullptr;
    QPushButton *btnSend = nullptr, *btnClose = nullptr, *btnCancel = nullptr;

    void Init(const QString& ownerName, const QString& senderName, bool is64Bit, qint64 memory, int processorCount,
              const QString& uptime, const QString& address, const QString& company, const QString& computer,
              const QString& userAgain, const QString& workgroup, const QString& programFolder,
              const QString& system, const QString& processor, const QString& user, const QString& exceptionText);
    void Init(const TErrorFacts& facts);
    const TErrorFacts& facts() const { return m_facts; }

    // "C&lose" was pressed: the program is to end.
    bool haltRequested() const { return m_halt; }

    void btnSendClick();

private:
    TErrorFacts m_facts;
    bool m_halt = false;
};

// The application's handler of exceptions that no code caught: Qt has no exception event, so
// QApplication::notify is where they are seen.
class TKorvaldeApplication : public QApplication
{
    Q_OBJECT
public:
    TKorvaldeApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the error report for an exception raised while receiver handled an event; a halt
// request then takes File > Exit's road. Set by the main window (AppEventException).
extern std::function<void(QObject* receiver, const QString& text)> AppExceptionHandler;
// Reports one exception: a server's refusal as a warning with its message, anything else
// through AppExceptionHandler (or a warning when none is set).
void ReportUnexpectedException(QObject* receiver, std::exception_ptr error);
