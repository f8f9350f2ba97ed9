/*
 * Runs PgConnection against a live test server: connecting, parameters, lazy transactions, grouped
 * and streamed statements, cancelling, tracing, asynchronous texts and COPY in both directions.
 * Many cases leave an insert uncommitted, make something fail, and then check that the insert is
 * still pending and the connection still answers. What was committed is read through a second
 * connection. The program also replaces time(), and a few tests install a wait observer or change
 * the environment; that state belongs to the whole process, so each such test puts it back before
 * it ends.
 */
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlTrace.h"
#include "support/WaitUntil.h"
#include "support/PgTestDatabase.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

#include <arpa/inet.h>
#include <atomic>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// libpq reads the wall clock through time(): this program's own time() lets a case set that
// clock forward while a connect waits, as a machine resuming or a time sync on a loaded host
// does.
namespace {
// These are atomic because the replaced time() may be called from any thread of the process. While
// both are zero, time() gives the real clock.
std::atomic<int> g_wallClockStep{0};
std::atomic<long long> g_wallClockAhead{0};

// While it lives, every reading of the wall clock is a minute later than the one before.
struct WallClockJumps
{
    // Sets just the step; the lead over the real clock grows with each later reading.
    WallClockJumps() { g_wallClockStep = 60; }
    ~WallClockJumps()
    {
        g_wallClockStep = 0;
        g_wallClockAhead = 0;
    }
};
} // namespace

// Defined in the program with C linkage, it is found before the C library's function of the same
// name. It reads the clock through clock_gettime(), since asking time() would call itself.
extern "C" time_t time(time_t* out) noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Adding to the atomic yields the new total, so with a step of 60 the first reading is 60 s
    // ahead, the second 120 s, the third 180 s.
    const time_t value = time_t(now.tv_sec + (g_wallClockAhead += g_wallClockStep.load()));
    if (out)
        *out = value;
    return value;
}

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
    // PostgreSQL's version number holds the major version times 10000 plus the minor one: 150004
    // divided by 10000 is 15.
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

// The connect timeout runs on a monotonic clock: a wall clock that jumps while a connect waits
// neither ends a connect that the server answers nor one that it does not before its time.
TEST(PgConnection, ConnectTimeoutIgnoresAWallClockThatJumps)
{
    // A listener that never answers: the kernel takes the connection, nobody reads it.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address carries port 0, so the kernel picks a free port; getsockname() below writes it
    // back into the same structure, where p.port takes it from.
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);

    QElapsedTimer waited;
    PgConnectionParams p = db().userParams();
    p.port = ntohs(address.sin_port);
    p.connectTimeout = 2;
    {
        // Declared first in the block, it is destroyed last, after the connection made under the
        // jumping clock has closed.
        const WallClockJumps jumps;
        PgConnection c;
        // This server answers. Clock readings a minute apart must not make the connect look
        // overdue.
        EXPECT_NO_THROW(c.open(db().userParams()));
        EXPECT_TRUE(c.isOpen());

        waited.start();
        try {
            PgConnection never;
            never.open(p);
            ADD_FAILURE() << "connected to a listener that never answers";
        } catch (const PgError& e) {
            EXPECT_EQ(e.message, QStringLiteral("connection to server at \"%1\", port %2 failed: timeout expired")
                                     .arg(p.host)
                                     .arg(p.port));
        }
    }
    // QElapsedTimer does not follow the replaced time(). Less than 2000 ms would mean that a jump
    // had used up the 2 s timeout; the upper limit leaves room for a slow machine.
    EXPECT_GE(waited.elapsed(), 2000);
    EXPECT_LT(waited.elapsed(), 10000);
    close(silent);
}

TEST(PgConnection, PortZeroIsLeftOut)
{
    // With no port, libpq's default (5432 or PGPORT) applies: point PGPORT at the test server.
    PgConnectionParams p = db().userParams();
    // The environment belongs to the process, so the variable is removed again at the end, or
    // later connects without a port would follow it.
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
    // Here :a stands twice for one value, and the double colon of a cast is not taken for a
    // parameter. Inside quotes and dollar quotes the text stays as it is, so lit is ":a" and body
    // is ":b".
    PgResult r = c.query(QStringLiteral("select :a::int + :b::int as s, ':a' as lit, $$:b$$ as body, :a::int as again"),
                         {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 40}});
    EXPECT_EQ(r.value(0, QStringLiteral("s")), QStringLiteral("42"));
    EXPECT_EQ(r.value(0, QStringLiteral("lit")), QStringLiteral(":a"));
    EXPECT_EQ(r.value(0, QStringLiteral("body")), QStringLiteral(":b"));
    EXPECT_EQ(r.value(0, QStringLiteral("again")), QStringLiteral("2"));
    // An invalid QVariant is sent as null. A name in the text that has no value, as in the last
    // check, is an error.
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
        // Table and column both take the name. quoteIdent() has to keep its case and double its
        // quotes, or the lookup by relname below would not find it.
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

    // query() leaves the transaction closed, while the first exec() opens it. That is why started
    // counts 1 after the insert and 2 after the next one.
    c.query(QStringLiteral("select 1"));
    EXPECT_FALSE(c.inTransaction()) << "a catalog read must not open a transaction";
    c.exec(QStringLiteral("insert into lazy_t values (1)"));
    EXPECT_TRUE(c.inTransaction());
    EXPECT_EQ(started.count(), 1);
    // The row is there for this connection and not yet for others, which shows that the insert was
    // not committed on its own.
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
    // PostgreSQL refuses further statements in a transaction once one has failed. For the later
    // insert to work, a failure must be undone back to the point before it, without touching the
    // first row.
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
    // Rows 1 and 2; the second insert of 1 broke the primary key and left nothing.
    EXPECT_EQ(committedCount(QStringLiteral("guard_t")), 2);
}

// A catalog read inside an open transaction carries its guard savepoint with it; a statement
// that ends the transaction or handles savepoints itself leaves no guard to release, and must
// run as it always has.
TEST(PgConnection, CatalogStatementsThatEndTheTransactionRunInsideIt)
{
    db().execSuper(QStringLiteral("create table ends_t(i int); grant all on ends_t to public;"));
    struct Case
    {
        const char* text;
        bool inTransactionAfter;
        int committed;
    };
    // COMMIT stands behind a comment and in capitals, and must still be known as the end of the
    // transaction. After "savepoint mine" the transaction is open, so the test commits it itself
    // and finds one row.
    const Case cases[] = {
        {"rollback", false, 0},
        {"  /* done */ COMMIT", false, 1},
        {"end", false, 1},
        {"savepoint mine", true, 1},
        {"select count(*) from ends_t", true, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // TRUNCATE needs the table to itself. The connection of the previous round ended with its
        // loop body, so no lock of it is in the way.
        db().execSuper(QStringLiteral("truncate ends_t"));
        PgConnection c = db().connectUser();
        c.setAutoCommit(false);
        c.exec(QStringLiteral("insert into ends_t values (1)"));
        EXPECT_NO_THROW(c.exec(QString::fromLatin1(k.text), {}, PgConnection::Mode::Catalog));
        EXPECT_EQ(c.inTransaction(), k.inTransactionAfter);
        EXPECT_FALSE(c.transactionFailed());
        if (c.inTransaction())
            c.commit();
        EXPECT_EQ(committedCount(QStringLiteral("ends_t")), k.committed);
    }
    db().execSuper(QStringLiteral("drop table ends_t"));
}

TEST(PgConnection, ReadsSentTogetherAnswerInTurn)
{
    db().execSuper(QStringLiteral("create table each_t(i int); grant all on each_t to public;"));
    PgConnection c = db().connectUser();
    c.setAutoCommit(false);
    c.exec(QStringLiteral("insert into each_t values (7)"));
    // Gathers answers as index:value, with "-" for a result without rows. The index tells which
    // text an answer belongs to, so the lists below check order as well as content. A PgParam
    // without a name fills the positional $1.
    const auto read = [&c](const QList<std::pair<QString, PgParams>>& texts) {
        QStringList answers;
        c.queryEach(texts, [&answers](int index, const PgResult& r) {
            answers << QStringLiteral("%1:%2").arg(index).arg(r.rowCount() ? r.value(0, 0) : QStringLiteral("-"));
        });
        return answers;
    };
    // Named and positional parameters, none, and no rows; the pending insert is seen.
    EXPECT_EQ(read({{QStringLiteral("select :a || 'x'"), {PgParam{QStringLiteral("a"), QStringLiteral("it's")}}},
                    {QStringLiteral("select $1::int + 1"), {PgParam{QString(), 41}}},
                    {QStringLiteral("select i from each_t"), {}},
                    {QStringLiteral("select 1 where false"), {}}}),
              (QStringList{"0:it'sx", "1:42", "2:7", "3:-"}));

    // A failing read: the ones before it answered, its error is thrown, the ones after are not
    // run, and the user's transaction is as it was.
    QStringList answers;
    try {
        c.queryEach({{QStringLiteral("select 1"), {}},
                     {QStringLiteral("select * from no_such_table"), {}},
                     {QStringLiteral("select 3"), {}}},
                    [&answers](int index, const PgResult&) { answers << QString::number(index); });
        ADD_FAILURE() << "no error";
    } catch (const PgError& e) {
        EXPECT_EQ(e.sqlState, QStringLiteral("42P01"));
        EXPECT_EQ(e.statement, QStringLiteral("select * from no_such_table"));
    }
    // Only the first text answered: the second failed and the third was not run.
    EXPECT_EQ(answers, QStringList{QStringLiteral("0")});
    EXPECT_TRUE(c.inTransaction());
    EXPECT_FALSE(c.transactionFailed());

    // What the caller throws goes on to it; the connection reads on.
    EXPECT_THROW(c.queryEach({{QStringLiteral("select 1"), {}}, {QStringLiteral("select 2"), {}}},
                             [](int, const PgResult&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // The exception came while the second answer was still due. That answer has to be read off, or
    // the connection would stay busy and refuse the next query.
    EXPECT_FALSE(c.isBusy());
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from each_t")).value(0, 0), QStringLiteral("1"));
    c.commit();
    EXPECT_EQ(committedCount(QStringLiteral("each_t")), 1);

    // A missing value is refused before anything is sent.
    EXPECT_THROW(c.queryEach({{QStringLiteral("select 1"), {}}, {QStringLiteral("select :b"), {PgParam{QStringLiteral("a"), 1}}}},
                             [](int, const PgResult&) { ADD_FAILURE() << "read"; }),
                 PgError);
    EXPECT_EQ(c.query(QStringLiteral("select 3")).value(0, 0), QStringLiteral("3"));

    // Outside a transaction a failed read leaves none open.
    PgConnection idle = db().connectUser();
    EXPECT_THROW(idle.queryEach({{QStringLiteral("select 1/0"), {}}}, [](int, const PgResult&) {}), PgError);
    EXPECT_FALSE(idle.inTransaction());
    EXPECT_EQ(idle.query(QStringLiteral("select 2")).value(0, 0), QStringLiteral("2"));
    db().execSuper(QStringLiteral("drop table each_t"));
}

TEST(PgConnection, TextsSentWithTheirGuardFailAsOneAndKeepPendingWork)
{
    db().execSuper(QStringLiteral("create table together_t(i int); grant all on together_t to public;"));
    PgConnection c = db().connectUser();
    c.setAutoCommit(false);
    QSignalSpy started(c.events(), &PgConnectionEvents::transactionStarted);
    QSignalSpy rolled(c.events(), &PgConnectionEvents::rolledBack);
    // Works like read() above, but through execTogether() in user mode. answered receives how many
    // texts ran before a failure; the caller's variable holds it even when the call throws.
    const auto send = [&c](const QStringList& texts, int* answered) {
        QList<std::pair<QString, PgParams>> list;
        for (const QString& t : texts)
            list.append({t, {}});
        QStringList answers;
        c.execTogether(list, PgConnection::Mode::User,
                       [&answers](int index, const PgResult& r) {
                           answers << QStringLiteral("%1:%2").arg(index).arg(r.rowCount() ? r.value(0, 0) : QStringLiteral("-"));
                       },
                       answered);
        return answers;
    };
    int answered = -1;

    // With nothing open, the BEGIN goes with them: a cursor declared and read at once.
    EXPECT_EQ(send({QStringLiteral("declare c cursor for select g from generate_series(1, 3) g"),
                    QStringLiteral("fetch forward 2 from c")},
                   &answered),
              (QStringList{"0:-", "1:1"}));
    EXPECT_TRUE(c.inTransaction());
    EXPECT_EQ(started.count(), 1);
    // The cursor lives as long as its transaction and keeps its place: the first fetch took 1 and
    // 2 and listed the first of them, so this one starts at 3.
    EXPECT_EQ(send({QStringLiteral("fetch forward 2 from c")}, &answered), (QStringList{"0:3"}));

    // Inside the user's transaction a failing text undoes the texts sent with it and nothing
    // before them.
    c.exec(QStringLiteral("insert into together_t values (1)"));
    try {
        send({QStringLiteral("insert into together_t values (2)"), QStringLiteral("select 1/0"),
              QStringLiteral("insert into together_t values (3)")},
             &answered);
        ADD_FAILURE() << "no error";
    } catch (const PgError& e) {
        EXPECT_EQ(e.sqlState, QStringLiteral("22012"));
    }
    // The insert of 2 ran and the division failed, so one text was answered, yet its row is undone
    // with the rest.
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(c.inTransaction());
    EXPECT_FALSE(c.transactionFailed());
    EXPECT_EQ(c.query(QStringLiteral("select string_agg(i::text, ',') from together_t")).value(0, 0), QStringLiteral("1"));

    // The caller's own failure goes on once every text has run; the connection reads on and
    // keeps the work of those texts.
    EXPECT_THROW(c.execTogether({{QStringLiteral("insert into together_t values (4)"), {}},
                                 {QStringLiteral("insert into together_t values (5)"), {}}},
                                PgConnection::Mode::User,
                                [](int, const PgResult&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_FALSE(c.isBusy());
    EXPECT_FALSE(c.transactionFailed());
    c.commit();
    // Rows 1, 4 and 5. Rows 2 and 3 belonged to the failed group, while 4 and 5 had run before the
    // callback's exception went on.
    EXPECT_EQ(committedCount(QStringLiteral("together_t")), 3);

    // With nothing open, a failure leaves no transaction behind, and the listeners hear it
    // begin and end.
    EXPECT_THROW(send({QStringLiteral("select 1/0")}, &answered), PgError);
    EXPECT_EQ(answered, 0);
    EXPECT_FALSE(c.inTransaction());
    // The cursor opened the first transaction and the failing text the second. The one rollback is
    // that of the second: undoing a group inside the user's transaction is not reported as a
    // rollback.
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(rolled.count(), 1);
    EXPECT_EQ(c.query(QStringLiteral("select 2")).value(0, 0), QStringLiteral("2"));
    db().execSuper(QStringLiteral("drop table together_t"));
}

// Rows handed over one at a time come in order with their nulls, and every way such a read can
// fail (the server's error halfway, the caller's own) leaves the pending work and a usable
// connection behind.
TEST(PgConnection, RowsStreamedOneAtATimeFailAsOneAndKeepPendingWork)
{
    db().execSuper(QStringLiteral("create table streamed_t(i int); grant all on streamed_t to public;"));
    PgConnection c = db().connectUser();
    c.setAutoCommit(false);
    c.exec(QStringLiteral("insert into streamed_t values (1)"));
    // Seven rows are behind the cursor and five are fetched. nullif() makes odd null for even g,
    // and e is an empty text, so null and empty have to be told apart row by row.
    c.execTogether({{QStringLiteral("declare s cursor for select g, nullif(g % 2, 0)::text as odd, '' as e "
                                    "from generate_series(1, 7) g"),
                     {}}},
                   PgConnection::Mode::User, [](int, const PgResult&) {});
    QStringList rows;
    QStringList columns;
    c.execStreaming(
        QStringLiteral("fetch forward 5 from s"), PgConnection::Mode::User,
        [&rows](const PgRowView& row) {
            rows << QStringLiteral("%1/%2/%3")
                        .arg(QString::fromUtf8(row.rawValue(0)),
                             row.isNullValue(1) ? QStringLiteral("null") : QString::fromUtf8(row.rawValue(1)),
                             row.isNullValue(2) ? QStringLiteral("null") : QStringLiteral("empty"));
        },
        [&columns](int, const PgResult& end) {
            columns = end.columnNames();
            // The rows have already gone to the first callback, so the closing result brings the
            // column names and no rows.
            EXPECT_EQ(end.rowCount(), 0);
        });
    EXPECT_EQ(rows, (QStringList{"1/1/empty", "2/null/empty", "3/1/empty", "4/null/empty", "5/1/empty"}));
    EXPECT_EQ(columns, (QStringList{"g", "odd", "e"}));

    struct Case
    {
        const char* what;
        QString sql;
        bool callerFails;
    };
    // In the first case g = 1 gives -5, g = 2 gives -10 and g = 3 divides by zero, so two rows
    // arrive before the error. In the second the callback throws at its second row with nearly all
    // of the 100000 rows still to come, and these must not be left on the connection.
    const Case cases[] = {
        {"the server fails halfway", QStringLiteral("select 10 / (g - 3) from generate_series(1, 5) g"), false},
        {"the caller fails halfway", QStringLiteral("select g from generate_series(1, 100000) g"), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int seen = 0;
        const auto each = [&seen, &k](const PgRowView&) {
            if (++seen == 2 && k.callerFails)
                throw std::runtime_error("stop");
        };
        if (k.callerFails)
            EXPECT_THROW(c.execStreaming(k.sql, PgConnection::Mode::User, each, {}), std::runtime_error);
        else
            EXPECT_THROW(c.execStreaming(k.sql, PgConnection::Mode::User, each, {}), PgError);
        EXPECT_GE(seen, 2);
        EXPECT_FALSE(c.isBusy());
        EXPECT_TRUE(c.inTransaction());
        EXPECT_FALSE(c.transactionFailed());
        EXPECT_EQ(c.query(QStringLiteral("select string_agg(i::text, ',') from streamed_t")).value(0, 0),
                  QStringLiteral("1"));
    }
    c.commit();
    EXPECT_EQ(committedCount(QStringLiteral("streamed_t")), 1);
    db().execSuper(QStringLiteral("drop table streamed_t"));
}

TEST(PgConnection, OutsideTransactionIsRefusedWhileWorkIsPending)
{
    db().execSuper(QStringLiteral("create table vac_t(i int); grant all on vac_t to public;"));
    PgConnection c = db().connectSuper();
    c.setAutoCommit(false);
    c.exec(QStringLiteral("insert into vac_t values (1)"));
    // VACUUM cannot run inside a transaction block. The call is refused, and the pending insert is
    // neither committed nor rolled back to make way for it.
    EXPECT_THROW(c.exec(QStringLiteral("vacuum vac_t"), {}, PgConnection::Mode::OutsideTransaction), PgError);
    EXPECT_TRUE(c.inTransaction());
    c.commit();
    EXPECT_NO_THROW(c.exec(QStringLiteral("vacuum vac_t"), {}, PgConnection::Mode::OutsideTransaction));
}

namespace {
// Cancels the statement 100 ms after the wait for it begins. The timer fires only if events are
// processed during the wait, so the class also shows that waiting does not block the event loop.
class CancellingObserver : public PgWaitObserver
{
public:
    int started = 0;
    int finished = 0;
    void waitStarted(PgConnection& connection, const QString&) override
    {
        ++started;
        // The lambda keeps a reference to the connection, which therefore has to outlive the
        // timer.
        QTimer::singleShot(100, [&connection] { connection.cancel(); });
    }
    void waitFinished(PgConnection&) override { ++finished; }
};

// Calls back into the connection while its statement is running and notes whether the second one
// was refused as busy. It then cancels at once, so the test does not sit through the sleep.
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
    // The observer is set for the class, not for one connection, and it lives on this stack. It
    // has to be taken out before the function ends, and before the last query so that the counts
    // stay at one.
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
    // Well short of the statement's 30 s, with room for a loaded machine to send the cancel.
    EXPECT_LT(t.elapsed(), 10000);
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
    // The lambda writes into the local list and has no receiver object that would end the
    // connection for it, so it is disconnected by its handle before the list goes away.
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
    // The server's own error text is searched too, since it quotes the statement from the fault
    // onwards. The masked form must keep the rest of the statement readable, with five asterisks
    // in place of the literal.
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
    // Running the block displays nothing here; its notice waits on the connection until it is
    // taken.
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
    // Shared by all the calls below. A non-null error pointer means failure, and then the result
    // is not looked at; calls counts both outcomes, so the final check can tell that no further
    // callback came.
    const auto done = [&](const PgResult& r, const PgError* e) {
        ++calls;
        if (e)
            error = e->message;
        else
            value = r.value(0, 0);
    };
    c.execAsync(QStringLiteral("select :a::int + 1"), {{QStringLiteral("a"), 41}}, &context, done);
    // The text has been sent, but its answer is read only when the event loop runs, as waitUntil()
    // lets it. Until then the connection is taken.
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
    // Closed while the server still sleeps: calls must stay at 2 although an answer was due.
    c.close();
    {
        PgConnection d = db().connectUser();
        auto* gone = new QObject;
        d.execAsync(QStringLiteral("select 1"), {}, gone, done);
        // The context goes before the answer arrives. The callback is dropped with it, but the
        // answer must still be read, or d would stay busy for good.
        delete gone;
        ASSERT_TRUE(waitUntil([&] { return !d.isBusy(); })) << "the answer is still read";
    }
    EXPECT_EQ(calls, 2);
}

namespace {
// Rows of the COPY text format, fed to copyIn() in cuts that ignore row ends.
PgConnection::CopySource feed(const QByteArray& data, int cut)
{
    // The position is held through a shared pointer because the lambda can be copied; the copies
    // then go on from one place instead of each starting at the beginning.
    auto at = std::make_shared<qsizetype>(0);
    return [data, cut, at](QByteArray& chunk) {
        chunk = data.mid(*at, cut);
        *at += chunk.size();
        // True means that more is to come. The last piece is handed over together with false:
        // "1\n2\n" with a cut of 100 is one chunk of 4 bytes and then the end.
        return *at < data.size();
    };
}

long long countIn(PgConnection& c, const QString& table)
{
    return c.query(QStringLiteral("select count(*) from %1").arg(table)).value(0, 0).toLongLong();
}
} // namespace

TEST(PgConnectionCopy, StreamsRowsOutAndLoadsThemBack)
{
    // The rows hold what the text format must escape or mark: a tab, a line break, a backslash,
    // quotes, and null beside an empty text.
    db().execSuper(QStringLiteral(
        "create table copy_src(id int, t text, d date, ts timestamptz, b boolean, n numeric);"
        "insert into copy_src values (1, E'tab\\there, quote '' \" and\\nline', '1850-01-02', '2024-02-29 13:45:30+05:30', true, 1.5),"
        " (2, null, null, null, null, null), (3, '', '2024-01-01', null, false, -0.001), (4, 'ünïcødé \\ back', null, null, null, 1e20);"
        "create table copy_dst (like copy_src); grant all on copy_src, copy_dst to public;"));
    PgConnection c = db().connectUser();
    QByteArray out;
    int calls = 0;
    const long long rows = c.copyOut(QStringLiteral("copy copy_src to stdout"), [&](const char* data, int size) {
        ++calls;
        out.append(data, size);
        // True asks for the next row; false would stop the copy.
        return true;
    });
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(calls, 4) << "one call per row";
    // Cuts of 7 bytes fall inside fields and escapes, so the chunks have to be joined as a plain
    // stream and not taken as rows.
    EXPECT_EQ(c.copyIn(QStringLiteral("copy copy_dst from stdin"), feed(out, 7)), 4);
    // Each side is subtracted from the other, duplicates counted and nulls held equal, so a count
    // of 0 means that both tables have the same rows.
    EXPECT_EQ(c.query(QStringLiteral("select count(*) from ((table copy_src except all table copy_dst) union all "
                                     "(table copy_dst except all table copy_src)) x")).value(0, 0),
              QStringLiteral("0"));
}

TEST(PgConnectionCopy, AFailedLoadLeavesNothingAndKeepsPendingWork)
{
    db().execSuper(QStringLiteral("create table copy_fail(id int, d date); grant all on copy_fail to public;"));
    QByteArray data;
    // Row 700 has a 30th of February. The data is 14893 bytes, four chunks of at most 4096, and
    // the bad row lies in the third, so good rows were sent both before and after it.
    for (int i = 1; i <= 1000; ++i)
        data += QByteArray::number(i) + (i == 700 ? "\t2024-02-30\n" : "\t2024-01-01\n");

    for (const bool autoCommit : {true, false}) {
        SCOPED_TRACE(autoCommit ? "auto-commit" : "pending transaction");
        db().execSuper(QStringLiteral("truncate copy_fail"));
        PgConnection c = db().connectUser();
        c.setAutoCommit(autoCommit);
        c.exec(QStringLiteral("insert into copy_fail values (0, null)"));
        // Set up after the insert and before the load, so that it hears just what the load does to
        // the transaction.
        QSignalSpy rolled(c.events(), &PgConnectionEvents::rolledBack);
        try {
            c.copyIn(QStringLiteral("copy copy_fail from stdin"), feed(data, 4096));
            ADD_FAILURE() << "a bad date was loaded";
        } catch (const PgError& e) {
            EXPECT_EQ(e.sqlState, QStringLiteral("22008")) << e.message.toStdString();
            EXPECT_TRUE(e.detail.contains(QStringLiteral("line 700"))) << e.text().toStdString();
        }
        EXPECT_EQ(rolled.count(), 0) << "the earlier insert is not rolled back";
        // With auto-commit nothing may be left open after the failure; without it the user's
        // transaction has to be still there, holding row 0.
        EXPECT_EQ(c.inTransaction(), !autoCommit);
        EXPECT_EQ(countIn(c, QStringLiteral("copy_fail")), 1);

        // A source that fails midway aborts the copy and its error reaches the caller.
        int chunks = 0;
        // Two chunks of one row each have gone out when the third call throws. The copy has to be
        // ended on the server too, or the count below would find the connection still in the
        // middle of it.
        EXPECT_THROW(c.copyIn(QStringLiteral("copy copy_fail from stdin"),
                              [&](QByteArray& chunk) {
                                  if (++chunks == 3)
                                      throw std::runtime_error("the file ends midway");
                                  chunk = QByteArray::number(chunks) + "\t2024-01-01\n";
                                  return true;
                              }),
                     std::runtime_error);
        EXPECT_EQ(countIn(c, QStringLiteral("copy_fail")), 1);
        EXPECT_EQ(c.inTransaction(), !autoCommit);
        c.commit();
        EXPECT_EQ(committedCount(QStringLiteral("copy_fail")), 1);
    }
}

TEST(PgConnectionCopy, ALoadWithoutAutoCommitStaysPending)
{
    db().execSuper(QStringLiteral("create table copy_pending(id int); grant all on copy_pending to public;"));
    PgConnection c = db().connectUser();
    c.setAutoCommit(false);
    QSignalSpy started(c.events(), &PgConnectionEvents::transactionStarted);
    // The result is the number of rows. The load opens the transaction as any other write does,
    // and what it loaded waits for the commit.
    EXPECT_EQ(c.copyIn(QStringLiteral("copy copy_pending from stdin"), feed("1\n2\n", 100)), 2);
    EXPECT_TRUE(c.inTransaction());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(committedCount(QStringLiteral("copy_pending")), 0);
    c.commit();
    EXPECT_EQ(committedCount(QStringLiteral("copy_pending")), 2);
}

TEST(PgConnectionCopy, RefusalsAndStopsLeaveTheConnectionUsable)
{
    // The table of 200000 rows belongs to the superuser, who grants others reading and not
    // writing. The same table can thus be copied out below and is refused for copying in.
    db().execSuper(QStringLiteral("create table copy_big as select g from generate_series(1, 200000) g;"
                                  "create table copy_secret(i int); revoke all on copy_secret from public;"
                                  "grant select on copy_big to public;"));
    PgConnection c = db().connectUser();
    struct Case { const char* sql; const char* state; bool out; };
    // The last field picks the direction. "select 1" is a valid statement but no COPY, and has to
    // end in an error rather than leave its row unread.
    const Case cases[] = {
        {"copy no_such_table to stdout", "42P01", true},
        {"copy copy_secret to stdout", "42501", true},
        {"copy copy_secret from stdin", "42501", false},
        {"select 1", "", true},
        {"copy copy_big from stdin", "42501", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        try {
            if (k.out)
                c.copyOut(QString::fromUtf8(k.sql), [](const char*, int) { return true; });
            else
                c.copyIn(QString::fromUtf8(k.sql), feed("1\n", 10));
            ADD_FAILURE() << "no error";
        } catch (const PgError& e) {
            EXPECT_EQ(e.sqlState, QString::fromUtf8(k.state)) << e.message.toStdString();
        }
        // Asked after each refusal on the same connection, which would fail here if the attempt
        // had left it in copy mode.
        EXPECT_EQ(c.query(QStringLiteral("select 7")).value(0, 0), QStringLiteral("7"));
    }
    // The sink stops after ten rows: the rest is not read into memory, the server stops.
    int seen = 0;
    try {
        // The sink returns true nine times and false on the tenth row. No further row may reach
        // it, although the server has many more to send.
        c.copyOut(QStringLiteral("copy copy_big to stdout"), [&](const char*, int) { return ++seen < 10; });
        ADD_FAILURE() << "the stop was not reported";
    } catch (const PgError& e) {
        // The same state as for a cancelled statement: the stop makes the server break off the
        // copy, and the caller learns that the data is not complete.
        EXPECT_EQ(e.sqlState, QStringLiteral("57014"));
    }
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(c.query(QStringLiteral("select 8")).value(0, 0), QStringLiteral("8"));
}

TEST(PgConnectionCopy, TheProgressWindowsCancelStopsALoad)
{
    db().execSuper(QStringLiteral("create table copy_cancel(i int); grant all on copy_cancel to public;"));
    PgConnection c = db().connectUser();
    QList<SqlTraceEvent> events;
    auto link = QObject::connect(&SqlTrace::instance(), &SqlTrace::traced,
                                 [&](const SqlTraceEvent& e) { events << e; });
    // The first wait starts the 100 ms timer, and the cancel then arrives while chunks are still
    // being produced. The load must let events through between them for this to work.
    CancellingObserver observer;
    PgConnection::setWaitObserver(&observer);
    long long n = 0;
    try {
        // Endless rows: only the Cancel ends it.
        c.copyIn(QStringLiteral("copy copy_cancel from stdin"), [&](QByteArray& chunk) {
            for (int i = 0; i < 1000; ++i)
                chunk += QByteArray::number(++n) + '\n';
            // The limit keeps the test from running without end if the cancel has no effect.
            return n < 500000000;
        });
        ADD_FAILURE() << "the load was not cancelled";
    } catch (const PgError& e) {
        EXPECT_EQ(e.sqlState, QStringLiteral("57014")) << e.message.toStdString();
    }
    PgConnection::setWaitObserver(nullptr);
    QObject::disconnect(link);
    EXPECT_EQ(observer.started, 1);
    EXPECT_EQ(observer.finished, 1);
    // Rows already sent before the cancel are gone with it; a load counts as a whole or not at
    // all.
    EXPECT_EQ(countIn(c, QStringLiteral("copy_cancel")), 0);
    bool traced = false;
    // The COPY itself is traced as a statement, in the words the caller gave, even though it was
    // cancelled.
    for (const SqlTraceEvent& e : events)
        traced |= e.kind == SqlTraceEvent::Statement && e.text == QStringLiteral("copy copy_cancel from stdin");
    EXPECT_TRUE(traced);
}
