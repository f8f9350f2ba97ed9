/*
 * Loads a procedural language from pg_language, writes its create and comment statements, and
 * lists the functions that can serve it or are written in it. Handler and validator travel as
 * display text, schema.name quoted by the server; the loader and the candidate lists build it with
 * the same expression, so a loaded value can match a list entry. On the way back to SQL,
 * createText passes that text through QualifiedFunctionSql.
 */
#include "uLanguageEditor.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

namespace {

constexpr int EditMode = 1;

// The query must join pg_namespace under the alias with "n" added: "h" needs "hn", "p" needs "pn".
QString shownFunction(const QString& alias)
{
    return QStringLiteral("quote_ident(%1n.nspname) || '.' || quote_ident(%1.proname)").arg(alias);
}

// where is placed in the SQL as it stands and must refer to pg_proc as p.
QStringList functions(PgConnection& connection, const QString& where)
{
    return connection
        .query(QStringLiteral("select %1 as name from pg_proc p join pg_namespace pn on pn.oid = p.pronamespace"
                              " where %2 order by 1")
                   .arg(shownFunction(QStringLiteral("p")), where))
        .column(0);
}

// Leaves the statement open, ending in lineBreak, and each caller adds the semicolon. A blank
// handler or validator has its clause left out.
QString createText(const TLanguageModel& m, const QString& lineBreak)
{
    QString s = QStringLiteral("create ") + (m.trusted ? QStringLiteral("trusted ") : QString())
                + QStringLiteral("procedural language ") + quoteIdent(m.name) + lineBreak;
    if (!m.handler.trimmed().isEmpty())
        s += QStringLiteral("  handler ") + QualifiedFunctionSql(m.handler) + QLatin1Char(' ') + lineBreak;
    if (!m.validator.trimmed().isEmpty())
        s += QStringLiteral("  validator ") + QualifiedFunctionSql(m.validator) + QLatin1Char(' ') + lineBreak;
    return s;
}

} // namespace

// Takes the name apart and quotes each part afresh: public."My.Func" splits into public and
// My.Func, as the second dot lies inside quotes. Empty text would still yield one empty part, so
// createText calls this only for text that is not blank.
QString QualifiedFunctionSql(const QString& shown)
{
    // Split at the dots outside double quotes; a quoted part loses its quotes.
    QStringList parts{QString()};
    bool quoted = false;
    const QString text = shown.trimmed();
    for (int k = 0; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c == QLatin1Char('"')) {
            // Inside quotes a doubled quote is one literal character: "a""b" becomes a"b. The
            // extra step of k skips the second quote, which would otherwise end the quoted part.
            if (quoted && k + 1 < text.size() && text.at(k + 1) == QLatin1Char('"')) {
                parts.last() += c;
                ++k;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char('.') && !quoted) {
            parts << QString();
        } else {
            parts.last() += c;
        }
    }
    QStringList out;
    for (const QString& part : parts)
        out << quoteIdent(part);
    return out.join(QLatin1Char('.'));
}

// A language belongs to the whole database, so the query goes by name alone and schema is only
// copied into the model.
TLanguageModel LoadLanguage(PgConnection& connection, const QString& schema, const QString& name)
{
    // The joins to pg_proc are left joins because a language may lack a handler or validator; its
    // oid is then 0, matches no function, and the case gives empty text.
    const PgResult r = connection.query(
        QStringLiteral("select l.lanname as name_language, l.lanpltrusted,"
                       " case when h.oid is null then '' else %1 end as handler,"
                       " case when v.oid is null then '' else %2 end as validator,"
                       " obj_description(l.oid, 'pg_language') as description"
                       " from pg_language l"
                       " left join pg_proc h on h.oid = l.lanplcallfoid"
                       " left join pg_namespace hn on hn.oid = h.pronamespace"
                       " left join pg_proc v on v.oid = l.lanvalidator"
                       " left join pg_namespace vn on vn.oid = v.pronamespace"
                       " where l.lanname = :aslanguage")
            .arg(shownFunction(QStringLiteral("h")), shownFunction(QStringLiteral("v"))),
        {{QStringLiteral("aslanguage"), name}});
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    TLanguageModel m;
    m.schema = schema;
    m.name = r.value(0, QStringLiteral("name_language"));
    m.trusted = r.value(0, QStringLiteral("lanpltrusted")) == QLatin1String("t");
    m.handler = r.value(0, QStringLiteral("handler"));
    m.validator = r.value(0, QStringLiteral("validator"));
    m.description = r.value(0, QStringLiteral("description"));
    return m;
}

QStringList BuildLanguageScript(const TLanguageModel& edited, const TLanguageModel& loaded, int mode)
{
    QStringList list;
    // A changed handler, validator or trusted flag gives no statement in edit mode; any mode other
    // than EditMode counts as creating.
    if (mode != EditMode)
        list << createText(edited, QStringLiteral("\r")) + QLatin1Char(';');
    const QString description = edited.description.trimmed();
    // Compared trimmed, so adding only outer spaces writes nothing. When editing, a cleared
    // description is a change and becomes "is null", which removes the comment; when creating, an
    // empty one needs no statement.
    const bool changed = mode == EditMode ? description != loaded.description.trimmed() : !description.isEmpty();
    if (changed)
        list << QStringLiteral("comment on language %1 \r is %2;\r")
                    .arg(quoteIdent(edited.name),
                         description.isEmpty() ? QStringLiteral("null") : quoteLiteral(edited.description));
    return list;
}

QString BuildLanguageDDL(const TLanguageModel& model)
{
    QString text = createText(model, QStringLiteral("\n"));
    // Takes off the final line break so that the semicolon closes the last line; chopping 1 is
    // right only while the break passed above is one character.
    text.chop(1);
    text += QStringLiteral(";\n\n");
    if (!model.description.trimmed().isEmpty())
        text += QStringLiteral("--//COMMENTS\ncomment on language %1\n is %2;\n")
                    .arg(quoteIdent(model.name), quoteLiteral(model.description));
    return text;
}

QStringList LoadLanguageHandlers(PgConnection& connection)
{
    return functions(connection, QStringLiteral("p.prorettype = 2280 and p.pronargs = 0"));
}

// proargtypes counts from 0, so [0] is the first argument, and pronargs = 1 makes it the sole one.
QStringList LoadLanguageValidators(PgConnection& connection)
{
    return functions(connection,
                     QStringLiteral("p.prorettype in (2278, 2280) and p.pronargs = 1 and p.proargtypes[0] = 26"));
}

// Aggregates and a fixed list of dblink and XML functions, matched by name, are left out.
// Overloads give a row each with the same name. Sorting by tipo first keeps each group together,
// "Functions" ahead of "Trigger Functions".
QList<QPair<QString, QString>> LoadLanguageDependencies(PgConnection& connection, const QString& schema,
                                                        const QString& language)
{
    const PgResult r = connection.query(
        QStringLiteral(
            "select case when p.prorettype = 'trigger'::regtype then 'Trigger Functions' else 'Functions' end"
            " as tipo, p.proname as name"
            " from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
            " join pg_language l on l.oid = p.prolang"
            " where n.nspname = :asschema and l.lanname = :aslanguage and p.prokind <> 'a'"
            " and p.proname not in ('dblink', 'dblink_build_sql_delete', 'dblink_build_sql_insert',"
            " 'dblink_build_sql_update', 'dblink_cancel_query', 'dblink_close', 'dblink_connect',"
            " 'dblink_current_query', 'dblink_disconnect', 'dblink_error_message', 'dblink_exec', 'dblink_fetch',"
            " 'dblink_get_connections', 'dblink_get_pkey', 'dblink_get_result', 'dblink_is_busy', 'dblink_open',"
            " 'dblink_send_query', 'xml_encode_special_chars', 'xml_is_well_formed', 'xml_valid', 'xpath_bool',"
            " 'xpath_list', 'xpath_nodeset', 'xpath_number', 'xpath_string', 'xpath_table', 'xslt_process')"
            " order by 1, 2"),
        {{QStringLiteral("asschema"), schema}, {QStringLiteral("aslanguage"), language}});
    QList<QPair<QString, QString>> rows;
    for (int k = 0; k < r.rowCount(); ++k)
        rows.append({r.value(k, QStringLiteral("tipo")), r.value(k, QStringLiteral("name"))});
    return rows;
}
