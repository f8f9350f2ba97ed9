#include "SqlTrace.h"
#include "SqlLexer.h"

QString SqlTraceEvent::kindName(Kind kind)
{
    switch (kind) {
    case Connect: return QStringLiteral("Connect");
    case Disconnect: return QStringLiteral("Disconnect");
    case Statement: return QStringLiteral("Execute");
    case Commit: return QStringLiteral("Commit");
    case Rollback: return QStringLiteral("Rollback");
    case Error: return QStringLiteral("Error");
    case Notice: return QStringLiteral("Notice");
    }
    return {};
}

SqlTrace& SqlTrace::instance()
{
    static SqlTrace* trace = new SqlTrace; // lives as long as the process; connections outlive statics
    return *trace;
}

void SqlTrace::record(SqlTraceEvent event)
{
    if (!event.time.isValid())
        event.time = QDateTime::currentDateTime();
    // Whoever listens (the SQL monitor, its log file) must not learn a password from the trace.
    if (event.kind == SqlTraceEvent::Statement)
        event.text = hidePasswordLiterals(event.text);
    emit traced(event);
}
