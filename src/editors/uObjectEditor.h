#pragma once

// The object editor frame: what every editor window shares. An editor kind is small and mostly
// declarative; the frame owns the rest.
//
// HOW TO ADD AN EDITOR KIND (the sequence editor as the example)
//
// 1. The plain side, in src/sql (no widgets; tested without a window):
//      struct TSequenceModel : TObjectModel            // schema, name, table, description come
//      {                                               // with TObjectModel
//          QString increment; bool cycle = false; ...
//          bool operator==(const TSequenceModel&) const = default;
//      };
//      // connection -> model; throws TObjectNotFound when it is gone, PgError when refused.
//      TSequenceModel LoadSequence(PgConnection&, const TEditorTarget&);
//      // edited inputs + loaded values + mode -> statement list (each ends with ";", lines
//      // break with "\r"); empty when nothing changed; throws TCompileRefusal for a change it
//      // cannot make whole.
//      QStringList BuildSequenceScript(const TSequenceModel& edited, const TSequenceModel& loaded, int mode);
//      // model -> the create statement of the DDL page (the frame adds the comment block).
//      QString BuildSequenceDDL(const TSequenceModel&);
//    The loader reads through the uDdlQueries texts; the builders quote every name.
//
// 2. The window, in src/editors/uSequence.h/.cpp: a class of the typed frame, its controls and
//    its binding table, one line per control:
//      class TFsequence : public TFobjectEditorOf<TSequenceModel>
//      {
//      public:
//          TFsequence() : TFobjectEditorOf(bkSequence, {LoadSequence, BuildSequenceScript,
//                                                       BuildSequenceDDL, commentOn})
//          {
//              // Properties page with its controls, then the shared pages:
//              AddPage(properties, "Properties");
//              AddPage(dependencies, "Dependencies", true, TPageLoad::FirstVisit, [this] { ... });
//              AddDescriptionPage();   // smDescription, bound to description
//              AddDDLPage();           // smDDL, rebuilt on each visit
//              AddPermissionsPage(TPermissionObject::Sequence);
//              bind(edtName, &TSequenceModel::name);
//              bind(edtIncrement, &TSequenceModel::increment);
//              bind(cbxCycle, &TSequenceModel::cycle);
//          }
//      };
//    A control no bind() overload fits (a grid, a list pair) takes bindCustom(control, read,
//    write) and calls wp_modificou() on change (WatchChanges does it for the common controls).
//    Loaders named by the refresh table (LoadColumns...) are AddRefreshStep("LoadColumns", ...).
//
// 3. Its row: in uSequence.cpp,
//      static const TWindowRegistration registration(bkSequence, TWindowRole::Editor,
//                                                    [] { return new TFsequence; });
//    The fixed facts of the kind (class name, object-kind code, New command, captions, the
//    name and "not changed" messages, what the opener passes) are the kind's row of the kinds
//    table (uEditorKinds.cpp): check them against the Part and mend them there.
//
// 4. Tests: a table of (loaded, edited, mode) -> statements for the builders; the kind's row in
//    the round trip over real objects (tests/support/EditorRoundTrip.h); offscreen, the window
//    through its object names (tests/support/ExampleEditor.h shows a whole small kind).
//
// The frame does the rest: Init (store, connect, style, pick lists, load or new, modified flag
// cleared last), modes and captions, the modified flag (every bound control sets it), the close
// prompt ("Apply your changes?": Yes closes only after a commit), Compile and its refusals
// (read-only, empty name, a name over 63 bytes, TCompileRefusal, nothing changed), ApplyScript
// (the one road to the apply dialog), AfterCommit (new becomes edit, the loaded values and
// inputs are read again, the lazy pages load again, the workspace reloads the kind's list),
// lazy pages, the DDL page with its comment block, the permissions page and its statements,
// Find, go to line (PendingCommand 8), the memo popup, the class global, closing with the
// workspace.

#include "uEditorBlocks.h"
#include "common/uEditorKinds.h"
#include "common/uRefreshEditors.h"

#include "common/uCommands.h"
#include "sql/uEditorModel.h"
#include "sql/uPermissionSql.h"
#include "common/uSqlTabFind.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QWidget>

#include <functional>

class QGroupBox;
class QMenu;
class QPushButton;
class QTabWidget;
class SqlHighlighter;

enum class TPageLoad {
    Never,      // the page's controls are filled with the object
    FirstVisit, // its loader runs on the first visit (and again on the first visit after a commit)
    EveryVisit, // its loader runs on every visit
};

class TFobjectEditor : public QWidget, public TOpenedWindow, public TRefreshableWindow, public TCommandTarget
{
    Q_OBJECT
public:
    explicit TFobjectEditor(TBrowserKind kind, QWidget* parent = nullptr);
    ~TFobjectEditor() override;

    const TEditorKindDef& Kind() const { return EditorKind(m_kind); }

    // ---- State ----
    QString SchemaName;
    QString LoadedName;        // the object's name as it exists; empty until it does
    int Mode = EditorModeNew;
    bool Modified = false;
    bool ReadOnly = false;     // set by the code-control gate: Compile refuses
    QStringList Statements;    // refilled by each Compile and permission change
    TEditorTarget Target;      // what the opener handed over, kept current after each commit

    // ---- Components ----
    QTabWidget* pcProperties = nullptr;
    QPushButton* btnCompile = nullptr;
    QPushButton* btnClose = nullptr;
    QsciScintilla* smDescription = nullptr; // AddDescriptionPage
    QsciScintilla* smDDL = nullptr;         // AddDDLPage
    TPermissionGrid* dbPermission = nullptr; // AddPermissionsPage
    // AddDependencyPage: the objects that depend on this one, and those it depends on
    QGroupBox* gbDepend = nullptr;
    TDependencyTree* tvDepend = nullptr;
    QGroupBox* gbDependOn = nullptr;
    TDependencyTree* tvDependOn = nullptr;
    SqlHighlighter* sSqlSyn = nullptr;
    QMenu* pmApi = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* Find1 = nullptr;
    QAction* GotoLine1 = nullptr;
    TFindDialog* findDlg = nullptr;

    // ---- Operations ----
    bool Init(const TEditorTarget& target, TEditorHost& host) override;
    // Compile: true when the script was committed.
    bool btnCompileClick();
    // The one road to the apply dialog: true when the statements were committed. The window's
    // own script for an existing object runs only while the object is still as the window
    // loaded it; otherwise nothing runs and the user may load it again.
    bool ApplyScript(int changeKind, bool runAlone = false);
    // Reads the object again into the inputs and the loaded values; what the window showed is
    // dropped. False (and a warning shown) when it could not be read.
    bool ReloadObject();
    // After a commit of this window's script (the apply dialog's refresh calls it).
    virtual void AfterCommit();
    void LoadPermissions();
    void GoToLine(int line);
    void wp_modificou();
    void dbPermissionDblClick(const QString& field, const QString& value, const QString& role);
    void GotoLine1Click();
    void Find1Click();
    void findDlgFind();
    void pmApiPopup();
    // Closes the window now, or, while its apply dialog runs, as soon as the dialog has closed.
    void CloseAfterApply();

    PgConnection& Connection() const;
    TEditorHost* Host() const;
    bool HasConnection() const { return m_connection != nullptr; }
    // A sub-editor opened by another editor (a table editor's index editor) names it here: its
    // commits reach that editor's after-commit step too.
    void SetParentEditor(TRefreshableWindow* parent) { m_parentEditor = parent; }
    // Opens another kind's editor from this one (the table editor's Add Index): the same
    // workspace, the schema of this window unless the target names one, and this window behind
    // it. nullptr when that kind has no editor or it could not show its object.
    TOpenedWindow* OpenSubEditor(TBrowserKind kind, TEditorTarget target);
    // The memo of a page, for go to line and Find; nullptr when the page has none.
    QsciScintilla* PageMemo(int page) const;
    int FindPosition() const { return m_finder.position(); }

    // TOpenedWindow and TRefreshableWindow
    QWidget* Window() override { return this; }
    QString WindowClass() const override;
    const PgConnection* WindowConnection() const override { return m_connection; }
    TRefreshableWindow* ParentWindow() const override;
    void RefreshStep(const QString& step) override;
    // TCommandTarget: acts on go to line (8) only; every other code is dropped.
    void FormActivate() override;

protected:
    // ---- What a kind supplies (TFobjectEditorOf supplies all but the first) ----
    virtual void FillPickLists() {}
    // Edit mode: the object into the inputs and the loaded values. Throws TObjectNotFound or
    // PgError.
    virtual void LoadObject() = 0;
    // New mode: the inputs of a new object.
    virtual void PrepareNew() = 0;
    virtual QStringList BuildScript() = 0;
    // Inside the apply's transaction: the object as the server holds it now still equals what
    // the window loaded. A kind without a loaded model has nothing to compare.
    virtual bool StillAsLoaded(PgConnection&) { return true; }
    // The DDL page's text, comment block included.
    virtual QString BuildDDL() = 0;
    virtual QString NameInput() const = 0;
    // The caption of edit mode (the kinds table's prefix and the names).
    virtual QString EditCaption() const;
    // After a commit: Target follows what was committed (name; a kind adds its table, oid...).
    virtual void CommitTarget();
    // The object the permissions page shows.
    virtual TPermissionTarget PermissionTarget() const;

    // ---- Building the window ----
    // Appends a page; needsObject pages are hidden in new mode and shown after the first
    // commit. Returns its index.
    int AddPage(QWidget* page, const QString& caption, bool needsObject = false, TPageLoad load = TPageLoad::Never,
                std::function<void()> loader = {});
    int AddDescriptionPage();
    int AddDDLPage();
    int AddPermissionsPage(TPermissionObject object);
    // The page of the dependency trees, filled on its first visit. A box whose title is nullptr
    // is left out; an empty title waits for TitleDependencyBoxes.
    struct TDependencyPageDef
    {
        const char* sheetName; // the page's object name
        const char* caption;
        const char* dependTitle;
        const char* dependOnTitle;
        Qt::Orientation orientation = Qt::Horizontal;
    };
    int AddDependencyPage(const TDependencyPageDef& def, std::function<void()> fill);
    // The boxes named after the loaded object.
    void TitleDependencyBoxes();
    // A memo styled with the editor settings (plain: the Description memo's style), with line
    // numbers and the pmApi popup.
    QsciScintilla* NewMemo(const QString& objectName, bool plain, bool readOnly = false);
    // The memo that go to line and Find use on a page.
    void SetPageMemo(int page, QsciScintilla* memo, bool findable = true);
    // Any change of the control sets the modified flag.
    void WatchChanges(QWidget* control);
    void AddRefreshStep(const QString& step, std::function<void()> run);

    void closeEvent(QCloseEvent* event) override;
    // Esc closes the window as its Close button does, from any control that has no use for it.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Page
    {
        QWidget* widget = nullptr;
        bool needsObject = false;
        TPageLoad load = TPageLoad::Never;
        std::function<void()> loader;
        bool loaded = false;
        QsciScintilla* memo = nullptr;
        bool findable = true;
    };
    void pcPropertiesChange();
    // True when the key is a plain Esc: the window, when active, was asked to close.
    bool closeOnEscape(QKeyEvent* event);
    void showPagesOfObject(bool show);
    void styleMemos();
    void hostGone();

    TBrowserKind m_kind;
    PgConnection* m_connection = nullptr;
    TEditorHost* m_host = nullptr;
    QPointer<QWidget> m_hostWindow;
    TRefreshableWindow* m_parentEditor = nullptr;
    QList<Page> m_pages;
    QList<QPair<QsciScintilla*, bool>> m_memos; // memo, plain
    QHash<QString, std::function<void()>> m_refreshSteps;
    QsciScintilla* m_popupMemo = nullptr;
    int m_ddlPage = -1;
    TTextFinder m_finder;
    bool m_applying = false;
    bool m_changedMeanwhile = false; // the last apply's check found the object changed
    bool m_closeAfterApply = false;
    bool m_inCloseEvent = false;
    bool m_closing = false;
};

// ---- The typed frame ---------------------------------------------------------------------------

// The plain functions of a kind.
template <typename Model>
struct TEditorModelDef
{
    std::function<Model(PgConnection&, const TEditorTarget&)> load;
    std::function<QStringList(const Model& edited, const Model& loaded, int mode)> buildScript;
    std::function<QString(const Model&)> buildDDL;
    // What the DDL page's comment block comments on ("sequence \"s\".\"n\""); none: no block.
    std::function<QString(const Model&)> commentOn;
    // A new object's inputs; none: the schema and table of the target, the rest empty.
    std::function<Model(const TEditorTarget&)> newModel;
};

// The binding table: controls to the model's fields and back.
template <typename Model>
class TBindings
{
public:
    struct Binding
    {
        QWidget* control;
        std::function<void(Model&)> read;
        std::function<void(const Model&)> write;
    };
    void add(QWidget* control, std::function<void(Model&)> read, std::function<void(const Model&)> write)
    {
        m_bindings.push_back({control, std::move(read), std::move(write)});
    }
    void read(Model& model) const
    {
        for (const Binding& b : m_bindings)
            b.read(model);
    }
    void write(const Model& model) const
    {
        for (const Binding& b : m_bindings)
            b.write(model);
    }
    const QList<Binding>& bindings() const { return m_bindings; }

private:
    QList<Binding> m_bindings;
};

template <typename Model>
class TFobjectEditorOf : public TFobjectEditor
{
public:
    TFobjectEditorOf(TBrowserKind kind, TEditorModelDef<Model> def, QWidget* parent = nullptr)
        : TFobjectEditor(kind, parent), m_def(std::move(def))
    {
    }

    Model Loaded;          // the values read by the last load
    TBindings<Model> Bindings;

    // The model as the controls show it; fields no control shows keep what was shown last.
    Model Inputs() const
    {
        Model m = m_shown;
        Bindings.read(m);
        return m;
    }
    void ShowModel(const Model& model)
    {
        m_shown = model;
        Bindings.write(model);
    }

    void bind(QLineEdit* edit, QString Model::*field)
    {
        Bindings.add(edit, [=](Model& m) { m.*field = edit->text(); },
                     [=](const Model& m) { edit->setText(m.*field); });
        WatchChanges(edit);
    }
    void bind(QsciScintilla* memo, QString Model::*field)
    {
        Bindings.add(memo, [=](Model& m) { m.*field = memo->text(); },
                     [=](const Model& m) { memo->setText(m.*field); });
        WatchChanges(memo);
    }
    void bind(QCheckBox* box, bool Model::*field)
    {
        Bindings.add(box, [=](Model& m) { m.*field = box->isChecked(); },
                     [=](const Model& m) { box->setChecked(m.*field); });
        WatchChanges(box);
    }
    // The combo box's text (its current item, or what was typed into an editable one).
    void bind(QComboBox* combo, QString Model::*field)
    {
        Bindings.add(combo, [=](Model& m) { m.*field = combo->currentText(); },
                     [=](const Model& m) {
                         const int i = combo->findText(m.*field);
                         if (i >= 0 || !combo->isEditable())
                             combo->setCurrentIndex(i);
                         else
                             combo->setEditText(m.*field);
                     });
        WatchChanges(combo);
    }
    void bindIndex(QComboBox* combo, int Model::*field)
    {
        Bindings.add(combo, [=](Model& m) { m.*field = combo->currentIndex(); },
                     [=](const Model& m) { combo->setCurrentIndex(m.*field); });
        WatchChanges(combo);
    }
    void bind(QSpinBox* spin, int Model::*field)
    {
        Bindings.add(spin, [=](Model& m) { m.*field = spin->value(); },
                     [=](const Model& m) { spin->setValue(m.*field); });
        WatchChanges(spin);
    }
    // A control of its own kind: it calls wp_modificou() when the user changes it.
    void bindCustom(QWidget* control, std::function<void(Model&)> read, std::function<void(const Model&)> write)
    {
        Bindings.add(control, std::move(read), std::move(write));
    }

    int AddDescriptionPage()
    {
        const int page = TFobjectEditor::AddDescriptionPage();
        bind(smDescription, &Model::description);
        return page;
    }

protected:
    void LoadObject() override
    {
        Model loaded = m_def.load(Connection(), Target);
        Loaded = loaded;
        ShowModel(loaded);
    }
    void PrepareNew() override
    {
        Model fresh;
        if (m_def.newModel) {
            fresh = m_def.newModel(Target);
        } else {
            fresh.schema = Target.schema;
            fresh.table = Target.table;
        }
        Loaded = Model{};
        Loaded.schema = fresh.schema;
        Loaded.table = fresh.table;
        ShowModel(fresh);
    }
    QStringList BuildScript() override { return m_def.buildScript(Inputs(), Loaded, Mode); }
    bool StillAsLoaded(PgConnection& connection) override
    {
        try {
            return SameObject(m_def.load(connection, Target), Loaded);
        } catch (const TObjectNotFound&) {
            return false;
        }
    }
    // Whether two reads of the object say the same; a kind whose model holds what moves without
    // anyone editing the object (a sequence's position) leaves that out.
    virtual bool SameObject(const Model& now, const Model& loaded) const { return now == loaded; }
    QString BuildDDL() override
    {
        const Model m = Inputs();
        QString text = m_def.buildDDL ? m_def.buildDDL(m) : QString();
        if (m_def.commentOn)
            text += CommentsBlock(m_def.commentOn(m), m.description);
        return text;
    }
    QString NameInput() const override { return Inputs().name; }
    void CommitTarget() override
    {
        TFobjectEditor::CommitTarget();
        const Model m = Inputs();
        if (!m.table.isEmpty())
            Target.table = m.table;
    }

private:
    TEditorModelDef<Model> m_def;
    Model m_shown;
};
