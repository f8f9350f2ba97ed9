/*
 * Checks error reports, the question for a new version and the about window against a web service
 * played by the test itself. FakeService listens on a free local port and ServiceUrl puts its
 * address into the environment, so the service has to exist first; what the program sends can then
 * be read back from it. A closed port or an unset variable plays the part of being offline.
 * Messages are queued in ScriptedPrompts, and clicks in modal windows are handed to whenModal,
 * before the call that needs them.
 */
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgQuote.h"
#include "shell/WebService.h"
#include "shell/uAbout.h"
#include "shell/uErrorFound.h"
#include "shell/uKorvalde.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitUntil.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// A web service of one behaviour on a local port: records each request and answers it.
class FakeService : public QObject
{
public:
    // Silent takes and records a request but never answers, so the caller runs into its timeout.
    enum Behaviour { Answer, Silent };
    explicit FakeService(QByteArray reply = "ok", int status = 200, Behaviour behaviour = Answer)
        : m_reply(std::move(reply)), m_status(status), m_behaviour(behaviour)
    {
        // No port is given, so the system picks a free one, which base() reads back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are taken here.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // A request may arrive in pieces, so each socket gathers its bytes in a buffer of
                // its own until the request is whole. It is freed when the socket disconnects.
                auto* buffer = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    // The blank line ends the head. Until it has arrived nothing can be decided,
                    // and the handler waits for the next piece.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    // Stays 0 without a length header, and the request then ends at the blank
                    // line. Otherwise the number starts after the 15 characters of the header's
                    // name and colon: "Content-Length: 42" gives 42.
                    qsizetype length = 0;
                    for (const QByteArray& line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    // Reached only once the whole body is there: a head of 100 bytes and a length
                    // of 20 need 124 bytes, counting the 4 of the blank line.
                    requests << head.split('\n').first().trimmed();
                    bodies << buffer->mid(end + 4, length);
                    buffer->clear();
                    // The request is already recorded at this point, so tests can count it
                    // although no answer follows.
                    if (m_behaviour == Silent)
                        return;
                    s->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Length: " +
                             QByteArray::number(m_reply.size()) + "\r\nConnection: close\r\n\r\n" + m_reply);
                    // Closes only after the waiting bytes are written, so the answer is not cut
                    // off.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    // Deleted later and not at once, because this runs inside a signal of that
                    // same socket.
                    s->deleteLater();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/svc").arg(m_server.serverPort()); }
    QList<QByteArray> requests, bodies;

private:
    QTcpServer m_server;
    QByteArray m_reply;
    int m_status;
    Behaviour m_behaviour;
};

// Sets the service address for the length of a scope. The end removes the variable and does not
// restore an earlier value, so scopes of this kind must not be nested.
struct ServiceUrl
{
    explicit ServiceUrl(const QString& url) { qputenv("KORVALDE_SERVICE_URL", url.toUtf8()); }
    ~ServiceUrl() { qunsetenv("KORVALDE_SERVICE_URL"); }
};

// Facts with blanks, an ampersand, an equals sign, a hash, quotes and an accented letter, which
// would break a query or cut it short if they were put in as they are.
TErrorFacts hostileFacts()
{
    TErrorFacts f = GatherErrorFacts(nullptr, QString());
    f.ownerName = QStringLiteral("Fowner & co");
    f.senderName = QStringLiteral("btn=Go#1");
    f.exceptionText = QStringLiteral("Erro de conexão 'x'");
    return f;
}

} // namespace

TEST(ErrorReport, QueryFoldsStripsAndEncodesEachValue)
{
    // The base ends in a slash here and has none in other tests; either way the script name must
    // follow exactly one.
    const QUrl url = ErrorReportUrl(QStringLiteral("http://example.invalid/base/"), hostileFacts(), QStringLiteral("me+you@x.org"));
    const QByteArray encoded = url.toEncoded();
    EXPECT_TRUE(encoded.startsWith("http://example.invalid/base/erros_remoto.php?acao=erro_novo&idproduto=1&owner="))
        << encoded.toStdString();
    // The text was "Erro de conexão 'x'": blanks and quotes are dropped and the accented letter
    // becomes a plain one, which leaves Errodeconexaox.
    EXPECT_TRUE(encoded.contains("&excessao=Errodeconexaox&")) << encoded.toStdString();
    const QUrlQuery query(url);
    // Reading the query back shows that the ampersand stayed inside the value. Only the blanks
    // around it are gone.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("owner"), QUrl::FullyDecoded), QStringLiteral("Fowner&co"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sname"), QUrl::FullyDecoded), QStringLiteral("btn=Go#1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded), QStringLiteral("me+you@x.org"));
    // A value with an unencoded ampersand would split in two and change this count.
    EXPECT_EQ(query.queryItems().size(), 19);
    EXPECT_EQ(query.queryItems().last().first, QStringLiteral("email"));
}

TEST(ErrorReport, PasswordsAreMaskedEverywhere)
{
    // Holds the secret in two forms, in quotes after the word password and as a key=value pair,
    // and both have to be masked.
    const QString text = QStringLiteral("alter role x password 'Top$ecret' failed; host=h password=Top$ecret");
    TFerrorFound dialog;
    TErrorFacts f = hostileFacts();
    f.exceptionText = text;
    dialog.Init(f);
    EXPECT_FALSE(dialog.mDescription->toPlainText().contains(QStringLiteral("Top$ecret")));
    // Looks for "Top" alone, because the dollar sign might be encoded in the address and hide a
    // leak from a search for the whole word.
    EXPECT_FALSE(ErrorReportUrl(QStringLiteral("http://h"), dialog.facts(), QString()).toString().contains(QStringLiteral("Top")));
    const QStringList lines = dialog.mDescription->toPlainText().split(QLatin1Char('\n'));
    // The lines are checked by position, so their number has to be right first. A fact without a
    // value still gets its line, as Group and Company show.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.at(0), QStringLiteral("Owner:     Fowner & co"));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("Exception: ")));
    EXPECT_EQ(lines.at(5), QStringLiteral("Group: "));
    EXPECT_EQ(lines.at(7), QStringLiteral("Company: "));
    EXPECT_TRUE(lines.at(11).startsWith(QStringLiteral("Program files: ")));
}

// Three scopes: a service that answers, a closed port and no address at all. In each the dialog
// has to close after Send, and a failure must not lead to a further error report.
TEST(ErrorReport, SendPostsTheLinesOnceAndAFailureIsSaidOnce)
{
    {
        FakeService service;
        ServiceUrl env(service.base());
        ScriptedPrompts prompts;
        // Made with new because the dialog deletes itself on closing. The QPointer is what tells
        // the test that this has happened.
        auto* dialog = new TFerrorFound;
        dialog->Init(hostileFacts());
        dialog->edtEmail->setText(QStringLiteral("a@b.c"));
        QPointer<TFerrorFound> guard(dialog);
        dialog->show();
        dialog->btnSend->click();
        EXPECT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the dialog closes after sending";
        ASSERT_EQ(service.requests.size(), 1);
        EXPECT_TRUE(service.requests.first().startsWith("POST /svc/erros_remoto.php?acao=erro_novo&"));
        // The email is the last value in the query, so its encoded form stands right before the
        // protocol version.
        EXPECT_TRUE(service.requests.first().contains("email=a%40b.c HTTP/1.1"));
        // The body is form-encoded, with a colon as %3A and a blank as a plus sign. The text is
        // accepted with its blanks or without them.
        EXPECT_TRUE(service.bodies.first().contains("Exception%3A+Errodeconexao") ||
                    service.bodies.first().contains("Exception%3A+Erro+de+conex"))
            << service.bodies.first().toStdString();
    }
    {
        // Nothing listens there: one warning, no second report.
        QTcpServer closed;
        // Listening for a moment yields a port that was free, and after the close a connection to
        // it is refused.
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        ServiceUrl env(QStringLiteral("http://127.0.0.1:%1").arg(port));
        ScriptedPrompts prompts;
        prompts.expect(ScriptedPrompts::Warning, QStringLiteral("The error report could not be sent: "));
        auto* dialog = new TFerrorFound;
        dialog->Init(hostileFacts());
        QPointer<TFerrorFound> guard(dialog);
        dialog->show();
        dialog->btnSend->click();
        EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
        // Exactly one message: a failed report must not be treated as a new error to report.
        EXPECT_EQ(prompts.shown().size(), 1);
    }
    {
        // No address: the warning names where the address comes from.
        qunsetenv("KORVALDE_SERVICE_URL");
        ScriptedPrompts prompts;
        prompts.expect(ScriptedPrompts::Warning, QStringLiteral("(KORVALDE_SERVICE_URL)"));
        auto* dialog = new TFerrorFound;
        dialog->Init(hostileFacts());
        QPointer<TFerrorFound> guard(dialog);
        dialog->show();
        dialog->btnSend->click();
        EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
    }
}

// One answer of the service and whether it should lead to an offer. The name becomes part of the
// test's name, so it may hold only letters and digits.
struct VersionCase
{
    const char* name;
    QByteArray reply;
    int status;
    FakeService::Behaviour behaviour;
    bool offered;
};

class NewVersion : public ::testing::TestWithParam<VersionCase> {};

// Runs once for each reply listed below. The download may be offered only after a success status
// with an S between the marks; anything else, silence included, stays without a message.
TEST_P(NewVersion, OnlyAnSOffersTheDownload)
{
    const VersionCase& c = GetParam();
    FakeService service(c.reply, c.status, c.behaviour);
    ServiceUrl env(service.base());
    Workbench bench(Workbench::Hidden);
    ScriptedPrompts prompts;
    // Yes opens the download page; without a browser to start (as offscreen) it says where.
    if (c.offered)
        prompts.expect(ScriptedPrompts::Question, QStringLiteral("A new version is available, you want to download the new version?"),
                       Prompts::Yes)
            .expect(ScriptedPrompts::Warning, QStringLiteral("/svc/download.php?acao=download&codigo=1"));
    bench.main()->CheckNewVersion();
    // The check returns before the request has gone out, so the test waits for it to arrive.
    EXPECT_TRUE(waitUntil([&] { return service.requests.size() == 1; }));
    // value(0) gives an empty array when no request came, so a failed wait ends in a failed check
    // and not in a crash.
    EXPECT_TRUE(service.requests.value(0).startsWith("POST /svc/verifica_versao.php?acao=verificar&versao=8&idproduto=1 "));
    // The answer, or the timeout, has come and gone when the prompt queue is empty and the
    // reply has been read.
    waitUntil([&] { return prompts.pending() == 0 && !prompts.shown().isEmpty(); },
              c.behaviour == FakeService::Silent ? WebServiceTimeoutMs + 2000 : 2000);
    // Two messages are the question and the note about the browser. Without an offer nothing is
    // ever shown, so the wait above runs its full time; its result is ignored because that is
    // expected.
    EXPECT_EQ(prompts.shown().size(), c.offered ? 2 : 0);
}

// The first reply has blanks around the S and other tags around the marks, and still counts. A
// bare S and a marked S with status 500 do not.
INSTANTIATE_TEST_SUITE_P(
    Replies, NewVersion,
    ::testing::Values(VersionCase{"S", "<x><nova_versao> S </nova_versao></x>", 200, FakeService::Answer, true},
                      VersionCase{"N", "<nova_versao>N</nova_versao>", 200, FakeService::Answer, false},
                      VersionCase{"Empty", "", 200, FakeService::Answer, false},
                      VersionCase{"NoMarks", "S", 200, FakeService::Answer, false},
                      VersionCase{"Http500", "<nova_versao>S</nova_versao>", 500, FakeService::Answer, false},
                      VersionCase{"Timeout", "", 200, FakeService::Silent, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewVersion, OfflineSendsNothing)
{
    qunsetenv("KORVALDE_SERVICE_URL");
    Workbench bench(Workbench::Hidden);
    ScriptedPrompts prompts;
    bench.main()->CheckNewVersion(); // no address: nothing to send, nothing to say
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    ServiceUrl env(QStringLiteral("http://127.0.0.1:%1").arg(port));
    bench.main()->CheckNewVersion(); // refused: the answer is "N"
    // The condition is never true, so this just runs the event loop for half a second and gives
    // the refused connection time to come back.
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST(AppEventException, AnExceptionOpensTheReportAndAServerErrorAWarning)
{
    Workbench bench(Workbench::Shown);
    ScriptedPrompts prompts;
    QString description;
    // Has to be set up first, because the report is modal and the call further down does not
    // return until it closes. The text is copied out while the window still exists.
    whenModal([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Error found"));
        description = modal->findChild<QPlainTextEdit*>(QStringLiteral("mDescription"))->toPlainText();
        modal->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    QObject sender;
    // The object's name is what appears in the report's Name line.
    sender.setObjectName(QStringLiteral("btnBoom"));
    ReportUnexpectedException(&sender, std::make_exception_ptr(std::runtime_error("boom in a slot")));
    EXPECT_TRUE(description.contains(QStringLiteral("Exception: boom in a slot")));
    EXPECT_TRUE(description.contains(QStringLiteral("Name:      btnBoom")));
    EXPECT_TRUE(bench.main()->isVisible()) << "Cancel goes on with the program";

    // A server error takes the other way: its text is shown as a warning and no report opens, so
    // no modal handler is set for it.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("relation \"nope\" does not exist"));
    PgError server(QStringLiteral("relation \"nope\" does not exist"), QStringLiteral("42P01"));
    ReportUnexpectedException(&sender, std::make_exception_ptr(server));
}

// Close in the report must ask about pending work like a normal exit. After Cancel the window, its
// transaction and the program have to be as they were.
TEST(AppEventException, CloseTakesTheExitRoadAndItsCancelReturns)
{
    // The superuser owns the table, so the ordinary role needs the grants before it can insert
    // into it.
    PgTestDatabase::instance().execSuper(
        QStringLiteral("DROP TABLE IF EXISTS public.report_item; CREATE TABLE public.report_item (id int);"
                       "GRANT SELECT, INSERT ON public.report_item TO %1;")
            .arg(quoteIdent(PgTestServer::get().user)));
    ScriptedPrompts prompts;
    Workbench bench;
    QPointer<TFnewSchema> w = bench.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    w->zconexao().exec(QStringLiteral("insert into public.report_item values (1)"));
    // The insert went straight through the connection, so the window is told by hand that work is
    // pending.
    w->NoPendingTransaction = false;
    prompts.expect(ScriptedPrompts::QuestionCancel, QStringLiteral("pending transaction"), Prompts::Cancel);
    whenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnClose"))->click(); });
    QObject sender;
    ReportUnexpectedException(&sender, std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_TRUE(waitUntil([&] { return prompts.pending() == 0; }));
    // Checked before the window is used below, as it would be null if Close had gone through
    // despite the Cancel.
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->zconexao().inTransaction()) << "the pending row is still there";
    EXPECT_TRUE(bench.main()->isVisible()) << "Cancel returns to the program";
}

TEST(About, ShowsTheProductsAndALinkOnlyWithAnAddress)
{
    qunsetenv("KORVALDE_SERVICE_URL");
    {
        TFabout about;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(about.lblProduct->text(), QStringLiteral("Korvalde 1.3.7.45 - Powerfull for PostgreSQL"));
        EXPECT_EQ(about.mProducts->toPlainText(), QStringLiteral("Korvalde\nBackup Wizard\nRestore Wizard"));
        // isHidden and not isVisible, because the window is never shown and isVisible would be
        // false either way.
        EXPECT_TRUE(about.lblSite->isHidden());
        EXPECT_TRUE(about.btnOK->isDefault());
    }
    // Set before the second window is built, since the first one, built without an address, had no
    // link.
    ServiceUrl env(QStringLiteral("http://maker.invalid"));
    TFabout about;
    EXPECT_FALSE(about.lblSite->isHidden());
    EXPECT_TRUE(about.lblSite->text().contains(QStringLiteral("http://maker.invalid")));

    // Without a browser to start (as offscreen), the link says where it leads instead of
    // doing nothing.
    ScriptedPrompts prompts;
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("No web browser could be started to open http://maker.invalid"));
    // Sends the label's signal directly, as a click on the link would.
    emit about.lblSite->linkActivated(QStringLiteral("http://maker.invalid"));
}
