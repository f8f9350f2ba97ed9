// The workspace's openers: New, Edit, Rename and Duplicate of every kind, the grids' Enter and
// double-click, the main window's New Object commands and F4. Windows are opened by kind
// through the registry of factories (uEditorKinds); no editor's class is known here.
#include "uNewSchema.h"

#include "uBrowserPage.h"
#include "uSqlTab.h"
#include "uSqlTabs.h"

#include "platform/ui/Prompts.h"
#include "common/uParametros.h"
#include "sql/uFuncoes.h"
#include "sql/uObjectLookup.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QMenu>

namespace {

// The pmProperties item of a page whose caption starts with verb ("New ", "Edit "...).
QString itemOf(const TBrowserPageDef& def, const QString& verb)
{
    // The first caption that starts with the verb wins; a page whose menu lacks the verb yields a
    // null string, which EnableOpeners tests before it looks for the action.
    for (const QString& caption : def.menuItems)
        if (caption.startsWith(verb))
            return PropertiesItemName(caption);
    return {};
}

// The trailing space keeps the match to the whole verb, so a caption that merely begins with the
// same letters is not taken.
const QString kNew = QStringLiteral("New ");
const QString kEdit = QStringLiteral("Edit ");
const QString kRename = QStringLiteral("Rename ");
const QString kDuplicate = QStringLiteral("Duplicate ");

// The routine lists carry the overload of their row.
bool routineKind(TBrowserKind kind)
{
    return kind == bkFunction || kind == bkTgFunction;
}

// The kinds F4 finds, by the lookup's object_type.
const QHash<QString, TBrowserKind>& kindsByType()
{
    // Built at the first call and shared by later ones. The keys must be spelled as the lookup
    // reports them: OpenObjectByName opens nothing, and says nothing, for a type that is not here.
    static const QHash<QString, TBrowserKind> kinds = {
        {QStringLiteral("table"), bkTable},
        {QStringLiteral("view"), bkView},
        {QStringLiteral("trigger"), bkTrigger},
        {QStringLiteral("trigger_function"), bkTgFunction},
        {QStringLiteral("function"), bkFunction},
        {QStringLiteral("primary_key"), bkPrimaryKey},
        {QStringLiteral("foreign_key"), bkForeignKey},
        {QStringLiteral("index"), bkIndex},
        {QStringLiteral("check"), bkCheck},
        {QStringLiteral("rule"), bkRule},
        {QStringLiteral("domain"), bkDomain},
        {QStringLiteral("sequence"), bkSequence},
        {QStringLiteral("composite_type"), bkCompType},
        {QStringLiteral("role"), bkRole},
        {QStringLiteral("user"), bkUser},
        {QStringLiteral("schema"), bkSchema},
    };
    return kinds;
}

} // namespace

// Connects each kind's menu items, tool buttons and grid to the openers, then sets which of them
// are enabled. To be run once, after the pages, pmProperties and SqlTabs exist: a second run would
// connect everything again and one click would open two windows.
void TFnewSchema::wireOpeners()
{
    for (int k = 0; k < BrowserKindCount; ++k) {
        const TBrowserKind kind = TBrowserKind(k);
        TBrowserPage* page = m_pages[k];
        const TBrowserPageDef& def = page->def();
        auto wire = [this](const QString& name, std::function<void()> run) {
            if (QAction* item = pmProperties->findChild<QAction*>(name))
                connect(item, &QAction::triggered, this, std::move(run));
        };
        wire(itemOf(def, kNew), [this, kind] { NewObject(kind); });
        wire(itemOf(def, kEdit), [this, kind] { EditObject(kind); });
        wire(itemOf(def, kRename), [this, kind] { RenameObject(kind); });
        wire(itemOf(def, kDuplicate), [this, kind] { DuplicateObject(kind); });
        if (QAction* a = page->toolAction(def.button(TBrowserButton::New)))
            connect(a, &QAction::triggered, this, [this, kind] { NewObject(kind); });
        if (QAction* a = page->toolAction(def.button(TBrowserButton::Edit)))
            connect(a, &QAction::triggered, this, [this, kind] { EditObject(kind); });
        // The row is read when the signal comes, not when it is connected, so the grid's selection
        // of that moment counts. Unlike EditObject, this path stays silent when no row is
        // selected.
        connect(page, &TBrowserPage::openRequested, this, [this, kind, page] {
            const int row = page->currentRow();
            if (row < 0 || !WindowRegistered(kind, TWindowRole::Editor))
                return;
            const TEditorTarget t = targetOfRow(kind, row);
            OpenObjectEditor(kind, t.name, EditorModeEdit, t.table, t.objectOid, t.temporary);
        });
    }
    connect(SqlTabs, &TSqlTabs::openObjectAtCaret, this, &TFnewSchema::OpenObjectAtCaret);
    EnableOpeners();
}

// Enables an opener only where a window is registered for its kind and role. New and Edit share
// the Editor role, so they go on and off together, while Rename and Duplicate each depend on their
// own.
void TFnewSchema::EnableOpeners()
{
    for (int k = 0; k < BrowserKindCount; ++k) {
        const TBrowserKind kind = TBrowserKind(k);
        TBrowserPage* page = m_pages[k];
        const TBrowserPageDef& def = page->def();
        const bool editor = WindowRegistered(kind, TWindowRole::Editor);
        const QList<QPair<QString, bool>> items = {
            {itemOf(def, kNew), editor},
            {itemOf(def, kEdit), editor},
            {itemOf(def, kRename), WindowRegistered(kind, TWindowRole::Rename)},
            {itemOf(def, kDuplicate), WindowRegistered(kind, TWindowRole::Duplicate)},
        };
        // The empty name is ruled out first because findChild with a null name matches any child,
        // and an unrelated action would be switched.
        for (const auto& [name, on] : items)
            if (QAction* item = name.isEmpty() ? nullptr : pmProperties->findChild<QAction*>(name))
                item->setEnabled(on);
        // A list that failed to load keeps its New and Edit taken away (Roles, Users).
        for (TBrowserButton::Role role : {TBrowserButton::New, TBrowserButton::Edit})
            if (QAction* a = page->toolAction(def.button(role)); a && !m_openersRefused[k])
                a->setEnabled(editor);
    }
}

int TFnewSchema::NextEditorNumber()
{
    // Incremented before it is returned, so two calls do not get the same number. Kinds that are
    // not numbered take 0 in OpenObjectEditor instead.
    return ++m_editorCounter;
}

// Fills a target from one row of the kind's page. The row must be valid, which the callers check
// first; mode and readOnly keep their defaults and are set later on the way to the window.
TEditorTarget TFnewSchema::targetOfRow(TBrowserKind kind, int row) const
{
    const TEditorKindDef& k = EditorKind(kind);
    const TBrowserPageDef& def = BrowserPageDef(kind);
    const TBrowserRows& rows = m_pages[kind]->rows();
    TEditorTarget t;
    t.schema = SchemaName;
    t.database = DatabaseName;
    t.backupSchema = BackupSchemaName;
    t.codeControl = CodeControlActive == 1;
    t.name = rows.value(row, def.nameField);
    if (!k.tableField.isEmpty())
        t.table = rows.value(row, k.tableField);
    // Overloads share a name, so the oid tells which one the row means. A text that is not a
    // number gives 0.
    if (routineKind(kind))
        t.objectOid = rows.value(row, QStringLiteral("function_oid")).toUInt();
    if (kind == bkTable)
        t.temporary = rows.value(row, QStringLiteral("tmp")) == QLatin1String("S");
    return t;
}

// The way to an editor for New, Edit, the grids and F4 alike. Returns null when the kind has no
// editor registered. For a gated kind opened to edit, CurrentObject must already describe the
// object, since PassGate judges that one and not the name given here.
TOpenedWindow* TFnewSchema::OpenObjectEditor(TBrowserKind kind, const QString& name, int mode, const QString& table,
                                             quint32 oid, bool temporary)
{
    const TEditorKindDef& k = EditorKind(kind);
    if (!WindowRegistered(kind, TWindowRole::Editor))
        return nullptr;
    TEditorTarget t;
    t.schema = SchemaName;
    t.database = DatabaseName;
    t.backupSchema = BackupSchemaName;
    t.codeControl = CodeControlActive == 1;
    // A new object has no name yet, so one passed with another mode is dropped.
    t.name = mode == EditorModeEdit ? name : QString();
    t.table = table;
    t.objectOid = oid;
    t.temporary = temporary;
    t.mode = mode;
    // The gate's answer travels to the window in t.readOnly. New objects skip it, as there is
    // nothing to check out.
    if (k.gated && mode == EditorModeEdit)
        PassGate(TGateVariant::EditorOpening, &t.readOnly);
    return OpenWindow(kind, TWindowRole::Editor, t, *this, k.numbered ? NextEditorNumber() : 0);
}

void TFnewSchema::NewObject(TBrowserKind kind)
{
    OpenObjectEditor(kind, QString(), EditorModeNew);
}

void TFnewSchema::NewObjectByCommand(int code)
{
    // A code that belongs to no kind gives null and the command does nothing.
    if (const TEditorKindDef* k = EditorKindOfNewCommand(code))
        NewObject(k->kind);
}

void TFnewSchema::EditObject(TBrowserKind kind)
{
    const TEditorKindDef& k = EditorKind(kind);
    const int row = m_pages[kind]->currentRow();
    // No selected row becomes an empty target, so it meets the same blank-name test and the same
    // warning as a row without a name.
    const TEditorTarget t = row >= 0 ? targetOfRow(kind, row) : TEditorTarget{};
    if (t.name.trimmed().isEmpty()) {
        prompts().warning(k.editWarning, this);
        return;
    }
    OpenObjectEditor(kind, t.name, EditorModeEdit, t.table, t.objectOid, t.temporary);
}

void TFnewSchema::RenameObject(TBrowserKind kind)
{
    const TEditorKindDef& k = EditorKind(kind);
    // Renaming asks the gate only when the kind is gated and code control is on; DuplicateObject
    // passes false because it leaves the existing object as it is.
    openRowDialog(kind, TWindowRole::Rename, k.renameWarning, k.gated && CodeControlActive == 1);
}

void TFnewSchema::DuplicateObject(TBrowserKind kind)
{
    openRowDialog(kind, TWindowRole::Duplicate, EditorKind(kind).duplicateWarning, false);
}

// The order matters: the row is checked before the gate, so the user is not asked to check out
// anything when nothing is selected.
void TFnewSchema::openRowDialog(TBrowserKind kind, TWindowRole role, const QString& warning, bool gated)
{
    if (!WindowRegistered(kind, role))
        return;
    const int row = m_pages[kind]->currentRow();
    TEditorTarget t = row >= 0 ? targetOfRow(kind, row) : TEditorTarget{};
    if (t.name.trimmed().isEmpty()) {
        prompts().warning(warning, this);
        return;
    }
    // A trigger's and a check's dialogs act on the row's own table.
    if (kind == bkTrigger || kind == bkCheck)
        t.table = m_pages[kind]->rows().value(row, QStringLiteral("table_name"));
    if (gated && !PassGate(TGateVariant::Rename))
        return;
    // Rename and Duplicate also start from an existing object, hence the edit mode.
    t.mode = EditorModeEdit;
    OpenWindow(kind, role, t, *this);
}

// Decides whether work on CurrentObject may go on, offering a check-out when the gate asks for
// one. Answering No to the question gives two results: for EditorOpening it returns true with
// *readOnly set, for Rename it returns false. The readOnly pointer may be null.
bool TFnewSchema::PassGate(TGateVariant variant, bool* readOnly)
{
    if (readOnly)
        *readOnly = false;
    TGateDecision d = CodeControlGate(variant, CurrentObject.mark, CurrentObject.checkedUser, CheckOutUser);
    if (d.outcome == TGateDecision::Ask) {
        if (prompts().question(GateQuestion, this) == Prompts::Yes) {
            // The question is about the current object alone, also while several rows are walked.
            openCheckDialog(TCheckOperation::CheckOut, true);
            // Only what the check-out really gave goes on.
            QPair<QString, QString> state{CurrentObject.mark, CurrentObject.checkedUser};
            // ReadCurrentState may be unset; the marks CurrentObject holds after the dialog are
            // then used, which is why the pair is filled only once the dialog has closed.
            if (ReadCurrentState)
                state = ReadCurrentState();
            d = CodeControlGateAfterCheckOut(variant, state.first, state.second, CheckOutUser);
        } else {
            // The empty message keeps the information box below from showing: the user has just
            // answered and needs no further notice.
            d = {variant == TGateVariant::EditorOpening ? TGateDecision::ReadOnly : TGateDecision::Stop, {}};
        }
    }
    if (!d.message.isEmpty())
        prompts().information(d.message, this);
    switch (d.outcome) {
    case TGateDecision::Proceed:
        return true;
    // Read-only still counts as passed: the window opens, and only the flag tells it not to allow
    // changes.
    case TGateDecision::ReadOnly:
        if (readOnly)
            *readOnly = true;
        return true;
    // Stop ends here, and so does a gate that still asks after the check-out: the question is not
    // put twice.
    default:
        return false;
    }
}

void TFnewSchema::HostWorkPending()
{
    // Only ever tells the runner that work is pending. Without an open transaction its flag is
    // left as it was, not set back.
    if (m_zconexao.inTransaction())
        SqlTabs->runner().SetNoPendingTransaction(false);
}

// The gate for windows that name their own object instead of the selected one. With code control
// off, or for a kind that is not gated, it passes at once with *readOnly false.
bool TFnewSchema::HostPassGate(TGateVariant variant, TBrowserKind kind, const QString& name, const QString& mark,
                               const QString& checkedUser, bool* readOnly)
{
    if (readOnly)
        *readOnly = false;
    if (CodeControlActive != 1 || !EditorKind(kind).gated)
        return true;
    // The gate and its check-out read the current object: the one the window names, for as
    // long as the gate runs.
    const auto kept = CurrentObject;
    CurrentObject.name = name;
    CurrentObject.kind = BrowserPageDef(kind).kindWord;
    CurrentObject.mark = mark;
    CurrentObject.checkedUser = checkedUser;
    const bool pass = PassGate(variant, readOnly);
    // Whatever the gate or its dialog changed in CurrentObject is dropped here, so the workspace's
    // own selection is the same as before the call.
    CurrentObject = kept;
    return pass;
}

// ---- F4 --------------------------------------------------------------------------------------

void TFnewSchema::OpenObjectAtCaret(TSqlTab* tab)
{
    if (!tab || !tab->editor || !m_zconexao.isOpen())
        return;
    QsciScintilla* e = tab->editor;
    // The caret's character column (the editor counts bytes).
    const long position = e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const int line = int(e->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position));
    const long lineStart = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    QString lineText = e->text(line);
    // The editor returns the line with its line end, which may be one or two characters; neither
    // may become part of the word.
    while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r')))
        lineText.chop(1);
    // Cuts the line's UTF-8 bytes at the caret and counts the characters they decode to. In "ação"
    // with the caret after "ç", the offset is 3 bytes (1 + 2), the cut text is "aç" and the column
    // is 2.
    const int column = int(QString::fromUtf8(lineText.toUtf8().left(int(position - lineStart))).size());
    const QString word = GetWordAtColumn(lineText, column);
    if (word.trimmed().isEmpty())
        return;
    // Two different outcomes: a failed query throws and shows the server's text, while an empty
    // result means the search ran and found nothing.
    std::optional<TFoundObject> found;
    try {
        found = LookupObject(m_zconexao, SchemaName, word);
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        return;
    }
    if (!found) {
        prompts().warning(QStringLiteral("Object not found!"), this);
        return;
    }
    OpenObjectByName(found->type, found->name, found->aux, found->oid);
}

void TFnewSchema::OpenObjectByName(const QString& objectType, const QString& name, const QString& aux, quint32 oid)
{
    const auto it = kindsByType().constFind(objectType);
    if (it == kindsByType().constEnd())
        return;
    const TBrowserKind kind = it.value();
    // Per-table objects come with the table the lookup found them on.
    const QString table = EditorKind(kind).tableField.isEmpty() ? QString() : aux;
    // The gate reads the current object: F4 names one of its own.
    CurrentObject.name = name;
    CurrentObject.kind = objectType;
    // Cleared so that the marks of the object selected before do not decide for this one. They
    // stay empty when the name is not among the page's rows.
    CurrentObject.mark = QString();
    CurrentObject.checkedUser = QString();
    if (CodeControlActive == 1 && EditorKind(kind).gated) {
        const TBrowserPageDef& def = BrowserPageDef(kind);
        const TBrowserRows& rows = m_pages[kind]->rows();
        const int row = int(rows.column(def.nameField).indexOf(name));
        if (row >= 0) {
            CurrentObject.mark = rows.value(row, QStringLiteral("state_sc"));
            CurrentObject.checkedUser = rows.value(row, QStringLiteral("checked_user_sc"));
        }
    }
    // CurrentObject keeps naming the F4 object afterwards, unlike in HostPassGate, which puts the
    // former one back.
    OpenObjectEditor(kind, name, EditorModeEdit, table, oid);
}

// ---- Host ------------------------------------------------------------------------------------

QStringList TFnewSchema::HostTableNames() const
{
    // Taken from the rows the tables page holds at this moment, so the answer is only as recent as
    // that page's last load.
    return m_pages[bkTable]->rows().column(QStringLiteral("tablename"));
}

void TFnewSchema::ReloadBrowserPage(TBrowserKind kind)
{
    // A page never shown loads when it is first shown.
    if (m_pageLoaded[kind])
        reloadPage(kind);
}
