/*
 * Gives the object editors three widgets over plain data: a permissions grid, a dependency tree
 * and a pair of Available/Selected lists. The grid's model builds its columns from the object's
 * definition, and both the painted cells and the double-click report look a cell up by field name.
 * The tree is rebuilt whole on each fill; its three-level form runs the two-level one first and
 * then hangs details on the nodes it made. The lists emit changed() only from the four move
 * methods, so loading them does not count as an edit.
 */
#include "uEditorBlocks.h"

#include "platform/pg/PgResult.h"
#include "platform/ui/KindIcon.h"
#include "platform/ui/Prompts.h"

#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// ---- Permissions -------------------------------------------------------------------------------

TPermissionModel::TPermissionModel(TPermissionObject object, QObject* parent)
    : QAbstractTableModel(parent), m_object(object)
{
    const TPermissionDef& def = PermissionDef(object);
    // m_fields and m_titles grow in step, because one column index reads both. The order also
    // decides which columns hold letters: data() treats index 2 and up as such, so exactly two
    // text columns must come first. With an owner and three privileges the grid has 2 + 1 + 3 = 6
    // columns.
    m_fields << QStringLiteral("tipo") << QStringLiteral("username");
    m_titles << QStringLiteral("Type") << QStringLiteral("Role/User");
    if (def.hasOwner) {
        m_fields << QStringLiteral("privilege_owner");
        m_titles << QStringLiteral("Owner");
    }
    for (const TPrivilegeColumn& p : def.privileges) {
        m_fields << p.field;
        m_titles << p.title;
    }
}

void TPermissionModel::setRows(QList<TPermissionRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString TPermissionModel::field(int column) const
{
    return m_fields.value(column);
}

int TPermissionModel::columnOf(const QString& field) const
{
    return int(m_fields.indexOf(field));
}

QString TPermissionModel::value(int row, const QString& field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const TPermissionRow& r = m_rows.at(row);
    if (field == QLatin1String("tipo"))
        return r.tipo;
    if (field == QLatin1String("username"))
        return r.username;
    if (field == QLatin1String("privilege_owner"))
        return r.owner;
    const QList<TPrivilegeColumn>& privileges = PermissionDef(m_object).privileges;
    // The position of a privilege in the definition is also its position in r.values, so whoever
    // fills a row must keep that order. A row with fewer values than privileges reads as empty for
    // the rest, since value(k) does not fail past the end.
    for (int k = 0; k < privileges.size(); ++k)
        if (privileges.at(k).field == field)
            return r.values.value(k);
    return {};
}

int TPermissionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TPermissionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TPermissionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QString f = m_fields.value(index.column());
    const QString v = value(index.row(), f);
    const bool letter = index.column() >= 2;
    switch (role) {
    case Qt::DisplayRole:
        return letter ? QVariant() : QVariant(v);
    case Qt::UserRole:
        return v;
    case Qt::DecorationRole:
        if (letter && v == QLatin1String("S"))
            return privilegeImage(0);
        if (letter && v == QLatin1String("X"))
            return privilegeImage(1);
        return {};
    case Qt::ToolTipRole:
        if (letter && v == QLatin1String("X"))
            return QStringLiteral("granted with grant option");
        if (letter && v == QLatin1String("S"))
            return QStringLiteral("granted");
        return {};
    default:
        return {};
    }
}

QVariant TPermissionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QIcon TPermissionModel::privilegeImage(int index)
{
    // A filled mark for a privilege, the same mark ringed for one that may be granted on.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2e, 0x8b, 0x57));
    // The dot is 6 pixels wide, centred in 12. For the ringed mark a 12-pixel disc goes down first
    // and an 8-pixel white one over it, leaving a ring 2 pixels thick and a gap of 1 pixel around
    // the dot. Each shape covers the one before, so the order matters.
    if (index == 1) {
        painter.drawEllipse(0, 0, 12, 12);
        painter.setBrush(Qt::white);
        painter.drawEllipse(2, 2, 8, 8);
        painter.setBrush(QColor(0x2e, 0x8b, 0x57));
    }
    painter.drawEllipse(3, 3, 6, 6);
    return QIcon(pixmap);
}

TPermissionGrid::TPermissionGrid(TPermissionObject object, QWidget* parent)
    : QTableView(parent), m_object(object), m_model(new TPermissionModel(object, this))
{
    setObjectName(QStringLiteral("dbPermission"));
    m_model->setObjectName(QStringLiteral("cdsPermission"));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(false);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        QString field, value, role;
        if (cell(index.row(), index.column(), field, value, role))
            emit cellDoubleClicked(field, value, role);
    });
}

// Only the row is checked: a column past the last gives an empty field name but still returns
// true. The three outputs are left untouched when it returns false.
bool TPermissionGrid::cell(int row, int column, QString& field, QString& value, QString& role) const
{
    if (row < 0 || row >= m_model->rowCount())
        return false;
    field = m_model->field(column);
    value = m_model->value(row, field);
    role = m_model->value(row, QStringLiteral("username"));
    return true;
}

// ---- Dependency trees --------------------------------------------------------------------------

TDependencyTree::TDependencyTree(const QString& objectName, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(objectName);
    setHeaderHidden(true);
    setColumnCount(1);
}

void TDependencyTree::Fill(const QList<TDependencyRoot>& roots, const QList<QPair<QString, QString>>& rows)
{
    clear();
    // The children are made apart and handed to their roots in one go: a schema of many
    // thousand objects fills at once instead of item by item.
    QHash<QString, int> rootOf;
    // Going backwards lets the first root win when two share a kind: insert() overwrites, so with
    // the same word at 0 and 2 the hash ends at 0.
    for (int k = roots.size() - 1; k >= 0; --k)
        rootOf.insert(roots.at(k).kind, k);
    QList<QList<QTreeWidgetItem*>> children(roots.size());
    // One icon per root is worked out once and shared by all its rows. An image index outside
    // m_images falls back to KindIcon for the root's caption.
    QList<QIcon> icons;
    for (const TDependencyRoot& root : roots)
        icons << (root.image >= 0 && root.image < m_images.size() ? m_images.at(root.image) : KindIcon(root.caption));
    for (const auto& [kind, text] : rows) {
        const auto it = rootOf.constFind(kind);
        // A row whose kind has no root is dropped before a node is allocated, so each node made
        // here ends up under a root that owns it.
        if (it == rootOf.constEnd())
            continue;
        auto* child = new QTreeWidgetItem(QStringList{text});
        child->setData(0, Qt::UserRole, roots.at(*it).image);
        child->setIcon(0, icons.at(*it));
        children[*it].append(child);
    }
    QList<QTreeWidgetItem*> items;
    for (int k = 0; k < roots.size(); ++k) {
        if (children.at(k).isEmpty())
            continue;
        auto* item = new QTreeWidgetItem(QStringList{roots.at(k).caption});
        item->setData(0, Qt::UserRole, roots.at(k).image);
        item->setIcon(0, icons.at(k));
        item->addChildren(children.at(k));
        items << item;
    }
    addTopLevelItems(items);
    expandAll();
}

void TDependencyTree::Fill(const QList<TDependencyRoot>& roots, const PgResult& result, const QString& kindColumn,
                           const QString& textColumn)
{
    QList<QPair<QString, QString>> rows;
    rows.reserve(result.rowCount());
    for (int r = 0; r < result.rowCount(); ++r)
        rows.append({result.value(r, kindColumn), result.value(r, textColumn)});
    Fill(roots, rows);
}

void TDependencyTree::Fill(const QList<TDependencyRoot>& roots, const PgResult& result, const QString& kindColumn,
                           const QString& textColumn, const QString& childColumn)
{
    QList<QStringList> rows;
    for (int r = 0; r < result.rowCount(); ++r)
        rows.append({result.value(r, kindColumn), result.value(r, textColumn), result.value(r, childColumn)});
    FillNested(roots, rows, -1);
}

void TDependencyTree::FillNested(const QList<TDependencyRoot>& roots, const QList<QStringList>& rows, int detailImage)
{
    QList<QPair<QString, QString>> objects;
    // Collapses runs of the same kind and object into one node. Only neighbours are compared, so
    // rows have to arrive grouped: objects a, a, b give two nodes, but a, b, a give three.
    for (const QStringList& row : rows)
        if (row.size() >= 2 && (objects.isEmpty() || objects.last() != qMakePair(row.at(0), row.at(1))))
            objects.append({row.at(0), row.at(1)});
    Fill(roots, objects);
    const QIcon detailIcon = detailImage >= 0 && detailImage < m_images.size() ? m_images.at(detailImage) : QIcon();
    // Fill kept the objects in order under their roots: walk them alongside the rows.
    QHash<QString, QTreeWidgetItem*> rootOf;
    // The nodes hold no kind word, so each root is found again by its caption. Roots that Fill
    // left out are not in the tree and get no entry.
    for (int k = 0; k < topLevelItemCount(); ++k)
        for (const TDependencyRoot& root : roots)
            if (root.caption == topLevelItem(k)->text(0))
                rootOf.insert(root.kind, topLevelItem(k));
    // Counts, per root, the objects already passed. For rows {t, a, c1}, {t, a, c2}, {t, b, c1}
    // the first takes child 0, the second keeps it because the pair has not changed, and the third
    // takes child 1. Both loops must agree on what starts a new object, so a change to the test
    // above needs the same change below.
    QHash<QTreeWidgetItem*, int> next;
    QTreeWidgetItem* object = nullptr;
    QPair<QString, QString> current;
    for (const QStringList& row : rows) {
        if (row.size() < 2)
            continue;
        QTreeWidgetItem* root = rootOf.value(row.at(0));
        if (!root)
            continue;
        if (!object || current != qMakePair(row.at(0), row.at(1))) {
            current = {row.at(0), row.at(1)};
            object = root->child(next[root]++);
        }
        if (object && row.size() >= 3 && !row.at(2).isEmpty()) {
            auto* detail = new QTreeWidgetItem(object, {row.at(2)});
            detail->setData(0, Qt::UserRole, detailImage);
            detail->setIcon(0, detailIcon);
        }
    }
    expandAll();
}

// ---- Available and Selected --------------------------------------------------------------------

TListPair::TListPair(const Names& names, QWidget* parent) : QWidget(parent), m_names(names)
{
    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_available = new QListWidget(this);
    m_available->setObjectName(names.available);
    m_selected = new QListWidget(this);
    m_selected->setObjectName(names.selected);
    m_add = button(names.add, QStringLiteral(">"));
    m_remove = button(names.remove, QStringLiteral("<"));
    if (!names.addAll.isEmpty())
        m_addAll = button(names.addAll, QStringLiteral(">>"));
    if (!names.removeAll.isEmpty())
        m_removeAll = button(names.removeAll, QStringLiteral("<<"));

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {m_add, m_remove, m_addAll, m_removeAll})
        if (b)
            buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_available, 0, 0);
    layout->addLayout(buttons, 0, 1);
    layout->addWidget(m_selected, 0, 2);

    connect(m_add, &QPushButton::clicked, this, &TListPair::Add);
    connect(m_remove, &QPushButton::clicked, this, &TListPair::Remove);
    if (m_addAll)
        connect(m_addAll, &QPushButton::clicked, this, &TListPair::AddAll);
    if (m_removeAll)
        connect(m_removeAll, &QPushButton::clicked, this, &TListPair::RemoveAll);
    // The item passed by the signal is dropped; Add and Remove work from the current row, which
    // the double-click has already set.
    connect(m_available, &QListWidget::itemDoubleClicked, this, &TListPair::Add);
    connect(m_selected, &QListWidget::itemDoubleClicked, this, &TListPair::Remove);
}

// Emits nothing and does not take these names out of the other list: keeping the two lists
// disjoint is up to the caller.
void TListPair::setAvailable(const QStringList& names)
{
    m_available->clear();
    m_available->addItems(names);
}

void TListPair::setSelected(const QStringList& names)
{
    m_selected->clear();
    m_selected->addItems(names);
}

static QStringList namesOf(const QListWidget* list)
{
    QStringList names;
    for (int k = 0; k < list->count(); ++k)
        names << list->item(k)->text();
    return names;
}

QStringList TListPair::availableNames() const
{
    return namesOf(m_available);
}

QStringList TListPair::selectedNames() const
{
    return namesOf(m_selected);
}

void TListPair::move(QListWidget* from, QListWidget* to, int row)
{
    // takeItem() gives up ownership and addItem() hands it to the other list, so the same item
    // lives on. The selection then stays near its place: taking row 2 of 3 leaves 2 items and
    // selects row 1, while taking row 0 selects the new row 0.
    QListWidgetItem* item = from->takeItem(row);
    to->addItem(item);
    if (from->count() > 0)
        from->setCurrentRow(qMin(row, from->count() - 1));
}

void TListPair::Add()
{
    const int row = m_available->currentRow();
    if (row < 0) {
        prompts().warning(m_names.addWarning, window());
        return;
    }
    move(m_available, m_selected, row);
    emit changed();
}

void TListPair::Remove()
{
    const int row = m_selected->currentRow();
    if (row < 0) {
        prompts().warning(m_names.removeWarning, window());
        return;
    }
    move(m_selected, m_available, row);
    // The moved item was just appended at the end, so Available is rebuilt as the order minus what
    // is still selected. With order a, b, c, d and b, c selected, removing b gives a, b, d. The
    // order has to contain each name that can be removed, as Available is filled from it alone.
    if (!m_order.isEmpty()) {
        const QStringList selected = selectedNames();
        QStringList rest;
        for (const QString& name : std::as_const(m_order))
            if (!selected.contains(name))
                rest << name;
        setAvailable(rest);
    }
    emit changed();
}

// The empty test comes first, so without a question no prompt appears; otherwise anything but Yes
// counts as a refusal.
bool TListPair::confirmed(const QString& question) const
{
    return question.isEmpty() || prompts().question(question, window(), Prompts::No) == Prompts::Yes;
}

void TListPair::AddAll()
{
    if (m_available->count() == 0 || !confirmed(m_addAllQuestion))
        return;
    // Taking row 0 each time keeps the names in their order, and one changed() follows the whole
    // batch rather than one per name.
    while (m_available->count() > 0)
        move(m_available, m_selected, 0);
    emit changed();
}

void TListPair::RemoveAll()
{
    if (m_selected->count() == 0 || !confirmed(m_removeAllQuestion))
        return;
    while (m_selected->count() > 0)
        move(m_selected, m_available, 0);
    emit changed();
}
