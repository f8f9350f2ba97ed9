// The DDL texts of the object kinds, from their catalog rows.
#include "uDdlText.h"

#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"
#include "platform/pg/SqlLexer.h"
#include "sql/uFuncoes.h"

#include <QRegularExpression>

namespace {

const QString NL = QStringLiteral("\n");

QString col(const TCatalogRow& row, const char* name)
{
    return row.value(QLatin1String(name));
}

bool flag(const TCatalogRow& row, const char* name)
{
    const QString v = row.value(QLatin1String(name)).trimmed().toLower();
    return v == QLatin1String("t") || v == QLatin1String("true") || v == QLatin1String("1");
}

int number(const TCatalogRow& row, const char* name)
{
    return row.value(QLatin1String(name)).trimmed().toInt();
}

// Non-empty once blanks and control characters are trimmed.
bool nonBlank(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace() && c.unicode() >= 32)
            return true;
    return false;
}

QString comment(const TDdlContext& ctx, const QString& target, const QString& description)
{
    return ctx.statement(QStringLiteral("comment on ") + target + NL + QStringLiteral("  is ")
                         + quoteLiteral(description));
}

} // namespace

QString DdlTypeText(const TDdlContext& ctx, const TCatalogRow& row, int dimensions)
{
    const QString schema = col(row, "type_schema");
    if (schema == QLatin1String("pg_catalog"))
        return CatalogTypeText(col(row, "type_name"), dimensions);
    QString out = ctx.qualify(schema, col(row, "type_name")) + col(row, "type_modifier");
    if (number(row, "type_array") > 0)
        out += GetArraySuffix(qMax(1, dimensions));
    return out;
}

namespace {

QString collationText(const TDdlContext& ctx, const TCatalogRow& row)
{
    const QString name = col(row, "collation_name");
    if (name.isEmpty())
        return QString();
    const QString schema = col(row, "collation_schema");
    return QStringLiteral(" collate ")
           + (schema == QLatin1String("pg_catalog") ? quoteIdent(name) : ctx.qualify(schema, name));
}

// Options of a relation as the CREATE statements take them.
QString withOptions(const QString& optionsArray)
{
    const QString options = StorageOptionsText(optionsArray);
    return options.isEmpty() ? QString() : QStringLiteral(" with (") + options + QLatin1Char(')');
}

// The settings of an identity column's sequence.
QString identitySettings(const TCatalogRow& column)
{
    return QStringLiteral("start with ") + col(column, "seq_start") + QStringLiteral(" increment by ")
           + col(column, "seq_increment") + QStringLiteral(" minvalue ") + col(column, "seq_min")
           + QStringLiteral(" maxvalue ") + col(column, "seq_max") + QStringLiteral(" cache ") + col(column, "seq_cache")
           + (flag(column, "seq_cycle") ? QStringLiteral(" cycle") : QString());
}

// The end of the parenthesised list that starts at or after from, in code; -1 when unbalanced.
int closingParen(const QString& text, int from, const QList<bool>& code)
{
    int depth = 0;
    for (int i = from; i < text.size(); ++i) {
        if (!code.at(i))
            continue;
        if (text.at(i) == QLatin1Char('('))
            ++depth;
        else if (text.at(i) == QLatin1Char(')') && --depth == 0)
            return i;
    }
    return -1;
}

// A UNIQUE, PRIMARY KEY or EXCLUDE text of the server with " with (options)" put after its
// column lists, where the syntax wants it (the server's text leaves the index options out).
QString withIndexOptions(const QString& definition, const QString& options)
{
    if (options.isEmpty())
        return definition;
    const QList<bool> code = sqlCodeMask(definition);
    int end = closingParen(definition, 0, code);
    if (end < 0)
        return definition;
    static const QRegularExpression include(QStringLiteral("^\\s+INCLUDE\\s*\\("));
    const QRegularExpressionMatch m = include.match(definition.mid(end + 1));
    if (m.hasMatch()) {
        const int next = closingParen(definition, end + 1, code);
        if (next > 0)
            end = next;
    }
    return definition.left(end + 1) + QStringLiteral(" with (") + options + QLatin1Char(')')
           + definition.mid(end + 1);
}

// Items of an array text ("{a,b}"), quoted items read as such.
QStringList arrayItems(const QString& arrayText)
{
    QStringList out;
    for (const QString& item : GetArgNameList(arrayText))
        out.append(item == QLatin1String("\"\"") ? QString() : item);
    return out;
}

// Settings whose value is a list: each item is its own literal.
bool isListSetting(const QString& name)
{
    static const QStringList names = {QStringLiteral("search_path"), QStringLiteral("temp_tablespaces"),
                                      QStringLiteral("local_preload_libraries"),
                                      QStringLiteral("session_preload_libraries")};
    return names.contains(name.toLower());
}

// "set name to value" clauses of a function from its config array.
QString settingsText(const QString& configArray)
{
    QString out;
    for (const QString& item : arrayItems(configArray)) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = item.left(eq);
        const QString value = item.mid(eq + 1);
        QStringList values;
        if (isListSetting(name)) {
            for (QString piece : GetArgNameList(value)) {
                piece = piece.trimmed();
                if (piece.size() >= 2 && piece.startsWith(QLatin1Char('"')) && piece.endsWith(QLatin1Char('"')))
                    piece = piece.mid(1, piece.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
                values.append(quoteLiteral(piece));
            }
        } else {
            values.append(quoteLiteral(value));
        }
        out += NL + QStringLiteral("set ") + name + QStringLiteral(" to ") + values.join(QStringLiteral(", "));
    }
    return out;
}

// A dollar quote that the body does not hold.
QString dollarTag(const QString& body)
{
    QString tag = QStringLiteral("$body$");
    for (int n = 1; body.contains(tag); ++n)
        tag = QStringLiteral("$body%1$").arg(n);
    return tag;
}

} // namespace

QList<TCatalogRow> CatalogRows(const PgResult& result)
{
    QList<TCatalogRow> rows;
    const QStringList names = result.columnNames();
    for (int r = 0; r < result.rowCount(); ++r) {
        TCatalogRow row;
        for (int c = 0; c < names.size(); ++c)
            row.insert(names.at(c), result.value(r, c));
        rows.append(row);
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------

TDdlContext::TDdlContext(const QString& catalogSchema, const TDdlOptions& options)
    : m_schema(catalogSchema), m_options(options)
{
}

QString TDdlContext::prefix() const
{
    if (!m_options.includeSchema)
        return QString();
    const QString target = m_options.schemaName.isEmpty() ? m_schema : m_options.schemaName;
    return quoteIdent(target) + QLatin1Char('.');
}

QString TDdlContext::qualify(const QString& objectSchema, const QString& name) const
{
    if (objectSchema == m_schema)
        return prefix() + quoteIdent(name);
    return quoteQualified(objectSchema, name);
}

QString TDdlContext::statement(const QString& text) const
{
    return text + m_options.delimiter + QStringLiteral("\n\n");
}

QString TDdlContext::server(const QString& text) const
{
    if (m_options.includeSchema && (m_options.schemaName.isEmpty() || m_options.schemaName == m_schema))
        return text;
    return RequalifySchema(text, m_schema, prefix());
}

// ---------------------------------------------------------------------------------------------

QString RequalifySchema(const QString& text, const QString& schema, const QString& prefix)
{
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    const bool plain = plainName.match(schema).hasMatch();
    const QString quoted = quoteIdent(schema);
    auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };

    QString out;
    int copied = 0;
    for (const SqlSpan& span : scanSqlRegions(text)) {
        const int spanEnd = span.start + span.length;
        auto replaceAt = [&](int at, int length) {
            // A qualification: the name stands alone, is not itself qualified, and a "." follows.
            if (at + length >= text.size() || text.at(at + length) != QLatin1Char('.'))
                return false;
            if (at > 0 && (identChar(text.at(at - 1)) || text.at(at - 1) == QLatin1Char('.')
                           || text.at(at - 1) == QLatin1Char('"')))
                return false;
            out += text.mid(copied, at - copied) + prefix;
            copied = at + length + 1;
            return true;
        };
        if (span.region == SqlRegion::StringLiteral && text.at(span.start) == QLatin1Char('\'')
            && text.mid(spanEnd, 5).toLower() == QLatin1String("::reg")) {
            // An object name the server wrote as a literal cast to regclass, regproc...
            const QString inner = text.mid(span.start + 1, span.length - 2).replace(QLatin1String("''"), QLatin1String("'"));
            const QString moved = RequalifySchema(inner, schema, prefix);
            if (moved != inner) {
                out += text.mid(copied, span.start - copied) + quoteLiteral(moved);
                copied = spanEnd;
            }
        } else if (span.region == SqlRegion::QuotedIdent) {
            if (text.mid(span.start, span.length) == quoted)
                replaceAt(span.start, span.length);
        } else if (span.region == SqlRegion::Code && plain) {
            for (int i = text.indexOf(schema, span.start); i >= 0 && i + schema.size() <= spanEnd;
                 i = text.indexOf(schema, i + 1)) {
                if (i < copied)
                    continue;
                replaceAt(i, schema.size());
            }
        }
    }
    out += text.mid(copied);
    return out;
}

QString CatalogTypeText(const QString& formatTypeText, int dimensions)
{
    QString text = formatTypeText.trimmed();
    int arrays = 0;
    while (text.endsWith(QLatin1String("[]"))) {
        text.chop(2);
        ++arrays;
    }
    if (arrays > 0 && dimensions > arrays)
        arrays = dimensions;
    // The modifier, "(...)", may stand inside the name ("timestamp(3) with time zone").
    QString base = text;
    QString modifier;
    const int open = text.indexOf(QLatin1Char('('));
    const int close = text.indexOf(QLatin1Char(')'), open);
    if (open > 0 && close > open) {
        modifier = text.mid(open, close - open + 1);
        base = (text.left(open) + text.mid(close + 1)).simplified();
    }
    QString shown = text;
    // bpchar without a length is not char(1); quoted names ("char") are other types.
    if (base != QLatin1String("bpchar") && !base.startsWith(QLatin1Char('"'))) {
        const QString display = GetDisplayTypeName(QString(), base);
        if (display != base)
            shown = display + modifier;
    }
    return shown + GetArraySuffix(arrays);
}

TRuleParts SplitRuleDefinition(const TCatalogRow& rule)
{
    TRuleParts parts;
    QString def = col(rule, "rule_definition").trimmed();
    if (def.endsWith(QLatin1Char(';')))
        def.chop(1);
    const QString head = QStringLiteral("CREATE RULE ") + col(rule, "rule_ident") + QStringLiteral(" AS");
    if (!def.startsWith(head))
        return parts;
    int at = head.size();
    while (at < def.size() && def.at(at).isSpace())
        ++at;
    const QString on = QStringLiteral("ON ") + col(rule, "event_type").toUpper() + QStringLiteral(" TO ");
    if (def.mid(at, on.size()) != on)
        return parts;
    at += on.size();
    const QString table = col(rule, "table_ident");
    if (def.mid(at, table.size()) == table) {
        at += table.size();
    } else {
        // Older servers leave the table unqualified when the schema is on the search path.
        const QString bare = table.mid(table.lastIndexOf(QLatin1Char('.')) + 1);
        if (def.mid(at, bare.size()) != bare)
            return parts;
        at += bare.size();
    }
    parts.body = def.mid(at).trimmed();
    const QList<bool> code = sqlCodeMask(parts.body);
    // DO as a word in code at depth 0 ends the condition.
    int depth = 0;
    int doAt = -1;
    for (int i = 0; i < parts.body.size(); ++i) {
        if (!code.at(i))
            continue;
        const QChar c = parts.body.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && parts.body.mid(i, 2) == QLatin1String("DO") && (i == 0 || parts.body.at(i - 1).isSpace())
                 && (i + 2 >= parts.body.size() || parts.body.at(i + 2).isSpace() || parts.body.at(i + 2) == QLatin1Char('('))) {
            doAt = i;
            break;
        }
    }
    if (doAt < 0)
        return parts;
    QString condition = parts.body.left(doAt).trimmed();
    if (condition.startsWith(QLatin1String("WHERE")))
        condition = condition.mid(5).trimmed();
    parts.condition = condition;
    QString actions = parts.body.mid(doAt + 2).trimmed();
    for (const QString& word : {QStringLiteral("INSTEAD"), QStringLiteral("ALSO")}) {
        if (actions.startsWith(word) && (actions.size() == word.size() || !actions.at(word.size()).isLetterOrNumber())) {
            actions = actions.mid(word.size()).trimmed();
            break;
        }
    }
    parts.actions = actions;
    parts.ok = true;
    return parts;
}

QString TriggerWhenClause(const QString& triggerDefinition)
{
    const QList<bool> code = sqlCodeMask(triggerDefinition);
    for (const QString& each : {QStringLiteral(" FOR EACH ROW WHEN "), QStringLiteral(" FOR EACH STATEMENT WHEN ")}) {
        for (int i = triggerDefinition.indexOf(each); i >= 0; i = triggerDefinition.indexOf(each, i + 1)) {
            if (!code.at(i + 1))
                continue;
            const int open = i + each.size();
            if (open >= triggerDefinition.size() || triggerDefinition.at(open) != QLatin1Char('('))
                continue;
            const int close = closingParen(triggerDefinition, open, code);
            if (close > open)
                return triggerDefinition.mid(open, close - open + 1);
        }
    }
    return QString();
}

QStringList TriggerArguments(const QString& hexBytes, int count)
{
    QString hex = hexBytes.trimmed();
    if (hex.startsWith(QLatin1String("\\x")))
        hex = hex.mid(2);
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    QStringList out;
    // Each argument ends with a zero byte.
    int start = 0;
    for (int i = 0; i < bytes.size() && out.size() < count; ++i) {
        if (bytes.at(i) == '\0') {
            out.append(quoteLiteral(QString::fromUtf8(bytes.mid(start, i - start))));
            start = i + 1;
        }
    }
    return out;
}

QString StorageOptionsText(const QString& optionsArray)
{
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z0-9_.+-]+$"));
    QStringList out;
    for (const QString& item : arrayItems(optionsArray)) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString value = item.mid(eq + 1);
        out.append(item.left(eq) + QLatin1Char('=')
                   + (simple.match(value).hasMatch() ? value : quoteLiteral(value)));
    }
    return out.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------------------------

QString DdlTableText(const TDdlContext& ctx, const TCatalogRow& table, const QList<TCatalogRow>& columns,
                     const QList<TCatalogRow>& parents)
{
    const QString name = col(table, "tablename");
    const QString persistence = col(table, "relpersistence");
    const bool temporary = persistence == QLatin1String("t");
    // A temporary table lives in its session's own schema: it is never qualified.
    const QString qualified = temporary ? quoteIdent(name) : ctx.prefix() + quoteIdent(name);
    QString head = QStringLiteral("create ");
    if (temporary)
        head += QStringLiteral("temporary ");
    else if (persistence == QLatin1String("u"))
        head += QStringLiteral("unlogged ");
    head += QStringLiteral("table ") + qualified;

    QString text;
    QString after; // statements that follow the table: comments, sequence ownership
    auto ownership = [&](const TCatalogRow& c) {
        const QString owned = col(c, "owned_sequence");
        if (!owned.isEmpty() && col(c, "identity").isEmpty())
            after += ctx.statement(QStringLiteral("alter sequence ") + ctx.qualify(ctx.schema(), owned)
                                   + QStringLiteral(" owned by ") + qualified + QLatin1Char('.')
                                   + quoteIdent(col(c, "column_name")));
    };
    const QString bound = col(table, "partition_bound");
    if (!bound.isEmpty() && !parents.isEmpty()) {
        // A partition takes its columns from its parent.
        const TCatalogRow& parent = parents.first();
        text = head + QStringLiteral(" partition of ")
               + ctx.qualify(col(parent, "table_schema"), col(parent, "tablename")) + NL + ctx.server(bound);
    } else if (!col(table, "of_type_name").isEmpty()) {
        // A typed table takes its columns from its type and stays bound to it; its columns add
        // only their defaults and NOT NULL (the server allows no identity or generated column).
        QStringList options;
        for (const TCatalogRow& c : columns) {
            ownership(c);
            QString option;
            if (nonBlank(col(c, "column_default")))
                option += QStringLiteral(" default ") + ctx.server(col(c, "column_default"));
            if (flag(c, "column_not_null"))
                option += QStringLiteral(" not null");
            if (!option.isEmpty())
                options.append(QStringLiteral("  ") + quoteIdent(col(c, "column_name")) + QStringLiteral(" with options")
                               + option);
        }
        text = head + QStringLiteral(" of ") + ctx.qualify(col(table, "of_type_schema"), col(table, "of_type_name"));
        if (!options.isEmpty())
            text += QStringLiteral(" (") + NL + options.join(QStringLiteral(",") + NL) + QLatin1Char(')');
    } else {
        QStringList lines;
        for (const TCatalogRow& c : columns) {
            const QString column = col(c, "column_name");
            QString line = QStringLiteral("  ") + quoteIdent(column) + QStringLiteral("  ");
            const QString serial = col(c, "serial_type");
            const QString identity = col(c, "identity");
            const QString generated = col(c, "generated");
            if (!serial.isEmpty()) {
                // The serial type makes the sequence, its ownership and the default itself.
                line += serial;
            } else {
                line += DdlTypeText(ctx, c, number(c, "qtde_array")) + collationText(ctx, c);
                if (!identity.isEmpty()) {
                    line += QStringLiteral(" generated ")
                            + (identity == QLatin1String("a") ? QStringLiteral("always") : QStringLiteral("by default"))
                            + QStringLiteral(" as identity (sequence name ")
                            + ctx.qualify(ctx.schema(), col(c, "owned_sequence")) + QLatin1Char(' ')
                            + identitySettings(c) + QLatin1Char(')');
                } else if (generated == QLatin1String("s")) {
                    line += QStringLiteral(" generated always as (") + ctx.server(col(c, "column_default"))
                            + QStringLiteral(") stored");
                } else if (nonBlank(col(c, "column_default"))) {
                    line += QStringLiteral(" default ") + ctx.server(col(c, "column_default"));
                }
                if (flag(c, "column_not_null") && identity.isEmpty())
                    line += QStringLiteral(" not null");
                ownership(c);
            }
            lines.append(line);
        }
        text = head + QStringLiteral(" (") + NL + lines.join(QStringLiteral(",") + NL) + QLatin1Char(')');
        QStringList inherits;
        for (const TCatalogRow& p : parents)
            inherits.append(ctx.qualify(col(p, "table_schema"), col(p, "tablename")));
        if (!inherits.isEmpty())
            text += QStringLiteral(" inherits (") + inherits.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (!col(table, "partition_key").isEmpty())
        text += NL + QStringLiteral("partition by ") + ctx.server(col(table, "partition_key"));
    text += withOptions(col(table, "fill_factor"));
    if (!col(table, "ntablespace").isEmpty())
        text += QStringLiteral(" tablespace ") + quoteIdent(col(table, "ntablespace"));

    QString out = ctx.statement(text);
    if (nonBlank(col(table, "description")))
        out += comment(ctx, QStringLiteral("table ") + qualified, col(table, "description"));
    for (const TCatalogRow& c : columns)
        if (nonBlank(col(c, "column_comment")))
            out += comment(ctx, QStringLiteral("column ") + qualified + QLatin1Char('.') + quoteIdent(col(c, "column_name")),
                           col(c, "column_comment"));
    return out + after;
}

QString DdlPrimaryKeyText(const TDdlContext& ctx, const TCatalogRow& key, const QList<TCatalogRow>& columns)
{
    const QString name = col(key, "pk");
    const QString table = ctx.qualify(col(key, "table_schema"), col(key, "tablename"));
    QStringList keys, included;
    for (const TCatalogRow& c : columns)
        (flag(c, "included") ? included : keys).append(quoteIdent(col(c, "column_name")));
    QString text = QStringLiteral("alter table ") + table + QLatin1Char(' ') + NL + QStringLiteral("  add constraint ")
                   + quoteIdent(name) + QLatin1Char(' ') + NL + QStringLiteral("primary key (")
                   + keys.join(QLatin1Char(',')) + QLatin1Char(')');
    if (!included.isEmpty())
        text += QStringLiteral(" include (") + included.join(QLatin1Char(',')) + QLatin1Char(')');
    text += withOptions(col(key, "fill_factor"));
    if (!col(key, "index_tablespace").isEmpty())
        text += QStringLiteral(" using index tablespace ") + quoteIdent(col(key, "index_tablespace"));
    if (flag(key, "is_deferrable"))
        text += flag(key, "is_deferred") ? QStringLiteral(" deferrable initially deferred")
                                          : QStringLiteral(" deferrable");
    QString out = ctx.statement(text);
    if (nonBlank(col(key, "description")))
        out += comment(ctx, QStringLiteral("index ") + ctx.qualify(col(key, "table_schema"), name), col(key, "description"));
    if (nonBlank(col(key, "constraint_description")))
        out += comment(ctx, QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       col(key, "constraint_description"));
    if (flag(key, "is_clustered"))
        out += ctx.statement(QStringLiteral("alter table ") + table + QStringLiteral(" cluster on ") + quoteIdent(name));
    return out;
}

QString DdlForeignKeyText(const TDdlContext& ctx, const TCatalogRow& key, const QStringList& columns,
                          const QStringList& referencedColumns)
{
    auto quoted = [](const QStringList& names) {
        QStringList out;
        for (const QString& n : names)
            out.append(quoteIdent(n));
        return out.join(QLatin1Char(','));
    };
    const QString name = col(key, "constraint_name");
    const QString table = ctx.qualify(col(key, "table_schema"), col(key, "table_name"));
    QString text = QStringLiteral("alter table ") + table + NL + QStringLiteral("  add constraint ") + quoteIdent(name)
                   + QStringLiteral(" foreign key (") + quoted(columns) + QStringLiteral(") ") + NL
                   + QStringLiteral("references ")
                   + ctx.qualify(col(key, "references_schema"), col(key, "references_table")) + QStringLiteral(" (")
                   + quoted(referencedColumns) + QStringLiteral(") ") + NL;
    if (col(key, "match_type").toLower() != QLatin1String("simple"))
        text += QStringLiteral(" match ") + col(key, "match_type");
    text += QStringLiteral(" on delete ") + col(key, "on_delete") + NL + QStringLiteral(" on update ")
            + col(key, "on_update") + NL;
    if (col(key, "is_deferrable") == QLatin1String("N"))
        text += QStringLiteral(" not deferrable");
    else
        text += QStringLiteral(" deferrable ")
                + (col(key, "is_deferred") == QLatin1String("D") ? QStringLiteral("initially deferred")
                                                                 : QStringLiteral("initially immediate"));
    if (flag(key, "not_valid"))
        text += QStringLiteral(" not valid");
    QString out = ctx.statement(text);
    if (nonBlank(col(key, "description")))
        out += comment(ctx, QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       col(key, "description"));
    return out;
}

QString DdlCheckText(const TDdlContext& ctx, const TCatalogRow& check)
{
    const QString name = col(check, "check_name");
    const QString table = ctx.qualify(col(check, "table_schema"), col(check, "table_name"));
    QString out = ctx.statement(QStringLiteral("alter table ") + table + NL + QStringLiteral(" add constraint ")
                                + quoteIdent(name) + QLatin1Char(' ') + NL + QStringLiteral(" check ")
                                + ctx.server(col(check, "condition")));
    if (nonBlank(col(check, "check_comment")))
        out += comment(ctx, QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       col(check, "check_comment"));
    return out;
}

QString DdlIndexText(const TDdlContext& ctx, const TCatalogRow& index)
{
    const QString name = col(index, "index_name");
    const QString schema = col(index, "table_schema");
    const QString table = ctx.qualify(schema, col(index, "relname"));
    QString out;
    if (!col(index, "constraint_type").isEmpty()) {
        // The index of a UNIQUE or EXCLUDE constraint is made by the constraint.
        out = ctx.statement(QStringLiteral("alter table ") + table + NL + QStringLiteral(" add constraint ")
                            + quoteIdent(name) + QLatin1Char(' ') + NL + QLatin1Char(' ')
                            + withIndexOptions(ctx.server(col(index, "constraint_definition")),
                                               StorageOptionsText(col(index, "index_options"))));
    } else {
        const QString definition = col(index, "definition");
        const QString prefix = col(index, "index_prefix");
        QString text;
        if (!prefix.isEmpty() && definition.startsWith(prefix)) {
            // Without the server's "only" on a partitioned table: the index then takes in the
            // partitions' own indexes (and makes those that are missing), as it was made.
            text = QStringLiteral("create ") + (flag(index, "is_unique") ? QStringLiteral("unique ") : QString())
                   + QStringLiteral("index ") + quoteIdent(name) + QStringLiteral(" on ") + table + QStringLiteral(" using ")
                   + ctx.server(definition.mid(prefix.size()));
        } else {
            text = ctx.server(definition);
        }
        out = ctx.statement(text);
    }
    if (nonBlank(col(index, "description")))
        out += comment(ctx, QStringLiteral("index ") + ctx.qualify(schema, name), col(index, "description"));
    if (nonBlank(col(index, "constraint_description")))
        out += comment(ctx, QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       col(index, "constraint_description"));
    if (flag(index, "is_clustered"))
        out += ctx.statement(QStringLiteral("alter table ") + table + QStringLiteral(" cluster on ") + quoteIdent(name));
    return out;
}

QString DdlFunctionText(const TDdlContext& ctx, const TCatalogRow& function)
{
    const QString name = ctx.prefix() + quoteIdent(col(function, "procedure_name"));
    const bool procedure = col(function, "prokind") == QLatin1String("p");
    const QString word = procedure ? QStringLiteral("procedure") : QStringLiteral("function");
    const QString language = col(function, "language_name");
    const QString body = col(function, "body");
    const QString sqlBody = col(function, "sql_body");

    QString text = QStringLiteral("create or replace ") + word + QLatin1Char(' ') + name + QLatin1Char('(')
                   + ctx.server(col(function, "argument_list")) + QStringLiteral(") ");
    QString source; // "returns ... as ..." on the second line, whatever of it there is
    if (!procedure)
        source += QStringLiteral("returns ") + ctx.server(col(function, "result_type")) + QLatin1Char(' ');
    if (sqlBody.isEmpty()) {
        source += QStringLiteral("as ");
        const QString binary = col(function, "binary_file");
        if (!binary.isEmpty()) {
            source += quoteLiteral(binary) + QStringLiteral(", ") + quoteLiteral(body);
        } else if (language == QLatin1String("internal")) {
            source += quoteLiteral(body);
        } else {
            // The body exactly as stored: a dollar quote around it changes nothing inside.
            const QString tag = dollarTag(body);
            source += NL + tag + body + tag;
        }
        source += QLatin1Char(' ');
    }
    if (!source.isEmpty())
        text += NL + source;
    text += NL + QStringLiteral("language ") + language + QLatin1Char(' ');
    if (col(function, "prokind") == QLatin1String("w"))
        text += NL + QStringLiteral("window");
    if (!procedure) {
        text += NL + col(function, "replace_multiple_call") + QLatin1Char(' ') + NL
                + (flag(function, "return_null_input") ? QStringLiteral("returns null on null input ")
                                                       : QStringLiteral("called on null input "));
    }
    text += NL + (flag(function, "execute_with_privilege") ? QStringLiteral("security definer")
                                                           : QStringLiteral("security invoker"));
    if (!procedure) {
        if (flag(function, "leakproof"))
            text += QStringLiteral(" leakproof");
        const QString parallel = col(function, "parallel");
        if (parallel == QLatin1String("s"))
            text += QStringLiteral(" parallel safe");
        else if (parallel == QLatin1String("r"))
            text += QStringLiteral(" parallel restricted");
        const bool compiled = language == QLatin1String("internal") || language == QLatin1String("c");
        const double cost = col(function, "cost").toDouble();
        if (cost != (compiled ? 1.0 : 100.0))
            text += QStringLiteral(" cost ") + col(function, "cost");
        if (flag(function, "proretset") && col(function, "rows").toDouble() != 1000.0)
            text += QStringLiteral(" rows ") + col(function, "rows");
    }
    text += settingsText(col(function, "config"));
    if (!sqlBody.isEmpty())
        text += NL + ctx.server(sqlBody);
    QString out = ctx.statement(text);
    if (nonBlank(col(function, "description")))
        out += comment(ctx, word + QLatin1Char(' ') + name + QLatin1Char('(') + ctx.server(col(function, "identity_arguments"))
                                + QLatin1Char(')'),
                       col(function, "description"));
    return out;
}

QString TriggerEventsText(const TCatalogRow& trigger)
{
    QStringList events;
    if (flag(trigger, "on_insert"))
        events.append(QStringLiteral("insert"));
    if (flag(trigger, "on_update")) {
        const QString columns = col(trigger, "update_columns");
        events.append(columns.isEmpty() ? QStringLiteral("update") : QStringLiteral("update of ") + columns);
    }
    if (flag(trigger, "on_delete"))
        events.append(QStringLiteral("delete"));
    if (flag(trigger, "on_truncate"))
        events.append(QStringLiteral("truncate"));
    return events.join(QStringLiteral(" or "));
}

QString DdlTriggerText(const TDdlContext& ctx, const TCatalogRow& trigger)
{
    const QString name = col(trigger, "trigger_name");
    const QString table = ctx.qualify(col(trigger, "table_schema"), col(trigger, "table_name"));
    const bool constraint = flag(trigger, "is_constraint");

    QString text = QStringLiteral("create ") + (constraint ? QStringLiteral("constraint ") : QString())
                   + QStringLiteral("trigger ") + quoteIdent(name) + QLatin1Char(' ') + col(trigger, "trigger_timing")
                   + QLatin1Char(' ') + TriggerEventsText(trigger) + QLatin1Char(' ') + NL
                   + QStringLiteral("  on ") + table;
    if (constraint) {
        if (!col(trigger, "constraint_table").isEmpty())
            text += QStringLiteral(" from ")
                    + ctx.qualify(col(trigger, "constraint_table_schema"), col(trigger, "constraint_table"));
        if (!flag(trigger, "is_deferrable"))
            text += QStringLiteral(" not deferrable");
        else
            text += flag(trigger, "is_deferred") ? QStringLiteral(" deferrable initially deferred")
                                                  : QStringLiteral(" deferrable initially immediate");
    }
    QStringList transition;
    if (!col(trigger, "old_table").isEmpty())
        transition.append(QStringLiteral("old table as ") + quoteIdent(col(trigger, "old_table")));
    if (!col(trigger, "new_table").isEmpty())
        transition.append(QStringLiteral("new table as ") + quoteIdent(col(trigger, "new_table")));
    if (!transition.isEmpty())
        text += QStringLiteral(" referencing ") + transition.join(QLatin1Char(' '));
    text += QStringLiteral(" for each ") + col(trigger, "for_each") + QLatin1Char(' ') + NL;
    const QString when = TriggerWhenClause(col(trigger, "trigger_definition"));
    if (!when.isEmpty())
        text += QStringLiteral("when ") + ctx.server(when) + NL;
    text += QStringLiteral("execute procedure ")
            + ctx.qualify(col(trigger, "schema_function"), col(trigger, "function_name")) + QLatin1Char('(')
            + TriggerArguments(col(trigger, "trigger_arguments"), number(trigger, "argument_count"))
                  .join(QStringLiteral(", "))
            + QLatin1Char(')');

    QString out = ctx.statement(text);
    if (nonBlank(col(trigger, "description")))
        out += comment(ctx, QStringLiteral("trigger ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       col(trigger, "description"));
    const QString enabled = col(trigger, "enabled").trimmed();
    QString state;
    if (!IsTriggerEnabled(enabled))
        state = QStringLiteral(" disable trigger ");
    else if (enabled == QLatin1String("R"))
        state = QStringLiteral(" enable replica trigger ");
    else if (enabled == QLatin1String("A"))
        state = QStringLiteral(" enable always trigger ");
    if (!state.isEmpty())
        out += ctx.statement(QStringLiteral("alter table ") + table + state + quoteIdent(name));
    return out;
}

QString DdlRuleText(const TDdlContext& ctx, const TCatalogRow& rule)
{
    const QString name = col(rule, "rule_name");
    const QString table = ctx.qualify(col(rule, "table_schema"), col(rule, "table_name"));
    const TRuleParts parts = SplitRuleDefinition(rule);
    QString text;
    if (parts.ok) {
        text = QStringLiteral("create rule ") + quoteIdent(name) + QStringLiteral(" as on ") + col(rule, "event_type")
               + QStringLiteral(" to ") + table + QLatin1Char(' ') + NL + ctx.server(parts.body);
    } else {
        QString def = col(rule, "rule_definition").trimmed();
        if (def.endsWith(QLatin1Char(';')))
            def.chop(1);
        text = ctx.server(def);
    }
    QString out = ctx.statement(text);
    if (nonBlank(col(rule, "description")))
        out += comment(ctx, QStringLiteral("rule ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       col(rule, "description"));
    return out;
}

QString DdlViewText(const TDdlContext& ctx, const TCatalogRow& view, const QList<TCatalogRow>& columns)
{
    const QString name = ctx.prefix() + quoteIdent(col(view, "view_name"));
    QString text = QStringLiteral("create or replace view ") + name;
    const QString options = col(view, "view_options");
    if (!options.isEmpty())
        text += withOptions(QLatin1Char('{') + options + QLatin1Char('}'));
    text += QStringLiteral(" as ") + NL + ctx.server(col(view, "definition"));
    if (!col(view, "check_option").isEmpty())
        text += NL + QStringLiteral(" with ") + col(view, "check_option") + QStringLiteral(" check option");
    QString out = ctx.statement(text);
    // A view's column may have a default of its own, for the rows written through the view.
    for (const TCatalogRow& c : columns)
        if (nonBlank(col(c, "column_default")))
            out += ctx.statement(QStringLiteral("alter view ") + name + QStringLiteral(" alter column ")
                                 + quoteIdent(col(c, "column_name")) + QStringLiteral(" set default ")
                                 + ctx.server(col(c, "column_default")));
    if (nonBlank(col(view, "description")))
        out += comment(ctx, QStringLiteral("view ") + name, col(view, "description"));
    for (const TCatalogRow& c : columns)
        if (nonBlank(col(c, "column_comment")))
            out += comment(ctx, QStringLiteral("column ") + name + QLatin1Char('.') + quoteIdent(col(c, "column_name")),
                           col(c, "column_comment"));
    return out;
}

QString DdlDomainText(const TDdlContext& ctx, const TCatalogRow& domain, const QList<TCatalogRow>& checks)
{
    const QString name = ctx.prefix() + quoteIdent(col(domain, "domain_name"));
    QString text = QStringLiteral("create domain ") + name + QStringLiteral(" as ") + NL + QStringLiteral("  ")
                   + DdlTypeText(ctx, domain, number(domain, "qtde_array")) + collationText(ctx, domain);
    if (nonBlank(col(domain, "domain_default")))
        text += QStringLiteral(" default ") + ctx.server(col(domain, "domain_default").trimmed());
    if (flag(domain, "not_null"))
        text += QStringLiteral(" not null");
    QString out = ctx.statement(text);
    if (nonBlank(col(domain, "description")))
        out += comment(ctx, QStringLiteral("domain ") + name, col(domain, "description"));
    for (const TCatalogRow& check : checks) {
        const QString constraint = quoteIdent(col(check, "constraint_name"));
        out += ctx.statement(QStringLiteral("alter domain ") + name + QLatin1Char(' ') + NL
                             + QStringLiteral("  add constraint ") + constraint + QLatin1Char(' ') + NL
                             + QStringLiteral("check ") + ctx.server(col(check, "condition")));
        if (nonBlank(col(check, "check_comment")))
            out += comment(ctx, QStringLiteral("constraint ") + constraint + QStringLiteral(" on domain ") + name,
                           col(check, "check_comment"));
    }
    return out;
}

QString DdlCompTypeText(const TDdlContext& ctx, const TCatalogRow& type, const QList<TCatalogRow>& attributes)
{
    const QString name = ctx.prefix() + quoteIdent(col(type, "comp_type"));
    QStringList lines;
    for (const TCatalogRow& a : attributes)
        lines.append(QLatin1Char(' ') + quoteIdent(col(a, "attribute_name")) + QLatin1Char(' ')
                     + DdlTypeText(ctx, a, number(a, "qtde_array")) + collationText(ctx, a));
    QString out = ctx.statement(QStringLiteral("create type ") + name + QStringLiteral(" as (") + NL
                                + lines.join(QStringLiteral(",") + NL) + QLatin1Char(')'));
    if (nonBlank(col(type, "description")))
        out += comment(ctx, QStringLiteral("type ") + name, col(type, "description"));
    for (const TCatalogRow& a : attributes)
        if (nonBlank(col(a, "attribute_comment")))
            out += comment(ctx, QStringLiteral("column ") + name + QLatin1Char('.') + quoteIdent(col(a, "attribute_name")),
                           col(a, "attribute_comment"));
    return out;
}

QString SequencePositionCall(const QString& qualifiedName, const TCatalogRow& sequence, const TCatalogRow& values)
{
    if (!flag(values, "is_called") && col(values, "last_value") == col(sequence, "start_value"))
        return {};
    return QStringLiteral("select setval(") + quoteLiteral(qualifiedName) + QStringLiteral(", ") + col(values, "last_value")
        + QStringLiteral(", ") + (flag(values, "is_called") ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char(')');
}

QString SequenceUnreadComment(const QString& reason)
{
    return QStringLiteral("-- The current value could not be read (%1): run as written, the sequence starts anew.")
        .arg(reason.section(QLatin1Char('\n'), 0, 0).trimmed());
}

QString DdlSequenceText(const TDdlContext& ctx, const TCatalogRow& sequence, const TCatalogRow* values,
                        const QString& unreadReason)
{
    const QString name = ctx.prefix() + quoteIdent(col(sequence, "name"));
    const QString type = col(sequence, "data_type");
    // A serial or identity column makes its sequence: its text sets what the column left.
    const bool byColumn = !col(sequence, "created_by").isEmpty();
    QString text = (byColumn ? QStringLiteral("alter sequence ") : QStringLiteral("create sequence ")) + name;
    if (type != QLatin1String("bigint") || byColumn)
        text += QStringLiteral(" as ") + type;
    text += QLatin1Char(' ') + NL + QStringLiteral("increment ") + col(sequence, "increment_by")
            + QStringLiteral(" minvalue ") + col(sequence, "min_value") + NL + QStringLiteral(" maxvalue ")
            + col(sequence, "max_value") + QStringLiteral(" start ") + col(sequence, "start_value") + NL
            + QStringLiteral(" cache ") + col(sequence, "cache_value");
    if (flag(sequence, "is_cycled"))
        text += QStringLiteral(" cycle");
    else if (byColumn)
        text += QStringLiteral(" no cycle");
    QString out = ctx.statement(text);
    // The next value handed out must be the one the sequence would give now.
    if (values) {
        const QString position = SequencePositionCall(name, sequence, *values);
        if (!position.isEmpty())
            out += ctx.statement(position);
    } else if (!unreadReason.isEmpty()) {
        out += SequenceUnreadComment(unreadReason) + NL + NL;
    }
    if (nonBlank(col(sequence, "description")))
        out += comment(ctx, QStringLiteral("sequence ") + name, col(sequence, "description"));
    return out;
}
