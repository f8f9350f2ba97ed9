#pragma once

#include <QString>
#include <exception>

// An error from the server (or from the client library) with everything the server said.
class PgError : public std::exception
{
public:
    PgError() = default;
    explicit PgError(QString message, QString sqlState = {});

    QString sqlState;   // five-character SQLSTATE, empty for client-side errors
    QString message;    // primary message
    QString detail;
    QString hint;
    int position = 0;   // 1-based character position in the statement, 0 when none
    QString statement;  // the statement that failed
    // The server ended the session (terminated, restarted, network gone): the statement, and any
    // work not yet committed, are gone with it.
    bool connectionLost = false;

    bool isEmpty() const { return message.isEmpty(); }
    // Message, then detail and hint on their own lines, as shown to the user.
    QString text() const;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};
