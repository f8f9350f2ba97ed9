// Queries and texts of the SQL assistant panes.
#include "uSqlAssistant.h"

#include "uDdlLoad.h"
#include "uDdlQueries.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/uFuncoes.h"

namespace {

// Guards the optional parts of the texts: a value made only of spaces or line breaks counts as
// missing, so no comment statement, default or handler clause is written for it.
bool nonBlank(const QString& text)
{
    return !text.trimmed().isEmpty();
}

QString qualified(const QString& schema, const QString& name)
{
    return quoteQualified(schema, name);
}

// The comment block: an empty line, the marker and an empty line, then the two comment lines.
QStringList commentBlock(const QString& target, const QString& description, bool semicolon = true)
{
    // Each list entry becomes one line of the pane. The spacer lines hold one space, and the
    // description goes through quoteLiteral, so an apostrophe in it can't end the literal. The
    // target must already be quoted and complete, for example a constraint name followed by " on "
    // and its table.
    return {QStringLiteral(" "), QStringLiteral("--COMMENTS--"), QStringLiteral(" "),
            QStringLiteral("comment on ") + target,
            QStringLiteral("  is ") + quoteLiteral(description) + (semicolon ? QStringLiteral(";") : QString())};
}

// Puts line breaks between the entries only, so the text has no closing line break unless the last
// entry brings one, as AssistantSequenceText arranges.
QString lines(const QStringList& list)
{
    return list.join(QLatin1Char('\n'));
}

// Pairs parameter names with values for one query. The names are given without the colon they
// carry in the SQL and must be spelled as that query spells them: some use asSchema, others
// asschema.
PgParams params(std::initializer_list<std::pair<const char*, QString>> values)
{
    PgParams out;
    for (const auto& v : values)
        out.append({QLatin1String(v.first), v.second});
    return out;
}

// The row must come from a query that returns qtde_array beside the columns DdlTypeText reads;
// here that is the domain row and each attribute row of a composite type.
QString typeOf(const QString& schema, const TCatalogRow& row)
{
    return DdlTypeText(TDdlContext(schema), row, row.number("qtde_array"));
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString AssistantColumnsSql()
{
    // Also finds a temporary table of this session, while pg_is_other_temp_schema keeps out those
    // of other sessions. The doubled backslashes reach the server as single ones and make the
    // underscores of the LIKE pattern literal. If both the schema and the temporary schema have a
    // table of that name, both column lists come back, the schema's first, because true sorts
    // before false in descending order. System columns have attnum below 1, and dropped columns
    // keep their catalog row, so both are filtered out.
    return QStringLiteral(
        "select a.attname as column_name, format_type(a.atttypid, a.atttypmod) as tipo_dado"
        " from pg_attribute a"
        " join pg_class c on c.oid = a.attrelid"
        " join pg_namespace nc on nc.oid = c.relnamespace"
        " where not pg_is_other_temp_schema(nc.oid) and a.attnum > 0 and not a.attisdropped"
        " and c.relkind in ('r', 'p', 'v') and (nc.nspname = :asSchema or nc.nspname like 'pg\\_temp\\_%')"
        " and c.relname = :asTable"
        " order by nc.nspname = :asSchema desc, a.attnum");
}

QString AssistantTriggerSql()
{
    // The placeholders are handed over as pieces of SQL text, so the shared query is built around
    // them and the real names are bound only when it runs. The other wrappers over DdlSql that
    // pass colon names work the same way.
    return DdlSql::trigger(QStringLiteral(":asSchema"), QStringLiteral(":asTrigger"));
}

// May return several rows, one for each overload of the name; loadAssistantContent chooses among
// them. The text depends on the server version, so it has to be built for the connection that will
// run it.
QString AssistantFunctionSql(int serverVersion)
{
    return DdlSql::function(QStringLiteral(":asschema"), QStringLiteral(":asfunction"), serverVersion, false, true);
}

QString AssistantCheckSql()
{
    return DdlSql::tableCheck(QStringLiteral(":asSchema"), QStringLiteral(":asCheck"));
}

QString AssistantCompTypeSql()
{
    // Relation kind 'c' matches only types made by "create type ... as"; the row type that every
    // table also has belongs to another kind and isn't found here. The comment is looked up by the
    // type's oid, not by that of its pg_class entry.
    return QStringLiteral("select c.relname as comp_type, obj_description(t.oid, 'pg_type') as description"
                          " from pg_class c"
                          " join pg_namespace nc on nc.oid = c.relnamespace"
                          " join pg_type t on t.oid = c.reltype"
                          " where c.relkind = 'c' and nc.nspname = :asschema and c.relname = :asobject");
}

QString AssistantCompTypeAttrsSql()
{
    return DdlSql::compTypeAttrs(QStringLiteral(":asschema"), QStringLiteral(":ascompType"));
}

QString AssistantDomainSql()
{
    return DdlSql::domain(QStringLiteral(":asschema"), QStringLiteral(":asdomain"));
}

QString AssistantForeignKeySql()
{
    return DdlSql::foreignKey(QStringLiteral(":asschema"), QStringLiteral(":asconstraint"));
}

// Gives the key's own columns; AssistantFKRefColumnsSql differs only in the last argument and
// gives the columns referred to. Both take the same three parameters, so the loader binds one set
// for the two queries.
QString AssistantFKColumnsSql()
{
    return DdlSql::keyColumns(QStringLiteral(":asschema"), QStringLiteral(":asconstraint"), QStringLiteral(":astable"),
                              false);
}

QString AssistantFKRefColumnsSql()
{
    return DdlSql::keyColumns(QStringLiteral(":asschema"), QStringLiteral(":asconstraint"), QStringLiteral(":astable"),
                              true);
}

QString AssistantSchemaSql()
{
    // The name as it is: a schema with capitals is found too.
    return QStringLiteral("select n.nspname as schema_name, pg_get_userbyid(n.nspowner) as schema_owner,"
                          " obj_description(n.oid, 'pg_namespace') as description"
                          " from pg_namespace n where n.nspname = :asschema");
}

// Unlike its neighbours, this one writes the names into the SQL as quoted literals, so the query
// is run with an empty parameter list.
QString AssistantSequenceSql(const QString& schema, const QString& sequenceName)
{
    return DdlSql::sequence(quoteLiteral(schema), quoteLiteral(sequenceName));
}

QString AssistantRuleSql()
{
    return DdlSql::rule(QStringLiteral(":asschema"), QStringLiteral(":asrule"));
}

QString AssistantRoleSql()
{
    // pg_roles is the view any login can read, and it masks rolpassword, so no password can reach
    // the text.
    return QStringLiteral("select rolname, rolsuper, rolinherit, rolcreaterole, rolcreatedb, rolcanlogin,"
                          " rolconnlimit, rolpassword, rolvaliduntil, rolconfig, oid"
                          " from pg_roles where rolname = :asrole");
}

QString AssistantPrimaryKeySql()
{
    return DdlSql::primaryKey(QStringLiteral(":asschema"), QStringLiteral(":aspk"));
}

QString AssistantPKColumnsSql()
{
    return DdlSql::pkColumns(QStringLiteral(":asschema"), QStringLiteral(":astable"));
}

QString AssistantLanguageSql()
{
    // The joins to pg_proc are left joins because a built-in language can have no handler
    // function: its lanplcallfoid is 0 and matches no row. An inner join would lose the language
    // altogether; this way the name is null and AssistantLanguageText leaves out the clause.
    return QStringLiteral("select l.lanname as name_language, l.lanpltrusted, p.proname, v.proname as validator,"
                          " obj_description(l.oid, 'pg_language') as description"
                          " from pg_language l"
                          " left join pg_proc p on p.oid = l.lanplcallfoid"
                          " left join pg_proc v on v.oid = l.lanvalidator"
                          " where l.lanname = :aslanguage");
}

QString AssistantIndexSql()
{
    return DdlSql::index(QStringLiteral(":asschema"), QStringLiteral(":asindex"));
}

// ---------------------------------------------------------------------------------------------

QList<QPair<QString, QString>> AssistantColumnFields(const QList<TCatalogRow>& columns)
{
    // Names and types are cut to 40 characters for display: "character varying(255)" has 22 and
    // stays whole, while a column name of 50 characters loses its last 10. The order is that of
    // the query.
    QList<QPair<QString, QString>> out;
    for (const TCatalogRow& c : columns)
        out.append({c.text("column_name").left(40), c.text("tipo_dado").left(40)});
    return out;
}

QString AssistantCheckText(const QString& schema, const QString& name, const TCatalogRow& check)
{
    // The table is needed twice: in the alter statement and in the comment's target, because
    // constraint names are unique only within their table.
    const QString table = qualified(schema, check.text("table_name"));
    QStringList out = {QStringLiteral("alter table ") + table, QStringLiteral("  add constraint ") + quoteIdent(name),
                       QStringLiteral(" check ") + StripTypeCasts(check.text("condition")) + QLatin1Char(';')};
    if (nonBlank(check.text("check_comment")))
        out += commentBlock(QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                            check.text("check_comment"));
    return lines(out);
}

QString AssistantCompTypeText(const QString& schema, const QString& name, const QList<TCatalogRow>& attributes)
{
    QStringList out = {QStringLiteral("create type ") + qualified(schema, name) + QStringLiteral(" as (")};
    // The closing bracket and semicolon ride on the last attribute and the others end in a comma.
    // With the attributes a integer and b text, the lines are " a integer," and " b text);".
    for (int i = 0; i < attributes.size(); ++i)
        out.append(QLatin1Char(' ') + attributes.at(i).text("attribute_name") + QLatin1Char(' ')
                   + typeOf(schema, attributes.at(i)) + (i + 1 < attributes.size() ? QStringLiteral(",") : QStringLiteral(");")));
    return lines(out);
}

QString AssistantDomainText(const QString& schema, const QString& name, const TCatalogRow& domain,
                            const QList<TCatalogRow>& checks)
{
    // Type, default and not null share one line, put together before the list is built, so that
    // the check constraints can follow as lines of their own.
    QString type = QStringLiteral("  ") + typeOf(schema, domain);
    if (nonBlank(domain.text("domain_default")))
        type += QStringLiteral(" default ") + domain.text("domain_default").trimmed();
    if (domain.flag("not_null"))
        type += QStringLiteral(" not null");
    QStringList out = {QStringLiteral("create domain ") + qualified(schema, name) + QStringLiteral(" as "), type};
    for (const TCatalogRow& check : checks)
        out.append(QStringLiteral("  constraint ") + quoteIdent(check.text("constraint_name")) + QStringLiteral(" check ")
                   + check.text("condition"));
    // The semicolon goes to whatever line is last by now: the type line when the domain has no
    // checks, otherwise the last check. It has to be added before the comment block is appended.
    out.last() += QLatin1Char(';');
    if (nonBlank(domain.text("description")))
        out += commentBlock(QStringLiteral("domain ") + qualified(schema, name), domain.text("description"), false);
    return lines(out);
}

// The two column lists pair up by position, the first column with the first one referred to and so
// on, so both must arrive in key order. The table referred to is qualified with its own schema,
// which may differ from that of the key.
QString AssistantForeignKeyText(const QString& schema, const QString& name, const TCatalogRow& key,
                                const QStringList& columns, const QStringList& referencedColumns)
{
    const QString table = qualified(schema, key.text("table_name"));
    QStringList out = {
        QStringLiteral("alter table ") + table + QStringLiteral(" add constraint "),
        QLatin1Char(' ') + quoteIdent(name) + QStringLiteral(" foreign key (") + columns.join(QLatin1Char(',')) + QLatin1Char(')'),
        QStringLiteral("  references ") + qualified(key.text("references_schema"), key.text("references_table"))
            + QStringLiteral(" (") + referencedColumns.join(QLatin1Char(',')) + QLatin1Char(')')};
    // Only "full" is spelled out; without a match clause the server applies its default, match
    // simple.
    if (key.text("match_type") == QLatin1String("full"))
        out.append(QStringLiteral("match full"));
    out.append(QStringLiteral("on delete ") + key.text("on_delete"));
    out.append(QStringLiteral("on update ") + key.text("on_update"));
    // This is always the last line of the statement, so each of the three endings carries the
    // semicolon. "S" means deferrable, and only then is is_deferred looked at: "S" with "I" gives
    // "deferrable initially immediate;", "S" with another value ends in "deferred;", and a key
    // without "S" gives "not deferrable;".
    if (key.text("is_deferrable") != QLatin1String("S"))
        out.append(QStringLiteral("not deferrable;"));
    else
        out.append(QStringLiteral("deferrable initially ")
                   + (key.text("is_deferred") == QLatin1String("I") ? QStringLiteral("immediate;") : QStringLiteral("deferred;")));
    if (nonBlank(key.text("description")))
        out += commentBlock(QStringLiteral("constraint ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                            key.text("description"));
    return lines(out);
}

QString AssistantFunctionText(const QString& schema, const QString& name, const TCatalogRow& function,
                              bool triggerFunction)
{
    // A procedure returns nothing and has no volatility or null-input behaviour to show.
    const bool procedure = function.text("prokind") == QLatin1String("p");
    const QString word = procedure ? QStringLiteral("procedure ") : QStringLiteral("function ");
    // A trigger function is declared without parameters, so its brackets are written empty
    // whatever the row holds. The result goes into head, which serves both the create statement
    // and the target of the comment statement.
    const QString args = triggerFunction ? QStringLiteral("()")
                                         : QLatin1Char('(') + function.text("argument_list") + QLatin1Char(')');
    const QString head = qualified(schema, name) + args + QLatin1Char(' ');
    // A body in standard SQL (BEGIN ATOMIC, RETURN) is kept apart from the source text.
    const QString sqlBody = function.text("sql_body");
    QStringList out = {QStringLiteral("create or replace ") + word + head};
    // "as" introduces source text only, so it is empty when there is an SQL body. A function
    // returning integer gets the line "returns integer as "; a procedure has no returns line, so
    // "as " stands on a line of its own.
    const QString as = sqlBody.isEmpty() ? QStringLiteral("as ") : QString();
    if (!procedure)
        out.append(QStringLiteral("returns ") + function.text("result_type") + QLatin1Char(' ') + as);
    else if (!as.isEmpty())
        out.append(as);
    // The body of a C or internal routine is a link symbol the server looks up as written: the
    // lines around a dollar quote would become part of it, and a C symbol needs its library.
    const QString language = function.text("language");
    if (sqlBody.isEmpty() && language == QLatin1String("c")) {
        out.append(quoteLiteral(function.text("binary_file")) + QStringLiteral(", ") + quoteLiteral(function.text("body")));
    } else if (sqlBody.isEmpty() && language == QLatin1String("internal")) {
        out.append(quoteLiteral(function.text("body")));
    } else if (sqlBody.isEmpty()) {
        // Splitting the body and joining it again keeps its line breaks. The tags on their own
        // lines add one break before and one after the source, which does no harm in a language
        // that ignores such space; link symbols take the branches above for that reason.
        out.append(QStringLiteral("$body$"));
        out += function.text("body").split(QLatin1Char('\n'));
        out.append(QStringLiteral("$body$"));
    }
    out.append(QStringLiteral("language ") + quoteLiteral(language));
    // The server refuses to replace a window function by a plain one, so without this word "create
    // or replace" would fail on the existing function.
    if (function.text("prokind") == QLatin1String("w"))
        out.append(QStringLiteral("window"));
    if (!procedure)
        out += {function.text("replace_multiple_call"),
                function.flag("return_null_input") ? QStringLiteral("returns null on null input")
                                                    : QStringLiteral("called on null input")};
    // For source text the security clause ends the statement and takes the semicolon. A standard
    // SQL body has to follow all the options, so there the clause stays open and the body comes
    // last with the semicolon: "return a + b" becomes the closing line "return a + b;".
    if (sqlBody.isEmpty()) {
        out.append(function.flag("execute_with_privilege") ? QStringLiteral("security definer;")
                                                            : QStringLiteral("security invoker;"));
    } else {
        out.append(function.flag("execute_with_privilege") ? QStringLiteral("security definer")
                                                            : QStringLiteral("security invoker"));
        out += (sqlBody + QLatin1Char(';')).split(QLatin1Char('\n'));
    }
    if (nonBlank(function.text("description")))
        out += commentBlock(word + head, function.text("description"));
    return lines(out);
}

// The create statement is taken ready-made from the row's definition column; only the comment
// statement is put together here.
QString AssistantIndexText(const QString& schema, const QString& name, const TCatalogRow& index)
{
    QStringList out = {index.text("definition")};
    if (nonBlank(index.text("description")))
        out += {QStringLiteral("comment on index ") + qualified(schema, name) + QLatin1Char(' '),
                QStringLiteral("  is ") + quoteLiteral(index.text("description"))};
    return lines(out);
}

QString AssistantLanguageText(const QString& name, const TCatalogRow& language)
{
    QStringList out = {QStringLiteral("create ") + (language.flag("lanpltrusted") ? QStringLiteral("trusted ") : QString())
                       + QStringLiteral("procedural language ") + quoteIdent(name)};
    // Handler and validator are independent and optional: either name is blank when the left join
    // in AssistantLanguageSql found no function for it, and its clause is then left out.
    if (nonBlank(language.text("proname")))
        out.append(QStringLiteral(" HANDLER ") + quoteIdent(language.text("proname")));
    if (nonBlank(language.text("validator")))
        out.append(QStringLiteral(" VALIDATOR ") + quoteIdent(language.text("validator")));
    if (nonBlank(language.text("description")))
        out += commentBlock(QStringLiteral("language ") + quoteIdent(name), language.text("description"));
    return lines(out);
}

QString AssistantPrimaryKeyText(const QString& schema, const QString& name, const TCatalogRow& key,
                                const QStringList& columns)
{
    QString keyLine = QStringLiteral("primary key (") + columns.join(QLatin1Char(',')) + QLatin1Char(')');
    // The with clause is written only when there is an option to put in it, since empty brackets
    // after "with" are a syntax error. The semicolon is added later, when keyLine goes into the
    // list, so it follows the options if there are some.
    const QString options = StorageOptionsText(key.text("fill_factor"));
    if (!options.isEmpty())
        keyLine += QStringLiteral(" with (") + options + QLatin1Char(')');
    QStringList out = {QStringLiteral("alter table ") + qualified(schema, key.text("tablename")),
                       QStringLiteral("  add constraint ") + quoteIdent(name), keyLine + QLatin1Char(';')};
    // The comment is addressed to the index behind the key, which has the same name and schema as
    // the constraint, and not to the constraint itself.
    if (nonBlank(key.text("description")))
        out += commentBlock(QStringLiteral("index ") + qualified(schema, name), key.text("description"));
    return lines(out);
}

QString AssistantRoleText(const QString& name, const TCatalogRow& role)
{
    QStringList out = {QStringLiteral("create role ") + quoteIdent(name) + QLatin1Char(' ')};
    // Only what differs from the defaults of "create role" is written. Superuser, createdb,
    // createrole and login are off by default and appear when set; inherit is on by default, so it
    // is the one tested the other way round. A role with only defaults gets no flags line.
    QString flags;
    if (role.flag("rolsuper"))
        flags += QStringLiteral(" superuser");
    if (role.flag("rolcreatedb"))
        flags += QStringLiteral(" createdb");
    if (role.flag("rolcreaterole"))
        flags += QStringLiteral(" createrole");
    if (!role.flag("rolinherit"))
        flags += QStringLiteral(" noinherit");
    if (role.flag("rolcanlogin"))
        flags += QStringLiteral(" login");
    if (nonBlank(flags))
        out.append(flags);
    // The catalog stores -1 for no limit, which is also the default, so nothing is written for it
    // or for a value that isn't a number. Zero is a real limit that admits no connection, hence
    // the test for 0 or more: 5 gives "connection limit 5".
    bool ok = false;
    const int limit = role.text("rolconnlimit").toInt(&ok);
    if (ok && limit >= 0)
        out.append(QStringLiteral("connection limit ") + QString::number(limit));
    return lines(out);
}

QString AssistantRuleText(const QString& schema, const QString& name, const TCatalogRow& rule)
{
    const QString table = qualified(schema, rule.text("table_name"));
    // The rule's condition and actions are not columns of their own here; they are split out of
    // its definition. The condition may be empty, and then the where line is left out, while the
    // actions always follow "do" or "do instead".
    const TRuleParts parts = SplitRuleDefinition(rule);
    QStringList out = {QStringLiteral("create rule ") + quoteIdent(name),
                       QStringLiteral(" as on ") + rule.text("event_type") + QStringLiteral(" to ") + table};
    if (!parts.condition.isEmpty())
        out.append(QStringLiteral("where ") + parts.condition);
    out.append((rule.flag("instead") ? QStringLiteral("  do instead ") : QStringLiteral("  do ")) + parts.actions
               + QLatin1Char(';'));
    if (nonBlank(rule.text("description")))
        out += commentBlock(QStringLiteral("rule ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                            rule.text("description"));
    return lines(out);
}

QString AssistantSchemaText(const QString& name, const TCatalogRow& schemaRow)
{
    QStringList out = {QStringLiteral("create schema ") + quoteIdent(name),
                       QStringLiteral("authorization ") + quoteIdent(schemaRow.text("schema_owner")) + QLatin1Char(';')};
    if (nonBlank(schemaRow.text("description")))
        out += commentBlock(QStringLiteral("schema ") + quoteIdent(name), schemaRow.text("description"));
    return lines(out);
}

// The sequence's settings come from one row and its current position from another, because the
// position may be unreadable. values is null in that case and unreadReason says why; the create
// statement is written all the same.
QString AssistantSequenceText(const QString& schema, const QString& name, const TCatalogRow& sequence,
                              const TCatalogRow* values, const QString& unreadReason)
{
    const QString seq = qualified(schema, name);
    QStringList out = {
        QStringLiteral("create sequence ") + seq,
        QStringLiteral("  increment ") + sequence.text("increment_by") + QStringLiteral(" minvalue ") + sequence.text("min_value"),
        QStringLiteral("  maxvalue ") + sequence.text("max_value") + QStringLiteral(" start ") + sequence.text("start_value"),
        QStringLiteral("  cache ") + sequence.text("cache_value") + (sequence.flag("is_cycled") ? QStringLiteral(" cycle") : QString())
            + QLatin1Char(';')};
    // One extra line at most: the position call, if there is one to make, or a comment giving the
    // reason. A position that was read but needs no call adds nothing, and neither does a null
    // values without a reason.
    if (values) {
        const QString position = SequencePositionCall(seq, sequence, *values);
        if (!position.isEmpty())
            out.append(position + QLatin1Char(';'));
    } else if (!unreadReason.isEmpty()) {
        out.append(SequenceUnreadComment(unreadReason));
    }
    // The added break leaves an empty line after the statement. It is set only now because the
    // last line may be the cache line, the position call or the unread comment. The description
    // lines below therefore start at the marker instead of going through commentBlock, which would
    // add a spacer of its own.
    out.last() += QLatin1Char('\n');
    if (nonBlank(sequence.text("description")))
        out += {QStringLiteral("--COMMENTS--"), QStringLiteral(" "), QStringLiteral("comment on sequence ") + seq,
                QStringLiteral("  is ") + quoteLiteral(sequence.text("description")) + QLatin1Char(';')};
    return lines(out);
}

QString AssistantTriggerText(const QString& schema, const QString& name, const TCatalogRow& trigger)
{
    // The trigger lives in its table's schema, but its function may be in another, so the function
    // is qualified from schema_function. "execute procedure" is the older spelling, which newer
    // servers still accept.
    const QString table = qualified(schema, trigger.text("table_name"));
    QStringList out = {
        QStringLiteral("create trigger ") + quoteIdent(name) + QLatin1Char(' ') + trigger.text("trigger_timing")
            + QLatin1Char(' ') + TriggerEventsText(trigger),
        QStringLiteral(" on ") + table + QStringLiteral(" for ") + trigger.text("for_each"),
        QStringLiteral("execute procedure ") + qualified(trigger.text("schema_function"), trigger.text("function_name"))
            + QStringLiteral("();")};
    if (nonBlank(trigger.text("description")))
        out += commentBlock(QStringLiteral("trigger ") + quoteIdent(name) + QStringLiteral(" on ") + table,
                            trigger.text("description"));
    return lines(out);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The sheet name selects the branch; each one reads the object's catalog row first and builds the
// text only if there is one. An unknown sheet or an object that no longer exists gives the content
// back as it was constructed, so the caller gets no text rather than half a statement.
TAssistantContent loadAssistantContent(PgConnection& connection, const QString& sheet, const QString& schema,
                                       const QString& name, const QString& argumentTypes, const QString& table)
{
    TAssistantContent content;
    // For names that are unique in their schema or on the server. No row gives an empty
    // TCatalogRow, which found reports as missing.
    auto first = [&](const QString& sql, const PgParams& p) {
        const QList<TCatalogRow> rows = CatalogRows(connection.query(sql, p));
        return rows.isEmpty() ? TCatalogRow() : rows.first();
    };
    // Triggers, checks, foreign keys and rules are named per table: the row of the list's table
    // when several tables have an object of that name, else the first.
    auto ofTable = [&](const QString& sql, const PgParams& p) {
        // With an empty table name, or when no row belongs to that table, the choice falls to the
        // first row of the query.
        const QList<TCatalogRow> rows = CatalogRows(connection.query(sql, p));
        for (const TCatalogRow& row : rows)
            if (!table.isEmpty() && row.text("table_name") == table)
                return row;
        return rows.isEmpty() ? TCatalogRow() : rows.first();
    };
    auto found = [](const TCatalogRow& row) { return !row.isEmpty(); };

    if (sheet == QLatin1String("tsTable") || sheet == QLatin1String("tsView")) {
        // Set before the columns are read, so a table or view without columns still counts as a
        // grid, with an empty field list.
        content.isGrid = true;
        content.fields = AssistantColumnFields(
            CatalogRows(connection.query(AssistantColumnsSql(), params({{"asSchema", schema}, {"asTable", name}}))));
    } else if (sheet == QLatin1String("tsTrigger")) {
        const TCatalogRow row = ofTable(AssistantTriggerSql(), params({{"asSchema", schema}, {"asTrigger", name}}));
        if (found(row))
            content.text = AssistantTriggerText(schema, name, row);
    } else if (sheet == QLatin1String("tsTgFunction") || sheet == QLatin1String("tsFunction")) {
        const QList<TCatalogRow> overloads = CatalogRows(connection.query(
            AssistantFunctionSql(connection.serverVersion()), params({{"asschema", schema}, {"asfunction", name}})));
        // The first overload stands unless one matches the argument types asked for. Both lists of
        // oids are simplified before comparing, so " 23  25" equals "23 25". The loop needs no
        // break: two functions of one schema can't share both name and argument types.
        TCatalogRow row = overloads.isEmpty() ? TCatalogRow() : overloads.first();
        for (const TCatalogRow& overload : overloads)
            if (!argumentTypes.isEmpty() && overload.text("argument_types_oids").simplified() == argumentTypes.simplified())
                row = overload;
        if (found(row))
            content.text = AssistantFunctionText(schema, name, row, sheet == QLatin1String("tsTgFunction"));
    } else if (sheet == QLatin1String("tsPrimaryKey")) {
        const TCatalogRow row = first(AssistantPrimaryKeySql(), params({{"asschema", schema}, {"aspk", name}}));
        if (found(row)) {
            QStringList columns;
            // The columns are looked up by the table named in the key's row. Columns marked as
            // included are only carried along in the index and are not part of the key; listing
            // them in the brackets would make a different key.
            for (const TCatalogRow& c : CatalogRows(connection.query(
                     AssistantPKColumnsSql(), params({{"asschema", schema}, {"astable", row.text("tablename")}}))))
                if (!c.flag("included"))
                    columns.append(c.text("column_name"));
            content.text = AssistantPrimaryKeyText(schema, name, row, columns);
        }
    } else if (sheet == QLatin1String("tsForeignKey")) {
        const TCatalogRow row = ofTable(AssistantForeignKeySql(), params({{"asschema", schema}, {"asconstraint", name}}));
        if (found(row)) {
            // The table comes from the row chosen above, not from the caller's argument, so the
            // columns belong to the same key even when the choice fell back to the first row.
            const PgParams p = params({{"asschema", schema}, {"asconstraint", name}, {"astable", row.text("table_name")}});
            content.text = AssistantForeignKeyText(schema, name, row, connection.query(AssistantFKColumnsSql(), p).column(),
                                                   connection.query(AssistantFKRefColumnsSql(), p).column());
        }
    } else if (sheet == QLatin1String("tsIndexes")) {
        const TCatalogRow row = first(AssistantIndexSql(), params({{"asschema", schema}, {"asindex", name}}));
        if (found(row))
            content.text = AssistantIndexText(schema, name, row);
    } else if (sheet == QLatin1String("tsCheck")) {
        const TCatalogRow row = ofTable(AssistantCheckSql(), params({{"asSchema", schema}, {"asCheck", name}}));
        if (found(row))
            content.text = AssistantCheckText(schema, name, row);
    } else if (sheet == QLatin1String("tsRules")) {
        const TCatalogRow row = ofTable(AssistantRuleSql(), params({{"asschema", schema}, {"asrule", name}}));
        if (found(row))
            content.text = AssistantRuleText(schema, name, row);
    } else if (sheet == QLatin1String("tsDomain")) {
        const TCatalogRow row = first(AssistantDomainSql(), params({{"asschema", schema}, {"asdomain", name}}));
        if (found(row))
            content.text = AssistantDomainText(
                schema, name, row,
                CatalogRows(connection.query(BuildDomainChecksSql(schema), params({{"asDomain", name}}))));
    } else if (sheet == QLatin1String("tsSequences")) {
        // A blank name is not looked up at all, and the content stays empty.
        if (nonBlank(name)) {
            const TCatalogRow row = first(AssistantSequenceSql(schema, name), {});
            if (found(row)) {
                // A second read, made only once the sequence is known to exist. If it fails to
                // give a position, the reason goes both into the text, as a comment, and into note
                // for the caller.
                const TSequencePosition position = ReadSequencePosition(connection, schema, name);
                content.text = AssistantSequenceText(schema, name, row, position.row(), position.unreadReason);
                content.note = position.unreadReason;
            }
        }
    } else if (sheet == QLatin1String("tsCompositeTypes")) {
        // This query serves to confirm that the type exists; the text is made from the attributes
        // alone. Without the check a missing type would still produce the opening line of a create
        // statement.
        const TCatalogRow row = first(AssistantCompTypeSql(), params({{"asschema", schema}, {"asobject", name}}));
        if (found(row))
            content.text = AssistantCompTypeText(
                schema, name,
                CatalogRows(connection.query(AssistantCompTypeAttrsSql(), params({{"asschema", schema}, {"ascompType", name}}))));
    } else if (sheet == QLatin1String("tsRole") || sheet == QLatin1String("tsUser")) {
        // Users and roles are the same kind of catalog object, told apart by the login flag, so
        // both sheets share the query and the text.
        const TCatalogRow row = first(AssistantRoleSql(), params({{"asrole", name}}));
        if (found(row))
            content.text = AssistantRoleText(name, row);
    } else if (sheet == QLatin1String("tsSchema")) {
        // Here the object is the schema itself, so name is bound and the schema argument plays no
        // part.
        const TCatalogRow row = first(AssistantSchemaSql(), params({{"asschema", name}}));
        if (found(row))
            content.text = AssistantSchemaText(name, row);
    } else if (sheet == QLatin1String("tsLanguage")) {
        const TCatalogRow row = first(AssistantLanguageSql(), params({{"aslanguage", name}}));
        if (found(row))
            content.text = AssistantLanguageText(name, row);
    }
    return content;
}

} // namespace

TAssistantContent LoadAssistantContent(PgConnection& connection, const QString& sheet, const QString& schema,
                                       const QString& name, const QString& argumentTypes, const QString& table)
{
    // Read as Load in Editor reads: names the server prints carry their schema.
    TAssistantContent content;
    // All the queries of one load run inside this call, so they share its search path. The
    // callback returns nothing; the result leaves it through the captured content, which is why
    // that is declared outside.
    WithCatalogSearchPath(connection,
        [&] { content = loadAssistantContent(connection, sheet, schema, name, argumentTypes, table); });
    return content;
}
