// The settings groups against the file the store keeps: key and value names as other copies
// of the program read them, the encoding of each value, and loaders that survive whatever a
// half-written or hand-edited file holds.
#include "platform/pg/PgConnection.h"
#include "platform/settings/SettingsStore.h"
#include "common/uParametros.h"
#include "common/uRegistry.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

namespace {

// The names tell how a value is stored. Only a bool has two spellings to check: FlagText is the
// word true or false, RegBool is 1 or 0. Both number encodings are expected as plain decimal
// digits.
enum class Enc { Text, NumberText, FlagText, RegBool, RegInt };

// One value of the layout, spelled here independently of the program's own tables.
struct Value
{
    const char* name;
    Enc enc;
    // Points at the program's own global, so the same entry serves to set the value, to work out
    // the expected text and to check what was loaded. The pointer's type decides how the value is
    // handled.
    std::variant<QString*, int*, bool*> var;
};

struct Group
{
    const char* label;
    // The first part becomes the section of the INI file and later slashes become backslashes in
    // the key, so Tools/editor with FontSize is stored as editor\FontSize under [Tools].
    QString key; // as the file's QSettings path
    // Neither function takes an argument: both work on the globals that the values below point at.
    void (*save)();
    void (*load)();
    std::vector<Value> values;
};

// The settings are globals of the process, so one test's values would leak into the next.
// Assigning {} restores the members in place and keeps the addresses held by layout() valid. A new
// settings global belongs here as well as in the layout.
void resetAll()
{
    Browser_Palette = sql_assistant = tip_day = false;
    split_left_background = 0;
    ObjectTabOrder = {};
    NamePrefixes = {};
    EditorColorSettings = {};
    EditorOptions = {};
    FilterSettings = {};
    GeneralOptions = {};
}

// Every value a group stores needs an entry here, because the round trip compares the number of
// keys in the file with the number of entries. The order matters only to setDistinct, which
// derives a value from the position.
std::vector<Group> layout()
{
    TFilterSettings& f = FilterSettings;
    TObjectTabOrder& t = ObjectTabOrder;
    TNamePrefixes& p = NamePrefixes;
    TEditorColorSettings& c = EditorColorSettings;
    TEditorOptions& e = EditorOptions;
    // Short names for the encodings that fill the long groups; RegInt and FlagText are spelled out
    // at the few entries that use them.
    const Enc I = Enc::NumberText, S = Enc::Text, B = Enc::RegBool;
    // Names such as ExeptBackColor or TgFunctionExexWithPriv are the stored keys letter for
    // letter. Respelling one here would look for a key that the program does not write.
    return {
        {"configurations", "Configurations", SaveConfigurations, LoadConfigurations,
         {{"Browser_Palette", B, &Browser_Palette}, {"sql_assistant", B, &sql_assistant},
          {"tip_day", B, &tip_day}, {"split_left_background", Enc::RegInt, &split_left_background}}},
        {"tab order", "Configurations/taborder", SaveTabOrder, LoadTabOrder,
         {{"table", I, &t.table}, {"view", I, &t.view}, {"trigger", I, &t.trigger},
          {"tgfunction", I, &t.tgfunction}, {"function", I, &t.function}, {"primary_key", I, &t.primary_key},
          {"foreign_key", I, &t.foreign_key}, {"index", I, &t.index}, {"check", I, &t.check},
          {"rule", I, &t.rule}, {"domain", I, &t.domain}, {"sequence", I, &t.sequence},
          {"composite_type", I, &t.composite_type}, {"role", I, &t.role}, {"schema", I, &t.schema},
          {"language", I, &t.language}, {"user", I, &t.user}}},
        {"name prefixes", "Tools/nomenclatures", SaveNamePrefixes, LoadNamePrefixes,
         {{"TablePrefix", S, &p.TablePrefix}, {"ViewPrefix", S, &p.ViewPrefix},
          {"FunctionPrefix", S, &p.FunctionPrefix}, {"PKPrefix", S, &p.PKPrefix},
          {"TgFunctionPrefix", S, &p.TgFunctionPrefix}, {"FKPrefix", S, &p.FKPrefix},
          {"DomainPrefix", S, &p.DomainPrefix}, {"RulePrefix", S, &p.RulePrefix},
          {"PrefixIndex", S, &p.PrefixIndex}, {"PrefixCheck", S, &p.PrefixCheck},
          {"PrefixSequence", S, &p.PrefixSequence}, {"TriggerAfterIns", S, &p.TriggerAfterIns},
          {"TriggerAfterInsUpd", S, &p.TriggerAfterInsUpd}, {"TriggerAfterInsUpdDel", S, &p.TriggerAfterInsUpdDel},
          {"TriggerAfterUpd", S, &p.TriggerAfterUpd}, {"TriggerAfterUpdDel", S, &p.TriggerAfterUpdDel},
          {"TriggerAfterDel", S, &p.TriggerAfterDel}, {"TriggerAfterDelIns", S, &p.TriggerAfterDelIns},
          {"TriggerBeforeIns", S, &p.TriggerBeforeIns}, {"TriggerBeforeInsUpd", S, &p.TriggerBeforeInsUpd},
          {"TriggerBeforeInsUpdDel", S, &p.TriggerBeforeInsUpdDel}, {"TriggerBeforeUpd", S, &p.TriggerBeforeUpd},
          {"TriggerBeforeUpdDel", S, &p.TriggerBeforeUpdDel}, {"TriggerBeforeDel", S, &p.TriggerBeforeDel},
          {"TriggerBeforeDelIns", S, &p.TriggerBeforeDelIns}, {"CompTypePrefix", S, &p.CompTypePrefix}}},
        {"editor colours", "Tools/editor_color", SaveEditorColors, LoadEditorColors,
         {{"CommentBackColor", S, &c.CommentBackColor}, {"CommentForeColor", S, &c.CommentForeColor},
          {"CommentStyle", S, &c.CommentStyle}, {"AdCommentBackColor", S, &c.AdCommentBackColor},
          {"AdCommentForeColor", S, &c.AdCommentForeColor}, {"AdCommentStyle", S, &c.AdCommentStyle},
          {"DataTypeBackColor", S, &c.DataTypeBackColor}, {"DataTypeForeColor", S, &c.DataTypeForeColor},
          {"DataTypeStyle", S, &c.DataTypeStyle}, {"DelIdBackColor", S, &c.DelIdBackColor},
          {"DelIdForeColor", S, &c.DelIdForeColor}, {"DelIdStyle", S, &c.DelIdStyle},
          {"ExeptBackColor", S, &c.ExeptBackColor}, {"ExeptForeColor", S, &c.ExeptForeColor},
          {"ExeptStyle", S, &c.ExeptStyle}, {"FunctionBackColor", S, &c.FunctionBackColor},
          {"FunctionForeColor", S, &c.FunctionForeColor}, {"FunctionStyle", S, &c.FunctionStyle},
          {"IdentifierBackColor", S, &c.IdentifierBackColor}, {"IdentifierForeColor", S, &c.IdentifierForeColor},
          {"IdentifierStyle", S, &c.IdentifierStyle}, {"KeyBackColor", S, &c.KeyBackColor},
          {"KeyForeColor", S, &c.KeyForeColor}, {"KeyStyle", S, &c.KeyStyle},
          {"NumberBackColor", S, &c.NumberBackColor}, {"NumberForeColor", S, &c.NumberForeColor},
          {"NumberStyle", S, &c.NumberStyle}, {"PLSQLBackColor", S, &c.PLSQLBackColor},
          {"PLSQLForeColor", S, &c.PLSQLForeColor}, {"PLSQLStyle", S, &c.PLSQLStyle},
          {"SymbolBackColor", S, &c.SymbolBackColor}, {"SymbolForeColor", S, &c.SymbolForeColor},
          {"SymbolStyle", S, &c.SymbolStyle}, {"TableBackColor", S, &c.TableBackColor},
          {"TableForeColor", S, &c.TableForeColor}, {"TableStyle", S, &c.TableStyle}}},
        {"editor options", "Tools/editor", SaveEditorOptions, LoadEditorOptions,
         {{"BackgroundColor", S, &e.BackgroundColor}, {"FontColor", S, &e.FontColor},
          {"FontName", S, &e.FontName}, {"ActiveLineColor", S, &e.ActiveLineColor},
          {"FontSize", Enc::RegInt, &e.FontSize}, {"LimitRowStatement", Enc::RegInt, &e.LimitRowStatement},
          {"Delimiter", S, &e.Delimiter}, {"KeywordsCase", S, &e.KeywordsCase}}},
        {"filter", "Tools/filter", SaveFilterSettings, LoadFilterSettings,
         {{"tablePart", I, &f.tablePart}, {"tableName", S, &f.tableName}, {"tableWithOid", I, &f.tableWithOid},
          {"tableFillFactor", I, &f.tableFillFactor}, {"tableNumberRecord", B, &f.tableNumberRecord},
          {"tableRecordIni", I, &f.tableRecordIni}, {"tableRecordFim", I, &f.tableRecordFim},
          {"tableOrderBy", I, &f.tableOrderBy}, {"viewPart", I, &f.viewPart}, {"viewName", S, &f.viewName},
          {"viewOrderBy", I, &f.viewOrderBy}, {"TriggerPart", I, &f.TriggerPart},
          {"TriggerName", S, &f.TriggerName}, {"TriggerTablePart", I, &f.TriggerTablePart},
          {"TriggerTableName", S, &f.TriggerTableName}, {"TriggerFuncPart", I, &f.TriggerFuncPart},
          {"TriggerFuncName", S, &f.TriggerFuncName}, {"TriggerType", I, &f.TriggerType},
          {"TriggerForEach", I, &f.TriggerForEach}, {"TriggerState", I, &f.TriggerState},
          {"TriggerAllEvent", B, &f.TriggerAllEvent}, {"TriggerInsEvent", B, &f.TriggerInsEvent},
          {"TriggerUpdEvent", B, &f.TriggerUpdEvent}, {"TriggerDelEvent", B, &f.TriggerDelEvent},
          {"TriggerOrderBy", I, &f.TriggerOrderBy}, {"TgFunctionPart", I, &f.TgFunctionPart},
          {"TgFunctionName", S, &f.TgFunctionName}, {"TgFunctionReplace", I, &f.TgFunctionReplace},
          {"TgFunctionReturnNull", I, &f.TgFunctionReturnNull},
          {"TgFunctionExexWithPriv", I, &f.TgFunctionExexWithPriv}, {"TgFunctionOrderBy", I, &f.TgFunctionOrderBy},
          {"FunctionPart", I, &f.FunctionPart}, {"FunctionName", S, &f.FunctionName},
          {"FunctionReplace", I, &f.FunctionReplace}, {"FunctionReturn", I, &f.FunctionReturn},
          {"FunctionReturnNull", I, &f.FunctionReturnNull}, {"FunctionExexWithPriv", I, &f.FunctionExexWithPriv},
          {"FunctionOrderBy", I, &f.FunctionOrderBy}, {"PKPart", I, &f.PKPart}, {"PKName", S, &f.PKName},
          {"PKTablePart", I, &f.PKTablePart}, {"PKTableName", S, &f.PKTableName},
          {"PKFillFactor", I, &f.PKFillFactor}, {"PKOrderBy", I, &f.PKOrderBy}, {"FKPart", I, &f.FKPart},
          {"FKName", S, &f.FKName}, {"FKTablePart", I, &f.FKTablePart}, {"FKTableName", S, &f.FKTableName},
          {"FKTableRefPart", I, &f.FKTableRefPart}, {"FKTableRefName", S, &f.FKTableRefName},
          {"FKOnDeleteAction", I, &f.FKOnDeleteAction}, {"FKOnUpdateAction", I, &f.FKOnUpdateAction},
          {"FKMatchType", I, &f.FKMatchType}, {"FKDeferrable", I, &f.FKDeferrable},
          {"FKCheckTime", I, &f.FKCheckTime}, {"FKOrderBy", I, &f.FKOrderBy}, {"IdxPart", I, &f.IdxPart},
          {"IdxName", S, &f.IdxName}, {"IdxTablePart", I, &f.IdxTablePart}, {"IdxTableName", S, &f.IdxTableName},
          {"IdxOrderBy", I, &f.IdxOrderBy}, {"CheckPart", I, &f.CheckPart}, {"CheckName", S, &f.CheckName},
          {"CheckTablePart", I, &f.CheckTablePart}, {"CheckTableName", S, &f.CheckTableName},
          {"CheckOrderBy", I, &f.CheckOrderBy}, {"RulePart", I, &f.RulePart}, {"RuleName", S, &f.RuleName},
          {"RuleTablePart", I, &f.RuleTablePart}, {"RuleTableName", S, &f.RuleTableName},
          {"RuleAllEvent", B, &f.RuleAllEvent}, {"RuleInsEvent", B, &f.RuleInsEvent},
          {"RuleUpdEvent", B, &f.RuleUpdEvent}, {"RuleDelEvent", B, &f.RuleDelEvent},
          {"RuleSelEvent", B, &f.RuleSelEvent}, {"RuleInstead", I, &f.RuleInstead},
          {"RuleOrderBy", I, &f.RuleOrderBy}, {"DomainPart", I, &f.DomainPart},
          {"DomainName", S, &f.DomainName}, {"DomainDataType", I, &f.DomainDataType},
          {"DomainNotNull", I, &f.DomainNotNull}, {"DomainOrderBy", I, &f.DomainOrderBy},
          {"TemFiltroTable", B, &f.TemFiltroTable}, {"TemFiltroView", B, &f.TemFiltroView},
          {"TemFiltroTgFunction", B, &f.TemFiltroTgFunction}, {"TemFiltroFunction", B, &f.TemFiltroFunction},
          {"TemFiltroTrigger", B, &f.TemFiltroTrigger}, {"TemFiltroPK", B, &f.TemFiltroPK},
          {"TemFiltroFK", B, &f.TemFiltroFK}, {"TemFiltroIndex", B, &f.TemFiltroIndex},
          {"TemFiltroCheck", B, &f.TemFiltroCheck}, {"TemFiltroRule", B, &f.TemFiltroRule},
          {"TemFiltroDomain", B, &f.TemFiltroDomain}}},
        {"general", "Tools/general", SaveGeneralOptions, LoadGeneralOptions,
         {{"search_path", Enc::FlagText, &GeneralOptions.search_path},
          {"auto_commit", Enc::FlagText, &GeneralOptions.auto_commit}}},
    };
}

// A value unlike every other of the group, so that two names swapped show up too. Texts carry
// the characters an INI file treats specially.
void setDistinct(const Value& v, int i)
{
    // In an INI file an unquoted comma makes a list, a semicolon can start a comment, a leading @
    // marks an encoded type and leading blanks are trimmed. Each text therefore comes back
    // unchanged only if it was quoted or escaped properly.
    static const QStringList texts = {QStringLiteral("a, b"), QStringLiteral(";"), QStringLiteral("@x"),
                                      QStringLiteral(" lead"), QStringLiteral("q\"uote"), QStringLiteral("ção"),
                                      QStringLiteral("#hash"), QStringLiteral("k=v"), QStringLiteral("clRed")};
    // The position is appended because the nine texts repeat in longer groups: position 1 gives ;1
    // and position 10 gives ;10. Numbers start at 100, so none equals the 0 of a reset variable,
    // and the tab positions run up to 116 and must load without being cut to the number of tabs.
    if (auto* s = std::get_if<QString*>(&v.var))
        **s = texts.at(i % texts.size()) + QString::number(i);
    else if (auto* n = std::get_if<int*>(&v.var))
        **n = 100 + i;
    else
        *std::get<bool*>(v.var) = (i % 2 == 0);
}

// What the file must hold for the value.
QString expectedRaw(const Value& v)
{
    // Reads the variable as it is now. The round trip calls this before saving, for the text the
    // file must hold, and again after loading, to see whether the variable has the same value.
    if (auto* s = std::get_if<QString*>(&v.var))
        return **s;
    if (auto* n = std::get_if<int*>(&v.var))
        return QString::number(**n);
    const bool b = *std::get<bool*>(v.var);
    // Only the bools of the general group are stored as words; the others are stored as a digit.
    if (v.enc == Enc::FlagText)
        return b ? QStringLiteral("true") : QStringLiteral("false");
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so nothing is saved
        // when there is no directory to save in.
        ASSERT_TRUE(m_dir.isValid());
        // Must come before any load or save, so that the store works on the temporary file and not
        // on the settings of whoever runs the tests.
        SettingsStore::useFile(file());
        resetAll();
    }
    void TearDown() override { resetAll(); }

    // The counter alone picks the file, settings0.ini at first. Raising it moves every helper to
    // the next file, but the store follows only after another useFile.
    QString file() const { return m_dir.filePath(QStringLiteral("settings%1.ini").arg(m_files)); }
    // A fresh file, so no cached copy of an earlier one gets in the way.
    void newFile()
    {
        ++m_files;
        SettingsStore::useFile(file());
    }

    // The file as another reader sees it.
    QString raw(const QString& path) const
    {
        QSettings s(file(), QSettings::IniFormat);
        // A missing key gives an empty text. So does a list of several parts, which means that a
        // text written with an unquoted comma fails the comparison instead of passing by chance.
        return s.value(path).toString();
    }
    void writeRaw(const QString& path, const QVariant& value) const
    {
        {
            // The inner block ends the life of this object before the store is pointed at the file
            // again, since its destructor writes out the pending change.
            QSettings s(file(), QSettings::IniFormat);
            s.setValue(path, value);
        }
        SettingsStore::useFile(file()); // forget what the store had cached
    }
    // Writes the bytes directly, because QSettings would not produce a malformed file. The name
    // changes first, as QSettings may still hold the parsed content of the old one.
    void replaceFile(const QByteArray& content)
    {
        ++m_files;
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // Closing flushes the content to disk before the store opens the file.
        f.close();
        SettingsStore::useFile(file());
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

} // namespace

TEST_F(Settings, EveryGroupRoundTripsUnderItsOwnNames)
{
    for (const Group& g : layout()) {
        SCOPED_TRACE(g.label);
        // The position makes the values distinct, so it has to be the same index that picks the
        // expected text further down.
        for (size_t i = 0; i < g.values.size(); ++i)
            setDistinct(g.values[i], int(i));
        // Taken before the save, because the variables are reset and loaded again before the last
        // comparison.
        QStringList expected;
        for (const Value& v : g.values)
            expected << expectedRaw(v);

        g.save();

        // A reader of its own checks the file without the store, so a wrong name used alike by
        // save and load still shows up.
        QSettings reader(file(), QSettings::IniFormat);
        reader.beginGroup(g.key);
        // childKeys lists direct keys only, so the tab order below Configurations is not counted
        // with that group. An equal count, together with the contains checks below, proves that
        // the group holds exactly the listed names.
        EXPECT_EQ(size_t(reader.childKeys().size()), g.values.size()) << "values written under other names";
        reader.endGroup();
        for (size_t i = 0; i < g.values.size(); ++i) {
            const QString path = g.key + QLatin1Char('/') + QString::fromLatin1(g.values[i].name);
            EXPECT_TRUE(reader.contains(path)) << path.toStdString();
            EXPECT_EQ(reader.value(path).toString(), expected[int(i)]) << path.toStdString();
        }

        // Without the reset a loader that read nothing would pass on the values still in the
        // variables. Pointing the store at the file again makes it read what was written.
        resetAll();
        SettingsStore::useFile(file());
        g.load();
        for (size_t i = 0; i < g.values.size(); ++i)
            EXPECT_EQ(expectedRaw(g.values[i]), expected[int(i)]) << g.values[i].name;
    }
}

TEST_F(Settings, FirstStartGivesTheDefaults)
{
    Browser_Palette = true; // loaders leave a variable alone when its key is missing...
    // No file has been written yet, so every key is missing here.
    LoadAllSettings();
    EXPECT_TRUE(Browser_Palette);
    // Clears the value set by hand above, so that the second load shows what a real first start
    // gives.
    resetAll();
    LoadAllSettings();
    EXPECT_FALSE(tip_day);
    EXPECT_EQ(EditorOptions.FontSize, 0);
    EXPECT_EQ(EditorOptions.LimitRowStatement, 0);
    EXPECT_TRUE(NamePrefixes.TablePrefix.isEmpty());
    // ...except the tab order, which falls back to the kinds' own order.
    const TObjectTabOrder& t = ObjectTabOrder;
    // Listed in the kinds' own order, so each position must equal its index: table is 0, view is 1
    // and user, the last, is 16.
    const std::vector<int> positions = {t.table, t.view, t.trigger, t.tgfunction, t.function, t.primary_key,
                                        t.foreign_key, t.index, t.check, t.rule, t.domain, t.sequence,
                                        t.composite_type, t.role, t.schema, t.language, t.user};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(positions[size_t(i)], i);

    EXPECT_EQ(ReadRecentConnectionCount(), 0);
    // The file now holds a count of 0 although no connection was saved, so asking for the settings
    // is not free of writing.
    EXPECT_EQ(raw(QStringLiteral("Recent Connections/qtde_connections")), QStringLiteral("0"));
    EXPECT_EQ(ReadParameterCount(), 0);
}

// A missing or unreadable value reads as its default and the loader goes on with the rest.
TEST_F(Settings, UnreadableValuesReadAsTheirDefaults)
{
    struct Case
    {
        const char* label;
        // Pairs of a full path and the value to store, written in the order given before the
        // loader runs.
        std::vector<std::pair<const char*, QVariant>> stored;
        std::function<void()> load;
        // Looks at the globals after the load. Variables whose keys were not stored still hold
        // their reset values, unless the loader supplies a default of its own.
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"configuration key holding only the tab order",
         {{"Configurations/taborder/table", QStringLiteral("3")}},
         LoadConfigurations,
         [] {
             // The group exists only through its child taborder and has no value of its own, so a
             // loader that takes an existing group for a complete one would go wrong here.
             EXPECT_FALSE(Browser_Palette);
             EXPECT_EQ(split_left_background, 0);
         }},
        {"registry booleans: any number other than 0 is true, words are read, others are false",
         {{"Configurations/Browser_Palette", QStringLiteral("2")}, {"Configurations/sql_assistant", QStringLiteral("yes")},
          {"Configurations/tip_day", QStringLiteral("true")}, {"Configurations/split_left_background", QStringLiteral("x")}},
         LoadConfigurations,
         [] {
             // The stored 2 counts as true because it is not 0, and so does the word true. The
             // word yes is not among those understood, and x in a number gives 0.
             EXPECT_TRUE(Browser_Palette);
             EXPECT_FALSE(sql_assistant);
             EXPECT_TRUE(tip_day);
             EXPECT_EQ(split_left_background, 0);
         }},
        {"editor key without FontSize still reads the values after it",
         {{"Tools/editor/FontName", QStringLiteral("Mono")}, {"Tools/editor/LimitRowStatement", QStringLiteral("250")},
          {"Tools/editor/Delimiter", QStringLiteral("/")}, {"Tools/editor/KeywordsCase", QStringLiteral("Uppercase")}},
         LoadEditorOptions,
         [] {
             EXPECT_EQ(EditorOptions.FontName, QStringLiteral("Mono"));
             // The missing size gives 0 and must not end the load, as the three values checked
             // after it are still expected from the file.
             EXPECT_EQ(EditorOptions.FontSize, 0);
             EXPECT_EQ(EditorOptions.LimitRowStatement, 250);
             EXPECT_EQ(EditorOptions.Delimiter, QStringLiteral("/"));
             EXPECT_EQ(EditorOptions.KeywordsCase, QStringLiteral("Uppercase"));
         }},
        {"number texts that are not numbers, the empty text included",
         {{"Tools/filter/tableRecordIni", QString()}, {"Tools/filter/tableRecordFim", QStringLiteral("12x")},
          {"Tools/filter/tableOrderBy", QStringLiteral(" 1 ")}},
         LoadFilterSettings,
         [] {
             // The whole text has to be a number: 12x gives 0 and not 12, and the empty text gives
             // 0. Blanks around a number do no harm, so the last one reads as 1.
             EXPECT_EQ(FilterSettings.tableRecordIni, 0);
             EXPECT_EQ(FilterSettings.tableRecordFim, 0);
             EXPECT_EQ(FilterSettings.tableOrderBy, 1);
         }},
        {"an unreadable tab position takes its kind's own place",
         {{"Configurations/taborder/table", QStringLiteral("16")}, {"Configurations/taborder/view", QStringLiteral("?")},
          {"Configurations/taborder/user", QStringLiteral("0")}},
         LoadTabOrder,
         [] {
             // 16 is the highest place and is taken as stored. The question mark sends view back
             // to its own place 1, and trigger, not stored at all, gets 2. The 0 for user is a
             // real value, since a fallback would have given 16.
             EXPECT_EQ(ObjectTabOrder.table, 16);
             EXPECT_EQ(ObjectTabOrder.view, 1);
             EXPECT_EQ(ObjectTabOrder.trigger, 2);
             EXPECT_EQ(ObjectTabOrder.user, 0);
         }},
        {"an empty table position means no stored order at all",
         {{"Configurations/taborder/table", QString()}, {"Configurations/taborder/view", QStringLiteral("9")}},
         LoadTabOrder,
         [] {
             // The position of table decides for the whole group: it is empty, so the readable 9
             // stored for view is ignored and view gets its own place 1.
             EXPECT_EQ(ObjectTabOrder.table, 0);
             EXPECT_EQ(ObjectTabOrder.view, 1);
         }},
        {"general options are true only for the exact word",
         {{"Tools/general/search_path", QStringLiteral("TRUE")}, {"Tools/general/auto_commit", QStringLiteral("true")}},
         LoadGeneralOptions,
         [] {
             // The comparison minds case, so TRUE counts as false here.
             EXPECT_FALSE(GeneralOptions.search_path);
             EXPECT_TRUE(GeneralOptions.auto_commit);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new file drops the keys of the case before, and the reset below drops its loaded
        // values, which a loader would leave alone where a key is missing.
        newFile();
        resetAll();
        for (const auto& [path, value] : c.stored)
            writeRaw(QString::fromLatin1(path), value);
        EXPECT_NO_THROW(c.load());
        c.check();
    }
}

TEST_F(Settings, DamagedFileNeitherThrowsNorLosesTheReadableValues)
{
    // The doubled backslash is a single one in the file, the INI form of the slash in
    // Tools/editor/FontName. The escape \x02 ends before garbage because g is not a hexadecimal
    // digit. The last section lacks its closing bracket, and what becomes of tip_day under it is
    // not checked.
    replaceFile("[Tools]\n"
                "editor\\FontSize\n"            // a line cut short
                "editor\\FontName=Mono\n"
                "editor\\Delimiter=a, b\n"      // unquoted comma: read back as a list
                "\x01\x02garbage=\xff\xfe\n"
                "[Configurations\n"
                "tip_day=1\n");
    EXPECT_NO_THROW(LoadAllSettings());
    EXPECT_EQ(EditorOptions.FontName, QStringLiteral("Mono"));
    // The line has no equals sign and so no value, which reads as 0, while the font name on the
    // next line is still found.
    EXPECT_EQ(EditorOptions.FontSize, 0);
    // QSettings splits the unquoted text into the parts a and b, so the store has to join them
    // with a comma and a blank to give back the original.
    EXPECT_EQ(EditorOptions.Delimiter, QStringLiteral("a, b"));
}

TEST_F(Settings, FileIsReadableByItsOwnerOnly)
{
    EditorOptions.FontName = QStringLiteral("Mono");
    // The first save creates the file and the password flag writes to it again, so the permissions
    // are checked after a rewrite as well as after creation.
    SaveEditorOptions();
    WriteSavePassword(QStringLiteral("true"));
    const auto perms = QFile::permissions(file());
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_TRUE(perms & QFileDevice::WriteOwner);
    // A single bit set for the group or for others makes this fail.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                          | QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeGroup));
}

TEST_F(Settings, ParameterValuesAreKeptByNameAndType)
{
    // Name and type together identify an item, so four saves leave three items: id as ftInteger,
    // id as ftString, and other. The fourth save finds the first item and replaces its 10 by 11.
    SaveParameterValue(QStringLiteral("10"), QStringLiteral("ftInteger"), QStringLiteral("id"));
    SaveParameterValue(QStringLiteral("ann"), QStringLiteral("ftString"), QStringLiteral("id"));
    SaveParameterValue(QStringLiteral("x"), QStringLiteral("ftString"), QStringLiteral("other"));
    SaveParameterValue(QStringLiteral("11"), QStringLiteral("ftInteger"), QStringLiteral("id")); // update

    EXPECT_EQ(ReadParameterCount(), 3);
    EXPECT_EQ(raw(QStringLiteral("Parameters/qtde_parameters")), QStringLiteral("3"));
    // Items are numbered from 1 in the order they were first saved, and an update keeps the
    // number, so id with ftInteger is still parameter1.
    EXPECT_EQ(raw(QStringLiteral("Parameters/parameter1/name")), QStringLiteral("id"));
    EXPECT_EQ(raw(QStringLiteral("Parameters/parameter1/type")), QStringLiteral("ftInteger"));
    EXPECT_EQ(raw(QStringLiteral("Parameters/parameter1/value")), QStringLiteral("11"));
    EXPECT_EQ(raw(QStringLiteral("Parameters/parameter2/value")), QStringLiteral("ann"));

    // The answer is one flat list that alternates type and value, in stored order, with a pair for
    // each type the name was saved under.
    EXPECT_EQ(GetParameterValues(QStringLiteral("id")),
              (QStringList{QStringLiteral("ftInteger"), QStringLiteral("11"), QStringLiteral("ftString"), QStringLiteral("ann")}));
    // Parameter names are one name space without case, as their marks in a statement are.
    EXPECT_EQ(GetParameterValues(QStringLiteral("ID")), GetParameterValues(QStringLiteral("id")));
    // The other spelling of the name must find the same item: the count stays 3 and the value
    // under parameter1 changes to 12, instead of a fourth item being added.
    SaveParameterValue(QStringLiteral("12"), QStringLiteral("ftInteger"), QStringLiteral("Id"));
    EXPECT_EQ(ReadParameterCount(), 3);
    EXPECT_EQ(raw(QStringLiteral("Parameters/parameter1/value")), QStringLiteral("12"));
    // An unknown name gives an empty list and not an error.
    EXPECT_TRUE(GetParameterValues(QStringLiteral("none")).isEmpty());
}

TEST_F(Settings, ParameterCountThatIsNotANumberLosesNoItem)
{
    SaveParameterValue(QStringLiteral("1"), QStringLiteral("ftInteger"), QStringLiteral("a"));
    SaveParameterValue(QStringLiteral("2"), QStringLiteral("ftInteger"), QStringLiteral("b"));
    // Only the count is spoiled; the two items are still in the file under parameter1 and
    // parameter2.
    writeRaw(QStringLiteral("Parameters/qtde_parameters"), QStringLiteral("two"));

    // The count has to come from the items themselves here, because the text two is no number.
    // Reading it as 0 would hide both items.
    EXPECT_EQ(ReadParameterCount(), 2);
    // With a count of 0 this item would be written over parameter1. It must go in as parameter3,
    // and the save also puts a proper number back into the count.
    SaveParameterValue(QStringLiteral("3"), QStringLiteral("ftInteger"), QStringLiteral("c"));
    EXPECT_EQ(raw(QStringLiteral("Parameters/parameter1/name")), QStringLiteral("a"));
    EXPECT_EQ(raw(QStringLiteral("Parameters/parameter3/name")), QStringLiteral("c"));
    EXPECT_EQ(raw(QStringLiteral("Parameters/qtde_parameters")), QStringLiteral("3"));
}

TEST(StyleFromLetters, OnlyTheWritersOwnSpellings)
{
    // The flags stand in the order in which they initialise TFontStyles in the comparison below.
    struct Case { const char* text; bool b, i, u, s; };
    // Letters count in either case, but only in the order b, i, u, s and at most once each; gaps
    // are fine, so bs is read. Anything else gives no style at all and not the part that could be
    // read: ib is out of order, bb repeats, and biusx and the b after a blank carry a character
    // too many.
    const Case cases[] = {
        {"BI", true, true, false, false}, {"u", false, false, true, false}, {"bius", true, true, true, true},
        {"bs", true, false, false, true}, {"ib", false, false, false, false}, {" ", false, false, false, false},
        {"", false, false, false, false}, {"bb", false, false, false, false}, {"biusx", false, false, false, false},
        {" b", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TFontStyles st = StyleFromLetters(QString::fromLatin1(c.text));
        EXPECT_EQ(st, (TFontStyles{c.b, c.i, c.u, c.s}));
    }
}

TEST(ActiveConnection, IsEmptyOnceItsWindowIsGone)
{
    // Created with new so that the test can end its life at a chosen point, while the connection
    // on the stack lives on. An empty holder afterwards can then only come from the loss of the
    // window.
    auto* window = new QObject;
    // Never opened: only its address is compared, so the test needs no server.
    PgConnection connection;
    ActiveConnection.set(window, &connection);
    EXPECT_EQ(ActiveConnection.get(), &connection);
    // Clearing for a null window must not match the live one, so the connection stays set.
    ActiveConnection.clearIf(nullptr);
    EXPECT_TRUE(ActiveConnection);
    // Nothing tells the holder to clear itself here; it has to notice by itself that the window is
    // gone. Both the bool test and get must agree, or a caller could pass the check and still
    // receive a stale pointer.
    delete window;
    EXPECT_FALSE(ActiveConnection);
    EXPECT_EQ(ActiveConnection.get(), nullptr);
}
