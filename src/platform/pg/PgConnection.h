#pragma once

#include "PgError.h"
#include "PgResult.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct PgConnectionParams
{
    QString host;
    int port = 0;            // 0: left out, libpq's default applies
    QString user;
    QString password;
    QString database;
    int connectTimeout = 15; // seconds
};

// One named (or, with an empty name, positional) parameter value. A null or invalid QVariant
// is SQL NULL.
struct PgParam
{
    QString name;
    QVariant value;
};
using PgParams = QList<PgParam>;

// Signals of one connection; the object stays put when the connection is moved.
class PgConnectionEvents : public QObject
{
    Q_OBJECT
signals:
    void connected();
    void disconnected();
    void transactionStarted();
    void committed();
    void rolledBack();
    void notice(const QString& text);
    // The server ended the session; text says so, with the server's reason.
    void connectionLost(const QString& text);
    // A connection that was lost was opened again with the same settings.
    void reconnected();
};

class PgConnection;

// Told when a statement has been running for a moment and when it ends, so that a window can
// show progress and offer Cancel (which calls PgConnection::cancel()).
class PgWaitObserver
{
public:
    virtual ~PgWaitObserver() = default;
    virtual void waitStarted(PgConnection& connection, const QString& statement) = 0;
    virtual void waitFinished(PgConnection& connection) = 0;
    // True once the user asked to stop the wait shown now: a reader that goes on in several
    // steps stops between two of them.
    virtual bool waitCancelled() const { return false; }
};

class PgConnection
{
public:
    enum class Mode {
        // Catalog and other reads of the program: never opens a transaction; inside the user's
        // open transaction it runs under a savepoint so that a failure leaves the rest intact.
        Catalog,
        // The user's statements and applied scripts: with auto-commit off, BEGIN goes first
        // when no transaction is open; an open transaction is guarded by a savepoint.
        User,
        // Statements a transaction block cannot hold (VACUUM, CREATE DATABASE...): refused
        // while a transaction is open, otherwise sent on their own.
        OutsideTransaction,
        // Sent exactly as given (BEGIN, COMMIT, cursor FETCH...); the transaction state is read
        // back from the server afterwards.
        Raw,
    };

    PgConnection();
    ~PgConnection();
    PgConnection(PgConnection&&) noexcept;
    PgConnection& operator=(PgConnection&&) noexcept;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Throws PgError when the server cannot be reached or refuses the login.
    void open(const PgConnectionParams& params);
    void close();
    bool isOpen() const;
    // The server ended the session: the next exec() opens it again with the same settings
    // (and emits reconnected()). isOpen() is false until then.
    bool wasLost() const;
    // Reads what the server sent while the connection was idle: true while it is open, false
    // when the server has ended the session meanwhile (which then counts as lost).
    bool checkAlive();

    const PgConnectionParams& params() const;
    // "user@host:port/database", without the password: what the trace and titles show.
    QString label() const;
    int serverVersion() const;      // PQserverVersion(): 150004
    int serverMajorVersion() const; // 8, 9, 10 ... 17
    int backendPid() const;

    bool autoCommit() const;
    // Switching auto-commit on commits an open transaction.
    void setAutoCommit(bool on);
    // A transaction is open on the server (also one that failed and waits for its rollback).
    bool inTransaction() const;
    // The open transaction failed and accepts nothing but its rollback.
    bool transactionFailed() const;
    void commit();
    void rollback();

    // Runs sql (several statements separated by ";" are allowed when there are no params) and
    // returns the last result. Throws PgError on failure, after restoring the transaction to
    // where it was before the call.
    PgResult exec(const QString& sql, const PgParams& params = {}, Mode mode = Mode::User);
    PgResult query(const QString& sql, const PgParams& params = {}) { return exec(sql, params, Mode::Catalog); }
    // Catalog reads sent together, each a single statement: the server runs them one after the
    // other while each answer is handed to each (its index, its rows) as it comes, so that the
    // caller's work on one overlaps the server's on the next. Guarded as query(); throws the
    // first error (the reads after it are not run).
    using EachResult = std::function<void(int index, const PgResult& result)>;
    void queryEach(const QList<std::pair<QString, PgParams>>& texts, const EachResult& each);
    // Single statements (mode User or Catalog) sent in one round trip together with what guards
    // them: the BEGIN that opens the transaction (User, auto-commit off), or, inside an open
    // transaction, the guard savepoint and its release. A cursor's DECLARE and first FETCH, or
    // one FETCH, then cost one round trip where exec() takes up to three. The texts must leave
    // the transaction open (no COMMIT among them). Each answer is handed to each (its index, its
    // rows). A failure of any text puts the transaction back as it was before the call (the
    // texts before it are undone too) and throws its error; answered then tells how many texts
    // had answered. What each throws goes on to the caller once every text has run.
    void execTogether(const QList<std::pair<QString, PgParams>>& texts, Mode mode, const EachResult& each,
                      int* answered = nullptr);
    // Texts sent together as execTogether sends them, the rows of each handed to eachRow one at a
    // time as the server sends them: nothing here holds a whole answer, and the caller's work on
    // a row overlaps the server's on the next (and on the next text, which it runs while the
    // rows of the one before are still on their way). each then gets the end of each text's
    // answer: its columns, and no rows, unless the client library could not hand them one at a
    // time (then the same rows). Between rows the window's events are served every 50 ms, as
    // during a copy. Failures go as with execTogether: the server's puts the transaction back as
    // it was before the call (what the texts before the failing one answered has been handed on
    // all the same), and what eachRow throws goes on to the caller once every text has run (the
    // other rows dropped).
    using EachRow = std::function<void(const PgRowView& row)>;
    void execStreaming(const QList<std::pair<QString, PgParams>>& texts, Mode mode, const EachRow& eachRow,
                       const EachResult& each, int* answered = nullptr);
    void execStreaming(const QString& sql, Mode mode, const EachRow& eachRow, const EachResult& each);

    // Sends sql and returns at once; done runs from the event loop when the server has answered
    // (error null) or failed (error set), unless context is gone by then or the connection was
    // closed. Runs as given, outside the auto-commit emulation: meant for a connection of
    // auto-commit reads, such as a monitor's, that must never hold up the user's typing. Throws
    // PgError at once when the connection is closed or busy, or the text cannot be sent.
    using AsyncDone = std::function<void(const PgResult& result, const PgError* error)>;
    void execAsync(const QString& sql, const PgParams& params, QObject* context, AsyncDone done);

    // COPY ... TO STDOUT: hands every row of the COPY format (with its line end) to sink as
    // the server sends it, so that nothing of the table is held here; sink returns false to stop
    // (the copy is then cancelled and PgError 57014 thrown), and an exception it throws cancels
    // the copy and goes on to the caller. Returns the number of rows.
    // COPY ... FROM STDIN: sends what source puts in chunk (any cut of the data) until it
    // returns false; an exception from source aborts the copy, so that no row of it stays, and
    // goes on to the caller. Returns the number of rows the server loaded.
    // Both are traced and guarded as exec() in the given mode: inside an open transaction the
    // copy runs under a savepoint, so that a failed copy leaves the rest of the transaction
    // intact; the progress window's Cancel (cancel()) stops them.
    using CopySink = std::function<bool(const char* data, int size)>;
    using CopySource = std::function<bool(QByteArray& chunk)>;
    long long copyOut(const QString& sql, const CopySink& sink, Mode mode = Mode::Catalog);
    long long copyIn(const QString& sql, const CopySource& source, Mode mode = Mode::User);

    bool isBusy() const;
    // Asks the server to stop the running statement. True when the request was delivered.
    bool cancel();

    // The verifier of password for the role user as the server's password_encryption makes it
    // (libpq asks the server which method): what CREATE or ALTER ROLE ... PASSWORD carries instead
    // of the password, so that the password itself reaches no statement, trace or server log.
    // Throws PgError when the connection is closed or busy, or the server cannot be asked.
    QString encryptPassword(const QString& password, const QString& user);

    QStringList takeNotices();
    PgConnectionEvents* events() const;

    static void setWaitObserver(PgWaitObserver* observer);
    static PgWaitObserver* waitObserver();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
