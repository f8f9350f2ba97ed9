#include "ColumnWidths.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace {

const char* const kFitted = "korvaldeColumnsFitted";

} // namespace

void FitColumns(QTableView* view, int limit, int wide)
{
    if (!view || !view->model())
        return;
    QHeaderView* header = view->horizontalHeader();
    const int columns = view->model()->columnCount();
    int others = 0;
    int wideContent = 0;
    for (int c = 0; c < columns; ++c) {
        if (view->isColumnHidden(c))
            continue;
        view->resizeColumnToContents(c);
        const int content = header->sectionSize(c);
        const int title = header->sectionSizeHint(c);
        // The title always shows whole; the rows up to the limit.
        header->resizeSection(c, std::max(title, std::min(content, limit)));
        if (c == wide)
            wideContent = content;
        else
            others += header->sectionSize(c);
    }
    if (wide >= 0 && wide < columns && !view->isColumnHidden(wide)) {
        const int scrollBar = view->verticalScrollBar()->isVisible() ? 0 : view->verticalScrollBar()->sizeHint().width();
        const int room = view->viewport()->width() - others - scrollBar;
        header->resizeSection(wide, std::max({header->sectionSize(wide), std::min(wideContent, 2 * limit), room}));
    }
}

void FitColumnsOnce(QTableView* view, int limit, int wide)
{
    if (!view || !view->model() || view->property(kFitted).toBool())
        return;
    FitColumns(view, limit, wide);
    if (view->model()->rowCount() > 0)
        view->setProperty(kFitted, true);
}
