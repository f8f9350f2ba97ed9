/*
 * Collects facts about the machine and an exception and turns them into the address and body of an
 * error report; the new-version query and the download page get their addresses from the same
 * builder. GatherErrorFacts fills a TErrorFacts, ErrorDescriptionLines and ErrorReportBody turn it
 * into the POST body, and ErrorReportUrl spreads the same facts over the query. PostToWebService
 * sends a request and hands the outcome to a callback; NewVersionAnswer reads the text of a
 * version reply.
 */
#include "WebService.h"

#include "platform/pg/SqlLexer.h"
#include "platform/ui/Prompts.h"
#include "sql/uFuncoes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

namespace {

// The pattern needs one capture group, whose first match is returned trimmed. MultilineOption lets
// ^ and $ match at line breaks, so a pattern can pick one line out of a whole /proc file. An
// unreadable file and a missing match both give an empty string.
QString firstMatch(const QString& file, const QString& pattern)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m = QRegularExpression(pattern, QRegularExpression::MultilineOption)
                                          .match(QString::fromLocal8Bit(f.readAll()));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The pattern stops at the decimal point, so 93784.12 is read as 93784 and becomes "1d 2h 3m". An
// empty match converts to 0 and yields an empty text instead of "0d 0h 0m".
QString uptimeText()
{
    const double seconds = firstMatch(QStringLiteral("/proc/uptime"), QStringLiteral("^(\\d+)")).toDouble();
    if (seconds <= 0)
        return {};
    const qint64 s = qint64(seconds);
    return QStringLiteral("%1d %2h %3m").arg(s / 86400).arg(s % 86400 / 3600).arg(s % 3600 / 60);
}

// The first IPv4 address that is not loopback wins, in the order Qt lists them; with none the
// result is empty.
QString localAddress()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return {};
}

// What is left of a value once blanks and apostrophes are gone, percent-encoded on its own so
// that "&", "=" and "#" inside it cannot cut the query.
QByteArray queryValue(const QString& value)
{
    QString v = value;
    v.remove(QLatin1Char(' '));
    v.remove(QLatin1Char('\''));
    return QUrl::toPercentEncoding(v);
}

// Joins base and page with exactly one slash, whatever number of slashes base ends in. Keys go in
// as they stand, so they must be plain names that need no encoding; values pass through
// queryValue. The query is already encoded, hence fromEncoded: parsing it as ordinary text could
// treat the percent signs differently.
QUrl withQuery(const QString& base, const QString& page, const QList<QPair<QString, QString>>& pairs)
{
    QByteArray query;
    for (const auto& [key, value] : pairs) {
        if (!query.isEmpty())
            query += '&';
        query += key.toUtf8() + '=' + queryValue(value);
    }
    QString root = base.trimmed();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return QUrl::fromEncoded(root.toUtf8() + '/' + page.toUtf8() + '?' + query, QUrl::StrictMode);
}

} // namespace

TErrorFacts GatherErrorFacts(const QObject* sender, const QString& exceptionText)
{
    TErrorFacts f;
    if (sender) {
        f.senderName = sender->objectName();
        if (sender->parent())
            f.ownerName = sender->parent()->objectName();
    }
    // Masked while gathering, so that the description lines and the query both start from the
    // masked text.
    f.exceptionText = MaskPasswords(exceptionText);
    f.user = GetWindowsUserName();
    f.userAgain = f.user;
    f.processor = firstMatch(QStringLiteral("/proc/cpuinfo"), QStringLiteral("^model name\\s*:\\s*(.*)$"));
    // Some processors have no "model name" line in /proc/cpuinfo; the architecture name stands in
    // for it.
    if (f.processor.isEmpty())
        f.processor = QSysInfo::currentCpuArchitecture();
    f.processorCount = QThread::idealThreadCount();
    // /proc/meminfo counts in kB, so 16384000 becomes 16000 megabytes; an unreadable file gives 0.
    f.memory = firstMatch(QStringLiteral("/proc/meminfo"), QStringLiteral("^MemTotal:\\s*(\\d+)")).toLongLong() / 1024;
    f.system = QSysInfo::prettyProductName();
    f.programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    f.computer = QSysInfo::machineHostName();
    f.address = localAddress();
    f.uptime = uptimeText();
    f.is64Bit = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    // No workgroup or registered company on this system: both stay empty.
    return f;
}

QString MaskPasswords(const QString& text)
{
    // The quoted form is tried first, so a value with blanks is masked as a whole: "password = 'a
    // b' c" becomes "password = ***** c". An unquoted value ends at the next blank. Group 1 puts
    // the label back with its own spelling and spacing.
    static const QRegularExpression setting(QStringLiteral("(password\\s*=\\s*)('[^']*'|\\S+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString masked = hidePasswordLiterals(text);
    masked.replace(setting, QStringLiteral("\\1*****"));
    return masked;
}

QStringList ErrorDescriptionLines(const TErrorFacts& f)
{
    return {QStringLiteral("Owner:     ") + f.ownerName.trimmed(),
            QStringLiteral("Name:      ") + f.senderName.trimmed(),
            QStringLiteral("Exception: ") + f.exceptionText.trimmed(),
            QString(),
            QStringLiteral("User: ") + f.user.trimmed(),
            QStringLiteral("Group: ") + f.workgroup.trimmed(),
            QStringLiteral("Name PC: ") + f.userAgain.trimmed(),
            QStringLiteral("Company: ") + f.company.trimmed(),
            QString(),
            QStringLiteral("Processor: ") + f.processor.trimmed(),
            QStringLiteral("SO: ") + f.system.trimmed(),
            QStringLiteral("Program files: ") + f.programFolder.trimmed()};
}

// Free-text facts pass through FoldAccents before withQuery strips and encodes them; the uptime,
// the numbers and the e-mail address go in unfolded.
QUrl ErrorReportUrl(const QString& base, const TErrorFacts& f, const QString& email)
{
    return withQuery(base, QStringLiteral("erros_remoto.php"),
                     {{QStringLiteral("acao"), QStringLiteral("erro_novo")},
                      {QStringLiteral("idproduto"), QStringLiteral("1")},
                      {QStringLiteral("owner"), FoldAccents(f.ownerName)},
                      {QStringLiteral("sname"), FoldAccents(f.senderName)},
                      {QStringLiteral("excessao"), FoldAccents(f.exceptionText)},
                      {QStringLiteral("nome_user"), FoldAccents(f.user)},
                      {QStringLiteral("processadora"), FoldAccents(f.processor)},
                      {QStringLiteral("so"), FoldAccents(f.system)},
                      {QStringLiteral("programfiles"), FoldAccents(f.programFolder)},
                      {QStringLiteral("grupo"), FoldAccents(f.workgroup)},
                      {QStringLiteral("nomepc"), FoldAccents(f.userAgain)},
                      {QStringLiteral("localpc"), FoldAccents(f.computer)},
                      {QStringLiteral("company"), FoldAccents(f.company)},
                      {QStringLiteral("ip"), FoldAccents(f.address)},
                      {QStringLiteral("tempoatividade"), f.uptime},
                      {QStringLiteral("qtdeprocessador"), QString::number(f.processorCount)},
                      {QStringLiteral("memory"), QString::number(f.memory)},
                      {QStringLiteral("bits"), f.is64Bit ? QStringLiteral("true") : QStringLiteral("false")},
                      {QStringLiteral("email"), email}});
}

// Blanks are exempted from percent-encoding and then turned into "+", while a real plus sign has
// already become %2B, so the two stay distinct. "User: ann" is sent as "User%3A+ann". An empty
// line between others leaves two "&" side by side.
QByteArray ErrorReportBody(const QStringList& lines)
{
    QByteArray body;
    for (const QString& line : lines) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(line, " ").replace(' ', '+');
    }
    return body;
}

QUrl NewVersionUrl(const QString& base, int version)
{
    return withQuery(base, QStringLiteral("verifica_versao.php"),
                     {{QStringLiteral("acao"), QStringLiteral("verificar")},
                      {QStringLiteral("versao"), QString::number(version)},
                      {QStringLiteral("idproduto"), QStringLiteral("1")}});
}

// For "<nova_versao>S</nova_versao>" the opening tag is at 0 and the closing one at 14, so mid
// takes 14 - 0 - 13 = 1 character. The closing tag is searched for after the opening one, which
// keeps that length from going negative. The comparison is case-sensitive: "s" counts as "N".
QString NewVersionAnswer(const QByteArray& reply)
{
    const QString text = QString::fromUtf8(reply);
    const QString open = QStringLiteral("<nova_versao>");
    const QString close = QStringLiteral("</nova_versao>");
    const qsizetype a = text.indexOf(open);
    const qsizetype b = a < 0 ? -1 : text.indexOf(close, a + open.size());
    if (a < 0 || b < 0)
        return QStringLiteral("N");
    const QString answer = text.mid(a + open.size(), b - a - open.size()).trimmed();
    return answer == QLatin1String("S") ? answer : QStringLiteral("N");
}

QUrl DownloadPageUrl(const QString& base)
{
    return withQuery(base, QStringLiteral("download.php"),
                     {{QStringLiteral("acao"), QStringLiteral("download")}, {QStringLiteral("codigo"), QStringLiteral("1")}});
}

// The manager is a child of context and also the receiver of the finished signal, so destroying
// context ends the request and done is not run. Callers may therefore use context inside done.
void PostToWebService(const QUrl& url, const QByteArray& body, int timeoutMs, QObject* context,
                      std::function<void(bool, const QByteArray&, const QString&)> done)
{
    auto* manager = new QNetworkAccessManager(context);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setRawHeader("Accept", "text/html, */*");
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, done = std::move(done)] {
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray data = ok ? reply->readAll() : QByteArray();
        const QString reason = ok ? QString() : reply->errorString();
        // Both objects are still in use while this signal is delivered, so they are released
        // through the event loop. The data and the reason were copied out before that.
        reply->deleteLater();
        manager->deleteLater();
        done(ok, data, reason);
    });
}

void OpenWebPage(const QUrl& url, QWidget* parent)
{
    if (!QDesktopServices::openUrl(url))
        prompts().warning(QStringLiteral("No web browser could be started to open %1").arg(url.toString()), parent);
}
