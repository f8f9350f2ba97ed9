#pragma once

// The main window's record of the workspace windows it has registered: one entry per
// registration, in order, each with its schema, database, window and close-menu item. A closed
// window keeps its entry with empty names (so indexes stay stable for the close menu); only the
// failed opening that made an entry may take it back.

#include <QList>
#include <QPointer>
#include <QString>

class QAction;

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
