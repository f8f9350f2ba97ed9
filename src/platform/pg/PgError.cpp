/*
 * Joins an error's parts into text only when asked, keeping what()'s bytes in the object so that
 * its pointer outlives the call.
 */
#include "PgError.h"

PgError::PgError(QString message_, QString sqlState_)
    : sqlState(std::move(sqlState_)), message(std::move(message_))
{
}

QString PgError::text() const
{
    QString t = message;
    if (!detail.isEmpty())
        t += QStringLiteral("\nDETAIL: ") + detail;
    if (!hint.isEmpty())
        t += QStringLiteral("\nHINT: ") + hint;
    return t;
}

const char* PgError::what() const noexcept
{
    // The next what() rewrites this buffer, so a pointer from an earlier call must not be kept.
    m_what = text().toUtf8();
    return m_what.constData();
}
