// Type names, argument lists and field-type names of the shared helpers.
#include "uFuncoes.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

#include <QHash>
#include <stdexcept>

namespace {

// Both directions of the name conversion fall back on this list: a name found here comes back
// lowercased, a name not found keeps its own case. Entries must be in lower case, because both
// callers look up a lowercased name.
const QStringList& sameNameTypes()
{
    static const QStringList names = {
        QStringLiteral("bit"),     QStringLiteral("bit varying"), QStringLiteral("box"),
        QStringLiteral("bytea"),   QStringLiteral("cidr"),        QStringLiteral("circle"),
        QStringLiteral("date"),    QStringLiteral("double precision"), QStringLiteral("inet"),
        QStringLiteral("interval"), QStringLiteral("line"),       QStringLiteral("lseg"),
        QStringLiteral("macaddr"), QStringLiteral("name"),        QStringLiteral("numeric"),
        QStringLiteral("oid"),     QStringLiteral("path"),        QStringLiteral("polygon"),
        QStringLiteral("real"),    QStringLiteral("smallint"),    QStringLiteral("text"),
    };
    return names;
}

// Pieces of an array text cut at the given separators; every cut adds the piece before it, so
// two separators in a row give an empty piece. An element in double quotes is read as such (it
// may hold separators and backslash-escaped characters); an empty quoted element stays "".
QStringList cutAt(const QString& text, const QString& separators)
{
    QStringList out;
    QString piece;
    bool quoted = false;
    // Traced on a,"b,c","" with a comma as separator: the first cut gives a, the comma inside the
    // quotes is taken as text and gives b,c, and the last element gives the two quote characters.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The backslash is dropped and the character after it is taken as it is, so an escaped
            // quote does not end the element. A backslash at the very end of the text has nothing
            // to escape and is kept.
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                piece.append(text.at(++i));
            } else if (c == QLatin1Char('"')) {
                quoted = false;
                // The two quote characters stand for an element that is present but empty, which a
                // bare empty piece could not be told from. argumentName looks for exactly this
                // marker.
                if (piece.isEmpty())
                    piece = QStringLiteral("\"\"");
            } else {
                piece.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (separators.contains(c)) {
            out.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    // The last piece has no separator after it, so it is added here. Empty text must give an empty
    // list, not a list with one empty piece, or a routine without arguments would seem to have
    // one.
    if (!text.isEmpty())
        out.append(piece);
    return out;
}

// The array braces the server puts around oid[], char[] and name[] values, and the bounds it
// writes before them when an array does not start at 1 ("[0:1]={23,25}").
QString withoutBraces(const QString& text)
{
    QString t = text.trimmed();
    // For "[0:1]={23,25}" the match is at position 4; adding 2 skips the bracket and the equals
    // sign, which leaves "{23,25}" for the next step. The bounds must go first, since the brace
    // test looks at the first character.
    if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1String("]={")))
        t = t.mid(t.indexOf(QLatin1String("]={")) + 2);
    // Text without a pair of braces passes unchanged, as the blank-separated form "23 25" does.
    // "{}" becomes empty text, and so an empty list in cutAt.
    if (t.startsWith(QLatin1Char('{')) && t.endsWith(QLatin1Char('}')))
        t = t.mid(1, t.size() - 2);
    return t;
}

// Throws std::invalid_argument on text that is not an unsigned 32-bit decimal number, blank text
// included. The list builders therefore skip blank pieces before they call it.
quint32 parseOid(const QString& entry)
{
    bool ok = false;
    const quint32 oid = entry.trimmed().toUInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("\"%1\" is not a valid type oid").arg(entry).toStdString());
    return oid;
}

// A missing entry, a blank one and the two-quote marker of cutAt all give an empty string, so
// callers have one test for an unnamed argument. A names list shorter than the type list is
// allowed.
QString argumentName(const QStringList& names, int i)
{
    if (i >= names.size())
        return QString();
    const QString name = names.at(i).trimmed();
    if (name == QLatin1String("\"\""))
        return QString();
    return name;
}

// The argument position of each oid entry: its own index, except when the oids are the input
// arguments only (proargtypes) while the modes cover every argument. Then the k-th oid belongs
// to the k-th argument that takes input, so an output argument never lends its mode or name to
// an input one (which would make the list name another overload).
QList<int> argumentPositions(const QStringList& typeOids, const QStringList& modes)
{
    // Starting from the plain index gives blank oid pieces a position too, so the result has as
    // many entries as typeOids and can be read with the same index.
    QList<int> positions;
    for (int i = 0; i < typeOids.size(); ++i)
        positions.append(i);
    QList<int> inputs;
    for (int j = 0; j < modes.size(); ++j)
        if (modes.at(j) == QLatin1String("in") || modes.at(j) == QLatin1String("inout")
            || modes.at(j) == QLatin1String("variadic"))
            inputs.append(j);
    // Blank pieces are not arguments. They must not count in the size comparison below, nor use up
    // an input position.
    QList<int> entries;
    for (int i = 0; i < typeOids.size(); ++i)
        if (!typeOids.at(i).trimmed().isEmpty())
            entries.append(i);
    // Oids 23 and 25 with the modes in, out, in: two entries, three modes, inputs at 0 and 2, so
    // 25 gets position 2 and skips the output argument. With no modes, or when the counts do not
    // fit, the plain index stays.
    if (entries.size() < modes.size() && entries.size() == inputs.size())
        for (int k = 0; k < entries.size(); ++k)
            positions[entries.at(k)] = inputs.at(k);
    return positions;
}

} // namespace

// Compares a trimmed, lowercased copy, and the first match wins. The default expression matters
// only for integer and bigint, where a sequence default turns the name into serial or bigserial;
// callers that have no column pass an empty string. An unknown name comes back trimmed in its own
// case, because a user-defined type may depend on it.
QString GetDisplayTypeName(const QString& defaultExpression, const QString& catalogTypeName)
{
    const QString t = catalogTypeName.trimmed().toLower();
    // A default such as nextval('s'::regclass) starts with these seven characters; the comparison
    // is case-sensitive.
    const bool nextval = defaultExpression.left(7) == QLatin1String("nextval");
    // The underscore spelling names an array, yet the result is the element's name without
    // brackets. Whoever needs the dimensions adds them with GetArraySuffix.
    if (t == QLatin1String("int4") || t == QLatin1String("_int4"))
        return QStringLiteral("integer");
    if (t == QLatin1String("int8"))
        return QStringLiteral("bigint");
    if (t == QLatin1String("bpchar") || t == QLatin1String("_bpchar") || t == QLatin1String("character"))
        return QStringLiteral("char");
    if (t == QLatin1String("bool") || t == QLatin1String("boolean"))
        return QStringLiteral("boolean");
    if (t == QLatin1String("time without time zone"))
        return QStringLiteral("time");
    if (t == QLatin1String("timestamp without time zone"))
        return QStringLiteral("timestamp");
    if (t == QLatin1String("timestamp with time zone"))
        return QStringLiteral("timestamptz");
    if (t == QLatin1String("time with time zone"))
        return QStringLiteral("timetz");
    if (t == QLatin1String("character varying"))
        return QStringLiteral("varchar");
    if (t == QLatin1String("bigint"))
        return nextval ? QStringLiteral("bigserial") : QStringLiteral("bigint");
    if (t == QLatin1String("integer"))
        return nextval ? QStringLiteral("serial") : QStringLiteral("integer");
    if (sameNameTypes().contains(t))
        return t;
    return catalogTypeName.trimmed();
}

// Goes from the short spelling back to the long one for the time types, varchar and char. It is no
// exact inverse of GetDisplayTypeName: bpchar is shown as char and comes back as character, while
// serial and bigserial pass through as written.
QString GetCatalogTypeName(const QString& displayTypeName)
{
    const QString t = displayTypeName.trimmed().toLower();
    if (t == QLatin1String("time"))
        return QStringLiteral("time without time zone");
    if (t == QLatin1String("timestamp"))
        return QStringLiteral("timestamp without time zone");
    if (t == QLatin1String("timestamptz"))
        return QStringLiteral("timestamp with time zone");
    if (t == QLatin1String("timetz"))
        return QStringLiteral("time with time zone");
    if (t == QLatin1String("varchar"))
        return QStringLiteral("character varying");
    if (t == QLatin1String("char"))
        return QStringLiteral("character");
    if (t == QLatin1String("bigint") || t == QLatin1String("boolean") || t == QLatin1String("integer")
        || sameNameTypes().contains(t))
        return t;
    return displayTypeName.trimmed();
}

// Ignores case but does not trim, so a blank around the name makes the answer false. The date and
// time types are listed by their long spelling: "timestamp without time zone" gives true,
// "timestamp" gives false.
bool IsTypeWithLength(const QString& typeName)
{
    static const QStringList withLength = {
        QStringLiteral("bpchar"), QStringLiteral("_bpchar"), QStringLiteral("bit"), QStringLiteral("bit varying"),
        QStringLiteral("char"), QStringLiteral("varchar"), QStringLiteral("character"),
        QStringLiteral("character varying"), QStringLiteral("interval"), QStringLiteral("numeric"),
        QStringLiteral("time without time zone"), QStringLiteral("timestamp without time zone"),
        QStringLiteral("timestamp with time zone"), QStringLiteral("time with time zone"),
    };
    return withLength.contains(typeName.toLower());
}

bool IsTypeWithScale(const QString& typeName)
{
    return typeName.toLower() == QLatin1String("numeric");
}

QString GetTypeNameByIndex(int index)
{
    static const QStringList names = {
        QStringLiteral("<none>"), QStringLiteral("bigint"), QStringLiteral("bigserial"), QStringLiteral("bit"),
        QStringLiteral("bit varying"), QStringLiteral("boolean"), QStringLiteral("box"), QStringLiteral("bytea"),
        QStringLiteral("char"), QStringLiteral("cidr"), QStringLiteral("circle"), QStringLiteral("date"),
        QStringLiteral("double precision"), QStringLiteral("inet"), QStringLiteral("integer"),
        QStringLiteral("interval"), QStringLiteral("line"), QStringLiteral("lseg"), QStringLiteral("macaddr"),
        QStringLiteral("money"), QStringLiteral("name"), QStringLiteral("numeric"), QStringLiteral("path"),
        QStringLiteral("point"), QStringLiteral("polygon"), QStringLiteral("real"), QStringLiteral("serial"),
        QStringLiteral("smallint"), QStringLiteral("text"), QStringLiteral("time"), QStringLiteral("timestamp"),
        QStringLiteral("timestamptz"), QStringLiteral("timetz"), QStringLiteral("varchar"),
    };
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

// Two dimensions give "[][]"; zero or fewer give an empty string, through the guard in
// RepeatString.
QString GetArraySuffix(int dimensions)
{
    return RepeatString(QStringLiteral("[]"), dimensions);
}

QString RepeatString(const QString& text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

// Each bracket becomes a blank and is not removed, so the length stays the same: "integer[]" turns
// into "integer" with two blanks behind it. A caller that compares the result must trim it.
QString StripArrayBrackets(const QString& typeText)
{
    QString out = typeText;
    out.replace(QLatin1Char('['), QLatin1Char(' '));
    out.replace(QLatin1Char(']'), QLatin1Char(' '));
    return out;
}

// Characters other than the five letters are skipped, so the array text "{i,o,t}" and the bare
// "iot" both give in, out, table. Empty input gives an empty list, which BuildArgumentList treats
// as plain input arguments.
QStringList GetArgModeList(const QString& modeLetters)
{
    QStringList out;
    for (const QChar c : modeLetters) {
        switch (c.unicode()) {
        case 'i': out.append(QStringLiteral("in")); break;
        case 'o': out.append(QStringLiteral("out")); break;
        case 'b': out.append(QStringLiteral("inout")); break;
        case 'v': out.append(QStringLiteral("variadic")); break;
        case 't': out.append(QStringLiteral("table")); break;
        default: break;
        }
    }
    return out;
}

// Cutting at blanks and commas alike lets one function read both forms of an oid list: "23 25" and
// "{23,25}" each give 23 and 25. A comma followed by a blank would add an empty piece, which the
// builders skip.
QStringList GetArgTypeList(const QString& typeOids)
{
    return cutAt(withoutBraces(typeOids), QStringLiteral(" ,"));
}

QStringList GetArgNameList(const QString& names)
{
    // An unnamed argument ("") stays recognisable as such for the list builders.
    return cutAt(withoutBraces(names), QStringLiteral(","));
}

// Catalog types are written without a schema, under their display name; the empty default
// expression keeps serial out of the result. Other types are qualified and quoted, so the text can
// go into a statement as it is. The type integer of pg_catalog with isArray set gives "integer[]".
QString TypeNameToWrite(const QString& typeSchema, const QString& typeName, bool isArray)
{
    QString name = typeSchema == QLatin1String("pg_catalog") ? GetDisplayTypeName(QString(), typeName)
                                                             : quoteQualified(typeSchema, typeName);
    if (isArray)
        name += GetArraySuffix(1);
    return name;
}

// The returned function keeps a plain pointer to the connection, which must outlive it. Copies of
// the function share one cache, and entries are not refreshed: a type renamed meanwhile keeps its
// old name until a new lookup is made.
TypeNameLookup MakeTypeNameLookup(PgConnection& connection)
{
    auto cache = std::make_shared<QHash<quint32, QString>>();
    PgConnection* c = &connection;
    return [c, cache](quint32 oid) -> QString {
        auto it = cache->constFind(oid);
        if (it != cache->constEnd())
            return *it;
        // An array type is the typarray of its element; the element is named, then "[]" added.
        // Catalog types take the server's SQL spelling (format_type quotes "char" and "any");
        // every other type is qualified with its own schema.
        // The element is found through the array's typelem (indexed), and confirmed by its
        // typarray: on a schema of thousands of tables a search by typarray reads all of pg_type.
        const PgResult r = c->query(QStringLiteral(
            "select n.nspname as schema_name, "
            "case when n.nspname = 'pg_catalog' then format_type(b.oid, null) else b.typname::text end as type_name, "
            "(b.oid <> t.oid) as is_array "
            "from pg_type t "
            "left join pg_type e on e.oid = t.typelem and e.typarray = t.oid "
            "join pg_type b on b.oid = coalesce(e.oid, t.oid) "
            "join pg_namespace n on n.oid = b.typnamespace "
            "where t.oid = :aloid::oid"),
            {{QStringLiteral("aloid"), QString::number(oid)}});
        // An oid without a row leaves the name empty, and that answer is cached as well, so the
        // server is not asked again.
        QString name;
        if (r.rowCount() > 0)
            name = TypeNameToWrite(r.value(0, QStringLiteral("schema_name")), r.value(0, QStringLiteral("type_name")),
                                   r.value(0, QStringLiteral("is_array")) == QLatin1String("t"));
        cache->insert(oid, name);
        return name;
    };
}

// Writes the list with its parentheses, input arguments without a mode word since that is the
// default. With the modes in and out and no names, the types integer and text give "( integer,out
// text)": the blank before the type stays when the name is missing. A malformed oid ends the call
// with the exception of parseOid.
QString BuildArgumentList(const QString& /*schema*/, const QStringList& typeOids, const QStringList& modes,
                          const QStringList& names, const TypeNameLookup& lookup)
{
    // The schema is not needed any more: the lookup qualifies every type outside the catalog,
    // whatever schema it lives in. Empty oid pieces are left out, separators included.
    const QList<int> positions = argumentPositions(typeOids, modes);
    QStringList pieces;
    for (int i = 0; i < typeOids.size(); ++i) {
        if (typeOids.at(i).trimmed().isEmpty())
            continue;
        const QString type = lookup(parseOid(typeOids.at(i)));
        // Types are read at i, modes and names at the mapped position. Using i for all three would
        // give an input argument the name of an output argument when the oids cover inputs only.
        const int at = positions.at(i);
        QString mode = at < modes.size() ? modes.at(at) : QString();
        if (mode == QLatin1String("in"))
            mode.clear();
        const QString raw = argumentName(names, at);
        const QString name = raw.isEmpty() ? QString() : quoteIdent(raw);
        if (!mode.isEmpty())
            pieces.append(mode + QLatin1Char(' ') + name + QLatin1Char(' ') + type);
        else
            pieces.append(name + QLatin1Char(' ') + type);
    }
    const QString out = QLatin1Char('(') + pieces.join(QLatin1Char(',')) + QLatin1Char(')');
    return out;
}

// Makes a new lookup on each call, so its cache lasts for this one list. To write several lists,
// pass one lookup to the other overload and save repeated queries.
QString BuildArgumentList(const QString& schema, const QStringList& typeOids, const QStringList& modes,
                          const QStringList& names, PgConnection& connection)
{
    return BuildArgumentList(schema, typeOids, modes, names, MakeTypeNameLookup(connection));
}

// Names are matched by plain index, with no modes to map them, so typeOids and names must cover
// the same arguments. The result looks like "a: integer", "b: text", quotes included; an unnamed
// argument leaves nothing before the colon.
QString BuildParamHint(const QString& /*schema*/, const QStringList& typeOids, const QStringList& names,
                       const TypeNameLookup& lookup)
{
    QStringList pieces;
    for (int i = 0; i < typeOids.size(); ++i) {
        if (typeOids.at(i).trimmed().isEmpty())
            continue;
        const QString type = lookup(parseOid(typeOids.at(i)));
        // Passing both values to one arg call fills them in together, so a percent sign and digit
        // inside a name is not taken for a placeholder.
        pieces.append(QStringLiteral("\"%1: %2\"").arg(argumentName(names, i), type));
    }
    return pieces.join(QStringLiteral(", "));
}

QString BuildParamHint(const QString& schema, const QStringList& typeOids, const QStringList& names,
                       PgConnection& connection)
{
    return BuildParamHint(schema, typeOids, names, MakeTypeNameLookup(connection));
}

// Case-sensitive; an unknown name gives 0, which is not the code of a listed type. The pairs must
// stay in step with the switch in FieldTypeToStr, or a value would not survive the way there and
// back.
int StrToFieldType(const QString& name)
{
    static const QHash<QString, int> codes = {
        {QStringLiteral("ftString"), 1}, {QStringLiteral("ftInteger"), 3}, {QStringLiteral("ftBoolean"), 5},
        {QStringLiteral("ftFloat"), 6},  {QStringLiteral("ftDate"), 9},    {QStringLiteral("ftTime"), 10},
        {QStringLiteral("ftDateTime"), 11},
    };
    return codes.value(name, 0);
}

// Reverse of StrToFieldType. The codes have gaps, and a code without a name, 0 included, gives an
// empty string.
QString FieldTypeToStr(int code)
{
    switch (code) {
    case 1: return QStringLiteral("ftString");
    case 3: return QStringLiteral("ftInteger");
    case 5: return QStringLiteral("ftBoolean");
    case 6: return QStringLiteral("ftFloat");
    case 9: return QStringLiteral("ftDate");
    case 10: return QStringLiteral("ftTime");
    case 11: return QStringLiteral("ftDateTime");
    default: return QString();
    }
}
