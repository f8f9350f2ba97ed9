/*
 * Moves the program's global settings, the recent connections and the saved parameters between
 * memory and the settings store. Each settings group is described once, as a list of Fields tying
 * a stored name and encoding to a global variable; loading and saving walk the same list, so the
 * two directions stay in step. Connections and parameters live in numbered keys with a count
 * beside them, and each call reads the count again and scans from 1, keeping no copy in memory.
 * The small write helpers do not flush; the public functions that write call sync() after their
 * last write.
 */
#include "uRegistry.h"

#include "platform/pg/SqlLexer.h"
#include "platform/settings/SettingsStore.h"
#include "uParametros.h"

#include <QList>

namespace {

// A backslash separates the levels of a key, so the tab order is a subkey of Configurations. These
// strings are the stored format: changing one makes the settings already saved under it
// unreachable.
const QString kConfigurations = QStringLiteral("Configurations");
const QString kTabOrder = QStringLiteral("Configurations\\taborder");
const QString kNomenclatures = QStringLiteral("Tools\\nomenclatures");
const QString kEditorColor = QStringLiteral("Tools\\editor_color");
const QString kEditor = QStringLiteral("Tools\\editor");
const QString kFilter = QStringLiteral("Tools\\filter");
const QString kGeneral = QStringLiteral("Tools\\general");
const QString kRecent = QStringLiteral("Recent Connections");
const QString kParameters = QStringLiteral("Parameters");

SettingsStore& store() { return SettingsStore::instance(); }

// How a value is kept in the store.
enum class Encoding {
    // NumberText and RegInt are read by the same parser and differ only in how they are written.
    // FlagText and RegBool also differ in reading: RegBool takes 5 or " TRUE " as true, FlagText
    // takes nothing but the exact word "true".
    Text,       // a string
    NumberText, // a string holding a decimal integer
    FlagText,   // the strings "true" and "false"
    RegBool,    // an integer, 0 false, anything else true
    RegInt,     // an integer
};

// One value of a group: its name, encoding, variable and default.
struct Field
{
    // Just one of the three pointers is set, the one that fits the encoding; loadField and
    // saveField follow it without a test. Build Fields through the helpers below, which keep the
    // pair consistent. The pointers are not owned and must outlive the list.
    QString name;
    Encoding encoding;
    QString* text = nullptr;
    int* number = nullptr;
    bool* flag = nullptr;
    int numberDefault = 0;
};

// The helpers fill Field by position, so the order of its members matters here: name, encoding,
// text, number, flag, numberDefault.
Field text(const char* name, QString& v) { return {QString::fromLatin1(name), Encoding::Text, &v}; }
// def is used when the group's key exists but this value is missing or is not a number.
Field numberText(const char* name, int& v, int def = 0)
{
    return {QString::fromLatin1(name), Encoding::NumberText, nullptr, &v, nullptr, def};
}
Field regInt(const char* name, int& v) { return {QString::fromLatin1(name), Encoding::RegInt, nullptr, &v}; }
Field regBool(const char* name, bool& v)
{
    return {QString::fromLatin1(name), Encoding::RegBool, nullptr, nullptr, &v};
}
// For flags kept as words. A bool that is stored as 0 or 1 needs regBool instead, or a stored 1
// would load as false.
Field flagText(const char* name, bool& v)
{
    return {QString::fromLatin1(name), Encoding::FlagText, nullptr, nullptr, &v};
}

// Decimal only, with blanks around it allowed: " 42 " gives 42. Empty text, "4x", "0x10" and
// numbers beyond the range of int, such as "3000000000", give nullopt, so callers can tell an
// unreadable value from a stored 0.
std::optional<int> parseInteger(const QString& raw)
{
    bool ok = false;
    const int value = raw.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A registry boolean: integers as the registry keeps them, and the words a hand-edited or
// Qt-written file may hold. Anything else is unreadable.
std::optional<bool> parseRegBool(const QString& raw)
{
    // Numbers are tried first, so "2" is true and "0" is false. Then "TRUE" is true through the
    // lower-casing, and "yes" ends as nullopt, which loadField turns into false.
    if (const auto number = parseInteger(raw))
        return *number != 0;
    const QString word = raw.trimmed().toLower();
    if (word == QLatin1String("true"))
        return true;
    if (word == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// Reads one value into its variable; missing or unreadable gives the default.
void loadField(const QString& key, const Field& f)
{
    // An absent value continues as an empty string, which neither parser accepts, so missing and
    // unreadable values reach their defaults by the same path.
    const bool present = store().valueExists(key, f.name);
    const QString raw = present ? store().readString(key, f.name) : QString();
    switch (f.encoding) {
    // Text has no default of its own: a missing value empties the variable, whatever it held
    // before.
    case Encoding::Text:
        *f.text = raw;
        break;
    // Both encodings go through parseInteger, so a number is accepted whether it was stored as a
    // string or as an integer, provided the store reads it back as decimal text.
    case Encoding::NumberText:
    case Encoding::RegInt:
        *f.number = parseInteger(raw).value_or(f.numberDefault);
        break;
    case Encoding::RegBool:
        *f.flag = parseRegBool(raw).value_or(false);
        break;
    // No trimming and no case folding here: "True", " true" and "1" all give false.
    case Encoding::FlagText:
        *f.flag = raw == QLatin1String("true");
        break;
    }
}

void saveField(const QString& key, const Field& f)
{
    // Each case has to write what the same case of loadField can read back. Nothing is flushed
    // here; that is left to saveGroup, which does it once for the whole group.
    switch (f.encoding) {
    case Encoding::Text:
        store().writeString(key, f.name, *f.text);
        break;
    case Encoding::NumberText:
        store().writeString(key, f.name, QString::number(*f.number));
        break;
    case Encoding::RegInt:
        store().writeInteger(key, f.name, *f.number);
        break;
    case Encoding::RegBool:
        store().writeInteger(key, f.name, *f.flag ? 1 : 0);
        break;
    case Encoding::FlagText:
        store().writeString(key, f.name, *f.flag ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    }
}

// A missing key leaves the variables as they are.
void loadGroup(const QString& key, const QList<Field>& fields)
{
    // This differs from a missing value. Without the key, nothing is touched and the variables
    // keep their start values; with the key present, each value it lacks is overwritten by its
    // default, so FontSize would become 0.
    if (!store().keyExists(key))
        return;
    for (const Field& f : fields)
        loadField(key, f);
}

void saveGroup(const QString& key, const QList<Field>& fields)
{
    for (const Field& f : fields)
        saveField(key, f);
    // One flush after all fields, instead of one for each value.
    store().sync();
}

QList<Field> configurationFields()
{
    // The list is built anew at each call, but its pointers lead to the globals, so loading
    // through it changes the settings the program uses. A setting added here is both loaded and
    // saved with no further code.
    return {regBool("Browser_Palette", Browser_Palette), regBool("sql_assistant", sql_assistant),
            regBool("tip_day", tip_day), regInt("split_left_background", split_left_background)};
}

QList<Field> tabOrderFields()
{
    // The defaults run from 0 for table to 16 for user with no gap or repeat. LoadTabOrder applies
    // them all when no order was saved, and loadField applies a single one when only that value is
    // missing. An object kind inserted in the middle shifts the defaults after it.
    TObjectTabOrder& t = ObjectTabOrder;
    // The default of each position is its place in this list.
    return {numberText("table", t.table, 0),
            numberText("view", t.view, 1),
            numberText("trigger", t.trigger, 2),
            numberText("tgfunction", t.tgfunction, 3),
            numberText("function", t.function, 4),
            numberText("primary_key", t.primary_key, 5),
            numberText("foreign_key", t.foreign_key, 6),
            numberText("index", t.index, 7),
            numberText("check", t.check, 8),
            numberText("rule", t.rule, 9),
            numberText("domain", t.domain, 10),
            numberText("sequence", t.sequence, 11),
            numberText("composite_type", t.composite_type, 12),
            numberText("role", t.role, 13),
            numberText("schema", t.schema, 14),
            numberText("language", t.language, 15),
            numberText("user", t.user, 16)};
}

QList<Field> namePrefixFields()
{
    TNamePrefixes& p = NamePrefixes;
    // Every prefix is text, so one that is not stored under an existing key loads as an empty
    // prefix.
    return {text("TablePrefix", p.TablePrefix),
            text("ViewPrefix", p.ViewPrefix),
            text("FunctionPrefix", p.FunctionPrefix),
            text("PKPrefix", p.PKPrefix),
            text("TgFunctionPrefix", p.TgFunctionPrefix),
            text("FKPrefix", p.FKPrefix),
            text("DomainPrefix", p.DomainPrefix),
            text("RulePrefix", p.RulePrefix),
            text("PrefixIndex", p.PrefixIndex),
            text("PrefixCheck", p.PrefixCheck),
            text("PrefixSequence", p.PrefixSequence),
            text("TriggerAfterIns", p.TriggerAfterIns),
            text("TriggerAfterInsUpd", p.TriggerAfterInsUpd),
            text("TriggerAfterInsUpdDel", p.TriggerAfterInsUpdDel),
            text("TriggerAfterUpd", p.TriggerAfterUpd),
            text("TriggerAfterUpdDel", p.TriggerAfterUpdDel),
            text("TriggerAfterDel", p.TriggerAfterDel),
            text("TriggerAfterDelIns", p.TriggerAfterDelIns),
            text("TriggerBeforeIns", p.TriggerBeforeIns),
            text("TriggerBeforeInsUpd", p.TriggerBeforeInsUpd),
            text("TriggerBeforeInsUpdDel", p.TriggerBeforeInsUpdDel),
            text("TriggerBeforeUpd", p.TriggerBeforeUpd),
            text("TriggerBeforeUpdDel", p.TriggerBeforeUpdDel),
            text("TriggerBeforeDel", p.TriggerBeforeDel),
            text("TriggerBeforeDelIns", p.TriggerBeforeDelIns),
            text("CompTypePrefix", p.CompTypePrefix)};
}

QList<Field> editorColorFields()
{
    TEditorColorSettings& c = EditorColorSettings;
    // Each of the twelve syntax elements has a back colour, a fore colour and a style. All of them
    // pass through as plain text and none is checked here, so whoever uses them must cope with an
    // empty or unknown word. The quoted names are the stored ones, spelling included; renaming one
    // loses the value users saved under it.
    return {text("CommentBackColor", c.CommentBackColor),
            text("CommentForeColor", c.CommentForeColor),
            text("CommentStyle", c.CommentStyle),
            text("AdCommentBackColor", c.AdCommentBackColor),
            text("AdCommentForeColor", c.AdCommentForeColor),
            text("AdCommentStyle", c.AdCommentStyle),
            text("DataTypeBackColor", c.DataTypeBackColor),
            text("DataTypeForeColor", c.DataTypeForeColor),
            text("DataTypeStyle", c.DataTypeStyle),
            text("DelIdBackColor", c.DelIdBackColor),
            text("DelIdForeColor", c.DelIdForeColor),
            text("DelIdStyle", c.DelIdStyle),
            text("ExeptBackColor", c.ExeptBackColor),
            text("ExeptForeColor", c.ExeptForeColor),
            text("ExeptStyle", c.ExeptStyle),
            text("FunctionBackColor", c.FunctionBackColor),
            text("FunctionForeColor", c.FunctionForeColor),
            text("FunctionStyle", c.FunctionStyle),
            text("IdentifierBackColor", c.IdentifierBackColor),
            text("IdentifierForeColor", c.IdentifierForeColor),
            text("IdentifierStyle", c.IdentifierStyle),
            text("KeyBackColor", c.KeyBackColor),
            text("KeyForeColor", c.KeyForeColor),
            text("KeyStyle", c.KeyStyle),
            text("NumberBackColor", c.NumberBackColor),
            text("NumberForeColor", c.NumberForeColor),
            text("NumberStyle", c.NumberStyle),
            text("PLSQLBackColor", c.PLSQLBackColor),
            text("PLSQLForeColor", c.PLSQLForeColor),
            text("PLSQLStyle", c.PLSQLStyle),
            text("SymbolBackColor", c.SymbolBackColor),
            text("SymbolForeColor", c.SymbolForeColor),
            text("SymbolStyle", c.SymbolStyle),
            text("TableBackColor", c.TableBackColor),
            text("TableForeColor", c.TableForeColor),
            text("TableStyle", c.TableStyle)};
}

QList<Field> editorOptionFields()
{
    TEditorOptions& e = EditorOptions;
    // The two numbers are stored as integers and the rest as text. Neither number has a default
    // other than 0, so 0 is what EditorOptions holds when the key exists without them.
    return {text("BackgroundColor", e.BackgroundColor),
            text("FontColor", e.FontColor),
            text("FontName", e.FontName),
            text("ActiveLineColor", e.ActiveLineColor),
            regInt("FontSize", e.FontSize),
            regInt("LimitRowStatement", e.LimitRowStatement),
            text("Delimiter", e.Delimiter),
            text("KeywordsCase", e.KeywordsCase)};
}

QList<Field> filterFields()
{
    TFilterSettings& f = FilterSettings;
    // Two encodings are mixed here: numbers are stored as decimal strings, while check marks,
    // tableNumberRecord among them, are stored as the integers 0 and 1. The helper must fit the
    // variable's type, and switching a flag from regBool to flagText would turn every stored 1
    // into false. A number that is missing from an existing key loads as 0 and a missing flag as
    // false.
    return {numberText("tablePart", f.tablePart),
            text("tableName", f.tableName),
            numberText("tableWithOid", f.tableWithOid),
            numberText("tableFillFactor", f.tableFillFactor),
            regBool("tableNumberRecord", f.tableNumberRecord),
            numberText("tableRecordIni", f.tableRecordIni),
            numberText("tableRecordFim", f.tableRecordFim),
            numberText("tableOrderBy", f.tableOrderBy),
            numberText("viewPart", f.viewPart),
            text("viewName", f.viewName),
            numberText("viewOrderBy", f.viewOrderBy),
            numberText("TriggerPart", f.TriggerPart),
            text("TriggerName", f.TriggerName),
            numberText("TriggerTablePart", f.TriggerTablePart),
            text("TriggerTableName", f.TriggerTableName),
            numberText("TriggerFuncPart", f.TriggerFuncPart),
            text("TriggerFuncName", f.TriggerFuncName),
            numberText("TriggerType", f.TriggerType),
            numberText("TriggerForEach", f.TriggerForEach),
            numberText("TriggerState", f.TriggerState),
            regBool("TriggerAllEvent", f.TriggerAllEvent),
            regBool("TriggerInsEvent", f.TriggerInsEvent),
            regBool("TriggerUpdEvent", f.TriggerUpdEvent),
            regBool("TriggerDelEvent", f.TriggerDelEvent),
            numberText("TriggerOrderBy", f.TriggerOrderBy),
            numberText("TgFunctionPart", f.TgFunctionPart),
            text("TgFunctionName", f.TgFunctionName),
            numberText("TgFunctionReplace", f.TgFunctionReplace),
            numberText("TgFunctionReturnNull", f.TgFunctionReturnNull),
            numberText("TgFunctionExexWithPriv", f.TgFunctionExexWithPriv),
            numberText("TgFunctionOrderBy", f.TgFunctionOrderBy),
            numberText("FunctionPart", f.FunctionPart),
            text("FunctionName", f.FunctionName),
            numberText("FunctionReplace", f.FunctionReplace),
            numberText("FunctionReturn", f.FunctionReturn),
            numberText("FunctionReturnNull", f.FunctionReturnNull),
            numberText("FunctionExexWithPriv", f.FunctionExexWithPriv),
            numberText("FunctionOrderBy", f.FunctionOrderBy),
            numberText("PKPart", f.PKPart),
            text("PKName", f.PKName),
            numberText("PKTablePart", f.PKTablePart),
            text("PKTableName", f.PKTableName),
            numberText("PKFillFactor", f.PKFillFactor),
            numberText("PKOrderBy", f.PKOrderBy),
            numberText("FKPart", f.FKPart),
            text("FKName", f.FKName),
            numberText("FKTablePart", f.FKTablePart),
            text("FKTableName", f.FKTableName),
            numberText("FKTableRefPart", f.FKTableRefPart),
            text("FKTableRefName", f.FKTableRefName),
            numberText("FKOnDeleteAction", f.FKOnDeleteAction),
            numberText("FKOnUpdateAction", f.FKOnUpdateAction),
            numberText("FKMatchType", f.FKMatchType),
            numberText("FKDeferrable", f.FKDeferrable),
            numberText("FKCheckTime", f.FKCheckTime),
            numberText("FKOrderBy", f.FKOrderBy),
            numberText("IdxPart", f.IdxPart),
            text("IdxName", f.IdxName),
            numberText("IdxTablePart", f.IdxTablePart),
            text("IdxTableName", f.IdxTableName),
            numberText("IdxOrderBy", f.IdxOrderBy),
            numberText("CheckPart", f.CheckPart),
            text("CheckName", f.CheckName),
            numberText("CheckTablePart", f.CheckTablePart),
            text("CheckTableName", f.CheckTableName),
            numberText("CheckOrderBy", f.CheckOrderBy),
            numberText("RulePart", f.RulePart),
            text("RuleName", f.RuleName),
            numberText("RuleTablePart", f.RuleTablePart),
            text("RuleTableName", f.RuleTableName),
            regBool("RuleAllEvent", f.RuleAllEvent),
            regBool("RuleInsEvent", f.RuleInsEvent),
            regBool("RuleUpdEvent", f.RuleUpdEvent),
            regBool("RuleDelEvent", f.RuleDelEvent),
            regBool("RuleSelEvent", f.RuleSelEvent),
            numberText("RuleInstead", f.RuleInstead),
            numberText("RuleOrderBy", f.RuleOrderBy),
            numberText("DomainPart", f.DomainPart),
            text("DomainName", f.DomainName),
            numberText("DomainDataType", f.DomainDataType),
            numberText("DomainNotNull", f.DomainNotNull),
            numberText("DomainOrderBy", f.DomainOrderBy),
            regBool("TemFiltroTable", f.TemFiltroTable),
            regBool("TemFiltroView", f.TemFiltroView),
            regBool("TemFiltroTgFunction", f.TemFiltroTgFunction),
            regBool("TemFiltroFunction", f.TemFiltroFunction),
            regBool("TemFiltroTrigger", f.TemFiltroTrigger),
            regBool("TemFiltroPK", f.TemFiltroPK),
            regBool("TemFiltroFK", f.TemFiltroFK),
            regBool("TemFiltroIndex", f.TemFiltroIndex),
            regBool("TemFiltroCheck", f.TemFiltroCheck),
            regBool("TemFiltroRule", f.TemFiltroRule),
            regBool("TemFiltroDomain", f.TemFiltroDomain)};
}

QList<Field> generalFields()
{
    // Both options are kept as words. Once the key exists, a missing word means false for either
    // of them.
    return {flagText("search_path", GeneralOptions.search_path),
            flagText("auto_commit", GeneralOptions.auto_commit)};
}

// ---- numbered items ("item1", "parameter1"...) ----

QString itemKey(int n) { return kRecent + QStringLiteral("\\item") + QString::number(n); }
// Numbering starts at 1: parameterKey(1) is "Parameters\parameter1". Key 0 is never used by the
// loops below.
QString parameterKey(int n) { return kParameters + QStringLiteral("\\parameter") + QString::number(n); }

// A count that is missing, not a number or negative: the number of consecutive item keys
// that are there, so a half-written counter loses no item.
int countItems(const QString& countKey, const QString& countName, QString (*key)(int))
{
    // A readable count of 0 or more is taken as it stands, without comparing it to the keys. It
    // may therefore be larger than the number of keys present, which is why the loops that use it
    // test keyExists for each number.
    if (const auto stored = parseInteger(store().readString(countKey, countName)); stored && *stored >= 0)
        return *stored;
    int n = 0;
    // Probing stops at the first gap. With a count of "abc" and the keys item1, item2 and item4,
    // the result is 2 and item4 is not seen.
    while (store().keyExists(key(n + 1)))
        ++n;
    return n;
}

// Returns the stored text unchanged; trimming, lower-casing and parsing are up to the caller,
// because comparisons differ in how strict they are.
QString recentValue(int n, const char* name)
{
    return store().readString(itemKey(n), QString::fromLatin1(name));
}

void writeRecent(int n, const char* name, const QString& value)
{
    // Does not flush. A caller writes all the values it needs and then calls sync() once.
    store().writeString(itemKey(n), QString::fromLatin1(name), value);
}

// These words are also what the FlagText encoding uses, but auto_connect is not a Field and is
// written through here.
QString flagWord(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

void writeWholeRecord(int n, const TRecentConnection& r)
{
    // All ten values are written, also over an existing item, so nothing of the earlier record
    // survives under these names. A value added to TRecentConnection needs a line here, one in
    // ReadRecentConnection and, if it may change later, one in UpdateRecentConnection.
    writeRecent(n, "hostname", r.hostname);
    writeRecent(n, "port", QString::number(r.port));
    writeRecent(n, "username", r.username);
    writeRecent(n, "password", r.password);
    writeRecent(n, "catalog", r.catalog);
    writeRecent(n, "database", r.database);
    writeRecent(n, "database_alias", r.database_alias);
    writeRecent(n, "client_encoding", r.client_encoding);
    writeRecent(n, "font_charset", r.font_charset);
    writeRecent(n, "auto_connect", flagWord(r.auto_connect));
}

bool sameConnection(int n, const QString& hostname, const QString& catalog, const QString& database)
{
    // Host, catalog and database together identify a connection; port and user do not. Saving the
    // same database with another user therefore replaces the item instead of adding one. The
    // comparison is exact, so case and surrounding blanks count.
    return recentValue(n, "hostname") == hostname && recentValue(n, "catalog") == catalog
        && recentValue(n, "database") == database;
}

} // namespace

// ---- groups ----

void LoadConfigurations() { loadGroup(kConfigurations, configurationFields()); }
// A save writes every field of its group from the current variables. Load the group before the
// first save, or the stored values are replaced by the variables' start values.
void SaveConfigurations() { saveGroup(kConfigurations, configurationFields()); }

void LoadTabOrder()
{
    const QList<Field> fields = tabOrderFields();
    // An empty "table" value is taken to mean that no order was ever saved, even if the key
    // exists. Both cases need the explicit defaults below: loadGroup does nothing for a missing
    // key, which would leave the positions at whatever they held.
    if (!store().keyExists(kTabOrder) || store().readString(kTabOrder, QStringLiteral("table")).isEmpty()) {
        // Writing through number without a test works because tabOrderFields builds every entry
        // with numberText.
        for (const Field& f : fields)
            *f.number = f.numberDefault;
        return;
    }
    // From here on, gaps are filled one by one: if "table" is stored and "view" is not, view gets
    // its own default of 1.
    loadGroup(kTabOrder, fields);
}
void SaveTabOrder() { saveGroup(kTabOrder, tabOrderFields()); }

// Unlike the tab order, a group that was never saved leaves its variables untouched, so their
// initial values act as the defaults.
void LoadNamePrefixes() { loadGroup(kNomenclatures, namePrefixFields()); }
void SaveNamePrefixes() { saveGroup(kNomenclatures, namePrefixFields()); }

void LoadEditorColors() { loadGroup(kEditorColor, editorColorFields()); }
void SaveEditorColors() { saveGroup(kEditorColor, editorColorFields()); }

void LoadEditorOptions() { loadGroup(kEditor, editorOptionFields()); }
void SaveEditorOptions() { saveGroup(kEditor, editorOptionFields()); }

void LoadFilterSettings() { loadGroup(kFilter, filterFields()); }
void SaveFilterSettings() { saveGroup(kFilter, filterFields()); }

void LoadGeneralOptions() { loadGroup(kGeneral, generalFields()); }
void SaveGeneralOptions() { saveGroup(kGeneral, generalFields()); }

void LoadAllSettings()
{
    // Each call fills variables of its own, so their order is free. A new group has to be added
    // here to be loaded with the others.
    LoadConfigurations();
    LoadNamePrefixes();
    LoadGeneralOptions();
    LoadEditorColors();
    LoadEditorOptions();
    LoadFilterSettings();
    LoadTabOrder();
}

// ---- recent connections ----

int ReadRecentConnectionCount()
{
    const QString name = QStringLiteral("qtde_connections");
    // This read can write: on first use it creates the key with a count of "0" and flushes it, so
    // later calls find both.
    if (!store().keyExists(kRecent)) {
        store().writeString(kRecent, name, QStringLiteral("0"));
        store().sync();
        return 0;
    }
    // itemKey is passed along so that an unreadable count can be replaced by probing item1, item2
    // and so on.
    return countItems(kRecent, name, itemKey);
}

void WriteRecentConnectionCount(int count)
{
    // The count is stored as text, the form countItems parses. The items themselves are not
    // touched, so lowering the count hides the items above it without deleting them.
    store().writeString(kRecent, QStringLiteral("qtde_connections"), QString::number(count));
    store().sync();
}

QStringList ReadRecentConnection(int n)
{
    // An empty list stands for no usable item, either because the number has no key or because,
    // below, its database name is blank. Callers must check for it before indexing.
    if (!store().keyExists(itemKey(n)))
        return {};
    const QString database = recentValue(n, "database");
    if (database.trimmed().isEmpty())
        return {};
    // Callers rely on the positions: 0 host, 1 port, 2 user, 3 password, 4 catalog, 5 database, 6
    // alias, 7 encoding, 8 charset, 9 auto connect. IsRemovedRecentConnection reads 1 and 2, so
    // new values belong at the end. The last one is normalized, so " True" arrives as "true" and
    // can be compared directly; the others are returned as stored.
    return {recentValue(n, "hostname"),
            recentValue(n, "port"),
            recentValue(n, "username"),
            recentValue(n, "password"),
            recentValue(n, "catalog"),
            database,
            recentValue(n, "database_alias"),
            recentValue(n, "client_encoding"),
            recentValue(n, "font_charset"),
            recentValue(n, "auto_connect").trimmed().toLower()};
}

// Takes the list ReadRecentConnection returns. Its empty list counts as removed, and the size test
// also keeps at(1) and at(2) within bounds.
bool IsRemovedRecentConnection(const QStringList& item)
{
    // Removing blanks the port and the user. A kept connection may well use port 0 (the
    // client library's default), so the port alone does not mark a removed item.
    if (item.size() < 3)
        return true;
    // Port "0" with an empty user is removed; port "0" with user "admin" is kept, and so is port
    // "5432" with no user. A port that is not a number counts as 0.
    return parseInteger(item.at(1)).value_or(0) == 0 && item.at(2).trimmed().isEmpty();
}

void SaveRecentConnection(const TRecentConnection& record)
{
    // Replaces the first item with the same host, catalog and database, or appends a new one if
    // there is none. A removed item keeps those three values, so connecting to that database again
    // brings the old slot back to life.
    const int count = ReadRecentConnectionCount();
    for (int n = 1; n <= count; ++n) {
        // The count may cover numbers that have no key. Without the existence test, such a gap
        // would be compared as if it were a record.
        if (store().keyExists(itemKey(n)) && sameConnection(n, record.hostname, record.catalog, record.database)) {
            writeWholeRecord(n, record);
            store().sync();
            return;
        }
    }
    // The count goes first and is flushed by itself: with 3 items it becomes 4 and then item4 is
    // written. If the program stops in between, the count names an item without a key, which the
    // loops skip.
    WriteRecentConnectionCount(count + 1);
    writeWholeRecord(count + 1, record);
    store().sync();
}

void UpdateRecentConnection(const TRecentConnection& record)
{
    // Changes items that are already there and never adds one; with no match, nothing but the
    // flush happens. All matches are updated, not just the first, so duplicates stay alike.
    const int count = ReadRecentConnectionCount();
    for (int n = 1; n <= count; ++n) {
        if (!store().keyExists(itemKey(n)) || !sameConnection(n, record.hostname, record.catalog, record.database))
            continue;
        // Host, catalog and database are left out because they have just been compared as equal.
        writeRecent(n, "port", QString::number(record.port));
        writeRecent(n, "username", record.username);
        writeRecent(n, "password", record.password);
        writeRecent(n, "database_alias", record.database_alias);
        writeRecent(n, "client_encoding", record.client_encoding);
        writeRecent(n, "font_charset", record.font_charset);
        writeRecent(n, "auto_connect", flagWord(record.auto_connect));
    }
    store().sync();
}

void BlankRecentConnection(const QString& hostname, const QString& catalog, const QString& database)
{
    // Database and schema names are case-sensitive on the server: Sales and sales are two
    // databases, and removing one must leave the other's login alone. Blanks around a name
    // are no part of it (the dialog shows the names trimmed).
    const auto norm = [](const QString& s) { return s.trimmed(); };
    // The item is blanked in place and the count stays as it is. Deleting the key would leave a
    // gap in the numbering, and a gap ends the probing in countItems early.
    const int count = ReadRecentConnectionCount();
    for (int n = 1; n <= count; ++n) {
        if (!store().keyExists(itemKey(n)))
            continue;
        // Only surrounding blanks are ignored, in the stored and the given names alike: " Sales "
        // matches "Sales" but not "sales". The same goes for the host name.
        if (norm(recentValue(n, "hostname")) != norm(hostname) || norm(recentValue(n, "catalog")) != norm(catalog)
            || norm(recentValue(n, "database")) != norm(database))
            continue;
        // Port 0 together with the empty username written below is the mark
        // IsRemovedRecentConnection looks for, so the two have to be written together. Turning
        // auto_connect off keeps the flag from outliving the login.
        writeRecent(n, "port", QStringLiteral("0"));
        writeRecent(n, "auto_connect", flagWord(false));
        for (const char* name : {"username", "password", "database_alias", "client_encoding", "font_charset"})
            writeRecent(n, name, QString());
    }
    store().sync();
}

void WriteAutoConnect(const QString& hostname, const QString& catalog, const QString& database, bool flag)
{
    // Sets the flag on every matching item and leaves the rest of the record alone. Names are
    // compared exactly here, without the trimming BlankRecentConnection does, so pass them as they
    // were stored.
    const int count = ReadRecentConnectionCount();
    for (int n = 1; n <= count; ++n) {
        if (store().keyExists(itemKey(n)) && sameConnection(n, hostname, catalog, database))
            writeRecent(n, "auto_connect", flagWord(flag));
    }
    store().sync();
}

// This value lies on the Recent Connections key itself, beside the count, and is not part of any
// item. The text is passed through in both directions without being interpreted.
QString ReadSavePassword() { return store().readString(kRecent, QStringLiteral("save_password")); }

void WriteSavePassword(const QString& text)
{
    // If this is the first write under the key, the key exists without a count.
    // ReadRecentConnectionCount then skips its first-use branch and finds 0 by probing.
    store().writeString(kRecent, QStringLiteral("save_password"), text);
    store().sync();
}

void ClearSavedPasswords()
{
    // Every item key, also those past the count, so no password is left behind.
    const QString password = QStringLiteral("password");
    // The names are relative to the parent, so each is joined to it again to form a full key. The
    // save_password setting is a value and not a subkey, so it keeps its text.
    for (const QString& sub : store().subKeys(kRecent)) {
        const QString key = kRecent + QLatin1Char('\\') + sub;
        // Writing only where there is something to clear avoids adding an empty password value to
        // subkeys that have none.
        if (!store().readString(key, password).isEmpty())
            store().writeString(key, password, QString());
    }
    store().sync();
}

// ---- parameters ----

int ReadParameterCount()
{
    // Unlike ReadRecentConnectionCount, this read creates nothing; the key first appears when a
    // parameter is saved.
    if (!store().keyExists(kParameters))
        return 0;
    return countItems(kParameters, QStringLiteral("qtde_parameters"), parameterKey);
}

void SaveParameterValue(const QString& value, const QString& type, const QString& name)
{
    const QString nameValue = QStringLiteral("name");
    const QString typeValue = QStringLiteral("type");
    const QString valueValue = QStringLiteral("value");
    // An entry is identified by its name and its type together, so one name can hold a value for
    // each of several types.
    const int count = ReadParameterCount();
    bool matched = false;
    for (int n = 1; n <= count; ++n) {
        const QString key = parameterKey(n);
        if (!store().keyExists(key))
            continue;
        // sameParameterName decides whether two names are equal, and GetParameterValues uses it
        // too, so what is saved under a name is found again under it. The type must match exactly.
        if (sameParameterName(store().readString(key, nameValue), name) && store().readString(key, typeValue) == type) {
            store().writeString(key, valueValue, value);
            // The loop goes on after a match, so every duplicate of the entry gets the new value
            // and a later read cannot return an outdated one.
            matched = true;
        }
    }
    // With a count of 2, the new entry becomes parameter3 and the count "3". The count is raised
    // only after the three values are written, so it does not announce an entry that is still
    // incomplete.
    if (!matched) {
        const QString key = parameterKey(count + 1);
        store().writeString(key, nameValue, name);
        store().writeString(key, typeValue, type);
        store().writeString(key, valueValue, value);
        store().writeString(kParameters, QStringLiteral("qtde_parameters"), QString::number(count + 1));
    }
    store().sync();
}

// Returns a flat list of pairs in the order of their numbers, type first and value second. A name
// saved as "integer" with 5 and as "text" with abc gives {"integer", "5", "text", "abc"}, so
// callers step by two. An unknown name gives an empty list.
QStringList GetParameterValues(const QString& name)
{
    QStringList values;
    const int count = ReadParameterCount();
    for (int n = 1; n <= count; ++n) {
        const QString key = parameterKey(n);
        if (store().keyExists(key) && sameParameterName(store().readString(key, QStringLiteral("name")), name)) {
            values << store().readString(key, QStringLiteral("type"))
                   << store().readString(key, QStringLiteral("value"));
        }
    }
    return values;
}
