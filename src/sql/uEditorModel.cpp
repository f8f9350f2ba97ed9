/*
 * Supplies the object editors' shared name checks and message texts, each computed from its
 * arguments alone; only RequireName throws.
 */
#include "uEditorModel.h"

#include "platform/pg/PgQuote.h"

QString CommentsBlock(const QString& commentOn, const QString& description)
{
    if (description.trimmed().isEmpty())
        return {};
    // commentOn goes in unescaped, so its identifiers must arrive already quoted.
    return QStringLiteral("\n \n--COMMENTS--\n \ncomment on ") + commentOn + QStringLiteral("\n  is ")
           + quoteLiteral(description) + QLatin1Char(';');
}

bool NameTooLong(const QString& name)
{
    // Counts bytes, not characters: 32 two-byte letters make 64 and are too long.
    return name.toUtf8().size() > MaxNameBytes;
}

QString NameTooLongMessage()
{
    return QStringLiteral("The name is longer than %1 bytes: the server would cut it!").arg(MaxNameBytes);
}

QString TypedName(const QString& input, const QString& loaded)
{
    return input == loaded ? loaded : input.trimmed();
}

QString NoTableMessage()
{
    return QStringLiteral("Select a table!");
}

void RequireName(const QString& name, const QString& message)
{
    // A name of blanks passes, since PostgreSQL accepts it quoted.
    if (name.isEmpty())
        throw TCompileRefusal(message);
}
