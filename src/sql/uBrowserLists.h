#pragma once

// The browser pages' lists without any widget: which pages there are, what each one's store
// holds and shows, the catalog query each list is read with, and the loader that turns a query
// result into the rows of a store (connection -> rows).

#include "platform/pg/PgResult.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

// The 17 kinds in the fixed kind order of the browser sheets (BrowserSheets in uNewSchema.h):
// the value is the sheet's index there.
enum TBrowserKind {
    bkTable,
    bkView,
    bkTrigger,
    bkTgFunction,
    bkFunction,
    bkPrimaryKey,
    bkForeignKey,
    bkIndex,
    bkCheck,
    bkRule,
    bkDomain,
    bkSequence,
    bkCompType,
    bkRole,
    bkSchema,
    bkLanguage,
    bkUser,
};
constexpr int BrowserKindCount = 17;

// What the first column of a list draws instead of its text.
enum class TBrowserMark {
    None,
    Temporary,   // tmp: 'S' for a temporary table
    CodeControl, // state_sc with checked_user_sc
};

struct TBrowserColumn
{
    QString field;
    QString title;
    int chars = 0; // display width in characters
};

// One tool button of a page's tool bar.
struct TBrowserButton
{
    enum Role { New, Edit, Drop, Enable, Disable, Filter, Refresh, Reindex };
    QString name; // tbNewTable...
    QString hint; // "New Table"...
    Role role;
};

struct TBrowserPageDef
{
    TBrowserKind kind;   // also the index of the page's sheet in BrowserSheets (uNewSchema.h)
    QString suffix;      // Table, PK...: tb<suffix>, dbw<suffix>, spl<suffix>, pSplit<suffix>, pnCount<suffix>
    QString toolBar;     // tbTable...
    QString store;       // cdsTable...
    QString query;       // ztable...: the name of the kept list text
    QString nameField;   // the field that names the row's object
    QString kindWord;    // CurrentObject's kind word; empty where the page does not set it
    QString filterWord;  // the filter dialog's kind word; empty for the pages without a filter
    QStringList fields;  // every field of the store, shown and hidden
    QList<TBrowserColumn> columns; // the shown ones, in order
    TBrowserMark mark = TBrowserMark::None;
    QList<TBrowserButton> buttons;
    QStringList menuItems; // captions of the pmProperties items the page shows, in menu order

    QString grid() const { return QStringLiteral("dbw") + suffix; }
    QString splitter() const { return QStringLiteral("spl") + suffix; }
    QString assistantHost() const { return QStringLiteral("pSplit") + suffix; }
    QString countPanel() const { return QStringLiteral("pnCount") + suffix; }
    bool hasFilter() const { return !filterWord.isEmpty(); }
    // The name of a tool button by its role; empty when the page has none.
    QString button(TBrowserButton::Role role) const;
};

// All 17 page definitions, indexed by TBrowserKind.
const QList<TBrowserPageDef>& BrowserPageDefs();
const TBrowserPageDef& BrowserPageDef(TBrowserKind kind);

// Object name of a pmProperties item from its caption: "Drop Table Cascade" -> "DropTableCascade1".
QString PropertiesItemName(const QString& caption);
// Every pmProperties caption in menu order; "-" stands for a separator.
const QStringList& PropertiesMenuLayout();

// ---- List query texts -----------------------------------------------------------------------
// The text each list is read with, without an order by on the eleven filterable pages (the
// filter appends conditions and the order). Parameter :asschema is the window's schema, except
// on Roles, Users, Schemas and Languages, which have none.
QString BrowserListSql(TBrowserKind kind);
// The Tables page's second list: the temporary tables of this session only (another session's
// temporary table cannot be reached through this connection, and its name would point at the
// ordinary table of the same name). No parameter.
QString BrowserTempTableListSql();
bool BrowserListHasSchemaParameter(TBrowserKind kind);

// ---- Store ----------------------------------------------------------------------------------
// The rows of one list: fixed fields, values as text. enabled (Triggers) is "true" or "false".
// The store keeps the results it was filled from and turns a value into text only when it is
// read, so that a long list costs the reload no more than the server's answer.
class TBrowserRows
{
public:
    TBrowserRows() = default;
    explicit TBrowserRows(QStringList fields) : m_fields(std::move(fields)) {}

    const QStringList& fields() const { return m_fields; }
    int fieldIndex(const QString& field) const { return m_fields.indexOf(field); }
    int rowCount() const { return m_rowCount; }
    QString value(int row, int field) const;
    QString value(int row, const QString& field) const;
    // Every value of one field, in row order.
    QStringList column(const QString& field) const;

    // Appends every row of a result: each field is read from the result's column of the same
    // name (atemp fills tmp); a field the result lacks stays empty.
    void append(const PgResult& result);

private:
    struct Segment
    {
        PgResult result;
        QList<int> source; // result column of each field, -1 when the result lacks it
        int firstRow = 0;
    };
    QStringList m_fields;
    QList<Segment> m_segments;
    int m_rowCount = 0;
    int m_enabledField = -1;
};

// ---- Row identity ---------------------------------------------------------------------------
// What tells one row's object from the others of its list. The name alone does not where names
// repeat: a check, trigger, rule or key of one name on several tables, the overloads of a
// routine, a temporary table beside an ordinary one of its name.
struct TBrowserRowKey
{
    QString name;
    QString table;          // the table of a per-table object; empty: any table
    quint32 oid = 0;        // a routine's overload (function_oid); 0: any overload
    bool temporary = false; // Tables: a table of the session's temporary schema

    bool operator==(const TBrowserRowKey&) const = default;
};
// The key of a list's row (an empty key for a row the list does not have).
TBrowserRowKey BrowserRowKey(TBrowserKind kind, const TBrowserRows& rows, int row);
// The first row of the list whose object the key names; -1 when the list has none.
int FindBrowserRow(TBrowserKind kind, const TBrowserRows& rows, const TBrowserRowKey& key);

// Runs one list query (a catalog read: inside the user's open transaction it runs under a
// savepoint, so a failure leaves that transaction as it was) and appends its rows. Throws
// PgError when the server refuses it.
void LoadBrowserRows(PgConnection& connection, const QString& sql, const QString& schema, bool withSchema,
                     TBrowserRows& rows);
