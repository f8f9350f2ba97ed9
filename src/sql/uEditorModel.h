#pragma once

// What every object editor's plain model shares, apart from any window: the modes and what an
// opener hands to an editor (its loader reads the object from it), the fields each model
// starts with, the refusal a loader gives for an object that is gone, the refusal a builder
// gives for a change it cannot make whole, and the comment block of the DDL pages.

#include <QString>
#include <QtGlobal>

#include <exception>

constexpr int EditorModeNew = 0;
constexpr int EditorModeEdit = 1;

// What an opener hands to a window's Init.
struct TEditorTarget
{
    QString schema;         // the workspace's schema (the schema editor: the schema to edit)
    QString name;           // the object's name as it exists; empty in new mode
    QString table;          // the table (or view) of a per-table object; empty when not given
    QString database;       // the workspace's database (role and user editors)
    QString backupSchema;   // "backup_" + schema (rename dialogs of the controlled kinds)
    quint32 objectOid = 0;  // the routine's overload (function_oid); 0 when not given
    bool temporary = false; // a table of this session's temporary schema
    int mode = EditorModeNew;
    bool readOnly = false;    // the code-control gate: Compile refuses
    bool codeControl = false; // code control is on for the schema (CodeControlActive)
};

// The fields every editor model starts with. An editor's model derives from it and adds what
// its inputs hold; comparing two models compares every field (= default).
struct TObjectModel
{
    QString schema;      // the schema the object lives in (empty for roles, schemas, languages)
    QString name;        // the Name box
    QString table;       // the table or view of a per-table object; empty for other kinds
    QString description; // the Description memo: the object's comment

    bool operator==(const TObjectModel&) const = default;
};

// A loader found no object of that name (dropped or renamed by someone else meanwhile).
class TObjectNotFound : public std::exception
{
public:
    const char* what() const noexcept override { return "Object not found!"; }
    static QString message() { return QStringLiteral("Object not found!"); }
};

// A builder refuses a change it cannot make whole; message is shown as a "Warning" and nothing
// reaches the apply dialog.
class TCompileRefusal : public std::exception
{
public:
    explicit TCompileRefusal(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The block a DDL page ends with when the description is not blank: a line holding one blank,
// "--COMMENTS--", another line holding one blank, "comment on " + commentOn and
// "  is '<description>';". Empty for a blank description. Lines break with "\n"; the block
// starts with one.
QString CommentsBlock(const QString& commentOn, const QString& description);

// The name a Name box gives: the loaded name while the box still shows it exactly, else what the
// user typed without the blanks around it. A name read from the catalog is used as stored:
// " spaced " and "spaced" are two objects, and trimming the first would act on the second.
QString TypedName(const QString& input, const QString& loaded);

// Refuses to build a statement on an object whose name is empty (a table box that shows
// nothing, a function the lists do not hold): sent as "" the statement would fail on the server
// with a message that does not say what is missing.
void RequireName(const QString& name, const QString& message);

// The refusal of a statement on a table that no box shows.
QString NoTableMessage();

// The longest name the server keeps: a longer one would be cut to 63 bytes.
constexpr int MaxNameBytes = 63;
bool NameTooLong(const QString& name);
// The refusal of such a name.
QString NameTooLongMessage();
