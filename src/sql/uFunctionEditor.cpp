/*
 * Loads a PostgreSQL function, procedure or trigger function into an editable model and turns the
 * edited model back into the statements that store it. Loading reads the catalog row, resolves
 * type oids to names and records a shape text of the arguments and result. When a script is built,
 * that shape is compared with the edited model: if it still matches, the routine is replaced in
 * place with the server's own argument texts; otherwise it is dropped and created again with its
 * owner, grants and comment. The DDL page uses the same comparison, and the last functions supply
 * dependency and type queries.
 */
#include "uFunctionEditor.h"

#include "uDdlQueries.h"
#include "uDdlText.h"
#include "uFuncoes.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgResult.h"
#include "platform/pg/PgQuote.h"

namespace {

// Breaks the lines between the clauses of a statement. The server reads a carriage return as white
// space, and the routine's body is not touched by it.
const QString CR = QStringLiteral("\r");

// The server writes a boolean as "t", and as "true" once it is cast to text. Other text counts as
// false, an empty value included.
bool isTrue(const QString& v)
{
    return v == QLatin1String("t") || v == QLatin1String("true");
}

// The index has to agree with volatilityIndex below: 0 immutable, 1 stable, and any other value
// volatile, which is also the server's default.
QString volatilityWord(int index)
{
    switch (index) {
    case 0: return QStringLiteral("immutable");
    case 1: return QStringLiteral("stable");
    default: return QStringLiteral("volatile");
    }
}

int volatilityIndex(const QString& word)
{
    if (word == QLatin1String("immutable"))
        return 0;
    if (word == QLatin1String("stable"))
        return 1;
    return 2;
}

// The grid has three modes, so variadic and table both come out as "input" here. loadRoutine sets
// argumentsFixed for these two, because the grid's word no longer tells them apart.
QString gridMode(const QString& catalogMode)
{
    if (catalogMode == QLatin1String("inout"))
        return QStringLiteral("input/output");
    if (catalogMode == QLatin1String("out"))
        return QStringLiteral("output");
    return QStringLiteral("input");
}

// The type goes in as it stands: loadRoutine takes it from the type lookup, which has already
// qualified and quoted it where needed. Quoting it again would break "integer[]" or "double
// precision".
QString argumentDeclaration(const TFunctionArgument& a)
{
    // An unnamed argument is written without a name: a quoted blank would name it " ".
    return a.name.trimmed().isEmpty() ? a.type : quoteIdent(a.name) + QLatin1Char(' ') + a.type;
}

// The argument text of the statements: ("a" integer,\r  out "b" text).
QString argumentText(const QList<TFunctionArgument>& arguments)
{
    if (arguments.isEmpty())
        return QStringLiteral("()");
    QString text = QStringLiteral("(");
    for (int i = 0; i < arguments.size(); ++i) {
        const TFunctionArgument& a = arguments.at(i);
        // The mode is compared without regard to case. An input argument gets no mode word, since
        // input is the default of the syntax.
        const QString mode = a.mode.toLower();
        if (mode == QLatin1String("input/output"))
            text += QStringLiteral("  inout ");
        else if (mode == QLatin1String("output"))
            text += QStringLiteral("  out ");
        text += argumentDeclaration(a);
        text += i + 1 == arguments.size() ? QStringLiteral(")") : QStringLiteral(",") + CR;
    }
    return text;
}

// The memo still shows the stored body, to the byte: blanks and line breaks are part of a body
// (a here-document in plperl, a Python block), so an unchanged body goes back exactly as stored.
bool bodyAsStored(const TFunctionModel& m)
{
    // An empty stored body does not count as stored, so the text of a new routine comes from the
    // memo even when the memo is empty too.
    return !m.storedBody.isEmpty() && m.definition == m.storedBody;
}

// The memo's text as the routine's body: as the user wrote it. Only an SQL-standard body is
// trimmed, since the server keeps its parse tree and never the text.
QString editedBody(const TFunctionModel& m)
{
    return m.sqlBody ? m.definition.trimmed() : m.definition;
}

// The AS part's literal: the stored body when the memo still shows it, else the memo's text.
QString bodyLiteral(const TFunctionModel& m)
{
    // A C function is stored as two values, the object file and the link symbol, and its AS part
    // needs both as separate literals. The stored body is then the symbol, so the file goes before
    // it.
    if (bodyAsStored(m)) {
        if (!m.binaryFile.isEmpty())
            return quoteLiteral(m.binaryFile) + QStringLiteral(", ") + quoteLiteral(m.storedBody);
        return quoteLiteral(m.storedBody);
    }
    // A C function's memo holds the object file and symbol literals themselves.
    if (m.language.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0)
        return m.definition.trimmed();
    // Other languages take one string literal. quoteLiteral is applied to the whole text, so
    // quotes within the body cannot end it early.
    return quoteLiteral(editedBody(m));
}

QString routineWord(const TFunctionModel& m)
{
    return m.procedure() ? QStringLiteral("procedure") : QStringLiteral("function");
}

// Tells whether arguments and result are still what loadRoutine recorded, which decides whether
// the server's own texts may be reused. An empty recorded shape gives false.
bool sameShape(const TFunctionModel& m)
{
    return !m.shape.isEmpty() && FunctionShape(m) == m.shape;
}

// create or replace; serverTexts: the loaded overload's own argument and result texts.
QString createStatement(const TFunctionModel& m, bool serverTexts, bool triggerFunction)
{
    // The server's argument text may hold DEFAULT expressions and variadic or table arguments that
    // the grid cannot express, so it is preferred while the shape is unchanged. Otherwise the list
    // is built from the grid, and a trigger function gets empty parentheses because it declares no
    // arguments.
    QString s = QStringLiteral("create or replace ") + routineWord(m) + QLatin1Char(' ') + quoteQualified(m.schema, m.name);
    if (serverTexts)
        s += QLatin1Char('(') + m.argumentList + QLatin1Char(')') + (triggerFunction ? QStringLiteral(" ") : QString());
    else
        s += triggerFunction ? QStringLiteral("() ") : argumentText(m.arguments);
    s += CR;
    // A procedure has no returns clause, and the server also rejects volatility, null handling,
    // cost, rows and parallel for it. That is why the same test comes back further down.
    if (!m.procedure()) {
        s += QStringLiteral("returns ");
        if (serverTexts)
            s += m.resultType;
        else
            s += (m.setOf ? QStringLiteral(" setof ") : QString()) + m.returnType;
        // An SQL-standard body is no string literal and takes no "as"; it is appended after all
        // options at the end of the statement.
        s += m.sqlBody ? CR : QStringLiteral(" as ") + CR;
    } else if (!m.sqlBody) {
        s += QStringLiteral("as ") + CR;
    }
    if (!m.sqlBody)
        s += bodyLiteral(m) + CR;
    s += QStringLiteral("language ") + quoteLiteral(m.language) + CR;
    // "w" is the catalog's prokind for a window function. Without this word the replaced routine
    // would be declared as an ordinary function.
    if (m.kind == QLatin1String("w"))
        s += QStringLiteral("window") + CR;
    if (!m.procedure()) {
        s += volatilityWord(m.volatility) + CR;
        s += (m.returnNull ? QStringLiteral("returns null on null input") : QStringLiteral("called on null input")) + CR;
    }
    s += m.definer ? QStringLiteral("security definer") : QStringLiteral("security invoker");
    if (!m.procedure()) {
        // create or replace sets properties that are not mentioned back to their defaults.
        // Leakproof, parallel, cost, rows and the settings must therefore be written again, or a
        // change to the body alone would lose them.
        if (m.leakproof)
            s += QStringLiteral(" leakproof");
        // "s" and "r" are the catalog letters. Unsafe is the server's default and is left
        // unwritten.
        if (m.parallel == QLatin1String("s"))
            s += QStringLiteral(" parallel safe");
        else if (m.parallel == QLatin1String("r"))
            s += QStringLiteral(" parallel restricted");
        if (!m.cost.isEmpty())
            s += QStringLiteral(" cost ") + m.cost;
        // The server accepts rows for a set-returning function only, and wants a positive number.
        // Text that is not a number converts to 0 and is left out as well.
        if (m.setOf && !m.rows.isEmpty() && m.rows.toDouble() > 0)
            s += QStringLiteral(" rows ") + m.rows;
    }
    // One clause for each setting stored with the routine, every one on its own line before an
    // SQL-standard body.
    for (const QString& clause : RoutineSettingClauses(m.config))
        s += CR + clause;
    if (m.sqlBody)
        s += CR + (bodyAsStored(m) ? m.storedBody : editedBody(m));
    return s + QLatin1Char(';') + CR;
}

// A blank description is written as null, which removes the comment on the server. Any other text
// goes in untrimmed; the trimming here serves the test alone.
QString commentStatement(const QString& on, const QString& description)
{
    const QString text = description.trimmed().isEmpty() ? QStringLiteral("null") : quoteLiteral(description);
    return QStringLiteral("comment on ") + on + CR + QStringLiteral("  is ") + text + QLatin1Char(';') + CR;
}

// Returns the statements in the order they must run. There are three ways through: create a new
// routine, replace the loaded one in place, or drop it and create it again. Trigger functions do
// not take the third, as they have neither declared arguments nor a choice of result. Throws
// TCompileRefusal when a drop is needed but other objects depend on the routine.
QStringList routineScript(const TFunctionModel& edited, const TFunctionModel& loaded, int mode, bool triggerFunction)
{
    QStringList list;
    const QString word = routineWord(edited);
    if (mode == EditorModeNew) {
        list << createStatement(edited, false, triggerFunction);
        if (!edited.description.trimmed().isEmpty())
            list << commentStatement(word + QLatin1Char(' ') + quoteQualified(edited.schema, edited.name)
                                         + (triggerFunction ? QStringLiteral("()") : argumentText(edited.arguments)),
                                     edited.description);
        return list;
    }
    // Uses the loaded name and arguments, not the edited ones, because the drop has to find the
    // routine as it exists on the server now.
    const QString loadedRef = word + QLatin1Char(' ') + quoteQualified(loaded.schema, loaded.name) + QLatin1Char('(')
                              + loaded.identityArguments + QLatin1Char(')');
    if (triggerFunction || sameShape(edited)) {
        // The rename has to come first. A create or replace under the new name would add a second
        // routine and leave the old one in place.
        if (edited.name != loaded.name)
            list << RoutineRenameStatement(loaded, loaded.schema, edited.name);
        list << createStatement(edited, true, triggerFunction);
        // Replacing keeps the stored comment, so a statement is needed only when the text differs.
        // It names the routine by its new name, since the rename has run by then, and by its
        // unchanged identity arguments.
        if (edited.description.trimmed() != loaded.description.trimmed())
            list << commentStatement(word + QLatin1Char(' ') + quoteQualified(edited.schema, edited.name) + QLatin1Char('(')
                                         + loaded.identityArguments + QLatin1Char(')'),
                                     edited.description);
        return list;
    }
    // The arguments or the result change: only a drop makes way for the new routine.
    if (!loaded.dependents.isEmpty())
        throw TCompileRefusal(QStringLiteral("Objects depend on %1: %2. Drop them first!")
                                  .arg(loaded.name, loaded.dependents.join(QStringLiteral(", "))));
    // Reached only without dependents, so a plain drop will do. The new name needs no rename here,
    // as the create statement already carries it.
    list << QStringLiteral("drop ") + loadedRef + QLatin1Char(';') + CR;
    list << createStatement(edited, false, false);
    // The signature has changed, so the statements that follow must name the new overload; the
    // loaded identity arguments would point to the routine just dropped.
    const QString newRef = word + QLatin1Char(' ') + quoteQualified(edited.schema, edited.name) + QLatin1Char('(')
                           + FunctionIdentityOf(edited) + QLatin1Char(')');
    // A newly created routine belongs to the role that runs the script, so the former owner is set
    // again, and before the grants are replayed.
    if (!loaded.owner.isEmpty())
        list << QStringLiteral("alter ") + newRef + QStringLiteral(" owner to ") + quoteIdent(loaded.owner)
                    + QLatin1Char(';') + CR;
    // A new routine may be executed by public unless told otherwise. When the loaded one had its
    // own access list, that right is revoked first and the recorded grants are replayed; with
    // default grants there is nothing to restore.
    if (!loaded.defaultGrants) {
        list << QStringLiteral("revoke all on ") + newRef + QStringLiteral(" from public;") + CR;
        for (const TRoutineGrant& g : loaded.grants) {
            // The owner holds the right already. With the owner app and grants for app, public and
            // report, two statements result, for public and report. An empty grantee means public
            // and must get past this test even if no owner was found.
            if (g.grantee == loaded.owner && !g.grantee.isEmpty())
                continue;
            list << QStringLiteral("grant execute on ") + newRef + QStringLiteral(" to ")
                        + (g.grantee.isEmpty() ? QStringLiteral("public") : quoteIdent(g.grantee))
                        + (g.grantable ? QStringLiteral(" with grant option") : QString()) + QLatin1Char(';') + CR;
        }
    }
    // The drop removed the old comment too, so a description is written even when it has not
    // changed. An empty one needs no statement.
    if (!edited.description.trimmed().isEmpty())
        list << commentStatement(newRef, edited.description);
    return list;
}

// Fills the model in steps that build on each other: the catalog row first, then type names and
// arguments, then the shape, and last the owner, grants and dependents, which are read by the oid
// found. Throws TObjectNotFound when no row fits the target.
TFunctionModel loadRoutine(PgConnection& connection, const TEditorTarget& target, bool triggerFunction)
{
    const QString sql = triggerFunction ? BuildTriggerFunctionSql(target.schema, connection.serverVersion())
                                        : BuildFunctionSql(target.schema, connection.serverVersion());
    const PgResult found = connection.query(sql, {{QStringLiteral("asFunction"), target.name}});
    // The query goes by name and can return several overloads. A given oid must match exactly, so
    // an oid that is gone ends in TObjectNotFound and does not open another overload. With oid 0
    // the first row is taken.
    int pick = -1;
    for (int i = 0; i < found.rowCount(); ++i)
        if (target.objectOid != 0 && found.value(i, QStringLiteral("oid")).toUInt() == target.objectOid)
            pick = i;
    if (pick < 0 && found.rowCount() > 0 && target.objectOid == 0)
        pick = 0;
    if (pick < 0)
        throw TObjectNotFound();
    const auto value = [&found, pick](const char* column) { return found.value(pick, QLatin1String(column)); };

    TFunctionModel m;
    m.schema = target.schema;
    m.name = value("procedure_name");
    m.oid = value("oid").toUInt();
    m.kind = value("prokind");
    m.language = value("language");
    m.returnNull = isTrue(value("return_null_input"));
    m.definer = isTrue(value("execute_with_privilege"));
    m.volatility = volatilityIndex(value("replace_multiple_call"));
    m.setOf = isTrue(value("proretset"));
    m.description = value("description").trimmed();
    // A routine has either an SQL-standard body or a source text, and a non-empty sql_body decides
    // which one is kept. The flag then controls trimming, quoting and the place of the body in the
    // statement.
    const QString sqlBody = value("sql_body");
    m.sqlBody = !sqlBody.isEmpty();
    m.storedBody = m.sqlBody ? sqlBody : value("body");
    // The memo starts with the stored text itself, so bodyAsStored holds until the user edits it.
    m.definition = m.storedBody;
    m.binaryFile = value("binary_file");
    m.argumentList = value("argument_list");
    m.identityArguments = value("identity_arguments");
    m.resultType = value("result_type");
    m.leakproof = isTrue(value("leakproof"));
    m.parallel = value("parallel");
    m.cost = value("cost");
    m.rows = value("rows");
    m.config = value("config");

    // One lookup serves the result and all arguments, so a type that occurs several times is
    // queried once.
    const TypeNameLookup lookup = MakeTypeNameLookup(connection);
    if (!m.procedure())
        m.returnType = lookup(value("return_type_oid").toUInt());
    const QStringList types = GetArgTypeList(value("arguments"));
    const QStringList modes = GetArgModeList(value("proargmodes"));
    const QStringList names = GetArgNameList(value("proargnames"));
    // Advances only past a real oid, so a blank piece does not shift modes and names against the
    // types.
    int position = 0;
    for (const QString& oid : types) {
        if (oid.trimmed().isEmpty())
            continue;
        // The server stores no modes when all arguments are input, hence "in" for a missing entry.
        const QString mode = position < modes.size() ? modes.at(position) : QStringLiteral("in");
        if (mode == QLatin1String("variadic") || mode == QLatin1String("table"))
            m.argumentsFixed = true;
        TFunctionArgument a;
        a.type = lookup(oid.trimmed().toUInt());
        a.mode = gridMode(mode);
        a.name = position < names.size() ? names.at(position) : QString();
        m.arguments << a;
        ++position;
    }
    // A default value lives only in the server's argument text; argumentText writes just mode,
    // name and type and would lose it. The test is case-sensitive and relies on the server writing
    // the keyword in capitals.
    if (m.argumentList.contains(QLatin1String(" DEFAULT ")))
        m.argumentsFixed = true;
    // Must come after the arguments, return type, setOf and kind are filled. Taken earlier it
    // would differ from the finished model, and a mere change to the body would lead to a drop.
    m.shape = FunctionShape(m);

    const PgParams byOid = {{QStringLiteral("oid"), QString::number(m.oid)}};
    const PgResult owner = connection.query(
        QStringLiteral("select pg_get_userbyid(p.proowner) as owner, p.proacl is null as default_acl"
                       " from pg_proc p where p.oid = cast(:oid as oid)"),
        byOid);
    // A null access list means the built-in defaults, while an empty one means that nobody was
    // granted anything. Both give no rows in the grants query below, so defaultGrants has to tell
    // them apart.
    if (owner.rowCount() > 0) {
        m.owner = owner.value(0, QStringLiteral("owner"));
        m.defaultGrants = isTrue(owner.value(0, QStringLiteral("default_acl")));
    }
    // Grantee 0 is public and is passed on as an empty string, the form routineScript tests for.
    // The ordinality keeps the grants in their stored order.
    const PgResult grants = connection.query(
        QStringLiteral("select case when a.grantee = 0 then '' else pg_get_userbyid(a.grantee) end as grantee,"
                       " a.is_grantable from pg_proc p"
                       " cross join lateral aclexplode(p.proacl) with ordinality"
                       " as a(grantor, grantee, privilege_type, is_grantable, n)"
                       " where p.oid = cast(:oid as oid) and a.privilege_type = 'EXECUTE' order by a.n"),
        byOid);
    for (int r = 0; r < grants.rowCount(); ++r)
        m.grants << TRoutineGrant{grants.value(r, QStringLiteral("grantee")),
                                  isTrue(grants.value(r, QStringLiteral("is_grantable")))};
    // routineScript reads this list to refuse a change of arguments or result, and puts the names
    // in its message.
    const PgResult dependents = connection.query(FunctionDependentsSql(), byOid);
    for (int r = 0; r < dependents.rowCount(); ++r)
        m.dependents << dependents.value(r, QStringLiteral("object_name"));
    return m;
}

} // namespace

// These are the words gridMode returns and argumentText compares with. A changed word has to
// change in all three places, or the argument would be written as plain input.
const QStringList& ArgumentModeWords()
{
    static const QStringList words = {QStringLiteral("input"), QStringLiteral("input/output"),
                                      QStringLiteral("output")};
    return words;
}

// One line for each argument and, except for procedures, one for the result, for example "input a
// integer" followed by "setof text". Argument names are part of it because create or replace
// refuses to rename an input argument. Body, options and description are left out, since they can
// be replaced in place.
QString FunctionShape(const TFunctionModel& model)
{
    QStringList parts;
    for (const TFunctionArgument& a : model.arguments)
        parts << a.mode + QLatin1Char(' ') + a.name + QLatin1Char(' ') + a.type;
    if (!model.procedure())
        parts << (model.setOf ? QStringLiteral("setof ") : QString()) + model.returnType;
    return parts.join(QLatin1Char('\n'));
}

// The server's own text is used while the shape is unchanged. Otherwise the types are joined
// without outputs, which do not count towards a function's signature: input integer, output text
// and input/output date give "integer, date".
QString FunctionIdentityOf(const TFunctionModel& model)
{
    if (sameShape(model))
        return model.identityArguments;
    QStringList types;
    for (const TFunctionArgument& a : model.arguments)
        if (a.mode.toLower() != QLatin1String("output"))
            types << a.type;
    return types.join(QStringLiteral(", "));
}

// Names the routine by its loaded name and arguments, as the server knows it at that moment. The
// schema is passed separately and may differ from the one in the model.
QString RoutineRenameStatement(const TFunctionModel& loaded, const QString& schema, const QString& newName)
{
    return QStringLiteral("alter ") + routineWord(loaded) + QLatin1Char(' ') + quoteQualified(schema, loaded.name)
           + QLatin1Char('(') + loaded.identityArguments + QLatin1Char(')') + CR + QStringLiteral("   rename to ")
           + quoteIdent(newName) + QLatin1Char(';') + CR;
}

// to_regprocedure gives null for a routine that does not exist, where a cast to regprocedure would
// raise an error. The coalesce turns that into 0, so 0 means not found.
quint32 ResolveRoutineOid(PgConnection& connection, const QString& schema, const QString& name,
                          const QString& identity)
{
    const PgResult r = connection.query(
        QStringLiteral("select coalesce(cast(to_regprocedure(:signature) as oid), 0) as oid"),
        {{QStringLiteral("signature"), quoteQualified(schema, name) + QLatin1Char('(') + identity + QLatin1Char(')')}});
    return r.rowCount() > 0 ? r.value(0, QStringLiteral("oid")).toUInt() : 0;
}

TFunctionModel LoadFunction(PgConnection& connection, const TEditorTarget& target)
{
    return loadRoutine(connection, target, false);
}

TFunctionModel LoadTriggerFunction(PgConnection& connection, const TEditorTarget& target)
{
    return loadRoutine(connection, target, true);
}

QStringList BuildFunctionScript(const TFunctionModel& edited, const TFunctionModel& loaded, int mode)
{
    return routineScript(edited, loaded, mode, false);
}

QStringList BuildTriggerFunctionScript(const TFunctionModel& edited, const TFunctionModel& loaded, int mode)
{
    return routineScript(edited, loaded, mode, true);
}

QString BuildFunctionDDL(const TFunctionModel& m)
{
    // The DDL page writes the routine as Load in Editor writes a catalog row.
    const bool server = sameShape(m);
    // Needed when the shape has changed and the server's argument text no longer fits; the mode
    // words follow the same rule as in argumentText.
    QStringList declarations;
    for (const TFunctionArgument& a : m.arguments) {
        const QString mode = a.mode.toLower();
        declarations << (mode == QLatin1String("output")         ? QStringLiteral("out ")
                         : mode == QLatin1String("input/output") ? QStringLiteral("inout ")
                                                                 : QString())
                            + argumentDeclaration(a);
    }
    // C and internal functions have a default cost of 1, other languages 100. The value is used
    // further down when the model has no cost of its own.
    const bool compiled = m.language == QLatin1String("c") || m.language == QLatin1String("internal");
    TCatalogRow row;
    row.insert(QStringLiteral("procedure_name"), m.name);
    row.insert(QStringLiteral("prokind"), m.kind);
    row.insert(QStringLiteral("language_name"), m.language);
    // Exactly one of body and sql_body receives the text, the other stays empty, just as
    // loadRoutine expects of a catalog row.
    row.insert(QStringLiteral("body"), m.sqlBody ? QString() : bodyAsStored(m) ? m.storedBody : editedBody(m));
    row.insert(QStringLiteral("sql_body"), m.sqlBody ? (bodyAsStored(m) ? m.storedBody : editedBody(m)) : QString());
    // The file belongs to the stored symbol. Once the memo of a C function is edited, its text
    // holds both literals itself, and passing the file as well would state it twice.
    row.insert(QStringLiteral("binary_file"), bodyAsStored(m) ? m.binaryFile : QString());
    row.insert(QStringLiteral("argument_list"), server ? m.argumentList : declarations.join(QStringLiteral(", ")));
    row.insert(QStringLiteral("identity_arguments"), FunctionIdentityOf(m));
    row.insert(QStringLiteral("result_type"),
               server ? m.resultType : (m.setOf ? QStringLiteral("setof ") : QString()) + m.returnType);
    row.insert(QStringLiteral("replace_multiple_call"), volatilityWord(m.volatility));
    row.insert(QStringLiteral("return_null_input"), m.returnNull ? QStringLiteral("t") : QStringLiteral("f"));
    row.insert(QStringLiteral("execute_with_privilege"), m.definer ? QStringLiteral("t") : QStringLiteral("f"));
    row.insert(QStringLiteral("leakproof"), m.leakproof ? QStringLiteral("t") : QStringLiteral("f"));
    row.insert(QStringLiteral("parallel"), m.parallel);
    row.insert(QStringLiteral("cost"), m.cost.isEmpty() ? (compiled ? QStringLiteral("1") : QStringLiteral("100")) : m.cost);
    row.insert(QStringLiteral("rows"), m.rows.isEmpty() ? QStringLiteral("1000") : m.rows);
    row.insert(QStringLiteral("proretset"), m.setOf ? QStringLiteral("t") : QStringLiteral("f"));
    row.insert(QStringLiteral("config"), m.config);
    row.insert(QStringLiteral("description"), m.description);
    // The page's statements end with ";", so that the page runs as it stands.
    TDdlOptions options;
    options.delimiter = QStringLiteral(";");
    return DdlFunctionText(TDdlContext(m.schema, options), row);
}

// Starting text by language, compared in lower case; a language without a template gives an empty
// string.
QString FunctionTemplate(const QString& language)
{
    if (language == QLatin1String("c"))
        return QStringLiteral("'directory/funcs' , 'function_name'");
    if (language == QLatin1String("sql"))
        return QStringLiteral("select");
    if (language == QLatin1String("plpgsql")) {
        QString text;
        // Each line is padded with blanks to 26 characters and ends with a line feed; "when
        // exception_name then" has 24 and gets two. Longer lines would not be cut.
        for (const char* line : {"declare", "  variable_name datatype;", "begin", "  statements;", "exception",
                                 "when exception_name then", "  statements;", "end;"})
            text += QString::fromLatin1(line).leftJustified(26, QLatin1Char(' ')) + QLatin1Char('\n');
        return text;
    }
    return {};
}

// Expects the routine's oid as :oid. Normal and automatic dependencies count, internal ones and
// those of extensions do not. The distinct folds repeated rows, so a view that uses the routine
// several times is listed once.
QString FunctionDependentsSql()
{
    // A view depends through its rewrite rule: the view is what the user knows.
    return QStringLiteral(
        "select distinct case d.classid when 'pg_rewrite'::regclass then 'view'"
        " when 'pg_trigger'::regclass then 'trigger' when 'pg_proc'::regclass then 'function' else 'other' end"
        " as object_type,"
        " case when d.classid = 'pg_rewrite'::regclass"
        " then (select pg_describe_object('pg_class'::regclass, r.ev_class, 0) from pg_rewrite r where r.oid = d.objid)"
        " else pg_describe_object(d.classid, d.objid, d.objsubid) end as object_name"
        " from pg_depend d"
        " where d.refclassid = 'pg_proc'::regclass and d.refobjid = cast(:oid as oid) and d.deptype in ('n', 'a')"
        " order by 1, 2");
}

// Looks the other way: what the routine itself uses. Types are kept if they are domains or have a
// row in pg_class, which drops base types such as integer. A domain has no such row, so its name
// comes from pg_type through the coalesce. The routine's language is added as one more row.
QString FunctionDependOnSql()
{
    return QStringLiteral(
        "select case when ty.typtype = 'd' then 'domain' when c.relkind = 'v' then 'view'"
        " when c.relkind = 'S' then 'sequence' when c.relkind = 'c' then 'composite_type' else 'table' end"
        " as object_type, quote_ident(n.nspname) || '.' || quote_ident(coalesce(c.relname, ty.typname)) as object_name"
        " from pg_depend d"
        " join pg_type ty on ty.oid = d.refobjid"
        " join pg_namespace n on n.oid = ty.typnamespace"
        " left join pg_class c on c.oid = ty.typrelid"
        " where d.classid = 'pg_proc'::regclass and d.objid = cast(:oid as oid)"
        " and d.refclassid = 'pg_type'::regclass and (ty.typtype = 'd' or c.oid is not null)"
        " union all "
        "select 'language', l.lanname from pg_proc p join pg_language l on l.oid = p.prolang"
        " where p.oid = cast(:oid as oid)"
        " order by 1, 2");
}

// Triggers the server makes for itself, such as those behind foreign keys, are left out. The
// backslash makes the underscore literal: without it the pattern would also hide a table called
// pgdata. Rows are sorted by schema, table and trigger.
QString TriggerFunctionUsersSql()
{
    return QStringLiteral(
        "select 'trigger' as object_type, n.nspname as schema_name, t.tgname as trigger_name,"
        " c.relname as table_name"
        " from pg_trigger t"
        " join pg_class c on c.oid = t.tgrelid"
        " join pg_namespace n on n.oid = c.relnamespace"
        " where not t.tgisinternal and t.tgfoid = cast(:oid as oid) and c.relname not like 'pg\\_%'"
        " order by 2, 4, 3");
}

// Relations are listed beside domains because each of them has a row type that an argument can
// use. The rank serves the sorting alone and is not returned: tables 0, views 1, domains 2,
// composite types 3, sequences 4. Partitioned tables count as tables, and names come back
// qualified and quoted, ready for a statement.
QString FunctionSchemaTypesSql()
{
    return QStringLiteral(
        "select object_type, type_name from ("
        "select case c.relkind when 'v' then 'view' when 'S' then 'sequence' when 'c' then 'composite_type'"
        " else 'table' end as object_type,"
        " case c.relkind when 'r' then 0 when 'p' then 0 when 'v' then 1 when 'c' then 3 else 4 end as rank,"
        " quote_ident(n.nspname) || '.' || quote_ident(c.relname) as type_name"
        " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname = :asschema and c.relkind in ('r', 'p', 'v', 'c', 'S')"
        " and c.relname <> 'xx_source_control'"
        " union all "
        "select 'domain', 2, quote_ident(n.nspname) || '.' || quote_ident(t.typname)"
        " from pg_type t join pg_namespace n on n.oid = t.typnamespace"
        " where n.nspname = :asschema and t.typtype = 'd') o"
        " order by rank, type_name");
}
