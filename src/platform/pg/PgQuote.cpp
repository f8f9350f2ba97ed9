/*
 * Wraps names and values as SQL text by doubling the delimiter inside them; the qualified and list
 * forms build on quoteIdent, so names follow one rule.
 */
#include "PgQuote.h"

QString quoteIdent(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString quoteQualified(const QString& schema, const QString& name)
{
    if (schema.isEmpty())
        return quoteIdent(name);
    return quoteIdent(schema) + QLatin1Char('.') + quoteIdent(name);
}

QString quoteLiteral(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    // Tested after the quotes are doubled, which adds no backslash: it's becomes 'it''s', while
    // a\b becomes E'a\\b'.
    if (out.contains(QLatin1Char('\\'))) {
        out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        return QLatin1String("E'") + out + QLatin1Char('\'');
    }
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString quoteIdentList(const QStringList& names, const QString& separator)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << quoteIdent(name);
    return quoted.join(separator);
}
