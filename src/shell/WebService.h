#pragma once

// The maker's web service: the error report and the new-version query. Requests are sent
// without blocking the GUI and give up after a timeout; with no service address set
// (GetWebServiceUrl) nothing is sent at all.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

// The facts an error report carries, in the order the dialog's Init takes them.
struct TErrorFacts
{
    QString ownerName, senderName;
    bool is64Bit = false;
    qint64 memory = 0;          // total physical memory, megabytes
    int processorCount = 0;
    QString uptime, address, company, computer, userAgain, workgroup, programFolder, system,
        processor, user, exceptionText;
};

// The facts of this machine for an exception raised by sender's object (either may be null).
TErrorFacts GatherErrorFacts(const QObject* sender, const QString& exceptionText);
// An exception's text as the report may carry it: password literals and password settings
// masked as the SQL trace masks them.
QString MaskPasswords(const QString& text);
// The twelve lines of the report's description.
QStringList ErrorDescriptionLines(const TErrorFacts& facts);
// base + "/erros_remoto.php?" + the pairs, each value folded (where designed), stripped of
// blanks and apostrophes, and encoded on its own.
QUrl ErrorReportUrl(const QString& base, const TErrorFacts& facts, const QString& email);
// The description lines as the POST body (a form of lines).
QByteArray ErrorReportBody(const QStringList& lines);

QUrl NewVersionUrl(const QString& base, int version);
// "S" or "N": the text between <nova_versao> and </nova_versao>, trimmed; anything else "N".
QString NewVersionAnswer(const QByteArray& reply);
// The download page of the maker's web site.
QUrl DownloadPageUrl(const QString& base);

// Opens a page of the maker's web site in the desktop's browser; when no program here opens it,
// says so with the address, so that the user can open it by hand.
void OpenWebPage(const QUrl& url, QWidget* parent);

// Posts body to url; done gets the reply, or ok false with the reason (no answer within
// timeoutMs, refused, an HTTP error). done runs from the event loop, never before post returns.
void PostToWebService(const QUrl& url, const QByteArray& body, int timeoutMs,
                      QObject* context, std::function<void(bool ok, const QByteArray& reply, const QString& reason)> done);

// The version the new-version query sends.
constexpr int KorvaldeVersionNumber = 8;
constexpr int WebServiceTimeoutMs = 10000;
