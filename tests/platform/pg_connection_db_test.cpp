#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlTrace.h"
#include "support/WaitUntil.h"
#include "support/PgTestDatabase.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Second connection: sees only what was committed.
long long committedCount(const QString& table)
{
    PgConnection other = db().connectSuper();
    return other.query(QStringLiteral("select count(*) from %1").arg(table)).value(0, 0).toLongLong();
}
} // namespace

TEST(PgConnection, ConnectsWithVersionAndApplicationName)
{
    PgConnection c = db().connectUser();
    ASSERT_TRUE(c.isOpen());
    EXPECT_GE(c.serverMajorVersion(), 12);
    EXPECT_EQ(c.serverVersion() / 10000, c.serverMajorVersion());
    PgResult r = c.query(QStringLiteral("select current_setting('application_name'), current_setting('client_encoding')"));
    EXPECT_EQ(r.value(0, 0), QStringLiteral("Korvalde"));
    EXPECT_EQ(r.value(0, 1), QStringLiteral("UTF8"));
}

TEST(PgConnection, WrongPasswordIsAnError)
{
    PgConnectionParams p = db().userParams();
    p.password = QStringLiteral("wrong");
    PgConnection c;
    try {
        c.open(p);
        FAIL() << "connected with a wrong password";
    } catch (const PgError& e) {
        EXPECT_TRUE(e.message.contains(QStringLiteral("password authentication failed"))) << e.message.toStdString();
    }
    EXPECT_FALSE(c.isOpen());
}

TEST(PgConnection, PortZeroIsLeftOut)
{
    // With no port, libpq's default (5432 or PGPORT) applies: point PGPORT at the test server.
    PgConnectionParams p = db().userParams();
    qputenv("PGPORT", QByteArray::number(p.port));
    p.port = 0;
    PgConnection c;
    c.open(p);
    EXPECT_TRUE(c.isOpen());
    qunsetenv("PGPORT");
}

TEST(PgConnection, NamedParametersAndCasts)
{
    PgConnection c = db().connectUser();
    PgResult r = c.query(QStringLiteral("select :a::int + :b::int as s, ':a' as lit, $$:b$$ as body, :a::int as again"),
                         {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 40}});
    EXPECT_EQ(r.value(0, QStringLiteral("s")), QStringLiteral("42"));
    EXPECT_EQ(r.value(0, QStringLiteral("lit")), QStringLiteral(":a"));
    EXPECT_EQ(r.value(0, QStringLiteral("body")), QStringLiteral(":b"));
    EXPECT_EQ(r.value(0, QStringLiteral("again")), QStringLiteral("2"));
    PgResult n = c.query(QStringLiteral("select :v::text is null"), {{QStringLiteral("v"), QVariant()}});
    EXPECT_EQ(n.value(0, 0), QStringLiteral("t"));
    EXPECT_THROW(c.query(QStringLiteral("select :missing"), {{QStringLiteral("other"), 1}}), PgError);
}

TEST(PgConnection, HostileNamesSurviveQuoting)
{
    PgConnection c = db().connectSuper();
    const QStringList names = {QStringLiteral("a\"b"), QStringLiteral("x; drop table t"), QStringLiteral("MixedCase"),
                               QStringLiteral("ünïcødé")};
    for (const QString& name : names) {
        c.exec(QStringLiteral("create table %1 (%2 int)").arg(quoteIdent(name), quoteIdent(name)));
        PgResult r = c.query(QStringLiteral("select relname from pg_class where relname = :n"), {{QStringLiteral("n"), name}});
        ASSERT_EQ(r.rowCount(), 1) << name.toStdString();
        EXPECT_EQ(r.value(0, 0), name);
        EXPECT_EQ(c.query(QStringLiteral("select %1").arg(quoteLiteral(name))).value(0, 0), name);
        c.exec(QStringLiteral("drop table %1").arg(quoteIdent(name)));
    }
}

TEST(PgConnection, LazyBeginCommitRollbackAndSignals)
{
    db().execSuper(QStringLiteral("create table lazy_t(i int); grant all on lazy_t to public;"));
    PgConnection c = db().connectUser();
    c.setAutoCommit(false);
    QSignalSpy started(c.events(), &PgConnectionEvents::transactionStarted);
    QSignalSpy committed(c.events(), &PgConnectionEvents::committed);
    QSignalSpy rolled(c.events(), &PgConnectionEvents::rolledBack);

    c.query(QStringLiteral("select 1"));
    EXPECT_FALSE(c.inTransaction()) << "a catalog read must not open a transaction";
    c.exec(QStringLiteral("insert into lazy_t values (1)"));
    EXPECT_TRUE(c.inTransaction());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(committedCount(QStringLiteral("lazy_t")), 0);
    c.commit();
    EXPECT_EQ(committed.count(), 1);
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(committedCount(QStringLiteral("lazy_t")), 1);

    c.exec(QStringLiteral("insert into lazy_t values (2)"));
    EXPECT_EQ(started.count(), 2);
    c.rollback();
    EXPECT_EQ(rolled.count(), 1);
    EXPECT_EQ(committedCount(QStringLiteral("lazy_t")), 1);
}

TEST(PgConnection, FailureInsideTransactionKeepsEarlierWork)
{
    db().execSuper(QStringLiteral("create table guard_t(i int primary key); grant all on guard_t to public;"));
    PgConnection c = db().connectUser();
    c.setAutoCommit(false);
    c.exec(QStringLiteral("insert into guard_t values (1)"));
    EXPECT_THROW(c.query(QStringLiteral("select * from no_such_table")), PgError);
    EXPECT_THROW(c.exec(QStringLiteral("insert into guard_t values (1)")), PgError);
    try {
        c.exec(QStringLiteral("select 1/0"));
    } catch (const PgError& e) {
        EXPECT_EQ(e.sqlState, QStringLiteral("22012"));
        EXPECT_EQ(e.statement, QStringLiteral("select 1/0"));
    }
    EXPECT_TRUE(c.inTransaction());
    c.exec(QStringLiteral("insert into guard_t values (2)"));
    c.commit();
    EXPECT_EQ(committedCount(QStringLiteral("guard_t")), 2);
}

TEST(PgConnection, OutsideTransactionIsRefusedWhileWorkIsPending)
{
    db().execSuper(QStringLiteral("create table vac_t(i int); grant all on vac_t to public;"));
    PgConnection c = db().connectSuper();
    c.setAutoCommit(false);
    c.exec(QStringLiteral("insert into vac_t values (1)"));
    EXPECT_THROW(c.exec(QStringLiteral("vacuum vac_t"), {}, PgConnection::Mode::OutsideTransaction), PgError);
    EXPECT_TRUE(c.inTransaction());
    c.commit();
    EXPECT_NO_THROW(c.exec(QStringLiteral("vacuum vac_t"), {}, PgConnection::Mode::OutsideTransaction));
}

namespace {
class CancellingObserver : public PgWaitObserver
{
public:
    int started = 0;
    int finished = 0;
    void waitStarted(PgConnection& connection, const QString&) override
    {
        ++started;
        QTimer::singleShot(100, [&connection] { connection.cancel(); });
    }
    void waitFinished(PgConnection&) override { ++finished; }
};

class BusyProbe : public PgWaitObserver
{
public:
    bool refused = false;
    void waitStarted(PgConnection& connection, const QString&) override
    {
        try {
            connection.query(QStringLiteral("select 1"));
        } catch (const PgError& e) {
            refused = e.message.contains(QStringLiteral("busy"));
        }
        connection.cancel();
    }
    void waitFinished(PgConnection&) override {}
};
} // namespace

TEST(PgConnection, CancelStopsALongStatement)
{
    PgConnection c = db().connectUser();
    CancellingObserver observer;
    PgConnection::setWaitObserver(&observer);
    QElapsedTimer t;
    t.start();
    try {
        c.exec(QStringLiteral("select pg_sleep(30)"));
        ADD_FAILURE() << "pg_sleep was not cancelled";
    } catch (const PgError& e) {
        EXPECT_EQ(e.sqlState, QStringLiteral("57014"));
    }
    PgConnection::setWaitObserver(nullptr);
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_EQ(observer.started, 1);
    EXPECT_EQ(observer.finished, 1);
    EXPECT_EQ(c.query(QStringLiteral("select 7")).value(0, 0), QStringLiteral("7"));
}

TEST(PgConnection, BusyConnectionRefusesASecondStatement)
{
    PgConnection c = db().connectUser();
    BusyProbe probe;
    PgConnection::setWaitObserver(&probe);
    EXPECT_THROW(c.exec(QStringLiteral("select pg_sleep(5)")), PgError);
    PgConnection::setWaitObserver(nullptr);
    EXPECT_TRUE(probe.refused);
}

TEST(PgConnection, TraceSeesStatementsButNoPassword)
{
    QList<SqlTraceEvent> events;
    auto link = QObject::connect(&SqlTrace::instance(), &SqlTrace::traced,
                                 [&](const SqlTraceEvent& e) { events << e; });
    {
        PgConnection c = db().connectUser();
        c.query(QStringLiteral("select 'traced'"));
        EXPECT_THROW(c.query(QStringLiteral("select broken(")), PgError);
        // The server refuses (no such role), but the statement was traced first.
        EXPECT_THROW(c.exec(QStringLiteral("alter role korvalde_no_such_role password 'Top$ecret'")), PgError);
        // The server's message quotes the unterminated literal: the trace must not.
        EXPECT_THROW(c.exec(QStringLiteral("alter role korvalde_no_such_role password 'Top$ecret")), PgError);
    }
    QObject::disconnect(link);
    bool sawStatement = false, sawError = false, sawConnect = false, sawHidden = false;
    for (const SqlTraceEvent& e : events) {
        sawStatement |= e.kind == SqlTraceEvent::Statement && e.text == QStringLiteral("select 'traced'");
        sawError |= e.kind == SqlTraceEvent::Error;
        sawConnect |= e.kind == SqlTraceEvent::Connect;
        EXPECT_FALSE(e.text.contains(db().userParams().password));
        EXPECT_FALSE(e.connection.contains(db().userParams().password));
        EXPECT_FALSE(e.text.contains(QStringLiteral("Top$ecret"))) << e.text.toStdString();
        sawHidden |= e.text == QStringLiteral("alter role korvalde_no_such_role password '*****'");
    }
    EXPECT_TRUE(sawHidden);
    EXPECT_TRUE(sawStatement && sawError && sawConnect);
}

TEST(PgConnection, NoticesAreCollected)
{
    PgConnection c = db().connectUser();
    c.exec(QStringLiteral("do $$ begin raise notice 'hello %', 1; end $$"));
    const QStringList notices = c.takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QStringLiteral("hello 1")));
}

TEST(PgConnection, AsyncTextsAnswerFromTheEventLoop)
{
    PgConnection c = db().connectUser();
    QObject context;
    int calls = 0;
    QString value;
    QString error;
    const auto done = [&](const PgResult& r, const PgError* e) {
        ++calls;
        if (e)
            error = e->message;
        else
            value = r.value(0, 0);
    };
    c.execAsync(QStringLiteral("select :a::int + 1"), {{QStringLiteral("a"), 41}}, &context, done);
    EXPECT_TRUE(c.isBusy());
    EXPECT_THROW(c.query(QStringLiteral("select 1")), PgError) << "a busy connection refuses a second text";
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 10000));
    EXPECT_EQ(value, QStringLiteral("42"));
    EXPECT_FALSE(c.isBusy());

    c.execAsync(QStringLiteral("select 1/0"), {}, &context, done);
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }, 10000));
    EXPECT_TRUE(error.contains(QStringLiteral("division by zero")));
    EXPECT_EQ(c.query(QStringLiteral("select 'still usable'")).value(0, 0), QStringLiteral("still usable"));

    // Closed or without its context, nobody is called back.
    c.execAsync(QStringLiteral("select pg_sleep(0.2)"), {}, &context, done);
    c.close();
    {
        PgConnection d = db().connectUser();
        auto* gone = new QObject;
        d.execAsync(QStringLiteral("select 1"), {}, gone, done);
        delete gone;
        ASSERT_TRUE(waitUntil([&] { return !d.isBusy(); })) << "the answer is still read";
    }
    EXPECT_EQ(calls, 2);
}
