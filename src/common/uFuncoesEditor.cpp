// Editor styling of the shared helpers, and the routines that read an editor or the settings.
#include "uFuncoesEditor.h"

#include "uParametros.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <Qsci/qsciscintilla.h>

namespace {

// Keyword sets of the highlighter, lower case, blank separated.
const char* const kSqlKeywords =
    "abort absolute access action add admin after aggregate all also alter always analyse analyze and any array "
    "as asc assertion assignment asymmetric at attach attribute authorization backward before begin between "
    "both by cache call called cascade cascaded case cast catalog chain characteristics check checkpoint class "
    "close cluster collate collation column columns comment comments commit committed concurrently "
    "configuration conflict connection constraint constraints content continue conversion copy cost create "
    "cross csv cube current current_catalog current_date current_role current_schema current_time "
    "current_timestamp current_user cursor cycle data database day deallocate declare default defaults "
    "deferrable deferred definer delete delimiter delimiters depends desc detach dictionary disable discard "
    "distinct do document domain drop each else enable encoding encrypted end enum escape event except "
    "exclude excluding exclusive execute exists explain expression extension external family false fetch "
    "filter first following for force foreign forward freeze from full function functions generated global "
    "grant granted group grouping handler having header hold hour identity if ilike immediate immutable "
    "implicit import in include including increment index indexes inherit inherits initially inline inner "
    "inout input insensitive insert instead intersect into invoker is isnull isolation join key label "
    "language large last lateral leading leakproof left level like limit listen load local localtime "
    "localtimestamp location lock locked logged mapping match materialized maxvalue method minute minvalue "
    "mode month move name names natural new next no none not nothing notify notnull nowait null nulls "
    "object of off offset oids old on only operator option options or order ordinality others out outer "
    "over overlaps overriding owned owner parallel parser partial partition passing password placing plans "
    "policy preceding prepare prepared preserve primary prior privileges procedural procedure procedures "
    "program publication quote range read reassign recheck recursive ref references referencing refresh "
    "reindex relative release rename repeatable replace replica reset restart restrict returning returns "
    "revoke right role rollback rollup routine routines row rows rule savepoint schema schemas scroll search "
    "second security select sequence sequences serializable server session session_user set sets share show "
    "similar simple skip snapshot some sql stable standalone start statement statistics stdin stdout storage "
    "stored strict strip subscription support symmetric sysid system table tables tablesample tablespace "
    "temp template temporary then ties to trailing transaction transform treat trigger true truncate trusted "
    "type types unbounded uncommitted unencrypted union unique unknown unlisten unlogged until update user "
    "using vacuum valid validate validator value values variadic verbose version view views volatile when "
    "where whitespace window with within without work wrapper write year yes zone";

// Set 5 of keywords(), drawn as KeywordSet5. The words must be lower case, since Scintilla's SQL
// lexer compares the lower-cased word. It tests the main keywords first, so a word in both lists,
// such as "trigger" or "name", shows as a keyword.
const char* const kDataTypes =
    "bigint bigserial bit bool boolean box bpchar bytea char character cidr circle date daterange decimal "
    "double float float4 float8 inet int int2 int4 int4range int8 int8range integer interval json jsonb "
    "line lseg macaddr macaddr8 money name numeric numrange oid path pg_lsn point polygon precision real "
    "record regclass regproc regprocedure regtype serial serial2 serial4 serial8 smallint smallserial text "
    "time timestamp timestamptz timetz tsquery tsrange tstzrange tsvector txid_snapshot uuid varbit varchar "
    "varying void xml anyelement anyarray anyenum anynonarray anyrange cstring internal trigger "
    "event_trigger";

// Set 6. "left", "right" and "replace" are in the main keywords too and take that colour, also
// where they are called as functions.
const char* const kFunctions =
    "abs array_agg array_append array_cat array_length array_lower array_position array_prepend "
    "array_remove array_to_string array_upper ascii avg bit_and bit_length bit_or bool_and bool_or btrim "
    "cardinality cbrt ceil ceiling char_length character_length chr clock_timestamp coalesce concat "
    "concat_ws convert count cume_dist current_setting currval date_part date_trunc decode degrees "
    "dense_rank div encode every exp extract first_value floor format format_type generate_series "
    "generate_subscripts greatest has_table_privilege initcap isfinite json_agg json_build_object "
    "jsonb_agg jsonb_build_object jsonb_set justify_days justify_hours lag last_value lastval lead least "
    "left length ln log lower lpad ltrim make_date make_interval make_time make_timestamp max md5 min mod "
    "now nextval nth_value ntile nullif octet_length overlay percent_rank pg_backend_pid "
    "pg_get_constraintdef pg_get_functiondef pg_get_indexdef pg_get_ruledef pg_get_triggerdef "
    "pg_get_viewdef pg_size_pretty pg_sleep pi position power quote_ident quote_literal quote_nullable "
    "radians random rank regexp_match regexp_matches regexp_replace regexp_split_to_array "
    "regexp_split_to_table repeat replace reverse right round row_number rpad rtrim setval sign sin split_part "
    "sqrt statement_timestamp string_agg strpos substr substring sum timeofday to_char to_date to_hex "
    "to_json to_jsonb to_number to_timestamp translate trim trunc unnest upper variance version width_bucket";

// Set 7, which has a blue of its own in defaultColor. "reverse" stands in the function list as
// well, and that set is tested earlier.
const char* const kPlpgsqlWords =
    "alias constant debug diagnostics elsif elseif exception exit foreach get info log loop notice open "
    "perform plpgsql query raise return reverse slice stacked strict warning while found row_count "
    "result_oid pg_context returned_sqlstate message_text pg_exception_detail pg_exception_hint "
    "pg_exception_context tg_name tg_when tg_level tg_op tg_relid tg_relname tg_table_name "
    "tg_table_schema tg_nargs tg_argv";

// Set 8, the condition names a PL/pgSQL handler can catch. "others" is also a main keyword and is
// drawn as one.
const char* const kExceptions =
    "others sqlstate sqlerrm no_data_found too_many_rows unique_violation foreign_key_violation "
    "not_null_violation check_violation exclusion_violation restrict_violation integrity_constraint_violation "
    "division_by_zero numeric_value_out_of_range invalid_text_representation "
    "invalid_datetime_format datetime_field_overflow string_data_right_truncation null_value_not_allowed "
    "raise_exception assert_failure case_not_found query_canceled deadlock_detected "
    "serialization_failure lock_not_available insufficient_privilege undefined_table undefined_column "
    "undefined_function undefined_object duplicate_object duplicate_table invalid_parameter_value "
    "data_exception syntax_error feature_not_supported object_in_use cardinality_violation "
    "plpgsql_error no_data";

// Ties a token kind of the settings to the lexer styles it paints; one kind may cover several
// styles, as Comment does with four.
struct KindStyles
{
    const char* name;
    // A pointer to member, so applyKind reads the right entry from whichever settings object it is
    // given: for "Key", settings.*member is settings.key.
    EditorTokenStyle EditorStyleSettings::*member;
    QList<int> styles;
};

// The order matters: ApplyEditorSettings paints positions 0 and 1, the two comment kinds, in plain
// mode too, and the rest from position 2. A new kind belongs after the first two.
const QList<KindStyles>& kindStyles()
{
    static const QList<KindStyles> kinds = {
        {"Comment", &EditorStyleSettings::comment,
         {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentLineHash, QsciLexerSQL::PlusComment}},
        {"AdComment", &EditorStyleSettings::adComment,
         {QsciLexerSQL::CommentDoc, QsciLexerSQL::CommentDocKeyword, QsciLexerSQL::CommentDocKeywordError}},
        {"DataType", &EditorStyleSettings::dataType, {QsciLexerSQL::KeywordSet5}},
        {"DelId", &EditorStyleSettings::delId, {QsciLexerSQL::DoubleQuotedString, QsciLexerSQL::QuotedIdentifier}},
        {"Exept", &EditorStyleSettings::exept, {QsciLexerSQL::KeywordSet8}},
        {"Function", &EditorStyleSettings::function, {QsciLexerSQL::KeywordSet6}},
        {"Identifier", &EditorStyleSettings::identifier, {QsciLexerSQL::Identifier}},
        {"Key", &EditorStyleSettings::key, {QsciLexerSQL::Keyword, QsciLexerSQL::PlusKeyword}},
        {"Number", &EditorStyleSettings::number, {QsciLexerSQL::Number}},
        {"PLSQL", &EditorStyleSettings::plsql, {QsciLexerSQL::KeywordSet7}},
        {"Symbol", &EditorStyleSettings::symbol, {QsciLexerSQL::Operator, QsciLexerSQL::QuotedOperator}},
        {"Table", &EditorStyleSettings::table, {SqlHighlighter::TableName}},
    };
    return kinds;
}

// "clNone": no colour of the user's; the editor and the highlighter show their own.
bool isNoColor(const QString& text)
{
    // Case and outer blanks are ignored. An empty text is not "no colour": it means nothing was
    // set, and callers then leave the current colour alone.
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("clnone") || t == QLatin1String("cldefault");
}

// Each colour has three outcomes: a readable one is painted, "clNone" or "clDefault" brings back
// the highlighter's default, and empty or unreadable text changes nothing. ColorFromSettingText
// returns an invalid colour for both of the last two, hence the extra isNoColor test.
void applyKind(SqlHighlighter* h, const KindStyles& kind, const EditorStyleSettings& settings)
{
    const EditorTokenStyle& s = settings.*kind.member;
    const QColor back = ColorFromSettingText(s.backColor);
    const QColor fore = ColorFromSettingText(s.foreColor);
    for (int style : kind.styles) {
        if (back.isValid())
            h->setPaper(back, style);
        else if (isNoColor(s.backColor))
            h->setPaper(h->defaultPaper(style), style);
        if (fore.isValid())
            h->setColor(fore, style);
        else if (isNoColor(s.foreColor))
            h->setColor(h->defaultColor(style), style);
        // The letters are applied to the style's present font, which adoptEditorFont may just have
        // set, so this must run after it. Empty text keeps the weight and slant as they are.
        if (!s.style.trimmed().isEmpty()) {
            QFont f = h->font(style);
            StyleFromLetters(s.style.trimmed()).applyTo(f);
            h->setFont(f, style);
        }
    }
}

// The styles the highlighter draws (those with a description).
QList<int> highlighterStyles(const SqlHighlighter* h)
{
    QList<int> styles;
    // A style without a description is skipped, so SqlHighlighter::description also decides which
    // styles receive the background, text colour and font. STYLE_MAX itself is included.
    for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style)
        if (!h->description(style).isEmpty())
            styles.append(style);
    return styles;
}

// Once attached, the highlighter's fonts replace the editor's: without this every editor would
// show the lexer's own proportional (and, for comments, serif) faces. Each style keeps only its
// weight, slant and lines, which the token kinds may then change.
void adoptEditorFont(SqlHighlighter* h, const QFont& editorFont)
{
    for (int style : highlighterStyles(h)) {
        // The style's own font is read before it is replaced, because its weight, slant and lines
        // are carried over to the copy of the editor's font.
        const QFont own = h->font(style);
        QFont f = editorFont;
        f.setBold(own.bold());
        f.setItalic(own.italic());
        f.setUnderline(own.underline());
        f.setStrikeOut(own.strikeOut());
        h->setFont(f, style);
    }
    // The next ApplyEditorSettings starts from this default font when the lexer is attached, so
    // the face and size chosen now are its base.
    h->setDefaultFont(editorFont);
}

} // namespace

SqlHighlighter::SqlHighlighter(QObject* parent)
    : QsciLexerSQL(parent)
{
    // Backticks quote nothing in PostgreSQL; double-quoted names take the DelId colours.
    setQuotedIdentifiers(false);
    // Copied now because ApplyEditorSettings later overwrites the lexer's defaults with the user's
    // colours; "clNone" needs these to get the original plain colours back.
    m_ownPlainColor = QsciLexer::defaultColor();
    m_ownPlainPaper = QsciLexer::defaultPaper();
}

// Colours for the styles where this highlighter departs from the stock lexer. They also serve as
// the reset values when a setting says "clNone", so changing one changes what a reset gives.
QColor SqlHighlighter::defaultColor(int style) const
{
    switch (style) {
    case Keyword: return QColor(Qt::blue);
    case KeywordSet7: return QColor(0, 102, 204);
    case TableName: return QColor(Qt::red);
    default: return QsciLexerSQL::defaultColor(style);
    }
}

namespace {

// The lexer's word list: lower case, blank-separated (a name holding a blank cannot be one).
QByteArray tableNameWords(const QStringList& names)
{
    // The names {"Orders", "my table"} give "orders": the second would otherwise be read as the
    // two words "my" and "table".
    QStringList lower;
    for (const QString& n : names)
        if (!n.contains(QLatin1Char(' ')))
            lower.append(n.toLower());
    return lower.join(QLatin1Char(' ')).toUtf8();
}

} // namespace

// QScintilla asks for the sets by number when the lexer is attached to an editor. Set 2 holds the
// table names and may be worked out here, so this const method can change the mutable cache.
const char* SqlHighlighter::keywords(int set) const
{
    switch (set) {
    case 1: return kSqlKeywords;
    case 2:
        if (m_tableNamesSource) {
            // The source is moved out and cleared before it runs: it is asked once, and a nested
            // request for set 2 meanwhile gets the cached words and does not call it again. The
            // explicit null is needed since a moved-from std::function has no specified state.
            const auto source = std::move(m_tableNamesSource);
            m_tableNamesSource = nullptr;
            m_tableNames = tableNameWords(source());
        }
        // Points into m_tableNames, so it is valid only until the names are next replaced. With no
        // names it is an empty string, not null.
        return m_tableNames.constData();
    case 5: return kDataTypes;
    case 6: return kFunctions;
    case 7: return kPlpgsqlWords;
    case 8: return kExceptions;
    default: return QsciLexerSQL::keywords(set);
    }
}

// Besides naming the styles, a non-empty text here makes highlighterStyles include the style.
// Without the table name case, that style could miss the editor's background and font.
QString SqlHighlighter::description(int style) const
{
    switch (style) {
    case TableName: return QStringLiteral("Table name");
    case KeywordSet5: return QStringLiteral("Data type");
    case KeywordSet6: return QStringLiteral("Function");
    case KeywordSet7: return QStringLiteral("PL/pgSQL word");
    case KeywordSet8: return QStringLiteral("Exception");
    default: return QsciLexerSQL::description(style);
    }
}

void SqlHighlighter::setTableNames(const QStringList& names)
{
    // A source still waiting is dropped, or it would overwrite these names at the next request for
    // set 2. An editor already attached shows the new names once the lexer's keywords are asked
    // for again.
    m_tableNamesSource = nullptr;
    m_tableNames = tableNameWords(names);
}

void SqlHighlighter::setTableNamesSource(std::function<QStringList()> source)
{
    // Only stored: the names are fetched when set 2 is next requested, so an expensive lookup
    // costs nothing for a highlighter that is not used. Until then the earlier words remain.
    m_tableNamesSource = std::move(source);
}

// The match is case-sensitive: "Key" finds its two styles, "key" gives an empty list.
QList<int> HighlighterStylesOfKind(const QString& kind)
{
    for (const KindStyles& k : kindStyles())
        if (kind == QLatin1String(k.name))
            return k.styles;
    return {};
}

// Accepts a colour constant, "$" with hex digits, a decimal number, or whatever QColor itself can
// read, tried in that order. An invalid colour is the answer for empty, "no colour" and unreadable
// text alike.
QColor ColorFromSettingText(const QString& text)
{
    // Colour constants with their 0x00BBGGRR values, as the option dialogs store them.
    static const QHash<QString, QRgb> named = {
        {QStringLiteral("clblack"), qRgb(0, 0, 0)},          {QStringLiteral("clmaroon"), qRgb(128, 0, 0)},
        {QStringLiteral("clgreen"), qRgb(0, 128, 0)},        {QStringLiteral("clolive"), qRgb(128, 128, 0)},
        {QStringLiteral("clnavy"), qRgb(0, 0, 128)},         {QStringLiteral("clpurple"), qRgb(128, 0, 128)},
        {QStringLiteral("clteal"), qRgb(0, 128, 128)},       {QStringLiteral("clgray"), qRgb(128, 128, 128)},
        {QStringLiteral("clsilver"), qRgb(192, 192, 192)},   {QStringLiteral("clred"), qRgb(255, 0, 0)},
        {QStringLiteral("cllime"), qRgb(0, 255, 0)},         {QStringLiteral("clyellow"), qRgb(255, 255, 0)},
        {QStringLiteral("clblue"), qRgb(0, 0, 255)},         {QStringLiteral("clfuchsia"), qRgb(255, 0, 255)},
        {QStringLiteral("claqua"), qRgb(0, 255, 255)},       {QStringLiteral("clwhite"), qRgb(255, 255, 255)},
        {QStringLiteral("clmoneygreen"), qRgb(192, 220, 192)}, {QStringLiteral("clskyblue"), qRgb(166, 202, 240)},
        {QStringLiteral("clcream"), qRgb(255, 251, 240)},    {QStringLiteral("clmedgray"), qRgb(160, 160, 164)},
        {QStringLiteral("clwindow"), qRgb(255, 255, 255)},   {QStringLiteral("clwindowtext"), qRgb(0, 0, 0)},
        {QStringLiteral("clbtnface"), qRgb(240, 240, 240)},  {QStringLiteral("clhighlight"), qRgb(0, 120, 215)},
        {QStringLiteral("clhighlighttext"), qRgb(255, 255, 255)}, {QStringLiteral("clinfobk"), qRgb(255, 255, 225)},
    };
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QColor();
    const QString lower = t.toLower();
    if (lower == QLatin1String("clnone") || lower == QLatin1String("cldefault"))
        return QColor();
    if (named.contains(lower))
        return QColor(named.value(lower));
    // The lowest byte is red: 0x0000FF gives (255, 0, 0) and 0xFF8000 gives (0, 128, 255).
    auto fromBgr = [](quint32 v) { return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff)); };
    bool ok = false;
    if (t.startsWith(QLatin1Char('$'))) {
        // A value over 0xFFFFFF is refused, as is "$" with no digits, for which ok is false.
        const quint32 v = t.mid(1).toUInt(&ok, 16);
        return ok && v <= 0xffffff ? fromBgr(v) : QColor();
    }
    // The text is not empty here, so at(0) has a character to look at. A leading minus comes this
    // way just to be refused by the range test.
    if (t.startsWith(QLatin1Char('-')) || t.at(0).isDigit()) {
        // Read as 64 bits, so a number too large for a colour still parses and fails the range
        // test. 16711680 is 0xFF0000 and gives blue.
        const qint64 v = t.toLongLong(&ok);
        return ok && v >= 0 && v <= 0xffffff ? fromBgr(quint32(v)) : QColor();
    }
    // Qt's "#rrggbb" puts red first, the reverse of the "$" form: "#FF0000" is red, while
    // "$FF0000" is blue.
    const QColor c = QColor::fromString(t);
    return c.isValid() ? c : QColor();
}

// Starts from base, so whatever is not set here, such as its weight, carries over.
QFont SqlEditorFont(const QFont& base, const QString& fontName, int pointSize)
{
    QFont f = base;
    const QString name = fontName.trimmed();
    // A font named in the settings may not be installed on this machine; the system's fixed-width
    // font then stands in, since Qt's own substitute could be proportional.
    if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
        f.setFamily(name);
    } else {
        f.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
    }
    // Zero or less means no size was chosen and keeps the base's size; Qt does not accept such a
    // point size.
    if (pointSize > 0)
        f.setPointSize(pointSize);
    return f;
}

// Works in layers, and the order counts: the editor's own colours and font, then the same spread
// over the highlighter's styles, then the token kinds on top, and last the lexer is attached.
// Either pointer may be null, which skips its part. With plain set, just the two comment kinds are
// painted and no lexer is attached.
void ApplyEditorSettings(QsciScintilla* editor, SqlHighlighter* highlighter, bool plain,
                         const EditorStyleSettings& settings)
{
    const QColor activeLine = ColorFromSettingText(settings.activeLineColor);
    const QColor background = ColorFromSettingText(settings.backgroundColor);
    const QColor fontColor = ColorFromSettingText(settings.fontColor);
    // Tells "reset to the default" from "leave as it is": both give an invalid colour above.
    const bool noBackground = isNoColor(settings.backgroundColor);
    const bool noFontColor = isNoColor(settings.fontColor);
    // With a highlighter attached the editor no longer takes a font of its own: the face and
    // size go to the highlighter's styles (below), starting from what it shows now.
    QFont editorFont;
    // Without an editor the font stays a default one and goes unused, since adoptEditorFont is
    // called only when there is an editor.
    if (editor)
        editorFont = SqlEditorFont(editor->lexer() ? editor->lexer()->defaultFont() : editor->font(),
                                   settings.fontName, settings.fontSize);
    if (editor) {
        // A valid colour turns the caret line's highlight on and "clNone" turns it off; with any
        // other text it stays as it was.
        if (activeLine.isValid()) {
            editor->setCaretLineVisible(true);
            editor->setCaretLineBackgroundColor(activeLine);
        } else if (isNoColor(settings.activeLineColor)) {
            editor->setCaretLineVisible(false);
        }
        if (background.isValid())
            editor->setPaper(background);
        else if (noBackground)
            editor->setPaper(QApplication::palette(editor).color(QPalette::Base));
        if (fontColor.isValid())
            editor->setColor(fontColor);
        else if (noFontColor)
            editor->setColor(QApplication::palette(editor).color(QPalette::Text));
        editor->setFont(editorFont);
    }
    if (!highlighter)
        return;
    // The editor's own background, text colour and font reach every style of the highlighter
    // first; the token kinds then paint over them.
    if (!plain) {
        // With an unset or unreadable background this whole step is skipped, and the styles keep
        // the paper they have.
        if (background.isValid() || noBackground) {
            // The default paper is set before the loop, because styles without a paper of their
            // own get theirs from it through defaultPaper(style). On a reset they would otherwise
            // take the user's old background.
            highlighter->setDefaultPaper(background.isValid() ? background : highlighter->ownPlainPaper());
            for (int style : highlighterStyles(highlighter))
                highlighter->setPaper(background.isValid() ? background : highlighter->defaultPaper(style), style);
        }
        if (fontColor.isValid() || noFontColor) {
            // Plain text is whatever still shows the plain colour (identifiers, operators,
            // quoted names): it takes the font colour, as the editor's own text would, so that
            // it stays readable on the user's background; without one it gets its own back.
            const QColor plain = highlighter->QsciLexer::defaultColor();
            // The old plain colour had to be read first, as this call replaces it. If the last
            // settings made plain text grey, it is grey that the loop looks for, so the same
            // styles are found again and follow the new colour.
            highlighter->setDefaultColor(fontColor.isValid() ? fontColor : highlighter->ownPlainColor());
            for (int style : highlighterStyles(highlighter))
                if (highlighter->color(style) == plain)
                    highlighter->setColor(fontColor.isValid() ? fontColor : highlighter->defaultColor(style), style);
            // The default style is set outright, even if it no longer showed the plain colour and
            // the loop passed it by.
            highlighter->setColor(fontColor.isValid() ? fontColor : highlighter->defaultColor(QsciLexerSQL::Default),
                                  QsciLexerSQL::Default);
        }
        // Must come before the token kinds: it replaces the whole font of a style, and their style
        // letters are then applied on top.
        if (editor)
            adoptEditorFont(highlighter, editorFont);
    }
    const QList<KindStyles>& kinds = kindStyles();
    // Positions 0 and 1 are Comment and AdComment, which are painted in plain mode as well.
    applyKind(highlighter, kinds.at(0), settings);
    applyKind(highlighter, kinds.at(1), settings);
    if (plain)
        return;
    for (int k = 2; k < kinds.size(); ++k)
        applyKind(highlighter, kinds.at(k), settings);
    // Attached last, so the editor takes over finished styles. Attaching also makes QScintilla
    // request the keyword sets, which is when a waiting table name source runs.
    if (editor)
        editor->setLexer(highlighter);
}

// Copies the global options into one value, so the styling code depends on its argument and can be
// run with other settings. Later changes to the options do not reach a copy already taken.
EditorStyleSettings CurrentEditorStyleSettings()
{
    const TEditorColorSettings& c = EditorColorSettings;
    EditorStyleSettings s;
    s.activeLineColor = EditorOptions.ActiveLineColor;
    s.backgroundColor = EditorOptions.BackgroundColor;
    s.fontColor = EditorOptions.FontColor;
    s.fontName = EditorOptions.FontName;
    s.fontSize = EditorOptions.FontSize;
    // Filled by position as background, foreground, style, which must match the field order of
    // EditorTokenStyle. Swapping the first two would still compile.
    s.comment = {c.CommentBackColor, c.CommentForeColor, c.CommentStyle};
    s.adComment = {c.AdCommentBackColor, c.AdCommentForeColor, c.AdCommentStyle};
    s.dataType = {c.DataTypeBackColor, c.DataTypeForeColor, c.DataTypeStyle};
    s.delId = {c.DelIdBackColor, c.DelIdForeColor, c.DelIdStyle};
    s.exept = {c.ExeptBackColor, c.ExeptForeColor, c.ExeptStyle};
    s.function = {c.FunctionBackColor, c.FunctionForeColor, c.FunctionStyle};
    s.identifier = {c.IdentifierBackColor, c.IdentifierForeColor, c.IdentifierStyle};
    s.key = {c.KeyBackColor, c.KeyForeColor, c.KeyStyle};
    s.number = {c.NumberBackColor, c.NumberForeColor, c.NumberStyle};
    s.plsql = {c.PLSQLBackColor, c.PLSQLForeColor, c.PLSQLStyle};
    s.symbol = {c.SymbolBackColor, c.SymbolForeColor, c.SymbolStyle};
    s.table = {c.TableBackColor, c.TableForeColor, c.TableStyle};
    return s;
}

// Reads the options at the time of the call, so an editor already open needs another call after
// they change.
void ApplyEditorSettings(QsciScintilla* editor, SqlHighlighter* highlighter, bool plain)
{
    ApplyEditorSettings(editor, highlighter, plain, CurrentEditorStyleSettings());
}

// Supplies the schema active at the time of the call; the same statement may be passed with
// another one later.
TStatementKind GetStatementKind(const QString& statement)
{
    return GetStatementKind(statement, ActiveSchema);
}

// The editor must not be null. This overload only gathers the text and the caret's position, and
// leaves finding the statement to the one that works on plain text.
QString GetStatementAtCaret(QsciScintilla* editor, const QString& delimiter)
{
    int line = 0;
    int index = 0;
    editor->getCursorPosition(&line, &index);
    // The lookup goes by the caret's line, counted from 0; the column is fetched because
    // getCursorPosition reports both, and is not passed on.
    return GetStatementAtCaret(editor->text(), line, delimiter);
}

QString GetStatementAtCaret(QsciScintilla* editor)
{
    // The delimiter is read from the options at each call, so a changed setting applies from the
    // next lookup.
    return GetStatementAtCaret(editor, EditorOptions.Delimiter);
}
