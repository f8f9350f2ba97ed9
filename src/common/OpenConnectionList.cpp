/*
 * Keeps the entries in a list where a window is found by its pointer, not by its names. Clearing
 * an entry empties its names, so indexOf and openCount pass over it while later indexes stay put.
 * Only the last entry can be removed, which moves no other.
 */
#include "OpenConnectionList.h"

#include <QAction>

QString OpenConnectionList::Entry::key() const
{
    return schema.trimmed() + QLatin1Char('@') + database.trimmed();
}

int OpenConnectionList::add(const QString& schema, const QString& database, QObject* window)
{
    m_entries.append({schema, database, window, nullptr});
    return lastIndex();
}

void OpenConnectionList::setCloseItem(int index, QAction* item)
{
    if (index >= 0 && index < size())
        m_entries[index].closeItem = item;
}

int OpenConnectionList::indexOf(const QObject* window) const
{
    if (!window)
        return -1;
    for (int i = 0; i < size(); ++i)
        if (m_entries.at(i).window == window && m_entries.at(i).isOpen())
            return i;
    return -1;
}

int OpenConnectionList::clear(const QObject* window)
{
    const int i = indexOf(window);
    if (i >= 0) {
        m_entries[i].schema.clear();
        m_entries[i].database.clear();
    }
    return i;
}

bool OpenConnectionList::dropLast(const QObject* window, QAction** closeItem)
{
    // Compares the window alone and does not ask isOpen, so an entry already emptied by clear can
    // still be dropped.
    if (m_entries.isEmpty() || !window || m_entries.last().window != window)
        return false;
    if (closeItem)
        *closeItem = m_entries.last().closeItem;
    m_entries.removeLast();
    return true;
}

int OpenConnectionList::openCount() const
{
    int count = 0;
    for (const Entry& e : m_entries)
        if (e.isOpen())
            ++count;
    return count;
}
