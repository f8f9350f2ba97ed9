#include "ColumnWidths.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace {

const char* const kFitted = "korvaldeColumnsFitted";

// The wide column takes the room the others leave whenever the grid grows (a window is often
// filled before it is laid out at its size). It never shrinks below the width it has, so that
// a width the user gives it stays; the last column no longer stretches in its place.
class TWideColumnRoom : public QObject
{
public:
    TWideColumnRoom(QTableView* view, int wide) : QObject(view), m_view(view), m_wide(wide)
    {
        view->horizontalHeader()->setStretchLastSection(false);
        view->viewport()->installEventFilter(this);
    }

    void setWide(int wide) { m_wide = wide; }

    void fill()
    {
        QHeaderView* header = m_view->horizontalHeader();
        if (!m_view->model() || m_wide < 0 || m_wide >= m_view->model()->columnCount() || m_view->isColumnHidden(m_wide))
            return;
        int others = 0;
        for (int c = 0; c < m_view->model()->columnCount(); ++c)
            if (c != m_wide && !m_view->isColumnHidden(c))
                others += header->sectionSize(c);
        const int room = m_view->viewport()->width() - others;
        if (room > header->sectionSize(m_wide))
            header->resizeSection(m_wide, room);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fill();
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_view;
    int m_wide;
};

} // namespace

void FitColumns(QTableView* view, int limit, int wide)
{
    if (!view || !view->model())
        return;
    QHeaderView* header = view->horizontalHeader();
    const int columns = view->model()->columnCount();
    // A stretched last column would keep the room it holds now.
    if (wide >= 0 && wide < columns)
        header->setStretchLastSection(false);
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
        header->resizeSection(wide, std::max(header->sectionSize(wide), std::min(wideContent, 2 * limit)));
        TWideColumnRoom* room = nullptr;
        for (QObject* child : view->children())
            if ((room = dynamic_cast<TWideColumnRoom*>(child)))
                break;
        if (!room)
            room = new TWideColumnRoom(view, wide);
        room->setWide(wide);
        room->fill();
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
