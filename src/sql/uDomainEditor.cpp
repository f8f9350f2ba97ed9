/*
 * Reads a domain and its check constraints from the PostgreSQL catalog into plain models and turns
 * models back into SQL text. The loaders run the queries; the script and DDL builders work on
 * models alone and need no connection. An edit script is the difference between the edited model
 * and the one loaded before, so both must describe the same domain, while creating ignores the
 * loaded one. Scripts are lists with one statement per item and break lines with a carriage
 * return; the DDL text is a single string with line feeds.
 */
#include "uDomainEditor.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/uDdlQueries.h"
#include "sql/uDdlText.h"
#include "sql/uFuncoes.h"

namespace {

const QString CR = QStringLiteral("\r");
// The leading blank belongs to the mark, so that cutting it off leaves the condition ending at its
// closing parenthesis.
const QString NotValidMark = QStringLiteral(" NOT VALID");

// An exact, case-sensitive match: every other text, the empty one included, reads as false.
bool isTrue(const QString& value)
{
    return value == QLatin1String("t") || value == QLatin1String("true");
}

// The two names are quoted one by one, so that the dot between them stays outside the quotes and
// still separates schema from name.
QString domainName(const QString& schema, const QString& domain)
{
    return quoteIdent(schema) + QLatin1Char('.') + quoteIdent(domain);
}

// Brings its own leading blank so that it can be appended straight to a type, and is empty when
// the domain has no collation. A pg_catalog collation needs no schema because the server searches
// pg_catalog implicitly; any other is qualified so that it is found from every search path. Reads
// row 0, so the caller must have checked that there is one.
QString collationText(const PgResult& r)
{
    const QString name = r.value(0, QStringLiteral("collation_name"));
    if (name.isEmpty())
        return {};
    const QString schema = r.value(0, QStringLiteral("collation_schema"));
    return QStringLiteral(" collate ")
           + (schema == QLatin1String("pg_catalog") ? quoteIdent(name) : domainName(schema, name));
}

// Puts its own parentheses around the condition, so "VALUE > 0" as typed and "(VALUE > 0)" as the
// server writes it both work; the second merely gets a doubled pair. All four texts go into one
// arg() call, which replaces the markers in a single pass: a "%1" inside a condition, as in a LIKE
// pattern, is left as it is.
QString addCheck(const QString& schema, const QString& domain, const TDomainCheck& check)
{
    return QStringLiteral("alter domain %1 \r  add constraint %2 check (%3)%4;\r")
        .arg(domainName(schema, domain), quoteIdent(check.name), check.condition,
             check.notValid ? QStringLiteral(" not valid") : QString());
}

// The line break is a parameter because both the scripts and the DDL page use this text. Nothing
// follows the ";", so a script has to append its own CR.
QString commentOnCheck(const QString& schema, const QString& domain, const TDomainCheck& check, const QString& lineBreak)
{
    return QStringLiteral("comment on constraint %1 on domain %2%3  is %4;")
        .arg(quoteIdent(check.name), domainName(schema, domain), lineBreak, quoteLiteral(check.comment));
}

} // namespace

// The checks come in the order of the query; finding none gives an empty list, not an exception.
QList<TDomainCheck> LoadDomainChecks(PgConnection& connection, const QString& schema, const QString& domain)
{
    const PgResult r = connection.query(BuildDomainChecksSql(schema), {{QStringLiteral("asDomain"), domain}});
    QList<TDomainCheck> checks;
    for (int k = 0; k < r.rowCount(); ++k) {
        TDomainCheck c;
        c.name = r.value(k, QStringLiteral("constraint_name"));
        c.condition = r.value(k, QStringLiteral("condition"));
        // The mark has to leave the condition because addCheck wraps the condition in parentheses,
        // and NOT VALID inside them would be a syntax error. "(VALUE > 0) NOT VALID" loses its
        // last 10 characters, becomes "(VALUE > 0)" and sets notValid, from which the builders
        // write the clause after the parentheses.
        if (c.condition.endsWith(NotValidMark)) {
            c.condition.chop(NotValidMark.size());
            c.notValid = true;
        }
        c.comment = r.value(k, QStringLiteral("check_comment"));
        checks << c;
    }
    return checks;
}

TDomainModel LoadDomain(PgConnection& connection, const QString& schema, const QString& name)
{
    const PgResult r = connection.query(BuildDomainSql(schema), {{QStringLiteral("asDomain"), name}});
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    TDomainModel m;
    m.schema = schema;
    m.name = r.value(0, QStringLiteral("domain_name"));
    m.description = r.value(0, QStringLiteral("description"));
    const QString typeSchema = r.value(0, QStringLiteral("type_schema"));
    const QString dataType = r.value(0, QStringLiteral("data_type"));
    // The short form has to be in place before the length and scale tests below, which are made on
    // this name.
    m.dataType = typeSchema == QLatin1String("pg_catalog") ? CatalogTypeText(dataType) : dataType;
    const int precision = r.value(0, QStringLiteral("precision")).toInt();
    const int scale = r.value(0, QStringLiteral("numeric_scale")).toInt();
    // The names shift here: the catalog's precision becomes the model's size and its numeric_scale
    // the model's precision. For a type that takes both, 10 and 2 are stored as size 10 and
    // precision 2, which DomainTypeText writes as "(10,2)". A scale of 0 stays out, and "(10)"
    // means the same to the server.
    if (precision > 0 && IsTypeWithLength(m.dataType)) {
        m.size = precision;
        if (scale > 0 && IsTypeWithScale(m.dataType))
            m.precision = scale;
    }
    m.dimensions = r.value(0, QStringLiteral("qtde_array")).toInt();
    m.notNull = isTrue(r.value(0, QStringLiteral("not_null")));
    m.defaultValue = r.value(0, QStringLiteral("domain_default"));
    const TDdlContext ctx(schema);
    // Once this is set, DomainTypeText returns it and no longer looks at dataType, size, precision
    // or dimensions. The collation goes last, after any array suffix.
    m.typeText = DdlTypeText(ctx, CatalogRows(r).value(0), m.dimensions) + collationText(r);
    m.checks = LoadDomainChecks(connection, schema, m.name);
    return m;
}

// Without a typeText the type is put together from the inputs: "numeric" with size 10 and
// precision 2 gives "numeric(10,2)", with size 10 alone "numeric(10)".
QString DomainTypeText(const TDomainModel& model)
{
    if (!model.typeText.isEmpty())
        return model.typeText;
    QString text = model.dataType.trimmed();
    // A precision without a size has no parenthesis to stand in.
    if (model.size > 0) {
        text += QLatin1Char('(') + QString::number(model.size);
        if (model.precision > 0)
            text += QLatin1Char(',') + QString::number(model.precision);
        text += QLatin1Char(')');
    }
    if (model.dimensions > 0)
        text += GetArraySuffix(model.dimensions);
    return text;
}

namespace {

// The type with its default and not-null clause, as create domain takes them.
QString typeClause(const TDomainModel& m)
{
    // Each clause starts with its own blank, so an absent one leaves no gap: "integer default 0
    // not null" or just "integer". The default is SQL, not a value, so a text default must carry
    // its own quotes.
    QString text = DomainTypeText(m);
    if (!m.defaultValue.trimmed().isEmpty())
        text += QStringLiteral(" default ") + m.defaultValue.trimmed();
    if (m.notNull)
        text += QStringLiteral(" not null");
    return text;
}

} // namespace

// Mode 0 creates the domain, with a comment statement only when there is a description. Any other
// mode compares not null, description and default independently, one statement for each that
// differs, and returns an empty list when none does.
QStringList BuildDomainScript(const TDomainModel& edited, const TDomainModel& loaded, int mode)
{
    QStringList list;
    const QString name = domainName(edited.schema, edited.name);
    if (mode == 0) {
        list << QStringLiteral("create domain %1 as \r %2;\r").arg(name, typeClause(edited));
        if (!edited.description.trimmed().isEmpty())
            list << QStringLiteral("comment on domain %1 \r is %2;\r").arg(name, quoteLiteral(edited.description));
        return list;
    }
    if (edited.notNull != loaded.notNull)
        list << QStringLiteral("alter domain %1 %2 not null;\r")
                    .arg(name, edited.notNull ? QStringLiteral("set") : QStringLiteral("drop"));
    // Blanks around the text do not count as a change. A cleared description still needs its
    // statement here, unlike in a create, because the old comment would otherwise remain.
    if (edited.description.trimmed() != loaded.description.trimmed())
        list << QStringLiteral("comment on domain %1 \r  is %2;\r").arg(name, quoteLiteral(edited.description));
    // A blank default needs a statement of its own kind: "set default" with no expression after it
    // would not parse.
    if (edited.defaultValue.trimmed() != loaded.defaultValue.trimmed()) {
        if (edited.defaultValue.trimmed().isEmpty())
            list << QStringLiteral("alter domain %1 \r  drop default;\r").arg(name);
        else
            list << QStringLiteral("alter domain %1 \r  set default %2;\r").arg(name, edited.defaultValue.trimmed());
    }
    return list;
}

QString BuildDomainDDL(const TDomainModel& model)
{
    const QString name = domainName(model.schema, model.name);
    QString text = QStringLiteral("create domain %1 as \n").arg(name) + RepeatString(QStringLiteral(" "), 2)
                   + typeClause(model) + QLatin1Char(';');
    text += CommentsBlock(QStringLiteral("domain ") + name, model.description);
    text += QStringLiteral("\n ");
    if (!model.checks.isEmpty())
        text += QStringLiteral("\n--CHECKS--");
    // The checks follow as separate alter statements because create domain cannot declare a check
    // as not valid.
    for (const TDomainCheck& check : model.checks) {
        text += QStringLiteral("\n \nalter domain %1\n add constraint %2\ncheck (%3)%4;")
                    .arg(name, quoteIdent(check.name), check.condition,
                         check.notValid ? QStringLiteral(" not valid") : QString());
        if (!check.comment.trimmed().isEmpty())
            text += QLatin1Char('\n') + commentOnCheck(model.schema, model.name, check, QStringLiteral("\n"));
    }
    return text;
}

// With restrict the server refuses the drop while something else depends on the constraint.
QString BuildDropDomainCheck(const QString& schema, const QString& domain, const QString& check)
{
    return QStringLiteral("alter domain %1 \r drop constraint %2 restrict;").arg(domainName(schema, domain), quoteIdent(check));
}

// The number is the count plus one: a domain "price" with two checks proposes "chk_price_3". The
// name is plain text here and is quoted when the statement is built.
QString DefaultDomainCheckName(PgConnection& connection, const QString& schema, const QString& domain)
{
    const int count = LoadDomainChecks(connection, schema, domain).size();
    return QStringLiteral("chk_") + domain + QLatin1Char('_') + QString::number(count + 1);
}

// Reads all the checks of the domain and picks the one whose name matches exactly, case included.
TDomainCheck LoadDomainCheck(PgConnection& connection, const QString& schema, const QString& domain,
                             const QString& check)
{
    for (const TDomainCheck& c : LoadDomainChecks(connection, schema, domain))
        if (c.name == check)
            return c;
    throw TObjectNotFound();
}

QStringList BuildDomainCheckScript(const TDomainCheckModel& edited, const TDomainCheckModel& loaded, int mode)
{
    const QString domain = domainName(edited.schema, edited.domain);
    TDomainCheck check = edited.check;
    check.name = mode == 0 ? check.name.trimmed() : TypedName(check.name, loaded.check.name);
    if (mode == 0)
        return {addCheck(edited.schema, edited.domain, check)};
    const bool renamed = check.name != loaded.check.name;
    const bool changed = check.condition.trimmed() != loaded.check.condition.trimmed();
    // An unchanged condition never drops the check: a rename keeps the constraint itself, so the
    // server has no values to check again.
    if (!changed) {
        if (!renamed)
            return {};
        return {QStringLiteral("alter domain %1 \r  rename constraint %2 to %3;\r")
                    .arg(domain, quoteIdent(loaded.check.name), quoteIdent(check.name))};
    }
    // Dropped and added again as it was: unvalidated stays unvalidated, the comment stays.
    check.notValid = loaded.check.notValid;
    check.comment = loaded.check.comment;
    QStringList list;
    // The drop names the check as loaded and the add as edited, so a rename and a new condition go
    // through together. The drop comes first because, under an unchanged name, both constraints
    // cannot exist on the domain at once. The server discards the comment with the old constraint,
    // hence the last statement, which must follow the add.
    list << QStringLiteral("alter domain %1 \r drop constraint %2 restrict;\r").arg(domain, quoteIdent(loaded.check.name));
    list << addCheck(edited.schema, edited.domain, check);
    if (!check.comment.trimmed().isEmpty())
        list << commentOnCheck(edited.schema, edited.domain, check, QStringLiteral(" \r")) + CR;
    return list;
}

// Matches only columns declared with the domain itself; an array of the domain is a type of its
// own and is not found. The attnum and attisdropped tests leave out system and dropped columns.
// Partitioned and foreign tables count as "Tables", materialized views as "Views".
QString DomainDependencesSql()
{
    return QStringLiteral(
        "select case when c.relkind in ('v', 'm') then 'Views' else 'Tables' end as tipo,"
        " case when n.nspname = :asschema then c.relname::text"
        " else quote_ident(n.nspname) || '.' || quote_ident(c.relname) end as table_name,"
        " a.attname::text as column_name"
        " from pg_attribute a"
        " join pg_class c on c.oid = a.attrelid"
        " join pg_namespace n on n.oid = c.relnamespace"
        " join pg_type t on t.oid = a.atttypid"
        " join pg_namespace nt on nt.oid = t.typnamespace"
        " where t.typtype = 'd' and nt.nspname = :asschema and t.typname = :asdomain"
        " and a.attnum > 0 and not a.attisdropped and c.relkind in ('r', 'p', 'f', 'v', 'm')"
        " order by 1, 2, 3");
}
