#pragma once

// The window of the completion lists: one per workspace window, kept and refilled for every
// list. The editor keeps the keyboard while it shows; the aids move its selection, and a
// double click chooses an entry.

#include "sql/uCompletion.h"

#include <QListView>

class TCompletionRows;

class TCompletionPopup : public QListView
{
    Q_OBJECT
public:
    explicit TCompletionPopup(QWidget* parent);

    // Shows entries (two columns: its kind, then its name in bold) with row `current` selected, sized to
    // them. The entries are read while the list shows: they must outlive it or be set again
    // (none: nothing is read).
    void setEntries(const QList<TCompletionItem>* entries, int current);
    int currentRow() const;
    // Up, Down, Page Up or Page Down: by rows, kept inside the list.
    void moveBy(int rows);
    int pageRows() const;
    // Places the list under the text line whose top left is `lineTopLeft` (global), or above it
    // when the screen has no room below.
    void placeAt(QPoint lineTopLeft, int lineHeight);

signals:
    void chosen();

private:
    TCompletionRows* m_rows;
};
