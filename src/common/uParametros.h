#pragma once

// The program's settings, held in process-wide variables. They are loaded from the settings
// store at start-up (uRegistry) and written back group by group by the dialogs that change
// them; readers always use the variables, never the store.

#include "sql/uFilterSql.h"

#include <QPointer>
#include <QString>

class PgConnection;
class QFont;
class QObject;

// ---- Configuration flags (key "Configurations") ----
extern bool Browser_Palette;
extern bool sql_assistant;
extern bool tip_day;
extern int split_left_background; // left position, in pixels, of the workspace's browser splitter

// ---- Position (0 to 16) of each browser page (key "Configurations\taborder") ----
struct TObjectTabOrder
{
    int table = 0;
    int view = 0;
    int trigger = 0;
    int tgfunction = 0;
    int function = 0;
    int primary_key = 0;
    int foreign_key = 0;
    int index = 0;
    int check = 0;
    int rule = 0;
    int domain = 0;
    int sequence = 0;
    int composite_type = 0;
    int role = 0;
    int schema = 0;
    int language = 0;
    int user = 0;
};
extern TObjectTabOrder ObjectTabOrder;

// ---- Default name prefixes of new objects (key "Tools\nomenclatures") ----
struct TNamePrefixes
{
    QString TablePrefix;
    QString ViewPrefix;
    QString FunctionPrefix;
    QString PKPrefix;
    QString TgFunctionPrefix;
    QString FKPrefix;
    QString DomainPrefix;
    QString RulePrefix;
    QString PrefixIndex;
    QString PrefixCheck;
    QString PrefixSequence;
    QString TriggerAfterIns;
    QString TriggerAfterInsUpd;
    QString TriggerAfterInsUpdDel;
    QString TriggerAfterUpd;
    QString TriggerAfterUpdDel;
    QString TriggerAfterDel;
    QString TriggerAfterDelIns;
    QString TriggerBeforeIns;
    QString TriggerBeforeInsUpd;
    QString TriggerBeforeInsUpdDel;
    QString TriggerBeforeUpd;
    QString TriggerBeforeUpdDel;
    QString TriggerBeforeDel;
    QString TriggerBeforeDelIns;
    QString CompTypePrefix;
};
extern TNamePrefixes NamePrefixes;

// ---- Colours and font styles of the SQL editors' token kinds (key "Tools\editor_color") ----
// Colours are colour names ("clNone", "clRed") or numbers; an empty colour keeps the editor's
// own. Styles are font-style letters (see StyleFromLetters); empty or blank keeps the style.
struct TEditorColorSettings
{
    QString CommentBackColor, CommentForeColor, CommentStyle;
    QString AdCommentBackColor, AdCommentForeColor, AdCommentStyle;
    QString DataTypeBackColor, DataTypeForeColor, DataTypeStyle;
    QString DelIdBackColor, DelIdForeColor, DelIdStyle;
    QString ExeptBackColor, ExeptForeColor, ExeptStyle;
    QString FunctionBackColor, FunctionForeColor, FunctionStyle;
    QString IdentifierBackColor, IdentifierForeColor, IdentifierStyle;
    QString KeyBackColor, KeyForeColor, KeyStyle;
    QString NumberBackColor, NumberForeColor, NumberStyle;
    QString PLSQLBackColor, PLSQLForeColor, PLSQLStyle;
    QString SymbolBackColor, SymbolForeColor, SymbolStyle;
    QString TableBackColor, TableForeColor, TableStyle;
};
extern TEditorColorSettings EditorColorSettings;

// ---- SQL editor options (key "Tools\editor") ----
struct TEditorOptions
{
    QString BackgroundColor;
    QString FontColor;
    QString FontName;
    QString ActiveLineColor;
    int FontSize = 0;          // 0 keeps the editor's font size
    int LimitRowStatement = 0; // rows a result reads before it reports its row count
    QString Delimiter;         // statement delimiter line of the SQL editor
    QString KeywordsCase;      // "Unchanged", "Uppercase" or "Lowercase"
};
extern TEditorOptions EditorOptions;

// ---- Object-list filter of the browser pages (key "Tools\filter"; TFilterSettings in uFilterSql) ----
extern TFilterSettings FilterSettings;

// ---- General options (key "Tools\general") ----
struct TGeneralOptions
{
    bool search_path = false; // a new workspace sets search_path to its schema
    bool auto_commit = false;
};
extern TGeneralOptions GeneralOptions;

// ---- Run-time globals, never stored ----

// The connection of the workspace window activated last. It remembers the window that owns
// the connection and answers nullptr as soon as that window is gone, so it never dangles.
class TActiveConnection
{
public:
    void set(QObject* owner, PgConnection* connection);
    void clear();
    // Clears it when it still refers to owner's connection (the owner closes).
    void clearIf(const QObject* owner);

    PgConnection* get() const;
    QObject* owner() const;
    explicit operator bool() const { return get() != nullptr; }
    PgConnection* operator->() const { return get(); }

private:
    QPointer<QObject> m_owner;
    PgConnection* m_connection = nullptr;
};

extern int PendingCommand;                  // command code for the window activated next, 0: none
extern QString ActiveSchema;                // schema name of the workspace window activated last
extern TActiveConnection ActiveConnection;
extern QString CheckOutUser;                // the user name code control records
extern int GotoLineNumber;                  // line chosen in the go-to-line dialog
extern QString NewTabCaption;               // caption entered in the rename-tab dialog
extern int SchemaWindowCount;               // workspace windows created so far

// ---- Small routines ----

// A font-style set as the style letters give it.
struct TFontStyles
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool isEmpty() const { return !bold && !italic && !underline && !strikeOut; }
    bool operator==(const TFontStyles&) const = default;
    // Sets exactly these styles on font.
    void applyTo(QFont& font) const;
};

// Decodes style letters: the whole text, lower-cased, must be the letters of the chosen styles
// in the order b (bold), i (italic), u (underline), s (strike-out), each at most once; any
// other text, the empty text included, gives no style.
TFontStyles StyleFromLetters(const QString& text);
