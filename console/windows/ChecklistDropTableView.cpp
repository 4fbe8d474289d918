/*
 * A table view that only receives drops. The constructor turns dropping on for the view and its
 * viewport, and the drag handlers refuse a drag that began in this table before QTableView sees
 * it.
 */
#include "console/windows/ChecklistDropTableView.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

ChecklistDropTableView::ChecklistDropTableView(QWidget* parent) : QTableView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(true);
    setDragDropOverwriteMode(false);
}

void ChecklistDropTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this) {
        event->ignore();
        return;
    }
    QTableView::dragEnterEvent(event);
}

void ChecklistDropTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this) {
        event->ignore();
        return;
    }
    // Forced to a copy because after a move the source would remove the rows it gave.
    event->setDropAction(Qt::CopyAction);
    QTableView::dragMoveEvent(event);
}

void ChecklistDropTableView::dropEvent(QDropEvent* event)
{
    if (event->source() == this) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    QTableView::dropEvent(event);
}
