#pragma once

// The main window's record of the workspace windows it has registered: one entry per
// registration, in order, each with its schema, database, window and close-menu item. A closed
// window keeps its entry with empty names (so indexes stay stable for the close menu); only the
// failed opening that made an entry may take it back.

#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QToolButton;

class OpenConnectionList
{
public:
    struct Entry
    {
        QString schema;
        QString database;
        QPointer<QObject> window;
        QPointer<QAction> closeItem;

        bool isOpen() const { return window && !schema.isEmpty() && !database.isEmpty(); }
        // trimmed schema "@" trimmed database
        QString key() const;
    };

    // Registers a window; returns its index.
    int add(const QString& schema, const QString& database, QObject* window);
    void setCloseItem(int index, QAction* item);

    // The open entry of this window, -1 when it has none.
    int indexOf(const QObject* window) const;
    // Empties the names of the window's entry (and only that one: a second window on the same
    // schema and database keeps its own). Returns the index cleared, -1 when none.
    int clear(const QObject* window);
    // Takes back the last registration when it belongs to window (a failed opening); hands
    // back its close item. False when the last entry is not that window's.
    bool dropLast(const QObject* window, QAction** closeItem = nullptr);

    int size() const { return int(m_entries.size()); }
    int lastIndex() const { return size() - 1; }
    const Entry& at(int index) const { return m_entries.at(index); }
    // Entries whose names are both set.
    int openCount() const;

private:
    QList<Entry> m_entries;
};

// The main window as a workspace window sees it: the registry of open connections it enters
// and leaves, the schema tool bar that holds its button, and the shortcuts that only a
// workspace uses. The workspace reaches the main window through this alone.
class TOpenConnectionHost
{
public:
    virtual ~TOpenConnectionHost() = default;
    // Registers window with a close-menu item captioned schema@database; returns its index.
    virtual int AddOpenConnection(const QString& schema, const QString& database, QObject* window) = 0;
    // Clears the entry of a window that closed and hides its close-menu item.
    virtual void ClearOpenConnection(QObject* window) = 0;
    // Puts a workspace's button on the schema tool bar; returns the tool bar's action for it.
    virtual QAction* AddConnectionButton(QToolButton* button) = 0;
    // Every workspace button on the schema tool bar.
    virtual QList<QToolButton*> ConnectionButtons() const = 0;
    // Gives the editor actions their standard shortcuts back (true) or takes them away.
    virtual void EnableShortcuts(bool on) = 0;
};

// The main window, or nullptr while there is none.
TOpenConnectionHost* OpenConnectionHost();
