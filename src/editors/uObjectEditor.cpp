/*
 * Carries an object editor window from construction through loading, compiling and closing.
 * Subclasses add pages and memos in their constructors, then Init shows the window, fills the pick
 * lists and loads or prepares the object. Compile turns the input into Statements, which
 * ApplyScript hands to the apply dialog; refresh steps arriving by name then bring the window up
 * to date or ask it to close. The flags Modified, m_applying and m_inCloseEvent decide whether
 * closing asks first and whether a requested close has to wait.
 */
#include "uObjectEditor.h"

#include "uApi.h"
#include "uChangingMetadata.h"
#include "uGoToLine.h"
#include "uOpeningSize.h"

#include "platform/pg/PgConnection.h"
#include "platform/ui/Prompts.h"
#include "common/uFuncoesEditor.h"
#include "common/uCommandDispatch.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

TFobjectEditor::TFobjectEditor(TBrowserKind kind, QWidget* parent) : QWidget(parent, Qt::Window), m_kind(kind)
{
    // Closing also frees the window, so code that may have led to a close must test a guarded
    // pointer before it touches members again.
    setAttribute(Qt::WA_DeleteOnClose);
    // Replaces the first two letters of the class name by F, so TFlanguage gives Flanguage. The
    // result is also the key under which the window's size is kept.
    setObjectName(QStringLiteral("F") + Kind().editorClass.mid(2));
    setWindowTitle(Kind().captionNew);
    resize(720, 540);

    pcProperties = new QTabWidget(this);
    pcProperties->setObjectName(QStringLiteral("pcProperties"));
    connect(pcProperties, &QTabWidget::currentChanged, this, [this] { pcPropertiesChange(); });

    btnCompile = new QPushButton(QStringLiteral("&Compile"), this);
    btnCompile->setObjectName(QStringLiteral("btnCompile"));
    btnCompile->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("C&lose"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnCompile, &QPushButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCompile);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcProperties, 1);
    layout->addLayout(buttons);

    sSqlSyn = new SqlHighlighter(this);
    sSqlSyn->setObjectName(QStringLiteral("sSqlSyn"));

    pmApi = new QMenu(this);
    pmApi->setObjectName(QStringLiteral("pmApi"));
    auto item = [this](const char* name, const QString& caption, const char* keys) {
        QAction* a = pmApi->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        return a;
    };
    Copy1 = item("Copy1", QStringLiteral("Copy"), "Ctrl+C");
    Cut1 = item("Cut1", QStringLiteral("Cut"), "Ctrl+X");
    Paste1 = item("Paste1", QStringLiteral("Paste"), "Ctrl+V");
    SelectAll1 = item("SelectAll1", QStringLiteral("Select All"), "Ctrl+A");
    pmApi->addSeparator();
    Find1 = item("Find1", QStringLiteral("Find"), "Ctrl+F");
    GotoLine1 = item("GotoLine1", QStringLiteral("Goto Line"), "Ctrl+G");
    // Find and Goto Line work from the keyboard anywhere in the window; the clipboard keys are
    // the memos' own.
    for (QAction* a : {Find1, GotoLine1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(pmApi, &QMenu::aboutToShow, this, &TFobjectEditor::pmApiPopup);
    // These actions read m_popupMemo when triggered, not now: it is set by the memo whose context
    // menu was opened last.
    connect(Copy1, &QAction::triggered, this, [this] { CopyToClipboard(m_popupMemo); });
    connect(Cut1, &QAction::triggered, this, [this] { CutToClipboard(m_popupMemo); });
    connect(Paste1, &QAction::triggered, this, [this] { PasteFromClipboard(m_popupMemo); });
    connect(SelectAll1, &QAction::triggered, this, [this] { SelectAllText(m_popupMemo); });
    connect(Find1, &QAction::triggered, this, &TFobjectEditor::Find1Click);
    connect(GotoLine1, &QAction::triggered, this, &TFobjectEditor::GotoLine1Click);
}

namespace {

// The sizes the user left the editors of each kind at, for this run of the program.
QHash<QString, QSize>& keptSizes()
{
    // Keyed by the editor's object name, so a later window of the same name opens at the size the
    // previous one was left at.
    static QHash<QString, QSize> sizes;
    return sizes;
}

// Set once the window has been shown at its opening size: only then is its size the user's.
const char* const kShownProperty = "korvaldeShown";

} // namespace

void SetEditorOpeningSize(QWidget* editor, int width, int height)
{
    // The property outlives this resize: Init reads it to work out the opening size when no kept
    // size exists.
    editor->setProperty(EditorOpeningSizeProperty, QSize(width, height));
    editor->resize(width, height);
}

TFobjectEditor::~TFobjectEditor()
{
    // A minimized or maximized window has no size worth reopening at, so the earlier entry stays.
    if (property(kShownProperty).toBool() && !isMinimized() && !isMaximized())
        keptSizes().insert(objectName(), size());
    // closeEvent clears this too; here it also covers a window destroyed without being closed.
    ClearClassGlobal(WindowClass(), this);
}

QString TFobjectEditor::WindowClass() const
{
    return Kind().editorClass;
}

TRefreshableWindow* TFobjectEditor::ParentWindow() const
{
    // The parent editor may have been closed before this one, so the stored pointer is checked
    // against the open windows before it is handed out.
    return IsRefreshableWindowOpen(m_parentEditor) ? m_parentEditor : nullptr;
}

PgConnection& TFobjectEditor::Connection() const
{
    Q_ASSERT(m_connection);
    return *m_connection;
}

TEditorHost* TFobjectEditor::Host() const
{
    return m_hostWindow ? m_host : nullptr;
}

// ---- Building --------------------------------------------------------------------------------

int TFobjectEditor::AddPage(QWidget* page, const QString& caption, bool needsObject, TPageLoad load,
                            std::function<void()> loader)
{
    // Entries are appended in step with the tabs, so a tab's index is also its index in m_pages.
    // Adding a tab to pcProperties by another way would break that match.
    Page p;
    p.widget = page;
    p.needsObject = needsObject;
    p.load = load;
    p.loader = std::move(loader);
    m_pages << p;
    // The first tab added becomes current and would emit currentChanged; blocking it keeps loaders
    // from being triggered while the window is still being built. Init makes the missing call
    // itself.
    const QSignalBlocker blocker(pcProperties);
    return pcProperties->addTab(page, caption);
}

QsciScintilla* TFobjectEditor::NewMemo(const QString& objectName, bool plain, bool readOnly)
{
    auto* memo = new QsciScintilla(this);
    memo->setObjectName(objectName);
    memo->setMarginType(0, QsciScintilla::NumberMargin);
    memo->setMarginWidth(0, QStringLiteral("0000"));
    memo->setReadOnly(readOnly);
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo, &QWidget::customContextMenuRequested, this, [this, memo](const QPoint& at) {
        m_popupMemo = memo;
        pmApi->popup(memo->mapToGlobal(at));
    });
    // The filter lets the window see an Esc before the memo consumes it.
    memo->installEventFilter(this);
    // The list is what styleMemos walks through during Init, so a memo created later keeps its
    // default look until styleMemos runs again.
    m_memos << qMakePair(memo, plain);
    return memo;
}

void TFobjectEditor::SetPageMemo(int page, QsciScintilla* memo, bool findable)
{
    // The page must have been added before; an index out of range is ignored.
    if (page >= 0 && page < m_pages.size()) {
        m_pages[page].memo = memo;
        m_pages[page].findable = findable;
    }
}

QsciScintilla* TFobjectEditor::PageMemo(int page) const
{
    return page >= 0 && page < m_pages.size() ? m_pages.at(page).memo : nullptr;
}

int TFobjectEditor::AddDescriptionPage()
{
    smDescription = NewMemo(QStringLiteral("smDescription"), true);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("tsDescription"));
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(smDescription);
    const int page = AddPage(sheet, QStringLiteral("Description"));
    SetPageMemo(page, smDescription);
    return page;
}

int TFobjectEditor::AddDependencyPage(const TDependencyPageDef& def, std::function<void()> fill)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QLatin1String(def.sheetName));
    auto* layout = new QBoxLayout(def.orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, sheet);
    auto box = [layout](const char* title, const char* boxName, const char* treeName, QGroupBox*& group,
                        TDependencyTree*& tree) {
        // A null title leaves that box out and its group and tree pointers untouched, which is why
        // TitleDependencyBoxes tests them.
        if (!title)
            return;
        group = new QGroupBox(QString::fromUtf8(title));
        group->setObjectName(QLatin1String(boxName));
        tree = new TDependencyTree(QLatin1String(treeName));
        (new QVBoxLayout(group))->addWidget(tree);
        layout->addWidget(group, 1);
    };
    box(def.dependTitle, "gbDepend", "tvDepend", gbDepend, tvDepend);
    box(def.dependOnTitle, "gbDependOn", "tvDependOn", gbDependOn, tvDependOn);
    return AddPage(sheet, QString::fromUtf8(def.caption), true, TPageLoad::FirstVisit, std::move(fill));
}

void TFobjectEditor::TitleDependencyBoxes()
{
    if (gbDepend)
        gbDepend->setTitle(QStringLiteral("Objects that depend on ") + LoadedName);
    if (gbDependOn)
        gbDependOn->setTitle(QStringLiteral("Objects that ") + LoadedName + QStringLiteral(" depends on"));
}

int TFobjectEditor::AddDDLPage()
{
    smDDL = NewMemo(QStringLiteral("smDDL"), false, true);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("tsDDL"));
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(smDDL);
    // The text is built anew on every visit, so it follows edits made on the other pages. The page
    // does not need an existing object and therefore stays visible for a new one.
    m_ddlPage = AddPage(sheet, QStringLiteral("DDL"), false, TPageLoad::EveryVisit, [this] {
        smDDL->setText(BuildDDL());
    });
    SetPageMemo(m_ddlPage, smDDL);
    return m_ddlPage;
}

int TFobjectEditor::AddPermissionsPage(TPermissionObject object)
{
    dbPermission = new TPermissionGrid(object, this);
    connect(dbPermission, &TPermissionGrid::cellDoubleClicked, this, &TFobjectEditor::dbPermissionDblClick);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("tsPermissions"));
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(dbPermission);
    // Rights are read again on each visit, and the tab stays hidden until the object exists.
    return AddPage(sheet, QStringLiteral("Permissions"), true, TPageLoad::EveryVisit, [this] { LoadPermissions(); });
}

void TFobjectEditor::WatchChanges(QWidget* control)
{
    // Filling a control from code also raises these signals, so the methods that load the object
    // reset Modified once they are done.
    auto modified = [this] { wp_modificou(); };
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, modified);
    else if (auto* memo = qobject_cast<QsciScintilla*>(control))
        connect(memo, &QsciScintilla::textChanged, this, modified);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Both signals are needed: typing in an editable combo box changes its text without
        // necessarily changing the index.
        connect(combo, &QComboBox::currentIndexChanged, this, modified);
        connect(combo, &QComboBox::editTextChanged, this, modified);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::toggled, this, modified);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        connect(spin, &QSpinBox::valueChanged, this, modified);
}

void TFobjectEditor::AddRefreshStep(const QString& step, std::function<void()> run)
{
    // Registering a step name again replaces the earlier function. The names RefreshStep handles
    // itself take precedence over those added here.
    m_refreshSteps.insert(step, std::move(run));
}

void TFobjectEditor::styleMemos()
{
    if (Host())
        sSqlSyn->setTableNames(Host()->HostTableNames());
    for (const auto& [memo, plain] : std::as_const(m_memos))
        ApplyEditorSettings(memo, sSqlSyn, plain);
}

// ---- Life cycle ------------------------------------------------------------------------------

bool TFobjectEditor::Init(const TEditorTarget& target, TEditorHost& host)
{
    // The target and connection are stored before anything is shown or loaded, because the loaders
    // and captions read them. Returns false when the object could not be loaded; the window is
    // then already closing and the caller must not go on using it.
    Target = target;
    SchemaName = target.schema;
    LoadedName = target.name;
    Mode = target.mode;
    ReadOnly = target.readOnly;
    m_host = &host;
    m_hostWindow = host.HostWindow();
    m_connection = &host.HostConnection();
    if (m_hostWindow)
        connect(m_hostWindow, &QObject::destroyed, this, &TFobjectEditor::hostGone);
    const QSize designed = property(EditorOpeningSizeProperty).toSize();
    // The size kept from an earlier window wins, then the one set by SetEditorOpeningSize, then
    // 720 by 540.
    QSize opening = keptSizes().value(objectName(), designed.isValid() ? designed : QSize(720, 540));
    if (!keptSizes().contains(objectName())) {
        // Every page's tab in sight: a page behind the tab row's arrows is a page the user misses.
        resize(opening);
        if (layout())
            layout()->activate();
        // The difference is what the margins take beside the tab widget. With a tab row of 900, 22
        // around it and the 8 spare, an opening width of 720 grows to 930. The layout was
        // activated above so that these widths are already real.
        const int around = width() - pcProperties->width();
        opening.setWidth(std::max(opening.width(), pcProperties->tabBar()->sizeHint().width() + around + 8));
    }
    // Caps both sides at 95 percent of the usable screen: on 1920 by 1080 that is 1824 by 1026.
    if (const QScreen* room = m_hostWindow ? m_hostWindow->screen() : screen())
        opening = opening.boundedTo(room->availableGeometry().size() * 0.95);
    resize(opening);
    if (QWidget* top = m_hostWindow ? m_hostWindow->window() : nullptr)
        move(top->geometry().center() - rect().center());
    show();
    setProperty(kShownProperty, true);

    styleMemos();
    try {
        // The lists come first, so that LoadObject and PrepareNew find the entries they have to
        // select.
        FillPickLists();
        if (Mode == EditorModeEdit) {
            setWindowTitle(EditCaption());
            LoadObject();
        } else {
            showPagesOfObject(false);
            setWindowTitle(Kind().captionNew);
            PrepareNew();
        }
    } catch (const TObjectNotFound&) {
        prompts().warning(TObjectNotFound::message(), this);
        // Clearing the flag keeps close from asking whether to apply changes to an object that was
        // never loaded.
        Modified = false;
        close();
        return false;
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        Modified = false;
        close();
        return false;
    }
    // Runs the loader of the page in front, which adding the pages did not do. Modified is cleared
    // after it, because filling the controls has set it.
    pcPropertiesChange();
    Modified = false;
    return true;
}

void TFobjectEditor::hostGone()
{
    // The workspace and its connection are gone: nothing can be applied any more.
    m_connection = nullptr;
    // With no host, connection or changes left, the close below goes through without a question.
    m_host = nullptr;
    Modified = false;
    close();
}

QString TFobjectEditor::EditCaption() const
{
    const TEditorKindDef& k = Kind();
    const QString name = LoadedName;
    // A qualified kind shows schema and name, such as public.orders; others show the name alone.
    return k.captionEdit + (k.captionQualified ? SchemaName + QLatin1Char('.') + name : name);
}

void TFobjectEditor::CommitTarget()
{
    // Later opens and list reloads use Target, so it has to follow a rename and the step from new
    // to existing.
    Target.name = LoadedName;
    Target.mode = EditorModeEdit;
}

TPermissionTarget TFobjectEditor::PermissionTarget() const
{
    TPermissionTarget t;
    t.schema = SchemaName;
    t.name = LoadedName;
    t.oid = Target.objectOid;
    t.temporary = Target.temporary;
    return t;
}

void TFobjectEditor::showPagesOfObject(bool show)
{
    // Hiding a tab keeps its index, whereas removing it would shift the pages behind it against
    // m_pages.
    for (int k = 0; k < m_pages.size(); ++k)
        if (m_pages.at(k).needsObject)
            pcProperties->setTabVisible(k, show);
}

void TFobjectEditor::pcPropertiesChange()
{
    const int index = pcProperties->currentIndex();
    // The connection is missing before Init and after the workspace has gone; no loader may run
    // then.
    if (index < 0 || index >= m_pages.size() || !m_connection)
        return;
    Page& page = m_pages[index];
    if (!page.loader || page.load == TPageLoad::Never)
        return;
    if (page.load == TPageLoad::FirstVisit && page.loaded)
        return;
    // Marked before the loader runs, so that a nested call does not start it a second time. A
    // database error takes the mark back, and the next visit tries again.
    page.loaded = true;
    try {
        page.loader();
    } catch (const PgError& e) {
        page.loaded = false;
        prompts().warning(e.text(), this);
    }
}

TOpenedWindow* TFobjectEditor::OpenSubEditor(TBrowserKind kind, TEditorTarget target)
{
    TEditorHost* host = Host();
    if (!host)
        return nullptr;
    // A target without a schema takes this object's schema, while the database is always the
    // host's.
    if (target.schema.isEmpty())
        target.schema = SchemaName;
    target.database = host->HostDatabase();
    TOpenedWindow* window = OpenWindow(kind, TWindowRole::Editor, target, *host);
    if (auto* editor = dynamic_cast<TFobjectEditor*>(window))
        editor->SetParentEditor(this);
    return window;
}

// ---- Compile and apply -----------------------------------------------------------------------

bool TFobjectEditor::btnCompileClick()
{
    // Returns true only when the script was committed; closeEvent relies on this to decide whether
    // the window may close. Each check that fails shows its own message and leaves the input as it
    // is.
    if (ReadOnly) {
        prompts().warning(QStringLiteral("The object is not checked for you!"), this);
        return false;
    }
    const QString name = NameInput();
    // Trimming serves this test only: a name of blanks is refused, but blanks around a real name
    // are kept.
    if (name.trimmed().isEmpty()) {
        prompts().warning(Kind().nameMessage, this);
        return false;
    }
    if (NameTooLong(name)) {
        prompts().warning(NameTooLongMessage(), this);
        return false;
    }
    try {
        Statements = BuildScript();
    } catch (const TCompileRefusal& refusal) {
        prompts().warning(refusal.message(), this);
        return false;
    }
    // An empty script means that nothing differs from the loaded values, so the apply dialog is
    // not opened.
    if (Statements.isEmpty()) {
        prompts().warning(Kind().unchangedMessage, this);
        return false;
    }
    return ApplyScript(Kind().changeKind);
}

bool TFobjectEditor::ApplyScript(int changeKind, bool runAlone)
{
    if (!m_connection || Statements.isEmpty())
        return false;
    // While this is set, CloseAfterApply only notes the wish to close, and AfterCommit knows that
    // the commit is this window's own.
    m_applying = true;
    m_changedMeanwhile = false;
    // A script built against the loaded values would put back what another session changed
    // since: its statements run only while the object is still as loaded.
    TApplyCheck check;
    // The check covers this kind's own change to an existing object. A new object has no loaded
    // values to compare, and a script of another change kind runs without the check.
    if (Mode == EditorModeEdit && changeKind == Kind().changeKind)
        check = [this](PgConnection& connection) {
            const bool same = StillAsLoaded(connection);
            // Remembered in a member because the apply call returns only whether it committed, not
            // why it did not.
            m_changedMeanwhile = !same;
            return same;
        };
    // The window can be destroyed while the apply dialog is open; after that no member may be read
    // or written.
    const QPointer<TFobjectEditor> self = this;
    const bool committed = ShowChangingMetadata(this, this, *m_connection, Statements, changeKind, runAlone, check);
    if (!self)
        return committed;
    m_applying = false;
    // Offers a reload only for a script stopped by the check. The default answer is No, so a hasty
    // Enter keeps the user's input.
    if (!committed && m_changedMeanwhile) {
        m_changedMeanwhile = false;
        TApplyOutcome stale;
        stale.status = TApplyOutcome::Stale;
        if (prompts().question(stale.message() + QStringLiteral("\n\nLoad it again? What this window shows now will be lost."),
                               this, Prompts::No)
            == Prompts::Yes)
            ReloadObject();
    }
    // Carries out a close that was put off during the apply. Inside closeEvent it is left alone,
    // since that close is already under way.
    if (m_closeAfterApply && !m_inCloseEvent) {
        m_closeAfterApply = false;
        close();
    }
    return committed;
}

bool TFobjectEditor::ReloadObject()
{
    if (!m_connection || Mode != EditorModeEdit)
        return false;
    try {
        LoadObject();
    } catch (const TObjectNotFound&) {
        prompts().warning(TObjectNotFound::message(), this);
        return false;
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        return false;
    }
    // Pages read on their first visit are marked unread, so they load again when next opened; the
    // page in front is loaded right below.
    for (Page& page : m_pages)
        if (page.load == TPageLoad::FirstVisit)
            page.loaded = false;
    pcPropertiesChange();
    Modified = false;
    return true;
}

void TFobjectEditor::CloseAfterApply()
{
    // What the window showed was committed: closing it loses nothing.
    Modified = false;
    // Closing now would pull the window from under the running apply or the open question, so the
    // wish is stored and met once they return.
    if (m_applying || m_inCloseEvent)
        m_closeAfterApply = true;
    else
        close();
}

void TFobjectEditor::AfterCommit()
{
    // A new object exists only once this window's own script is committed: a sub-editor's
    // commit does not make it.
    if (Mode == EditorModeNew && !m_applying)
        return;
    // Has to be taken before Mode changes, as the hidden pages are shown only on the step from new
    // to existing.
    const bool wasNew = Mode == EditorModeNew;
    Mode = EditorModeEdit;
    // The name just committed becomes the loaded one, so a rename is followed. It must be set
    // before CommitTarget and LoadObject, which work from it.
    LoadedName = NameInput();
    CommitTarget();
    if (wasNew)
        showPagesOfObject(true);
    // The loaded values follow what the server now holds, so that the next Compile compares
    // with it (and repeats nothing it already did).
    try {
        LoadObject();
    } catch (const TObjectNotFound&) {
    } catch (const PgError&) {
    }
    setWindowTitle(EditCaption());
    for (Page& page : m_pages)
        if (page.load == TPageLoad::FirstVisit)
            page.loaded = false;
    pcPropertiesChange();
    Modified = false;
    // The host may have gone meanwhile. Target already carries the new name here, so the list is
    // read again at the right object.
    if (TEditorHost* host = Host())
        host->ReloadBrowserPageAt(m_kind, Target);
}

void TFobjectEditor::RefreshStep(const QString& step)
{
    // A name that is neither built in nor registered through AddRefreshStep is passed over without
    // a message.
    if (step == QLatin1String("AfterCommit"))
        AfterCommit();
    else if (step == QLatin1String("Close"))
        CloseAfterApply();
    else if (step == QLatin1String("LoadPermissions"))
        LoadPermissions();
    else if (const auto it = m_refreshSteps.constFind(step); it != m_refreshSteps.constEnd())
        it.value()();
}

void TFobjectEditor::wp_modificou()
{
    Modified = true;
}

// ---- Permissions -----------------------------------------------------------------------------

void TFobjectEditor::LoadPermissions()
{
    // The refresh step can reach an editor that has no permission grid or whose object does not
    // exist yet; there is nothing to read then.
    if (!dbPermission || !m_connection || Mode != EditorModeEdit)
        return;
    dbPermission->cdsPermission()->setRows(LoadPermissionRows(*m_connection, dbPermission->object(), PermissionTarget()));
}

void TFobjectEditor::dbPermissionDblClick(const QString& field, const QString& value, const QString& role)
{
    if (!dbPermission)
        return;
    const QString statement = PermissionStatement(dbPermission->object(), PermissionTarget(), field, value, role);
    // An empty statement means that the clicked cell calls for no change. Otherwise the statement
    // replaces whatever Compile had left in Statements.
    if (statement.isEmpty())
        return;
    Statements = {statement};
    // A language's permissions are the language's own change.
    ApplyScript(dbPermission->object() == TPermissionObject::Language ? Kind().changeKind : 19);
}

// ---- Memos: go to line, Find, popup ----------------------------------------------------------

void TFobjectEditor::GotoLine1Click()
{
    QsciScintilla* memo = PageMemo(pcProperties->currentIndex());
    if (!memo)
        return;
    ShowGoToLine(memo);
    if (FgoToLine)
        connect(FgoToLine.data(), &TFgoToLine::lineChosen, this, [this] {
            // The dialog's OK hands the line over through PendingCommand; this window takes it
            // at once rather than wait for its next activation.
            if (PendingCommand == Cmd::GoToLine) {
                // Cleared before the jump, so a second handler of the same signal or a later
                // activation finds nothing left to do.
                PendingCommand = Cmd::None;
                GoToLine(GotoLineNumber);
            }
        });
}

void TFobjectEditor::GoToLine(int line)
{
    GoToLineOf(PageMemo(pcProperties->currentIndex()), line);
}

void TFobjectEditor::FormActivate()
{
    EditorFormActivate([this](int line) { GoToLine(line); });
}

void TFobjectEditor::Find1Click()
{
    // Created on first use and then kept, so the search text is still there next time; as a child
    // it is freed with the window.
    if (!findDlg) {
        findDlg = new TFindDialog(this);
        findDlg->setObjectName(QStringLiteral("findDlg"));
        connect(findDlg, &TFindDialog::find, this, &TFobjectEditor::findDlgFind);
    }
    findDlg->show();
    findDlg->raise();
    findDlg->activateWindow();
}

void TFobjectEditor::findDlgFind()
{
    const int index = pcProperties->currentIndex();
    QsciScintilla* memo = PageMemo(index);
    // The order of the tests matters: a memo is returned only for an index within m_pages, so the
    // page can be read right after.
    if (!memo || !m_pages.at(index).findable || !findDlg)
        return;
    const TTextFinder::Step step = m_finder.FindNext(memo->text(), findDlg->findText());
    if (!step.found) {
        if (!step.message.isEmpty())
            prompts().information(step.message, findDlg);
        return;
    }
    SelectTextRange(memo, step.start, step.length);
    memo->setFocus();
}

void TFobjectEditor::pmApiPopup()
{
    // The second test matters when no tab is current: the index is then -1 and must not match an
    // m_ddlPage of -1.
    const bool ddl = pcProperties->currentIndex() == m_ddlPage && m_ddlPage >= 0;
    Paste1->setEnabled(!ddl);
    Cut1->setEnabled(!ddl);
}

// ---- Window events ---------------------------------------------------------------------------

void TFobjectEditor::closeEvent(QCloseEvent* event)
{
    // The question was already settled by an earlier close, so a repeated one is accepted without
    // asking again.
    if (m_closing) {
        event->accept();
        return;
    }
    if (Modified && m_connection) {
        // While this is set, a Close step raised by the compile below is only noted and does not
        // call close from within this event.
        m_inCloseEvent = true;
        const Prompts::Answer answer = prompts().questionCancel(QStringLiteral("Apply your changes?"), this);
        bool stay = answer == Prompts::Cancel;
        // A compile that was refused, failed or was cancelled keeps the window open with its
        // input.
        if (answer == Prompts::Yes)
            stay = !btnCompileClick();
        m_inCloseEvent = false;
        if (stay) {
            // Drops a close noted during the failed attempt, which would otherwise take effect
            // after a later apply.
            m_closeAfterApply = false;
            event->ignore();
            return;
        }
    }
    m_closing = true;
    ClearClassGlobal(WindowClass(), this);
    event->accept();
    // The main window (the workspace's own window) comes to the front.
    if (m_hostWindow) {
        QWidget* main = m_hostWindow->window();
        main->raise();
        main->activateWindow();
    }
}

bool TFobjectEditor::closeOnEscape(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    // In an inactive window the key is still reported as used, but nothing closes.
    if (isActiveWindow())
        close();
    return true;
}

void TFobjectEditor::keyPressEvent(QKeyEvent* event)
{
    // Reached by an Esc that no control used for itself: an open in-place cell editor, a combo
    // box's list or a grid's row in edit takes its Esc before it comes up here.
    if (closeOnEscape(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFobjectEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A memo takes every Esc for itself, also when it has nothing to cancel: the window's Esc
    // is then lost. Only an open list or call tip keeps it.
    if (event->type() == QEvent::KeyPress)
        if (auto* memo = qobject_cast<QsciScintilla*>(watched);
            memo && !memo->isListActive() && !memo->isCallTipActive()
            && closeOnEscape(static_cast<QKeyEvent*>(event)))
            return true;
    return QWidget::eventFilter(watched, event);
}

void TFobjectEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The same event arrives when the window loses activation, so the second test picks out the
    // gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}
