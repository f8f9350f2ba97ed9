#pragma once

// Column widths from what a grid shows: each column as wide as its title and the rows on
// screen, no wider than a limit, so that a long text in one row does not push the others
// out of sight. A grid fitted once keeps the widths the user sets afterwards.

class QTableView;

// Fits every visible column now. `wide` (a column index, or -1) is the column of long texts
// (a query, a definition): it takes the room the others leave, at least its fitted width.
void FitColumns(QTableView* view, int limit = 300, int wide = -1);
// As FitColumns, the first time the grid shows rows; later calls leave the widths alone.
// A grid without rows is fitted to its titles and fitted again when rows come.
void FitColumnsOnce(QTableView* view, int limit = 300, int wide = -1);
