/*
 * Turns an exception that escaped an event handler into either a plain warning or an error report.
 * TKorvaldeApplication::notify catches it and passes it to ReportUnexpectedException, which sorts
 * server errors from the rest and gives the rest to AppExceptionHandler. The report dialog is
 * filled by Init, which masks passwords before anything is shown or kept. Sending, closing and
 * cancelling all end in close(); whoever opened the dialog reads haltRequested() afterwards to
 * learn whether the program is to end.
 */
#include "uErrorFound.h"

#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "sql/uFuncoes.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void(QObject*, const QString&)> AppExceptionHandler;

TFerrorFound::TFerrorFound(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FerrorFound"));
    setWindowTitle(QStringLiteral("Error found"));
    // CustomizeWindowHint drops the default title-bar buttons, leaving just those named here.
    // Closing from the title bar leaves m_halt false, as Cancel does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    resize(573, 392);
    auto* layout = new QVBoxLayout(this);
    auto* ask = new QLabel(QStringLiteral("An unexpected error happened. Please add what you were doing and send the "
                                          "error to the maker, so that it can be fixed."),
                           this);
    ask->setWordWrap(true);
    layout->addWidget(ask);
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(new QLabel(QStringLiteral("E-mail (Optional):"), this));
    edtEmail = new QLineEdit(this);
    edtEmail->setObjectName(QStringLiteral("edtEmail"));
    edtEmail->setMaxLength(60);
    mailRow->addWidget(edtEmail);
    layout->addLayout(mailRow);
    auto* group = new QGroupBox(QStringLiteral("Description"), this);
    auto* groupLayout = new QVBoxLayout(group);
    mDescription = new QPlainTextEdit(group);
    mDescription->setObjectName(QStringLiteral("mDescription"));
    mDescription->setReadOnly(true);
    mDescription->setLineWrapMode(QPlainTextEdit::NoWrap);
    mDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->addWidget(mDescription);
    layout->addWidget(group, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSend = new QPushButton(QStringLiteral("&Send"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnClose = new QPushButton(QStringLiteral("C&lose"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSend);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSend, &QPushButton::clicked, this, &TFerrorFound::btnSendClick);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // Set before close(), so that the answer is in place when the dialog's opener goes on.
        m_halt = true;
        close();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

// Packs the separate values into a TErrorFacts and leaves the rest to the other Init, so both ways
// in give the same description.
void TFerrorFound::Init(const QString& ownerName, const QString& senderName, bool is64Bit, qint64 memory,
                        int processorCount, const QString& uptime, const QString& address, const QString& company,
                        const QString& computer, const QString& userAgain, const QString& workgroup,
                        const QString& programFolder, const QString& system, const QString& processor,
                        const QString& user, const QString& exceptionText)
{
    TErrorFacts f;
    f.ownerName = ownerName;
    f.senderName = senderName;
    f.is64Bit = is64Bit;
    f.memory = memory;
    f.processorCount = processorCount;
    f.uptime = uptime;
    f.address = address;
    f.company = company;
    f.computer = computer;
    f.userAgain = userAgain;
    f.workgroup = workgroup;
    f.programFolder = programFolder;
    f.system = system;
    f.processor = processor;
    f.user = user;
    f.exceptionText = MaskPasswords(exceptionText);
    Init(f);
}

// The text is masked in m_facts before the description is made from it, so the description and the
// facts used for the report's address both carry the masked text.
void TFerrorFound::Init(const TErrorFacts& facts)
{
    m_facts = facts;
    m_facts.exceptionText = MaskPasswords(facts.exceptionText);
    // The description ends after 1000 characters: of a text of 1200 the last 200 are neither shown
    // nor sent, since the report's body is taken from this box.
    mDescription->setPlainText(ErrorDescriptionLines(m_facts).join(QLatin1Char('\n')).left(1000));
}

// Sends the report and waits for the answer in a local event loop, so the window keeps painting.
// The dialog closes whether or not the sending worked.
void TFerrorFound::btnSendClick()
{
    const QString base = GetWebServiceUrl();
    QString failure;
    if (base.isEmpty()) {
        failure = QStringLiteral("no address of the web service is set (KORVALDE_SERVICE_URL)");
    } else {
        // The local loop still delivers clicks, and a second press would start another send inside
        // this one.
        btnSend->setEnabled(false);
        QEventLoop wait;
        bool finished = false;
        // The callback writes to local variables by reference, so this method must not return
        // before it has run.
        PostToWebService(ErrorReportUrl(base, m_facts, edtEmail->text()),
                         ErrorReportBody(mDescription->toPlainText().split(QLatin1Char('\n'))), WebServiceTimeoutMs,
                         &wait, [&](bool ok, const QByteArray&, const QString& reason) {
                             if (!ok)
                                 failure = reason;
                             finished = true;
                             wait.quit();
                         });
        // If the callback has already run inside PostToWebService, its quit() came before the loop
        // started and had no effect; exec() would then wait for an answer that has already been
        // given.
        if (!finished)
            wait.exec();
    }
    // Said once, here: a failed send never opens another report.
    if (!failure.isEmpty())
        prompts().warning(QStringLiteral("The error report could not be sent: ") + failure, this);
    close();
}

TKorvaldeApplication::TKorvaldeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// An exception must not pass through Qt's event loop, so it ends here and the event counts as not
// handled.
bool TKorvaldeApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportUnexpectedException(receiver, std::current_exception());
    }
    return false;
}

void ReportUnexpectedException(QObject* receiver, std::exception_ptr error)
{
    QString text;
    // Throwing the stored exception again lets the handlers below sort it by type. They are tried
    // in order, so PgError has to stay ahead of the general ones for a server's message to be
    // shown as a warning and not as a report.
    try {
        std::rethrow_exception(error);
    } catch (const PgError& e) {
        // The server refused (no such table, no privilege): its message is the answer.
        prompts().warning(e.text());
        return;
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown exception");
    }
    // The handler gets the text unmasked, and TFerrorFound::Init masks what it is given. The
    // warning below does not pass through Init and masks the text itself.
    if (AppExceptionHandler)
        AppExceptionHandler(receiver, text);
    else
        prompts().warning(MaskPasswords(text));
}
