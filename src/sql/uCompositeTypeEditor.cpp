/*
 * Turns a composite type in the catalog into an editable model, and an edited model back into
 * statements. LoadCompType splits each attribute's printed type into grid fields but keeps the
 * printed text and collation beside them, so that later code can tell a touched row from an
 * untouched one. BuildCompTypeScript matches the edited rows to the loaded ones by attnum and
 * chooses between a create, a chain of alter type statements, and a drop with a new create. The
 * builders send nothing: they return text, and the script builder refuses by throwing
 * TCompileRefusal. The last two functions return catalog queries that expect :asschema and
 * :astype.
 */
#include "uCompositeTypeEditor.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/uDdlQueries.h"
#include "sql/uDdlText.h"
#include "sql/uFuncoes.h"

#include <QHash>
#include <QSet>

namespace {

// The server prints a boolean as "t", and one cast to text as "true"; both count. Anything else,
// an empty value included, is false.
bool isTrue(const QString& value)
{
    return value == QLatin1String("t") || value == QLatin1String("true");
}

// The clause starts with a space so that it can be appended directly to a type text. A pg_catalog
// collation needs no schema, because PostgreSQL searches that schema implicitly; any other is
// qualified. Without a collation name the result is empty.
QString collationClause(const PgResult& r, int row)
{
    const QString name = r.value(row, QStringLiteral("collation_name"));
    if (name.isEmpty())
        return {};
    const QString schema = r.value(row, QStringLiteral("collation_schema"));
    return QStringLiteral(" collate ")
           + (schema == QLatin1String("pg_catalog") ? quoteIdent(name) : quoteQualified(schema, name));
}

// The position of the first c outside a quoted name; -1 when none.
int indexOutsideQuotes(const QString& text, QChar c, int from = 0)
{
    // Flipping the state at each quote also copes with a doubled quote inside a name: the pair
    // closes and reopens at once. The scan starts as unquoted, so from must itself stand outside a
    // quoted name.
    bool quoted = false;
    for (int i = from; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && text.at(i) == c)
            return i;
    }
    return -1;
}

QString attributeLine(const TCompTypeAttribute& a)
{
    return QLatin1Char(' ') + quoteIdent(a.name) + QLatin1Char(' ') + CompTypeAttributeText(a);
}

// The caller picks the line break: "\r" in scripts, "\n" in the DDL text. The attribute lines are
// joined outside arg(), so a percent sign in an attribute's name is not taken for a place marker.
// No line break follows the closing ");", so script callers add their own.
QString createStatement(const QString& name, const QList<TCompTypeAttribute>& attributes, const QString& lineBreak)
{
    QStringList lines;
    for (const TCompTypeAttribute& a : attributes)
        lines << attributeLine(a);
    return QStringLiteral("create type %1 as (").arg(name) + lineBreak + lines.join(QStringLiteral(",") + lineBreak)
           + QStringLiteral(");");
}

// Compares just the four type fields the grid can change. Name, collation and comment are left
// out, so a rename alone does not count as a retype.
bool sameType(const TCompTypeAttribute& a, const TCompTypeAttribute& b)
{
    return a.type.trimmed() == b.type.trimmed() && a.size == b.size && a.precision == b.precision
           && a.dimensions == b.dimensions;
}

// The loaded collation an attribute keeps through its type change: the loaded base type again,
// or a type that may take one. A domain or a type of the user's keeps it too: when it cannot
// take it, the server refuses the statement and nothing of the script is applied.
bool keepsCollation(const TCompTypeAttribute& a, const TCompTypeAttribute& loadedType)
{
    // With a loaded text type and its collation, a change to varchar keeps the clause and a change
    // to integer drops it. Comparing the base types first lets a mere change of size or dimensions
    // keep it, whatever TypeTakesCollation answers.
    return !a.collation.isEmpty()
           && (loadedType.type == a.type.trimmed() || TypeTakesCollation(a.type) != TCollatable::No);
}

// What the script says before a statement that retypes attributes to types that take no
// collation, one line each: the user sees the loss before Commit.
QString collationNotes(const QList<TCompTypeAttribute>& attributes)
{
    QString notes;
    for (const TCompTypeAttribute& a : attributes) {
        // An attribute with no loaded type text was added in the grid, so it has no collation to
        // lose.
        if (a.collation.isEmpty() || a.typeText.isEmpty())
            continue;
        const TCompTypeAttribute loadedType = ParseCompTypeText(a.typeText);
        if (sameType(loadedType, a) || keepsCollation(a, loadedType))
            continue;
        // The collation clause brings its own leading space, hence no space before %2. The closing
        // "\r" ends the SQL comment, so that the statement appended after it starts on a line of
        // its own.
        notes += QStringLiteral("-- The attribute %1 loses its%2: %3 takes no collation.\r")
                     .arg(quoteIdent(a.name), a.collation, a.type.trimmed());
    }
    return notes;
}

// The grid's rows that are attributes. A new row left blank (added and never typed into) is
// none; a row with a part missing is refused by its row number, before anything is sent.
QList<TCompTypeAttribute> typedAttributes(const QList<TCompTypeAttribute>& rows, bool refuse)
{
    QList<TCompTypeAttribute> attributes;
    for (int k = 0; k < rows.size(); ++k) {
        const TCompTypeAttribute& a = rows.at(k);
        const bool noName = a.name.trimmed().isEmpty();
        const QString type = a.type.trimmed();
        const bool noType = type.isEmpty() || type == QLatin1String("<none>");
        // The attnum test matters: a loaded attribute whose name and type were both cleared is not
        // skipped as blank, which would read as a drop, but reaches the refusals below.
        if (noName && noType && a.attnum == 0)
            continue;
        // Row numbers count skipped blank rows too, so they match the grid. With refuse false a
        // half-filled row passes through as it is.
        if (refuse && noName)
            throw TCompileRefusal(QStringLiteral("Enter the name of the column in row %1!").arg(k + 1));
        if (refuse && noType)
            throw TCompileRefusal(QStringLiteral("Enter the type of the column in row %1!").arg(k + 1));
        attributes << a;
    }
    return attributes;
}

} // namespace

// Reduces the type to a bare lower-case base and looks it up in two lists; a base in neither is
// Unknown. For example "pg_catalog.varchar[][]" loses both bracket pairs, then the 11 characters
// of the prefix, and "varchar" gives Yes. A size must be split off beforehand: "varchar(20)"
// matches no entry and would be Unknown. A quoted name keeps its quotes and is Unknown too.
TCollatable TypeTakesCollation(const QString& type)
{
    static const QSet<QString> collatable = {
        QStringLiteral("text"),      QStringLiteral("varchar"), QStringLiteral("character varying"),
        QStringLiteral("char"),      QStringLiteral("character"), QStringLiteral("bpchar"),
        QStringLiteral("name"),      QStringLiteral("citext"),
    };
    static const QSet<QString> plain = {
        QStringLiteral("bigint"),  QStringLiteral("bigserial"), QStringLiteral("bit"), QStringLiteral("bit varying"),
        QStringLiteral("varbit"), QStringLiteral("boolean"), QStringLiteral("bool"), QStringLiteral("box"),
        QStringLiteral("bytea"), QStringLiteral("cidr"), QStringLiteral("circle"), QStringLiteral("date"),
        QStringLiteral("double precision"), QStringLiteral("float8"), QStringLiteral("float4"), QStringLiteral("real"),
        QStringLiteral("inet"), QStringLiteral("integer"), QStringLiteral("int"), QStringLiteral("int2"),
        QStringLiteral("int4"), QStringLiteral("int8"), QStringLiteral("smallint"), QStringLiteral("serial"),
        QStringLiteral("smallserial"), QStringLiteral("interval"), QStringLiteral("line"), QStringLiteral("lseg"),
        QStringLiteral("macaddr"), QStringLiteral("macaddr8"), QStringLiteral("money"), QStringLiteral("numeric"),
        QStringLiteral("decimal"), QStringLiteral("path"), QStringLiteral("point"), QStringLiteral("polygon"),
        QStringLiteral("time"), QStringLiteral("timetz"), QStringLiteral("timestamp"), QStringLiteral("timestamptz"),
        QStringLiteral("time without time zone"), QStringLiteral("time with time zone"),
        QStringLiteral("timestamp without time zone"), QStringLiteral("timestamp with time zone"),
        QStringLiteral("json"), QStringLiteral("jsonb"), QStringLiteral("uuid"), QStringLiteral("xml"),
        QStringLiteral("oid"), QStringLiteral("tsvector"), QStringLiteral("tsquery"),
    };
    QString base = type.trimmed();
    while (base.endsWith(QLatin1String("[]")))
        base = base.chopped(2).trimmed();
    // A qualified built-in is the built-in itself.
    if (base.startsWith(QLatin1String("pg_catalog.")))
        base = base.mid(11);
    base = base.toLower();
    if (collatable.contains(base))
        return TCollatable::Yes;
    if (plain.contains(base))
        return TCollatable::No;
    return TCollatable::Unknown;
}

// Peels the text from the outside in: array brackets first, then the modifier. "numeric(10,2)[]"
// gives one dimension, size 10, precision 2 and type "numeric". A modifier in the middle is cut
// out as well: "timestamp(3) without time zone" gives size 3 and "timestamp without time zone".
TCompTypeAttribute ParseCompTypeText(const QString& typeText)
{
    TCompTypeAttribute a;
    QString text = typeText.trimmed();
    while (text.endsWith(QLatin1String("[]"))) {
        text.chop(2);
        text = text.trimmed();
        ++a.dimensions;
    }
    // Brackets inside a quoted type name belong to the name, so the search skips them.
    const int open = indexOutsideQuotes(text, QLatin1Char('('));
    const int close = open < 0 ? -1 : indexOutsideQuotes(text, QLatin1Char(')'), open);
    if (open > 0 && close > open) {
        const QStringList parts = text.mid(open + 1, close - open - 1).split(QLatin1Char(','));
        // A missing part, or one that is not a number, reads as 0, which stands for none. An
        // untouched row loses nothing by that, since its full text is kept in typeText.
        a.size = parts.value(0).trimmed().toInt();
        a.precision = parts.value(1).trimmed().toInt();
        text = (text.left(open) + text.mid(close + 1)).simplified();
    }
    a.type = text;
    return a;
}

// Parses the loaded text again and compares it with the row's fields. If they agree, the server's
// own text is returned verbatim, including any modifier the fields cannot hold. Otherwise the text
// is built anew: "numeric" with size 12, precision 4 and one dimension gives "numeric(12,4)[]".
QString CompTypeAttributeText(const TCompTypeAttribute& attribute)
{
    TCompTypeAttribute loaded;
    if (!attribute.typeText.isEmpty()) {
        loaded = ParseCompTypeText(attribute.typeText);
        if (sameType(loaded, attribute))
            return attribute.typeText + attribute.collation;
    }
    QString text = attribute.type.trimmed();
    if (attribute.size > 0) {
        text += QLatin1Char('(') + QString::number(attribute.size);
        if (attribute.precision > 0)
            text += QLatin1Char(',') + QString::number(attribute.precision);
        text += QLatin1Char(')');
    }
    text += GetArraySuffix(attribute.dimensions);
    // For a row added in the grid loaded is still a default attribute, so the test on typeText has
    // to come before the comparison with it.
    if (!attribute.typeText.isEmpty() && keepsCollation(attribute, loaded))
        text += attribute.collation;
    return text;
}

TCompTypeModel LoadCompType(PgConnection& connection, const QString& schema, const QString& name)
{
    const PgResult type = connection.query(BuildCompTypeSql(schema), {{QStringLiteral("asCompType"), name}});
    if (type.rowCount() == 0)
        throw TObjectNotFound();
    TCompTypeModel m;
    m.schema = schema;
    // The name comes from the row the server returned, and the queries that follow look the type
    // up by it.
    m.name = type.value(0, QStringLiteral("comp_type"));
    m.description = type.value(0, QStringLiteral("description"));

    const PgResult attrs = connection.query(BuildCompTypeAttrsSql(schema, m.name));
    // Two views of one result: row k of rows belongs to row k of attrs. DdlTypeText needs the
    // catalog row, the other fields are read by column name.
    const QList<TCatalogRow> rows = CatalogRows(attrs);
    const TDdlContext ctx(schema);
    for (int k = 0; k < attrs.rowCount(); ++k) {
        const QString text = DdlTypeText(ctx, rows.at(k), attrs.value(k, QStringLiteral("qtde_array")).toInt());
        // Parsing returns a fresh attribute with just the type fields set, so the name, number,
        // loaded text, collation and comment must be filled in after it.
        TCompTypeAttribute a = ParseCompTypeText(text);
        a.name = attrs.value(k, QStringLiteral("attribute_name"));
        a.attnum = attrs.value(k, QStringLiteral("ordinal_position")).toInt();
        a.typeText = text;
        a.collation = collationClause(attrs, k);
        a.comment = attrs.value(k, QStringLiteral("attribute_comment"));
        m.attributes << a;
    }

    const PgParams params = {{QStringLiteral("asschema"), schema}, {QStringLiteral("astype"), m.name}};
    // The tail shared by the queries below. The relkind 'c' test keeps to standalone composite
    // types, because tables and views have a row type in pg_type too.
    const QString typeOf = QStringLiteral(
        " from pg_type t join pg_class c on c.oid = t.typrelid join pg_namespace n on n.oid = c.relnamespace"
        " where c.relkind = 'c' and n.nspname = :asschema and c.relname = :astype");
    const PgResult owner = connection.query(
        QStringLiteral("select pg_get_userbyid(t.typowner) as owner, t.typacl is not null as custom_acl") + typeOf, params);
    if (owner.rowCount() > 0) {
        m.owner = owner.value(0, QStringLiteral("owner"));
        m.customAcl = isTrue(owner.value(0, QStringLiteral("custom_acl")));
    }
    // aclexplode gives one row per granted privilege, and none for a null typacl. Public has
    // grantee 0, which matches no role, so the left join yields null and coalesce turns it into
    // the empty grantee. The owner's own entry is left out.
    const PgResult grants = connection.query(
        QStringLiteral("select coalesce(r.rolname::text, '') as grantee, a.is_grantable"
                       " from (select t.typowner, (aclexplode(t.typacl)).*") + typeOf
            + QStringLiteral(") a left join pg_roles r on r.oid = a.grantee"
                             " where a.grantee <> a.typowner and a.privilege_type = 'USAGE' order by 1"),
        params);
    for (int k = 0; k < grants.rowCount(); ++k)
        m.grants << TCompTypeGrant{grants.value(k, QStringLiteral("grantee")),
                                   isTrue(grants.value(k, QStringLiteral("is_grantable")))};
    // Looks for users of the type and of its array type (typarray), since a column declared as an
    // array of the type depends on the latter. Deptype 'n' leaves out internal dependencies, such
    // as that of the array type itself. For a user that is not a relation the join gives null,
    // which coalesce turns into not stored.
    const PgResult users = connection.query(
        QStringLiteral("select distinct pg_describe_object(d.classid, d.objid, d.objsubid) as object_name,"
                       " coalesce(u.relkind in ('r', 'p', 'm', 'f'), false) as stored"
                       " from pg_depend d"
                       " left join pg_class u on d.classid = 'pg_class'::regclass and u.oid = d.objid"
                       " where d.refclassid = 'pg_type'::regclass and d.deptype = 'n'"
                       " and d.refobjid in (select t.oid") + typeOf
            + QStringLiteral(" union all select t.typarray") + typeOf + QStringLiteral(") order by 1"),
        params);
    for (int k = 0; k < users.rowCount(); ++k) {
        m.dependents << users.value(k, QStringLiteral("object_name"));
        if (isTrue(users.value(k, QStringLiteral("stored"))))
            m.storedIn << users.value(k, QStringLiteral("object_name"));
    }
    return m;
}

// The names are qualified here, so an item chosen from the list can go into a statement as the
// type. A schema without domains gives an empty list.
QStringList LoadSchemaDomainItems(PgConnection& connection, const QString& schema)
{
    const PgResult r = connection.query(
        QStringLiteral("select t.typname from pg_type t join pg_namespace n on n.oid = t.typnamespace"
                       " where t.typtype = 'd' and n.nspname = :asschema order by t.typname"),
        {{QStringLiteral("asschema"), schema}});
    QStringList items;
    for (int k = 0; k < r.rowCount(); ++k)
        items << quoteQualified(schema, r.value(k, 0));
    return items;
}

// Mode 0 writes a create script and ignores the loaded model. Any other mode first finds out
// whether alter type can reach the edited shape, then writes either the re-creation or the
// alterations. The entries are in the order they must run; an unchanged type gives an empty list.
QStringList BuildCompTypeScript(const TCompTypeModel& typed, const TCompTypeModel& loaded, int mode)
{
    TCompTypeModel edited = typed;
    // Checked on a copy, so the caller's model keeps its blank rows, and an incomplete row throws
    // before any statement is built.
    edited.attributes = typedAttributes(typed.attributes, true);
    if (edited.attributes.isEmpty())
        throw TCompileRefusal(QStringLiteral("The composite type needs at least one column!"));
    // The typed name counts only for a new type; an existing one is addressed by its loaded name.
    const QString name = quoteQualified(edited.schema, mode == 0 ? edited.name.trimmed() : loaded.name);
    const QString comment = QStringLiteral("comment on type %1 \r  is %2;\r").arg(name, quoteLiteral(edited.description.trimmed()));
    if (mode == 0) {
        QStringList list{createStatement(name, edited.attributes, QStringLiteral("\r")) + QStringLiteral("\r")};
        if (!edited.description.trimmed().isEmpty())
            list << comment;
        return list;
    }

    // Keyed by attribute number rather than name, which is what lets a rename be told from a drop
    // and an add.
    QHash<int, TCompTypeAttribute> before;
    for (const TCompTypeAttribute& a : loaded.attributes)
        before.insert(a.attnum, a);
    // ALTER TYPE adds at the end only and keeps the order of what stays.
    bool inOrder = true;
    // With 1, 2, 3 loaded, the grid 1, 3 is in order, as 2 is simply dropped. The grid 2, 1 is
    // not, since 1 is below the last number seen; nor is 1, new, 2, where a loaded attribute
    // follows an added one.
    bool added = false;
    bool retyped = false;
    int last = 0;
    for (const TCompTypeAttribute& a : edited.attributes) {
        if (a.attnum == 0 || !before.contains(a.attnum)) {
            added = true;
            continue;
        }
        if (added || a.attnum < last)
            inOrder = false;
        last = a.attnum;
        if (!sameType(a, before.value(a.attnum)))
            retyped = true;
    }

    // PostgreSQL refuses to alter an attribute's type while a table column stores the composite
    // type, so that case takes this branch too. LoadCompType puts each storedIn entry among the
    // dependents as well, so with its model such a retype ends in the refusal, and only a changed
    // order goes on to the re-creation.
    if (!inOrder || (retyped && !loaded.storedIn.isEmpty())) {
        if (!loaded.dependents.isEmpty())
            throw TCompileRefusal(QStringLiteral("The type %1 is used by %2!").arg(loaded.name, loaded.dependents.join(QStringLiteral(", "))));
        // Nothing uses it: made again whole, with its owner, privileges and comments.
        QStringList list{QStringLiteral("drop type %1;\r").arg(name),
                         collationNotes(edited.attributes) + createStatement(name, edited.attributes, QStringLiteral("\r"))
                             + QStringLiteral("\r")};
        if (!loaded.owner.isEmpty())
            list << QStringLiteral("alter type %1 owner to %2;\r").arg(name, quoteIdent(loaded.owner));
        if (!edited.description.trimmed().isEmpty())
            list << comment;
        // The drop took the column comments with it, so they are all written again, under the
        // edited names.
        for (const TCompTypeAttribute& a : edited.attributes)
            if (!a.comment.trimmed().isEmpty())
                list << QStringLiteral("comment on column %1.%2 \r  is %3;\r")
                            .arg(name, quoteIdent(a.name), quoteLiteral(a.comment));
        // A new type grants usage to public by default. That is revoked first, and the loaded
        // grants then restore what was there; public returns only if it was among them. With
        // default privileges nothing needs writing.
        if (loaded.customAcl) {
            list << QStringLiteral("revoke all on type %1 from public;\r").arg(name);
            for (const TCompTypeGrant& g : loaded.grants)
                list << QStringLiteral("grant usage on type %1 to %2%3;\r")
                            .arg(name, g.grantee.isEmpty() ? QStringLiteral("public") : quoteIdent(g.grantee),
                                 g.grantable ? QStringLiteral(" with grant option") : QString());
        }
        return list;
    }

    // The steps run as drop, rename, retype, add, because each may need names the earlier ones
    // freed or set. With a and b loaded, dropping a and renaming b to a works only if the drop
    // comes first.
    QStringList list;
    QSet<int> kept;
    for (const TCompTypeAttribute& a : edited.attributes)
        if (a.attnum > 0)
            kept.insert(a.attnum);
    for (const TCompTypeAttribute& a : loaded.attributes)
        if (!kept.contains(a.attnum))
            list << QStringLiteral("alter type %1 drop attribute %2;\r").arg(name, quoteIdent(a.name));
    for (const TCompTypeAttribute& a : edited.attributes) {
        if (a.attnum == 0 || !before.contains(a.attnum))
            continue;
        // On a hash, operator[] would insert an empty attribute for an unknown number; the
        // contains test above rules that out.
        const TCompTypeAttribute& old = before[a.attnum];
        if (a.name != old.name)
            list << QStringLiteral("alter type %1 rename attribute %2 to %3;\r")
                        .arg(name, quoteIdent(old.name), quoteIdent(a.name));
    }
    for (const TCompTypeAttribute& a : edited.attributes) {
        if (a.attnum == 0 || !before.contains(a.attnum) || sameType(a, before.value(a.attnum)))
            continue;
        // The attribute is addressed by its new name, as the renames have already run. The note
        // and its statement form one entry, so they stay together.
        list << collationNotes({a})
                    + QStringLiteral("alter type %1 alter attribute %2 type %3;\r")
                          .arg(name, quoteIdent(a.name), CompTypeAttributeText(a));
    }
    for (const TCompTypeAttribute& a : edited.attributes)
        if (a.attnum == 0 || !before.contains(a.attnum))
            list << QStringLiteral("alter type %1 add attribute %2 %3;\r")
                        .arg(name, quoteIdent(a.name), CompTypeAttributeText(a));
    // An emptied description is sent as an empty literal, which in PostgreSQL removes the comment.
    if (edited.description.trimmed() != loaded.description.trimmed())
        list << comment;
    return list;
}

// Unlike the script builder it does not refuse: half-filled rows are written as they stand and an
// empty grid gives an empty attribute list, so the text can be shown while the user is still
// typing.
QString BuildCompTypeDDL(const TCompTypeModel& typed)
{
    TCompTypeModel model = typed;
    model.attributes = typedAttributes(typed.attributes, false);
    const QString name = quoteQualified(model.schema, model.name);
    QString text = createStatement(name, model.attributes, QStringLiteral("\n"));
    text += CommentsBlock(QStringLiteral("type ") + name, model.description.trimmed());
    for (const TCompTypeAttribute& a : model.attributes)
        if (!a.comment.trimmed().isEmpty())
            text += QStringLiteral("\ncomment on column %1.%2\n  is %3;")
                        .arg(name, quoteIdent(a.name), quoteLiteral(a.comment));
    return text;
}

// Finds the columns whose type is the composite type or its array type. It covers columns only, so
// a function that takes the type is absent here although LoadCompType counts it among the
// dependents. Objects of the same schema are shown by bare name, others qualified.
QString CompTypeDependSql()
{
    return QStringLiteral(
        "select case when c.relkind = 'v' then 'Views' when c.relkind = 'c' then 'Composite Types' else 'Tables' end as tipo,"
        " case when n.nspname = :asschema then c.relname::text"
        " else quote_ident(n.nspname) || '.' || quote_ident(c.relname) end as object_name,"
        " a.attname::text as column_name"
        " from pg_attribute a"
        " join pg_class c on c.oid = a.attrelid"
        " join pg_namespace n on n.oid = c.relnamespace"
        " where a.attnum > 0 and not a.attisdropped and c.relkind in ('r', 'p', 'f', 'm', 'v', 'c')"
        " and a.atttypid in (select t.oid from pg_type t join pg_class tc on tc.oid = t.typrelid"
        " join pg_namespace tn on tn.oid = tc.relnamespace"
        " where tc.relkind = 'c' and tn.nspname = :asschema and tc.relname = :astype"
        " union all select t.typarray from pg_type t join pg_class tc on tc.oid = t.typrelid"
        " join pg_namespace tn on tn.oid = tc.relnamespace"
        " where tc.relkind = 'c' and tn.nspname = :asschema and tc.relname = :astype)"
        " order by 1, 2, 3");
}

// An array attribute is traced to its element type, so one declared as an array of a domain lists
// the domain. The typtype filter drops base types such as integer, and distinct merges attributes
// that share a type.
QString CompTypeDependOnSql()
{
    return QStringLiteral(
        "select distinct case when u.typtype = 'd' then 'Domains' else 'Composite Types' end as tipo,"
        " case when un.nspname = :asschema then u.typname::text"
        " else quote_ident(un.nspname) || '.' || quote_ident(u.typname) end as object_name"
        " from pg_class c"
        " join pg_namespace n on n.oid = c.relnamespace"
        " join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped"
        " join pg_type at on at.oid = a.atttypid"
        " join pg_type u on u.oid = case when at.typcategory = 'A' and at.typelem <> 0 then at.typelem else at.oid end"
        " join pg_namespace un on un.oid = u.typnamespace"
        " where c.relkind = 'c' and n.nspname = :asschema and c.relname = :astype and u.typtype in ('d', 'c')"
        " order by 1, 2");
}
