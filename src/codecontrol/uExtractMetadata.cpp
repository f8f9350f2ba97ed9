/*
 * Lets the user pick database objects, builds their SQL script and saves it to a file. Init fills
 * both trees with the same categories and loads the objects into the available one; picking moves
 * nodes between the trees. A node carries only an index into m_objects, which SelectedObjects
 * turns back into the object. Extract then runs from the file name check through WriteScript to
 * SaveScript, using the drag order of bgOrder and the options as they stand at that moment.
 */
#include "uExtractMetadata.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/ui/KindIcon.h"
#include "platform/ui/Prompts.h"
#include "common/uFuncoesEditor.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// A QPointer turns null by itself when the window is destroyed, so a reader has to test it first.
QPointer<TFextractMetadata> FextractMetadata;

namespace {

// Kind 0 is stored as -1 and kind 2 as -3, which keeps categories apart from object 0. The same
// formula decodes: -1 - (-3) = 2.
constexpr int IndexRole = Qt::UserRole;     // object: its index; category: -1 - kind index
constexpr int ImageRole = Qt::UserRole + 1; // the category image

const QString kFileFilter = QStringLiteral("Sql files (*.sql)|*.sql|All files (*.*)|*.*");

QToolButton* moveButton(const char* name, const QString& hint, const QString& text)
{
    auto* b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

QTreeWidget* objectTree(const char* name)
{
    auto* t = new QTreeWidget;
    t->setObjectName(QLatin1String(name));
    t->setHeaderHidden(true);
    t->setSortingEnabled(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

// Finds the category by its stored number, not by its position, and returns null if the tree has
// none for that kind. Callers have to test the result.
QTreeWidgetItem* categoryOf(QTreeWidget* tree, int kind)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->data(0, IndexRole).toInt() == -1 - kind)
            return tree->topLevelItem(i);
    return nullptr;
}

// Restores the cursor when the scope ends, also through an exception. Qt stacks override cursors,
// so each set needs exactly one restore; a copy would restore twice and is therefore forbidden.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TFextractMetadata::TFextractMetadata(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FextractMetadata"));
    setWindowTitle(QStringLiteral("Extract Metadata"));
    resize(640, 480);

    pcMetadata = new QTabWidget;
    pcMetadata->setObjectName(QStringLiteral("pcMetadata"));
    tsMetaObjects = new QWidget;
    tsMetaObjects->setObjectName(QStringLiteral("tsMetaObjects"));
    tsOptions = new QWidget;
    tsOptions->setObjectName(QStringLiteral("tsOptions"));
    tsOutput = new QWidget;
    tsOutput->setObjectName(QStringLiteral("tsOutput"));
    pcMetadata->addTab(tsMetaObjects, QStringLiteral("Meta Objects"));
    pcMetadata->addTab(tsOptions, QStringLiteral("Options"));
    pcMetadata->addTab(tsOutput, QStringLiteral("Output"));

    // Meta Objects
    tvAvailable = objectTree("tvAvailable");
    tvSelected = objectTree("tvSelected");
    spAdd = moveButton("spAdd", QStringLiteral("Add"), QStringLiteral(">"));
    spRemove = moveButton("spRemove", QStringLiteral("Remove"), QStringLiteral("<"));
    spAddAll = moveButton("spAddAll", QStringLiteral("Add all"), QStringLiteral(">>"));
    spRemoveAll = moveButton("spRemoveAll", QStringLiteral("Remove all"), QStringLiteral("<<"));
    cbxExtractAll = new QCheckBox(QStringLiteral("Extract All"));
    cbxExtractAll->setObjectName(QStringLiteral("cbxExtractAll"));
    // Most widgets here are made without a parent. They get one when the layout they are in is
    // installed on a widget, and from then on that widget deletes them.
    auto* available = new QGroupBox(QStringLiteral("Available Objects"));
    (new QVBoxLayout(available))->addWidget(tvAvailable);
    auto* selected = new QGroupBox(QStringLiteral("Selected Objects"));
    (new QVBoxLayout(selected))->addWidget(tvSelected);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QToolButton* b : {spAdd, spRemove, spAddAll, spRemoveAll})
        moves->addWidget(b);
    moves->addStretch();
    auto* trees = new QHBoxLayout;
    trees->addWidget(available, 1);
    trees->addLayout(moves);
    trees->addWidget(selected, 1);
    auto* objectsLayout = new QVBoxLayout(tsMetaObjects);
    objectsLayout->addLayout(trees, 1);
    objectsLayout->addWidget(cbxExtractAll);

    // Options
    jvFileScript = new QLineEdit;
    jvFileScript->setObjectName(QStringLiteral("jvFileScript"));
    jvFileScriptButton = new QToolButton;
    jvFileScriptButton->setObjectName(QStringLiteral("jvFileScriptButton"));
    jvFileScriptButton->setText(QStringLiteral("..."));
    edtDelimiter = new QLineEdit(QStringLiteral(";"));
    edtDelimiter->setObjectName(QStringLiteral("edtDelimiter"));
    cbxIncludeSchema = new QCheckBox(QStringLiteral("Include Schema"));
    cbxIncludeSchema->setObjectName(QStringLiteral("cbxIncludeSchema"));
    cbxIncludeSchema->setChecked(true);
    lblSchemaName = new QLabel(QStringLiteral("Schema name:"));
    lblSchemaName->setObjectName(QStringLiteral("lblSchemaName"));
    edtSchemaName = new QLineEdit;
    edtSchemaName->setObjectName(QStringLiteral("edtSchemaName"));
    auto* options = new QGroupBox(QStringLiteral("Options"));
    auto* grid = new QGridLayout(options);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(jvFileScript, 1);
    fileRow->addWidget(jvFileScriptButton);
    grid->addWidget(new QLabel(QStringLiteral("File:")), 0, 0);
    grid->addLayout(fileRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Delimiter:")), 1, 0);
    grid->addWidget(edtDelimiter, 1, 1);
    grid->addWidget(cbxIncludeSchema, 2, 1);
    grid->addWidget(lblSchemaName, 3, 0);
    grid->addWidget(edtSchemaName, 3, 1);
    grid->setRowStretch(4, 1);
    bgOrder = new QListWidget;
    bgOrder->setObjectName(QStringLiteral("bgOrder"));
    // InternalMove with MoveAction lets a drag reorder the rows without copying them. The row
    // order is data: ScriptOrder reads it when the script is built.
    bgOrder->setDragDropMode(QAbstractItemView::InternalMove);
    bgOrder->setDefaultDropAction(Qt::MoveAction);
    bgOrder->addItems(ExtractInitialOrder());
    auto* order = new QGroupBox(QStringLiteral("Script Order"));
    (new QVBoxLayout(order))->addWidget(bgOrder);
    btnExtract = new QPushButton(QStringLiteral("Extract"));
    btnExtract->setObjectName(QStringLiteral("btnExtract"));
    auto* optionsLayout = new QGridLayout(tsOptions);
    optionsLayout->addWidget(options, 0, 0);
    optionsLayout->addWidget(order, 0, 1, 2, 1);
    optionsLayout->addWidget(btnExtract, 1, 0, Qt::AlignLeft | Qt::AlignBottom);

    // Output
    smOutput = new QsciScintilla;
    smOutput->setObjectName(QStringLiteral("smOutput"));
    smOutput->setMarginType(0, QsciScintilla::NumberMargin);
    smOutput->setMarginWidth(0, QStringLiteral("00000"));
    smOutput->setFont(QFont(QStringLiteral("Courier New")));
    m_highlighter = new SqlHighlighter(this);
    (new QVBoxLayout(tsOutput))->addWidget(smOutput);

    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcMetadata, 1);
    layout->addLayout(bottom);
    pcMetadata->setCurrentWidget(tsMetaObjects);

    connect(spAdd, &QToolButton::clicked, this, &TFextractMetadata::spAddClick);
    connect(spRemove, &QToolButton::clicked, this, &TFextractMetadata::spRemoveClick);
    connect(spAddAll, &QToolButton::clicked, this, &TFextractMetadata::spAddAllClick);
    connect(spRemoveAll, &QToolButton::clicked, this, &TFextractMetadata::spRemoveAllClick);
    // The handler needs no item argument, because a double click has already made the node current
    // and moveNode works on the current node. On a category it moves all the objects under it.
    connect(tvAvailable, &QTreeWidget::itemDoubleClicked, this, [this] { spAddClick(); });
    connect(tvSelected, &QTreeWidget::itemDoubleClicked, this, [this] { spRemoveClick(); });
    // clicked fires for the user only, so setting the box from code moves no objects. The schema
    // box uses toggled, which follows changes from code as well.
    connect(cbxExtractAll, &QCheckBox::clicked, this, &TFextractMetadata::cbxExtractAllClick);
    connect(cbxIncludeSchema, &QCheckBox::toggled, this, &TFextractMetadata::cbxIncludeSchemaClick);
    connect(jvFileScriptButton, &QToolButton::clicked, this, &TFextractMetadata::browseFile);
    connect(btnExtract, &QPushButton::clicked, this, &TFextractMetadata::btnExtractClick);
    connect(btnClose, &QPushButton::clicked, this, &TFextractMetadata::btnCloseClick);
    // The box was checked before its signal was connected, so the first state of the schema field
    // is applied by hand.
    cbxIncludeSchemaClick();
}

TFextractMetadata::~TFextractMetadata() = default;

// Returns null when loading fails, after a warning; the half-filled window is deleted first and
// FextractMetadata keeps its former value. Otherwise the window is shown without blocking and the
// caller gets it back.
TFextractMetadata* TFextractMetadata::Open(PgConnection& connection, const QString& schema, QObject* workspace)
{
    auto* window = new TFextractMetadata;
    try {
        window->Init(connection, schema);
    } catch (const PgError& e) {
        delete window;
        prompts().warning(e.text());
        return nullptr;
    }
    // The window works on the workspace's connection: it cannot outlive it.
    if (workspace)
        connect(workspace, &QObject::destroyed, window, &QWidget::close);
    FextractMetadata = window;
    window->show();
    return window;
}

// The categories must be in place before the objects load, because LoadAvailableObjects hangs each
// object under a category it looks up. The connection is kept as a pointer and used again when the
// script is built.
void TFextractMetadata::Init(PgConnection& connection, const QString& schema)
{
    ApplyEditorSettings(smOutput, m_highlighter, false);
    m_connection = &connection;
    m_schema = schema;
    CreateNodes(tvAvailable);
    CreateNodes(tvSelected);
    LoadAvailableObjects();
    edtSchemaName->setText(schema);
}

// Clearing deletes the old nodes with their objects. Both trees get a category for each kind, even
// an empty one, so a moved object finds its counterpart on the other side.
void TFextractMetadata::CreateNodes(QTreeWidget* tree)
{
    tree->clear();
    const QList<TExtractKind>& kinds = ExtractKinds();
    for (int k = 0; k < kinds.size(); ++k) {
        auto* node = new QTreeWidgetItem(tree, {kinds.at(k).caption});
        node->setData(0, IndexRole, -1 - k);
        node->setData(0, ImageRole, kinds.at(k).image);
        node->setIcon(0, KindIcon(kinds.at(k).caption));
    }
}

void TFextractMetadata::LoadAvailableObjects()
{
    WaitCursor wait;
    // The nodes refer to positions in this list. Reordering or replacing it while nodes exist
    // would make them stand for other objects.
    m_objects = LoadExtractObjects(*m_connection, m_schema);
    const QList<TExtractKind>& kinds = ExtractKinds();
    // Each category takes its objects at once: thousands of nodes added one by one would each
    // tell the view on their own.
    QList<QList<QTreeWidgetItem*>> children(kinds.size());
    for (int i = 0; i < m_objects.size(); ++i) {
        int k = 0;
        while (k < kinds.size() && kinds.at(k).word != m_objects.at(i).object.kind)
            ++k;
        // An object of a kind not listed gets no node but keeps its place in m_objects, so the
        // indexes of those after it stay right: if object 4 is skipped, the next node still
        // carries 5.
        if (k == kinds.size())
            continue;
        auto* node = new QTreeWidgetItem(QStringList{m_objects.at(i).label});
        node->setData(0, IndexRole, i);
        node->setData(0, ImageRole, kinds.at(k).image);
        node->setIcon(0, KindIcon(kinds.at(k).caption));
        children[k].append(node);
    }
    // Nodes not yet in a tree have no owner. A category takes them over; without one they are
    // deleted here.
    for (int k = 0; k < kinds.size(); ++k) {
        if (QTreeWidgetItem* category = categoryOf(tvAvailable, k))
            category->addChildren(children.at(k));
        else
            qDeleteAll(children.at(k));
    }
}

// Moves one object to the category of the same kind in the other tree. A category node has no
// parent and is left alone, and the target is looked up before the object is detached, so without
// a target the object stays where it was.
void TFextractMetadata::moveObject(QTreeWidgetItem* item, QTreeWidget* to)
{
    QTreeWidgetItem* from = item->parent();
    if (!from)
        return;
    QTreeWidgetItem* category = categoryOf(to, -1 - from->data(0, IndexRole).toInt());
    if (!category)
        return;
    // addChild accepts only a node without a parent, so the object is detached first; removeChild
    // does not delete it. It goes to the end of its new category, so moving it there and back can
    // change its place.
    from->removeChild(item);
    category->addChild(item);
}

// Moves the current object, or all objects of the current category. The category node itself
// stays, which keeps both trees complete for later moves.
void TFextractMetadata::moveNode(QTreeWidget* from, QTreeWidget* to)
{
    QTreeWidgetItem* node = from->currentItem();
    // A tree can have a current node that is not selected, for instance after taking the focus.
    // That counts as no choice, so nothing moves that the user has not marked.
    if (!node || (from->selectedItems().isEmpty() && !node->isSelected())) {
        prompts().information(QStringLiteral("No object selected!"), this);
        return;
    }
    // Set after the check, so the message above appears with the normal cursor.
    WaitCursor wait;
    if (node->parent()) {
        moveObject(node, to);
    } else {
        // Taking the children in one call avoids a separate removal, with its own notice to the
        // view, for each of them.
        const QList<QTreeWidgetItem*> children = node->takeChildren();
        QTreeWidgetItem* category = categoryOf(to, -1 - node->data(0, IndexRole).toInt());
        if (category)
            category->addChildren(children);
    }
    to->viewport()->update();
}

// Only children move, so the number of top-level nodes stays the same and the loop's index remains
// valid.
void TFextractMetadata::moveAll(QTreeWidget* from, QTreeWidget* to)
{
    WaitCursor wait;
    for (int i = 0; i < from->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = from->topLevelItem(i);
        QTreeWidgetItem* category = categoryOf(to, -1 - node->data(0, IndexRole).toInt());
        const QList<QTreeWidgetItem*> children = node->takeChildren();
        if (category)
            category->addChildren(children);
    }
    to->viewport()->update();
}

void TFextractMetadata::spAddClick() { moveNode(tvAvailable, tvSelected); }
void TFextractMetadata::spRemoveClick() { moveNode(tvSelected, tvAvailable); }
void TFextractMetadata::spAddAllClick() { moveAll(tvAvailable, tvSelected); }
void TFextractMetadata::spRemoveAllClick() { moveAll(tvSelected, tvAvailable); }

// Checking the box selects everything and locks the trees and buttons. Clearing it empties the
// selection, including objects picked by hand before the box was checked; that earlier choice is
// not restored.
void TFextractMetadata::cbxExtractAllClick()
{
    const bool all = cbxExtractAll->isChecked();
    if (all)
        spAddAllClick();
    else
        spRemoveAllClick();
    // The element type is spelled out because the list mixes pointers to different widget classes.
    // The check box is left out, or the user could not unlock the others.
    for (QWidget* w : std::initializer_list<QWidget*>{tvAvailable, tvSelected, spAdd, spRemove, spAddAll, spRemoveAll})
        w->setEnabled(!all);
}

void TFextractMetadata::cbxIncludeSchemaClick()
{
    const bool on = cbxIncludeSchema->isChecked();
    edtSchemaName->setEnabled(on);
    lblSchemaName->setEnabled(on);
    QPalette p = edtSchemaName->palette();
    // The colour comes from the application's palette, not the field's own: a former call may have
    // put the button colour there, and reading it back would leave the field grey after switching
    // on.
    p.setColor(QPalette::Base, QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
    edtSchemaName->setPalette(p);
}

// The dialog starts in the folder of the name already entered: "/tmp/a.sql" gives "/tmp". An empty
// answer leaves the field as it was.
void TFextractMetadata::browseFile()
{
    const QString name = prompts().saveFileName(QStringLiteral("Save As"), kFileFilter,
                                                QFileInfo(jvFileScript->text()).path(), QStringLiteral("sql"), this);
    if (!name.isEmpty())
        jvFileScript->setText(name);
}

QStringList TFextractMetadata::ScriptOrder() const
{
    QStringList order;
    for (int i = 0; i < bgOrder->count(); ++i)
        order.append(bgOrder->item(i)->text());
    return order;
}

// Collects category by category in tree order; the user's script order goes to BuildExtractScript
// separately.
QList<TDdlObject> TFextractMetadata::SelectedObjects() const
{
    QList<TDdlObject> out;
    for (int c = 0; c < tvSelected->topLevelItemCount(); ++c) {
        const QTreeWidgetItem* category = tvSelected->topLevelItem(c);
        for (int i = 0; i < category->childCount(); ++i) {
            const int index = category->child(i)->data(0, IndexRole).toInt();
            // The range test guards the lookup: a category number is negative, and an index past
            // the end would read outside m_objects.
            if (index >= 0 && index < m_objects.size())
                out.append(m_objects.at(index).object);
        }
    }
    return out;
}

void TFextractMetadata::btnExtractClick()
{
    if (jvFileScript->text().trimmed().isEmpty()) {
        prompts().warning(QStringLiteral("Select the location to save the file!"), this);
        return;
    }
    // Clearing matters when nothing is selected: WriteScript then saves the editor's text, which
    // must not be a script from an earlier run. Being empty, it ends in SaveScript without a file
    // or a message.
    smOutput->clear();
    WriteScript();
}

// Reads the selection and options, builds the script, shows it and saves it. If building fails,
// the method ends after the warning, with the editor still empty and no file written.
void TFextractMetadata::WriteScript()
{
    pcMetadata->setCurrentWidget(tsOutput);
    const QList<TDdlObject> objects = SelectedObjects();
    if (!objects.isEmpty()) {
        TDdlOptions options;
        options.delimiter = edtDelimiter->text();
        options.includeSchema = cbxIncludeSchema->isChecked();
        // This is the name typed by the user; m_schema, passed separately below, remains the
        // schema that was loaded, so the two may differ.
        options.schemaName = edtSchemaName->text();
        TExtractScript script;
        try {
            // Declared inside the try so that it is gone before the handler runs: the warning then
            // appears with the normal cursor.
            WaitCursor wait;
            script = BuildExtractScript(*m_connection, m_schema, options, ScriptOrder(), objects);
        } catch (const PgError& e) {
            prompts().warning(e.text(), this);
            return;
        }
        smOutput->setText(script.text);
        // The text just shown is the one saved: read back from the editor, a large script
        // costs a copy for nothing.
        SaveScript(script.text, script);
        return;
    }
    SaveScript();
}

// Saves what the editor holds. The empty script passed along has nothing waiting, so success is
// reported as information.
void TFextractMetadata::SaveScript()
{
    SaveScript(smOutput->text(), {});
}

void TFextractMetadata::SaveScript(const QString& text, const TExtractScript& script)
{
    if (text.trimmed().isEmpty())
        return;
    // Checked here as well as in btnExtractClick, since SaveScript can also be reached without
    // that click.
    const QString fileName = jvFileScript->text().trimmed();
    if (fileName.isEmpty()) {
        prompts().warning(QStringLiteral("Select a location to export the script!"), this);
        return;
    }
    // Filled by WriteExtractFile when it returns false. Passing both values in one arg call
    // matters: a "%2" inside the file name is then not taken for the place of the error text.
    QString error;
    if (!WriteExtractFile(fileName, ExtractFileBytes(text), &error)) {
        prompts().warning(QStringLiteral("%1: %2").arg(fileName, error), this);
        return;
    }
    // A file that does not replay on its own is not a success: the user must hear what it lacks.
    if (script.waiting.isEmpty())
        prompts().information(ExtractDoneMessage(script), this);
    else
        prompts().warning(ExtractDoneMessage(script), this);
}

void TFextractMetadata::btnCloseClick() { close(); }
