#pragma once

// The SQL monitor's trace: while active it takes every event of every connection from SqlTrace,
// keeps the last MaxTraceCount of them, appends each as one line to the log file while
// AutoSave is on, and hands each line on. The settings are taken as they are at Start.

#include "platform/pg/SqlTrace.h"

#include <QFile>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>

class TSqlMonitor
{
public:
    static constexpr int MaxTraceLimit = 1000;

    TSqlMonitor() = default;
    ~TSqlMonitor();
    TSqlMonitor(const TSqlMonitor&) = delete;
    TSqlMonitor& operator=(const TSqlMonitor&) = delete;

    bool AutoSave = false;
    QString FileName;
    int MaxTraceCount = 100;

    // False, and the monitor stays stopped, when auto-save is on and the file cannot be
    // opened for appending: error is "Cannot write the log file <name>: <reason>".
    bool Start(QString* error);
    void Stop();
    bool Active() const { return m_active; }

    // The events kept (at most the maximum trace count of the last Start), oldest first.
    const QList<SqlTraceEvent>& Traces() const { return m_traces; }

    // One line per event: time, kind, connection, duration, the text with its line breaks as
    // blanks.
    static QString EventText(const SqlTraceEvent& event);

    // Receives the line of each event while the monitor is active.
    std::function<void(const QString& line)> OnLogTrace;

private:
    void traced(const SqlTraceEvent& event);

    bool m_active = false;
    int m_limit = 100;
    QFile m_file;
    QList<SqlTraceEvent> m_traces;
    QMetaObject::Connection m_watch;
};
