/*
 * Start connects to the SqlTrace singleton, and each event then runs through traced: into the
 * bounded list, to the log file, to OnLogTrace. The open m_file, not AutoSave, decides whether
 * lines are written. Stop drops connection and file but keeps the traces readable.
 */
#include "uSqlMonitorTrace.h"

#include <QRegularExpression>

TSqlMonitor::~TSqlMonitor()
{
    Stop();
}

bool TSqlMonitor::Start(QString* error)
{
    // Without this a second Start would leave two connections and record each event twice.
    Stop();
    // A count of 0 becomes 1, 5000 becomes 1000.
    m_limit = qBound(1, MaxTraceCount, MaxTraceLimit);
    if (AutoSave) {
        m_file.setFileName(FileName);
        if (FileName.trimmed().isEmpty() || !m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            const QString reason = FileName.trimmed().isEmpty() ? QStringLiteral("no file name") : m_file.errorString();
            *error = QStringLiteral("Cannot write the log file ") + FileName + QStringLiteral(": ") + reason;
            return false;
        }
    }
    // Reached only once the file is open, so a failed Start keeps the earlier traces.
    m_traces.clear();
    // Stop and the destructor cut the connection: the trace outlives every monitor.
    m_watch = QObject::connect(&SqlTrace::instance(), &SqlTrace::traced,
                               [this](const SqlTraceEvent& event) { traced(event); });
    m_active = true;
    return true;
}

void TSqlMonitor::Stop()
{
    QObject::disconnect(m_watch);
    if (m_file.isOpen())
        m_file.close();
    m_active = false;
}

QString TSqlMonitor::EventText(const SqlTraceEvent& event)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t]+"));
    QString text = event.text;
    text.replace(breaks, QStringLiteral(" "));
    // The text goes in last, so a %1 inside a statement is not taken for a placeholder.
    return QStringLiteral("%1 %2 [%3] %4 ms: %5")
        .arg(event.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")), SqlTraceEvent::kindName(event.kind),
             event.connection)
        .arg(event.durationMs)
        .arg(text.trimmed());
}

void TSqlMonitor::traced(const SqlTraceEvent& event)
{
    m_traces.append(event);
    while (m_traces.size() > m_limit)
        m_traces.removeFirst();
    const QString line = EventText(event);
    if (m_file.isOpen()) {
        m_file.write(line.toUtf8());
        m_file.write("\n");
        m_file.flush();
    }
    if (OnLogTrace)
        OnLogTrace(line);
}
