#include "uCodeControlRename.h"

#include "platform/pg/PgQuote.h"

QStringList CodeControlRenameStatements(TControlledKind kind, const QString& schema, const QString& backupSchema,
                                        const QString& oldName, const QString& newName,
                                        const QString& renameInBackup)
{
    QString word;
    QString type;
    switch (kind) {
    case TControlledKind::TriggerFunction:
        word = QStringLiteral("TRIGGER FUNCTION");
        type = QStringLiteral("trigger_function");
        break;
    case TControlledKind::Function:
        word = QStringLiteral("FUNCTION");
        type = QStringLiteral("function");
        break;
    case TControlledKind::Trigger:
        word = QStringLiteral("TRIGGER");
        type = QStringLiteral("trigger");
        break;
    case TControlledKind::View:
        word = QStringLiteral("VIEW");
        type = QStringLiteral("view");
        break;
    }
    const QString cr = QStringLiteral("\r");
    return {
        QStringLiteral("/*UPDATE %1 OF THE CODE CONTROL*/").arg(word) + cr + renameInBackup,
        QStringLiteral("update %1.\"xx_source_control\" \r   set object_name = %2 \r where schema_backup = %3 \r"
                       "   and object_type = %4 \r   and object_name = %5; \r")
            .arg(quoteIdent(schema), quoteLiteral(newName), quoteLiteral(backupSchema), quoteLiteral(type),
                 quoteLiteral(oldName)),
        QStringLiteral("update %1.\"xx_source_control_hist\" \r   set object_name = %2 \r where object_name = %3 \r"
                       "   and object_type = %4 \r   and schema_backup = %5; \r")
            .arg(quoteIdent(schema), quoteLiteral(newName), quoteLiteral(oldName), quoteLiteral(type),
                 quoteLiteral(backupSchema)),
    };
}
