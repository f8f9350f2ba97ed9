/*
 * Turns a constant table of facts about each object kind into the list callers read, and keeps two
 * process-wide maps: window factories by kind and role, and the latest window of each class.
 * Opening a window looks up its factory, creates the window, records it under its class name and
 * then runs its Init, so the window can already be found while Init works. Both maps and the list
 * are built on first use, because registrations may arrive while static objects are still being
 * constructed. Closing walks the windows of one connection and stops at the first that refuses.
 */
#include "uEditorKinds.h"

#include "uRefreshEditors.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

// Plain pointers and numbers, filled by position: a field added or moved here must be added or
// moved in each row of kRows as well. A null pointer says that the kind lacks the thing, and
// buildKinds turns it into an empty string.
struct Row
{
    TBrowserKind kind;
    const char* editor;
    const char* rename;
    const char* duplicate;
    int changeKind;
    // 0 means the kind has no New command, as in the user row.
    int newCommand;
    const char* object; // the word of the warnings: "Select a <object> to edit!"
    const char* duplicateWarning;
    // The spelling differs by list: the rule row reads "tablename", the trigger, key and check
    // rows "table_name".
    const char* tableField;
    bool database, gated, numbered;
    const char* captionNew;
    const char* captionEdit;
    bool qualified;
    const char* nameMessage;
    const char* unchanged;
};

// Two spellings of one message: the four kinds whose captions are not qualified by a schema (role,
// schema, language, user) use the one with a blank before the exclamation mark.
const char* const kChanged = "The object has not changed!";
const char* const kChangedBlank = "The object has not changed !";

// In TBrowserKind order.
const Row kRows[BrowserKindCount] = {
    {bkTable, "TFtable", "TFrenameTable", "TFduplicateTable", 16, 38, "table", "Select a table to duplicate!",
     nullptr, false, false, true, "New table", "Edit Table - ", true, "Enter the table name !", kChanged},
    {bkView, "TFview", "TFrenameView", "TFduplicateView", 12, 39, "view", "Select a view to duplicate!", nullptr,
     false, true, true, "New view", "Edit view - ", true, "Enter the view name !", kChanged},
    {bkTrigger, "TFtrigger", "TFrenameTrigger", nullptr, 5, 40, "trigger", nullptr, "table_name", false, true, true,
     "New trigger", "Edit Trigger - ", true, "Enter the trigger name !", kChanged},
    {bkTgFunction, "TFtriggerFunction", "TFrenameTriggerFunc", "TFduplicateTriggerFunc", 11, 41, "trigger function",
     "Select a trigger function to duplicate!", nullptr, false, true, true, "New trigger function",
     "Edit Trigger Function - ", true, "Enter the trigger function name !", kChanged},
    {bkFunction, "TFfunction", "TFrenameFunction", "TFduplicateFunction", 10, 42, "function",
     "Select a function to duplicate!", nullptr, false, true, false, "New Function", "Edit Function - ", true,
     "Enter the function name !", kChanged},
    {bkPrimaryKey, "TFprimaryKey", "TFrenamePK", nullptr, 4, 43, "primary key", nullptr, "table_name", false, false,
     true, "New primary key", "Edit Primary Key - ", true, "Enter the primary key name !", kChanged},
    {bkForeignKey, "TFforeignKey", nullptr, nullptr, 3, 44, "foreign key", nullptr, "table_name", false, false,
     false, "New Foreign Key", "Edit Foreign Key - ", true, "Enter the foreign key name !", kChanged},
    {bkIndex, "TFindex", "TFrenameIndex", nullptr, 13, 45, "index", nullptr, nullptr, false, false, false,
     "New Index", "Edit Index - ", true, "Enter the index name !", kChanged},
    {bkCheck, "TFcheck", "TFrenameCheck", nullptr, 14, 46, "check", nullptr, "table_name", false, false, false,
     "New Check", "Edit Check - ", true, "Enter the check name !", kChanged},
    {bkRule, "TFrule", nullptr, nullptr, 9, 47, "rule", nullptr, "tablename", false, false, true, "New Rule",
     "Edit Rule - ", true, "Enter the rule name !", kChanged},
    {bkDomain, "TFdomain", nullptr, "TFduplicateDomain", 2, 48, "domain", "Select a domain to duplicate!", nullptr,
     false, false, false, "New Domain", "Edit Domain - ", true, "Enter the domain name!", kChanged},
    {bkSequence, "TFsequence", nullptr, "TFduplicateSequence", 8, 49, "sequence", "Select a sequence to duplicate!",
     nullptr, false, false, true, "New Sequence", "Edit Sequence - ", true, "Enter the sequence name !", kChanged},
    {bkCompType, "TFcompositeType", nullptr, "TFduplicateCompType", 7, 50, "composite type",
     "Select a composite type to duplicate!", nullptr, false, false, false, "New Composite Type",
     "Edit Composite Type - ", true, "Enter the composite type name!", kChanged},
    {bkRole, "TFrole", "TFrenameRole", nullptr, 6, 51, "role", nullptr, nullptr, true, false, true, "New Role",
     "Edit Role - ", false, "Enter the role name !", kChangedBlank},
    {bkSchema, "TFschema", "TFrenameSchema", "TFduplicateSchema", 1, 52, "schema", "Select a schema to duplicate!",
     nullptr, false, false, true, "New Schema", "Edit Schema - ", false, "Enter the schema name !", kChangedBlank},
    {bkLanguage, "TFlanguage", "TFrenameLanguage", "TFduplicateLanguage", 21, 64, "language",
     "Select a language to duplicate!", nullptr, false, false, true, "Language", "Edit Language - ", false,
     "Enter the language name !", kChangedBlank},
    {bkUser, "TFuser", "TFrenameUser", nullptr, 17, 0, "user", nullptr, nullptr, true, false, true, "New user",
     "Edit user - ", false, "Enter the user name !", kChangedBlank},
};

// A null pointer gives an empty string, so callers test isEmpty() and need not know of the table's
// nulls.
QString text(const char* s)
{
    return s ? QString::fromLatin1(s) : QString();
}

QList<TEditorKindDef> buildKinds()
{
    QList<TEditorKindDef> kinds;
    for (const Row& r : kRows) {
        TEditorKindDef d;
        d.kind = r.kind;
        d.editorClass = text(r.editor);
        d.renameClass = text(r.rename);
        d.duplicateClass = text(r.duplicate);
        d.changeKind = r.changeKind;
        d.newCommand = r.newCommand;
        const QString object = text(r.object);
        d.editWarning = QStringLiteral("Select a %1 to edit!").arg(object);
        // Left empty for a kind without a rename class, such as the foreign key. The duplicate
        // warning needs no such test, since its table entry is null already.
        if (r.rename)
            d.renameWarning = QStringLiteral("Select a %1 to rename!").arg(object);
        d.duplicateWarning = text(r.duplicateWarning);
        d.tableField = text(r.tableField);
        d.passesDatabase = r.database;
        d.gated = r.gated;
        d.numbered = r.numbered;
        d.captionNew = text(r.captionNew);
        d.captionEdit = text(r.captionEdit);
        d.captionQualified = r.qualified;
        d.nameMessage = text(r.nameMessage);
        d.unchangedMessage = text(r.unchanged);
        kinds << d;
    }
    return kinds;
}

using Key = QPair<int, int>;

// A function's static is constructed at the first call, so a registration object in another unit
// can insert here whatever order the units are initialised in. A map at namespace scope might not
// exist yet at that moment.
QHash<Key, TWindowFactory>& factories()
{
    static QHash<Key, TWindowFactory> f;
    return f;
}

// The enums become ints so that the pair can use Qt's ready hash; the Duplicate role, for example,
// gives a second part of 2.
Key key(TBrowserKind kind, TWindowRole role)
{
    return {int(kind), int(role)};
}

// A QPointer turns null when its widget is destroyed, so an entry nobody cleared reads as no
// window and does not dangle.
QHash<QString, QPointer<QWidget>>& globals()
{
    static QHash<QString, QPointer<QWidget>> g;
    return g;
}

// Empty when the kind has no such dialog; SetClassGlobal then records nothing.
QString classOf(TBrowserKind kind, TWindowRole role)
{
    const TEditorKindDef& d = EditorKind(kind);
    switch (role) {
    case TWindowRole::Editor: return d.editorClass;
    case TWindowRole::Rename: return d.renameClass;
    case TWindowRole::Duplicate: return d.duplicateClass;
    }
    return {};
}

} // namespace

const QList<TEditorKindDef>& EditorKinds()
{
    // Built once and const from then on, so the references and row pointers handed out below stay
    // valid until the program ends.
    static const QList<TEditorKindDef> kinds = buildKinds();
    return kinds;
}

const TEditorKindDef& EditorKind(TBrowserKind kind)
{
    // The kind is the index, which works only while kRows keeps the order of TBrowserKind. A kind
    // outside the table breaks the precondition of at().
    return EditorKinds().at(kind);
}

const TEditorKindDef* EditorKindOfNewCommand(int code)
{
    // Without this test, code 0 would match the user row, whose 0 stands for no command.
    if (code == 0)
        return nullptr;
    for (const TEditorKindDef& d : EditorKinds())
        if (d.newCommand == code)
            return &d;
    return nullptr;
}

const TEditorKindDef* EditorKindOfClass(const QString& windowClass)
{
    for (const TEditorKindDef& d : EditorKinds())
        if (d.editorClass == windowClass)
            return &d;
    return nullptr;
}

void RegisterWindowFactory(TBrowserKind kind, TWindowRole role, TWindowFactory factory)
{
    // An empty factory removes the entry, so a stored factory can be called and WindowRegistered
    // needs just a key lookup. It is also how TScopedWindowFactory restores a kind that had none.
    // An existing entry is replaced.
    if (factory)
        factories().insert(key(kind, role), std::move(factory));
    else
        factories().remove(key(kind, role));
}

bool WindowRegistered(TBrowserKind kind, TWindowRole role)
{
    return factories().contains(key(kind, role));
}

TWindowFactory WindowFactory(TBrowserKind kind, TWindowRole role)
{
    return factories().value(key(kind, role));
}

TWindowRegistration::TWindowRegistration(TBrowserKind kind, TWindowRole role, TWindowFactory factory)
{
    RegisterWindowFactory(kind, role, std::move(factory));
}

// The previous factory is copied in the initialiser list, before the body replaces it.
TScopedWindowFactory::TScopedWindowFactory(TBrowserKind kind, TWindowRole role, TWindowFactory factory)
    : m_kind(kind), m_role(role), m_previous(WindowFactory(kind, role))
{
    RegisterWindowFactory(kind, role, std::move(factory));
}

TScopedWindowFactory::~TScopedWindowFactory()
{
    // An empty previous factory unregisters the kind again. Scopes on the same kind and role must
    // end in reverse order, or an outer factory is put back too early.
    RegisterWindowFactory(m_kind, m_role, std::move(m_previous));
}

TOpenedWindow* OpenWindow(TBrowserKind kind, TWindowRole role, const TEditorTarget& target, TEditorHost& host,
                          int tag)
{
    // A copy, so the callable stays alive even if the registration changes while it runs.
    const TWindowFactory factory = WindowFactory(kind, role);
    if (!factory)
        return nullptr;
    TOpenedWindow* window = factory();
    if (!window)
        return nullptr;
    // Init may end with the window closing and its widget deleted; the QPointer shows that
    // afterwards, where a plain pointer would not.
    QPointer<QWidget> widget = window->Window();
    // Recorded before Init, so code running inside it already finds this window through
    // ClassGlobal.
    SetClassGlobal(classOf(kind, role), widget);
    window->Tag = tag;
    // A window whose Init failed closes itself, so nothing is deleted here. The second test
    // catches a widget that went away although Init returned true; the window pointer must not be
    // used then.
    if (!window->Init(target, host) || !widget)
        return nullptr;
    return window;
}

QWidget* ClassGlobal(const QString& windowClass)
{
    return globals().value(windowClass);
}

void SetClassGlobal(const QString& windowClass, QWidget* window)
{
    if (!windowClass.isEmpty())
        globals().insert(windowClass, window);
}

void ClearClassGlobal(const QString& windowClass, const QWidget* window)
{
    // If a newer window of the class has taken the entry, the older one closing leaves it in
    // place.
    auto it = globals().find(windowClass);
    if (it != globals().end() && it.value() == window)
        globals().erase(it);
}

bool CloseWindowsOn(const PgConnection* connection)
{
    for (TRefreshableWindow* w : RefreshableWindowsOn(connection)) {
        // Closing one window may take others with it, so a pointer from the list is checked before
        // it is used.
        if (!IsRefreshableWindowOpen(w))
            continue;
        QPointer<QWidget> widget = w->Window();
        if (!widget)
            continue;
        // A refused close counts only if the widget still exists and is visible; one that vanished
        // or was hidden meanwhile is taken as closed. Windows closed before the refusal stay
        // closed.
        if (!widget->close() && widget && widget->isVisible())
            return false;
    }
    return true;
}
