#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QString>

struct SqlTraceEvent
{
    enum Kind { Connect, Disconnect, Statement, Commit, Rollback, Error, Notice };
    Kind kind = Statement;
    QDateTime time;
    QString connection; // label of the connection, never its password
    QString text;       // the statement, or the error message
    qint64 durationMs = 0;

    static QString kindName(Kind kind);
};

// The one process-wide witness of everything the connections do.
class SqlTrace : public QObject
{
    Q_OBJECT
public:
    static SqlTrace& instance();
    void record(SqlTraceEvent event);

signals:
    void traced(const SqlTraceEvent& event);

private:
    SqlTrace() = default;
    // Per connection, the password values taken out of its last statement: a server message
    // about that statement may quote them.
    QHash<QString, QStringList> m_secrets;
};
