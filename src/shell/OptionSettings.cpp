/*
 * Holds the option dialogs' logic as tables and plain functions. The tables tie a control name or
 * caption to a pointer to member, so that code can loop over settings instead of naming each one.
 * The default colours and the page order are worked out by walking these tables, which makes a
 * table's rows and their order part of the behaviour. Editor options are checked as text first and
 * handed over only when both numbers are valid.
 */
#include "OptionSettings.h"

#include <algorithm>

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and pointers to its rows. Each member is applied to an object, as in
// prefixes.*binding.member.
const QList<TPrefixBinding>& ObjectPrefixBindings()
{
    using P = TNamePrefixes;
    static const QList<TPrefixBinding> bindings = {
        {"edtPrefixTable", "Tables", &P::TablePrefix},
        {"edtPrefixView", "Views", &P::ViewPrefix},
        {"edtPrefixFunction", "Functions", &P::FunctionPrefix},
        {"edtPrefixPK", "Primary keys", &P::PKPrefix},
        {"edtPrefixTgFunction", "Trigger functions", &P::TgFunctionPrefix},
        {"edtPrefixFK", "Foreign keys", &P::FKPrefix},
        {"edtPrefixDomain", "Domains", &P::DomainPrefix},
        {"edtPrefixRule", "Rules", &P::RulePrefix},
        {"edtPrefixIndex", "Indexes", &P::PrefixIndex},
        {"edtPrefixCheck", "Checks", &P::PrefixCheck},
        {"edtPrefixSequence", "Sequences", &P::PrefixSequence},
        {"edtPrefixCompType", "Composite types", &P::CompTypePrefix},
    };
    return bindings;
}

const QList<TPrefixBinding>& TriggerPrefixBindings()
{
    using P = TNamePrefixes;
    // The first seven rows are the after inputs and the last seven the before inputs. Both halves
    // use the same captions, so a caption alone does not identify a row; the control name does.
    static const QList<TPrefixBinding> bindings = {
        {"edtAfterIns", "Insert:", &P::TriggerAfterIns},
        {"edtAfterUpd", "Update:", &P::TriggerAfterUpd},
        {"edtAfterDel", "Delete:", &P::TriggerAfterDel},
        {"edtAfterInsUpd", "Insert or Update:", &P::TriggerAfterInsUpd},
        {"edtAfterUpdDel", "Update or Delete:", &P::TriggerAfterUpdDel},
        {"edtAfterDelIns", "Delete or Insert:", &P::TriggerAfterDelIns},
        {"edtAfterInsUpdDel", "Insert or Update or Delete:", &P::TriggerAfterInsUpdDel},
        {"edtBeforeIns", "Insert:", &P::TriggerBeforeIns},
        {"edtBeforeUpd", "Update:", &P::TriggerBeforeUpd},
        {"edtBeforeDel", "Delete:", &P::TriggerBeforeDel},
        {"edtBeforeInsUpd", "Insert or Update:", &P::TriggerBeforeInsUpd},
        {"edtBeforeUpdDel", "Update or Delete:", &P::TriggerBeforeUpdDel},
        {"edtBeforeDelIns", "Delete or Insert:", &P::TriggerBeforeDelIns},
        {"edtBeforeInsUpdDel", "Insert or Update or Delete:", &P::TriggerBeforeInsUpdDel},
    };
    return bindings;
}

const QList<TColorKindBinding>& ColorKindBindings()
{
    using C = TEditorColorSettings;
    // Each row must name the three members of the same token kind. A mixed-up row would compile,
    // since all of them are QString members of one struct.
    static const QList<TColorKindBinding> bindings = {
        {"Comments", "Comment", &C::CommentBackColor, &C::CommentForeColor, &C::CommentStyle},
        {"Additional Comments", "CommentAd", &C::AdCommentBackColor, &C::AdCommentForeColor, &C::AdCommentStyle},
        {"Data Types", "DataTypes", &C::DataTypeBackColor, &C::DataTypeForeColor, &C::DataTypeStyle},
        {"Delimited Identifier", "DelIdentifier", &C::DelIdBackColor, &C::DelIdForeColor, &C::DelIdStyle},
        {"Exception", "Exception", &C::ExeptBackColor, &C::ExeptForeColor, &C::ExeptStyle},
        {"Function", "Function", &C::FunctionBackColor, &C::FunctionForeColor, &C::FunctionStyle},
        {"Identifier", "Identifier", &C::IdentifierBackColor, &C::IdentifierForeColor, &C::IdentifierStyle},
        {"Key", "Key", &C::KeyBackColor, &C::KeyForeColor, &C::KeyStyle},
        {"Number", "Number", &C::NumberBackColor, &C::NumberForeColor, &C::NumberStyle},
        {"PLSQL", "PLSQL", &C::PLSQLBackColor, &C::PLSQLForeColor, &C::PLSQLStyle},
        {"Symbols", "Symbols", &C::SymbolBackColor, &C::SymbolForeColor, &C::SymbolStyle},
        {"Tables", "Tables", &C::TableBackColor, &C::TableForeColor, &C::TableStyle},
    };
    return bindings;
}

// Bold with underline gives "bu"; the order is fixed by the sequence of the tests.
QString StyleLetters(const TFontStyles& styles)
{
    QString letters;
    if (styles.bold)
        letters += QLatin1Char('b');
    if (styles.italic)
        letters += QLatin1Char('i');
    if (styles.underline)
        letters += QLatin1Char('u');
    if (styles.strikeOut)
        letters += QLatin1Char('s');
    return letters;
}

TEditorColorSettings DefaultEditorColors()
{
    TEditorColorSettings colors;
    // Walking the table gives a newly added kind its defaults without a change here.
    for (const TColorKindBinding& k : ColorKindBindings()) {
        colors.*k.backColor = QStringLiteral("clNone");
        colors.*k.foreColor = QStringLiteral("clNone");
        // A blank, not the empty text that StyleLetters gives for a set without styles.
        colors.*k.style = QStringLiteral(" ");
    }
    return colors;
}

namespace {

// Accepts ASCII digits with blanks around them: " 12 " gives 12, while "-5", "+5" and "1.5" fail.
// On failure *value is left alone and the message quotes the text as typed, blanks included. error
// must not be null.
bool readNumber(const QString& text, int* value, QString* error)
{
    const QString t = text.trimmed();
    // The test for empty text is needed because all_of is true for an empty range.
    bool ok = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Digits alone can still be too large for an int: "99999999999" passes the test above, and
    // toInt then sets ok to false.
    const int v = ok ? t.toInt(&ok) : 0;
    if (!ok) {
        *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
        return false;
    }
    *value = v;
    return true;
}

} // namespace

bool ReadEditorOptions(const TEditorOptionInputs& in, TEditorOptions* options, QString* error)
{
    // Filled apart from the caller's object, because the first number may be read before the
    // second one fails.
    TEditorOptions o;
    // The font size is read first and a failure stops there, so with two bad inputs the message is
    // about the font size.
    if (!readNumber(in.fontSize, &o.FontSize, error) || !readNumber(in.limitRowStatement, &o.LimitRowStatement, error))
        return false;
    // The remaining inputs are taken as they are, without a check.
    o.BackgroundColor = in.backgroundColor;
    o.FontColor = in.fontColor;
    o.ActiveLineColor = in.activeLineColor;
    o.FontName = in.fontName;
    o.Delimiter = in.delimiter;
    o.KeywordsCase = in.keywordsCase;
    *options = o;
    return true;
}

TEditorOptions DefaultEditorOptions(const QString& fontName)
{
    TEditorOptions o;
    o.BackgroundColor = QStringLiteral("clNone");
    o.FontColor = QStringLiteral("clNone");
    o.ActiveLineColor = QStringLiteral("clNone");
    o.FontName = fontName;
    o.FontSize = 10;
    o.LimitRowStatement = 500;
    o.Delimiter = QStringLiteral("/");
    o.KeywordsCase = QStringLiteral("Unchanged");
    return o;
}

// A row's index is the kind number that TabKindsInOrder returns, and row order also settles ties
// there. Inserting or moving a row changes both.
const QList<TTabKind>& TabKinds()
{
    using T = TObjectTabOrder;
    static const QList<TTabKind> kinds = {
        {"table", "Tables", &T::table},
        {"view", "Views", &T::view},
        {"trigger", "Triggers", &T::trigger},
        {"tgfunction", "Trigger Functions", &T::tgfunction},
        {"function", "Functions", &T::function},
        {"primary_key", "Primary Keys", &T::primary_key},
        {"foreign_key", "Foreign Keys", &T::foreign_key},
        {"index", "Indexes", &T::index},
        {"check", "Checks", &T::check},
        {"rule", "Rules", &T::rule},
        {"domain", "Domains", &T::domain},
        {"sequence", "Sequences", &T::sequence},
        {"composite_type", "Composite Type", &T::composite_type},
        {"role", "Roles", &T::role},
        {"schema", "Schemas", &T::schema},
        {"language", "Languages", &T::language},
        {"user", "Users", &T::user},
    };
    return kinds;
}

QList<int> TabKindsInOrder(const TObjectTabOrder& order)
{
    QList<int> kinds;
    // Starting from every index once means that the sort can only reorder kinds, never lose or
    // repeat one, however odd the stored positions are.
    for (int k = 0; k < TabKinds().size(); ++k)
        kinds << k;
    // The sort has to be stable to keep equal positions in kind order. With Views and Triggers
    // both at 0, Tables at 1 and the rest higher, the result begins 1, 2, 0.
    std::stable_sort(kinds.begin(), kinds.end(), [&order](int a, int b) {
        return order.*TabKinds().at(a).position < order.*TabKinds().at(b).position;
    });
    return kinds;
}

TObjectTabOrder TabOrderFromCaptions(const QStringList& captions, const TObjectTabOrder& current)
{
    // Starting from the current order is what preserves the kinds that are not listed.
    TObjectTabOrder order = current;
    // The place counts all captions, known or not: "Views", "X", "Tables" puts views at 0 and
    // tables at 2. A caption listed twice takes its last place. The match is exact, so the list
    // must show the captions of TabKinds unchanged.
    for (int i = 0; i < captions.size(); ++i)
        for (const TTabKind& kind : TabKinds())
            if (captions.at(i) == QLatin1String(kind.caption))
                order.*kind.position = i;
    return order;
}
