#include "SqlTrace.h"
#include "SqlLexer.h"

namespace {

// The values of the literals that hiding replaced in sql (hidden is its hidden form).
QStringList hiddenValues(const QString& sql, const QString& hidden)
{
    QStringList values;
    if (sql == hidden)
        return values;
    for (const SqlSpan& span : scanSqlRegions(sql)) {
        if (span.region != SqlRegion::StringLiteral && span.region != SqlRegion::DollarBody)
            continue;
        const QString piece = sql.mid(span.start, span.length);
        if (hidden.contains(piece))
            continue;
        QString value;
        // An unterminated literal runs to the end of the text, without its closing mark.
        if (span.region == SqlRegion::StringLiteral) {
            const bool closed = piece.size() >= 2 && piece.endsWith(QLatin1Char('\''));
            value = piece.mid(1, piece.size() - (closed ? 2 : 1));
            values << value;
            value.replace(QStringLiteral("''"), QStringLiteral("'"));
        } else {
            const int tag = int(piece.indexOf(QLatin1Char('$'), 1)) + 1;
            const QString mark = piece.left(tag);
            const bool closed = piece.size() >= 2 * tag && piece.endsWith(mark);
            value = piece.mid(tag, piece.size() - (closed ? 2 * tag : tag));
        }
        values << value;
    }
    values.removeAll(QString());
    return values;
}

} // namespace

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
    // Whoever listens (the SQL monitor, its log file) must not learn a password from the trace:
    // nor from a server message that quotes the statement.
    if (event.kind == SqlTraceEvent::Statement) {
        const QString hidden = hidePasswordLiterals(event.text);
        m_secrets.insert(event.connection, hiddenValues(event.text, hidden));
        event.text = hidden;
    } else if (event.kind == SqlTraceEvent::Error || event.kind == SqlTraceEvent::Notice) {
        event.text = hidePasswordLiterals(event.text);
        for (const QString& secret : m_secrets.value(event.connection))
            event.text.replace(secret, QStringLiteral("*****"));
    } else if (event.kind == SqlTraceEvent::Disconnect) {
        m_secrets.remove(event.connection);
    }
    emit traced(event);
}
