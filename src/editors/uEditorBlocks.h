#pragma once

// Blocks that several object editors show: the permissions grid, a dependency tree and a pair
// of Available/Selected lists. Each is a widget over plain data; the editor (or the frame)
// loads it and acts on what it reports.

#include "sql/uPermissionSql.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QTableView>
#include <QTreeWidget>
#include <QWidget>

class PgResult;
class QListWidget;
class QPushButton;

// ---- Permissions -------------------------------------------------------------------------------

// cdsPermission: the rows of the grid, one column per field (tipo, username, privilege_owner
// when the kind has an owner, then the privileges). A cell's letter is its Qt::UserRole data;
// it shows no text, only the image of imgPriv: 0 for 'S', 1 for 'X'.
class TPermissionModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TPermissionModel(TPermissionObject object, QObject* parent = nullptr);

    void setRows(QList<TPermissionRow> rows);
    const QList<TPermissionRow>& rows() const { return m_rows; }
    // The field shown in a column: "tipo", "username", "privilege_owner", "privilege_select"...
    QString field(int column) const;
    int columnOf(const QString& field) const;
    QString value(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // imgPriv: 0 granted, 1 granted with grant option.
    static QIcon privilegeImage(int index);

private:
    TPermissionObject m_object;
    QStringList m_fields;
    QStringList m_titles;
    QList<TPermissionRow> m_rows;
};

// dbPermission: the grid. A double-click on a cell reports its field, its letter and the row's
// role; the frame turns it into the statement (PermissionStatement).
class TPermissionGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TPermissionGrid(TPermissionObject object, QWidget* parent = nullptr);
    TPermissionObject object() const { return m_object; }
    TPermissionModel* cdsPermission() const { return m_model; }

    // The cell's field, letter and role, as a double-click reads them; false when there is no
    // row.
    bool cell(int row, int column, QString& field, QString& value, QString& role) const;

signals:
    void cellDoubleClicked(const QString& field, const QString& value, const QString& role);

private:
    TPermissionObject m_object;
    TPermissionModel* m_model;
};

// ---- Dependency trees --------------------------------------------------------------------------

// One root of a dependency tree: the kind word the rows name it by, its caption and its image.
struct TDependencyRoot
{
    QString kind;
    QString caption;
    int image = 0;
};

// A tree with one root per object kind; each row goes under the root of its kind, in the order
// given, and a root that received nothing is left out. Every node shows its kind's image.
class TDependencyTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TDependencyTree(const QString& objectName, QWidget* parent = nullptr);

    // The images by index; a missing one shows nothing.
    void setImages(const QList<QIcon>& images) { m_images = images; }
    // rows: (kind, text) pairs.
    void Fill(const QList<TDependencyRoot>& roots, const QList<QPair<QString, QString>>& rows);
    // The same from a result's kind and text columns.
    void Fill(const QList<TDependencyRoot>& roots, const PgResult& result, const QString& kindColumn,
              const QString& textColumn);
    // Three levels: rows are {kind, object, detail}; consecutive rows of one object share its
    // node, and each detail (a column...) goes under it with the image detailImage.
    void FillNested(const QList<TDependencyRoot>& roots, const QList<QStringList>& rows, int detailImage);
    // The same from a result's kind, object and detail columns, the details without an image.
    void Fill(const QList<TDependencyRoot>& roots, const PgResult& result, const QString& kindColumn,
              const QString& textColumn, const QString& childColumn);

private:
    QList<QIcon> m_images;
};

// ---- Available and Selected --------------------------------------------------------------------

// Two lists and the buttons that move names between them (Add, Remove, Add all, Remove all;
// a button whose name is empty is left out); a double-click moves a name too. Moving with
// nothing selected shows the warning given; moving all may ask first. With an order set, a
// removed name goes back to its place in that order rather than to the end.
class TListPair : public QWidget
{
    Q_OBJECT
public:
    struct Names
    {
        QString available;  // object name of the Available list
        QString selected;   // ... of the Selected list
        QString add, remove, addAll, removeAll; // the buttons
        QString addWarning;    // "Select a field to add!"
        QString removeWarning; // "Select a field to remove!"
    };
    explicit TListPair(const Names& names, QWidget* parent = nullptr);

    QListWidget* available() const { return m_available; }
    QListWidget* selected() const { return m_selected; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }

    void setAvailable(const QStringList& names);
    void setSelected(const QStringList& names);
    // The names in their own order (a table's columns); empty: a removed name goes to the end.
    void setOrder(const QStringList& names) { m_order = names; }
    // Asked before Add all and before Remove all, No the default; empty: they move at once.
    void setMoveAllQuestions(const QString& addAll, const QString& removeAll)
    {
        m_addAllQuestion = addAll;
        m_removeAllQuestion = removeAll;
    }
    QStringList availableNames() const;
    QStringList selectedNames() const;

    void Add();
    void Remove();
    void AddAll();
    void RemoveAll();

signals:
    // The Selected list changed by the user.
    void changed();

private:
    static void move(QListWidget* from, QListWidget* to, int row);
    // Yes to the question, or no question to ask.
    bool confirmed(const QString& question) const;
    Names m_names;
    QStringList m_order;
    QString m_addAllQuestion;
    QString m_removeAllQuestion;
    QListWidget* m_available;
    QListWidget* m_selected;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_addAll = nullptr;
    QPushButton* m_removeAll = nullptr;
};
