#pragma once

// The main window's edit commands (Copy, Cut, Paste, Select all, Undo, Redo) on a pane of a
// window other than its SQL editor: a grid, a list, a read-only text pane, an edit. Each pane
// does what it does for those keys itself; a command a pane cannot carry out (Cut in a
// read-only pane) does nothing there, rather than reach a text the user is not looking at.

class QAbstractItemView;
class QString;
class QWidget;

// The text of view's cells to copy: the current cell's whole text while the selection holds at
// most one row; with several rows selected, their selected cells, one line per row in row
// order, the cells of a row joined by tabs (hidden columns left out).
QString ItemViewCopyText(const QAbstractItemView* view);

// Runs the edit command code (Cmd::Copy, Cut, Paste, SelectAll, Undo, Redo) on widget. False
// when widget is no pane that takes edit commands: the caller then gives the command to its
// own editor.
bool RunEditCommand(QWidget* widget, int code);
