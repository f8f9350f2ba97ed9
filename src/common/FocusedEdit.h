#pragma once

// The main window's edit commands (Copy, Cut, Paste, Select all, Undo, Redo) on a pane of a
// window other than its SQL editor: a grid, a list, a read-only text pane, an edit. Each pane
// does what it does for those keys itself; a command a pane cannot carry out (Cut in a
// read-only pane) does nothing there, rather than reach a text the user is not looking at. A
// grid or list copies its current cell while the selection holds at most one row; with several
// rows selected, their selected cells, one line per row, the cells of a row joined by tabs.

class QWidget;

// Runs the edit command code (Cmd::Copy, Cut, Paste, SelectAll, Undo, Redo) on widget. False
// when widget is no pane that takes edit commands: the caller then gives the command to its
// own editor.
bool RunEditCommand(QWidget* widget, int code);
