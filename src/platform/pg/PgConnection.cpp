#include "PgConnection.h"
#include "SqlLexer.h"
#include "SqlTrace.h"
#include "platform/system/BusyGate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

#include <poll.h>
#include <time.h>

namespace {

PgWaitObserver* g_waitObserver = nullptr;

const char* const kGuard = "korvalde_guard";

// How long a statement may run before the progress window comes up.
constexpr int kWaitWindowDelayMs = 300;

QString fieldOf(const PGresult* r, int code)
{
    const char* v = PQresultErrorField(r, code);
    return v ? QString::fromUtf8(v) : QString();
}

PgError errorFromResult(const PGresult* r, PGconn* conn, const QString& sql)
{
    PgError e;
    if (r) {
        e.sqlState = fieldOf(r, PG_DIAG_SQLSTATE);
        e.message = fieldOf(r, PG_DIAG_MESSAGE_PRIMARY);
        e.detail = fieldOf(r, PG_DIAG_MESSAGE_DETAIL);
        e.hint = fieldOf(r, PG_DIAG_MESSAGE_HINT);
        e.position = fieldOf(r, PG_DIAG_STATEMENT_POSITION).toInt();
        if (e.message.isEmpty())
            e.message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        // Which line of a COPY failed ("COPY t, line 700, column d: ...") is what tells the
        // user where the data is wrong.
        const QString context = fieldOf(r, PG_DIAG_CONTEXT);
        if (context.startsWith(QLatin1String("COPY ")))
            e.detail = e.detail.isEmpty() ? context : e.detail + QLatin1Char('\n') + context;
    }
    if (e.message.isEmpty() && conn)
        e.message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (e.message.isEmpty())
        e.message = QStringLiteral("Unknown error.");
    e.statement = sql;
    return e;
}

QByteArray paramText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "t" : "f";
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

void traceEvent(SqlTraceEvent::Kind kind, const QString& label, const QString& text, qint64 ms = 0)
{
    SqlTraceEvent e;
    e.kind = kind;
    e.connection = label;
    e.text = text;
    e.durationMs = ms;
    SqlTrace::instance().record(e);
}

// What libpq's waiting connect (PQconnectdbParams) does, with the wait on a monotonic clock:
// libpq measures connect_timeout on the wall clock, in whole seconds, so a clock set forward
// while it waits (a machine resuming, a time sync on a loaded host) ends the attempt at once
// with "timeout expired", however little time has passed. As in libpq, each address tried gets
// the whole timeout. Empty when the connect ended by itself (PQstatus tells how); the message
// when the wait did (the time ran out, or the socket could not be waited on).
QString finishConnecting(PGconn* conn, int timeoutSeconds)
{
    // libpq's own floor of two seconds, kept so that a timeout means what its documentation says.
    auto fresh = [timeoutSeconds] {
        return timeoutSeconds > 0 ? QDeadlineTimer(std::chrono::seconds(std::max(timeoutSeconds, 2)))
                                  : QDeadlineTimer(QDeadlineTimer::Forever);
    };
    auto text = [](const char* s) { return QString::fromUtf8(s ? s : ""); };
    QDeadlineTimer deadline;
    QString address;
    // A new connect waits for its socket to take the first write.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const QString host = text(PQhost(conn)), port = text(PQport(conn));
        const QString now = host + QLatin1Char('\n') + text(PQhostaddr(conn)) + QLatin1Char('\n') + port;
        if (now != address) {
            address = now;
            deadline = fresh();
        }
        auto failed = [&](const QString& why) {
            const bool socket = host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'));
            return QStringLiteral("connection to server %1 failed: %2")
                .arg(socket ? QStringLiteral("on socket \"%1/.s.PGSQL.%2\"").arg(host, port)
                            : QStringLiteral("at \"%1\", port %2").arg(host, port),
                     why);
        };
        pollfd fd{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (fd.fd < 0)
            return failed(QStringLiteral("invalid socket"));
        int ready = 0;
        do {
            const qint64 left = deadline.remainingTime();
            ready = ::poll(&fd, 1, left < 0 ? -1 : int(std::min<qint64>(left, std::numeric_limits<int>::max())));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0)
            return failed(QStringLiteral("timeout expired"));
        if (ready < 0)
            return failed(QStringLiteral("poll() failed: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        // A socket closed or in error is PQconnectPoll's to report.
        state = PQconnectPoll(conn);
    }
    return {};
}

} // namespace

struct PgConnection::Private
{
    PGconn* conn = nullptr;
    PgConnectionParams params;
    int serverVersion = 0;
    bool autoCommit = true;
    bool busy = false;
    QStringList notices;
    std::unique_ptr<PgConnectionEvents> events = std::make_unique<PgConnectionEvents>();
    PgConnection* owner = nullptr;
    bool lost = false;          // the server ended the session; the next exec opens it again
    bool txWhenSent = false;    // a transaction was open when the last text was sent
    QString lastFatal;          // the server's FATAL message, which comes before it closes

    static void noticeReceiver(void* arg, const PGresult* r)
    {
        auto* self = static_cast<Private*>(arg);
        QString text = fieldOf(r, PG_DIAG_MESSAGE_PRIMARY);
        if (text.isEmpty())
            text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        const QString severity = fieldOf(r, PG_DIAG_SEVERITY_NONLOCALIZED);
        if (severity == QLatin1String("FATAL") || severity == QLatin1String("PANIC"))
            self->lastFatal = text;
        if (!severity.isEmpty())
            text = fieldOf(r, PG_DIAG_SEVERITY) + QStringLiteral(": ") + text;
        self->notices << text;
        traceEvent(SqlTraceEvent::Notice, self->label(), text);
        emit self->events->notice(text);
    }

    QString label() const
    {
        QString host = params.host.isEmpty() ? QStringLiteral("localhost") : params.host;
        QString s = params.user + QLatin1Char('@') + host;
        if (params.port)
            s += QLatin1Char(':') + QString::number(params.port);
        return s + QLatin1Char('/') + params.database;
    }

    PGTransactionStatusType txStatus() const
    {
        return conn ? PQtransactionStatus(conn) : PQTRANS_UNKNOWN;
    }

    bool inTransaction() const
    {
        const auto s = txStatus();
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }

    // When the session is gone (the server ended it, or the network), turns e into the one
    // message the user gets about it, closes the dead connection and tells the listeners.
    void markLost(PgError& e)
    {
        if (!conn || PQstatus(conn) != CONNECTION_BAD)
            return;
        const QString reason = lastFatal.isEmpty() ? e.message : lastFatal;
        e.connectionLost = true;
        e.message = QStringLiteral("The connection to the database was lost: %1").arg(reason.trimmed());
        e.detail = txWhenSent ? QStringLiteral("The work not yet committed on this connection is gone. The next "
                                               "action connects again.")
                              : QStringLiteral("The next action connects again.");
        e.hint.clear();
        lost = true;
        lastFatal.clear();
        PQfinish(conn);
        conn = nullptr;
        busy = false;
        traceEvent(SqlTraceEvent::Error, label(), e.message);
        // Every cursor, savepoint and uncommitted change went with the session.
        if (txWhenSent)
            emit events->rolledBack();
        emit events->disconnected();
        emit events->connectionLost(e.text());
    }

    void reconnect()
    {
        const bool autoCommitWas = autoCommit;
        try {
            owner->open(params);
        } catch (PgError& e) {
            lost = true; // the next action tries again
            e.connectionLost = true;
            e.message = QStringLiteral("The connection to the database was lost and cannot be opened again: %1")
                            .arg(e.message);
            throw;
        }
        autoCommit = autoCommitWas;
        emit events->reconnected();
    }

    // The parameters' values as the server takes them, in the order of the text's $n: by
    // position, or by the names the text uses. Throws when a name has no value.
    struct Values
    {
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;

        Values(const PgParams& params, const QStringList& names, bool positional)
        {
            const int count = positional ? int(params.size()) : int(names.size());
            values.reserve(count);
            for (int i = 0; i < count; ++i) {
                const PgParam* p = positional ? &params.at(i) : nullptr;
                for (int k = 0; !p && k < params.size(); ++k)
                    if (sameParameterName(params.at(k).name, names.at(i)))
                        p = &params.at(k);
                if (!p)
                    throw PgError(QStringLiteral("No value was given for the parameter :%1.").arg(names.at(i)));
                const bool null = p->value.isNull() || !p->value.isValid();
                values.push_back(null ? QByteArray() : paramText(p->value));
                pointers.push_back(null ? nullptr : values.back().constData());
            }
        }
    };

    // Sends one text (with or without parameters); throws when it cannot be sent.
    void send(const QString& sql, const QStringList& paramNames, const PgParams& params,
              bool positional, bool trace)
    {
        if (!conn || PQstatus(conn) != CONNECTION_OK)
            throw PgError(QStringLiteral("The connection to the database is not open."));
        txWhenSent = inTransaction();
        lastFatal.clear();
        if (busy)
            throw PgError(QStringLiteral("The connection is busy with another statement; wait for it to finish or cancel it."));

        const QByteArray text = sql.toUtf8();
        int sent = 0;
        if (!paramNames.isEmpty() || positional) {
            const Values values(params, paramNames, positional);
            sent = PQsendQueryParams(conn, text.constData(), int(values.pointers.size()), nullptr,
                                     values.pointers.data(), nullptr, nullptr, 0);
        } else {
            sent = PQsendQuery(conn, text.constData());
        }
        if (!sent) {
            PgError e = errorFromResult(nullptr, conn, sql);
            if (trace)
                traceEvent(SqlTraceEvent::Error, label(), e.message);
            markLost(e);
            throw e;
        }
    }

    // Sends one text (with or without parameters) and waits for all of its results without
    // blocking the event loop. Returns the last result; throws on the first error.
    PgResult run(const QString& sql, const QStringList& paramNames, const PgParams& params,
                 bool positional, bool trace = true)
    {
        send(sql, paramNames, params, positional, trace);
        QElapsedTimer clock;
        clock.start();
        busy = true;
        waitForResult(sql);
        return collect(sql, clock.elapsed(), trace);
    }

    // Reads every result of the text sent last, once the server has answered it.
    PgResult collect(const QString& sql, qint64 ms, bool trace)
    {
        PGresult* last = nullptr;
        PGresult* failed = nullptr;
        while (PGresult* r = PQgetResult(conn)) {
            const auto status = PQresultStatus(r);
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
                // The first error tells why: a session the server ends gives its reason first,
                // then the client library's "server closed the connection".
                if (failed)
                    PQclear(r);
                else
                    failed = r;
                continue;
            }
            if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
                // COPY to or from the client has no place here: end it so the connection stays usable.
                if (status == PGRES_COPY_IN)
                    PQputCopyEnd(conn, "COPY from the client is not supported here.");
                else {
                    char* buffer = nullptr;
                    while (PQgetCopyData(conn, &buffer, 0) > 0)
                        PQfreemem(buffer);
                }
                PQclear(r);
                continue;
            }
            if (last)
                PQclear(last);
            last = r;
        }
        busy = false;
        if (failed) {
            if (last)
                PQclear(last);
            PgError e = errorFromResult(failed, conn, sql);
            PQclear(failed);
            if (trace) {
                traceEvent(SqlTraceEvent::Statement, label(), sql, ms);
                traceEvent(SqlTraceEvent::Error, label(), e.message, ms);
            }
            markLost(e);
            throw e;
        }
        if (PQstatus(conn) != CONNECTION_OK) {
            if (last)
                PQclear(last);
            PgError e = errorFromResult(nullptr, conn, sql);
            if (trace)
                traceEvent(SqlTraceEvent::Error, label(), e.message, ms);
            markLost(e);
            throw e;
        }
        if (trace)
            traceEvent(SqlTraceEvent::Statement, label(), sql, ms);
        return PgResult(last);
    }

    void waitForResult(const QString& sql)
    {
        if (PQconsumeInput(conn) && !PQisBusy(conn))
            return;
        // A connection the client library has dropped has no socket to wait on: its results
        // (the error) are there to read.
        if (PQsocket(conn) < 0 || PQstatus(conn) == CONNECTION_BAD)
            return;
        if (!QCoreApplication::instance()) {
            // No event loop to wait in (a command-line tool): plain blocking wait.
            return;
        }
        const BusyGate::Hold hold;
        QEventLoop loop;
        bool done = false;
        QSocketNotifier notifier(PQsocket(conn), QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            if (!PQconsumeInput(conn) || !PQisBusy(conn)) {
                done = true;
                notifier.setEnabled(false);
                loop.quit();
            }
        });
        // Until the progress window is up, user input waits, so that nothing else can start.
        QTimer showTimer;
        showTimer.setSingleShot(true);
        QObject::connect(&showTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
        showTimer.start(kWaitWindowDelayMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (done)
            return;
        PgWaitObserver* observer = g_waitObserver;
        if (observer)
            observer->waitStarted(*owner, sql);
        if (!done)
            loop.exec(observer ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (observer)
            observer->waitFinished(*owner);
    }

    // The text as sent: named parameters become $n (their names in order in names).
    static QString prepared(const QString& sql, const PgParams& params, QStringList* names, bool* positional)
    {
        *positional = false;
        if (params.isEmpty())
            return sql;
        if (params.first().name.isEmpty()) {
            *positional = true;
            return sql;
        }
        return translateNamedParameters(sql, names);
    }

    PgResult runText(const QString& sql, const PgParams& params, bool trace = true)
    {
        QStringList names;
        bool positional = false;
        const QString text = prepared(sql, params, &names, &positional);
        return run(text, names, params, positional, trace);
    }

    // The answer to an execAsync text, when the socket says there is something to read.
    void asyncReadable()
    {
        if (!conn || !asyncNotifier)
            return;
        if (PQconsumeInput(conn) && PQisBusy(conn))
            return;
        // The notifier is inside its own signal: it goes once control is back in the loop.
        asyncNotifier->setEnabled(false);
        asyncNotifier.release()->deleteLater();
        AsyncDone done = std::move(asyncDone);
        const QPointer<QObject> context = asyncContext;
        asyncContext = nullptr;
        const QString sql = asyncSql;
        PgResult result;
        std::optional<PgError> error;
        try {
            result = collect(sql, asyncClock.elapsed(), true);
        } catch (const PgError& e) {
            error = e;
        }
        // done may close this connection or send the next text: nothing of this call runs
        // after it.
        if (done && context)
            done(result, error ? &*error : nullptr);
    }

    std::unique_ptr<QSocketNotifier> asyncNotifier;
    AsyncDone asyncDone;
    QPointer<QObject> asyncContext;
    QString asyncSql;
    QElapsedTimer asyncClock;

    void simple(const char* sql)
    {
        run(QString::fromLatin1(sql), {}, {}, false, false);
    }

    void begin()
    {
        run(QStringLiteral("BEGIN"), {}, {}, false, true);
        emit events->transactionStarted();
    }

    // Hands each row of the text being read to eachRow (which must not throw), and returns
    // what ends its answer (the result without rows, or the error).
    PGresult* streamRows(const QString& sql, const PgConnection::EachRow& eachRow)
    {
        if (!PQsetSingleRowMode(conn)) {
            // The answer comes whole: its rows are handed over all the same.
            waitForResult(sql);
            PGresult* whole = PQgetResult(conn);
            if (whole && PQresultStatus(whole) == PGRES_TUPLES_OK) {
                for (int row = 0; row < PQntuples(whole); ++row)
                    eachRow(PgRowView(whole, row));
            }
            return whole;
        }
        const BusyGate::Hold hold;
        CopyPump pump(this, sql);
        for (;;) {
            while (PQisBusy(conn)) {
                if (!PQconsumeInput(conn))
                    break;
                if (PQisBusy(conn))
                    pump.waitReadable();
            }
            PGresult* r = PQgetResult(conn);
            if (!r || PQresultStatus(r) != PGRES_SINGLE_TUPLE)
                return r;
            eachRow(PgRowView(r));
            PQclear(r);
        }
    }

    // Sends every text in one pipeline and hands each answer on as it comes. Parameters go
    // positionally ($n), as the pipeline takes no simple-protocol text.
    // quiet marks texts the trace does not show (the guard's own savepoint and release, as
    // simple() sends them untraced).
    // With eachRow, the rows of the texts from index streamFrom up to streamTo come one at a time
    // (single-row mode).
    PgResult pipeline(const QList<std::pair<QString, PgParams>>& texts, const EachResult& each,
                      const std::vector<bool>* quiet = nullptr, int streamFrom = -1, int streamTo = -1,
                      const PgConnection::EachRow* eachRow = nullptr)
    {
        if (!conn || PQstatus(conn) != CONNECTION_OK)
            throw PgError(QStringLiteral("The connection to the database is not open."));
        if (busy)
            throw PgError(QStringLiteral("The connection is busy with another statement; wait for it to finish or cancel it."));
        txWhenSent = inTransaction();
        lastFatal.clear();
        QStringList sent;
        const auto failSend = [&](const QString& sql) {
            PgError e = errorFromResult(nullptr, conn, sql);
            traceEvent(SqlTraceEvent::Error, label(), e.message);
            markLost(e);
            return e;
        };
        // Every text and its values are made before anything is sent: a pipeline cannot be left
        // halfway.
        std::vector<std::pair<QString, Values>> prepared_;
        prepared_.reserve(texts.size());
        for (const auto& [sql, params] : texts) {
            QStringList names;
            bool positional = false;
            const QString text = prepared(sql, params, &names, &positional);
            prepared_.emplace_back(text, Values(params, names, positional));
        }
        if (!PQenterPipelineMode(conn))
            throw failSend(QString());
        for (const auto& [sql, values] : prepared_) {
            if (!PQsendQueryParams(conn, sql.toUtf8().constData(), int(values.pointers.size()), nullptr,
                                   values.pointers.data(), nullptr, nullptr, 0))
                throw failSend(sql);
            sent << sql;
        }
        if (!PQpipelineSync(conn))
            throw failSend(sent.value(0));
        busy = true;
        std::optional<PgError> failed;
        QElapsedTimer clock;
        clock.start();
        for (int index = 0;; ++index) {
            // Each text's answer, then the end of the pipeline.
            const QString sql = sent.value(index);
            PGresult* r = nullptr;
            if (index >= streamFrom && index < streamTo && eachRow && !failed) {
                r = streamRows(sql, *eachRow);
            } else {
                waitForResult(sql);
                r = PQgetResult(conn);
            }
            if (!r) {
                busy = false;
                // A session the server ends gives its reason first, as an error of the text it
                // was reading; the client library's "server closed the connection" comes after.
                PgError e = failed ? *failed : errorFromResult(nullptr, conn, sql);
                markLost(e);
                throw e;
            }
            const auto status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            PgResult result(r);
            // The end of this text's answer.
            while (PGresult* rest = PQgetResult(conn))
                PQclear(rest);
            if (failed || status == PGRES_PIPELINE_ABORTED)
                continue;
            const bool traced = !quiet || index >= int(quiet->size()) || !quiet->at(size_t(index));
            if (traced)
                traceEvent(SqlTraceEvent::Statement, label(), sql, clock.restart());
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
                failed = errorFromResult(r, conn, sql);
                traceEvent(SqlTraceEvent::Error, label(), failed->message);
                continue;
            }
            try {
                each(index, result);
            } catch (...) {
                // The rest of the answers are read, so that the connection can go on.
                drainPipeline();
                throw;
            }
        }
        PQexitPipelineMode(conn);
        busy = false;
        if (failed)
            throw *failed;
        return {};
    }

    void together(const QList<std::pair<QString, PgParams>>& texts, Mode mode, const EachResult& each, int* answered,
                  const PgConnection::EachRow* eachRow = nullptr)
    {
        if (lost)
            reconnect();
        if (answered)
            *answered = 0;
        enum class Guard { None, Savepoint, Begin };
        Guard how = Guard::None;
        const auto tx = txStatus();
        if (tx == PQTRANS_INTRANS && (mode == Mode::User || mode == Mode::Catalog))
            how = Guard::Savepoint;
        else if (mode == Mode::User && tx == PQTRANS_IDLE && !autoCommit)
            how = Guard::Begin;

        QList<std::pair<QString, PgParams>> all;
        std::vector<bool> quiet;
        if (how == Guard::Savepoint) {
            all.append({QStringLiteral("SAVEPOINT %1").arg(QLatin1String(kGuard)), {}});
            quiet.push_back(true);
        } else if (how == Guard::Begin) {
            all.append({QStringLiteral("BEGIN"), {}});
            quiet.push_back(false);
        }
        const int first = int(all.size());
        for (const auto& text : texts) {
            all.append(text);
            quiet.push_back(false);
        }
        if (how == Guard::Savepoint) {
            all.append({QStringLiteral("RELEASE SAVEPOINT %1").arg(QLatin1String(kGuard)), {}});
            quiet.push_back(true);
        }

        bool begun = false;
        std::exception_ptr callerFailure;
        int done = 0;
        // As with each: the caller's failure on a row waits until the server has run every
        // text; the rows after it are read and dropped.
        PgConnection::EachRow rowOrFailure;
        if (eachRow)
            rowOrFailure = [&callerFailure, eachRow](const PgRowView& row) {
                if (callerFailure)
                    return;
                try {
                    (*eachRow)(row);
                } catch (...) {
                    callerFailure = std::current_exception();
                }
            };
        try {
            pipeline(all, [&](int index, const PgResult& r) {
                if (how == Guard::Begin && index == 0)
                    begun = true;
                const int own = index - first;
                if (own < 0 || own >= int(texts.size()))
                    return;
                done = own + 1;
                if (answered)
                    *answered = done;
                // The caller's failure must not stop the reading halfway: the server runs
                // every text sent (the release too), and only then may the caller's error go on.
                if (callerFailure)
                    return;
                try {
                    each(own, r);
                } catch (...) {
                    callerFailure = std::current_exception();
                }
            }, &quiet, first, first + int(texts.size()), eachRow ? &rowOrFailure : nullptr);
        } catch (...) {
            // A text failed (or the session went): the server skipped the rest, the release too.
            if (how == Guard::Savepoint && (txStatus() == PQTRANS_INERROR || txStatus() == PQTRANS_INTRANS)) {
                try {
                    simple("ROLLBACK TO SAVEPOINT korvalde_guard; RELEASE SAVEPOINT korvalde_guard");
                } catch (const PgError&) {
                }
            } else if (how == Guard::Begin && begun) {
                // Nothing else was in this transaction: leave the connection as it was before.
                emit events->transactionStarted();
                if (inTransaction()) {
                    try {
                        simple("ROLLBACK");
                    } catch (const PgError&) {
                    }
                }
                emit events->rolledBack();
            }
            throw;
        }
        if (begun)
            emit events->transactionStarted();
        if (callerFailure)
            std::rethrow_exception(callerFailure);
    }

    // Reads and drops what is left of a pipeline up to its end, and leaves pipeline mode.
    void drainPipeline()
    {
        for (;;) {
            waitForResult(QString());
            PGresult* r = PQgetResult(conn);
            if (!r) {
                if (PQstatus(conn) != CONNECTION_OK)
                    break;
                continue;
            }
            const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (end)
                break;
        }
        PQexitPipelineMode(conn);
        busy = false;
    }

    // Runs text inside a savepoint of the open transaction: on failure the transaction is
    // put back as it was before the text.
    PgResult guarded(const QString& sql, const PgParams& params)
    {
        return guardedCall([&] { return runText(sql, params); });
    }

    PgResult guardedCall(const std::function<PgResult()>& body)
    {
        simple("SAVEPOINT korvalde_guard");
        try {
            PgResult r = body();
            // The text may itself have ended the transaction (a COMMIT inside a script).
            if (txStatus() == PQTRANS_INTRANS)
                simple("RELEASE SAVEPOINT korvalde_guard");
            return r;
        } catch (...) {
            if (txStatus() == PQTRANS_INERROR || txStatus() == PQTRANS_INTRANS) {
                try {
                    simple("ROLLBACK TO SAVEPOINT korvalde_guard");
                    simple("RELEASE SAVEPOINT korvalde_guard");
                } catch (const PgError&) {
                }
            }
            throw;
        }
    }

    // The transaction handling of exec() around any body that talks to the server.
    PgResult inMode(Mode mode, const std::function<PgResult()>& body)
    {
        if (lost)
            reconnect();
        switch (mode) {
        case Mode::Catalog:
            return txStatus() == PQTRANS_INTRANS ? guardedCall(body) : body();
        case Mode::User:
            if (txStatus() == PQTRANS_INTRANS)
                return guardedCall(body);
            if (autoCommit || txStatus() == PQTRANS_INERROR)
                return body();
            begin();
            try {
                return body();
            } catch (...) {
                try {
                    simple("ROLLBACK");
                } catch (const PgError&) {
                }
                emit events->rolledBack();
                throw;
            }
        case Mode::OutsideTransaction:
            if (inTransaction())
                throw PgError(QStringLiteral("This statement cannot run inside a transaction block. "
                                             "Commit or roll back the pending transaction first."));
            return body();
        case Mode::Raw:
            return body();
        }
        return {};
    }

    bool cancelRequested = false;

    // While a copy streams: lets the progress window come up after the usual delay and take
    // its Cancel, without a turn of the event loop for every row.
    struct CopyPump
    {
        Private* p;
        QString sql;
        QElapsedTimer clock;
        qint64 started = 0;
        qint64 lastTurn = 0;
        bool shown = false;
        PgWaitObserver* observer = g_waitObserver;

        CopyPump(Private* p, const QString& sql) : p(p), sql(sql)
        {
            clock.start();
            started = coarseMs();
        }
        ~CopyPump()
        {
            if (shown && observer)
                observer->waitFinished(*p->owner);
        }
        CopyPump(const CopyPump&) = delete;
        CopyPump& operator=(const CopyPump&) = delete;

        // The turns' clock, read after every row: the coarse clock is a read of memory, where
        // the precise one may cost as much as the row's own work (a virtual machine's clock).
        static qint64 coarseMs()
        {
#ifdef CLOCK_MONOTONIC_COARSE
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
            return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#else
            return 0;
#endif
        }
        qint64 elapsedMs() const
        {
#ifdef CLOCK_MONOTONIC_COARSE
            return coarseMs() - started;
#else
            return clock.elapsed();
#endif
        }
        // True when it took a turn (at most every 50 ms).
        bool turn()
        {
            const qint64 now = elapsedMs();
            if (now - lastTurn < 50 || !QCoreApplication::instance())
                return false;
            lastTurn = now;
            if (!shown && now >= kWaitWindowDelayMs && observer) {
                shown = true;
                observer->waitStarted(*p->owner, sql);
            }
            QCoreApplication::processEvents(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
            return true;
        }
        // Until the socket has something to read or the next turn is due: the copy has nothing
        // to do meanwhile. libpq's buffer runs dry every few kilobytes, so this is a plain
        // poll(); the events (the progress window, its Cancel) are served at the turns.
        void waitReadable()
        {
            const int socket = PQsocket(p->conn);
            if (socket < 0)
                return;
            const qint64 due = std::clamp<qint64>(50 - (elapsedMs() - lastTurn), 0, 50);
            pollfd fd{socket, POLLIN, 0};
            ::poll(&fd, 1, int(due)); // interrupted or not: the caller reads what there is
            turn();
        }
        // Until the server has answered what was sent last.
        void waitAnswer()
        {
            while (p->conn && PQconsumeInput(p->conn) && PQisBusy(p->conn))
                waitReadable();
        }
    };

    PgResult copy(const QString& sql, const CopySink* sink, const CopySource* source, long long* rows)
    {
        send(sql, {}, {}, false, true);
        busy = true;
        cancelRequested = false;
        *rows = 0;
        const BusyGate::Hold hold;
        CopyPump pump(this, sql);
        pump.waitAnswer();
        PGresult* start = PQgetResult(conn);
        const ExecStatusType status = start ? PQresultStatus(start) : PGRES_FATAL_ERROR;
        if (status != PGRES_COPY_OUT && status != PGRES_COPY_IN) {
            // Refused before any row (no such table, no privilege), or not a COPY at all.
            PgError e = status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE
                            ? errorFromResult(start, conn, sql)
                            : PgError(QStringLiteral("The statement is not a COPY to or from the client."));
            e.statement = sql;
            if (start)
                PQclear(start);
            while (PGresult* r = PQgetResult(conn))
                PQclear(r);
            busy = false;
            traceEvent(SqlTraceEvent::Statement, label(), sql, pump.clock.elapsed());
            traceEvent(SqlTraceEvent::Error, label(), e.message, pump.clock.elapsed());
            markLost(e);
            throw e;
        }
        PQclear(start);

        std::exception_ptr failure;
        bool stopped = false;
        if (status == PGRES_COPY_OUT) {
            if (!sink)
                stopped = true;
            if (stopped)
                requestCancel();
            for (;;) {
                char* buffer = nullptr;
                const int n = PQgetCopyData(conn, &buffer, 1);
                if (n > 0) {
                    if (!stopped && !failure) {
                        try {
                            if ((*sink)(buffer, n))
                                ++*rows;
                            else
                                stopped = true;
                        } catch (...) {
                            failure = std::current_exception();
                        }
                        if (stopped || failure)
                            requestCancel();
                    }
                    PQfreemem(buffer);
                    pump.turn();
                    continue;
                }
                if (n == 0) {
                    pump.waitReadable();
                    if (!PQconsumeInput(conn))
                        break;
                    continue;
                }
                break; // the end of the rows, or an error that the results tell
            }
            pump.waitAnswer();
        } else {
            QByteArray chunk;
            bool more = source != nullptr;
            while (more && !cancelRequested) {
                chunk.resize(0); // keeps its room for the next chunk
                try {
                    more = (*source)(chunk);
                } catch (...) {
                    failure = std::current_exception();
                    break;
                }
                // -1: the server has already ended the copy (bad data); its answer says why.
                if (!chunk.isEmpty() && PQputCopyData(conn, chunk.constData(), int(chunk.size())) != 1)
                    break;
                if (pump.turn())
                    PQconsumeInput(conn);
            }
            const char* abortReason = failure ? "the data to load could not be read"
                                      : cancelRequested || !source ? "canceling statement due to user request"
                                                                   : nullptr;
            PQputCopyEnd(conn, abortReason);
            pump.waitAnswer();
        }
        PgResult result;
        try {
            result = collect(sql, pump.clock.elapsed(), true);
        } catch (const PgError&) {
            if (failure)
                std::rethrow_exception(failure);
            throw;
        }
        if (failure)
            std::rethrow_exception(failure);
        if (stopped)
            throw PgError(QStringLiteral("canceling statement due to user request"), QStringLiteral("57014"));
        if (status == PGRES_COPY_IN)
            *rows = result.affectedRows();
        return result;
    }

    void requestCancel()
    {
        if (PGcancel* c = PQgetCancel(conn)) {
            char buffer[256];
            PQcancel(c, buffer, sizeof buffer);
            PQfreeCancel(c);
        }
    }
};

PgConnection::PgConnection() : d(std::make_unique<Private>())
{
    d->owner = this;
}

PgConnection::~PgConnection()
{
    if (d)
        close();
}

PgConnection::PgConnection(PgConnection&& other) noexcept : d(std::move(other.d))
{
    if (d)
        d->owner = this;
}

PgConnection& PgConnection::operator=(PgConnection&& other) noexcept
{
    if (this != &other) {
        if (d)
            close();
        d = std::move(other.d);
        if (d)
            d->owner = this;
    }
    return *this;
}

void PgConnection::open(const PgConnectionParams& params)
{
    close();
    d->params = params;
    QList<QByteArray> keys;
    QList<QByteArray> values;
    auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            keys << key;
            values << value.toUtf8();
        }
    };
    add("host", params.host);
    if (params.port != 0)
        add("port", QString::number(params.port));
    add("user", params.user);
    add("password", params.password);
    add("dbname", params.database);
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", QStringLiteral("Korvalde"));
    if (params.connectTimeout > 0)
        add("connect_timeout", QString::number(params.connectTimeout));
    std::vector<const char*> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    d->conn = PQconnectStartParams(k.data(), v.data(), 0);
    QString timedOut;
    if (d->conn && PQstatus(d->conn) != CONNECTION_BAD)
        timedOut = finishConnecting(d->conn, params.connectTimeout);
    if (!d->conn || PQstatus(d->conn) != CONNECTION_OK) {
        PgError e(!d->conn              ? QStringLiteral("Out of memory.")
                  : timedOut.isEmpty() ? QString::fromUtf8(PQerrorMessage(d->conn)).trimmed()
                                       : timedOut);
        if (d->conn) {
            PQfinish(d->conn);
            d->conn = nullptr;
        }
        traceEvent(SqlTraceEvent::Error, d->label(), e.message);
        throw e;
    }
    PQsetNoticeReceiver(d->conn, &Private::noticeReceiver, d.get());
    d->serverVersion = PQserverVersion(d->conn);
    traceEvent(SqlTraceEvent::Connect, d->label(), QStringLiteral("Connect"));
    emit d->events->connected();
}

void PgConnection::close()
{
    if (!d)
        return;
    d->lost = false;
    if (!d->conn)
        return;
    if (d->asyncNotifier) {
        d->asyncNotifier->setEnabled(false);
        d->asyncNotifier.release()->deleteLater();
    }
    d->asyncDone = nullptr;
    d->asyncContext = nullptr;
    PQfinish(d->conn);
    d->conn = nullptr;
    d->busy = false;
    traceEvent(SqlTraceEvent::Disconnect, d->label(), QStringLiteral("Disconnect"));
    emit d->events->disconnected();
}

bool PgConnection::isOpen() const { return d && d->conn && PQstatus(d->conn) == CONNECTION_OK; }
bool PgConnection::wasLost() const { return d && d->lost; }

bool PgConnection::checkAlive()
{
    if (!d->conn)
        return false;
    if (d->busy)
        return true;
    // A dead session shows only when something is sent: one round trip that changes nothing
    // (in a failed transaction it is refused, which leaves the transaction as it was).
    try {
        d->run(QStringLiteral("SELECT 1"), {}, {}, false, false);
    } catch (const PgError& e) {
        return !e.connectionLost;
    }
    return true;
}
const PgConnectionParams& PgConnection::params() const { return d->params; }
QString PgConnection::label() const { return d->label(); }
int PgConnection::serverVersion() const { return d->serverVersion; }

int PgConnection::serverMajorVersion() const
{
    // From 10 on the major number is the version divided by 10000; before it, 9.6 is 90600.
    return d->serverVersion / 10000;
}

int PgConnection::backendPid() const { return d->conn ? PQbackendPID(d->conn) : 0; }
bool PgConnection::autoCommit() const { return d->autoCommit; }

void PgConnection::setAutoCommit(bool on)
{
    if (on && !d->autoCommit && inTransaction())
        commit();
    d->autoCommit = on;
}

bool PgConnection::inTransaction() const { return d->inTransaction(); }
bool PgConnection::transactionFailed() const { return d->txStatus() == PQTRANS_INERROR; }

void PgConnection::commit()
{
    if (!inTransaction())
        return;
    const bool failed = d->txStatus() == PQTRANS_INERROR;
    PgResult r;
    try {
        r = d->run(QStringLiteral("COMMIT"), {}, {}, false, false);
    } catch (const PgError&) {
        // A refused COMMIT (a deferred constraint) ends the transaction all the same: whoever
        // follows the transaction's state must learn that its work is gone.
        if (!inTransaction()) {
            traceEvent(SqlTraceEvent::Rollback, d->label(), QStringLiteral("Rollback"));
            emit d->events->rolledBack();
        }
        throw;
    }
    if (failed || r.commandStatus() == QLatin1String("ROLLBACK")) {
        traceEvent(SqlTraceEvent::Rollback, d->label(), QStringLiteral("Rollback"));
        emit d->events->rolledBack();
        throw PgError(QStringLiteral("The transaction had failed and was rolled back; nothing was committed."));
    }
    traceEvent(SqlTraceEvent::Commit, d->label(), QStringLiteral("Commit"));
    emit d->events->committed();
}

void PgConnection::rollback()
{
    if (!inTransaction())
        return;
    d->run(QStringLiteral("ROLLBACK"), {}, {}, false, false);
    traceEvent(SqlTraceEvent::Rollback, d->label(), QStringLiteral("Rollback"));
    emit d->events->rolledBack();
}

namespace {

// One statement that leaves the transaction and its savepoints as they were, as far as its
// first word tells (COMMIT, ROLLBACK TO, RELEASE... do not).
bool isSinglePlainStatement(const QString& sql)
{
    const QList<SqlStatementText> pieces = splitSqlStatements(sql);
    if (pieces.size() != 1)
        return false;
    const QString& text = pieces.first().text;
    const QList<bool> code = sqlCodeMask(text);
    qsizetype from = 0;
    while (from < text.size() && (!code.value(from) || text.at(from).isSpace()))
        ++from;
    qsizetype to = from;
    while (to < text.size() && code.value(to) && text.at(to).isLetter())
        ++to;
    static const QStringList control = {
        QStringLiteral("begin"),    QStringLiteral("start"),   QStringLiteral("commit"),
        QStringLiteral("end"),      QStringLiteral("rollback"), QStringLiteral("abort"),
        QStringLiteral("savepoint"), QStringLiteral("release"), QStringLiteral("prepare")};
    return !control.contains(text.mid(from, to - from).toLower());
}

} // namespace

PgResult PgConnection::exec(const QString& sql, const PgParams& params, Mode mode)
{
    if (d->lost)
        d->reconnect();
    switch (mode) {
    case Mode::Catalog:
        if (d->txStatus() == PQTRANS_INTRANS) {
            // A single read goes with its savepoint and release in one round trip; a text of
            // several statements needs the simple protocol, and one that ends or rolls back the
            // transaction (or names savepoints) leaves no guard to release: theirs goes apart.
            if (!params.isEmpty() || isSinglePlainStatement(sql)) {
                PgResult result;
                d->together({{sql, params}}, mode, [&result](int, const PgResult& r) { result = r; }, nullptr);
                return result;
            }
            return d->guarded(sql, params);
        }
        return d->runText(sql, params);
    case Mode::User: {
        if (d->txStatus() == PQTRANS_INTRANS)
            return d->guarded(sql, params);
        if (d->autoCommit || d->txStatus() == PQTRANS_INERROR)
            return d->runText(sql, params);
        d->begin();
        try {
            return d->runText(sql, params);
        } catch (const PgError&) {
            // Nothing else was in this transaction: leave the connection as it was before.
            try {
                d->simple("ROLLBACK");
            } catch (const PgError&) {
            }
            emit d->events->rolledBack();
            throw;
        }
    }
    case Mode::OutsideTransaction:
        if (inTransaction())
            throw PgError(QStringLiteral("This statement cannot run inside a transaction block. "
                                         "Commit or roll back the pending transaction first."));
        return d->runText(sql, params);
    case Mode::Raw: {
        const bool before = inTransaction();
        PgResult r = d->runText(sql, params);
        const bool after = inTransaction();
        if (!before && after)
            emit d->events->transactionStarted();
        else if (before && !after) {
            if (r.commandStatus() == QLatin1String("ROLLBACK"))
                emit d->events->rolledBack();
            else
                emit d->events->committed();
        }
        return r;
    }
    }
    return {};
}

void PgConnection::execAsync(const QString& sql, const PgParams& params, QObject* context, AsyncDone done)
{
    QStringList names;
    bool positional = false;
    const QString text = Private::prepared(sql, params, &names, &positional);
    d->send(text, names, params, positional, true);
    d->busy = true;
    d->asyncSql = text;
    d->asyncClock.start();
    d->asyncDone = std::move(done);
    d->asyncContext = context;
    d->asyncNotifier = std::make_unique<QSocketNotifier>(PQsocket(d->conn), QSocketNotifier::Read);
    Private* p = d.get();
    QObject::connect(d->asyncNotifier.get(), &QSocketNotifier::activated, d->asyncNotifier.get(),
                     [p] { p->asyncReadable(); });
}

QString PgConnection::encryptPassword(const QString& password, const QString& user)
{
    if (!d->conn || PQstatus(d->conn) != CONNECTION_OK)
        throw PgError(QStringLiteral("The connection is closed."));
    if (d->busy)
        throw PgError(QStringLiteral("The connection is busy."));
    char* verifier = PQencryptPasswordConn(d->conn, password.toUtf8().constData(), user.toUtf8().constData(), nullptr);
    if (!verifier)
        throw PgError(QString::fromUtf8(PQerrorMessage(d->conn)).trimmed());
    const QString out = QString::fromUtf8(verifier);
    PQfreemem(verifier);
    return out;
}

void PgConnection::queryEach(const QList<std::pair<QString, PgParams>>& texts, const EachResult& each)
{
    if (texts.isEmpty())
        return;
    d->together(texts, Mode::Catalog, each, nullptr);
}

void PgConnection::execTogether(const QList<std::pair<QString, PgParams>>& texts, Mode mode, const EachResult& each,
                                int* answered)
{
    if (texts.isEmpty())
        return;
    d->together(texts, mode, each, answered);
}

void PgConnection::execStreaming(const QList<std::pair<QString, PgParams>>& texts, Mode mode,
                                 const EachRow& eachRow, const EachResult& each, int* answered)
{
    if (texts.isEmpty())
        return;
    d->together(texts, mode, each, answered, &eachRow);
}

void PgConnection::execStreaming(const QString& sql, Mode mode, const EachRow& eachRow, const EachResult& each)
{
    execStreaming({{sql, {}}}, mode, eachRow, each);
}

long long PgConnection::copyOut(const QString& sql, const CopySink& sink, Mode mode)
{
    long long rows = 0;
    d->inMode(mode, [&] { return d->copy(sql, &sink, nullptr, &rows); });
    return rows;
}

long long PgConnection::copyIn(const QString& sql, const CopySource& source, Mode mode)
{
    long long rows = 0;
    d->inMode(mode, [&] { return d->copy(sql, nullptr, &source, &rows); });
    return rows;
}

bool PgConnection::isBusy() const { return d->busy; }

bool PgConnection::cancel()
{
    if (!d->conn)
        return false;
    d->cancelRequested = true;
    PGcancel* c = PQgetCancel(d->conn);
    if (!c)
        return false;
    char buffer[256];
    const bool ok = PQcancel(c, buffer, sizeof buffer) == 1;
    PQfreeCancel(c);
    return ok;
}

QStringList PgConnection::takeNotices()
{
    QStringList n;
    n.swap(d->notices);
    return n;
}

PgConnectionEvents* PgConnection::events() const { return d->events.get(); }
void PgConnection::setWaitObserver(PgWaitObserver* observer) { g_waitObserver = observer; }
PgWaitObserver* PgConnection::waitObserver() { return g_waitObserver; }
