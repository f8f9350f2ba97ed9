// The DDL texts of the object kinds, from their catalog rows.
#include "uDdlText.h"

#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"
#include "platform/pg/SqlLexer.h"
#include "sql/uFuncoes.h"

#include <QRegularExpression>

namespace {

const QString NL = QStringLiteral("\n");

// Non-empty once blanks and control characters are trimmed.
bool nonBlank(const QString& text)
{
    // One visible character is enough for true, so a description made of spaces or line breaks
    // counts as absent. The test only decides whether a clause or comment statement is written;
    // callers mostly pass on the original text, untrimmed.
    for (const QChar c : text)
        if (!c.isSpace() && c.unicode() >= 32)
            return true;
    return false;
}

// The caller hands over the target with its kind word and its name already quoted and qualified,
// for instance "table " plus the name. The description is quoted here, so it is passed raw.
QString comment(const TDdlContext& ctx, const QString& target, const QString& description)
{
    return ctx.statement(QStringLiteral("comment on ") + target + NL + QStringLiteral("  is ")
                         + quoteLiteral(description));
}

} // namespace

// The row must carry the type_ columns that the header describes. A pg_catalog type already has
// its modifier and brackets inside type_name and goes to CatalogTypeText. A user type is put
// together from its schema, name and modifier, with the schema taken through reference(), so that
// a copy under another name still points at the source's type.
QString DdlTypeText(const TDdlContext& ctx, const TCatalogRow& row, int dimensions)
{
    const QString schema = row.text("type_schema");
    if (schema == QLatin1String("pg_catalog"))
        return CatalogTypeText(row.text("type_name"), dimensions);
    QString out = ctx.reference(schema, row.text("type_name")) + row.text("type_modifier");
    // The dimension count may be 0 for a column that is an array all the same. With type_array 1
    // and dimensions 0, qMax gives 1, so the type does not lose its array suffix.
    if (row.number("type_array") > 0)
        out += GetArraySuffix(qMax(1, dimensions));
    return out;
}

namespace {

// An empty collation_name means the type's own collation applies and no clause is written. A
// pg_catalog collation needs no schema, because the server searches pg_catalog whatever the search
// path is. The result starts with a space and can be appended directly after a type text.
QString collationText(const TDdlContext& ctx, const TCatalogRow& row)
{
    const QString name = row.text("collation_name");
    if (name.isEmpty())
        return QString();
    const QString schema = row.text("collation_schema");
    return QStringLiteral(" collate ")
           + (schema == QLatin1String("pg_catalog") ? quoteIdent(name) : ctx.reference(schema, name));
}

// Options of a relation as the CREATE statements take them.
QString withOptions(const QString& optionsArray)
{
    // Takes the array text as the catalog holds it, not a ready list. When no usable item remains,
    // the whole clause disappears, since empty parentheses after "with" would be a syntax error.
    const QString options = StorageOptionsText(optionsArray);
    return options.isEmpty() ? QString() : QStringLiteral(" with (") + options + QLatin1Char(')');
}

// The settings of an identity column's sequence.
QString identitySettings(const TCatalogRow& column)
{
    // The texts go in unquoted, so all the seq_ columns must be filled for an identity column. "no
    // cycle" is not written because it is the default for the new sequence.
    return QStringLiteral("start with ") + column.text("seq_start") + QStringLiteral(" increment by ")
           + column.text("seq_increment") + QStringLiteral(" minvalue ") + column.text("seq_min")
           + QStringLiteral(" maxvalue ") + column.text("seq_max") + QStringLiteral(" cache ") + column.text("seq_cache")
           + (column.flag("seq_cycle") ? QStringLiteral(" cycle") : QString());
}

// The end of the parenthesised list that starts at or after from, in code; -1 when unbalanced.
int closingParen(const QString& text, int from, const QList<bool>& code)
{
    // Parentheses inside literals and quoted names are skipped through the mask, which must have
    // been built from this same whole text, as both are read with one index. For "UNIQUE (a, b)"
    // and from 0, depth goes to 1 at position 7 and back to 0 at position 12, which is returned.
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
    // For "UNIQUE (a) INCLUDE (b) DEFERRABLE" and "fillfactor=70", end is first the parenthesis
    // after a, then moves to the one after b, giving "UNIQUE (a) INCLUDE (b) with (fillfactor=70)
    // DEFERRABLE". A definition without a balanced list comes back unchanged, without the options.
    if (options.isEmpty())
        return definition;
    const QList<bool> code = sqlCodeMask(definition);
    int end = closingParen(definition, 0, code);
    if (end < 0)
        return definition;
    static const QRegularExpression include(QStringLiteral("^\\s+INCLUDE\\s*\\("));
    // The pattern is anchored to the text right behind the first list, so a column called include
    // inside that list is not taken for the clause.
    const QRegularExpressionMatch m = include.match(definition.mid(end + 1));
    if (m.hasMatch()) {
        // The search goes on in the full definition rather than in the cut piece, because the mask
        // is indexed by positions of the full text.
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
    // An item that arrives as two quote characters stands for an empty string and is turned into
    // one here, so that callers do not write the quotes as part of a value.
    QStringList out;
    for (const QString& item : GetArgNameList(arrayText))
        out.append(item == QLatin1String("\"\"") ? QString() : item);
    return out;
}

// Settings whose value is a list: each item is its own literal.
bool isListSetting(const QString& name)
{
    // RoutineSettingClauses splits the value of these names into separate literals. Written as one
    // literal, a search_path of two schemas would be read by the server as a single schema whose
    // name contains a comma. A list setting that is missing here is written as one literal.
    static const QStringList names = {QStringLiteral("search_path"), QStringLiteral("temp_tablespaces"),
                                      QStringLiteral("local_preload_libraries"),
                                      QStringLiteral("session_preload_libraries")};
    return names.contains(name.toLower());
}

// "set name to value" clauses of a function from its config array.
QString settingsText(const QString& configArray)
{
    // Each clause gets a line break in front, not behind, so the result can follow the preceding
    // clause directly and an empty array adds nothing.
    QString out;
    for (const QString& clause : RoutineSettingClauses(configArray))
        out += NL + clause;
    return out;
}

// A dollar quote that the body does not hold.
QString dollarTag(const QString& body)
{
    // The first try is $body$; if the body contains that, $body1$ and $body2$ follow until one is
    // not found. The loop ends because a finite body can hold only a finite number of such tags.
    QString tag = QStringLiteral("$body$");
    for (int n = 1; body.contains(tag); ++n)
        tag = QStringLiteral("$body%1$").arg(n);
    return tag;
}

} // namespace

// Turns items of the form name=value into "set name to value" clauses without line breaks or
// delimiter. An item "search_path=app, public" becomes set search_path to 'app', 'public', while a
// setting outside the list keeps its whole value in one literal.
QStringList RoutineSettingClauses(const QString& configArray)
{
    QStringList out;
    for (const QString& item : arrayItems(configArray)) {
        // The split is at the first equals sign, so a value may contain more of them. An item with
        // no sign, or with nothing before it, has no setting name and is dropped.
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = item.left(eq);
        const QString value = item.mid(eq + 1);
        QStringList values;
        if (isListSetting(name)) {
            for (QString piece : GetArgNameList(value)) {
                piece = piece.trimmed();
                // List items may be stored as quoted identifiers. The outer quotes are removed and
                // doubled inner ones reduced to one before the item becomes a literal; left in,
                // they would be taken as part of the schema or library name.
                if (piece.size() >= 2 && piece.startsWith(QLatin1Char('"')) && piece.endsWith(QLatin1Char('"')))
                    piece = piece.mid(1, piece.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
                values.append(quoteLiteral(piece));
            }
        } else {
            values.append(quoteLiteral(value));
        }
        out.append(QStringLiteral("set ") + name + QStringLiteral(" to ") + values.join(QStringLiteral(", ")));
    }
    return out;
}

// The column name is kept as a member besides being in the message, so a handler can tell which
// column was missing without taking the message apart.
TMissingColumn::TMissingColumn(const QString& column)
    : PgError(QStringLiteral("The row has no column \"%1\".").arg(column)), column(column)
{
}

TCatalogRow::TCatalogRow(std::initializer_list<std::pair<QString, QString>> columns)
{
    for (const auto& c : columns)
        m_columns.insert(c.first, c.second);
}

// A column the query did not return throws TMissingColumn instead of reading as empty, so a
// mismatch between a query and a text routine shows at once. flag() and number() read through here
// and throw too. An empty value is no error: the text routines take it as "not set".
QString TCatalogRow::text(const QString& column) const
{
    const auto it = m_columns.constFind(column);
    if (it == m_columns.constEnd())
        throw TMissingColumn(column);
    return it.value();
}

// "t", "true" and "1" in any letter case are true; all else is false, the empty text included. A
// column that uses other codes cannot be read this way: is_deferrable of a foreign key holds "N"
// for no and is compared as text in DdlForeignKeyText.
bool TCatalogRow::flag(const QString& column) const
{
    const QString v = text(column).trimmed().toLower();
    return v == QLatin1String("t") || v == QLatin1String("true") || v == QLatin1String("1");
}

// An empty or non-numeric text gives 0, as toInt does when it fails, so an unset qtde_array means
// no declared dimensions rather than an error.
int TCatalogRow::number(const QString& column) const
{
    return text(column).trimmed().toInt();
}

// Copies the result into rows that are read by column name, so the text routines depend neither on
// the result object nor on the order of its columns. The order of the rows is kept, and the column
// lists of tables, keys and types rely on it.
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

// Gives the schema for the object being written, with the dot, ready to stand before a quoted
// name. With catalog schema app it is app. by default, the chosen schema when schemaName is set,
// and empty when includeSchema is off, whatever schemaName says.
QString TDdlContext::prefix() const
{
    if (!m_options.includeSchema)
        return QString();
    const QString target = m_options.schemaName.isEmpty() ? m_schema : m_options.schemaName;
    return quoteIdent(target) + QLatin1Char('.');
}

// For names known as separate schema and name. With catalog schema app and target test, orders of
// app becomes test.orders, while an object of another schema keeps its own. A name listed in
// keepInSchema stays with app, and is qualified even when includeSchema is off. Names are compared
// unquoted.
QString TDdlContext::qualify(const QString& objectSchema, const QString& name) const
{
    if (objectSchema == m_schema && !m_options.keepInSchema.contains(name))
        return prefix() + quoteIdent(name);
    return quoteQualified(objectSchema, name);
}

// For what the object uses rather than for the object itself. When a copy is written under a new
// name, the types and collations it uses stay in the schema they were read from, so the target
// schema does not apply to them.
QString TDdlContext::reference(const QString& objectSchema, const QString& name) const
{
    if (!m_options.copyName.isEmpty())
        return quoteQualified(objectSchema, name);
    return qualify(objectSchema, name);
}

// The function, domain, composite type and sequence texts take their name through here, for the
// statement that makes the object and for those that follow it, so that a comment or a check lands
// on the copy and not on the source.
QString TDdlContext::ownName(const QString& name) const
{
    return m_options.copyName.isEmpty() ? name : m_options.copyName;
}

// Adds the delimiter and a blank line, which lets the text routines simply concatenate statements.
// The text passed in must not end in its own ";", which is why the rule routines cut it off first.
QString TDdlContext::statement(const QString& text) const
{
    return text + m_options.delimiter + QStringLiteral("\n\n");
}

// Tells whether schema names inside the server's texts must be rewritten. Nothing moves when the
// prefix written is the catalog schema itself, or when ownNameOnly limits the change to the
// object's own name. With includeSchema off it is true, as the qualifier must then be taken out.
bool TDdlContext::movesSchema() const
{
    return !m_options.ownNameOnly
           && !(m_options.includeSchema && (m_options.schemaName.isEmpty() || m_options.schemaName == m_schema));
}

// For whole expressions and definitions written by the server, where names are buried in the text;
// names known apart go through qualify(). If the schema does not move, the text is returned as it
// came, without being scanned.
QString TDdlContext::server(const QString& text) const
{
    if (!movesSchema())
        return text;
    return RequalifySchema(text, m_schema, prefix(), m_options.keepInSchema);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The name that starts at from, as the server writes it: quoted (doubled quotes read as one)
// or bare.
QString nameAt(const QString& text, int from)
{
    // Gives the bare name so that it can be compared with the unquoted entries of the keep list:
    // "a""b" in quotes reads as a"b, and orders_id_seq followed by a parenthesis stops before it.
    // A start at or past the end gives an empty name.
    if (from >= text.size())
        return {};
    if (text.at(from) == QLatin1Char('"')) {
        QString name;
        for (int i = from + 1; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('"')) {
                name += text.at(i);
            } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                name += QLatin1Char('"');
                ++i;
            } else {
                break;
            }
        }
        return name;
    }
    int end = from;
    while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_')
                                 || text.at(end) == QLatin1Char('$')))
        ++end;
    return text.mid(from, end - from);
}

} // namespace

// Replaces "schema." by prefix wherever it qualifies a name, working span by span so that ordinary
// strings and comments keep their text. With schema app and prefix test., the text
// app.total(o.app) || 'app.x' becomes test.total(o.app) || 'app.x'. An empty prefix removes the
// qualifier.
QString RequalifySchema(const QString& text, const QString& schema, const QString& prefix, const QStringList& keep)
{
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    // A name with capitals, spaces or the like is written in quotes by the server, so for it the
    // search in bare code is left out. An empty schema is not plain either, which matters because
    // indexOf would find an empty text at each position.
    const bool plain = plainName.match(schema).hasMatch();
    const QString quoted = quoteIdent(schema);
    auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };

    QString out;
    // Marks how much of text has been written to out. Passages are copied only when a replacement
    // happens, together with what lies before it, and the rest follows after the loop; each
    // replacement must therefore move this mark past what it consumed.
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
            // The name behind the dot decides: if it is on the keep list, the object stays in the
            // old schema and its qualifier must stay too.
            if (!keep.isEmpty() && keep.contains(nameAt(text, at + length + 1)))
                return false;
            out += text.mid(copied, at - copied) + prefix;
            // The mark also skips the dot, because the prefix either brings its own or is empty
            // and must leave none behind.
            copied = at + length + 1;
            return true;
        };
        // Covers defaults such as nextval('app.orders_id_seq'::regclass), where the name to move
        // sits in a literal. Other literals are data and stay as they are, and so does a literal
        // that starts with a letter such as E.
        if (span.region == SqlRegion::StringLiteral && text.at(span.start) == QLatin1Char('\'')
            && text.mid(spanEnd, 5).toLower() == QLatin1String("::reg")) {
            // An object name the server wrote as a literal cast to regclass, regproc...
            const QString inner = text.mid(span.start + 1, span.length - 2).replace(QLatin1String("''"), QLatin1String("'"));
            // The content is a name in its own right, possibly with quoted parts, so it is scanned
            // again after the doubled apostrophes are undone. The literal is built anew only when
            // something moved, which leaves others exactly as the server wrote them.
            const QString moved = RequalifySchema(inner, schema, prefix, keep);
            if (moved != inner) {
                out += text.mid(copied, span.start - copied) + quoteLiteral(moved);
                copied = spanEnd;
            }
        } else if (span.region == SqlRegion::QuotedIdent) {
            if (text.mid(span.start, span.length) == quoted)
                replaceAt(span.start, span.length);
        } else if (span.region == SqlRegion::Code && plain) {
            // The first match that runs past the span ends the loop, because indexOf searches the
            // whole text and later places belong to other spans with their own rules. A match that
            // starts before copied overlaps a passage already replaced and is passed over.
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

// Shows a type of the server under its display name, keeping modifier and array suffix. From
// "numeric(10,2)[]" and dimensions 2, the brackets come off first, then "(10,2)" is set aside to
// look up "numeric", and the suffix is put back for two dimensions. If the display name equals the
// base, the server's own wording is kept.
QString CatalogTypeText(const QString& formatTypeText, int dimensions)
{
    QString text = formatTypeText.trimmed();
    int arrays = 0;
    while (text.endsWith(QLatin1String("[]"))) {
        text.chop(2);
        ++arrays;
    }
    // The server's type text shows one pair of brackets however many dimensions were declared, so
    // the declared count may raise the number. It never lowers it, and it does not turn a type
    // without brackets into an array.
    if (arrays > 0 && dimensions > arrays)
        arrays = dimensions;
    // The modifier, "(...)", may stand inside the name ("timestamp(3) with time zone").
    QString base = text;
    QString modifier;
    const int open = text.indexOf(QLatin1Char('('));
    // With no opening parenthesis open is -1, and this search then starts at the last character;
    // the test that follows rejects the case because it demands open above 0.
    const int close = text.indexOf(QLatin1Char(')'), open);
    if (open > 0 && close > open) {
        // "timestamp(3) with time zone" splits into the modifier "(3)" and the base "timestamp
        // with time zone"; simplified() closes the gap left by the cut. The lookup needs the base
        // without modifier, which is then appended to the display name.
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

// Cuts the server's text into condition and actions by matching its known head piece by piece.
// "CREATE RULE r AS ON UPDATE TO app.t WHERE (old.a > 1) DO INSTEAD NOTHING;" gives the condition
// "(old.a > 1)" and the actions "NOTHING". On a mismatch it returns early with ok not set, and
// DdlRuleText then uses the server's text whole.
TRuleParts SplitRuleDefinition(const TCatalogRow& rule)
{
    TRuleParts parts;
    QString def = rule.text("rule_definition").trimmed();
    if (def.endsWith(QLatin1Char(';')))
        def.chop(1);
    const QString head = QStringLiteral("CREATE RULE ") + rule.text("rule_ident") + QStringLiteral(" AS");
    if (!def.startsWith(head))
        return parts;
    int at = head.size();
    // The server may break the line after AS, so any run of blanks is accepted before the event.
    while (at < def.size() && def.at(at).isSpace())
        ++at;
    const QString on = QStringLiteral("ON ") + rule.text("event_type").toUpper() + QStringLiteral(" TO ");
    if (def.mid(at, on.size()) != on)
        return parts;
    at += on.size();
    const QString table = rule.text("table_ident");
    if (def.mid(at, table.size()) == table) {
        at += table.size();
    } else {
        // Older servers leave the table unqualified when the schema is on the search path.
        const QString bare = table.mid(table.lastIndexOf(QLatin1Char('.')) + 1);
        if (def.mid(at, bare.size()) != bare)
            return parts;
        at += bare.size();
    }
    // Body is filled before DO has been found, so it may hold text in a result that did not
    // succeed; callers must go by ok. It still includes WHERE and INSTEAD, unlike the two parts
    // cut from it below.
    parts.body = def.mid(at).trimmed();
    const QList<bool> code = sqlCodeMask(parts.body);
    // DO as a word in code at depth 0 ends the condition.
    int depth = 0;
    int doAt = -1;
    for (int i = 0; i < parts.body.size(); ++i) {
        // Only code characters count, so a DO or a parenthesis within a literal neither ends the
        // condition nor shifts the depth. A rule without condition has DO at position 0, which
        // leaves the condition empty.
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
    // The word is removed only as a whole word, and at most one of the two. Afterwards actions no
    // longer tells INSTEAD from ALSO; whoever needs the difference must take it from the body or
    // the row.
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

// Returns the condition with its outer parentheses, or an empty text when the trigger has none.
// From "... FOR EACH ROW WHEN ((new.a > 0)) EXECUTE FUNCTION f()" it takes "((new.a > 0))",
// matching parentheses so that inner ones do not end it early.
QString TriggerWhenClause(const QString& triggerDefinition)
{
    const QList<bool> code = sqlCodeMask(triggerDefinition);
    for (const QString& each : {QStringLiteral(" FOR EACH ROW WHEN "), QStringLiteral(" FOR EACH STATEMENT WHEN ")}) {
        for (int i = triggerDefinition.indexOf(each); i >= 0; i = triggerDefinition.indexOf(each, i + 1)) {
            // The searched phrase starts with a space, so the F of FOR is the character tested. A
            // hit inside a quoted name or literal is skipped and the search goes on behind it.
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

// Decodes the argument bytes into SQL literals. \x6100622700 with count 2 is a, zero, b,
// apostrophe, zero, and gives 'a' and 'b'''. An empty argument is a lone zero byte and yields an
// empty literal, so positions are kept. Bytes after the last zero are not returned, and count caps
// the list.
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

// Turns an options array into the list that stands inside "with (...)":
// {fillfactor=70,autovacuum_enabled=false} becomes "fillfactor=70, autovacuum_enabled=false".
// Items without a name before the equals sign are left out. The result has no parentheses, since
// withOptions and withIndexOptions add them.
QString StorageOptionsText(const QString& optionsArray)
{
    // A value of these characters can stand bare; others are written as literals. The pattern
    // needs at least one character, so an empty value is quoted as well instead of leaving nothing
    // behind the equals sign.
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

QString ColumnDefaultText(const TDdlContext& ctx, const QString& expression)
{
    // Blank expressions become an empty text, which lets callers test with isEmpty() and compare
    // two defaults directly after both have had the same schema rewriting.
    return nonBlank(expression) ? ctx.server(expression) : QString();
}

// Writes what a child table or partition has different from its parents, as these columns are not
// in its own column list. With a parent default of 0, an inherited column with default 5 gets "set
// default 5", one without a default gets "drop default", and one with 0 gets nothing. "only" keeps
// the change from reaching the table's own children.
QString InheritedColumnSettings(const TDdlContext& ctx, const QString& qualifiedTable, const QList<TCatalogRow>& columns)
{
    QString out;
    for (const TCatalogRow& c : columns) {
        // A generated column's expression comes with the column from its parent, and an
        // identity column's sequence is its own; neither has a default to set apart.
        if (!c.text("identity").isEmpty() || !c.text("generated").isEmpty())
            continue;
        const bool local = c.flag("is_local");
        const QString alter = QStringLiteral("alter table only ") + qualifiedTable + QStringLiteral(" alter column ")
                              + quoteIdent(c.text("column_name"));
        const QString own = ColumnDefaultText(ctx, c.text("column_default"));
        const QString inherited = ColumnDefaultText(ctx, c.text("parent_default"));
        // A column the child declares itself says its default in the column list; a merged
        // one still takes the parent's when it says none.
        if (!local && !own.isEmpty() && own != inherited)
            out += ctx.statement(alter + QStringLiteral(" set default ") + own);
        else if (own.isEmpty() && !inherited.isEmpty())
            out += ctx.statement(alter + QStringLiteral(" drop default"));
        // Only a NOT NULL that no parent brings needs a statement; a column declared by the child
        // itself has it in the column list.
        if (!local && c.flag("column_not_null") && !c.flag("parent_not_null"))
            out += ctx.statement(alter + QStringLiteral(" set not null"));
    }
    return out;
}

// Chooses one of three forms: partition of a parent, table of a type, or a plain column list with
// optional parents. The shared clauses follow, then the settings of inherited columns and the
// comments, and last the statements gathered in after. Parents must come in inheritance order,
// because that order is written into "inherits".
QString DdlTableText(const TDdlContext& ctx, const TCatalogRow& table, const QList<TCatalogRow>& columns,
                     const QList<TCatalogRow>& parents)
{
    const QString name = table.text("tablename");
    const QString persistence = table.text("relpersistence");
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
    // Ties a sequence to the column that owns it. The statement is collected in after because the
    // table must exist by then. Identity columns are left out, as the server does not allow the
    // ownership of their sequence to be changed.
    auto ownership = [&](const TCatalogRow& c) {
        const QString owned = c.text("owned_sequence");
        if (!owned.isEmpty() && c.text("identity").isEmpty())
            after += ctx.statement(QStringLiteral("alter sequence ") + ctx.qualify(ctx.schema(), owned)
                                   + QStringLiteral(" owned by ") + qualified + QLatin1Char('.')
                                   + quoteIdent(c.text("column_name")));
    };
    const QString bound = table.text("partition_bound");
    // A partition has a single parent, so the first row is enough. Its own columns are not listed
    // here; where they differ, InheritedColumnSettings adds the changes after the table. A bound
    // without a parent row falls through to the other forms.
    if (!bound.isEmpty() && !parents.isEmpty()) {
        // A partition takes its columns from its parent.
        const TCatalogRow& parent = parents.first();
        text = head + QStringLiteral(" partition of ")
               + ctx.qualify(parent.text("table_schema"), parent.text("tablename")) + NL + ctx.server(bound);
    } else if (!table.text("of_type_name").isEmpty()) {
        // A typed table takes its columns from its type and stays bound to it; its columns add
        // only their defaults and NOT NULL (the server allows no identity or generated column).
        QStringList options;
        for (const TCatalogRow& c : columns) {
            ownership(c);
            QString option;
            const QString defaultText = ColumnDefaultText(ctx, c.text("column_default"));
            if (!defaultText.isEmpty())
                option += QStringLiteral(" default ") + defaultText;
            if (c.flag("column_not_null"))
                option += QStringLiteral(" not null");
            if (!option.isEmpty())
                options.append(QStringLiteral("  ") + quoteIdent(c.text("column_name")) + QStringLiteral(" with options")
                               + option);
        }
        text = head + QStringLiteral(" of ") + ctx.qualify(table.text("of_type_schema"), table.text("of_type_name"));
        // Columns with neither default nor NOT NULL add no entry, and without entries the
        // parentheses must go too, since an empty list is not accepted after "of type".
        if (!options.isEmpty())
            text += QStringLiteral(" (") + NL + options.join(QStringLiteral(",") + NL) + QLatin1Char(')');
    } else {
        QStringList lines;
        for (const TCatalogRow& c : columns) {
            // Inherited columns arrive through the "inherits" clause; listing them would make them
            // the child's own.
            if (!c.flag("is_local"))
                continue;
            const QString column = c.text("column_name");
            QString line = QStringLiteral("  ") + quoteIdent(column) + QStringLiteral("  ");
            const QString serial = c.text("serial_type");
            const QString identity = c.text("identity");
            const QString generated = c.text("generated");
            if (!serial.isEmpty()) {
                // The serial type makes the sequence, its ownership and the default itself.
                line += serial;
            } else {
                line += DdlTypeText(ctx, c, c.number("qtde_array")) + collationText(ctx, c);
                // The sequence is named explicitly, because the server would otherwise choose a
                // name itself. Code "a" means always, any other value by default. NOT NULL is not
                // added further down, since an identity column implies it.
                if (!identity.isEmpty()) {
                    line += QStringLiteral(" generated ")
                            + (identity == QLatin1String("a") ? QStringLiteral("always") : QStringLiteral("by default"))
                            + QStringLiteral(" as identity (sequence name ")
                            + ctx.qualify(ctx.schema(), c.text("owned_sequence")) + QLatin1Char(' ')
                            + identitySettings(c) + QLatin1Char(')');
                } else if (generated == QLatin1String("s")) {
                    // The expression of a stored generated column is held in column_default, so
                    // this test must come before the one for ordinary defaults, or it would be
                    // written as a default.
                    line += QStringLiteral(" generated always as (") + ctx.server(c.text("column_default"))
                            + QStringLiteral(") stored");
                } else if (nonBlank(c.text("column_default"))) {
                    line += QStringLiteral(" default ") + ColumnDefaultText(ctx, c.text("column_default"));
                }
                if (c.flag("column_not_null") && identity.isEmpty())
                    line += QStringLiteral(" not null");
                ownership(c);
            }
            lines.append(line);
        }
        // When no column is local the list is just "(" and ")", which the server accepts; a child
        // that only inherits is written that way.
        text = head + QStringLiteral(" (") + NL + lines.join(QStringLiteral(",") + NL) + QLatin1Char(')');
        QStringList inherits;
        for (const TCatalogRow& p : parents)
            inherits.append(ctx.qualify(p.text("table_schema"), p.text("tablename")));
        if (!inherits.isEmpty())
            text += QStringLiteral(" inherits (") + inherits.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // A sequence the child's own default draws from may belong to an inherited column.
    if (table.text("of_type_name").isEmpty())
        for (const TCatalogRow& c : columns)
            if (!c.flag("is_local"))
                ownership(c);
    // The syntax fixes the order from here: partition by, then with, then tablespace.
    if (!table.text("partition_key").isEmpty())
        text += NL + QStringLiteral("partition by ") + ctx.server(table.text("partition_key"));
    // In spite of its name the column holds the array of all the table's storage options, which
    // withOptions expects.
    text += withOptions(table.text("fill_factor"));
    if (!table.text("ntablespace").isEmpty())
        text += QStringLiteral(" tablespace ") + quoteIdent(table.text("ntablespace"));

    QString out = ctx.statement(text);
    // The columns of a typed table have had their defaults and NOT NULL written in the "with
    // options" list, so this step would add nothing that belongs to it.
    if (table.text("of_type_name").isEmpty())
        out += InheritedColumnSettings(ctx, qualified, columns);
    if (nonBlank(table.text("description")))
        out += comment(ctx, QStringLiteral("table ") + qualified, table.text("description"));
    for (const TCatalogRow& c : columns)
        if (nonBlank(c.text("column_comment")))
            out += comment(ctx, QStringLiteral("column ") + qualified + QLatin1Char('.') + quoteIdent(c.text("column_name")),
                           c.text("column_comment"));
    return out + after;
}

// The rows must come in key order. They are split by included: a and b as key columns and c as a
// covering one give "primary key (a,b) include (c)". Index options, tablespace and deferrability
// then follow in the order that the syntax asks for.
QString DdlPrimaryKeyText(const TDdlContext& ctx, const TCatalogRow& key, const QList<TCatalogRow>& columns)
{
    const QString name = key.text("pk");
    const QString table = ctx.qualify(key.text("table_schema"), key.text("tablename"));
    QStringList keys, included;
    for (const TCatalogRow& c : columns)
        (c.flag("included") ? included : keys).append(quoteIdent(c.text("column_name")));
    QString text = QStringLiteral("alter table ") + table + QLatin1Char(' ') + NL + QStringLiteral("  add constraint ")
                   + quoteIdent(name) + QLatin1Char(' ') + NL + QStringLiteral("primary key (")
                   + keys.join(QLatin1Char(',')) + QLatin1Char(')');
    if (!included.isEmpty())
        text += QStringLiteral(" include (") + included.join(QLatin1Char(',')) + QLatin1Char(')');
    text += withOptions(key.text("fill_factor"));
    if (!key.text("index_tablespace").isEmpty())
        text += QStringLiteral(" using index tablespace ") + quoteIdent(key.text("index_tablespace"));
    if (key.flag("is_deferrable"))
        text += key.flag("is_deferred") ? QStringLiteral(" deferrable initially deferred")
                                          : QStringLiteral(" deferrable");
    QString out = ctx.statement(text);
    // The key has two places for a comment, its index and its constraint, and both may be set. The
    // index is named with its table's schema, where it lives; the constraint is named bare,
    // followed by its table.
    if (nonBlank(key.text("description")))
        out += comment(ctx, QStringLiteral("index ") + ctx.qualify(key.text("table_schema"), name), key.text("description"));
    if (nonBlank(key.text("constraint_description")))
        out += comment(ctx, QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       key.text("constraint_description"));
    // Clustering names an existing index, so it comes after the statement that makes the key.
    if (key.flag("is_clustered"))
        out += ctx.statement(QStringLiteral("alter table ") + table + QStringLiteral(" cluster on ") + quoteIdent(name));
    return out;
}

// The two lists are paired by position: columns a,b with referenced x,y means a refers to x and b
// to y. They must therefore have the same length and order, which is not checked here.
QString DdlForeignKeyText(const TDdlContext& ctx, const TCatalogRow& key, const QStringList& columns,
                          const QStringList& referencedColumns)
{
    auto quoted = [](const QStringList& names) {
        QStringList out;
        for (const QString& n : names)
            out.append(quoteIdent(n));
        return out.join(QLatin1Char(','));
    };
    const QString name = key.text("constraint_name");
    const QString table = ctx.qualify(key.text("table_schema"), key.text("table_name"));
    QString text = QStringLiteral("alter table ") + table + NL + QStringLiteral("  add constraint ") + quoteIdent(name)
                   + QStringLiteral(" foreign key (") + quoted(columns) + QStringLiteral(") ") + NL
                   + QStringLiteral("references ")
                   + ctx.qualify(key.text("references_schema"), key.text("references_table")) + QStringLiteral(" (")
                   + quoted(referencedColumns) + QStringLiteral(") ") + NL;
    // "simple" is the server's default and is left unsaid; another value is written as it comes.
    if (key.text("match_type").toLower() != QLatin1String("simple"))
        text += QStringLiteral(" match ") + key.text("match_type");
    text += QStringLiteral(" on delete ") + key.text("on_delete") + NL + QStringLiteral(" on update ")
            + key.text("on_update") + NL;
    // These two columns hold letters, not booleans: "N" in is_deferrable means not deferrable, and
    // "D" in is_deferred means initially deferred. Reading them with flag() would give false for
    // both letters.
    if (key.text("is_deferrable") == QLatin1String("N"))
        text += QStringLiteral(" not deferrable");
    else
        text += QStringLiteral(" deferrable ")
                + (key.text("is_deferred") == QLatin1String("D") ? QStringLiteral("initially deferred")
                                                                 : QStringLiteral("initially immediate"));
    if (key.flag("not_valid"))
        text += QStringLiteral(" not valid");
    QString out = ctx.statement(text);
    if (nonBlank(key.text("description")))
        out += comment(ctx, QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       key.text("description"));
    return out;
}

// The condition brings its own parentheses and possibly a closing " NOT VALID", so nothing is put
// around it: "(qty > 0) NOT VALID" is written as "check (qty > 0) NOT VALID".
QString DdlCheckText(const TDdlContext& ctx, const TCatalogRow& check)
{
    const QString name = check.text("check_name");
    const QString table = ctx.qualify(check.text("table_schema"), check.text("table_name"));
    QString out = ctx.statement(QStringLiteral("alter table ") + table + NL + QStringLiteral(" add constraint ")
                                + quoteIdent(name) + QLatin1Char(' ') + NL + QStringLiteral(" check ")
                                + ctx.server(check.text("condition")));
    if (nonBlank(check.text("check_comment")))
        out += comment(ctx, QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       check.text("check_comment"));
    return out;
}

// An index owned by a constraint is written as that constraint, any other as "create index".
// Comments and clustering come after either form, as both need the index to be there.
QString DdlIndexText(const TDdlContext& ctx, const TCatalogRow& index)
{
    const QString name = index.text("index_name");
    const QString schema = index.text("table_schema");
    const QString table = ctx.qualify(schema, index.text("relname"));
    QString out;
    if (!index.text("constraint_type").isEmpty()) {
        // The index of a UNIQUE or EXCLUDE constraint is made by the constraint.
        out = ctx.statement(QStringLiteral("alter table ") + table + NL + QStringLiteral(" add constraint ")
                            + quoteIdent(name) + QLatin1Char(' ') + NL + QLatin1Char(' ')
                            + withIndexOptions(ctx.server(index.text("constraint_definition")),
                                               StorageOptionsText(index.text("index_options"))));
    } else {
        const QString definition = index.text("definition");
        const QString prefix = index.text("index_prefix");
        QString text;
        // The head up to "USING " is written anew and the rest is taken from the server. "CREATE
        // UNIQUE INDEX i ON ONLY app.t USING btree (a)" becomes "create unique index i on app.t
        // using btree (a)". The name stays unqualified, because the syntax takes no schema there.
        // Options and predicate are already in the server's tail.
        if (!prefix.isEmpty() && definition.startsWith(prefix)) {
            // Without the server's "only" on a partitioned table: the index then takes in the
            // partitions' own indexes (and makes those that are missing), as it was made.
            text = QStringLiteral("create ") + (index.flag("is_unique") ? QStringLiteral("unique ") : QString())
                   + QStringLiteral("index ") + quoteIdent(name) + QStringLiteral(" on ") + table + QStringLiteral(" using ")
                   + ctx.server(definition.mid(prefix.size()));
        } else {
            // When the head cannot be recognised, the server's whole text is used and only its
            // schema is rewritten.
            text = ctx.server(definition);
        }
        out = ctx.statement(text);
    }
    if (nonBlank(index.text("description")))
        out += comment(ctx, QStringLiteral("index ") + ctx.qualify(schema, name), index.text("description"));
    if (nonBlank(index.text("constraint_description")))
        out += comment(ctx, QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       index.text("constraint_description"));
    if (index.flag("is_clustered"))
        out += ctx.statement(QStringLiteral("alter table ") + table + QStringLiteral(" cluster on ") + quoteIdent(name));
    return out;
}

// Builds functions, procedures and window functions from one row. Procedures skip the return type
// and the clauses on volatility, null input, leakproofness, parallel use, cost and rows, which
// they do not take. The language is written as it comes, so the query must have quoted it where
// needed.
QString DdlFunctionText(const TDdlContext& ctx, const TCatalogRow& function)
{
    const QString name = ctx.prefix() + quoteIdent(ctx.ownName(function.text("procedure_name")));
    const bool procedure = function.text("prokind") == QLatin1String("p");
    const QString word = procedure ? QStringLiteral("procedure") : QStringLiteral("function");
    const QString language = function.text("language_name");
    const QString body = function.text("body");
    const QString sqlBody = function.text("sql_body");

    // A copy must never take the place of a routine of the same signature.
    const QString create = ctx.options().copyName.isEmpty() ? QStringLiteral("create or replace ") : QStringLiteral("create ");
    QString text = create + word + QLatin1Char(' ') + name + QLatin1Char('(')
                   + ctx.server(function.text("argument_list")) + QStringLiteral(") ");
    QString source; // "returns ... as ..." on the second line, whatever of it there is
    if (!procedure)
        source += QStringLiteral("returns ") + ctx.server(function.text("result_type")) + QLatin1Char(' ');
    // A body in standard SQL has no "as" clause; it is the last part of the statement, after the
    // settings, and is added there.
    if (sqlBody.isEmpty()) {
        source += QStringLiteral("as ");
        const QString binary = function.text("binary_file");
        if (!binary.isEmpty()) {
            // For a routine in a library file, "as" takes two literals, the file and then the
            // symbol, which is held in body.
            source += quoteLiteral(binary) + QStringLiteral(", ") + quoteLiteral(body);
        } else if (language == QLatin1String("internal")) {
            // For the internal language the body is the name of a built-in function, so a plain
            // literal is enough.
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
    if (function.text("prokind") == QLatin1String("w"))
        text += NL + QStringLiteral("window");
    if (!procedure) {
        // replace_multiple_call is written as a clause of its own, so it must hold a complete
        // keyword for the volatility.
        text += NL + function.text("replace_multiple_call") + QLatin1Char(' ') + NL
                + (function.flag("return_null_input") ? QStringLiteral("returns null on null input ")
                                                       : QStringLiteral("called on null input "));
    }
    text += NL + (function.flag("execute_with_privilege") ? QStringLiteral("security definer")
                                                           : QStringLiteral("security invoker"));
    if (!procedure) {
        if (function.flag("leakproof"))
            text += QStringLiteral(" leakproof");
        // Unsafe is the server's default, so any code besides "s" and "r" writes nothing.
        const QString parallel = function.text("parallel");
        if (parallel == QLatin1String("s"))
            text += QStringLiteral(" parallel safe");
        else if (parallel == QLatin1String("r"))
            text += QStringLiteral(" parallel restricted");
        const bool compiled = language == QLatin1String("internal") || language == QLatin1String("c");
        const double cost = function.text("cost").toDouble();
        // The server's default cost is 1 for internal and C functions and 100 for the rest, and
        // the clause appears only for another value. A cost of 100 is thus left out for a plpgsql
        // function but written for one in C.
        if (cost != (compiled ? 1.0 : 100.0))
            text += QStringLiteral(" cost ") + function.text("cost");
        // ROWS is accepted only for functions that return a set, and 1000 is its default there.
        if (function.flag("proretset") && function.text("rows").toDouble() != 1000.0)
            text += QStringLiteral(" rows ") + function.text("rows");
    }
    text += settingsText(function.text("config"));
    if (!sqlBody.isEmpty())
        text += NL + ctx.server(sqlBody);
    QString out = ctx.statement(text);
    // Overloads share a name, so the comment must give the arguments that identify the routine;
    // identity_arguments has no defaults, which are not allowed here.
    if (nonBlank(function.text("description")))
        out += comment(ctx, word + QLatin1Char(' ') + name + QLatin1Char('(') + ctx.server(function.text("identity_arguments"))
                                + QLatin1Char(')'),
                       function.text("description"));
    return out;
}

// The order is fixed as insert, update, delete, truncate. Insert and update with the columns a and
// b give "insert or update of a, b". update_columns is already quoted and joined, so it must not
// be quoted again.
QString TriggerEventsText(const TCatalogRow& trigger)
{
    QStringList events;
    if (trigger.flag("on_insert"))
        events.append(QStringLiteral("insert"));
    if (trigger.flag("on_update")) {
        const QString columns = trigger.text("update_columns");
        events.append(columns.isEmpty() ? QStringLiteral("update") : QStringLiteral("update of ") + columns);
    }
    if (trigger.flag("on_delete"))
        events.append(QStringLiteral("delete"));
    if (trigger.flag("on_truncate"))
        events.append(QStringLiteral("truncate"));
    return events.join(QStringLiteral(" or "));
}

// Most clauses come from separate columns, but the WHEN condition is cut from the server's full
// text. The trigger name is not qualified, since a trigger belongs to its table. The enabled state
// follows as a statement of its own, because CREATE TRIGGER cannot express it.
QString DdlTriggerText(const TDdlContext& ctx, const TCatalogRow& trigger)
{
    const QString name = trigger.text("trigger_name");
    const QString table = ctx.qualify(trigger.text("table_schema"), trigger.text("table_name"));
    const bool constraint = trigger.flag("is_constraint");

    QString text = QStringLiteral("create ") + (constraint ? QStringLiteral("constraint ") : QString())
                   + QStringLiteral("trigger ") + quoteIdent(name) + QLatin1Char(' ') + trigger.text("trigger_timing")
                   + QLatin1Char(' ') + TriggerEventsText(trigger) + QLatin1Char(' ') + NL
                   + QStringLiteral("  on ") + table;
    // "from" and the deferrable clauses are valid only for constraint triggers, so they depend on
    // this flag and not just on their own columns.
    if (constraint) {
        if (!trigger.text("constraint_table").isEmpty())
            text += QStringLiteral(" from ")
                    + ctx.qualify(trigger.text("constraint_table_schema"), trigger.text("constraint_table"));
        if (!trigger.flag("is_deferrable"))
            text += QStringLiteral(" not deferrable");
        else
            text += trigger.flag("is_deferred") ? QStringLiteral(" deferrable initially deferred")
                                                  : QStringLiteral(" deferrable initially immediate");
    }
    QStringList transition;
    if (!trigger.text("old_table").isEmpty())
        transition.append(QStringLiteral("old table as ") + quoteIdent(trigger.text("old_table")));
    if (!trigger.text("new_table").isEmpty())
        transition.append(QStringLiteral("new table as ") + quoteIdent(trigger.text("new_table")));
    if (!transition.isEmpty())
        text += QStringLiteral(" referencing ") + transition.join(QLatin1Char(' '));
    text += QStringLiteral(" for each ") + trigger.text("for_each") + QLatin1Char(' ') + NL;
    // The returned condition has its parentheses already. It refers to objects as the server wrote
    // them, hence the schema rewriting.
    const QString when = TriggerWhenClause(trigger.text("trigger_definition"));
    if (!when.isEmpty())
        text += QStringLiteral("when ") + ctx.server(when) + NL;
    // The server takes "execute procedure" as well as "execute function"; the arguments arrive
    // here already as literals.
    text += QStringLiteral("execute procedure ")
            + ctx.qualify(trigger.text("schema_function"), trigger.text("function_name")) + QLatin1Char('(')
            + TriggerArguments(trigger.text("trigger_arguments"), trigger.number("argument_count"))
                  .join(QStringLiteral(", "))
            + QLatin1Char(')');

    QString out = ctx.statement(text);
    if (nonBlank(trigger.text("description")))
        out += comment(ctx, QStringLiteral("trigger ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       trigger.text("description"));
    const QString enabled = trigger.text("enabled").trimmed();
    QString state;
    // A disabled trigger is recognised first. "R" and "A" stand for replica and always; the normal
    // enabled state matches none of the branches and needs no statement.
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
    const QString name = rule.text("rule_name");
    const QString table = ctx.qualify(rule.text("table_schema"), rule.text("table_name"));
    const TRuleParts parts = SplitRuleDefinition(rule);
    QString text;
    // The new head names the table through qualify(), while the body keeps the server's WHERE, DO
    // and INSTEAD. If the split failed, the server's text is used whole, less its ";", because
    // statement() adds the delimiter.
    if (parts.ok) {
        text = QStringLiteral("create rule ") + quoteIdent(name) + QStringLiteral(" as on ") + rule.text("event_type")
               + QStringLiteral(" to ") + table + QLatin1Char(' ') + NL + ctx.server(parts.body);
    } else {
        QString def = rule.text("rule_definition").trimmed();
        if (def.endsWith(QLatin1Char(';')))
            def.chop(1);
        text = ctx.server(def);
    }
    QString out = ctx.statement(text);
    if (nonBlank(rule.text("description")))
        out += comment(ctx, QStringLiteral("rule ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                       rule.text("description"));
    return out;
}

// The definition must arrive without its closing ";", as "with ... check option" has to follow it
// inside the same statement. Defaults and comments on columns come after the view exists.
QString DdlViewText(const TDdlContext& ctx, const TCatalogRow& view, const QList<TCatalogRow>& columns)
{
    const QString name = ctx.prefix() + quoteIdent(view.text("view_name"));
    QString text = QStringLiteral("create or replace view ") + name;
    const QString options = view.text("view_options");
    // view_options is a list without braces, while withOptions reads an array text, so the braces
    // are put around it first.
    if (!options.isEmpty())
        text += withOptions(QLatin1Char('{') + options + QLatin1Char('}'));
    text += QStringLiteral(" as ") + NL + ctx.server(view.text("definition"));
    if (!view.text("check_option").isEmpty())
        text += NL + QStringLiteral(" with ") + view.text("check_option") + QStringLiteral(" check option");
    QString out = ctx.statement(text);
    // A view's column may have a default of its own, for the rows written through the view.
    for (const TCatalogRow& c : columns)
        if (nonBlank(c.text("column_default")))
            out += ctx.statement(QStringLiteral("alter view ") + name + QStringLiteral(" alter column ")
                                 + quoteIdent(c.text("column_name")) + QStringLiteral(" set default ")
                                 + ctx.server(c.text("column_default")));
    if (nonBlank(view.text("description")))
        out += comment(ctx, QStringLiteral("view ") + name, view.text("description"));
    for (const TCatalogRow& c : columns)
        if (nonBlank(c.text("column_comment")))
            out += comment(ctx, QStringLiteral("column ") + name + QLatin1Char('.') + quoteIdent(c.text("column_name")),
                           c.text("column_comment"));
    return out;
}

// Type, collation, default and NOT NULL go into the create statement; checks follow one by one as
// "alter domain". That is needed for a condition ending in " NOT VALID", which CREATE DOMAIN does
// not accept, and it lets each check be followed by its comment.
QString DdlDomainText(const TDdlContext& ctx, const TCatalogRow& domain, const QList<TCatalogRow>& checks)
{
    const QString name = ctx.prefix() + quoteIdent(ctx.ownName(domain.text("domain_name")));
    QString text = QStringLiteral("create domain ") + name + QStringLiteral(" as ") + NL + QStringLiteral("  ")
                   + DdlTypeText(ctx, domain, domain.number("qtde_array")) + collationText(ctx, domain);
    if (nonBlank(domain.text("domain_default")))
        text += QStringLiteral(" default ") + ctx.server(domain.text("domain_default").trimmed());
    if (domain.flag("not_null"))
        text += QStringLiteral(" not null");
    QString out = ctx.statement(text);
    if (nonBlank(domain.text("description")))
        out += comment(ctx, QStringLiteral("domain ") + name, domain.text("description"));
    for (const TCatalogRow& check : checks) {
        const QString constraint = quoteIdent(check.text("constraint_name"));
        out += ctx.statement(QStringLiteral("alter domain ") + name + QLatin1Char(' ') + NL
                             + QStringLiteral("  add constraint ") + constraint + QLatin1Char(' ') + NL
                             + QStringLiteral("check ") + ctx.server(check.text("condition")));
        if (nonBlank(check.text("check_comment")))
            out += comment(ctx, QStringLiteral("constraint ") + constraint + QStringLiteral(" on domain ") + name,
                           check.text("check_comment"));
    }
    return out;
}

// The attributes are written in the order of the rows, which is the order of the fields in the
// type. Attribute comments use "comment on column", as the server treats attributes of a composite
// type like columns.
QString DdlCompTypeText(const TDdlContext& ctx, const TCatalogRow& type, const QList<TCatalogRow>& attributes)
{
    const QString name = ctx.prefix() + quoteIdent(ctx.ownName(type.text("comp_type")));
    QStringList lines;
    for (const TCatalogRow& a : attributes)
        lines.append(QLatin1Char(' ') + quoteIdent(a.text("attribute_name")) + QLatin1Char(' ')
                     + DdlTypeText(ctx, a, a.number("qtde_array")) + collationText(ctx, a));
    QString out = ctx.statement(QStringLiteral("create type ") + name + QStringLiteral(" as (") + NL
                                + lines.join(QStringLiteral(",") + NL) + QLatin1Char(')'));
    if (nonBlank(type.text("description")))
        out += comment(ctx, QStringLiteral("type ") + name, type.text("description"));
    for (const TCatalogRow& a : attributes)
        if (nonBlank(a.text("attribute_comment")))
            out += comment(ctx, QStringLiteral("column ") + name + QLatin1Char('.') + quoteIdent(a.text("attribute_name")),
                           a.text("attribute_comment"));
    return out;
}

// Returns the setval call without delimiter, or nothing when the sequence is still untouched at
// its start value. A last_value of 42 with is_called true makes the next value 43 for an increment
// of 1; with false the next is 42 itself. A sequence set to another value but not yet called
// therefore gets a call too.
QString SequencePositionCall(const QString& qualifiedName, const TCatalogRow& sequence, const TCatalogRow& values)
{
    if (!values.flag("is_called") && values.text("last_value") == sequence.text("start_value"))
        return {};
    return QStringLiteral("select setval(") + quoteLiteral(qualifiedName) + QStringLiteral(", ") + values.text("last_value")
        + QStringLiteral(", ") + (values.flag("is_called") ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char(')');
}

// Only the first line of the reason is used: a second line would stand outside the "--" comment
// and be run as SQL.
QString SequenceUnreadComment(const QString& reason)
{
    return QStringLiteral("-- The current value could not be read (%1): run as written, the sequence starts anew.")
        .arg(reason.section(QLatin1Char('\n'), 0, 0).trimmed());
}

// values may be null when the position was not read; unreadReason then becomes a comment in the
// script, and if it is empty nothing is said. The position is set after the create or alter
// statement, on the name written there, so for a copy it is the copy that is moved.
QString DdlSequenceText(const TDdlContext& ctx, const TCatalogRow& sequence, const TCatalogRow* values,
                        const QString& unreadReason)
{
    const QString name = ctx.prefix() + quoteIdent(ctx.ownName(sequence.text("name")));
    const QString type = sequence.text("data_type");
    // A serial or identity column makes its sequence: its text sets what the column left. A
    // copy belongs to no column.
    const bool byColumn = !sequence.text("created_by").isEmpty() && ctx.options().copyName.isEmpty();
    QString text = (byColumn ? QStringLiteral("alter sequence ") : QStringLiteral("create sequence ")) + name;
    // bigint is the default of a new sequence and can be left out. An altered one was made by its
    // column, perhaps with another type, so the type is stated even when it is bigint.
    if (type != QLatin1String("bigint") || byColumn)
        text += QStringLiteral(" as ") + type;
    text += QLatin1Char(' ') + NL + QStringLiteral("increment ") + sequence.text("increment_by")
            + QStringLiteral(" minvalue ") + sequence.text("min_value") + NL + QStringLiteral(" maxvalue ")
            + sequence.text("max_value") + QStringLiteral(" start ") + sequence.text("start_value") + NL
            + QStringLiteral(" cache ") + sequence.text("cache_value");
    // A new sequence does not cycle unless told to. An existing one may, so the alter form states
    // "no cycle" explicitly.
    if (sequence.flag("is_cycled"))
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
    if (nonBlank(sequence.text("description")))
        out += comment(ctx, QStringLiteral("sequence ") + name, sequence.text("description"));
    return out;
}
