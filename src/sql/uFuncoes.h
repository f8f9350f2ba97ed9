#pragma once

// Shared helpers of the workbench: type names and argument lists, statement kinds and SQL text
// helpers, and the catalog and code-control query texts. No widget: the editor styling and the
// routines that read an editor or the program's settings are in shell/uFuncoesEditor.h.
//
// The routines that only work on text are pure: everything they need comes in as arguments
// (editor text, caret line, schema, a type lookup). The few that need the server take a
// PgConnection.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class PgConnection;

// ---------------------------------------------------------------------------------------------
// Type names and argument lists
// ---------------------------------------------------------------------------------------------

// Catalog spelling ("int4", "character varying", "timestamp with time zone") to the short form of
// the type combo boxes ("integer", "varchar", "timestamptz"). "integer" and "bigint" become
// "serial"/"bigserial" when the default expression starts with "nextval". Unknown names come back
// trimmed, in their own case.
QString GetDisplayTypeName(const QString& defaultExpression, const QString& catalogTypeName);
// The reverse: "varchar" -> "character varying", "timestamptz" -> "timestamp with time zone"...
QString GetCatalogTypeName(const QString& displayTypeName);
bool IsTypeWithLength(const QString& typeName);
bool IsTypeWithScale(const QString& typeName);
// The domain filter's type list: 0 "<none>", 1 "bigint" ... 33 "varchar"; other indexes give "".
QString GetTypeNameByIndex(int index);
QString GetArraySuffix(int dimensions);            // "[]" repeated
QString RepeatString(const QString& text, int count);
QString StripArrayBrackets(const QString& typeText); // every "[" and "]" becomes a blank

// Argument texts of pg_proc as the server gives them, with or without the array braces.
// Mode letters: i in, o out, b inout, v variadic, t table; anything else is ignored.
QStringList GetArgModeList(const QString& modeLetters);
// Type oids cut at blanks and commas; empty pieces are kept (and skipped by the list builders).
QStringList GetArgTypeList(const QString& typeOids);
// Argument names cut at commas; an array element in double quotes is read as such, so an
// unnamed argument ("") is an empty entry and a name holding a comma stays whole.
QStringList GetArgNameList(const QString& names);

// The type name to write for a type the catalog describes by its schema, its name (catalog types
// as format_type spells them) and whether the oid was the array of it.
QString TypeNameToWrite(const QString& typeSchema, const QString& typeName, bool isArray);
// Gives the type name to write for a type oid: catalog types by their display name, the others
// qualified with their schema, arrays with "[]". Empty when the oid is unknown.
using TypeNameLookup = std::function<QString(quint32 typeOid)>;
// Looks the types up on the connection (one query per distinct oid, remembered for the lookup's
// lifetime). Types are found in any schema.
TypeNameLookup MakeTypeNameLookup(PgConnection& connection);

// "(a integer,out b text)": every argument with its mode (in is left out), its quoted name and
// its type; "()" when there is none. A type oid that is not an unsigned 32-bit number throws
// std::invalid_argument. Missing modes count as in, missing names as unnamed. Given the input
// types only (proargtypes) with the modes and names of every argument, each type is paired
// with its own input argument.
// For display and for the argument part of a generated CREATE; to identify an existing function
// in DROP, ALTER or COMMENT use the server's identity (FunctionIdentitySql).
QString BuildArgumentList(const QString& schema, const QStringList& typeOids, const QStringList& modes,
                          const QStringList& names, const TypeNameLookup& lookup);
QString BuildArgumentList(const QString& schema, const QStringList& typeOids, const QStringList& modes,
                          const QStringList& names, PgConnection& connection);
// The completion hint: "a: integer", "b: text" (each in double quotes, joined by ", ").
QString BuildParamHint(const QString& schema, const QStringList& typeOids, const QStringList& names,
                       const TypeNameLookup& lookup);
QString BuildParamHint(const QString& schema, const QStringList& typeOids, const QStringList& names,
                       PgConnection& connection);

// Query-parameter data types as the settings store them: "ftString" 1, "ftInteger" 3,
// "ftBoolean" 5, "ftFloat" 6, "ftDate" 9, "ftTime" 10, "ftDateTime" 11; unknown: 0 / "".
int StrToFieldType(const QString& name);
QString FieldTypeToStr(int code);

// ---------------------------------------------------------------------------------------------
// Statement kinds and SQL text helpers
// ---------------------------------------------------------------------------------------------

// The statement kinds, numbered as the rest of the design counts them: 1 to 4 take values and
// stay in the transaction with 0; 5 to 33 are committed at once.
enum class TStatementKind : int {
    None = 0,
    Select = 1, // select, show and other statements that only return rows
    Delete = 2,
    Update = 3,
    Insert = 4,
    AlterTable = 5,
    AlterIndex = 6,
    AlterFunction = 7,
    AlterDomain = 8,
    AlterSequence = 9,
    AlterType = 10,
    AlterRule = 11,
    AlterSchema = 12,
    CreateTable = 13,
    CreateView = 14,
    CreateTrigger = 15,
    CreateRule = 16,
    CreateDomain = 17,
    CreateSequence = 18,
    CreateType = 19,
    CreateFunction = 20, // create or replace function
    Commit = 21,
    Rollback = 22,
    DropTable = 23,
    DropView = 24,
    DropTrigger = 25,
    DropRule = 26,
    DropDomain = 27,
    DropSequence = 28,
    DropType = 29,
    DropFunction = 30,
    DropSchema = 31,
    SetSearchPath = 32,
    Truncate = 33,
};

// Statement kind from the leading words. A schema qualification of activeSchema ("s." or "\"s\".") is ignored; the name
// elsewhere in the text is left alone. Leading blanks and comments are skipped, blank runs count
// as one blank and a final ";" is no part of the words. VALUES, TABLE, and a WITH or EXPLAIN
// that changes no data return rows: 1.
TStatementKind GetStatementKind(const QString& statement, const QString& activeSchema);
// True for the statements a transaction block cannot hold (VACUUM, CREATE/DROP DATABASE,
// CREATE/DROP INDEX CONCURRENTLY, REINDEX ... CONCURRENTLY, REINDEX DATABASE/SYSTEM,
// ALTER SYSTEM, ALTER DATABASE ... SET TABLESPACE, CREATE/DROP TABLESPACE and SUBSCRIPTION,
// COMMIT/ROLLBACK PREPARED, DISCARD ALL, CLUSTER of every table): they must run outside a
// transaction.
bool IsStatementOutsideTransaction(const QString& statement);
// True for the statements that open, end or mark a transaction (BEGIN, START TRANSACTION,
// COMMIT, END, ROLLBACK, ABORT, SAVEPOINT, RELEASE, PREPARE TRANSACTION); COMMIT PREPARED and
// ROLLBACK PREPARED act on another, prepared transaction and are not counted.
bool IsTransactionControlStatement(const QString& statement);

// The statement around the caret: the lines between the nearest boundary lines above and below
// (a boundary is a line that, trimmed, is empty, equals the delimiter, or is ";"). Lines inside a
// literal, quoted name, dollar-quoted body or block comment are never boundaries. caretLine is
// 0-based; the lines keep the line breaks between them as the text has them.
QString GetStatementAtCaret(const QString& editorText, int caretLine, const QString& delimiter);

// upper != 0 upper-cases, else lower-cases, everything outside literals, quoted names and
// dollar-quoted bodies (comments are changed too).
QString ChangeCaseOutsideQuotes(const QString& text, int upper);
QChar UpCaseAccentedChar(QChar c);
QString FoldAccents(const QString& text);
// Removes "::integer", "::text", "::character varying"... and "do instead" from catalog text for
// display. Text in literals and quoted names is never touched; a cast must end the word (so
// "::texture" stays) and is kept when a type modifier or array brackets follow it.
// Never feed the result back to the server where the cast matters (check, index and rule
// expressions keep the server's own text).
QString StripTypeCasts(const QString& text);
// The text after the word "where" of an index definition (leading blank included), or "".
QString GetWhereClause(const QString& indexDefinition);
bool ContainsIgnoreCase(const QString& part, const QString& text);
bool IsDigitChar(QChar c);
QString GetDigitsOnly(const QString& text);
bool IsWordChar(QChar c);
// The word (letters, digits, "_", "." and quoted names) at the 1-based column; a column on a
// separator belongs to the word that follows it. "select public.tab from x" at 10 gives
// "public.tab"; "\"My S\".t" comes whole, quotes included.
QString GetWordAtColumn(const QString& line, int column);
// "s.tab" or "\"s\".tab" without its leading schema when s is one of the schema names; a word
// that merely begins with a schema's name ("publication") is returned whole.
QString StripSchemaPrefix(const QString& word, const QStringList& schemaNames);
QString StripSchemaPrefix(PgConnection& connection, const QString& word);
// The name after the word "from" (outside literals and comments), or "".
QString GetTableAfterFrom(const QString& query);
// The parts before and after the first "." outside a quoted name, as written.
QString GetSchemaPart(const QString& qualifiedName);
QString GetObjectPart(const QString& qualifiedName);
QString GetLastWord(const QString& line);
QString ExtractBetween(const QString& text, const QString& openingMark, const QString& closingMark);

// ---------------------------------------------------------------------------------------------
// Server version, small facts
// ---------------------------------------------------------------------------------------------

// 8, 9, 10 ... 17: the connection's server major version.
int GetServerMajorVersion(const PgConnection& connection);
QString GetWindowsUserName();
// "March 05, 2010 14:30"
QString FormatDateLong(const QDateTime& when);
// Base address of the web service; empty when none is configured (nothing is then sent).
QString GetWebServiceUrl();

// ---------------------------------------------------------------------------------------------
// Catalog query texts (parameters :asschema, :astable bound by the caller)
// ---------------------------------------------------------------------------------------------

// Triggers of the schema: trigger_name, table_name, enabled (boolean), state_sc, checked_user_sc.
QString BuildTriggerEnabledListSql();
// Triggers of one table: trigger_name, table_name, function_name, trigger_type, event_table,
// for_each, enabled ('S'/'N').
QString BuildTriggerDetailSql();
// Objects depending on a table: object_name, object_type, object_aux.
QString BuildTableDependentsSql();
// Columns of a table or view in order: pk ('S'/'N'), column_name.
QString BuildPKFlagColumnsSql();
// tgenabled as the catalog gives it: 'D' is disabled; 'O', 'A', 'R' are enabled.
bool IsTriggerEnabled(const QString& tgenabled);
// The server's identity of one function (parameter :function_oid): identity_arguments, signature
// (schema-qualified regprocedure text, fit for DROP/ALTER/COMMENT ... FUNCTION).
QString FunctionIdentitySql();

// ---------------------------------------------------------------------------------------------
// Code-control query texts. Names are quoted, values are literals; nothing is pasted bare.
// ---------------------------------------------------------------------------------------------

QString SqlCreateBackupSchema(const QString& backupSchema, const QString& owner);
QString SqlBackupSchemaExists(const QString& backupSchema); // column schema_name
QString SqlDropBackupSchema(const QString& backupSchema);
QString SqlTablesNotInBackup(const QString& schema, const QString& backupSchema);
QString SqlViewsNotInBackup(const QString& schema, const QString& backupSchema);
QString SqlFunctionsNotInBackup(const QString& schema, const QString& backupSchema);
QString SqlTriggerFunctionsNotInBackup(const QString& schema, const QString& backupSchema);
QString SqlTriggersNotInBackup(const QString& schema, const QString& backupSchema);
QString SqlTriggerDefinition(const QString& schema, const QString& triggerName);
QString SqlTriggerFunctionDefinition(const QString& schema, const QString& name);
QString SqlFunctionDefinition(const QString& schema, const QString& name);

// Workspace lists with the code-control state of the schema's control table (:asschema).
QString BuildCCViewListSql(const QString& schema);
QString BuildCCTriggerListSql9(const QString& schema);
QString BuildCCTriggerFuncListSql(const QString& schema);
QString BuildCCFunctionListSql(const QString& schema);
// The same lists without code control (state 'N').
QString BuildViewListSql();
QString BuildTriggerListSql9();
QString BuildTriggerFuncListSql();
QString BuildFunctionListSql();
